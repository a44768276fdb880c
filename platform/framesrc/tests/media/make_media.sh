#!/usr/bin/env bash
# Generates the test movies into the folder given as $1 with the ffmpeg command
# from lavfi sources: a moving pattern with a visible frame counter and sine tones.
# Files that already exist are kept, so a warm build pays nothing.
set -euo pipefail
. "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/../../../../scripts/media_helpers.sh"

out=${1:?usage: make_media.sh <output dir>}
mkdir -p "$out"
cd "$out"

# video source: WxH, rate, seconds
video() {
  local size=$1 rate=$2 secs=$3 src="testsrc2=size=$1:rate=$2:duration=$3"
  if [ -n "$font" ]; then
    echo "$src,drawtext=fontfile=$font:text='%{frame_num}':x=8:y=8:fontsize=h/6:fontcolor=white:box=1:boxcolor=black"
  else
    echo "${src/testsrc2/testsrc}"
  fi
}
tone() { echo "sine=frequency=$1:sample_rate=${3:-48000}:duration=$2"; }

x264() { echo "-c:v libx264 -preset veryfast -pix_fmt ${1:-yuv420p}"; }

enc_h264() {
  ff -f lavfi -i "$(video 320x240 30000/1001 5)" -f lavfi -i "$(tone 440 5)" \
     $(x264) -bf 3 -g 100 -keyint_min 100 -sc_threshold 0 \
     -c:a aac -b:a 96k -ac 2 -movflags +faststart -f mp4 "$1"
}
enc_vp9() {
  ff -f lavfi -i "$(video 320x240 25 3)" -f lavfi -i "$(tone 440 3)" \
     -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -b:v 300k -g 50 -c:a libopus -f webm "$1"
}
enc_avi() {
  ff -f lavfi -i "$(video 320x240 25 3)" -f lavfi -i "$(tone 440 3 44100)" \
     -c:v mpeg4 -q:v 5 -bf 2 -g 30 -c:a libmp3lame -b:a 96k -f avi "$1"
}
enc_mkv2a() {
  ff -f lavfi -i "$(video 320x240 25 3)" -f lavfi -i "$(tone 440 3)" -f lavfi -i "$(tone 880 3)" \
     -map 0:v -map 1:a -map 2:a $(x264) -g 25 -c:a aac -b:a 64k -ac 2 -f matroska "$1"
}
enc_aac() { ff -f lavfi -i "$(tone 440 4)" -ac 2 -c:a aac -b:a 128k -f ipod "$1"; }
enc_mp3() { ff -f lavfi -i "$(tone 440 4 44100)" -ac 2 -c:a libmp3lame -b:a 128k -f mp3 "$1"; }
enc_10bit() {
  ff -f lavfi -i "$(video 320x240 25 2)" $(x264 yuv420p10le) -profile:v high10 -bf 2 -g 50 \
     -movflags +faststart -f mp4 "$1"
}
enc_odd() { ff -f lavfi -i "$(video 318x242 25 2)" $(x264) -g 25 -f mp4 "$1"; }
enc_rotated() {
  # The pictures of odd_318x242.mp4 with a display matrix that turns them by 90 degrees.
  ff -i odd_318x242.mp4 -c copy -metadata:s:v:0 rotate=90 -f mp4 "$1"
}
enc_vfr() {
  # Frame durations alternate between 20 and 60 ms.
  ff -f lavfi -i "$(video 320x240 25 3)" \
     -vf "settb=1/1000,setpts=floor(N/2)*80+mod(N\\,2)*20" -fps_mode passthrough -enc_time_base:v 1/1000 \
     $(x264) -g 30 -f matroska "$1"
}
enc_sample() {
  ff -f lavfi -i "$(video 1280x720 25 10)" -f lavfi -i "$(tone 440 10)" \
     $(x264) -g 50 -c:a aac -b:a 128k -ac 2 -movflags +faststart -f mp4 "$1"
}
# Transport streams whose timestamps start late, as camcorders and
# -output_ts_offset write them.
enc_ts_mpeg2() {
  ff -f lavfi -i "$(video 320x240 25 4)" -c:v mpeg2video -q:v 5 -g 12 -bf 2 -output_ts_offset 1.4 -f mpegts "$1"
}
enc_ts_h264() {
  # Open GOPs, B-frames, AC-3 sound, 29.97 fps, starting at 10 s.
  ff -f lavfi -i "$(video 320x240 30000/1001 5)" -f lavfi -i "$(tone 440 5)" \
     $(x264) -bf 3 -g 48 -keyint_min 48 -sc_threshold 0 -x264-params open-gop=1 \
     -c:a ac3 -b:a 128k -output_ts_offset 10 -f mpegts "$1"
}
enc_ts_programs() {
  # Two programs, each with its own picture; the first program's comes first.
  ff -f lavfi -i "$(video 320x240 25 3)" -f lavfi -i "testsrc=size=160x120:rate=25:duration=3" \
     -map 0:v -map 1:v $(x264) -g 25 -program title=one:st=0 -program title=two:st=1 \
     -output_ts_offset 2 -f mpegts "$1"
}
enc_editlist() {
  # Cut between keyframes without re-encoding: the edit list starts after the
  # keyframe the first shown frame depends on.
  ff -ss 4.3 -i h264_bframes.mp4 -c copy -movflags +faststart -f mp4 "$1"
}
enc_truncated() { head -c $(( $(stat -c %s h264_bframes.mp4) * 2 / 5 )) h264_bframes.mp4 > "$1"; }
enc_bitflip() {
  # Deterministic damage past the first 2 KiB: every 701st byte inverted.
  cp h264_bframes.mp4 "$1"
  local size; size=$(stat -c %s "$1")
  local off byte
  for ((off = 2048; off < size; off += 701)); do
    byte=$(od -An -tu1 -j "$off" -N1 "$1" | tr -d ' ')
    printf "$(printf '\\%03o' $(( byte ^ 0xff )))" | dd of="$1" bs=1 seek="$off" conv=notrunc status=none
  done
}
# Writes the text $3 over the first header bytes of $1 that read $2 (AVI
# headers come before the "movi" list; the pictures' data is left alone).
patch_header() {
  local file=$1 from=$2 to=$3 movi off
  movi=$(grep -obUaF movi "$file" | head -n1 | cut -d: -f1)
  for off in $(grep -obUaF "$from" "$file" | cut -d: -f1); do
    [ "$off" -lt "$movi" ] && printf '%s' "$to" | dd of="$file" bs=1 seek="$off" conv=notrunc status=none
  done
  return 0
}
enc_qqzz() {
  # mpeg4.avi with the pictures' codec tag FMP4 made the unknown QQZZ.
  cp mpeg4.avi "$1"
  patch_header "$1" FMP4 QQZZ
}
enc_qqzz_only() {
  ff -i mpeg4.avi -map 0:v -c copy -f avi "$1"
  patch_header "$1" FMP4 QQZZ
}
# The sound's format tag 0x0055 (MP3) after "strf" of the second stream
# becomes the unknown 0x7777.
patch_sound_tag() {
  local strf
  strf=$(grep -obUaF strf "$1" | sed -n 2p | cut -d: -f1)
  printf 'ww' | dd of="$1" bs=1 seek=$((strf + 8)) conv=notrunc status=none
}
enc_qqzz_nosound() {
  enc_qqzz "$1"
  patch_sound_tag "$1"
}
enc_unknown_sound() {
  cp mpeg4.avi "$1"
  patch_sound_tag "$1"
}
enc_notmedia() { printf 'this is a text file, not a movie\n%.0s' {1..64} > "$1"; }
enc_empty() { : > "$1"; }

make h264_bframes.mp4 enc_h264
make vp9.webm enc_vp9
make mpeg4.avi enc_avi
make two_audio.mkv enc_mkv2a
make audio_aac.m4a enc_aac
make audio_mp3.mp3 enc_mp3
make h264_10bit.mp4 enc_10bit
make odd_318x242.mp4 enc_odd
make rotated90.mp4 enc_rotated
make vfr.mkv enc_vfr
make truncated.mp4 enc_truncated
make bitflip.mp4 enc_bitflip
make not_media.mp4 enc_notmedia
make empty.mp4 enc_empty
make sample.mp4 enc_sample
make mpeg2_offset.ts enc_ts_mpeg2
make h264_opengop.ts enc_ts_h264
make two_programs.ts enc_ts_programs
make editlist_cut.mp4 enc_editlist
make unknown_video.avi enc_qqzz
make unknown_video_only.avi enc_qqzz_only
make unknown_codecs.avi enc_qqzz_nosound
make unknown_sound.avi enc_unknown_sound
