#!/usr/bin/env python3
"""Fails on a fixed wait in a GUI test that is not marked with its reason.

GUI tests wait for the state they need (xtest::Await, xtest::AwaitPolling,
the click functions' state, onscreen::Within), never a fixed time: on a busy
machine a fixed time is too short, on an idle one too long. A fixed wait
stays only where something must NOT happen in a time, or where it paces a
feeder; such a line says so: `// fixed wait: <why>`.

Checked: `sleep_for(`, `sleep_until(`, `RunFor(`, `usleep(`, `nanosleep(`,
`sleep(` and `Sleep(` in every test source that drives a GUI: the
*_gui_test.cpp files, the GUI fixtures (*_gui_helper.h, *_gui_helper.cpp) and
any other file under tests/ that includes the wait or X input helpers
(run_loop_wait.h, xtest_input.h, input_handled.h) or a GUI fixture; and
`sleep(` (time.sleep) in the Python GUI tests (tests/**/*_gui_test.py and the
scripts in tests/app/mainwindow/), whose mark is `# fixed wait: <why>`. The
wait functions' own files (tests/run_loop_wait.h, tests/xtest_input.h,
tests/input_handled.h) are not GUI tests.

Input given again is refused as a fixed wait is: a loop counting attempts
(`for (int attempt ...)`, tries, retries, resends, again) that sends XTest
input (`.Click(`, `.Tap(`, `.Type(`, `.Button(`, `.KeycodeEvent(`,
`XTestFake...(`), and a flag of input sent set back to false
(`answered = false;`) so the input goes once more. Input that got lost is a
fault to find, not to paper over: wait until the window is mapped, under the
pointer and has the focus, send once, and wait for the state. There is no
mark for it; scripts/resends-allowed.txt holds, as "path: count", the
resends files still had when the check came in (--allow-resends FILE).

Usage: check-waits.py [ROOT] [--allow FILE] [--allow-resends FILE]
ROOT defaults to the checkout holding this script; FILE to
scripts/waits-allowed.txt below ROOT: "path: count" lines, the unmarked
fixed waits a file still has from before the check, to be turned into waits.
A file with more than its count fails, and so does an entry above the file's
real count (lower it). Exits 1 on an offence.
"""

import os
import re
import sys

FIXED = re.compile(r"\b(sleep_for|sleep_until|RunFor|usleep|nanosleep|sleep|Sleep)\s*\(")
MARK = re.compile(r"//.*\bfixed wait:\s*\S")
GUI = re.compile(r"(_gui_test\.cpp|_gui_helper\.(h|cpp))$")
SOURCE = re.compile(r"\.(cpp|cc|h|hpp)$")
# Including one of these is what makes a test source drive a GUI.
DRIVES_GUI = re.compile(r'^\s*#\s*include\s*"tests/(\S*/)?(run_loop_wait\.h|xtest_input\.h|input_handled\.h|\S*_gui_helper\.h)"',
                        re.M)
# The wait functions themselves.
WAIT_FILES = {"tests/run_loop_wait.h", "tests/xtest_input.h", "tests/input_handled.h"}
PY_FIXED = re.compile(r"\bsleep\s*\(")
PY_MARK = re.compile(r"#.*\bfixed wait:\s*\S")
PY_FOLDERS = ("tests/app/mainwindow/",)
HOWTO = ("make it a wait for the state it assumes (xtest::Await / xtest::AwaitPolling, the "
         "ClickWidget/ClickControl form that names the state, onscreen::Within), or, where something "
         "must not happen within a time or the wait paces a feeder, mark the line "
         "`// fixed wait: <why>` (`# fixed wait: <why>` in Python)")


def code_part(line):
    """The line without a trailing // comment or string contents."""
    line = re.sub(r'"(\\.|[^"\\])*"', '""', line)
    at = line.find("//")
    return line if at < 0 else line[:at]


def py_code_part(line):
    """A Python line without string contents or a trailing # comment."""
    line = re.sub(r'"(\\.|[^"\\])*"|\'(\\.|[^\'\\])*\'', "''", line)
    at = line.find("#")
    return line if at < 0 else line[:at]


def is_python_gui_test(rel):
    return rel.endswith(".py") and (rel.endswith("_gui_test.py") or
                                    any(rel.startswith(f) and "/" not in rel[len(f):] for f in PY_FOLDERS))


def drives_gui(path, rel, name):
    """Whether a C++ test source drives a GUI (and is not a wait function's file)."""
    if rel in WAIT_FILES or not SOURCE.search(name):
        return False
    if GUI.search(name):
        return True
    with open(path, encoding="utf-8", errors="replace") as f:
        return bool(DRIVES_GUI.search(f.read()))


def scan_python(path, rel, found):
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            if PY_FIXED.search(py_code_part(line)) and not PY_MARK.search(line):
                found.setdefault(rel, []).append((number, line.strip()))


def scan(root):
    """{path: [(line number, text)]} of unmarked fixed waits."""
    found = {}
    tests = os.path.join(root, "tests")
    for folder, dirs, files in os.walk(tests):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            if is_python_gui_test(rel):
                scan_python(path, rel, found)
                continue
            if not drives_gui(path, rel, name):
                continue
            in_block = False
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    text = line
                    if in_block:
                        if "*/" not in text:
                            continue
                        text = text[text.index("*/") + 2:]
                        in_block = False
                    while "/*" in code_part(text):
                        start = text.index("/*")
                        end = text.find("*/", start + 2)
                        if end < 0:
                            text, in_block = text[:start], True
                            break
                        text = text[:start] + text[end + 2:]
                    if FIXED.search(code_part(text)) and not MARK.search(line):
                        found.setdefault(rel, []).append((number, line.strip()))
    return found


SEND = re.compile(r"\.\s*(Click|Tap|TapKeycode|Type|Button|KeycodeEvent)\s*\(|\bXTestFake\w+\s*\(")
RETRY_WORD = re.compile(r"\b(attempts?\w*|tries|retry|retries|resends?|again)\b", re.I)
LOOP = re.compile(r"\b(for|while)\s*\(")
RESET = re.compile(r"^[ \t]*\w*(answered|sent|clicked|pressed|typed|tapped|given)\w*\s*=\s*false\s*;",
                   re.I | re.M)
RESEND_HOWTO = ("send the input once: wait until the window is mapped, under the pointer and has the focus "
                "(onscreen::AwaitReadyForInput in tests/app/ready_for_input_helper.h), send, wait for the "
                "state, and on the guard save the screen and the window list (onscreen::SaveGuardEvidence)")


def stripped(text):
    """C++ text without comments and string contents, lines kept in place."""
    text = re.sub(r"/\*.*?\*/", lambda m: re.sub(r"[^\n]", " ", m.group(0)), text, flags=re.S)
    text = re.sub(r'"(\\.|[^"\\\n])*"', '""', text)
    return re.sub(r"//[^\n]*", "", text)


def closing(text, at, opening, closer):
    """The index just past the bracket that closes the one at `at`."""
    depth = 0
    for k in range(at, len(text)):
        if text[k] == opening:
            depth += 1
        elif text[k] == closer:
            depth -= 1
            if depth == 0:
                return k + 1
    return len(text)


def loop_body(text, at):
    """The body of the loop whose header ends at `at`: a block or one statement."""
    k = at
    while k < len(text) and text[k].isspace():
        k += 1
    if k < len(text) and text[k] == "{":
        return text[k:closing(text, k, "{", "}")]
    end = k
    depth = 0
    while end < len(text):
        c = text[end]
        if c in "({":
            depth += 1
        elif c in ")}":
            depth -= 1
        elif c == ";" and depth <= 0:
            break
        end += 1
    return text[k:end + 1]


def scan_resends(root):
    """{path: [(line number, what)]} of input given again in C++ GUI tests."""
    found = {}
    for folder, dirs, files in os.walk(os.path.join(root, "tests")):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            if not drives_gui(path, rel, name):
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                raw = f.read()
            text = stripped(raw)
            lines = raw.split("\n")
            for m in LOOP.finditer(text):
                header_end = closing(text, m.end() - 1, "(", ")")
                header = text[m.end():header_end - 1]
                if RETRY_WORD.search(header) and SEND.search(loop_body(text, header_end)):
                    number = text.count("\n", 0, m.start()) + 1
                    found.setdefault(rel, []).append((number, "a loop that sends input again: " +
                                                      lines[number - 1].strip()))
            for m in RESET.finditer(text):
                number = text.count("\n", 0, m.start()) + 1
                found.setdefault(rel, []).append((number, "input marked unsent to send it again: " +
                                                  lines[number - 1].strip()))
    return found


def read_allowed(path):
    allowed = {}
    if not os.path.exists(path):
        return allowed
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            m = re.match(r"^(\S+):\s*(\d+)$", line)
            if not m:
                print(f"{path}:{number}: not \"path: count\": {line}")
                sys.exit(2)
            allowed[m.group(1)] = int(m.group(2))
    return allowed


def main(argv):
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    allow = None
    allow_resends = None
    args = list(argv)
    while args:
        a = args.pop(0)
        if a == "--allow":
            allow = args.pop(0)
        elif a == "--allow-resends":
            allow_resends = args.pop(0)
        else:
            root = a
    if allow is None:
        allow = os.path.join(root, "scripts", "waits-allowed.txt")
    if allow_resends is None:
        allow_resends = os.path.join(root, "scripts", "resends-allowed.txt")
    found = scan(root)
    allowed = read_allowed(allow)
    bad = 0
    for rel, lines in sorted(found.items()):
        limit = allowed.get(rel, 0)
        if len(lines) <= limit:
            continue
        for number, text in lines:
            print(f"{rel}:{number}: an unmarked fixed wait in a GUI test: {text}")
            bad += 1
        print(f"  {rel} has {len(lines)}, the allowance in {os.path.relpath(allow, root)} is {limit}: {HOWTO}")
    for rel, limit in sorted(allowed.items()):
        have = len(found.get(rel, []))
        if have < limit:
            print(f"{os.path.relpath(allow, root)}: {rel}: {limit} allowed but {have} left: lower it to {have}"
                  + (" (remove the line)" if have == 0 else ""))
            bad += 1
    resends = scan_resends(root)
    resends_allowed = read_allowed(allow_resends)
    for rel, lines in sorted(resends.items()):
        limit = resends_allowed.get(rel, 0)
        if len(lines) <= limit:
            continue
        for number, text in lines:
            print(f"{rel}:{number}: {text}")
            bad += 1
        print(f"  {rel} has {len(lines)}, the allowance in {os.path.relpath(allow_resends, root)} is {limit}: "
              f"{RESEND_HOWTO}")
    for rel, limit in sorted(resends_allowed.items()):
        have = len(resends.get(rel, []))
        if have < limit:
            print(f"{os.path.relpath(allow_resends, root)}: {rel}: {limit} allowed but {have} left: lower it to "
                  f"{have}" + (" (remove the line)" if have == 0 else ""))
            bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
