// A macro key made in the real program's settings window as a person makes
// one (XTest clicks and keys, rows and buttons found by tesseract): Settings
// > Keys > "Add...", a key combination pressed, then "Select All" and
// "Delete" each picked from the command list its "Add..." opens; once the
// settings are confirmed, the key in the main window runs both, so the
// whole file is gone from the status bar's length.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "tests/app/main_window_on_display_helper.h"

#include <X11/keysym.h>

#include <set>
#include <string>
#include <vector>

namespace {

using onscreen::TopWindow;
using onscreen::Word;

class MacroKeysOnScreen : public testing::Test
{
public:
    void SetUp() override
    {
        if (!onscreen::XDisplay())
            GTEST_SKIP() << "no X display";
        std::string why;
        ASSERT_TRUE(session.Prepare(&why)) << why;
    }

    // The program's window named `name`, drawn and still.
    bool AwaitWindow(const std::string& name, TopWindow* out, int guardMs = 20000)
    {
        return onscreen::Within(guardMs, [&] {
            for (TopWindow w : session.Others())
                if (w.name == name && onscreen::AwaitSettled(w)) {
                    *out = w;
                    return true;
                }
            return false;
        });
    }

    // The lowest word of the window that is `text` itself (buttons sit
    // below the titles that may hold the same word); the dots of "Add..."
    // are read in more than one way.
    bool AwaitButton(const TopWindow& w, const std::string& text, Word* out)
    {
        const std::string stem = text.substr(0, text.find('.'));
        return onscreen::Within(15000, [&] {
            const TopWindow at = onscreen::Now(w);
            bool found = false;
            for (const Word& word : session.Read(at.x, at.y, at.width, at.height))
                if ((word.text == text ||
                     (stem != text && word.text.rfind(stem, 0) == 0 &&
                      word.text.find_first_not_of(".,:;\u2026", stem.size()) == std::string::npos)) &&
                    (!found || word.y > out->y)) {
                    *out = word;
                    found = true;
                }
            return found;
        });
    }

    static std::string Pixels(int x, int y, int width, int height)
    {
        onscreen::Shot shot;
        std::string p;
        for (int row = y; row < y + height; ++row)
            for (int col = x; col < x + width; ++col) {
                const auto c = shot.At(col, row);
                p.append({char(c[0]), char(c[1]), char(c[2])});
            }
        return p;
    }

    // The row of the picker's list whose line reads exactly `words`, the
    // list scrolled down a notch at a time until it shows; then a click on it
    // and the picker's OK.
    bool PickCommand(const TopWindow& picker, const std::vector<std::string>& words)
    {
        // The list: under the prompt, above the buttons.
        const int x = picker.x + 10, y = picker.y + 40, width = picker.width - 20,
                  height = picker.height - 100;
        Word row;
        bool found = false;
        for (int notch = 0; notch < 200 && !found; ++notch) {
            const std::vector<Word> read = session.Read(x, y, width, height);
            for (const Word& first : read) {
                if (first.text != words[0])
                    continue;
                std::vector<std::string> line;
                for (const Word& w : read)
                    if (w.line == first.line)
                        line.push_back(w.text);
                if (line == words) {
                    row = first;
                    found = true;
                    break;
                }
            }
            if (found)
                break;
            // A notch down; the list's end is where a notch moves nothing.
            const std::string before = Pixels(x, y, width, height);
            session.input.Click(x + width / 2, y + height / 2, 5);
            if (!onscreen::Within(3000, [&] { return Pixels(x, y, width, height) != before; }))
                break;
        }
        if (!found)
            return ADD_FAILURE() << "no row \"" << words[0] << "\" in the command list", false;
        session.input.Click(row.CentreX(), row.CentreY());
        Word ok;
        if (!AwaitButton(picker, "OK", &ok))
            return ADD_FAILURE() << "no OK in the command list", false;
        session.input.Click(ok.CentreX(), ok.CentreY());
        return onscreen::MainWindowSession::AwaitGone(picker.id, 10000);
    }

    onscreen::MainWindowSession session;
};

TEST_F(MacroKeysOnScreen, AKeyMadeFromPickedCommandsRunsThemInTheMainWindow)
{
    std::string why;
    ASSERT_TRUE(session.Start(&why)) << why;
    ASSERT_EQ(session.StatusTime("File"), 10000) << "the song is not 10 s long on the status bar";

    ASSERT_TRUE(session.PressHomeButton("Settings", &why)) << why;
    TopWindow settings;
    ASSERT_TRUE(AwaitWindow("Klangor Settings", &settings)) << "no settings window";
    // "Keys", the last tab, lies past the row's right end: the row's arrow
    // there scrolls it in.
    Word keys;
    const bool keysShown = onscreen::Within(30000, [&] {
        const std::vector<Word> row = session.Read(settings.x, settings.y, settings.width, 60);
        for (const Word& w : row)
            if (w.text == "Keys") {
                keys = w;
                return true;
            }
        const Word* general = onscreen::FindWord(row, "Audio");
        session.input.Click(settings.x + settings.width - 28, general ? general->CentreY() : settings.y + 12);
        return false;
    });
    session.Snap("macro_keys_tabs");
    ASSERT_TRUE(keysShown) << "no Keys tab";
    session.input.Click(keys.CentreX(), keys.CentreY());
    ASSERT_TRUE(session.AwaitWord("Macros", settings.x, settings.y, settings.width, 120, &keys))
        << "the Keys page did not show";

    // "Add...", then the key combination.
    Word add;
    const bool page = AwaitButton(settings, "Add...", &add);
    session.Snap("macro_keys_page");
    ASSERT_TRUE(page) << "no Add... on the Keys page";
    session.input.Click(add.CentreX(), add.CentreY());
    TopWindow press, macro, picker;
    ASSERT_TRUE(AwaitWindow("Press Key", &press)) << "no key question";
    ASSERT_TRUE(onscreen::AwaitReadyForInput(session.input, press, press.x + press.width / 2, press.y + 12));
    session.input.Tap(XK_F12, true, true);
    ASSERT_TRUE(AwaitWindow("Select Keys/Macros", &macro)) << "the key was not taken";
    session.Snap("macro_keys_key");
    std::string seen;

    // Each command by the dialog's own "Add..." and the list it opens.
    for (const std::vector<std::string>& command :
         std::vector<std::vector<std::string>>{{"Select", "All"}, {"Delete"}}) {
        SCOPED_TRACE(command[0]);
        ASSERT_TRUE(AwaitButton(macro, "Add...", &add)) << "no Add... in the macro dialog";
        session.input.Click(add.CentreX(), add.CentreY());
        ASSERT_TRUE(AwaitWindow("Add Commands", &picker)) << "no command list";
        ASSERT_TRUE(PickCommand(picker, command));
    }
    // The dialog's list holds both, in the order picked.
    const bool listed = onscreen::Within(15000, [&] {
        const std::vector<Word> words =
            session.Read(macro.x, macro.y + macro.height / 3, macro.width * 2 / 3, macro.height / 2);
        const Word* select = onscreen::FindWord(words, "Select");
        const Word* del = nullptr;
        seen.clear();
        for (const Word& w : words) {
            seen += w.text + " ";
            if (w.text == "Delete")
                del = &w;
        }
        return select && del && del->y > select->y;
    });
    session.Snap("macro_keys_commands");
    ASSERT_TRUE(listed) << "the macro's list reads: " << seen;
    Word ok;
    ASSERT_TRUE(AwaitButton(macro, "OK", &ok));
    session.input.Click(ok.CentreX(), ok.CentreY());
    ASSERT_TRUE(onscreen::MainWindowSession::AwaitGone(macro.id, 10000)) << "the macro dialog stayed";
    ASSERT_TRUE(AwaitButton(settings, "OK", &ok));
    // The settings window has the keyboard and pointer back from the macro
    // dialog before its OK is pressed: a click before that is lost.
    ASSERT_TRUE(onscreen::AwaitReadyForInput(session.input, settings, ok.CentreX(), ok.CentreY()));
    session.input.Click(ok.CentreX(), ok.CentreY());
    ASSERT_TRUE(onscreen::MainWindowSession::AwaitGone(settings.id, 20000)) << "the settings window stayed";

    // The key in the main window: all of the song selected and deleted.
    ASSERT_TRUE(onscreen::AwaitReadyForInput(session.input, session.main,
                                             session.main.x + session.main.width / 2,
                                             session.main.y + session.main.height - 8));
    session.input.Tap(XK_F12, true, true);
    const bool emptied = onscreen::Within(20000, [&] { return session.StatusTime("File") == 0; });
    session.Snap("macro_keys_run");
    EXPECT_TRUE(emptied) << "the file is " << session.StatusTime("File") << " ms long after the macro key";
}

} // namespace
