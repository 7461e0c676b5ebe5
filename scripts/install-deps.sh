#!/usr/bin/env bash
# Installs with apt-get whatever the project needs and the machine lacks.
# It looks first: when every package is there it asks for nothing (no sudo,
# no apt-get) and exits 0 at once. The build never runs it; run.sh and
# test.sh do.
set -euo pipefail
packages=(
  cmake ninja-build g++ clang clang-format clang-tidy pkg-config
  libsdl2-dev libpng-dev zlib1g-dev libvterm-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool x11-utils x11-apps openbox dosbox nasm xfonts-base xterm vttest
  dpkg-dev desktop-file-utils gdb
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
