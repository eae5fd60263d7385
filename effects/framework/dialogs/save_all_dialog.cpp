/*
 * Puts up the Save All window and turns the user's choice into entries in the "Settings" section.
 * RunSaveAllDialog passes BuildSaveAllControls to the toolkit in a generation record. Create fills
 * the controls from stored settings or the caller's defaults, so they must exist by then.
 * OnCommand keeps the automatic fields in step with the radio buttons, and OnOK checks and stores
 * the fields. The bool from RunDialog is the only direct result; the details travel through the
 * settings.
 */
#include "effects/framework/dialogs/save_all_dialog.h"

#include "core/settings/settings_store.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/dialogs/file_panels.h"
#include "toolkit/window/dialogs/message_box.h"

#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

// The order here is the order of the pull-down rows, but the setting stores the text, so moving an
// entry does not disturb a stored choice. Keep kSaveAllFormatCount equal to the number of entries:
// a larger count would leave null pointers at the end, which Create would pass to the list.
const char* const kSaveAllFormats[kSaveAllFormatCount] = {
    ".flac", ".wav", ".mov", ".aifc", ".caf", ".aac", ".m4a", ".m4r", ".mp3", ".amr", ".ogg", ".opus",
    ".mpc",  ".spx", ".wma", ".aiff", ".aif", ".au",  ".gsm", ".raw", ".rss", ".vox", ".dct"};

namespace {

constexpr const char* kSection = "Settings";

bool FolderIsUsable(const std::string& folder)
{
    // A file URL names the same place as its path.
    std::string path = folder;
    if (path.rfind("file://", 0) == 0)
        path = path.substr(7);
    struct stat st;
    // The order matters: an empty path stops before any system call, and st is read only after
    // stat has filled it. stat follows symbolic links, so a link to a folder passes while a
    // regular file is refused.
    return !path.empty() && access(path.c_str(), F_OK) == 0 && stat(path.c_str(), &st) == 0 &&
           S_ISDIR(st.st_mode);
}

} // namespace

// Positions are all relative to x and y, so the group can sit anywhere in a host window. With
// buttons false the host gets only the group and must supply its own way to confirm.
void BuildSaveAllControls(LWindow* window, int x, int y, bool buttons)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    LGroup::CreateAt(window, kSaveAllGroupId, "Do you want to:", x + 18, y + 14, 444, 226);
    LButton::CreateRadioButton(window, kSaveAllManualId, "Save each file manually.", x + 30, y + 40, 418, 21);
    LButton::CreateRadioButton(window, kSaveAllAutoId, "Save each file automatically:", x + 30, y + 66, 418,
                               21);
    LGroup::CreateAt(window, kSaveAllSettingsGroupId, "Automatic Settings", x + 30, y + 102, 418, 124);
    LTextInput::CreateAt(window, kSaveAllFolderId, 0, x + 42, y + 128, 264);
    LButton::CreatePushButtonAt(window, kSaveAllChooseFolderId, "Choose Folder", x + 314, y + 128, 120, 21);
    LTextStatic::CreateAt(window, kSaveAllNameLabelId, "Choose base file name:", LTextStaticStyle{}, x + 42,
                          y + 162, 190, 21);
    LTextInput::CreateAt(window, kSaveAllNameId, 0, x + 240, y + 160, 194);
    LPullDownList::CreateAt(window, kSaveAllFormatId, x + 238, y + 192, 194);
    LTextStatic::CreateAt(window, kSaveAllFormatLabelId, "Choose file format:", LTextStaticStyle{}, x + 42,
                          y + 194, 195, 21);
    if (!buttons)
        return;
    LButton::CreatePushButtonAt(window, kCmdHelp, "", x + 18, y + 250, 21, 21);
    LButton::CreatePushButtonAt(window, kCmdOK, "OK", x + 362, y + 250, 100, 21);
    LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + 248, y + 250, 100, 21);
    if (window->view) {
        LButton::SetCancelKey(window->view.get());
        LButton::SetDefaultKey(window->view.get(), kCmdOK);
    }
}

void KRSaveAllDlg::Create()
{
    platform::View* v = view.get();
    if (!v)
        return;
    const std::string automatic = SettingText(kSection, "bSaveAllAuto", "");
    // A missing key reads as empty and so means manual; any text other than "0" means automatic.
    const bool on = !automatic.empty() && automatic != "0";
    LButton::SetState(v, kSaveAllAutoId, on ? 1 : 0);
    LButton::SetState(v, kSaveAllManualId, on ? 0 : 1);
    LTextField::SetText(this, kSaveAllFolderId,
                        SettingText(kSection, "SaveAllFolder", defaultFolder_.c_str()).c_str());
    LTextField::SetText(this, kSaveAllNameId,
                        SettingText(kSection, "SaveAllName", defaultName_.c_str()).c_str());
    for (const char* format : kSaveAllFormats)
        LPullDownList::AddItem(v, kSaveAllFormatId, format);
    const std::string format = SettingText(kSection, "SaveAllFormat", ".wav");
    // The list has to be filled before this search. A stored format that is not in the list leaves
    // the selection untouched.
    const int index = LPullDownList::FindItem(v, kSaveAllFormatId, format.c_str());
    if (index >= 0)
        LPullDownList::SetSelectedIndex(v, kSaveAllFormatId, index);
    // Runs last because it reads the radio state set above.
    UpdateControls();
}

void KRSaveAllDlg::UpdateControls()
{
    platform::View* v = view.get();
    if (!v)
        return;
    const bool on = LButton::GetState(v, kSaveAllAutoId) == 1;
    for (int32_t id : {kSaveAllFolderId, kSaveAllChooseFolderId, kSaveAllNameId, kSaveAllFormatId})
        LControl::EnableView(LControl::Find(v, id), on);
}

bool KRSaveAllDlg::OnOK()
{
    platform::View* v = view.get();
    if (!v)
        return false;
    const bool automatic = LButton::GetState(v, kSaveAllAutoId) == 1;
    WriteSettingString(kSettingsCurrentUser, kSection, "bSaveAllAuto", automatic ? "1" : "0");
    // Manual mode ends here, so a bad folder or name cannot block it, and the automatic values
    // stored earlier survive for next time.
    if (!automatic)
        return true;
    std::string folder;
    LTextField::GetTextLong(this, kSaveAllFolderId, &folder);
    WriteSettingString(kSettingsCurrentUser, kSection, "SaveAllFolder", folder.c_str());
    // The mode and folder are already stored at this point; a refusal here leaves the stored name
    // and format as they were.
    if (!FolderIsUsable(folder)) {
        ShowErrorBox(v, "The export folder is invalid. Please select a valid folder.", "Save All");
        return false;
    }
    std::string name;
    LTextField::GetTextLong(this, kSaveAllNameId, &name);
    WriteSettingString(kSettingsCurrentUser, kSection, "SaveAllName", name.c_str());
    // Names stay inside the folder: a separator is as invalid as no name.
    if (name.empty() || name.find('/') != std::string::npos) {
        ShowErrorBox(v, "File name is invalid. Please input a valid name.", "Save All");
        return false;
    }
    // The call below is given no buffer size, so the array must hold the longest entry; those in
    // kSaveAllFormats have at most five characters.
    char format[260] = {};
    const int index = LPullDownList::GetSelectedIndex(v, kSaveAllFormatId);
    if (index >= 0)
        LPullDownList::GetItemText(v, kSaveAllFormatId, index, format);
    WriteSettingString(kSettingsCurrentUser, kSection, "SaveAllFormat", format);
    return true;
}

void KRSaveAllDlg::OnCommand(int command, int extraDetail)
{
    if (command == kSaveAllChooseFolderId) {
        std::string folder;
        LTextField::GetTextLong(this, kSaveAllFolderId, &folder);
        // The panel starts from the text now in the field, and the field changes only when the
        // call returns true.
        if (ShowChooseFolderDialog(view.get(), &folder, "Locate Output Folder"))
            LTextField::SetText(this, kSaveAllFolderId, folder.c_str());
        return;
    }
    LWindow::OnCommand(command, extraDetail);
    if (command == kSaveAllManualId || command == kSaveAllAutoId)
        UpdateControls();
}

void KRSaveAllDlg::ShowHelp()
{
    OpenHelpTopic("index");
}

bool RunSaveAllDialog(platform::View* ownerView, const char* folder, const char* title)
{
    LDialogGenData record;
    SetDialogGenData(&record, kSaveAllWidth, kSaveAllHeight, "Save All", true, BuildSaveAllControls);
    // Null arguments become empty strings, since a std::string must not be built from null. The
    // title serves as the default base name; the window caption stays "Save All".
    KRSaveAllDlg dialog(folder ? folder : "", title ? title : "");
    return dialog.RunDialog(ownerView, record);
}
