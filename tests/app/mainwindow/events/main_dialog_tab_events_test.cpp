// The tab containers' and file windows' events over files made by sox and
// opened into a real cache: closing the other tabs stops at a cancelled
// question, a tab's audio goes to the clipboard, tiling turns the automatic
// arrangement off and moves a tab into a container of its own, Save File from
// the tab menu, soloing a channel, and audio dragged inside a window and
// between windows.

#include "app/mainwindow/main_dialog.h"

#include "app/mainwindow/documents/tabbed_file_window.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "core/settings/settings_store.h"
#include "editor/commands/clipboard/audio_clipboard.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "toolkit/window/base/window.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

using TabDialog = MainDialog;

// A setting that was never written reads as an empty string, which the tests use to tell "not
// counted yet" from a count.
std::string Setting(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "", value);
    return value;
}

// The sound's first channel from frame on.
std::vector<float> Samples(const LCutListAudio& sound, LSoundTime from, LSoundTime count)
{
    LSoundSource stream;
    CreateCutListSource(stream, sound);
    // Frames are read with their channels interleaved, so the buffer needs count x channels
    // values.
    std::vector<float> all(size_t(count) * sound.GetChannels());
    stream->Seek(from);
    stream->Read(all.data(), count);
    std::vector<float> first(static_cast<size_t>(count));
    // Picks the first value of each frame: in a stereo sound frame 3 starts at index 6.
    for (LSoundTime i = 0; i < count; ++i)
        first[size_t(i)] = all[size_t(i) * sound.GetChannels()];
    return first;
}

// The length of a file in seconds as sox reads it; -1 when unreadable.
double SoxSeconds(const std::string& path)
{
    FILE* p = popen(("soxi -D '" + path + "' 2>/dev/null").c_str(), "r");
    double seconds = -1;
    if (p) {
        // soxi prints nothing on standard output when it cannot read the file, so the scan finds
        // no number and the result is -1, which no real length can equal.
        if (fscanf(p, "%lf", &seconds) != 1)
            seconds = -1;
        pclose(p);
    }
    return seconds;
}

// Events carry their arguments as 64-bit integers, so windows and containers travel as addresses.
// The tests also send the number 1, which is the address of no window or container.
int64_t Ptr(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

// Holds a real window over a sandboxed cache. Alerts are recorded and answered from a queue the
// test fills, so a test can play a user who answers several questions differently and then check
// how many were asked.
class MainDialogTabEvents : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText);
            int answer = 0;
            // An empty queue presses the first button, so a test that expects no question does not
            // have to fill it.
            if (!answers_.empty()) {
                answer = answers_.front();
                answers_.pop_front();
            }
            // The queued number is an offset from the first button: 1 presses the second one, 2
            // the third.
            alert.Respond(platform::kAlertFirstButton + answer);
        });
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
    }
    void TearDown() override
    {
        // The window is a member and outlives TearDown, so its platform side is taken down here.
        // The run loop is then emptied while the cache folder and the presenter still exist.
        window_.DestroyWindow();
        Pump();
        SetCacheFolder("");
        platform::SetAlertPresenter(nullptr);
        ShellSandbox::TearDown();
    }
    static void Pump()
    {
        while (platform::RunLoop::Step(false)) {
        }
    }
    // Two seconds at 8 kHz of a rising tone (every frame differs), channels wide.
    KRFileWindow* Open(const std::string& name, int channels = 1)
    {
        // The same name always gives the same path, so opening "a.wav" in a later round writes the
        // file anew. Two seconds at 8000 frames make 16000 frames, the length the tests below
        // count from.
        const std::string path = folder_ + "/" + name;
        const std::string command = "sox -n -r 8000 -c " + std::to_string(channels) + " -b 16 '" + path +
                                    "' synth 2 sine 100-3000 2>/dev/null";
        EXPECT_EQ(system(command.c_str()), 0) << "sox is missing";
        EXPECT_TRUE(window_.filesFacet.OpenFile(path.c_str()));
        Pump();
        return window_.Documents().GetActiveFileWindow();
    }
    // The cursor is given apart from the range, since dropped audio goes to the cursor, which may
    // lie outside the selection.
    void Select(KRFileWindow* w, LSoundTime start, LSoundTime end, LSoundTime cursor)
    {
        window_.SetActiveSelection(w, start, end, cursor);
    }

    TabDialog window_;
    std::vector<std::string> alerts_;
    std::deque<int> answers_; // 0 first button, 1 second, 2 third
};

} // namespace

TEST_F(MainDialogTabEvents, CloseAllTabsButThisStopsAtACancelledQuestion)
{
    // The answers follow the order of the buttons in the save question, so the values double as
    // offsets for the presenter.
    enum : int
    {
        kSave = 0,
        kCancel = 1,
        kDontSave = 2
    };
    struct Case
    {
        const char* what;
        std::vector<int> answers; // for the first and the second window, both modified
        std::vector<int> left;    // indexes of the windows still open
        size_t questions;
    } cases[] = {
        {"both closed without saving", {kDontSave, kDontSave}, {2}, 2},
        {"the second cancelled keeps it and the kept one", {kDontSave, kCancel}, {1, 2}, 2},
        {"the first cancelled keeps all", {kCancel}, {0, 1, 2}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Closes what the round before left open. Those windows were marked unmodified at its end,
        // so no question comes up here.
        window_.saveFacet.CloseAll();
        Pump();
        // A braced list is evaluated from left to right, so the files are opened, and their tabs
        // stand, in the order a, b, c.
        std::vector<KRFileWindow*> w = {Open("a.wav"), Open("b.wav"), Open("c.wav")};
        KRTabbedFileWindow* container = window_.creationFacet.activeContainer;
        ASSERT_NE(container, nullptr);
        ASSERT_EQ(container->windows.size(), 3u) << "one container holds the three";
        // The third window is the one to keep and stays unmodified, so each question counted below
        // belongs to one of the first two.
        for (int i : {0, 1})
            w[size_t(i)]->Document()->modified = 1;
        // Emptied after the files were opened, so that only questions raised by the event are
        // counted.
        alerts_.clear();
        answers_.assign(c.answers.begin(), c.answers.end());
        // The first value is the container and the second the tab to keep. With "don't save" and
        // then "cancel", a is closed, b stays because of the cancel, and c stays as the kept one.
        window_.OnEvent(139, Ptr(container), Ptr(w[2]));
        Pump();
        EXPECT_EQ(alerts_.size(), c.questions);
        std::vector<int> left;
        // Contains comes first because a closed window may be gone already: it looks for the
        // address, and closing is read only when the container still holds the window.
        for (int i = 0; i < 3; ++i)
            if (container->Contains(w[size_t(i)]) && !w[size_t(i)]->closing)
                left.push_back(i);
        EXPECT_EQ(left, c.left);
        // Only windows known to be open are touched. Without this reset the next CloseAll or
        // TearDown would ask about saving.
        for (int i : c.left)
            w[size_t(i)]->Document()->modified = 0;
    }
}

TEST_F(MainDialogTabEvents, TabAudioGoesToTheClipboardWhole)
{
    // The ring is shared by the whole process, so it is put aside, emptied for the test and put
    // back at the end.
    const LAudioClipboardRing saved = GetAudioClipboardRing();
    GetAudioClipboardRing() = LAudioClipboardRing();
    KRFileWindow* w = Open("a.wav");
    ASSERT_NE(w, nullptr);
    // A selection of 100 frames, so that copying the selection by mistake would give 100 and not
    // 16000.
    Select(w, 100, 200, 150);
    window_.OnEvent(140, Ptr(w), 0);
    ASSERT_NE(GetAudioClipboardRing().Last(), nullptr);
    EXPECT_EQ(GetAudioClipboardRing().Last()->GetLength(), 16000) << "the whole file, not the selection";
    // A pointer that is no open window is never followed.
    window_.OnEvent(140, 1, 0);
    // The second event added no entry; the one counted here comes from the first.
    EXPECT_EQ(GetAudioClipboardRing().count, 1);
    GetAudioClipboardRing() = saved;
}

TEST_F(MainDialogTabEvents, TilingTurnsAutoArrangeOffAndMovesATabIntoItsOwnContainer)
{
    std::vector<bool> arranged;
    std::vector<KRFileWindow*> seconds;
    int regionRefreshes = 0;
    // These callbacks take the place of the window's own services, so the test sees the calls
    // without a real rearrangement.
    window_.furnitureFacet.windowUtilities.setAutoArrange = [&](bool on) { arranged.push_back(on); };
    window_.furnitureFacet.windowUtilities.refreshRegionsInAllWindows = [&] { ++regionRefreshes; };
    // What the second-window service does: a window over the same document in a new container.
    window_.furnitureFacet.windowUtilities.openSecondWindow = [&](KRFileWindow* source) -> KRFileWindow* {
        auto second = std::make_unique<KRFileWindow>(window_.view.get(), nullptr, nullptr);
        // Both windows share one document; nothing is copied, which the checks below rely on when
        // they compare document pointers.
        second->document = source->document;
        // Taken before the move further down, after which the unique_ptr is empty.
        KRFileWindow* made = second.get();
        // The new container has to exist before the window is attached; otherwise the window would
        // join the container it is meant to leave.
        window_.filesFacet.CreateTabContainer();
        window_.creationFacet.AttachFileWindow(std::move(second));
        window_.filesFacet.project.AddDocument(source->document, true);
        seconds.push_back(made);
        return made;
    };
    KRFileWindow* a = Open("a.wav");
    KRTabbedFileWindow* first = window_.creationFacet.activeContainer;
    ASSERT_NE(first, nullptr);

    // 141 on a container of one window moves nothing but still arranges.
    window_.OnEvent(141, Ptr(first), Ptr(a));
    Pump();
    // One call, with false: automatic arrangement was turned off even though no tab could move.
    EXPECT_EQ(arranged, std::vector<bool>{false});
    EXPECT_TRUE(seconds.empty());
    EXPECT_EQ(window_.creationFacet.containerList.size(), 1u);

    // 142 moves the tab and arranges the windows, while 146 only moves it.
    struct Case
    {
        int32_t code;
        bool arranges;
    } cases[] = {{142, true}, {146, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // A new file goes into the active container, which then holds at least two windows, so one
        // of them can leave.
        KRFileWindow* b = Open(c.code == 142 ? "b.wav" : "c.wav");
        KRTabbedFileWindow* container = window_.creationFacet.activeContainer;
        ASSERT_TRUE(container->Contains(b));
        const size_t containers = window_.creationFacet.containerList.size();
        const size_t calls = arranged.size();
        // Kept from before the event, since b may no longer exist once its tab has moved.
        // Afterwards b is used only as an address to look for.
        const KREditDocument* document = b->Document();
        window_.OnEvent(c.code, Ptr(container), Ptr(b));
        Pump();
        ASSERT_EQ(seconds.size(), size_t(c.code == 142 ? 1 : 2));
        EXPECT_EQ(seconds.back()->Document(), document) << "the same document in the new window";
        EXPECT_FALSE(container->Contains(b)) << "the tab left its container";
        EXPECT_EQ(window_.creationFacet.containerList.size(), containers + 1);
        EXPECT_TRUE(window_.filesFacet.project.Contains(document));
        EXPECT_EQ(arranged.size(), calls + (c.arranges ? 1 : 0));
    }
    // One refresh for each of the two moves; the first event, which moved nothing, caused none.
    EXPECT_EQ(regionRefreshes, 2);

    // Without the second-window service nothing leaves its container.
    window_.furnitureFacet.windowUtilities.openSecondWindow = nullptr;
    KRTabbedFileWindow* container = window_.creationFacet.activeContainer;
    // Two windows again, so the tab stays because the service is missing and not because it is the
    // only one.
    KRFileWindow* d = Open("d.wav");
    window_.OnEvent(146, Ptr(container), Ptr(d));
    EXPECT_TRUE(container->Contains(d));
}

TEST_F(MainDialogTabEvents, TilingFromATabOfOneWindowStillTurnsAutoArrangeOffAndTiles)
{
    // Starts as on, so that the "0" read below was written by the event.
    WriteSettingString(kSettingsCurrentUser, "Settings", "AutoArrangeWindows", "1");
    KRFileWindow* a = Open("a.wav");
    ASSERT_NE(a, nullptr);
    KRTabbedFileWindow* first = window_.creationFacet.activeContainer;
    ASSERT_TRUE(window_.filesFacet.OpenFile((folder_ + "/a.wav").c_str(), false, true)); // a second container
    Pump();
    ASSERT_NE(window_.creationFacet.activeContainer, first);
    // Tiling needs at least two frames to arrange, although the container in the event holds a
    // single window.
    ASSERT_GE(window_.FrameCount(), 2);

    // 141 lays the windows out in rows and adds to "TileHrzn"; 142 makes columns and leaves that
    // counter alone.
    const struct
    {
        int32_t code;
        int arrangement;
        int tiledHorizontally; // "TileHrzn" added
    } cases[] = {{141, kArrangementRows, 1}, {142, kArrangementColumns, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // A counter that was never written reads as an empty string, which atoi turns into 0.
        const int tiled = std::atoi(Setting("UsageStats", "TileHrzn").c_str());
        window_.OnEvent(c.code, Ptr(first), Ptr(a));
        Pump();
        EXPECT_TRUE(first->Contains(a)) << "one window stays where it is";
        EXPECT_EQ(Setting("Settings", "AutoArrangeWindows"), "0");
        EXPECT_EQ(window_.arrangement, c.arrangement);
        EXPECT_EQ(std::atoi(Setting("UsageStats", "TileHrzn").c_str()), tiled + c.tiledHorizontally);
    }
    // Counted for both events, though the second one found the setting at "0" already.
    EXPECT_EQ(Setting("UsageStats", "AuArrgOff"), "2");
}

TEST_F(MainDialogTabEvents, SaveFileFromTheTabMenu)
{
    // Saves go on in the file's own format without the options dialog.
    WriteSettingString(kSettingsCurrentUser, "Settings", "SaveFormatPrompt", "2");
    KRFileWindow* w = Open("a.wav");
    ASSERT_NE(w, nullptr);
    KRTabbedFileWindow* container = window_.creationFacet.activeContainer;
    const std::string path = w->Document()->path;

    // Unmodified: nothing is saved and the count stays.
    window_.OnEvent(143, Ptr(container), Ptr(w));
    // Empty and not "0": the counters were never written.
    EXPECT_EQ(Setting("Settings", "SaveCount"), "");
    EXPECT_EQ(Setting("UsageStats", "CmSave"), "");

    // Modified: saved through the save routine, counted once.
    w = window_.Documents().GetActiveFileWindow();
    // Deletes the first of the two seconds, a real edit that marks the document as modified and
    // can be measured on disk.
    SelectionRange r;
    r.start = 0;
    r.end = 8000;
    w->SetSelection(r, kSourceOther);
    ASSERT_TRUE(window_.DeleteSelection());
    ASSERT_TRUE(w->Document()->modified);
    window_.OnEvent(143, Ptr(container), Ptr(w));
    Pump();
    EXPECT_EQ(Setting("Settings", "SaveCount"), "1");
    EXPECT_EQ(Setting("UsageStats", "CmSave"), "1");
    // 16000 - 8000 frames at 8000 a second are 1.0 second. The tolerance of 0.001 allows 8 frames.
    EXPECT_NEAR(SoxSeconds(path), 1.0, 0.001) << "one second left on disk";

    // No file to save into yet: Save As runs (its panel is dismissed here).
    w = window_.Documents().GetActiveFileWindow();
    ASSERT_NE(w, nullptr);
    // Another edit, because the document must be modified again; without one the event would stop
    // as it did the first time.
    w->SetSelection(SelectionRange{0, 100, 0, 0, 0}, kSourceOther);
    ASSERT_TRUE(window_.DeleteSelection());
    w->Document()->SetFilePath((folder_ + "/never-saved.wav").c_str());
    window_.OnEvent(143, Ptr(window_.creationFacet.activeContainer), Ptr(w));
    Pump();
    // The dismissed panel is recorded under the Save As command and not under "CmSave", which
    // shows that the event changed over to it.
    EXPECT_EQ(Setting("UsageStats", "LastFailed"), "CmSaveAs");
    EXPECT_EQ(Setting("Settings", "SaveCount"), "1");
}

TEST_F(MainDialogTabEvents, AFailedSaveFromTheTabMenuIsRecordedAndCountsNothing)
{
    // A folder now stands where the file was: the save is refused by the file
    // system whoever runs it, and the edit must survive.
    WriteSettingString(kSettingsCurrentUser, "Settings", "SaveFormatPrompt", "2");
    // Starts at 4, so an unchanged count can be told from one that was never written or was reset.
    WriteSettingString(kSettingsCurrentUser, "Settings", "SaveCount", "4");
    KRFileWindow* w = Open("a.wav");
    ASSERT_NE(w, nullptr);
    const std::string path = w->Document()->path;
    w->SetSelection(SelectionRange{0, 8000, 0, 0, 0}, kSourceOther);
    ASSERT_TRUE(window_.DeleteSelection());
    ASSERT_TRUE(w->Document()->modified);
    // Taken after the edit: this is the state that must outlive the failed save.
    const LSoundTime length = w->Document()->sound.GetLength();
    // The file inside matters: a folder that is not empty can neither be removed by rmdir nor
    // replaced by renaming a file over it.
    ASSERT_EQ(system(("rm -f '" + path + "' && mkdir '" + path + "' && touch '" + path + "/inside'").c_str()),
              0);
    // An older reason is left here on purpose. The failed save has to clear it, or it would be
    // read as the cause of this failure.
    WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailedReason", "earlier");

    window_.OnEvent(143, Ptr(window_.creationFacet.activeContainer), Ptr(w));
    Pump();
    EXPECT_EQ(window_.saveFacet.saveState.resultCode, int32_t(kSaveCodeWriteFailed)) << "the write itself failed";
    EXPECT_EQ(Setting("UsageStats", "LastFailed"), "CmSave");
    EXPECT_EQ(Setting("UsageStats", "LastFailedReason"), "");
    EXPECT_EQ(Setting("Settings", "SaveCount"), "4");
    EXPECT_EQ(Setting("UsageStats", "CmSave"), "");
    // Nothing lost on either side.
    KRFileWindow* after = window_.Documents().GetActiveFileWindow();
    // The same window is still the active one, so it was neither closed nor replaced along the
    // way.
    ASSERT_EQ(after, w);
    EXPECT_TRUE(after->Document()->modified);
    EXPECT_EQ(after->Document()->sound.GetLength(), length);
    struct stat st;
    // The folder and the file in it must be untouched, so the save may not clear its way by
    // deleting what stands at the path.
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(access((path + "/inside").c_str(), F_OK), 0);
}

// What playback hears of a solo is the play tests' part, on the null device.
TEST_F(MainDialogTabEvents, SoloingAChannelMutesTheOthersAndCountsEveryTry)
{
    struct Case
    {
        const char* what;
        int channels;
        int64_t channel;
        std::vector<uint8_t> mutes; // afterwards; empty for a mono file
    } cases[] = {
        {"right of stereo", 2, 1, {1, 0}},
        {"left of stereo", 2, 0, {0, 1}},
        {"the channel count is no channel", 2, 2, {0, 0}},
        {"a negative index", 2, -1, {0, 0}},
        {"a mono file", 1, 0, {0}},
    };
    // Gives each case a file name of its own, so no case writes over a file that is still open
    // from the one before.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KRFileWindow* w = Open("s" + std::to_string(n++) + ".wav", c.channels);
        ASSERT_NE(w, nullptr);
        const std::string counted = Setting("UsageStats", "MuteChan");
        // The event carries only the channel index; the window meant is the active one, which Open
        // has just made current.
        window_.OnEvent(152, c.channel, 0);
        // The list of mutes need not be as long as the file has channels, so no more entries are
        // compared than both have.
        const size_t shown = std::min(w->channelMutes.size(), size_t(c.channels));
        // Soloing channel 1 of two mutes channel 0 and gives {1, 0}. An index outside the file
        // mutes nothing. A mono file passes with no entry or with a single zero.
        EXPECT_EQ(std::vector<uint8_t>(w->channelMutes.begin(), w->channelMutes.begin() + long(shown)),
                  c.channels == 1 ? std::vector<uint8_t>(shown, 0) : c.mutes);
        // The counter rises by one in each case, also where the index was refused; an empty
        // setting becomes 1.
        EXPECT_EQ(Setting("UsageStats", "MuteChan"),
                  std::to_string(counted.empty() ? 1 : std::stoi(counted) + 1));
    }
}

TEST_F(MainDialogTabEvents, DraggedAudioMovesOrCopiesAtTheTargetsCursor)
{
    KRFileWindow* a = Open("a.wav");
    ASSERT_NE(a, nullptr);
    // A copy of the sound from before any drag, put back at the start of each case so that all of
    // them begin with the same audio.
    const LCutListAudio original = a->Document()->sound;
    const std::vector<float> before = Samples(original, 0, 16000);

    // Moves inside one window: a 400-frame selection at 1000.
    struct Case
    {
        const char* what;
        LSoundTime cursor;
        bool changes;
        LSoundTime insertedAt; // where the moved frames start afterwards
    } cases[] = {
        {"cursor at the selection's start", 1000, false, 0},
        {"cursor inside", 1200, false, 0},
        {"cursor at the selection's end", 1400, false, 0},
        {"1000 frames after the end", 2400, true, 2000},
        {"before the selection", 200, true, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        a->Document()->sound = original;
        // The sound was replaced behind the window's back, so the window has to take up the
        // document's state before a selection is set in it.
        a->SyncWithDocument();
        Select(a, 1000, 1400, c.cursor);
        // Set for each case, since a drag that moves audio uses the flag up.
        a->moveOnNextDrag = true;
        // A drag that changes nothing must not leave an undo step either, so the position in the
        // undo list is compared as well.
        const int undo = a->Document()->UndoIndex();
        window_.OnEvent(223, Ptr(a), Ptr(a));
        Pump();
        const std::vector<float> after = Samples(a->Document()->sound, 0, 16000);
        // A move takes out 400 frames and puts in 400, so the length holds in all cases. Both ends
        // of the selection count as inside it: cursors at 1000 and at 1400 change nothing.
        ASSERT_EQ(a->Document()->sound.GetLength(), 16000);
        if (!c.changes) {
            EXPECT_EQ(after, before);
            EXPECT_EQ(a->Document()->UndoIndex(), undo);
            continue;
        }
        EXPECT_FALSE(a->moveOnNextDrag) << "the move flag is used up";
        // The tone rises all the time, so equal samples show where a frame came from; every 37th
        // is enough. For the cursor at 2400 the audio lands at 2000, because the 400 frames taken
        // out lay before it. For the cursor at 200 nothing before it is removed, so it lands at
        // 200.
        for (LSoundTime i = 0; i < 400; i += 37)
            EXPECT_EQ(after[size_t(c.insertedAt + i)], before[size_t(1000 + i)]) << i;
        // What lay behind the selection closes up (the move is later than it).
        if (c.insertedAt > 1000)
            EXPECT_EQ(after[1000], before[1400]);
        else
            EXPECT_EQ(after[c.insertedAt + 400], before[c.insertedAt]);
    }

    // Without the move: a copy into the other window at its cursor.
    a->Document()->sound = original;
    a->SyncWithDocument();
    KRFileWindow* b = Open("b.wav");
    ASSERT_NE(b, nullptr);
    // Taken before the drop, as the reference for what has to stand on either side of the inserted
    // frames.
    const std::vector<float> target = Samples(b->Document()->sound, 0, 16000);
    // An empty selection with the cursor at 500, so the drop inserts there and replaces nothing.
    Select(b, 500, 500, 500);
    Select(a, 1000, 1400, 1000);
    a->moveOnNextDrag = false;
    window_.OnEvent(223, Ptr(a), Ptr(b));
    Pump();
    EXPECT_EQ(a->Document()->sound.GetLength(), 16000) << "the source keeps its audio";
    // 16000 frames of its own and the 400 copied ones.
    ASSERT_EQ(b->Document()->sound.GetLength(), 16400);
    const std::vector<float> pasted = Samples(b->Document()->sound, 0, 16400);
    EXPECT_EQ(pasted[499], target[499]);
    for (LSoundTime i = 0; i < 400; i += 37)
        EXPECT_EQ(pasted[size_t(500 + i)], before[size_t(1000 + i)]) << i;
    // The frame that stood at 500 now follows the 400 inserted ones, at 900.
    EXPECT_EQ(pasted[900], target[500]);
}

TEST_F(MainDialogTabEvents, AFileWindowsActivationRefreshesOnlyForTheCurrentWindow)
{
    KRFileWindow* a = Open("a.wav");
    KRFileWindow* b = Open("b.wav");
    ASSERT_TRUE(a && b);
    KRTabbedFileWindow* container = window_.creationFacet.activeContainer;
    ASSERT_TRUE(container->Contains(a) && container->Contains(b));
    // The file opened last is the current tab, which the cases below rely on.
    ASSERT_EQ(container->current, b);
    const struct
    {
        const char* what;
        KRFileWindow* window;
        bool closing;
        int64_t length; // the status bar's file length afterwards, ms
    } cases[] = {
        {"no window: layout only", nullptr, false, -1},
        {"not the container's current window", a, false, -1},
        {"the current window while it closes", b, true, -1},
        {"the current window", b, false, 2000},
    };
    for (const auto& c : cases) {
        // Set to -1, which is no possible length, so any other value afterwards was written by
        // this event.
        window_.eventsFacet.timeQuad.fileLengthMs = -1;
        b->closing = c.closing;
        window_.OnEvent(76, Ptr(c.window), 0);
        // Taken back at once, so that the flag does not reach the next case or the closing of the
        // window in TearDown.
        b->closing = false;
        // 16000 frames at 8000 a second are 2000 ms.
        EXPECT_EQ(window_.eventsFacet.timeQuad.fileLengthMs, c.length) << c.what;
    }
}

TEST_F(MainDialogTabEvents, AMovedTabShowsItsDocumentInAContainerOfItsOwn)
{
    KRFileWindow* a = Open("a.wav");
    KRFileWindow* b = Open("b.wav");
    ASSERT_TRUE(a && b);
    KRTabbedFileWindow* first = window_.creationFacet.activeContainer;
    ASSERT_TRUE(first->Contains(a) && first->Contains(b));
    KREditDocument* document = b->Document();
    // A region of b's file, to be shown by the new window too.
    RegionNode region;
    region.name = "Chorus";
    region.fileName = "b.wav";
    region.colourId = 136;
    region.id = 77;
    region.start = 4000;
    region.end = 8000;
    // Put straight into the project's list and not into b's view, so the new window can only have
    // it from the project.
    window_.filesFacet.project.regions.push_back(region);

    // No callback is installed here, unlike in the tiling test, so the window's own second-window
    // service does the work.
    window_.OnEvent(146, Ptr(first), Ptr(b));
    Pump();
    ASSERT_EQ(window_.creationFacet.containerList.size(), 2u);
    // New containers are added at the end of the list.
    KRTabbedFileWindow* own = window_.creationFacet.containerList.back();
    ASSERT_NE(own, first);
    ASSERT_EQ(own->TabCount(), 1u);
    KRFileWindow* moved = own->current;
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->Document(), document) << "the same document, not a copy";
    EXPECT_EQ(first->TabCount(), 1u);
    EXPECT_TRUE(first->Contains(a));
    EXPECT_TRUE(window_.filesFacet.project.Contains(document));
    ASSERT_EQ(moved->mainView.regions.size(), 1u);
    EXPECT_EQ(moved->mainView.regions.front().name, "Chorus");

    // An edit through the new window is the document's; undo still works there.
    window_.creationFacet.ActivateFileWindow(moved);
    moved->SetSelection(SelectionRange{0, 8000, 0, 0, 0}, kSourceOther);
    ASSERT_TRUE(window_.DeleteSelection());
    // Read through the document pointer kept from the old window: 8000 of the 16000 frames are
    // left, so the edit reached the shared document.
    EXPECT_EQ(document->sound.GetLength(), 8000);
    // A container of one window still tiles without moving it.
    window_.OnEvent(142, Ptr(own), Ptr(moved));
    Pump();
    // No third container was made, since the tab was already alone in its own.
    EXPECT_EQ(window_.creationFacet.containerList.size(), 2u);
    EXPECT_TRUE(own->Contains(moved));
}

TEST_F(MainDialogTabEvents, ActivationAndTheWaveformMenuFollowTheContainers)
{
    int menus = 0;
    // Counts the calls in place of opening the real menu, which would wait for a choice.
    window_.furnitureFacet.windowUtilities.showEditContextMenu = [&] { ++menus; };
    KRFileWindow* a = Open("a.wav");
    KRTabbedFileWindow* first = window_.creationFacet.activeContainer;
    ASSERT_TRUE(window_.filesFacet.OpenFile((folder_ + "/a.wav").c_str(), false, true)); // a second container
    Pump();
    KRTabbedFileWindow* second = window_.creationFacet.activeContainer;
    ASSERT_NE(second, first);

    // 75 makes a container with a window active; a foreign pointer changes nothing.
    window_.OnEvent(75, Ptr(first), 0);
    EXPECT_EQ(window_.creationFacet.activeContainer, first);
    // The value 1 matches no container in the list, so the event has to be dropped without
    // following it.
    window_.OnEvent(75, 1, 0);
    EXPECT_EQ(window_.creationFacet.activeContainer, first);

    // 78 for the other container's window selects its tab and shows the menu,
    // with the list released afterwards.
    window_.OnEvent(78, Ptr(second->current), 0);
    // The menu belongs to a window, so its container is made active first; the menu's commands
    // then act on the file that was clicked.
    EXPECT_EQ(window_.creationFacet.activeContainer, second);
    EXPECT_EQ(menus, 1);
    // The list of containers is held in use while the menu is up; a count left above 0 would mean
    // that the hold was not given back.
    EXPECT_EQ(window_.creationFacet.listUseCount, 0u);
    window_.OnEvent(78, Ptr(a), 0);
    EXPECT_EQ(window_.creationFacet.activeContainer, first);
    EXPECT_EQ(menus, 2);
    window_.OnEvent(78, 1, 0);
    // Still 2: for an unknown window no menu is shown at all, not even for the active one.
    EXPECT_EQ(menus, 2);
}
