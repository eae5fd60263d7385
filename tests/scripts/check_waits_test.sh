#!/usr/bin/env bash
# The wait check fails on an unmarked sleep_for and an unmarked RunFor in a
# GUI test, on a usleep in any test source that includes the wait or X input
# helpers, and on a time.sleep in a Python GUI test; says what to do, and
# passes once they are marked; an allowance holds no more than its count and
# fails when the file has fewer.
set -euo pipefail
checkout=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
check() { python3 "$checkout/scripts/check-waits.py" "$work" --allow "$work/allowed.txt"; }
fail() { printf '%s\n' "$1" >&2; [[ -z "${2:-}" ]] || printf 'the check reported:\n%s\n' "$2" >&2; exit 1; }

mkdir -p "$work/tests/app/mainwindow" "$work/tests/core" "$work/tests/toolkit" "$work/tests/net"
: >"$work/allowed.txt"
cat >"$work/tests/app/sleepy_gui_test.cpp" <<'CPP'
// A comment may say sleep_for( freely.
void Test()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const char* text = "RunFor(";
}
CPP
cat >"$work/tests/app/pause_gui_helper.h" <<'CPP'
inline void Settle() { xtest::RunFor(200); }
/* xtest::RunFor(1) in a block comment
   is no wait */
CPP
# Headless tests and the wait functions' own files are not GUI tests.
printf 'void T() { std::this_thread::sleep_for(std::chrono::seconds(1)); }\n' >"$work/tests/core/timer_test.cpp"
printf 'inline void RunFor(unsigned ms) { sleep_for(ms); }\n' >"$work/tests/run_loop_wait.h"
printf '#include "tests/run_loop_wait.h"\ninline void Tap() { usleep(1); }\n' >"$work/tests/xtest_input.h"
# Not named a GUI test, but it drives one through the X input helpers.
cat >"$work/tests/toolkit/caret_test.cpp" <<'CPP'
#include "tests/xtest_input.h"
void T()
{
    usleep(20000);
}
CPP
# A Python GUI test; a Python server beside the tests is none.
cat >"$work/tests/app/mainwindow/crawler_gui_test.py" <<'PY'
import time
# time.sleep(1) in a comment is no wait
def settle():
    time.sleep(0.25)
    print("sleep(")
PY
printf 'import time\ntime.sleep(1)\n' >"$work/tests/net/server.py"

if out=$(check); then
  fail "the check passed an unmarked sleep_for and RunFor" "$out"
fi
grep -q '^tests/app/sleepy_gui_test.cpp:4: an unmarked fixed wait' <<<"$out" || fail "sleep_for not named" "$out"
grep -q '^tests/app/pause_gui_helper.h:1: an unmarked fixed wait' <<<"$out" || fail "RunFor not named" "$out"
grep -q '^tests/toolkit/caret_test.cpp:4: an unmarked fixed wait' <<<"$out" ||
  fail "the usleep of a test that includes the X input helpers not named" "$out"
grep -q '^tests/app/mainwindow/crawler_gui_test.py:4: an unmarked fixed wait' <<<"$out" ||
  fail "the Python GUI test's time.sleep not named" "$out"
[[ $(grep -c 'an unmarked fixed wait' <<<"$out") -eq 4 ]] || fail "expected exactly four offences" "$out"
grep -q 'fixed wait: <why>' <<<"$out" || fail "the message does not say how to mark a line" "$out"
grep -q 'xtest::Await' <<<"$out" || fail "the message does not name the waits" "$out"

# An allowance lets a file's old waits through, no more; a stale one fails.
echo 'tests/app/sleepy_gui_test.cpp: 1  # turned into a wait later' >"$work/allowed.txt"
out=$(check) && fail "the helper's RunFor passed" "$out"
grep -q sleepy_gui_test <<<"$out" && fail "the allowance was not honoured" "$out"
echo 'tests/app/pause_gui_helper.h: 2' >>"$work/allowed.txt"
printf 'tests/toolkit/caret_test.cpp: 1\ntests/app/mainwindow/crawler_gui_test.py: 1\n' >>"$work/allowed.txt"
out=$(check) && fail "an allowance above the file's count passed" "$out"
grep -q 'lower it to 1' <<<"$out" || fail "the stale allowance is not named" "$out"

# Marked with their reasons, both pass.
: >"$work/allowed.txt"
sed -i 's|(500));|(500)); // fixed wait: nothing may arrive within half a second|' "$work/tests/app/sleepy_gui_test.cpp"
sed -i 's|RunFor(200); }|RunFor(200); } // fixed wait: paces the feeder|' "$work/tests/app/pause_gui_helper.h"
sed -i 's|usleep(20000);|usleep(20000); // fixed wait: the caret must not blink within it|' "$work/tests/toolkit/caret_test.cpp"
out=$(check) && fail "a Python sleep marked the C++ way, or not at all, passed" "$out"
sed -i 's|time.sleep(0.25)$|time.sleep(0.25)  # fixed wait: poll step|' "$work/tests/app/mainwindow/crawler_gui_test.py"
out=$(check) || fail "the marked tree failed" "$out"
# A mark without a reason is no mark.
sed -i 's|// fixed wait: paces the feeder|// fixed wait:|' "$work/tests/app/pause_gui_helper.h"
out=$(check) && fail "a mark without a reason passed" "$out"

# Input given again is refused as a fixed wait is, with no mark to let it
# through: a loop counting attempts that sends keys or clicks, and an
# answered flag set back so the click goes once more. A loop over items that
# sends once each is no resend.
resends=$(mktemp -d)
trap 'rm -rf "$work" "$resends"' EXIT
mkdir -p "$resends/tests/app" "$resends/scripts"
cat >"$resends/tests/app/retry_gui_test.cpp" <<'CPP'
void T()
{
    for (int attempt = 0; attempt < 3 && !panel; ++attempt) {
        input.Tap(XK_o, true); // fixed wait: a mark does not let it through
        panel = onscreen::Within(5000, shown);
    }
    for (const Word& w : words)
        input.Click(w.x, w.y);
    while (!done)
        done = onscreen::Within(100, ready);
}
CPP
cat >"$resends/tests/app/again_gui_test.cpp" <<'CPP'
void T()
{
    bool answered = false;
    onscreen::Within(60000, [&] {
        if (answered && late)
            answered = false;
        input.Click(x, y);
        answered = true;
        return false;
    });
}
CPP
resend_check() { python3 "$checkout/scripts/check-waits.py" "$resends" --allow "$resends/none.txt" \
                   --allow-resends "$resends/scripts/resends-allowed.txt"; }
out=$(resend_check) && fail "the check passed input given again" "$out"
grep -q '^tests/app/retry_gui_test.cpp:3: a loop that sends input again' <<<"$out" ||
  fail "the attempts loop not named" "$out"
grep -q '^tests/app/again_gui_test.cpp:6: input marked unsent to send it again' <<<"$out" ||
  fail "the answered flag set back not named" "$out"
[[ $(grep -c '^tests/app/.*: \(a loop that sends\|input marked unsent\)' <<<"$out") -eq 2 ]] ||
  fail "expected exactly two resends" "$out"
grep -q 'AwaitReadyForInput' <<<"$out" || fail "the message does not say how to send once" "$out"
printf 'tests/app/retry_gui_test.cpp: 1\ntests/app/again_gui_test.cpp: 1\n' >"$resends/scripts/resends-allowed.txt"
out=$(resend_check) || fail "the resend allowance was not honoured" "$out"
printf 'tests/app/retry_gui_test.cpp: 2\ntests/app/again_gui_test.cpp: 1\n' >"$resends/scripts/resends-allowed.txt"
out=$(resend_check) && fail "a resend allowance above the file's count passed" "$out"
grep -q 'lower it to 1' <<<"$out" || fail "the stale resend allowance is not named" "$out"
exit 0
