#!/usr/bin/env bash
# Builds the shell and starts a boot cycle on the default install. Without a
# display it runs a short scripted tour headless and says where its
# screenshots are.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target nelvo nelvo110

tour=""
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${NELVO_SCRIPT:-}" ]; then
  # No display: a short tour, headless, on an install of its own.
  tour=$(mktemp -d /tmp/nelvo-tour-XXXXXX)
  cp scripts/tour.scr "$tour/"
  export NELVO_VIDEO=headless NELVO_SCRIPT="$tour/tour.scr"
  set -- --root "$tour/install" "$@"
fi
set +e
build/nelvo run "$@"
code=$?
set -e
if [ -n "$tour" ]; then
  echo "No display was found, so Nelvo ran a short tour without a window."
  echo "Its screenshots are in $tour"
fi
# Exit code 1 is the normal end of a boot cycle.
[ "$code" -eq 1 ] && code=0
exit "$code"
