#!/usr/bin/env bash
# Rebuilds every rendered picture of the default skin from resources/skin/src/ and, with
# --preview, saves the Home and work-mode screens as laid out by the real widgets.
set -euo pipefail
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target kavori-render-skin
"$build/tools/kavori-render-skin" "$root/resources/skin/src/skin.json" "$root/resources/skin"
if [ "${1:-}" = "--preview" ]; then
  cmake --build "$build" --target kavori-skin-preview
  out="${2:-$build/skin-preview}"
  mkdir -p "$out"
  "$build/tools/kavori-skin-preview" "$root/resources/skin/" "$out"
fi
