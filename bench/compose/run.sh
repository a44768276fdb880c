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
bench_init "${1:-}" || exit 1
bin=$(bench_binary "$build" orxrender) || exit 1
preview=$(bench_binary "$build" compose_preview_bench) || exit 1
passes=${COMPOSE_BENCH_PASSES:-3}

. "$(dirname "$0")/project.sh"
compose_media "$media"

compose_otio "$out/compose.otio"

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

have_melt=1
command -v melt >/dev/null || { have_melt=0; echo "melt is not installed (apt package melt): its row is left out"; }
compose_inputs
orxrender_run() { "$bin" "$out/compose.otio" -o "$out/ours.mp4" --preset h264-fast --overwrite; }
ffmpeg_run() {
  ffmpeg -hide_banner -loglevel error -nostdin -y "${compose_input_args[@]}" \
    -filter_complex "$compose_graph" -map '[v]' -map '[a]' \
    -c:v libx264 -preset veryfast -crf 23 -c:a aac -b:a 192k -movflags +faststart \
    "$out/theirs.mp4"
}
runs=(orxrender_run ffmpeg_run)
((have_melt)) && runs+=(melt_run)
medians=$(pass_medians "$passes" "${runs[@]}") || exit 1
read -r ours_ms theirs_ms melt_ms <<<"$medians"
status=0
read -r ratio verdict < <(ratio_verdict "$ours_ms" "$theirs_ms" 1.2)
[ "$verdict" = PASS ] || status=1
printf '%-44s orxrender %7s ms | ffmpeg %7s ms | ratio %s (target <= 1.20) %s; frames %s (ffmpeg %s)\n' \
  "export, 1080p30 PiP + watermark + dissolve" "$ours_ms" "$theirs_ms" "$ratio" "$verdict" \
  "$(frame_count "$out/ours.mp4")" "$(frame_count "$out/theirs.mp4")"
if ((have_melt)); then
  read -r ratio verdict < <(ratio_verdict "$ours_ms" "$melt_ms" 0.5)
  [ "$verdict" = PASS ] || status=1
  printf '%-44s orxrender %7s ms | melt   %7s ms | ratio %s (target <= 0.50) %s; frames %s\n' \
    "export beside melt" "$ours_ms" "$melt_ms" "$ratio" "$verdict" "$(frame_count "$out/melt.mp4")"
fi
read -r _ frames _ fps _ cores < <(QT_QPA_PLATFORM=offscreen "$preview" "$out/compose.otio" 2>/dev/null)
verdict=$(awk -v f="$fps" -v c="$cores" 'BEGIN { print (f >= 30 && c < 1.5) ? "PASS" : "MISS" }')
[ "$verdict" = PASS ] || status=1
printf '%-44s %s frames at %s fps, %s cores at 1x (targets >= 30 fps, < 1.50 cores) %s\n' \
  "preview render, same project" "$frames" "$fps" "$cores" "$verdict"
exit $status
