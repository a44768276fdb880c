#!/usr/bin/env bash
# Generates the proxy tests' sources into the folder given as $1 with the ffmpeg
# command: a moving pattern with its frame number drawn in, and a tone.
set -euo pipefail
. "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/../../../../scripts/media_helpers.sh"

out=${1:?usage: make_media.sh <output dir>}
mkdir -p "$out"
cd "$out"

# 1280x720 at 29.97 fps, one keyframe for its 3 s, B-frames, with sound.
enc_long_gop() {
  ff -f lavfi -i "$(pattern_video 1280x720 30000/1001 3)" -f lavfi -i "sine=frequency=440:duration=3" \
     -c:v libx264 -preset veryfast -bf 3 -g 250 -keyint_min 250 -sc_threshold 0 \
     -c:a aac -b:a 64k -movflags +faststart -f mp4 "$1"
}
# Matroska (millisecond times) at 25 fps, a keyframe every 2 s.
enc_mkv() {
  ff -f lavfi -i "$(pattern_video 854x480 25 3)" \
     -c:v libx264 -preset veryfast -g 50 -keyint_min 50 -sc_threshold 0 -f matroska "$1"
}
# Larger than 1080p in 4:3, a keyframe every frame.
enc_large() {
  ff -f lavfi -i "$(pattern_video 2048x1536 25 0.4)" -c:v libx264 -preset ultrafast -g 1 -f mp4 "$1"
}
# Keyframes every half second: no proxy needed.
enc_short_gop() {
  ff -f lavfi -i "$(pattern_video 640x360 25 2)" -c:v libx264 -preset veryfast -g 12 -f mp4 "$1"
}
# The long-GOP movie cut off at half its length (its index, written first, promises more).
enc_truncated() { head -c $(( $(stat -c %s proxy_long_gop.mp4) / 2 )) proxy_long_gop.mp4 > "$1"; }

make proxy_long_gop.mp4 enc_long_gop
make proxy_gop50.mkv enc_mkv
make proxy_large_4x3.mp4 enc_large
make proxy_short_gop.mp4 enc_short_gop
make proxy_truncated.mp4 enc_truncated
