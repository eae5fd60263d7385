// The main window's peak finder, tone generator, surround rendering and
// Send to Trackwell over sox-made files in real caches; a shell script with
// a desktop entry in the user's applications folder stands in for Trackwell
// and records the arguments it was started with.

#include "app/mainwindow/main_dialog.h"

#include "app/mainwindow/commands/tool_commands.h"
#include "core/files/app_folders.h"
#include "editor/commands/edits/surround_sources.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "tests/app/mainwindow/commands/file_command_test_helper.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/editor/filewindow/document_fixture.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/pull_down_list.h"
#include "tools/peak/peak_finder.h"
#include "tools/tone/tone_dialog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using filecommandtest::HostWindow;
using filecommandtest::OpenPlacedFileWindow;
using rawdialogs::Press;
using rawdialogs::Respond;

// Pairs a MainDialog with a separate host window, and files are opened through both. Commands are
// called on the dialog's parts directly, and the alerts they raise are collected.
class TonePeakCommands : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        dialog = std::make_unique<MainDialog>();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        host.Make(900, 700);
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
    }
    void TearDown() override
    {
        // The dialog goes first, while the host and the run loop are still there. The posts left
        // over are run before the base fixture takes its folder and documents down.
        dialog.reset();
        platform::SetAlertPresenter(nullptr);
        if (host.IsAlive())
            host.DestroyWindow();
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        DocumentFixture::TearDown();
    }

    // sox -n <format> <folder/name> <effects>.
    std::string Sox(const std::string& name, const std::string& format, const std::string& effects)
    {
        // The format stands before the path because sox applies it to the output file, and the
        // effects follow it. Only the path is quoted, so that the other two split into separate
        // words.
        const std::string path = root_ + "/" + name;
        EXPECT_EQ(system(("sox -V1 -n " + format + " '" + path + "' " + effects + " 2>/dev/null").c_str()), 0)
            << format;
        return path;
    }

    // The stand-in program, installed through a desktop entry in the user's
    // applications folder: each argument on a line of its own in a file.
    std::string InstallRecorder()
    {
        // The script collects its arguments in a ".part" file and renames it at the end. Once the
        // record exists under its own name it is complete, and Recorded can simply wait for it to
        // appear.
        const std::string record = root_ + "/arguments.txt";
        const std::string program = root_ + "/trackwell-recorder";
        std::ofstream script(program);
        // The quotes around the argument in the script keep a path with a space on one line, so a
        // path that was split on the way would show as two lines.
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << record << ".part'; done\nmv '"
               << record << ".part' '" << record << "'\n";
        // Closed before use: the text must be on disk, and Linux refuses to run a file that is
        // still open for writing.
        script.close();
        chmod(program.c_str(), 0755);
        const std::string applications = root_ + "/data/applications";
        EXPECT_EQ(system(("mkdir -p '" + applications + "'").c_str()), 0);
        std::ofstream entry(applications + "/Trackwell.desktop");
        // In a desktop entry %F stands for the list of files, each handed over as an argument of
        // its own.
        entry << "[Desktop Entry]\nType=Application\nName=Trackwell\nExec=" << program << " %F\n";
        return record;
    }

    // The recorded arguments once the program has finished (at most 10 s).
    std::vector<std::string> Recorded(const std::string& record)
    {
        // 1000 rounds of 10 ms. If the record never comes, opening it fails and the list is empty,
        // so the test fails on its comparison and does not hang.
        for (int i = 0; i < 1000 && access(record.c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::vector<std::string> lines;
        std::ifstream in(record);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // Asks soxi for a single header value, such as "-r" for the rate, and returns it as text
    // without the line end. A failure gives an empty string, which matches none of the expected
    // values.
    std::string Soxi(const char* option, const std::string& path)
    {
        FILE* p = popen(("soxi " + std::string(option) + " '" + path + "' 2>/dev/null").c_str(), "r");
        char line[64] = {};
        if (p) {
            if (!fgets(line, sizeof line, p))
                line[0] = 0;
            pclose(p);
        }
        std::string s = line;
        while (!s.empty() && s.back() == '\n')
            s.pop_back();
        return s;
    }

    // Held by pointer so that it can be built after the base fixture is ready and released before
    // the host window is destroyed.
    std::unique_ptr<MainDialog> dialog;
    HostWindow host;
    std::vector<std::string> alerts;
};

TEST_F(TonePeakCommands, TrackwellGetsAnExistingWavAsOneUnchangedArgument)
{
    const std::string record = InstallRecorder();
    // The name has a space and an extension in capitals, so the test covers both the passing on as
    // one argument and the recognition of a WAV whatever its case.
    const std::string wav = Sox("My Song.WAV", "-r 44100 -c 1 -b 16 -t wav", "synth 0.2 sine 300");
    KRFileWindow* w = OpenPlacedFileWindow(*dialog, host, wav);
    EXPECT_EQ(dialog->liveEffectEngines.SendToTrackwell(w), 0);
    EXPECT_EQ(Recorded(record), std::vector<std::string>{wav});
    std::string caches;
    GetCachesFolder(caches);
    // An export would have left a lower-case ".wav" in the caches folder. A result other than 0
    // means there is no such file.
    EXPECT_NE(access((caches + "/My Song.wav").c_str(), F_OK), 0) << "nothing was exported";
    EXPECT_TRUE(alerts.empty());
}

TEST_F(TonePeakCommands, TrackwellGetsAnUnsavedDocumentAsSixteenBitWav)
{
    const std::string record = InstallRecorder();
    // Source values that tell a conversion from a plain copy: 32-bit floating point must become
    // 16-bit, while the two channels and the rate of 22050 must stay.
    const std::string wav = Sox("take.wav", "-r 22050 -c 2 -b 32 -e floating-point", "synth 0.3 sine 200");
    KRFileWindow* w = OpenPlacedFileWindow(*dialog, host, wav);
    // Puts a bare title in place of the path, so the document looks unsaved and there is no file
    // to hand over. The export takes its name from this title.
    w->Document()->path = "Untitled 2";
    EXPECT_EQ(dialog->liveEffectEngines.SendToTrackwell(w), 0);
    std::string caches;
    GetCachesFolder(caches);
    const std::string exported = caches + "/Untitled 2.wav";
    EXPECT_EQ(Recorded(record), std::vector<std::string>{exported});
    EXPECT_EQ(Soxi("-b", exported), "16");
    EXPECT_EQ(Soxi("-c", exported), "2");
    EXPECT_EQ(Soxi("-r", exported), "22050");
    unlink(exported.c_str());
}

TEST_F(TonePeakCommands, TrackwellMissingIsShownAndEmptyDocumentsSendNothing)
{
    const std::string wav = Sox("a.wav", "-r 44100 -c 1 -b 16", "synth 0.1 sine 300");
    KRFileWindow* w = OpenPlacedFileWindow(*dialog, host, wav);
    // No recorder was installed in this test, so the program cannot be found. The result 2 comes
    // together with a message.
    EXPECT_EQ(dialog->liveEffectEngines.SendToTrackwell(w), 2);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("Trackwell is not installed"), std::string::npos) << alerts[0];
    // The program is still missing here, yet no message comes. An empty document is therefore
    // turned away before the program is looked for.
    w->Document()->sound.Clear();
    alerts.clear();
    EXPECT_EQ(dialog->liveEffectEngines.SendToTrackwell(w), -1);
    EXPECT_TRUE(alerts.empty());
}

TEST_F(TonePeakCommands, PeakFinderMarksBookmarksAsOneUndoStep)
{
    // The loudest value twice, in different blocks.
    std::vector<int16_t> samples(40000, 0);
    // Equal in size but opposite in sign: both must be found, so the finder has to go by magnitude
    // and keep ties.
    samples[3000] = 20000;
    samples[30000] = -20000;
    LCutListAudio sound;
    MakeTakeFromSamples(samples, 1, &sound, "peaks");
    KRFileWindow* w = OpenPlacedFileWindow(*dialog, host, root_ + "/peaks.wav");
    Respond<KRPeakFinderDlg>([](KRPeakFinderDlg& d) {
        LButton::SetState(d.view.get(), kPeakCursorId, 0);
        LButton::SetState(d.view.get(), kPeakBookmarksId, 1);
        Press(d, kCmdOK);
    });
    EXPECT_TRUE(dialog->viewCommandsFacet.RunPeakFinderDialog());
    std::vector<std::pair<std::string, int64_t>> marks;
    for (const BookmarkNode& b : w->Document()->bookmarks)
        marks.emplace_back(b.name, b.position);
    // The marks come in the order of their positions and are numbered from 0.
    EXPECT_EQ(marks, (std::vector<std::pair<std::string, int64_t>>{{"Peak 0", 3000}, {"Peak 1", 30000}}));
    EXPECT_TRUE(w->Document()->CanUndo());
    w->Document()->Undo();
    EXPECT_TRUE(w->Document()->bookmarks.empty()) << "one undo takes both marks away";

    // The cursor option moves the cursor to the nearer peak.
    w->Document()->cursor = 25000;
    Respond<KRPeakFinderDlg>([](KRPeakFinderDlg& d) {
        LButton::SetState(d.view.get(), kPeakBookmarksId, 0);
        LButton::SetState(d.view.get(), kPeakCursorId, 1);
        Press(d, kCmdOK);
    });
    EXPECT_TRUE(dialog->viewCommandsFacet.RunPeakFinderDialog());
    EXPECT_EQ(w->Document()->cursor, 30000);
    EXPECT_TRUE(alerts.empty());
}

TEST_F(TonePeakCommands, PeakFinderOnSilenceSaysSoAndChangesNothing)
{
    LCutListAudio sound;
    MakeTakeFromSamples(std::vector<int16_t>(20000, 0), 1, &sound, "quiet");
    KRFileWindow* w = OpenPlacedFileWindow(*dialog, host, root_ + "/quiet.wav");
    // Noted before the command, so the check holds whatever the undo state is after opening.
    const bool couldUndo = w->Document()->CanUndo();
    Respond<KRPeakFinderDlg>([](KRPeakFinderDlg& d) {
        LButton::SetState(d.view.get(), kPeakCursorId, 0);
        LButton::SetState(d.view.get(), kPeakBookmarksId, 1);
        Press(d, kCmdOK);
    });
    // The dialog still reports true: it was confirmed, and finding nothing is told by the message
    // alone.
    EXPECT_TRUE(dialog->viewCommandsFacet.RunPeakFinderDialog());
    EXPECT_TRUE(w->Document()->bookmarks.empty());
    EXPECT_EQ(w->Document()->CanUndo(), couldUndo) << "no step that undoes nothing";
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("No peak was found"), std::string::npos);
}

TEST_F(TonePeakCommands, ToneDialogHandsBackTheToneAtTheRequestsRate)
{
    const std::string wav = Sox("b.wav", "-r 22050 -c 1 -b 16", "synth 0.1 sine 300");
    KRFileWindow* w = OpenPlacedFileWindow(*dialog, host, wav);
    // The cancelled round comes first and the confirmed one second, each with a fresh request. The
    // dialog's result must match the button pressed.
    for (bool ok : {false, true}) {
        ToneGeneratorRequest request;
        request.rate = 22050;
        Respond<KRToneDlg>([ok](KRToneDlg& d) {
            // The list is set from code, so the command that a user's choice would send is sent by
            // hand. Index 1 stands for two channels.
            LPullDownList::SetSelectedIndex(d.view.get(), kToneChannelsId, 1);
            d.OnCommand(kToneChannelsChosen, 0);
            Press(d, ok ? kCmdOK : kCmdCancel);
        });
        EXPECT_EQ(dialog->toolCommandsFacet.Dialogs().RunToneGeneratorDialog(w, &request), ok);
        if (!ok)
            continue;
        ASSERT_FALSE(request.tone.IsEmpty());
        EXPECT_EQ(request.tone->GetRate(), 22050);
        EXPECT_EQ(request.tone->GetChannels(), 2);
        // The length counts sample frames, not single values: one second of stereo at 22050 Hz is
        // 22050, not 44100.
        EXPECT_EQ(request.tone->GetLength(), 22050) << "one second at the file's rate";
    }
}

TEST_F(TonePeakCommands, SurroundWithNothingTickedMakesNoMix)
{
    SurroundSourcePlan plan;
    SurroundEditorOutput output;
    output.outputChannels = {0, 1};
    // One placement for each of the two output channels. The output side is complete, and only the
    // plan is left empty.
    output.placed.speakers.resize(2);
    LCutListAudio mix;
    // An empty plan is no error: the result is 0 and the mix stays without a sample.
    EXPECT_EQ(dialog->liveEffectEngines.GenerateSurroundMix(nullptr, plan, output, &mix), 0);
    EXPECT_EQ(mix.GetLength(), 0);
}

} // namespace
