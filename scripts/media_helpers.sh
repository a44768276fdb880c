# Shared by the scripts that make test movies with the ffmpeg command
# (sourced; they cd into their output folder first).

ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }

# A font for the frame numbers drawn into the pictures; empty when none is found.
font=""
for f in /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/wqy/wqy-microhei.ttc; do
  if [ -f "$f" ]; then font=$f; break; fi
done

# make <file> <command...>: runs the command with a temporary name unless the
# file exists, then renames it, so that an interrupted run leaves no half file.
make() {
  local name=$1; shift
  [ -e "$name" ] && return 0
  local tmp=".tmp.$name"
  "$@" "$tmp"
  mv -f "$tmp" "$name"
}

# pattern_video <WxH> <rate> <seconds>: a lavfi source of the moving pattern with
# its frame number drawn in (the plain pattern when no font is found).
pattern_video() {
  local src="testsrc2=size=$1:rate=$2:duration=$3"
  if [ -n "$font" ]; then
    echo "$src,drawtext=fontfile=$font:text='%{frame_num}':x=8:y=8:fontsize=h/6:fontcolor=white:box=1:boxcolor=black"
  else
    echo "${src/testsrc2/testsrc}"
  fi
}
