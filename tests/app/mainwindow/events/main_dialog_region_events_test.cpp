// Region and bookmark events, message-bar notices and playback gestures
// through the posted-event handler over sox-made files: the transport, the
// scrub and the region commands are seams the tests drive and watch; the
// prompts, message boxes, progress window and the mount table are scripted.

#include "app/mainwindow/main_dialog.h"
#include "tests/app/mainwindow/editor_tools_over.h"
#include "tests/app/mainwindow/editor_views_over.h"

#include "app/mainwindow/events/disk_volumes.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"
#include "core/text/paths.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/suggestion_overlays.h"
#include "editor/filewindow/waveform_view.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "toolkit/window/base/command_routing.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// The scrub on the main player: whether it plays is the test's flag, a start
// and a stop are noted in the log; the rest is the window's own.
class NotedScrubPlayer : public MainDialogScrubPlayer
{
public:
    // Everything but real_ is a reference to a member of the dialog that owns this object. A test
    // that sets scrubPlays therefore changes what the player answers next, and starts and stops
    // land in the same log as the transport calls, in the order they happened.
    NotedScrubPlayer(MainDialogScrubPlayer& real, bool& plays, Strings& log, const LSoundTime& position)
        : real_(real), plays_(plays), log_(log), position_(position)
    {
    }
    // This and SetScrubPosition go to the window's own player, so only the playing state is
    // scripted.
    bool ScrubSourceCanDeliver() override { return real_.ScrubSourceCanDeliver(); }
    bool IsScrubPlayerActive() override { return plays_; }
    void StopScrubPlayer() override
    {
        log_.push_back("scrub stop");
        // The flag drops at the stop, so a handler that asks again after stopping is told that
        // nothing plays.
        plays_ = false;
    }
    void StartScrub() override
    {
        // The position is read at the moment of the start and not when this object was built.
        // Event 229 at 321 therefore logs "scrub start 321", which shows that the new position was
        // in place before the scrub began again.
        log_.push_back("scrub start " + std::to_string(position_));
        plays_ = true;
    }
    void SetScrubPosition(LSoundTime position) override { real_.SetScrubPosition(position); }

private:
    MainDialogScrubPlayer& real_;
    bool& plays_;
    Strings& log_;
    const LSoundTime& position_;
};

// A real main window whose transport calls go into one log instead of to a device. Because the log
// is shared, a test can compare the order of calls across the player, the recorder, the menu and
// the controls, as in {"stop playback", "play 700", "controls"}.
class RegionDialog : public MainDialog
{
public:
    // The members declared at the end of the class are complete before this body runs, so their
    // addresses can be handed to the facets here.
    RegionDialog()
    {
        windowTabsFacet.SetScrubPlayer(&scrub);
        regionEventsFacet.SetRegionCommands(&commands);
        regionEventsFacet.SetDialogs(&dialogs);
        noticesFacet.SetReadings(&readings);
    }
    // The facets belong to the base class and outlive the members declared here, since C++
    // destroys derived members before the base. Each pointer is taken back first, so that nothing
    // in the base's destructor can reach an object that is gone.
    ~RegionDialog() override
    {
        noticesFacet.SetReadings(nullptr);
        regionEventsFacet.SetDialogs(nullptr);
        regionEventsFacet.SetRegionCommands(nullptr);
        windowTabsFacet.SetScrubPlayer(nullptr);
    }
    // Logged in place of the real update. It is the last entry after event 230, which shows that
    // the controls are refreshed after playback has been dealt with.
    void UpdateControls() override { log.push_back("controls"); }
    int32_t RecorderState() override { return recorder; }
    // With recordingStops false the recorder keeps its state and the caller is refused, like a
    // user who declines to end the take. The log keeps the user flag, because the gesture events
    // are expected to pass it as true.
    bool StopRecording(bool user) override
    {
        log.push_back(user ? "stop recording (user)" : "stop recording");
        if (recordingStops)
            recorder = 0;
        return recordingStops;
    }
    void StopPlayback() override
    {
        log.push_back("stop playback");
        playing = false;
    }
    bool IsPlayerPlaying() override { return playing; }
    // The position is logged as given. The tests expect -1 where playback is resumed or a
    // selection is played, and a real position where it starts from a drop, as in "play 700".
    void Play(LSoundTime at) override
    {
        log.push_back("play " + std::to_string(at));
        playing = true;
    }
    void CheckMenuItem(int command, bool on) override
    {
        log.push_back("menu " + std::to_string(command) + (on ? " on" : " off"));
    }
    // Empty and not logged, so command bar refreshes don't show up in the expected sequences.
    void UpdateCommandBar() override {}
    bool IsAssistantBarShown() override { return assistantShown; }
    // The views' refresh after an open, by the window's hosts or the editor
    // frame's views, runs the test's step once.
    void UpdateFileDependentViews(bool newFile) override
    {
        // The real refresh comes first, so the test's step meets a window that has already taken
        // in the opened file.
        MainDialog::UpdateFileDependentViews(newFile);
        RunOnOpen();
    }
    // The step is moved out and the member cleared before the call, because the step may itself
    // send events that open files and lead back here. Without that it would run again inside
    // itself. The explicit null is needed since a moved-from std::function has an unspecified
    // value.
    void RunOnOpen()
    {
        if (onOpen) {
            auto once = std::move(onOpen);
            onOpen = nullptr;
            once();
        }
    }
    // The second way to an open's refresh: code that goes through EditorViews() arrives here and
    // not at the override above. Both end in RunOnOpen, which lets the step run once whichever
    // comes first.
    struct Views : EditorViewsOver
    {
        Views(KREditorViews& real, RegionDialog& w) : EditorViewsOver(real), w_(w) {}
        void UpdateFileDependentViews(bool newFile) override
        {
            EditorViewsOver::UpdateFileDependentViews(newFile);
            w_.RunOnOpen();
        }
        RegionDialog& w_;
    } views{activeRefreshFacet, *this};
    KREditorViews& EditorViews() override { return views; }
    // Replaces one editor tool by a log entry; the rest goes to the real tools by way of the base.
    // The log is declared further down and is not yet constructed when this member takes its
    // reference, so the constructor may bind it but must not write to it.
    struct Tools : EditorToolsOver
    {
        Tools(KREditorTools& real, std::vector<std::string>& log) : EditorToolsOver(real), log_(log) {}
        void DisableAutoTrimRegions() override { log_.push_back("auto trim off"); }
        std::vector<std::string>& log_;
    } tools{activeRefreshFacet, log};
    KREditorTools& EditorTools() override { return tools; }

    // The region commands and the list rows the events reach, watched; the
    // deletes, copies, the region list and the selected row are the real ones.
    class WatchedRegionCommands : public MainDialogRegionCommands
    {
    public:
        explicit WatchedRegionCommands(RegionDialog& w) : w_(w) {}
        void SelectRegion(const RegionNode& region) override { w_.selected.push_back(region.name); }
        // Adds nothing to the project. It notes the active window's file and selection, which is
        // how a test sees that the handler activated the right window and set the selection before
        // asking for the region, as in "one.wav 22050-44100 quiet".
        void AddRegion(bool quiet, bool) override
        {
            KRFileWindow* f = w_.Documents().GetActiveFileWindow();
            const KREditDocument& d = *f->Document();
            w_.added.push_back(GetFileNamePart(d.Path()) + std::string(" ") +
                               std::to_string(d.selectionStart) + "-" + std::to_string(d.selectionEnd) +
                               (quiet ? " quiet" : ""));
        }
        // Walks the windows of each container and takes the first bookmark of that name. Its
        // window becomes the active one, and the cursor moves there unless selectOnly is set. A
        // name that isn't found gives 0 and changes nothing.
        LSoundTime GoToBookmark(const char* name, bool selectOnly, bool) override
        {
            for (KRTabbedFileWindow* c : w_.creationFacet.containerList)
                for (auto& f : c->windows)
                    for (BookmarkNode& b : f->Document()->bookmarks)
                        if (b.name == name) {
                            w_.creationFacet.ActivateFileWindow(f.get());
                            if (!selectOnly)
                                f->SetCursorPosition(b.position, kSourceOther);
                            return b.position;
                        }
            return 0;
        }
        // The id is noted before the answer is looked up, so a refused save still shows in saves.
        // With no answers queued, a save is refused.
        bool SaveRegionAs(uint32_t id) override
        {
            w_.saves.push_back(std::to_string(id));
            if (w_.saveAnswers.empty())
                return false;
            const bool answer = w_.saveAnswers.front();
            w_.saveAnswers.pop_front();
            return answer;
        }
        // Fills, selections and refills share the rows list, so their order can be checked as well
        // as their row numbers.
        void FillBookmarkRow(int32_t row, const BookmarkNode& b) override
        {
            w_.rows.push_back(std::to_string(row) + " " + b.name);
        }
        void SelectBookmarkRow(int32_t row) override { w_.rows.push_back("select " + std::to_string(row)); }
        void RefillBookmarkList(int32_t row) override { w_.rows.push_back("refill " + std::to_string(row)); }
        void DeleteRegions(uint32_t id, const uint32_t* ids, int32_t count) override
        {
            w_.regionsFacet.DeleteRegions(id, ids, count);
        }
        void CopyRegionToNewFile(uint32_t id) override { w_.regionsFacet.CopyRegionToNewFile(id); }
        void RefreshRegionListDialog() override { w_.regionsFacet.RefreshRegionListDialog(); }
        int32_t FirstSelectedBookmarkRow() override { return w_.regionsFacet.FirstSelectedBookmarkRow(); }

    private:
        RegionDialog& w_;
    };

    // The scripted prompts and the progress window (the real one on request).
    class ScriptedDialogs : public MainDialogRegionEventsDialogs
    {
    public:
        explicit ScriptedDialogs(RegionDialog& w) : w_(w) {}
        bool AskRegionName(std::string* name) override
        {
            // The text offered to the user is noted before it is overwritten, so a test can check
            // what the prompt was filled with.
            w_.prompts.push_back(*name);
            // An empty queue plays the user who cancels the prompt; the name is left as it came
            // in.
            if (w_.names.empty())
                return false;
            *name = w_.names.front();
            w_.names.pop_front();
            return true;
        }
        // Each call uses up one list of paths. With none queued the browse counts as cancelled.
        // The folder is fixed, and a test later looks for it in the OpenFileDir setting.
        bool AskFilesForRegions(std::vector<std::string>* paths, std::string* folder) override
        {
            if (w_.chosenFiles.empty())
                return false;
            *paths = w_.chosenFiles.front();
            w_.chosenFiles.pop_front();
            *folder = "/chosen/folder";
            return true;
        }
        // The real window is opened only if a test asked for it; the call is noted either way.
        void OpenSilenceProgress() override
        {
            w_.progress.push_back("open");
            if (w_.realProgress)
                w_.shownRegionEventsDialogs.OpenSilenceProgress();
        }
        bool SilenceProgressCancelled() override
        {
            if (w_.realProgress)
                return w_.shownRegionEventsDialogs.SilenceProgressCancelled();
            // The count goes up before the comparison. With cancelAfterTests at 1 the first
            // question gives 1 > 1, go on, and the second gives 2 > 1, cancelled, so exactly one
            // step is done.
            return ++w_.progressTests > w_.cancelAfterTests;
        }
        void SetSilenceProgress(const char* line, int32_t done, int32_t total) override
        {
            w_.progress.push_back(std::string(line) + " bar " + std::to_string(done) + "/" +
                                  std::to_string(total));
            if (w_.realProgress) {
                w_.shownRegionEventsDialogs.SetSilenceProgress(line, done, total);
                // Remembered once true, because the window is closed again before the event
                // returns and a test could not find it afterwards.
                w_.progressWindowSeen =
                    w_.progressWindowSeen || w_.shownRegionEventsDialogs.silenceProgress != nullptr;
            }
        }
        void CloseSilenceProgress() override
        {
            w_.progress.push_back("close");
            if (w_.realProgress)
                w_.shownRegionEventsDialogs.CloseSilenceProgress();
        }

    private:
        RegionDialog& w_;
    };

    // The Trash and the mount table the disk space notice reads.
    class ScriptedReadings : public MainDialogNoticesReadings
    {
    public:
        explicit ScriptedReadings(RegionDialog& w) : w_(w) {}
        std::string TrashFolder() override { return w_.trash; }
        // The read succeeds even when the text is empty, so the "no mount table" case stands for a
        // table without entries and not for a failed read.
        bool ReadMountTable(std::string* text) override
        {
            *text = w_.mounts;
            return true;
        }

    private:
        RegionDialog& w_;
    };

    // What RecorderState answers. A test sets 1 for a take in progress; StopRecording puts it back
    // to 0 when the take may stop.
    int32_t recorder = 0;
    bool recordingStops = true;
    // Follows Play and StopPlayback, so a handler sees the effect of its own calls. It is separate
    // from scrubPlays, as both can be true at once.
    bool playing = false;
    bool scrubPlays = false;
    bool assistantShown = false;
    // Each list keeps growing until a test clears it, so a check after a second event sees the
    // entries of the first one too.
    Strings log, selected, added, rows, prompts, progress;
    // The queues here are used up from the front, one entry per question. When they are empty the
    // scripted dialogs answer as a cancel.
    std::deque<std::string> names;
    std::deque<bool> saveAnswers;
    Strings saves;
    std::deque<std::vector<std::string>> chosenFiles;
    std::function<void()> onOpen;
    // Counts the questions about cancelling over the dialog's whole life. A test that runs the
    // removal more than once has to set it back to 0, or the earlier questions count towards the
    // limit.
    int progressTests = 0;
    bool realProgress = false;
    bool progressWindowSeen = false;
    // Far more than the number of steps in these tests, so a run isn't cancelled unless a test
    // lowers it.
    int cancelAfterTests = 1000;
    std::string trash, mounts;
    // ScrubPlayer() is asked here, before the constructor's body installs this object in its
    // place, so the real player is the one wrapped. Asked later, it would return this object, and
    // the forwarded calls would call themselves without end. The flag and the log it refers to are
    // declared above it.
    NotedScrubPlayer scrub{windowTabsFacet.ScrubPlayer(), scrubPlays, log, windowTabsFacet.scrubPosition};
    WatchedRegionCommands commands{*this};
    ScriptedDialogs dialogs{*this};
    ScriptedReadings readings{*this};
};

// Gives each test its own dialog in a sandbox with alerts answered from a queue. Events are handed
// straight to OnEvent, so their effects can be checked on the next line.
class RegionEvents : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // Stands in for the user at message boxes. The text is kept as "message: detail" and the
        // next queued answer is pressed. Answers count from 1, so 3 becomes the first button's
        // code plus 2, the third button; with no answer queued the first is pressed. The lambda
        // holds this fixture, so TearDown has to remove it.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts.push_back(alert.messageText + ": " + alert.informativeText);
            int answer = 1;
            if (!answers.empty()) {
                answer = answers.front();
                answers.pop_front();
            }
            alert.Respond(platform::kAlertFirstButton + answer - 1);
        });
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        // Set before the dialog exists, so that nothing it does from its construction on can use
        // another cache folder.
        SetCacheFolder(cache.c_str());
        w = std::make_unique<RegionDialog>();
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(w.get(), 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(w.get(), true);
        RegisterWindowEventHandler(w.get(), w.get());
    }
    void TearDown() override
    {
        // An assertion that fails early in SetUp leaves no dialog, and TearDown still runs.
        if (w) {
            w->DestroyWindow();
            w.reset();
        }
        // Runs what was posted while the window was being destroyed, before the cache folder and
        // the alert presenter are taken away.
        Pump();
        SetCacheFolder("");
        platform::SetAlertPresenter(nullptr);
        ShellSandbox::TearDown();
    }
    // Steps the run loop until a step reports that there was nothing to do.
    static void Pump()
    {
        while (platform::RunLoop::Step(false)) {
        }
    }
    // Makes a mono 16-bit tone of seconds * rate samples, which the tests count on: 2 s at 8000 is
    // 16000 samples, 10 s at 44100 is 441000. If sox fails the test is marked as failed but goes
    // on, and the path is returned all the same.
    std::string Make(const char* name, double seconds, int rate)
    {
        const std::string path = folder_ + "/" + name;
        const std::string command = "sox -n -r " + std::to_string(rate) + " -c 1 -b 16 '" + path +
                                    "' synth " + std::to_string(seconds) + " sine 440 2>/dev/null";
        EXPECT_EQ(system(command.c_str()), 0) << "sox is missing";
        return path;
    }
    KRFileWindow* Open(const char* name, double seconds = 2, int rate = 8000)
    {
        EXPECT_TRUE(w->filesFacet.OpenFile(Make(name, seconds, rate).c_str()));
        // Opening may leave posted work behind; it has to run before a test looks at the window,
        // or it would mix with the event under test.
        Pump();
        return w->Documents().GetActiveFileWindow();
    }
    // Puts a region straight into the project's list, without a command and so without an undo
    // point. The returned reference is to the list's own element and should be used only until the
    // list next changes.
    RegionNode& AddRegionNode(const char* name, const char* file, uint32_t id, LSoundTime start,
                              LSoundTime end, uint32_t rate = 8000)
    {
        RegionNode r;
        r.name = name;
        r.fileName = file;
        r.id = id;
        r.start = start;
        r.end = end;
        r.rate = rate;
        // Integer division, so fractions of a millisecond are dropped: sample 801 at 8000 is
        // 100.125 ms and is stored as 100.
        r.startMilliseconds = start * 1000 / rate;
        r.endMilliseconds = end * 1000 / rate;
        w->filesFacet.project.regions.push_back(r);
        return w->filesFacet.project.regions.back();
    }
    // A trim suggestion lives in the same list as the user's regions. It has no name and is told
    // apart by its colour id, and it may share its id with a user's region, which several tests
    // rely on.
    RegionNode& AddTrim(const char* file, uint32_t id, LSoundTime start, LSoundTime end)
    {
        RegionNode& r = AddRegionNode("", file, id, start, end);
        r.colourId = kSilenceSuggestionType;
        r.value1 = -1;
        return r;
    }
    // The names in the project's order; a trim region would show as an empty string.
    Strings RegionNames()
    {
        Strings out;
        for (const RegionNode& r : w->filesFacet.project.regions)
            out.push_back(r.name);
        return out;
    }
    // A counter that was never written reads as 0, so the first counted use is 1.
    static int Usage(const char* name) { return ReadSettingInt("UsageStats", name, 0); }
    static std::string Setting(const char* section, const char* name)
    {
        char value[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, section, name, "", value);
        return value;
    }

    std::unique_ptr<RegionDialog> w;
    Strings alerts;
    // Button numbers counted from 1, for the alerts in the order they come.
    std::deque<int> answers;
};

// Events carry addresses in their 64-bit arguments. What is pointed to has to stay alive until
// OnEvent returns. A null pointer becomes 0, which the tests use for "nothing given".
int64_t Ptr(const void* p)
{
    return int64_t(intptr_t(p));
}

// Gestures -------------------------------------------------------------------------

TEST_F(RegionEvents, GesturesPauseAndResumePlaybackAndTheScrub)
{
    ASSERT_NE(Open("two.wav"), nullptr);
    struct Step
    {
        // A step is sent with its position as the third argument of the event; the second is 0.
        int32_t code;
        int64_t position;
    };
    struct Case
    {
        const char* what;
        // The state the gesture starts from. When a scrub is running it goes first: with playing
        // and scrubPlays both true, 27 and 28 neither stop nor start playback.
        bool playing, scrubPlays, scrubActive;
        int32_t recorder;
        bool recordingStops;
        std::vector<Step> steps;
        // The calls expected, in order. In {27, 28, 28} while playing, 27 stops and remembers that
        // it did, the first 28 plays and forgets it, and the second 28 has nothing to resume, so
        // "play -1" comes once. When a take refuses to stop, 27 goes no further and 28 plays
        // nothing.
        Strings log;
    } cases[] = {
        {"27/28 while playing",
         true,
         false,
         false,
         0,
         true,
         {{27, 5}, {28, 0}},
         {"stop playback", "play -1"}},
        {"27/28 stopped", false, false, false, 0, true, {{27, 5}, {28, 0}}, {}},
        {"a nested begin stops again, the end plays once",
         true,
         false,
         false,
         0,
         true,
         {{27, 5}, {27, 6}, {28, 0}},
         {"stop playback", "stop playback", "play -1"}},
        {"a nested begin keeps scrub-active", true, true, true, 0, true, {{27, 5}, {27, 6}, {28, 0}}, {}},
        {"a begin without an end leaves the flags for the next end",
         true,
         false,
         false,
         0,
         true,
         {{27, 5}, {28, 0}, {28, 0}},
         {"stop playback", "play -1"}},
        {"a running scrub goes on through the gesture", true, true, true, 0, true, {{27, 5}, {28, 0}}, {}},
        {"an idle scrub player clears the scrub", false, false, true, 0, true, {{27, 5}, {28, 0}}, {}},
        {"27 during a take that will not stop",
         true,
         false,
         false,
         1,
         false,
         {{27, 5}, {28, 0}},
         {"stop recording (user)"}},
        {"229/230 while playing play from the drop",
         true,
         false,
         false,
         0,
         true,
         {{229, 5}, {230, 700}},
         {"stop playback", "play 700", "controls"}},
        {"229 with a running scrub starts it again at the press",
         true,
         true,
         true,
         0,
         true,
         {{229, 321}, {230, 700}},
         {"scrub stop", "menu 112 off", "scrub start 321", "menu 112 on", "controls"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w->playing = c.playing;
        w->scrubPlays = c.scrubPlays;
        w->windowTabsFacet.scrubActive = c.scrubActive;
        w->recorder = c.recorder;
        w->recordingStops = c.recordingStops;
        // Cleared by hand, so that a mark left by one case can't start playback in the next.
        w->noticesFacet.gestureWasPlaying = w->noticesFacet.gestureScrubActive = false;
        w->log.clear();
        for (const Step& s : c.steps)
            w->OnEvent(s.code, 0, s.position);
        EXPECT_EQ(w->log, c.log);
        // Both marks have to be gone after the last step; one left behind would make the end of
        // some later gesture start playback.
        EXPECT_FALSE(w->noticesFacet.gestureWasPlaying);
        EXPECT_FALSE(w->noticesFacet.gestureScrubActive);
        // A scrub that the player isn't running must not stay marked as active. When the scrub did
        // run at the start the mark isn't checked here.
        if (!c.scrubPlays) {
            EXPECT_FALSE(w->windowTabsFacet.scrubActive);
        }
    }
}

TEST_F(RegionEvents, ASelectionDragPlaysTheNewSelectionWhenPlayRegionIsOn)
{
    KRFileWindow* f = Open("two.wav");
    ASSERT_NE(f, nullptr);
    KREditDocument& d = *f->Document();
    struct Case
    {
        const char* setting;
        LSoundTime start, end;
        bool playing;
        // Channels 1 to 1 with channelMode 1 keep the selection from being played, while 0 to 1 in
        // the same mode let it play.
        uint8_t channelMode;
        int32_t firstChannel, lastChannel;
        Strings log;
    } cases[] = {
        {"1", 100, 900, false, 0, 0, 0, {"play -1", "controls"}},
        {"1", 400, 400, false, 0, 0, 0, {"controls"}},
        {"0", 100, 900, false, 0, 0, 0, {"controls"}},
        {"", 100, 900, false, 0, 0, 0, {"controls"}},
        {"1", 100, 900, true, 0, 0, 0, {"controls"}},
        {"1", 100, 900, false, 1, 1, 1, {"controls"}},
        {"1", 100, 900, false, 1, 0, 1, {"play -1", "controls"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + " " + std::to_string(c.end - c.start));
        // An empty value counts as off, just like "0".
        WriteSettingString(kSettingsCurrentUser, "Settings", "PlayRegion", c.setting);
        d.selectionStart = c.start;
        d.selectionEnd = c.end;
        d.channelMode = c.channelMode;
        d.firstChannel = c.firstChannel;
        d.lastChannel = c.lastChannel;
        w->playing = c.playing;
        w->log.clear();
        // The end of a drag sent without its begin, so no playback was interrupted and a play in
        // the log can only come from the setting. It also needs a selection that isn't empty (400
        // to 400 is) and a player that is idle.
        w->OnEvent(230, 0, 0);
        EXPECT_EQ(w->log, c.log);
    }
}

TEST_F(RegionEvents, TheCursorMoveNotesTheAssistantAndTheDragEndUsesTheMark)
{
    KRFileWindow* f = Open("two.wav");
    ASSERT_NE(f, nullptr);
    w->assistantShown = true;
    w->OnEvent(5, 0, 800);
    EXPECT_TRUE(w->noticesFacet.assistantCursorMoved);
    w->OnEvent(230, 0, 800);
    // The mark set by event 5 is used up by the end of the drag, so the next drag isn't taken for
    // one that moved the cursor.
    EXPECT_FALSE(w->noticesFacet.assistantCursorMoved);
    EXPECT_EQ(w->frameFacet.assistantActions.Actions(), (std::vector<uint32_t>{512, 16}));
}

// 601 selects from the start, 602 up to the end and 603 half the length on each side of the
// cursor. At 44100 samples a second, 1500 ms is 66150 samples; 20000 ms would be 882000 and is cut
// to the file's 441000.
TEST_F(RegionEvents, TypedLengthsSelectAtTheStartTheEndOrAroundTheCursor)
{
    KRFileWindow* f = Open("ten.wav", 10, 44100);
    ASSERT_NE(f, nullptr);
    KREditDocument& d = *f->Document();
    ASSERT_EQ(f->Length(), 441000);
    struct Case
    {
        int32_t code;
        int64_t ms;
        LSoundTime cursor;
        // For 603 each side is clamped by itself and the lost part isn't added to the other. With
        // the cursor at 100 and 1000 ms, the start would be -21950 and becomes 0, while the end
        // stays at 100 + 22050.
        LSoundTime start, end;
    } cases[] = {
        {601, 1500, 0, 0, 66150},
        {601, 20000, 0, 0, 441000},
        {602, 1500, 0, 441000 - 66150, 441000},
        {602, 20000, 0, 0, 441000},
        {603, 1000, 100, 0, 100 + 22050},
        {603, 1000, 300000, 300000 - 22050, 300000 + 22050},
        {603, 1000, 440000, 440000 - 22050, 441000},
        {601, 1, 0, 0, 44}, // 44.1 samples: truncated
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + std::to_string(c.ms));
        ViewRange& range = f->ruler.range;
        // Each case starts from the same view, as the event moves it while keeping its width where
        // the file allows.
        range.SetRange(100000, 200000); // a width of 100000
        range.NotifyIfChanged();
        d.cursor = c.cursor;
        w->OnEvent(c.code, c.ms, 0);
        // The selection must come from the typed length and the cursor alone, whatever the view
        // showed before.
        EXPECT_EQ(d.selectionStart, c.start);
        EXPECT_EQ(d.selectionEnd, c.end);
        const LSoundTime expectedView = c.code == 601   ? 0
                                        : c.code == 602 ? 441000 - 100000
                                                        : std::max<LSoundTime>(c.cursor - 50000, 0);
        // The range is clamped into the file, not moved.
        EXPECT_EQ(range.start, expectedView);
        // With the cursor at 440000 the view would be 390000 to 490000; the end is cut to 441000
        // and the start stays, so the view gets narrower.
        EXPECT_EQ(range.end, std::min<LSoundTime>(expectedView + 100000, 441000));
    }
}

TEST_F(RegionEvents, AFileShorterThanTheVisibleWidthIsShownFromItsStart)
{
    KRFileWindow* f = Open("two.wav");
    ASSERT_NE(f, nullptr);
    ViewRange& range = f->ruler.range;
    // The view spans exactly the file's 16000 samples, so placing its end at the file's end gives
    // 16000 - 16000 = 0 for the start.
    range.SetRange(0, f->Length());
    w->OnEvent(602, 500, 0);
    EXPECT_EQ(range.start, 0);
    EXPECT_EQ(range.end, 16000);
    // 500 ms at 8000 is 4000 samples.
    EXPECT_EQ(f->Document()->selectionStart, 16000 - 4000);
}

// Regions --------------------------------------------------------------------------

TEST_F(RegionEvents, RegionsAreSelectedByIdAndByIndexAmongTheUsersRegions)
{
    ASSERT_NE(Open("two.wav"), nullptr);
    // The trim comes first in the list and shares id 7 with "Verse". Both must be passed over: id
    // 7 has to find "Verse", and index 0 has to mean "Intro" although it is the list's second
    // entry.
    AddTrim("two.wav", 7, 0, 100);
    AddRegionNode("Intro", "two.wav", 3, 0, 800);
    AddRegionNode("Verse", "two.wav", 7, 800, 1600);
    WaveformRegion record;
    struct Case
    {
        int32_t code;
        int64_t value;
        Strings selected;
    } cases[] = {
        {49, 7, {"Verse"}}, {49, 3, {"Intro"}}, {49, 99, {}}, {87, 0, {"Intro"}},
        {87, 1, {"Verse"}}, {87, 2, {}},        {87, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + std::to_string(c.value));
        w->selected.clear();
        record.id = uint32_t(c.value);
        // 49 takes the address of a record and uses its id; 87 takes the index itself. An unknown
        // id or an index out of range, -1 included, selects nothing.
        w->OnEvent(c.code, c.code == 49 ? Ptr(&record) : c.value, 0);
        EXPECT_EQ(w->selected, c.selected);
    }
}

TEST_F(RegionEvents, ARegionChangedOnTheWaveformIsStoredWithAnUndoPointOnlyWhenAsked)
{
    KRFileWindow* f = Open("two.wav");
    ASSERT_NE(f, nullptr);
    KREditDocument& d = *f->Document();
    struct Case
    {
        // The file name has to match exactly here: "Two.wav" is not taken for the open "two.wav",
        // and its region stays as it was.
        const char* file;
        bool undo;
        bool changes;
    } cases[] = {{"other.wav", true, false},
                 {"Two.wav", false, false},
                 {"two.wav", false, true},
                 {"two.wav", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.undo ? " undo" : ""));
        w->filesFacet.project.regions.clear();
        w->filesFacet.project.modified = false;
        AddRegionNode("Old", c.file, 5, 800, 1600);
        WaveformRegion record;
        record.id = 5;
        record.name = "New";
        record.start = 4000; // 500 ms at 8 kHz
        record.end = 12001;  // 1500.125 ms
        record.colourId = 139;
        record.recordUndo = c.undo;
        // Read anew for each case, since the document and its undo steps carry over from one case
        // to the next.
        const int undo = d.UndoIndex();
        w->OnEvent(56, Ptr(&record), 0);
        const RegionNode& r = w->filesFacet.project.regions.front();
        EXPECT_EQ(r.name, c.changes ? "New" : "Old");
        // An unchanged region keeps 800 to 1600, which is 100 to 200 ms. A changed one gets its
        // milliseconds from the new samples, with 1500.125 cut to 1500.
        EXPECT_EQ(r.start, c.changes ? 4000 : 800);
        EXPECT_EQ(r.startMilliseconds, c.changes ? 500 : 100);
        EXPECT_EQ(r.endMilliseconds, c.changes ? 1500 : 200);
        EXPECT_EQ(r.colourId, c.changes ? 139 : 0);
        EXPECT_EQ(w->filesFacet.project.modified, c.changes);
        // A change without recordUndo is stored and marks the project as modified, but adds no
        // undo step.
        EXPECT_EQ(d.UndoIndex(), c.changes && c.undo ? undo + 1 : undo);
        if (c.changes && c.undo) {
            EXPECT_STREQ(d.Slot(d.UndoIndex()).actionName, "Modify Region");
        }
    }
}

TEST_F(RegionEvents, AGivenNameOfAtMost259BytesRenames)
{
    KRFileWindow* f = Open("two.wav");
    ASSERT_NE(f, nullptr);
    const std::string n259(259, 'a'), n260(260, 'b');
    struct Case
    {
        const std::string* name;
        const char* literal;
        // "Intro" here means that the given name was ignored. A name of 260 bytes is refused whole
        // and not shortened, and a given name keeps its spaces, unlike a typed one, which is
        // trimmed.
        std::string stored;
    } cases[] = {
        {&n259, nullptr, n259},
        {&n260, nullptr, "Intro"},
        {nullptr, "", "Intro"},
        {nullptr, "  Spaced  ", "  Spaced  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.size());
        w->filesFacet.project.regions.clear();
        AddRegionNode("Intro", "two.wav", 4, 0, 100);
        const char* name = c.name ? c.name->c_str() : c.literal;
        const int undo = f->Document()->UndoIndex();
        // 124 carries the region's id and the address of the new name. With a name given this way,
        // even a refused one, no prompt and no alert may appear.
        w->OnEvent(124, 4, Ptr(name));
        EXPECT_EQ(w->filesFacet.project.regions.front().name, c.stored);
        EXPECT_EQ(f->Document()->UndoIndex(), c.stored == "Intro" ? undo : undo + 1)
            << "an ignored name leaves no undo step";
    }
    EXPECT_TRUE(w->prompts.empty());
    EXPECT_TRUE(alerts.empty());
}

TEST_F(RegionEvents, RenamingToATakenNameAsksWhetherToReplaceIt)
{
    ASSERT_NE(Open("two.wav"), nullptr);
    const std::string question =
        "Klangor Audio Editor: Another region with the same name already exists. Do you want to replace it?";
    struct Case
    {
        const char* what;
        const char* given; // null: prompted
        std::deque<std::string> typed;
        // 1 is Replace, 2 is Cancel and 3 is Don't Replace.
        std::deque<int> answers;
        Strings names;
        // How often the question is expected. Names are compared without regard to case, so
        // "outro" meets "Outro", and "INTRO" meets the region's own "Intro". In that last case
        // Replace must not delete the region that is being renamed, and both regions stay.
        size_t questions;
    } cases[] = {
        {"Replace removes the other", "outro", {}, {1}, {"outro"}, 1},
        {"Cancel keeps both", "outro", {}, {2}, {"Intro", "Outro"}, 1},
        {"Don't Replace asks for a name", "Outro", {"Bridge"}, {3}, {"Bridge", "Outro"}, 1},
        {"a change of case alone asks, Replace renames", nullptr, {"INTRO"}, {1}, {"INTRO", "Outro"}, 1},
        {"the unchanged name asks nothing", nullptr, {"Intro"}, {}, {"Intro", "Outro"}, 0},
        {"spaces are trimmed from a typed name", nullptr, {"  Verse "}, {}, {"Verse", "Outro"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w->filesFacet.project.regions.clear();
        AddRegionNode("Intro", "two.wav", 1, 0, 100);
        AddRegionNode("Outro", "two.wav", 2, 100, 200);
        w->names = c.typed;
        answers = c.answers;
        alerts.clear();
        // 124 brings the new name along; 82 asks for it with the prompt.
        w->OnEvent(c.given ? 124 : 82, 1, Ptr(c.given));
        EXPECT_EQ(RegionNames(), c.names);
        EXPECT_EQ(alerts, Strings(c.questions, question));
    }
}

TEST_F(RegionEvents, AnEmptyTypedNameAsksForAValidOne)
{
    KRFileWindow* f = Open("two.wav");
    ASSERT_NE(f, nullptr);
    AddRegionNode("Intro", "two.wav", 1, 0, 100);
    // "New Name" then a name; then "Cancel"; then the prompt cancelled.
    w->names = {"   ", "Chorus"};
    answers = {1};
    w->OnEvent(82, 1, 0);
    EXPECT_EQ(RegionNames(), Strings{"Chorus"});
    EXPECT_EQ(alerts, Strings{"Region: Please input a valid name."});
    // After the alert the prompt is filled with the region's current name again, not with the
    // blanks that were typed.
    EXPECT_EQ(w->prompts, (Strings{"Intro", "Intro"}));

    const int undo = f->Document()->UndoIndex();
    w->names = {""};
    answers = {2};
    w->OnEvent(82, 1, 0);
    // With no name queued the prompt itself is cancelled, the other way to give up a rename.
    w->names.clear();
    w->OnEvent(82, 1, 0);
    EXPECT_EQ(RegionNames(), Strings{"Chorus"});
    EXPECT_EQ(f->Document()->UndoIndex(), undo) << "a cancelled rename leaves no undo step";
}

TEST_F(RegionEvents, PlayingARegionActivatesTheLastWindowOfItsFile)
{
    KRFileWindow* a = Open("a.wav");
    KRFileWindow* b = Open("b.wav");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(w->Documents().GetActiveFileWindow(), b);
    // The region's file name differs from the open file's in case and still has to find it.
    AddRegionNode("Intro", "A.WAV", 1, 0, 100);
    AddRegionNode("Gone", "c.wav", 2, 0, 100);
    w->log.clear();
    // The second region's file isn't open, so nothing plays, nothing is activated and nothing is
    // counted.
    w->OnEvent(95, 2, 0);
    EXPECT_EQ(w->log, Strings{});
    EXPECT_EQ(Usage("RegPlay"), 0);
    w->OnEvent(95, 1, 0);
    EXPECT_EQ(w->Documents().GetActiveFileWindow(), a);
    // Only the last entry is compared, because switching windows may log calls of its own before
    // the playback starts.
    ASSERT_FALSE(w->log.empty());
    EXPECT_EQ(w->log.back(), "play -1");
    EXPECT_EQ(Usage("RegPlay"), 1);
}

// 128 drops the suggestion and leaves the sound alone, 129 moves it, and 126 cuts its range out of
// the sound and drops it. All three find it by id among the trims and must leave the user's region
// with the same id 4 alone.
TEST_F(RegionEvents, TrimRegionsAreTrimmedRemovedOrMoved)
{
    KRFileWindow* f = Open("two.wav");
    ASSERT_NE(f, nullptr);
    KREditDocument& d = *f->Document();
    AddRegionNode("Mine", "two.wav", 4, 0, 100); // a user region with the same id
    AddTrim("two.wav", 4, 0, 4000);
    AddTrim("two.wav", 5, 12000, 16000);
    WaveformSuggestion s;
    s.id = 5;
    s.start = 12000;
    s.end = 16000;
    w->OnEvent(128, Ptr(&s), 0);
    EXPECT_EQ(d.sound.GetLength(), 16000) << "removing keeps the audio";
    EXPECT_EQ(w->filesFacet.project.regions.size(), 2u);

    s.id = 4;
    s.start = 800;
    s.end = 4800;
    w->OnEvent(129, Ptr(&s), 0);
    // Trim 5 is gone by now, so the last entry is trim 4. The reference must not be used after
    // event 126 below, which removes that entry.
    const RegionNode& trim = w->filesFacet.project.regions.back();
    EXPECT_EQ(trim.start, 800);
    EXPECT_EQ(trim.startMilliseconds, 100);
    // 4800 samples at 8000 a second are 600 ms, so the milliseconds are worked out again from the
    // new place.
    EXPECT_EQ(trim.endMilliseconds, 600);
    EXPECT_EQ(w->filesFacet.project.regions.front().start, 0) << "the user's region keeps its place";

    w->OnEvent(126, Ptr(&s), 0);
    // The range 800 to 4800 is 4000 samples: 16000 - 4000 = 12000.
    EXPECT_EQ(d.sound.GetLength(), 12000) << "trimming deletes the range";
    EXPECT_EQ(Usage("AutoTrim"), 1);
    ASSERT_EQ(w->filesFacet.project.regions.size(), 1u);
    EXPECT_EQ(w->filesFacet.project.regions.front().name, "Mine");
}

TEST_F(RegionEvents, AMovedTrimRegionOfAnotherFileStaysAsItWas)
{
    ASSERT_NE(Open("two.wav"), nullptr);
    // Moving a trim compares the file name exactly, so "Two.wav" isn't the open file.
    AddTrim("Two.wav", 4, 0, 4000);
    WaveformSuggestion s;
    s.id = 4;
    s.start = 100;
    s.end = 200;
    w->OnEvent(129, Ptr(&s), 0);
    EXPECT_EQ(w->filesFacet.project.regions.front().start, 0);
}

TEST_F(RegionEvents, RemovingSilencesCountsEachStepAndStopsOnCancel)
{
    KRFileWindow* f = Open("two.wav");
    ASSERT_NE(f, nullptr);
    KREditDocument& d = *f->Document();
    // Puts back the same four trims and starts the progress count afresh. It doesn't restore the
    // sound, so later runs work on what the earlier ones left.
    auto setUp = [&] {
        w->filesFacet.project.regions.clear();
        AddTrim("two.wav", 1, 0, 1000);
        AddTrim("other.wav", 9, 0, 1000);
        // Counted as the open file's in spite of its case, which makes three of the four. Event
        // 129 is stricter about the name.
        AddTrim("TWO.wav", 2, 4000, 5000);
        AddTrim("two.wav", 3, 10000, 12000);
        w->progress.clear();
        w->progressTests = 0;
    };
    setUp();
    // 181 drops the suggestions and keeps the sound; 180 also cuts their ranges out. The progress
    // is set before each step, so it reads 0, 1 and 2 out of 3 and doesn't reach 3/3.
    w->OnEvent(181, 0, 0);
    EXPECT_EQ(w->progress,
              (Strings{"open", "0 out of 3 bar 0/3", "1 out of 3 bar 1/3", "2 out of 3 bar 2/3", "close"}));
    EXPECT_EQ(w->filesFacet.project.regions.size(), 1u) << "the other file's region stays";
    EXPECT_EQ(d.sound.GetLength(), 16000);

    setUp();
    w->OnEvent(180, 0, 0);
    EXPECT_EQ(d.sound.GetLength(), 16000 - 1000 - 1000 - 2000);
    EXPECT_EQ(w->filesFacet.project.regions.size(), 1u);

    // Cancelled before the second step.
    const LSoundTime length = d.sound.GetLength();
    setUp();
    // The first question lets one step through and the second cancels. One range of 1000 samples
    // is cut, three of the four entries stay, and the progress window is still closed.
    w->cancelAfterTests = 1;
    w->OnEvent(180, 0, 0);
    EXPECT_EQ(w->progress, (Strings{"open", "0 out of 3 bar 0/3", "close"}));
    EXPECT_EQ(d.sound.GetLength(), length - 1000);
    EXPECT_EQ(w->filesFacet.project.regions.size(), 3u);
}

TEST_F(RegionEvents, RemovingSilencesRunsUnderARealProgressWindow)
{
    KRFileWindow* f = Open("two.wav");
    ASSERT_NE(f, nullptr);
    AddTrim("two.wav", 1, 0, 1000);
    AddTrim("two.wav", 2, 8000, 9000);
    w->realProgress = true;
    w->OnEvent(180, 0, 0);
    // The window exists only while the event runs, so what is checked is the note made while its
    // progress was being set.
    EXPECT_TRUE(w->progressWindowSeen);
    EXPECT_EQ(w->shownRegionEventsDialogs.silenceProgress, nullptr) << "closed at the end";
    EXPECT_EQ(f->Document()->sound.GetLength(), 16000 - 2000);
    EXPECT_TRUE(w->filesFacet.project.regions.empty());
}

TEST_F(RegionEvents, RegionsGoToOtherFilesCutToTheirLength)
{
    KRFileWindow* source = Open("two.wav"); // 2 s
    ASSERT_NE(source, nullptr);
    const std::string target = Make("one.wav", 1, 44100);
    const std::string third = Make("three.wav", 1, 8000);
    // First in the list but not counted by the indexes, which run over the user's regions: A is 0,
    // B 1, C 2 and D 3. Index 9 matches nothing and is passed over.
    AddTrim("two.wav", 50, 0, 10);
    AddRegionNode("A", "two.wav", 1, 4000, 12000);  // 500-1500 ms: cut at 1000 ms
    AddRegionNode("B", "two.wav", 2, 12000, 14000); // starts after one.wav's end
    AddRegionNode("C", "one.wav", 3, 0, 4000);      // one.wav's own
    // Regions travel by their whole milliseconds, 100 to 200. At 44100 that gives 4410 to 8820,
    // and even at the same rate of 8000 it gives 800 to 1600 and not 801 to 1602.
    AddRegionNode("D", "two.wav", 4, 801, 1602);    // 100.125-200.25 ms
    const int32_t indexes[] = {0, 1, 2, 3, 9};

    // No files are queued yet, so this is a browse that the user cancelled, and it is recorded as
    // the last failure.
    w->OnEvent(97, Ptr(indexes), 5);
    EXPECT_EQ(Setting("UsageStats", "LastFailed"), "CmRegions");
    EXPECT_EQ(Setting("UsageStats", "LastFailedReason"), "UserCancelledBrowse");

    // A call that comes in while the first drains only queues its file.
    const int32_t again[] = {0};
    // Runs in the middle of the outer event's opens. The outer call has already taken its own list
    // of files, so the one pushed here goes to the inner call.
    w->onOpen = [&] {
        w->chosenFiles.push_back({third});
        w->OnEvent(97, Ptr(again), 1);
    };
    const std::string broken = folder_ + "/broken.wav";
    ASSERT_EQ(system(("echo 'not a sound' > '" + broken + "'").c_str()), 0);
    // The .krp and .VTKP paths name no file on disk and add nothing to the windows or the regions.
    w->chosenFiles.push_back({folder_ + "/x.krp", broken, target, folder_ + "/y.VTKP"});
    w->OnEvent(97, Ptr(indexes), 5);
    // The broken file opens nothing and gets nothing (two.wav stays active
    // then); three.wav, queued while it was tried, comes before one.wav.
    EXPECT_EQ(w->added,
              (Strings{"three.wav 4000-8000 quiet", "three.wav 0-4000 quiet", "three.wav 800-1600 quiet",
                       "one.wav 22050-44100 quiet", "one.wav 4410-8820 quiet"}));
    // two.wav, three.wav and one.wav. In one.wav, region A runs from 500 ms to the end at 1000 ms,
    // 22050 to 44100; B would start at 1500 ms and is left out; C is one.wav's own and isn't added
    // to it again.
    EXPECT_EQ(w->creationFacet.GetOpenFileCount(), 3);
    EXPECT_EQ(Setting("Settings", "OpenFileDir"), "/chosen/folder");
    EXPECT_EQ(Usage("CmRegions"), 2);
    EXPECT_TRUE(w->regionEventsFacet.pendingRegionOpens.empty());
    const KREditDocument& d = *w->Documents().GetActiveFileWindow()->Document();
    EXPECT_EQ(d.selectionStart, d.selectionEnd) << "the selection goes back to the cursor";
}

TEST_F(RegionEvents, SavingSeveralRegionsStopsAtTheFirstFailureAndCountsOnce)
{
    ASSERT_NE(Open("two.wav"), nullptr);
    const uint32_t ids[] = {1, 2};
    // No answers are queued, so the first save is refused. The event counts as one use all the
    // same, however many regions it names.
    w->OnEvent(99, Ptr(ids), 2);
    EXPECT_EQ(w->saves, (Strings{"1"})) << "the first refused, the second never asked";
    EXPECT_EQ(Usage("SaveRegion"), 1);
    w->OnEvent(99, 0, 2);
    EXPECT_EQ(Usage("SaveRegion"), 1) << "no list, nothing counted";
    w->saveAnswers = {true, true};
    w->OnEvent(99, Ptr(ids), 2);
    // The first "1" is from the refused run, as the list isn't cleared in between.
    EXPECT_EQ(w->saves, (Strings{"1", "1", "2"}));
    EXPECT_EQ(Usage("SaveRegion"), 2);
}

// Bookmarks ------------------------------------------------------------------------

BookmarkNode Bookmark(const char* name, LSoundTime position)
{
    BookmarkNode b;
    b.name = name;
    b.position = position;
    // Starts from a known 0, so a test can compare the number of visits exactly.
    b.shown = 0;
    return b;
}

TEST_F(RegionEvents, SelectingBetweenBookmarksCountsTheVisit)
{
    KRFileWindow* f = Open("two.wav");
    ASSERT_NE(f, nullptr);
    KREditDocument& d = *f->Document();
    d.bookmarks = {Bookmark("Start", 800), Bookmark("Mid", 8000), Bookmark("End", 12000)};
    struct Case
    {
        const char* playSetting;
        // Which bookmark the selection starts from; the end is given by name, here "End" at 12000.
        // Index 1 therefore selects from 8000 to 12000.
        int64_t index;
        LSoundTime start, end;
        Strings log;
    } cases[] = {
        {"", 0, 800, 12000, {}},
        {"0", 1, 8000, 12000, {}},
        {"1", 0, 800, 12000, {"play 800"}},
        {"1", 3, 0, 0, {}}, // past the end: nothing selected, still counted
    };
    int counted = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        WriteSettingString(kSettingsCurrentUser, "Settings", "PlayBookMark", c.playSetting);
        // Cleared before each event, so that 0 to 0 after the index past the end shows that
        // nothing was selected.
        d.selectionStart = d.selectionEnd = 0;
        w->log.clear();
        w->OnEvent(62, Ptr("End"), c.index);
        EXPECT_EQ(d.selectionStart, c.start);
        EXPECT_EQ(d.selectionEnd, c.end);
        EXPECT_EQ(w->log, c.log);
        EXPECT_EQ(Usage("EvBmksSel"), ++counted);
    }
    // The first and third cases both start from index 0, so the first bookmark was visited twice.
    EXPECT_EQ(d.bookmarks.front().shown, 2);
    EXPECT_GT(d.bookmarks.front().creationTime, 0);
}

TEST_F(RegionEvents, SelectingFromTheCursorPutsTheCursorBack)
{
    KRFileWindow* f = Open("two.wav");
    ASSERT_NE(f, nullptr);
    KREditDocument& d = *f->Document();
    d.bookmarks = {Bookmark("Mark", 12000)};
    f->SetCursorPosition(4000, kSourceOther);
    w->OnEvent(63, Ptr("Mark"), 0);
    EXPECT_EQ(d.selectionStart, 4000);
    EXPECT_EQ(d.selectionEnd, 12000);
    // The cursor has to end where it began and not at the bookmark it was taken to.
    EXPECT_EQ(d.cursor, 4000);
    EXPECT_EQ(Usage("BkMkFrmCur"), 1);
    // The earlier selection stays as it was and the use isn't counted.
    w->OnEvent(63, Ptr("Missing"), 0);
    EXPECT_EQ(d.selectionEnd, 12000) << "an unknown bookmark selects nothing";
    EXPECT_EQ(Usage("BkMkFrmCur"), 1);
}

TEST_F(RegionEvents, ADraggedBookmarkRefillsItsRowCountingTheWindowsBefore)
{
    KRFileWindow* a = Open("a.wav");
    KRFileWindow* b = Open("b.wav");
    ASSERT_NE(b, nullptr);
    a->Document()->bookmarks = {Bookmark("a1", 1), Bookmark("a2", 2), Bookmark("a3", 3)};
    b->Document()->bookmarks = {Bookmark("b1", 1), Bookmark("b2", 2)};
    // The index is the bookmark's place within its own file, and the file is found without regard
    // to case.
    w->OnEvent(64, 1, Ptr("B.wav"));
    EXPECT_EQ(w->rows, Strings{}) << "the list window is closed";
    // An empty window is enough here, because the handler has only to find that the list is open.
    w->eventsFacet.bookmarkListWindow = std::make_unique<LWindow>();
    w->OnEvent(64, 1, Ptr("B.wav"));
    // The row to fill counts the bookmarks of the windows before: a.wav has 3, so index 1 of b.wav
    // is row 3 + 1 = 4. The selection is noted with the index itself, 1.
    EXPECT_EQ(w->rows, (Strings{"select 1", "4 b2", "refill 0"}));
}

TEST_F(RegionEvents, DeletingABookmarkFromTheWaveform)
{
    KRFileWindow* f = Open("two.wav");
    ASSERT_NE(f, nullptr);
    KREditDocument& d = *f->Document();
    d.bookmarks = {Bookmark("first", 800), Bookmark("twin", 800), Bookmark("last", 900)};
    int undo = d.UndoIndex();
    // The position has to match exactly; one sample off finds nothing.
    w->OnEvent(83, 801, 0);
    EXPECT_EQ(d.UndoIndex(), undo) << "no bookmark there: no undo step";
    EXPECT_EQ(d.bookmarks.size(), 3u);
    // Two bookmarks share position 800 and one event removes one of them, the first in the list.
    w->OnEvent(83, 800, 0);
    ASSERT_EQ(d.bookmarks.size(), 2u);
    EXPECT_EQ(d.bookmarks.front().name, "twin");
    EXPECT_EQ(d.UndoIndex(), undo + 1);
    EXPECT_STREQ(d.Slot(d.UndoIndex()).actionName, "Delete Bookmark");

    w->eventsFacet.bookmarkListWindow = std::make_unique<LWindow>();
    w->eventsFacet.bookmarkListWindow->view = platform::MakeRef<platform::View>();
    w->view->AddSubview(w->eventsFacet.bookmarkListWindow->view.get());
    // One bookmark is left after this, so the open list is refilled and stays.
    w->OnEvent(83, 800, 0);
    EXPECT_EQ(w->rows, Strings{"refill 0"});
    EXPECT_NE(w->eventsFacet.bookmarkListWindow, nullptr);
    w->OnEvent(83, 900, 0);
    EXPECT_EQ(w->eventsFacet.bookmarkListWindow, nullptr) << "the project's last bookmark closes the list";
}

TEST_F(RegionEvents, DraggingABookmarkIsOneUndoStep)
{
    KRFileWindow* f = Open("two.wav");
    ASSERT_NE(f, nullptr);
    const int undo = f->Document()->UndoIndex();
    // 65 begins the drag and makes the undo point; 66 ends it and counts the use.
    w->OnEvent(65, 0, 0);
    EXPECT_EQ(f->Document()->UndoIndex(), undo + 1);
    EXPECT_STREQ(f->Document()->Slot(f->Document()->UndoIndex()).actionName, "Move Bookmark");
    w->OnEvent(66, 0, 0);
    EXPECT_EQ(Usage("BkmkDrag"), 1);
}

// Notices --------------------------------------------------------------------------

TEST_F(RegionEvents, TheInvertedChannelNoticeShowsOnlyOnAnEmptyBarAndLeavesOnlyItself)
{
    w->OnEvent(148, 0, 0);
    EXPECT_TRUE(w->messageBar.IsShown());
    EXPECT_EQ(w->messageBar.Text(), "The Left and Right Channels seem to be Inverted.");
    EXPECT_EQ(w->messageBar.buttons[0].text, "Fix");
    EXPECT_EQ(w->messageBar.buttons[0].command, 4058);
    EXPECT_EQ(w->messageBar.buttons[1].text, "Ignore");
    EXPECT_EQ(w->messageBar.buttons[1].command, 4059);
    EXPECT_EQ(w->notificationsFacet.messageBarKind, 23);
    // 149 takes down the inverted channel notice and sets the kind to 27. Below, where the bar
    // shows a notice of kind 26, the same event must leave it standing.
    w->OnEvent(149, 0, 0);
    EXPECT_FALSE(w->messageBar.IsShown());
    EXPECT_EQ(w->notificationsFacet.messageBarKind, 27);

    // Both arguments are addresses of text here: the file's name and the extension that fits its
    // content.
    w->OnEvent(154, Ptr("song.mp3"), Ptr("wav"));
    EXPECT_EQ(
        w->messageBar.Text(),
        "The file \"song.mp3\" has wav content. Rename the file extension to .wav to open it in Klangor.");
    EXPECT_EQ(w->notificationsFacet.messageBarKind, 26);
    w->OnEvent(148, 0, 0);
    EXPECT_EQ(w->notificationsFacet.messageBarKind, 26) << "another notice is on the bar";
    w->OnEvent(149, 0, 0);
    EXPECT_TRUE(w->messageBar.IsShown());

    // This one replaces whatever the bar shows, without waiting for it to be empty as 148 does.
    w->OnEvent(131, 0, 0);
    EXPECT_EQ(w->log, Strings{"auto trim off"});
    EXPECT_EQ(w->messageBar.Text(),
              "Automatic Trim Region Tool Disabled. To turn it on again, please use the Trim menu.");
    EXPECT_EQ(w->notificationsFacet.messageBarKind, 26) << "131 keeps the kind";
}

TEST_F(RegionEvents, TheWrongExtensionNoticeIsCutAt259Bytes)
{
    const std::string name(300, 'n');
    w->OnEvent(154, Ptr(name.c_str()), Ptr("flac"));
    // The opening words with the quote take 10 bytes, so 249 of the 300 letters fit into the 259,
    // and the rest of the sentence is lost.
    const std::string expected = ("The file \"" + std::string(259, 'n')).substr(0, 259);
    EXPECT_EQ(w->messageBar.Text(), expected);
    EXPECT_EQ(w->messageBar.buttons[0].text, "More Info");
    EXPECT_EQ(w->messageBar.buttons[0].command, 11015);
}

TEST_F(RegionEvents, TheDiskSpaceNoticeNeedsAnEmptyTrashAndASecondLocalVolume)
{
    const std::string trash = folder_ + "/data/Trash/files";
    ASSERT_EQ(system(("mkdir -p '" + trash + "'").c_str()), 0);
    // Of these four only /dev/sda1 counts as a local disk, so the table alone must not bring up
    // the notice. The cases add the lines that make the difference.
    const std::string base = "/dev/sda1 / ext4 rw,relatime 0 0\n"
                             "tmpfs /tmp tmpfs rw,nosuid 0 0\n"
                             "proc /proc proc rw 0 0\n"
                             "server:/export /mnt/nfs nfs rw 0 0\n";
    struct Case
    {
        const char* what;
        std::string mounts;
        const char* trashFile;
        bool shown;
    } cases[] = {
        {"one ext4 beside pseudo and remote file systems", base, nullptr, false},
        {"a second ext4", base + "/dev/sdb1 /data ext4 rw 0 0\n", nullptr, true},
        {"only a .DS_Store in the Trash", base + "/dev/sdb1 /data ext4 rw 0 0\n", ".DS_Store", true},
        {"a file in the Trash", base + "/dev/sdb1 /data ext4 rw 0 0\n", "old.wav", false},
        {"the second is read-only", base + "/dev/sdb1 /data ext4 ro,relatime 0 0\n", nullptr, false},
        {"the same device twice", base + "/dev/sda1 /home ext4 rw 0 0\n", nullptr, false},
        {"sshfs and cifs", base + "user@h:/ /mnt/s fuse.sshfs rw 0 0\n//h/s /mnt/c cifs rw 0 0\n", nullptr,
         false},
        {"a fuse block device", base + "/dev/sdc1 /win fuseblk rw 0 0\n", nullptr, true},
        {"no mount table", "", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built again for each case, so that a file put there by one case doesn't fill the Trash
        // of the next.
        ASSERT_EQ(system(("rm -rf '" + trash + "' && mkdir -p '" + trash + "'").c_str()), 0);
        if (c.trashFile) {
            ASSERT_EQ(system(("touch '" + trash + "/" + c.trashFile + "'").c_str()), 0);
        }
        w->trash = trash;
        w->mounts = c.mounts;
        // The bar and its kind are cleared, or a notice shown by the case before would pass for
        // this one's.
        w->messageBar.Hide();
        w->notificationsFacet.messageBarKind = 0;
        w->OnEvent(109, 0, 0);
        EXPECT_EQ(w->messageBar.IsShown(), c.shown);
        EXPECT_EQ(w->notificationsFacet.messageBarKind, c.shown ? 14 : 0);
        if (c.shown) {
            EXPECT_EQ(
                w->messageBar.Text(),
                "You are running out of disk space. You can change your working folder to a different drive "
                "in order to be able to load more files.");
            EXPECT_EQ(w->messageBar.buttons[0].text, "Audio Options");
            EXPECT_EQ(w->messageBar.buttons[0].command, 9096);
        }
    }
}

TEST(DiskVolumes, TheTrashFollowsXdgDataHome)
{
    const char* old = getenv("XDG_DATA_HOME");
    // Copied, because the text getenv returns may change or go away once setenv is called below.
    // After that old is used only to tell whether the variable was set at all.
    const std::string saved = old ? old : "";
    const std::string home = getenv("HOME") ? getenv("HOME") : "";
    setenv("XDG_DATA_HOME", "/x/data", 1);
    EXPECT_EQ(UserTrashFolder(), "/x/data/Trash/files");
    // A path that isn't absolute is ignored and the default under HOME is used, as the XDG base
    // directory rules ask.
    setenv("XDG_DATA_HOME", "relative", 1);
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ(UserTrashFolder(), "/home/u/.local/share/Trash/files");
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    setenv("HOME", home.c_str(), 1);
    // A folder that doesn't exist reads as empty and not as an error, so a user who has never
    // deleted a file can still get the disk space notice.
    EXPECT_EQ(ReadTrashState("/nonexistent/Trash/files"), TrashState::kEmpty) << "no Trash yet";
}

} // namespace
