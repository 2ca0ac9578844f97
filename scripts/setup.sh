#!/usr/bin/env bash
# Installs, with apt-get, whatever the build and the tests need and is not yet there.
# Does nothing when everything is installed.  Run as root (or with sudo available).
set -euo pipefail

packages=(
  g++ make cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libgl1-mesa-dev libglu1-mesa-dev libosmesa6-dev
  libcgal-dev libgmp-dev libmpfr-dev libboost-dev
  libfltk1.3-dev xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
