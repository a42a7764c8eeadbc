#!/usr/bin/env bash
# Installs every Debian package the build, the programs and the tests need.
# Safe to run again: it asks apt only for what is missing.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git
  # Qt 5.15, and its own dialogs' Chinese texts
  qtbase5-dev qtbase5-dev-tools libqt5websockets5-dev libqt5opengl5-dev libqt5svg5-dev qttools5-dev-tools
  qttranslations5-l10n
  # records, compression, archives
  libprotobuf-dev protobuf-compiler liblz4-dev libquazip1-qt5-dev zlib1g-dev
  # outside readers of the installer's archive (tests) and the extraction benchmark's peers
  unzip libarchive-tools
  # video adapter
  libavcodec-dev libavformat-dev libswscale-dev libavutil-dev
  # monitor measurement; the compositing manager asked of the X server
  libxrandr-dev libxcb1-dev
  # tests: virtual display, software OpenGL, CJK glyphs, outside checkers (python3-lz4 reads the
  # room frames)
  xvfb xauth libgl1-mesa-dri fonts-wqy-zenhei imagemagick desktop-file-utils shared-mime-info
  python3-lz4
  # outside checkers of GIF and video exports (gifsicle --info, ffprobe); ffmpeg is also the
  # peer of bench_export's video encode
  gifsicle ffmpeg
  # the end-to-end session: a window manager, synthetic input, window properties
  openbox xdotool x11-utils
  libgtest-dev libbenchmark-dev
  # real pointer drags of the widget tests, window manager for screenshots
  xdotool openbox
  # the online service: HTTP (Boost.Beast), TLS, its database, and the sqlite3 shell to inspect it;
  # libsodium for the stored password hashes (Argon2id)
  libboost-dev libssl-dev libsqlite3-dev sqlite3 libsodium-dev
  # benchmark peer of bench_dabs
  libmypaint-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
