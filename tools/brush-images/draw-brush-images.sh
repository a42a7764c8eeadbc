#!/usr/bin/env bash
# Redraws the built-in brush images from draw_brush_images.cpp: the shapes
# and grains under engine/resource/brush-icons and the brush previews under
# engine/resource/brushpkgs/pkg0/preview. Needs qtbase5-dev; runs on the
# offscreen platform. The results are checked in.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/../.."
work="$(mktemp -d "${XDG_RUNTIME_DIR:-$HOME}/draw-brushes.XXXXXX")"
trap 'rm -rf "$work"' EXIT
g++ -std=c++17 -fPIC -O1 "$here/draw_brush_images.cpp" -o "$work/draw" \
    $(pkg-config --cflags --libs Qt5Gui)
mkdir -p "$root/engine/resource/brush-icons/shape" "$root/engine/resource/brush-icons/texture" \
    "$root/engine/resource/brushpkgs/pkg0/preview"
QT_QPA_PLATFORM=offscreen "$work/draw" "$root/engine/resource"
