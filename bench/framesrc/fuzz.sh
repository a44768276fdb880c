#!/usr/bin/env bash
# Builds the framesrc fuzz target with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs it: bash fuzz.sh <build dir> [seconds]
# The corpus starts from the generated test media (<build>/media); crashes are
# written to <build>/fuzz/crashes.
set -euo pipefail
build=$(cd "${1:?usage: fuzz.sh <build dir> [seconds]}" && pwd)
seconds=${2:-180}
here=$(cd "$(dirname "$0")" && pwd)
src="$here/../../platform/framesrc"
out="$build/fuzz"
mkdir -p "$out/corpus" "$out/crashes"

sources=("$src"/src/*.cpp "$here/fuzz_framesrc.cpp")
clang++ -std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$src/include" -I"$src/src" "${sources[@]}" \
  $(pkg-config --cflags --libs libavformat libavcodec libavutil libswscale libswresample) -lpthread \
  -o "$out/framesrc_fuzz"

# Seeds: the small test movies (the damaged ones included), cut to the first 16 KiB (the fuzzer mutates small inputs faster).
if [ -d "$build/media" ]; then
  for f in "$build"/media/*; do
    [ -f "$f" ] && head -c 16384 "$f" > "$out/corpus/seed_$(basename "$f")"
  done
fi

cd "$out"
ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
  ./framesrc_fuzz corpus -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=3072 \
  -artifact_prefix=crashes/ -print_final_stats=1
