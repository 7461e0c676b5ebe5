#!/usr/bin/env bash
# The cost of a re-entry: a start of the shell inside a boot cycle, from
# process start to the restored DESKTOP picture (fonts, theme, graphics
# screen, four plane files), against a bare process start.
# Usage: bench/reentry.sh BUILD_DIR   (needs hyperfine)
set -euo pipefail
source "$(dirname "$0")/install.sh" "${1:-build}"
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
