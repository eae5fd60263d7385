// The file window headless inside a host window that records the events it
// is sent and acts on some of them as the main window would, over real cache
// files made from sox-written WAVs.

#include "editor/filewindow/file_window.h"

#include "audio/analysis/cache_retention.h"
#include "audio/storage/cache_streams.h"
#include "core/settings/settings_store.h"
#include "platform/ui/alert.h"
#include "tests/editor/filewindow/document_fixture.h"
#include "tests/editor/filewindow/file_window_host.h"
#include "tests/toolkit/window/toolkit_window_helper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using filewindowtest::Event;
using filewindowtest::HostEvents;
using filewindowtest::HostWindow;

// Fixture for the tests that need a live window: one host, one recorder of its events and at most
// one file window at a time. Tests call Open, drive the window directly, then read the recorder,
// the views and the window's document. Members are destroyed in reverse order, so the window
// always goes before the recorder and the host it points to.
class FileWindowTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // The scale is fixed before the host exists, so the pixel numbers in the tests hold
        // whatever display the machine has.
        platform::headless::SetScreens({1920, 1080}, 1.0);
        host.Make(900, 700);
        RegisterWindowEventHandler(&host, &events);
    }
    // Takes things down from the inside out: the file window first, while its host and the
    // recorder still exist, then the recorder's registration, then the host.
    void TearDown() override
    {
        // Null here when a test has already closed and released its last window.
        if (window) {
            window->DestroyWindow();
            window.reset();
        }
        UnregisterWindowEventHandler(&host);
        if (host.IsAlive())
            host.DestroyWindow();
        // Presenters and probes installed by the tests refer to variables of the test body, which
        // are gone by now. Leaving one installed would let a later test call into dead storage.
        platform::SetAlertPresenter(nullptr);
        SetFreeDiskSpaceProbe(nullptr);
        // Work still queued on the run loop is carried out here, before the base fixture is taken
        // down, so none of it runs during the next test.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        DocumentFixture::TearDown();
    }

    // A file window placed in the host, laid out at 800 x 600 pixels.
    KRFileWindow& Open(const LCutListAudio& sound, bool placed = true)
    {
        // The new window is built before the assignment deletes the previous one, so a reference
        // from an earlier Open dangles from here on. The path is the same for every sound; the
        // audio comes from the cut list, not from the path.
        window = std::make_unique<KRFileWindow>(host.view.get(), (root_ + "/take.wav").c_str(), &sound);
        // With placed false the window is constructed but never attached, sized or created, which
        // is how tests get a window that has no place in a host.
        if (placed) {
            window->AttachToParent(&host);
            window->SetRect(0, 0, 800, 600);
            window->Create();
            window->isOpen = true;
            // The same rectangle is set again now that the window is created and marked open; the
            // checks below then confirm that the views really got their sizes.
            window->SetRect(0, 0, 800, 600);
            // EXPECT rather than ASSERT, because a fatal gtest assertion cannot be used in a
            // function that returns a value.
            EXPECT_GT(window->mainView.width, 700) << "not laid out";
            EXPECT_EQ(window->mainView.columnCount, window->mainView.width - 1);
        }
        // Events sent while the window was being built are dropped, so a test sees just what it
        // causes itself.
        events.events.clear();
        return *window;
    }

    // The address of host's view goes into the file window and the address of events into the
    // handler registration, so both are declared before window and outlive it.
    HostWindow host;
    HostEvents events;
    std::unique_ptr<KRFileWindow> window;
};

// Runs the three setters, cursor, selection and visible range, once for each source number. Source
// 0 is the overview, 1 the main view, 2 the spectrogram, 3 the ruler, and 4 none of them. The view
// named as source keeps its old value, since the window leaves it to that view to have changed
// itself.
TEST_F(FileWindowTest, EveryChangeSkipsTheViewItCameFromAndPostsByTheSourceRule)
{
    LCutListAudio take;
    MakeTake(10000, &take);
    for (int source = 0; source <= 4; ++source) {
        KRFileWindow& w = Open(take);
        // The old values are read first, because the main view and the ruler are compared with
        // them when they are the source. The spectrogram and the overview are compared with the 0
        // of a fresh window instead.
        const LSoundTime mainCursor = w.mainView.cursor;
        const LSoundTime rulerCursor = w.ruler.range.cursor;
        w.SetCursorPosition(1234, source);
        // Source 4 moves the cursor in the views without telling the host; the other four post
        // event 5 with the new position.
        const std::vector<Event> cursorEvents =
            source == 4 ? std::vector<Event>{} : std::vector<Event>{Event{5, 0, 1234}};
        EXPECT_EQ(events.events, cursorEvents) << source;
        EXPECT_EQ(w.mainView.cursor, source == 1 ? mainCursor : 1234) << source;
        // The overview is the exception for the cursor: it follows even when it is itself the
        // source. For the selection and the range below it is skipped like the others.
        EXPECT_EQ(w.overviewView.cursor, 1234) << source;
        EXPECT_EQ(w.ruler.range.cursor, source == 3 ? rulerCursor : 1234) << source;
        EXPECT_EQ(w.spectrogram.cursor, source == 2 ? 0 : 1234) << source;
        events.events.clear();
        // Setting the position the document already has must stay silent, or a host that answers
        // event 5 by setting the cursor could go round in a loop.
        w.SetCursorPosition(1234, source);
        EXPECT_TRUE(events.events.empty()) << "the same cursor again, source " << source;

        const SelectionRange selection{100, 900, 0, 0, 0};
        w.SetSelection(selection, source);
        // Selections differ from cursor and range here: event 8 is posted for source 4 as well.
        EXPECT_EQ(events.Codes(), std::vector<int64_t>{8}) << source;
        EXPECT_EQ(w.overviewView.selection == selection, source != 0) << source;
        EXPECT_EQ(w.mainView.selection == selection, source != 1) << source;
        EXPECT_EQ(w.spectrogram.selection == selection, source != 2) << source;
        EXPECT_EQ(w.Document()->selectionEnd, 900);

        events.events.clear();
        const LSoundTime mainStart = w.mainView.visibleStart;
        const LSoundTime rulerStart = w.ruler.range.start;
        w.SetVisibleRange(2000, 6000, source, true);
        // Event 26 carries the address of the file window as its first value, so a host with
        // several windows can tell which one scrolled.
        const std::vector<Event> rangeEvents =
            source == 4 ? std::vector<Event>{} : std::vector<Event>{Event{26, int64_t(intptr_t(&w)), 0}};
        EXPECT_EQ(events.events, rangeEvents) << source;
        EXPECT_EQ(w.mainView.visibleStart, source == 1 ? mainStart : 2000) << source;
        EXPECT_EQ(w.ruler.range.start, source == 3 ? rulerStart : 2000) << source;
        EXPECT_EQ(w.spectrogram.visibleStart, source == 2 ? 0 : 2000) << source;
        EXPECT_EQ(w.overviewView.overviewStart, source == 0 ? 0 : 2000) << source;
        EXPECT_EQ(w.Document()->viewStart, 2000);
        // A new window for the next source, because the expected zeros above hold only for views
        // that nothing has moved yet.
        window->DestroyWindow();
        window.reset();
    }
}

// Shows when the skipping of the source view is suspended: if the window had to change the
// requested range, the source no longer shows the right thing and must be told too.
TEST_F(FileWindowTest, AnAdjustedRangeReachesTheViewItCameFromAndOnlyAPlacedWindowPosts26)
{
    LCutListAudio take;
    MakeTake(10000, &take);
    KRFileWindow& w = Open(take);
    const LSoundTime before = w.mainView.visibleStart;
    w.SetVisibleRange(2000, 4000, kSourceMainView, true);
    EXPECT_EQ(w.mainView.visibleStart, before);
    // The end lies 1000 frames past the 10000 of the sound, so the range slides back to
    // 8000..10000 with its length of 2000 kept. The main view asked for 9000 and therefore has to
    // receive 8000.
    w.SetVisibleRange(9000, 11000, kSourceMainView, true);
    EXPECT_EQ(w.mainView.visibleStart, 8000);
    EXPECT_EQ(w.mainView.visibleLength, 2000);

    window->DestroyWindow();
    KRFileWindow& loose = Open(take, false);
    // The range is valid and the source is one that posts 26 when placed, so the silence comes
    // from the missing placement alone.
    loose.SetVisibleRange(2000, 4000, kSourceRuler, true);
    EXPECT_TRUE(events.events.empty());
    // Event 8 does not depend on placement: it arrives even from this window, and even for the
    // empty selection 5..5.
    loose.SetSelection({5, 5, 0, 0, 0}, kSourceRuler);
    EXPECT_EQ(events.Codes(), std::vector<int64_t>{8});
}

// Follows a cursor move that starts in the ruler. The window posts 229 before it and 230 after it,
// with 7 in between when the new position lies outside the selection. While recording it first
// posts 42 and then looks at the recording flag again: if the host has not cleared it, the move is
// dropped.
TEST_F(FileWindowTest, TheRulerCursorIsFramedBy229And230AndTheHostMayStopARecording)
{
    LCutListAudio take;
    MakeTake(10000, &take);
    struct Case
    {
        const char* what;
        bool selection, emptyRulerSelection, recording, playing, hostStops;
        LSoundTime p;
        std::vector<int64_t> codes;
    } cases[] = {
        {"no selection", false, false, false, false, false, 5000, {229, 5, 230}},
        {"inside the selection", true, false, false, false, false, 2500, {229, 5, 230}},
        {"playing and recording", false, false, true, true, false, 5000, {}},
        {"outside the selection", true, false, false, false, false, 5000, {229, 7, 5, 230}},
        {"outside, ruler selection empty", true, true, false, false, false, 5000, {229, 7, 5, 8, 230}},
        {"outside while recording", true, false, true, false, false, 5000, {42}},
        {"outside, the host stops the recording", true, false, true, false, true, 5000, {42, 229, 7, 5, 230}},
    };
    for (const Case& c : cases) {
        KRFileWindow& w = Open(take);
        if (c.selection)
            w.SetSelection({2000, 3000, 0, 0, 0}, kSourceOther);
        // Empties the ruler's own copy after the document got 2000..3000, so the two disagree.
        // That disagreement is what adds event 8 to the sequence.
        if (c.emptyRulerSelection)
            w.ruler.axis.selectionStart = w.ruler.axis.selectionEnd = 0;
        w.recording = c.recording;
        w.playing = c.playing;
        // Set beforehand so that the check for false below proves that the move cleared it.
        w.cursorPlaced = true;
        events.events.clear();
        // Stands in for the main window, which may stop the recording from inside event 42. The
        // flag is cleared during the call, so the window sees the change as soon as the post
        // returns.
        events.act = [&](int32_t id, int64_t, int64_t) {
            if (id == 42 && c.hostStops)
                w.recording = false;
        };
        // Writes the new position into the ruler and then has it notify, so the change enters the
        // window by way of the ruler and not through SetCursorPosition.
        w.ruler.range.cursor = c.p;
        w.ruler.range.NotifyCursorIfChanged(nullptr);
        EXPECT_EQ(events.Codes(), c.codes) << c.what;
        // Cases that end without 230 made no move, so there are no framing events whose position
        // could be checked.
        if (!c.codes.empty() && c.codes.back() == 230) {
            const auto before = std::find_if(events.events.begin(), events.events.end(),
                                             [](const Event& e) { return e[0] == 229; });
            ASSERT_NE(before, events.events.end()) << c.what;
            EXPECT_EQ((*before)[2], c.p) << c.what;
            EXPECT_EQ(events.events.back()[2], c.p) << c.what;
            EXPECT_FALSE(w.cursorPlaced) << c.what;
            EXPECT_EQ(w.Document()->cursor, c.p) << c.what;
        }
        // The handler refers to this pass's window and case, so it is removed before the window
        // closes and can send anything more.
        events.act = nullptr;
        window->DestroyWindow();
        window.reset();
    }
}

// Checks the translation from messages the views send to events the host gets. Some keep their
// number, some change it, and the values are passed on, cleared or limited depending on the
// message.
TEST_F(FileWindowTest, ViewMessagesBecomeHostEventsWithTheirValues)
{
    LCutListAudio take;
    MakeTake(10000, &take);
    KRFileWindow& w = Open(take);
    std::string name;
    events.act = [&](int32_t id, int64_t, int64_t p2) {
        if (id == 64)
            name = reinterpret_cast<const char*>(p2); // lives only during the call
    };
    LSoundTime from = 100, to = 400;
    // The two values are addresses of the bounds, not the bounds themselves, so both variables
    // must live through the call. The message marks the document modified and yields two events:
    // 64 with the file name and 132 with the window.
    w.OnMessage(11, int64_t(intptr_t(&from)), int64_t(intptr_t(&to)));
    EXPECT_EQ(name, "take.wav");
    EXPECT_EQ(events.Codes(), (std::vector<int64_t>{64, 132}));
    EXPECT_EQ(events.events[1][1], int64_t(intptr_t(&w)));
    EXPECT_EQ(w.Document()->modified, 1);
    struct Case
    {
        int32_t message;
        int64_t p1, p2;
        Event event;
    } cases[] = {
        {19, 3, 4, {223, 3, 4}},   {27, 5, 6, {27, 5, 6}}, {28, 1, 1, {28, 0, 0}},   {29, 1, 1, {7, 0, 0}},
        {44, 0, 0, {104, 0, 0}},   {45, 0, 0, {105, 0, 0}}, {49, 9, 9, {49, 9, 0}},  {65, 1, 1, {65, 0, 0}},
        {126, 7, 7, {126, 7, 0}},  {149, 0, 0, {148, 0, 0}}, {32, 0, 20000, {229, 0, 10000}},
        {33, 0, -5, {230, 0, 0}},  {40, 0, 0, {100, 0, 0}}, {39, 0, 0, {101, 0, 0}},
    };
    // The rows share one window and run in order. Positions are limited to the sound: 20000 in
    // message 32 arrives as 10000, and -5 in message 33 as 0. Rows 40 and 39 start and end a
    // drawing in which nothing is drawn.
    for (const Case& c : cases) {
        events.events.clear();
        w.OnMessage(c.message, c.p1, c.p2);
        EXPECT_EQ(events.events, std::vector<Event>{c.event}) << c.message;
    }
    EXPECT_TRUE(w.cursorPlaced);
}

// Tests the layout as plain arithmetic, with no window. At scale 1 and 601 pixels high, the
// overview takes 66 and the ruler 50, leaving 485 for the main view; the zoom column takes 22 of
// the 800 pixels of width.
TEST(FileWindowLayout, ViewsAndZoomColumnsAtBackingScaleOneAndTwo)
{
    using R = FileWindowRect;
    struct Case
    {
        const char* what;
        FileWindowLayoutInput in;
        R overview, mainView, ruler, divider, spectrogram;
        FileWindowColumn main, spectrum;
        int32_t dividerY;
    };
    FileWindowLayoutInput one;
    one.width = 800;
    one.height = 601;
    one.dux = one.rulerDux = 8;
    one.duy = one.rulerDuy = 17;
    FileWindowLayoutInput two = one;
    two.width = 1600;
    two.height = 1201;
    two.dux = two.rulerDux = 16;
    two.duy = two.rulerDuy = 34;
    two.scale = 2;
    // With the spectrogram shown and no percentage set, the divider takes half of the 485 pixels:
    // 242 after truncation, so its row is 66 + 242 = 308. Its own 8 pixels come out of the lower
    // part, leaving 235 for the spectrogram.
    FileWindowLayoutInput shown = one;
    shown.spectrogramShown = true;
    // 90 is cut to 80 percent, and 80 percent of 485 is 388, which puts the divider at 66 + 388 =
    // 454.
    FileWindowLayoutInput high = shown;
    high.dividerPercent = 90;
    // Once the divider is initialised its row counts and the percentage does not. The window grows
    // by 100 pixels and the row stays at 308.
    FileWindowLayoutInput later = shown;
    later.height = 701;
    later.dividerInitialised = true;
    later.dividerY = 308;
    // The old row 308 is still in the input, but a given fraction wins over it. It applies to the
    // 651 pixels above the ruler, overview included: half of that, truncated, is 325.
    FileWindowLayoutInput halfway = later;
    halfway.dividerFraction = 0.5;
    const Case cases[] = {
        {"scale 1, hidden", one, {0, 0, 778, 66}, {0, 66, 778, 485}, {0, 551, 778, 50}, {}, {},
         {{781, 0, 15, 380}, {778, 380, 22, 22}, {778, 402, 22, 133}, {778, 535, 22, 22}, {778, 557, 22, 22}, true,
          true},
         {}, 0},
        {"scale 2, hidden", two, {0, 0, 1556, 132}, {0, 132, 1556, 969}, {0, 1101, 1556, 100}, {}, {},
         {{1563, 0, 30, 758}, {1556, 758, 44, 44}, {1556, 802, 44, 267}, {1556, 1069, 44, 44}, {1556, 1113, 44, 44},
          true, true},
         {}, 0},
        {"scale 1, spectrogram at 50%", shown, {0, 0, 778, 66}, {0, 66, 778, 242}, {0, 551, 778, 50},
         {0, 308, 778, 8}, {0, 316, 778, 235},
         {{781, 0, 15, 242}, {778, 242, 22, 22}, {}, {778, 264, 22, 22}, {778, 286, 22, 22}, false, true},
         {{781, 316, 15, 91}, {778, 407, 22, 22}, {778, 429, 22, 78}, {778, 507, 22, 22}, {778, 529, 22, 22}, true,
          true},
         308},
        {"90% counts as 80%", high, {0, 0, 778, 66}, {0, 66, 778, 388}, {0, 551, 778, 50}, {0, 454, 778, 8},
         {0, 462, 778, 89}, {}, {}, 454},
        {"a later layout takes the row as the fraction", later, {0, 0, 778, 78}, {0, 78, 778, 230},
         {0, 651, 778, 50}, {0, 308, 778, 8}, {0, 316, 778, 335}, {}, {}, 308},
        {"the fraction follows the height", halfway, {0, 0, 778, 78}, {0, 78, 778, 247}, {0, 651, 778, 50},
         {0, 325, 778, 8}, {0, 333, 778, 318}, {}, {}, 325},
    };
    for (const Case& c : cases) {
        FileWindowLayout out;
        ComputeFileWindowLayout(c.in, &out);
        EXPECT_EQ(out.overview, c.overview) << c.what;
        EXPECT_EQ(out.overviewHeight, c.overview.h) << c.what;
        EXPECT_EQ(out.mainView, c.mainView) << c.what;
        EXPECT_EQ(out.ruler, c.ruler) << c.what;
        EXPECT_EQ(out.dividerY, c.dividerY) << c.what;
        if (c.in.spectrogramShown) {
            EXPECT_EQ(out.divider, c.divider) << c.what;
            EXPECT_EQ(out.spectrogram, c.spectrogram) << c.what;
        }
        // An expected scroll bar of height 0 marks a row that gives no column numbers; its columns
        // are not compared.
        if (c.main.scrollBar.h == 0)
            continue;
        const FileWindowColumn* got[] = {&out.mainColumn, &out.spectrogramColumn};
        const FileWindowColumn* want[] = {&c.main, &c.spectrum};
        // The second column belongs to the spectrogram and is compared only when that is shown.
        for (int i = 0; i < (c.in.spectrogramShown ? 2 : 1); ++i) {
            EXPECT_EQ(got[i]->scrollBar, want[i]->scrollBar) << c.what << " column " << i;
            EXPECT_EQ(got[i]->zoomIn, want[i]->zoomIn) << c.what << " column " << i;
            EXPECT_EQ(got[i]->trackBarShown, want[i]->trackBarShown) << c.what << " column " << i;
            // A hidden track bar has no expected rectangle. This happens in the main column at 50
            // percent: the scroll bar takes 242 pixels and three buttons of 22 fill the rest down
            // to the divider at 308.
            if (want[i]->trackBarShown) {
                EXPECT_EQ(got[i]->trackBar, want[i]->trackBar) << c.what << " column " << i;
            }
            EXPECT_EQ(got[i]->zoomOut, want[i]->zoomOut) << c.what << " column " << i;
            EXPECT_EQ(got[i]->zoomDefault, want[i]->zoomDefault) << c.what << " column " << i;
            EXPECT_EQ(got[i]->buttonsShown, want[i]->buttonsShown) << c.what << " column " << i;
        }
    }
}

// Ties the live window to the table above: with the same character sizes, set by hand so that the
// font does not matter, it must give the numbers of the row "scale 1, hidden". The column count is
// the view width less one, 777.
TEST_F(FileWindowTest, LayoutUsesTheWindowsDialogUnits)
{
    LCutListAudio take;
    MakeTake(10000, &take);
    KRFileWindow& w = Open(take);
    w.charWidthPixels = 8;
    w.charHeightPixels = 17;
    w.ruler.charWidthPixels = 8;
    w.ruler.charHeightPixels = 17;
    w.OnLayout(0, 0, 800, 601);
    EXPECT_EQ(w.overviewHeight, 66);
    EXPECT_EQ(w.mainView.width, 778);
    EXPECT_EQ(w.mainView.height, 485);
    EXPECT_EQ(w.mainView.columnCount, 777);
}

// A range that sticks out is moved, not cut, so its length survives: -100..50 becomes 0..150 and
// 900..1200 becomes 700..1000. A range that starts past the end is different: 1200..1500 shrinks
// to the last frame, 999..1000. An empty range is left alone and not stored.
TEST_F(FileWindowTest, NormalisingKeepsTheRangeInsideTheSound)
{
    LCutListAudio take;
    MakeTake(1000, &take);
    KRFileWindow& w = Open(take, false);
    struct Case
    {
        LSoundTime start, end;
        bool stored, adjusted;
        LSoundTime outStart, outEnd;
    } cases[] = {
        {-100, 50, true, true, 0, 150},    {900, 1200, true, true, 700, 1000}, {1000, 1000, false, false, 1000, 1000},
        {200, 300, true, false, 200, 300}, {-5, -2, true, true, 0, 3},         {1200, 1500, true, true, 999, 1000},
    };
    for (const Case& c : cases) {
        // Marker values that no case produces, so an unchanged document can be told from one that
        // was written to.
        w.Document()->viewStart = 11;
        w.Document()->viewEnd = 22;
        // The function changes its first two arguments in place, so each case works on copies. The
        // result says whether they were changed, not whether the range was stored.
        LSoundTime a = c.start, b = c.end;
        EXPECT_EQ(w.NormaliseVisibleRange(a, b, true), c.adjusted) << c.start << ".." << c.end;
        EXPECT_EQ(a, c.outStart) << c.start << ".." << c.end;
        EXPECT_EQ(b, c.outEnd) << c.start << ".." << c.end;
        EXPECT_EQ(w.Document()->viewStart, c.stored ? c.outStart : 11) << c.start << ".." << c.end;
        EXPECT_EQ(w.Document()->viewEnd, c.stored ? c.outEnd : 22) << c.start << ".." << c.end;
    }
}

// The limit is one frame for every four pixels of main view width. At 400 pixels, 100 visible
// frames enter the mode at once and 101 bring up the question.
TEST_F(FileWindowTest, SampleEditModeAsksOnlyAboveAQuarterOfTheWidth)
{
    LCutListAudio take;
    MakeTake(10000, &take);
    struct Case
    {
        LSoundTime visible;
        int answer; // 0: no question expected
        bool entered;
        std::vector<int64_t> codes;
        const char* choice;
        LSoundTime visibleAfter;
    } cases[] = {
        {100, 0, true, {17}, "", 100},
        {101, 2, false, {103}, "1", 101},
        {101, 1, true, {17}, "0", 100},
    };
    for (const Case& c : cases) {
        KRFileWindow& w = Open(take);
        // Overwrites the laid out width so that the quarter is exactly 100.
        w.mainView.width = 400;
        w.SetCursorPosition(5000, kSourceOther);
        w.SetVisibleRange(4950, 4950 + c.visible, kSourceOther, false);
        events.events.clear();
        std::vector<std::string> asked;
        platform::SetAlertPresenter([&](platform::Alert& alert) {
            asked.push_back(alert.messageText);
            // Buttons are counted from 1 in the table. The first one zooms in to 100 frames and
            // enters the mode; the second refuses, and event 103 is posted instead of 17. The
            // stored choice counts from 0, hence "0" and "1".
            alert.Respond(platform::kAlertFirstButton + c.answer - 1);
        });
        w.ToggleSampleEditMode();
        EXPECT_EQ(asked, c.answer ? std::vector<std::string>{"More detailed zoom required"}
                                  : std::vector<std::string>{})
            << c.visible;
        EXPECT_EQ(w.sampleEditMode, c.entered) << c.visible;
        EXPECT_EQ(events.Codes(), c.codes) << c.visible;
        char value[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "UsageStatsChoice", "SmplEdZmIn", "", value);
        EXPECT_STREQ(value, c.choice) << c.visible;
        EXPECT_EQ(w.Document()->viewEnd - w.Document()->viewStart, c.visibleAfter) << c.visible;
        // Removed so that the answer of one case cannot influence the next.
        DeleteSetting("UsageStatsChoice", "SmplEdZmIn");
        // Zooming out past the quarter leaves the mode.
        if (c.entered) {
            events.events.clear();
            w.SetVisibleRange(0, 5000, kSourceOther, false);
            EXPECT_FALSE(w.sampleEditMode);
            EXPECT_EQ(events.Codes(), std::vector<int64_t>{103});
        }
        window->DestroyWindow();
        window.reset();
    }
}

// Sends a whole pen stroke through the messages: 40 starts it, 38 delivers each step, 39 commits.
// The steps cut the sound into many small pieces while drawing, and the commit replaces them with
// a single one.
TEST_F(FileWindowTest, AStrokeOf200StepsCommitsAsOnePieceAndOneUndoState)
{
    std::vector<int16_t> samples;
    // The two channels mirror each other, so a swapped or missing channel would show. The largest
    // value, 3999 * 5 = 19995, fits into 16 bits.
    for (int i = 0; i < 4000; ++i) {
        samples.push_back(int16_t(i * 5));
        samples.push_back(int16_t(-i * 5));
    }
    LCutListAudio take;
    MakeTakeFromSamples(samples, 2, &take, "stereo");
    KRFileWindow& w = Open(take);
    KREditDocument& d = *w.Document();
    for (const char* name : {"a", "b", "c", "d", "e"})
        d.PushUndoState(name, true);
    // The undo state is pushed by the host, once, when the drawing starts and before any step has
    // changed the sound. The steps and the commit must add none of their own.
    events.act = [&](int32_t id, int64_t, int64_t) {
        if (id == kEventDrawingStarts)
            d.PushUndoState("Edit Samples", true);
    };
    auto valueAt = [](int step) { return float(step % 50) / 100.0f; };
    w.OnMessage(40, 0, 0);
    for (int step = 0; step < 200; ++step) {
        DrawnStretch stretch;
        // Each step covers two frames and joins the previous one without a gap: step 0 is
        // 1000..1001 and step 199 is 1398..1399, both ends included.
        stretch.first = 1000 + 2 * step;
        stretch.last = stretch.first + 1;
        stretch.points = {{stretch.first, valueAt(step)}, {stretch.last, valueAt(step)}};
        w.OnMessage(38, int64_t(intptr_t(&stretch)), 0);
    }
    EXPECT_GT(d.sound.SegmentCount(), 3u);
    EXPECT_EQ(w.editLow, 1000);
    EXPECT_EQ(w.editHigh, 1399);
    // A step that cannot apply (its end before its start) changes nothing.
    const LCutListAudio beforeBadStep = d.sound;
    DrawnStretch bad;
    bad.first = 10;
    w.OnMessage(38, int64_t(intptr_t(&bad)), 0);
    EXPECT_TRUE(d.sound == beforeBadStep);

    w.OnMessage(39, 0, 0);
    EXPECT_EQ(events.Codes(), (std::vector<int64_t>{100, 101}));
    // The sound before the stroke, the stroke, and the sound after it.
    ASSERT_EQ(d.sound.SegmentCount(), 3u);
    EXPECT_EQ(d.sound.GetLength(), 4000);
    LSoundSource stream;
    CreateCutListSource(stream, d.sound);
    std::vector<float> frames(4000 * 2);
    stream->Read(frames.data(), 4000);
    for (int f = 0; f < 4000; ++f) {
        // Frame f belongs to step (f - 1000) / 2, and both channels get the drawn value exactly.
        // Frames outside come from 16-bit samples, so they are compared with a tolerance of about
        // three 16-bit steps.
        if (f >= 1000 && f < 1400) {
            const float v = valueAt((f - 1000) / 2);
            ASSERT_EQ(frames[f * 2], v) << f;
            ASSERT_EQ(frames[f * 2 + 1], v) << f;
        } else {
            ASSERT_NEAR(frames[f * 2], f * 5 / 32768.0f, 1e-4f) << f;
            ASSERT_NEAR(frames[f * 2 + 1], -f * 5 / 32768.0f, 1e-4f) << f;
        }
    }
    // The stroke took one slot of the ring; the five states before it remain.
    std::vector<std::string> names;
    // Slot 7 is read as well: its empty name shows that nothing was pushed after "Edit Samples".
    for (uint32_t i = 1; i <= 7; ++i)
        names.push_back(d.Slot(i).actionName);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "d", "e", "Edit Samples", ""}));
    // One undo goes back over the whole stroke, then through the earlier states.
    int undos = 0;
    // The bound of 40 ends the loop if CanUndo never turns false.
    while (d.CanUndo() && undos < 40) {
        d.Undo();
        ++undos;
        if (undos == 1) {
            EXPECT_TRUE(d.sound == take);
        }
    }
    EXPECT_EQ(undos, 5); // the oldest slot is the floor of the ring
}

// For this take of 1000 frames the limit is 4000 bytes, and having exactly that much free is not
// enough. A window without a place in a host answers yes without looking, as does one asked about
// a folder that does not exist.
TEST_F(FileWindowTest, DiskSpaceIsCheckedOnlyWithAWindow)
{
    LCutListAudio take;
    MakeTake(1000, &take);
    // Static because the probe is a lambda without captures, which could not read an ordinary
    // local variable.
    static uint64_t freeBytes = 0;
    SetFreeDiskSpaceProbe([](const char*) { return freeBytes; });
    std::vector<std::string> shown;
    platform::SetAlertPresenter([&](platform::Alert& alert) {
        shown.push_back(alert.messageText);
        alert.Respond(platform::kAlertFirstButton);
    });
    KRFileWindow& loose = Open(take, false);
    EXPECT_TRUE(loose.HasEnoughDiskSpace(root_.c_str(), "No room"));
    window.reset();
    KRFileWindow& w = Open(take);
    struct Case
    {
        const char* folder;
        uint64_t free;
        bool enough;
    } cases[] = {
        {"", 4000, false}, {"", 4001, true}, {"/no/such/folder", 0, true}, {"/etc/hostname", 0, true},
    };
    for (const Case& c : cases) {
        shown.clear();
        freeBytes = c.free;
        // An empty name in the table stands for the fixture's own folder, which does exist.
        const std::string folder = c.folder[0] ? c.folder : root_;
        EXPECT_EQ(w.HasEnoughDiskSpace(folder.c_str(), "No room"), c.enough) << folder << " " << c.free;
        EXPECT_EQ(shown, c.enough ? std::vector<std::string>{} : std::vector<std::string>{"Low Disk Space"});
    }
}

} // namespace

namespace {

// Each case starts from 2000..6000 with the cursor at 1. Ensuring moves the range just far enough
// and takes the cursor along; centring and zooming leave the cursor alone.
TEST_F(FileWindowTest, EnsureCentreAndZoomMoveTheRangeAsAsked)
{
    LCutListAudio take;
    MakeTake(10000, &take);
    KRFileWindow& w = Open(take);
    struct Case
    {
        const char* what;
        std::function<void(KRFileWindow&)> act;
        LSoundTime start, end, cursor;
    } cases[] = {
        {"ensure right of the range", [](KRFileWindow& f) { f.EnsureVisible(8000); }, 4000, 8000, 8000},
        {"ensure inside", [](KRFileWindow& f) { f.EnsureVisible(3000); }, 2000, 6000, 3000},
        {"ensure left", [](KRFileWindow& f) { f.EnsureVisible(500); }, 500, 4500, 500},
        {"ensure beyond the sound", [](KRFileWindow& f) { f.EnsureVisible(20000); }, 6000, 10000, 10000},
        {"centre near the end", [](KRFileWindow& f) { f.CentreOnPosition(9000); }, 6000, 10000, 1},
        {"zoom in around the middle", [](KRFileWindow& f) { f.ZoomAroundPosition(-1, 0.5f); }, 3000, 5000, 1},
        {"zoom in at the left edge", [](KRFileWindow& f) { f.ZoomAroundPosition(2000, 0.5f); }, 2000, 4000, 1},
        {"zoom keeps 100 frames", [](KRFileWindow& f) { f.ZoomAroundPosition(5000, 0.01f); }, 4925, 5025, 1},
    };
    // Zooming keeps the given position at the same relative place in the range, and -1 means the
    // middle. In the last case 4000 * 0.01 would be 40 frames, so 100 are kept instead; 5000 sat
    // at three quarters of the range, giving 5000 - 75 = 4925 as the start.
    for (const Case& c : cases) {
        w.SetCursorPosition(1, kSourceOther);
        w.SetVisibleRange(2000, 6000, kSourceOther, false);
        c.act(w);
        EXPECT_EQ(w.Document()->viewStart, c.start) << c.what;
        EXPECT_EQ(w.Document()->viewEnd, c.end) << c.what;
        EXPECT_EQ(w.Document()->cursor, c.cursor) << c.what;
        EXPECT_EQ(w.mainView.visibleStart, c.start) << c.what;
        EXPECT_EQ(w.ruler.range.end, c.end) << c.what;
    }
}

// The last three numbers of a selection are the two band limits and a flag. With the flag set and
// equal limits, the next cursor move collapses the selection onto the new position. A real band,
// or a cleared flag, leaves 100..900 as it was.
TEST_F(FileWindowTest, ABandSelectionWithoutABandCollapsesOntoTheCursor)
{
    LCutListAudio take;
    MakeTake(10000, &take);
    KRFileWindow& w = Open(take);
    struct Case
    {
        SelectionRange selection;
        LSoundTime start, end;
    } cases[] = {
        {{100, 900, 300, 300, 1}, 4000, 4000},
        {{100, 900, 300, 600, 1}, 100, 900},
        {{100, 900, 300, 300, 0}, 100, 900},
    };
    for (const Case& c : cases) {
        // Moves the cursor away first, because setting 4000 when it is already there would count
        // as no change.
        w.SetCursorPosition(0, kSourceOther);
        w.SetSelection(c.selection, kSourceOther);
        w.SetCursorPosition(4000, kSourceOther);
        EXPECT_EQ(w.Document()->selectionStart, c.start);
        EXPECT_EQ(w.Document()->selectionEnd, c.end);
    }
}

} // namespace

namespace {

// The position given by message 127 is remembered by the window and sent along by commands 192 to
// 194. Commands 195 and 905 post nothing to the host.
TEST_F(FileWindowTest, CommandsOfTheViewMenusPostTheirEvents)
{
    LCutListAudio take;
    MakeTake(10000, &take);
    KRFileWindow& w = Open(take);
    w.OnMessage(127, 4242, 0);
    struct Case
    {
        int command;
        std::vector<Event> events;
    } cases[] = {
        {192, {{126, 4242, 0}}}, {193, {{128, 4242, 0}}}, {194, {{131, 4242, 0}}}, {195, {}},
        {196, {{180, 0, 0}}},    {197, {{181, 0, 0}}},    {810, {{810, 0, 0}}},    {815, {{815, 0, 0}}},
        {905, {}},
    };
    for (const Case& c : cases) {
        events.events.clear();
        w.OnCommand(c.command, 0);
        EXPECT_EQ(events.events, c.events) << c.command;
    }
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "SilenceDetectionEnable", "", value);
    EXPECT_STREQ(value, "0");
    // Command 163 takes another route: it reaches the host as a command with a different number,
    // 8003, and not as an event.
    host.commands.clear();
    w.OnCommand(163, 0);
    EXPECT_EQ(host.commands, std::vector<int>{8003});
}

TEST_F(FileWindowTest, OnlyASoundOfSeveralChannelsHasMutes)
{
    LCutListAudio mono, stereo;
    MakeTake(1000, &mono);
    MakeTakeFromSamples(std::vector<int16_t>(2000, 7), 2, &stereo, "stereo");
    KRFileWindow& m = Open(mono);
    EXPECT_EQ(m.channelMuteCount, 0u);
    // The flag is set although the mono sound has no mutes, to show that the count decides and not
    // the array, which has room for 32 channels.
    m.channelMutes[0] = 1;
    EXPECT_FALSE(m.IsChannelMuted(0));
    m.DestroyWindow();
    KRFileWindow& s = Open(stereo);
    EXPECT_EQ(s.channelMuteCount, 2u);
    EXPECT_EQ(s.channelMutes.size(), 32u);
    s.channelMutes[1] = 1;
    EXPECT_FALSE(s.IsChannelMuted(0));
    EXPECT_TRUE(s.IsChannelMuted(1));
    EXPECT_FALSE(s.IsChannelMuted(2));
    // A count that does not match the two channels of the sound switches off every mute, including
    // the one that was in force a moment ago.
    s.channelMuteCount = 3;
    EXPECT_FALSE(s.IsChannelMuted(1));
}

TEST_F(FileWindowTest, ClosingWithTheSpectrogramShownStoresTheDividerPercentage)
{
    LCutListAudio take;
    MakeTake(10000, &take);
    for (bool atTop : {false, true}) {
        KRFileWindow& w = Open(take);
        w.spectrogramShown = true;
        w.SetRect(0, 0, 800, 600);
        // 484 pixels lie between the overview and the ruler at this height; half of them is 242,
        // and 66 + 242 gives 308.
        ASSERT_EQ(w.dividerY, 308);
        // With the divider at the top of the main view nothing lies above it, so the stored
        // percentage must be 0.
        if (atTop)
            w.dividerY = w.lastLayout.mainView.y;
        window->DestroyWindow();
        window.reset();
        // 242 of the 476 pixels of main view and spectrogram lie above the divider.
        EXPECT_EQ(ReadSettingInt("FileWindow", "TFFTDividerYPercent", -1), atTop ? 0 : 50);
    }
}

} // namespace

namespace {

// The smallest possible drawing, one frame, where first and last are equal. It also pins down that
// the drawn range outlives its commit and is forgotten when the next drawing starts.
TEST_F(FileWindowTest, OneDrawnFrameAndASecondCommitWithoutANewDrawing)
{
    LCutListAudio take;
    MakeTakeFromSamples(std::vector<int16_t>(2 * 3000, 1000), 2, &take, "stereo");
    KRFileWindow& w = Open(take);
    KREditDocument& d = *w.Document();
    w.OnMessage(40, 0, 0);
    DrawnStretch one;
    one.first = one.last = 1234;
    one.points = {{1234, -0.5f}};
    w.OnMessage(38, int64_t(intptr_t(&one)), 0);
    EXPECT_EQ(w.editLow, 1234);
    EXPECT_EQ(w.editHigh, 1234);
    // Reads frames 1233 to 1235, two channels each: entries 2 and 3 are the drawn frame, while 0
    // and 5 belong to its neighbours and must still hold the old sound.
    auto check = [&](const char* when) {
        ASSERT_EQ(d.sound.SegmentCount(), 3u) << when;
        auto it = std::next(d.sound.GetSegments().begin());
        EXPECT_EQ(it->length, 1) << when;
        LSoundSource stream;
        CreateCutListSource(stream, d.sound);
        stream->Seek(1233);
        float frames[6];
        stream->Read(frames, 3);
        EXPECT_NEAR(frames[0], 1000 / 32768.0f, 1e-4f) << when;
        EXPECT_EQ(frames[2], -0.5f) << when;
        EXPECT_EQ(frames[3], -0.5f) << when;
        EXPECT_NEAR(frames[5], 1000 / 32768.0f, 1e-4f) << when;
    };
    w.OnMessage(39, 0, 0);
    check("first commit");
    // The range is kept until the next drawing starts: the same stretch again.
    events.events.clear();
    // Committing the same range again must replace the one-frame piece with itself, so the count
    // stays at three segments.
    w.OnMessage(39, 0, 0);
    check("second commit");
    EXPECT_EQ(events.Codes(), std::vector<int64_t>{101});
    // A new drawing forgets the range; committing it changes nothing.
    w.OnMessage(40, 0, 0);
    // The copy is taken after message 40, so the comparison covers the commit alone.
    const LCutListAudio before = d.sound;
    w.OnMessage(39, 0, 0);
    EXPECT_TRUE(d.sound == before);
}

} // namespace

namespace {

// Here the stored range is cut to the sound and not moved: -3..5000 becomes 0..5000. An empty
// range runs on to the end, 6000..10000. The cursor is then pulled into the range, so 9000 becomes
// 5000 for 2000..5000. Without the request the whole sound is shown.
TEST_F(FileWindowTest, CreateShowsTheStoredRangeOnlyWhenAskedTo)
{
    LCutListAudio take;
    MakeTake(10000, &take);
    struct Case
    {
        bool restore;
        LSoundTime start, end, cursor;
        LSoundTime outStart, outEnd, outCursor;
        const char* zoomToMouse;
    } cases[] = {
        {true, 2000, 5000, 9000, 2000, 5000, 5000, "1"}, {true, -3, 5000, 100, 0, 5000, 100, nullptr},
        {true, 2000, 20000, 0, 2000, 10000, 2000, "0"},  {true, 6000, 6000, 7000, 6000, 10000, 7000, "1"},
        {false, 2000, 5000, 100, 0, 10000, 100, nullptr},
    };
    for (const Case& c : cases) {
        // A null entry stands for a setting that is absent, which must count as off. The setting
        // is in place before the window is constructed.
        if (c.zoomToMouse)
            WriteSettingString(kSettingsCurrentUser, "Settings", "bZoomToMouse", c.zoomToMouse);
        else
            DeleteSetting("Settings", "bZoomToMouse");
        // Open cannot be used here, because the stored range and cursor have to be put into the
        // document between construction and Create.
        window = std::make_unique<KRFileWindow>(host.view.get(), (root_ + "/take.wav").c_str(), &take);
        KRFileWindow& w = *window;
        w.restoreView = c.restore;
        w.Document()->viewStart = c.start;
        w.Document()->viewEnd = c.end;
        w.Document()->cursor = c.cursor;
        w.AttachToParent(&host);
        w.SetRect(0, 0, 800, 600);
        w.Create();
        w.isOpen = true;
        w.SetRect(0, 0, 800, 600);
        EXPECT_EQ(w.Document()->viewStart, c.outStart) << c.start << ".." << c.end;
        EXPECT_EQ(w.Document()->viewEnd, c.outEnd) << c.start << ".." << c.end;
        EXPECT_EQ(w.Document()->cursor, c.outCursor) << c.start << ".." << c.end;
        EXPECT_EQ(w.mainView.visibleStart, c.outStart) << c.start << ".." << c.end;
        EXPECT_EQ(w.mainView.visibleLength, c.outEnd - c.outStart) << c.start << ".." << c.end;
        EXPECT_EQ(w.ruler.range.start, c.outStart) << c.start << ".." << c.end;
        EXPECT_EQ(w.ruler.range.displayMode, kDisplayModeTime);
        EXPECT_EQ(w.ruler.axis.zoomAtMouse, c.zoomToMouse && c.zoomToMouse[0] == '1') << c.start;
        window->DestroyWindow();
        window.reset();
    }
}

} // namespace
