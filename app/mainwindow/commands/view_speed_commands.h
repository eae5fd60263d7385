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

class MainDialogSafeRecordGuard;

// Controls of the Record Settings window.
inline constexpr int32_t kRecordPopupDeviceLabel = 1000;
inline constexpr int32_t kRecordPopupDevices = 1001;
inline constexpr int32_t kRecordPopupInputLabel = 1002;
inline constexpr int32_t kRecordPopupInputs = 1003;
inline constexpr int32_t kRecordPopupListenLink = 1004;
inline constexpr int32_t kRecordPopupSettingsLink = 1005;
inline constexpr int32_t kRecordPopupDontShow = 1006;
// The lists' selection commands.
inline constexpr int32_t kRecordPopupInputChanged = 10001;
inline constexpr int32_t kRecordPopupDeviceChanged = 10002;

// The top-level "Record Settings" window: a fixed height of 20 lines, its
// placement kept under its title. The recording device and input are
// picked here and stored at once; two links lead to the listening help and
// to the Record page of the options. Escape hides it.
class KRRecordSettingsWindow : public LWindow, public LKeyHandler, public LResizable
{
public:
    void Create() override;
    void OnDestroy() override;
    void OnCommand(int command, int extraDetail) override;
    // Ended from outside (the Settings command): goes as Escape does.
    void EndDialog(int) override { Dismiss(); }
    bool OnKeyDown(LKey key) override;
    void OnSize(int32_t clientWidth, int32_t clientHeight) override;
    // Places the controls in the client area.
    void Layout(int32_t width, int32_t height);
    // Stores the list choice; false (with a bubble) for an invalid one.
    bool ApplySelection();
    // Hides the window, keeping "Do not show this again".
    void Dismiss();
    // "Settings"/"bShowRecordingSettingsDialog" from the check box.
    void StoreShowSetting();

    // The main window the links send their commands to, and what tells
    // whether safe record mode blocks the Settings link.
    LWindow* owner = nullptr;
    MainDialogSafeRecordGuard* safeRecord = nullptr;
    // "com.orvosoftware.klangor.<title>_<process-unique string>".
    std::string uniqueName;
    int32_t fixedHeight = 0;
};
