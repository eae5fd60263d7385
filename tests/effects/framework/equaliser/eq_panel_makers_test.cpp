// The band and Visual EQ panels as hosts make them: CreateEQPanel gives the
// panel of the effect's kind, and a burst of ten real edits on a made panel
// reaches its host as one command 10 from the base's timer, whether the host
// hears window messages or only commands.

#include "effects/framework/equaliser/eq_panel_makers.h"

#include "effects/framework/equaliser/band_eq_panel.h"
#include "effects/framework/equaliser/visual_eq_panel.h"
#include "effects/processors/equalizer.h"
#include "tests/effects/framework/equaliser/eq_panels_helper.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using eqpanels::Embed;
using eqpanels::RunFor;

// Hears window messages; counts command 10 as well, which it must not get.
struct MessageHost : fwtest::Owner
{
    void OnCommand(int command, int extra) override
    {
        commands += command == EQDialogBase::kHostNotifyCommand;
        fwtest::Owner::OnCommand(command, extra);
    }
    int commands = 0;
};

class EQPanelMakers : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        ASSERT_TRUE(config.Enter("eqpanelmakers"));
        RegisterEQPanelMakers();
        ASSERT_TRUE(
            LWindow::CreateTopLevelWindow(&messageHost, 1000, 600, platform::kStyleTitled, false, nullptr));
        messageHost.isOpen = true;
        RegisterWindowEventHandler(&messageHost, &messageHost);
        ASSERT_TRUE(
            LWindow::CreateTopLevelWindow(&commandHost, 1000, 600, platform::kStyleTitled, false, nullptr));
        commandHost.isOpen = true;
        commandHost.onCommand = [this](int command) {
            commands += command == EQDialogBase::kHostNotifyCommand;
        };
    }
    void TearDown() override
    {
        if (panel && panel->IsAlive())
            panel->DestroyWindow();
        panel.reset();
        UnregisterWindowEventHandler(&messageHost);
        messageHost.DestroyWindow();
        commandHost.DestroyWindow();
        DispatchPendingEvents();
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        // Other tests start without makers.
        RegisterEQPanelMaker(kEditorBandEqualizer, nullptr);
        RegisterEQPanelMaker(kEditorVisualEqualizer, nullptr);
        config.Leave();
        ToolkitUi::TearDown();
    }
    int Notices() const
    {
        return messageHost.Count(EQDialogBase::kHostNotifyCommand) + messageHost.commands + commands;
    }
    // Ten edits 20 ms apart: nothing inside the burst, then exactly one
    // notice, which the base's timer gives.
    void ExpectOneNoticeForTen(const std::function<void(int)>& edit)
    {
        for (int i = 0; i < 10; ++i) {
            edit(i);
            RunFor(20);
        }
        EXPECT_EQ(Notices(), 0) << "nothing inside the burst";
        EXPECT_TRUE(panel->HostNotifyPending());
        EXPECT_TRUE(panel->HasTimer(EQDialogBase::kHostNotifyTimer));
        ASSERT_TRUE(fwtest::WaitFor([&] { return Notices() > 0; }));
        RunFor(400);
        EXPECT_EQ(Notices(), 1);
        EXPECT_FALSE(panel->HostNotifyPending());
    }

    fwtest::ConfigSandbox config;
    MessageHost messageHost;
    RecordingWindow commandHost;
    int commands = 0;
    std::unique_ptr<EQDialogBase> panel;
};

TEST_F(EQPanelMakers, EachEffectGetsThePanelOfItsKind)
{
    ParametricEQProcess parametric;
    GraphicEQProcess graphic;
    VisualEQProcess visual;
    EqualizerProcess equalizer;
    struct Case
    {
        LSoundProcess* process;
        bool band, visual;
    };
    for (const Case& c : {Case{&parametric, true, false}, Case{&graphic, true, false},
                          Case{&visual, false, true}, Case{&equalizer, false, false}}) {
        std::unique_ptr<EQDialogBase> made = CreateEQPanel(c.process);
        EXPECT_EQ(made != nullptr, c.band || c.visual) << c.process->GetEditorKind();
        EXPECT_EQ(dynamic_cast<BandEQPanel*>(made.get()) != nullptr, c.band);
        EXPECT_EQ(dynamic_cast<VisualEQPanel*>(made.get()) != nullptr, c.visual);
        if (made) {
            EXPECT_EQ(made->process, c.process);
        }
    }

    // A made panel is whole: the graphic EQ's panel lists its own presets
    // and one slider per band.
    panel = CreateEQPanel(&graphic);
    Embed(*panel, messageHost, 1000, 600);
    auto* band = dynamic_cast<BandEQPanel*>(panel.get());
    ASSERT_NE(band, nullptr);
    EXPECT_STREQ(band->effectName, "EqBandDispGraphic");
    EXPECT_EQ(band->sliders.size(), size_t(graphic.GetBandCount()));
}

TEST_F(EQPanelMakers, TenQuickSliderDragsGiveAMessageHostOneNotice)
{
    ParametricEQProcess p;
    panel = CreateEQPanel(&p);
    Embed(*panel, messageHost, 1000, 600);
    auto* band = dynamic_cast<BandEQPanel*>(panel.get());
    ASSERT_NE(band, nullptr);
    ASSERT_GE(band->sliders.size(), 10u);
    ExpectOneNoticeForTen([&](int i) { band->sliders[size_t(i)]->SetValue(10 + i, true); });
    EXPECT_EQ(messageHost.commands, 0) << "a host that hears messages is not sent the command as well";
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(p.GetBand(i)->gain, EQBandSlider::GainOfValue(10 + i)) << i;
}

TEST_F(EQPanelMakers, TenQuickGraphClicksGiveACommandHostOneNotice)
{
    VisualEQProcess p;
    panel = CreateEQPanel(&p);
    Embed(*panel, commandHost, 800, 400);
    auto* visual = dynamic_cast<VisualEQPanel*>(panel.get());
    ASSERT_NE(visual, nullptr);
    VisualEQGraph& graph = visual->graph;
    ASSERT_GT(graph.width, 200);
    const size_t before = p.Points().size();
    // Each click inside the plot adds a point, a gesture of its own.
    const int m = graph.painter.margin;
    ExpectOneNoticeForTen([&](int i) {
        const int x = m + 20 + i * (graph.width - 2 * m - 40) / 10, y = graph.height / 2;
        graph.OnLButtonDown(x, y);
        graph.OnLButtonUp(x, y);
    });
    EXPECT_EQ(messageHost.Count(EQDialogBase::kHostNotifyCommand), 0);
    EXPECT_EQ(p.Points().size(), before + 10);
}

} // namespace
