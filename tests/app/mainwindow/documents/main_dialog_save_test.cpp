/*
 * Drives the close and Save As paths of a headless main dialog and checks what the user is asked,
 * which windows stay open and what reaches the disk. The fixture swaps the alert and file panel
 * presenters for lambdas that answer from a script and record what they were shown, so a test
 * fills answers_, tick_ or panelPick_ before it calls the dialog. CloseDialog counts transport
 * stops and plain project saves, while saves to a path still go to the real save facet. Results
 * are read back from the recorded alerts, the settings store, the open-file count and the written
 * files, which are measured with soxi.
 */
#include "app/mainwindow/main_dialog.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "editor/files/save_commands.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/file_panel.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/shell/shell_sandbox_helper.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string Setting(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "<none>", value);
    return value;
}

// Collects the command's standard output in pieces of up to 255 characters and strips the trailing
// newlines, so that "0.500000\n" compares equal to "0.500000". If popen fails the result is an
// empty string; the exit status is dropped, so a failing command shows up only through its missing
// output.
std::string Shell(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    char buf[256];
    while (p && fgets(buf, sizeof buf, p))
        out += buf;
    if (p)
        pclose(p);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// Counts the transport stops and the project saves the closes ask for.
class CloseDialog : public MainDialog, public KREditorProjectSaves
{
public:
    // Routes the project saves to this object. The two saves below it are handed on to saveFacet,
    // so of the three only SaveProject is replaced by a counter.
    KREditorProjectSaves& EditorProjectSaves() override { return *this; }
    bool SaveProjectToPath(const char* path) override { return saveFacet.SaveProjectToPath(path); }
    bool SaveProjectAs() override { return saveFacet.SaveProjectAs(); }
    bool StopTransportForSave() override
    {
        ++stops;
        return transportStops;
    }
    // Reports success without writing anything, which lets a close that waits for the project save
    // go on.
    bool SaveProject() override
    {
        ++projectSaves;
        return true;
    }
    int stops = 0, projectSaves = 0;
    bool transportStops = true;
};

class MainDialogSave : public ShellSandbox
{
protected:
    // The base set-up has to come first, because files_ is built from the sandbox's folder_.
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        files_ = folder_ + "/files";
        mkdir(files_.c_str(), 0700);
        WriteSettingString(kSettingsCurrentUser, "Settings", "SaveFormatPrompt", "2");
        WriteSettingString(kSettingsCurrentUser, "Settings", "uppressSaveAsFormatPrompt", "1");
        // Answers are button numbers counted from 1: 1 responds with kAlertFirstButton, 3 with
        // kAlertFirstButton + 2. In the save question these are Save, Cancel and Don't Save.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText + "|" + alert.informativeText);
            boxes_.push_back(alert.showsSuppressionButton);
            // With the script used up the answer is 2, which keeps the file open in both questions
            // asked here. An unexpected extra question therefore shows up as a window that did not
            // close.
            const int answer = answers_.empty() ? 2 : answers_.front();
            if (!answers_.empty())
                answers_.pop_front();
            // The tick is set before Respond, so it is already in place when the answer is
            // delivered.
            alert.suppressionState = tick_;
            alert.Respond(platform::kAlertFirstButton + answer - 1);
        });
        // An empty panelPick_ cancels the panel. Otherwise the file type is chosen before Confirm,
        // and a negative panelGroup_ leaves the panel's own choice alone.
        platform::SetFilePanelPresenter([this](platform::FilePanel& panel) {
            panels_.push_back(panel.title);
            if (panelPick_.empty()) {
                panel.Cancel();
                return;
            }
            if (panelGroup_ >= 0)
                panel.SelectGroup(panelGroup_);
            panel.Confirm({panelPick_});
        });
    }
    void TearDown() override
    {
        // Both presenters capture this fixture, so they are removed before it is destroyed.
        // Draining the loop then lets deferred work, such as the deletion of closed windows,
        // finish while the sandbox still exists.
        platform::SetAlertPresenter(nullptr);
        platform::SetFilePanelPresenter(nullptr);
        while (platform::RunLoop::Step(false)) {
        }
        ShellSandbox::TearDown();
    }

    // A file window over silence from a file in the temporary folder.
    KRFileWindow* Add(MainDialog& window, const std::string& name, bool modified, LSoundTime frames = 800)
    {
        LCutListAudio sound;
        sound.SetFormat(8000, 2);
        LCutListSegment silence;
        silence.id = 65535;
        // The length counts frames at 8000 per second: the default 800 last 0.1 s, and 4000 last
        // 0.5 s.
        silence.length = frames;
        sound.SetSingleSegment(silence, 8000, 2);
        const std::string path = files_ + "/" + name;
        // The file on disk is only 0.01 s long, unlike the document's sound, so a later save can
        // be recognised by the duration of the file.
        EXPECT_EQ(system(("sox -n -r 8000 -c 1 '" + path + "' trim 0 0.01 2>/dev/null").c_str()), 0);
        auto w = std::make_unique<KRFileWindow>(nullptr, path.c_str(), &sound);
        w->Document()->path = path;
        w->Document()->modified = modified ? 1 : 0;
        // The raw pointer is taken before the move, since w is null afterwards. The dialog owns
        // the window from then on, and the pointer is good only until that window is deleted.
        KRFileWindow* raw = w.get();
        window.creationFacet.AttachFileWindow(std::move(w));
        // The document is also entered in the project, because closing has to keep the project's
        // count in step with the number of open files.
        window.filesFacet.project.AddDocument(raw->document, false);
        return raw;
    }

    std::string files_;
    std::vector<std::string> alerts_, panels_;
    std::vector<bool> boxes_;
    std::deque<int> answers_;
    bool tick_ = false;
    std::string panelPick_;
    int panelGroup_ = -1; // 0-based
};

} // namespace

// Closes a container of three modified files under three scripts. With the box ticked, one answer
// stands for all three files; without it each file is asked about in turn. Cancel keeps all three
// open, in the window and in the project alike.
TEST_F(MainDialogSave, ClosingAContainerSharesTheAnswerAndDefersTheDeletion)
{
    struct Case
    {
        const char* name;
        std::deque<int> answers;
        bool tick;
        int questions;
        int openAfter;
        bool closed;
    } cases[] = {
        {"Don't Save, repeated", {3}, true, 1, 0, true},
        {"Cancel", {2}, true, 1, 3, false},
        {"Don't Save, one by one", {3, 3, 3}, false, 3, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alerts_.clear();
        boxes_.clear();
        answers_ = c.answers;
        tick_ = c.tick;
        // Each case gets its own dialog, so windows left open by the Cancel case do not count in
        // the next one.
        CloseDialog window;
        for (const char* n : {"one.wav", "two.wav", "three.wav"})
            Add(window, n, true);
        ASSERT_EQ(window.creationFacet.GetOpenFileCount(), 3);
        KRTabbedFileWindow* container = window.creationFacet.activeContainer;
        EXPECT_EQ(window.saveFacet.CloseTabbedWindow(container), c.closed);
        EXPECT_EQ(int(alerts_.size()), c.questions);
        EXPECT_EQ(window.creationFacet.GetOpenFileCount(), c.openAfter);
        EXPECT_EQ(window.filesFacet.project.Count(), size_t(c.openAfter));
        ASSERT_FALSE(boxes_.empty());
        EXPECT_TRUE(boxes_.front()) << "the repeat box with files still to ask about";
        // The box offers to repeat the answer for the files that follow, so the third question,
        // with no file after it, comes without it.
        if (c.questions == 3) {
            EXPECT_FALSE(boxes_.back()) << "the last file is asked without it";
        }
        // A full close empties the container list only once the run loop has freed the windows; a
        // cancelled one leaves its reason in the usage settings instead.
        if (c.closed) {
            // Closed windows wait on the deferred-deletion list until the loop runs.
            EXPECT_NE(window.deleteList.head, nullptr);
            while (platform::RunLoop::Step(false)) {
            }
            EXPECT_EQ(window.deleteList.head, nullptr);
            EXPECT_TRUE(window.creationFacet.containerList.empty());
        } else {
            EXPECT_EQ(Setting("UsageStats", "LastFailed"), "CmClose");
            EXPECT_EQ(Setting("UsageStats", "LastFailedReason"), "UserCancelledSave");
        }
    }
}

// Closes a modified file, an unmodified one and finally the empty replacement through command
// 1003, and expects a question for the first alone.
TEST_F(MainDialogSave, CloseCommandAsksOnlyForModifiedFilesAndSaveWritesFirst)
{
    CloseDialog window;
    KRFileWindow* clean = Add(window, "clean.wav", false);
    // Added last, so this is the active window and the one the first close command acts on.
    KRFileWindow* dirty = Add(window, "dirty.wav", true, 4000);
    ASSERT_EQ(window.Documents().GetActiveFileWindow(), dirty);

    // "Save" writes the file, then the window closes.
    answers_ = {1};
    window.OnCommand(1003, 0);
    EXPECT_EQ(alerts_, std::vector<std::string>{"Klangor Audio Editor|Save changes to \"dirty.wav\"?"});
    EXPECT_FALSE(boxes_.front()) << "one file: no repeat box";
    // The WAV writer keeps its own stored format; the length is the document's.
    EXPECT_EQ(Shell("soxi -D '" + files_ + "/dirty.wav'"), "0.500000");
    EXPECT_EQ(window.creationFacet.GetOpenFileCount(), 1);
    EXPECT_EQ(window.Documents().GetActiveFileWindow(), clean);
    EXPECT_EQ(window.stops, 1);

    // Unmodified: closed without a question. The last close leaves an empty
    // new file in its place, which closes again without a question.
    window.OnCommand(1003, 0);
    EXPECT_EQ(alerts_.size(), 1u);
    ASSERT_EQ(window.creationFacet.GetOpenFileCount(), 1);
    KRFileWindow* empty = window.Documents().GetActiveFileWindow();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->Length(), 0);
    EXPECT_EQ(std::string(empty->Document()->path).find(files_), std::string::npos) << "not one of the closed files";
    // The count stays at 1 after this close too, so the command never leaves the dialog without a
    // file window here.
    window.OnCommand(1003, 0);
    EXPECT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(window.creationFacet.GetOpenFileCount(), 1);
}

// A file with a region brings up a question even though it is not modified. Answer 2 keeps it open
// and answer 1 saves the project and closes it.
TEST_F(MainDialogSave, TheRegionsQuestionCanKeepTheFileOpen)
{
    CloseDialog window;
    KRFileWindow* w = Add(window, "regions.wav", false);
    w->Document()->regions.push_back(RegionNode{});
    answers_ = {2}; // "Don't Close File"
    CloseAnswers answers;
    // Null for both windows makes the call act on the active file, here the only one open.
    EXPECT_FALSE(window.saveFacet.CloseFileWindow(nullptr, nullptr, &answers));
    EXPECT_EQ(window.creationFacet.GetOpenFileCount(), 1);
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0].substr(0, alerts_[0].find('|')), "Klangor Audio Editor");
    answers_ = {1}; // "Save Project", then the close goes on
    // The same CloseAnswers object is passed again. The earlier refusal is not reused, since the
    // project save counted below needs a newly given answer.
    EXPECT_TRUE(window.saveFacet.CloseFileWindow(nullptr, nullptr, &answers));
    EXPECT_EQ(window.projectSaves, 1);
    // Closing through the facet leaves no window at all, unlike command 1003, which puts an empty
    // file in its place.
    EXPECT_EQ(window.creationFacet.GetOpenFileCount(), 0);
}

// Runs Save As twice on one window, first with a cancelled panel and then with a picked path. The
// first attempt must leave its reason and no count, and the second must write the file and count
// once.
TEST_F(MainDialogSave, SaveAsFailuresRecordTheirReasonAndCountsFollowSuccess)
{
    CloseDialog window;
    KRFileWindow* w = Add(window, "song.wav", true, 1600);
    // Cancelled panel.
    EXPECT_FALSE(window.saveFacet.SaveAsCommand(""));
    EXPECT_EQ(Setting("UsageStats", "LastFailed"), "CmSaveAs");
    EXPECT_EQ(Setting("UsageStats", "LastFailedReason"), "Cancelled");
    EXPECT_EQ(window.saveFacet.saveState.resultCode, kSaveCodeNone);
    EXPECT_FALSE(window.frameFacet.assistantActions.Done(64)) << "no guide runs";
    // Saved: counted, the share message on the first save; the running
    // guide notes the save its last step waits for.
    panelPick_ = files_ + "/copy.au";
    panelGroup_ = 9; // "Sun AU (*.au)"
    // Step 64 is noted only while a guide runs, so the flag has to be set before the save.
    window.pasteCommandsFacet.GetAssistantBar().guideRunning = true;
    EXPECT_TRUE(window.saveFacet.SaveAsCommand(""));
    EXPECT_TRUE(window.frameFacet.assistantActions.Done(64));
    // Type and duration are joined into one text: 1600 frames at 8000 per second make 0.2 s, and
    // "au" shows that the chosen format was used.
    EXPECT_EQ(Shell("soxi -t '" + files_ + "/copy.au' 2>/dev/null") + " " +
                  Shell("soxi -D '" + files_ + "/copy.au' 2>/dev/null"),
              "au 0.200000");
    // The value is 1 although Save As ran twice, because the cancelled attempt is not counted.
    EXPECT_EQ(Setting("Settings", "SaveCount"), "1");
    EXPECT_EQ(window.notificationsFacet.messageBarKind, 7);
    EXPECT_EQ(window.dispatchFacet.lastMessageBarText, "Tell your friends about your sound project");
    (void)w;
}
