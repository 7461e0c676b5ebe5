#!/usr/bin/env bash
# CPU that an idle session costs in a window under Xvfb: the desktop (the
# shell's loop polls keyboard and mouse without pause, nelvo shows its
# frames), the console waiting at a PAUSE, and the console at the DOS
# prompt (the user's shell waiting for a line). Prints the share of one
# core that nelvo and everything it runs take over the measured span, and
# how often each of those processes woke up (its context switches, from
# /proc, over the same span). With "probe" it measures the platform's input
# probe alone instead.
# Usage: bench/idle_cpu.sh BUILD_DIR [SECONDS] [desktop|pause|prompt|probe]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=${2:-10}
mode=${3:-desktop}
display=":$((200 + $$ % 300))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
home=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$home"' EXIT
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
export DISPLAY=$display HOME=$home MESA_SHADER_CACHE_DISABLE=true SHELL=/bin/sh
unset NELVO_VIDEO

# The first-start boxes, then Execute with a command (the shell adds a PAUSE).
execute() {
  printf 'key x\nwait 1\nkey n\nkey Backspace\nkey Backspace\nkey Backspace\ntype %s\nkey Enter\nkey Enter\n' "$1"
}
{
  printf 'wait 3\nkey Enter\nwait 1\n'
  case $mode in
    pause) execute true ;;
    prompt) execute command ;;
  esac
  printf 'wait 600\n'
} > "$home/idle.scr"

if [ "$mode" = probe ]; then
  NELVO_VIDEO=sdl "$build/tests/input_probe" >/dev/null &
  top=$!
  sleep 2  # let the window come up and settle
else
  NELVO_SCRIPT=$home/idle.scr "$build/nelvo" run --root "$home/c" --home "$home" >/dev/null 2>&1 &
  top=$!
  sleep 10
fi

# Ticks of the process and of everything below it.
tree() {
  echo "$1"
  local child
  for child in $(pgrep -P "$1" 2>/dev/null); do tree "$child"; done
}
ticks() {
  local total=0 pid
  for pid in $(tree "$top"); do
    [ -r "/proc/$pid/stat" ] && total=$((total + $(awk '{print $14 + $15}' "/proc/$pid/stat")))
  done
  echo "$total"
}
# "PID NAME SWITCHES" for each of them.
switches() {
  local pid
  for pid in $(tree "$top"); do
    [ -r "/proc/$pid/status" ] || continue
    awk -v pid="$pid" '/^Name:/ { name = $2 } /ctxt_switches/ { n += $2 }
      END { print pid, name, n }' "/proc/$pid/status"
  done
}
hz=$(getconf CLK_TCK)
before=$(ticks)
switches >"$home/switches.before"
sleep "$seconds"
after=$(ticks)
switches >"$home/switches.after"
pkill -P "$top" 2>/dev/null || true
kill "$top" 2>/dev/null || true
wait "$top" 2>/dev/null || true
awk -v a="$before" -v b="$after" -v hz="$hz" -v s="$seconds" -v m="$mode" \
  'BEGIN { printf "idle CPU (%s): %.2f %% of one core over %d s\n", m, 100 * (b - a) / hz / s, s }'
# Wake-ups a second of every process there at both ends of the span.
awk -v s="$seconds" 'NR == FNR { before[$1] = $3; next }
  $1 in before { printf "  %s (%s): %.1f wake-ups a second\n", $2, $1, ($3 - before[$1]) / s }' \
  "$home/switches.before" "$home/switches.after"
