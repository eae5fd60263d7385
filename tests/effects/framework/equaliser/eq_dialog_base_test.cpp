// The equaliser panels' embedded base on the real run loop: a burst of ten
// changes within 300 ms reaches the host as one command 10, 300 ms after the
// last; a destroyed panel's pending notice never comes; hosts make panels
// through the maker registered for an effect's editor kind.

#include "effects/framework/equaliser/eq_dialog_base.h"

#include "audio/stream/sound_process.h"
#include "platform/runloop/run_loop.h"
#include "tests/toolkit/window/toolkit_window_helper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Steps the run loop without blocking until the span has passed on the steady clock. When a step
// reports nothing done it sleeps 1 ms, so waiting for a timer does not spin the processor. The
// span is a minimum: a step begun just before the end still finishes.
void Pump(std::chrono::milliseconds span)
{
    const Clock::time_point end = Clock::now() + span;
    while (Clock::now() < end)
        if (!platform::RunLoop::Step(false))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

struct Panel : EQDialogBase
{
    using EQDialogBase::EQDialogBase;
    void Create() override
    {
        // The base runs first, so the count rises only after its creation has returned.
        EQDialogBase::Create();
        ++creates;
    }
    int creates = 0;
};

class EQDialogBaseTest : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        host.Open();
        // Keeps the arrival time of each notice, not just a count, so a test can measure the
        // delay. Other commands are ignored.
        host.onCommand = [this](int command) {
            if (command == EQDialogBase::kHostNotifyCommand)
                notices.push_back(Clock::now());
        };
        panel = std::make_unique<Panel>();
        panel->CreateAtPlaceholder(&host, 900);
        ASSERT_TRUE(panel->view);
    }
    void TearDown() override
    {
        // The panel goes before the window it was placed in. Posts still queued are then run here,
        // so none is left for a later test.
        panel.reset();
        host.DestroyWindow();
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        ToolkitUi::TearDown();
    }
    size_t Notices() const { return notices.size(); }

    RecordingWindow host;
    std::unique_ptr<Panel> panel;
    std::vector<Clock::time_point> notices;
};

TEST_F(EQDialogBaseTest, TenQuickChangesGiveTheHostOneCommandTen)
{
    EXPECT_EQ(panel->creates, 1);
    EXPECT_EQ(panel->GetPresetComboId(), 16002);
    EXPECT_EQ(panel->GetFactoryPresetCount(), 9);
    EXPECT_TRUE(FindWindowEventHandler(panel.get())) << "the panel hears its messages";
    Clock::time_point last;
    for (int i = 0; i < 10; ++i) {
        // Taken before the call, so the measured delay cannot come out shorter than the real one.
        last = Clock::now();
        panel->ScheduleHostNotify();
        Pump(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(Notices(), 0u) << "nothing inside the burst";
    EXPECT_TRUE(panel->HostNotifyPending());
    Pump(std::chrono::milliseconds(600));
    ASSERT_EQ(Notices(), 1u);
    EXPECT_FALSE(panel->HostNotifyPending());
    const double ms = std::chrono::duration<double, std::milli>(notices[0] - last).count();
    // Shows that each change restarts the wait. Nine gaps of 20 ms put the last change about 180
    // ms after the first, so a timer kept from the first would fire only about 120 ms after the
    // last.
    EXPECT_GE(ms, 299.0);
    EXPECT_LT(ms, 1000.0);

    // A later change is told again.
    panel->ScheduleHostNotify();
    Pump(std::chrono::milliseconds(500));
    EXPECT_EQ(Notices(), 2u);
}

TEST_F(EQDialogBaseTest, ADestroyedPanelTellsNothing)
{
    panel->ScheduleHostNotify();
    panel->DestroyWindow();
    EXPECT_FALSE(FindWindowEventHandler(panel.get()));
    // Longer than the 300 ms delay, so a timer that survived the destruction would show up.
    Pump(std::chrono::milliseconds(500));
    EXPECT_EQ(Notices(), 0u);
}

struct BandKindProcess : LSoundProcess
{
    void CreateStream(LSoundSource& out, const LSoundSource& input) override { out = input; }
    int32_t GetEditorKind() const override { return kEditorBandEqualizer; }
};

TEST_F(EQDialogBaseTest, PanelsComeFromTheMakerOfTheEditorKind)
{
    // Declared before the panel that stores its address, so it is destroyed after it.
    BandKindProcess band;
    EXPECT_EQ(CreateEQPanel(&band), nullptr) << "no maker yet";
    EXPECT_EQ(CreateEQPanel(nullptr), nullptr);
    RegisterEQPanelMaker(kEditorBandEqualizer, [](LSoundProcess* p) -> std::unique_ptr<EQDialogBase> {
        return std::make_unique<Panel>(p);
    });
    std::unique_ptr<EQDialogBase> made = CreateEQPanel(&band);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->process, &band);
    // Registering null removes the maker, which restores the state the first check relies on.
    RegisterEQPanelMaker(kEditorBandEqualizer, nullptr);
    EXPECT_EQ(CreateEQPanel(&band), nullptr);
}

} // namespace
