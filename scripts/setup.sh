#!/usr/bin/env bash
# Installs the Debian packages Corventa builds and runs on. Safe to run again:
# it only calls apt-get when something is missing, and updates the lists once.
# Usage: scripts/setup.sh [play]   (play: only what building and playing the game needs)
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libepoxy-dev libgl1-mesa-dri
  libbullet-dev librecast-dev
  libopenal-dev libsqlite3-dev
  nlohmann-json3-dev libboost1.81-dev libpugixml-dev
  libcurl4-openssl-dev zlib1g-dev libstb-dev fonts-dejavu-core libcli11-dev
)
# The tests, the benchmark programs and the virtual display the window tests run on.
if [ "${1:-}" != "play" ]; then
  PACKAGES+=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
