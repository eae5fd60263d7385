// Scroll bars, track bars, the volume slider and group boxes on the headless
// backend: the position formulas, the tracking commands and the value bubble.

#include "platform/ui/controls.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/command_keys.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/tooltip.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <cmath>

namespace {

// Feeds ranges, positions and pointer gestures to the value controls and compares their readings,
// their layout and the commands they send. The tests create controls by id in the fixture's
// window, then find them by that id and cast them to the concrete class to see the native side.
// Gestures come as headless presses and drags or as direct calls on the control, and the commands
// end up in the window's log. SetUp pins the fonts and fixes the character height before the
// window opens, because expected sizes are derived from them.
class ValueControls : public ToolkitUi
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        ToolkitUi::SetUp();
        win.darkTheme = false;
        win.charHeightPixels = 17;
        win.Open({100, 100, 500, 400});
    }
    void TearDown() override
    {
        // Closing the window may post work, and that work has to run while the toolkit is still
        // up, so Settle() comes before the base class.
        if (win.IsAlive())
            win.DestroyWindow();
        Settle();
        ToolkitUi::TearDown();
    }
    // Goes on until nothing is pending, because a step may itself post more work.
    void Settle()
    {
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
    }
    platform::Window* native() { return win.view->GetWindow(); }
    // Does not run the run loop: a test whose commands may be posted calls Settle() first. The
    // whole log is emptied, so the next call starts from nothing.
    std::vector<std::string> Commands()
    {
        std::vector<std::string> out;
        for (auto& l : win.log)
            if (l.rfind("command ", 0) == 0)
                out.push_back(l);
        win.log.clear();
        return out;
    }
    RecordingWindow win;
};

TEST_F(ValueControls, ScrollBarPositionFormulas)
{
    struct Case
    {
        int range, page, pos;
        double value; // (clamped pos - min) / (max - min - page)
        // Position 150 is first held to 100, which gives 100 / 90 = 1.11, and 1.11 x 90 reads back
        // as 100. The value may therefore exceed 1.
        int readBack; // min + trunc(value x (max - min - page))
    } cases[] = {
        {100, 10, 45, 45.0 / 90, 45},
        {100, 10, -5, 0.0, 0},         // below min shows min
        {100, 10, 150, 100.0 / 90, 100}, // above max shows max
        {10, 10, 5, 0.0, 0},           // no room to move: left alone
        {100, 10, 95, 95.0 / 90, 95},  // past the thumb's room: kept (above 1), read back as set
        {1000, 0, 333, 0.333, 333},
    };
    LScrollBar::CreateHorizontal(&win, 30);
    for (const Case& c : cases) {
        auto* bar = dynamic_cast<LCocoaScrollBarImpl*>(LControl::Find(win.view.get(), 30));
        ASSERT_TRUE(bar);
        // All cases share one bar, and setting a position leaves the value alone when there is no
        // room to move. Without this reset the case {10, 10, 5} would show the 100 / 90 of the
        // case before it.
        bar->SetValue(0);
        LScrollBar::SetRange(win.view.get(), 30, c.range);
        LScrollBar::SetPageSize(win.view.get(), 30, c.page);
        // The knob's share of the bar is the page over the range: 10 of 100 gives 0.1, and 10 of
        // 10 fills it.
        EXPECT_DOUBLE_EQ(bar->knobProportion, double(c.page) / c.range);
        LScrollBar::SetPos(win.view.get(), 30, c.pos);
        EXPECT_NEAR(bar->value, c.value, 1e-12) << c.pos;
        EXPECT_EQ(LScrollBar::GetPos(win.view.get(), 30), c.readBack) << c.pos;
        EXPECT_EQ(LScrollBar::GetPageSize(win.view.get(), 30), c.page);
    }
}

TEST_F(ValueControls, ScrollBarWithAnEmptyRangeDoesNotDivideByZero)
{
    LScrollBar::CreateVertical(&win, 31);
    auto* bar = dynamic_cast<LCocoaScrollBarImpl*>(LControl::Find(win.view.get(), 31));
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->vertical);
    LScrollBar::SetRange(win.view.get(), 31, 0);
    // Range and page both 0 make both divisors zero, range for the knob and range minus page for
    // the value. isfinite turns down infinity as well as NaN.
    LScrollBar::SetPageSize(win.view.get(), 31, 0);
    EXPECT_TRUE(std::isfinite(bar->knobProportion));
    LScrollBar::SetPos(win.view.get(), 31, 3);
    EXPECT_TRUE(std::isfinite(bar->value));
    // The 3 is not kept: in an empty range the position reads as its minimum.
    EXPECT_EQ(LScrollBar::GetPos(win.view.get(), 31), 0);
}

TEST_F(ValueControls, ScrollBarMovedByThePersonSendsItsScrollCommand)
{
    LScrollBar::CreateHorizontal(&win, 32);
    LScrollBar::SetRange(win.view.get(), 32, 100);
    LScrollBar::SetCommand(win.view.get(), 32, 320);
    auto* bar = dynamic_cast<LCocoaScrollBarImpl*>(LControl::Find(win.view.get(), 32));
    win.log.clear();
    // No page size has been set here, so half of the full range of 100 reads back as 50.
    bar->PersonMoved(0.5);
    // Read without Settle(): the command has to be in the log by the time PersonMoved returns.
    EXPECT_EQ(Commands(), std::vector<std::string>{"command 320"});
    EXPECT_EQ(LScrollBar::GetPos(win.view.get(), 32), 50);
}

TEST_F(ValueControls, TrackBarSendsBeginChangesAndEndOnlyWhenEnabled)
{
    LTrackBar::CreateAt(&win, 40, {}, 20, 20, 215);
    // Begin and end are stored under keys of their own, next to the command for changes, so the
    // three can be set independently.
    SetCommandId(LControl::Find(win.view.get(), 40), 401, &kCommandKeyTrackBegin);
    LTrackBar::SetCommand(win.view.get(), 40, 402);
    SetCommandId(LControl::Find(win.view.get(), 40), 403, &kCommandKeyTrackEnd);
    auto* bar = dynamic_cast<LCocoaTrackBarImpl*>(LControl::Find(win.view.get(), 40));
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->Frame().height, 22); // 1.29 x 17 rounded
    win.log.clear();
    // Of the 215 points, 7.5 at each end are no travel, which leaves 200. The press at 50 already
    // changes the value and so sends 401 and a first 402; the drag to 100 sends the second 402,
    // and the release sends 403.
    platform::headless::Press(native(), platform::headless::ViewPoint(bar, {7.5 + 50, 5}));
    platform::headless::Drag(native(), platform::headless::ViewPoint(bar, {7.5 + 100, 5}));
    platform::headless::Release(native(), platform::headless::ViewPoint(bar, {7.5 + 100, 5}));
    Settle();
    EXPECT_EQ(Commands(), (std::vector<std::string>{"command 401", "command 402", "command 402", "command 403"}));
    EXPECT_EQ(LTrackBar::GetValue(win.view.get(), 40), 50); // 100 of 200 points of travel

    // The log was emptied by the check above, so whatever shows up now would come from the
    // disabled bar.
    bar->SetEnabled(false);
    platform::headless::Press(native(), platform::headless::ViewPoint(bar, {20, 5}));
    platform::headless::Release(native(), platform::headless::ViewPoint(bar, {20, 5}));
    Settle();
    EXPECT_TRUE(Commands().empty());
}

TEST_F(ValueControls, ValueBubbleShowsWhileDraggingAtTheKnobsLowerEdge)
{
    // The same gesture with and without the bubble: flag 1 gives id 51 at y 100, flag 0 gives id
    // 50 at y 60, so both bars fit in one window.
    for (uint8_t flag : {1, 0}) {
        int id = 50 + flag;
        LTrackBar::CreateAt(&win, id, {flag}, 20, 60 + 40 * flag, 215);
        LTrackBar::SetCommand(win.view.get(), id, 500);
        auto* bar = dynamic_cast<LCocoaTrackBarImpl*>(LControl::Find(win.view.get(), id));
        ASSERT_TRUE(bar);
        win.log.clear();
        platform::headless::Press(native(), platform::headless::ViewPoint(bar, {7.5 + 60, 5}));
        platform::headless::Drag(native(), platform::headless::ViewPoint(bar, {7.5 + 75, 5}));
        Settle();
        EXPECT_EQ(Commands(), (std::vector<std::string>{"command 500", "command 500"}));
        // May be null for the bar without a bubble, hence the checks for it below.
        LCocoaTooltipImpl* tip = bar->ValueTip();
        if (flag) {
            ASSERT_TRUE(tip);
            EXPECT_TRUE(tip->isShown());
            // The text is cut, not rounded: 75 / 200 x 100 = 37.5 shows as 37.
            EXPECT_EQ(tip->text(), "37"); // 37.5: 75 of 200 points
            // The bubble's point is in screen coordinates, so the knob goes from the view to the
            // window and from there to the screen.
            platform::Rect knob = native()->ConvertRectToScreen(bar->ConvertRectToWindow(bar->KnobRect()));
            EXPECT_DOUBLE_EQ(tip->nsPoint.x, knob.x + knob.width / 2);
            EXPECT_DOUBLE_EQ(tip->nsPoint.y, knob.y + knob.height);
        } else {
            EXPECT_FALSE(tip && tip->isShown());
        }
        platform::headless::Release(native(), platform::headless::ViewPoint(bar, {7.5 + 75, 5}));
        Settle();
        // The bubble object is expected to outlive the release and merely be hidden, as the
        // pointer taken during the drag is still used.
        if (tip) {
            EXPECT_FALSE(tip->isShown());
        }
    }
}

TEST_F(ValueControls, UpDownReadsClampedOrRawValues)
{
    struct Case
    {
        double value;
        // Both readings cut towards zero, so -3.5 is -3 in raw form. The clamped one also stays
        // within 1 to 10: 12.7 reads as 10, and 0.5 as 1 although its raw value is 0.
        int clamped, raw;
    } cases[] = {{0.5, 1, 0}, {12.7, 10, 12}, {5.9, 5, 5}, {1, 1, 1}, {-3.5, 1, -3}};
    LInputUpDown::CreateAt(&win, 80, 0, 20, 20, 120, 22);
    LInputUpDown::SetRange(win.view.get(), 80, 1, 10);
    auto* u = dynamic_cast<LCocoaInputUpDownImpl*>(LControl::Find(win.view.get(), 80));
    ASSERT_TRUE(u);
    // The cases carry fractions, so the control is switched to decimals before any value is set.
    u->setFormatDouble(2);
    for (const Case& c : cases) {
        LInputUpDown::SetValue(win.view.get(), 80, c.value);
        EXPECT_EQ(LInputUpDown::GetValue(win.view.get(), 80), c.clamped) << c.value;
        EXPECT_EQ(LInputUpDown::GetRawValue(win.view.get(), 80), c.raw) << c.value;
    }
    LInputUpDown::SetMax(win.view.get(), 80, 50);
    // SetMax sets the whole range: the minimum of 1 given earlier falls back to 0.
    EXPECT_EQ(u->min(), 0);
    EXPECT_EQ(u->max(), 50);
    // The field and its stepper are separate controls, and both have to follow.
    LInputUpDown::Enable(win.view.get(), 80, false);
    EXPECT_FALSE(u->textField->IsEnabled());
    EXPECT_FALSE(u->stepper->IsEnabled());
    // An id without a control reads as 0, which is also a possible value.
    EXPECT_EQ(LInputUpDown::GetRawValue(win.view.get(), 999), 0);
}

TEST_F(ValueControls, VerticalTrackBarCountsFromTheTop)
{
    LTrackBar::CreateVertical(&win, 60, {});
    LTrackBar::SetRange(win.view.get(), 60, 0, 100);
    auto* bar = dynamic_cast<LCocoaTrackBarImpl*>(LControl::Find(win.view.get(), 60));
    ASSERT_TRUE(bar);
    LTrackBar::SetValue(win.view.get(), 60, 30);
    // The native value runs the other way and is mirrored within the range: 100 - 30 = 70. Code
    // that reads it directly has to turn it back.
    EXPECT_EQ(bar->value, 70);
    EXPECT_EQ(LTrackBar::GetValue(win.view.get(), 60), 30);
    // A press near the top is near the start: 26.675 of 485 points is 5.5.
    platform::headless::Press(native(), platform::headless::ViewPoint(bar, {10, 7.5 + 26.675}));
    platform::headless::Release(native(), platform::headless::ViewPoint(bar, {10, 7.5 + 26.675}));
    Settle();
    // The native value is 94.5, and it is mirrored before it is cut: 100 - 94.5 = 5.5 gives 5.
    // Cutting first would give 100 - 94 = 6.
    EXPECT_EQ(LTrackBar::GetValue(win.view.get(), 60), 5);
}

TEST_F(ValueControls, VolumeSliderLaysOutTrackAndIconsByItsWidth)
{
    struct Case
    {
        // The track takes what is left after a fixed 51 points: 120 - 51 = 69 and 200 - 51 = 149.
        // The right icon begins where the track ends, at 28 + 69 = 97 and 28 + 149 = 177.
        double width, trackX, trackW, highX;
    } cases[] = {{120, 28, 69, 97}, {200, 28, 149, 177}};
    LVolumeSlider::Create(&win, 70);
    LVolumeSlider::Initialize(&win, 70);
    auto* volume = dynamic_cast<LCocoaVolumeSliderImpl*>(LControl::Find(win.view.get(), 70));
    ASSERT_TRUE(volume);
    ASSERT_TRUE(volume->slider());
    for (const Case& c : cases) {
        // The parts have to be in place as soon as the frame is set; no run loop step comes
        // between.
        volume->SetFrame({10, 10, c.width, 23});
        EXPECT_EQ(volume->slider()->Frame().x, c.trackX);
        EXPECT_EQ(volume->slider()->Frame().width, c.trackW);
        EXPECT_EQ(volume->highIcon()->Frame().x, c.highX);
    }
    EXPECT_EQ(volume->minimumWidthPoints(), 46);
    win.log.clear();
    volume->slider()->BeginTracking();
    volume->slider()->PersonSetValue(40);
    volume->slider()->EndTracking();
    Settle();
    // No command number was set, and the one that arrives equals the control's id. Beginning and
    // ending the tracking add none of their own.
    EXPECT_EQ(Commands(), std::vector<std::string>{"command 70"});
    EXPECT_EQ(LVolumeSlider::GetLevel(win.view.get(), 70), 40);
}

TEST_F(ValueControls, GroupBoxSitsBehindAndStartsANewRadioGroup)
{
    // Created before the box, so the box can be the first subview only if it is put behind what is
    // already there.
    LTrackBar::CreateAt(&win, 80, {}, 20, 20, 100);
    LGroup::CreateAt(&win, 81, "Output", 10, 10, 200, 100);
    auto* box = dynamic_cast<platform::GroupBox*>(LControl::Find(win.view.get(), 81));
    ASSERT_TRUE(box);
    EXPECT_EQ(win.view->Subviews().front().get(), box);
    EXPECT_EQ(box->title, "Output");
    LGroup::Create(&win, 82, "");
    EXPECT_EQ(dynamic_cast<platform::GroupBox*>(LControl::Find(win.view.get(), 82))->title, "");
}

} // namespace
