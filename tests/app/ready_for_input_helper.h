#pragma once

// Input sent once to the real program, when it cannot be lost: the target
// window is mapped, the X server has it under the pointer with nothing
// stacked above it there, and it holds the keyboard focus. A guard that runs
// out keeps the screen and the window list for a person to look at.

#include "tests/app/program_on_display_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"

#include <fstream>
#include <string>

namespace onscreen {

// The top-level window (a child of the root) holding the keyboard focus, or
// the focus window itself when it is no such window (none, PointerRoot).
inline unsigned long FocusedTopLevel()
{
    Display* display = XDisplay();
    auto getFocus = X11<int (*)(Display*, ::Window*, int*)>("XGetInputFocus");
    auto queryTree = X11<int (*)(Display*, ::Window, ::Window*, ::Window*, ::Window**, unsigned*)>("XQueryTree");
    auto xfree = X11<int (*)(void*)>("XFree");
    if (!display || !getFocus || !queryTree || !xfree)
        return 0;
    ::Window focus = 0;
    int revert = 0;
    getFocus(display, &focus, &revert);
    if (focus == None || focus == PointerRoot)
        return focus;
    gdk_x11_display_error_trap_push(gdk_display_get_default());
    const ::Window root = DefaultRootWindow(display);
    ::Window at = focus;
    for (int depth = 0; depth < 64 && at != root; ++depth) {
        ::Window rootOut = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!queryTree(display, at, &rootOut, &parent, &children, &count))
            break;
        if (children)
            xfree(children);
        if (parent == root)
            break;
        at = parent;
    }
    gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
    return at;
}

// Waits until `w` is mapped (looked up by id, so it follows the window), the
// pointer is at (x, y) over it with nothing above, and it has the keyboard
// focus, given as a window manager gives it to the window a person picks.
// Then a click at (x, y) or a key sent once is the window's.
inline bool AwaitReadyForInput(xtest::Input& input, TopWindow& w, int x, int y, int guardMs = 20000)
{
    return Within(guardMs, [&] {
        bool mapped = false;
        for (const TopWindow& now : TopWindows())
            if (now.id == w.id) {
                w = now;
                mapped = true;
            }
        if (!mapped)
            return false;
        input.MoveTo(x, y);
        if (!input.WindowUnderPoint(x, y, w.id))
            return false;
        if (FocusedTopLevel() != w.id) {
            Focus(w);
            return false;
        }
        return true;
    });
}

// What a guard that ran out leaves for a person: the screen as
// "<name>.png" and the window list, top last, as "<name>.txt" in the keep
// folder. Answers a line naming both, for the failure's message.
inline std::string SaveGuardEvidence(const std::string& name)
{
    const std::string picture = testfonts::SnapshotPath(name + ".png");
    const std::string list = testfonts::SnapshotPath(name + ".txt");
    Shot shot;
    shot.Save(picture);
    std::ofstream out(list);
    out << "focus " << FocusedTopLevel() << "\n";
    for (const TopWindow& w : TopWindows())
        out << w.id << " pid " << w.pid << " \"" << w.name << "\" " << w.width << "x" << w.height << "+" << w.x
            << "+" << w.y << "\n";
    return "the screen is in " + picture + ", the window list in " + list;
}

} // namespace onscreen
