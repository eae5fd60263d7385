// The Equalizer dialog without a display: the preset list and the stored
// preset at opening, "Set Flat" per tab, user presets as value arrays (reals
// x 1000), the messages of the editor and the option dialogs, OK and Cancel
// against the caller's curve, and the preview filtered at the input's rate
// (amplitudes measured with a single-bin DFT).

#include "effects/framework/equaliser/equalizer_dialog.h"

#include "core/settings/settings_store.h"
#include "tests/audio/stream/test_sources.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/tab_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// A mono sine of amplitude 0.5. The default length equals the 32768 frames Amplitude() reads, so
// the measured window holds signal right through.
LSoundSource Sine(double hz, int32_t rate, size_t frames = 32768)
{
    std::vector<float> s(frames);
    for (size_t i = 0; i < frames; ++i)
        s[i] = float(0.5 * std::sin(2 * M_PI * hz * double(i) / rate));
    return LSoundSource(new TestBufferSource(rate, 1, s, 1.0f));
}

// The amplitude of hz in the stream, from a DFT bin over a window well
// inside it (the filter's start-up left out).
double Amplitude(LSoundSource& s, double hz, int32_t rate)
{
    // The buffer starts at zero, so frames the stream doesn't deliver count as silence and lower
    // the result.
    std::vector<float> buffer(32768);
    s->Read(buffer.data(), LSoundTime(buffer.size()));
    double re = 0, im = 0;
    // The window covers frames 8192 to 24575, which leaves 8192 frames out at each end.
    const size_t from = 8192, n = 16384;
    for (size_t i = from; i < from + n; ++i) {
        // The stream's phase doesn't matter, because the cosine and sine sums are combined by
        // magnitude. A delay added by the filter therefore leaves the amplitude unchanged.
        const double w = 2 * M_PI * hz * double(i) / rate;
        re += buffer[i] * std::cos(w);
        im += buffer[i] * std::sin(w);
    }
    // A sine of amplitude A sums to about A n / 2, hence the factor 2 / n: 0.5 gives 4096 over
    // 16384 frames, and 2 x 4096 / 16384 is 0.5 again.
    return 2 * std::hypot(re, im) / double(n);
}

// An amplitude ratio in dB: 1 gives 0, 0.001 gives -60, and 0 gives minus infinity, which fails a
// near comparison.
double Db(double ratio)
{
    return 20 * std::log10(ratio);
}

// Drives the dialog through its handlers and members instead of clicks. A test writes the settings
// it needs first and then calls Open(), because the dialog takes its tab, preset and slider count
// from them.
class EqualizerDialogTest : public ToolkitUiWithSettings
{
protected:
    // The dialog goes before the base class takes down the toolkit and settings it was opened on.
    void TearDown() override
    {
        dialog.reset();
        ToolkitUiWithSettings::TearDown();
    }
    // The rate is that of both sources handed to the dialog. The dialog also gets the address of
    // stored, which is how OK reaches the caller's curve.
    void Open(int32_t rate = 44100)
    {
        dialog = std::make_unique<EqualizerDialog>(Sine(1000, rate), Sine(1000, rate), nullptr, &stored);
        ASSERT_TRUE(
            LWindow::CreateTopLevelWindow(dialog.get(), 1000, 600, platform::kStyleTitled, false, nullptr));
        dialog->PrepareAndShow(kPositionOnScreen, false);
        ASSERT_TRUE(dialog->created);
    }
    int Items() { return LPullDownList::GetItemCount(dialog->view.get(), kEQPresetListId); }
    std::string Item(int i)
    {
        char text[260] = {};
        LPullDownList::GetItemText(dialog->view.get(), kEQPresetListId, i, text);
        return text;
    }
    // A button that can't be found reads as disabled, so only a true result proves that it exists.
    bool SettingsEnabled()
    {
        platform::View* v = LControl::Find(dialog->view.get(), kEQSettingsButtonId);
        return v && v->IsEnabled();
    }
    // Switches the tab view and then the panel, as no click is there to carry the change from one
    // to the other.
    void ShowTab(int t)
    {
        LTabView::SelectTab(dialog->panel.view.get(), kEQTabViewId, t);
        dialog->panel.SetTab(t);
    }
    // WritePresetValues() takes the preset's name from currentName, so the name has to be in place
    // before the call.
    void SaveUserPreset(const char* name)
    {
        std::snprintf(dialog->currentName, sizeof dialog->currentName, "%s", name);
        dialog->WritePresetValues();
    }
    // The settings section of a user preset: "Dip" gives EffectPresets\Equalizer\Dip.
    static std::string Key(const char* name) { return std::string("EffectPresets\\Equalizer\\") + name; }

    // The caller's curve. It is declared ahead of dialog and so destroyed after it, which keeps
    // the pointer the dialog was given valid.
    LEQCurve stored;
    std::unique_ptr<EqualizerDialog> dialog;
};

TEST_F(EqualizerDialogTest, ThePresetRowAndTheStoredPresetAtOpening)
{
    // "High Pass" with nothing in its section, shown as points.
    WriteSettingInt("StoredValues", "EQPreset", 3);
    WriteSettingInt("Settings", "EQDisplay", 0);
    Open();
    EXPECT_EQ(dialog->nsWindow->Title(), "Equalizer");
    ASSERT_EQ(Items(), 11) << "nine built-in entries, then Save and Delete";
    EXPECT_EQ(Item(0), "Select Preset");
    EXPECT_EQ(Item(8), "Low Pass Shelf");
    EXPECT_EQ(Item(9), "Save Preset...");
    EXPECT_EQ(Item(10), "Delete Preset");
    for (int i = 0; i < Items(); ++i)
        EXPECT_EQ(Item(i).find("Default"), std::string::npos) << "no flat entry: " << Item(i);
    EXPECT_EQ(dialog->SelectedPreset(), 3);
    EXPECT_EQ(dialog->rememberedPreset, 3);
    EXPECT_TRUE(SettingsEnabled());
    const LEQCurve& c = dialog->panel.curve;
    ASSERT_EQ(c.PointCount, 4u);
    // The corner at 4000 and the ramp of 1000 below it put the second point at 4000 - 1000 = 3000;
    // 10 and 20000 are the ends of the curve.
    const float want[4][2] = {{10, -60}, {3000, -60}, {4000, 0}, {20000, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(c.Points[i].frequency, want[i][0]) << i;
        EXPECT_EQ(c.Points[i].gain, want[i][1]) << i;
    }
    // Shaping the working curve already writes "EQPoints", although the caller's curve is
    // untouched. This is why Cancel has to write the stored points back.
    EXPECT_EQ(ReadSettingInt("EQPoints", "NumPoints", 0), 4);
    EXPECT_EQ(stored.PointCount, 0u) << "the caller's curve waits for OK";
    // Assigning a new dialog in Open() would build it while the old one still lived, so the first
    // is destroyed here.
    dialog.reset();

    // An index past the list opens on "Select Preset".
    WriteSettingInt("StoredValues", "EQPreset", 40);
    Open();
    EXPECT_EQ(dialog->SelectedPreset(), 0);
    EXPECT_EQ(dialog->rememberedPreset, 0);
    EXPECT_FALSE(SettingsEnabled());
}

TEST_F(EqualizerDialogTest, SetFlatOnEachTab)
{
    WriteSettingInt("StoredValues", "EQPreset", 4); // Low Pass
    WriteSettingInt("Settings", "EQDisplay", 0);
    WriteSettingInt("GraphicEQ", "NumSliders", 10);
    Open();
    ASSERT_EQ(dialog->panel.curve.PointCount, 4u);
    dialog->OnCommand(kEQSetFlatButtonId, 0);
    const LEQCurve& c = dialog->panel.curve;
    ASSERT_EQ(c.PointCount, 2u);
    EXPECT_EQ(c.Points[0].frequency, 10.0f);
    EXPECT_EQ(c.Points[1].frequency, 20000.0f);
    EXPECT_EQ(c.Points[0].gain, 0.0f);
    EXPECT_EQ(c.Points[1].gain, 0.0f);
    EXPECT_EQ(dialog->SelectedPreset(), 0);
    EXPECT_FALSE(SettingsEnabled());

    // The Graphic bank shaped by Low Pass, then flattened.
    ShowTab(1);
    // Setting the index is followed by applying the preset and committing the sliders by hand, so
    // that the curve's bands are up to date when they are read.
    LPullDownList::SetSelectedIndex(dialog->view.get(), kEQPresetListId, 4);
    dialog->ApplyBuiltInPreset();
    dialog->panel.CommitSliders();
    ASSERT_EQ(c.BandCount, 10);
    // Some band has to be cut at this point, or the check for zero gains after "Set Flat" would
    // pass on a bank that was flat all along.
    int cut = 0;
    for (int i = 0; i < c.BandCount; ++i)
        cut += c.Bands[i].gain < 0;
    EXPECT_GT(cut, 0) << "bands above 4000 Hz are cut";
    dialog->OnCommand(kEQSetFlatButtonId, 0);
    EXPECT_EQ(c.BandMode, 1);
    for (int i = 0; i < c.BandCount; ++i)
        EXPECT_EQ(c.Bands[i].gain, 0) << i;
    EXPECT_EQ(dialog->SelectedPreset(), 0);
}

TEST_F(EqualizerDialogTest, UserPresetsStoreRealsTimesAThousandAndSwitchTabFirst)
{
    WriteSettingInt("Settings", "EQDisplay", 0);
    Open();
    LEQCurve& c = dialog->panel.curve;
    c.PointCount = 3;
    c.Points[0] = {10, 0};
    c.Points[1] = {1234.5678f, -6.25f};
    c.Points[2] = {20000, -0.7f};
    SaveUserPreset("Dip");
    EXPECT_EQ(ReadSettingInt(Key("Dip").c_str(), "EQDisplay", -1), 0);
    EXPECT_EQ(ReadSettingInt(Key("Dip").c_str(), "PointsX_Count", -1), 3);
    // 1234.5678 x 1000 is about 1234567.8 and is stored without its fraction; rounding to nearest
    // would give 1234568.
    EXPECT_EQ(ReadSettingInt(Key("Dip").c_str(), "PointsX_1", -1), 1234567);
    EXPECT_EQ(ReadSettingInt(Key("Dip").c_str(), "PointsY_1", -1), -6250);
    // -0.7 held as a float is -0.69999999: still -0.700, not -0.699.
    EXPECT_EQ(ReadSettingInt(Key("Dip").c_str(), "PointsY_2", -1), -700);
    EXPECT_EQ(ReadSettingInt(Key("Dip").c_str(), "DB_Count", -1), -1) << "points only";

    // The working curve is changed first, so the three points found after reading must come from
    // the preset.
    c.PointCount = 2;
    c.Points[1] = {20000, 0};
    dialog->ReadPresetValues("Dip");
    ASSERT_EQ(c.PointCount, 3u);
    // Digits past the third decimal are lost in the round trip: 1234567 / 1000 is 1234.567.
    EXPECT_FLOAT_EQ(c.Points[1].frequency, 1234.567f);
    EXPECT_FLOAT_EQ(c.Points[1].gain, -6.25f);

    // A Parametric preset of 25 bands written by hand, read on the Graphic tab.
    const std::string p = Key("Wide");
    WriteSettingInt(p.c_str(), "EQDisplay", 2);
    for (const char* n : {"DB", "Frequency", "Q"})
        WriteSettingInt(p.c_str(), (std::string(n) + "_Count").c_str(), 25);
    // Gains and frequencies are whole numbers stored as they are, and only Q is scaled. Band 3
    // gets DB -3, Frequency 400 and Q 2503, read back as 2.503.
    for (int i = 0; i < 25; ++i) {
        const std::string idx = std::to_string(i);
        WriteSettingInt(p.c_str(), ("DB_" + idx).c_str(), i % 2 ? -3 : 2);
        WriteSettingInt(p.c_str(), ("Frequency_" + idx).c_str(), 100 * (i + 1));
        WriteSettingInt(p.c_str(), ("Q_" + idx).c_str(), 2500 + i);
    }
    // Tab 1 is shown while the preset holds tab 2, so reading it has to switch the tab view, the
    // panel and the "EQDisplay" setting.
    ShowTab(1);
    dialog->ReadPresetValues("Wide");
    EXPECT_EQ(dialog->panel.tab, 2);
    EXPECT_EQ(LTabView::GetCurrentTab(dialog->panel.view.get(), kEQTabViewId), 2);
    EXPECT_EQ(ReadSettingInt("Settings", "EQDisplay", -1), 2);
    ASSERT_EQ(c.BandCount, 20) << "at most 20 bands";
    EXPECT_EQ(c.BandMode, 1);
    EXPECT_EQ(dialog->panel.parametricBank.count, 20);
    EXPECT_EQ(c.Bands[3].centre, 400);
    EXPECT_EQ(c.Bands[3].gain, -3);
    EXPECT_FLOAT_EQ(c.Bands[3].q, 2.503f);
    // The sliders are checked besides the curve, since both have to show the preset's values.
    EXPECT_EQ(dialog->panel.parametricBank.sliders[3]->frequency, 400);
    EXPECT_EQ(dialog->panel.parametricBank.sliders[3]->Gain(), -3);
}

TEST_F(EqualizerDialogTest, MessagesFromTheEditorAndTheOptionDialogs)
{
    WriteSettingInt("StoredValues", "EQPreset", 3);
    WriteSettingInt("Settings", "EQDisplay", 0);
    Open();
    LEQCurve& c = dialog->panel.curve;
    // The option dialog opens: the curve is backed up, a new corner applied (69).
    dialog->panel.backup = c;
    // The handler reads the corner from the shape's own section, so writing the setting and
    // sending the message stands in for typing in the options.
    WriteSettingInt("High Pass", "Freq", 8000);
    dialog->OnMessage(kEQOptionsChangedMessage, 0, 0);
    ASSERT_EQ(c.PointCount, 4u);
    EXPECT_EQ(c.Points[2].frequency, 8000.0f);
    // Cancelled (1536): the backup's points come back, the list keeps its entry.
    LPullDownList::SetSelectedIndex(dialog->view.get(), kEQPresetListId, 0);
    // The list was just moved to entry 0, so the 3 expected below has to be put back by this
    // message.
    dialog->OnMessage(kEQOptionsCancelledMessage, 0, 0);
    EXPECT_EQ(c.Points[2].frequency, 4000.0f);
    EXPECT_EQ(dialog->SelectedPreset(), 3);
    // Accepted (1537) with "Notch" selected: remembered.
    LPullDownList::SetSelectedIndex(dialog->view.get(), kEQPresetListId, 5);
    dialog->OnMessage(kEQOptionsAcceptedMessage, 0, 0);
    EXPECT_EQ(dialog->rememberedPreset, 5);
    // A curve change (102) leaves the preset; OK stores 0.
    dialog->OnMessage(kBankChangedMessage, 0, 0);
    EXPECT_EQ(dialog->SelectedPreset(), 0);
    EXPECT_FALSE(SettingsEnabled());
    // The previous message left the list at 0. An entry is selected again before each of the next
    // two messages, or their checks would hold without any work done.
    LPullDownList::SetSelectedIndex(dialog->view.get(), kEQPresetListId, 6);
    dialog->OnMessage(kEQCurveChangedMessage, 0, 0);
    EXPECT_EQ(dialog->SelectedPreset(), 0);
    LPullDownList::SetSelectedIndex(dialog->view.get(), kEQPresetListId, 6);
    dialog->OnMessage(kEQTabChangedMessage, 0, 0);
    EXPECT_EQ(dialog->SelectedPreset(), 0);
    ASSERT_TRUE(dialog->OnOK());
    // OK stores the list's present selection, 0, although 3 was stored at opening and 5 was
    // remembered in between.
    EXPECT_EQ(ReadSettingInt("StoredValues", "EQPreset", -1), 0);
}

TEST_F(EqualizerDialogTest, OkCopiesTheWorkingCurveAndCancelRewritesTheStoredPoints)
{
    stored.PointCount = 3;
    stored.Points[0] = {10, 0};
    stored.Points[1] = {500, -12};
    stored.Points[2] = {20000, 0};
    WriteSettingInt("Settings", "EQDisplay", 0);
    WriteSettingInt("StoredValues", "EQPreset", 7); // High Pass Shelf reshapes the working copy
    Open();
    ASSERT_EQ(dialog->panel.curve.PointCount, 4u);
    EXPECT_EQ(stored.PointCount, 3u);
    // CanClose() takes the Cancel path: it rewrites "EQPoints" from the caller's three points,
    // over the four written at opening. The dialog and its working curve remain, so the same test
    // can go on to OK.
    ASSERT_TRUE(dialog->CanClose());
    EXPECT_EQ(ReadSettingInt("EQPoints", "NumPoints", 0), 3) << "Cancel keeps the caller's curve";
    EXPECT_EQ(ReadSettingInt("EQPoints", "Point1Freq", 0), 500);
    EXPECT_EQ(ReadSettingInt("EQPoints", "Point1Amp", 0), -12);
    EXPECT_EQ(stored.PointCount, 3u);

    // A mark in a field that has nothing to do with the points, to show that OK copies more of the
    // curve than those.
    dialog->panel.curve.GraphValues[0] = 7;
    ASSERT_TRUE(dialog->OnOK());
    EXPECT_EQ(stored.PointCount, 4u);
    EXPECT_EQ(stored.Points[2].frequency, dialog->panel.curve.Points[2].frequency);
    EXPECT_EQ(stored.GraphValues[0], 7);
    EXPECT_EQ(stored.BandMode, 0);
    EXPECT_EQ(ReadSettingInt("EQPoints", "NumPoints", 0), 4);
    EXPECT_EQ(ReadSettingInt("StoredValues", "EQPreset", -1), 7);
}

TEST_F(EqualizerDialogTest, ThePreviewFiltersAtTheInputsRate)
{
    // High Pass 4000 Hz with a 1000 Hz ramp: -60 dB below 3000 Hz.
    WriteSettingInt("StoredValues", "EQPreset", 3);
    WriteSettingInt("Settings", "EQDisplay", 0);
    // The rate matters: a filter laid out for 44100 Hz but run at 22050 Hz would have its corner
    // at 2000 Hz instead of 4000, and the 2500 Hz tone would pass.
    Open(22050);
    struct Case
    {
        // The tolerance is wide in the cut range, where little signal is left to measure, and
        // narrow where the tone should pass unchanged.
        double hz, wantDb, tolerance;
    } cases[] = {{2500, -60, 6}, {8000, 0, 0.5}};
    for (const Case& k : cases) {
        LSoundSource out;
        // Each case passes its own tone in place of the 1000 Hz sources the dialog was opened
        // with.
        LSoundSource in = Sine(k.hz, 22050);
        dialog->MakePreviewStream(out, &in);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(out->GetRate(), 22050);
        // Dividing by the sine's amplitude of 0.5 makes 0 dB mean unchanged; -60 dB is an
        // amplitude of 0.0005.
        EXPECT_NEAR(Db(Amplitude(out, k.hz, 22050) / 0.5), k.wantDb, k.tolerance) << k.hz;
    }
}

} // namespace
