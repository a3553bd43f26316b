#!/usr/bin/env bash
# Soak: preview + MJPEG recording of the simulated camera (1280 x 720, 30 fps, live) with a JPEG
# snapshot every second, for 10 minutes by default. Prints the resident memory once the
# recording has settled and at its end, and the recorded file's frames (counted by ffprobe)
# against the frames the recorded time should hold (the recorded time is read when the stop is
# asked for, so a frame or two that arrive before the stream ends count as extra, not lost).
#   bench/soak.sh [build-folder] [seconds]
set -euo pipefail
build=${1:-build}
seconds=${2:-600}
bench=$build/bin/capture_bench
[ -x "$bench" ] || { echo "build capture_bench first ($bench missing)"; exit 1; }
command -v ffprobe > /dev/null || { echo "ffprobe missing (scripts/install-deps)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fps=30

"$bench" soak "$seconds" "$work/" > "$work/soak.out"
cat "$work/soak.out"
file=$(sed -n 's/^file //p' "$work/soak.out")
recorded=$(sed -n 's/^recorded //p' "$work/soak.out")
rss_start=$(sed -n 's/^rss after [0-9]* s \([0-9]*\) KiB$/\1/p' "$work/soak.out")
rss_end=$(sed -n 's/^rss at end \([0-9]*\) KiB$/\1/p' "$work/soak.out")
frames=$(ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets \
  -of csv=p=0 "$file")
snapshot_files=$(find "$work" -maxdepth 1 -name '*.jpg' | wc -l)

awk -v rs="$rss_start" -v re="$rss_end" -v f="$frames" -v rec="$recorded" -v fps=$fps \
    -v shots="$snapshot_files" 'BEGIN {
  growth = (re - rs) / rs * 100
  expected = int(rec * fps + 0.5)
  printf "resident memory: %.1f MiB after settling, %.1f MiB at the end: %+.2f %% (target < 5 %%) %s\n", rs / 1024, re / 1024, growth, growth < 5 ? "met" : "MISSED"
  lost = expected > f ? expected - f : 0
  # Frames that reach the file between the stop request and the end of the stream are extra.
  printf "frames in the file: %d for %.3f s at %d fps (%d expected): %d lost (target 0) %s\n", f, rec, fps, expected, lost, lost == 0 ? "met" : "MISSED"
  printf "snapshot files written: %d\n", shots
}'
