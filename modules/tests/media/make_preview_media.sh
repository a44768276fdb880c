#!/usr/bin/env bash
# Movies for the preview's end-to-end tests and benchmarks, made with the
# ffmpeg command from lavfi sources into the folder $1. Existing files are kept.
#
#   longgop_1080p.mp4  H.264 1920x1080 30 fps, keyframes every 250 frames
#                      (no scene cuts), 3 B-frames, 5400 frames (180 s, 22
#                      keyframes), frame number drawn; AAC 48 kHz stereo 440 Hz.
#                      Drawn small and scaled up, so it encodes quickly.
#   proxy_1080p.mp4   H.264 1920x1080 30 fps, keyframes every 250 frames, 3
#                      B-frames, 300 frames (10 s), frame number drawn; AAC
#                      48 kHz stereo 440 Hz: short enough for a proxy made
#                      while a test waits.
#   large_1440p.mp4   H.264 2560x1440 30 fps, 120 frames (4 s), a keyframe
#                      every 30, frame number drawn; AAC 440 Hz: pictures
#                      over 1080p, which play reduced to the size shown.
#   tone_bursts.mp4    H.264 320x180 30 fps, 150 frames (5 s), frame number
#                      drawn; AAC 48 kHz stereo: silence with a 1 kHz burst of
#                      two frames (66.7 ms) from the start of every 15th frame
#                      from frame 30 to 120 (every 0.5 s from 1 s to 4 s), to
#                      hold the picture against the sound.
#   half_hour.mp4      H.264 64x36 1 fps, 1800 frames (30 min), no sound: a
#                      long clip's length as the editor writes it.
set -euo pipefail
. "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/../../../scripts/media_helpers.sh"

out=${1:?usage: make_preview_media.sh <output dir>}
mkdir -p "$out"
cd "$out"

# longgop_movie <seconds> <output>: H.264 1080p30 with a keyframe every 250
# frames, 3 B-frames, the frame number drawn, a 440 Hz tone.
longgop_movie() {
  local src="testsrc2=size=384x216:rate=30:duration=$1,scale=1920:1080:flags=neighbor"
  if [ -n "$font" ]; then
    src="$src,drawtext=fontfile=$font:text='%{frame_num}':x=16:y=16:fontsize=h/8:fontcolor=white:box=1:boxcolor=black"
  fi
  ff -f lavfi -i "$src" -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$1" \
     -c:v libx264 -preset ultrafast -x264-params bframes=3:keyint=250:min-keyint=250:scenecut=0 \
     -crf 32 -pix_fmt yuv420p -c:a aac -b:a 96k -ac 2 -movflags +faststart -f mp4 "$2"
}
enc_longgop() { longgop_movie 180 "$1"; }
enc_proxy_source() { longgop_movie 10 "$1"; }

enc_large() {
  local src="testsrc2=size=384x216:rate=30:duration=4,scale=2560:1440:flags=neighbor"
  if [ -n "$font" ]; then
    src="$src,drawtext=fontfile=$font:text='%{frame_num}':x=16:y=16:fontsize=h/8:fontcolor=white:box=1:boxcolor=black"
  fi
  ff -f lavfi -i "$src" -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=4" \
     -c:v libx264 -preset ultrafast -g 30 -crf 30 -pix_fmt yuv420p -c:a aac -b:a 96k -ac 2 \
     -movflags +faststart -f mp4 "$1"
}

enc_tone_bursts() {
  local src="testsrc2=size=320x180:rate=30:duration=5"
  if [ -n "$font" ]; then
    src="$src,drawtext=fontfile=$font:text='%{frame_num}':x=8:y=8:fontsize=h/5:fontcolor=white:box=1:boxcolor=black"
  fi
  # Commas inside a filter's option are escaped.
  local burst='if(gte(t\,1)*lte(t\,4.1)*lt(mod(t\,0.5)\,2/30)\,0.5*sin(2*PI*1000*t)\,0)'
  ff -f lavfi -i "$src" -f lavfi -i "aevalsrc=$burst|$burst:s=48000:d=5" \
     -c:v libx264 -preset ultrafast -g 30 -pix_fmt yuv420p -c:a aac -b:a 128k \
     -movflags +faststart -f mp4 "$1"
}

enc_half_hour() {
  ff -f lavfi -i "testsrc2=size=64x36:rate=1:duration=1800" \
     -c:v libx264 -preset ultrafast -g 60 -pix_fmt yuv420p -movflags +faststart -f mp4 "$1"
}

make longgop_1080p.mp4 enc_longgop
make proxy_1080p.mp4 enc_proxy_source
make large_1440p.mp4 enc_large
make tone_bursts.mp4 enc_tone_bursts
make half_hour.mp4 enc_half_hour
