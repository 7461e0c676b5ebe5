#!/usr/bin/env bash
# Builds everything and runs every test: once as it ships, once under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNELVO_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
scripts/lint.sh
(cd build && ctest --output-on-failure -j "$jobs")

# The Debian package of that build: what it depends on, and that it holds
# the programs, the data, the menu entry, the icon and the manual page.
rm -f build/nelvo_*.deb
(cd build && cpack -G DEB >cpack.log 2>&1) || { cat build/cpack.log; exit 1; }
deb=$(echo build/nelvo_*.deb)
dpkg-deb -f "$deb" Package Version Depends Recommends
contents=$(dpkg-deb -c "$deb")
for f in usr/bin/nelvo usr/libexec/nelvo/nelvo110 usr/share/nelvo/DATA/CONFIG/DESKLINK.DAT \
  usr/share/applications/nelvo.desktop usr/share/icons/hicolor/64x64/apps/nelvo.png \
  usr/share/man/man1/nelvo.1.gz; do
  grep -q " \./$f\$" <<<"$contents" || { echo "the package lacks /$f"; exit 1; }
done
dpkg-deb -f "$deb" Depends | grep -q libvterm0 || { echo "the package does not depend on libvterm0"; exit 1; }
echo "package: $deb, $(stat -c %s "$deb") bytes"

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
