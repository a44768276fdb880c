#!/usr/bin/env bash
# The Windows half: pcmsink on the real WinMM and the machine id's hardware
# texts on the real Windows API, cross-built with mingw-w64.
#   i686   (what the libraries ship as): compiled and linked, and the DLL's
#          exports and imports checked. These machines cannot run 32-bit code.
#   x86_64 the same sources, built and tested by ctest under wine64 in a
#          throwaway WINEPREFIX and HOME.
# Packages: scripts/install-deps.sh --windows.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
wine_dir=/usr/lib/wine
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
  export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
fi

phase() { echo "== [${SECONDS}s] $*"; }

build() {  # build DIR ARCH [TARGET...]
  local dir=$1 arch=$2
  shift 2
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORX_WINDOWS_LIBS_ONLY=ON \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/mingw-$arch.cmake" >/dev/null
  cmake --build "$dir" -j "$jobs" ${1:+--target "$@"}
  bash scripts/check-dll-exports.sh "$arch-w64-mingw32-objdump" "$dir/bin/pcmsink.dll"
}

# 32-bit: the libraries only; their tests cannot run here.
phase "i686: compile and link"
build build-win32 i686 pcmsink sysinfoex_win
phase "x86_64: build"
build build-win64 x86_64

scratch=$(mktemp -d /tmp/orx-wine.XXXXXX)
export WINEPREFIX=$scratch/prefix HOME=$scratch/home WINEDEBUG=-all
# No prompts to fetch Mono or Gecko while the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$HOME"
cleanup() {
  "$wine_dir/wineserver" -k 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

phase "x86_64: tests under wine64 (prefix $WINEPREFIX)"
mkdir -p "$WINEPREFIX"
# One persistent server for the prefix and all test programs, so each starts
# quickly. wineboot makes the prefix and starts Wine's own services here,
# with their output going nowhere: started by the first test program
# instead, they would hold its output pipe open and ctest would wait on it.
"$wine_dir/wineserver" -p
"$wine_dir/wine64" wineboot --init >/dev/null 2>&1 </dev/null
phase "prefix ready"
(cd build-win64 && ctest --output-on-failure -j "$jobs" --timeout 300)
phase "done"
