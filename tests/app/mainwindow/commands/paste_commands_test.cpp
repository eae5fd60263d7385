// Paste, Paste Cycle and Paste as New of the main window over files opened
// into a real cache (sox-made) with the one clipboard ring, and the quick
// transport commands (Select to Start and End, Play Again, shuttle play, the
// record keys' guard) with the player on the null audio device.

#include "app/mainwindow/main_dialog.h"

#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"
#include "core/threads/main_thread_handoff.h"
#include "editor/commands/clipboard/audio_clipboard.h"
#include "editor/filewindow/file_window.h"
#include "platform/audio/audio_unit.h"
#include "platform/audio/device_table.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/mainwindow/editor_transport_over.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/transfer/clipboard.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace pa = platform::audio;

namespace {

// Sends numbered commands to a whole main window and reads the outcome from its documents, the
// clipboard ring, the settings, the alerts and the audio device's tap. The fixture gives each test
// an own cache folder, one stereo output device and an emptied ring and pasteboard, then takes
// them back in the reverse spirit: sound first, window next, globals last. Most tests open a
// sox-made sine file, place selection and cursor, send a command and compare frame counts, so a
// clip is recognised by its length. Waiting is done by pumping the event and run loops on the
// test's own thread.
constexpr uint32_t kDevice = 30;
constexpr int32_t kRate = 44100;

// The real main window with two points of control: the test sets the recorder state it reports,
// and each stop request is counted before it goes on to the real StopTransport.
class PasteDialog : public MainDialog
{
public:
    int32_t RecorderState() override { return recorderState; }
    bool StopTransport(bool userRequest) override
    {
        ++stops;
        return MainDialog::StopTransport(userRequest);
    }
    // The stop an edit or a command asks of the editor frame reaches the one above.
    StopThroughWindow stopOver{*this};
    KREditorTransport& EditorTransport() override { return stopOver; }
    // With 0 the record keys may start a take; the last test sets 1 and 2, which both make
    // MayStartRecordingFromKey refuse.
    int32_t recorderState = 0;
    int stops = 0;
};

class PasteCommands : public ShellSandbox
{
protected:
    // The cache folder, alert presenter and device table are in place before the window is made,
    // so nothing the window does from its creation on meets the real ones.
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // Every alert is recorded as "message|informative text" and answered at once with its
        // first button, so no test waits for a person. The open-file limit test compares this
        // joined form.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        pa::testing::ResetAll();
        pa::Device d;
        d.id = kDevice;
        d.uid = "speakers";
        d.name = "Speakers";
        d.outputChannels = 2;
        table_ = {d};
        // The table is handed over by address. table_ is a fixture member for that reason, and
        // TearDown passes nullptr before the fixture goes away.
        pa::testing::SetDeviceTable(&table_);
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
        // The ring is one global object shared by the whole process, so it is replaced here and
        // again in TearDown; otherwise copies of one test would show up as slots in the next.
        GetAudioClipboardRing() = LAudioClipboardRing();
        ClearPasteboard();
    }
    // The order matters: playback is stopped and seen to end before the player is released, the
    // player goes before the window, and the device table is withdrawn after both.
    void TearDown() override
    {
        window_.StopPlayback();
        // The stop is followed by a wait because the player's state is brought up to date by
        // events that this loop has to pump.
        WaitFor([&] { return !window_.IsPlayerPlaying(); });
        window_.notificationsFacet.player.reset();
        window_.DestroyWindow();
        GetAudioClipboardRing() = LAudioClipboardRing();
        pa::testing::SetDeviceTable(nullptr);
        pa::testing::ResetAll();
        SetCacheFolder("");
        platform::SetAlertPresenter(nullptr);
        // Runs what is still queued until a step finds nothing to do, so that no leftover work
        // runs after the sandbox is gone.
        while (platform::RunLoop::Step(false)) {
        }
        ShellSandbox::TearDown();
    }
    // Begins a write and puts no data, which leaves the pasteboard without audio. The flag is
    // required by the call and not looked at here.
    static void ClearPasteboard()
    {
        bool cleared = false;
        ClipboardBeginWrite(&cleared);
    }
    // The length goes to sox as text, so fractions work: "0.25" at 44100 Hz gives 11025 frames. A
    // failing sox marks the test failed, but the path is still returned.
    std::string MakeWav(const char* name, const char* seconds, int rate = kRate)
    {
        const std::string path = folder_ + "/" + name;
        const std::string command = "sox -n -r " + std::to_string(rate) + " -c 1 -b 16 '" + path +
                                    "' synth " + seconds + " sine 440 2>/dev/null";
        EXPECT_EQ(system(command.c_str()), 0) << "sox is missing";
        return path;
    }
    // Returns whichever file window is active after the open, so callers check it for null before
    // use and rely on the newly opened file being the active one.
    KRFileWindow* Open(const std::string& path)
    {
        EXPECT_TRUE(window_.filesFacet.OpenFile(path.c_str()));
        return window_.Documents().GetActiveFileWindow();
    }
    static void Select(KRFileWindow* w, LSoundTime s, LSoundTime e)
    {
        SelectionRange r;
        r.start = s;
        r.end = e;
        w->SetSelection(r, kSourceOther);
    }
    // Polls for up to 20000 rounds with a 0.5 ms sleep in each, so it gives up after ten seconds
    // or somewhat more. The condition is called several times per round and once more for the
    // result, so it must have no side effects.
    bool WaitFor(const std::function<bool()>& done)
    {
        for (int i = 0; i < 20000 && !done(); ++i) {
            DispatchPendingEvents();
            platform::RunLoop::Step(false);
            if (!done())
                usleep(500);
        }
        return done();
    }
    // Copies of 100, 200 and 300 frames: slots 0, 1 and 2, slot 2 current.
    void CopyThree(KRFileWindow* w)
    {
        // The three lengths differ on purpose: the number of frames a later paste adds tells which
        // slot it came from.
        for (int k = 1; k <= 3; ++k) {
            Select(w, 0, 100 * k);
            window_.OnCommand(2004, 0);
        }
    }

    PasteDialog window_;
    std::vector<pa::Device> table_;
    std::vector<std::string> alerts_;
};

// The cycle steps one slot back before it pastes and wraps from 0 to the newest. From slot 2 the
// four presses therefore give slots 1, 0, 2, 1 and lengths 200, 100, 300, 200.
TEST_F(PasteCommands, PasteCycleWalksBackThroughTheCopiesAndEachPasteMakesARegion)
{
    KRFileWindow* w = Open(MakeWav("cycle.wav", "1"));
    ASSERT_NE(w, nullptr);
    CopyThree(w);
    ASSERT_EQ(GetAudioClipboardRing().lastWritten, 2);
    KREditDocument& d = *w->Document();
    const size_t regionsBefore = window_.filesFacet.project.regions.size();
    struct Step
    {
        int slot;
        LSoundTime pasted;
    } steps[] = {{1, 200}, {0, 100}, {2, 300}, {1, 200}};
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(n);
        // Each paste leaves its clip selected. Setting an empty selection at 22050 again makes the
        // next paste insert without replacing, so the growth of the file equals the clip's length.
        window_.SetActiveSelection(w, 22050, 22050, 22050);
        const LSoundTime before = d.sound.GetLength();
        window_.OnCommand(2043, 0);
        EXPECT_EQ(GetAudioClipboardRing().lastWritten, s.slot);
        EXPECT_EQ(d.sound.GetLength() - before, s.pasted);
        EXPECT_EQ(d.selectionEnd - d.selectionStart, s.pasted) << "the pasted clip is selected";
        ++n;
        // "MarkPastedClip" absent: each paste is a region of its own.
        EXPECT_EQ(window_.filesFacet.project.regions.size(), regionsBefore + n);
    }
    EXPECT_EQ(ReadSettingInt("UsageStats", "PasteCycle", 0), 4);

    // Marking off: a plain paste adds no region.
    WriteSettingString(kSettingsCurrentUser, "Settings", "MarkPastedClip", "0");
    window_.OnCommand(2005, 0);
    // n is 4 by now, so the count must still be the four regions that the cycle pastes made.
    EXPECT_EQ(window_.filesFacet.project.regions.size(), regionsBefore + n);
    // The streamed alerts_[0] is evaluated only when the check fails, which means that there is at
    // least one entry to read.
    EXPECT_TRUE(alerts_.empty()) << alerts_[0];
}

TEST_F(PasteCommands, PasteCycleWithAnEmptyHistoryKeepsTheIndexAndPastesThePasteboard)
{
    KRFileWindow* w = Open(MakeWav("host.wav", "1"));
    ASSERT_NE(w, nullptr);
    // Another program's audio (a quarter second as a sox WAV).
    const std::string outside = MakeWav("outside.wav", "0.25");
    // The whole file is read as raw bytes, header included, and goes to the pasteboard directly.
    // The ring takes no part, so it stays at count 0 with index -1.
    std::ifstream in(outside, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bool cleared = false;
    ClipboardBeginWrite(&cleared);
    ClipboardPutData(kUTTypeAIFFAudio, bytes.data(), bytes.size());
    window_.SetActiveSelection(w, 0, 0, 0);
    window_.OnCommand(2043, 0);
    EXPECT_EQ(GetAudioClipboardRing().count, 0);
    EXPECT_EQ(GetAudioClipboardRing().lastWritten, -1);
    // The selection was empty at 0, so the outside clip is added to the file: 44100 + 11025 =
    // 55125 frames.
    EXPECT_EQ(w->Document()->sound.GetLength(), kRate + kRate / 4);
}

TEST_F(PasteCommands, AnEmptyPasteboardTellsWhereToCopyFrom)
{
    // No audio file: the callout at the Open button.
    window_.OnCommand(2005, 0);
    ASSERT_EQ(window_.frameFacet.toolbarCallouts.size(), 1u);
    EXPECT_EQ(window_.frameFacet.toolbarCallouts[0].first, 1002);
    EXPECT_EQ(window_.frameFacet.toolbarCallouts[0].second, "Please open a file and copy a selection");
    EXPECT_EQ(window_.creationFacet.GetOpenFileCount(), 0);

    // With one: the tip at the cursor; nothing changes. Paste Cycle says the same
    // and leaves the empty history alone.
    KRFileWindow* w = Open(MakeWav("empty.wav", "1"));
    ASSERT_NE(w, nullptr);
    // An unchanged undo index at the end shows that neither command recorded an edit, which the
    // length alone would not prove.
    const uint32_t undoIndex = w->Document()->UndoIndex();
    window_.OnCommand(2005, 0);
    EXPECT_EQ(window_.pasteMixFacet.lastPasteMixTip, "Please make a selection and copy");
    // Cleared so that the next check sees only what command 2043 writes, and that must be nothing.
    window_.pasteMixFacet.lastPasteMixTip.clear();
    window_.OnCommand(2043, 0);
    EXPECT_EQ(window_.pasteMixFacet.lastPasteMixTip, "");
    EXPECT_EQ(w->Length(), kRate);
    EXPECT_EQ(w->Document()->UndoIndex(), undoIndex);
    // Still the single callout from the paste without a file; with a file open neither command
    // adds another.
    EXPECT_EQ(window_.frameFacet.toolbarCallouts.size(), 1u);
    // A Paste Cycle that finds nothing to paste is not counted in the usage statistics.
    EXPECT_EQ(ReadSettingInt("UsageStats", "PasteCycle", 0), 0);
}

// The clip has to outlive the window it was copied from, since the source is closed before the
// paste.
TEST_F(PasteCommands, PasteWithoutAFileWindowOpensTheClipAsANewFile)
{
    KRFileWindow* w = Open(MakeWav("source.wav", "1"));
    ASSERT_NE(w, nullptr);
    Select(w, 0, 1000);
    window_.OnCommand(2004, 0);
    window_.creationFacet.CloseFileWindow(w);
    ASSERT_EQ(window_.creationFacet.GetOpenFileCount(), 0);

    window_.OnCommand(2005, 0);
    ASSERT_EQ(window_.creationFacet.GetOpenFileCount(), 1);
    KRFileWindow* made = window_.Documents().GetActiveFileWindow();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Document()->sound.GetLength(), 1000);
    // Its history: the paste, then the pasted clip (the whole file) as a region.
    KREditDocument& d = *made->Document();
    // The current undo slot holds the latest action, so the region is at UndoIndex() and the paste
    // that came before it one slot earlier.
    EXPECT_STREQ(d.Slot(d.UndoIndex() - 1).actionName, "Paste to New File");
    EXPECT_STREQ(d.Slot(d.UndoIndex()).actionName, "Add a region");
    ASSERT_EQ(window_.filesFacet.project.regions.size(), 1u);
    EXPECT_EQ(window_.filesFacet.project.regions.front().start, 0);
    EXPECT_EQ(window_.filesFacet.project.regions.front().end, 1000);
    // The plain Paste command 2005 is counted under "PasteAsNew" here, because without a file
    // window it takes that route.
    EXPECT_EQ(ReadSettingInt("UsageStats", "PasteAsNew", 0), 1);
    EXPECT_TRUE(window_.layoutFacet.arrangePending);
}

TEST_F(PasteCommands, PasteAsNewFillsAnEmptyUntouchedWindow)
{
    KRFileWindow* w = Open(MakeWav("clip.wav", "1"));
    ASSERT_NE(w, nullptr);
    Select(w, 0, 500);
    window_.OnCommand(2004, 0);
    // A cut list with a format and no audio makes a window of length zero, the kind that Paste as
    // New may fill.
    LCutListAudio empty;
    empty.SetFormat(kRate, 1);
    window_.filesFacet.NewFileWindowForSound(empty);
    KRFileWindow* blank = window_.Documents().GetActiveFileWindow();
    ASSERT_NE(blank, w);
    ASSERT_EQ(window_.creationFacet.GetOpenFileCount(), 2);
    blank->Document()->modified = 0; // as a New File leaves it
    window_.OnCommand(2053, 0);
    EXPECT_EQ(window_.creationFacet.GetOpenFileCount(), 2) << "the empty window takes the clip";
    KRFileWindow* made = window_.Documents().GetActiveFileWindow();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Document()->sound.GetLength(), 500);
    // The paste itself is the latest action here; no "Add a region" follows it, unlike in the
    // paste without any file window.
    EXPECT_STREQ(made->Document()->Slot(made->Document()->UndoIndex()).actionName, "Paste to New File");
    EXPECT_EQ(w->Document()->sound.GetLength(), kRate);
}

// The limit is checked on both sides: with 44 files open the paste makes the 45th, and with 45
// open it is refused with one alert and the count stays.
TEST_F(PasteCommands, PasteAsNewStopsAtFortyFiveOpenFiles)
{
    KRFileWindow* source = Open(MakeWav("many.wav", "0.1"));
    ASSERT_NE(source, nullptr);
    Select(source, 0, 441);
    window_.OnCommand(2004, 0);
    struct Case
    {
        int open;
        int after;
        size_t alerts;
    } cases[] = {{44, 45, 0}, {45, 45, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.open);
        // Fills up to the wanted count with copies of the source, named after the current count
        // ("_1", "_2" and so on). The second case adds none, as the first one already left 45
        // files open.
        while (window_.creationFacet.GetOpenFileCount() < c.open)
            ASSERT_NE(window_.clipboardFacet.CreateFileWindowFrom(
                          source, ("_" + std::to_string(window_.creationFacet.GetOpenFileCount())).c_str()),
                      nullptr);
        alerts_.clear();
        window_.OnCommand(2053, 0);
        EXPECT_EQ(window_.creationFacet.GetOpenFileCount(), c.after);
        ASSERT_EQ(alerts_.size(), c.alerts);
        if (c.alerts) {
            EXPECT_EQ(
                alerts_[0],
                "Error|Maximum file count exceeded.  Please close some files before loading more files.");
        }
    }
    // Two pastes were tried and one succeeded; the refused one is not counted.
    EXPECT_EQ(ReadSettingInt("UsageStats", "PasteAsNew", 0), 1);
}

TEST_F(PasteCommands, SelectToStartAndEndTakeTheCursorsSideAndRestartPlayback)
{
    KRFileWindow* w = Open(MakeWav("sel.wav", "3"));
    ASSERT_NE(w, nullptr);
    KREditDocument& d = *w->Document();
    struct Case
    {
        // With the cursor at 44100 in a file of 132300 frames, 2012 selects 0 to 44100 and 2013
        // selects 44100 to 132300.
        int command;
        LSoundTime start, end;
        const char* counter;
    } cases[] = {{2012, 0, kRate, "Sel2Start"}, {2013, kRate, 3 * kRate, "Sel2End"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // The old selection of 100 to 200 lies away from the cursor, so the result shows that the
        // cursor, not an old bound, becomes the edge of the new selection.
        window_.SetActiveSelection(w, 100, 200, kRate);
        window_.OnCommand(c.command, 0);
        EXPECT_EQ(d.selectionStart, c.start);
        EXPECT_EQ(d.selectionEnd, c.end);
        EXPECT_EQ(d.cursor, kRate);
        EXPECT_EQ(ReadSettingInt("UsageStats", c.counter, 0), 1);
        EXPECT_FALSE(window_.IsPlayerPlaying()) << "stopped stays stopped";
    }

    // While playing, Select to End starts again from the cursor.
    window_.SetActiveSelection(w, 0, 0, 0);
    window_.Play(-1);
    // Waits until the cursor has passed 4410 frames, so a restart from the cursor can be told from
    // one at the file's start.
    ASSERT_TRUE(WaitFor([&] { return window_.IsPlayerPlaying() && d.cursor > kRate / 10; }));
    const LSoundTime cursor = d.cursor;
    window_.OnCommand(2013, 0);
    EXPECT_TRUE(window_.IsPlayerPlaying());
    EXPECT_EQ(window_.playFacet.playFrom, d.selectionStart);
    // Playback may move on between reading the cursor and handling the command, so the new start
    // can be later than the value read, but not earlier.
    EXPECT_GE(d.selectionStart, cursor);
    EXPECT_EQ(d.selectionEnd, 3 * kRate);
    // Both flags must be down again after the restart, or they would affect a later scrub.
    EXPECT_FALSE(window_.commandGroupsFacet.restartAfterScrub);
    EXPECT_FALSE(window_.commandGroupsFacet.keepStoppedAfterScrub);
}

TEST_F(PasteCommands, PlayAgainStartsWhereTheLastOneStarted)
{
    KRFileWindow* w = Open(MakeWav("again.wav", "4"));
    ASSERT_NE(w, nullptr);
    KREditDocument& d = *w->Document();
    window_.SetActiveSelection(w, 0, 0, kRate);
    window_.OnCommand(3020, 0);
    ASSERT_TRUE(WaitFor([&] { return window_.IsPlayerPlaying(); }));
    EXPECT_EQ(window_.playFacet.playFrom, kRate);
    EXPECT_EQ(window_.toolEventsFacet.playAgainPosition, kRate);
    // Lets the cursor get a tenth of a second past 44100, so that starting again at 44100 differs
    // from simply playing on.
    ASSERT_TRUE(WaitFor([&] { return d.cursor > kRate + kRate / 10; }));
    // Playing: back to where it started, however far the cursor went.
    window_.OnCommand(3020, 0);
    ASSERT_TRUE(WaitFor([&] { return window_.IsPlayerPlaying(); }));
    EXPECT_EQ(window_.playFacet.playFrom, kRate);
    EXPECT_EQ(window_.toolEventsFacet.playAgainPosition, kRate);
}

TEST_F(PasteCommands, ShuttleFromTheCursorPlaysAtTheKeysRate)
{
    KRFileWindow* w = Open(MakeWav("shuttle.wav", "4"));
    ASSERT_NE(w, nullptr);
    for (double rate : {2.0, -1.0, -64.0}) {
        SCOPED_TRACE(rate);
        // The start lies in the middle of the four seconds, which leaves two seconds to play in
        // either direction. At -64 these last only about 31 ms.
        window_.SetActiveSelection(w, 0, 0, 2 * kRate);
        // Samples tapped at the previous rate would otherwise satisfy the check for sound at once.
        pa::testing::ClearTaps();
        window_.playFacet.PlayFromCursorAtRate(rate);
        ASSERT_TRUE(WaitFor([&] { return window_.IsPlayerPlaying(); }));
        // Sound reaches the device: the sine, not silence.
        ASSERT_TRUE(WaitFor([&] {
            const pa::testing::Tap tap = pa::testing::GetTap(kDevice);
            if (tap.channels.empty())
                return false;
            for (int32_t s : tap.channels[0])
                if (s != 0)
                    return true;
            return false;
        }));
        window_.StopPlayback();
        ASSERT_TRUE(WaitFor([&] { return !window_.IsPlayerPlaying(); }));
    }
}

TEST_F(PasteCommands, CursorAndSelectionBoundsAfterThePositionFollowInsertedAudio)
{
    KRFileWindow* w = Open(MakeWav("shift.wav", "1"));
    ASSERT_NE(w, nullptr);
    KREditDocument& d = *w->Document();
    struct Case
    {
        // A value greater than the position moves by the length, but not to before the position.
        // In the fourth row, with 80 frames removed at 200, the end goes from 300 to 220, the
        // cursor would go from 250 to 170 and is held at 200, and the start at 100 stays.
        LSoundTime start, end, cursor; // before
        LSoundTime position;
        int64_t length;
        LSoundTime newStart, newEnd, newCursor;
    } cases[] = {
        {100, 300, 200, 150, 50, 100, 350, 250}, // only what lies after 150 moves
        {100, 300, 100, 100, 50, 100, 350, 100}, // a bound at the position stays
        {100, 300, 300, 0, 1000, 1100, 1300, 1300},
        {100, 300, 250, 200, -80, 100, 220, 200}, // taken out: never before the position
        {100, 300, 200, 400, 500, 100, 300, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        window_.SetActiveSelection(w, c.start, c.end, c.cursor);
        window_.ShiftCursorAndSelection(c.position, c.length);
        EXPECT_EQ(d.selectionStart, c.newStart);
        EXPECT_EQ(d.selectionEnd, c.newEnd);
        EXPECT_EQ(d.cursor, c.newCursor);
    }
}

TEST_F(PasteCommands, RecordKeysWaitWhileATakeRuns)
{
    window_.recorderState = 0;
    EXPECT_TRUE(window_.playFacet.MayStartRecordingFromKey());
    struct Case
    {
        int32_t state;
        const char* variant;
        int stops;
    } cases[] = {{2, "KLANGORRckyStpPrmpton", 1}, {1, "KLANGORRckyStpPrmptoff", 0}};
    // Both running states refuse the key. They differ in the side effect: the first row asks for
    // one stop of the take, the second for none.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        WriteSettingString(kSettingsCurrentUser, "Software", "SVar", c.variant);
        window_.recorderState = c.state;
        // The counter is cumulative, so it is cleared to count the stops of this case alone.
        window_.stops = 0;
        EXPECT_FALSE(window_.playFacet.MayStartRecordingFromKey());
        EXPECT_EQ(window_.stops, c.stops);
    }
}

} // namespace
