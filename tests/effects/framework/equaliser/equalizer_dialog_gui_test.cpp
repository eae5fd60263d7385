// Under X (xvfb-run): the Equalizer dialog as a GTK window at its launcher's
// 150 x 35 dialog units, photographed into the build folder and driven with
// real pointer events (X test extension):
// - on the Graphic tab a press low on one band's track cuts that band, and a
//   real click on "Apply" hands the caller a curve whose filter, measured on
//   a sine at the band's centre, cuts it as the Gaussian band rule says;
// - on the Visual tab with the High Pass shape, real clicks on "Set Flat" and
//   then "Cancel" leave the caller's curve and "EQPoints" as they were;
// - "Settings..." clicked for real opens the High Pass options over the
//   dialog; a corner typed there moves the curve while the options are open,
//   and their OK keeps it and remembers the preset.

#include "effects/framework/equaliser/equalizer_dialog.h"

#include "core/settings/settings_store.h"
#include "tests/effects/framework/dialogs/effect_dialog_gui_helper.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

// The dB the Part's band rule gives at hz: the sum over the bands of
// g e^(-x^2 / W), x = hz - c, W = (c / Q)^2 / (4 ln 2).
double BandRuleDb(const LEQCurve& c, double hz)
{
    double db = 0;
    for (int32_t i = 0; i < c.BandCount; ++i) {
        const double width = double(c.Bands[i].centre) / double(c.Bands[i].q);
        const double W = width * width / (4 * std::log(2.0));
        const double x = hz - c.Bands[i].centre;
        db += c.Bands[i].gain * std::exp(-x * x / W);
    }
    return db;
}

// The level (dB against 0.5) of hz in what the curve's filter makes of a
// 0.5 sine at hz, from one DFT bin past the filter's start-up.
double MeasuredDb(const LEQCurve& curve, double hz)
{
    const int32_t rate = 44100;
    std::vector<float> s(32768);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = float(0.5 * std::sin(2 * M_PI * hz * double(i) / rate));
    LSoundSource in(new TestBufferSource(rate, 1, s, 1.0f)), out;
    MakeEqualizerStream(out, in, curve);
    std::vector<float> y(s.size());
    out->Read(y.data(), LSoundTime(y.size()));
    double re = 0, im = 0;
    for (size_t i = 8192; i < 8192 + 16384; ++i) {
        const double w = 2 * M_PI * hz * double(i) / rate;
        re += y[i] * std::cos(w);
        im += y[i] * std::sin(w);
    }
    return 20 * std::log10(2 * std::hypot(re, im) / 16384.0 / 0.5);
}

class EqualizerDialogGui : public fwtest::EffectDialogGui
{
protected:
    EqualizerDialogGui() : EffectDialogGui("eqdialog-gui") {}
    void SetUp() override
    {
        EffectDialogGui::SetUp();
        // The launcher's 150 units are wider than the fixture's screen.
        platform::headless::SetScreens({1920, 1080}, 1.0);
    }
    EqualizerDialog* Dialog() { return static_cast<EqualizerDialog*>(dialog.get()); }

    LEQCurve stored;
};

TEST_F(EqualizerDialogGui, ARealBandCutAppliedThroughApply)
{
    WriteSettingInt("Settings", "EQDisplay", 1);
    WriteSettingInt("GraphicEQ", "NumSliders", 10);
    Show(std::make_unique<EqualizerDialog>(fwtest::Sine330(), fwtest::Sine330(), nullptr, &stored),
         kEqualizerDialogWidthUnits, kEqualizerDialogHeightUnits, "equalizer_dialog_gui_graphic.png");
    ASSERT_FALSE(HasFatalFailure());
    EqualizerDialog* d = Dialog();
    EXPECT_EQ(d->nsWindow->Title(), "Equalizer");
    ASSERT_EQ(d->panel.graphicBank.count, 10);

    // Band 4, pressed three quarters down its track.
    EQBandSlider* s = d->panel.graphicBank.sliders[4].get();
    ASSERT_TRUE(xtest::Await([&] { return s->trackLength > 0; })) << "painted";
    GtkWidget* band = platform::gtk::ControlWidget(s->view.get());
    ASSERT_NE(band, nullptr);
    int bx = 0, by = 0;
    ASSERT_TRUE(xtest::WidgetOrigin(band, &bx, &by));
    input.MoveTo(bx + s->width / 2, by + s->TrackTop() + s->trackLength * 3 / 4);
    input.Button(1, true);
    ASSERT_TRUE(xtest::Await([&] { return s->Gain() < -20; }));
    input.Button(1, false);
    ASSERT_TRUE(xtest::Await([&] { return d->panel.curve.Bands[4].gain == s->Gain(); }));
    ASSERT_TRUE(Redrawn());
    ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("equalizer_dialog_gui_cut.png").c_str()));
    EXPECT_EQ(d->SelectedPreset(), 0);

    const int32_t gain = s->Gain(), centre = s->frequency;
    ASSERT_TRUE(ClickControl(
        kCmdOK, [&] { return stored.BandCount == 10; }, "OK"));
    EXPECT_EQ(stored.BandMode, 1);
    EXPECT_EQ(stored.Bands[4].gain, gain);
    EXPECT_EQ(stored.Bands[4].centre, centre);
    EXPECT_EQ(ReadSettingInt("GraphicEQ", "Slider4Position", 0), gain);
    EXPECT_EQ(ReadSettingInt("StoredValues", "EQPreset", -1), 0);

    // The band's centre is cut by its gain, an octave above by the rule's share of it.
    for (double hz : {double(centre), 2.0 * centre}) {
        const double want = BandRuleDb(stored, hz);
        EXPECT_NEAR(MeasuredDb(stored, hz), want, 1.5) << hz << " Hz";
    }
    EXPECT_LT(MeasuredDb(stored, centre), -20.0);
}

TEST_F(EqualizerDialogGui, SetFlatThenCancelLeavesTheCallersCurve)
{
    stored.PointCount = 3;
    stored.Points[0] = {10, 0};
    stored.Points[1] = {700, -9};
    stored.Points[2] = {20000, 0};
    stored.LogFrequencyScale = 1;
    WriteSettingInt("Settings", "EQDisplay", 0);
    WriteSettingInt("StoredValues", "EQPreset", 3);
    Show(std::make_unique<EqualizerDialog>(fwtest::Sine330(), fwtest::Sine330(), nullptr, &stored),
         kEqualizerDialogWidthUnits, kEqualizerDialogHeightUnits, "equalizer_dialog_gui_highpass.png");
    ASSERT_FALSE(HasFatalFailure());
    EqualizerDialog* d = Dialog();
    ASSERT_EQ(d->panel.curve.PointCount, 4u) << "the High Pass shape";
    EXPECT_TRUE(Enabled(kEQSettingsButtonId));

    ASSERT_TRUE(ClickControl(
        kEQSetFlatButtonId, [&] { return d->panel.curve.PointCount == 2; }, "clicking EQSet Flat Button"));
    EXPECT_EQ(d->SelectedPreset(), 0);
    EXPECT_FALSE(Enabled(kEQSettingsButtonId));
    ASSERT_TRUE(Redrawn());
    platform::gtk::Sync();
    ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("equalizer_dialog_gui_flat.png").c_str()));

    ASSERT_TRUE(ClickControl(
        kCmdCancel, [&] { return !d->IsAlive(); }, "Cancel"));
    EXPECT_EQ(stored.PointCount, 3u);
    EXPECT_EQ(stored.Points[1].frequency, 700.0f);
    EXPECT_EQ(stored.Points[1].gain, -9.0f);
    EXPECT_EQ(ReadSettingInt("EQPoints", "NumPoints", 0), 3);
    EXPECT_EQ(ReadSettingInt("EQPoints", "Point1Freq", 0), 700);
    EXPECT_EQ(ReadSettingInt("EQPoints", "Point1Amp", 0), -9);
}

TEST_F(EqualizerDialogGui, TheShapesOptionsMoveTheCurveLive)
{
    WriteSettingInt("Settings", "EQDisplay", 0);
    WriteSettingInt("StoredValues", "EQPreset", 3);
    Show(std::make_unique<EqualizerDialog>(fwtest::Sine330(), fwtest::Sine330(), nullptr, &stored),
         kEqualizerDialogWidthUnits, kEqualizerDialogHeightUnits, "equalizer_dialog_gui_before_options.png");
    ASSERT_FALSE(HasFatalFailure());
    EqualizerDialog* d = Dialog();
    ASSERT_EQ(d->panel.curve.PointCount, 4u);
    ASSERT_EQ(d->panel.curve.Points[2].frequency, 4000.0f);
    d->rememberedPreset = 0;

    // Runs inside the options' modal loop.
    bool typed = false, followed = false, shot = false;
    EQPresetOptionsDialog& o = d->options.pass;
    auto timer = platform::RunLoop::AddTimer(300, [&] {
        auto mapped = [&] {
            platform::gtk::Sync();
            GtkWidget* mirror =
                o.IsAlive() && o.nsWindow ? platform::gtk::WindowWidget(o.nsWindow.get()) : nullptr;
            return mirror && gtk_widget_get_mapped(mirror);
        };
        if (!xtest::Await(mapped)) {
            if (o.IsAlive())
                o.OnCommand(kCmdCancel, 0); // never leave the test in the modal loop
            return;
        }
        // The corner input (103); its text field has the input's id plus one.
        GtkWidget* field = platform::gtk::ControlWidget(LControl::Find(o.view.get(), 104));
        if (!field || !xtest::ClickWidget(
                          input, field, 0.3, [&] { return xtest::FocusWithin(field); },
                          "clicking into the corner field")) {
            o.OnCommand(kCmdCancel, 0);
            return;
        }
        input.Tap(XK_a, true);
        input.Type("8000");
        input.Tap(XK_Tab);
        typed = true;
        followed = xtest::Await([&] { return d->panel.curve.Points[2].frequency == 8000.0f; });
        platform::gtk::Sync();
        shot = platform::gtk::SaveScreenshot(testfonts::SnapshotPath("equalizer_dialog_gui_options.png").c_str());
        GtkWidget* ok = platform::gtk::ControlWidget(LControl::Find(o.view.get(), kCmdOK));
        if (!xtest::ClickWidget(
                input, ok, 0.5, [&] { return !o.IsAlive(); }, "OK in the options") &&
            o.IsAlive())
            o.OnCommand(kCmdCancel, 0);
    });
    ASSERT_TRUE(ClickControl(
        kEQSettingsButtonId, [&] { return typed && !o.IsAlive(); },
        "Settings opening the options and OK closing them"));
    platform::RunLoop::Cancel(timer);
    EXPECT_TRUE(followed) << "the curve followed the typed corner while the options were open";
    EXPECT_TRUE(shot);
    EXPECT_EQ(ReadSettingInt("High Pass", "Freq", 0), 8000);
    ASSERT_TRUE(xtest::Await([&] { return d->rememberedPreset == 3; }));
    EXPECT_EQ(d->panel.curve.Points[2].frequency, 8000.0f);
    EXPECT_EQ(d->panel.curve.Points[1].frequency, 7000.0f);
    EXPECT_EQ(d->SelectedPreset(), 3);
}

} // namespace
