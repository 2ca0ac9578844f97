#!/usr/bin/env bash
# Installs, with apt-get, whatever the build and the tests of this tree need and is not yet
# there; does nothing when everything is installed.  Needs root, or sudo for apt-get.
set -euo pipefail

packages=(
  g++ cmake ninja-build lld ccache pkg-config python3-minimal
  libgtest-dev libbenchmark-dev
  libgl1-mesa-dev libglu1-mesa-dev libosmesa6-dev
  libfltk1.3-dev xvfb
  libcgal-dev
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

if [ "$(id -u)" -eq 0 ]; then
  run=(env DEBIAN_FRONTEND=noninteractive)
elif command -v sudo >/dev/null 2>&1; then
  # sudo drops the environment: the setting goes on its command line.
  run=(sudo DEBIAN_FRONTEND=noninteractive)
else
  echo "setup: missing packages ${missing[*]}; run as root or with sudo to install them" >&2
  exit 1
fi

echo "setup: installing ${missing[*]}"
"${run[@]}" apt-get update -qq
"${run[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
