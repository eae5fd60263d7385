// The built-in equaliser shapes in a temporary settings store: the Visual
// points of every preset from stored and missing keys, the bank shapes on
// the Graphic tab, the option dialogs' launcher, their base's messages and
// timer, and their four layouts.

#include "effects/framework/equaliser/eq_presets.h"

#include "core/settings/settings_store.h"
#include "effects/framework/equaliser/eq_editor_panel.h"
#include "platform/runloop/run_loop.h"
#include "tests/effects/framework/equaliser/eq_panel_helper.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Points = std::vector<std::pair<float, float>>;

// Adds two shorthands to the shared panel fixture, which supplies the window, the stored curve,
// the panel and the message listener used below.
class Presets : public EQPanelTest
{
protected:
    Points Shape(int k)
    {
        // Six is the largest number of points a shape has. The arrays start out unset, so only the
        // first n entries, as returned, may be read.
        float f[6], d[6];
        const int n = MakeBuiltInPresetPoints(k, f, d);
        Points out;
        for (int i = 0; i < n; ++i)
            out.push_back({f[i], d[i]});
        return out;
    }
    // The sections used here are those of the table's section column, such as "Boost", one per
    // shape.
    void Put(const char* section, const char* key, int v) { WriteSettingInt(section, key, v); }
};

TEST_F(Presets, TableTextsAndSections)
{
    EXPECT_STREQ(kEQBuiltInPresets[0].text, "Select Preset");
    EXPECT_EQ(kEQBuiltInPresets[0].section, nullptr);
    EXPECT_STREQ(kEQBuiltInPresets[2].text, "Band Stop/Cut");
    // The text shown and the section stored under differ in their spaces. Making them match would
    // cut the shape off from its stored settings.
    EXPECT_STREQ(kEQBuiltInPresets[2].section, "Band Stop / Cut");
    EXPECT_STREQ(kEQBuiltInPresets[8].section, "Low Pass Shelf");
    EXPECT_TRUE(Shape(0).empty());
    // Valid shapes are 1 to 8; the prompt at 0 and the index past the end both give no points.
    EXPECT_TRUE(Shape(9).empty());
}

TEST_F(Presets, VisualShapes)
{
    // Nothing stored: the keys' own defaults.
    EXPECT_EQ(Shape(1), (Points{{10, -50}, {7000, -50}, {8000, 0}, {12000, 0}, {13000, -50}, {20000, -50}}));
    // By default the band is 8000 to 12000 Hz with a 1000 Hz slope. The slopes lie outside the
    // band, so the curve bends at 8000 - 1000 = 7000 and 12000 + 1000 = 13000 Hz.
    EXPECT_EQ(Shape(2), (Points{{10, 0}, {7000, 0}, {8000, -50}, {12000, -50}, {13000, 0}, {20000, 0}}));
    EXPECT_EQ(Shape(3), (Points{{10, -60}, {3000, -60}, {4000, 0}, {20000, 0}}));
    EXPECT_EQ(Shape(4), (Points{{10, 0}, {4000, 0}, {5000, -60}, {20000, -60}}));
    // A notch has no slope: each edge is a pair of points at the same frequency.
    EXPECT_EQ(Shape(5), (Points{{10, 0}, {8000, 0}, {8000, -60}, {12000, -60}, {12000, 0}, {20000, 0}}));
    EXPECT_EQ(Shape(6), (Points{{10, 0}, {7000, 0}, {8000, 20}, {12000, 20}, {13000, 0}, {20000, 0}}));
    EXPECT_EQ(Shape(7), (Points{{10, -50}, {3000, -50}, {4000, 0}, {20000, 0}}));
    EXPECT_EQ(Shape(8), (Points{{10, 0}, {4000, 0}, {5000, -50}, {20000, -50}}));

    Put("Boost", "Amp", 30); // held at +20
    EXPECT_EQ(Shape(6)[2], (std::pair<float, float>{8000, 20}));
    Put("Notch", "StartFreq", 5000);
    Put("Notch", "EndFreq", 5000);
    // Equal start and end would leave a notch of no width, so the end is moved up by 1 Hz, to
    // 5001.
    EXPECT_EQ(Shape(5), (Points{{10, 0}, {5000, 0}, {5000, -60}, {5001, -60}, {5001, 0}, {20000, 0}}));
    Put("Band Stop / Cut", "EndFreq", 19900);
    Put("Band Stop / Cut", "Slope", 1000);
    // Only 20000 - 19900 = 100 Hz are left above the band, so the slope of 1000 shrinks to 100,
    // and on both sides: the lower ramp starts at 8000 - 100 = 7900.
    EXPECT_EQ(Shape(2), (Points{{10, 0}, {7900, 0}, {8000, -50}, {19900, -50}, {20000, 0}, {20000, 0}}));
    Put("High Pass", "Freq", 500);
    Put("High Pass", "Slope", 1000);
    // The ramp would need 1000 Hz below the cutoff but has 500, so the curve begins partway down
    // it, at 500 / 1000 x -60 = -30 dB, and the point at the ramp's foot is dropped.
    EXPECT_EQ(Shape(3), (Points{{10, -30}, {500, 0}, {20000, 0}}));
    Put("Low Pass", "Freq", 19500);
    // The same at the upper end: 500 of the 1000 Hz fit below 20000, which leaves the last point
    // at -30 dB.
    EXPECT_EQ(Shape(4), (Points{{10, 0}, {19500, 0}, {20000, -30}}));
    Put("Low Pass Shelf", "Freq", 19500);
    // A shelf is cut off differently from a pass shape: the ramp's end is held at 20000 Hz and
    // keeps the full -50 dB, so there are still four points, the last two equal.
    EXPECT_EQ(Shape(8), (Points{{10, 0}, {19500, 0}, {20000, -50}, {20000, -50}}));
    Put("High Pass Shelf", "Freq", 400);
    Put("High Pass Shelf", "Amp", 70);
    EXPECT_EQ(Shape(7), (Points{{10, -60}, {0, -60}, {400, 0}, {20000, 0}}));
}

TEST_F(Presets, AppliedToTheVisualCurveAndTheGraphicBank)
{
    // A flat curve of two points, so the six found later can only come from the preset.
    stored.PointCount = 2;
    stored.Points[0] = {10, 0};
    stored.Points[1] = {20000, 0};
    panel = std::make_unique<EQEditorPanel>(&stored, 0);
    panel->CreateAtPlaceholder(&win, 555);
    // The graph needs a size before points can be placed on it in pixels.
    panel->SetRect(0, 0, 640, 440);

    ApplyBuiltInPreset(*panel, 1);
    ASSERT_EQ(panel->curve.PointCount, 6u);
    EXPECT_EQ(panel->curve.Points[1].frequency, 7000.0f);
    EXPECT_EQ(panel->curve.Points[1].gain, -50.0f);
    EXPECT_EQ(ReadSettingInt("EQPoints", "NumPoints", -1), 6); // stored after a Visual shape
    // Points are numbered from 0 in the store, so this is the fifth one, where the upper ramp
    // ends.
    EXPECT_EQ(ReadSettingInt("EQPoints", "Point4Freq", -1), 13000);
    int32_t x = 0, y = 0;
    // The expected pixel is worked out from the graph's present size, so screen points left over
    // from the old curve would not match.
    CurveToScreen(7000, -50, true, uint16_t(panel->graph.width), uint16_t(panel->graph.height),
                  panel->graph.plotMargin, &x, &y);
    EXPECT_EQ(panel->curve.ScreenPoints[1].x, x) << "laid out again";

    ApplyBuiltInPreset(*panel, 0); // "Select Preset": nothing
    EXPECT_EQ(panel->curve.PointCount, 6u);

    // Graphic tab, High Pass at 4000 Hz with a 1000 Hz slope.
    panel->SetTab(1);
    Put("High Pass", "Freq", 4000);
    Put("High Pass", "Slope", 1000);
    ApplyBuiltInPreset(*panel, 3);
    EXPECT_EQ(panel->curve.PointCount, 6u) << "points untouched";
    for (auto& s : panel->graphicBank.sliders) {
        const int32_t F = s->frequency;
        // Traced for 3090 Hz: (4000 - 3090) / 1000 = 0.91, times -60 is -54.6, cut to -54. The
        // slider then holds (-54 + 60) x -1.25 + 100.5 = 93. Values run downwards: +20 dB is 0 and
        // -60 dB is 100.
        const int32_t want = F > 4000 ? 0 : int32_t(std::min((4000 - F) / 1000.0f, 1.0f) * -60.0f);
        EXPECT_EQ(s->value, int32_t(float(want + 60) * -1.25f + 100.5f)) << F;
        if (F == 3090) {
            EXPECT_EQ(s->Gain(), -54);
        }
    }
    // Band Pass on the bank: -50 outside, ramps, 0 inside.
    ApplyBuiltInPreset(*panel, 1);
    for (auto& s : panel->graphicBank.sliders) {
        const int32_t F = s->frequency;
        // Bands on the two ramps are passed over here; the next test covers ramps with exact
        // numbers.
        if (F < 7000 || F > 13000) {
            EXPECT_EQ(s->Gain(), -50) << F;
        }
        if (F > 8000 && F <= 12000) {
            EXPECT_EQ(s->Gain(), 0) << F;
        }
    }
}

// Needs no fixture, as the shape functions get their numbers as arguments and work on the bank's
// sliders alone.
TEST(PresetBankShapes, RampsTruncateTowardZero)
{
    // Through the functions on a bank of chosen frequencies.
    EQSliderPanel bank("GraphicEQNumSliders", 9140, false);
    // Picked to land outside the band, halfway up the lower ramp, on an edge, inside, then a
    // quarter, half and all the way down the upper ramp, and beyond it.
    const int32_t freqs[] = {100, 7500, 8000, 10000, 12250, 12500, 13000, 15000};
    for (int32_t f : freqs)
        bank.sliders.emplace_back(new EQBandSlider(0, f, 10));
    // Each slider holds the value of its gain d: trunc((d + 60) x -1.25 + 100.5).
    auto gains = [&] {
        std::vector<int32_t> g;
        for (auto& s : bank.sliders)
            g.push_back(s->value);
        return g;
    };
    auto values = [](std::vector<int32_t> d) {
        for (int32_t& v : d)
            v = int32_t(float(v + 60) * -1.25f + 100.5f);
        return d;
    };
    // 12250 Hz is 250 / 1000 down the upper ramp: -12.5 becomes -12. In the stop shape that
    // follows, the same band gets -37.5 and becomes -37; rounding down would give -13 and -38.
    ApplyBandPresetToSliders(bank, true, 8000, 12000, -50, 1000);
    EXPECT_EQ(gains(), values({-50, -25, 0, 0, -12, -25, -50, -50}));
    ApplyBandPresetToSliders(bank, false, 8000, 12000, -50, 1000);
    EXPECT_EQ(gains(), values({0, -25, -50, -50, -37, -25, 0, 0}));
    ApplyBandPresetToSliders(bank, false, 8000, 12000, -60, 0); // a notch: no ramps
    EXPECT_EQ(gains(), values({0, 0, -60, -60, 0, 0, 0, 0}));
    // Without a slope the cut starts at the cutoff itself: the band at exactly 10000 Hz already
    // gets -60.
    ApplyPassPresetToSliders(bank, false, 10000, 0);
    EXPECT_EQ(gains(), values({0, 0, 0, -60, -60, -60, -60, -60}));
    // With a slope the cutoff stays at 0 dB and the cut grows from there: 12250 Hz gets 2250 /
    // 5000 x -40 = -18, and 15000 Hz the full -40.
    ApplyShelfPresetToSliders(bank, false, 10000, -40, 5000);
    EXPECT_EQ(gains(), values({0, 0, 0, 0, -18, -20, -24, -40}));
    ApplyShelfPresetToSliders(bank, true, 10000, -40, 5000);
    EXPECT_EQ(gains(), values({-40, -20, -16, 0, 0, 0, 0, 0}));
}

// Counts the calls to ApplyValues instead of changing an equaliser, so the base's messages and
// timer can be tested alone.
struct RecordingOptions : EQBandOptionsDialog
{
    void ApplyValues() override { ++applied; }
    int applied = 0;
};

TEST_F(Presets, LauncherAndTheOptionDialogsBase)
{
    EQPresetOptionDialogs dialogs;
    LEQCurve curve, backup;
    // The count of 5 serves as a marker: finding it in backup proves that the curve was copied.
    curve.PointCount = 5;
    EXPECT_EQ(PreparePresetOptions(dialogs, 0, 0, curve, backup, win.view.get()), nullptr);
    EXPECT_EQ(PreparePresetOptions(dialogs, 9, 0, curve, backup, win.view.get()), nullptr);
    // An index without a shape returns before the copy, so an earlier backup is kept.
    EXPECT_EQ(backup.PointCount, 0u);
    struct Case
    {
        int k;
        EQPresetOptionsDialog* dialog;
        const char* title;
        // A rate of 0 means unknown and falls back to 44100; other rates are taken over as they
        // are.
        double rate;
        int32_t shown;
    } cases[] = {
        {1, &dialogs.band, "Band Pass Options", 0, 44100},
        {6, &dialogs.band, "Boost Options", 48000, 48000},
        {5, &dialogs.notch, "Notch Options", 22050, 22050},
        {4, &dialogs.pass, "Low Pass Options", 0, 44100},
        {7, &dialogs.shelf, "High Pass Shelf Options", 0, 44100},
    };
    for (const Case& c : cases) {
        // Cleared in each round, as the count left by the round before would otherwise pass the
        // check.
        backup.PointCount = 0;
        EQPresetOptionsDialog* d = PreparePresetOptions(dialogs, c.k, c.rate, curve, backup, win.view.get());
        EXPECT_EQ(d, c.dialog);
        EXPECT_STREQ(d->title, c.title);
        EXPECT_STREQ(d->section, kEQBuiltInPresets[c.k].section);
        EXPECT_EQ(d->sampleRate, c.shown);
        EXPECT_EQ(backup.PointCount, 5u) << "the curve copied first";
    }
    // One dialog serves several shapes and keeps the index it was last prepared for. The cases
    // after Boost use other dialogs, so 6 remains.
    EXPECT_EQ(dialogs.band.presetIndex, 6);

    // Cancel posts 1536, then 69; timer 1 applies the values.
    RecordingOptions o;
    // The owner is set by hand because no window is opened for this dialog; its messages go to
    // this view, where the listener records them.
    o.ownerView = win.view.get();
    EXPECT_TRUE(o.CanClose());
    // The messages are posted, not sent, so nothing is recorded until the loop has run them.
    while (platform::RunLoop::PendingPosts() > 0)
        platform::RunLoop::Step(false);
    EXPECT_EQ(listener.messages, (std::vector<int32_t>{1536, 69}));
    listener.messages.clear();
    o.ResetDefaults();
    while (platform::RunLoop::PendingPosts() > 0)
        platform::RunLoop::Step(false);
    EXPECT_EQ(listener.messages, (std::vector<int32_t>{69}));
    o.SetTimer(EQPresetOptionsDialog::kApplyTimer, 10);
    const auto start = std::chrono::steady_clock::now();
    // The two-second limit ends the wait if the timer does not fire, and the check below then
    // fails.
    while (o.applied == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(2))
        platform::RunLoop::Step(true);
    EXPECT_EQ(o.applied, 1);
}

// Builds each recorded layout into a bare window and compares positions and widths; control
// heights are not looked at.
TEST_F(Presets, OptionDialogLayouts)
{
    struct Control
    {
        int32_t id;
        int x, y, w;
    };
    struct Case
    {
        EQPresetOptionsDialog* dialog;
        int width, height;
        std::vector<Control> controls;
    };
    EQPresetOptionDialogs d;
    // Each right-hand control ends 18 pixels short of the dialog's width, matching the left
    // margin: 360 + 342 = 702 = 720 - 18. The separator spans the same range, so a change of width
    // moves both.
    const Case cases[] = {
        {&d.band,
         720,
         195,
         {{103, 18, 16, 334},
          {101, 360, 14, 342},
          {106, 18, 48, 334},
          {104, 360, 46, 342},
          {109, 18, 80, 334},
          {107, 360, 78, 342},
          {112, 18, 112, 334},
          {110, 360, 110, 342},
          {kDialogSeparatorId, 18, 142, 684}}},
        {&d.notch,
         560,
         155,
         {{103, 18, 16, 254},
          {101, 280, 14, 262},
          {106, 18, 48, 254},
          {104, 280, 46, 262},
          {kDialogSeparatorId, 18, 102, 524}}},
        {&d.pass,
         680,
         147,
         {{105, 18, 16, 314},
          {103, 340, 14, 322},
          {109, 18, 48, 314},
          {107, 340, 46, 322},
          {kDialogSeparatorId, 18, 94, 644}}},
        {&d.shelf,
         560,
         179,
         {{103, 18, 16, 254},
          {101, 280, 14, 262},
          {106, 18, 48, 254},
          {104, 280, 46, 262},
          {109, 18, 80, 254},
          {107, 280, 78, 262},
          {kDialogSeparatorId, 18, 126, 524}}},
    };
    for (const Case& c : cases) {
        const LDialogGenData r = c.dialog->Record();
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.height, c.height);
        // A new window for each dialog, because the dialogs reuse ids such as 103 and a shared
        // window would make the lookup ambiguous. It is larger than the biggest layout, 720 x 195.
        RecordingWindow host;
        host.Open({100, 100, 800, 300});
        r.build(&host, 0, 0, false);
        for (const Control& k : c.controls) {
            platform::View* v = LControl::Find(host.view.get(), k.id);
            // Stops before the position of a missing control is asked for, and names its id.
            ASSERT_NE(v, nullptr) << k.id;
            int x = 0, y = 0, w = 0, h = 0;
            GetControlRect(&host, k.id, &x, &y, &w, &h);
            EXPECT_EQ(x, k.x) << c.width << " id " << k.id;
            EXPECT_EQ(y, k.y) << c.width << " id " << k.id;
            EXPECT_EQ(w, k.w) << c.width << " id " << k.id;
        }
        EXPECT_EQ(LControl::Find(host.view.get(), kCmdOK), nullptr) << "buttons only with the flag";
        host.DestroyWindow();
    }
}

} // namespace
