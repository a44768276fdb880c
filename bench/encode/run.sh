#!/usr/bin/env bash
# Encoder benchmark against a release build tree: bash run.sh <build dir>
# A generated 1080p clip exported with the h264-fast preset by the encoder
# library (encode_bench: decode, then MovieWriter) and by the ffmpeg command
# line with the same settings (libx264 veryfast CRF 23, AAC 192 kbit/s, MP4
# with faststart), in alternating passes; the ratio of the medians. Then the
# lossless cut of a 1080p H.264 source (ENCODE_CUT_SECONDS long, 600 by
# default; an IDR picture every 2 s) in 10 places, ten ranges of a twentieth
# of it each, beside a full export of the same frames, with the cut's frame
# count and its lowest PSNR against the source.
set -uo pipefail
. "$(dirname "$0")/../lib.sh"
bench_init "${1:-}" || exit 1
bin=$(bench_binary "$build" encode_bench) || exit 1
cut_bin=$(bench_binary "$build" encode_cut_bench) || exit 1
passes=${ENCODE_BENCH_PASSES:-5}

clip="$media/h264_1080p_10s_aac.mp4"
make_movie "$clip" 1920x1080 25 10 50

# The timed commands' standard output, for the last one's report.
export ELAPSED_OUT="$out/last.txt"

encode_bench_run() { "$bin" "$clip" "$out/ours.mp4" h264-fast; }
ffmpeg_run() {
  ffmpeg -hide_banner -loglevel error -nostdin -y -i "$clip" \
    -c:v libx264 -preset veryfast -crf 23 -c:a aac -b:a 192k -movflags +faststart \
    "$out/theirs.mp4"
}
medians=$(pass_medians "$passes" encode_bench_run ffmpeg_run) || exit 1
read -r ours_ms theirs_ms <<<"$medians"
read -r ratio verdict < <(ratio_verdict "$ours_ms" "$theirs_ms" 1.1)
frames=$(frame_count "$out/ours.mp4")
printf '%-34s encode %7s ms | ffmpeg %7s ms | ratio %s (target <= 1.10) %s; %s passes each, %s frames written\n' \
  "h264-fast export, 1080p 10 s" "$ours_ms" "$theirs_ms" "$ratio" "$verdict" "$passes" "$frames"
status=0
[ "$verdict" = PASS ] || status=1

seconds=${ENCODE_CUT_SECONDS:-600}
source="$media/h264_1080p_${seconds}s_gop50.mp4"
make_pattern "$source" 1920x1080 25 "$seconds" 50
total=$(( seconds * 25 ))
ranges="" select="" want=0
for ((i = 0; i < 10; i++)); do
  a=$(( i * total / 10 + 37 )) b=$(( i * total / 10 + 37 + total / 20 + 11 ))
  ranges+="${ranges:+,}$a-$b"
  select+="${select:++}between(n\\,$a\\,$(( b - 1 )))"
  want=$(( want + b - a ))
done
cut_ms=$(elapsed_ms "$cut_bin" cut "$source" "$out/cut.mp4" "$ranges") ||
  { echo "the lossless cut failed"; exit 1; }
report=$(cat "$out/last.txt")
full_ms=$(elapsed_ms "$cut_bin" export "$source" "$out/full.mp4" "$ranges") ||
  { echo "the full export failed"; exit 1; }
got=$(packet_count "$out/cut.mp4")
min_psnr=$(ffmpeg -hide_banner -nostdin -i "$out/cut.mp4" -i "$source" -lavfi \
  "[1:v]select='$select',setpts=N/FRAME_RATE/TB[ref];[0:v]setpts=N/FRAME_RATE/TB[cut];[cut][ref]psnr" \
  -f null - 2>&1 | sed -n 's/.*PSNR .* min:\([0-9.inf]*\).*/\1/p' | tail -1)
speedup=$(awk -v a="$full_ms" -v b="$cut_ms" 'BEGIN { printf "%.1f", a / b }')
verdict=$(awk -v s="$speedup" -v p="$min_psnr" -v g="$got" -v w="$want" \
  'BEGIN { print (s >= 10 && (p == "inf" || p >= 45) && g == w) ? "PASS" : "MISS" }')
printf '%-34s cut %7s ms | full export %7s ms | %sx faster (target >= 10) %s; %s of %s frames, lowest PSNR %s dB (target >= 45); %s\n' \
  "lossless cut, 1080p ${seconds} s, 10 cuts" "$cut_ms" "$full_ms" "$speedup" "$verdict" "$got" "$want" \
  "$min_psnr" "$report"
[ "$verdict" = PASS ] || status=1

# Exports killed (SIGKILL) at random moments: none may leave a file under the
# target's name. The writer is the tests' pattern writer (tests/encode_write_clip).
writer="$build/tests/encode_write_clip"
[ -x "$writer" ] || cmake --build "$build" --target encode_write_clip >/dev/null
kills=${ENCODE_BENCH_KILLS:-200} left=0
for ((i = 0; i < kills; i++)); do
  target="$out/killed_$i.mp4"
  "$writer" "$target" h264-fast 400 320 240 >/dev/null 2>&1 &
  pid=$!
  sleep "0.$(( RANDOM % 400 ))"
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  # A run that finished before its kill must have renamed the whole file.
  if [ -e "$target" ] && ! ffprobe -v error "$target" >/dev/null 2>&1; then left=$(( left + 1 )); fi
  rm -f "$target" "$target.part"
done
verdict=$([ "$left" -eq 0 ] && echo PASS || echo MISS)
printf '%-34s %s of %s killed exports left a broken file under the target name (target 0) %s\n' \
  "exports killed at random moments" "$left" "$kills" "$verdict"
[ "$verdict" = PASS ] || status=1
exit $status
