#!/usr/bin/env python3
"""Fails on a picture id that the code loads but the picture table lacks.

The table is toolkit/window/paint/picture_table.inc ("PICTURE(id, source)").
Named ids (pictures::k...) are checked against it when they compile; this
check covers the numbers written out in the libraries' sources:
- the picture argument of each load call (LOAD_CALLS below: a number, a
  quoted number, or a choice "a ? 1 : 2" between numbers);
- the picture field of each row of the picture tables (TABLES below);
- the picture of each image message, LTypedValue(kSet...ImageResource, N, ...)
  or Send(view, kSet...ImageResource, N), and the pictures of the start
  screen's Item(title, description, command, image, hover image) rows;
- a number given to a field named like ...ImageId;
- the ids of an image list (an unsigned array ending in 0) handed by name to
  SetImages.
A picture argument that is neither a number nor a name is not followed.
A table id that nothing loads is reported too (the table lists what the code
loads, nothing else), unless it is one the check cannot see: ids named in
picture_ids.h (with its ranges and lists) and constants that a static_assert
checks with IsListedPicture are taken as used.

Usage: check-picture-ids.py [ROOT]. ROOT defaults to the checkout holding
this script. Prints "path:line: picture N is not in the picture table" for
each offence and exits 1 when there is one.
"""

import os
import re
import sys

LIBRARIES = ["platform", "core", "audio", "image", "toolkit", "playback", "effects", "editor", "batch", "tools",
             "neural", "net", "video", "promo", "app"]
SOURCE = re.compile(r"\.(cpp|h|inc)$")
TABLE = "toolkit/window/paint/picture_table.inc"
NAMES = "toolkit/window/paint/picture_ids.h"

# Call name -> the positions (from 0) of its picture arguments; a call with
# another number of arguments than given is some other function.
LOAD_CALLS = {
    "LoadResourceById": ([0], 3),
    "LoadResourceImage": ([1], 4),
    "LoadResource": ([0], 1),
    "LoadResourceBitmap": ([0], 1),
    "LoadTintedResource": ([0], 3),
    "LoadNamed": ([0], 1),
    "LoadResourceImageBuffer": ([0], 2),
    "setImageWithResourceID": ([0], 1),
    "CreateImageButton": ([1], 5),
    "SetPartIconImage": ([2], 3),
    "AddImageControl": ([2], 7),
    "SetCursorFromResource": ([0], 1),
    "DarkThemeImage": ([0], 1),
    "ButtonImage": ([0], 1),
    "AddCaptionToolbarButton": ([1], 4),
    "NativeImage": ([1], 2),
    "SetButtonImage": ([1], 2),
    "initializeControl": ([1, 2], 3),
    "Load": ([0], 1),
    "setImage": ([1], 2),
    "LTaskWorker": ([2], 3),
    "Item": ([3, 4], 5),
}
# The view messages that load a picture by number: the number follows the code.
IMAGE_MESSAGE = re.compile(r"\b(?:LTypedValue\s*\(\s*|Send\s*\([^,()]+,\s*)(kSet\w*ImageResource)\s*,\s*([^,()]+(?:\([^()]*\))?)")
# A struct field that holds a picture id: an integer named like these.
PICTURE_FIELD = re.compile(r"^(?:const\s+)?(?:int|int16_t|int32_t|uint16_t|uint32_t|unsigned)\s+(image|icon|picture|"
                           r"imageId|iconId|iconResource|idleImage|recordingImage)$")
# An assignment of a written-out number to such a field.
FIELD_ASSIGNMENT = re.compile(r"(?:[.>]|\b(?:int|int16_t|int32_t)\s+)(image|icon|picture|imageId|iconId|iconResource|"
                              r"\w+ImageId)"
                              r"\s*=\s*(\d+)\s*;")
# A constant checked against the table beside its use, and its definition.
CHECKED = re.compile(r"static_assert\(([^;]*Listed[^;]*)\);")
STRUCT = re.compile(r"\bstruct\s*(\w*)\s*(?::[^{;]*)?\{")

NUMBER = re.compile(r'^(?:u?int\d*_t\()?"?(\d+)"?\)?$')
CHOICE = re.compile(r'^[^?]+\?\s*(\d+)\s*:\s*(\d+)$')
# An image list: an array of ids ending in 0; and a SetImages call's last argument.
IMAGE_LIST = re.compile(r"\bunsigned\s+(\w+)\s*\[\s*\w*\s*\]\s*=\s*\{([\d,\s]*)\}")
SET_IMAGES = re.compile(r"\bSetImages\s*\(([^;]*?)\)\s*;")
CALL = re.compile(r"\b(" + "|".join(LOAD_CALLS) + r")\s*\(")


def read_table(root):
    path = os.path.join(root, TABLE)
    ids = {}
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            m = re.match(r'PICTURE\((\d+), "(theme|drawn):[a-z0-9_-]+"\)\s*$', line)
            if m:
                if int(m.group(1)) in ids:
                    print(f"{TABLE}:{n}: picture {m.group(1)} is listed twice")
                    ids[-1] = True
                ids[int(m.group(1))] = n
            elif line.startswith("PICTURE"):
                print(f"{TABLE}:{n}: cannot read this line")
                ids[-1] = True
    return ids


def strip_comments(text):
    """Blanks comments, keeping line numbers and string literals."""
    out, i, n = [], 0, len(text)
    while i < n:
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif text[i] == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def split_arguments(text, start):
    """The top-level arguments of the parenthesis opening at start, and its end."""
    depth, args, current, i = 0, [], [], start
    while i < len(text):
        c = text[i]
        if c == '"':
            j = text.find('"', i + 1)
            current.append(text[i:j + 1])
            i = j + 1
            continue
        if c in "([{":
            depth += 1
            if depth == 1:
                i += 1
                continue
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                args.append("".join(current).strip())
                return args, i
        elif c == "," and depth == 1:
            args.append("".join(current).strip())
            current = []
            i += 1
            continue
        current.append(c)
        i += 1
    return args, i


def numbers_of(argument):
    """The ids a written-out argument names; 0 stands for no picture."""
    m = NUMBER.match(argument)
    numbers = [m.group(1)] if m else list(CHOICE.match(argument).groups()) if CHOICE.match(argument) else []
    return [int(n) for n in numbers if int(n) > 0]


def picture_field(body):
    """The position of the picture field among a struct body's fields, or None."""
    position = 0
    for statement in body.split(";"):
        statement = re.sub(r"\s*=[^,]*", "", statement.strip())
        if not statement or "(" in statement or statement.startswith(("static", "using", "//")):
            continue
        names = statement.split(",")
        first = PICTURE_FIELD.match(names[0].strip())
        if first:
            return position
        position += len(names)
    return None


def struct_fields(texts):
    """{struct name: picture field position} over all sources."""
    fields = {}
    for text in texts:
        for m in STRUCT.finditer(text):
            _, end = split_arguments(text, m.end() - 1)
            field = picture_field(text[m.end():end])
            if m.group(1) and field is not None:
                fields[m.group(1)] = field
    return fields


def table_rows(text, field, start):
    """Yields (offset, id) for the rows of the array whose initialiser opens at start."""
    rows, _ = split_arguments(text, start)
    offset = start
    for row in rows:
        offset = max(text.find(row, offset), offset)
        if not row.startswith("{"):
            continue
        values, _ = split_arguments(row, 0)
        if field < len(values):
            for number in numbers_of(values[field]):
                yield offset, number


def loaded_numbers(text, fields):
    """Yields (offset, id) for every written-out picture number."""
    for m in CALL.finditer(text):
        positions, count = LOAD_CALLS[m.group(1)]
        args, _ = split_arguments(text, m.end() - 1)
        if len(args) != count:
            continue
        for p in positions:
            for number in numbers_of(args[p]):
                yield m.start(), number
    for m in IMAGE_MESSAGE.finditer(text):
        for number in numbers_of(m.group(2).strip()):
            yield m.start(), number
    for m in FIELD_ASSIGNMENT.finditer(text):
        if int(m.group(2)) > 0:
            yield m.start(), int(m.group(2))
    lists = {m.group(1): m for m in IMAGE_LIST.finditer(text)}
    for call in SET_IMAGES.finditer(text):
        named = lists.get(call.group(1).split(",")[-1].strip())
        if named:
            for number in re.findall(r"\d+", named.group(2)):
                if int(number) > 0:
                    yield named.start(), int(number)
    # Arrays of a named row type, and of a row type declared in place.
    if fields:
        named = re.compile(r"\b(" + "|".join(fields) + r")\s+\w+\s*\[\s*\w*\s*\]\s*=\s*\{")
        for m in named.finditer(text):
            yield from table_rows(text, fields[m.group(1)], m.end() - 1)
    for m in STRUCT.finditer(text):
        _, end = split_arguments(text, m.end() - 1)
        after = re.match(r"\}\s*\w+\s*\[\s*\w*\s*\]\s*=\s*\{", text[end:])
        field = picture_field(text[m.end():end])
        if after and field is not None:
            yield from table_rows(text, field, end + after.end() - 1)


def named_ids(root):
    """Ids picture_ids.h names, with its ranges and lists."""
    with open(os.path.join(root, NAMES), encoding="utf-8") as f:
        text = strip_comments(f.read())
    ids = set(int(x) for x in re.findall(r"KLANGOR_PICTURE_ID\(\w+,\s*(\d+)\)", text))
    for body in re.findall(r"\{([\d,\s]+)\}", text):
        ids.update(int(x) for x in body.split(",") if x.strip())
    values = dict((n, int(v)) for n, v in re.findall(r"KLANGOR_PICTURE_ID\((\w+),\s*(\d+)\)", text))
    values.update((n, int(v)) for n, v in re.findall(r"constexpr int (\w+) = (\d+);", text))
    for first, count, step in re.findall(r"IsListedPictureRange\((\w+),\s*(\w+)(?:,\s*(\d+))?\)", text):
        if first in values and count in values:
            ids.update(values[first] + i * int(step or 1) for i in range(values[count]))
    return ids


def checked_constants(texts):
    """The values of the constants that static_asserts check against the table."""
    names = set()
    for text in texts:
        for m in CHECKED.finditer(text):
            names.update(re.findall(r"\b(k[A-Z]\w*)", m.group(1)))
    values = set()
    for text in texts:
        for name in names:
            for m in re.finditer(r"\b" + name + r"\s*(?:=\s*(\d+)\s*;|\{([\d,\s]+)\})", text):
                values.update(int(v) for v in re.findall(r"\d+", m.group(1) or m.group(2)))
    return values


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    table = read_table(root)
    failed = -1 in table
    used = named_ids(root)
    sources = {}
    for library in LIBRARIES:
        for folder, _, files in os.walk(os.path.join(root, library)):
            for name in sorted(files):
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, root)
                if SOURCE.search(name) and rel not in (TABLE, NAMES):
                    with open(path, encoding="utf-8", errors="replace") as f:
                        sources[rel] = strip_comments(f.read())
    fields = struct_fields(sources.values())
    used.update(checked_constants(sources.values()))
    for rel, text in sorted(sources.items()):
        for offset, number in loaded_numbers(text, fields):
            used.add(number)
            if number not in table:
                line = text.count("\n", 0, offset) + 1
                print(f"{rel}:{line}: picture {number} is not in the picture table")
                failed = True
    for number, line in sorted(table.items()):
        if number >= 0 and number not in used:
            print(f"{TABLE}:{line}: picture {number} is listed but nothing loads it")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
