#pragma once

// "Key Detector": shows the key found in a selection and offers to change it.

#include "editor/commands/dialogs/small_param_dialogs.h"

#include <string>

constexpr int32_t kDetectedKeyId = 103;

class KeyDetectorDlg : public KRSmallParamDialog
{
public:
    explicit KeyDetectorDlg(const char* key) : key_(key ? key : "") {}
    void Create() override;
    // The key in the system font at the screen's backing scale.
    void OnReady() override;

private:
    std::string key_;
};

// The controls in points from (x, y); the buttons only when asked.
void BuildKeyDetectorDialog(LWindow* window, int x, int y, bool buttons);
// True on "Change Key".
bool RunKeyDetectorDialog(platform::View* owner, const char* key);
