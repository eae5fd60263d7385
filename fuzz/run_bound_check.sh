#!/usr/bin/env bash
# The corpus driver's allocation bound against a reader that trusts a length
# field (trusting_reader_fuzz.cpp). The bound is 64 MiB + 256 x the input's
# size (corpus_driver.cpp): a 5-byte input may take 67110144 bytes, and one
# byte more stops the run with the bound's message, by every allocation
# route; so does a gigabyte held as 4 KiB pieces. Small lengths pass.
#   run_bound_check.sh <trusting_reader_fuzz>
set -u
target=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
status=0
limit=$((64 * 1024 * 1024 + 256 * 5))
le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
check() { # route length expect(stop|pass)
  local name=$1_$2
  printf "$1$(le32 "$2")" >"$dir/$name"
  out=$("$target" "$dir/$name" 2>&1)
  code=$?
  if [[ $3 == stop ]]; then
    if [[ $code -eq 0 ]] || ! grep -q "allocation bound: asked for" <<<"$out"; then
      echo "FAIL $name: the bound did not stop the run (exit $code): $out"
      status=1
    fi
  elif [[ $code -ne 0 ]]; then
    echo "FAIL $name: an allocation within the bound was stopped (exit $code): $out"
    status=1
  fi
}
for route in M C R P A V N; do
  check $route $((1 << 30)) stop
  check $route $((limit + 1)) stop
  check $route 4096 pass
done
# The edge itself, by the routes that ask for exactly the length.
for route in M C N; do
  check $route $limit pass
done
check G $((1 << 30)) stop
check G $((32 << 20)) pass
exit $status
