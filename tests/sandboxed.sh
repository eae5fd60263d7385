#!/usr/bin/env bash
# Runs one test process the way ctest starts every test: HOME and every XDG
# folder in a fresh temporary folder of its own, removed when it ends, so a
# test (or a library it loads, or a program it starts) writes nowhere else.
# The gtest programs' own main makes the same folders when run by hand and
# keeps these when it finds KLANGOR_TEST_SANDBOX set.
#   sandboxed.sh [--display] COMMAND [ARGS...]
# --display: the test also gets an X server of its own (full HD, the size the
# GUI tests place their windows and pointer on), so GUI tests run side by
# side and each photographs a screen nobody else draws on. Listing a gtest
# program's tests needs no server.
# The command's exit status is the script's.
set -uo pipefail
display=0
if [[ ${1:-} == --display ]]; then
  display=1
  shift
fi
for arg in "$@"; do
  [[ $arg == --gtest_list_tests ]] && display=0
done

root=$(mktemp -d "${TMPDIR:-/tmp}/klangor-test-XXXXXX") || exit 1
server=0
number=""
finish() {
  if ((server > 0)); then
    kill "$server" 2>/dev/null
    # A server told to end just before it goes to sleep waiting for clients
    # sleeps on, and the test would hang until ctest stops it: it is told
    # again every second, and killed after ten.
    (
      trap 'kill "$tick" 2>/dev/null; exit 0' TERM
      for ((i = 0; i < 10; i++)); do
        sleep 1 &
        tick=$!
        wait "$tick"
        kill "$server" 2>/dev/null || exit 0
      done
      kill -KILL "$server" 2>/dev/null
    ) &
    local guard=$!
    wait "$server" 2>/dev/null
    kill "$guard" 2>/dev/null
    wait "$guard" 2>/dev/null
    # A killed server leaves its lock and socket behind.
    if [[ -n $number && "$(tr -d ' \n' 2>/dev/null <"/tmp/.X$number-lock")" == "$server" ]]; then
      rm -f "/tmp/.X$number-lock" "/tmp/.X11-unix/X$number"
    fi
  fi
  rm -rf "$root"
}
trap finish EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

export HOME=$root/HOME
for name in XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME; do
  export "$name=$root/$name"
done
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME"
export KLANGOR_TEST_SANDBOX=$root

if ((display)); then
  # The server picks a free display number itself and writes it to the
  # pipe once it accepts clients; it ends with this script however that ends.
  # -noreset: by default the server resets when its last client leaves and
  # drops one that connects meanwhile (a test's next program).
  mkfifo "$root/displayfd"
  setpriv --pdeathsig TERM \
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -noreset -nolisten tcp \
    3>"$root/displayfd" >"$root/xvfb.log" 2>&1 &
  server=$!
  read -r -t 60 number <"$root/displayfd"
  if [[ ! $number =~ ^[0-9]+$ ]]; then
    echo "sandboxed.sh: Xvfb gave no display" >&2
    cat "$root/xvfb.log" >&2
    exit 1
  fi
  export DISPLAY=:$number
  unset WAYLAND_DISPLAY XAUTHORITY
fi

"$@"
status=$?
exit "$status"
