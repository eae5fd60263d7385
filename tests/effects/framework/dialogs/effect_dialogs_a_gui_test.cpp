// Under X (xvfb-run), each dialog as a GTK window at the size its launcher or
// command gives, photographed into the build folder:
// - Normalize: choosing the loudness method measures the audio in a
//   "Finding Peak" window over the shown dialog and the dB edit follows; the
//   preview strip's buttons show their pictures, not "?";
// - Noise Gate: 6000 typed into the hold field stores 5000 on OK;
// - Envelope: the selection's waveform under the curve, and a real click in
//   the editor adds a point that OK hands to the fade effect;
// - Multiband Compressor (536 x 637): a real click on "Relative" changes only
//   the threshold type;
// - Stereo Pan: a real click that adds a point to "Pan Everything Right" turns
//   the row back to "Select Preset".

#include "effects/framework/base/effect_dialog.h"
#include "effects/framework/dialogs/envelope_dialog.h"
#include "effects/framework/dialogs/multiband_compressor_dialog.h"
#include "effects/framework/dialogs/noise_gate_dialog.h"
#include "effects/framework/dialogs/normalize_dialog.h"
#include "effects/framework/dialogs/stereo_pan_dialog.h"

#include "platform/graphics/image.h"
#include "platform/graphics/raster.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/audio/stream/test_sources.h"
#include "tests/effects/framework/dialogs/effect_dialog_gui_helper.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/paint/meters/db_edit.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Drives effect dialogs as real windows on an X server and checks both what they draw and what
// they write back through the pointers each test hands them. Show opens a dialog in character
// units, waits until it is mapped and drawn, and photographs it. Presets, commands and OK then go
// straight to the dialog, while clicks and keys pass through the X server. Effects of that input
// arrive later, so tests poll for them with Await before reading a value. The two curve tests
// point XDG_DATA_HOME at an empty temporary folder before the dialog opens.
class EffectDialogsGui : public fwtest::EffectDialogGui
{
protected:
    // The base keeps this pointer and not a copy, so the name must outlive the fixture, as a
    // literal does.
    EffectDialogsGui() : EffectDialogGui("effdlga-gui") {}
};

TEST_F(EffectDialogsGui, NormalizeShowsItsRowsAndFollowsTheMethod)
{
    NormalizeSettings settings;
    settings.target = 0.5f;
    Show(std::make_unique<NormalizeDialog>(fwtest::Sine330(), fwtest::Sine330(), nullptr, &settings), 71, 19,
         "normalize_dialog_gui.png");
    // A failed ASSERT inside Show only returns from Show, so the test has to stop itself here.
    // Without this check the cast below could work on a dialog that never got a window.
    ASSERT_FALSE(HasFatalFailure());
    auto* d = static_cast<NormalizeDialog*>(dialog.get());
    EXPECT_EQ(d->nsWindow->Title(), "Normalize");
    // A target of 0.5 is 20 x log10(0.5) = -6.02 dB, shown as -6.
    EXPECT_EQ(d->DbShown(), -6);
    EXPECT_EQ(d->measurements, 1);
    EXPECT_EQ(LTrackBar::GetValue(d->level.view.get(), kSliderPanelSlider), 49);
    // The pull-down reports a new row with its selection command.
    LPullDownList::SetSelectedIndex(d->view.get(), kNormalizeMethodComboId, 4);
    SendCommandToView(d->view.get(), kNormalizeMethodChangedCommand);
    // Opening the dialog made the first measurement and the new method must cause exactly one
    // more. The values below are read only after it, since they depend on the measured level.
    ASSERT_TRUE(xtest::Await([&] { return d->measurements == 2; }));
    EXPECT_DOUBLE_EQ(d->level.dmax, kNormalizeLoudnessMaximum);
    // Half of the level is 6.02 dB less, so -23 becomes -29.
    EXPECT_EQ(d->DbShown(), -29) << "50 % of -23 dB";
    // (50 - 1) / (1412.5 - 1) is 0.0347, which the slider shows as 3 percent.
    EXPECT_EQ(LTrackBar::GetValue(d->level.view.get(), kSliderPanelSlider), 3)
        << "the slider shows 50 as a share of 1 .. 1412.5";
    platform::gtk::Sync();
    ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("normalize_dialog_gui_ebu.png").c_str()));
}

// Pixels of a control on the screen photograph that pass the test.
template <typename Pass>
int CountPixels(const platform::Raster& shot, GtkWidget* widget, Pass pass)
{
    // The widget's place on the screen is used directly as a place in the photograph, so this
    // relies on one photograph pixel for each screen pixel, as the scale of 1.0 set by the fixture
    // gives.
    int x0 = 0, y0 = 0, n = 0;
    // A widget without a place on screen gives -1, which fails a "more than" check just as too few
    // pixels do.
    if (!xtest::WidgetOrigin(widget, &x0, &y0))
        return -1;
    const int w = gtk_widget_get_allocated_width(widget), h = gtk_widget_get_allocated_height(widget);
    // The count stops at the photograph's right and bottom edges, so a control that reaches past
    // them is counted only in part.
    for (int y = y0; y < y0 + h && y < shot.Height(); ++y)
        for (int x = x0; x < x0 + w && x < shot.Width(); ++x) {
            uint8_t p[4];
            shot.ReadPixel(x, y, p);
            // The predicate's result adds 1 or 0; the fourth byte of the pixel is not looked at.
            n += pass(p[0], p[1], p[2]);
        }
    return n;
}

TEST_F(EffectDialogsGui, PreviewStripButtonsShowTheirPictures)
{
    NormalizeSettings settings;
    Show(std::make_unique<NormalizeDialog>(fwtest::Sine330(), fwtest::Sine330(), nullptr, &settings), 71, 19,
         "effect_preview_strip_gui.png");
    ASSERT_FALSE(HasFatalFailure());
    // Reads back the photograph that Show has just saved, so the colours tested are those on the
    // screen and not those of the source pictures.
    auto image = platform::Image::FromFile(testfonts::SnapshotPath("effect_preview_strip_gui.png"));
    ASSERT_TRUE(image && !image->Representations().empty());
    const platform::Raster& shot = *image->Representations()[0].raster;
    auto widget = [&](int32_t id) { return platform::gtk::ControlWidget(LControl::Find(dialog->view.get(), id)); };
    ASSERT_NE(widget(kEffectPlayButtonId), nullptr);
    // Play is a blue triangle; bypass a dark arc over a block. A "?" label has
    // neither the blue nor that much ink.
    const int blue = CountPixels(shot, widget(kEffectPlayButtonId),
                                 [](int r, int, int b) { return b > 150 && b > r + 80; });
    // A pixel of (40, 90, 200) counts, as 200 is above both 150 and 40 + 80. White does not,
    // because 255 is not above 255 + 80.
    EXPECT_GT(blue, 40);
    // All three channels must be low, so light backgrounds and the saturated blue of a picture
    // stay out of the count.
    const int ink = CountPixels(shot, widget(kEffectBypassButtonId),
                                [](int r, int g, int b) { return r < 110 && g < 110 && b < 130; });
    EXPECT_GT(ink, 80);
}

TEST_F(EffectDialogsGui, NoiseGateRowsAndATypedHoldTime)
{
    // The dialog gets pointers to these variables and OK writes through them, so they are what the
    // test reads at the end.
    LdB<signed char> threshold(-30), attenuation(LdB<signed char>::kSilence);
    uint32_t hold = 200, release = 0, attack = 0;
    Show(std::make_unique<NoiseGateDialog>(fwtest::Sine330(), fwtest::Sine330(), nullptr, &threshold, &hold,
                                           &release, &attack, &attenuation),
         kNoiseGateDialogWidthUnits, kNoiseGateDialogHeightUnits, "noise_gate_dialog_gui.png");
    ASSERT_FALSE(HasFatalFailure());
    auto* d = static_cast<NoiseGateDialog*>(dialog.get());
    EXPECT_EQ(d->nsWindow->Title(), "Noise Gate");
    ASSERT_EQ(d->holdWindow.GetValue(), 200);
    // 6000 typed into the hold field: the window holds at most 5000.
    GtkWidget* field = platform::gtk::ControlWidget(LControl::Find(d->holdWindow.view.get(), kSliderPanelText));
    ASSERT_NE(field, nullptr);
    // The click goes 10 pixels in from the left: in a field 50 pixels wide that is the fraction
    // 0.2. Fields narrower than 20 pixels are clicked in the middle, and a width of 0 never
    // reaches the division.
    const int width = gtk_widget_get_allocated_width(field);
    ASSERT_TRUE(xtest::ClickWidget(
        input, field, width > 0 ? std::min(0.5, 10.0 / width) : 0.5,
        [&] { return xtest::FocusWithin(field); }, "clicking into the hold field"));
    // Keys go to whatever has the focus, so typing starts only after the click above is known to
    // have put it into the field.
    input.Tap(XK_a, true);
    input.Type("6000");
    input.Tap(XK_Tab);
    // The keys pass through the X server, so the value is awaited. It is the panel's own value
    // that must be limited, before OK is involved.
    ASSERT_TRUE(xtest::Await([&] { return d->holdWindow.GetValue() == 5000; }));
    ASSERT_TRUE(d->OnOK());
    // OK passes on the limited value and not the typed text, and the threshold that nobody touched
    // keeps its -30.
    EXPECT_EQ(hold, 5000u);
    EXPECT_EQ(threshold.value, -30);
    platform::gtk::Sync();
    ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("noise_gate_dialog_gui_hold.png").c_str()));
}

TEST_F(EffectDialogsGui, EnvelopeCurveOverTheWaveformAndARealClickAddsAPoint)
{
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/klangor-envelope-gui-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    // Set before the dialog is made, so that its curve file is looked for in the empty folder and
    // the test starts from the two-point default curve.
    setenv("XDG_DATA_HOME", tmpl, 1);
    FadeEffect effect;
    KRCurvePoints points;
    points.width = points.height = 255;
    Show(std::make_unique<EnvelopeDialog>(fwtest::Sine330(), fwtest::Sine330(), nullptr, &effect, &points),
         kEnvelopeDialogWidthUnits, kEnvelopeDialogHeightUnits, "envelope_dialog_gui.png");
    ASSERT_FALSE(HasFatalFailure());
    auto* d = static_cast<EnvelopeDialog*>(dialog.get());
    // The record starts at a width of 255 and takes the editor's once the dialog is ready. A
    // preset chosen earlier could be overwritten by that step.
    ASSERT_TRUE(xtest::Await([&] { return points.width == d->EditorWidth() && points.count == 2; }));
    LPullDownList::SetSelectedIndex(d->view.get(), kEnvelopePresetComboId, 3);
    d->OnCommand(kEffectPresetChangedCommand, 0);
    // A click a quarter of the way in, at the top: a third point of gain 2.
    GtkWidget* editor = platform::gtk::ControlWidget(d->editor.view.get());
    ASSERT_NE(editor, nullptr);
    int x = 0, y = 0;
    ASSERT_TRUE(xtest::WidgetOrigin(editor, &x, &y));
    input.Click(x + gtk_widget_get_allocated_width(editor) / 4, y + 3);
    // Row 3 has three points, so the click makes four. A quarter of the way in lies between the
    // start and the peak in the middle, which puts the new point at index 1.
    ASSERT_TRUE(xtest::Await([&] { return points.count == 4; }));
    ASSERT_TRUE(Redrawn());
    platform::gtk::Sync();
    ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("envelope_dialog_gui_point.png").c_str()));
    ASSERT_TRUE(d->OnOK());
    ASSERT_EQ(effect.points.size(), 4u);
    // Gain falls from 2 at the top to 0 at the bottom, so y = 3 in an editor 200 pixels high gives
    // 2 - 2 x 3 / 200 = 1.97.
    EXPECT_GT(effect.points[1].gain, 1.9f);
    // A quarter of 44100 frames is 11025. In an editor 400 pixels wide one pixel is about 110
    // frames, so 600 allows for some five pixels.
    EXPECT_NEAR(double(effect.points[1].position), 11025.0, 600.0);
    // The dialog goes while its data folder and the variable still exist; only then is the folder
    // removed.
    dialog.reset();
    unsetenv("XDG_DATA_HOME");
    ASSERT_EQ(system((std::string("rm -rf '") + tmpl + "'").c_str()), 0);
}

TEST_F(EffectDialogsGui, MultibandCompressorRealClickOnRelative)
{
    MultibandCompressorSettings settings = DefaultMultibandCompressorSettings(true);
    const MultibandCompressorSettings before = settings;
    // This dialog's size is given in pixels, while Show takes character units, so the steps of
    // Show are repeated here. The dialog still goes into the fixture's member, because
    // ClickControl, Redrawn and TearDown work on that one.
    dialog =
        std::make_unique<MultibandCompressorDialog>(fwtest::Sine330(), fwtest::Sine330(), nullptr, &settings);
    LWindow* w = dialog.get();
    w->darkTheme = false;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(w, kMultibandDialogWidth, kMultibandDialogHeight,
                                              platform::kStyleTitled, false, nullptr));
    w->PrepareAndShow(kPositionOnScreen, true);
    platform::gtk::Sync();
    GtkWidget* mirror = platform::gtk::WindowWidget(w->nsWindow.get());
    ASSERT_NE(mirror, nullptr);
    // Mapping and drawing happen after the call that shows the window, so a photograph taken
    // without these two waits could catch an empty window.
    ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(mirror); }));
    ASSERT_TRUE(Redrawn());
    platform::gtk::Sync();
    ASSERT_TRUE(
        platform::gtk::SaveScreenshot(testfonts::SnapshotPath("multiband_compressor_dialog_gui.png").c_str()));
    auto* d = static_cast<MultibandCompressorDialog*>(dialog.get());
    EXPECT_EQ(d->nsWindow->Title(), "Multiband Compressor");
    // The dialog changes the caller's settings at once, without OK. The flag must be true
    // beforehand, or the wait would end without the click having done anything.
    ASSERT_TRUE(ClickControl(
        kMbcRelativeId, [&] { return !settings.absolute; }, "clicking Mbc Relative"));
    for (int b = 0; b < 4; ++b) {
        EXPECT_EQ(settings.bands[b].threshold.value, before.bands[b].threshold.value) << b;
        EXPECT_EQ(settings.bands[b].gain.value, before.bands[b].gain.value) << b;
        EXPECT_EQ(settings.bands[b].slope, before.bands[b].slope) << b;
    }
}

TEST_F(EffectDialogsGui, StereoPanARealClickLeavesTheFactoryPreset)
{
    char tmpl[] = "/tmp/klangor-stereopan-gui-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    setenv("XDG_DATA_HOME", tmpl, 1);
    std::vector<PositionValue> pans;
    KRCurvePoints points;
    points.width = points.height = 255;
    // Two interleaved channels of 44100 frames, with the same sample in both, so the source itself
    // sits in the centre.
    std::vector<float> s(88200);
    for (size_t i = 0; i < 44100; ++i)
        s[2 * i] = s[2 * i + 1] = float(0.5 * std::sin(2 * M_PI * 220.0 * double(i) / 44100.0));
    LSoundSource a(new TestBufferSource(44100, 2, s, 1.0f)), b(new TestBufferSource(44100, 2, s, 1.0f));
    Show(std::make_unique<StereoPanDialog>(a, b, nullptr, &pans, &points), kStereoPanDialogWidthUnits,
         kStereoPanDialogHeightUnits, "stereo_pan_dialog_gui.png");
    ASSERT_FALSE(HasFatalFailure());
    auto* d = static_cast<StereoPanDialog*>(dialog.get());
    EXPECT_EQ(d->nsWindow->Title(), "Stereo Pan");
    // Besides the fitted record this asks for more than 100 pixels, so a click halfway across
    // lands over 50 pixels from either end point.
    ASSERT_TRUE(xtest::Await([&] { return points.width == d->EditorWidth() && d->EditorWidth() > 100; }));
    LPullDownList::SetSelectedIndex(d->view.get(), kPanPresetComboId, 6);
    d->OnCommand(kEffectPresetChangedCommand, 0);
    ASSERT_EQ(points.count, 2u);
    GtkWidget* editor = platform::gtk::ControlWidget(d->editor.view.get());
    ASSERT_NE(editor, nullptr);
    int x = 0, y = 0;
    ASSERT_TRUE(xtest::WidgetOrigin(editor, &x, &y));
    input.Click(x + gtk_widget_get_allocated_width(editor) / 2,
                y + gtk_widget_get_allocated_height(editor) / 4);
    // Both must hold: the point was added, and the row no longer claims a preset that the curve
    // has left.
    ASSERT_TRUE(xtest::Await([&] { return points.count == 3 && d->SelectedRow() == 0; }));
    ASSERT_TRUE(Redrawn());
    platform::gtk::Sync();
    ASSERT_TRUE(
        platform::gtk::SaveScreenshot(testfonts::SnapshotPath("stereo_pan_dialog_gui_point.png").c_str()));
    ASSERT_TRUE(d->OnOK());
    ASSERT_EQ(pans.size(), 3u);
    // The click was at a quarter of the height, above the centre line, and the upper half pans
    // left. The preset's last point must stay fully right at 100.
    EXPECT_LT(pans[1].value, 0) << "the new point leans left";
    EXPECT_EQ(pans[2].value, 100);
    dialog.reset();
    unsetenv("XDG_DATA_HOME");
    ASSERT_EQ(system((std::string("rm -rf '") + tmpl + "'").c_str()), 0);
}

} // namespace
