// The band and Visual EQ panels without a display, embedded in a host that
// records its messages: the controls and preset lists, the band count field
// (its bubble, putting the count back, re-spacing), the built-in shapes from
// their settings windows on sliders and as points, the user presets in the
// settings store, the pointer read-out, the scale leaving the sound alone,
// and a burst of edits reaching the host as one command 10.

#include "effects/framework/equaliser/band_eq_panel.h"
#include "effects/framework/equaliser/visual_eq_panel.h"

#include "core/settings/settings_store.h"
#include "tests/effects/framework/equaliser/eq_panels_helper.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/tooltip.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using eqpanels::Embed;
using eqpanels::RunFor;

// Replaces the message box with a counter, so a test can tell that the panel asked for the box
// without one opening. The inherited constructors keep it usable exactly like BandEQPanel.
struct TestBandPanel : BandEQPanel
{
    using BandEQPanel::BandEQPanel;
    void ShowNoPresetMessage() override { ++noPresetBoxes; }
    int noPresetBoxes = 0;
};

// Fixture holding one owner window and up to two panels embedded in it. A test makes its process
// first, then calls OpenBand or OpenVisual, and drives the panel by commands and list choices
// while the owner records the messages that reach it.
class EQPanels : public ToolkitUi
{
protected:
    // The settings sandbox is entered before a window or panel exists, so what the panels read and
    // write lands in the test's own store. The owner is then registered as its own event handler,
    // which is how its messages list gets filled.
    void SetUp() override
    {
        ToolkitUi::SetUp();
        ASSERT_TRUE(config.Enter("eqpanels"));
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&owner, 1000, 600, platform::kStyleTitled, false, nullptr));
        owner.isOpen = true;
        RegisterWindowEventHandler(&owner, &owner);
    }
    // Takes things down from the inside out: panels, then the owner they are embedded in, then the
    // settings sandbox. The IsAlive checks matter because several tests have already destroyed a
    // panel's window themselves.
    void TearDown() override
    {
        if (band && band->IsAlive())
            band->DestroyWindow();
        if (visual && visual->IsAlive())
            visual->DestroyWindow();
        band.reset();
        visual.reset();
        if (owner.IsAlive()) {
            UnregisterWindowEventHandler(&owner);
            owner.DestroyWindow();
        }
        // Posted messages are run until none is left, while the sandbox is still entered, so a
        // late one cannot spill into the next test or reach the settings after Leave.
        DispatchPendingEvents();
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        config.Leave();
        ToolkitUi::TearDown();
    }
    // Makes a new panel in place of the one held before. A test that opens a second panel calls
    // DestroyWindow on the first beforehand, because the assignment deletes the old object.
    TestBandPanel& OpenBand(BandEQProcess* p)
    {
        band = std::make_unique<TestBandPanel>(p, 200);
        Embed(*band, owner, 1000, 600);
        return *band;
    }
    // Same as OpenBand for the Visual panel, in the same owner. The two are held separately, so a
    // band panel can stay open beside it.
    VisualEQPanel& OpenVisual(VisualEQProcess* p)
    {
        visual = std::make_unique<VisualEQPanel>(p);
        Embed(*visual, owner, 800, 400);
        return *visual;
    }
    // Chooses entry i of the panel's preset list as a user would.
    static void Choose(LWindow& panel, int i)
    {
        LPullDownList::SetSelectedIndex(panel.view.get(), kEQPanelPresetListId, i);
        // The command carries no index, so the list must already show row i when it is sent.
        // Swapping the two calls would make the panel act on the previous row.
        panel.OnCommand(kEQPanelPresetCommand, 0);
    }
    // Row 0 is "Select Preset", meaning no preset; rows 1 to 8 are the built-in shapes and share
    // their numbers with the process's preset field.
    static int Row(LWindow& panel)
    {
        return LPullDownList::GetSelectedIndex(panel.view.get(), kEQPanelPresetListId);
    }
    static std::vector<std::string> Entries(LWindow& panel)
    {
        std::vector<std::string> out;
        // One buffer serves all entries; each text is copied into a string by push_back before the
        // next call overwrites it.
        char text[260];
        for (int i = 0; i < LPullDownList::GetItemCount(panel.view.get(), kEQPanelPresetListId); ++i)
            out.push_back(LPullDownList::GetItemText(panel.view.get(), kEQPanelPresetListId, i, text));
        return out;
    }
    static bool Enabled(LWindow& panel, int32_t id)
    {
        platform::View* v = LControl::Find(panel.view.get(), id);
        // A control that cannot be found counts as disabled, so only a true result also shows that
        // the control exists.
        return v && v->IsEnabled();
    }
    // Settles the posted 69 of a settings window.
    static void Settle() { RunFor(30); }

    // Members are destroyed in reverse order of declaration, so the panels go before the owner,
    // and the owner before the sandbox.
    fwtest::ConfigSandbox config;
    fwtest::Owner owner;
    std::unique_ptr<TestBandPanel> band;
    std::unique_ptr<VisualEQPanel> visual;
};

// The bands at the given frequencies, 0 dB, Q 5.
void SetBands(BandEQProcess& p, const std::vector<int32_t>& frequencies)
{
    // Empties the bank first, so the result does not depend on how many bands the process had. A
    // panel that is already open does not learn of this by itself: call SyncSliders afterwards.
    p.RemoveBands(p.GetBandCount());
    p.AddBands(int32_t(frequencies.size()));
    // The fields are in the order gain, frequency, Q. Each new band is overwritten whole, so the
    // values AddBands gave it do not matter.
    for (size_t i = 0; i < frequencies.size(); ++i)
        *p.GetBand(int32_t(i)) = {0, frequencies[i], 5.0f};
}

TEST_F(EQPanels, BandPanelControlsListsAndCount)
{
    ParametricEQProcess p;
    // Applied before the panel exists, so the row checked below can only come from the panel
    // reading the process while it opens.
    p.ApplyPreset(4);
    TestBandPanel& b = OpenBand(&p);
    // The sandbox holds no user presets, so the list is just the prompt, the eight built-in shapes
    // and the two actions at the end.
    const std::vector<std::string> entries = Entries(b);
    const std::vector<std::string> expected = {
        "Select Preset", "Band Pass",       "Band Stop/Cut",  "High Pass",      "Low Pass",     "Notch",
        "Boost",         "High Pass Shelf", "Low Pass Shelf", "Save Preset...", "Delete Preset"};
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(Row(b), 4) << "the process's preset";
    EXPECT_TRUE(Enabled(b, kEQPanelSettingsId));
    // This name also forms part of the settings path of the user presets, so the parametric and
    // graphic panels keep separate lists.
    EXPECT_EQ(std::string(b.effectName), "EqBandDispParametric");
    EXPECT_EQ(LInputUpDown::GetValue(b.view.get(), kBandPanelCountId), 20);
    ASSERT_EQ(b.sliders.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        // A slider's view is tagged 300 plus its band index. The visibility checks further down
        // find sliders by that tag.
        EXPECT_EQ(b.sliders[size_t(i)]->view->Tag(), 300 + i);
        EXPECT_TRUE(b.sliders[size_t(i)]->showQ);
    }
    char text[260];
    EXPECT_STREQ(LControl::GetText(&b, kBandPanelCountLabelId, text), "Number of Bands:");
    EXPECT_STREQ(LControl::GetText(&b, kEQPanelPresetLabelId, text), "Preset:");
    EXPECT_EQ(LControl::Find(b.view.get(), kEQPanelSettingsId)->ToolTip(),
              "Adjust frequency values of selected preset");
    EXPECT_EQ(LControl::Find(b.view.get(), kEQPanelResetId)->ToolTip(), "Set to the default values");

    // 25 typed: the bubble, nothing changed; leaving the field puts 20 back.
    LInputUpDown::SetValue(b.view.get(), kBandPanelCountId, 25);
    LCocoaTooltipImpl* tip = GetTipWindow(&b.bubbleTip);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->text(), "Please enter values from 3 to 20.");
    // The bubble hangs on the stepper beside the field, not on the field itself.
    EXPECT_EQ(b.bubbleTip.control.get(), LControl::Find(b.view.get(), kBandPanelStepperId));
    EXPECT_EQ(p.GetBandCount(), 20);
    EXPECT_EQ(Row(b), 4);
    // This command stands for leaving the field. An out-of-range count is only replaced at that
    // point, so the user can go on typing until then.
    b.OnCommand(kBandPanelCountDoneCommand, 0);
    EXPECT_EQ(LInputUpDown::GetRawValue(b.view.get(), kBandPanelCountId), 20);

    // 20 to 10: re-spaced 30 .. 15360 Hz, the first ten gains kept, the
    // preset dropped in the list and the process.
    for (int i = 0; i < 20; ++i)
        p.GetBand(i)->gain = -i;
    // The gains were written straight into the process, past the sliders; this brings the sliders
    // in line before the count changes. Each gain is different, so the check below shows that band
    // i kept its own value and not a neighbour's.
    b.SyncSliders();
    LInputUpDown::SetValue(b.view.get(), kBandPanelCountId, 10);
    ASSERT_EQ(p.GetBandCount(), 10);
    ASSERT_EQ(b.sliders.size(), 10u);
    // Ten bands are an octave apart: 30, 60, 120 and so on, with 30 x 2^9 = 15360 Hz for the last.
    int32_t f = 30;
    for (int i = 0; i < 10; ++i, f *= 2) {
        EXPECT_EQ(p.GetBand(i)->frequency, f) << i;
        EXPECT_EQ(b.sliders[size_t(i)]->frequency, f) << i;
        EXPECT_EQ(p.GetBand(i)->gain, -i) << i;
    }
    EXPECT_EQ(Row(b), 0);
    EXPECT_EQ(p.preset, 0u);
    EXPECT_FALSE(LControl::Find(b.view.get(), 300 + 9)->IsHidden());
    // Slider 10 has left the sliders list, yet its view is still found under its tag. Surplus
    // views are hidden rather than removed, so look at IsHidden and not just at whether Find
    // succeeds.
    EXPECT_TRUE(LControl::Find(b.view.get(), 300 + 10)->IsHidden());

    // Settings without a built-in preset: the box, no window.
    b.OnCommand(kEQPanelSettingsId, 0);
    EXPECT_EQ(b.noPresetBoxes, 1);
    EXPECT_FALSE(b.options.highPass.IsAlive());
    EXPECT_STREQ(kEQPanelNoPresetText, "Please select a preset first before opening the Settings window.");
    EXPECT_STREQ(kEQPanelNoPresetTitle, "Klangor Audio Editor");

    // The graphic EQ: its own list name and no Q row.
    GraphicEQProcess g;
    // The parametric panel's window goes before OpenBand replaces the object that owns it.
    band->DestroyWindow();
    TestBandPanel& gb = OpenBand(&g);
    EXPECT_EQ(std::string(gb.effectName), "EqBandDispGraphic");
    EXPECT_EQ(Row(gb), 0);
    EXPECT_FALSE(Enabled(gb, kEQPanelSettingsId));
    ASSERT_FALSE(gb.sliders.empty());
    EXPECT_FALSE(gb.sliders[0]->showQ);
}

// For each shape, stores the settings its window will read, puts bands at telling frequencies,
// chooses the shape in the list and compares the gains the process ends up with.
TEST_F(EQPanels, BuiltInShapesFromTheirSettingsWindows)
{
    struct Case
    {
        // Index of the shape in kEQBuiltInPresets, and at the same time its row in the preset
        // list.
        int k;
        // Sections belong to a settings window, not to a shape. Band Pass and Band Stop share
        // LEQBandPassDlg and are told apart by the prefix of their keys.
        const char* section;
        // Amplitudes are stored as positive numbers and applied as cuts here: BandStopAmp 30 gives
        // -30 dB inside the band.
        std::vector<std::pair<const char*, int>> values;
        // The frequencies are picked to hit the ramp, the full cut and the untouched range. High
        // pass at 1000 Hz with slope 500: 750 Hz is 250 / 500 down the ramp, so -30 of -60 dB; 400
        // Hz is past its end, so -60; 1500 Hz stays at 0. Band stop from 1000 Hz with slope 200:
        // 900 Hz is halfway, so -15 of -30.
        std::vector<std::pair<int32_t, int32_t>> bands; // Hz, dB
    } cases[] = {
        {3, "LEQHighPassDlg", {{"Frequency", 1000}, {"Slope", 500}}, {{750, -30}, {400, -60}, {1500, 0}}},
        {2,
         "LEQBandPassDlg",
         {{"BandStopFrequencyStart", 1000},
          {"BandStopFrequencyEnd", 2000},
          {"BandStopSlope", 200},
          {"BandStopAmp", 30}},
         {{900, -15}, {1500, -30}, {2500, 0}}},
        {1,
         "LEQBandPassDlg",
         {{"BandPassFrequencyStart", 1000},
          {"BandPassFrequencyEnd", 2000},
          {"BandPassSlope", 200},
          {"BandPassAmp", 30}},
         {{900, -15}, {1500, 0}, {400, -30}}},
        {5,
         "LEQNotchDlg",
         {{"FrequencyStart", 1000}, {"FrequencyEnd", 1200}},
         {{1100, -60}, {900, 0}, {1300, 0}}},
        {7,
         "LEQHighShelfDlg",
         {{"Frequency", 4000}, {"Slope", 1000}, {"Amplitude", 20}},
         {{3500, -10}, {1000, -20}, {5000, 0}}},
    };
    for (const Case& c : cases) {
        // The values must be in the store before the shape is chosen, because choosing it opens
        // the window that reads them.
        for (auto [key, v] : c.values)
            WriteSettingInt(c.section, key, v);
        ParametricEQProcess p;
        std::vector<int32_t> fs;
        for (auto [hz, db] : c.bands)
            fs.push_back(hz);
        // The frequencies are not in ascending order in every case, so a gain has to follow from
        // the band's own frequency and not from its position in the bank.
        SetBands(p, fs);
        TestBandPanel& b = OpenBand(&p);
        owner.messages.clear();
        // Choosing the shape opens its window at once, which applies its values.
        Choose(b, c.k);
        EXPECT_TRUE(b.options.For(c.k)->IsAlive()) << c.k;
        EXPECT_STREQ(b.options.For(c.k)->title,
                     (std::string(kEQBuiltInPresets[c.k].text) + " Options").c_str());
        EXPECT_TRUE(Enabled(b, kEQPanelSettingsId));
        // The settings window works through a posted message, so the loop has to run before the
        // process is read.
        Settle();
        EXPECT_EQ(p.preset, uint32_t(c.k));
        for (size_t i = 0; i < c.bands.size(); ++i)
            EXPECT_EQ(p.GetBand(int32_t(i))->gain, c.bands[i].second) << c.k << " at " << c.bands[i].first;

        // The Visual panel takes the same shape from the same windows.
        VisualEQProcess vp;
        // Opened while the band panel is still alive in the same owner. Only the preset index and
        // the button are checked here; the points have their own test.
        VisualEQPanel& v = OpenVisual(&vp);
        Choose(v, c.k);
        Settle();
        EXPECT_EQ(vp.preset, uint32_t(c.k));
        EXPECT_TRUE(Enabled(v, kEQPanelSettingsId));
        // Both windows close while p and vp still exist, as these are locals of this round, and
        // before the next round replaces the panel objects.
        visual->DestroyWindow();
        band->DestroyWindow();
    }
}

// Runs the settings windows against the Visual panel and compares the whole list of points, in
// order, with the expected curve.
TEST_F(EQPanels, VisualShapesAsPoints)
{
    struct Case
    {
        int k;
        const char* section;
        std::vector<std::pair<const char*, int>> values;
        // Two points at one frequency make a vertical edge, as in the notch at 1000 and 1200 Hz.
        // Where a ramp does not fit, it is cut off at the end of the range: high pass at 500 Hz
        // with slope 1000 has room for half its ramp, so the first point sits at -30 dB and there
        // is no -60 point.
        std::vector<LEQPoint> points;
    } cases[] = {
        {5,
         "LEQNotchDlg",
         {{"FrequencyStart", 1000}, {"FrequencyEnd", 1200}},
         {{10, 0}, {1000, 0}, {1000, -60}, {1200, -60}, {1200, 0}, {20000, 0}}},
        {3, "LEQHighPassDlg", {{"Frequency", 500}, {"Slope", 1000}}, {{10, -30}, {500, 0}, {20000, 0}}},
        {4,
         "LEQHighPassDlg",
         {{"Frequency", 4000}, {"Slope", 1000}},
         {{10, 0}, {4000, 0}, {5000, -60}, {20000, -60}}},
        {6,
         "LEQBandPassDlg",
         {{"BoostFrequencyStart", 1000}, {"BoostFrequencyEnd", 2000}, {"BoostSlope", 200}, {"BoostAmp", 12}},
         {{10, 0}, {800, 0}, {1000, 12}, {2000, 12}, {2200, 0}, {20000, 0}}},
        {8,
         "LEQHighShelfDlg",
         {{"Frequency", 4000}, {"Slope", 1000}, {"Amplitude", 20}},
         {{10, 0}, {4000, 0}, {5000, -20}, {20000, -20}}},
    };
    for (const Case& c : cases) {
        for (auto [key, v] : c.values)
            WriteSettingInt(c.section, key, v);
        VisualEQProcess p;
        VisualEQPanel& v = OpenVisual(&p);
        Choose(v, c.k);
        Settle();
        // Must stop the test on a mismatch, since the loop below indexes both lists by the
        // expected size.
        ASSERT_EQ(p.Points().size(), c.points.size()) << c.k;
        for (size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_EQ(p.Points()[i].frequency, c.points[i].frequency) << c.k << " " << i;
            EXPECT_EQ(p.Points()[i].gain, c.points[i].gain) << c.k << " " << i;
        }
        // The graph's pixel points are laid out anew along with the curve; a stale layout would
        // still hold the earlier count.
        EXPECT_EQ(v.graph.pixelPoints.count, c.points.size());
        visual->DestroyWindow();
    }
}

TEST_F(EQPanels, SliderEditsDropThePresetAndABurstNotifiesOnce)
{
    ParametricEQProcess p;
    p.ApplyPreset(3);
    TestBandPanel& b = OpenBand(&p);
    ASSERT_EQ(Row(b), 3);
    owner.messages.clear();
    // Ten edits within 300 ms: one command 10, 300 ms after the last.
    for (int i = 0; i < 10; ++i) {
        // With true the change acts like a user's edit: the gain goes to the process, the preset
        // is dropped and the delayed notice is armed.
        b.sliders[size_t(i)]->SetValue(10 + i, true);
        RunFor(20);
    }
    // Ten rounds of 20 ms come to about 200 ms, so the 300 ms delay has not run out yet.
    EXPECT_EQ(owner.Count(kEQPanelChangedCommand), 0);
    ASSERT_TRUE(fwtest::WaitFor([&] { return owner.Count(kEQPanelChangedCommand) > 0; }));
    // Waits longer than the 300 ms delay, so a second notice would have arrived by the time they
    // are counted.
    RunFor(400);
    EXPECT_EQ(owner.Count(kEQPanelChangedCommand), 1);
    EXPECT_EQ(Row(b), 0);
    EXPECT_EQ(p.preset, 0u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(p.GetBand(i)->gain, EQBandSlider::GainOfValue(10 + i)) << i;

    // Reset: every band 0 dB, the process's preset left as it is.
    p.ApplyPreset(2);
    owner.messages.clear();
    b.OnCommand(kEQPanelResetId, 0);
    for (int i = 0; i < p.GetBandCount(); ++i)
        EXPECT_EQ(p.GetBand(i)->gain, 0) << i;
    EXPECT_EQ(p.preset, 2u);
    ASSERT_TRUE(fwtest::WaitFor([&] { return owner.Count(kEQPanelChangedCommand) > 0; }));

    // The sound follows: band 5 at +12 dB lifts a sine at its centre 12 dB.
    SetBands(p, {250, 500, 1000, 2000, 4000, 8000});
    // The process now has six bands instead of twenty; without this the sliders would still
    // describe the old bank. Slider 2 is then the 1000 Hz band that the sine is measured at.
    b.SyncSliders();
    // A slider's value is a position and not a gain, so the 12 dB have to be converted first.
    b.sliders[2]->SetValue(EQBandSlider::ValueOfGain(12), true);
    EXPECT_EQ(p.GetBand(2)->gain, 12);
    EXPECT_NEAR(20 * std::log10(eqpanels::SineGain(p, 1000)), 12.0, 0.3);
}

TEST_F(EQPanels, BandUserPresetsRoundTripThroughTheStore)
{
    ParametricEQProcess p;
    SetBands(p, {100, 1000, 10000});
    *p.GetBand(1) = {-7, 1234, 2.5f};
    TestBandPanel& b = OpenBand(&p);
    // WritePresetValues takes no name: it stores under currentName, so that has to be set first.
    std::snprintf(b.currentName, sizeof b.currentName, "%s", "Mine 1");
    b.WritePresetValues();
    char section[260];
    b.MakePresetKey(section, "Mine 1");
    // The name is escaped to form the path: the space in "Mine 1" becomes %20.
    EXPECT_STREQ(section, "EffectPresets\\EqBandDispParametric\\Mine%201");
    // EQDisplay records which kind of panel wrote the preset: 0 Visual, 1 graphic, 2 parametric.
    // The default of -1 tells a missing key from a stored 0.
    EXPECT_EQ(ReadSettingInt(section, "EQDisplay", -1), 2);
    EXPECT_EQ(ReadSettingInt(section, "DB_Count", -1), 3);
    EXPECT_EQ(ReadSettingInt(section, "DB_1", 0), -7);
    EXPECT_EQ(ReadSettingInt(section, "Frequency_1", 0), 1234);
    // Q is kept as a whole number of thousandths, 2.5 as 2500, and divided again on reading.
    EXPECT_EQ(ReadSettingInt(section, "Q_1", 0), 2500);

    // Read into twenty bands: three remain, with the stored values.
    ParametricEQProcess q;
    band->DestroyWindow();
    TestBandPanel& c = OpenBand(&q);
    owner.messages.clear();
    // Reading replaces the bank, band count included, makes the name current and arms the notice
    // to the host, just as an edit would.
    c.ReadPresetValues("Mine 1");
    ASSERT_EQ(q.GetBandCount(), 3);
    EXPECT_EQ(c.sliders.size(), 3u);
    EXPECT_EQ(q.GetBand(1)->gain, -7);
    EXPECT_EQ(q.GetBand(1)->frequency, 1234);
    EXPECT_EQ(q.GetBand(1)->q, 2.5f);
    EXPECT_STREQ(c.currentName, "Mine 1");
    ASSERT_TRUE(fwtest::WaitFor([&] { return owner.Count(kEQPanelChangedCommand) > 0; }));

    // A graphic preset has no Q; one with more gains than frequencies
    // reads the shorter count.
    GraphicEQProcess g;
    band->DestroyWindow();
    TestBandPanel& d = OpenBand(&g);
    std::snprintf(d.currentName, sizeof d.currentName, "%s", "G");
    d.WritePresetValues();
    d.MakePresetKey(section, "G");
    EXPECT_EQ(ReadSettingInt(section, "EQDisplay", -1), 1);
    // Getting the default back shows that the key was never written.
    EXPECT_EQ(ReadSettingInt(section, "Q_Count", -1), -1);
    // Only the frequency count is lowered; the gains keep their larger count, so the four bands
    // come from the smaller of the two.
    WriteSettingInt(section, "Frequency_Count", 4);
    d.ReadPresetValues("G");
    EXPECT_EQ(g.GetBandCount(), 4);
}

TEST_F(EQPanels, VisualReadoutScaleResetAndPresets)
{
    VisualEQProcess p;
    VisualEQPanel& v = OpenVisual(&p);
    VisualEQGraph& gr = v.graph;
    ASSERT_GT(gr.width, 100);
    const int m = gr.painter.margin, h = gr.height;
    EXPECT_EQ(std::string(v.effectName), "EqBandDispVisual");
    EXPECT_FALSE(Enabled(v, kEQPanelSettingsId));
    EXPECT_EQ(LButton::GetState(v.view.get(), kVisualPanelLinearId), 1);
    char text[260];
    EXPECT_STREQ(LControl::GetText(&v, kVisualPanelScaleLabelId, text), "Frequency Scale:");
    EXPECT_EQ(LControl::Find(v.view.get(), kEQPanelSettingsId)->ToolTip(),
              "Adjust frequency values of selected preset");
    EXPECT_EQ(LControl::Find(v.view.get(), kEQPanelResetId)->ToolTip(), "Set to the default values");

    // The left end of the plot in linear scale, at the height of 0 dB.
    const int y0 = m + (h - 2 * m) * 20 / 80;
    v.OnMessage(kCurveMoveMessage, m, y0);
    EXPECT_STREQ(gr.caption, "10.04Hz, 100.00% ( +0dB)");
    v.OnMessage(kCurveMoveMessage, m, h - m);
    // The percentage is the amplitude ratio of the gain: 10^(-60/20) = 0.001, shown as 0.10%.
    EXPECT_STREQ(gr.caption, "10.04Hz,  0.10% (-60dB)");

    // "Log" moves the drawn points, not the process's, and arms nothing.
    p.AddPoint(500, -12);
    // The point was added behind the graph's back, so its pixel points must be computed again
    // before one is read. The new point is number 1 because 500 Hz falls between the two end
    // points.
    gr.CurveToScreen();
    const int linearX = gr.pixelPoints[1].x;
    owner.messages.clear();
    v.OnCommand(kVisualPanelLogId, 0);
    EXPECT_EQ(p.log_scale, 1);
    EXPECT_EQ(LButton::GetState(v.view.get(), kVisualPanelLogId), 1);
    EXPECT_EQ(LButton::GetState(v.view.get(), kVisualPanelLinearId), 0);
    EXPECT_NE(gr.pixelPoints[1].x, linearX);
    ASSERT_EQ(p.Points().size(), 3u);
    EXPECT_EQ(p.Points()[1].frequency, 500.0f);
    EXPECT_EQ(p.Points()[1].gain, -12.0f);
    // The scale changes only how the curve is drawn, so no notice is pending for the host.
    EXPECT_FALSE(v.HasTimer(kEQPanelNotifyTimer));

    // A secondary press on the end points deletes neither.
    for (uint64_t i : {uint64_t(0), uint64_t(2)}) {
        // Copied rather than referenced, because a click may change the array it comes from.
        // Indices 0 and 2 are the ends at 10 and 20000 Hz, which the curve has to keep.
        const KRPixelPoint at = gr.pixelPoints[i];
        gr.OnRButtonDown(at.x, at.y);
        gr.OnRButtonUp(at.x, at.y);
    }
    EXPECT_EQ(p.Points().size(), 3u);
    // The inner one goes.
    const KRPixelPoint inner = gr.pixelPoints[1];
    gr.OnRButtonDown(inner.x, inner.y);
    gr.OnRButtonUp(inner.x, inner.y);
    // Runs what the click may have queued before the points are counted.
    DispatchPendingEvents();
    EXPECT_EQ(p.Points().size(), 2u);

    // Reset: the two 0 dB points, the preset index kept, the host told.
    p.AddPoint(500, 6);
    p.ApplyPreset(5);
    owner.messages.clear();
    v.OnCommand(kEQPanelResetId, 0);
    ASSERT_EQ(p.Points().size(), 2u);
    EXPECT_EQ(p.Points()[0].frequency, 10.0f);
    EXPECT_EQ(p.Points()[1].frequency, 20000.0f);
    EXPECT_EQ(p.Points()[1].gain, 0.0f);
    EXPECT_EQ(p.preset, 5u);
    ASSERT_TRUE(fwtest::WaitFor([&] { return owner.Count(kEQPanelChangedCommand) > 0; }));

    // User presets: points as text with eight decimals, read up to the
    // shorter list.
    p.AddPoint(1234.5f, -3.25f);
    std::snprintf(v.currentName, sizeof v.currentName, "%s", "Curve");
    v.WritePresetValues();
    char section[260];
    v.MakePresetKey(section, "Curve");
    EXPECT_EQ(ReadSettingInt(section, "EQDisplay", -1), 0);
    EXPECT_EQ(ReadSettingInt(section, "PointsX_Count", -1), 3);
    ReadSettingString(kSettingsCurrentUser, section, "PointsX_1", "", text);
    EXPECT_STREQ(text, "1234.50000000");
    ReadSettingString(kSettingsCurrentUser, section, "PointsY_1", "", text);
    EXPECT_STREQ(text, "-3.25000000");
    WriteSettingInt(section, "PointsX_Count", 3);
    // Two more gains are stored to match the larger count, so the lists differ in length but
    // neither has a gap. Reading must stop after three points.
    WriteSettingInt(section, "PointsY_Count", 5);
    WriteSettingString(kSettingsCurrentUser, section, "PointsY_3", "1");
    WriteSettingString(kSettingsCurrentUser, section, "PointsY_4", "2");
    VisualEQProcess q;
    visual->DestroyWindow();
    VisualEQPanel& w = OpenVisual(&q);
    w.ReadPresetValues("Curve");
    ASSERT_EQ(q.Points().size(), 3u);
    EXPECT_EQ(q.Points()[1].frequency, 1234.5f);
    EXPECT_EQ(q.Points()[1].gain, -3.25f);
}

} // namespace
