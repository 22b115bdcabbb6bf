#!/usr/bin/env bash
# The two set-up commands of the README: "run" builds and starts the program in
# the directory it was called from; "test" builds and runs every test, once
# plainly with warnings as errors and once under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the tests of the parallel graph
# construction once more under ThreadSanitizer.
set -euo pipefail
here=$(pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
packages="g++ cmake ninja-build libgtest-dev libgmock-dev libbenchmark-dev libgmp-dev libexpat1-dev graphviz"
missing=""
for p in $packages; do
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
if [ -n "$missing" ]; then
  apt-get update
  apt-get install -y $missing
fi
jobs=$(nproc)
case "${1:-run}" in
  run)
    cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTIRM_TESTS=OFF -DTIRM_BENCH=OFF >/dev/null
    cmake --build "$top/build" --target tirm
    cd "$here"
    exec "$top/build/tirm"
    ;;
  test)
    cmake -S "$top" -B "$top/build-ci" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTIRM_WERROR=ON
    cmake --build "$top/build-ci" -j "$jobs"
    ctest --test-dir "$top/build-ci" --output-on-failure -j "$jobs" --timeout 600
    cmake -S "$top" -B "$top/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTIRM_WERROR=ON \
      -DTIRM_SANITIZE=ON -DTIRM_BENCH=OFF
    cmake --build "$top/build-asan" -j "$jobs"
    ctest --test-dir "$top/build-asan" --output-on-failure -j "$jobs" --timeout 1200 -LE slow
    cmake -S "$top" -B "$top/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTIRM_BENCH=OFF \
      -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread
    cmake --build "$top/build-tsan" -j "$jobs" --target unit_graph
    TSAN_OPTIONS=halt_on_error=1 "$top/build-tsan/tests/unit_graph" --gtest_filter='ParallelGraph.*:VectorStore.BulkLoad*'
    ;;
  *)
    echo "usage: build.sh [run|test]" >&2
    exit 2
    ;;
esac
