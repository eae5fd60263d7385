#!/usr/bin/env bash
# The circle measure over a stand-in program built here with the system
# compiler: three sources calling round (a circle of calls), a command using
# an interface its one host implements while the host calls the command back
# (a circle only through the interface), and a mixer using an interface three
# sinks implement that call it back (a circle only when every interface
# counts), and a panel user calling an interface whose one shell implements
# it with an inline forward to a function that calls the user back (a circle
# through the forward's target, not through the header), and a tray user
# calling an interface two classes implement, one of them in an unnamed
# namespace (no circle while one interface counts: it has two
# implementations, though only one has a name outside its file). Each mode
# must print its largest circle and the next sizes.
set -euo pipefail
checkout=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap '[[ -n "${KEEP:-}" ]] || rm -rf "$work"' EXIT
src="$work/src"
mkdir -p "$src"

cat >"$src/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(standin CXX)
add_library(parts STATIC a.cpp b.cpp c.cpp frame.cpp logger.cpp cmd.cpp host.cpp host_undo.cpp host_write.cpp note.cpp
            mixer.cpp left.cpp right.cpp centre.cpp panel_user.cpp shell.cpp shell_show.cpp
            tray_user.cpp bin.cpp shelf.cpp)
add_executable(prog main.cpp)
target_link_libraries(prog parts)
CMAKE
printf 'int B(int);\nint A(int v) { return v > 0 ? B(v - 1) : 0; }\n' >"$src/a.cpp"
printf 'int C(int);\nint B(int v) { return C(v) + 1; }\n' >"$src/b.cpp"
printf '#include "round.h"\nint A(int);\nint C(int v) { return A(Twice(v) - v - 1); }\n' >"$src/c.cpp"
printf '#pragma once\ninline int Twice(int v) { return 2 * v; }\n' >"$src/round.h"

# A command calls the frame's Undo; the one host's Undo calls the command's
# Note back, and a file that names the frame only in a comment and a string.
# The host is a logger too, and its Write and the frame's own Redo (which it
# keeps) call Note as well: neither implements the frame.
printf '#pragma once\nclass Frame\n{\npublic:\n    virtual void Undo() = 0;\n    virtual void Redo();\n\nprotected:\n    ~Frame() = default;\n};\nvoid RunUndo(Frame* f);\nvoid Note();\n' \
  >"$src/frame.h"
printf '#include "frame.h"\nvoid Frame::Redo() { Note(); }\n' >"$src/frame.cpp"
printf '#pragma once\nclass Logger\n{\npublic:\n    virtual ~Logger() = default;\n    virtual void Write();\n};\n' >"$src/logger.h"
printf '#include "logger.h"\nvoid Logger::Write() {}\n' >"$src/logger.cpp"
printf '#include "frame.h"\nstatic int notes;\nvoid RunUndo(Frame* f) { f->Undo(); }\nvoid Note() { ++notes; }\n' >"$src/cmd.cpp"
printf '#pragma once\n#include "frame.h"\n#include "logger.h"\nclass Host : public Frame, public Logger\n{\npublic:\n    void Undo() override;\n    void Write() override;\n};\n' \
  >"$src/host.h"
printf '#include "host.h"\nvoid Noted();\nvoid Host::Undo()\n{\n    Note();\n    Noted();\n}\n' >"$src/host_undo.cpp"
# Named in a comment and a string only: no use of the frame.
printf '// Called after a Frame has undone.\nconst char* kNoteName = "Frame";\nvoid Noted() {}\n' >"$src/note.cpp"
printf '#include "host.h"\nvoid Host::Write() { Note(); }\n' >"$src/host_write.cpp"
printf '#include "host.h"\nvoid RunHost()\n{\n    Host h;\n    RunUndo(&h);\n}\n' >"$src/host.cpp"

# A mixer puts into sinks; each of the three sinks asks the mixer's level.
printf '#pragma once\nclass Sink\n{\npublic:\n    virtual ~Sink() = default;\n    virtual void Put(int v) = 0;\n};\nvoid Mix(Sink* s);\nint Level();\n' \
  >"$src/sink.h"
printf '#include "sink.h"\nvoid Mix(Sink* s) { s->Put(Level()); }\nint Level() { return 1; }\n' >"$src/mixer.cpp"
for side in left right centre; do
  class=${side^}
  printf '#include "sink.h"\nclass %s : public Sink\n{\npublic:\n    void Put(int v) override;\n};\nvoid %s::Put(int v) { (void)(Level() + v); }\nvoid Use%s()\n{\n    %s s;\n    Mix(&s);\n}\n' \
    "$class" "$class" "$class" "$class" >"$src/$side.cpp"
done
# The shell's Show is written in its header and forwards to ShowPanel,
# whose file draws through the panel's user.
printf '#pragma once\nclass Panel\n{\npublic:\n    virtual void Show() = 0;\n\nprotected:\n    ~Panel() = default;\n};\nvoid Present(Panel* p);\nvoid Draw();\n' \
  >"$src/panel.h"
printf '#include "panel.h"\nstatic int drawn;\nvoid Present(Panel* p) { p->Show(); }\nvoid Draw() { ++drawn; }\n' >"$src/panel_user.cpp"
printf '#pragma once\n#include "panel.h"\nvoid ShowPanel();\nclass Shell : public Panel\n{\npublic:\n    virtual ~Shell() = default;\n    void Show() override { ShowPanel(); }\n    virtual void Hide();\n};\n' \
  >"$src/shell.h"
printf '#include "shell.h"\nvoid Shell::Hide() {}\nvoid RunShell()\n{\n    Shell s;\n    Present(&s);\n}\n' >"$src/shell.cpp"
printf '#include "panel.h"\nvoid ShowPanel() { Draw(); }\n' >"$src/shell_show.cpp"
# The bin's Drop calls the tray's user back; the shelf's is its file's own.
printf '#pragma once\nclass Tray\n{\npublic:\n    virtual ~Tray() = default;\n    virtual void Drop(int v) = 0;\n};\nvoid UseTray(Tray* t);\nvoid Dropped();\n' \
  >"$src/tray.h"
printf '#include "tray.h"\nstatic int dropped;\nvoid UseTray(Tray* t) { t->Drop(1); }\nvoid Dropped() { ++dropped; }\n' >"$src/tray_user.cpp"
printf '#include "tray.h"\nclass Bin : public Tray\n{\npublic:\n    void Drop(int) override;\n};\nvoid Bin::Drop(int) { Dropped(); }\nvoid RunBin()\n{\n    Bin b;\n    UseTray(&b);\n}\n' \
  >"$src/bin.cpp"
printf '#include "tray.h"\nnamespace {\nclass Shelf : public Tray\n{\npublic:\n    void Drop(int v) override { kept = v; }\n    int kept = 0;\n};\n}\nvoid RunShelf()\n{\n    Shelf s;\n    UseTray(&s);\n}\n' \
  >"$src/shelf.cpp"
printf 'int A(int);\nvoid RunShell();\nvoid RunHost();\nvoid UseLeft();\nvoid UseRight();\nvoid UseCentre();\nvoid RunBin();\nvoid RunShelf();\nint main()\n{\n    RunBin();\n    RunShelf();\n    RunShell();\n    RunHost();\n    UseLeft();\n    UseRight();\n    UseCentre();\n    return A(2);\n}\n' \
  >"$src/main.cpp"

cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/build" >/dev/null

# Each case: the interface rule, then the output expected.
cases=(
  "one|largest circle: 3 files
  a.cpp
  b.cpp
  c.cpp
next circles: 2, 2"
  "none|largest circle: 3 files
  a.cpp
  b.cpp
  c.cpp
next circles: none"
  "all|largest circle: 4 files
  centre.cpp
  left.cpp
  mixer.cpp
  right.cpp
next circles: 3, 3, 2, 2"
)
for case in "${cases[@]}"; do
  rule=${case%%|*}
  expected=${case#*|}
  out=$(python3 "$checkout/scripts/circle-measure.py" "$work/build" --target prog --interfaces "$rule")
  if [[ "$out" != "$expected" ]]; then
    printf 'with --interfaces %s the measure printed:\n%s\nexpected:\n%s\n' "$rule" "$out" "$expected" >&2
    exit 1
  fi
done
# The interface circle itself: the command and the host's Undo, not the
# headers that declare the interface and the class deriving from it.
python3 -B - "$work/build" "$checkout" <<'PY'
import runpy, sys
measure = runpy.run_path(sys.argv[2] + "/scripts/circle-measure.py")["measure"]
circles = [sorted(c) for c in measure(sys.argv[1], "prog", "one")]
for wanted in (["cmd.cpp", "host_undo.cpp"], ["panel_user.cpp", "shell_show.cpp"]):
    if wanted not in circles[1:]:
        sys.exit(f"the circles are {circles}, expected one of {wanted}")
PY
