#!/usr/bin/env bash
# Builds everything and runs every test: once as it ships, once under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNELVO_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs")

cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNELVO_SANITIZE=ON -DNELVO_BENCH=OFF \
  -DNELVO_WERROR=ON >/dev/null
cmake --build build-san -j "$jobs"
(cd build-san && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$jobs")

# A user's release build: no -Werror, so a compiler's false warnings (GCC 12
# at -O3) do not stop it.
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DNELVO_TESTS=OFF -DNELVO_BENCH=OFF \
  >/dev/null
cmake --build build-release -j "$jobs" --target nelvo nelvo110 >build-release/build.log 2>&1 ||
  { cat build-release/build.log; exit 1; }
echo "release build: built"

# The fuzz targets, with clang, for a short while each (scripts/fuzz.sh
# runs them longer).
scripts/fuzz.sh "${NELVO_FUZZ_SECONDS:-20}"
