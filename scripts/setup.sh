#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Packages already present are skipped, so a prepared machine does no network work.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libopencv-dev
  libglbinding-dev
  libegl-dev libegl-mesa0 libgl1-mesa-dri libgl-dev
  libgtest-dev libbenchmark-dev
  libopenimageio-dev
  mingw-w64
)
# The Windows build and its run under Wine (bash scripts/setup.sh windows).
if [ "${1:-}" = windows ]; then
  packages+=(libz-mingw-w64-dev wine64 xvfb dpkg-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update
  $sudo apt-get install -y "${missing[@]}"
fi
