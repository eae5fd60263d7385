// The main window's cursor display taking a typed position: only while
// editable it shows the I-beam and its tip and runs the time pop-up from 0 to
// the largest position; the text takes the long format, a position outside
// the range closes the range on it, and event 403 is posted with the
// pop-up's changed flag.

#include "platform/runloop/run_loop.h"
#include "platform/ui/cursor.h"
#include "platform/ui/view.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/paint/meters/time_display.h"
#include "toolkit/window/base/command_routing.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

constexpr int32_t kDisplayId = 4712;

class CursorEdit : public ToolkitUi
{
protected:
    // Keeps every message in order of arrival as (id, p1, p2), so a test can check the count as
    // well as the contents.
    struct Listener : LWindowEventHandler
    {
        void OnMessage(int32_t id, int64_t p1, int64_t p2) override { events.emplace_back(id, p1, p2); }
        std::vector<std::tuple<int32_t, int64_t, int64_t>> events;
    };

    void SetUp() override
    {
        ToolkitUi::SetUp();
        testfonts::PinDejaVu();
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&win_, 700, 300, platform::kStyleTitled, false, nullptr));
        win_.isOpen = true;
        RegisterWindowEventHandler(&win_, &listener_);
        // The control host for the id must exist before Attach, which is what gives the display
        // the view asserted below.
        AddPaintControlHost(&win_, kDisplayId);
        display_.Attach(&win_, kDisplayId);
        ASSERT_NE(display_.view, nullptr);
        // Counts every change of the pointer from here on; it is installed after Attach so that
        // the count starts with the test's own actions.
        platform::Cursor::SetObserver([this] { ++cursorSets_; });
        // Stands in for the time pop-up. It records the range it was offered, and returning false
        // means it could not show, in which case neither output is written. The typed value is
        // handed back as it is, without clamping to the range.
        display_.timeEntry = [this](int64_t minimum, int64_t value, int64_t maximum, int64_t* entered,
                                    bool* changed) {
            calls_.emplace_back(minimum, value, maximum);
            if (!popupShows_)
                return false;
            *entered = typed_;
            *changed = fieldChanged_;
            return true;
        };
        // Cursor 1.5 s in a selection from 1 s to 2.5 s of a 2 h file.
        display_.cursorMs = 1500;
        display_.startMs = 1000;
        display_.endMs = 2500;
        display_.fileLengthMs = 7200000;
        display_.text = "0:00:01.500";
        display_.enabled = true;
    }
    void TearDown() override
    {
        // The observer captures this fixture, so it is removed before anything else; the display
        // and the listener then let go of the window before it is destroyed.
        platform::Cursor::SetObserver(nullptr);
        display_.Detach();
        UnregisterWindowEventHandler(&win_);
        win_.DestroyWindow();
        ToolkitUi::TearDown();
    }
    // Runs the posts that a click left in the run loop. The limit of 100 steps ends the loop even
    // if a handler keeps posting, so such a test fails instead of hanging.
    void Deliver()
    {
        for (int i = 0; i < 100 && platform::RunLoop::PendingPosts() > 0; ++i)
            platform::RunLoop::Step(false);
    }

    LWindow win_;
    Listener listener_;
    KREditableSndTime display_;
    int cursorSets_ = 0;
    std::vector<std::tuple<int64_t, int64_t, int64_t>> calls_;
    bool popupShows_ = true, fieldChanged_ = true;
    int64_t typed_ = 0;
};

TEST_F(CursorEdit, ATypedPositionShowsLongAndClosesTheRangeOnlyOutsideIt)
{
    struct Case
    {
        const char* what;
        int64_t typed;
        bool changed;
        const char* text;
        int64_t start, end;
    } cases[] = {
        {"inside the range", 2000, true, "0:00:02.000", 1000, 2500},
        {"at the range's end", 2500, false, "0:00:02.500", 1000, 2500},
        {"before the range", 400, true, "0:00:00.400", 400, 400},
        {"an hour on", 3723004, true, "1:02:03.004", 3723004, 3723004},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier row may have closed the range or moved the cursor, so each row starts again
        // from the fixture's times.
        display_.cursorMs = 1500;
        display_.startMs = 1000;
        display_.endMs = 2500;
        display_.edited = false;
        calls_.clear();
        listener_.events.clear();
        typed_ = c.typed;
        fieldChanged_ = c.changed;
        display_.OnLButtonDown(10, 10);
        ASSERT_EQ(calls_.size(), 1u);
        // The pop-up is offered the whole file, 0 to 7200000, and not the selection; it opens on
        // the present cursor of 1500.
        EXPECT_EQ(calls_[0], std::make_tuple(int64_t(0), int64_t(1500), int64_t(7200000)));
        EXPECT_EQ(display_.text, c.text);
        EXPECT_EQ(display_.cursorMs, c.typed);
        EXPECT_EQ(display_.startMs, c.start);
        EXPECT_EQ(display_.endMs, c.end);
        // The committed values have to match the shown ones after the edit, including a range that
        // was just closed.
        EXPECT_EQ(display_.committedCursorMs, c.typed);
        EXPECT_EQ(display_.committedStartMs, c.start);
        EXPECT_EQ(display_.committedEndMs, c.end);
        // Set even in the row whose pop-up reports no changed field; that flag reaches only p1 of
        // the event.
        EXPECT_TRUE(display_.edited);
        Deliver();
        ASSERT_EQ(listener_.events.size(), 1u);
        EXPECT_EQ(listener_.events[0], std::make_tuple(int32_t(403), int64_t(c.changed ? 1 : 0), int64_t(0)));
    }
}

TEST_F(CursorEdit, OnlyAnEditableDisplayOffersTheEdit)
{
    display_.enabled = false;
    display_.OnMouseEnter();
    EXPECT_EQ(cursorSets_, 0);
    EXPECT_EQ(display_.view->ToolTip(), "");
    // A value unlike the current 1500, so that an edit wrongly let through would show in the text.
    typed_ = 2000;
    display_.OnLButtonDown(10, 10);
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(display_.text, "0:00:01.500");
    EXPECT_FALSE(display_.edited);

    display_.enabled = true;
    display_.OnMouseEnter();
    EXPECT_EQ(cursorSets_, 1);
    EXPECT_EQ(display_.view->ToolTip(), "Set Cursor Position");
    display_.OnMouseLeave();
    // Leaving sets the pointer once more, which makes two sets in all for one entry and exit.
    EXPECT_EQ(cursorSets_, 2);

    // A pop-up that cannot show changes nothing.
    popupShows_ = false;
    display_.OnLButtonDown(10, 10);
    // The click on the disabled display added no call, so this single one comes from the click
    // just made.
    EXPECT_EQ(calls_.size(), 1u);
    EXPECT_EQ(display_.cursorMs, 1500);
    EXPECT_FALSE(display_.edited);
    // The posts are run first; otherwise an event posted by mistake would still be waiting and the
    // check would pass.
    Deliver();
    EXPECT_TRUE(listener_.events.empty());
}

} // namespace
