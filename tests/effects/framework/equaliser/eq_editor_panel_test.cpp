// The equaliser editor panel without a display, in a temporary settings
// store: its first state, tab changes and what they commit and send, band
// counts typed in range and out of it (the hint and its 2 s timer on the
// run loop), the scale setting and the pointer readout.

#include "effects/framework/equaliser/eq_editor_panel.h"

#include "core/settings/settings_store.h"
#include "effects/framework/equaliser/band_frequencies.h"
#include "platform/runloop/run_loop.h"
#include "tests/effects/framework/equaliser/eq_panel_helper.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/tab_view.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Drives an EQEditorPanel through its own controls and handlers and checks that three places stay
// in step: the panel's curve, the settings store and the messages its parent window hears. The
// fixture tests call Open, which builds the panel over the stored curve, then switch tabs, type
// counts or send commands and read the panel's fields directly. Settings must be in place before
// Open, because the starting tab and the frequency scale come from them. Readout is static, so its
// test needs no panel or window.
class EditorPanel : public EQPanelTest
{
protected:
    // The listener is emptied last, so a test sees only what is sent after creation and layout.
    // The assignment to panel builds the new panel before the old one is destroyed, so a test that
    // opens twice resets panel in between.
    EQEditorPanel* Open()
    {
        stored.PointCount = 3;
        stored.Points[0] = {10, 0};
        stored.Points[1] = {1000, -20};
        stored.Points[2] = {20000, 0};
        panel = std::make_unique<EQEditorPanel>(&stored, ReadSettingInt("Settings", "EQDisplay", 0));
        panel->CreateAtPlaceholder(&win, 555);
        panel->SetRect(0, 0, 640, 440);
        listener.messages.clear();
        return panel.get();
    }
    platform::View* V() { return panel->view.get(); }
    bool HintShown() { return !LControl::Find(V(), kEQCountHintId)->IsHidden(); }
    // Puts the text straight into the inner field, then hands the panel the input's command
    // itself. A failed ASSERT here leaves only this helper, not the test that called it.
    void Type(int32_t id, const char* text)
    {
        auto* u = dynamic_cast<LCocoaInputUpDownImpl*>(LControl::Find(V(), id));
        ASSERT_NE(u, nullptr);
        u->textField->SetStringValue(text);
        panel->OnCommand(id, 0);
    }
};

TEST_F(EditorPanel, WithoutSettingsVisualLogAndTwentyBands)
{
    EQEditorPanel* p = Open();
    EXPECT_TRUE(p->created);
    EXPECT_EQ(p->tab, 0);
    EXPECT_EQ(LTabView::GetCurrentTab(V(), kEQTabViewId), 0);
    EXPECT_EQ(p->curve.LogFrequencyScale, 1);
    EXPECT_EQ(LButton::GetState(V(), kEQLogRadioId), 1);
    EXPECT_EQ(LButton::GetState(V(), kEQLinearRadioId), 0);
    EXPECT_EQ(LInputUpDown::GetValue(V(), kEQGraphicCountId), 20);
    EXPECT_EQ(LInputUpDown::GetValue(V(), kEQParametricCountId), 20);
    EXPECT_FALSE(HintShown());
    EXPECT_EQ(p->curve.BandMode, 0);
    EXPECT_EQ(p->curve.PointCount, 3u);
    // The graph margin and its clamp margin: nearest(2.5 C).
    EXPECT_EQ(p->graph.plotMargin, int(2.5 * p->charWidthPixels + 0.5));
    EXPECT_EQ(p->graph.margin, p->graph.plotMargin);
    // Laying out placed the stored points on the graph's axis.
    ASSERT_GT(p->graph.width, 100);
    int32_t x = 0, y = 0;
    // Point 1 is the stored one at 1000 Hz and -20 dB. Its expected pixels are worked out from the
    // graph's actual size and margin, so the check doesn't depend on a fixed layout.
    CurveToScreen(1000, -20, true, uint16_t(p->graph.width), uint16_t(p->graph.height), p->graph.plotMargin,
                  &x, &y);
    EXPECT_EQ(p->curve.ScreenPoints[1].x, x);
    EXPECT_EQ(p->curve.ScreenPoints[1].y, y);
}

TEST_F(EditorPanel, ChoosingATabCommitsTheBankAndSends102Then70)
{
    EQEditorPanel* p = Open();
    LTabView::SelectTab(V(), kEQTabViewId, 1); // the tab view sends 9117
    EXPECT_EQ(p->tab, 1);
    // The fallback of -1 is no tab index, so a key that was never written can't pass for a stored
    // tab.
    EXPECT_EQ(ReadSettingInt("Settings", "EQDisplay", -1), 1);
    EXPECT_EQ(p->curve.BandMode, 1);
    ASSERT_EQ(p->curve.BandCount, 20);
    const std::vector<int32_t> f = MakeDefaultBandFrequencies(20);
    // The curve held no bands from the test's side, only three points; entering the tab fills it
    // with the bank's flat state: default centres, gain 0 and q 5.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(p->curve.Bands[i].centre, f[size_t(i)]);
        EXPECT_EQ(p->curve.Bands[i].gain, 0);
        EXPECT_EQ(p->curve.Bands[i].q, 5.0f);
    }
    EXPECT_EQ(listener.messages, (std::vector<int32_t>{102, 70}));
    EXPECT_TRUE(p->graphicBank.view && !p->graphicBank.OuterView()->IsHidden());
    EXPECT_TRUE(p->parametricBank.OuterView()->IsHidden());

    // A band change in the bank commits and reaches the dialog as 102.
    listener.messages.clear();
    p->graphicBank.sliders[4]->OnMouseWheel(1, 1, 8); // two steps up: +1 dB after truncation
    EXPECT_EQ(p->curve.Bands[4].gain, EQBandSlider::GainOfValue(23));
    EXPECT_EQ(listener.messages, (std::vector<int32_t>{102}));

    // Back on Visual: bands stay, BandMode off.
    p->SetTab(0);
    EXPECT_EQ(p->curve.BandMode, 0);
    EXPECT_EQ(p->curve.BandCount, 20);
    EXPECT_EQ(ReadSettingInt("Settings", "EQDisplay", -1), 0);
}

// A count in range rebuilds the bank and commits it at once, sending only 9302. A count out of
// range leaves bank, curve and listener alone; when the hint goes, the input is clamped but the
// bank keeps its old count.
TEST_F(EditorPanel, CountsInRangeRebuildOutOfRangeShowTheHintForTwoSeconds)
{
    EQEditorPanel* p = Open();
    p->SetTab(1);
    listener.messages.clear();
    Type(kEQGraphicCountId, "12");
    EXPECT_EQ(p->graphicBank.count, 12);
    EXPECT_EQ(p->curve.BandCount, 12);
    EXPECT_EQ(listener.messages, (std::vector<int32_t>{9302}));
    EXPECT_FALSE(HintShown());

    listener.messages.clear();
    Type(kEQGraphicCountId, "25");
    EXPECT_TRUE(HintShown());
    EXPECT_EQ(p->graphicBank.count, 12);
    EXPECT_TRUE(listener.messages.empty());
    const auto start = std::chrono::steady_clock::now();
    // The hint goes away from a run loop timer, so the loop has to be stepped here; sleeping would
    // never hide it. The 4 s limit ends the wait if the hint stays up.
    while (HintShown() && std::chrono::steady_clock::now() - start < std::chrono::seconds(4))
        platform::RunLoop::Step(true);
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(HintShown());
    // Slightly under 2 s, which leaves room for timer rounding while still catching a hint that is
    // hidden too early.
    EXPECT_GE(waited, 1.9);
    EXPECT_EQ(LInputUpDown::GetRawValue(V(), kEQGraphicCountId), 20);
    EXPECT_EQ(p->graphicBank.count, 12) << "the clamped value is shown, not applied";

    // The parametric count has its own input.
    p->SetTab(2);
    Type(kEQParametricCountId, "3");
    EXPECT_EQ(p->parametricBank.count, 3);
    EXPECT_TRUE(p->parametricBank.sliders[0]->IsParametric());
    EXPECT_EQ(p->curve.BandCount, 3);
}

TEST_F(EditorPanel, ScaleSettingWrittenOnlyOnAChange)
{
    // Written before Open so that the panel starts linear; with no such key it starts logarithmic,
    // as the second half shows.
    WriteSettingString(kSettingsCurrentUser, "Settings", "EQScaleUseLog", "0");
    EQEditorPanel* p = Open();
    EXPECT_EQ(p->curve.LogFrequencyScale, 0);
    EXPECT_EQ(LButton::GetState(V(), kEQLinearRadioId), 1);
    // A marker set behind the panel's back: the radio still says linear, so a handler that did its
    // work anyway would put this back to 0.
    p->curve.LogFrequencyScale = 1; // would be undone by a change
    p->OnCommand(kEQLinearRadioId, 0);
    EXPECT_EQ(p->curve.LogFrequencyScale, 1) << "already linear: nothing happens";
    panel.reset();

    DeleteSetting("Settings", "EQScaleUseLog");
    p = Open();
    EXPECT_EQ(p->curve.LogFrequencyScale, 1);
    p->OnCommand(kEQLinearRadioId, 0);
    EXPECT_EQ(p->curve.LogFrequencyScale, 0);
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "EQScaleUseLog", "", text);
    EXPECT_STREQ(text, "0");
    int32_t x = 0, y = 0;
    // Same point as in the opening test, now with the log flag false. A change of scale must place
    // the points again, or they would stay where the log axis had them.
    CurveToScreen(1000, -20, false, uint16_t(p->graph.width), uint16_t(p->graph.height), p->graph.plotMargin,
                  &x, &y);
    EXPECT_EQ(p->curve.ScreenPoints[1].x, x) << "re-placed on the linear axis";
}

TEST(EditorPanelReadout, EdgesAndFormat)
{
    // The plot is 360 by 200 pixels inside the margin and spans +20 to -60 dB. The last case is at
    // x = 20 + 360 / 2 = 200 and y = 20 + 200 / 4 = 70: a quarter of 80 dB below the top is 0 dB,
    // or 100 %. By the same amplitude rule +20 dB is 1000 % and -60 dB is 0.10 %.
    const int w = 400, h = 240, m = 20;
    struct Case
    {
        int x, y;
        bool log;
        const char* text;
    } cases[] = {
        {m, m, true, "10.01Hz, 1000.00% (+20dB)"},
        {m, h - m, true, "10.01Hz,  0.10% (-60dB)"},
        {w - m, h - m, false, "20000.00Hz,  0.10% (-60dB)"},
        {m + (w - 2 * m) / 2, m + (h - 2 * m) / 4, true, "1000.00Hz, 100.00% (  0dB)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EQEditorPanel::Readout(c.x, c.y, w, h, m, c.log), c.text) << c.x << "," << c.y;
}

} // namespace
