#!/usr/bin/env bash
# Compositing benchmark against a release build tree: bash run.sh <build dir>
# A 10 s 1080p30 project: a main clip dissolving (1 s) into a second one with
# its sound crossfading, a 1080p30 picture in picture at a quarter of the
# frame (960x540) and a PNG watermark with alpha. In the same run:
#  - its export by orxrender (h264-fast) beside the ffmpeg command line doing
#    the same with xfade, scale, overlay and acrossfade and the same settings
#    (libx264 veryfast CRF 23, AAC 192 kbit/s, MP4 with faststart), target
#    <= 1.2x, and beside melt (MLT) with the same settings, target >= 2x faster;
#  - the compositor's preview rate (frames a second it makes at 1080p, each
#    frame's picture and sound in order as the preview asks) and the cores
#    playing at 1x takes, target under 1.5.
set -uo pipefail
. "$(dirname "$0")/../lib.sh"
build=$(bench_build "${1:-}") || exit 1
bin=$(bench_binary "$build" orxrender) || exit 1
preview=$(bench_binary "$build" compose_preview_bench) || exit 1
media="$build/bench-media"
passes=${COMPOSE_BENCH_PASSES:-3}

a="$media/compose_1080p30_a_12s.mp4" b="$media/compose_1080p30_b_12s.mp4"
pip="$media/compose_1080p30_pip_12s.mp4" logo="$media/compose_logo_384x216.png"
make_movie "$a" 1920x1080 30 12 60
make_movie "$b" 1920x1080 30 12 60 "hue=h=90"
make_movie "$pip" 1920x1080 30 12 60 "hue=h=200"
make_clip "$logo" -f lavfi -i "testsrc=size=384x216,format=rgba,colorchannelmixer=aa=0.6" \
  -frames:v 1 -f image2 -c:v png

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

rt() { printf '{"OTIO_SCHEMA": "RationalTime.1", "rate": %s, "value": %s}' "$1" "$2"; }
span() { printf '{"OTIO_SCHEMA": "TimeRange.1", "start_time": %s, "duration": %s}' "$(rt "$1" "$2")" "$(rt "$1" "$3")"; }
# clip <file> <rate> <start> <length> [<orx metadata>]
clip() {
  printf '{"OTIO_SCHEMA": "Clip.1", "name": "c", "source_range": %s, "media_reference": {"OTIO_SCHEMA": "ExternalReference.1", "target_url": "%s", "available_range": null, "metadata": {}}, "metadata": {"orx": {%s}}}' \
    "$(span "$2" "$3" "$4")" "$1" "${5:-}"
}
# dissolve <rate> <half length>
dissolve() {
  printf '{"OTIO_SCHEMA": "Transition.1", "name": "", "transition_type": "SMPTE_Dissolve", "in_offset": %s, "out_offset": %s, "metadata": {}}' \
    "$(rt "$1" "$2")" "$(rt "$1" "$2")"
}
box() { printf '"transform": {"x": %s, "y": %s, "width": %s, "height": %s}' "$@"; }
s=1600  # samples a frame at 48 kHz
cat >"$out/compose.otio" <<JSON
{"OTIO_SCHEMA": "Timeline.1", "name": "bench", "metadata": {"orx": {"width": 1920, "height": 1080, "frame_rate": [30, 1], "sample_rate": 48000}},
 "tracks": {"OTIO_SCHEMA": "Stack.1", "name": "tracks", "children": [
  {"OTIO_SCHEMA": "Track.1", "name": "V1", "kind": "Video", "children": [
    $(clip "$a" 30 0 150), $(dissolve 30 15), $(clip "$b" 30 165 150)]},
  {"OTIO_SCHEMA": "Track.1", "name": "A1", "kind": "Audio", "children": [
    $(clip "$a" 48000 0 $((150 * s))), $(dissolve 48000 $((15 * s))), $(clip "$b" 48000 $((165 * s)) $((150 * s)))]},
  {"OTIO_SCHEMA": "Track.1", "name": "V2", "kind": "Video", "children": [
    $(clip "$pip" 30 0 300 "$(box 0.45 0.05 0.5 0.5)")]},
  {"OTIO_SCHEMA": "Track.1", "name": "V3", "kind": "Video", "children": [
    $(clip "$logo" 30 0 300 "$(box 0.05 0.8 0.2 0.2)")]}]}}
JSON

# The same with ffmpeg's filters: the picture in picture at (864, 54), the
# logo at (96, 864) at its own size, the dissolve from 4.5 s for 1 s.
graph="[0:v]trim=end_frame=165,setpts=PTS-STARTPTS[va];[1:v]trim=start_frame=150:end_frame=315,setpts=PTS-STARTPTS[vb];"
graph+="[va][vb]xfade=transition=fade:duration=1:offset=4.5[main];[2:v]trim=end_frame=300,setpts=PTS-STARTPTS,scale=960:540[p];"
graph+="[main][p]overlay=x=864:y=54[m];[m][3:v]overlay=x=96:y=864:shortest=1[v];"
graph+="[0:a]atrim=end=5.5,asetpts=PTS-STARTPTS[aa];[1:a]atrim=start=5:end=10.5,asetpts=PTS-STARTPTS[ab];[aa][ab]acrossfade=d=1[a]"

# melt: the two clips mixed over 30 frames (luma, and the sound), the picture
# in picture and the logo on tracks above placed by affine transitions.
melt_run() {
  melt -quiet -profile atsc_1080p_30 \
    "$a" in=0 out=164 "$b" in=150 out=314 -mix 30 -mixer luma -mixer mix:-1 \
    -track "$pip" in=0 out=299 \
    -track "$logo" in=0 out=299 \
    -transition affine a_track=0 b_track=1 rect="864 54 960 540" in=0 out=299 \
    -transition affine a_track=0 b_track=2 rect="96 864 384 216" in=0 out=299 \
    -consumer "avformat:$out/melt.mp4" vcodec=libx264 preset=veryfast crf=23 acodec=aac ab=192k \
      movflags=+faststart real_time=-4 </dev/null
}

frames_of() {
  ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
    -of default=nw=1:nk=1 "$1"
}

have_melt=1
command -v melt >/dev/null || { have_melt=0; echo "melt is not installed (apt package melt): its row is left out"; }
ours=() theirs=() melts=()
for ((i = 0; i < passes; i++)); do
  ms=$(elapsed_ms "$bin" "$out/compose.otio" -o "$out/ours.mp4" --preset h264-fast --overwrite) ||
    { echo "orxrender failed"; exit 1; }
  ours+=("$ms")
  ms=$(elapsed_ms ffmpeg -hide_banner -loglevel error -nostdin -y -i "$a" -i "$b" -i "$pip" \
    -loop 1 -framerate 30 -i "$logo" -filter_complex "$graph" -map '[v]' -map '[a]' \
    -c:v libx264 -preset veryfast -crf 23 -c:a aac -b:a 192k -movflags +faststart \
    "$out/theirs.mp4") || { echo "ffmpeg failed"; exit 1; }
  theirs+=("$ms")
  if ((have_melt)); then
    ms=$(elapsed_ms melt_run) || { echo "melt failed"; exit 1; }
    melts+=("$ms")
  fi
done
ours_ms=$(printf '%s\n' "${ours[@]}" | median)
theirs_ms=$(printf '%s\n' "${theirs[@]}" | median)
status=0
read -r ratio verdict < <(ratio_verdict "$ours_ms" "$theirs_ms" 1.2)
[ "$verdict" = PASS ] || status=1
printf '%-44s orxrender %7s ms | ffmpeg %7s ms | ratio %s (target <= 1.20) %s; frames %s (ffmpeg %s)\n' \
  "export, 1080p30 PiP + watermark + dissolve" "$ours_ms" "$theirs_ms" "$ratio" "$verdict" \
  "$(frames_of "$out/ours.mp4")" "$(frames_of "$out/theirs.mp4")"
if ((have_melt)); then
  melt_ms=$(printf '%s\n' "${melts[@]}" | median)
  read -r ratio verdict < <(ratio_verdict "$ours_ms" "$melt_ms" 0.5)
  [ "$verdict" = PASS ] || status=1
  printf '%-44s orxrender %7s ms | melt   %7s ms | ratio %s (target <= 0.50) %s; frames %s\n' \
    "export beside melt" "$ours_ms" "$melt_ms" "$ratio" "$verdict" "$(frames_of "$out/melt.mp4")"
fi
read -r _ frames _ fps _ cores < <(QT_QPA_PLATFORM=offscreen "$preview" "$out/compose.otio" 2>/dev/null)
verdict=$(awk -v f="$fps" -v c="$cores" 'BEGIN { print (f >= 30 && c < 1.5) ? "PASS" : "MISS" }')
[ "$verdict" = PASS ] || status=1
printf '%-44s %s frames at %s fps, %s cores at 1x (targets >= 30 fps, < 1.50 cores) %s\n' \
  "preview render, same project" "$frames" "$fps" "$cores" "$verdict"
exit $status
