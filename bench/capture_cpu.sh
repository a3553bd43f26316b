#!/usr/bin/env bash
# CPU per frame of a live MJPEG recording: the capture engine against gst-launch-1.0 running
# the same GStreamer elements, and frames written against frames expected.
#   bench/capture_cpu.sh [build-folder] [seconds]
# The simulated camera: 1280 x 720, 30 fps, live, a moving picture with text drawn in.
set -euo pipefail
build=${1:-build}
seconds=${2:-20}
bench=$build/bin/capture_bench
[ -x "$bench" ] || { echo "build capture_bench first ($bench missing)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fps=30
frames_expected=$((seconds * fps))

# CPU seconds (user + system) of a command, from GNU time.
cpu_of() { awk '{ printf "%.3f", $1 + $2 }' "$1"; }
frames_in() {
  ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets \
    -of csv=p=0 "$1"
}

# The engine: source, video effects and overlay stage (both pass the I420 frames through when
# they have nothing to do), tee, display branch (leaky queue, scaled down, BGRx, appsink),
# file branch (queue, jpegenc, avimux, filesink).
mkdir "$work/engine"
/usr/bin/time -f "%U %S" -o "$work/engine.time" \
  "$bench" record "$seconds" "$work/engine/" > "$work/engine.out"
engine_file=$(sed -n 's/^file //p' "$work/engine.out")
engine_seconds=$(sed -n 's/^recorded //p' "$work/engine.out")
engine_frames=$(frames_in "$engine_file")
engine_expected=$(awk -v s="$engine_seconds" -v f=$fps 'BEGIN { printf "%d", s * f + 0.5 }')

# The same GStreamer elements by hand, without the engine's processing stages; the camera's
# two text lines (its name, a frame counter) become a timeoverlay with the same two lines,
# font and placement, also redrawn every frame.
/usr/bin/time -f "%U %S" -o "$work/launch.time" gst-launch-1.0 -q \
  videotestsrc is-live=true pattern=smpte75 horizontal-speed=4 num-buffers=$frames_expected \
  ! video/x-raw,format=I420,width=1280,height=720,framerate=$fps/1,pixel-aspect-ratio=1/1 \
  ! timeoverlay font-desc="Sans 18" shaded-background=true valignment=top halignment=left \
    $'text="Kavori Test Camera\nframe"' ! tee name=t \
  t. ! queue leaky=downstream max-size-buffers=1 max-size-bytes=0 max-size-time=0 \
     ! videoscale ! video/x-raw,width=382,height=214,pixel-aspect-ratio=1/1 \
     ! videoconvert ! video/x-raw,format=BGRx \
     ! appsink max-buffers=1 drop=true sync=false enable-last-sample=false qos=false wait-on-eos=false \
  t. ! queue max-size-buffers=0 max-size-bytes=0 max-size-time=2000000000 \
     ! videoconvert ! jpegenc ! avimux ! filesink location="$work/launch.avi" buffer-mode=2 \
  > /dev/null
launch_frames=$(frames_in "$work/launch.avi")

engine_cpu=$(cpu_of "$work/engine.time")
launch_cpu=$(cpu_of "$work/launch.time")
awk -v ec="$engine_cpu" -v ef="$engine_frames" -v ee="$engine_expected" \
    -v lc="$launch_cpu" -v lf="$launch_frames" -v le="$frames_expected" 'BEGIN {
  eper = ec / ef * 1000; lper = lc / lf * 1000
  printf "capture engine:  %6.2f CPU s for %d frames (%d expected): %.2f ms CPU per frame\n", ec, ef, ee, eper
  printf "gst-launch-1.0:  %6.2f CPU s for %d frames (%d expected): %.2f ms CPU per frame\n", lc, lf, le, lper
  ratio = eper / lper
  printf "ratio engine / gst-launch: %.3f (target <= 1.05) %s\n", ratio, ratio <= 1.05 ? "met" : "MISSED"
  printf "frames dropped: engine %d, gst-launch %d\n", ee - ef, le - lf
}'
