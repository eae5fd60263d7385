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
finish() {
  if ((server > 0)); then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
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
  number=""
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
