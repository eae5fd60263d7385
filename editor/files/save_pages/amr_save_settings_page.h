/*
 * Declares the AMR page, which has no settings record, along with its control ids and bitrate
 * names.
 */
#pragma once

#include "editor/files/save_format_dialogs.h"

#include <cstdint>

inline constexpr int32_t kAmrBitrateListId = 10001, kAmrBitrateLabelId = 10002;
/* The extern here gives the const array external linkage; without it each source file would see
   its own. */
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
