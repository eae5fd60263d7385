// Joining two mono files into a stereo window (commands 701-745), Batch
// Join's key, and what Save and Save As carry along: the regions of a
// renamed file and an MP3 save's mono channel mode. Files are made by sox
// and compared with what sox itself makes of them.

#include "tests/app/mainwindow/opened_files_fixture.h"

#include "app/startup/save_writers.h"
#include "audio/io/save/save_registry.h"
#include "batch/join_dialog.h"
#include "core/text/paths.h"
#include "tests/editor/commands/sox_sound_fixture.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "toolkit/window/base/keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

class MainDialogJoinSave : public OpenedFilesFixture
{
protected:
    // sox's "Maximum amplitude" of a file.
    static double Peak(const std::string& wav) { return soxsound::Stat(wav, "0", "Maximum amplitude"); }
    // The largest difference between two files' samples.
    double Difference(const std::string& a, const std::string& b)
    {
        const std::string out = folder_ + "/difference.wav";
        const std::string command = "sox -m -v 1 '" + a + "' -v -1 '" + b + "' '" + out + "' 2>/dev/null";
        EXPECT_EQ(system(command.c_str()), 0) << command;
        return Peak(out);
    }
    static std::string Soxi(const char* option, const std::string& path)
    {
        FILE* p = popen(("soxi " + std::string(option) + " '" + path + "' 2>/dev/null").c_str(), "r");
        char line[64] = {};
        if (p) {
            if (!fgets(line, sizeof line, p))
                line[0] = 0;
            pclose(p);
        }
        std::string text = line;
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }
};

} // namespace

TEST_F(MainDialogJoinSave, JoinAsLeftChannelMakesOneStereoWindowOfTheTwoFiles)
{
    // The right channel is the first open mono file (701); the active one is the left.
    KRFileWindow* right = Open("right.wav", "-r 44100 -c 1", "synth 3 sine 660");
    Open("stereo.wav", "-r 44100 -c 2", "synth 1 sine 300"); // not counted
    KRFileWindow* left = Open("left.wav", "-r 44100 -c 1", "synth 2 sine 440");
    ASSERT_TRUE(right && left && left != right);
    const int before = window_.creationFacet.GetOpenFileCount();

    window_.OnCommand(701, 0);
    EXPECT_EQ(window_.creationFacet.GetOpenFileCount(), before + 1);
    KRFileWindow* joined = window_.Documents().GetActiveFileWindow();
    ASSERT_TRUE(joined && joined != left && joined != right && joined->Document());
    const LCutListAudio& sound = joined->Document()->sound;
    EXPECT_EQ(sound.GetChannels(), 2);
    EXPECT_EQ(sound.GetRate(), 44100);
    EXPECT_EQ(sound.GetLength(), 3 * 44100) << "as long as the longer file";
    // sox merges the same two files into the stereo file expected.
    const std::string expected = folder_ + "/expected.wav";
    ASSERT_EQ(
        system(("sox -M '" + folder_ + "/left.wav' '" + folder_ + "/right.wav' '" + expected + "'").c_str()),
        0);
    const std::string made = soxsound::Save(folder_, sound, "joined");
    EXPECT_GT(Peak(expected), 0.5);
    EXPECT_LT(Difference(made, expected), 1e-3);
    EXPECT_EQ(Setting("UsageStats", "JoinChans"), "1");

    // Files of two rates join at the lower one.
    Open("low.wav", "-r 22050 -c 1", "synth 1 sine 200");
    window_.creationFacet.ActivateFileWindow(left);
    window_.OnCommand(703, 0); // right.wav, left.wav, low.wav: the third mono file
    KRFileWindow* mixed = window_.Documents().GetActiveFileWindow();
    ASSERT_TRUE(mixed && mixed->Document());
    EXPECT_EQ(mixed->Document()->sound.GetRate(), 22050);
    EXPECT_EQ(mixed->Document()->sound.GetChannels(), 2);
    EXPECT_EQ(Setting("UsageStats", "JoinChans"), "2");

    // A stereo active file joins nothing.
    const int now = window_.creationFacet.GetOpenFileCount();
    window_.OnCommand(701, 0);
    EXPECT_EQ(window_.creationFacet.GetOpenFileCount(), now);
}

TEST_F(MainDialogJoinSave, CommandJAndTheMenusBatchJoinOpenTheJoinDialog)
{
    // The two-list dialog; with no file open its lists start empty.
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "Fg6x");
    int shown = 0;
    const auto cancel = [&](BatchJoinDialog& d) {
        ++shown;
        EXPECT_TRUE(d.Available().empty());
        rawdialogs::Press(d, kCmdCancel);
    };
    rawdialogs::Respond<BatchJoinDialog>(cancel);
    EXPECT_TRUE(window_.keysFacet.OnKeyDown(LKey::Raw(0x0001004A))); // Command-J, with no file open too
    EXPECT_EQ(shown, 1);
    rawdialogs::Respond<BatchJoinDialog>(cancel);
    window_.OnCommand(2041, 0);
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(alerts_.empty());
}

TEST_F(MainDialogJoinSave, SaveAsTakesTheRegionsToTheNewName)
{
    WriteSettingString(kSettingsCurrentUser, "Settings", "uppressSaveAsFormatPrompt", "1");
    KRFileWindow* w = Open("a.wav");
    ASSERT_TRUE(w);
    SelectionRange r;
    r.start = 44100;
    r.end = 88200;
    w->SetSelection(r, kSourceOther);
    window_.regionsFacet.AddRegion(true, false);
    ASSERT_EQ(window_.filesFacet.project.regions.size(), 1u);
    ASSERT_EQ(window_.filesFacet.project.regions.front().fileName, "a.wav");

    const std::string target = folder_ + "/b.wav";
    platform::SetFilePanelPresenter([&](platform::FilePanel& panel) { panel.Confirm({target}); });
    ASSERT_TRUE(window_.saveFacet.SaveAsCommand(""));
    EXPECT_EQ(window_.filesFacet.project.regions.front().fileName, "b.wav");
    EXPECT_EQ(window_.filesFacet.project.regions.front().name.rfind("b.wav", 0), 0u)
        << window_.filesFacet.project.regions.front().name;
    KRFileWindow* saved = window_.Documents().GetActiveFileWindow();
    ASSERT_TRUE(saved && saved->Document());
    EXPECT_STREQ(GetFileNamePart(saved->Document()->Path()), "b.wav");
}

TEST_F(MainDialogJoinSave, Mp3SaveInMonoModeLeavesAOneChannelDocument)
{
    // The program's writers, as its start-up installs them; put back afterwards.
    const LSaveWriterFactories saved = GetSaveWriterFactories();
    InstallSaveWriterFactories();
    struct Restore
    {
        const LSaveWriterFactories& factories;
        ~Restore() { SetSaveWriterFactories(factories); }
    } restore{saved};
    WriteSettingString(kSettingsCurrentUser, "Settings", "SaveFormatPrompt", "2");
    WriteSettingString(kSettingsCurrentUser, "MP3Encoder", "ChannelMode", "3");
    KRFileWindow* w = Open("song.mp3", "-r 44100 -c 2", "synth 2 sine 440");
    ASSERT_TRUE(w && w->Document());
    ASSERT_EQ(w->Document()->sound.GetChannels(), 2);
    ASSERT_TRUE(window_.saveFacet.SaveCommand());
    EXPECT_EQ(w->Document()->sound.GetChannels(), 1) << "the document is what the file now holds";
    EXPECT_STREQ(w->Document()->Slot(w->Document()->UndoIndex()).actionName, "Convert Channels");
    EXPECT_EQ(Soxi("-c", folder_ + "/song.mp3"), "1");
}
