#!/usr/bin/env bash
# System calls of the settings and icon reads of a start of the shell:
# LoadTheme, LoadLinks and DrawLinks of the eight default links, each the
# first of its process as on a re-entry (and DrawLinks once more, warm), on a
# fresh install and on one whose settings files exist. Counted with strace
# between the markers bench/syscall_probe.cpp writes.
# Usage: bench/syscalls.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/nelvo" setup "$work/c" >/dev/null
config=$work/c/NELVO/DATA/CONFIG
probe() {
  (cd "$work/c/NELVO" && NELVO_VIDEO=headless NELVO_DRIVE_C="$work/c" NELVO110='C:\NELVO' \
    "$@" "$build/bench/syscall_probe" </dev/null >/dev/null 2>&1 || true)
}
count() {
  local log=$1
  awk '
    /write\(-1, "/ {
      match($0, /"[^"]*"/); name = substr($0, RSTART + 1, RLENGTH - 2)
      if (name == "end") { printf "  %-16s %3d system calls\n", step, n; step = "" }
      else { step = name; n = 0 }
      next
    }
    step != "" { n++ }
  ' "$log"
}
for install in fresh configured; do
  if [ $install = configured ]; then
    printf '$ThemeFile,"DEFAULT"\r\n$TipOfTheDay,"0"\r\n' > "$config/NELVO.CFG"
    printf '$ShowLinkDescriptions,"1"\r\n$ShowLinkTargetFiles,"1"\r\n' > "$config/DESKTOP.CFG"
    echo "a configured install (NELVO.CFG and DESKTOP.CFG there):"
  else
    rm -f "$config/NELVO.CFG" "$config/DESKTOP.CFG"
    echo "a fresh install (no NELVO.CFG, no DESKTOP.CFG):"
  fi
  probe strace -o "$work/log"
  count "$work/log"
done
