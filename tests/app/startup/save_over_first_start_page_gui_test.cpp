// A new user's `klangor a.wav -saveas b.opus -exit`: the save asks for the
// format's settings while the first-start page covers the main window. The
// settings window must come up in front of the page, take a real click on
// its Save button, and the program must then write the file and end.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "tests/app/program_on_display_helper.h"
#include "tests/app/startup/save_format_table_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"

#include <sys/stat.h>

#include <string>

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
    bool answered = false;
    auto answeredAt = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point firstRead{};
    // Guards against a window left waiting, not a measure of speed.
    const bool ended = onscreen::Within(60000, [&] {
        if (program.Exited())
            return true;
        onscreen::TopWindow settings;
        // A click that landed while the window still settled is given again.
        if (answered && std::chrono::steady_clock::now() - answeredAt > std::chrono::seconds(5))
            answered = false;
        if (answered || !program.FindWindow("Opus Encoder Options", &settings))
            return false;
        // A first-start page that comes up late must not come in front of it.
        if (firstRead == std::chrono::steady_clock::time_point{})
            std::this_thread::sleep_for(std::chrono::milliseconds(1500)); // fixed wait: no page comes in front
        EXPECT_TRUE(program.FindWindow("Opus Encoder Options", &settings));
        const std::vector<onscreen::TopWindow> windows = program.Windows();
        EXPECT_FALSE(windows.empty());
        EXPECT_EQ(windows.empty() ? std::string() : windows.back().name, "Opus Encoder Options")
            << "another window of the program is in front of the settings window";
        onscreen::Shot shot;
        shot.Save(testfonts::SnapshotPath("save_over_first_start_page.png"));
        // The reading of a window still drawing can miss a word: read again
        // for a while before calling the button absent.
        const std::vector<onscreen::Word> words =
            onscreen::ReadWords(shot, settings.x, settings.y, settings.width, settings.height, folder.File(""));
        const onscreen::Word* save = onscreen::FindWord(words, "Save");
        if (firstRead == std::chrono::steady_clock::time_point{})
            firstRead = std::chrono::steady_clock::now();
        if (!save) {
            if (std::chrono::steady_clock::now() - firstRead < std::chrono::seconds(10))
                return false;
            ADD_FAILURE() << "no Save button on the screen where the settings window is";
            return true;
        }
        input.Click(save->CentreX(), save->CentreY());
        answered = true;
        answeredAt = std::chrono::steady_clock::now();
        return false;
    });
    EXPECT_TRUE(ended) << "the program did not end";
    ASSERT_TRUE(program.Exited());
    EXPECT_EQ(program.ExitCode(), 0);
    EXPECT_EQ(ProbeAudioStream(target), "opus,48000,2");
}

} // namespace
