#!/usr/bin/env bash
# Command 2: set up, build everything (tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, benchmarks compiled), and run every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# ccache keys on paths relative to the checkout and not on the build folder, so that another
# checkout of the same commit compiles from the cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
jobs=$(nproc)
# -O1 with line tables keeps sanitizer reports readable and halves the build time of the library;
# the tests' own code is compiled without optimisation (see CMakeLists.txt).
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" -DVELMORA_SANITIZE=ON >/dev/null
cmake --build build-test -j "$jobs"
cd build-test
exec ctest -j "$jobs" --output-on-failure "$@"
