#pragma once

// The Tone Generator dialog: the number of tones, waveform, constant or swept
// frequency, mono or stereo, one level or one per tone, the duration, and a
// list with one row per value of each tone. It edits a settings record in
// place; its preview plays the tone being composed.

#include "effects/framework/base/effect_dialog.h"
#include "tools/tone/tone_source.h"

#include <cstdint>
#include <string>
#include <vector>

enum : int32_t
{
    kToneListLabelId = 16000,
    kToneListId = 16001,
    kToneEditId = 16002,
    kToneRemoveId = 16003,
    kToneClearId = 16004,
    kToneWaveformId = 16005,
    kToneDurationLabelId = 16006,
    kToneDurationId = 16007,
    kToneChannelsId = 16008,
    kToneSweepId = 16009,
    kToneVolumeId = 16010,
    kToneCountId = 16011,
    kToneNoteFirst = 16100, // + 12 x octave + semitone
    kToneNoteLast = 16207,
    kToneListSelected = 17000,
    kToneWaveformChosen = 17001,
    kToneDurationLeft = 17002,
    kToneChannelsChosen = 17003,
    kToneSweepChosen = 17004,
    kToneVolumeChosen = 17005,
    kToneCountChosen = 17006,
    kToneListDoubleClick = 17007,
    kToneListRightClick = 17008,
};

// Row kinds: the value in the high part, the tone index in the low four bits.
enum : int32_t
{
    kToneRowStart = 0x100,
    kToneRowStartRight = 0x200,
    kToneRowEnd = 0x300,
    kToneRowEndRight = 0x400,
    kToneRowLevel = 0x500,
    kToneRowNoise = 0x700,
};

struct ToneListRow
{
    int32_t kind;
    std::string label;
    std::string value;
};
// The rows the record calls for, in list order.
std::vector<ToneListRow> ToneListRows(const KRToneSettings& settings);

// 440 x 2^((n - 57) / 12) Hz to four significant digits for note n = 12 x
// octave + semitone (C0 16.35 Hz, A4 440.0 Hz, B8 7902 Hz).
double ToneNoteFrequency(int n);

// Stores one typed value into the field the row kind names, held to 1..22000
// Hz or -127..0 dB; a corrected value is reported in a message box over the
// record's owner view. True when the text was taken as it stands.
bool SetToneValueFromText(KRToneSettings* settings, int32_t kind, const char* text);

// The duration field's text as stored: an integer held to 1000..10,000,000.
uint32_t ToneDurationFromText(const char* text);

class KRToneDlg : public KREffectDialog
{
public:
    KRToneDlg(KRToneSettings* settings, int32_t rate, LSoundPlayer* player);

    void Destroy() override;
    bool OnOK() override;
    void UpdateControls() override;
    void OnCommand(int command, int extra) override;
    void ShowHelp() override;
    void MakePreviewStream(LSoundSource& out, const LSoundSource* input) override;
    void BuildControls() override;
    void LayoutControls() override;

    void FillList();
    // The row kinds of the selected rows, in list order.
    std::vector<int32_t> SelectedKinds() const;
    bool IsTonal() const { return settings->waveform <= kToneImpulse; }
    void EditSelected();
    void RemoveSelected();
    void ClearAll();
    // The context menu's entries: {command, title, enabled}; command 0 opens
    // a submenu titled by the title and -1 closes it.
    struct MenuEntry
    {
        int32_t command;
        std::string title;
        bool enabled;
    };
    std::vector<MenuEntry> ContextMenuEntries() const;

    KRToneSettings* settings;
    int32_t rate;

private:
    void ApplySweepChoice();
    void ApplyVolumeChoice();
    void EnableTonalChoices(bool enable);
};

// "Tone Generator" over the record (its defaults set by the caller); the
// preview makes the tone at rate. True after OK.
bool RunToneGeneratorDialog(platform::View* owner, KRToneSettings* settings, int32_t rate, LSoundPlayer* player);

// The tone at the given rate (CreateToneSource takes the stored new-file rate).
void CreateToneSourceAtRate(LSoundSource& out, const KRToneSettings& settings, int32_t rate);
