#!/usr/bin/env python3
"""Fails on a test that ctest would start outside the tests' sandbox.

Every test process gets HOME and the XDG folders in a temporary folder of
its own (tests/sandboxed.sh): a test registered with a bare command would
write into the HOME of whoever runs the suite. gtest programs get the
wrapper through their target property, scripts start their command with
${KLANGOR_SANDBOXED}. A GUI test's gtest program also needs an X server of
its own (--display), since GUI tests run side by side and each photographs
its whole screen.

Usage: check-sandboxed.py BUILD_DIR
Lists the tests with `ctest -N --show-only=json-v1`; exits 1 on an offence.
"""

import json
import os
import subprocess
import sys


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    listing = subprocess.run(["ctest", "--test-dir", argv[1], "-N", "--show-only=json-v1"],
                             capture_output=True, text=True)
    if listing.returncode != 0:
        print(listing.stderr, file=sys.stderr)
        return 1
    tests = json.loads(listing.stdout).get("tests", [])
    offences = []
    for test in tests:
        command = test.get("command") or []
        labels = []
        for prop in test.get("properties", []):
            if prop.get("name") == "LABELS":
                labels = prop.get("value") or []
        name = test.get("name", "?")
        if not command or os.path.basename(command[0]) != "sandboxed.sh":
            offences.append(f"{name}: started without tests/sandboxed.sh ({' '.join(command[:2])})")
            continue
        program = next((c for c in command[1:] if not c.startswith("--")), "")
        if "gui" in labels and program.endswith("_gui_tests") and "--display" not in command[1:2]:
            offences.append(f"{name}: a GUI test program started without an X server of its own (--display)")
    if not tests:
        offences.append("no tests listed")
    for line in offences:
        print(line, file=sys.stderr)
    if offences:
        print("start the test through tests/sandboxed.sh: COMMAND ${KLANGOR_SANDBOXED} ... in add_test, "
              "or build the program with klangor_tests (cmake/KlangorLibrary.cmake)", file=sys.stderr)
        return 1
    print(f"{len(tests)} tests, each in its own sandbox")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
