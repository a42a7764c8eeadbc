#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under a virtual
# display with Mesa's software OpenGL. Exits non-zero when a test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
./tools/build.sh
export LANG=C.UTF-8
# -noreset: by default Xvfb resets whenever its last client leaves, and a test
# that connects during that reset finds no display.
exec xvfb-run -a -s "-screen 0 1920x1080x24 -dpi 96 -noreset" \
  ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure --parallel "$(nproc)"
