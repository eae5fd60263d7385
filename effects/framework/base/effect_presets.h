#pragma once

// The user presets of an effect dialog: the preset pull-down lists the
// effect's own entries, then the user's, then "Save Preset..." and "Delete
// Preset". User presets live in the settings store:
//   "EffectPresets\<effect>"               "PresetCount", "0" .. "n-1" (escaped names)
//   "EffectPresets\<effect>\<escaped name>" the values the dialog writes
// The backslashes are ordinary characters of one settings level.

#include <cstdint>

class LWindow;

// Letters, digits and ! - . _ ~ stay; every other byte becomes %XX (upper
// case). Cut at 259 characters, which may cut the last escape short.
char* EscapePresetName(char out[260], const char* name);
// + becomes a blank, %XX (either case; a bad digit counts as 0) its byte; a
// '%' without two characters after it ends the text; a decoded 0 is dropped.
char* UnescapePresetName(char out[260], const char* text);

inline constexpr const char* kPresetSaveEntry = "Save Preset...";
inline constexpr const char* kPresetDeleteEntry = "Delete Preset";
inline constexpr const char* kPresetFlatEntry = "Set Flat (Default)";

class KREffectPresetList
{
public:
    KREffectPresetList();
    virtual ~KREffectPresetList() = default;

    virtual void SavePreset();
    virtual void DeletePreset();
    // The dialog writes its values under MakePresetKey(currentName).
    virtual void WritePresetValues() {}
    // The dialog takes the name as current name and reads its values.
    virtual void ReadPresetValues(const char* /*name*/) {}
    // 0: no preset pull-down.
    virtual int32_t GetPresetComboId() { return 0; }
    virtual int32_t GetFactoryPresetCount() { return 0; }
    virtual void UpdateSeparators();
    virtual bool HasFlatEntry() { return false; }
    virtual bool FlatEntryShown() { return false; }
    virtual void ShowFlatEntry();

    // The preset's section; empty when the effect has no name.
    char* MakePresetKey(char out[260], const char* name) const;
    // The list section (the preset section up to its last separator).
    char* MakeListKey(char out[260]) const;
    int32_t GetUserPresetCount() const;
    // After the dialog filled its factory entries.
    void AddUserPresets();
    void ApplySelectedPreset();
    // The pull-down's selection changed (command 1004).
    void OnComboChanged();
    // Removes the user preset of exactly this name: its list entry and its
    // values. Other presets, whatever their letter case, stay.
    void DeleteStoredPreset(const char* name);

    // An integer array in the current preset's section: "<name>_Count" and
    // "<name>_0" .. "<name>_<count-1>". A count of 0 or below writes only
    // the count.
    void WriteValueArray(const char* valueName, const int32_t* values, int32_t count);
    // Reads such an array into values (room for capacity entries). The stored
    // count is cut to the capacity and a negative one reads as 0, so nothing
    // is written past the array; a missing count gives 0 and touches nothing.
    // Entries without a value take the default.
    void ReadValueArray(const char* valueName, int32_t* values, uint64_t* count, int32_t defaultValue,
                        uint64_t capacity);
    // Reals as integers of value x 1000, truncated toward zero; read back
    // divided by 1000. Missing items read as the default, truncated alike.
    void WriteValueArrayDouble(const char* valueName, const double* values, int32_t count);
    void ReadValueArrayDouble(const char* valueName, double* values, uint64_t* count, double defaultValue,
                              uint64_t capacity);

    // The dialog's Create hands these over.
    void AttachPresetOwner(LWindow* owner, const char* effectName, const char* helpTopic);

    char currentName[260] = {};
    bool offersPresets = true;
    int32_t selectedPreset = 0;
    bool flatEntryShown = false;
    LWindow* presetOwner = nullptr;
    char effectName[260] = {};
    // A second name the launcher hands the Equalizer ("equalizer"); empty
    // for every other dialog.
    char secondaryPresetName[260] = {};
    const char* promptHelpTopic = nullptr;

protected:
    // Called after a save; the dialog refreshes its controls.
    virtual void OnPresetSaved() {}

private:
    void SelectRemembered();
};
