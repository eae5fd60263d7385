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

# The layer order is the check's own: a library under audio/ that links the
# editor fails on its LINKS line alone, with no include at all.
cp "$work/CMakeLists.txt" "$work/CMakeLists.base"
mkdir -p "$work/audio/x"
printf 'int y;\n' >"$work/audio/x/y.cpp"
echo 'klangor_library(x FOLDER audio/x LINKS editor)' >>"$work/CMakeLists.txt"
if out=$(check); then
  echo "the check passed a library under audio/ that links the editor" >&2
  exit 1
fi
line=$(grep -n 'klangor_library(x FOLDER' "$work/CMakeLists.txt" | cut -d: -f1)
if ! grep -q "^CMakeLists.txt:$line: klangor_library(x FOLDER audio/x LINKS editor): links editor" <<<"$out" \
    || [[ $(wc -l <<<"$out") -ne 1 ]]; then
  printf 'the check reported:\n%s\nexpected exactly the LINKS line %s\n' "$out" "$line" >&2
  exit 1
fi
# Links within one layer and down pass: a library under video/ over the
# editor and the tools.
cp "$work/CMakeLists.base" "$work/CMakeLists.txt"
rm -r "$work/audio/x"
mkdir -p "$work/tools" "$work/video/export"
cat >>"$work/CMakeLists.txt" <<'CMAKE'
klangor_library(tools LINKS editor audio core)
klangor_library(video EXCLUDE export/ LINKS audio core)
klangor_library(video_export FOLDER video/export LINKS tools editor video audio core)
CMAKE
printf '#include "tools/t.h"\n#include "editor/y.h"\n' >"$work/video/export/e.cpp"
if ! out=$(check); then
  printf 'a library under video/ linking the editor and the tools failed:\n%s\n' "$out" >&2
  exit 1
fi
# A top folder outside the order has no layer.
mkdir -p "$work/gadgets"
echo 'klangor_library(gadgets LINKS core)' >>"$work/CMakeLists.txt"
if out=$(check) || ! grep -q 'folder gadgets/ has no layer' <<<"$out"; then
  printf 'a library outside the layer order was not reported:\n%s\n' "$out" >&2
  exit 1
fi
