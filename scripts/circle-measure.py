#!/usr/bin/env python3
"""Prints the largest circle (strongly connected component) of the program's
files, read from a finished build.

The files are the sources and headers of the checkout that make up one
executable (default klangor: its objects and those of the static libraries
it links, as build.ninja states them). An edge A -> B means A needs B:
- include: a source file to every header of the checkout its object was
  compiled with (the compiler's own dependency list, `ninja -t deps`);
- call: an object's undefined symbol to the one object that defines it
  (the symbol tables nm shows, read with readelf: a .cpp calling a
  function, or reading a variable, defined in another .cpp); weak
  definitions (inline functions, templates) are the header's and already an
  include;
- interface: a file using a class with virtuals to the .cpp files that
  implement it. The hierarchy comes from each object's type information
  (readelf: the base classes its typeinfo points at), the implementations
  from the vtables: the functions a class below the interface put in its
  vtable for one of the interface's virtuals (or its bases'), as the
  interface's header declares them. A file uses the class when its code
  names it and it is none of the class's own files (one that declares it or
  a class derived from it, defines its members or implements it). By default
  (--interfaces one) only classes that one class of the program derives from
  count: such an interface is its one implementation in disguise, while a
  base many classes derive from (a window, a sound source) is an
  abstraction its users are not tied to; --interfaces all counts every
  class with virtuals, --interfaces none leaves the interface edges out.
  A class deriving from several interfaces implements each with the
  overrides of that one's virtuals, matched by name. An override written
  inline (a one-line forward in the class's header) is no code of its own:
  the files it calls are the implementation, followed through further
  inline functions (the relocations of the function's own section).

Tarjan's algorithm finds the components. Prints the largest circle's size
and files (sorted), then the sizes of the next ones.

Usage: circle-measure.py [BUILD] [--target NAME] [--next N] [--interfaces one|all|none]
BUILD defaults to build/ of this checkout; the checkout is BUILD's source
folder (CMAKE_HOME_DIRECTORY in its CMakeCache.txt).
"""

import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor


def read_ninja(build):
    """build.ninja as {output: (rule, explicit inputs, implicit inputs)}."""
    with open(os.path.join(build, "build.ninja"), encoding="utf-8", errors="replace") as f:
        text = f.read().replace("$\n", "")
    edges = {}
    for line in text.split("\n"):
        if not line.startswith("build "):
            continue
        outputs, _, rest = line[6:].partition(": ")
        parts = rest.replace("$ ", "\0").split(" ")
        parts = [p.replace("\0", " ") for p in parts if p]
        if not parts:
            continue
        rule, inputs = parts[0], parts[1:]
        explicit, implicit, part = [], [], 0
        for p in inputs:
            if p == "|":
                part = 1
            elif p in ("||", "|@"):
                part = 2
            elif part == 0:
                explicit.append(p)
            elif part == 1:
                implicit.append(p)
        for out in outputs.split(" "):
            if out and out != "|":
                edges[out] = (rule, explicit, implicit)
    return edges


def program_objects(build, target):
    edges = read_ninja(build)
    if target not in edges:
        sys.exit(f"circle-measure: no target {target} in {build}/build.ninja")
    _, explicit, implicit = edges[target]
    objects = [p for p in explicit if p.endswith(".o")]
    for lib in explicit + implicit:
        if lib.endswith(".a") and lib in edges:
            objects += [p for p in edges[lib][1] if p.endswith(".o")]
    return objects


def source_root(build):
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8", errors="replace") as f:
        for line in f:
            if line.startswith("CMAKE_HOME_DIRECTORY:"):
                return line.split("=", 1)[1].strip()
    sys.exit("circle-measure: no CMAKE_HOME_DIRECTORY in CMakeCache.txt")


def run(argv):
    return subprocess.run(argv, check=True, capture_output=True, text=True, errors="replace").stdout


def chunks(items, n):
    size = max(1, (len(items) + n - 1) // n)
    return [items[i:i + size] for i in range(0, len(items), size)]


def workers():
    try:
        return max(1, min(8, len(os.sched_getaffinity(0))))
    except AttributeError:
        return 4


def dependencies(build, root, objects):
    """{object: (source, [headers])}, paths relative to root, the
    checkout's files only (no system or generated headers)."""
    text = run(["ninja", "-C", build, "-t", "deps"] + objects)
    out, current = {}, None
    build_abs = os.path.realpath(build) + os.sep
    root_abs = os.path.realpath(root) + os.sep
    for line in text.split("\n"):
        if not line.strip():
            continue
        if not line.startswith(" "):
            current = line.split(":", 1)[0]
            out[current] = []
            continue
        path = os.path.realpath(os.path.join(build, line.strip()))
        if path.startswith(root_abs) and not path.startswith(build_abs):
            out[current].append(os.path.relpath(path, root))
    result = {}
    for obj, files in out.items():
        if files:
            result[obj] = (files[0], files[1:])
    return result


_SECTION = re.compile(r"^\s*\[\s*(\d+)\]\s+(\S+)")
_SYMBOL = re.compile(r"^\s*\d+:\s+([0-9a-f]+)\s+(\d+)\s+(\w+)\s+(\w+)\s+\w+\s+(\w+)\s+(\S+)")
_RELOC_SECTION = re.compile(r"^Relocation section '\.rela(\S+)'")
_RELOC = re.compile(r"^([0-9a-f]+)\s+[0-9a-f]+\s+\S+\s+[0-9a-f]+\s+(\S+)(?:\s+\+\s+([0-9a-f]+))?")


def read_objects(build, objects):
    """Per object: defined strong symbols, weakly defined ones, undefined
    ones, and for each vtable or typeinfo it defines the symbols it points
    at (in order)."""
    def one_batch(batch):
        text = run(["readelf", "-SsrW"] + [os.path.join(build, o) for o in batch])
        if len(batch) == 1:  # readelf names the file only when given several
            return {batch[0]: parse_readelf(text)}
        found = {}
        prefix = os.path.join(build, "")
        for part in ("\n" + text).split("\nFile: ")[1:]:
            name, _, body = part.partition("\n")
            obj = name.strip()
            found[obj[len(prefix):] if obj.startswith(prefix) else obj] = parse_readelf(body)
        return found

    results = {}
    with ThreadPoolExecutor(workers()) as pool:
        for found in pool.map(one_batch, chunks(objects, workers() * 4)):
            results.update(found)
    return results


def parse_readelf(body):
    sections = {}
    strong, weak, undefined = set(), set(), set()
    tables = {}  # symbol -> (section name, start, end)
    local_tables = {}  # the same for classes of an unnamed namespace
    local_functions = set()  # functions only this object can call
    local_at = {}  # (section name, offset) -> local symbol, for relocations against a section
    own_section = {}  # weak function -> its own section (inline code)
    relocs = {}  # section name -> [(offset, symbol)]
    mode, current = None, None
    for line in body.split("\n"):
        if line.startswith("Section Headers:"):
            mode = "sections"
            continue
        if line.startswith("Symbol table"):
            mode = "symbols"
            continue
        m = _RELOC_SECTION.match(line)
        if m:
            current = m.group(1)
            mode = None if current.startswith((".debug", ".eh_frame")) else "relocs"
            if mode:
                relocs.setdefault(current, [])
            continue
        if mode == "sections":
            m = _SECTION.match(line)
            if m:
                sections[m.group(1)] = m.group(2)
        elif mode == "symbols":
            m = _SYMBOL.match(line)
            if not m:
                continue
            value, size, kind, bind, ndx, name = m.groups()
            if name.startswith("."):
                continue
            if bind == "LOCAL":
                if ndx in sections and name.startswith("_Z"):
                    local_at.setdefault((sections[ndx], int(value, 16)), name)
                # A class in an unnamed namespace still derives from its
                # interfaces: its vtable and typeinfo are this object's own.
                if name.startswith(("_ZTV", "_ZTI")) and ndx in sections:
                    start = int(value, 16)
                    local_tables[name] = (sections[ndx], start, start + int(size))
                elif kind == "FUNC" and ndx != "UND" and name.startswith("_Z"):
                    local_functions.add(name)
                continue
            if ndx == "UND":
                undefined.add(name)
                continue
            (weak if bind == "WEAK" else strong).add(name)
            if bind == "WEAK" and kind == "FUNC" and sections.get(ndx, "").endswith("." + name):
                own_section[name] = sections[ndx]
            if name.startswith(("_ZTV", "_ZTI")) and ndx in sections:
                start = int(value, 16)
                tables[name] = (sections[ndx], start, start + int(size))
        elif mode == "relocs":
            m = _RELOC.match(line)
            if m:
                relocs[current].append((int(m.group(1), 16), m.group(2), int(m.group(3) or "0", 16)))
    # A relocation against a section (how an object refers to its own local
    # symbols) names the local symbol at that offset.
    relocs = {section: [(at, local_at.get((s, addend), s) if s.startswith(".") else s)
                        for at, s, addend in entries]
              for section, entries in relocs.items()}
    pointed, local_pointed, in_tables = {}, {}, set()
    for found, table in ((pointed, tables), (local_pointed, local_tables)):
        for name, (section, start, end) in table.items():
            found[name] = [s for at, s in relocs.get(section, []) if start <= at < end]
            in_tables.update((section, at) for at, s in relocs.get(section, []) if start <= at < end)
    # A symbol only a vtable or typeinfo points at is the class's, not a call
    # this file makes (the vtable sits in the file of the first virtual).
    used = {s for section, entries in relocs.items() for at, s in entries if (section, at) not in in_tables}
    calls = {name: {s for _, s in relocs.get(section, []) if s != name} for name, section in own_section.items()}
    return strong, weak, undefined & used, pointed, calls, local_pointed, local_functions


def demangle(names):
    names = sorted(names)
    if not names:
        return {}
    out = subprocess.run(["c++filt"], input="\n".join(names) + "\n", check=True, capture_output=True,
                         text=True, errors="replace").stdout.split("\n")
    return dict(zip(names, out))


def _owner(demangled):
    """The class of a member function's demangled name ("A::B::f(int) const"
    gives "A::B"), or None."""
    for lead in ("non-virtual thunk to ", "virtual thunk to "):
        if demangled.startswith(lead):
            demangled = demangled[len(lead):]
    # The argument list starts at the first '(' outside template brackets.
    depth, cut = 0, None
    for i, c in enumerate(demangled):
        if c in "<(":
            if c == "(" and depth == 0 and cut is None:
                cut = i
            depth += 1
        elif c in ">)":
            depth -= 1
    name = demangled if cut is None else demangled[:cut]
    depth = 0
    for i in range(len(name) - 1, 0, -1):
        c = name[i]
        if c == ">":
            depth += 1
        elif c == "<":
            depth -= 1
        elif depth == 0 and name[i - 1:i + 1] == "::":
            return name[:i - 1]
    return None


def short_name(cls):
    """"ns::KRFoo<int>" gives "KRFoo"."""
    depth, out = 0, []
    for c in cls:
        if c == "<":
            depth += 1
        elif c == ">":
            depth -= 1
        elif depth == 0:
            out.append(c)
    return "".join(out).split("::")[-1].strip()


def strip_code(text):
    """The text without comments and string or character literals."""
    return re.sub(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', " ", text, flags=re.S)


_CLASS_HEAD = re.compile(r"\b(?:class|struct)\s+(?:\w+\s+)?([A-Za-z_]\w*)\s*(?:final\s*)?(?::([^;{}]*))?\{")


def virtual_names(text, brace):
    """The names of the functions declared virtual (or override) in the
    class body whose '{' is at brace."""
    depth, k = 0, brace
    while k < len(text):
        if text[k] == "{":
            depth += 1
        elif text[k] == "}":
            depth -= 1
            if depth == 0:
                break
        k += 1
    found = set()
    for statement in re.split(r"[;{}]", text[brace + 1:k]):
        if re.search(r"\bvirtual\b|\boverride\b", statement):
            m = re.search(r"(~?[A-Za-z_]\w*|operator\s*\S+?)\s*\(", statement)
            if m:
                found.add(m.group(1))
    return found


def tarjan(nodes, edges):
    index, low, on_stack, stack, components = {}, {}, set(), [], []
    counter = 0
    for start in nodes:
        if start in index:
            continue
        work = [(start, iter(edges.get(start, ())))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, successors = work[-1]
            advanced = False
            for nxt in successors:
                if nxt not in index:
                    index[nxt] = low[nxt] = counter
                    counter += 1
                    stack.append(nxt)
                    on_stack.add(nxt)
                    work.append((nxt, iter(edges.get(nxt, ()))))
                    advanced = True
                    break
                if nxt in on_stack:
                    low[node] = min(low[node], index[nxt])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                components.append(component)
    return components


def measure(build, target, interface_rule="one"):
    root = source_root(build)
    objects = program_objects(build, target)
    deps = dependencies(build, root, objects)
    objects = [o for o in objects if o in deps]
    source_of = {o: deps[o][0] for o in objects}
    symbols = read_objects(build, objects)

    edges = {}

    def edge(a, b):
        if a != b:
            edges.setdefault(a, set()).add(b)

    nodes = set()
    for o in objects:
        src, headers = deps[o]
        nodes.add(src)
        nodes.update(headers)
        for h in headers:
            edge(src, h)

    # Calls (and variables): an undefined symbol to its one strong definition.
    defined_in = {}
    for o in objects:
        for s in symbols[o][0]:
            defined_in.setdefault(s, set()).add(source_of[o])
    for o in objects:
        for s in symbols[o][2]:
            homes = defined_in.get(s)
            if homes and len(homes) == 1:
                edge(source_of[o], next(iter(homes)))

    if interface_rule == "none":
        return sorted((c for c in tarjan(sorted(nodes), edges) if len(c) > 1), key=len, reverse=True)

    # Interfaces: the hierarchy from typeinfo, the implementations from vtables.
    bases, slots, all_defined = {}, {}, {}
    # A class of an unnamed namespace has the same mangled name in every
    # object that holds one of that name: it is told apart by its file.
    local_class, local_home = {}, {}
    for o in objects:
        strong, weak, _, pointed, _, local_pointed, local_functions = symbols[o]
        mine = {n[4:] for n in local_pointed}

        def key(c):
            return c + "@" + source_of[o] if c in mine else c

        for name, targets in local_pointed.items():
            cls = key(name[4:])
            local_class[cls] = name[4:]
            if name.startswith("_ZTI"):
                bases.setdefault(cls, set()).update(
                    key(t[4:]) for t in targets if t.startswith("_ZTI") and t[4:] != name[4:])
            elif name.startswith("_ZTV"):
                slots.setdefault(cls, set()).update(t for t in targets if not t.startswith("_ZTI") and
                                                    not t.startswith("__cxa_"))
        for f in local_functions:
            local_home.setdefault(f, set()).add(source_of[o])
        for s in strong | weak:
            if s.startswith("_Z"):
                all_defined.setdefault(s, set()).add(source_of[o])
        for name, targets in pointed.items():
            cls = name[4:]
            if name.startswith("_ZTI"):
                bases.setdefault(cls, set()).update(
                    t[4:] for t in targets if t.startswith("_ZTI") and t[4:] != cls)
            elif name.startswith("_ZTV"):
                slots.setdefault(cls, set()).update(t for t in targets if not t.startswith("_ZTI") and
                                                    not t.startswith("__cxa_"))

    def ancestors(cls, seen=None):
        seen = set() if seen is None else seen
        for b in bases.get(cls, ()):
            if b not in seen:
                seen.add(b)
                ancestors(b, seen)
        return seen

    classes = set(bases) | set(slots)
    lineage = {c: ancestors(c) for c in classes}
    names = demangle({"_ZTS" + local_class.get(c, c) for c in classes} | {f for fs in slots.values() for f in fs} |
                     {s for s in all_defined if not s.startswith(("_ZTV", "_ZTI", "_ZTS", "_ZTT"))})
    readable = {c: names["_ZTS" + local_class.get(c, c)].replace("typeinfo name for ", "", 1) for c in classes}
    by_readable = {}
    for c, r in readable.items():
        if c not in local_class:
            by_readable[r] = c

    # Own member functions of each class, by file.
    own_files = {}
    for s, files in all_defined.items():
        if s in names:
            owner = _owner(names[s])
            if owner in by_readable:
                own_files.setdefault(by_readable[owner], set()).update(files)

    # The checkout's text of every file, for the declarations and the uses.
    texts = {}
    for path in sorted(nodes):
        try:
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                texts[path] = strip_code(f.read())
        except OSError:
            pass
    declared = {}  # short name -> the virtual functions its declarations name
    wanted_names = {short_name(readable[c]) for c in classes}
    for path, text in texts.items():
        if not path.endswith((".h", ".inc")):
            continue
        for m in _CLASS_HEAD.finditer(text):
            if m.group(1) in wanted_names:
                declared.setdefault(m.group(1), set()).update(virtual_names(text, m.end() - 1))
    # Classes of the checkout only (not the standard library's).
    candidates = {c for c in classes if declared.get(short_name(readable[c]))}

    def method(f):
        demangled = names.get(f, "")
        owner = _owner(demangled)
        if owner is None:
            return None, None
        m = re.match(r"~?\w+", demangled[demangled.index(owner) + len(owner) + 2:])
        return (by_readable.get(owner), m.group(0)) if m else (None, None)

    def method_name(f, owner):
        demangled = names.get(f, "")
        at = demangled.find(owner + "::")
        m = re.match(r"~?\w+", demangled[at + len(owner) + 2:]) if at >= 0 else None
        return m.group(0) if m else ""

    # What an inline function calls, over every object that emitted it.
    inline_calls = {}
    for o in objects:
        for name, called in symbols[o][4].items():
            inline_calls.setdefault(name, set()).update(called)

    def code_homes(f, depth=0, seen=None):
        """The .cpp files holding f's code: its own, or for an inline f those
        of the functions it calls."""
        if f in defined_in:
            return defined_in[f]
        if f in local_home:
            return local_home[f]
        seen = set() if seen is None else seen
        if depth > 3 or f in seen:
            return set()
        seen.add(f)
        homes = set()
        for s in inline_calls.get(f, ()):
            if s in defined_in:
                if len(defined_in[s]) == 1:
                    homes |= defined_in[s]
            else:
                homes |= code_homes(s, depth + 1, seen)
        return homes

    implementers = {}
    for cls in candidates:
        mine = {cls} | lineage[cls]
        virtuals = set()
        for c in mine:
            virtuals |= declared.get(short_name(readable.get(c, "")), set())
        for derived in classes:
            if cls not in lineage[derived]:
                continue
            for f in slots.get(derived, ()):
                owner, name = method(f)
                if derived in local_class and f in local_home:
                    # The class's own override: its owner is the class itself.
                    owner, name = derived, method_name(f, readable[derived])
                # An override made below the interface, of one of its own
                # virtuals (where its declaration is found).
                if owner is None or owner in mine or cls not in lineage.get(owner, ()):
                    continue
                if name.startswith("~") or (virtuals and name not in virtuals):
                    continue
                for home in code_homes(f):
                    implementers.setdefault(cls, set()).add(home)

    # An interface one class implements is that class in disguise: its users
    # depend on that class's code. One that several classes derive from is
    # an abstraction (a framework's base) its users are not tied to any one
    # implementation of; "all" counts those too.
    derived_count = {}
    for d in classes:
        for c in lineage[d]:
            derived_count[c] = derived_count.get(c, 0) + 1
    interfaces = {c for c in candidates if implementers.get(c) and (interface_rule == "all" or
                                                                     derived_count.get(c) == 1)}
    wanted = {}
    for c in interfaces:
        wanted.setdefault(short_name(readable[c]), []).append(c)
    for path, text in texts.items():
        words = set(re.findall(r"[A-Za-z_]\w*", text)) & set(wanted)
        if not words:
            continue
        # A class's own files: where it is declared, or a class derived from it.
        heads = set()
        for m in _CLASS_HEAD.finditer(text):
            heads.add(m.group(1))
            heads.update(re.findall(r"[A-Za-z_]\w*", m.group(2) or ""))
        for word in words:
            for c in wanted[word]:
                if word in heads or path in implementers[c] or path in own_files.get(c, ()):
                    continue
                for home in implementers[c]:
                    edge(path, home)

    components = [c for c in tarjan(sorted(nodes), edges) if len(c) > 1]
    components.sort(key=len, reverse=True)
    return components


def main(argv):
    build = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "build")
    target, count, interface_rule = "klangor", 5, "one"
    args = list(argv)
    while args:
        a = args.pop(0)
        if a == "--target":
            target = args.pop(0)
        elif a == "--interfaces":
            interface_rule = args.pop(0)
            if interface_rule not in ("one", "all", "none"):
                sys.exit("circle-measure: --interfaces takes one, all or none")
        elif a == "--next":
            count = int(args.pop(0))
        else:
            build = a
    components = measure(build, target, interface_rule)
    if not components:
        print("largest circle: 0 files")
        return 0
    print(f"largest circle: {len(components[0])} files")
    for path in sorted(components[0]):
        print(f"  {path}")
    rest = [str(len(c)) for c in components[1:1 + count]]
    print("next circles: " + (", ".join(rest) if rest else "none"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
