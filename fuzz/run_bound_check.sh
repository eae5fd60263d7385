#!/usr/bin/env bash
# The corpus driver's allocation bound against a reader that trusts a length
# field: 1 GiB asked for by a 5-byte input stops the run with the bound's
# message, through malloc and through new[]; 4 KiB passes.
#   run_bound_check.sh <trusting_reader_fuzz>
set -u
target=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
status=0
check() { # name bytes expect(stop|pass)
  printf "$2" >"$dir/$1"
  out=$("$target" "$dir/$1" 2>&1)
  code=$?
  if [[ $3 == stop ]]; then
    if [[ $code -eq 0 ]] || ! grep -q "allocation bound: asked for 1073741824 bytes" <<<"$out"; then
      echo "FAIL $1: the bound did not stop the run (exit $code): $out"
      status=1
    fi
  elif [[ $code -ne 0 ]]; then
    echo "FAIL $1: a small allocation was stopped (exit $code): $out"
    status=1
  fi
}
check malloc_1g 'M\x00\x00\x00\x40' stop
check new_1g 'N\x00\x00\x00\x40' stop
check malloc_4k 'M\x00\x10\x00\x00' pass
check new_4k 'N\x00\x10\x00\x00' pass
exit $status
