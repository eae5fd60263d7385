#pragma once

// The settings pages of the save formats, made for their dialogs by
// MakeSaveFormatPanel, and the value lists they share: the sample-rate combo,
// the channel list and the sample-size texts. A page fills its controls from
// the record in Create, writes the record and the settings store on OK only
// (Restore Defaults changes controls alone), and lays its rows out as label
// and value cells.

#include "editor/files/save_format_dialogs.h"
#include "toolkit/controls/tooltip.h"

#include <cstdint>
#include <memory>

// ---- shared lists

// Channel list entry (0 "Match Source", "Mono", "Stereo", "5.1", "7.1") to
// a count: 1, 2, 6, 8; any other entry 2.
int32_t ChannelCountForItem(int32_t item);
// A stored count to its entry: 1 "Mono", 6 "5.1", 8 "7.1", anything else
// "Stereo"; "Match Source" while the flag is set.
int32_t ChannelItemForCount(int32_t count, bool matchSource);
// Shows "Match Source" for a flagged or zero rate, else "<rate> Hz" (the
// entry with that text when there is one).
void ShowSampleRate(LWindow* page, int32_t comboId, bool matchSource, uint32_t rate);
// Reads the rate combo: entry 0, its text, an empty text or one reading 0
// set the flag; else the number before " Hz". A number outside 6000..maxRate
// is refused with the bubble tip at the combo (the record untouched).
bool ReadSampleRate(LWindow* page, BubbleTip* tip, int32_t comboId, int32_t maxRate, uint32_t* rate,
                    uint8_t* matchSource);
// The number of a size entry: the text cut at " bits Integer" or
// " bits Floating Point".
int32_t ParseSampleSize(const char* text);
// "%d" numbers and "1"/"0" flags in the current user's settings.
void WriteSettingNumber(const char* section, const char* name, int32_t value);
void WriteSettingFlag(const char* section, const char* name, bool on);

// Help: the maker's article page, through the opener the program installs
// (nothing opens before one is).
void SetSaveFormatLinkOpener(bool (*opener)(const char* url));
void OpenSaveFormatHelpArticle(int32_t article);

// ---- the pages

// The page's label-and-control rows (label id, control id) inside the
// margins, 0.59 lines apart, the label column labelColumns average
// characters wide, then the full-width control trailingId (none when 0).
// With a rowWeight each row stands in a weighted nested table (the VOX
// page's 0.3).
void LayoutSaveFormatRows(LLayoutWindow* page, const int32_t (*rows)[2], int32_t count, double labelColumns,
                          int32_t trailingId, double rowWeight = 0);

inline constexpr int32_t kWavePresetListId = 10001, kWavePresetLabelId = 10002;
inline constexpr int32_t kWaveEncodingListId = 10003, kWaveEncodingLabelId = 10004;
inline constexpr int32_t kWaveChannelListId = 10005, kWaveChannelLabelId = 10006;
inline constexpr int32_t kWaveRateListId = 10007, kWaveRateLabelId = 10008;
inline constexpr int32_t kWaveSizeListId = 10009, kWaveSizeLabelId = 10010;
inline constexpr int32_t kWaveDitherId = 10012;

enum WavePreset : int32_t
{
    kWavePresetAuto,
    kWavePresetCustom,
    kWavePresetHigh,
    kWavePresetMedium,
    kWavePresetLow,
};
extern const char* const kWavePresetNames[5];
// The data of the "32 bits Float" size entry, listed while Auto writes float.
inline constexpr uint64_t kWaveFloatSizeData = 0x100 | 32;

class WaveSaveSettingsPage : public LSaveFormatPanel
{
public:
    // automatic: what a save under Auto writes (null: 16-bit PCM).
    explicit WaveSaveSettingsPage(WaveSaveFormat* record, const WaveSaveFormat* automatic = nullptr);

    void Create() override;
    using LSaveFormatPanel::Create;
    bool Save() override;
    void RestoreDefaults() override;
    void UpdateControls() override;
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;
    void GetPanelSize(int32_t* width, int32_t* height) const override;
    LDialogBuildFunction BuildFunction() const override;

    WaveSaveFormat* record;
    int32_t encoding = -1;
    int32_t preset = -1;
    bool autoSelectsFirst = true;
    // The size entry's data of what Auto writes: the bits, or
    // kWaveFloatSizeData for 32-bit float.
    uint64_t autoSize = 16;

private:
    void ApplyPreset(int32_t chosen, bool loading);
    void ChangeEncoding(int32_t chosen);
    void FillStandardLists();
    void SelectAutoSize();
    void DetectPreset();
    uint64_t SelectedData(int32_t id) const;
};

inline constexpr int32_t kFlacCompressionListId = 10001, kFlacCompressionLabelId = 10002;
inline constexpr int32_t kFlacRateComboId = 10004, kFlacRateLabelId = 10005;
inline constexpr int32_t kFlacChannelListId = 10006, kFlacChannelLabelId = 10007;
inline constexpr int32_t kFlacDepthListId = 10008, kFlacDepthLabelId = 10009;
inline constexpr int32_t kFlacDitherId = 10011;
extern const char* const kFlacRateItems[13];

class FlacSaveSettingsPage : public LSaveFormatPanel
{
public:
    explicit FlacSaveSettingsPage(FlacEncoderSettings* record) : record(record) {}

    void Create() override;
    using LSaveFormatPanel::Create;
    bool Save() override;
    void RestoreDefaults() override;
    void ShowHelp() override;
    void GetPanelSize(int32_t* width, int32_t* height) const override;
    LDialogBuildFunction BuildFunction() const override;

    FlacEncoderSettings* record;
};

inline constexpr int32_t kOpusGroupId = 10001;
inline constexpr int32_t kOpusDefaultRadioId = 10002;
inline constexpr int32_t kOpusVariableRadioId = 10003;
inline constexpr int32_t kOpusConstrainedRadioId = 10004;
inline constexpr int32_t kOpusConstantRadioId = 10005;
inline constexpr int32_t kOpusBitrateInputId = 10007;
// The input's own part at id + 1: its text field with the stepper beside it,
// enabled and disabled with the input.
inline constexpr int32_t kOpusBitrateStepperId = kOpusBitrateInputId + 1;
inline constexpr int32_t kOpusBitrateLabelId = 10009;
inline constexpr int32_t kOpusBitrateNoteId = 10010;
inline constexpr const char* kOpusBitrateMessage = "Please input a valid bitrate value in kbps between %d and %d.";

class OpusSaveSettingsPage : public LSaveFormatPanel
{
public:
    explicit OpusSaveSettingsPage(OpusEncoderSettings* record) : record(record) {}

    void Create() override;
    using LSaveFormatPanel::Create;
    bool Save() override;
    void RestoreDefaults() override;
    void UpdateControls() override;
    void ShowHelp() override;
    void GetPanelSize(int32_t* width, int32_t* height) const override;
    LDialogBuildFunction BuildFunction() const override;

    OpusEncoderSettings* record;
};

struct AiffSaveSettings
{
    uint8_t channels = 2;
    uint32_t sampleRate = 44100;
    uint32_t sampleSize = 16;
    uint32_t format = 0;
    uint8_t matchSourceChannels = 0;
    uint8_t matchSourceSampleRate = 0;
    uint8_t dither = 1;
};
// "AIFFEncode"; channels and rate default to the sound's, and only a stored
// "0" turns dithering off.
AiffSaveSettings LoadAiffSaveSettings(uint32_t rate, uint8_t channels);

inline constexpr int32_t kAiffFormatListId = 10001, kAiffFormatLabelId = 10002;
inline constexpr int32_t kAiffSizeListId = 10003, kAiffSizeLabelId = 10004;
inline constexpr int32_t kAiffRateComboId = 10006, kAiffRateLabelId = 10007;
inline constexpr int32_t kAiffChannelListId = 10008, kAiffChannelLabelId = 10009;
inline constexpr int32_t kAiffDitherId = 10011;
inline constexpr int32_t kAiffFormatChanged = 200;

class AiffSaveSettingsPage : public LSaveFormatPanel
{
public:
    explicit AiffSaveSettingsPage(AiffSaveSettings* record) : record(record) {}

    void Create() override;
    using LSaveFormatPanel::Create;
    bool Save() override;
    void RestoreDefaults() override;
    void UpdateControls() override;
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;
    void GetPanelSize(int32_t* width, int32_t* height) const override;
    LDialogBuildFunction BuildFunction() const override;

    AiffSaveSettings* record;

private:
    void FillSizes(int32_t formatItem);
    void FillChannels(int32_t formatItem);
};

struct AuSaveSettings
{
    uint32_t codecIndex = 0; // "PCM 16 bit", "PCM 8 bit", "aLaw", "uLaw"
    uint32_t sampleRate = 44100;
    uint8_t channels = 2;
    uint8_t matchSourceChannels = 0;
    uint8_t matchSourceSampleRate = 0;
};
AuSaveSettings LoadAuSaveSettings();
// The "AU Encoder Options" window around the record, with the caption on its
// confirming button (null: "OK"); true when closed with it (the record and
// the store then hold the choice).
bool ShowAUEncoderDialog(AuSaveSettings* record, plat::View* parentView, const char* okCaption);

inline constexpr int32_t kAuCodecListId = 10001, kAuCodecLabelId = 10002;
inline constexpr int32_t kAuRateComboId = 10003, kAuRateLabelId = 10004;
inline constexpr int32_t kAuChannelListId = 10005, kAuChannelLabelId = 10006;

class AuSaveSettingsPage : public LSaveFormatPanel
{
public:
    explicit AuSaveSettingsPage(AuSaveSettings* record) : record(record) {}

    void Create() override;
    using LSaveFormatPanel::Create;
    bool Save() override;
    void RestoreDefaults() override;
    void ShowHelp() override;
    void GetPanelSize(int32_t* width, int32_t* height) const override;
    LDialogBuildFunction BuildFunction() const override;

    AuSaveSettings* record;
};

inline constexpr int32_t kSpeexGroupId = 10001;
inline constexpr int32_t kSpeexPresetRadioId = 10002, kSpeexPresetListId = 10003, kSpeexPresetLabelId = 10004;
inline constexpr int32_t kSpeexCbrRadioId = 10005, kSpeexCbrListId = 10006, kSpeexCbrLabelId = 10007;
inline constexpr int32_t kSpeexVbrRadioId = 10008, kSpeexVbrListId = 10009, kSpeexVbrLabelId = 10010;
inline constexpr int32_t kSpeexAbrRadioId = 10011, kSpeexAbrListId = 10012, kSpeexAbrLabelId = 10013;
inline constexpr int32_t kSpeexExtraGroupId = 10014, kSpeexAgcId = 10015, kSpeexDenoiseId = 10016;

class SpeexSaveSettingsPage : public LSaveFormatPanel
{
public:
    explicit SpeexSaveSettingsPage(SpeexEncoderSettings* record) : record(record) {}

    void Create() override;
    using LSaveFormatPanel::Create;
    bool Save() override;
    void RestoreDefaults() override;
    void UpdateControls() override;
    void ShowHelp() override;
    void GetPanelSize(int32_t* width, int32_t* height) const override;
    LDialogBuildFunction BuildFunction() const override;

    SpeexEncoderSettings* record;
};

struct DctSaveSettings
{
    uint32_t sampleRate = 22050;
    uint8_t channels = 2;
    uint8_t matchSourceChannels = 0;
};
// "DCTEncoder", the rate brought to one of 8000, 11025, 16000, 22050 Hz.
DctSaveSettings LoadDctSaveSettings(uint32_t rate, uint8_t channels);
uint32_t NearestDctRate(int64_t rate);

inline constexpr int32_t kDctChannelListId = 10001, kDctChannelLabelId = 10002;
inline constexpr int32_t kDctRateListId = 10003, kDctRateLabelId = 10004;

class DctSaveSettingsPage : public LSaveFormatPanel
{
public:
    explicit DctSaveSettingsPage(DctSaveSettings* record) : record(record) {}

    void Create() override;
    using LSaveFormatPanel::Create;
    bool Save() override;
    void RestoreDefaults() override;
    void ShowHelp() override;
    void GetPanelSize(int32_t* width, int32_t* height) const override;
    LDialogBuildFunction BuildFunction() const override;

    DctSaveSettings* record;
};

inline constexpr int32_t kAmrBitrateListId = 10001, kAmrBitrateLabelId = 10002;
extern const char* const kAmrBitrates[8];

class AmrSaveSettingsPage : public LSaveFormatPanel
{
public:
    void Create() override;
    using LSaveFormatPanel::Create;
    bool Save() override;
    void RestoreDefaults() override;
    void ShowHelp() override;
    void GetPanelSize(int32_t* width, int32_t* height) const override;
    LDialogBuildFunction BuildFunction() const override;
};

// ---- QuickTime, AAC, M4A and ALAC

struct AacSaveSettings
{
    uint8_t profile = 0;           // "AAC-LC", "HE-AAC", "HE-AAC V2"
    uint8_t bitRateControlMode = 1; // CBR, ABR, constrained VBR, true VBR
    uint16_t bitRate = 128;        // kbit/s
    uint16_t vbrQuality = 100;
};
AacSaveSettings LoadAacSaveSettings();

struct QuickTimeSaveSettings
{
    uint32_t codecType = 1; // .mov: 0 PCM, 1 AAC, 2 Apple Lossless; M4A: 0 AAC, 1 Apple Lossless
    uint8_t channels = 2;
    uint32_t sampleRate = 44100;
    uint8_t sampleSize = 16;
    AacSaveSettings aac;
    uint8_t matchSourceChannels = 0;
    uint8_t matchSourceSampleRate = 0;
};
// "MovEncoder" or "M4AEncoder" with "AACEncoder".
QuickTimeSaveSettings LoadQuickTimeSaveSettings(const char* section);

struct AlacSaveSettings
{
    uint8_t channels = 2;
    uint32_t sampleRate = 44100;
    uint8_t bitDepth = 16;
    uint8_t matchSourceChannels = 0;
    uint8_t matchSourceSampleRate = 0;
};
AlacSaveSettings LoadAlacSaveSettings();

inline constexpr int32_t kAacGroupId = 10002;
inline constexpr int32_t kAacProfileListId = 10003, kAacProfileLabelId = 10004;
inline constexpr int32_t kAacModeListId = 10005, kAacModeLabelId = 10006;
inline constexpr int32_t kAacBitrateListId = 10007, kAacBitrateLabelId = 10008;
inline constexpr int32_t kAacQualityListId = 10009, kAacQualityLabelId = 10010;
inline constexpr int32_t kAacNoteId = 10011;
inline constexpr int32_t kAacModeChanged = 1001, kAacProfileChanged = 1002;

class AacSaveSettingsPage : public LSaveFormatPanel
{
public:
    explicit AacSaveSettingsPage(AacSaveSettings* record) : record(record) {}

    void Create() override;
    using LSaveFormatPanel::Create;
    bool Save() override;
    void RestoreDefaults() override;
    void UpdateControls() override;
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;
    void GetPanelSize(int32_t* width, int32_t* height) const override;
    LDialogBuildFunction BuildFunction() const override;
    // Refills the bitrates for the profile, keeping the selected text when
    // the new list has it, else selecting the profile's default.
    void FillBitrates(int32_t profile);
    void EnableLists(bool enable);

    AacSaveSettings* record;
    // Off inside the QuickTime page, whose controls keep their builders' places.
    bool laysOutRows = true;
};

inline constexpr int32_t kMovCodecGroupId = 10001, kMovCodecListId = 10002, kMovCodecLabelId = 10003;
inline constexpr int32_t kMovPcmGroupId = 10004;
inline constexpr int32_t kMovRateComboId = 10005, kMovRateLabelId = 10006;
inline constexpr int32_t kMovSizeListId = 10007, kMovSizeLabelId = 10008;
inline constexpr int32_t kMovChannelListId = 10009, kMovChannelLabelId = 10010;
inline constexpr int32_t kMovCodecChanged = 1001;

class QuickTimeSaveSettingsPage : public LSaveFormatPanel
{
public:
    explicit QuickTimeSaveSettingsPage(QuickTimeSaveSettings* record) : aac(&record->aac), record(record) {}

    void Create() override;
    using LSaveFormatPanel::Create;
    void OnDestroy() override;
    // Keeps the places the builder gave.
    void OnLayout(int, int, int, int) override {}
    bool Save() override;
    void RestoreDefaults() override;
    void UpdateControls() override;
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;
    void GetPanelSize(int32_t* width, int32_t* height) const override;
    LDialogBuildFunction BuildFunction() const override;

    AacSaveSettingsPage aac;
    QuickTimeSaveSettings* record;

private:
    void ShowForCodec();
};

inline constexpr int32_t kM4aCodecGroupId = 10001, kM4aAacRadioId = 10003, kM4aAlacRadioId = 10004;
inline constexpr int32_t kM4aAlacGroupId = 10005;
inline constexpr int32_t kM4aRateComboId = 10006, kM4aRateLabelId = 10007;
inline constexpr int32_t kM4aSizeListId = 10008, kM4aSizeLabelId = 10009;
inline constexpr int32_t kM4aChannelListId = 10010, kM4aChannelLabelId = 10011;

class M4aSaveSettingsPage : public LSaveFormatPanel
{
public:
    explicit M4aSaveSettingsPage(QuickTimeSaveSettings* record) : record(record), aac(&record->aac) {}

    void Create() override;
    using LSaveFormatPanel::Create;
    void OnDestroy() override;
    bool Save() override;
    void RestoreDefaults() override;
    void UpdateControls() override;
    void ShowHelp() override;
    void GetPanelSize(int32_t* width, int32_t* height) const override;
    LDialogBuildFunction BuildFunction() const override;

    QuickTimeSaveSettings* record;
    AacSaveSettingsPage aac;
};

inline constexpr int32_t kAlacRateComboId = 10001, kAlacRateLabelId = 10002;
inline constexpr int32_t kAlacSizeListId = 10003, kAlacSizeLabelId = 10004;
inline constexpr int32_t kAlacChannelListId = 10005, kAlacChannelLabelId = 10006;

class AlacSaveSettingsPage : public LSaveFormatPanel
{
public:
    explicit AlacSaveSettingsPage(AlacSaveSettings* record) : record(record) {}

    void Create() override;
    using LSaveFormatPanel::Create;
    bool Save() override;
    void RestoreDefaults() override;
    void ShowHelp() override;
    void GetPanelSize(int32_t* width, int32_t* height) const override;
    LDialogBuildFunction BuildFunction() const override;

    AlacSaveSettings* record;
};

// The page of the context's format; null for formats without one.
std::unique_ptr<LSaveFormatPanel> MakeSaveFormatPanel(const SaveFormatPanelContext& context);
