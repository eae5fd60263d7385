#!/usr/bin/env python3
"""Fails on a call that has one home and is made outside it.

Rules (RULES below):
- copy: a definition of a small function that has its one home in core
  (COPIED below: the rounding rules of core/formats/rounding.h, the path
  names of core/text/paths.h, the reads of core/files/file_io.h, the setting
  text of core/settings/settings_store.h) made outside core/. Callers include core's header instead of keeping a copy.
- thread: a std::thread (or std::jthread) outside platform/. Threads start
  through platform::StartThread, which gives them the signal stack a crash
  report needs.
- rename: a rename( outside core/files/. A user's file is replaced by the one
  rule of core/files/replace_file.h (MakeSiblingTempFile, CommitSiblingFile,
  WriteFileReplacing); the few other renames move files, they do not write
  them, and are listed with their reason.
- ms-to-frames: milliseconds turned into frames by hand. MillisecondsToFrames
  (audio/stream/sound_source.h) is the one form: whole seconds first, 128
  bits, held at the bounds; MillisecondsToFramesAtMiddle beside it rounds to
  the frame in the middle of the millisecond. Caught: a product divided by
  a thousand (1000, 1000.0, 1e3, 1'000) whose factors (either order, casts
  of every spelling, members and calls included) name a rate or
  milliseconds, with or without a rounding term, a quotient by a thousand
  times such a factor, a product with 0.001, and the whole seconds form
  "% 1000) * rate ... / 1000"; a formula broken over lines is caught too.
  So is a rate over a thousand alone (rate / 1000, the frames of one
  millisecond, rounded down before it is used); a bit rate is no frame rate.

- rounding-copy: a rounding rule of core/formats/rounding.h written again
  under another name: a function or lambda of one double whose whole body
  rounds it by one of the rules, in any integer cast.

- body-include: an #include inside a class or function body, anywhere in the
  tree (tests, programs and tools too). A header is read alone, at namespace
  level; an X-macro table included into an initializer or an enum's list is
  neither body and passes. Braces are followed outside comments, strings and
  preprocessor lines.

Sources are the libraries' .cpp, .h and .inc files; tests/, fuzz/ and bench/
are not checked but for body-include. Comments and strings are left out.

The allow list (default scripts/calls-allowed.txt) holds lines
"RULE PATH  # reason"; a listed file is let through for that rule, and an
entry whose file no longer makes the call fails as stale. A body-include line
names the include too ("body-include PATH HEADER  # reason"), so a file let
through for one include is not for the next.

Usage: check-calls.py [ROOT] [--allow FILE]. Prints "path:line: RULE: text"
for each offence and exits 1 when there is one.
"""

import os
import re
import sys

LIBRARIES = ["platform", "core", "audio", "image", "toolkit", "playback", "effects", "editor", "batch", "tools",
             "neural", "net", "video", "promo", "app"]
# Checked for body-include only: an include is read the same way there.
OTHER_SOURCES = ["programs", "devtools", "tests", "fuzz", "bench"]
SOURCE = re.compile(r"\.(cpp|h|inc)$")

# An operand of the hand-written forms: a name, a member or a call without
# arguments (a.b, a->b(), a::b, a[i]), a cast of one (int64_t(x),
# static_cast<T>(x), (int64_t)x, int64_t{x}), a call or cast of an expression
# (int64_t(a + b), T{rate / 1000}), a number (suffixes, digit separators and
# decimals included) or a bracketed expression (calls inside without
# arguments).
_NAME = (r"[A-Za-z_]\w*(?:\(\))?(?:\[[^\[\]]*\])?(?:(?:\.|->|::)[A-Za-z_]\w*(?:\(\))?(?:\[[^\[\]]*\])?)*")
_TYPE = r"(?:(?:const|unsigned|signed|long|short)\s+)*[A-Za-z_][\w:]*(?:\s*<[\w:\s]+>)?"
_NUMBER = r"\d[\d']*(?:\.\d*)?(?:[eE][+-]?\d+)?[uUlLfF]*"
_OPERAND = (r"(?:(?:static_cast\s*<[\w:\s]+>|[A-Za-z_][\w:]*)\s*\(\s*" + _NAME + r"\s*\)"
            r"|[A-Za-z_][\w:]*\s*\{\s*" + _NAME + r"\s*\}"
            r"|\(\s*" + _TYPE + r"\s*\)\s*" + _NAME +
            r"|[A-Za-z_][\w:]*\s*(?:\((?:[^(){}]|\(\))*\)|\{(?:[^(){}]|\(\))*\})"
            r"|" + _NAME + r"|" + _NUMBER + r"|\((?:[^()]|\(\))*\))")
# A thousand (integer or floating, 1e3, a named milliseconds-per-second) and
# a thousandth.
_THOUSAND = (r"(?:1'?000(?:\.0*)?[uUlLfF]*|1(?:\.0*)?[eE]\+?3[fFlL]?|k?\w*(?:Ms|Millis(?:econds)?)PerSec(?:ond)?)"
             r"(?![\w.'])")
_THOUSANDTH = r"(?:0?\.0010*|1(?:\.0*)?[eE]-3)[fFlL]?(?![\w.'])"
# A rounding term added to the product: "+ x / 2" as it stands, or any term
# inside the bracket the division closes ("(ms * rate + 500) / 1000").
_TERM = r"(?:\s*\+\s*" + _OPERAND + r"\s*/\s*2\s*\)?|\s*\+\s*" + _OPERAND + r"\s*\)|\s*\))?"
_START = r"(?<![\w.>'])"
# The forms, each with its two factors as groups 1 and 2: a product over a
# thousand (a * b / 1000, a rounding term allowed), a quotient times a factor
# (a / 1000.0 * b, b * (a / 1000)), and a product with a thousandth (a * b *
# 0.001 in any order).
_FORMS = [
    re.compile(_START + r"(" + _OPERAND + r")\s*\*\s*(" + _OPERAND + r")" + _TERM + r"\s*/\s*" + _THOUSAND),
    re.compile(_START + r"(" + _OPERAND + r")\s*/\s*" + _THOUSAND + r"\s*[)}]?\s*\*\s*(" + _OPERAND + r")"),
    re.compile(_START + r"(" + _OPERAND + r")\s*\*\s*\(\s*(" + _OPERAND + r")\s*/\s*" + _THOUSAND + r"\s*\)"),
    re.compile(_START + r"(" + _OPERAND + r")\s*\*\s*(" + _OPERAND + r")\s*\)?\s*\*\s*" + _THOUSANDTH),
    re.compile(_START + r"(" + _OPERAND + r")\s*\*\s*" + _THOUSANDTH + r"\s*\*\s*(" + _OPERAND + r")"),
    re.compile(_START + _THOUSANDTH + r"\s*\*\s*(" + _OPERAND + r")\s*\*\s*(" + _OPERAND + r")"),
]
# One of the two factors names a rate or a count of milliseconds: "ms" as a
# word or after an underscore (lead_ms), "Ms" at a name's end (maxMs), not
# the end of "items" or "params".
_TIMED = re.compile(r"[rR]ate|(?<![a-z])ms\b|Ms\b|[mM]illisecond")
# Whole seconds first: ... % 1000) * rate ... / 1000.
_WHOLE_SECONDS = re.compile(r"%\s*" + _THOUSAND + r"\s*\)?\s*\*\s*" + _OPERAND + r"\)?(?:\s*\+\s*" + _OPERAND +
                            r"\s*/\s*2)?\s*\)?\s*/\s*" + _THOUSAND)


# A sample rate over a thousand: the frames of a millisecond, by hand.
_RATE_PER_MS = re.compile(_START + r"(" + _OPERAND + r")\s*/\s*" + _THOUSAND)
_SAMPLE_RATE = re.compile(r"[rR]ate")
_BIT_RATE = re.compile(r"[bB]it_?[rR]ate|[kK]bps")

_ANCHOR = re.compile(_THOUSAND + "|" + _THOUSANDTH)


def ms_to_frames(text):
    """The offsets in text where milliseconds are turned into frames by hand.
    Each thousand or thousandth is looked at with three lines either side, so
    a formula broken over lines is found, and each form is tried at every
    place (an early match of untimed factors hides no later one)."""
    found = set()
    for anchor in _ANCHOR.finditer(text):
        begin = anchor.start()
        for _ in range(4):
            begin = max(text.rfind("\n", 0, begin), 0)
        end = anchor.end()
        for _ in range(4):
            end = text.find("\n", end + 1)
            if end < 0:
                end = len(text)
                break
        for form in _FORMS:
            at = begin
            while True:
                m = form.search(text, at, end)
                if not m:
                    break
                if m.start() <= anchor.start() < m.end() and (_TIMED.search(m.group(1)) or _TIMED.search(m.group(2))):
                    found.add(m.start())
                at = m.start() + 1
        found.update(m.start() for m in _WHOLE_SECONDS.finditer(text, begin, end))
        at = begin
        while True:
            m = _RATE_PER_MS.search(text, at, end)
            if not m:
                break
            # A rate that is itself a divisor (frames / rate / 1000) or a sum
            # in brackets ((rate + 1000) / 1000, kilohertz) counts no frames.
            divisor = re.sub(r"[\w:]*$", "", text[max(m.start() - 200, 0):m.start()]).rstrip().endswith("/")
            if (m.start() <= anchor.start() < m.end() and _SAMPLE_RATE.search(m.group(1)) and
                    not _BIT_RATE.search(m.group(1)) and not m.group(1).startswith("(") and not divisor):
                found.add(m.start())
            at = m.start() + 1
    return sorted(found)


# Small functions kept once in core: a definition (or declaration) of one of
# these names at namespace level (the line's start) outside core is a copy. A
# member (Class::Name, or indented inside its class) is another thing.
COPIED = ["Round", "RoundAddHalfTruncate", "RoundHalfAwayFromZero", "FileTitle", "FileName", "FileExtension",
          "ExtensionOfPath", "NameOfPath", "FileNameOf", "FileTitleOf", "ReadSome", "ReadFully", "ReadWholeFile",
          "Setting", "SettingText"]
_NOT_A_TYPE = r"(?!(?:return|else|case|throw|new|delete|co_return|goto)\b)"
_COPY = re.compile(r"^(?:(?:static|inline|constexpr|extern)\s+)*" + _NOT_A_TYPE +
                   r"(?:const\s+)?[A-Za-z_][\w:]*(?:\s*<[^;(){}]*>)?(?:\s*[*&]+\s*|\s+)[*&]?(?:" +
                   "|".join(COPIED) + r")\s*\(")


def copy_definition(line):
    return bool(_COPY.search(line))


# A rounding rule of core/formats/rounding.h written again under another
# name: a function or lambda of one double (or float) whose whole body returns
# the value rounded by one of the rules as a whole number (add a half and truncate or floor,
# halves away from zero by std::lround/std::round or by hand), in any integer
# cast. A scaled or clamped value is another function and passes.
_ROUND_FORMS = {"v+0.5", "std::trunc(v+0.5)", "std::floor(v+0.5)", "std::lround(v)", "std::llround(v)",
                "std::round(v)", "v<0?v-0.5:v+0.5", "v>=0?v+0.5:v-0.5", "v>=0?std::floor(v+0.5):std::ceil(v-0.5)",
                "v<0?std::ceil(v-0.5):std::floor(v+0.5)", "v<0?-std::floor(-v+0.5):std::floor(v+0.5)"}
_ONE_VALUE = r"\(\s*(?:const\s+)?(?:double|float)\s+(\w+)\s*\)\s*(?:const\s*)?(?:->\s*[\w:]+\s*)?" \
             r"\{\s*return\s+([^;{}]*);\s*\}"
_ROUND_FUNCTION = re.compile(r"(?:\b(?:int|int16_t|int32_t|int64_t|long|long\s+long)\s+[A-Za-z_][\w:]*\s*|"
                             r"\[[^\]]*\]\s*)" + _ONE_VALUE)
_INT_CAST = re.compile(r"(?:static_cast<(?:int|int32_t|int64_t|long|longlong)>|\((?:int|int32_t|int64_t|long)\)|"
                       r"\b(?:int|int32_t|int64_t|long))\(")


def _round_form(body, name):
    e = re.sub(r"\s+", "", body)
    e = re.sub(r"\b" + re.escape(name) + r"\b", "v", e)
    e = re.sub(r"(\d)f\b", r"\1", e)
    while True:
        m = _INT_CAST.search(e)
        if not m:
            break
        depth, at = 1, m.end()
        while at < len(e) and depth:
            depth += {"(": 1, ")": -1}.get(e[at], 0)
            at += 1
        e = e[:m.start()] + e[m.end():at - 1] + e[at:]
    while e.startswith("(") and e.endswith(")"):
        e = e[1:-1]
    return e


def rounding_copy(text):
    return [m.start() for m in _ROUND_FUNCTION.finditer(text) if _round_form(m.group(2), m.group(1)) in _ROUND_FORMS]


RULES = {
    "copy": ("core/", copy_definition),
    "thread": ("platform/", re.compile(r"\bstd::j?thread\b(?!::(?:id|hardware_concurrency)\b)")),
    "rename": ("core/files/", re.compile(r"(?<![\w.>])(?:std::|::)?\brename\s*\(")),
}
# Rules that search the whole text (a match may span lines): the function
# gives the offsets of the offences.
TEXT_RULES = {
    "ms-to-frames": ("audio/stream/sound_source.cpp", ms_to_frames),
    "rounding-copy": ("core/formats/rounding.h", rounding_copy),
}


def _in_number(out):
    """Whether the text kept so far ends inside a number literal."""
    k = len(out)
    while k > 0 and (out[k - 1].isalnum() or out[k - 1] in "'_."):
        k -= 1
    return k < len(out) and out[k].isdigit()


_RAW_STRING = re.compile(r'(?:u8|u|U|L)?R"([^()\\\s]{0,16})\(')


def strip(text):
    """The text with comments and string and character literals blanked,
    line breaks kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c in "uULR" and (m := _RAW_STRING.match(text, i)) and not (i and re.match(r"\w", text[i - 1])):
            # A raw string runs to its own closing mark, over lines and quotes.
            close = text.find(")" + m.group(1) + '"', m.end())
            j = n if close < 0 else close + len(m.group(1)) + 2
            out.append('""' + "\n" * text.count("\n", i, j))
            i = j
        elif c == "'" and _in_number(out) and i + 1 < n and text[i + 1].isalnum():
            # A digit separator (1'000), not a character literal.
            out.append(c)
            i += 1
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


# What a brace opens, told from the code before it (body_includes below).
_WORD_TAIL = re.compile(r"([A-Za-z_]\w*)\s*$")
_TRAILING_RETURN = re.compile(r"\)[\w\s&]*->[^;{}()]*$")
_QUALIFIERS = {"const", "override", "final", "noexcept", "mutable", "volatile"}
_STATEMENTS = {"else", "do", "try"}
_INITIALIZER_TAILS = "=(,[{?"


def _opened(head, outer):
    """The kind of block a '{' after head opens: "namespace", "class",
    "code" (a function body, a lambda's or a statement's block) or "list"
    (an initializer, an enum's list). outer is the kind around it."""
    head = head.rstrip()
    if not head:
        return "code" if outer in ("code", "class") else outer
    last = head[-1]
    if last in _INITIALIZER_TAILS or re.search(r"\breturn$", head):
        return "list"
    if last == '"':
        return "namespace"  # extern "C"
    if last == "]":
        # A lambda's capture, or an array declared with a braced list.
        depth, k = 0, len(head) - 1
        while k >= 0:
            depth += {"]": 1, "[": -1}.get(head[k], 0)
            if depth == 0:
                break
            k -= 1
        before = head[:max(k, 0)].rstrip()
        word = _WORD_TAIL.search(before)
        if before and (before[-1] == "]" or (word and word.group(1) != "return")):
            return "list"
        return "code"
    if last in ")}:":
        return "code"  # a function or statement; a constructor's initializers; case x:
    if re.search(r"\bnamespace\b", head):
        return "namespace"
    if re.search(r"\benum\b", head):
        return "list"
    if re.search(r"\b(?:class|struct|union)\b", head.split("(", 1)[0]):
        return "class"
    word = _WORD_TAIL.search(head)
    if word and (word.group(1) in _STATEMENTS or (word.group(1) in _QUALIFIERS and ")" in head)):
        return "code"
    if last == "&" or _TRAILING_RETURN.search(head):
        return "code"
    return "list"


def body_includes(stripped):
    """The line numbers of #include directives inside a class or function
    body. Directive lines take no part in the braces; an include in an
    initializer or an enum's list (an X-macro table) is neither."""
    found = []
    stack = []  # kinds of the open braces
    head = []  # code since the last statement, block or brace at this depth
    lines = stripped.split("\n")
    continued = False
    for number, line in enumerate(lines, 1):
        directive = continued or line.lstrip().startswith("#")
        continued = directive and line.rstrip().endswith("\\")
        if directive:
            if re.match(r"\s*#\s*include\b", line) and stack and stack[-1] in ("class", "code"):
                found.append(number)
            continue
        for c in line:
            if c == "{":
                stack.append(_opened("".join(head), stack[-1] if stack else "namespace"))
                head = []
            elif c == "}":
                kind = stack.pop() if stack else "namespace"
                # After an initializer the statement goes on (a = {1}, b{2} {).
                head = ["{}"] if kind == "list" else []
            elif c == ";":
                head = []
            else:
                head.append(c)
        head.append(" ")
    return found


_INCLUDE_LINE = re.compile(r"^[ \t]*#[ \t]*include\b", re.M)


def _include_target(line):
    m = re.search(r'#\s*include\s*[<"]([^>"]*)[>"]', line)
    return m.group(1) if m else line.strip()


def offences(root):
    """(rule, key, path, line, text) for each offence; key is the file, or
    for body-include the file and the header it includes."""
    found = []
    for lib in LIBRARIES + OTHER_SOURCES:
        for folder, _, files in os.walk(os.path.join(root, lib)):
            for name in sorted(files):
                if not SOURCE.search(name):
                    continue
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, root)
                with open(path, encoding="utf-8", errors="replace") as f:
                    raw = f.read()
                if lib in OTHER_SOURCES and not _INCLUDE_LINE.search(raw, max(raw.find("{"), 0)):
                    continue  # every include comes before the first brace
                stripped = strip(raw)
                lines = stripped.split("\n")
                shown = raw.split("\n")
                for number in body_includes(stripped):
                    key = rel + " " + _include_target(shown[number - 1])
                    found.append(("body-include", key, rel, number, shown[number - 1].strip()))
                if lib in OTHER_SOURCES:
                    continue
                for rule, (home, pattern) in RULES.items():
                    if rel.startswith(home):
                        continue
                    for number, line in enumerate(lines, 1):
                        if pattern(line) if callable(pattern) else pattern.search(line):
                            found.append((rule, rel, rel, number, shown[number - 1].strip()))
                text = "\n".join(lines)
                for rule, (home, search) in TEXT_RULES.items():
                    if rel.startswith(home):
                        continue
                    numbers = sorted({text.count("\n", 0, at) + 1 for at in search(text)})
                    for number in numbers:
                        found.append((rule, rel, rel, number, shown[number - 1].strip()))
    return found


def main(argv):
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    allow = None
    args = list(argv)
    while args:
        a = args.pop(0)
        if a == "--allow":
            allow = args.pop(0)
        else:
            root = a
    if allow is None:
        allow = os.path.join(root, "scripts", "calls-allowed.txt")
    allowed = set()
    if os.path.exists(allow):
        with open(allow, encoding="utf-8") as f:
            for line in f:
                line = line.split("#", 1)[0].strip()
                if line:
                    rule, key = line.split(None, 1)
                    allowed.add((rule, " ".join(key.split())))
    found = offences(root)
    bad = 0
    seen = set()
    for rule, key, rel, number, text in found:
        seen.add((rule, key))
        if (rule, key) in allowed:
            continue
        print(f"{rel}:{number}: {rule}: {text}")
        bad += 1
    for rule, key in sorted(allowed - seen):
        print(f"{os.path.relpath(allow, root)}: {rule} {key} is listed but makes no such call")
        bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
