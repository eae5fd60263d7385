#pragma once

// The play button's texts per play speed and the floating Record Settings
// window shown before a take starts.

#include "toolkit/window/base/keys.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/base/window_manager.h"

#include <cstdint>
#include <string>

// The long text (the button's tip) and the short one (its compact label)
// of the play button for a stored "Settings"/"PlaySpeed" index; indices
// outside 0-8 read as normal speed.
void PlayButtonTexts(int32_t index, std::string* longText, std::string* shortText);

// The top-level "Record Settings" window: a fixed height of 20 lines, its
// placement kept under its title. Escape hides it.
class KRRecordSettingsWindow : public LWindow, public LKeyHandler, public LResizable
{
public:
    bool OnKeyDown(LKey key) override;
    void OnSize(int32_t clientWidth, int32_t clientHeight) override;
    // "com.orvosoftware.klangor.<title>_<process-unique string>".
    std::string uniqueName;
    int32_t fixedHeight = 0;
};
