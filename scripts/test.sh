#!/usr/bin/env bash
# Command 2: set up, build everything (tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, benchmarks compiled), and run every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
# -O1 with line tables keeps sanitizer reports readable and halves the build time.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" -DVELMORA_SANITIZE=ON >/dev/null
cmake --build build-test -j "$jobs"
cd build-test
# Window tests need an X server; a virtual one serves when there is no display.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" ctest -j "$jobs" --output-on-failure "$@"
fi
exec ctest -j "$jobs" --output-on-failure "$@"
