#pragma once

// "BPM Updated": confirms storing a newly entered tempo as the file's BPM
// tag; the value is shown in the bold system font.

#include "editor/commands/dialogs/small_param_dialogs.h"

#include <string>

constexpr int32_t kBpmValueId = 103;

class BpmUpdatedDlg : public KRSmallParamDialog
{
public:
    explicit BpmUpdatedDlg(const char* value) : value_(value ? value : "") {}
    void Create() override;

private:
    std::string value_;
};

// The controls in points from (x, y); the buttons only when asked.
void BuildBpmUpdateDialog(LWindow* window, int x, int y, bool buttons);
// True on "Update".
bool RunBpmUpdatedDialog(platform::View* owner, const char* value);
