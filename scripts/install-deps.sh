#!/usr/bin/env bash
# Installs every Debian package that building, running and testing need.
# Idempotent: packages already present are skipped, so a warm machine pays nothing.
#   --windows  instead, what the Windows cross build and its tests under Wine
#              need (make test-windows); kept apart so that make test stays lean.
set -euo pipefail

base=(
  build-essential cmake pkg-config ninja-build
  qtbase5-dev qtbase5-dev-tools libqt5svg5
  libspdlog-dev libfmt-dev
  libasound2-dev alsa-utils
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  ffmpeg ffmpegthumbnailer
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils imagemagick openbox
  fonts-wqy-microhei fonts-noto-cjk
  clang libclang-rt-14-dev clang-format
)
# mingw-w64 with the posix thread model, GoogleTest's sources to build with
# it, and 64-bit Wine (which plays through ALSA).
windows=(
  cmake ninja-build binutils googletest
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
  binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
  wine64 libasound2
)
case "${1:-}" in
  "") packages=("${base[@]}") ;;
  --windows) packages=("${windows[@]}") ;;
  *) echo "usage: $0 [--windows]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
