#pragma once

// Save All: save each file by hand, or all of them into one folder under one
// base name and format. The choice lives in "Settings": "bSaveAllAuto",
// "SaveAllFolder", "SaveAllName", "SaveAllFormat", which the Save All
// command reads. A refused folder or name leaves the dialog open; the keys
// written before the failed check keep their new values.

#include "toolkit/window/base/window.h"

#include <cstdint>
#include <string>

inline constexpr int32_t kSaveAllWidth = 480;
inline constexpr int32_t kSaveAllHeight = 287;

enum : int32_t
{
    kSaveAllGroupId = 101,
    kSaveAllManualId = 103,
    kSaveAllAutoId = 104,
    kSaveAllSettingsGroupId = 105,
    kSaveAllFolderId = 106,
    kSaveAllChooseFolderId = 107,
    kSaveAllNameId = 108,
    kSaveAllNameLabelId = 109,
    kSaveAllFormatId = 110,
    kSaveAllFormatLabelId = 111,
};

inline constexpr int kSaveAllFormatCount = 23;
extern const char* const kSaveAllFormats[kSaveAllFormatCount];

void BuildSaveAllControls(LWindow* window, int x, int y, bool buttons);

class KRSaveAllDlg : public LLayoutWindow
{
public:
    KRSaveAllDlg(std::string defaultFolder, std::string defaultName)
        : defaultFolder_(std::move(defaultFolder)), defaultName_(std::move(defaultName))
    {
    }

    void Create() override;
    bool OnOK() override;
    void UpdateControls() override;
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;

private:
    std::string defaultFolder_;
    std::string defaultName_;
};

bool RunSaveAllDialog(platform::View* ownerView, const char* folder, const char* title);
