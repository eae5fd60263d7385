// The bookmark list's texts and rename rules, its two dialogs' checks, and the
// region and bookmark commands driven through a recording host over real file
// windows (headless views) whose sounds are sox-made WAVs; message boxes and
// the name prompt are answered by script.

#include "editor/commands/bookmarks/bookmark_list.h"
#include "editor/commands/editor_frame.h"
#include "editor/commands/regions/region_commands.h"

#include "core/settings/settings_store.h"
#include "editor/commands/dialogs/small_param_dialogs.h"
#include "editor/filewindow/file_window.h"
#include "platform/ui/alert.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/editor/commands/quiet_editor_frame.h"
#include "tests/editor/filewindow/document_fixture.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/paint/dialogs/prompt_dialog.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

using rawdialogs::Respond;

TEST(BookmarkTexts, TimesNamesAndFileNames)
{
    // Pairs on both sides of a rounding step: 4994 + 5 = 4999 is cut to 4.99, 4995 + 5 = 5000
    // gives 5.00. The last case carries from hundredths up into the hour.
    struct Case
    {
        int64_t ms;
        const char* text;
    } times[] = {
        {3723450, "1:02:03.45"}, {3723456, "1:02:03.46"}, {0, "0:00:00.00"},
        {4994, "0:00:04.99"},    {4995, "0:00:05.00"},    {3599995, "1:00:00.00"},
    };
    for (const Case& c : times)
        EXPECT_EQ(BookmarkTimeText(c.ms), c.text) << c.ms;
    EXPECT_EQ(DefaultRegionName("take1.wav", 1000, 2500), "take1.wav@0:00:01.00-0:00:02.50");
    // A colon becomes a dot here, which keeps the times in a default name readable. A bookmark
    // rename differs: it drops such characters.
    EXPECT_EQ(RegionSaveFileName("a:b"), "a.b");
    EXPECT_EQ(RegionSaveFileName("take@0:00:01.00-0:00:02.50"), "take@0.00.01.00-0.00.02.50");
    // Local time of the visit, date then clock.
    const std::string visit = BookmarkVisitText(0);
    // Only the length and the separators are checked, because the digits depend on the machine's
    // time zone.
    ASSERT_EQ(visit.size(), 19u);
    EXPECT_EQ(visit[4], '-');
    EXPECT_EQ(visit[10], ' ');
    EXPECT_EQ(visit[13], ':');
}

TEST(BookmarkTexts, SelectToBookmarkListsTheOthersWithTheirIndexInTheDocument)
{
    BookmarkList list(3);
    const char* names[] = {"Intro", "Verse", "Chorus"};
    int i = 0;
    for (BookmarkNode& b : list)
        b.name = names[i++];
    using Items = std::vector<std::pair<std::string, int32_t>>;
    // The named bookmark is left out without regard to case, yet the others keep their index in
    // the full list: "Chorus" is shown second and still carries 2. With true as the last argument
    // nothing is left out.
    EXPECT_EQ(SelectToBookmarkItems(list, "verse", false), (Items{{"Intro", 0}, {"Chorus", 2}}));
    EXPECT_EQ(SelectToBookmarkItems(list, "Verse", true), (Items{{"Intro", 0}, {"Verse", 1}, {"Chorus", 2}}));
}

struct HostWindow : LLayoutWindow
{
    // Kept out of the constructor because ASSERT_TRUE returns from the function on failure, which
    // works only in one that returns void.
    void Make(int w, int h)
    {
        ASSERT_TRUE(
            CreateTopLevelWindow(this, w, h, platform::kStyleTitled | platform::kStyleResizable, false, nullptr));
        isOpen = true;
    }
    ~HostWindow() override
    {
        if (IsAlive())
            LWindow::DestroyWindow();
    }
};

// The quiet frame with the transport and the project's regions the bookmark
// and region commands look at.
class RecordingFrame : public QuietEditorFrame
{
public:
    // Clears playing, so a command that means to resume afterwards has to ask IsPlaying before it
    // stops the transport. The log tells a stop by the user from another one.
    bool StopTransport(bool user) override
    {
        log.push_back(user ? "stop user" : "stop");
        playing = false;
        return true;
    }
    bool IsPlaying() override { return playing; }
    RegionList* ProjectRegions() override { return regions; }

    bool playing = false;
    RegionList* regions = nullptr;
    std::vector<std::string> log;
};

// Answers the commands without any real playback, saving or panel. Its calls go into the frame's
// log, so one list shows the order of transport stops, activations, cursor moves and playback
// across both objects.
class RecordingHost : public KRBookmarkRegionHost
{
public:
    // The frame points at this host's own list, so a region added through either is seen by both.
    // A copied host would still point at the list of the first.
    RecordingHost() { frame.regions = &regions; }
    KREditorFrame& EditorFrame() override { return frame; }
    RegionList* Regions() override { return &regions; }
    RegionList* TrimRegions() override { return &trimRegions; }
    void MarkProjectModified() override { projectModified = true; }
    std::vector<std::vector<KRFileWindow*>> OpenFileWindows() override { return groups; }
    platform::View* CommandView() override { return view; }
    // Also changes the active window, so whatever the command does next through the frame works on
    // w.
    void ActivateFileWindow(KRFileWindow* w) override
    {
        frame.active = w;
        frame.log.push_back("activate");
    }
    void Play(LSoundTime position) override { frame.log.push_back("play " + std::to_string(position)); }
    void MoveCursorTo(LSoundTime position) override
    {
        frame.log.push_back("cursor " + std::to_string(position));
    }
    BookmarkDlg* BookmarkListWindow() override { return list; }
    // Writes no file: it keeps the path and length and returns saveResult, where 0 stands for
    // success.
    int SaveSoundToFile(const LCutListAudio& sound, const char* path) override
    {
        savedPath = path;
        savedLength = sound.GetLength();
        return saveResult;
    }
    // On entry folder is where the panel would open and path is the suggested file name; on return
    // path is the full path. Both are recorded first, because the suggestion is then overwritten.
    bool AskSavePath(const char* title, std::string* folder, std::string* path) override
    {
        panelTitle = title;
        panelFolder = *folder;
        panelName = *path;
        *path = *folder + "/" + *path;
        return true;
    }
    void OpenSoundAsNewFile(const LCutListAudio& sound, const char* name) override
    {
        frame.log.push_back(std::string("new file ") + name + " " + std::to_string(sound.GetLength()));
    }

    RecordingFrame frame;
    RegionList regions, trimRegions;
    bool projectModified = false;
    std::vector<std::vector<KRFileWindow*>> groups;
    platform::View* view = nullptr;
    // Null stands for a closed bookmark list, which makes GoToBookmark do nothing.
    BookmarkDlg* list = nullptr;
    int saveResult = 0;
    std::string savedPath, panelTitle, panelFolder, panelName;
    LSoundTime savedLength = 0;
};

// Gives each test a headless host window, a take and scripted answers. Tests fill answers,
// afterAlert and the prompt replies before calling a command, since the command asks its questions
// before it returns.
class RegionCommands : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // The process's waveform theme is drawn by the first view made: the
        // variant the waveform pictures of other tests expect.
        WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "FPJrQwau");
        platform::headless::SetScreens({1920, 1080}, 1.0);
        hostWindow.Make(900, 700);
        host.view = hostWindow.view.get();
        // Each alert is logged, takes one answer and one hook from the front of their queues, and
        // is then answered. With no answer queued the first button is pressed.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts.push_back(alert.messageText + "|" + alert.informativeText);
            int answer = 0;
            if (!answers.empty()) {
                answer = answers.front();
                answers.pop_front();
            }
            // Runs before the alert is answered, because the command may open its next prompt as
            // soon as it has the answer, and the reply to that prompt must be in place by then.
            if (!afterAlert.empty()) {
                afterAlert.front()();
                afterAlert.pop_front();
            }
            alert.Respond(platform::kAlertFirstButton + answer);
        });
        MakeTake(441000, &take);
    }
    void TearDown() override
    {
        // The file windows go before the host window that is their parent. The presenter captures
        // this fixture, so it is taken away before the fixture ends.
        for (auto& w : windows)
            w->DestroyWindow();
        windows.clear();
        if (hostWindow.IsAlive())
            hostWindow.DestroyWindow();
        platform::SetAlertPresenter(nullptr);
        // Work still posted is run here, so none of it is left for a later test.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        DocumentFixture::TearDown();
    }

    // A placed file window named name over the take, in container group.
    KRFileWindow* Open(const char* name, size_t group)
    {
        auto w = std::make_unique<KRFileWindow>(hostWindow.view.get(), (root_ + "/" + name).c_str(), &take);
        w->AttachToParent(&hostWindow);
        w->SetRect(0, 0, 800, 600);
        w->Create();
        w->isOpen = true;
        // Gives the undo ring a starting state. The modified count is then set to 0, so that a
        // test reading 1 afterwards knows the command made one change.
        w->Document()->PushUndoState("Load File", true, nullptr);
        w->Document()->modified = 0;
        // The window opened last is the active one; a test that opens several must keep this in
        // mind for commands that work on the active file.
        host.frame.active = w.get();
        // A group number past the end adds empty containers up to it, so groups can be filled in
        // any order.
        if (host.groups.size() <= group)
            host.groups.resize(group + 1);
        host.groups[group].push_back(w.get());
        windows.push_back(std::move(w));
        // w is empty after the move above, so the pointer is returned from the frame.
        return host.frame.active;
    }
    // Writes the two fields directly; the cursor stays where it was.
    static void Select(KRFileWindow* w, LSoundTime start, LSoundTime end)
    {
        w->Document()->selectionStart = start;
        w->Document()->selectionEnd = end;
    }
    // Looks through the whole ring and not just the current slot, so a step that was pushed twice
    // is found as well.
    static int CountSlots(const KREditDocument& d, const char* name)
    {
        int n = 0;
        for (uint32_t i = 0; i < kUndoRingSize; ++i)
            n += std::string(d.Slot(i).actionName) == name;
        return n;
    }
    // The next name prompt gets text and OK.
    void AnswerPrompt(const std::string& text)
    {
        Respond<PromptDialog>([text](PromptDialog& d) {
            LTextField::SetText(&d, kPromptInputId, text.c_str());
            rawdialogs::Press(d, kCmdOK);
        });
    }

    HostWindow hostWindow;
    RecordingHost host;
    LCutListAudio take;
    std::vector<std::unique_ptr<KRFileWindow>> windows;
    std::vector<std::string> alerts;
    std::deque<int> answers; // 0 first button, 1 second, 2 third
    std::deque<std::function<void()>> afterAlert;
};

TEST_F(RegionCommands, AnAddRegionThatAddsNothingLeavesNoUndoStep)
{
    KRFileWindow* w = Open("take1.wav", 0);
    KREditDocument& d = *w->Document();
    // Compared after all four refusals: a step pushed early and left behind when the add is given
    // up would move this index.
    const uint32_t undo = d.UndoIndex();
    // No selection; a one-channel range; the name prompt cancelled; "Cancel"
    // at the same-name question.
    AddRegion(host, true, false);
    Select(w, 0, 44100);
    // The range itself is valid here; the add is refused because it covers a single channel. The
    // mode is put back to 0 so that the next calls get as far as the prompt.
    d.channelMode = 1;
    d.firstChannel = d.lastChannel = 0;
    AddRegion(host, true, false);
    d.channelMode = 0;
    // Put straight into the list, without the command, so it leaves no undo step and only serves
    // as the name that "intro" collides with.
    AddProjectRegion(host.regions, d, "Intro", 5);
    host.projectModified = false;
    Respond<PromptDialog>([](PromptDialog& p) { rawdialogs::Press(p, kCmdCancel); });
    AddRegion(host, false, false);
    AnswerPrompt("intro");
    answers = {1};
    AddRegion(host, false, false);
    EXPECT_EQ(alerts.size(), 1u) << "the same-name question was asked";
    EXPECT_EQ(host.regions.size(), 1u);
    EXPECT_EQ(d.UndoIndex(), undo) << d.Slot(d.UndoIndex()).actionName;
    EXPECT_EQ(CountSlots(d, "Add a region"), 0);
    EXPECT_FALSE(host.projectModified);

    // An add that happens is one undo step, which takes it back.
    AddRegion(host, true, false);
    // The selection from 0 to 44100 is still set, so the quiet add goes through: "Intro" plus the
    // new region make two.
    EXPECT_EQ(host.regions.size(), 2u);
    EXPECT_STREQ(d.Slot(d.UndoIndex()).actionName, "Add a region");
    EXPECT_EQ(CountSlots(d, "Add a region"), 1);
}

TEST_F(RegionCommands, QuietAddRegionTakesTheDefaultNameColourAndAFreshId)
{
    KRFileWindow* w = Open("take1.wav", 0);
    Select(w, 44100, 110250); // 1,000 to 2,500 ms
    AddRegion(host, true, false);
    // A second region from another range, needed to compare ids and to see the window pick up
    // both.
    Select(w, 0, 4410);
    AddRegion(host, true, false);
    ASSERT_EQ(host.regions.size(), 2u);
    const RegionNode& r = host.regions.front();
    EXPECT_EQ(r.name, "take1.wav@0:00:01.00-0:00:02.50");
    EXPECT_EQ(r.fileName, "take1.wav");
    EXPECT_EQ(r.colourId, 137);
    EXPECT_EQ(r.value1, -1);
    EXPECT_EQ(r.start, 44100);
    EXPECT_EQ(r.end, 110250);
    EXPECT_EQ(r.startMilliseconds, 1000);
    EXPECT_EQ(r.endMilliseconds, 2500);
    EXPECT_EQ(host.regions.back().id, r.id + 1) << "ids come from one counter";
    EXPECT_TRUE(host.projectModified);
    // The window shows the new regions.
    EXPECT_EQ(w->mainView.regions.size(), 2u);
}

TEST_F(RegionCommands, ThePromptLoopRefusesEmptyNamesAndAsksBeforeReplacing)
{
    KRFileWindow* w = Open("take1.wav", 0);
    Select(w, 0, 44100);
    AddProjectRegion(host.regions, *w->Document(), "Intro", 5);
    // Kept to show that "Replace" does not edit the old region but leaves a new one with an id of
    // its own.
    const uint32_t oldId = host.regions.front().id;
    Select(w, 44100, 88200);

    // Blank: "New Name"; "intro" (taken): "Don't Replace"; "Intro" again: "Replace".
    AnswerPrompt("   ");
    // Answers and hooks pair up by alert. Answer 0 to the blank name brings the prompt back, and
    // the first hook has "intro" ready; answer 2 brings it back again for "Intro"; answer 0 then
    // replaces, and the last hook has nothing to prepare.
    answers = {0, 2, 0};
    afterAlert.push_back([this] { AnswerPrompt("intro"); });
    afterAlert.push_back([this] { AnswerPrompt("Intro"); });
    afterAlert.push_back([] {});
    AddRegion(host, false, false);
    EXPECT_EQ(alerts, (std::vector<std::string>{
                          "Region|Please input a valid name.",
                          "Klangor Audio Editor|Another region with the same name already exists. Do you "
                          "want to replace it?",
                          "Klangor Audio Editor|Another region with the same name already exists. Do you "
                          "want to replace it?",
                      }));
    ASSERT_EQ(host.regions.size(), 1u);
    // The replacement carries the range selected now, from 44100, under the name as typed last.
    EXPECT_EQ(host.regions.front().name, "Intro");
    EXPECT_NE(host.regions.front().id, oldId);
    EXPECT_EQ(host.regions.front().start, 44100);

    // Cancel at the question stops without adding.
    alerts.clear();
    AnswerPrompt("INTRO");
    answers = {1};
    AddRegion(host, false, false);
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_EQ(host.regions.size(), 1u);
}

TEST_F(RegionCommands, TheUnchangedDefaultNameIsAddedEvenWhenTaken)
{
    KRFileWindow* w = Open("take1.wav", 0);
    Select(w, 44100, 110250);
    AddRegion(host, true, false);
    // Typing exactly the suggested name skips the same-name question, so two regions may share a
    // name. Code that must find one region has to go by id.
    AnswerPrompt("take1.wav@0:00:01.00-0:00:02.50");
    AddRegion(host, false, false);
    EXPECT_TRUE(alerts.empty());
    ASSERT_EQ(host.regions.size(), 2u);
    EXPECT_EQ(host.regions.back().name, host.regions.front().name);
}

TEST_F(RegionCommands, DeletingAListOfRegionsIsOneUndoPoint)
{
    KRFileWindow* w = Open("take1.wav", 0);
    std::vector<uint32_t> ids;
    // All four share the name "r", so only the ids can tell them apart in the deletion below.
    for (LSoundTime s : {0, 1000, 2000, 3000}) {
        Select(w, s, s + 500);
        ids.push_back(AddProjectRegion(host.regions, *w->Document(), "r", 137).id);
    }
    // Loads the four overlays into the window first; otherwise the count of one at the end would
    // not show that three were removed.
    w->RefreshRegions(host.regions, true, 0, false, 0);
    host.projectModified = false;
    // The ids are not neighbours: the second region has to survive between deleted ones, and the
    // three deletions share one undo slot.
    DeleteRegions(host, {ids[0], ids[2], ids[3]});
    ASSERT_EQ(host.regions.size(), 1u);
    EXPECT_EQ(host.regions.front().id, ids[1]);
    EXPECT_EQ(CountSlots(*w->Document(), "Delete Region"), 1);
    EXPECT_EQ(w->mainView.regions.size(), 1u) << "the overlays of the deleted regions go";
    EXPECT_TRUE(host.projectModified);
}

TEST_F(RegionCommands, SaveRegionAsOffersTheRegionInTheDocumentsFolderAndRecordsAFailure)
{
    KRFileWindow* w = Open("take1.wav", 0);
    Select(w, 44100, 88200);
    const uint32_t id = AddProjectRegion(host.regions, *w->Document(), "a:b", 137).id;
    EXPECT_TRUE(SaveRegionAs(host, id));
    EXPECT_EQ(host.panelTitle, "Save Region As");
    EXPECT_EQ(host.panelFolder, root_) << "no stored folder: the document's";
    // The colon in "a:b" turns into a dot and the extension is added. The saved length is the
    // region's 88200 - 44100 = 44100 frames.
    EXPECT_EQ(host.panelName, "a.b.wav");
    EXPECT_EQ(host.savedLength, 44100);
    char stored[kSettingTextSize];
    // A successful save stores the folder, which is where the next panel starts.
    ReadSettingString(kSettingsCurrentUser, "Settings", "SaveRegionDir", "", stored);
    EXPECT_EQ(std::string(stored), root_);

    // A stored folder that exists wins; a failed save is recorded.
    const std::string other = root_ + "/regions";
    // The folder is made on disk because a stored one is used only when it exists.
    ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
    WriteSettingString(kSettingsCurrentUser, "Settings", "SaveRegionDir", other.c_str());
    host.saveResult = 2;
    EXPECT_FALSE(SaveRegionAs(host, id));
    EXPECT_EQ(host.panelFolder, other);
    ReadSettingString(kSettingsCurrentUser, "UsageStats", "LastFailed", "", stored);
    EXPECT_STREQ(stored, "SaveRegion");
    EXPECT_FALSE(SaveRegionAs(host, id + 1000)) << "no such region";
}

TEST_F(RegionCommands, CopyRegionToNewFileNeedsTheRegionsFileOpen)
{
    KRFileWindow* w = Open("take1.wav", 0);
    Select(w, 1000, 3000);
    // A reference into the host's list, so the new file name set further down changes the region
    // that the command looks up by id.
    RegionNode& r = AddProjectRegion(host.regions, *w->Document(), "piece", 137);
    CopyRegionToNewFile(host, r.id);
    // The sound handed over is just the region: 3000 - 1000 = 2000 frames, named after the region.
    EXPECT_EQ(host.frame.log, std::vector<std::string>{"new file piece 2000"});
    host.frame.log.clear();
    r.fileName = "TAKE1.wav"; // the file match is exact
    CopyRegionToNewFile(host, r.id);
    EXPECT_TRUE(host.frame.log.empty());
}

TEST_F(RegionCommands, SelectRegionSelectsInTheFirstMatchingWindowOfEachContainer)
{
    KRFileWindow* a = Open("take1.wav", 0);
    // Differs from the region's file name only in case and still matches, unlike in
    // CopyRegionToNewFile, where the match is exact.
    KRFileWindow* b = Open("Take1.WAV", 1);
    KRFileWindow* c = Open("other.wav", 1);
    Select(a, 100, 200);
    // A copy this time: SelectRegion works from the node it is given, so the new range need not be
    // in the list.
    RegionNode r = AddProjectRegion(host.regions, *a->Document(), "r", 137);
    r.start = 1000;
    r.end = 5000;
    WriteSettingString(kSettingsCurrentUser, "Settings", "PlayRegion", "1");
    SelectRegion(host, r);
    for (KRFileWindow* w : {a, b}) {
        EXPECT_EQ(w->Document()->selectionStart, 1000);
        EXPECT_EQ(w->Document()->selectionEnd, 5000);
        EXPECT_EQ(w->Document()->cursor, 5000);
    }
    EXPECT_EQ(c->Document()->selectionStart, 0);
    // The transport is stopped once, before any window changes; then comes one activation per
    // container, and playback starts last.
    EXPECT_EQ(host.frame.log, (std::vector<std::string>{"stop user", "activate", "activate", "play -1"}));
}

TEST_F(RegionCommands, GoToBookmarkCountsTheVisitAndResumesOrPlaysAsSet)
{
    KRFileWindow* w = Open("take1.wav", 0);
    KREditDocument& d = *w->Document();
    d.AddBookmark("Intro", 22050);
    // Only needs to exist, so that the host has a bookmark list to report.
    BookmarkDlg list({});
    EXPECT_EQ(GoToBookmark(host, "Intro", false, true), 0) << "nothing while the list is closed";
    host.list = &list;

    // With the setting at "0" playback that was running resumes with -1; at "1" it starts at the
    // bookmark's own frame. A selection around the bookmark is kept, as 22050 lies between 10000
    // and 30000; otherwise it shrinks to the bookmark.
    struct Case
    {
        const char* playSetting;
        LSoundTime selStart, selEnd;
        bool keepsSelection;
        std::vector<std::string> log;
    } cases[] = {
        {"0", 0, 0, false, {"stop user", "activate", "cursor 22050", "play -1"}},
        {"1", 0, 0, false, {"stop user", "activate", "cursor 22050", "play 22050"}},
        {"0", 10000, 30000, true, {"stop user", "activate", "cursor 22050", "play -1"}},
    };
    // A new bookmark already counts 1, so the three visits read 2, 3 and 4. The call made while
    // the list was closed did not count.
    int visits = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.playSetting);
        WriteSettingString(kSettingsCurrentUser, "Settings", "PlayBookMark", c.playSetting);
        Select(w, c.selStart, c.selEnd);
        // Set again for each case, because the stop at the start of every visit clears it.
        host.frame.playing = true;
        host.frame.log.clear();
        EXPECT_EQ(GoToBookmark(host, "INTRO", false, true), 22050);
        EXPECT_EQ(host.frame.log, c.log);
        EXPECT_EQ(d.selectionStart, c.keepsSelection ? c.selStart : 22050);
        EXPECT_EQ(d.selectionEnd, c.keepsSelection ? c.selEnd : 22050);
        EXPECT_EQ(d.bookmarks.front().shown, ++visits);
    }
    // Select only: no cursor move, no playback when nothing played.
    host.frame.log.clear();
    // Playing is false after the last case's stop and the setting is "0", so the log ends with the
    // activation.
    EXPECT_EQ(GoToBookmark(host, "Intro", true, false), 22050);
    EXPECT_EQ(host.frame.log, (std::vector<std::string>{"stop user", "activate"}));
    EXPECT_EQ(GoToBookmark(host, "Gone", false, true), 0);
}

TEST_F(RegionCommands, DeleteAllBookmarksAsksThenMakesOneUndoPointPerFile)
{
    KRFileWindow* a = Open("take1.wav", 0);
    KRFileWindow* b = Open("take2.wav", 1);
    KRFileWindow* c = Open("take3.wav", 1);
    a->Document()->AddBookmark("Intro", 100);
    a->Document()->AddBookmark("Verse", 200);
    b->Document()->AddBookmark("Intro", 300);
    answers = {1}; // Cancel
    DeleteAllBookmarks(host);
    EXPECT_EQ(alerts, std::vector<std::string>{"Confirm Delete All|Delete all bookmark(s)?"});
    // Cancel leaves both bookmarks, so the second call still has something to delete.
    EXPECT_EQ(a->Document()->bookmarks.size(), 2u);
    answers = {0};
    DeleteAllBookmarks(host);
    for (KRFileWindow* w : {a, b}) {
        EXPECT_TRUE(w->Document()->bookmarks.empty());
        EXPECT_EQ(CountSlots(*w->Document(), "Delete all bookmarks"), 1);
        // Two bookmarks went from the first file, yet its count rises by one: the change is
        // counted per file, not per bookmark.
        EXPECT_EQ(w->Document()->modified, 1);
    }
    EXPECT_EQ(CountSlots(*c->Document(), "Delete all bookmarks"), 0)
        << "a file without bookmarks is left alone";
}

TEST_F(RegionCommands, RenameRulesAndDeleteByNameAcrossOpenFiles)
{
    KRFileWindow* a = Open("take1.wav", 0);
    KRFileWindow* b = Open("take2.wav", 1);
    a->Document()->AddBookmark("Intro", 100);
    a->Document()->AddBookmark("Verse", 200);
    b->Document()->AddBookmark("Chorus", 300);
    // Blank text restores the old name, and text with nothing usable left is invalid; neither
    // gives a name. The bookmark's own name in another case counts as unchanged, while a name in
    // any open file is taken, as "Chorus" is in the second. Otherwise blanks, slashes, colons and
    // leading dots are dropped: " a/b " becomes "ab".
    struct Case
    {
        const char* text;
        BookmarkRenameCheck check;
        const char* name;
    } cases[] = {
        {"  ", BookmarkRenameCheck::kRestore, ""},
        {":", BookmarkRenameCheck::kInvalid, ""},
        {"intro", BookmarkRenameCheck::kUnchanged, "intro"},
        {"chorus", BookmarkRenameCheck::kNameExists, "chorus"},
        {" a/b ", BookmarkRenameCheck::kRename, "ab"},
        {"..Outro:", BookmarkRenameCheck::kRename, "Outro"},
    };
    for (const Case& c : cases) {
        std::string name;
        EXPECT_EQ(CheckBookmarkRename(c.text, "Intro", host.groups, &name), c.check) << c.text;
        EXPECT_EQ(name, c.name) << c.text;
    }
    // With no match it returns false and the file is not marked as changed.
    EXPECT_FALSE(DeleteBookmarksNamed(*b->Document(), "intro"));
    EXPECT_EQ(b->Document()->modified, 0);
    // Two of the same name up to case, as a loaded file may hold.
    a->Document()->AddBookmark("Second", 150);
    // The node found is the document's own, so writing its name changes the bookmark in place.
    // Both "Intro" and "INTRO" then go in one deletion that counts as one change.
    FindBookmark(*a->Document(), "second")->name = "INTRO";
    EXPECT_TRUE(DeleteBookmarksNamed(*a->Document(), "intro"));
    ASSERT_EQ(a->Document()->bookmarks.size(), 1u);
    EXPECT_EQ(a->Document()->bookmarks.front().name, "Verse");
    EXPECT_EQ(a->Document()->modified, 1);
    EXPECT_EQ(FindBookmark(*a->Document(), "VERSE"), &a->Document()->bookmarks.front());
    // The answer is the message to show, and an empty string means the name can be used. Names are
    // trimmed and compared without regard to case, so " verse " is taken.
    EXPECT_EQ(CheckNewFileBookmarkName("  ", host.groups), "Please input a valid name.");
    EXPECT_EQ(CheckNewFileBookmarkName(" verse ", host.groups), "A Bookmark by this name already exists.");
    EXPECT_EQ(CheckNewFileBookmarkName("Bridge", host.groups), "");
}

TEST_F(RegionCommands, SelectToBookmarkOffersTheOtherBookmarksAndAnswersTheChosenIndex)
{
    KRFileWindow* w = Open("take1.wav", 0);
    for (auto [name, at] : {std::pair{"Intro", 100}, {"Verse", 200}, {"Chorus", 300}})
        w->Document()->AddBookmark(name, at);
    std::vector<std::string> shown;
    Respond<KRSmallParamDialog>([&](KRSmallParamDialog& d) {
        platform::View* v = d.view.get();
        for (int i = 0; i < LPullDownList::GetItemCount(v, 101); ++i) {
            // Only the selected item's text can be read this way, so each item is selected in
            // turn.
            LPullDownList::SetSelectedIndex(v, 101, i);
            char text[260];
            LPullDownList::GetSelectedText(&d, 101, text);
            shown.push_back(text);
        }
        // The second item shown is "Chorus". "Verse" was left out, so the item's position 1 has to
        // come back as index 2 in the document.
        LPullDownList::SetSelectedIndex(v, 101, 1);
        rawdialogs::Press(d, kCmdOK);
    });
    int32_t index = -1;
    ASSERT_TRUE(RunSelectToBookmarkDialog(host.view, w->Document()->bookmarks, "verse", false, &index));
    EXPECT_EQ(shown, (std::vector<std::string>{"Intro", "Chorus"}));
    EXPECT_EQ(index, 2) << "the left-out bookmark still counts";
}

TEST_F(RegionCommands, BookmarkNewFileChecksTickedNamesAndDefaultSettingsRestores)
{
    KRFileWindow* w = Open("take1.wav", 0);
    w->Document()->AddBookmark("Taken", 100);
    enum : int32_t
    {
        kStartBox = 103,
        kStartEdit = 105,
        kEndBox = 108,
        kEndEdit = 110,
        kDefaults = 112,
    };

    // Both boxes cleared: two empty names.
    std::string start = "clip.START@0:00:01.00", end = "clip.END@0:00:02.00";
    Respond<KRSmallParamDialog>([&](KRSmallParamDialog& d) {
        // Both boxes start ticked, so one press clears each, and clearing a box also disables its
        // edit.
        rawdialogs::Press(d, kStartBox);
        rawdialogs::Press(d, kEndBox);
        EXPECT_FALSE(LControl::Find(d.view.get(), kStartEdit)->IsEnabled());
        rawdialogs::Press(d, kCmdOK);
    });
    ASSERT_TRUE(RunBookmarkNewFileDialog(host.view, host.groups, &start, &end));
    EXPECT_EQ(start, "");
    EXPECT_EQ(end, "");

    // A taken name is refused at its edit; Default Settings ticks both again
    // and puts the suggestions back.
    start = "clip.START@0:00:01.00";
    end = "clip.END@0:00:02.00";
    std::string refusal;
    int startState = -1;
    std::string restored;
    Respond<KRSmallParamDialog>([&](KRSmallParamDialog& d) {
        // Trimmed and compared without regard to case, this is the existing "Taken". The refused
        // OK leaves the dialog open, so the steps below go on in the same one.
        LTextField::SetText(&d, kEndEdit, " taken ");
        rawdialogs::Press(d, kCmdOK);
        refusal = d.lastMessage;
        // Cleared first, so that Default Settings has a box to tick again as well as a name to put
        // back.
        rawdialogs::Press(d, kStartBox);
        rawdialogs::Press(d, kDefaults);
        startState = LButton::GetState(d.view.get(), kStartBox);
        LTextField::GetTextLong(&d, kEndEdit, &restored);
        LTextField::SetText(&d, kStartEdit, "  Top  ");
        rawdialogs::Press(d, kCmdOK);
    });
    ASSERT_TRUE(RunBookmarkNewFileDialog(host.view, host.groups, &start, &end));
    EXPECT_EQ(refusal, "A Bookmark by this name already exists.");
    EXPECT_EQ(startState, 1);
    EXPECT_EQ(restored, "clip.END@0:00:02.00");
    // The name comes back trimmed, while the end name is the restored suggestion and not the
    // refused text.
    EXPECT_EQ(start, "Top");
    EXPECT_EQ(end, "clip.END@0:00:02.00");
}

} // namespace
