#!/usr/bin/env bash
# Rebuilds the application icon's PNG sizes in packaging/icons/ from its SVG after an edit.
# BUILD_DIR chooses the build folder (default build/). Needs Qt SVG (qt6-svg-dev).
set -euo pipefail
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target kavori-render-icons
"$build/tools/kavori-render-icons" "$root/packaging/icons/org.kavori.kavori.svg" \
  "$root/packaging/icons" 16 22 24 32 48 64 128 256
