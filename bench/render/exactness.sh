#!/usr/bin/env bash
# Exactness of the export against a release build tree: bash exactness.sh <build dir>
# A project of 12 cuts, each starting and ending inside a group of pictures,
# from three generated sources of one size (25 fps 8-bit MP4 with AAC, 29.97 fps
# 8-bit Matroska with 44.1 kHz PCM, 25 fps 10-bit MP4 with AAC; a click every
# 0.2 s in each), exported by orxrender with the lossless preset. The peer is
# ffmpeg's own decoder: every output frame's framemd5 must equal that of the
# source frame at its place (the source frame starting nearest to the clip's
# time, found from ffmpeg's own frame times; 8-bit sources widened to the
# project's 10 bits as swscale does, by a shift), the frame count the
# project's, the sound's sample count the pictures' length at 48 kHz, and
# every click of every cut within 1 ms (48 samples) of where its cut puts it.
set -uo pipefail
. "$(dirname "$0")/../lib.sh"
bench_init "${1:-}" || exit 1
bin=$(bench_binary "$build" orxrender) || exit 1

clicks() { printf "aevalsrc='if(eq(mod(n\\,%s)\\,0)*gt(n\\,0)\\,0.9\\,0)':s=%s:d=12" $(( $1 / 5 )) "$1"; }
a="$media/exact_25.mp4" b="$media/exact_2997.mkv" c="$media/exact_10bit.mp4"
make_clip "$a" -f lavfi -i "testsrc2=size=640x360:rate=25:duration=12" -f lavfi -i "$(clicks 48000)" \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -bf 3 -g 25 -keyint_min 25 -sc_threshold 0 \
  -c:a aac -b:a 192k -ac 2 -movflags +faststart
make_clip "$b" -f lavfi -i "testsrc2=size=640x360:rate=30000/1001:duration=12" -f lavfi -i "$(clicks 44100)" \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -bf 3 -g 30 -keyint_min 30 -sc_threshold 0 \
  -c:a pcm_s16le -ac 2
make_clip "$c" -f lavfi -i "testsrc2=size=640x360:rate=25:duration=12" -f lavfi -i "$(clicks 48000)" \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p10le -bf 3 -g 20 -keyint_min 20 -sc_threshold 0 \
  -c:a aac -b:a 192k -ac 2 -movflags +faststart


# The cuts: source, first project frame into it, frames (odd numbers: never on a group's edge).
sources=("$a" "$b" "$c")
cuts=()
for ((i = 0; i < 12; i++)); do
  cuts+=("${sources[$((i % 3))]} $(( 7 + (i * 19) % 200 )) $(( 13 + (i * 6) % 30 ))")
done
video="" sound="" total=0
: >"$out/cuts.txt"
for cut in "${cuts[@]}"; do
  read -r src first frames <<<"$cut"
  video+="${video:+, }$(otio_clip "$src" 25 "$first" "$frames")"
  sound+="${sound:+, }$(otio_clip "$src" 48000 $(( first * 1920 )) $(( frames * 1920 )))"
  echo "$src $first $frames $total" >>"$out/cuts.txt"
  total=$(( total + frames ))
done
cat >"$out/cuts.otio" <<JSON
{"OTIO_SCHEMA": "Timeline.1", "name": "exact", "metadata": {"orx": {"width": 640, "height": 360, "frame_rate": [25, 1], "sample_rate": 48000}},
 "tracks": {"OTIO_SCHEMA": "Stack.1", "name": "tracks", "children": [
  {"OTIO_SCHEMA": "Track.1", "name": "V1", "kind": "Video", "children": [$video]},
  {"OTIO_SCHEMA": "Track.1", "name": "A1", "kind": "Audio", "children": [$sound]}]}}
JSON
"$bin" "$out/cuts.otio" -o "$out/cuts.mkv" --preset lossless || { echo "orxrender failed"; exit 1; }

# The md5 of every frame by ffmpeg, in the project's 10 bits, in presentation order.
frame_md5s() {
  ffmpeg -hide_banner -loglevel error -nostdin -i "$1" -map 0:v -fps_mode passthrough \
    -vf format=yuv420p10le -f framemd5 - | awk -F', *' '!/^#/ { print $6 }'
}
# "start md5" of each frame of a source: its start as the container stores it
# (Matroska in milliseconds), from the container's start.
for src in "${sources[@]}"; do
  paste -d' ' <(ffprobe -v error -select_streams v:0 -show_entries frame=best_effort_timestamp_time \
                  -of default=nw=1:nk=1 "$src" | grep -E "^-?[0-9.]+$" | awk -v s="$(ffprobe -v error -show_entries format=start_time -of csv=p=0 "$src")" '{ printf "%.6f\n", $1 - s }') \
              <(frame_md5s "$src") >"$out/$(basename "$src").md5"
done
frame_md5s "$out/cuts.mkv" >"$out/ours.md5"
half_frame() { ffprobe -v error -select_streams v:0 -show_entries stream=r_frame_rate -of csv=p=0 "$1" | awk -F/ '{ print $2 / $1 / 2 }'; }

# The md5 each output frame must have: for frame k of a cut from project
# frame `first` of its source, the source frame whose start is nearest to
# (first + k) / 25 s (the last one starting by half a source frame after it).
: >"$out/expected.md5"
while read -r src first frames at; do
  awk -v first="$first" -v frames="$frames" -v half="$(half_frame "$src")" '
    { t[NR] = $1; m[NR] = $2 }
    END {
      for (k = 0; k < frames; k++) {
        want = (first + k) / 25; pick = 1
        for (j = 1; j <= NR; j++) if (t[j] <= want + half - 1e-7) pick = j
        print m[pick]
      }
    }' "$out/$(basename "$src").md5" >>"$out/expected.md5"
done <"$out/cuts.txt"
ours_frames=$(wc -l <"$out/ours.md5")
mismatches=$(paste -d' ' "$out/ours.md5" "$out/expected.md5" | awk '$1 != $2' | wc -l)

# The sound: its sample count, and the clicks of each cut where the cut puts them.
ffmpeg -hide_banner -loglevel error -nostdin -i "$out/cuts.mkv" -map 0:a -af 'pan=mono|c0=c0' \
  -f f32le - | od -An -v -f -w4 >"$out/left.txt"
samples=$(wc -l <"$out/left.txt")
awk '{ v = $1 + 0 } NR > 2 && p > 0.2 && p >= pp && p > v { print NR - 2 } { pp = p; p = v }' \
  "$out/left.txt" >"$out/peaks.txt"
awk '{ first = $2; frames = $3; at = $4
       for (c = 0.2; c < 12; c += 0.2) {
         c = sprintf("%.1f", c) + 0
         from = first / 25; to = (first + frames) / 25
         if (c >= from - 1e-9 && c < to - 1e-9) printf "%d\n", (at / 25 + c - from) * 48000 + 0.5
       } }' "$out/cuts.txt" >"$out/clicks.txt"
read -r expected_clicks worst found < <(awk '
  BEGIN { worst = 0; count = 0; n = 0 }
  NR == FNR { peak[++n] = $1; next }
  { best = -1; for (i = 1; i <= n; i++) { d = peak[i] - $1; if (d < 0) d = -d; if (best < 0 || d < best) best = d }
    if (best > worst) worst = best; count++ }
  END { print count, worst, n }' "$out/peaks.txt" "$out/clicks.txt")
worst_ms=$(awk -v w="$worst" 'BEGIN { printf "%.3f", w / 48 }')

verdict=$(awk -v mm="$mismatches" -v f="$ours_frames" -v t="$total" -v s="$samples" -v w="$worst" \
  -v e="$expected_clicks" -v n="$found" \
  'BEGIN { print (mm == 0 && f == t && s == t * 1920 && w <= 48 && e == n) ? "PASS" : "MISS" }')
printf '%-34s %s of %s frames differ from the source frame by framemd5 (target 0), %s frames (project %s); sound %s samples (pictures %s); %s clicks found of %s, the farthest %s ms from its place (target <= 1) %s\n' \
  "lossless export, 12 cuts, 3 sources" "$mismatches" "$ours_frames" "$ours_frames" "$total" "$samples" \
  "$(( total * 1920 ))" "$found" "$expected_clicks" "$worst_ms" "$verdict"
[ "$verdict" = PASS ]
