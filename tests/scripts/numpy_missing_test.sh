#!/usr/bin/env bash
# The numpy oracle tests fail, naming the package, on a machine whose python3
# cannot import numpy: a numpy.py that raises ImportError shadows the real one.
#   numpy_missing_test.sh NEURAL_TESTS_BINARY
set -euo pipefail
binary=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'raise ImportError("numpy shadowed by the test")\n' >"$work/numpy.py"
oracle_tests=(SeparationNetwork.RandomNetworkMatchesNumpyAndMasksStayInTheUnitInterval
              TransformerBlock.PromptAndStepMatchNumpy
              SpeechEncoderPass.RowsMatchTheOracle)
filter=$(IFS=:; echo "${oracle_tests[*]}")
if PYTHONPATH="$work" "$binary" --gtest_filter="$filter" >"$work/out" 2>&1; then
  cat "$work/out" >&2
  echo "the oracle tests passed without numpy" >&2
  exit 1
fi
status=0
for t in "${oracle_tests[@]}"; do
  if ! grep -q "^\[  FAILED  \] $t\b" "$work/out"; then
    echo "$t did not fail without numpy" >&2
    status=1
  fi
done
if [[ $(grep -c 'install python3-numpy' "$work/out") -ne ${#oracle_tests[@]} ]]; then
  echo "not every failure names python3-numpy" >&2
  status=1
fi
if ((status)); then
  cat "$work/out" >&2
fi
exit "$status"
