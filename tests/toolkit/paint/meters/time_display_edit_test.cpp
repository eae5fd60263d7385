// The four-field time display taking edits: the hot areas rebuilt on every
// paint from the window's character cell, the I-beam and tip set once per
// entry, and clicks running the time pop-up within 0 and the file length,
// a start past the end pulling end and cursor along, and event 403 posted
// to the owning window with p1 = whether a field changed.

#include "core/text/time_text.h"
#include "platform/ui/cursor.h"
#include "platform/ui/view.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/paint/meters/offscreen_paint.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/paint/meters/time_display.h"
#include "toolkit/window/base/command_routing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

namespace {

constexpr int32_t kQuadId = 4711;
// The size of the off-screen picture, and with it the coordinates the hot areas are built in; the
// window itself is larger and plays no part in them.
constexpr int W = 420, H = 64;

class QuadEdit : public ToolkitUi
{
protected:
    struct Listener : LWindowEventHandler
    {
        void OnMessage(int32_t id, int64_t p1, int64_t p2) override { events.emplace_back(id, p1, p2); }
        std::vector<std::tuple<int32_t, int64_t, int64_t>> events;
    };
    // One request to the pop-up: the value it opens on and the limits it was given.
    struct PopupCall
    {
        int64_t minimum, value, maximum;
    };

    void SetUp() override
    {
        ToolkitUi::SetUp();
        testfonts::PinDejaVu();
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&win_, 700, 300, platform::kStyleTitled, false, nullptr));
        win_.isOpen = true;
        RegisterWindowEventHandler(&win_, &listener_);
        AddPaintControlHost(&win_, kQuadId);
        quad_.Attach(&win_, kQuadId);
        ASSERT_NE(quad_.view, nullptr);
        platform::Cursor::SetObserver([this] { ++cursorSets_; });
        // Stands in for the time pop-up and, like a field with limits, holds the typed value
        // within them: 99000 in a 10000 ms file comes back as 10000. It reports a change whenever
        // it shows, which is why the posted p1 is 1 in these tests.
        quad_.timeEntry = [this](int64_t minimum, int64_t value, int64_t maximum, int64_t* entered,
                                 bool* changed) {
            calls_.push_back({minimum, value, maximum});
            if (!popupShows_)
                return false;
            *entered = std::clamp(typed_, minimum, maximum);
            *changed = true;
            return true;
        };
    }
    void TearDown() override
    {
        // The observer captures this fixture and must not outlive it; the display and the listener
        // are released while the window still exists.
        platform::Cursor::SetObserver(nullptr);
        quad_.Detach();
        UnregisterWindowEventHandler(&win_);
        win_.DestroyWindow();
        ToolkitUi::TearDown();
    }
    // Start 1.000 s, end 2.500 s, cursor 1.500 s of a 10 s file.
    void ShowTimes()
    {
        char t[64];
        FormatTimeMsLong(1000, t);
        quad_.text = t;
        FormatTimeMsLong(2500, t);
        quad_.valueB = t;
        FormatTimeMsLong(1500, t);
        quad_.valueC = t;
        FormatTimeMsLong(10000, t);
        quad_.valueD = t;
        quad_.cursorMs = 1500;
        quad_.enabled = true;
        offscreen::Paint(quad_, W, H, picture_);
    }
    // Both areas share their left and right edges, so the middle of the start area serves for the
    // end area too.
    int MidX() const { return (quad_.startArea.left + quad_.startArea.right) / 2; }
    int StartY() const { return (quad_.startArea.top + quad_.startArea.bottom) / 2; }
    int EndY() const { return (quad_.endArea.top + quad_.endArea.bottom) / 2; }

    LWindow win_;
    Listener listener_;
    KREditableSndTimeQuad quad_;
    offscreen::Picture picture_;
    int cursorSets_ = 0;
    std::vector<PopupCall> calls_;
    bool popupShows_ = true;
    int64_t typed_ = 0;
};

TEST_F(QuadEdit, HotAreasFollowTheCharacterCellAndTheValueWidth)
{
    // For the first row the gap is (64 - 34) / 3 = 10, so the start area runs from 10 to 27 and
    // the end area from 37 to 54. In the last row two lines of 22 do not fit into 40: the gap is
    // -4 / 3 = -1 (toward zero), and the end area starts at 20, above the start area's bottom at
    // 21.
    struct Case
    {
        float cw, ch;
        int height;
    } cases[] = {{8, 17, 64}, {7, 15, 50}, {10, 22, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        win_.charWidthPixels = c.cw;
        win_.charHeightPixels = c.ch;
        ShowTimes();
        // Both flags are raised by hand so that the next paint has something to clear. That paint
        // also uses the row's height, replacing the areas ShowTimes built for H.
        quad_.overStart = quad_.overEnd = true;
        offscreen::Paint(quad_, W, c.height, picture_);
        const int line = int(c.ch + 0.5);
        const int gap = (c.height - 2 * line) / 3;
        const int left = int(1.25 * c.cw + 0.5);
        EXPECT_EQ(quad_.startArea.left, left);
        EXPECT_EQ(quad_.startArea.top, gap);
        EXPECT_EQ(quad_.startArea.bottom, line + gap);
        EXPECT_EQ(quad_.endArea.left, left);
        EXPECT_EQ(quad_.endArea.top, line + 2 * gap);
        EXPECT_EQ(quad_.endArea.bottom, 2 * line + 2 * gap);
        // Thirteen characters of the value font: wider than 13 narrow
        // columns, narrower than 13 character cells of 2 cw.
        const int w = quad_.startArea.right - 2 * left;
        EXPECT_EQ(quad_.endArea.right, quad_.startArea.right);
        EXPECT_GT(w, 13 * 3);
        EXPECT_LT(w, 13 * 2 * c.cw);
        EXPECT_FALSE(quad_.overStart || quad_.overEnd) << "a paint clears both hover flags";
    }
    // The numbers follow the texts.
    EXPECT_EQ(quad_.startMs, 1000);
    EXPECT_EQ(quad_.endMs, 2500);
    EXPECT_EQ(quad_.fileLengthMs, 10000);
}

TEST_F(QuadEdit, HoverSetsTheIBeamAndTipOncePerEntry)
{
    ShowTimes();
    // Three moves inside the same area count as one entry, so the pointer and the tip are set on
    // the first move only.
    quad_.Hover(MidX(), StartY());
    quad_.Hover(MidX() + 1, StartY());
    quad_.Hover(MidX() + 2, StartY());
    EXPECT_EQ(cursorSets_, 1);
    EXPECT_EQ(platform::Cursor::Current(), platform::Cursor::Kind::IBeam);
    EXPECT_EQ(quad_.view->ToolTip(), "Set Start Time");
    // Going straight from one area to the other is a new entry: the tip changes and the start
    // area's flag drops, without a stop outside in between.
    quad_.Hover(MidX(), EndY());
    quad_.Hover(MidX(), EndY());
    EXPECT_EQ(cursorSets_, 2);
    EXPECT_EQ(quad_.view->ToolTip(), "Set End Time");
    EXPECT_FALSE(quad_.overStart);
    // Near the right edge, beyond both areas: the arrow returns and the tip is emptied.
    quad_.Hover(W - 5, EndY());
    EXPECT_EQ(platform::Cursor::Current(), platform::Cursor::Kind::Arrow);
    EXPECT_EQ(quad_.view->ToolTip(), "");
    EXPECT_FALSE(quad_.overStart || quad_.overEnd);
    // Back in: set again.
    const int before = cursorSets_;
    quad_.Hover(MidX(), StartY());
    EXPECT_EQ(cursorSets_, before + 1);

    // A disabled display leaves everything as it was, including the tip of the area hovered last,
    // although the pointer is now over the other one.
    quad_.enabled = false;
    quad_.Hover(MidX(), EndY());
    EXPECT_EQ(cursorSets_, before + 1) << "disabled: nothing happens";
    EXPECT_EQ(quad_.view->ToolTip(), "Set Start Time");
}

TEST_F(QuadEdit, ClicksEditWithinTheFileAndPost403)
{
    struct Case
    {
        const char* what;
        bool start;
        int64_t typed;
        int64_t cursor, startMs, endMs; // requested afterwards
        const char* startText;
        const char* endText;
    } cases[] = {
        {"start inside", true, 1200, 1500, 1200, 2500, "0:00:01.200", "0:00:02.500"},
        {"start past the cursor", true, 2000, 2000, 2000, 2500, "0:00:02.000", "0:00:02.500"},
        {"start past the end moves end and cursor", true, 7000, 7000, 7000, 7000, "0:00:07.000",
         "0:00:02.500"},
        {"start beyond the file is held at its length", true, 99000, 10000, 10000, 10000, "0:00:10.000",
         "0:00:02.500"},
        {"end before the cursor", false, 1300, 1300, 1000, 1300, "0:00:01.000", "0:00:01.300"},
        {"end before the start moves start and cursor", false, 400, 400, 400, 400, "0:00:01.000",
         "0:00:00.400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each click rewrites a text and may move all three times, so every row sets and paints
        // the display again; the expected 1000 and 2500 handed to the pop-up rely on it.
        ShowTimes();
        calls_.clear();
        listener_.events.clear();
        typed_ = c.typed;
        quad_.changed = false;
        ASSERT_TRUE(quad_.Click(MidX(), c.start ? StartY() : EndY()));
        ASSERT_EQ(calls_.size(), 1u);
        EXPECT_EQ(calls_[0].minimum, 0);
        EXPECT_EQ(calls_[0].value, c.start ? 1000 : 2500);
        EXPECT_EQ(calls_[0].maximum, 10000);
        // Results are read from the requested fields. In the rows that push the other end they
        // differ from its text: after a start of 7000 the requested end is 7000 while valueB still
        // reads 0:00:02.500.
        EXPECT_EQ(quad_.requestedCursorMs, c.cursor);
        EXPECT_EQ(quad_.requestedStartMs, c.startMs);
        EXPECT_EQ(quad_.requestedEndMs, c.endMs);
        // Only the edited value's text is rewritten.
        EXPECT_EQ(quad_.text, c.startText);
        EXPECT_EQ(quad_.valueB, c.endText);
        EXPECT_TRUE(quad_.changed);
        // The event is already there when Click returns; no run loop step is needed in between.
        ASSERT_EQ(listener_.events.size(), 1u);
        EXPECT_EQ(listener_.events[0], std::make_tuple(int32_t(403), int64_t(1), int64_t(0)));
    }
}

TEST_F(QuadEdit, NoEditAndNoEventWhenDisabledOutsideOrThePopupFails)
{
    struct Case
    {
        const char* what;
        bool enabled, shows;
        bool inside;
    } cases[] = {
        {"disabled", false, true, true},
        {"outside both areas", true, true, false},
        {"pop-up not shown", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShowTimes();
        quad_.enabled = c.enabled;
        popupShows_ = c.shows;
        quad_.changed = false;
        listener_.events.clear();
        typed_ = 5000;
        // The outside point lies near the bottom right corner, to the right of both areas.
        EXPECT_FALSE(quad_.Click(c.inside ? MidX() : W - 3, c.inside ? StartY() : H - 1));
        EXPECT_FALSE(quad_.changed);
        EXPECT_EQ(quad_.text, "0:00:01.000");
        EXPECT_TRUE(listener_.events.empty());
    }
}

} // namespace
