// The real program started again and again on one fresh settings folder, as
// a new user starts it, each start ended by the user's quit (Ctrl+Q): the help
// overlay shows its picture and its button on the first three starts and on
// no later one, and on every start after the first the first press on File
// opens the File menu, with nothing unseen lying over the main window.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "tests/app/main_window_on_display_helper.h"

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>

namespace {

using onscreen::TopWindow;
using onscreen::Word;

// The program's window, other than the main one, that covers at least half
// of it: the overlay (menus and tool tips carry no pid and are small).
bool FindCover(onscreen::MainWindowSession& session, TopWindow* out)
{
    for (const TopWindow& w : session.Others())
        if (w.width >= session.main.width / 2 && w.height >= session.main.height / 2) {
            *out = w;
            return true;
        }
    return false;
}

// Whether X would hand windows under the pointer to their owner without a
// window manager's say: menus and tool tips are override-redirect.
bool OverrideRedirect(unsigned long id)
{
    Display* display = onscreen::XDisplay();
    auto attributes = onscreen::X11<int (*)(Display*, ::Window, XWindowAttributes*)>("XGetWindowAttributes");
    XWindowAttributes a{};
    gdk_x11_display_error_trap_push(gdk_display_get_default());
    const bool ok = display && attributes && attributes(display, id, &a);
    gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
    return ok && a.override_redirect;
}

// The windows stacked above the main window that a person did not open:
// any but menus and tool tips (no dialog is opened here).
std::string WindowsAboveMain(const TopWindow& main)
{
    std::string found;
    bool above = false;
    for (const TopWindow& w : onscreen::TopWindows()) {
        if (w.id == main.id) {
            above = true;
            continue;
        }
        if (!above || w.width <= 1 || w.height <= 1 || w.x + w.width <= 0 || w.y + w.height <= 0)
            continue;
        if (!OverrideRedirect(w.id))
            found += " \"" + w.name + "\" " + std::to_string(w.width) + "x" + std::to_string(w.height) + "+" +
                     std::to_string(w.x) + "+" + std::to_string(w.y);
    }
    return found;
}

// The overlay as a person sees it: the red "Click to Get Started" button in
// its middle and the softened picture of the window around it.
void ExpectOverlayDrawn(onscreen::MainWindowSession& session, TopWindow overlay, const std::string& snap)
{
    ASSERT_TRUE(onscreen::AwaitSettled(overlay, 15000)) << "the overlay never settled on a picture";
    // The words are read on the button's red face alone (found by its colour
    // in the middle third), where the wave behind it cannot confuse tesseract.
    // The button may be drawn after the softened picture: looked for until it is there.
    int left = 0, top = 0, right = 0, bottom = 0;
    onscreen::Within(30000, [&] {
        left = overlay.x + overlay.width, top = overlay.y + overlay.height, right = overlay.x, bottom = overlay.y;
        onscreen::Shot face;
        for (int y = overlay.y + overlay.height / 3; y < overlay.y + overlay.height * 2 / 3; y += 2)
            for (int x = overlay.x + overlay.width / 4; x < overlay.x + overlay.width * 3 / 4; x += 2) {
                const auto p = face.At(x, y);
                if (std::abs(p[0] - 197) + std::abs(p[1] - 41) + std::abs(p[2] - 46) < 30)
                    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                    bottom = std::max(bottom, y);
            }
        return right > left && bottom > top;
    });
    Word started;
    const bool worded = right > left && bottom > top &&
                        session.AwaitWord("Started", left, top, right - left + 1, bottom - top + 1, &started, 30000);
    session.Snap(snap);
    EXPECT_TRUE(worded) << "no \"Click to Get Started\" on the overlay"
                        << (right > left && bottom > top ? "" : " (no red button face found)");
    onscreen::Shot shot;
    // The button's face, RGB(197, 41, 46), around the words; and a picture,
    // not one colour, in the overlay's upper quarter, away from the button.
    int red = 0, probed = 0;
    for (int y = overlay.y + overlay.height / 3; y < overlay.y + overlay.height * 2 / 3; y += 4)
        for (int x = overlay.x + overlay.width / 3; x < overlay.x + overlay.width * 2 / 3; x += 4) {
            const auto p = shot.At(x, y);
            red += std::abs(p[0] - 197) + std::abs(p[1] - 41) + std::abs(p[2] - 46) < 30 ? 1 : 0;
            ++probed;
        }
    EXPECT_GT(red, probed / 50) << "no red button on the overlay";
    std::set<int> colours;
    for (int y = overlay.y + 8; y < overlay.y + overlay.height / 4; y += 5)
        for (int x = overlay.x + 8; x < overlay.x + overlay.width - 8; x += 5) {
            const auto p = shot.At(x, y);
            colours.insert((p[0] / 8) << 10 | (p[1] / 8) << 5 | (p[2] / 8));
        }
    EXPECT_GE(colours.size(), 8u) << "the overlay shows no picture above its button";
}

// One press on the menu bar's "File": its menu maps within 2 s.
void ExpectFileMenuAtFirstPress(onscreen::MainWindowSession& session, const std::string& snap)
{
    const TopWindow& main = session.main;
    Word file;
    // The menu bar lies under the window's own title bar; "File" is its word alone.
    ASSERT_TRUE(session.AwaitWord("File", main.x, main.y, std::min(main.width, 600), 110, &file, 20000))
        << "no \"File\" in the menu bar";
    const std::set<unsigned long> before = onscreen::MainWindowSession::WindowIds();
    session.input.Click(file.CentreX(), file.CentreY());
    TopWindow menu;
    const bool mapped = onscreen::MainWindowSession::AwaitNewWindow(before, 2000, &menu);
    session.Snap(snap);
    ASSERT_TRUE(mapped) << "the first press on File opened nothing";
    EXPECT_TRUE(OverrideRedirect(menu.id)) << "what mapped is not a menu: \"" << menu.name << "\"";
    EXPECT_GE(menu.y, file.y) << "the File menu is not under the menu bar";
    Word row;
    EXPECT_TRUE(session.AwaitWord("Open", menu.x, menu.y, menu.width, menu.height, &row, 5000))
        << "no \"Open File...\" row in the File menu";
    session.input.Tap(XK_Escape);
    EXPECT_TRUE(onscreen::MainWindowSession::AwaitGone(menu.id, 3000)) << "Escape left the File menu";
}

// The user's quit, with the keyboard in the main window.
void Quit(onscreen::MainWindowSession& session)
{
    onscreen::Focus(session.main);
    session.input.Tap(XK_q, true);
    ASSERT_TRUE(onscreen::Within(30000, [&] { return session.program->Exited(); })) << "Ctrl+Q did not quit";
    EXPECT_EQ(session.program->ExitCode(), 0);
}

bool Launch(onscreen::MainWindowSession& session, std::string* why)
{
    session.program = std::make_unique<onscreen::Program>(std::vector<std::string>{session.song});
    if (session.program->Pid() <= 0)
        return *why = "no program", false;
    if (!onscreen::Within(30000, [&] { return session.FindMain(); }))
        return *why = "no main window", false;
    return true;
}

TEST(FirstStartsGui, TheOverlayShowsOnTheFirstThreeStartsAndFileOpensAtTheFirstPressAfterTheFirst)
{
    onscreen::MainWindowSession session;
    std::string why;
    if (!onscreen::XDisplay())
        GTEST_SKIP() << "no X display";
    ASSERT_TRUE(session.Prepare(&why)) << why;
    // How long the overlay took to come on the starts that have one; a later
    // start is watched twice that long (at least 5 s) for one that should not.
    std::chrono::milliseconds slowest{0};
    for (int start = 1; start <= 5; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        const std::string name = "first_starts_" + std::to_string(start);
        ASSERT_TRUE(Launch(session, &why)) << why;
        const auto mapped = std::chrono::steady_clock::now();
        TopWindow overlay;
        if (start <= 3) {
            const bool shown = onscreen::Within(30000, [&] { return FindCover(session, &overlay); });
            if (!shown)
                session.Snap(name + "_no_overlay");
            ASSERT_TRUE(shown) << "no help overlay";
            slowest = std::max(slowest, std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now() - mapped));
            ExpectOverlayDrawn(session, overlay, name + "_overlay");
        } else {
            const TopWindow& main = session.main;
            Word title;
            ASSERT_TRUE(session.AwaitWord("song.wav", main.x, main.y, main.width, 250, &title)) << "no file tab";
            const int guard = int(std::max<long long>(5000, 2 * slowest.count()));
            const bool covered = onscreen::Within(guard, [&] { return FindCover(session, &overlay); });
            if (covered)
                session.Snap(name + "_overlay");
            EXPECT_FALSE(covered) << "a help overlay " << overlay.width << "x" << overlay.height
                                  << " on a start after the third";
            EXPECT_EQ(WindowsAboveMain(main), "") << "windows over the main window that nobody opened";
        }
        if (start >= 2)
            ExpectFileMenuAtFirstPress(session, name + "_file_menu");
        Quit(session);
        if (HasFatalFailure())
            return;
    }
}

// Started with a file on settings of earlier runs (past the overlay's starts),
// three times: as soon as the main window shows the file, one press on File
// opens its menu, and nothing lies over the main window meanwhile.
TEST(FirstStartsGui, StartedWithAFileTheFirstPressOnFileOpensItsMenuEveryTime)
{
    onscreen::MainWindowSession session;
    std::string why;
    if (!onscreen::XDisplay())
        GTEST_SKIP() << "no X display";
    ASSERT_TRUE(session.Prepare(&why)) << why;
    // Earlier runs: three starts a person ended, past the overlay.
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE("earlier run " + std::to_string(start));
        ASSERT_TRUE(Launch(session, &why)) << why;
        TopWindow overlay;
        ASSERT_TRUE(onscreen::Within(30000, [&] { return FindCover(session, &overlay); })) << "no overlay";
        Quit(session);
        if (HasFatalFailure())
            return;
    }
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        ASSERT_TRUE(Launch(session, &why)) << why;
        const TopWindow& main = session.main;
        Word title;
        ASSERT_TRUE(session.AwaitWord("song.wav", main.x, main.y, main.width, 250, &title)) << "no file tab";
        EXPECT_EQ(WindowsAboveMain(main), "") << "windows over the main window that nobody opened";
        ExpectFileMenuAtFirstPress(session, "started_with_file_" + std::to_string(start));
        EXPECT_EQ(WindowsAboveMain(main), "") << "windows over the main window after the menu went";
        Quit(session);
        if (HasFatalFailure())
            return;
    }
}

} // namespace
