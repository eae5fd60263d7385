#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
#   ./test.sh              normal build in build/
#   ./test.sh --sanitize   ASan+UBSan+LSan build in build-sanitize/
#   ./test.sh --tsan       ThreadSanitizer build in build-thread/ (the thread
#                          tests: ./test.sh --tsan -R 'Spectrum|Preview|threads')
# Extra arguments after the option go to ctest (e.g. -R runloop).
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh

mode=()
if [[ "${1:-}" == "--sanitize" ]]; then
  mode=(--sanitize)
  shift
  # The program gives every thread its own signal stack; ASan's would be
  # there first and the program's logic would never run under test.
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:use_sigaltstack=0}"
  # The table of suppressions used would reach every program's standard
  # error at exit, where the tests hold each line to the program's own.
  export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
elif [[ "${1:-}" == "--tsan" ]]; then
  mode=(--tsan)
  shift
  # A reported race fails the test that ran into it.
  export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp}"
fi
build=$(bash scripts/build.sh "${mode[@]}" | tail -n 1)
jobs=${KLANGOR_JOBS:-$(nproc)}
# A test that hangs is stopped and reported failed instead of holding up the
# rest of the run; the sanitizers slow everything several times over.
gui_timeout=240
headless_timeout=900
if [[ ${#mode[@]} -gt 0 ]]; then
  gui_timeout=900
  headless_timeout=3600
fi

# GUI smoke tests need an X display; everything else runs on the headless backend.
# Tests labelled "large" (gigabytes of disk, the half-hour tool-bar crawl) are left out; run them by hand with
# `ctest --test-dir build -L large`.
# Both suites run every time, also when the first one fails; the script fails
# at the end and repeats each suite's closing summary there.
logs=$(mktemp -d)
# Tests write only into their own temporary folders: both suites run with HOME
# at a fresh folder (and the XDG folders left to their defaults inside it),
# which must still be empty when they end.
test_home=$(mktemp -d "${TMPDIR:-/tmp}/klangor-test-home-XXXXXX")
trap 'rm -rf "$logs" "$test_home"' EXIT
in_test_home=(env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME HOME="$test_home")
# What the tests keep for a person (screenshots, exported movies) goes into a
# folder of this run's own, outside the checkout and the build folder; it is
# left in place and named with the summary.
if [[ -z "${KLANGOR_TEST_KEEP:-}" ]]; then
  KLANGOR_TEST_KEEP=$(mktemp -d "${TMPDIR:-/tmp}/klangor-kept-XXXXXX")
fi
export KLANGOR_TEST_KEEP
status=0
gui="no GUI tests selected"
headless=FAILED

# Runs ctest with its output shown and kept in $logs/<name>; answers ctest's status.
suite() {
  local name=$1
  shift
  "$@" 2>&1 | tee "$logs/$name"
}
# The summary ctest closes with: the pass count, the total time and the failures.
summary() {
  sed -n '/tests passed, /,$p' "$logs/$1"
}

# (Listed into a variable first: with pipefail, grep -q closing the pipe early
# could make the check fail and silently skip the GUI tests.)
gui_list=$(ctest --test-dir "$build" -N -L gui)
if grep -q 'Test *#' <<<"$gui_list"; then
  # Side by side: each test photographs its whole screen, so each runs on an X
  # server of its own (tests/sandboxed.sh starts a full-HD one per test).
  # Stacks of a hung test are printed a little before ctest stops it.
  # Half as many as there are cores: a GUI test keeps its program, its X
  # server and the reading of its screen busy at once. But a GUI test mostly
  # waits for its program: on two cores one at a time kept them 40% busy and
  # three at once 86% (the wall time 0.41 of one at a time, none failing),
  # so a small machine runs three (two on one core).
  gui_jobs=$(((jobs + 1) / 2))
  small=$((jobs + 1 < 3 ? jobs + 1 : 3))
  if ((gui_jobs < small)); then
    gui_jobs=$small
  fi
  gui_jobs=${KLANGOR_GUI_JOBS:-$gui_jobs}
  if suite gui "${in_test_home[@]}" KLANGOR_TEST_WATCHDOG=$((gui_timeout - 30)) \
      ctest --test-dir "$build" --output-on-failure --timeout "$gui_timeout" -j "$gui_jobs" -L gui -LE large "$@"; then
    gui=passed
  else
    gui=FAILED
    status=1
  fi
fi
if suite headless "${in_test_home[@]}" KLANGOR_TEST_WATCHDOG=$((headless_timeout - 60)) \
    ctest --test-dir "$build" --output-on-failure --timeout "$headless_timeout" \
      -j "$jobs" -LE 'gui|large' "$@"; then
  headless=passed
else
  headless=FAILED
  status=1
fi

# Whatever a test (or a library or program it ran) left in HOME.
left=$(cd "$test_home" && find . -mindepth 1 -maxdepth 4 | sort | head -n 40)
if [[ -n $left ]]; then
  status=1
fi

echo
echo "== GUI suite: $gui"
if [[ -f "$logs/gui" ]]; then
  summary gui
fi
echo "== headless suite: $headless"
summary headless
if [[ -n $left ]]; then
  echo "== FAILED: the tests left files in the fresh HOME $test_home:"
  sed 's/^/   /' <<<"$left"
fi
echo "== kept for a person to look at: $KLANGOR_TEST_KEEP"
exit "$status"
