// The Auto Normalize pop-up menu (4442) and the main window's side of the
// Normalize commands.

#include "app/mainwindow/main_dialog.h"

#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "platform/ui/application.h"
#include "toolkit/window/menus/menu.h"

std::vector<std::vector<KRFileWindow*>> MainDialog::FileWindowsByContainer()
{
    return OpenFileWindows();
}

std::vector<MainDialog::AutoNormalizeMenuItem> MainDialog::AutoNormalizeMenuItems(bool fromSuggestion)
{
    if (fromSuggestion)
        return {
            {4437, "Auto Normalize", true, false},   {4800, "Normalize...", true, false},
            {4801, "Amplify...", true, false},       {0, "", true, false},
            {4440, "Ignore Normalize", true, false}, {4441, "Disable Auto Normalize Detection", true, false},
            {4438, "Settings...", true, false}};
    const bool hasAudio = creationFacet.HasActiveAudioFile();
    char enabled[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "AutoNormalize", "bEnabled", "", enabled);
    return {{4437, "Auto Normalize", hasAudio, false},
            {4438, "Auto Normalize Settings...", hasAudio, false},
            {4002, "Normalize...", hasAudio, false},
            {0, "", true, false},
            // No automatic-normalize suggestion is drawn yet, so there is none to hide.
            {4440, "Ignore (Hide) Automatic Normalize", false, false},
            {4441, "Enable Automatic Normalize Detection", hasAudio, hasAudio && enabled[0] != '0'}};
}

void MainDialog::ShowAutoNormalizeMenu(bool fromSuggestion)
{
    if (!creationFacet.RequireOpenFile(true, 4442))
        return;
    autoNormalizeMenu = AutoNormalizeMenuItems(fromSuggestion);
    platform::Ref<platform::Menu> menu = LCocoaMenuImpl::CreateMenu("");
    LMenu holder;
    holder.menu = menu.get();
    holder.window = this;
    for (const AutoNormalizeMenuItem& item : autoNormalizeMenu) {
        if (item.id == 0) {
            LCocoaMenuImpl::AddSeparator(menu.get());
            continue;
        }
        LMenu::AddCommand(&holder, item.id, item.title);
        LCocoaMenuImpl::EnableItem(menu.get(), item.id, item.enabled);
        LCocoaMenuImpl::CheckItem(menu.get(), item.id, item.checked);
    }
    if (!view)
        return;
    PopUpUnderBarButton(&holder, {4442});
}
