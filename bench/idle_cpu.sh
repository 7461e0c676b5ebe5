#!/usr/bin/env bash
# CPU that an idle desktop costs in the window back end: the shell's desktop
# polls keyboard and mouse without pause, in a window under Xvfb. Prints the
# share of one core over the measured span. With "probe" as the third
# argument it measures the platform's input probe instead.
# Usage: bench/idle_cpu.sh BUILD_DIR [SECONDS] [desktop|probe]
set -euo pipefail
build=${1:-build}
seconds=${2:-10}
display=":$((200 + $$ % 300))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
home=$(mktemp -d)
export DISPLAY=$display HOME=$home NELVO_VIDEO=sdl MESA_SHADER_CACHE_DISABLE=true
if [ "${3:-desktop}" = probe ]; then
  "$build/tests/input_probe" >/dev/null &
  probe=$!
  sleep 2  # let the window come up and settle
else
  # A boot cycle whose script answers the first-start boxes, then waits.
  printf 'wait 2\nkey Enter\nwait 1\nkey Enter\nwait 600\n' > "$home/idle.scr"
  NELVO_SCRIPT=$home/idle.scr "$build/nelvo" run --root "$home/c" --home "$home" >/dev/null 2>&1 &
  cycle=$!
  sleep 6
  probe=$(pgrep -n -f "$home/c/NELVO/NELVO110.EXE")
fi
ticks() { awk '{print $14 + $15}' "/proc/$probe/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep "$seconds"
after=$(ticks)
kill "$probe"
wait "${cycle:-$probe}" 2>/dev/null || true
rm -rf "$home"
awk -v a="$before" -v b="$after" -v hz="$hz" -v s="$seconds" \
  'BEGIN { printf "idle CPU: %.2f %% of one core over %d s\n", 100 * (b - a) / hz / s, s }'
