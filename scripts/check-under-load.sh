#!/usr/bin/env bash
# Whether the suite passes on a busy machine as on an idle one. Clones this
# checkout's HEAD into a fresh folder, runs ./test.sh there once on the idle
# machine (the build, and the suites' reference times), then three times
# beside `stress-ng --cpu $(nproc)` (one busy process per core), stops
# stress-ng, and runs every headless test binary once whole (tests that pass
# only in a fresh process show there). Prints each run's GUI and headless
# suite times with their ratio to the idle run, and the load average the run
# saw (the one-minute figure sampled every 10 s, averaged from its first
# minute on, when the figure has caught up with the load).
# Fails on a failed run, a failed whole binary, or a loaded GUI suite time
# above twice the idle one: with one busy process per core a test still gets
# half a core, and a wait for a state does not grow past that where a sleep
# would not grow at all. A loaded run also fails when stress-ng is gone at
# its end or its load average stayed below the core count: then the run
# was not loaded and its time proves nothing.
# Run by hand (four suite runs do not fit CI's time); README says when.
#   scripts/check-under-load.sh [FOLDER]   FOLDER: where to clone (default: a new one under /tmp)
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
head=$(git -C "$source_dir" rev-parse HEAD)
work=${1:-$(mktemp -d "${TMPDIR:-/tmp}/klangor-under-load-XXXXXX")}
mkdir -p "$work"
clone="$work/klangor"
logs="$work/logs"
mkdir -p "$logs"
echo "check-under-load: $head in $clone, logs in $logs"

if ! command -v stress-ng >/dev/null; then
  bash "$source_dir/scripts/install-deps.sh"
fi
git clone -q --no-checkout "$source_dir" "$clone"
git -C "$clone" checkout -q --detach "$head"

stress=0
stop_stress() {
  if ((stress > 0)); then
    kill "$stress" 2>/dev/null || true
    wait "$stress" 2>/dev/null || true
    stress=0
  fi
}
trap stop_stress EXIT
trap 'stop_stress; exit 130' INT TERM

# The ctest summary time of a suite in a test.sh log ("gui" or "headless"),
# in whole seconds; empty when the suite printed none.
suite_time() {
  local section
  if [[ $2 == gui ]]; then section='^== GUI suite'; else section='^== headless suite'; fi
  sed -n "/$section/,/^== /p" "$1" | sed -n 's/^Total Test time (real) = *\([0-9.]*\) sec.*/\1/p' | head -n 1
}

cores=$(nproc)
# Writes the one-minute load average to $1 every 10 s until killed.
sample_load() {
  while :; do
    cut -d ' ' -f 1 /proc/loadavg >>"$1"
    sleep 10
  done
}
# The mean of a run's samples from the seventh on (its first minute is the
# one-minute figure still catching up), of all of them in a shorter run.
mean_load() {
  awk 'NR > 6 { late += $1; n_late++ } { all += $1; n++ }
       END { if (n_late) printf "%.1f", late / n_late; else if (n) printf "%.1f", all / n }' "$1"
}

status=0
run() {
  local name=$1
  echo "== check-under-load: ./test.sh, $name"
  : >"$logs/$name.load"
  sample_load "$logs/$name.load" &
  local sampler=$!
  if (cd "$clone" && ./test.sh) >"$logs/$name" 2>&1; then
    echo "   passed"
  else
    echo "   FAILED (see $logs/$name)"
    status=1
  fi
  kill "$sampler" 2>/dev/null || true
  wait "$sampler" 2>/dev/null || true
  local load
  load=$(mean_load "$logs/$name.load")
  echo "   load average ${load:--} on $cores cores"
  if [[ $name == loaded-* ]]; then
    if ! kill -0 "$stress" 2>/dev/null; then
      echo "   $name: stress-ng was no longer running at the end of the run"
      status=1
    fi
    if [[ -z $load ]] || awk -v a="$load" -v c="$cores" 'BEGIN { exit !(a < c) }'; then
      echo "   $name: the load average stayed below the $cores cores: the run was not loaded"
      status=1
    fi
  fi
  tail -n 30 "$logs/$name" | sed -n '/^== GUI suite/,$p'
}

run idle
# Started from here, in the tests' own session: with the kernel's autogroup
# scheduling, busy loops started from another session share only that
# session's part of the processors and hardly slow the tests.
stress-ng --cpu "$(nproc)" --quiet &
stress=$!
for i in 1 2 3; do
  run "loaded-$i"
done
stop_stress

build="$clone/build"
keep=$(mktemp -d "${TMPDIR:-/tmp}/klangor-kept-XXXXXX")
echo "== whole binaries; kept for a person to look at: $keep"
for binary in "$build"/*_tests; do
  case $binary in *_gui_tests | *_large_tests) continue ;; esac
  [[ -x $binary ]] || continue
  name=$(basename "$binary")
  if (cd "$build" && env -u DISPLAY -u WAYLAND_DISPLAY KLANGOR_TEST_KEEP="$keep" "$binary") \
      >"$logs/whole-$name" 2>&1; then
    echo "== whole $name: passed"
  else
    echo "== whole $name: FAILED (see $logs/whole-$name)"
    grep '^\[  FAILED  \]' "$logs/whole-$name" | sort -u | head -n 20 || true
    status=1
  fi
done

echo
echo "== suite times (s), and their ratio to the idle run"
idle_gui=$(suite_time "$logs/idle" gui)
idle_headless=$(suite_time "$logs/idle" headless)
printf '%-10s %10s %8s %10s %8s %8s\n' run GUI ratio headless ratio load
for name in idle loaded-1 loaded-2 loaded-3; do
  gui=$(suite_time "$logs/$name" gui)
  headless=$(suite_time "$logs/$name" headless)
  ratio() { [[ -n $1 && -n $2 ]] && awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }' || echo -; }
  load=$(mean_load "$logs/$name.load")
  printf '%-10s %10s %8s %10s %8s %8s\n' "$name" "${gui:--}" "$(ratio "$gui" "$idle_gui")" \
    "${headless:--}" "$(ratio "$headless" "$idle_headless")" "${load:--}"
  if [[ $name != idle ]]; then
    if [[ -z $gui || -z $idle_gui ]]; then
      echo "   $name: no GUI suite time"
      status=1
    elif awk -v a="$gui" -v b="$idle_gui" 'BEGIN { exit !(a > 2 * b) }'; then
      echo "   $name: the loaded GUI suite took more than twice the idle run's time"
      status=1
    fi
  fi
done
exit "$status"
