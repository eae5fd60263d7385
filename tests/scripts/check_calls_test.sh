#!/usr/bin/env bash
# The call check fails on a std::thread started outside platform/, on a
# rename outside core/files/, on milliseconds turned into frames by hand
# in any of the forms such code takes, on a copy of a function whose home is
# core and on an #include inside a class or function body; lets through what
# its list allows, ignores comments and strings, and fails on a stale list
# entry: run over a tiny stand-in checkout.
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

# Milliseconds into frames by hand, each form on its own: every one fails.
: >"$work/allowed.txt"
rm -f "$work/tools/cd/load.cpp"
mkdir -p "$work/audio/stream"
printf 'LSoundTime F(int64_t ms, int32_t rate) { return ms * rate / 1000; }\n' >"$work/audio/stream/sound_source.cpp"
printf 'int64_t a = MillisecondsToFrames(ms, rate);\nint64_t b = frames * 1000 / rate;\nint64_t c = ms / 1000;\nint64_t d = MillisecondsToFramesAtMiddle(lead, rate_) * channels;\n' \
  >"$work/tools/cd/fine.cpp"
# Not milliseconds into frames: seconds from milliseconds, a bit rate, a
# hundredth, a digit separator, a character literal beside a product and a
# count of items.
printf 'double e = double(ms) / 1000.0;\nint64_t f = kbps * 1000 / 8 + items * 3 / 1000;\nint64_t g = ms * rate * 0.01 + ms * rate / 100;\nint64_t h = 1'"'"'000'"'"'000 + ms;\nbool i = c == '"'"'1'"'"' && ms * 2 > 0;\n' \
  >"$work/tools/cd/fine2.cpp"
# Nor a bit rate in kilobits, kilohertz rounded, or frames into seconds.
printf 'int32_t j = bitRate / 1000 + kbps_rate / 1000;\nint32_t k = (soundRate + 1000) / 1000;\nint64_t l = frames * 1000 / std::max(trackRate, 1) / 1000;\n' \
  >"$work/tools/cd/fine3.cpp"
check >/dev/null || { echo "the check failed the one form at home or a frames-to-ms formula" >&2; check >&2; exit 1; }
forms=(
  'ms * rate / 1000'
  'rate * ms / 1000'
  'int64_t(rate_) * lead / 1000 * channels'
  'static_cast<int64_t>(window_) * rate_ / 1000'
  'static_cast<LSoundTime>(s.lookahead) * rate_ / 1000'
  'rate * LSoundTime(max_length_ms) / 1000'
  'request->intervalMs * sound.GetRate() / 1000'
  'LSoundTime(tickInterval) * trackRate / 1000'
  'LSoundTime(rate_) * 60 / 1000'
  '(ms * rate + rate / 2) / 1000'
  'ms / 1000 * rate + ((ms % 1000) * rate + rate / 2) / 1000'
  'LSoundTime(rate) * seconds + LSoundTime(rate) * rest / 1000'
  'ms / 1000 * r + (ms % 1000) * r / 1000'
  '(inner->GetFramesWritten() * 1000 / inner_rate) * rate_ / 1000'
  '(ms * rate + 500) / 1000'
  '(int64_t(ms) * rate + 999) / 1000'
  'ms * (int64_t)rate / 1000'
  'ms * (unsigned long)d.rate / 1000'
  'int64_t{rate} * ms / 1000'
  'int64_t(a + b) * rate / 1000'
  'uint64_t{rate / 1000} * kWindowMs'
  'ms * 1LL * rate / 1000'
  'ms * d->sound().GetRate() / 1000'
  'ms * rates[i] / 1000'
  'ms * rate / 1000LL'
  "ms * rate / 1'000"
  'ms * rate / 1000.0'
  'std::lround(double(ms) * rate / 1e3)'
  'double(ms) / 1000.0 * rate'
  'rate * (ms / 1000.0)'
  'ms * rate * 0.001'
  'ms * 0.001 * rate'
  '0.001 * ms * rate'
  'rate * ms / kMsPerSecond'
  'rate / 1000'
  'd.sound.GetRate() / 1000'
  'LSoundTime(rate_) / 1000'
)
for form in "${forms[@]}"; do
  printf 'int64_t F()\n{\n    return %s;\n}\n' "$form" >"$work/tools/cd/frames.cpp"
  if out=$(check); then
    echo "the check passed a hand-written ms-to-frames form: $form" >&2
    exit 1
  fi
  grep -q '^tools/cd/frames.cpp:3: ms-to-frames:' <<<"$out" ||
    { printf 'no ms-to-frames offence for %s in:\n%s\n' "$form" "$out" >&2; exit 1; }
done
# A formula broken over lines is found, at the line it starts on.
printf 'int64_t F()\n{\n    return static_cast<int64_t>(intervalMs) *\n               rate /\n           1000;\n}\n' >"$work/tools/cd/frames.cpp"
out=$(check) && { echo "the check passed a formula broken over lines" >&2; exit 1; }
grep -q '^tools/cd/frames.cpp:3: ms-to-frames:' <<<"$out" ||
  { printf 'no ms-to-frames offence for the broken formula in:\n%s\n' "$out" >&2; exit 1; }

# A copy of a function whose one home is core (the rounding rules, path names,
# whole reads, a setting's text): core's own, calls and members pass; a definition outside core, in any of the forms copies take, fails.
: >"$work/allowed.txt"
rm -f "$work/tools/cd/frames.cpp" "$work/tools/cd/fine2.cpp" "$work/audio/stream/sound_source.cpp"
mkdir -p "$work/core/formats"
printf 'inline int32_t RoundAddHalfTruncate(double v)\n{\n    return int32_t(std::trunc(v + 0.5));\n}\n' \
  >"$work/core/formats/rounding.h"
printf 'int a = RoundAddHalfTruncate(x);\nint F(double v) { return Round(v); }\nint32_t KRView::Round(double v) const\n{\n    return 0;\n}\n' \
  >"$work/tools/cd/fine.cpp"
printf 'class KRDlg\n{\n    std::string FileTitle() const override;\n};\nstd::string KRDlg::FileTitle() const { return FileTitle(path_); }\n' \
  >"$work/tools/cd/member.h"
printf 'std::string t = FileTitle(p), s = SettingText("a", "b");\nif (ReadFully(fd, b, n) != n)\n    return ReadWholeFile(p, &text);\n' \
  >"$work/tools/cd/calls.cpp"
check >/dev/null || { echo "the check failed core's own function, a call or a member" >&2; check >&2; exit 1; }
copies=(
  'int Round(double v)'
  'static int32_t Round(double v)'
  'inline int RoundHalfAwayFromZero(double v) { return int(std::lround(v)); }'
  'int32_t RoundAddHalfTruncate(double);'
  'std::string FileTitle(const std::string& path)'
  'std::string FileName(const std::string& path)'
  'std::string ExtensionOfPath(const std::string& path)'
  'std::string NameOfPath(const std::string& path)'
  'const char* FileNameOf(const std::string& path)'
  'std::string FileTitleOf(const std::string& path)'
  'static size_t ReadSome(int fd, void* out, size_t n)'
  'bool ReadWholeFile(const char* path, uint8_t* bytes, uint64_t size)'
  'std::string Setting(const char* section, const char* name)'
  'std::string SettingText(const char* section, const char* name, const char* def = "")'
)
for copy in "${copies[@]}"; do
  printf 'namespace {\n\n%s\n\n} // namespace\n' "$copy" >"$work/tools/cd/copy.cpp"
  if out=$(check); then
    echo "the check passed a copy outside core: $copy" >&2
    exit 1
  fi
  grep -q '^tools/cd/copy.cpp:3: copy:' <<<"$out" ||
    { printf 'no copy offence for %s in:\n%s\n' "$copy" "$out" >&2; exit 1; }
done
rm "$work/tools/cd/copy.cpp"

# The same rules renamed: a function or lambda whose whole body rounds its one
# value by a rule of core fails, in every spelling; a scaled, clamped or
# floating result is another function and passes.
renamed=(
  $'int Nearest(double v)\n{\n    return int(v + 0.5);\n}'
  $'static int32_t Px(float x) { return static_cast<int32_t>(std::trunc(x + 0.5f)); }'
  $'inline int R(double v)\n{\n    return int(std::floor(v + 0.5));\n}'
  $'int64_t Rnd(double v) { return static_cast<int64_t>(std::round(v)); }'
  $'int32_t RoundHalfAway(double v)\n{\n    return int32_t(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));\n}'
  $'int32_t Near(float x)\n{\n    return x >= 0 ? int32_t(std::floor(x + 0.5f)) : int32_t(std::ceil(x - 0.5f));\n}'
  $'int HalfAway(double v) { return int(v < 0 ? v - 0.5 : v + 0.5); }'
  $'auto r = [](double v) { return int(v + 0.5); };'
  $'const auto round = [](double x) -> int32_t { return int32_t(std::lround(x)); };'
)
for copy in "${renamed[@]}"; do
  printf 'namespace {\n\n%s\n\n} // namespace\n' "$copy" >"$work/tools/cd/renamed.cpp"
  if out=$(check); then
    printf 'the check passed a renamed rounding copy:\n%s\n' "$copy" >&2
    exit 1
  fi
  grep -q '^tools/cd/renamed.cpp:3: rounding-copy:' <<<"$out" ||
    { printf 'no rounding-copy offence for\n%s\nin:\n%s\n' "$copy" "$out" >&2; exit 1; }
done
printf '%s\n' 'int Byte(double v) { return int(std::lround(v * 255)); }' \
  'int Twips(double v) { return int(std::lround(v * 20.0)); }' \
  'float AlignToPixel(float v) { return v < 0 ? std::ceil(v - 0.5f) : std::floor(v + 0.5f); }' \
  'int a = RoundAddHalfTruncate(x + 0.5);' >"$work/tools/cd/renamed.cpp"
check >/dev/null || { echo "the check failed a scaled or floating rounding, or a call" >&2; check >&2; exit 1; }
rm "$work/tools/cd/renamed.cpp"

# An include inside a class or function body fails at its line, in a library
# or a test; an X-macro table in an initializer or an enum's list, a namespace
# or an extern "C" block is neither, whatever braces comments, strings and
# macros hold.
: >"$work/allowed.txt"
printf '{1, "a"},\n' >"$work/tools/cd/table.inc"
passing=(
  $'struct E { int id; const char* name; };\ninline constexpr E kTable[] = {\n#define ROW(id, name) {id, name},\n#include "tools/cd/table.inc"\n#undef ROW\n};'
  $'int F(int i)\n{\n    static const int ids[] {\n#define ROW(id, name) id,\n#include "tools/cd/table.inc"\n#undef ROW\n    };\n    return ids[i];\n}'
  $'enum class Id {\n#define ROW(id, name) k##id,\n#include "tools/cd/table.inc"\n#undef ROW\n};'
  $'namespace a {\nextern "C" {\n#include <stdio.h>\n}\n}'
  $'class K\n{\n    const char* s = "}}";\n    char c = \'}\';\n    // }\n    const char* r = R"x(a"{"b)x";\n};\n#define CLOSE }\n#include <vector>'
  $'#define OPEN {\n#define BEGIN_BODY(name) \\\n    void name() {\nint x = 1;\n#include <vector>'
)
for source in "${passing[@]}"; do
  printf '%s\n' "$source" >"$work/tools/cd/body.cpp"
  check >/dev/null || { printf 'the check failed an include outside any body:\n%s\n' "$source" >&2; check >&2; exit 1; }
done
# Each case: the folder, the line of the include, the source.
failing=(
  $'tools/cd 4 class K\n{\n    int x;\n#include "tools/cd/more.h"\n};'
  $'tools/cd 3 struct S : public B<int> {\n    void F() const;\n#include "tools/cd/more.h"\n};'
  $'tools/cd 4 void F()\n{\n    int x = 0;\n#include "tools/cd/body.inc"\n}'
  $'tools/cd 5 int F(int v)\n{\n    if (v > 0) {\n        auto g = [&] {\n#include "tools/cd/body.inc"\n        };\n    }\n    return v;\n}'
  $'tools/cd 4 K::K() : b_(2), a_{1}\n{\n    const char* s = "{";\n#include "tools/cd/body.inc"\n}'
  $'tools/cd 3 namespace a {\nclass K final {\n#include "tools/cd/more.h"\n};\n}'
  $'tests/tools 3 TEST(A, B)\n{\n#include "tools/cd/body.inc"\n}'
)
for case in "${failing[@]}"; do
  read -r folder line source <<<"${case%%$'\n'*}"
  source="$source"$'\n'"${case#*$'\n'}"
  rm -f "$work/tools/cd/body.cpp" "$work/tests/tools/body.cpp"
  printf '%s\n' "$source" >"$work/$folder/body.cpp"
  if out=$(check); then
    printf 'the check passed an include inside a body:\n%s\n' "$source" >&2
    exit 1
  fi
  if ! grep -q "^$folder/body.cpp:$line: body-include:" <<<"$out" || [[ $(wc -l <<<"$out") -ne 1 ]]; then
    printf 'for\n%s\nthe check reported:\n%s\nexpected exactly %s/body.cpp:%s\n' "$source" "$out" "$folder" "$line" >&2
    exit 1
  fi
done
rm -f "$work/tests/tools/body.cpp"
# A listed include is let through, one line per include: a new include in the
# same class fails, and so does an entry whose include has gone.
printf 'class K\n{\n#include "tools/cd/one.h"\n#include "tools/cd/two.h"\n};\n' >"$work/tools/cd/body.cpp"
printf 'body-include tools/cd/body.cpp tools/cd/one.h  # reason\nbody-include tools/cd/body.cpp tools/cd/two.h  # reason\n' \
  >"$work/allowed.txt"
check >/dev/null || { echo "the listed includes were not let through" >&2; check >&2; exit 1; }
printf 'class K\n{\n#include "tools/cd/one.h"\n#include "tools/cd/two.h"\n#include "tools/cd/three.h"\n};\n' \
  >"$work/tools/cd/body.cpp"
out=$(check) && { echo "the check passed a new include beside the listed ones" >&2; exit 1; }
[[ "$out" == 'tools/cd/body.cpp:5: body-include: #include "tools/cd/three.h"' ]] ||
  { printf 'for a new include beside the listed ones the check reported:\n%s\n' "$out" >&2; exit 1; }
printf 'class K\n{\n#include "tools/cd/one.h"\n};\n' >"$work/tools/cd/body.cpp"
out=$(check) && { echo "a stale body-include entry passed" >&2; exit 1; }
grep -q 'body-include tools/cd/body.cpp tools/cd/two.h is listed' <<<"$out" ||
  { printf 'no stale entry in:\n%s\n' "$out" >&2; exit 1; }
