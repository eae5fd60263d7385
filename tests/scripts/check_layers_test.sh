#!/usr/bin/env bash
# The layer check fails on an include that runs against the link graph and
# passes once the include is gone: run over a tiny stand-in checkout.
set -euo pipefail
checkout=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
check() { python3 "$checkout/scripts/check-layers.py" "$work" --allow "$work/allowed.txt"; }

mkdir -p "$work/platform" "$work/core" "$work/audio" "$work/editor/files" "$work/tests/core"
cat >"$work/CMakeLists.txt" <<'CMAKE'
klangor_library(platform LINKS PkgConfig::GLIB Threads::Threads)
klangor_library(core LINKS platform)
# klangor_library(audio LINKS editor) is only a comment
klangor_library(audio LINKS core)
klangor_library(editor LINKS audio)
CMAKE
: >"$work/allowed.txt"
printf '#pragma once\n' >"$work/editor/y.h"
printf '#pragma once\n' >"$work/platform/p.h"
# Transitive links and system includes pass; tests include anything.
printf '#include "platform/p.h"\n#include "core/x.h"\n#include <vector>\n' >"$work/editor/files/ok.cpp"
printf '#include "editor/y.h"\n' >"$work/tests/core/x_test.cpp"
printf '#include "platform/p.h"\n\n#include "editor/y.h"\nint x;\n' >"$work/core/x.cpp"

if out=$(check); then
  echo "the check passed a core file that includes an editor header" >&2
  exit 1
fi
if ! grep -q '^core/x.cpp:3: includes "editor/y.h"' <<<"$out" || [[ $(wc -l <<<"$out") -ne 1 ]]; then
  printf 'the check reported:\n%s\nexpected exactly core/x.cpp:3 and its include\n' "$out" >&2
  exit 1
fi
# An allow-list entry lets it through; a stale one fails.
echo 'core/x.cpp: editor/y.h  # moves later' >"$work/allowed.txt"
check >/dev/null || { echo "the allow-list entry was not honoured" >&2; exit 1; }
printf '#include "platform/p.h"\nint x;\n' >"$work/core/x.cpp"
if check >/dev/null; then
  echo "a stale allow-list entry passed" >&2
  exit 1
fi
: >"$work/allowed.txt"
if ! out=$(check); then
  printf 'the corrected tree failed:\n%s\n' "$out" >&2
  exit 1
fi
