# Shared by the benchmark scripts (sourced): the release build directory and
# the clips they generate on first use into <build>/bench-media.

# bench_build <dir>: the absolute path of the release build tree given as $1.
bench_build() { cd "${1:?usage: run.sh <release build dir>}" && pwd; }

# bench_binary <build> <target>: the path of a program in <build>/bin, built
# first when the tree does not have it yet.
bench_binary() {
  local bin="$1/bin/$2"
  if [ ! -x "$bin" ]; then
    cmake --build "$1" --target "$2" >/dev/null || { echo "$2 does not build" >&2; return 1; }
  fi
  echo "$bin"
}

# make_clip <output> <ffmpeg arguments...>: encodes the clip unless it exists,
# through a temporary name so an interrupted run never leaves half a file.
make_clip() {
  local out=$1; shift
  [ -s "$out" ] && return 0
  echo "generating $(basename "$out")"
  mkdir -p "$(dirname "$out")"
  local tmp
  tmp="$(dirname "$out")/.tmp.$(basename "$out")"
  ffmpeg -hide_banner -loglevel error -nostdin -y "$@" "$tmp" && mv -f "$tmp" "$out"
}
