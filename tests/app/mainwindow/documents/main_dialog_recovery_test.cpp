// The main window's side of crash recovery, folder loading, Batch Convert
// and the guides: the auto-save paths in the working folder, the recovered
// flag, the files tried, deleted and kept, the recovered windows' beat
// marks, a folder tree through the window's open paths, pending batch files
// moved into the converter's state, the wizard's run with the analyzers off
// and a quit asked meanwhile, and a guide shown in the window's bar
// (the play guide only over a stopped transport).

#include "app/mainwindow/main_dialog.h"

#include "editor/projects/project_writer.h"
#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"
#include "editor/files/crash_recovery.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "tests/app/mainwindow/editor_transport_over.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "toolkit/window/base/window.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

class RecoveringDialog : public MainDialog
{
public:
    RecoveringDialog()
    {
        pasteCommandsFacet.SetDialogs(&wizard);
        cmdlineFacet.SetDialogs(&recovery);
        filesFacet.SetProjectLoader(&projects);
    }
    ~RecoveringDialog() override { filesFacet.SetProjectLoader(nullptr); }
    void OpenDocument(const char* path) override { calls.push_back("open " + std::string(path)); }
    bool StopTransport(bool) override
    {
        calls.push_back("stop");
        return stops;
    }
    // The stop an edit or a command asks of the editor frame reaches the one above.
    StopThroughWindow stopOver{*this};
    KREditorTransport& EditorTransport() override { return stopOver; }
    bool stops = true;
    std::vector<std::string> calls;
    // A project name handed over is noted; the load counts as done.
    struct ProjectsStandIn : MainDialogProjectLoader
    {
        explicit ProjectsStandIn(RecoveringDialog& w) : w(w) {}
        bool LoadProject(const char* path) override
        {
            w.calls.push_back("project " + std::string(path));
            return true;
        }
        RecoveringDialog& w;
    } projects{*this};
    // The batch wizard notes what it was handed; the other runs are the window's own.
    struct WizardStandIn : MainDialogPasteDialogs
    {
        explicit WizardStandIn(RecoveringDialog& w) : w(w) {}
        void RunAutoSplitSearch(KRSplitPointSearch* s) override { w.shownPasteDialogs.RunAutoSplitSearch(s); }
        bool RunEffectChainPreview(EffectChainPreviewDialog& d) override
        {
            return w.shownPasteDialogs.RunEffectChainPreview(d);
        }
        void RunBatchWizard() override
        {
            w.calls.push_back("wizard files=" + std::to_string(w.cmdlineFacet.batchState.files.size()) +
                              " type=" + TypeAnalyzer());
            if (quitDuringRun)
                w.pasteCommandsFacet.quitAskedDuringBatch = true;
        }
        RecoveringDialog& w;
        bool quitDuringRun = false;
    } wizard{*this};
    // A quit asked during the batch run is noted and refused.
    bool CanClose() override
    {
        calls.push_back("close type=" + TypeAnalyzer());
        return false;
    }
    static std::string TypeAnalyzer()
    {
        char value[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "Analyzers", "EnableTypeAnalyzer", "-", value);
        return value;
    }
    // The recovery's project load and windows are noted and then run; the rest passes through.
    struct RecoveryStandIn : MainDialogCmdlineDialogs
    {
        explicit RecoveryStandIn(RecoveringDialog& w) : w(w) {}
        void BringForward() override { w.shownCmdlineDialogs.BringForward(); }
        bool IsActiveWindow() override { return w.shownCmdlineDialogs.IsActiveWindow(); }
        void OfferCrashRecovery() override { w.shownCmdlineDialogs.OfferCrashRecovery(); }
        bool LoadRecoveryProject(const char* path) override
        {
            w.calls.push_back("load " + std::string(path));
            return w.shownCmdlineDialogs.LoadRecoveryProject(path);
        }
        void OpenProjectWindows() override
        {
            w.calls.push_back("windows");
            w.shownCmdlineDialogs.OpenProjectWindows();
            // The project's sounds open without beat marks and the first one
            // is made active: what the recovery does next shows.
            char marks[kSettingTextSize] = {};
            ReadSettingString(kSettingsCurrentUser, "Settings", "ShowBeatMarks", "", marks);
            WriteSettingString(kSettingsCurrentUser, "Settings", "ShowBeatMarks", "0");
            std::vector<KRFileWindow*> opened;
            for (const std::string& path : soundsToOpen) {
                EXPECT_TRUE(w.filesFacet.OpenFile(path.c_str())) << path;
                opened.push_back(w.creationFacet.GetActiveFileWindow());
            }
            WriteSettingString(kSettingsCurrentUser, "Settings", "ShowBeatMarks", marks);
            if (!opened.empty())
                w.creationFacet.ActivateFileWindow(opened.front());
        }
        void OpenBatchConverter(int mode) override { w.shownCmdlineDialogs.OpenBatchConverter(mode); }
        bool OpenPreviewPlayer(const char* p) override { return w.shownCmdlineDialogs.OpenPreviewPlayer(p); }
        void RecordCommand() override { w.shownCmdlineDialogs.RecordCommand(); }
        void MoveToStart(int mode) override { w.shownCmdlineDialogs.MoveToStart(mode); }
        RecoveringDialog& w;
        std::vector<std::string> soundsToOpen;
    } recovery{*this};
};

class MainDialogRecovery : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        ResetCrashRecoveryOfferForTesting();
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText);
            alert.Respond(platform::kAlertFirstButton);
        });
        std::string folder = GetWorkingFolder();
        work_ = folder;
    }
    void TearDown() override
    {
        platform::SetAlertPresenter(nullptr);
        ResetCrashRecoveryOfferForTesting();
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        ShellSandbox::TearDown();
    }
    std::string work_;
    std::vector<std::string> alerts_;
};

TEST_F(MainDialogRecovery, AutoSaveInTheWorkingFolderIsRecoveredOnce)
{
    {
        // A real auto-save of a project that has its own file.
        KRProject saved;
        saved.path = folder_ + "/real.krp";
        KRProjectSaveRequest request;
        request.path = work_ + "/autosave";
        request.project = &saved;
        request.autoSave = true;
        ASSERT_EQ(WriteProjectFile(nullptr, request), kProjectWritten);
    }
    RecoveringDialog window;
    window.cmdlineFacet.OfferCrashRecovery();
    EXPECT_EQ(window.frameFacet.autoSave.autoSavePath, work_ + "/autosave");
    EXPECT_EQ(window.frameFacet.autoSave.backupPath, work_ + "/autosavebak");
    EXPECT_TRUE(window.frameFacet.autoSave.overwriteAllowed);
    EXPECT_TRUE(window.lifeFacet.workRestored);
    ASSERT_GE(window.calls.size(), 2u);
    EXPECT_EQ(window.calls[0], "load " + work_ + "/autosave");
    EXPECT_EQ(window.calls[1], "windows");
    EXPECT_EQ(window.filesFacet.project.path, folder_ + "/real.krp") << "the path the auto-save names";
    EXPECT_NE(access((work_ + "/autosave").c_str(), F_OK), 0);
    EXPECT_EQ(alerts_, (std::vector<std::string>{"Recover work from last time?"}));
    EXPECT_EQ(ReadSettingInt("UsageStatsChoice", "AutoSvRcvr", -1), 0);

    // Later requests (a command line, an open-documents event) find it done.
    std::ofstream(work_ + "/autosavebak") << "project\n";
    window.calls.clear();
    window.cmdlineFacet.OnOpenDocumentEvent("/m/a.wav");
    EXPECT_EQ(window.calls, (std::vector<std::string>{"stop", "open /m/a.wav"}));
    EXPECT_EQ(alerts_.size(), 1u);
}

TEST_F(MainDialogRecovery, FailedRecoveryKeepsTheFilesAndRestoresNothing)
{
    std::ofstream(work_ + "/autosave") << "project\n";
    std::ofstream(work_ + "/autosavebak") << "project\n";
    // Neither file is a project the loader can read.
    RecoveringDialog window;
    window.cmdlineFacet.OfferCrashRecovery();
    EXPECT_FALSE(window.lifeFacet.workRestored);
    EXPECT_EQ(access((work_ + "/autosave").c_str(), F_OK), 0);
    EXPECT_EQ(access((work_ + "/autosavebak").c_str(), F_OK), 0);
    EXPECT_EQ(alerts_, (std::vector<std::string>{"Recover work from last time?", "Unable to recover"}));
    EXPECT_EQ(window.calls, (std::vector<std::string>{"load " + work_ + "/autosave", "load " + work_ + "/autosavebak"}));
    EXPECT_EQ(ReadSettingInt("UsageStatsChoice", "AutoSvRcvr", -1), -1);
}

TEST_F(MainDialogRecovery, ADamagedAutoSaveLeavesNothingBesideTheBackup)
{
    // An old-layout auto-save cut short in its second file record.
    std::string bytes("\x06\x01\x01\x02\x06/a.wav", 11);
    bytes += std::string(40 + 2 + 4, '\0');                  // positions, flags, no bookmarks
    bytes += std::string("\x44\xAC\x00\x00\x01\x00", 6); // 44100 Hz, mono, flag
    bytes += std::string(4, '\0');                           // no segments
    bytes += std::string("\x06/b.wav", 7);
    std::ofstream(work_ + "/autosave", std::ios::binary) << bytes;
    {
        KRProject saved;
        saved.path = folder_ + "/backup.krp";
        KRProjectSaveRequest request;
        request.path = work_ + "/autosavebak";
        request.project = &saved;
        request.autoSave = true;
        ASSERT_EQ(WriteProjectFile(nullptr, request), kProjectWritten);
    }
    RecoveringDialog window;
    window.cmdlineFacet.OfferCrashRecovery();
    EXPECT_TRUE(window.lifeFacet.workRestored);
    EXPECT_TRUE(window.filesFacet.project.documents.empty()) << "the damaged file's first record went with it";
    EXPECT_EQ(window.filesFacet.project.path, folder_ + "/backup.krp");
    // The backup that loaded goes.
    EXPECT_NE(access((work_ + "/autosavebak").c_str(), F_OK), 0);
    EXPECT_EQ(window.calls[0], "load " + work_ + "/autosave");
    EXPECT_EQ(window.calls[1], "load " + work_ + "/autosavebak");
    EXPECT_EQ(ReadSettingInt("UsageStatsChoice", "AutoSvRcvr", -1), 0);
}

// The recovered project's windows, two sounds: with beat marks on, each
// shows them; on or off, each is activated after its checks, so the last
// one ends active.
TEST_F(MainDialogRecovery, RecoveredWindowsShowBeatMarksOnlyWhenTheyAreOn)
{
    const std::string cache = folder_ + "/cache/sounds";
    ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
    SetCacheFolder(cache.c_str());
    std::vector<std::string> sounds;
    for (const char* name : {"a.wav", "b.wav"}) {
        sounds.push_back(folder_ + "/" + name);
        const std::string command =
            "sox -n -r 22050 -c 1 -b 16 '" + sounds.back() + "' synth 0.2 sine 440 2>/dev/null";
        ASSERT_EQ(system(command.c_str()), 0) << "sox is missing";
    }
    for (bool marks : {true, false}) {
        SCOPED_TRACE(marks);
        ResetCrashRecoveryOfferForTesting();
        {
            KRProject saved;
            saved.path = folder_ + "/real.krp";
            KRProjectSaveRequest request;
            request.path = work_ + "/autosave";
            request.project = &saved;
            request.autoSave = true;
            ASSERT_EQ(WriteProjectFile(nullptr, request), kProjectWritten);
        }
        WriteSettingString(kSettingsCurrentUser, "Settings", "ShowBeatMarks", marks ? "1" : "0");
        {
            RecoveringDialog window;
            ASSERT_TRUE(
                LWindow::CreateTopLevelWindow(&window, 900, 700, platform::kStyleTitled, false, nullptr));
            window.recovery.soundsToOpen = sounds;
            window.cmdlineFacet.OfferCrashRecovery();
            EXPECT_TRUE(window.lifeFacet.workRestored);
            std::vector<KRFileWindow*> windows;
            for (const auto& container : window.filesFacet.OpenFileWindows())
                windows.insert(windows.end(), container.begin(), container.end());
            ASSERT_EQ(windows.size(), 2u);
            for (KRFileWindow* w : windows)
                EXPECT_EQ(w->mainView.showBeatMarks, marks);
            EXPECT_EQ(window.creationFacet.GetActiveFileWindow(), windows.back());
            char stored[kSettingTextSize] = {};
            ReadSettingString(kSettingsCurrentUser, "Settings", "ShowBeatMarks", "", stored);
            EXPECT_STREQ(stored, marks ? "1" : "0");
            window.DestroyWindow();
        }
        while (platform::RunLoop::Step(false)) {
        }
    }
    SetCacheFolder("");
}

TEST_F(MainDialogRecovery, FolderWalksSubfoldersThroughTheWindowsOpenPaths)
{
    const std::string root = folder_ + "/tree";
    ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((root + "/in").c_str(), 0700), 0);
    ASSERT_EQ(symlink(root.c_str(), (root + "/in/back").c_str()), 0);
    for (const char* name : {"a.aup", "b.wav", "in/c.ogg", ".d.wav"})
        std::ofstream(root + "/" + name) << "x";
    RecoveringDialog window;
    window.cmdlineFacet.LoadFolderOfFiles(root.c_str());
    EXPECT_EQ(window.calls, (std::vector<std::string>{"project " + root + "/a.aup", "open " + root + "/b.wav",
                                                      "open " + root + "/in/c.ogg"}));
}

TEST_F(MainDialogRecovery, BatchConvertMovesPendingFilesIntoTheConverterState)
{
    ASSERT_TRUE(WriteSettingString(kSettingsCurrentUser, "Analyzers", "EnableTypeAnalyzer", "1"));
    RecoveringDialog window;
    window.pasteCommandsFacet.pendingBatchFiles = {"/m/a.wav", "/m/b.wav"};
    window.pasteCommandsFacet.BatchConvertCommand(true);
    EXPECT_EQ(window.calls, (std::vector<std::string>{"stop", "wizard files=2 type=0"}));
    EXPECT_EQ(window.cmdlineFacet.batchState.files, (std::vector<std::string>{"/m/a.wav", "/m/b.wav"}));
    EXPECT_TRUE(window.pasteCommandsFacet.pendingBatchFiles.empty());
    EXPECT_EQ(window.pasteCommandsFacet.runningBatchConverter, nullptr);
    EXPECT_EQ(ReadSettingInt("UsageStats", "BatchConvt", 0), 1);
}

// The wizard runs with the analyzers off; a quit asked meanwhile is tried
// once it closed, before they come back; one left from before is not this run's.
TEST_F(MainDialogRecovery, BatchConvertRunsWithTheAnalyzersOffThenTriesAQuitAskedMeanwhile)
{
    ASSERT_TRUE(WriteSettingString(kSettingsCurrentUser, "Analyzers", "EnableTypeAnalyzer", "1"));
    RecoveringDialog window;
    window.pasteCommandsFacet.quitAskedDuringBatch = true;
    window.pasteCommandsFacet.BatchConvertCommand(false);
    EXPECT_EQ(window.calls, (std::vector<std::string>{"stop", "wizard files=0 type=0"}));
    EXPECT_EQ(RecoveringDialog::TypeAnalyzer(), "1");

    window.calls.clear();
    window.wizard.quitDuringRun = true;
    window.pasteCommandsFacet.BatchConvertCommand(false);
    EXPECT_EQ(window.calls, (std::vector<std::string>{"stop", "wizard files=0 type=0", "close type=0"}));
    EXPECT_FALSE(window.pasteCommandsFacet.quitAskedDuringBatch);
    EXPECT_EQ(window.pasteCommandsFacet.runningBatchConverter, nullptr);
    EXPECT_EQ(RecoveringDialog::TypeAnalyzer(), "1");
    EXPECT_EQ(ReadSettingInt("UsageStats", "BatchConvt", 0), 2);
}

// A refused stop leaves the pending files, the analyzers and the counter.
TEST_F(MainDialogRecovery, BatchConvertAfterARefusedStopChangesNothing)
{
    ASSERT_TRUE(WriteSettingString(kSettingsCurrentUser, "Analyzers", "EnableTypeAnalyzer", "1"));
    RecoveringDialog window;
    window.stops = false;
    window.pasteCommandsFacet.pendingBatchFiles = {"/m/a.wav"};
    window.pasteCommandsFacet.BatchConvertCommand(true);
    EXPECT_EQ(window.calls, (std::vector<std::string>{"stop"}));
    EXPECT_EQ(window.pasteCommandsFacet.pendingBatchFiles, (std::vector<std::string>{"/m/a.wav"}));
    EXPECT_TRUE(window.cmdlineFacet.batchState.files.empty());
    EXPECT_EQ(RecoveringDialog::TypeAnalyzer(), "1");
    EXPECT_EQ(ReadSettingInt("UsageStats", "BatchConvt", 0), 0);
}

TEST_F(MainDialogRecovery, GuideShowsTheBar)
{
    RecoveringDialog window;
    EXPECT_FALSE(window.IsAssistantBarShown());
    EXPECT_FALSE(window.EditorViews().IsAssistantBarActive());
    window.pasteCommandsFacet.StartAssistant(12110);
    EXPECT_TRUE(window.IsAssistantBarShown());
    EXPECT_TRUE(window.EditorViews().IsAssistantBarActive());
    EXPECT_EQ(window.pasteCommandsFacet.GetAssistantBar().heading, "Join one or more audio files together");
    EXPECT_EQ(window.pasteCommandsFacet.GetAssistantBar().panels.size(), 5u);
    EXPECT_EQ(ReadSettingInt("UsageStats", "assist110", 0), 1);

    // The guide commands reach it through the dispatcher, unknown ids too.
    window.OnCommand(12150, 0);
    EXPECT_EQ(window.pasteCommandsFacet.GetAssistantBar().assistant.Task().guideId, 12150u);
    EXPECT_EQ(window.pasteCommandsFacet.GetAssistantBar().panels.size(), 4u);
    window.OnCommand(12269, 0);
    EXPECT_EQ(window.pasteCommandsFacet.GetAssistantBar().assistant.Task().reference, -1);
    EXPECT_EQ(ReadSettingInt("Assistant", "AssistantRuns", 0), 3);
}

// The play guide's use is counted before the transport is asked; a refusal
// shows nothing and counts no run, and other guides never ask.
TEST_F(MainDialogRecovery, PlayGuideStartsOnlyOverAStoppedTransport)
{
    RecoveringDialog window;
    window.stops = false;
    window.pasteCommandsFacet.StartAssistant(12130);
    EXPECT_EQ(window.calls, (std::vector<std::string>{"stop"}));
    EXPECT_FALSE(window.IsAssistantBarShown());
    EXPECT_EQ(ReadSettingInt("UsageStats", "AstPlay", 0), 1);
    EXPECT_EQ(ReadSettingInt("UsageStats", "assist130", 0), 0);
    EXPECT_EQ(ReadSettingInt("Assistant", "AssistantRuns", 0), 0);

    window.stops = true;
    window.calls.clear();
    window.pasteCommandsFacet.StartAssistant(12130);
    EXPECT_EQ(window.calls, (std::vector<std::string>{"stop"}));
    EXPECT_TRUE(window.IsAssistantBarShown());
    EXPECT_EQ(window.pasteCommandsFacet.GetAssistantBar().panels.size(), 5u);
    EXPECT_EQ(ReadSettingInt("UsageStats", "AstPlay", 0), 2);
    EXPECT_EQ(ReadSettingInt("UsageStats", "assist130", 0), 1);
    EXPECT_EQ(ReadSettingInt("Assistant", "AssistantRuns", 0), 1);

    window.calls.clear();
    window.pasteCommandsFacet.StartAssistant(12170);
    EXPECT_TRUE(window.calls.empty());
    EXPECT_EQ(window.pasteCommandsFacet.GetAssistantBar().assistant.Task().guideId, 12170u);
    EXPECT_EQ(ReadSettingInt("Assistant", "AssistantRuns", 0), 2);
}

} // namespace
