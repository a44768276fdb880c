# The several-tracks project the compose benchmarks share (sourced after
# ../lib.sh): 10 s of 1080p30, a main clip dissolving (1 s) into a second one
# with its sound crossfading, a 1080p30 picture in picture at a quarter of the
# frame (960x540) and a PNG watermark with alpha.

# compose_media <media dir>: makes the sources unless they exist; sets a, b
# (the main clips), pip and logo to their paths.
compose_media() {
  a="$1/compose_1080p30_a_12s.mp4" b="$1/compose_1080p30_b_12s.mp4"
  pip="$1/compose_1080p30_pip_12s.mp4" logo="$1/compose_logo_384x216.png"
  make_movie "$a" 1920x1080 30 12 60
  make_movie "$b" 1920x1080 30 12 60 "hue=h=90"
  make_movie "$pip" 1920x1080 30 12 60 "hue=h=200"
  make_clip "$logo" -f lavfi -i "testsrc=size=384x216,format=rgba,colorchannelmixer=aa=0.6" \
    -frames:v 1 -f image2 -c:v png
}

# The project's length in frames at 30 fps.
compose_frames=300

# compose_otio <file>: writes the project over compose_media's sources.
compose_otio() {
  local dissolve s=1600  # samples a frame at 48 kHz
  # A dissolve over the cut, <half length> units on each side of it.
  dissolve() {
    printf '{"OTIO_SCHEMA": "Transition.1", "name": "", "transition_type": "SMPTE_Dissolve", "in_offset": %s, "out_offset": %s, "metadata": {}}' \
      "$(otio_time "$1" "$2")" "$(otio_time "$1" "$2")"
  }
  box() { printf '{"orx": {"transform": {"x": %s, "y": %s, "width": %s, "height": %s}}}' "$@"; }
  cat >"$1" <<JSON
{"OTIO_SCHEMA": "Timeline.1", "name": "bench", "metadata": {"orx": {"width": 1920, "height": 1080, "frame_rate": [30, 1], "sample_rate": 48000}},
 "tracks": {"OTIO_SCHEMA": "Stack.1", "name": "tracks", "children": [
  {"OTIO_SCHEMA": "Track.1", "name": "V1", "kind": "Video", "children": [
    $(otio_clip "$a" 30 0 150), $(dissolve 30 15), $(otio_clip "$b" 30 165 150)]},
  {"OTIO_SCHEMA": "Track.1", "name": "A1", "kind": "Audio", "children": [
    $(otio_clip "$a" 48000 0 $((150 * s))), $(dissolve 48000 $((15 * s))), $(otio_clip "$b" 48000 $((165 * s)) $((150 * s)))]},
  {"OTIO_SCHEMA": "Track.1", "name": "V2", "kind": "Video", "children": [
    $(otio_clip "$pip" 30 0 300 "$(box 0.45 0.05 0.5 0.5)")]},
  {"OTIO_SCHEMA": "Track.1", "name": "V3", "kind": "Video", "children": [
    $(otio_clip "$logo" 30 0 300 "$(box 0.05 0.8 0.2 0.2)")]}]}}
JSON
}

# The same with ffmpeg's filters over the inputs a, b, pip and the logo
# (looped at 30 fps): the picture in picture at (864, 54), the logo at
# (96, 864) at its own size, the dissolve from 4.5 s for 1 s; [v] and [a].
compose_graph="[0:v]trim=end_frame=165,setpts=PTS-STARTPTS[va];[1:v]trim=start_frame=150:end_frame=315,setpts=PTS-STARTPTS[vb];"
compose_graph+="[va][vb]xfade=transition=fade:duration=1:offset=4.5[main];[2:v]trim=end_frame=300,setpts=PTS-STARTPTS,scale=960:540[p];"
compose_graph+="[main][p]overlay=x=864:y=54[m];[m][3:v]overlay=x=96:y=864:shortest=1[v];"
compose_graph+="[0:a]atrim=end=5.5,asetpts=PTS-STARTPTS[aa];[1:a]atrim=start=5:end=10.5,asetpts=PTS-STARTPTS[ab];[aa][ab]acrossfade=d=1[a]"

# compose_inputs [<option>...]: sets compose_input_args to the inputs
# compose_graph expects as ffmpeg arguments, the options (such as -re) before
# each of them.
compose_inputs() {
  compose_input_args=("$@" -i "$a" "$@" -i "$b" "$@" -i "$pip" "$@" -loop 1 -framerate 30 -i "$logo")
}
