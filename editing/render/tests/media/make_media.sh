#!/usr/bin/env bash
# Generates the render engine's test sources into the folder given as $1:
# lavfi's moving pattern with a tone, H.264 with B-frames and an IDR picture
# every GOP frames (so cuts fall inside groups), at 25 and 29.97 fps, one in
# 10-bit, one smaller than the others. Files that already exist are kept.
set -euo pipefail
. "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/../../../../scripts/media_helpers.sh"

out=${1:?usage: make_media.sh <output dir>}
mkdir -p "$out"
cd "$out"

# source <size> <rate> <frames> <gop> <pixel format> <sample rate> <tone Hz> <output>
source_clip() {
  local seconds
  seconds=$(awk -v n="$3" -v r="$2" 'BEGIN { split(r, f, "/"); d = (f[2] ? f[1] / f[2] : f[1]); printf "%.3f", n / d }')
  ff -f lavfi -i "testsrc2=size=$1:rate=$2" -f lavfi -i "sine=frequency=$7:sample_rate=$6" \
     -frames:v "$3" -t "$seconds" \
     -c:v libx264 -preset veryfast -pix_fmt "$5" -bf 3 -g "$4" -keyint_min "$4" -sc_threshold 0 \
     -c:a aac -b:a 128k "$8"
}
src_25() { source_clip 320x240 25 100 25 yuv420p 48000 440 "$1"; }
src_2997() { source_clip 320x240 30000/1001 90 30 yuv420p 44100 660 "$1"; }
src_10bit() { source_clip 320x240 25 60 20 yuv420p10le 48000 880 "$1"; }
src_small() { source_clip 160x90 25 30 10 yuv420p 48000 330 "$1"; }
# Long enough that an export is still running when the cancel test stops it.
src_long() { source_clip 640x480 25 1500 50 yuv420p 48000 550 "$1"; }

# Sound at 44.1 kHz, silent but for a one-sample click every half second
# (0.5, 1.0, 1.5 s), with a 25 fps picture.
src_clicks() {
  ff -f lavfi -i "testsrc2=size=320x240:rate=25" \
     -f lavfi -i "aevalsrc='if(eq(mod(n,22050),0)*gt(n,0),0.9,0)':s=44100" -t 2 \
     -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a pcm_s16le "$1"
}

# The same clicks (0.5, 1.0, ... 3.5 s) beside H.264 with B-frames and an IDR
# every 10 frames, so a cut by groups of pictures copies some and encodes others.
src_clicks_gop() {
  ff -f lavfi -i "testsrc2=size=320x240:rate=25" \
     -f lavfi -i "aevalsrc='if(eq(mod(n,22050),0)*gt(n,0),0.9,0)':s=44100" -t 4 \
     -c:v libx264 -preset veryfast -pix_fmt yuv420p -bf 3 -g 10 -keyint_min 10 -sc_threshold 0 \
     -c:a pcm_s16le "$1"
}

make render_25.mp4 src_25
make render_clicks.mkv src_clicks
make render_clicks_gop.mkv src_clicks_gop
make render_2997.mkv src_2997
make render_10bit.mp4 src_10bit
make render_small.mp4 src_small
make render_long.mp4 src_long

# Not a movie: bytes of the pattern's file from its middle on.
damaged() { tail -c 50000 render_25.mp4 >"$1"; }
make render_damaged.mp4 damaged

# Compositing: a second pattern with another tone, a see-through PNG, a file
# that is no picture, and what ffmpeg's own filters make of them at the
# places the compositing tests put them (lossless, as the references).
src_b() {
  ff -f lavfi -i "testsrc=size=320x240:rate=25" -f lavfi -i "sine=frequency=660:sample_rate=48000" \
     -frames:v 100 -t 4 -c:v libx264 -preset veryfast -pix_fmt yuv420p -bf 3 -g 25 \
     -c:a aac -b:a 128k "$1"
}
logo() {
  ff -f lavfi -i "testsrc=size=64x48,format=rgba,colorchannelmixer=aa=0.6" -frames:v 1 -f image2 -c:v png "$1"
}
not_a_picture() { echo "no picture here" >"$1"; }
vector_logo() {
  echo '<svg xmlns="http://www.w3.org/2000/svg" width="40" height="30"><rect width="40" height="30" fill="#e01010"/><circle cx="20" cy="15" r="10" fill="#10e010"/></svg>' >"$1"
}
make render_b.mp4 src_b
make render_logo.png logo
make render_bad.png not_a_picture
make render_logo.svg vector_logo
lossless=(-c:v ffv1 -pix_fmt yuv420p)
# Picture in picture at (120, 90), half the size, the logo at (240, 16).
ref_pip() {
  ff -i render_25.mp4 -i render_b.mp4 -i render_logo.png -filter_complex \
     "[1:v]scale=160:120[p];[0:v][p]overlay=x=120:y=90[v];[v][2:v]overlay=x=240:y=16" \
     -frames:v 40 "${lossless[@]}" -f matroska "$1"
}
# The picture in picture moving right by 4 pixels a frame.
ref_moving() {
  ff -i render_25.mp4 -i render_b.mp4 -filter_complex \
     "[1:v]scale=160:120[p];[0:v][p]overlay=x='min(round(t*100),80)':y=90:eval=frame" \
     -frames:v 40 "${lossless[@]}" -f matroska "$1"
}
# Frames 0-44 of the first dissolving over 10 frames from frame 35 into the
# second from its frame 55; their sound crossfades over the same 0.4 s.
ref_dissolve() {
  ff -i render_25.mp4 -i render_b.mp4 -filter_complex \
     "[0:v]trim=end_frame=45,setpts=PTS-STARTPTS[a];[1:v]trim=start_frame=55,setpts=PTS-STARTPTS[b];[a][b]xfade=transition=fade:duration=0.4:offset=1.4" \
     -frames:v 80 "${lossless[@]}" -f matroska "$1"
}
ref_crossfade() {
  ff -i render_25.mp4 -i render_b.mp4 -filter_complex \
     "[0:a]atrim=end=1.8,asetpts=PTS-STARTPTS[a];[1:a]atrim=start=2.2,asetpts=PTS-STARTPTS[b];[a][b]acrossfade=d=0.4:c1=tri:c2=tri" \
     -ac 2 -ar 48000 -f f32le "$1"
}
make render_ref_pip.mkv ref_pip
make render_ref_moving.mkv ref_moving
make render_ref_dissolve.mkv ref_dissolve
make render_ref_crossfade.f32 ref_crossfade

# Ducking: a steady 1 kHz tone at half scale for the music, silence for the
# voice (so that what is heard under it is the music alone).
duck_music() { ff -f lavfi -i "aevalsrc='0.5*sin(2*PI*1000*t)':s=48000" -t 4 -c:a pcm_s16le "$1"; }
duck_voice() { ff -f lavfi -i "anullsrc=r=48000:cl=mono" -t 1 -c:a pcm_s16le "$1"; }
make duck_music.wav duck_music
make duck_voice.wav duck_voice

# Audio files of each kind: silence, a 1 kHz tone from 1 s to 2 s, silence.
# burst <codec> <output>
burst() { ff -f lavfi -i "aevalsrc='if(between(t,1,2-1/48000),0.5*sin(2*PI*1000*(t-1)),0)':s=48000" -t 3 -c:a "$1" "$2"; }
make tone_burst.wav burst pcm_s16le
make tone_burst.flac burst flac
make tone_burst.mp3 burst libmp3lame
make tone_burst.m4a burst aac
make tone_burst.opus burst libopus
