#!/usr/bin/env bash
# Export benchmark against a release build tree: bash run.sh <build dir>
# A project of 12 cuts (mid-GOP) alternating between two generated 1080p
# 25 fps clips with sound, exported by orxrender with the h264-fast preset
# and by the ffmpeg command line doing the same trim+concat (one accurately
# seeked input per cut, the concat filter) with the same settings (libx264
# veryfast CRF 23, AAC 192 kbit/s, MP4 with faststart), in alternating
# passes; the ratio of the medians (target <= 1.1) and both frame counts.
set -uo pipefail
. "$(dirname "$0")/../lib.sh"
bench_init "${1:-}" || exit 1
bin=$(bench_binary "$build" orxrender) || exit 1
passes=${RENDER_BENCH_PASSES:-5}

a="$media/render_1080p_a_20s.mp4" b="$media/render_1080p_b_20s.mp4"
make_movie "$a" 1920x1080 25 20 50
make_movie "$b" 1920x1080 25 20 50 "hue=h=90"

# The cuts: source, first frame, frames.
cuts=()
for ((i = 0; i < 12; i++)); do
  src=$a; ((i % 2)) && src=$b
  cuts+=("$src $(( 13 + i * 37 )) $(( 31 + i * 3 ))")
done

# The project: the cuts on a video track and, as long, on an audio track.
video="" sound="" total=0 inputs=() graph="" labels=""
for ((i = 0; i < ${#cuts[@]}; i++)); do
  read -r src first frames <<<"${cuts[$i]}"
  video+="${video:+, }$(otio_clip "$src" 25 "$first" "$frames")"
  sound+="${sound:+, }$(otio_clip "$src" 48000 $(( first * 1920 )) $(( frames * 1920 )))"
  inputs+=(-ss "$(awk -v f="$first" 'BEGIN { printf "%.2f", f / 25 }')" -t "$(awk -v f="$frames" 'BEGIN { printf "%.2f", f / 25 }')" -i "$src")
  labels+="[$i:v][$i:a]"
  total=$(( total + frames ))
done
cat >"$out/cuts.otio" <<JSON
{"OTIO_SCHEMA": "Timeline.1", "name": "bench", "metadata": {"orx": {"width": 1920, "height": 1080, "frame_rate": [25, 1], "sample_rate": 48000}},
 "tracks": {"OTIO_SCHEMA": "Stack.1", "name": "tracks", "children": [
  {"OTIO_SCHEMA": "Track.1", "name": "V1", "kind": "Video", "children": [$video]},
  {"OTIO_SCHEMA": "Track.1", "name": "A1", "kind": "Audio", "children": [$sound]}]}}
JSON
graph="${labels}concat=n=${#cuts[@]}:v=1:a=1[v][a]"

orxrender_run() { "$bin" "$out/cuts.otio" -o "$out/ours.mp4" --preset h264-fast --overwrite; }
ffmpeg_run() {
  ffmpeg -hide_banner -loglevel error -nostdin -y "${inputs[@]}" \
    -filter_complex "$graph" -map '[v]' -map '[a]' \
    -c:v libx264 -preset veryfast -crf 23 -c:a aac -b:a 192k -movflags +faststart \
    "$out/theirs.mp4"
}
medians=$(pass_medians "$passes" orxrender_run ffmpeg_run) || exit 1
read -r ours_ms theirs_ms <<<"$medians"
read -r ratio verdict < <(ratio_verdict "$ours_ms" "$theirs_ms" 1.1)
printf '%-34s orxrender %7s ms | ffmpeg %7s ms | ratio %s (target <= 1.10) %s; %s passes each, frames %s (ffmpeg %s, project %s)\n' \
  "h264-fast export, 12 cuts of 1080p" "$ours_ms" "$theirs_ms" "$ratio" "$verdict" "$passes" \
  "$(frame_count "$out/ours.mp4")" "$(frame_count "$out/theirs.mp4")" "$total"
status=0
[ "$verdict" = PASS ] || status=1
bash "$(dirname "$0")/exactness.sh" "$build" || status=1
bash "$(dirname "$0")/robustness.sh" "$build" || status=1
bash "$(dirname "$0")/smart_cut.sh" "$build" || status=1
exit $status
