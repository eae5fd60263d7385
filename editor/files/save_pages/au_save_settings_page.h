#pragma once

#include "editor/files/save_format_dialogs.h"

#include <cstdint>

namespace platform {
class View;
}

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
bool ShowAUEncoderDialog(AuSaveSettings* record, platform::View* parentView, const char* okCaption);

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
