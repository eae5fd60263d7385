#!/usr/bin/env bash
# The call check fails on a std::thread started outside platform/ and on a
# rename outside core/files/, lets through what its list allows, ignores
# comments and strings, and fails on a stale list entry: run over a tiny
# stand-in checkout.
set -euo pipefail
checkout=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
check() { python3 "$checkout/scripts/check-calls.py" "$work" --allow "$work/allowed.txt"; }

mkdir -p "$work/platform/system" "$work/core/files" "$work/tools/cd" "$work/tests/tools"
: >"$work/allowed.txt"
# At home, in tests, in a comment or a string, or only the thread's id: no offence.
printf 'std::thread t([] {});\n' >"$work/platform/system/start.cpp"
printf 'int r = rename("a", "b");\n' >"$work/core/files/replace.cpp"
printf 'std::thread t([] {});\n' >"$work/tests/tools/x_test.cpp"
printf '// std::thread is not used here\nconst char* s = "rename(";\nstd::thread::id me;\n' >"$work/tools/cd/fine.cpp"
check >/dev/null || { echo "the check failed a tree without offences" >&2; exit 1; }

printf '#include <thread>\n\nvoid F()\n{\n    std::thread([] {}).detach();\n}\n' >"$work/tools/cd/load.cpp"
if out=$(check); then
  echo "the check passed a std::thread started in tools/" >&2
  exit 1
fi
if ! grep -q '^tools/cd/load.cpp:5: thread:' <<<"$out" || [[ $(wc -l <<<"$out") -ne 1 ]]; then
  printf 'the check reported:\n%s\nexpected exactly tools/cd/load.cpp:5\n' "$out" >&2
  exit 1
fi
printf 'bool M() { return std::rename("a", "b") == 0; }\n' >"$work/tools/cd/move.cpp"
out=$(check) && { echo "the check passed a rename in tools/" >&2; exit 1; }
grep -q '^tools/cd/move.cpp:1: rename:' <<<"$out" || { printf 'no rename offence in:\n%s\n' "$out" >&2; exit 1; }

# Listed entries are let through; a stale one fails.
printf 'thread tools/cd/load.cpp  # reason\nrename tools/cd/move.cpp  # reason\n' >"$work/allowed.txt"
check >/dev/null || { echo "the allow-list entries were not honoured" >&2; exit 1; }
rm "$work/tools/cd/move.cpp"
if check >/dev/null; then
  echo "a stale allow-list entry passed" >&2
  exit 1
fi
