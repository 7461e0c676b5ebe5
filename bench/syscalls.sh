#!/usr/bin/env bash
# System calls of the settings and icon reads of a start of the shell:
# LoadTheme, LoadLinks and DrawLinks of the eight default links, each the
# first of its process as on a re-entry (and DrawLinks once more, warm), with
# and without DATA\CONFIG\DESKTOP.CFG. Counted with strace between the
# markers bench/syscall_probe.cpp writes.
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
# A first start writes the default links, and says so.
probe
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
for cfg in without with; do
  if [ $cfg = with ]; then
    printf '$ShowLinkDescriptions,"1"\r\n$ShowLinkTargetFiles,"1"\r\n' > "$config/DESKTOP.CFG"
  else
    rm -f "$config/DESKTOP.CFG"
  fi
  echo "$cfg DESKTOP.CFG:"
  probe strace -o "$work/log"
  count "$work/log"
done
