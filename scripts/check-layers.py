#!/usr/bin/env python3
"""Fails on a link or an #include that runs against the layers.

The layers are held here, lowest first (as DEVELOPERS.md and
docs/architecture.md give them); a library sits in the layer of the top
folder that holds it. First each `klangor_library(... LINKS ...)` of
CMakeLists.txt is checked: naming a library of a higher layer fails, so a
LINKS line cannot make an upward include legal. Then each include: the
libraries a folder may include are the ones its library links, followed
through their own links. Only quoted includes naming a library folder
("core/...") are checked. Tests, benchmarks, fuzz targets and developer
tools may include anything.

Usage: check-layers.py [ROOT] [--allow FILE]
ROOT defaults to the checkout holding this script; FILE to
scripts/layers-allowed.txt below ROOT. Each line of FILE that is not blank
or a comment is "path: include", an exception reported but not failed.
Prints each offence as "path:line: includes "x" (layer may use: ...)" and
exits 1 when there is one.
"""

import os
import re
import sys

FREE = {"tests", "bench", "fuzz", "devtools"}
LAYERS = [
    ("platform", "core"),
    ("audio", "image"),
    ("toolkit",),
    ("playback",),
    ("effects",),
    ("editor",),
    ("batch", "tools", "neural", "net", "video", "promo"),
    ("app",),
]
LEVEL = {top: n for n, tops in enumerate(LAYERS) for top in tops}
SOURCE = re.compile(r"\.(c|cc|cpp|h|hpp|inc)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
LIBRARY = re.compile(r"klangor_library\(\s*([A-Za-z0-9_]+)([^)]*)\)", re.S)


def read_graph(root):
    """Returns {folder: library}, {library: set of libraries it may use} and
    the link offences against the layers."""
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        text = re.sub(r"#[^\n]*", "", f.read())
    folders, links, lines = {}, {}, {}
    for m in LIBRARY.finditer(text):
        name, words = m.group(1), m.group(2).split()
        folder, own, key = name, [], None
        for w in words:
            if w in ("LINKS", "EXCLUDE", "FOLDER"):
                key = w
            elif key == "FOLDER":
                folder = w.rstrip("/")
            elif key == "LINKS" and "::" not in w:
                own.append(w)
        folders[folder] = name
        links[name] = own
        lines[name] = (text.count("\n", 0, m.start()) + 1, " ".join(m.group(0).split()))
    offences = []
    top_of = {lib: folder.split("/")[0] for folder, lib in folders.items()}
    for lib, own in links.items():
        number, call = lines[lib]
        top = top_of[lib]
        if top not in LEVEL:
            offences.append(f"CMakeLists.txt:{number}: {call}: folder {top}/ has no layer")
            continue
        for dep in own:
            dep_top = top_of.get(dep)
            if dep_top in LEVEL and LEVEL[dep_top] > LEVEL[top]:
                offences.append(f"CMakeLists.txt:{number}: {call}: links {dep} ({dep_top}/), "
                                f"a layer above {top}/")
    reach = {}

    def walk(lib, seen):
        for dep in links.get(lib, []):
            if dep not in seen:
                seen.add(dep)
                walk(dep, seen)
        return seen

    for lib in links:
        reach[lib] = walk(lib, {lib})
    return folders, reach, offences


def library_of(path, folders):
    """The library of the longest folder that holds path, or None."""
    best = None
    for folder, lib in folders.items():
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best[0]):
                best = (folder, lib)
    return best[1] if best else None


def read_allowed(path):
    allowed = set()
    if not os.path.exists(path):
        return allowed
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                file_part, _, inc = line.partition(":")
                allowed.add((file_part.strip(), inc.strip().strip('"')))
    return allowed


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
    allow = allow or os.path.join(root, "scripts", "layers-allowed.txt")
    folders, reach, offences = read_graph(root)
    allowed = read_allowed(allow)
    tops = {f.split("/")[0] for f in folders}
    bad, used = len(offences), set()
    for offence in offences:
        print(offence)
    for top in sorted(tops - FREE):
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames.sort()
            for name in sorted(filenames):
                if not SOURCE.search(name):
                    continue
                full = os.path.join(dirpath, name)
                rel = os.path.relpath(full, root)
                lib = library_of(rel, folders)
                if lib is None:
                    continue
                with open(full, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = library_of(m.group(1), folders)
                        if target is None or target in reach[lib]:
                            continue
                        if (rel, m.group(1)) in allowed:
                            used.add((rel, m.group(1)))
                            continue
                        bad += 1
                        print(f'{rel}:{number}: includes "{m.group(1)}" from {target}; '
                              f'{lib} may use {", ".join(sorted(reach[lib]))}')
    for rel, inc in sorted(allowed - used):
        print(f"{allow}: stale entry {rel}: {inc}")
        bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
