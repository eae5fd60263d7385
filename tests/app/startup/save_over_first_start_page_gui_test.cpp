// A new user's `klangor a.wav -saveas b.opus -exit`: the save asks for the
// format's settings while the first-start page covers the main window. The
// settings window must come up in front of the page, take a real click on
// its Save button, and the program must then write the file and end.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "tests/app/program_on_display_helper.h"
#include "tests/app/ready_for_input_helper.h"
#include "tests/app/startup/save_format_table_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(SaveOverFirstStartPageGui, TheFormatSettingsWindowComesInFrontAndTheProgramEnds)
{
    if (!onscreen::XDisplay())
        GTEST_SKIP() << "no X display";
    xtest::Input input;
    ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    MediaTestFolder folder;
    const std::string root = folder.File("user"), source = folder.File("a.wav"), target = folder.File("b.opus");
    ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
    ASSERT_TRUE(RunMediaTool({"sox", "-n", "-r", "48000", "-c", "2", "-b", "16", source, "synth", "1", "sine", "440",
                              "gain", "-6"}));
    savetable::UseNewUserFolders(root);

    onscreen::Program program({source, "-saveas", target, "-exit"});
    ASSERT_GT(program.Pid(), 0);
    onscreen::TopWindow settings;
    // Guards against a window left waiting, not a measure of speed.
    ASSERT_TRUE(onscreen::Within(60000, [&] {
        return program.Exited() || program.FindWindow("Opus Encoder Options", &settings);
    })) << "no settings window; " << onscreen::SaveGuardEvidence("save_over_first_start_page_no_settings");
    bool ended = program.Exited();
    if (!ended) {
        // A first-start page that comes up late must not come in front of it.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500)); // fixed wait: no page comes in front
        ASSERT_TRUE(onscreen::AwaitSettled(settings, 20000))
            << "the settings window did not settle; " << onscreen::SaveGuardEvidence("save_over_first_start_page_unsettled");
        const std::vector<onscreen::TopWindow> windows = program.Windows();
        EXPECT_FALSE(windows.empty());
        EXPECT_EQ(windows.empty() ? std::string() : windows.back().name, "Opus Encoder Options")
            << "another window of the program is in front of the settings window";
        {
            onscreen::Shot shot;
            shot.Save(testfonts::SnapshotPath("save_over_first_start_page.png"));
        }
        // The reading of a window still drawing can miss a word: read again
        // for a while before calling the button absent.
        std::vector<onscreen::Word> words;
        const onscreen::Word* save = nullptr;
        onscreen::Within(10000, [&] {
            const onscreen::TopWindow at = onscreen::Now(settings);
            onscreen::Shot shot;
            words = onscreen::ReadWords(shot, at.x, at.y, at.width, at.height, folder.File(""));
            save = onscreen::FindWord(words, "Save");
            return save != nullptr;
        });
        ASSERT_NE(save, nullptr) << "no Save button on the screen where the settings window is; "
                                 << onscreen::SaveGuardEvidence("save_over_first_start_page_no_save");
        const int x = save->CentreX(), y = save->CentreY();
        ASSERT_TRUE(onscreen::AwaitReadyForInput(input, settings, x, y))
            << "the settings window is not under the pointer with the focus; "
            << onscreen::SaveGuardEvidence("save_over_first_start_page_not_ready");
        // One click: the window is there, in front and has the keyboard.
        input.Click(x, y);
        ended = onscreen::Within(60000, [&] { return program.Exited(); });
        if (!ended)
            ADD_FAILURE() << "the click on Save did not end the program; "
                          << onscreen::SaveGuardEvidence("save_over_first_start_page_still_running");
    }
    EXPECT_TRUE(ended) << "the program did not end";
    ASSERT_TRUE(program.Exited());
    EXPECT_EQ(program.ExitCode(), 0);
    EXPECT_EQ(ProbeAudioStream(target), "opus,48000,2");
}

} // namespace
