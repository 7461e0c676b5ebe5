#!/usr/bin/env bash
# Takes the README's pictures again: a headless session on a fresh install,
# driven by scripts/screenshots.scr, with a fixed clock so that the same
# build gives the same pictures. Writes docs/*.png.
#
#   scripts/screenshots.sh [BUILD_DIR]    (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ ! -x "$build/nelvo" ]; then
  cmake -S . -B "$build" -G Ninja >/dev/null
fi
cmake --build "$build" --target nelvo >/dev/null

work=$(mktemp -d /tmp/nelvo-screenshots-XXXXXX)
trap 'rm -rf "$work"' EXIT
for v in $(env | sed -n 's/^\(NELVO[A-Z0-9_]*\)=.*/\1/p'); do unset "$v"; done
cp scripts/screenshots.scr "$work/"
code=0
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work" NELVO_VIDEO=headless \
  NELVO_CLOCK="2026-03-05 09:30:00" NELVO_SCRIPT="$work/screenshots.scr" \
  "$build/nelvo" run --root "$work/c" --home "$work" >"$work/run.log" 2>&1 || code=$?
if [ "$code" -ne 1 ]; then
  cat "$work/run.log" >&2
  echo "screenshots: the session ended with $code, not 1" >&2
  exit 1
fi

shots=(desktop dialog text-viewer calculator tic-tac-toe configuration theme)
mkdir -p docs
for shot in "${shots[@]}"; do
  [ -s "$work/$shot.png" ] || { echo "screenshots: no $shot.png" >&2; exit 1; }
  cp "$work/$shot.png" "docs/$shot.png"
done
echo "screenshots: ${shots[*]/%/.png} written to docs/"
