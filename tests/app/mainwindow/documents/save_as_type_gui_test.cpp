// Save As in the real program, as a new user meets it: a WAV, an AIFF, a
// FLAC and an Ogg Vorbis document, each made by sox and opened with fresh
// settings, open "Save Audio File As" on their own type. Driven by XTest;
// the panel's type pop-up is read on screen by tesseract.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "tests/app/main_window_on_display_helper.h"

#include <X11/keysym.h>

#include <string>
#include <vector>

namespace {

using onscreen::TopWindow;

class SaveAsTypeGui : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!onscreen::XDisplay())
            GTEST_SKIP() << "no X display";
    }
};

TEST_F(SaveAsTypeGui, EachDocumentOpensThePanelOnItsOwnType)
{
    const struct
    {
        const char* file;               // made by sox, the format by its extension
        std::vector<std::string> shown; // the words of the type's line
    } cases[] = {
        {"tone.wav", {"Wave", "(*.wav)"}},
        {"tone.aif", {"Apple", "AIFF"}},
        {"tone.flac", {"FLAC", "(*.flac)"}},
        {"tone.ogg", {"Vorbis", "(*.ogg)"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        onscreen::MainWindowSession session; // fresh settings
        std::string why;
        ASSERT_TRUE(session.Prepare(&why)) << why;
        session.snapPrefix = "save_as_type_" + std::to_string(++n) + "_";
        const std::string source = session.folder.File(c.file);
        ASSERT_TRUE(RunMediaTool({"sox", "-R", "-n", "-r", "44100", "-c", "2", source, "synth", "3", "sine",
                                  "300:2000", "gain", "-6"}));
        ASSERT_TRUE(session.StartOn(source, &why)) << why;

        onscreen::Focus(session.main);
        session.input.Tap(XK_s, true, true);
        TopWindow panel;
        ASSERT_TRUE(onscreen::Within(30000, [&] {
            for (const TopWindow& w : session.Others())
                if (w.name == "Save Audio File As") {
                    panel = w;
                    return true;
                }
            return false;
        })) << "no Save As panel";
        ASSERT_TRUE(onscreen::AwaitSettled(panel, 20000)) << "the panel did not settle";
        std::string seen;
        const bool shown = session.AwaitLine(c.shown, panel, 45000, &seen);
        session.Snap(session.snapPrefix + "panel");
        EXPECT_TRUE(shown) << "the type line was not read; read: " << seen;
    }
}

} // namespace
