#!/usr/bin/env bash
# Command 1: set up, build the program, and run its main job on the sample of data/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# ccache keys on paths relative to the checkout (see scripts/test.sh).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF >/dev/null
cmake --build build --target velmora
# The main job on the sample of data/: a half cylinder and its 3 x 3 poly-line net.  The patches
# go to build/half_cylinder.igs; the report ends the output.
./build/app/velmora data/half_cylinder.stl data/half_cylinder.grid build/half_cylinder.igs
