#!/usr/bin/env bash
# Makes the pictures in docs/screenshots/ of every window and dialog: runs
# build/bin/zov_screenshots on a display of its own (Xvfb 1600x1000, openbox,
# no compositor) with throw-away user folders, then strips the pictures.
#   tools/screenshots/make.sh [output folder]   (default docs/screenshots)
# Needs Xvfb, openbox and ImageMagick's convert; builds the program first.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
out=$(realpath -m "${1:-docs/screenshots}")
BUILD_DIR="${BUILD_DIR:-build}"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}"
fi
cmake --build "$BUILD_DIR" --target zov_screenshots --parallel "${JOBS:-3}"

scratch=$(mktemp -d)
cleanup() {
  [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

fifo="$scratch/display"
mkfifo "$fifo"
Xvfb -displayfd 4 -screen 0 1600x1000x24 -dpi 96 -nolisten tcp 4>"$fifo" 2>/dev/null &
xvfb_pid=$!
read -r number < "$fifo"
export DISPLAY=":$number"

mkdir -p "$scratch"/{home,config,data,cache,runtime} "$out"
chmod 700 "$scratch/runtime"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
  XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/runtime" \
  LANG=C.UTF-8 LC_ALL=C.UTF-8 ZOV_SKIP_GL_PROBE=1 QT_LOGGING_RULES='qt.qpa.*=false'
openbox >/dev/null 2>&1 &
wm_pid=$!
sleep 1

status=0
# Only this run's pictures are stripped; others in the folder stay as they are.
touch "$scratch/started"
# File dialogs open in the working folder: the throw-away home.
program=$(realpath "$BUILD_DIR/bin/zov_screenshots")
(cd "$HOME" && "$program" "$out") || status=$?
find "$out" -maxdepth 1 -name '*.png' -newer "$scratch/started" | while read -r f; do
  convert "$f" -strip -define png:compression-level=9 -define png:compression-filter=5 "$f"
done
exit $status
