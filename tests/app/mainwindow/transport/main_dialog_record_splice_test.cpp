// Splicing a growing take into sox-made documents: insert, overwrite, record
// after the selection, overdub and punch and roll, with the bookmarks and
// regions behind the splice; punch and roll's start; and a take recorded from
// the null input device through the real cache sink and saved as WAV.

#include "app/mainwindow/main_dialog.h"

#include "audio/io/save/save_to_file.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "platform/audio/audio_unit.h"
#include "platform/audio/device_table.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "toolkit/window/base/window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace pa = platform::audio;

namespace {

// Stands in for the main window in these tests. Playback is replaced by a list of positions, so a
// test can count pre-roll and post-roll starts without a player running, while the splicing code
// of MainDialog itself runs unchanged.
class SpliceDialog : public MainDialog
{
public:
    void Play(LSoundTime position) override { plays.push_back(position); }
    void StopPlayback() override {}
    // The recorder's error box answered "Cancel", its text kept.
    struct ErrorBoxAnswer : ShownNotificationsDialogs
    {
        // The base gets the same window and facet, so questions other than the recorder's error
        // box keep the answers the base gives them.
        ErrorBoxAnswer(SpliceDialog& w) : ShownNotificationsDialogs(w, w.notificationsFacet), window(w) {}
        int ShowRecorderErrorBox(const char* text) override
        {
            window.errorBoxes.push_back(text);
            return 2;
        }
        SpliceDialog& window;
    };
    // The constructor body runs after the members are built, so the facet receives the address of
    // a finished errorBoxAnswer.
    SpliceDialog() { notificationsFacet.SetDialogs(&errorBoxAnswer); }
    // errorBoxAnswer is destroyed before the MainDialog base, so the facet's pointer to it has to
    // go first; otherwise the base's destructor could still reach a dead object.
    ~SpliceDialog() override { notificationsFacet.SetDialogs(nullptr); }
    std::vector<LSoundTime> plays;
    std::vector<std::string> errorBoxes;
    ErrorBoxAnswer errorBoxAnswer{*this};
};

// A stretch of the document: 'o' the opened file, 't' the take, 's' silence.
struct Piece
{
    // Pieces also uses '?' for a segment whose cache id is none of the known ones; no expected
    // list contains it, so such a segment fails the comparison.
    char source;
    LSoundTime offset, length;
    bool operator==(const Piece& o) const
    {
        return source == o.source && offset == o.offset && length == o.length;
    }
};

// Lets a failed vector comparison print readable pieces: 700 frames of the take from its start
// appear as t[0+700].
std::ostream& operator<<(std::ostream& out, const Piece& p)
{
    return out << p.source << "[" << p.offset << "+" << p.length << "]";
}

// Runs a command and returns its standard output without the trailing newlines, so that a printed
// number can be compared as plain text. If the pipe can't be opened, the result is an empty
// string.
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

// Gives each test a shown window, a private cache folder and one scripted microphone. The helpers
// form a chain: Open stores the file's cache id, NewTake the take's, and Pieces needs both to tell
// the two sources apart, so it describes only the document opened last and the take made last.
class MainDialogRecordSplice : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // Every alert is answered at once with its first button, so no test waits for a person.
        platform::SetAlertPresenter([](platform::Alert& alert) { alert.Respond(platform::kAlertFirstButton); });
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        // The cache folder has to be set before a document is opened or a sink is made, since both
        // store their audio there.
        SetCacheFolder(cache.c_str());
        pa::testing::ResetAll();
        pa::Device in;
        // The input scripts of the recording tests address the microphone by this id.
        in.id = 50;
        in.uid = "mic";
        in.name = "Mic";
        in.inputBuffers.push_back({1, {}});
        in.nominalRate = 44100;
        in.rates = {44100};
        in.bufferFramesMin = 64;
        in.bufferFramesMax = 8192;
        table_ = {in};
        // The device layer is given the address of table_, which is why the table is a member and
        // why TearDown takes the pointer back before the fixture goes.
        pa::testing::SetDeviceTable(&table_);
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
    }
    void TearDown() override
    {
        // The take is let go before the window is destroyed: its sink writes into an edit list
        // that belongs to the window, and cutListSink points to the same sink without keeping it
        // alive.
        window_.notificationsFacet.recordingSink.Reset();
        window_.recordFacet.cutListSink = nullptr;
        window_.notificationsFacet.recordingTarget = nullptr;
        window_.DestroyWindow();
        pa::testing::SetDeviceTable(nullptr);
        pa::testing::ResetAll();
        SetCacheFolder("");
        platform::SetAlertPresenter(nullptr);
        // Work still queued for the run loop is carried out here, before the sandbox is taken
        // down, so that it can't run into the next test.
        while (platform::RunLoop::Step(false)) {
        }
        ShellSandbox::TearDown();
    }
    // Makes a mono 16-bit sine with sox and opens it. At 44100 Hz, "1" second gives a document of
    // 44100 frames and "5" gives 220500. The name must be new within a test, or the earlier file
    // would be overwritten.
    KRFileWindow* Open(const std::string& name, const char* seconds)
    {
        const std::string path = folder_ + "/" + name;
        EXPECT_EQ(
            system(("sox -n -r 44100 -c 1 -b 16 '" + path + "' synth " + seconds + " sine 440 2>/dev/null")
                       .c_str()),
            0)
            << "sox is missing";
        EXPECT_TRUE(window_.filesFacet.OpenFile(path.c_str()));
        KRFileWindow* w = window_.Documents().GetActiveFileWindow();
        EXPECT_NE(w, nullptr);
        // The expectation above doesn't leave the function, so a null window has to be skipped
        // here; the callers assert on the returned pointer.
        if (w)
            fileId_ = w->Document()->sound.GetSegments().front().id;
        return w;
    }
    // Sets the selection and puts the cursor at its start. With s equal to e the selection is
    // empty and only the cursor position counts.
    static void Select(KRFileWindow* w, LSoundTime s, LSoundTime e)
    {
        SelectionRange r;
        r.start = s;
        r.end = e;
        w->SetSelection(r, kSourceOther);
        w->SetCursorPosition(s, kSourceOther);
    }
    // A new take's sink over the dialog's recorded audio, as the record start makes it.
    void NewTake(KRFileWindow* w)
    {
        // The old sink is released before its target list is replaced, so whatever it still does
        // at its end can't land in the new take's list.
        window_.notificationsFacet.recordingSink.Reset();
        window_.notificationsFacet.recordingEditList = LCutListAudio();
        window_.notificationsFacet.recordingEditList.SetFormat(44100, 1);
        auto* sink = new AudioCacheSink(&window_.notificationsFacet.recordingEditList, 44100, 1);
        // recordingSink keeps the sink alive; cutListSink is only a second, typed pointer to it
        // and becomes invalid when the last holder lets go.
        window_.notificationsFacet.recordingSink = LSoundSink(sink);
        window_.recordFacet.cutListSink = sink;
        window_.notificationsFacet.recordingTarget = w;
        // Each take gets its own cache id here, and Pieces marks segments with this id as 't'.
        takeId_ = sink->GetCacheId();
    }
    // Lets the take grow to length frames, then splices.
    void GrowAndSplice(LSoundTime length)
    {
        // length is the take's total, not an increment: for takes of 300 and then 700 frames, the
        // second call writes only the missing 400.
        const LSoundTime more = length - window_.notificationsFacet.recordingSink->GetFramesWritten();
        // The limit at zero matters because a negative count turned into size_t would ask for an
        // enormous vector. If the take already has the wanted length, nothing is written and only
        // the splice runs again.
        std::vector<float> frames(size_t(std::max<LSoundTime>(more, 0)), 0.125f);
        if (more > 0)
            window_.notificationsFacet.recordingSink->Write(frames.data(), more);
        window_.recordFacet.MergeRecordedAudio();
    }
    // Reduces the document's segments to a form that doesn't depend on how many splices built it,
    // so that a test can state the expected result as a few pieces.
    std::vector<Piece> Pieces(const KRFileWindow* w) const
    {
        std::vector<Piece> out;
        for (const LCutListSegment& s : w->Document()->sound.GetSegments()) {
            if (s.length == 0)
                continue;
            const char source = s.id == fileId_           ? 'o'
                                : s.id == takeId_         ? 't'
                                : s.id == kSilenceCacheId ? 's'
                                                          : '?';
            // An offset into silence carries no meaning, so it is set to 0 and can't make two
            // equal stretches of silence differ.
            const LSoundTime offset = source == 's' ? 0 : s.offset;
            // Neighbours are joined only when the second continues the first in its source:
            // t[0+300] followed by t[300+400] becomes t[0+700], while o[0+1000] followed by
            // o[3000+500] stays two pieces because 2000 frames are left out between them. Silence
            // joins regardless of offset.
            if (!out.empty() && out.back().source == source &&
                (source == 's' || out.back().offset + out.back().length == offset)) {
                out.back().length += s.length;
                continue;
            }
            out.push_back({source, offset, s.length});
        }
        return out;
    }
    // The positions come in the list's own order and aren't sorted, so the comparisons check that
    // order too.
    static std::vector<LSoundTime> Bookmarks(const KRFileWindow* w)
    {
        std::vector<LSoundTime> out;
        for (const BookmarkNode& b : w->Document()->bookmarks)
            out.push_back(b.position);
        return out;
    }

    SpliceDialog window_;
    std::vector<pa::Device> table_;
    uint16_t fileId_ = 0, takeId_ = 0;
};

// One second in frames, since every document and take here runs at 44100 Hz.
constexpr LSoundTime N = 44100;

} // namespace

// A take shorter than an overwritten selection keeps the document's length;
// one longer leaves none of the selection behind it.
TEST_F(MainDialogRecordSplice, EachWriteAndRecordModeSplicesTheGrowingTakeWhereItBelongs)
{
    struct Case
    {
        const char* name;
        int32_t recordMode; // "Recorder"/"Mode"
        int32_t writeMode;  // "Recorder"/"WriteMode"
        bool afterRecord;   // the last undo step is a take's "Record"
        LSoundTime s, e;    // the selection (s = e: the cursor)
        // Total lengths of the growing take, one per splice, so they must rise; the last one
        // decides the final document.
        std::vector<LSoundTime> takes;
        std::vector<Piece> pieces;
        LSoundTime bookmark; // where a bookmark from 3500 ends
    };
    // The bookmark moves by the frames the document gains. Inserting 700 takes it from 3500 to
    // 4200. A take of 1500 over a selection of 2000 gains nothing and the file resumes at 1000 +
    // 1500 = 2500. A take of 2600 over the same selection gains 600, giving 4100, and one of 3000
    // gains 1000, giving 4500. Overdub replaces as many frames as it records, so its bookmark
    // stays.
    const Case cases[] = {
        {"insert at the cursor",
         3,
         2,
         false,
         1000,
         1000,
         {300, 700},
         {{'o', 0, 1000}, {'t', 0, 700}, {'o', 1000, N - 1000}},
         4200},
        {"shorter than the selection",
         3,
         2,
         false,
         1000,
         3000,
         {500, 1500},
         {{'o', 0, 1000}, {'t', 0, 1500}, {'o', 2500, N - 2500}},
         3500},
        {"outgrows the selection",
         3,
         0,
         false,
         1000,
         3000,
         {500, 2600},
         {{'o', 0, 1000}, {'t', 0, 2600}, {'o', 3000, N - 3000}},
         4100},
        {"keeps outgrowing it",
         3,
         0,
         false,
         1000,
         3000,
         {500, 2600, 3000},
         {{'o', 0, 1000}, {'t', 0, 3000}, {'o', 3000, N - 3000}},
         4500},
        {"after the selection",
         3,
         1,
         false,
         1000,
         3000,
         {400},
         {{'o', 0, 3000}, {'t', 0, 400}, {'o', 3000, N - 3000}},
         3900},
        {"automatic after a take",
         3,
         2,
         true,
         1000,
         3000,
         {400},
         {{'o', 0, 3000}, {'t', 0, 400}, {'o', 3000, N - 3000}},
         3900},
        {"overdub",
         1,
         2,
         false,
         1000,
         1000,
         {300, 800},
         {{'o', 0, 1000}, {'t', 0, 800}, {'o', 1800, N - 1800}},
         3500},
    };
    // The counter gives every case a new file, so no case starts with a document that an earlier
    // one has spliced into.
    int n = 0;
    for (const Case& c : cases) {
        // The settings outlive a case, so each case writes both of them. Write mode 2 depends on
        // the undo history: it replaces the selection in "shorter than the selection", but goes
        // behind it once the last step is a "Record".
        WriteSettingInt("Recorder", "Mode", c.recordMode);
        WriteSettingInt("Recorder", "WriteMode", c.writeMode);
        KRFileWindow* w = Open("doc" + std::to_string(n++) + ".wav", "1");
        ASSERT_NE(w, nullptr);
        KREditDocument& d = *w->Document();
        ASSERT_EQ(d.sound.GetLength(), N);
        if (c.afterRecord)
            d.PushUndoState("Record", true);
        // 3500 lies behind the largest selection end of 3000, so the bookmark only ever shows the
        // shift and is never inside the replaced stretch.
        d.AddBookmark("behind", 3500);
        Select(w, c.s, c.e);
        NewTake(w);
        // The write mode is applied once, before the first splice; the splices that follow all
        // work from the place it has chosen.
        ASSERT_TRUE(window_.recordFacet.ApplyWriteMode()) << c.name;
        for (LSoundTime t : c.takes)
            GrowAndSplice(t);
        EXPECT_EQ(Pieces(w), c.pieces) << c.name;
        // Every expected list begins with the untouched head of the file, so the length of that
        // piece is the splice point: 1000 in most cases, 3000 when the take goes behind the
        // selection.
        const LSoundTime start = c.pieces[0].length;
        EXPECT_EQ(d.selectionStart, start) << c.name;
        // After each splice the selection covers the take and the cursor stands at its end, so a
        // selection that was larger than the take has shrunk to it.
        EXPECT_EQ(d.selectionEnd, start + c.takes.back()) << c.name;
        EXPECT_EQ(d.cursor, start + c.takes.back()) << c.name;
        EXPECT_EQ(Bookmarks(w), std::vector<LSoundTime>{c.bookmark}) << c.name;
        // The window is shared by the cases, so the finished document is detached before the next
        // one is opened.
        window_.notificationsFacet.recordingTarget = nullptr;
    }
}

TEST_F(MainDialogRecordSplice, WhatLiesBehindTheSpliceMovesWithItAndNothingElse)
{
    KRFileWindow* w = Open("marks.wav", "1");
    ASSERT_NE(w, nullptr);
    KREditDocument& d = *w->Document();
    // Three of the positions surround the splice point at 1000, one before it, one on it and one
    // just behind it, to pin down where the shift begins.
    for (LSoundTime at : {999, 1000, 1001, 5000})
        d.AddBookmark("b", at);
    RegionNode mine;
    mine.name = "mine";
    // The region's file name equals the document's, which marks it as belonging to the file that
    // is being spliced.
    mine.fileName = "marks.wav";
    mine.start = 2000;
    mine.end = 3000;
    mine.rate = N;
    d.regions.push_back(mine);
    // A copy with the same range but another file name, kept in the project's list. If the shift
    // went by position alone, this region would move as well.
    RegionNode other = mine;
    other.name = "other";
    other.fileName = "other.wav";
    window_.filesFacet.project.regions.push_back(other);
    Select(w, 1000, 1000);
    NewTake(w);
    ASSERT_TRUE(window_.recordFacet.ApplyWriteMode());
    GrowAndSplice(300);
    // The second splice may shift only by its growth of 400. The total is then 700, so 1001
    // becomes 1701 and the region starts at 2700; shifting by the full length each time would give
    // 1000.
    GrowAndSplice(700);
    EXPECT_EQ(Bookmarks(w), (std::vector<LSoundTime>{999, 1000, 1701, 5700}))
        << "the splice point and what is before it stay";
    ASSERT_EQ(d.regions.size(), 1u);
    EXPECT_EQ(d.regions.front().start, 2700);
    EXPECT_EQ(d.regions.front().end, 3700);
    ASSERT_EQ(window_.filesFacet.project.regions.size(), 1u);
    EXPECT_EQ(window_.filesFacet.project.regions.front().start, 2000) << "another file's region stays";
    EXPECT_EQ(window_.filesFacet.project.regions.front().end, 3000);
}

// Punch and roll over [10000, 20000): mode 1 stops at the punch-out and fills
// a short take with silence up to it; mode 2 pushes the punch-out on.
TEST_F(MainDialogRecordSplice, PunchModesStopAtOrPushThePunchOut)
{
    struct Case
    {
        const char* name;
        int32_t mode;
        LSoundTime out; // the punch-out; the punch-in is 10000
        std::vector<LSoundTime> takes;
        std::vector<Piece> spliced; // while the take runs
        LSoundTime punchOut;        // afterwards
        std::vector<Piece> stopped; // after the stop
        int32_t phase;              // 3 the post-roll plays, 0 not
    };
    // In mode 1 a take of 15000 is cut to the 10000 frames of the region, and one of 4000 is
    // completed by 6000 frames of silence at the stop, so the length stays N. In mode 2 all 15000
    // frames stay, which moves the punch-out to 10000 + 15000 = 25000. In the last case the take
    // ends the document at 50000, so nothing is left to play as a post-roll.
    const Case cases[] = {
        {"mode 1 past the punch-out",
         1,
         20000,
         {4000, 9000, 12000, 15000},
         {{'o', 0, 10000}, {'t', 0, 10000}, {'o', 20000, N - 20000}},
         20000,
         {{'o', 0, 10000}, {'t', 0, 10000}, {'o', 20000, N - 20000}},
         3},
        {"mode 1 stopped early",
         1,
         20000,
         {4000},
         {{'o', 0, 10000}, {'t', 0, 4000}, {'o', 14000, N - 14000}},
         20000,
         {{'o', 0, 10000}, {'t', 0, 4000}, {'s', 0, 6000}, {'o', 20000, N - 20000}},
         3},
        {"mode 2 beyond the region",
         2,
         20000,
         {4000, 13000, 15000},
         {{'o', 0, 10000}, {'t', 0, 15000}, {'o', 20000, N - 20000}},
         25000,
         {{'o', 0, 10000}, {'t', 0, 15000}, {'o', 20000, N - 20000}},
         3},
        {"mode 2 to the end",
         2,
         N,
         {4000, 40000},
         {{'o', 0, 10000}, {'t', 0, 40000}},
         50000,
         {{'o', 0, 10000}, {'t', 0, 40000}},
         0},
    };
    int n = 0;
    for (const Case& c : cases) {
        KRFileWindow* w = Open("punch" + std::to_string(n++) + ".wav", "1");
        ASSERT_NE(w, nullptr);
        Select(w, 10000, c.out);
        NewTake(w);
        // The pre-roll is skipped by setting the state it would leave behind: phase 2 is the
        // running take, position 2 the punch-in and position 3 the punch-out.
        window_.playFacet.punchPhase = 2;
        window_.playFacet.punchPositions[2] = 10000;
        window_.playFacet.punchPositions[3] = c.out;
        window_.notificationsFacet.punchOutMode = c.mode;
        // This flag and the plays belong to the shared window, so they are cleared for each case;
        // the first case already runs past its punch-out.
        window_.recordFacet.punchOutSpliced = false;
        window_.plays.clear();
        for (LSoundTime t : c.takes)
            GrowAndSplice(t);
        // Checked before the stop as well, because the silence of a short mode 1 take may appear
        // only at the stop: until then the file simply continues at 10000 + 4000 = 14000.
        EXPECT_EQ(Pieces(w), c.spliced) << c.name;
        EXPECT_EQ(window_.playFacet.punchPositions[3], c.punchOut) << c.name;
        window_.recordFacet.EndPunchTake();
        EXPECT_EQ(Pieces(w), c.stopped) << c.name;
        EXPECT_EQ(window_.playFacet.punchPhase, c.phase) << c.name;
        EXPECT_EQ(window_.plays.size(), c.phase == 3 ? 1u : 0u) << c.name;
        // In mode 1 the selection ends at the punch-out even if the take was shorter, as with the
        // 4000-frame take whose selection still ends at 20000.
        if (c.mode == 1) {
            EXPECT_EQ(w->Document()->selectionEnd, c.out) << c.name;
        }
        window_.notificationsFacet.recordingTarget = nullptr;
    }
}

TEST_F(MainDialogRecordSplice, PunchAndRollStartsWithItsPreRollOrAtOnce)
{
    struct Case
    {
        const char* name;
        LSoundTime s, e;
        // Seconds, stored as text. Three seconds are 132300 frames, so the pre-roll before 200000
        // begins at 67700; before 50000 there isn't that much audio and it begins at 0.
        const char* before;     // "PunchAndRoll"/"PlaybackBefore"
        const char* recordMode; // "PunchAndRoll"/"RecordMode"
        // The clip type matters only while "RecordMode" is "0": then clips of type 1 select punch
        // mode 2, whereas a "RecordMode" of "1" gives mode 1 whatever the clips are.
        bool clipType1;
        // Phase 0 means nothing was started, 1 that the pre-roll plays and 2 that the take runs.
        int32_t phase, punchMode;
        LSoundTime preStart, preEnd;
        int plays, starts;
    };
    const Case cases[] = {
        {"no selection", 1000, 1000, "3", "0", false, 0, 0, 0, 0, 0, 0},
        {"pre-roll of 3 s", 200000, 210000, "3", "0", false, 1, 1, 200000 - 3 * N, 200000, 1, 0},
        {"pre-roll cut at 0", 50000, 60000, "3", "1", false, 1, 1, 0, 50000, 1, 0},
        {"no pre-roll", 200000, 210000, "0", "0", false, 2, 1, 200000, 200000, 0, 1},
        {"clip type 1 picks mode 2", 200000, 210000, "0", "0", true, 2, 2, 200000, 200000, 0, 1},
        {"mode 1 asked for", 200000, 210000, "0", "1", true, 2, 1, 200000, 200000, 0, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Five seconds are 220500 frames, enough to hold the selection from 200000 to 210000.
        KRFileWindow* w = Open("start" + std::to_string(n++) + ".wav", "5");
        ASSERT_NE(w, nullptr);
        if (c.clipType1)
            w->mainView.SetSegmentClipType(fileId_, 1);
        WriteSettingString(kSettingsCurrentUser, "PunchAndRoll", "PlaybackBefore", c.before);
        WriteSettingString(kSettingsCurrentUser, "PunchAndRoll", "RecordMode", c.recordMode);
        // The mode is set to something else first, so reading 2 afterwards proves that the start
        // has written it, even in the case that is refused for want of a selection.
        WriteSettingInt("Recorder", "Mode", 3);
        Select(w, c.s, c.e);
        window_.playFacet.punchPhase = 0;
        window_.plays.clear();
        window_.recordFacet.cursorTips.clear();
        window_.recordFacet.StartPunchAndRoll();
        // Without a pre-roll the take starts on the mic at once.
        const int starts = window_.RecorderState() == 0 ? 0 : 1;
        EXPECT_EQ(ReadSettingInt("Recorder", "Mode", 3), 2) << c.name;
        EXPECT_EQ(window_.playFacet.punchPhase, c.phase) << c.name;
        EXPECT_EQ(int(window_.plays.size()), c.plays) << c.name;
        EXPECT_EQ(starts, c.starts) << c.name;
        // Without a selection there is only the tip to check; the punch positions in that row of
        // the table aren't compared.
        if (c.s == c.e) {
            EXPECT_EQ(window_.recordFacet.cursorTips,
                      std::vector<std::string>{"Please select the audio region that you "
                                               "would like to record over to use Punch "
                                               "and Roll"});
        } else {
            EXPECT_EQ(window_.notificationsFacet.punchOutMode, c.punchMode) << c.name;
            EXPECT_EQ(window_.playFacet.punchPositions[0], c.preStart) << c.name;
            EXPECT_EQ(window_.playFacet.punchPositions[1], c.preEnd) << c.name;
            EXPECT_EQ(window_.playFacet.punchPositions[2], c.s) << c.name;
            EXPECT_EQ(window_.playFacet.punchPositions[3], c.e) << c.name;
            EXPECT_EQ(w->Document()->cursor, c.preStart) << c.name;
            EXPECT_EQ(w->Document()->selectionStart, c.s) << "the selection stays for the splice";
        }
        // The cases without a pre-roll have a recorder thread writing, so it is stopped before the
        // sink it writes to is released.
        if (window_.notificationsFacet.recorder)
            window_.notificationsFacet.recorder->Stop();
        window_.notificationsFacet.recordingSink.Reset();
        window_.recordFacet.cutListSink = nullptr;
        window_.notificationsFacet.recordingTarget = nullptr;
    }
}

TEST_F(MainDialogRecordSplice, TakeBookmarksSitOneFrameBeforeTheTake)
{
    struct Case
    {
        const char* setting;
        LSoundTime s, e;
        std::vector<LSoundTime> bookmarks;
        uint8_t endFlag;
    };
    // The bookmark goes to s - 1 without a lower limit, so a take at 0 gets -1. A selection of the
    // whole document adds none and leaves the end flag at 0, and an empty setting counts as off.
    const Case cases[] = {
        {"1", 0, 1000, {-1}, 1}, {"1", 500, 500, {499}, 1}, {"1", 0, N, {}, 0},
        {"0", 500, 900, {}, 0},  {"", 500, 900, {}, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        KRFileWindow* w = Open("bm" + std::to_string(n++) + ".wav", "1");
        ASSERT_NE(w, nullptr);
        WriteSettingString(kSettingsCurrentUser, "Recorder", "RecordingBookmarks", c.setting);
        Select(w, c.s, c.e);
        // Only the target document is set; the bookmarks are placed from its selection, so this
        // test needs neither a take nor a sink.
        window_.notificationsFacet.recordingTarget = w;
        window_.recordFacet.AddRecordingBookmarks();
        window_.recordFacet.AddRecordingBookmarks(); // a resume adds no second one
        EXPECT_EQ(Bookmarks(w), c.bookmarks) << c.setting << " " << c.s;
        EXPECT_EQ(window_.recordFacet.endBookmarkFlag, c.endFlag) << c.setting << " " << c.s;
        window_.notificationsFacet.recordingTarget = nullptr;
    }
}

// Thirty buffers of 4410 frames from the null input device, spliced while the
// recorder thread writes, into 5 s at 2 s: 5 s + 3 s in the saved file.
TEST_F(MainDialogRecordSplice, ARecordedTakeIsSavedWithTheDocument)
{
    // With the manual clock, audio arrives only when Pump is called, so the take has exactly the
    // length the test asks for.
    pa::testing::SetClock(pa::testing::Clock::kManual);
    pa::testing::SetInputScript(50, [](int64_t frame, int) { return frame % 2 ? 0.25f : -0.25f; });
    KRFileWindow* w = Open("five.wav", "5");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->Document()->sound.GetLength(), 5 * N);
    Select(w, 2 * N, 2 * N);
    NewTake(w);
    ASSERT_TRUE(window_.recordFacet.ApplyWriteMode());
    AudioCacheSink* sink = window_.recordFacet.cutListSink;
    {
        LSoundRecorder recorder;
        recorder.input.SetDevice({0, 0, 0});
        // The very long silence hold, together with the flag to record at once, keeps the recorder
        // writing from the first buffer to the last.
        ASSERT_TRUE(recorder.Start(window_.notificationsFacet.recordingSink, 0, -127, 216000000,
                                   LSoundRecorder::kFlagRecordNow));
        for (int b = 1; b <= 30; ++b) {
            // Splices run after buffers 4, 8 and so on up to 28, so the last two buffers are left
            // for the splice after the stop.
            pa::testing::Pump(4410);
            if (b % 4 == 0)
                window_.recordFacet.MergeRecordedAudio(); // the splice timer, while the thread writes
        }
        // The recorder thread lags behind the pump, so the test waits here for all 132300 frames
        // to reach the list. The loop gives up after 10000 rounds without failing itself; the
        // comparison of pieces below would then show the shortfall.
        for (int i = 0; i < 10000 && sink->TargetLength() < 30 * 4410; ++i) {
            platform::RunLoop::Step(false);
            usleep(1000);
        }
        recorder.Stop();
    }
    // The order matters: the recorder has stopped, so the written count is final. Finish closes
    // the take at that count, and only then does the last splice bring the complete take into the
    // document.
    sink->Finish(sink->GetFramesWritten());
    window_.recordFacet.MergeRecordedAudio();
    window_.notificationsFacet.recordingSink.Reset();
    window_.recordFacet.cutListSink = nullptr;
    EXPECT_EQ(Pieces(w), (std::vector<Piece>{{'o', 0, 2 * N}, {'t', 0, 30 * 4410}, {'o', 2 * N, 3 * N}}));

    const std::string out = folder_ + "/out.wav";
    LSoundSource source;
    CreateCutListSource(source, w->Document()->sound);
    ASSERT_EQ(SaveSourceToFile(nullptr, source.Get(), out.c_str()), kSaveDone);
    // soxi prints the number of samples: eight seconds at 44100 Hz make 352800.
    EXPECT_EQ(Shell("soxi -s '" + out + "'"), "352800");
}

// A device that fails mid-take: the take so far stays in the document, and
// the released sink no longer reaches the take's list, so a next take's list
// starts empty and the stop splices nothing twice.
TEST_F(MainDialogRecordSplice, ADeviceFailureKeepsTheTakeAndLeavesNoStaleSinkBehind)
{
    WriteSettingString(kSettingsCurrentUser, "Recorder", "Autotrim", "0");
    WriteSettingString(kSettingsCurrentUser, "Recorder", "Mode", "3");
    pa::testing::SetClock(pa::testing::Clock::kManual);
    pa::testing::SetInputScript(50, [](int64_t frame, int) { return frame % 2 ? 0.25f : -0.25f; });
    KRFileWindow* w = Open("five.wav", "5");
    ASSERT_NE(w, nullptr);
    Select(w, 2 * N, 2 * N);
    NewTake(w);
    ASSERT_TRUE(window_.recordFacet.ApplyWriteMode());
    AudioCacheSink* sink = window_.recordFacet.cutListSink;
    // The window's own recorder is used here instead of a local one, so that its failure is
    // reported to the window and ends in the window's error box.
    LSoundRecorder& recorder = window_.notificationsFacet.Recorder();
    recorder.input.SetDevice({0, 0, 0});
    ASSERT_TRUE(recorder.Start(window_.notificationsFacet.recordingSink, 0, -127, 216000000,
                               LSoundRecorder::kFlagRecordNow));
    // The record command isn't used, so the flag it would set is set by hand; the failure has to
    // clear it again.
    w->recording = true;
    for (int b = 0; b < 10; ++b)
        pa::testing::Pump(4410);
    for (int i = 0; i < 10000 && sink->TargetLength() < 10 * 4410; ++i) {
        platform::RunLoop::Step(false);
        usleep(1000);
    }
    // All ten buffers must be in the list before the failure is provoked, otherwise the expected
    // length would depend on the speed of the recorder thread.
    ASSERT_EQ(sink->TargetLength(), 10 * 4410);
    // The device reports trouble; the report comes with the next buffer.
    recorder.input.error = LSoundRecLLCA::kErrorNoMemory;
    // This eleventh buffer brings the report and is itself still recorded, hence 11 * 4410 = 48510
    // frames in the expected take.
    pa::testing::Pump(4410);
    // The error box is opened from the main thread, so the run loop has to be stepped until it
    // appears.
    for (int i = 0; i < 10000 && window_.errorBoxes.empty(); ++i) {
        platform::RunLoop::Step(false);
        usleep(1000);
    }
    ASSERT_EQ(window_.errorBoxes.size(), 1u);
    EXPECT_EQ(recorder.State(), 0);
    EXPECT_FALSE(w->recording);
    const std::vector<Piece> kept{{'o', 0, 2 * N}, {'t', 0, 11 * 4410}, {'o', 2 * N, 3 * N}};
    EXPECT_EQ(Pieces(w), kept) << "the take up to the failure is in the document";
    EXPECT_EQ(window_.recordFacet.cutListSink, nullptr);
    EXPECT_EQ(window_.notificationsFacet.recordingEditList.GetLength(), 0);
    // What the next take's preparation does: the old sink must not come back.
    window_.notificationsFacet.recordingSink.Reset();
    EXPECT_EQ(window_.notificationsFacet.recordingEditList.GetLength(), 0);
    // The recorder has already stopped by itself, yet the stop must still succeed and release the
    // target document, without adding the take a second time.
    ASSERT_TRUE(window_.StopRecording(false));
    EXPECT_EQ(Pieces(w), kept);
    EXPECT_EQ(window_.notificationsFacet.recordingTarget, nullptr);
}

// "AutoRecSplit" at the stop: the silences of the recorded stretch place the
// split points on the file, in the middle of a long silence; switched off,
// the stop clears them.
TEST_F(MainDialogRecordSplice, TheStopPlacesSplitPointsInTheTakesLongSilences)
{
    // The switched-off pass uses the same audio, so the missing markers can only come from the
    // setting.
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        WriteSettingString(kSettingsCurrentUser, "AutoRecSplit", "bEnabled", enabled ? "1" : "0");
        KRFileWindow* w = Open(enabled ? "split1.wav" : "split2.wav", "5");
        ASSERT_NE(w, nullptr);
        Select(w, 2 * N, 2 * N);
        NewTake(w);
        ASSERT_TRUE(window_.recordFacet.ApplyWriteMode());
        // One second loud, four silent, one loud.
        std::vector<float> take(size_t(6 * N), 0.0f);
        for (LSoundTime i = 0; i < 6 * N; ++i)
            if (i < N || i >= 5 * N)
                take[size_t(i)] = float(0.5 * std::sin(double(i) * 0.05));
        window_.notificationsFacet.recordingSink->Write(take.data(), 6 * N);
        window_.recordFacet.MergeRecordedAudio();
        // The take is inserted at an empty selection, so five seconds of file and six of take add
        // up to eleven.
        ASSERT_EQ(w->Document()->sound.GetLength(), 11 * N);
        ASSERT_TRUE(window_.StopRecording(false));
        if (!enabled) {
            EXPECT_TRUE(w->markerItems.empty());
            continue;
        }
        ASSERT_EQ(w->markerItems.size(), 1u);
        // The middle of the silence: 2 s + 1 s + 4 s / 2 into the document.
        const LSoundTime middle = 2 * N + N + 2 * N;
        // In the document the silence runs from second 3 to second 7, so its middle is at 5 *
        // 44100 = 220500. Half a second of tolerance is allowed because the silence is found by
        // measuring, not to the exact frame.
        EXPECT_NEAR(double(w->markerItems.front().position), double(middle), 0.5 * N);
    }
}
