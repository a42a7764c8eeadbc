#!/usr/bin/env bash
# Redraws the handle images under engine/resource/images from
# draw_handle_images.cpp. Needs qtbase5-dev; runs on the offscreen platform.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$here/../../engine/resource/images"
work="$(mktemp -d "${XDG_RUNTIME_DIR:-$HOME}/draw-handles.XXXXXX")"
trap 'rm -rf "$work"' EXIT
g++ -std=c++17 -fPIC -O1 "$here/draw_handle_images.cpp" -o "$work/draw" \
    $(pkg-config --cflags --libs Qt5Gui)
mkdir -p "$out"
QT_QPA_PLATFORM=offscreen "$work/draw" "$out"
