#pragma once

// The Musepack, WMA and Ogg Vorbis settings pages of the save dialogs. The
// Ogg page keeps its lists consistent with what the Vorbis encoder can make:
// no 5.1 below a 224 kbit/s maximum, no 7.1 in bitrate-range mode.

#include "editor/files/save_format_dialogs.h"

#include <cstdint>

// ---- Musepack ("MPCEncoder"/"Quality", 3 .. 7)

inline constexpr int32_t kMpcQualityListId = 10001, kMpcQualityLabelId = 10002;
extern const char* const kMpcQualityItems[5];

class MPCEncoderPage : public LSaveFormatPanel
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

// ---- WMA

struct WMAEncoderSettings
{
    uint32_t sampleRate = 44100; // 0: the sound's
    uint8_t channels = 2;        // 0 the sound's, 1 mono, 2 stereo
    uint32_t bitRate = 128;      // kbit/s
    uint8_t matchSourceSampleRate = 0;
    uint8_t matchSourceChannels = 0;
};
// Reads "WMAEncoder".
WMAEncoderSettings LoadWMAEncoderSettings();

inline constexpr int32_t kWmaRateListId = 10001, kWmaRateLabelId = 10002;
inline constexpr int32_t kWmaChannelListId = 10003, kWmaChannelLabelId = 10004;
inline constexpr int32_t kWmaBitRateListId = 10005, kWmaBitRateLabelId = 10006;

class WMAEncoderPage : public LSaveFormatPanel
{
public:
    explicit WMAEncoderPage(WMAEncoderSettings* record) : record(record) {}

    void Create() override;
    using LSaveFormatPanel::Create;
    // Keeps the places the builder gave.
    void OnLayout(int, int, int, int) override {}
    bool Save() override;
    void RestoreDefaults() override;
    void ShowHelp() override;
    void GetPanelSize(int32_t* width, int32_t* height) const override;
    LDialogBuildFunction BuildFunction() const override;

    WMAEncoderSettings* record;
};

// ---- Ogg Vorbis

inline constexpr int32_t kOggBitrateGroupId = 10001;
inline constexpr int32_t kOggQualityRadioId = 10002;
inline constexpr int32_t kOggQualityLabelId = 10005, kOggQualityListId = 10006, kOggQualityNoteId = 10007;
inline constexpr int32_t kOggVbrRadioId = 10009;
inline constexpr int32_t kOggMinLabelId = 10012, kOggMinListId = 10013;
inline constexpr int32_t kOggMaxLabelId = 10015, kOggMaxListId = 10016;
inline constexpr int32_t kOggOtherGroupId = 10017;
inline constexpr int32_t kOggChannelListId = 10018, kOggChannelLabelId = 10019;
inline constexpr int32_t kOggDiscardCommentsId = 10020;
// Commands of the channel and maximum lists: menu opened, selection changed.
inline constexpr int32_t kOggChannelMenuOpen = 1000, kOggChannelChanged = 1001;
inline constexpr int32_t kOggMaxMenuOpen = 1002, kOggMaxChanged = 1003;

extern const char* const kOggBitrates[13];

class OggEncoderPage : public LSaveFormatPanel
{
public:
    explicit OggEncoderPage(OggEncoderSettings* record) : record(record) {}

    void Create() override;
    using LSaveFormatPanel::Create;
    bool Save() override;
    void RestoreDefaults() override;
    void UpdateControls() override;
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;
    void GetPanelSize(int32_t* width, int32_t* height) const override;
    LDialogBuildFunction BuildFunction() const override;

    OggEncoderSettings* record;
    // The lists' positions when their menus opened, put back on Cancel.
    int32_t rememberedChannel = 0;
    int32_t rememberedMaximum = 0;
};
