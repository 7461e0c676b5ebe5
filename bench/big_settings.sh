#!/usr/bin/env bash
# The start of the shell with a theme file of 100 MB (three million setting
# lines, the theme's own keys at the very end) against the shipped theme: the
# file is read once, however many keys the start asks for. Headless, a re-entry
# that shows the desktop and ends.
# Usage: bench/big_settings.sh BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/install.sh" "${1:-build}"
printf '$TipOfTheDay,"0"\r\n' > "$root/NELVO/DATA/CONFIG/NELVO.CFG"
printf 'wait 0.1\n' > "$root/end.scr"
export NELVO_SCRIPT=$root/end.scr
awk 'BEGIN { for (i = 0; i < 3000000; i++) printf "$Key%07d,\"some value %d\"\r\n", i, i }' \
  > "$root/NELVO/DATA/THEMES/BIG.THM"
cat "$root/NELVO/DATA/THEMES/DEFAULT.THM" >> "$root/NELVO/DATA/THEMES/BIG.THM"
size=$(stat -c %s "$root/NELVO/DATA/THEMES/BIG.THM")

run() {
  local best=999
  for _ in 1 2 3; do
    local start end
    start=$(date +%s.%N)
    (cd "$root/NELVO" && ./NELVO110.EXE >/dev/null 2>&1 || true)
    end=$(date +%s.%N)
    best=$(awk -v a="$start" -v b="$end" -v best="$best" 'BEGIN { t = b - a; print (t < best ? t : best) }')
  done
  echo "$best"
}
small=$(run)
printf '$TipOfTheDay,"0"\r\n$ThemeFile,"BIG"\r\n' > "$root/NELVO/DATA/CONFIG/NELVO.CFG"
big=$(run)
awk -v s="$small" -v b="$big" -v size="$size" 'BEGIN {
  printf "start with the shipped theme: %.3f s; with a %.0f MB theme: %.3f s (%.3f s more)\n",
    s, size / 1e6, b, b - s }'
