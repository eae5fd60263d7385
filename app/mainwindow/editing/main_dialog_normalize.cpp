// The Auto Normalize pop-up menu (4442), under its tool-bar button.

#include "app/mainwindow/editing/main_dialog_conversion_facet.h"

#include "app/mainwindow/commands/main_dialog_tool_commands_facet.h"
#include "app/mainwindow/documents/main_dialog_documents.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "platform/ui/application.h"
#include "toolkit/window/frames/main_window.h"
#include "toolkit/window/menus/menu.h"

// Builds the Auto Normalize pop-up as a list of plain items and shows it under its button.
// ShowAutoNormalizeMenu requires an open file, stores the list in autoNormalizeMenu and then turns
// it into platform menu items, where id 0 stands for a separator. The suggestion's list is fixed
// and fully enabled, while the button's list depends on the active audio and the stored setting.
std::vector<MainDialogConversionFacet::AutoNormalizeMenuItem>
MainDialogConversionFacet::AutoNormalizeMenuItems(bool fromSuggestion)
{
    if (fromSuggestion)
        return {
            {4437, "Auto Normalize", true, false},   {4800, "Normalize...", true, false},
            {4801, "Amplify...", true, false},       {0, "", true, false},
            {4440, "Ignore Normalize", true, false}, {4441, "Disable Auto Normalize Detection", true, false},
            {4438, "Settings...", true, false}};
    const bool hasAudio = documents_.HasActiveAudioFile();
    char enabled[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "AutoNormalize", "bEnabled", "", enabled);
    // An unset bEnabled reads as an empty string and counts as on, since only a leading '0' means
    // off. The check mark also needs audio: with "1" stored but no active audio file the item is
    // unchecked and disabled.
    return {{4437, "Auto Normalize", hasAudio, false},
            {4438, "Auto Normalize Settings...", hasAudio, false},
            {4002, "Normalize...", hasAudio, false},
            {0, "", true, false},
            // No automatic-normalize suggestion is drawn yet, so there is none to hide.
            {4440, "Ignore (Hide) Automatic Normalize", false, false},
            {4441, "Enable Automatic Normalize Detection", hasAudio, hasAudio && enabled[0] != '0'}};
}

void MainDialogConversionFacet::ShowAutoNormalizeMenu(bool fromSuggestion)
{
    if (!documents_.RequireOpenFile(true, 4442))
        return;
    autoNormalizeMenu = AutoNormalizeMenuItems(fromSuggestion);
    platform::Ref<platform::Menu> menu = LCocoaMenuImpl::CreateMenu("");
    LMenu holder;
    holder.menu = menu.get();
    holder.window = &window_;
    for (const AutoNormalizeMenuItem& item : autoNormalizeMenu) {
        if (item.id == 0) {
            LCocoaMenuImpl::AddSeparator(menu.get());
            continue;
        }
        // The item must be added first, because the two calls after it find it by its id.
        LMenu::AddCommand(&holder, item.id, item.title);
        LCocoaMenuImpl::EnableItem(menu.get(), item.id, item.enabled);
        LCocoaMenuImpl::CheckItem(menu.get(), item.id, item.checked);
    }
    if (!window_.view)
        return;
    toolCommands_.PopUpUnderBarButton(&holder, {4442});
}
