#!/usr/bin/env bash
# Generates the sources of the lossless cut tests into the folder given as $1:
# H.264 with B-frames and an IDR picture every GOP frames, from lavfi's moving
# pattern. Files that already exist are kept.
set -euo pipefail
. "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/../../../../scripts/media_helpers.sh"

out=${1:?usage: make_media.sh <output dir>}
mkdir -p "$out"
cd "$out"

# cut_source <size> <rate> <frames> <gop> <pixel format> <output>
cut_source() {
  ff -f lavfi -i "testsrc2=size=$1:rate=$2" -frames:v "$3" \
     -c:v libx264 -preset veryfast -pix_fmt "$5" -bf 3 -g "$4" -keyint_min "$4" -sc_threshold 0 "$6"
}
enc_cut_25() { cut_source 320x240 25 150 25 yuv420p "$1"; }
enc_cut_2997() { cut_source 320x240 30000/1001 150 30 yuv420p "$1"; }
enc_cut_10bit() { cut_source 320x240 25 100 20 yuv420p10le "$1"; }

make cut_gop25.mp4 enc_cut_25
make cut_gop30_2997.mkv enc_cut_2997
make cut_gop20_10bit.mp4 enc_cut_10bit
