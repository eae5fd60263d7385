#!/usr/bin/env bash
# Makes the seed corpus of one reader's fuzz target with fuzz_seeds (the
# project's own writers) in a temporary folder and runs the target over it.
#   run_reader_corpus.sh <fuzz binary> libfuzzer|driver <runs> <fuzz_seeds> <seed set> [max_len]
set -euo pipefail
bin=$1
mode=$2
runs=$3
seeds=$4
set_name=$5
max_len=${6:-4096}
dir=$(mktemp -d "${TMPDIR:-/tmp}/klangor-$set_name-corpus-XXXXXX")
trap 'rm -rf "$dir"' EXIT
"$seeds" "$set_name" "$dir/corpus"
export TMPDIR=$dir
# KLANGOR_LIBFUZZER_ARGS: further libFuzzer flags (scripts/fuzz_depth.sh passes its own).
if [[ $mode == libfuzzer ]]; then
  "$bin" -runs="$runs" -seed=1 -max_len="$max_len" -malloc_limit_mb=256 ${KLANGOR_LIBFUZZER_ARGS:-} "$dir/corpus"
else
  "$bin" --mutations "$runs" --seed 1 "$dir/corpus"
fi
