// "Automatic Gain Control (Advanced)..." in the real program, reached as a
// person reaches it (Edit > Cleanup, XTest clicks on the rows tesseract
// reads): its "Auto Gain Control" dialog maps; OK levels a sox-made file of
// a quiet and a loud half, which the save shows (read back by sox); Undo and
// a second save give the source back sample for sample; Cancel leaves the
// failure record in the settings file (read by Python's plistlib).

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "tests/app/main_window_on_display_helper.h"
#include "tests/app/ready_for_input_helper.h"

#include <X11/keysym.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using onscreen::TopWindow;
using onscreen::Word;

class AutoGainAdvancedGui : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!onscreen::XDisplay())
            GTEST_SKIP() << "no X display";
        std::string why;
        ASSERT_TRUE(session.Prepare(&why)) << why;
        // 3 s of 1 kHz at -30 dBFS, then 3 s at -10 dBFS, mono.
        const std::string quiet = session.folder.File("quiet.wav"), loud = session.folder.File("loud.wav");
        ASSERT_TRUE(RunMediaTool(
            {"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", quiet, "synth", "3", "sine", "1000", "gain", "-30"}));
        ASSERT_TRUE(RunMediaTool(
            {"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", loud, "synth", "3", "sine", "1000", "gain", "-10"}));
        ASSERT_TRUE(RunMediaTool({"sox", quiet, loud, session.song}));
        original = SoxSamples16(session.song);
        ASSERT_EQ(original.size(), size_t(6 * 44100));
        ASSERT_TRUE(session.Start(&why)) << why;
    }

    // A press on the row of the open menu whose words hold text; the window
    // it opens (a submenu or a dialog) is returned.
    bool PressRow(const TopWindow& menu, const std::string& text, TopWindow* opened, int guardMs)
    {
        Word row;
        if (!session.AwaitWord(text, menu.x, menu.y, menu.width, menu.height, &row, 5000))
            return false;
        const std::set<unsigned long> before = onscreen::MainWindowSession::WindowIds();
        session.input.Click(row.CentreX(), row.CentreY());
        return onscreen::MainWindowSession::AwaitNewWindow(before, guardMs, opened);
    }

    // Edit > Cleanup > "Automatic Gain Control (Advanced)...": the dialog.
    bool OpenDialog(TopWindow* dialog)
    {
        const TopWindow& main = session.main;
        // The menu bar's "Edit", on the line of "File" under the window's
        // title bar (the tab row below has an "Edit" too).
        Word file;
        if (!session.AwaitWord("File", main.x, main.y, std::min(main.width, 600), 110, &file))
            return false;
        Word edit;
        if (!session.AwaitWord("Edit", file.x, file.y - 4, 300, file.height + 8, &edit))
            return false;
        const std::set<unsigned long> before = onscreen::MainWindowSession::WindowIds();
        session.input.Click(edit.CentreX(), edit.CentreY());
        TopWindow menu, cleanup, ignored;
        if (!onscreen::MainWindowSession::AwaitNewWindow(before, 2000, &menu) ||
            !PressRow(menu, "Cleanup", &cleanup, 3000))
            return false;
        // Tesseract reads the row "Automatic Gain Control (Advanced)...".
        PressRow(cleanup, "(Advanced", &ignored, 10000);
        return onscreen::Within(10000, [&] { return session.program->FindWindow("Auto Gain Control", dialog); });
    }

    bool PressButton(TopWindow dialog, const std::string& name)
    {
        if (!onscreen::AwaitSettled(dialog))
            return false;
        Word button;
        if (!session.AwaitWord(name, dialog.x, dialog.y, dialog.width, dialog.height, &button, 10000))
            return false;
        session.input.Click(button.CentreX(), button.CentreY());
        return onscreen::MainWindowSession::AwaitGone(dialog.id, 60000);
    }

    // Ctrl+S, answering the save's windows, until the file on disk changed.
    bool Save() { return session.SaveByKey(session.song, "*song"); }

    // A value of the program's settings file, read by Python's plistlib.
    std::string StoredSetting(const std::string& key)
    {
        std::string out;
        const std::string file = session.root + "/config/com.orvosoftware.klangor.plist";
        RunMediaTool({"python3", "-c",
                      "import plistlib,sys\nwith open(sys.argv[1],'rb') as f: print(plistlib.load(f).get(sys.argv[2],''),"
                      "end='')",
                      file, key},
                     &out);
        return out;
    }

    onscreen::MainWindowSession session;
    std::vector<int16_t> original;
};

TEST_F(AutoGainAdvancedGui, OkLevelsTheSelectionAsOneUndoStepAndCancelRecordsTheFailure)
{
    onscreen::Focus(session.main);
    session.input.Tap(XK_a, true);
    TopWindow dialog;
    const bool opened = OpenDialog(&dialog);
    session.Snap("auto_gain_dialog");
    ASSERT_TRUE(opened) << "no \"Auto Gain Control\" window";
    ASSERT_TRUE(PressButton(dialog, "OK")) << "OK left the dialog";
    ASSERT_TRUE(onscreen::Within(60000, [&] { return session.Others().empty(); })) << "the run did not end";
    ASSERT_TRUE(Save()) << "the levelled file was not saved; " << onscreen::SaveGuardEvidence("levelled_not_saved")
                        << "; last failure " << StoredSetting("UsageStats/LastFailed") << " "
                        << StoredSetting("UsageStats/LastFailedReason");
    const std::vector<int16_t> levelled = SoxSamples16(session.song);
    ASSERT_EQ(levelled.size(), original.size());
    double sum = 0;
    for (size_t i = 0; i < levelled.size(); ++i) {
        const double d = (double(levelled[i]) - original[i]) / 32768.0;
        sum += d * d;
    }
    EXPECT_GE(std::sqrt(sum / double(levelled.size())), 0.01) << "the saved samples barely changed";

    onscreen::Focus(session.main);
    session.input.Tap(XK_z, true);
    ASSERT_TRUE(Save()) << "the undone file was not saved; " << onscreen::SaveGuardEvidence("undone_not_saved");
    const std::vector<int16_t> undone = SoxSamples16(session.song);
    ASSERT_EQ(undone.size(), original.size());
    size_t differing = 0;
    for (size_t i = 0; i < undone.size(); ++i)
        differing += undone[i] != original[i];
    EXPECT_EQ(differing, 0u) << "one Undo did not give the source back";

    TopWindow again;
    ASSERT_TRUE(OpenDialog(&again)) << "no \"Auto Gain Control\" window the second time";
    ASSERT_TRUE(PressButton(again, "Cancel")) << "Cancel left the dialog";
    // The settings file is rewritten as the program stores a value.
    EXPECT_TRUE(onscreen::Within(10000, [&] { return StoredSetting("UsageStats/LastFailed") == "AGCParam"; }))
        << "\"LastFailed\" is \"" << StoredSetting("UsageStats/LastFailed") << "\"";
    EXPECT_EQ(StoredSetting("UsageStats/LastFailedReason"), "Cancelled");
}

} // namespace
