#!/usr/bin/env bash
# The picture id check fails on a load of a number the table lacks, in a call
# and in a picture table's row, and on a listed id nothing loads; it passes
# once the tree is put right. Run over a tiny stand-in checkout.
set -euo pipefail
checkout=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
check() { python3 "$checkout/scripts/check-picture-ids.py" "$work"; }
expect_fail() { # message, then the lines the check must print
  local message=$1
  shift
  if out=$(check); then
    echo "the check passed $message" >&2
    exit 1
  fi
  for line in "$@"; do
    grep -qF "$line" <<<"$out" || { printf 'for %s the check reported:\n%s\nmissing: %s\n' "$message" "$out" "$line" >&2; exit 1; }
  done
  [[ $(wc -l <<<"$out") -eq $# ]] || { printf 'for %s the check reported more:\n%s\n' "$message" "$out" >&2; exit 1; }
}

mkdir -p "$work/toolkit/window/paint" "$work/editor" "$work/tests"
cat >"$work/toolkit/window/paint/picture_table.inc" <<'TABLE'
// A comment line.
PICTURE(100, "theme:edit-cut")
PICTURE(200, "drawn:make_things")
PICTURE(300, "theme:audio-card")
TABLE
printf 'KLANGOR_PICTURE_ID(kNamed, 300);\n' >"$work/toolkit/window/paint/picture_ids.h"
# Tests may load anything; sizes and control ids beside the picture are not pictures.
printf 'void T() { image.LoadResourceById(999, 16, 16); }\n' >"$work/tests/t.cpp"
cat >"$work/editor/a.cpp" <<'CODE'
void A(bool on)
{
    image.LoadResourceById(100, 16, 16);
    button->setImageWithResourceID(on ? 100 : 200);
    // image.LoadResource("555"); in a comment is not a load
    image.LoadResource("444");
}
const ViewButton kButtons[] = {
    {kFirst, "Tip, with a comma", 200},
    {kSecond, "Other", 0},
    {kThird, "Third", 777},
};
void B()
{
    static const struct
    {
        int32_t id;
        const char *text, *tip;
        int image;
    } kWindows[] = {{1, "a", "b", 100}, {2, "c", "d", 666}};
    item.icon = 555;
}
constexpr unsigned kRowImages[] = {100, 888, 0};
void C() { LListView::SetImages(view.get(), kListId, kRowImages); }
CODE
# The row type of kButtons, declared elsewhere: its picture is the third field.
printf 'struct ViewButton\n{\n    int32_t id;\n    const char* tip;\n    int32_t image;\n};\n' >"$work/editor/a.h"
expect_fail "five unknown numbers" "editor/a.cpp:6: picture 444 is not in the picture table" \
  "editor/a.cpp:11: picture 777 is not in the picture table" "editor/a.cpp:20: picture 666 is not in the picture table" \
  "editor/a.cpp:21: picture 555 is not in the picture table" "editor/a.cpp:23: picture 888 is not in the picture table"

sed -i 's/"444"/"200"/; s/777/pictures::kNamed/; s/666/200/; s/555/100/; s/888/300/' "$work/editor/a.cpp"
check >/dev/null || { echo "the corrected tree failed" >&2; check >&2; exit 1; }

printf 'PICTURE(400, "drawn:make_things")\n' >>"$work/toolkit/window/paint/picture_table.inc"
expect_fail "a listed id nothing loads" "picture 400 is listed but nothing loads it"
printf 'PICTURE(400, "drawn:make_things")\n' >>"$work/toolkit/window/paint/picture_table.inc"
sed -i 's/"200"/"400"/' "$work/editor/a.cpp"
expect_fail "an id listed twice" "picture_table.inc:6: picture 400 is listed twice"
