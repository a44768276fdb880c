#!/usr/bin/env bash
# The lossless cut with sound through orxrender, against a release build tree:
# bash smart_cut.sh <build dir>. The 10-minute 1080p H.264 source of
# bench/encode (an IDR every 2 s; SMART_CUT_SECONDS long, 600 by default) cut
# in 10 places, each cut's sound from a tone file beside it: `--smart` beside
# a full h264-fast export of the same project, in one run; the speed-up
# (target >= 10), the frames and the sound's samples of the cut.
set -uo pipefail
. "$(dirname "$0")/../lib.sh"
bench_init "${1:-}" || exit 1
bin=$(bench_binary "$build" orxrender) || exit 1
seconds=${SMART_CUT_SECONDS:-600}

source="$media/h264_1080p_${seconds}s_gop50.mp4"
make_pattern "$source" 1920x1080 25 "$seconds" 50
tone="$media/tone_${seconds}s.m4a"
make_clip "$tone" -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" \
  -c:a aac -b:a 128k -ac 2

total=$(( seconds * 25 )) video="" sound="" want=0
for ((i = 0; i < 10; i++)); do
  a=$(( i * total / 10 + 37 )) n=$(( total / 20 + 11 ))
  video+="${video:+, }$(otio_clip "$source" 25 "$a" "$n")"
  sound+="${sound:+, }$(otio_clip "$tone" 48000 $(( a * 1920 )) $(( n * 1920 )))"
  want=$(( want + n ))
done
cat >"$out/cuts.otio" <<JSON
{"OTIO_SCHEMA": "Timeline.1", "name": "smart", "metadata": {"orx": {"width": 1920, "height": 1080, "frame_rate": [25, 1], "sample_rate": 48000}},
 "tracks": {"OTIO_SCHEMA": "Stack.1", "name": "tracks", "children": [
  {"OTIO_SCHEMA": "Track.1", "name": "V1", "kind": "Video", "children": [$video]},
  {"OTIO_SCHEMA": "Track.1", "name": "A1", "kind": "Audio", "children": [$sound]}]}}
JSON
smart_ms=$(elapsed_ms "$bin" "$out/cuts.otio" -o "$out/smart.mkv" --smart --preset h264-fast) ||
  { echo "the smart export failed"; exit 1; }
full_ms=$(elapsed_ms "$bin" "$out/cuts.otio" -o "$out/full.mkv" --preset h264-fast) ||
  { echo "the full export failed"; exit 1; }
frames=$(packet_count "$out/smart.mkv")
samples=$(ffmpeg -hide_banner -loglevel error -nostdin -i "$out/smart.mkv" -map 0:a -f s16le -ac 1 - | wc -c)
samples=$(( samples / 2 ))
errors=$(ffmpeg -hide_banner -v error -nostdin -i "$out/smart.mkv" -f null - 2>&1 | wc -l)
speedup=$(awk -v a="$full_ms" -v b="$smart_ms" 'BEGIN { printf "%.1f", a / b }')
verdict=$(awk -v s="$speedup" -v f="$frames" -v w="$want" -v e="$errors" \
  'BEGIN { print (s >= 10 && f == w && e == 0) ? "PASS" : "MISS" }')
printf '%-34s smart %7s ms | full %7s ms | %sx faster (target >= 10) %s; %s of %s frames, %s samples of sound (pictures %s; AAC adds its priming in Matroska), %s decode errors\n' \
  "orxrender --smart with sound, ${seconds} s" "$smart_ms" "$full_ms" "$speedup" "$verdict" "$frames" "$want" \
  "$samples" "$(( want * 1920 ))" "$errors"
[ "$verdict" = PASS ]
