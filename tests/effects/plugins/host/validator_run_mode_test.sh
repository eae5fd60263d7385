#!/usr/bin/env bash
# The program run as "-exe VSTPluginValidator" on a request written here
# (path of 260 bytes, i32 repeat count, u64 parent view): the byte before
# the echoed 272-byte request is 01 for a working plug-in and 00 for a
# missing path or a library without an entry point; a cancel is 02 alone;
# a crashing plug-in never reads as working.
set -uo pipefail
program="$1"
fixtures="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$fixtures/gain.so" "$work/gain.so"
cp "$fixtures/noentry.so" "$work/noentry.so"
cp "$fixtures/crash.so" "$work/crash.so"

request() {
  python3 - "$1" <<'PY'
import struct, sys
path = sys.argv[1].encode()
sys.stdout.buffer.write(path.ljust(260, b"\0") + struct.pack("<iQ", 1, 0))
PY
}

failed=0
check() {
  local path="$1" expected="$2"
  request "$path" > "$work/request.bin"
  [[ $(stat -c %s "$work/request.bin") == 272 ]] || { echo "request is not 272 bytes"; exit 1; }
  local got
  got=$("$program" -exe VSTPluginValidator < "$work/request.bin" 2>/dev/null | tail -c 273 | head -c 1 | xxd -p)
  if [[ "$got" != "$expected" ]]; then
    echo "FAIL: $path gave '$got', expected '$expected'"
    failed=1
  else
    echo "ok: $path -> $got"
  fi
  # The answer ends with the request as it came.
  if [[ "$expected" != "" ]]; then
    "$program" -exe VSTPluginValidator < "$work/request.bin" 2>/dev/null | tail -c 272 > "$work/echo.bin"
    cmp -s "$work/echo.bin" "$work/request.bin" || { echo "FAIL: $path: request not echoed"; failed=1; }
  fi
}

check "$work/gain.so" 01
check "$work/missing.so" 00
check "$work/noentry.so" 00
# Anything after the request is a cancel: byte 02 alone ends the answer.
{ request "$work/gain.so"; printf 'x'; } > "$work/cancel.bin"
answer=$("$program" -exe VSTPluginValidator < "$work/cancel.bin" 2>/dev/null | xxd -p | tr -d '\n')
if [[ "${answer: -2}" != "02" ]]; then
  echo "FAIL: a cancelled run ended with '${answer: -2}'"
  failed=1
else
  echo "ok: cancelled -> 02"
fi
# A crash ends the run before any result: no success byte.
got=$("$program" -exe VSTPluginValidator < <(request "$work/crash.so") 2>/dev/null | tail -c 273 | head -c 1 | xxd -p)
if [[ "$got" == "01" ]]; then
  echo "FAIL: a crashing plug-in was reported as working"
  failed=1
fi
exit $failed
