// The graphic compressor's curve panel without a display, inside an owner
// window that records its messages: the preset list, "Hard Limit" putting
// the settings panel's seven-point curve into the effect object and 11 to
// the owner at once, "Default" leaving the straight line and the list's row,
// the pointer's caption, a panel without an effect building nothing, and a
// burst of drags notifying once, 300 ms after the last release, on the run
// loop's one-shot timer.

#include "effects/framework/dialogs/compressor_curve_panel.h"

#include "effects/framework/dialogs/drc_settings_panel.h"
#include "platform/runloop/run_loop.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using fwtest::WaitFor;

// Opens the panel by hand, step by step, inside a recording owner window. The panel is declared
// last and so is destroyed before the effect and the owner that it points to.
class CurvePanelTest : public ToolkitUi
{
protected:
    void Open(GraphicCompressorProcess* effect)
    {
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&owner, 600, 400, platform::kStyleTitled, false, nullptr));
        owner.isOpen = true;
        RegisterWindowEventHandler(&owner, &owner);
        // The effect has to be known before Create, which builds the list and the graph only if
        // there is one. The size and the layout follow, since the graph gets its width from them.
        panel.SetEffect(effect);
        panel.AttachToParent(&owner);
        panel.Create();
        panel.isOpen = true;
        panel.SetRect(0, 0, 600, 400);
        panel.RelayoutToViewSize();
    }
    void TearDown() override
    {
        if (panel.IsAlive())
            panel.DestroyWindow();
        if (owner.IsAlive()) {
            UnregisterWindowEventHandler(&owner);
            owner.DestroyWindow();
        }
        DispatchPendingEvents();
        // Loops until no post is left, without a limit, so nothing posted by the panel or the
        // owner is carried into the next test.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        ToolkitUi::TearDown();
    }
    void Choose(int row)
    {
        LPullDownList::SetSelectedIndex(panel.view.get(), kCurvePanelPresetListId, row);
        panel.OnCommand(kCurvePanelPresetCommand, 0);
    }
    int Row() { return LPullDownList::GetSelectedIndex(panel.view.get(), kCurvePanelPresetListId); }
    // A fixed number of rounds rather than a wait for an empty queue: it gives due timers and
    // events their turn and returns whether or not anything happened.
    void Settle()
    {
        for (int i = 0; i < 20; ++i) {
            DispatchPendingEvents();
            platform::RunLoop::Step(false);
        }
    }

    fwtest::Owner owner;
    GraphicCompressorProcess effect;
    CompressorCurvePanel panel;
};

TEST_F(CurvePanelTest, PresetsAndDefaultChangeTheEffectAndNotifyAtOnce)
{
    Open(&effect);
    ASSERT_NE(panel.graph.view, nullptr);
    EXPECT_EQ(LPullDownList::GetItemCount(panel.view.get(), kCurvePanelPresetListId), 7);
    EXPECT_EQ(Row(), 0) << "the graphic compressor matches no preset";
    // The plot is what remains of the width after a margin on both sides, so the graph must be
    // wider than the two margins together.
    EXPECT_GT(panel.graph.width, 2 * panel.graph.plotMargin);

    Choose(4); // "Hard Limit"
    DRCCurve simple;
    // The expected curve comes from the same builder that the settings panel uses, so the preset
    // is compared point by point without a second table of numbers.
    BuildDRCSimpleCurve(simple, -20, 0, -12, -40, 0);
    ASSERT_EQ(effect.Points().size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_FLOAT_EQ(effect.Points()[i].frequency, simple.Points[i].frequency) << i;
        EXPECT_FLOAT_EQ(effect.Points()[i].gain, simple.Points[i].gain) << i;
    }
    EXPECT_EQ(panel.graph.pixelPoints.Size(), 7u) << "drawn at once";
    // The owner's count only grows: 1 here and 2 after "Default" mean exactly one message for each
    // action.
    ASSERT_TRUE(WaitFor([&] { return owner.Count(kEffectObjectChangedMessage) == 1; }));

    panel.OnCommand(kCurvePanelDefaultId, 0);
    ASSERT_EQ(effect.Points().size(), 2u);
    // From (-60, -60) to (0, 0) the output equals the input, a curve that changes nothing.
    EXPECT_EQ(effect.Points()[0].frequency, -60.0f);
    EXPECT_EQ(effect.Points()[0].gain, -60.0f);
    EXPECT_EQ(effect.Points()[1].frequency, 0.0f);
    EXPECT_EQ(effect.Points()[1].gain, 0.0f);
    EXPECT_EQ(Row(), 4) << "Default keeps the row";
    EXPECT_EQ(panel.graph.pixelPoints.Size(), 2u);
    ASSERT_TRUE(WaitFor([&] { return owner.Count(kEffectObjectChangedMessage) == 2; }));
}

TEST_F(CurvePanelTest, ThePointerReadsInDecibelsOnA200By160Graph)
{
    Open(&effect);
    panel.graph.width = 200;
    panel.graph.height = 160;
    panel.graph.plotMargin = 20;
    // The plot is 200 - 2 * 20 = 160 wide and 160 - 2 * 20 = 120 high, each covering 60 dB. For x
    // = 100, (100 - 20) / 160 * 60 - 60 = -30; for y = 80, counted from the bottom, (140 - 80) /
    // 120 * 60 - 60 = -30. The point (180, 20) is the top right corner and gives 0 for both.
    panel.OnMessage(kCurveMoveMessage, 100, 80);
    EXPECT_STREQ(panel.graph.caption, "-30.00 dB In, -30.00 dB Out");
    panel.OnMessage(kCurveMoveMessage, 180, 20);
    EXPECT_STREQ(panel.graph.caption, " 0.00 dB In,  0.00 dB Out");
    // Too small to plot: the caption stays.
    panel.graph.width = 40;
    // A width of 40 less two margins of 20 leaves a plot of 0 pixels, by which no position can be
    // divided.
    panel.OnMessage(kCurveMoveMessage, 30, 30);
    EXPECT_STREQ(panel.graph.caption, " 0.00 dB In,  0.00 dB Out");
}

TEST_F(CurvePanelTest, WithoutAnEffectNothingIsBuilt)
{
    Open(nullptr);
    EXPECT_EQ(panel.graph.view, nullptr);
    EXPECT_EQ(LControl::Find(panel.view.get(), kCurvePanelPresetListId), nullptr);
}

TEST_F(CurvePanelTest, ABurstOfDragsNotifiesOnce300MsAfterTheLastRelease)
{
    using Clock = std::chrono::steady_clock;
    Open(&effect);
    // The preset's own notification is awaited first, so everything counted later belongs to the
    // drags.
    Choose(2);
    ASSERT_TRUE(WaitFor([&] { return owner.Count(kEffectObjectChangedMessage) == 1; }));
    EXPECT_EQ(Row(), 2);

    Clock::time_point last;
    for (int i = 0; i < 4; ++i) {
        panel.OnMessage(kCurveReleaseMessage, 100, 80);
        last = Clock::now();
        EXPECT_EQ(Row(), 0) << "a drag goes back to Select Preset";
        // Each pause of 120 ms is shorter than the 300 ms delay, but the four together last 480
        // ms. A timer started at the first release and not restarted would fire during the third
        // pause and break the count.
        const Clock::time_point until = last + std::chrono::milliseconds(120);
        while (Clock::now() < until) {
            Settle();
            usleep(2000);
        }
        ASSERT_EQ(owner.Count(kEffectObjectChangedMessage), 1) << "not before the burst ends";
    }
    // Right after the last pause the notification is still pending.
    EXPECT_TRUE(panel.HasTimer(kCurvePanelNotifyTimer));
    ASSERT_TRUE(WaitFor([&] { return owner.Count(kEffectObjectChangedMessage) == 2; }));
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last).count();
    EXPECT_GE(waited, 300);
    // And no second message follows.
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(400);
    while (Clock::now() < until) {
        Settle();
        usleep(2000);
    }
    EXPECT_EQ(owner.Count(kEffectObjectChangedMessage), 2);

    // A value change elsewhere in the pane restarts the timer, the list stays.
    Choose(3);
    ASSERT_TRUE(WaitFor([&] { return owner.Count(kEffectObjectChangedMessage) == 3; }));
    // Unlike a release on the graph, this message leaves the chosen row alone, yet it leads to a
    // notification of its own, the fourth.
    panel.OnMessage(kCurvePanelValueMessage, 0, 0);
    EXPECT_EQ(Row(), 3);
    ASSERT_TRUE(WaitFor([&] { return owner.Count(kEffectObjectChangedMessage) == 4; }));
}

} // namespace
