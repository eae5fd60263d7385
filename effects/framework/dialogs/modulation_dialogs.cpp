/*
 * Drives eight effect dialogs from one table-fed frame: a family row gives the controls, their
 * ranges and the built-in presets, and the frame creates, lays out, reads and fills the controls
 * from it. Values travel as an array of doubles in the row's parameter order, and each derived
 * dialog translates that array to and from its own process fields. BuildControls must run before
 * values are read or set, since the controls live in windows. Edits and preset choices end in
 * ValuesChanged, previews are made from a temporary process, and OnOK copies the controls to the
 * held object before saving settings.
 */
#include "effects/framework/dialogs/modulation_dialogs.h"

#include "audio/stream/decibel.h"
#include "core/formats/rounding.h"
#include "core/settings/settings_store.h"
#include "effects/framework/dialogs/speed_pitch_dialogs.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/paint/meters/db_edit.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/layout/layout_cells.h"
#include "toolkit/window/layout/layout_table.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

using MC = ModulationControl;

// The launchers' sizes in dialog units close each row.
const ModulationFamilyRow kPhaserFamily = {
    "Phaser", "Phaser", "phaser", 2,
    {{"Delay Time (ms):", 103, MC::kInteger, 0, 10, 0, "PhaserTime"},
     {"Gain (%):", 101, MC::kInteger, 0, 100, 0, "PhaserGain"}},
    105, 4, "Select Preset",
    {{"Strong", {3, 100}}, {"Medium", {5, 50}}, {"Soft", {7, 50}}},
    true, 62.5f, 19.0f};

// The second number counts the rows of the preset list up to the last built-in one, including
// "Select Preset", so 4 means three presets. Preset values stand in the same order as the
// parameters: "Strong" is 5 ms, 0.5 Hz, 70 % and 100 %. The flag after the presets decides where a
// user preset's absent keys get their values; false takes them from the controls.
const ModulationFamilyRow kFlangerFamily = {
    "Flanger", "Flanger", "flanger", 4,
    {{"Delay Time (ms):", 101, MC::kInteger, 0, 10, 0, "DelayTime"},
     {"Modulation (Hz):", 103, MC::kDecimal, 0.0, 10.0, 4, "Modulation"},
     {"Depth (%):", 105, MC::kInteger, 0, 100, 0, "Depth"},
     {"Gain (%):", 107, MC::kInteger, 0, 100, 0, "Gain"}},
    109, 4, "Select Preset",
    {{"Strong", {5, 0.5, 70, 100}}, {"Medium", {5, 0.5, 70, 90}}, {"Soft", {5, 0.5, 70, 50}}},
    false, 62.5f, 24.0f};

// Both parameters are decimal, so user presets keep them in thousandths: a depth of 0.25 semitones
// is stored as 250.
const ModulationFamilyRow kVibratoFamily = {
    "Vibrato", "Vibrato", "vibrato", 2,
    {{"Frequency (Hz):", 101, MC::kDecimal, 1.0, 15.0, 2, "Frequency"},
     {"Depth (Semitones):", 103, MC::kDecimal, 0.01, 0.9, 2, "Depth"}},
    16007, 4, "Select Preset",
    {{"Strong", {10.0, 0.9}}, {"Medium", {6.0, 0.5}}, {"Soft", {3.0, 0.25}}},
    false, 62.5f, 20.0f};

const ModulationFamilyRow kTremoloFamily = {
    "Tremolo", "Tremolo", "tremolo", 2,
    {{"Frequency (Hz):", 101, MC::kDecimal, 1.0, 15.0, 2, "Frequency"},
     {"Depth (%):", 103, MC::kInteger, 0, 100, 0, "Depth"}},
    16007, 4, "Select Preset",
    {{"Strong", {12.0, 100}}, {"Medium", {8.0, 75}}, {"Soft", {4.0, 50}}},
    false, 62.5f, 20.0f};

// The presets give three values for four parameters. The check box is left out because choosing a
// built-in preset keeps its present state.
const ModulationFamilyRow kDopplerFamily = {
    "Doppler", "Doppler", "doppler", 4,
    {{"Velocity (km/h):", 101, MC::kDecimal, 1.0, 1000.0, 2, "Velocity"},
     {"Listener Horz Pos (%):", 103, MC::kInteger, 0, 100, 0, "HorizontalPos"},
     {"Listener Vert Pos (m):", 105, MC::kInteger, 1, 100, 0, "VerticalPos"},
     {"Envelope Change:", 107, MC::kCheck, 0, 1, 0, "EnvelopeChange"}},
    16009, 4, "Select Preset",
    {{"Strong", {1000.0, 50, 100}}, {"Medium", {100.0, 50, 75}}, {"Soft", {50.0, 50, 50}}},
    true, 67.5f, 23.0f};

// The order resonance, depth, centre, wah frequency is the index order WahWahDialog uses for its
// object, so rows, presets and that code must change together.
const ModulationFamilyRow kWahWahFamily = {
    "Wah-Wah", "Wahwah", "wahwah", 4,
    {{"Resonance (%):", 101, MC::kInteger, 1, 100, 0, "Resonance"},
     {"Depth (%):", 103, MC::kInteger, 1, 100, 0, "Depth"},
     {"Center Frequency (Hz):", 105, MC::kInteger, 1, 5000, 0, "CenterFreq"},
     {"Wah Frequency (Hz):", 107, MC::kDecimal, 0.001, 10.0, 3, "WahFreq"}},
    16009, 4, "Select Preset",
    {{"Strong", {75, 100, 500, 5.0}}, {"Medium", {60, 80, 450, 5.0}}, {"Soft", {50, 70, 400, 4.0}}},
    true, 68.75f, 24.0f};

// Has the flanger's four parameters in the same order, because both dialogs share
// ModulatedDelayValues and StoreModulatedDelay; only the ranges and presets differ.
const ModulationFamilyRow kChorusFamily = {
    "Chorus", "Chorus", "chorus", 4,
    {{"Delay Time (ms):", 101, MC::kInteger, 10, 100, 0, "DelayTime"},
     {"Modulation (Hz):", 103, MC::kDecimal, 0.0, 2.0, 4, "Modulation"},
     {"Depth (%):", 105, MC::kInteger, 0, 30, 0, "Depth"},
     {"Gain (%):", 107, MC::kInteger, 0, 100, 0, "Gain"}},
    109, 4, "Select Preset",
    {{"Strong", {100, 0.5, 5, 80}}, {"Medium", {65, 0.5, 5, 55}}, {"Soft", {40, 0.5, 5, 30}}},
    false, 62.5f, 24.0f};

// Four presets make the count 5, which LayoutControls also uses to recognise this family and give
// it the wider label column. Adding or removing a preset here would change that width.
const ModulationFamilyRow kDistortionFamily = {
    "Distortion", "Distortion", "distortion", 2,
    {{"Degree of Distortion (%):", 101, MC::kInteger, 0, 100, 0, "Degree"},
     {"Top Line Level (dB):", 103, MC::kDecibel, -32, 0, 0, "Topline"}},
    106, 5, "Previously Used",
    {{"Clip", {100, -32}}, {"Heavy", {60, -24}}, {"Medium", {30, -18}}, {"Light", {10, -12}}},
    true, 67.5f, 20.0f};

namespace {

// Halves away from zero, held to 32 bits.
int32_t Nearest(double v)
{
    // Only NaN differs from itself. It would pass through the clamp, and converting it to an
    // integer is undefined, so it becomes 0 first.
    if (!(v == v))
        return 0;
    // The clamp comes before the conversion because a double outside the integer's range has no
    // defined result. 2.5 gives 3 and -2.5 gives -3.
    return int32_t(std::clamp(std::round(v), double(INT32_MIN), double(INT32_MAX)));
}

// Settings hold whole numbers, so decimal parameters are scaled and the others merely rounded.
// ShownValue must stay the inverse of this.
int32_t StoredValue(const ModulationParam& p, double v)
{
    return p.kind == MC::kDecimal ? PresetThousandths(v) : Nearest(v);
}

// Undoes StoredValue: 500 for a decimal parameter is 0.5, while 70 for an integer one stays 70.
double ShownValue(const ModulationParam& p, int32_t stored)
{
    return p.kind == MC::kDecimal ? stored / 1000.0 : double(stored);
}

} // namespace

// ---- the frame ----

ModulationDialog::ModulationDialog(const LSoundSource& play, const LSoundSource& waveform, LSoundPlayer* player,
                                   const ModulationFamilyRow& family)
    : KREffectDialog(play, waveform, player, family.title, true), family(family)
{
    promptHelpTopicForPresets = family.helpTopic;
    // Only the slider objects are made here; their windows follow in BuildControls. Check boxes
    // and decibel fields leave both pointers of their slot null, and later code tells the control
    // types apart by that.
    for (int i = 0; i < family.paramCount; ++i) {
        const ModulationParam& p = family.params[i];
        if (p.kind == MC::kInteger)
            integers[i] = std::make_unique<KRSliderEditDialog>(int32_t(p.min), int32_t(p.max), p.id);
        else if (p.kind == MC::kDecimal)
            decimals[i] = std::make_unique<KRSliderDecimalDialog>(p.min, p.max, p.id, p.places, true);
    }
}

// Members outlive the destructor's body, so the window is torn down while the slider objects still
// exist.
ModulationDialog::~ModulationDialog()
{
    if (IsAlive())
        DestroyWindow();
}

void ModulationDialog::Destroy()
{
    // Goes over every slot, not just the family's own, since unused ones are null. The sliders'
    // windows go before the base takes down the dialog that contains them, and those already gone
    // are skipped.
    for (int i = 0; i < kModulationMaxParams; ++i) {
        if (integers[i] && integers[i]->IsAlive())
            integers[i]->DestroyWindow();
        if (decimals[i] && decimals[i]->IsAlive())
            decimals[i]->DestroyWindow();
    }
    KREffectDialog::Destroy();
}

void ModulationDialog::ShowHelp()
{
    OpenHelpTopic(family.helpTopic);
}

// Reads the live control in the row's own unit: a number for sliders, 1 or 0 for a check box,
// whole decibels for the level field. The index must be below paramCount, and the controls must
// exist.
double ModulationDialog::Value(int i) const
{
    const ModulationParam& p = family.params[i];
    switch (p.kind) {
    case MC::kInteger:
        return integers[i]->GetValue();
    case MC::kDecimal:
        return decimals[i]->GetValueDouble();
    case MC::kCheck:
        return LButton::GetState(view.get(), p.id) ? 1.0 : 0.0;
    case MC::kDecibel: {
        LdB<signed char> level;
        LDBEdit::GetValue(&level, view.get(), p.id);
        return level.value;
    }
    }
    return 0.0;
}

// Changes the control only and announces nothing. Callers that need the dialog to react use
// SetValues or send the command themselves.
void ModulationDialog::SetValue(int i, double v)
{
    const ModulationParam& p = family.params[i];
    switch (p.kind) {
    case MC::kInteger:
        integers[i]->SetValue(Nearest(v));
        return;
    case MC::kDecimal:
        // Stored and tabled values: a stored 6259 is 6.259 even in two places.
        decimals[i]->SetValueDoubleShowingOwnPlaces(v);
        return;
    case MC::kCheck:
        LButton::SetState(view.get(), p.id, v != 0.0 ? 1 : 0);
        return;
    case MC::kDecibel: {
        // A silent level shows the silence mark, not the range's -32.
        const LdB<signed char> level(static_cast<signed char>(std::clamp(Nearest(v), -128, 127)));
        LDBEdit::SetValueOrSilence(view.get(), p.id, &level);
        return;
    }
    }
}

// Sets each parameter and then raises the command an edit of that control would raise, so the
// dialog reacts as if the user had typed it. During the loop later controls still hold their old
// values; they all agree only at the last notification.
void ModulationDialog::SetValues(const double values[kModulationMaxParams])
{
    for (int i = 0; i < family.paramCount; ++i) {
        SetValue(i, values[i]);
        const ModulationParam& p = family.params[i];
        // The decibel field is known by its own command rather than its id. Sliders that have a
        // window report through it, and what remains, such as a check box, goes straight to
        // OnCommand.
        if (p.kind == MC::kDecibel)
            OnCommand(kDistortionDbCommand, 0);
        else if (integers[i] && integers[i]->view)
            SendCommandToOwner(integers[i]->view.get(), p.id);
        else if (decimals[i] && decimals[i]->view)
            SendCommandToOwner(decimals[i]->view.get(), p.id);
        else
            OnCommand(p.id, 0);
    }
}

void ModulationDialog::ReadValues(double values[kModulationMaxParams]) const
{
    // Slots past the family's count are zeroed, so callers may pass an uninitialised array.
    for (int i = 0; i < kModulationMaxParams; ++i)
        values[i] = i < family.paramCount ? Value(i) : 0.0;
}

// Creates the controls in row order, then the preset list, then fills in the values from
// ObjectValues. A derived dialog must therefore have its values ready before calling this.
void ModulationDialog::BuildControls()
{
    platform::View* v = view.get();
    const LTextStaticStyle plain{};
    for (int i = 0; i < family.paramCount; ++i) {
        const ModulationParam& p = family.params[i];
        if (p.kind == MC::kCheck) {
            // The check box carries its label itself, so it gets no separate text and skips the
            // rest of the loop.
            LButton::CreateCheckBox(this, p.id, p.label, 0, 0, 240, 20);
            continue;
        }
        LTextStatic::CreateStyled(this, kModulationLabelFirstId + i, p.label, plain);
        if (integers[i])
            integers[i]->CreateAtPlaceholder(this, p.id);
        else if (decimals[i])
            decimals[i]->CreateAtPlaceholder(this, p.id);
        else {
            AddPaintControlHost(this, p.id);
            LDBEdit::Create(this, p.id);
            const LdB<signed char> low(static_cast<signed char>(p.min)), high(static_cast<signed char>(p.max));
            LDBEdit::SetRange(v, p.id, &low, &high, nullptr);
            // The field reports edits under this command, which is why OnCommand leaves decibel
            // parameters out of its search by id.
            LDBEdit::SetCommand(v, p.id, kDistortionDbCommand);
        }
    }
    LTextStatic::CreateStyled(this, 1005, "Preset:", plain);
    LPullDownList::Create(this, family.presetComboId);
    LPullDownList::AddItem(v, family.presetComboId, family.firstRow);
    // List row i is presets[i - 1], because row 0 is the heading. User presets are added after
    // these, so their rows start at builtInCount.
    for (int i = 1; i < family.builtInCount; ++i)
        LPullDownList::AddItem(v, family.presetComboId, family.presets[i - 1].name);
    if (offersPresets)
        AddUserPresets();
    LPullDownList::SetSelectedIndex(v, family.presetComboId, 0);
    // Attached after row 0 is selected, so that the initial selection cannot be taken for a choice
    // by the user.
    LPullDownList::SetSelectionChangeCommand(v, family.presetComboId, kEffectPresetChangedCommand);
    double values[kModulationMaxParams] = {};
    ObjectValues(values);
    // Uses SetValue rather than SetValues, so opening the dialog raises no change commands from
    // here.
    for (int i = 0; i < family.paramCount; ++i)
        SetValue(i, values[i]);
}

// Sizes are multiples of the character width and line height, so the layout follows the font. With
// a 16-pixel line a slider row is 1.29 * 16 = 20.64, which rounds to 21 pixels.
void ModulationDialog::LayoutControls()
{
    const double a = charWidthPixels, line = charHeightPixels;
    // Distortion's labels are longer.
    const int32_t label = RoundAddHalfTruncate((family.builtInCount == 5 ? 25 : 20) * a);
    LGUILayoutTable* table =
        rootTable.AddMarginTable(RoundAddHalfTruncate(2 * a), RoundAddHalfTruncate(0.94 * line),
                                 RoundAddHalfTruncate(2 * a), RoundAddHalfTruncate(0.94 * line));
    // Adds an empty row of about 0.6 of a line, used after each parameter to set it off from the
    // next.
    auto gap = [&] {
        table->BeginRow();
        table->AddCell(new LGUILayoutCell(0, RoundAddHalfTruncate(0.59 * line), 100, 0));
        table->EndRow();
    };
    for (int i = 0; i < family.paramCount; ++i) {
        const ModulationParam& p = family.params[i];
        if (p.kind == MC::kCheck) {
            table->BeginRow();
            table->AddCell(new LGUILayoutControlCell(p.id, 0, RoundAddHalfTruncate(1.23 * line), 100, 0));
            table->EndRow();
        } else if (p.kind == MC::kDecibel) {
            AddLabelLineControlRowWeighted(table, this, kModulationLabelFirstId + i, label, p.id,
                                           RoundAddHalfTruncate(1.29 * line), 100);
        } else {
            // The two slider types are unrelated as far as the conditional operator can tell, so
            // one side is cast to their common window base.
            LEmbeddedWindow* control =
                integers[i] ? static_cast<LEmbeddedWindow*>(integers[i].get()) : decimals[i].get();
            AddLabelWindowRowWeighted(table, this, kModulationLabelFirstId + i, label, control,
                                      RoundAddHalfTruncate(1.29 * line), 100);
        }
        gap();
    }
    AddLabelLineControlRowWeighted(table, this, 1005, label, family.presetComboId,
                                   RoundAddHalfTruncate(1.23 * line), 100);
    table->BeginRow();
    table->AddCell(new LGUILayoutCell(0, 0, 100, 100));
    table->EndRow();
}

void ModulationDialog::OnCommand(int command, int extra)
{
    platform::View* v = view.get();
    // The selection and row count are taken before the base sees the command, because its handling
    // of the preset rows may change the list. The tests below must use the list as it was when the
    // user chose.
    const int chosen = LPullDownList::GetSelectedIndex(v, family.presetComboId);
    const int items = LPullDownList::GetItemCount(v, family.presetComboId);
    KREffectDialog::OnCommand(command, extra);
    // With four built-in rows, two user presets and two command rows there are 8 items, so rows 6
    // and 7 are left to the base. The second test matters when no command rows exist: of 4 items,
    // row 2 would otherwise count as a command although it is "Medium".
    if (command == kEffectPresetChangedCommand) {
        // "Save Preset..." and "Delete Preset" are the base's.
        if (chosen >= items - 2 && chosen >= family.builtInCount)
            return;
        // The heading row acts as a reset to the dialog's opening values.
        if (chosen == 0) {
            double values[kModulationMaxParams] = {};
            OpeningValues(values);
            SetValues(values);
        } else if (chosen > 0 && chosen < family.builtInCount) {
            // The array starts from the current controls, so the check box, which the presets do
            // not cover, keeps its state when the values are written back.
            double values[kModulationMaxParams];
            ReadValues(values);
            for (int i = 0; i < family.paramCount; ++i)
                if (family.params[i].kind != MC::kCheck)
                    values[i] = family.presets[chosen - 1].values[i];
            SetValues(values);
        } else if (chosen >= family.builtInCount) {
            ApplySelectedPreset();
        }
        ValuesChanged();
        return;
    }
    // Handled apart from the loop below because this command is not a parameter id.
    if (command == kDistortionDbCommand) {
        ValuesChanged();
        return;
    }
    for (int i = 0; i < family.paramCount; ++i)
        if (family.params[i].id == command && family.params[i].kind != MC::kDecibel) {
            ValuesChanged();
            return;
        }
}

bool ModulationDialog::OnOK()
{
    // The values are read once and put into the held object before SaveStoredSettings runs, since
    // an override may save from that object. A dialog without one goes straight to saving.
    double values[kModulationMaxParams];
    ReadValues(values);
    if (LSoundProcess* held = HeldObject())
        StoreValues(values, *held);
    SaveStoredSettings();
    return true;
}

// Builds the preview from the controls in a temporary process, which leaves the held object as it
// was until OK. A null or empty input, or a dialog that makes no process, passes the input
// through.
void ModulationDialog::MakePreviewStream(LSoundSource& out, const LSoundSource* input)
{
    const LSoundSource in = input ? *input : LSoundSource();
    double values[kModulationMaxParams];
    ReadValues(values);
    std::unique_ptr<LSoundProcess> temporary = NewObject();
    if (!temporary || in.IsEmpty()) {
        out = in;
        return;
    }
    StoreValues(values, *temporary);
    // The temporary is destroyed on return, so the stream left in out has to stand without it.
    temporary->CreateStream(out, in);
}

// Writes under currentName, which must already be set. Check boxes are skipped; DopplerDialog adds
// its own.
void ModulationDialog::WritePresetValues()
{
    char section[260];
    MakePresetKey(section, currentName);
    for (int i = 0; i < family.paramCount; ++i) {
        const ModulationParam& p = family.params[i];
        if (p.kind != MC::kCheck)
            WriteSettingInt(section, p.presetKey, StoredValue(p, Value(i)));
    }
}

void ModulationDialog::ReadPresetValues(const char* name)
{
    // Set first because the section name is built from it. A null name becomes empty, and a long
    // one is cut to the buffer.
    std::snprintf(currentName, sizeof currentName, "%s", name ? name : "");
    char section[260];
    MakePresetKey(section, currentName);
    double values[kModulationMaxParams] = {};
    // Picks what a key absent from the preset falls back to: the object's value or what the
    // controls show now.
    if (family.fallbackFromObject)
        ObjectValues(values);
    else
        ReadValues(values);
    for (int i = 0; i < family.paramCount; ++i) {
        const ModulationParam& p = family.params[i];
        // The fallback is converted to stored form and back with the rest. An absent frequency
        // with 6.5 as its fallback is passed as 6500 and returns as 6.5.
        if (p.kind != MC::kCheck)
            values[i] = ShownValue(p, ReadSettingInt(section, p.presetKey, StoredValue(p, values[i])));
    }
    // Notifies as well as sets, so the dialog follows the loaded preset.
    SetValues(values);
}

// ---- Phaser ----

PhaserDialog::PhaserDialog(const LSoundSource& play, const LSoundSource& waveform, LSoundPlayer* player)
    : ModulationDialog(play, waveform, player, kPhaserFamily)
{
}

void PhaserDialog::BuildControls()
{
    // Read before the base builds, because the base asks ObjectValues for the opening contents and
    // that hands out these two members.
    time = int16_t(ReadSettingInt("Phaser", "Time", 5));
    gain = int16_t(ReadSettingInt("Phaser", "Gain", 100));
    ModulationDialog::BuildControls();
}

void PhaserDialog::ObjectValues(double values[kModulationMaxParams])
{
    values[0] = time;
    values[1] = gain;
}

// Gives the same 5 ms and 100 % that BuildControls uses as defaults, so the heading row ignores
// what was last saved.
void PhaserDialog::OpeningValues(double values[kModulationMaxParams])
{
    values[0] = 5;
    values[1] = 100;
}

void PhaserDialog::StoreValues(const double values[kModulationMaxParams], LSoundProcess& target)
{
    // What the phaser object builds: a fixed comb, no sweep.
    auto& f = static_cast<FlangerProcess&>(target);
    f.delay_ms = Nearest(values[0]);
    // Zero frequency together with zero depth keeps the delay constant.
    f.frequency = 0.0;
    f.depth_percent = 0;
    f.gain_percent = Nearest(values[1]);
}

// Must make the type that StoreValues casts its target to; the cast is unchecked.
std::unique_ptr<LSoundProcess> PhaserDialog::NewObject()
{
    return std::make_unique<FlangerProcess>();
}

void PhaserDialog::SaveStoredSettings()
{
    // Taken from the controls, and kept in the members as well so that ObjectValues agrees with
    // what was saved.
    time = int16_t(Nearest(Value(0)));
    gain = int16_t(Nearest(Value(1)));
    WriteSettingInt("Phaser", "Time", time);
    WriteSettingInt("Phaser", "Gain", gain);
}

// ---- Flanger and Chorus ----

namespace {

// The indexes are the parameter order of both the flanger and chorus rows; StoreModulatedDelay
// mirrors them.
void ModulatedDelayValues(const LModulatedDelayProcess& p, double values[kModulationMaxParams])
{
    values[0] = p.delay_ms;
    values[1] = p.frequency;
    values[2] = p.depth_percent;
    values[3] = p.gain_percent;
}

void StoreModulatedDelay(const double values[kModulationMaxParams], LModulatedDelayProcess& p)
{
    p.delay_ms = Nearest(values[0]);
    // The only one not rounded: a modulation of 0.5 Hz would otherwise become 1.
    p.frequency = values[1];
    p.depth_percent = Nearest(values[2]);
    p.gain_percent = Nearest(values[3]);
}

} // namespace

FlangerDialog::FlangerDialog(const LSoundSource& play, const LSoundSource& waveform, LSoundPlayer* player,
                             FlangerProcess* flanger)
    : ModulationObjectDialog(play, waveform, player, kFlangerFamily, flanger)
{
}

void FlangerDialog::ObjectValues(double values[kModulationMaxParams])
{
    // Without an object the dialog opens with the values of a freshly constructed process. The
    // other dialogs do the same.
    const FlangerProcess fresh;
    ModulatedDelayValues(object ? *object : fresh, values);
}

void FlangerDialog::StoreValues(const double values[kModulationMaxParams], LSoundProcess& target)
{
    StoreModulatedDelay(values, static_cast<FlangerProcess&>(target));
}

void FlangerDialog::SaveStoredSettings()
{
    // OnOK has put the accepted values into the held object before this runs, so saving from the
    // object stores them.
    if (object)
        object->SaveSettings("Flanger");
}

ChorusDialog::ChorusDialog(const LSoundSource& play, const LSoundSource& waveform, LSoundPlayer* player,
                           ChorusProcess* chorus)
    : ModulationObjectDialog(play, waveform, player, kChorusFamily, chorus)
{
}

void ChorusDialog::ObjectValues(double values[kModulationMaxParams])
{
    const ChorusProcess fresh;
    ModulatedDelayValues(object ? *object : fresh, values);
}

void ChorusDialog::StoreValues(const double values[kModulationMaxParams], LSoundProcess& target)
{
    StoreModulatedDelay(values, static_cast<ChorusProcess&>(target));
}

// ---- Vibrato, Tremolo, Wah-Wah ----

VibratoDialog::VibratoDialog(const LSoundSource& play, const LSoundSource& waveform, LSoundPlayer* player,
                             VibratoProcess* vibrato)
    : ModulationObjectDialog(play, waveform, player, kVibratoFamily, vibrato)
{
}

void VibratoDialog::ObjectValues(double values[kModulationMaxParams])
{
    const VibratoProcess fresh;
    const VibratoProcess& p = object ? *object : fresh;
    values[0] = p.frequency;
    values[1] = p.depth;
}

// Both values are fractional and go over unrounded, unlike the percentages of the other effects.
void VibratoDialog::StoreValues(const double values[kModulationMaxParams], LSoundProcess& target)
{
    auto& p = static_cast<VibratoProcess&>(target);
    p.frequency = values[0];
    p.depth = values[1];
}

TremoloDialog::TremoloDialog(const LSoundSource& play, const LSoundSource& waveform, LSoundPlayer* player,
                             TremoloProcess* tremolo)
    : ModulationObjectDialog(play, waveform, player, kTremoloFamily, tremolo)
{
}

void TremoloDialog::ObjectValues(double values[kModulationMaxParams])
{
    const TremoloProcess fresh;
    const TremoloProcess& p = object ? *object : fresh;
    values[0] = p.frequency;
    values[1] = p.depth;
}

void TremoloDialog::StoreValues(const double values[kModulationMaxParams], LSoundProcess& target)
{
    auto& p = static_cast<TremoloProcess&>(target);
    p.frequency = values[0];
    // The slider's 0 to 100 fits the 16-bit field.
    p.depth = uint16_t(Nearest(values[1]));
}

WahWahDialog::WahWahDialog(const LSoundSource& play, const LSoundSource& waveform, LSoundPlayer* player,
                           WahWahProcess* wahwah)
    : ModulationObjectDialog(play, waveform, player, kWahWahFamily, wahwah)
{
}

void WahWahDialog::ObjectValues(double values[kModulationMaxParams])
{
    const WahWahProcess fresh;
    const WahWahProcess& p = object ? *object : fresh;
    values[0] = p.resonance;
    values[1] = p.depth;
    values[2] = p.centre;
    values[3] = p.wah_frequency;
}

void WahWahDialog::StoreValues(const double values[kModulationMaxParams], LSoundProcess& target)
{
    auto& p = static_cast<WahWahProcess&>(target);
    // These three come from sliders limited to 1 to 100 and 1 to 5000, so they fit 16 bits. The
    // wah frequency keeps its fraction, since its range starts at 0.001.
    p.resonance = uint16_t(Nearest(values[0]));
    p.depth = uint16_t(Nearest(values[1]));
    p.centre = uint16_t(Nearest(values[2]));
    p.wah_frequency = values[3];
}

// ---- Doppler ----

DopplerDialog::DopplerDialog(const LSoundSource& play, const LSoundSource& waveform, LSoundPlayer* player,
                             DopplerProcess* doppler)
    : ModulationObjectDialog(play, waveform, player, kDopplerFamily, doppler)
{
}

void DopplerDialog::ObjectValues(double values[kModulationMaxParams])
{
    const DopplerProcess fresh;
    const DopplerProcess& p = object ? *object : fresh;
    // Metres per second to km/h: 18 / 5 is 3.6, so 25 m/s shows as 90.
    values[0] = p.velocity * 18.0 / 5.0;
    values[1] = p.horizontal;
    values[2] = p.vertical;
    values[3] = p.envelope ? 1.0 : 0.0;
}

void DopplerDialog::StoreValues(const double values[kModulationMaxParams], LSoundProcess& target)
{
    auto& p = static_cast<DopplerProcess&>(target);
    // The inverse of the factor in ObjectValues, so 90 km/h is stored as 25 m/s. A change to one
    // must be made in both.
    p.velocity = values[0] * 5.0 / 18.0;
    p.horizontal = uint16_t(Nearest(values[1]));
    p.vertical = uint16_t(Nearest(values[2]));
    p.envelope = values[3] != 0.0 ? 1 : 0;
}

void DopplerDialog::WritePresetValues()
{
    // The base writes the numeric values and passes over check boxes, so the flag is added to the
    // same section as text.
    ModulationDialog::WritePresetValues();
    char section[260];
    MakePresetKey(section, currentName);
    WriteSettingString(kSettingsCurrentUser, section, "EnvelopeChange", Value(3) != 0.0 ? "1" : "0");
}

void DopplerDialog::ReadPresetValues(const char* name)
{
    // Must come first: it sets currentName, which the section below is built from, and fills the
    // other controls.
    ModulationDialog::ReadPresetValues(name);
    char section[260];
    MakePresetKey(section, currentName);
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, "EnvelopeChange", "", text);
    // Empty keeps the object's flag, "0" clears, anything else sets.
    double flag = object ? double(object->envelope != 0) : 1.0;
    if (text[0])
        flag = text[0] == '0' && text[1] == 0 ? 0.0 : 1.0;
    // Overrides the flag the base has just shown. SetValue is silent, so the command after it
    // makes the dialog take notice.
    SetValue(3, flag);
    OnCommand(family.params[3].id, 0);
}

// ---- Distortion ----

DistortionDialog::DistortionDialog(const LSoundSource& play, const LSoundSource& waveform, LSoundPlayer* player,
                                   DistortionProcess* distortion)
    : ModulationObjectDialog(play, waveform, player, kDistortionFamily, distortion)
{
}

void DistortionDialog::ObjectValues(double values[kModulationMaxParams])
{
    const DistortionProcess fresh;
    const DistortionProcess& p = object ? *object : fresh;
    // The process keeps a fraction and the slider a percentage. Rounding matters because 0.29 *
    // 100 falls just below 29 in binary.
    values[0] = std::round(p.degree * 100.0);
    // The silence mark for no level or one that rounds below -126.
    values[1] = LdB<signed char>::FromAmplitude(p.level).value;
}

void DistortionDialog::StoreValues(const double values[kModulationMaxParams], LSoundProcess& target)
{
    auto& p = static_cast<DistortionProcess&>(target);
    p.degree = values[0] / 100.0;
    // The level is kept as an amplitude, so -20 dB becomes 0.1. The value is held to a signed
    // byte's range before the narrowing cast.
    p.level = LdB<signed char>(static_cast<signed char>(std::clamp(Nearest(values[1]), -128, 127))).Amplitude();
}

void DistortionDialog::MakePreviewStream(LSoundSource& out, const LSoundSource* input)
{
    const LSoundSource in = input ? *input : LSoundSource();
    if (in.IsEmpty()) {
        out = in;
        return;
    }
    double values[kModulationMaxParams];
    ReadValues(values);
    DistortionProcess temporary;
    StoreValues(values, temporary);
    // StoreValues fills only the degree and level, and the dialog has no control for the gain, so
    // the preview sets it here.
    temporary.gain = 100;
    temporary.CreateStream(out, in);
}

void DistortionDialog::ReadPresetValues(const char* name)
{
    std::snprintf(currentName, sizeof currentName, "%s", name ? name : "");
    char section[260];
    MakePresetKey(section, currentName);
    // Works through the process fields instead of the array, so the controls are filled by the
    // same conversions as when the dialog opens.
    DistortionProcess fresh;
    DistortionProcess& p = object ? *object : fresh;
    const int32_t degree = ReadSettingInt(section, "Degree", Nearest(p.degree * 100.0));
    // A level of zero or less has no logarithm and is given as -127. An amplitude of 0.5 is about
    // -6.02 dB and gives -6.
    const int32_t shown = p.level > 0.0f ? std::clamp(Nearest(20.0 * std::log10(p.level)), -127, 127) : -127;
    const int32_t db = std::clamp(ReadSettingInt(section, "Topline", shown), -127, 127);
    p.degree = degree / 100.0;
    // Back to an amplitude: -12 dB gives about 0.251. ObjectValues then converts it again for
    // display.
    p.level = float(std::pow(10.0, db / 20.0));
    double values[kModulationMaxParams] = {};
    ObjectValues(values);
    SetValues(values);
}
