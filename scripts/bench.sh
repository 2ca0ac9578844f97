#!/usr/bin/env bash
# Builds one benchmark optimised (Release, no sanitisers, no tests) in build-bench/ and runs it:
#   bash scripts/bench.sh [benchmark] [Google Benchmark options]
# The benchmark is a file name of bench/ without ".cpp" (default: containers_bench), e.g.
#   bash scripts/bench.sh nurbs_eval_bench --benchmark_filter=Derivatives
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
name=${1:-containers_bench}
[ $# -gt 0 ] && shift
if [ ! -f "bench/$name.cpp" ]; then
  echo "bench: no benchmark \"$name\"; one of:" $(cd bench && ls *.cpp | sed 's/\.cpp$//') >&2
  exit 2
fi
# ccache keys on paths relative to the checkout (see scripts/test.sh).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_SANITIZE=OFF -DVELMORA_TESTS=OFF \
  -DVELMORA_BENCH=ON >/dev/null
cmake --build build-bench --target "$name"
exec "./build-bench/bench/$name" "$@"
