#!/usr/bin/env bash
# Installs what is missing, builds, and starts the painting program.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
./tools/build.sh
exec "${BUILD_DIR:-build}/bin/zov" "$@"
