/*
 * Runs the settings tab for the playback device, trim detection, suggestions, working folder and
 * cache retention. BuildControls places the controls, Create loads the stored values into them,
 * UpdateControls greys what another choice rules out, and OnOK writes the values back. OnOK checks
 * the folder before it stores anything, so a rejected folder leaves the settings as they were.
 * States noted in Create, such as whether the enhancer box is offered and how the speech box was
 * shown, decide later what OnOK writes. Deleting cache files is the exception: it acts at once,
 * without waiting for OK.
 */
#include "editor/furniture/options/audio_page.h"

#include "audio/analysis/analyzer_thread.h"
#include "audio/storage/cache_ids.h"
#include "core/files/file_io.h"
#include "core/settings/auto_action_setting.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/quick_actions.h"
#include "playback/devices/audio_devices.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/paint/meters/db_edit.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/file_panels.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdio>

namespace {

const char* const kRetentionChoices[] = {"Smart Max 28 Days", "Smart Max 14 Days",
                                         "Delete Everything On Exit"};

std::string ReadValue(const char* section, const char* key)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, key, "", value);
    return value;
}

// On unless the text is exactly "0"; OffWhenMissing differs only in reading a missing or empty
// value as off.
bool OnWhenMissing(const char* section, const char* key)
{
    const std::string value = ReadValue(section, key);
    return value.empty() || value != "0";
}

bool OffWhenMissing(const char* section, const char* key)
{
    const std::string value = ReadValue(section, key);
    return !value.empty() && value != "0";
}

// Without a stored choice the answer is IsSpeechAnalyzerEnabled's, so it can change until a choice
// is written.
bool SpeechAnalyzerOn()
{
    const std::string value = ReadValue("Analyzers", "EnableSpeechAnalyzer");
    if (value.empty())
        return IsSpeechAnalyzerEnabled();
    return value != "0";
}

bool FolderExists(const std::string& folder)
{
    struct stat st
    {
    };
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

// Values between the choices round up: 7 days shows as choice 1 and 20 days as choice 0, so
// pressing OK then stores 14 and 28. Zero and negative days mean choice 2.
int RetentionChoiceForDays(int32_t days)
{
    if (days <= 0)
        return 2;
    return days <= 14 ? 1 : 0;
}

// An index other than 1 or 2, such as -1, gives 28 days.
int32_t RetentionDaysForChoice(int choice)
{
    return choice == 2 ? 0 : choice == 1 ? 14 : 28;
}

bool MeasureFolderFreeSpace(const std::string& folder, uint64_t* bytes)
{
    struct statvfs s
    {
    };
    // The root volume is asked only after the folder fails, and bytes stays untouched if both
    // fail. Both factors are widened to 64 bits before multiplying: 51200 blocks of 4096 bytes
    // give 209715200, exactly kLowFolderSpace, which does not yet count as low.
    if (statvfs(folder.c_str(), &s) != 0 && statvfs("/", &s) != 0)
        return false;
    *bytes = uint64_t(s.f_bfree) * uint64_t(s.f_frsize);
    return true;
}

KRAudioOptionsPage::KRAudioOptionsPage(bool* changed)
    : KROptionsPage(kOptionsAudioPage), folderChanged(changed)
{
}

// Runs before the base class and the members are torn down, so the panel's window goes while the
// page is still there.
KRAudioOptionsPage::~KRAudioOptionsPage()
{
    if (autoNormalize.view)
        autoNormalize.DestroyWindow();
}

void KRAudioOptionsPage::BuildControls(int x, int y)
{
    LTextStatic::CreateAt(this, kAudioDeviceLabelId, "Sound Play Device:", {}, x + 18, y + 16, 275, 21);
    LPullDownList::CreateAt(this, kAudioDeviceId, x + 294, y + 14, 276);
    LTextStatic::CreateAt(this, kAudioEditingTitleId, "Editing and Effects", {}, x + 18, y + 56, 168, 21);
    LSeparator::CreateAt(this, kAudioEditingRuleId, x + 186, y + 64, 384);
    LTextStatic::CreateAt(this, kAudioTrimLabelId, "AutoTrim Threshold:", {}, x + 18, y + 87, 276, 21);
    AddPaintControlHost(this, kAudioTrimId);
    // The rectangle is multiplied by the backing scale, unlike the plain coordinates of the other
    // controls: at scale 2 the 276 by 25 field is passed as 552 by 50. Without a view the scale
    // counts as 1.
    const double s = view ? GetBackingScaleFactor(view.get()) : 1.0;
    LWindow::MoveControl(this, kAudioTrimId, int((x + 294) * s), int((y + 85) * s), int(276 * s),
                         int(25 * s));
    LButton::CreateCheckBox(this, kAudioSilenceId, "Enable Automatic Trim Region Detection", x + 18, y + 129,
                            552, 21);
    LButton::CreateCheckBox(this, kAudioMiddleSilenceId,
                            "Enable Automatic Trim Region Detection for Middle Silences", x + 18, y + 155,
                            552, 21);
    // The rows jump from 155 to 293 to leave room for the normalize panel, which Create places
    // there.
    LButton::CreateCheckBox(this, kAudioDereverbId, "Enable Auto Reverb Detection", x + 18, y + 293, 552, 21);
    LButton::CreateCheckBox(this, kAudioDenoiseId, "Enable Auto Noise Detection", x + 18, y + 319, 552, 21);
    LButton::CreateCheckBox(this, kAudioSpeechId, "Enable Auto Speech Analyzer", x + 18, y + 345, 552, 21);
    LButton::CreateCheckBox(this, kAudioExportId, "Enable Export Suggestion", x + 18, y + 371, 552, 21);
    LButton::CreateCheckBox(this, kAudioEnhancerId, "Enable Audio Enhancer Suggestion", x + 18, y + 397, 552,
                            21);
    LTextStatic::CreateAt(this, kAudioFolderTitleId, "Audio Working Folder", {}, x + 18, y + 435, 176, 21);
    LSeparator::CreateAt(this, kAudioFolderRuleId, x + 194, y + 443, 376);
    LButton::StartRadioGroup(this);
    LButton::CreateRadioButton(this, kAudioDefaultFolderId, "Use default user data folder", x + 18, y + 464,
                               552, 21);
    LButton::CreateRadioButton(this, kAudioOwnFolderId, "Use this specified folder", x + 18, y + 490, 552,
                               21);
    LTextInput::CreateAt(this, kAudioFolderId, 0, x + 36, y + 516, 438);
    LButton::CreatePushButtonAt(this, kAudioBrowseId, "Browse...", x + 482, y + 516, 88, 21);
    LTextStatic::CreateAt(this, kAudioRetentionLabelId, "Cache File Retention:", {}, x + 18, y + 566, 275,
                          21);
    LPullDownList::CreateAt(this, kAudioRetentionId, x + 294, y + 564, 276);
    LButton::CreatePushButtonAt(this, kAudioCleanUpId, "Delete Unused Cache Files Now", x + 294, y + 594, 276,
                                21);
}

void KRAudioOptionsPage::Create()
{
    platform::View* v = view.get();
    if (!v)
        return;
    // 1.
    static_cast<LEmbeddedWindow&>(autoNormalize).Create(this, AutoNormalizePanelRecord());
    // 2.
    LButton::SetState(v, kAudioDereverbId, AutoActionSetting("AutoDereverb", true, true).IsEnabled() ? 1 : 0);
    LButton::SetState(v, kAudioDenoiseId, AutoActionSetting("AutoDenoise", true, true).IsEnabled() ? 1 : 0);
    // 3.
    LPullDownList::FillPlaybackDevices(this, kAudioDeviceId);
    // OnOK stores the device's UID, so its place in the list has to be looked up anew. No stored
    // device and the default's name both select entry 0.
    const std::string device = ReadValue("Player", "Device");
    const uint32_t index =
        device.empty() || device == "[Default Sound Out]" ? 0 : FindPlaybackDeviceIndex(device.c_str());
    LPullDownList::SetSelectedIndex(v, kAudioDeviceId, int(index));
    // 4.
    LButton::SetState(v, kAudioSilenceId, OnWhenMissing("Settings", "SilenceDetectionEnable") ? 1 : 0);
    LButton::SetState(v, kAudioMiddleSilenceId,
                      OffWhenMissing("Settings", "MiddleSilenceDetectionEnable") ? 1 : 0);
    speechShown = SpeechAnalyzerOn();
    LButton::SetState(v, kAudioSpeechId, speechShown ? 1 : 0);
    // Also read in OnOK: a hidden box gets no state here, so its state must not be written there.
    enhancerVariant = IsEnhancerThemeVariantOn();
    if (enhancerVariant)
        LButton::SetState(v, kAudioEnhancerId,
                          AutoActionSetting("AutoEnhancer", true, true).IsEnabled() ? 1 : 0);
    else
        LControl::ShowView(LControl::Find(v, kAudioEnhancerId), false);
    LButton::SetState(v, kAudioExportId,
                      AutoActionSetting("ExportBtn", true, IsVariantVPOgOn()).IsEnabled() ? 1 : 0);
    // 5.
    LDBEdit::Create(this, kAudioTrimId);
    const LdB<signed char> low(-40), high(-12);
    LDBEdit::SetRange(v, kAudioTrimId, &low, &high, nullptr);
    int32_t threshold = ReadSettingInt("Settings", "AutoTrimThreshold", -20);
    // Clamped before the cast to signed char: a stored 200 becomes 127 and -200 becomes -127,
    // where the bare cast would turn 200 into -56. The range given to the field is narrower, -40
    // to -12.
    threshold = std::clamp(threshold, -127, 127);
    const LdB<signed char> value(static_cast<signed char>(threshold));
    LDBEdit::SetValueOrSilence(v, kAudioTrimId, &value);
    // 6.
    const bool useDefault = ReadValue("Settings", "UseDefaultWorkingDir") != "0";
    LButton::SetState(v, kAudioDefaultFolderId, useDefault ? 1 : 0);
    LButton::SetState(v, kAudioOwnFolderId, useDefault ? 0 : 1);
    std::string folder = GetWorkingFolder();
    LTextField::SetText(this, kAudioFolderId, folder.c_str());
    // 7.
    for (const char* choice : kRetentionChoices)
        LPullDownList::AddItem(v, kAudioRetentionId, choice);
    LPullDownList::SetSelectedIndex(v, kAudioRetentionId,
                                    RetentionChoiceForDays(ReadSettingInt("Cache", "RetentionDays", 28)));
    // 8. The band below the middle-silences box, measured from its frame.
    if (autoNormalize.view) {
        int x = 0, y = 0, w = 0, h = 0;
        GetControlRect(this, kAudioMiddleSilenceId, &x, &y, &w, &h);
        int pageWidth = 0, pageHeight = 0;
        GetSize(&pageWidth, &pageHeight);
        int panelWidth = 0, panelHeight = 0;
        autoNormalize.GetContentSize(&panelWidth, &panelHeight);
        // The panel keeps its own height and takes the page's width. Its top is the box's lower
        // edge: a frame at y 155 that is 21 high puts it at 176.
        autoNormalize.SetRect(0, y + h, pageWidth, panelHeight);
        autoNormalize.UpdateControls();
    }
    UpdateControls();
}

void KRAudioOptionsPage::UpdateControls()
{
    platform::View* v = view.get();
    if (!v)
        return;
    const bool own = LButton::GetState(v, kAudioOwnFolderId) == 1;
    LControl::Enable(this, kAudioFolderId, own);
    LControl::Enable(this, kAudioBrowseId, own);
    // The middle-silences box is disabled here but not cleared, and OnOK still writes its state.
    LControl::Enable(this, kAudioMiddleSilenceId, LButton::GetState(v, kAudioSilenceId) == 1);
}

void KRAudioOptionsPage::TakeChosenFolder(const std::string& folder)
{
    LTextField::SetText(this, kAudioFolderId, folder.c_str());
    uint64_t free = 0;
    // A volume that cannot be measured is treated like one that is low on space. The bubble is a
    // warning only; the folder stays in the input.
    if (!MeasureFolderFreeSpace(folder, &free) || free < kLowFolderSpace)
        ShowBubbleAt(kAudioFolderId, "This folder is running out of disk space.");
}

void KRAudioOptionsPage::OnCommand(int command, int extraDetail)
{
    switch (command) {
    case kAudioBrowseId: {
        // Goes in with the text typed so far and comes back with the chosen folder; when the
        // dialog returns false the input is left alone.
        std::string folder;
        LTextField::GetTextLong(this, kAudioFolderId, &folder);
        if (ShowChooseFolderDialog(view.get(), &folder, "Locate folder:"))
            TakeChosenFolder(folder);
        break;
    }
    case kAudioCleanUpId:
        RemoveIncompleteCacheSets();
        DeleteAllCacheFiles();
        // Nothing in this class enables the button again, so the clean-up can be started once per
        // page.
        LControl::Enable(this, kAudioCleanUpId, false);
        break;
    default:
        KROptionsPage::OnCommand(command, extraDetail);
        return;
    }
    UpdateControls();
}

bool KRAudioOptionsPage::OnOK()
{
    platform::View* v = view.get();
    if (!v)
        return true;
    // 1.
    std::string entered;
    LTextField::GetTextLong(this, kAudioFolderId, &entered);
    const bool own = LButton::GetState(v, kAudioOwnFolderId) == 1;
    // 2.
    if (own) {
        const char* problem = nullptr;
        // The first failing test gives the message, so an empty text is not reported as a missing
        // folder. The length counts bytes, not letters: 259 is the longest accepted, and an
        // accented letter in UTF-8 takes two or more.
        if (entered.empty())
            problem = "Please enter a valid specified folder.";
        else if (entered.size() >= 260)
            problem = "The specified folder that you entered is too long. Please enter a shorter path.";
        else if (!FolderExists(entered))
            problem = "The specified folder that you entered does not exist. Please try again.";
        else if (!IsFolderWritable(entered.c_str()))
            problem =
                "The specified folder that you entered is not writable. Please enter a folder with write "
                "access.";
        if (problem) {
            ShowBubbleAt(kAudioFolderId, problem);
            return false;
        }
    }
    // 3.
    const bool storedDefault = ReadValue("Settings", "UseDefaultWorkingDir") != "0";
    if (storedDefault != !own) {
        SetUseDefaultWorkingDir(!own);
        // The flag may be null. It is raised here and in step 4 but never cleared, so the caller
        // has to start it at false.
        if (folderChanged)
            *folderChanged = true;
    }
    // 4. Paths are compared exactly: on Linux two spellings are two folders.
    if (own) {
        // Asked after the mode switch above, because the folder in force can depend on the mode.
        std::string inForce = GetWorkingFolder();
        if (entered != inForce) {
            WriteSettingString(kSettingsCurrentUser, "Settings", "WorkingFolder", entered.c_str());
            if (folderChanged)
                *folderChanged = true;
        }
    }
    // 5.
    char uid[260] = {};
    // A negative index, meaning nothing is selected, is raised to 0, the entry Create uses for the
    // default device.
    GetPlaybackDeviceUID(std::max(0, LPullDownList::GetSelectedIndex(v, kAudioDeviceId)), uid);
    WriteSettingString(kSettingsCurrentUser, "Player", "Device", uid);
    // 6.
    LdB<signed char> threshold;
    LDBEdit::GetValue(&threshold, v, kAudioTrimId);
    WriteSettingInt("Settings", "AutoTrimThreshold", threshold.value);
    auto box = [v](int32_t id) { return LButton::GetState(v, id) == 1 ? "1" : "0"; };
    WriteSettingString(kSettingsCurrentUser, "Settings", "SilenceDetectionEnable", box(kAudioSilenceId));
    WriteSettingString(kSettingsCurrentUser, "Settings", "MiddleSilenceDetectionEnable",
                       box(kAudioMiddleSilenceId));
    // Writes when a choice is already stored or the box differs from how it was shown. Shown on,
    // left on, nothing stored: no write, and SpeechAnalyzerOn keeps asking
    // IsSpeechAnalyzerEnabled. Shown on, switched off: "0" is stored, and from then on each
    // accepted OK writes the box.
    if (!ReadValue("Analyzers", "EnableSpeechAnalyzer").empty() ||
        (LButton::GetState(v, kAudioSpeechId) == 1) != speechShown)
        WriteSettingString(kSettingsCurrentUser, "Analyzers", "EnableSpeechAnalyzer", box(kAudioSpeechId));
    // 7.
    if (enhancerVariant)
        WriteSettingString(kSettingsCurrentUser, "AutoEnhancer", "bEnabled", box(kAudioEnhancerId));
    WriteSettingString(kSettingsCurrentUser, "ExportBtn", "bEnabled", box(kAudioExportId));
    // 9.
    WriteSettingString(kSettingsCurrentUser, "AutoDereverb", "bEnabled", box(kAudioDereverbId));
    WriteSettingString(kSettingsCurrentUser, "AutoDenoise", "bEnabled", box(kAudioDenoiseId));
    // 10.
    WriteSettingInt("Cache", "RetentionDays",
                    RetentionDaysForChoice(LPullDownList::GetSelectedIndex(v, kAudioRetentionId)));
    // 8.
    if (autoNormalize.view)
        autoNormalize.OnOK();
    return true;
}
