#pragma once

// The modulation and distortion dialogs: Phaser, Flanger, Vibrato, Tremolo,
// Doppler, Wah-Wah, Chorus and Distortion. One frame drives them all from a
// table per dialog (labels, ids, ranges, places, built-in presets, user
// preset keys); each dialog adds only the way its effect object's fields
// become control values and back. Controls set by code send nothing, so the
// frame sends each control's command after setting it. The held effect
// object changes only on OK (and in Distortion when a user preset is read);
// previews build a temporary object.

#include "effects/framework/base/effect_dialog.h"
#include "effects/processors/distortion.h"
#include "effects/processors/doppler.h"
#include "effects/processors/flanger.h"
#include "effects/processors/modulation.h"
#include "toolkit/paint/dialogs/slider_panel.h"

#include <cstdint>
#include <memory>

enum class ModulationControl
{
    kInteger, // KRSliderEditDialog
    kDecimal, // KRSliderDecimalDialog with `places`
    kCheck,   // a check box (0 or 1)
    kDecibel, // the dB edit, whole dB; sends 1003
};

struct ModulationParam
{
    const char* label;
    int32_t id;
    ModulationControl kind;
    double min, max;
    uint32_t places;
    const char* presetKey;
};

struct ModulationPreset
{
    const char* name;
    double values[4];
};

inline constexpr int kModulationMaxParams = 4;
inline constexpr int kModulationMaxPresets = 5;
inline constexpr int32_t kDistortionDbCommand = 1003;
// The label of parameter row i is this id plus i (as the Echo dialog's
// 16005 and 16006, and below the pull-downs 16007 and 16009); the preset
// label is 1005.
inline constexpr int32_t kModulationLabelFirstId = 16005;

struct ModulationFamilyRow
{
    const char* title;
    const char* effectName;
    const char* helpTopic;
    int paramCount;
    ModulationParam params[kModulationMaxParams];
    int32_t presetComboId;
    int builtInCount; // the fixed rows, the first included
    const char* firstRow;
    ModulationPreset presets[kModulationMaxPresets - 1];
    // A value missing from a user preset: the effect object's (true) or the
    // control's current one.
    bool fallbackFromObject;
    // The launcher's size in dialog units.
    float widthUnits, heightUnits;
};

extern const ModulationFamilyRow kPhaserFamily, kFlangerFamily, kVibratoFamily, kTremoloFamily, kDopplerFamily,
    kWahWahFamily, kChorusFamily, kDistortionFamily;

class ModulationDialog : public KREffectDialog
{
public:
    ModulationDialog(const LSoundSource& playInput, const LSoundSource& waveformInput, LSoundPlayer* player,
                     const ModulationFamilyRow& family);
    ~ModulationDialog() override;

    void Destroy() override;
    // Writes the controls into the effect object (and what the dialog stores).
    bool OnOK() override;
    void OnCommand(int command, int extra) override;
    void ShowHelp() override;
    // A temporary object from the controls; the held one is left alone.
    void MakePreviewStream(LSoundSource& out, const LSoundSource* input) override;
    void BuildControls() override;
    void LayoutControls() override;
    const char* GetPresetName() override { return family.effectName; }
    int32_t GetPresetComboId() override { return family.presetComboId; }
    int32_t GetFactoryPresetCount() override { return family.builtInCount; }
    void WritePresetValues() override;
    void ReadPresetValues(const char* name) override;

    // The effect object's values as the controls show them.
    virtual void ObjectValues(double values[kModulationMaxParams]) = 0;
    // "Select Preset" (or "Previously Used"): the object's values by default.
    virtual void OpeningValues(double values[kModulationMaxParams]) { ObjectValues(values); }
    // The controls' values into an object of the dialog's kind.
    virtual void StoreValues(const double values[kModulationMaxParams], LSoundProcess& target) = 0;
    // A temporary object for the preview (a copy of the held one).
    virtual std::unique_ptr<LSoundProcess> NewObject() = 0;
    // What OK does beyond storing into the held object.
    virtual void SaveStoredSettings() {}
    // The held object, or null (Phaser).
    virtual LSoundProcess* HeldObject() = 0;

    double Value(int i) const;
    // Sets the control (no command).
    void SetValue(int i, double v);
    // Sets every control, then sends each one's command.
    void SetValues(const double values[kModulationMaxParams]);
    void ReadValues(double values[kModulationMaxParams]) const;

    const ModulationFamilyRow& family;
    std::unique_ptr<KRSliderEditDialog> integers[kModulationMaxParams];
    std::unique_ptr<KRSliderDecimalDialog> decimals[kModulationMaxParams];
};

// Phaser: no effect object; "Phaser"/"Time" and "Gain" kept by the dialog.
class PhaserDialog : public ModulationDialog
{
public:
    PhaserDialog(const LSoundSource& playInput, const LSoundSource& waveformInput, LSoundPlayer* player);
    void BuildControls() override;
    void ObjectValues(double values[kModulationMaxParams]) override;
    void OpeningValues(double values[kModulationMaxParams]) override;
    void StoreValues(const double values[kModulationMaxParams], LSoundProcess& target) override;
    std::unique_ptr<LSoundProcess> NewObject() override;
    void SaveStoredSettings() override;
    LSoundProcess* HeldObject() override { return nullptr; }

    int16_t time = 5;
    int16_t gain = 100;
};

// The dialogs over an effect object of type P.
template <class P> class ModulationObjectDialog : public ModulationDialog
{
public:
    ModulationObjectDialog(const LSoundSource& playInput, const LSoundSource& waveformInput, LSoundPlayer* player,
                           const ModulationFamilyRow& family, P* object)
        : ModulationDialog(playInput, waveformInput, player, family), object(object)
    {
    }
    std::unique_ptr<LSoundProcess> NewObject() override
    {
        return std::unique_ptr<LSoundProcess>(object ? object->Clone() : new P());
    }
    LSoundProcess* HeldObject() override { return object; }

    P* object;
};

class FlangerDialog : public ModulationObjectDialog<FlangerProcess>
{
public:
    FlangerDialog(const LSoundSource& playInput, const LSoundSource& waveformInput, LSoundPlayer* player,
                  FlangerProcess* flanger);
    void ObjectValues(double values[kModulationMaxParams]) override;
    void StoreValues(const double values[kModulationMaxParams], LSoundProcess& target) override;
    void SaveStoredSettings() override;
};

class ChorusDialog : public ModulationObjectDialog<ChorusProcess>
{
public:
    ChorusDialog(const LSoundSource& playInput, const LSoundSource& waveformInput, LSoundPlayer* player,
                 ChorusProcess* chorus);
    void ObjectValues(double values[kModulationMaxParams]) override;
    void StoreValues(const double values[kModulationMaxParams], LSoundProcess& target) override;
};

class VibratoDialog : public ModulationObjectDialog<VibratoProcess>
{
public:
    VibratoDialog(const LSoundSource& playInput, const LSoundSource& waveformInput, LSoundPlayer* player,
                  VibratoProcess* vibrato);
    void ObjectValues(double values[kModulationMaxParams]) override;
    void StoreValues(const double values[kModulationMaxParams], LSoundProcess& target) override;
};

class TremoloDialog : public ModulationObjectDialog<TremoloProcess>
{
public:
    TremoloDialog(const LSoundSource& playInput, const LSoundSource& waveformInput, LSoundPlayer* player,
                  TremoloProcess* tremolo);
    void ObjectValues(double values[kModulationMaxParams]) override;
    void StoreValues(const double values[kModulationMaxParams], LSoundProcess& target) override;
};

class DopplerDialog : public ModulationObjectDialog<DopplerProcess>
{
public:
    DopplerDialog(const LSoundSource& playInput, const LSoundSource& waveformInput, LSoundPlayer* player,
                  DopplerProcess* doppler);
    void ObjectValues(double values[kModulationMaxParams]) override;
    void StoreValues(const double values[kModulationMaxParams], LSoundProcess& target) override;
    void WritePresetValues() override;
    void ReadPresetValues(const char* name) override;
};

class WahWahDialog : public ModulationObjectDialog<WahWahProcess>
{
public:
    WahWahDialog(const LSoundSource& playInput, const LSoundSource& waveformInput, LSoundPlayer* player,
                 WahWahProcess* wahwah);
    void ObjectValues(double values[kModulationMaxParams]) override;
    void StoreValues(const double values[kModulationMaxParams], LSoundProcess& target) override;
};

class DistortionDialog : public ModulationObjectDialog<DistortionProcess>
{
public:
    DistortionDialog(const LSoundSource& playInput, const LSoundSource& waveformInput, LSoundPlayer* player,
                     DistortionProcess* distortion);
    void MakePreviewStream(LSoundSource& out, const LSoundSource* input) override;
    void ObjectValues(double values[kModulationMaxParams]) override;
    void StoreValues(const double values[kModulationMaxParams], LSoundProcess& target) override;
    // Stores the preset into the object first, then shows the object.
    void ReadPresetValues(const char* name) override;
};
