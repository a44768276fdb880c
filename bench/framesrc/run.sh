#!/usr/bin/env bash
# framesrc benchmarks against a release build tree: bash run.sh <build dir>
# Generates the 1080p clips on first use (into <build>/bench-media), then runs
# each benchmark beside its baseline and prints the ratios. The fuzz target is
# built and run by fuzz.sh beside this script.
set -uo pipefail
. "$(dirname "$0")/../lib.sh"
bench_init "${1:-}" || exit 1
bin=$(bench_binary "$build" framesrc_bench) || exit 1

# 20 s, 1080p H.264 with B-frames and a keyframe every 250 frames (10 s).
make_pattern "$media/h264_1080p_gop250.mp4" 1920x1080 25 20 250
# 20 s, 1080p H.264 with a keyframe every second.
make_pattern "$media/h264_1080p_gop1s.mp4" 1920x1080 25 20 25
# 60 s of 48 kHz stereo AAC.
make_clip "$media/aac_60s_48k.m4a" -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=60" \
  -ac 2 -c:a aac -b:a 160k -f ipod

status=0
"$bin" sequential "$media/h264_1080p_gop250.mp4" || status=1
"$bin" random "$media/h264_1080p_gop250.mp4" || status=1
"$bin" backsteps "$media/h264_1080p_gop250.mp4" || status=1
"$bin" forwardsteps "$media/h264_1080p_gop250.mp4" || status=1
"$bin" keyframes "$media/h264_1080p_gop250.mp4" || status=1
"$bin" audio "$media/aac_60s_48k.m4a" || status=1

# Thumbnails: ten positions, 320 px wide, ours in one process against ten
# ffmpegthumbnailer runs (the command's process start-up is part of what it costs).
clip="$media/h264_1080p_gop1s.mp4"
start=$(date +%s%N)
"$bin" thumbs "$clip" 10 || status=1
ours_ms=$(( ($(date +%s%N) - start) / 1000000 ))
if command -v ffmpegthumbnailer >/dev/null; then
  start=$(date +%s%N)
  for i in 0 1 2 3 4 5 6 7 8 9; do
    ffmpegthumbnailer -i "$clip" -o "$out/thumb_$i.png" -s 320 -t "$(( 5 + 10 * i ))%" -q 8 2>/dev/null || status=1
  done
  theirs_ms=$(( ($(date +%s%N) - start) / 1000000 ))
  distinct=$(for f in "$out"/thumb_*.png; do ffmpeg -v error -i "$f" -f rawvideo -pix_fmt rgb24 - | md5sum; done | sort -u | wc -l)
  ratio=$(awk -v a="$ours_ms" -v b="$theirs_ms" 'BEGIN { printf "%.2f", a / b }')
  verdict=$(awk -v r="$ratio" 'BEGIN { print (r <= 0.5) ? "PASS" : "MISS" }')
  printf '%-34s framesrc %9d ms | ffmpegthumbnailer %6d ms | ratio %s (target <= 0.50) %s; its pictures: %s distinct\n' \
    "ten thumbnails (process, wall)" "$ours_ms" "$theirs_ms" "$ratio" "$verdict" "$distinct"
else
  echo "ffmpegthumbnailer is not installed: thumbnail comparison skipped"
fi
exit $status
