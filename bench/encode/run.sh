#!/usr/bin/env bash
# Encoder benchmark against a release build tree: bash run.sh <build dir>
# A generated 1080p clip exported with the h264-fast preset by the encoder
# library (encode_bench: decode, then MovieWriter) and by the ffmpeg command
# line with the same settings (libx264 veryfast CRF 23, AAC 192 kbit/s, MP4
# with faststart), in alternating passes; the ratio of the medians.
set -uo pipefail
. "$(dirname "$0")/../lib.sh"
build=$(bench_build "${1:-}") || exit 1
bin=$(bench_binary "$build" encode_bench) || exit 1
media="$build/bench-media"
passes=${ENCODE_BENCH_PASSES:-5}

clip="$media/h264_1080p_10s_aac.mp4"
make_movie "$clip" 1920x1080 25 10 50

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# elapsed_ms <command...>: the command's wall time in milliseconds (fails with it).
elapsed_ms() {
  local start
  start=$(date +%s%N)
  "$@" || return 1
  echo $(( ($(date +%s%N) - start) / 1000000 ))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

ours=() theirs=()
for ((i = 0; i < passes; i++)); do
  ms=$(elapsed_ms "$bin" "$clip" "$out/ours.mp4" h264-fast) || { echo "encode_bench failed"; exit 1; }
  ours+=("$ms")
  ms=$(elapsed_ms ffmpeg -hide_banner -loglevel error -nostdin -y -i "$clip" \
    -c:v libx264 -preset veryfast -crf 23 -c:a aac -b:a 192k -movflags +faststart \
    "$out/theirs.mp4") || { echo "ffmpeg failed"; exit 1; }
  theirs+=("$ms")
done
ours_ms=$(printf '%s\n' "${ours[@]}" | median)
theirs_ms=$(printf '%s\n' "${theirs[@]}" | median)
ratio=$(awk -v a="$ours_ms" -v b="$theirs_ms" 'BEGIN { printf "%.2f", a / b }')
verdict=$(awk -v r="$ratio" 'BEGIN { print (r <= 1.1) ? "PASS" : "MISS" }')
frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
  -of default=nw=1:nk=1 "$out/ours.mp4")
printf '%-34s encode %7s ms | ffmpeg %7s ms | ratio %s (target <= 1.10) %s; %s passes each, %s frames written\n' \
  "h264-fast export, 1080p 10 s" "$ours_ms" "$theirs_ms" "$ratio" "$verdict" "$passes" "$frames"
[ "$verdict" = PASS ]
