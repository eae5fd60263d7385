// The eight modulation and distortion dialogs without a display: every row
// of their parameter and preset tables (labels, ids, ranges, places,
// defaults, pull-down entries and values), the effect object after OK, user
// presets and their stored integers, the Phaser's own keys, the Flanger's
// saved settings, Doppler's km/h and envelope flag, Distortion's dB and
// previews that leave the held object alone.

#include "effects/framework/dialogs/modulation_dialogs.h"

#include "tests/effects/framework/dialogs/effect_dialog_fixture_helper.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/paint/meters/db_edit.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Param
{
    const char* label;
    int32_t id;
    // In the units the control shows, such as km/h or percent, which may differ from those the
    // effect object stores.
    double min, max;
    int places; // -1: whole numbers; -2: check box; -3: dB edit
    double defaultValue;
};

// The tests pick rows of kFamilies by index: 0 Phaser, 1 Flanger, 2 Vibrato, 4 Doppler, 5 Wah-Wah
// and 7 Distortion. A row put in between shifts them.
struct Family
{
    const char* title;
    const char* effectName;
    float width, height;
    std::vector<Param> params;
    int32_t combo;
    // Item 0 has no row of values: presets[r] belongs to entries[r + 1], so entries is one longer
    // than presets.
    std::vector<const char*> entries;
    std::vector<std::vector<double>> presets; // in control units, built-in rows 1..
};

// The tables as the dialogs must show them.
const Family kFamilies[] = {
    {"Phaser", "Phaser", 62.5f, 19.0f,
     {{"Delay Time (ms):", 103, 0, 10, -1, 5}, {"Gain (%):", 101, 0, 100, -1, 100}},
     105, {"Select Preset", "Strong", "Medium", "Soft"},
     {{3, 100}, {5, 50}, {7, 50}}},
    {"Flanger", "Flanger", 62.5f, 24.0f,
     {{"Delay Time (ms):", 101, 0, 10, -1, 5},
      {"Modulation (Hz):", 103, 0.0, 10.0, 4, 0.5},
      {"Depth (%):", 105, 0, 100, -1, 70},
      {"Gain (%):", 107, 0, 100, -1, 60}},
     109, {"Select Preset", "Strong", "Medium", "Soft"},
     {{5, 0.5, 70, 100}, {5, 0.5, 70, 90}, {5, 0.5, 70, 50}}},
    {"Vibrato", "Vibrato", 62.5f, 20.0f,
     {{"Frequency (Hz):", 101, 1.0, 15.0, 2, 10.0}, {"Depth (Semitones):", 103, 0.01, 0.9, 2, 0.19}},
     16007, {"Select Preset", "Strong", "Medium", "Soft"},
     {{10.0, 0.9}, {6.0, 0.5}, {3.0, 0.25}}},
    {"Tremolo", "Tremolo", 62.5f, 20.0f,
     {{"Frequency (Hz):", 101, 1.0, 15.0, 2, 5.0}, {"Depth (%):", 103, 0, 100, -1, 50}},
     16007, {"Select Preset", "Strong", "Medium", "Soft"},
     {{12.0, 100}, {8.0, 75}, {4.0, 50}}},
    {"Doppler", "Doppler", 67.5f, 23.0f,
     {{"Velocity (km/h):", 101, 1.0, 1000.0, 2, 100.0},
      {"Listener Horz Pos (%):", 103, 0, 100, -1, 10},
      {"Listener Vert Pos (m):", 105, 1, 100, -1, 10},
      {"Envelope Change:", 107, 0, 1, -2, 1}},
     16009, {"Select Preset", "Strong", "Medium", "Soft"},
     {{1000.0, 50, 100, 1}, {100.0, 50, 75, 1}, {50.0, 50, 50, 1}}},
    {"Wah-Wah", "Wahwah", 68.75f, 24.0f,
     {{"Resonance (%):", 101, 1, 100, -1, 80},
      {"Depth (%):", 103, 1, 100, -1, 100},
      {"Center Frequency (Hz):", 105, 1, 5000, -1, 500},
      {"Wah Frequency (Hz):", 107, 0.001, 10.0, 3, 5.0}},
     16009, {"Select Preset", "Strong", "Medium", "Soft"},
     {{75, 100, 500, 5.0}, {60, 80, 450, 5.0}, {50, 70, 400, 4.0}}},
    {"Chorus", "Chorus", 62.5f, 24.0f,
     {{"Delay Time (ms):", 101, 10, 100, -1, 40},
      {"Modulation (Hz):", 103, 0.0, 2.0, 4, 0.5},
      {"Depth (%):", 105, 0, 30, -1, 5},
      {"Gain (%):", 107, 0, 100, -1, 70}},
     109, {"Select Preset", "Strong", "Medium", "Soft"},
     {{100, 0.5, 5, 80}, {65, 0.5, 5, 55}, {40, 0.5, 5, 30}}},
    {"Distortion", "Distortion", 67.5f, 20.0f,
     {{"Degree of Distortion (%):", 101, 0, 100, -1, 50}, {"Top Line Level (dB):", 103, -32, 0, -3, -20}},
     106, {"Previously Used", "Clip", "Heavy", "Medium", "Light"},
     {{100, -32}, {60, -24}, {30, -18}, {10, -12}}},
};

class ModulationDialogs : public fwtest::EffectDialogFixture
{
protected:
    void TearDown() override
    {
        window = nullptr;
        dialog.reset();
        fwtest::EffectDialogFixture::TearDown();
    }
    // Opens the family's dialog over fresh objects; `objects` keeps them.
    ModulationDialog* Open(const Family& f)
    {
        // The effect objects are members of the fixture and are not reset here, so what a test
        // writes into them beforehand is what the dialog opens with, and what OK wrote is still
        // there on the next Open.
        const LSoundSource s = Sine(440, kRate);
        const std::string t = f.title;
        // Assigning the new dialog destroys the one held before, so a pointer returned by an
        // earlier Open is dead from then on. A title that matches no branch ends up as Distortion.
        if (t == "Phaser")
            dialog = std::make_unique<PhaserDialog>(s, s, nullptr);
        else if (t == "Flanger")
            dialog = std::make_unique<FlangerDialog>(s, s, nullptr, &flanger);
        else if (t == "Vibrato")
            dialog = std::make_unique<VibratoDialog>(s, s, nullptr, &vibrato);
        else if (t == "Tremolo")
            dialog = std::make_unique<TremoloDialog>(s, s, nullptr, &tremolo);
        else if (t == "Doppler")
            dialog = std::make_unique<DopplerDialog>(s, s, nullptr, &doppler);
        else if (t == "Wah-Wah")
            dialog = std::make_unique<WahWahDialog>(s, s, nullptr, &wahwah);
        else if (t == "Chorus")
            dialog = std::make_unique<ChorusDialog>(s, s, nullptr, &chorus);
        else
            dialog = std::make_unique<DistortionDialog>(s, s, nullptr, &distortion);
        dialog->previewShown = false;
        // At the size the dialog's own table gives its launcher.
        return Show(dialog.get(), dialog->family.widthUnits, dialog->family.heightUnits);
    }
    // The held object's fields in control units (the Phaser's stored keys).
    std::vector<double> ObjectFields(const std::string& t)
    {
        // The Phaser dialog is given no object; its values live in the settings, and -1 marks a
        // key that is not there.
        if (t == "Phaser")
            return {double(ReadSettingInt("Phaser", "Time", -1)), double(ReadSettingInt("Phaser", "Gain", -1))};
        if (t == "Flanger")
            return {double(flanger.delay_ms), flanger.frequency, double(flanger.depth_percent),
                    double(flanger.gain_percent)};
        if (t == "Vibrato")
            return {vibrato.frequency, vibrato.depth};
        if (t == "Tremolo")
            return {tremolo.frequency, double(tremolo.depth)};
        // The object holds metres per second, and times 18 / 5 gives km/h: 27.78 becomes about
        // 100.
        if (t == "Doppler")
            return {doppler.velocity * 18 / 5, double(doppler.horizontal), double(doppler.vertical),
                    double(doppler.envelope)};
        if (t == "Wah-Wah")
            return {double(wahwah.resonance), double(wahwah.depth), double(wahwah.centre), wahwah.wah_frequency};
        if (t == "Chorus")
            return {double(chorus.delay_ms), chorus.frequency, double(chorus.depth_percent),
                    double(chorus.gain_percent)};
        // The object holds fractions: a degree of 0.6 is 60 %, and a level of 0.0251 is about -32
        // dB. A level of 0 has no finite logarithm, so this suits only levels above 0.
        return {distortion.degree * 100, 20 * std::log10(double(distortion.level))};
    }
    double Shown(ModulationDialog* d, int i) { return d->Value(i); }
    void Set(ModulationDialog* d, int i, double v)
    {
        // SetValue changes the control alone; the command after it tells the dialog, as an edit by
        // the user would. The dB control reports under kDistortionDbCommand and the others under
        // their own id.
        d->SetValue(i, v);
        d->OnCommand(d->family.params[i].kind == ModulationControl::kDecibel ? kDistortionDbCommand
                                                                             : d->family.params[i].id,
                     0);
    }

    FlangerProcess flanger;
    VibratoProcess vibrato;
    TremoloProcess tremolo;
    DopplerProcess doppler;
    WahWahProcess wahwah;
    ChorusProcess chorus;
    DistortionProcess distortion;
    // Declared last and so destroyed first, because it was given pointers to the objects above.
    std::unique_ptr<ModulationDialog> dialog;
};

TEST_F(ModulationDialogs, EveryRowAndBuiltInPresetThenTheObjectAfterOk)
{
    for (const Family& f : kFamilies) {
        SCOPED_TRACE(f.title);
        ModulationDialog* d = Open(f);
        EXPECT_EQ(d->nsWindow->Title(), f.title);
        EXPECT_STREQ(d->GetPresetName(), f.effectName);
        EXPECT_EQ(d->GetPresetComboId(), f.combo);
        EXPECT_EQ(d->GetFactoryPresetCount(), int32_t(f.entries.size()));
        EXPECT_EQ(d->family.widthUnits, f.width);
        EXPECT_EQ(d->family.heightUnits, f.height);
        int w = 0, h = 0;
        d->GetSize(&w, &h);
        EXPECT_EQ(w, int(f.width * d->charWidthPixels + 0.5f));
        // Every row fits the window at that size.
        for (size_t i = 0; i < f.params.size(); ++i) {
            // A row is held in integers, in decimals, or in neither; the check box and the dB edit
            // are the last kind and are found by their id.
            platform::View* row = d->integers[i]   ? d->integers[i]->OuterView()
                              : d->decimals[i] ? d->decimals[i]->OuterView()
                                               : LControl::Find(d->view.get(), f.params[i].id);
            ASSERT_NE(row, nullptr) << i;
            // The row may be nested in other views, so its top is converted to the window's view
            // before its height is added.
            const platform::Point top = row->ConvertPointTo({0, 0}, d->view.get());
            const double height = row->Frame().height;
            EXPECT_GT(height, 0) << i;
            EXPECT_LE(top.y + height, d->view->Frame().height) << "row " << i << " inside the window";
        }
        ASSERT_EQ(d->family.paramCount, int(f.params.size()));
        for (size_t i = 0; i < f.params.size(); ++i) {
            const Param& p = f.params[i];
            EXPECT_EQ(d->family.params[i].id, p.id) << i;
            if (p.places == -2) {
                EXPECT_NE(LControl::Find(d->view.get(), p.id), nullptr) << "the check box";
            } else {
                EXPECT_EQ(LabelText(d, kModulationLabelFirstId + int32_t(i)), p.label) << i;
            }
            // The dB row (-3) fits neither branch, so only its id, label and default are checked
            // here.
            if (p.places == -1) {
                ASSERT_TRUE(d->integers[i]) << i;
                EXPECT_EQ(d->integers[i]->minimum, int32_t(p.min)) << i;
                EXPECT_EQ(d->integers[i]->maximum, int32_t(p.max)) << i;
            } else if (p.places >= 0) {
                ASSERT_TRUE(d->decimals[i]) << i;
                EXPECT_EQ(d->decimals[i]->dmin, p.min) << i;
                EXPECT_EQ(d->decimals[i]->dmax, p.max) << i;
                EXPECT_EQ(d->decimals[i]->places, uint32_t(p.places)) << i;
            }
            // Holds because the objects are freshly constructed and nothing is stored yet; an
            // earlier OK over the same object would change what opens.
            EXPECT_NEAR(Shown(d, int(i)), p.defaultValue, 1e-9) << "default of " << p.label;
        }
        // Two more items follow the built-in entries; their text is not compared.
        ASSERT_EQ(Count(f.combo), int(f.entries.size()) + 2);
        for (size_t r = 0; r < f.entries.size(); ++r)
            EXPECT_EQ(ItemText(f.combo, int(r)), f.entries[r]) << r;

        for (size_t r = 0; r < f.presets.size(); ++r) {
            Choose(f.combo, int(r) + 1);
            for (size_t i = 0; i < f.params.size(); ++i)
                EXPECT_NEAR(Shown(d, int(i)), f.presets[r][i], 1e-9) << f.entries[r + 1] << " " << i;
        }
        // The last preset chosen reaches the object only on OK.
        EXPECT_TRUE(d->OnOK());
        // The last preset chosen was the last row, so the object is compared with presets.back().
        // The tolerance is wider than for the controls because Distortion's level is a float that
        // passes through a logarithm.
        const std::vector<double> fields = ObjectFields(f.title);
        for (size_t i = 0; i < f.params.size(); ++i)
            EXPECT_NEAR(fields[i], f.presets.back()[i], 1e-4) << "object after OK " << i;
        d->DestroyWindow();
    }
}

TEST_F(ModulationDialogs, SelectPresetRestoresTheOpeningValuesAndPreviewsLeaveTheObject)
{
    // Written before Open, because the dialog takes its opening values from these keys.
    WriteSettingInt("Phaser", "Time", 8);
    WriteSettingInt("Phaser", "Gain", 30);
    ModulationDialog* phaser = Open(kFamilies[0]);
    EXPECT_EQ(Shown(phaser, 0), 8.0) << "the stored values are shown";
    EXPECT_EQ(Shown(phaser, 1), 30.0);
    Choose(105, 0);
    EXPECT_EQ(Shown(phaser, 0), 5.0) << "Select Preset is always 5 ms and 100 %";
    EXPECT_EQ(Shown(phaser, 1), 100.0);
    // The preview is the flanger as a fixed comb: 5 ms, 100 %, no sweep.
    LSoundSource out;
    phaser->MakePreviewStream(out, &phaser->playInput);
    ASSERT_FALSE(out.IsEmpty());
    // The controls now show 5 but the key still holds 8, so neither choosing an item nor making a
    // preview writes the settings.
    EXPECT_EQ(ReadSettingInt("Phaser", "Time", -1), 8) << "only OK stores";

    // Neither value is a default or a built-in preset, so seeing them again after choosing item 0
    // can only come from what the dialog opened with.
    vibrato.frequency = 7.5;
    vibrato.depth = 0.33;
    ModulationDialog* v = Open(kFamilies[2]);
    Set(v, 0, 14.0);
    Set(v, 1, 0.8);
    v->MakePreviewStream(out, &v->playInput);
    EXPECT_EQ(vibrato.frequency, 7.5) << "the held object stays";
    Choose(16007, 0);
    EXPECT_EQ(Shown(v, 0), 7.5);
    EXPECT_EQ(Shown(v, 1), 0.33);
    // Cancel: nothing reaches the object.
    Set(v, 0, 2.0);
    v->DestroyWindow();
    EXPECT_EQ(vibrato.frequency, 7.5);
}

TEST_F(ModulationDialogs, UserPresetsInEveryDialogReadBackIntoTheSameControls)
{
    for (const Family& f : kFamilies) {
        SCOPED_TRACE(f.title);
        ModulationDialog* d = Open(f);
        // Values other than the defaults and presets.
        std::vector<double> chosen;
        for (size_t i = 0; i < f.params.size(); ++i) {
            const Param& p = f.params[i];
            // A point 37 % into the range: Vibrato's frequency gives 1 + 14 * 0.37 = 6.18 and
            // Phaser's delay 3.7. The check box takes 0 because its built-in presets have 1.
            double v = p.places == -2 ? 0 : p.places == -3 ? -27 : p.min + (p.max - p.min) * 0.37;
            // Rounded to what the control can hold, so that the value read back can be compared
            // closely: 3.7 becomes 4, and a wah frequency of 3.70063 becomes 3.701.
            if (p.places == -1)
                v = std::round(v);
            else if (p.places > 0)
                v = std::round(v * std::pow(10, p.places)) / std::pow(10, p.places);
            Set(d, int(i), v);
            chosen.push_back(v);
        }
        // WritePresetValues takes no name, so the preset is named through currentName first.
        std::snprintf(d->currentName, sizeof d->currentName, "%s", "Mine");
        d->WritePresetValues();
        char key[260];
        d->MakePresetKey(key, "Mine");
        EXPECT_NE(std::string(key).find(std::string("EffectPresets\\") + f.effectName), std::string::npos) << key;
        // Every control is moved off its chosen value first, so values that match afterwards must
        // have come from the stored preset.
        for (size_t i = 0; i < f.params.size(); ++i)
            Set(d, int(i), f.params[i].places == -2 ? 1 : f.params[i].max);
        d->ReadPresetValues("Mine");
        for (size_t i = 0; i < f.params.size(); ++i)
            EXPECT_NEAR(Shown(d, int(i)), chosen[i], 1e-9) << i;
        d->DestroyWindow();
    }
}

TEST_F(ModulationDialogs, StoredIntegersAndConversions)
{
    // Vibrato: thousandths, truncated; a stored 6259 is 6.259 Hz, shown and
    // read back with its third place although the control has two.
    ModulationDialog* v = Open(kFamilies[2]);
    Set(v, 0, 6.25);
    Set(v, 1, 0.19);
    std::snprintf(v->currentName, sizeof v->currentName, "%s", "V");
    v->WritePresetValues();
    char key[260];
    v->MakePresetKey(key, "V");
    EXPECT_EQ(ReadSettingInt(key, "Frequency", -1), 6250);
    EXPECT_EQ(ReadSettingInt(key, "Depth", -1), 190);
    WriteSettingInt(key, "Frequency", 6259);
    v->ReadPresetValues("V");
    EXPECT_NEAR(Shown(v, 0), 6.259, 1e-9);
    // The text lies in an inner input of the decimal control, found by kSliderPanelInput. It is
    // compared as well because Value alone would not prove what the user sees.
    auto* frequency = dynamic_cast<LCocoaInputUpDownImpl*>(
        LControl::Find(v->decimals[0]->view.get(), kSliderPanelInput));
    ASSERT_NE(frequency, nullptr);
    EXPECT_EQ(frequency->textField->StringValue(), "6.259");
    // Saved again, the preset keeps the third place.
    v->WritePresetValues();
    EXPECT_EQ(ReadSettingInt(key, "Frequency", -1), 6259);

    // Doppler: 100 km/h goes to the object as m/s and shows as 100.00 again.
    doppler.envelope = 0;
    ModulationDialog* dp = Open(kFamilies[4]);
    EXPECT_EQ(Shown(dp, 3), 0.0);
    Choose(16009, 1);
    EXPECT_EQ(Shown(dp, 3), 0.0) << "Strong leaves the check box as the object has it";
    Set(dp, 0, 100.0);
    EXPECT_TRUE(dp->OnOK());
    EXPECT_NEAR(doppler.velocity, 100.0 * 5 / 18, 1e-12);
    dp->DestroyWindow();
    // Opened again over the same object: 27.777... m/s has to come back as exactly 100.0 km/h,
    // since the comparison allows no tolerance.
    dp = Open(kFamilies[4]);
    EXPECT_EQ(Shown(dp, 0), 100.0);
    std::snprintf(dp->currentName, sizeof dp->currentName, "%s", "D");
    dp->WritePresetValues();
    dp->MakePresetKey(key, "D");
    char text[260];
    ReadSettingString(kSettingsCurrentUser, key, "EnvelopeChange", "?", text);
    EXPECT_STREQ(text, "0");
    // A preset keeps km/h in thousandths, not the object's m/s: 100 becomes 100000.
    EXPECT_EQ(ReadSettingInt(key, "Velocity", -1), 100000);
    for (auto [stored, shown] : {std::pair{"1", 1.0}, {"0", 0.0}, {"yes", 1.0}, {"", 0.0}}) {
        WriteSettingString(kSettingsCurrentUser, key, "EnvelopeChange", stored);
        // The box is first set to the opposite, so a read that does nothing fails; "yes" shows
        // that text other than 0 and 1 can count as on.
        Set(dp, 3, 1 - shown);
        dp->ReadPresetValues("D");
        EXPECT_EQ(Shown(dp, 3), stored[0] ? shown : double(doppler.envelope)) << stored;
    }

    // Distortion: dB rounded, -200 applied as -127 (the silence mark), the
    // object written when a preset is read.
    distortion.degree = 0.125;
    distortion.level = float(std::pow(10.0, -12.6 / 20));
    ModulationDialog* ds = Open(kFamilies[7]);
    EXPECT_EQ(Shown(ds, 0), 13.0) << "12.5 %: halves away from zero";
    EXPECT_EQ(Shown(ds, 1), -13.0);
    ds->MakePresetKey(key, "Loud");
    WriteSettingInt(key, "Degree", 80);
    // -200 lies below what a signed char can hold, so it has to be limited before it becomes an
    // LdB<signed char>; the limit is -127.
    WriteSettingInt(key, "Topline", -200);
    ds->ReadPresetValues("Loud");
    // Reading the preset has already changed the object, with no OK in between; 80 % is held as
    // 0.8.
    EXPECT_EQ(distortion.degree, 0.8);
    EXPECT_NEAR(distortion.level, std::pow(10.0, -127 / 20.0), 1e-12);
    EXPECT_EQ(LdB<signed char>::FromAmplitude(distortion.level).value, LdB<signed char>::kSilence);
    // Item 0 now means the preset just read, not the 13 % and -13 dB the dialog opened with.
    Choose(106, 0);
    EXPECT_EQ(Shown(ds, 0), 80.0) << "Previously Used shows the preset read";
    Choose(106, 1);
    EXPECT_EQ(Shown(ds, 0), 100.0);
    EXPECT_EQ(Shown(ds, 1), -32.0);
    EXPECT_TRUE(ds->OnOK());
    EXPECT_EQ(distortion.degree, 1.0);
    EXPECT_NEAR(distortion.level, std::pow(10.0, -32 / 20.0), 1e-6);
}

// Distortion's level control holds -32..0 dB; a silent level (0 or less, or
// one that rounds below -126 dB) shows the control's silence mark instead
// of -32, and OK keeps it silent.
TEST_F(ModulationDialogs, DistortionShowsTheSilenceMark)
{
    struct Case
    {
        // An amplitude, as the object holds it: 1 is 0 dB and 0.01 is -40 dB. The shown value is
        // in whole dB.
        double level;
        int shown;
        // OK writes back what the control shows, so a level outside its range changes even without
        // an edit: -40 dB is shown as -32 and comes back as about 0.0251 instead of 0.01.
        double afterOk;
    } cases[] = {
        {0.0, -127, 0.0},
        {-0.5, -127, 0.0},
        {1e-7, -127, 0.0},                              // -140 dB
        {std::pow(10.0, -126.6 / 20), -127, 0.0},       // rounds to -127
        {std::pow(10.0, -126.4 / 20), -32, std::pow(10.0, -32 / 20.0)}, // -126: in no range, held to -32
        {std::pow(10.0, -40.0 / 20), -32, std::pow(10.0, -32 / 20.0)},
        {std::pow(10.0, -12.0 / 20), -12, std::pow(10.0, -12 / 20.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        distortion.degree = 0.5;
        distortion.level = float(c.level);
        ModulationDialog* d = Open(kFamilies[7]);
        EXPECT_EQ(Shown(d, 1), c.shown);
        LdB<signed char> held;
        LDBEdit::GetValue(&held, d->view.get(), 103);
        EXPECT_EQ(held.IsSilence(), c.shown == -127);
        EXPECT_TRUE(d->OnOK());
        EXPECT_NEAR(distortion.level, c.afterOk, 1e-6);
        d->DestroyWindow();
    }
    // A stored "Topline" of -200 is applied as -127 and shows the mark;
    // a built-in preset moves the control back into its range.
    distortion.level = 0.5f;
    ModulationDialog* d = Open(kFamilies[7]);
    char key[260];
    d->MakePresetKey(key, "Quiet");
    WriteSettingInt(key, "Topline", -200);
    d->ReadPresetValues("Quiet");
    EXPECT_EQ(Shown(d, 1), -127);
    Choose(106, 4);
    EXPECT_EQ(Shown(d, 1), -12) << "Light";
    Choose(106, 0);
    EXPECT_EQ(Shown(d, 1), -127) << "Previously Used is the preset read";
}

TEST_F(ModulationDialogs, FlangerOkSavesItsSettingsAndWahWahKeepsItsEffectName)
{
    ModulationDialog* f = Open(kFamilies[1]);
    // Four values that differ from the defaults and the built-in presets; 1.2345 uses all four
    // places the control has.
    Set(f, 0, 7);
    Set(f, 1, 1.2345);
    Set(f, 2, 33);
    Set(f, 3, 44);
    EXPECT_EQ(flanger.delay_ms, 5) << "not before OK";
    EXPECT_TRUE(f->OnOK());
    EXPECT_EQ(ReadSettingInt("Flanger", "FlangerDelayMS", -1), 7);
    // Stored as a double, so 1.2345 keeps its fourth place, which truncated thousandths as in
    // Vibrato's presets would cut to 1.234.
    EXPECT_NEAR(ReadSettingDouble("Flanger", "FlangerModulation", -1), 1.2345, 1e-12);
    EXPECT_EQ(ReadSettingInt("Flanger", "FlangerDepth", -1), 33);
    EXPECT_EQ(ReadSettingInt("Flanger", "FlangerGainPercent", -1), 44);

    ModulationDialog* w = Open(kFamilies[5]);
    EXPECT_EQ(w->nsWindow->Title(), "Wah-Wah");
    char key[260];
    w->MakePresetKey(key, "Mine");
    // Preset keys are built from the effect name and not from the window title, so changing the
    // title leaves stored presets reachable.
    EXPECT_NE(std::string(key).find("Wahwah"), std::string::npos) << key;
    EXPECT_EQ(std::string(key).find("Wah-Wah"), std::string::npos) << key;
}

} // namespace
