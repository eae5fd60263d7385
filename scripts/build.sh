#!/usr/bin/env bash
# Configures and builds into build/ (or build-sanitize/ with --sanitize,
# build-thread/ with --tsan). Arguments after the option name targets.
# Prints the build folder on the last line of stdout.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [[ "${1:-}" == "--sanitize" ]]; then
  build=build-sanitize
  args+=(-DKLANGOR_SANITIZE=ON)
  shift
elif [[ "${1:-}" == "--tsan" ]]; then
  build=build-thread
  args+=(-DKLANGOR_TSAN=ON -DKLANGOR_BENCH=OFF)
  shift
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done

# The compiler cache is shared between clones in other folders (CI clones afresh).
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
# No time_macros: a cached object would keep an old __DATE__ as the build date.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-include_file_mtime,include_file_ctime}"

if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S . -B "$build" -G Ninja "${args[@]}" >&2
fi
# KLANGOR_JOBS limits parallel compiles when several builds share one machine.
# Helper programs the build runs are instrumented too; they share the test suppressions.
TSAN_OPTIONS="${TSAN_OPTIONS:-suppressions=$PWD/scripts/tsan.supp}" \
  LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp}" \
  cmake --build "$build" ${KLANGOR_JOBS:+-j "$KLANGOR_JOBS"} "${targets[@]}" >&2
echo "$build"
