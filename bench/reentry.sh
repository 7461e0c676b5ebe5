#!/usr/bin/env bash
# The cost of a re-entry: a start of the shell inside a boot cycle, from
# process start to the restored DESKTOP picture (fonts, theme, graphics
# screen, four plane files), against a bare process start.
# Usage: bench/reentry.sh BUILD_DIR   (needs hyperfine)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/NELVO/DATA"
cp -r "$(dirname "$0")/../data/." "$root/NELVO/"
cp "$build/nelvo110" "$root/NELVO/NELVO110.EXE"
export NELVO110='C:\NELVO' NELVO_DRIVE_C=$root NELVO_VIDEO=headless
: > "$root/empty.scr"
export NELVO_SCRIPT=$root/empty.scr
# A boot, so that the run-state file exists; then a desktop picture to restore.
(cd "$root/NELVO" && "$build/nelvo110" /BOOT >/dev/null 2>&1 || true)
printf '1\r\n' > "$root/NELVO/DATA/TEMP/RUNSTAT.TMP"
for p in BLU GRN RED INT; do
  { printf '\xFD\x00\xA0\x00\x00\x00\x96'; head -c 38400 /dev/urandom; } > "$root/NELVO/DATA/TEMP/DESKTOP.$p"
done
cd "$root/NELVO"
hyperfine -N --warmup 20 --runs 300 -i "$PWD/NELVO110.EXE" /bin/true
