// The export pop-up of the save commands (the "Export" button's options).

#include "app/mainwindow/documents/save_suggestion_menu.h"

#include "app/mainwindow/documents/tabbed_file_window.h"
#include "app/mainwindow/documents/main_dialog_creation_facet.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/window/menus/menu.h"

namespace {

// The enabled state is set once, as the row is made, so a menu kept across a change of file or of
// its modified mark has to be filled again. A row that AddCommand could not make is skipped.
void Row(LMenu* menu, int32_t id, const char* title, bool enabled)
{
    if (platform::MenuItem* item = LMenu::AddCommand(menu, id, title))
        item->SetEnabled(enabled);
}

void Separator(LMenu* menu)
{
    LCocoaMenuImpl::AddSeparator(menu->menu);
}

// A window marked closing can still sit in its container until RemoveClosedWindows takes it out,
// so a container with nothing but closing windows counts as empty here, just as a null one does.
bool TabHoldsOpenWindow(const KRTabbedFileWindow* container)
{
    if (!container)
        return false;
    for (const auto& w : container->windows)
        if (w && !w->closing)
            return true;
    return false;
}

} // namespace

bool FillSaveSuggestionMenu(MainDialogCreationFacet& documents, LMenu* menu, bool withSuggestion)
{
    if (!menu || !menu->menu)
        return false;
    // The prompt is reached only when the active container holds no open window. Both refusals
    // come before the first row, which keeps the menu untouched on false.
    if (!TabHoldsOpenWindow(documents.activeContainer) && !documents.RequireOpenFile(false, 1004))
        return false;
    const bool audio = documents.HasActiveAudioFile();
    // Without an active audio file this stays null, so modified is false too.
    KRFileWindow* active = audio ? documents.GetActiveFileWindow() : nullptr;
    const bool modified = active && active->Document() && active->Document()->modified;
    Row(menu, 1004, "&Save File", audio && modified);
    Row(menu, 1005, "Save File &As...", audio);
    Row(menu, 1006, "Save All Files", audio);
    Separator(menu);
    // The project rows stay enabled even when no audio file is active.
    Row(menu, 1013, "Save Project", true);
    Row(menu, 1014, "Save Project As...", true);
    Separator(menu);
    Row(menu, 7012, "Create Ringtone...", audio);
    Separator(menu);
    Row(menu, 1030, "Export to Video", audio);
    Row(menu, 1032, "Export to Image", audio);
    Separator(menu);
    Row(menu, 1025, "Upload File to Cloud Service...", audio);
    Separator(menu);
    Row(menu, 1008, "Burn to Audio CD...", audio);
    Row(menu, 1009, "Burn to Data CD...", audio);
    Separator(menu);
    Row(menu, 1010, "Send File...", audio);
    if (withSuggestion) {
        // Added only along with its rows, so the plain menu does not end in a separator.
        Separator(menu);
        Row(menu, 4618, "Ignore Suggestion", true);
        Row(menu, 4617, "Disable Suggestion", true);
    }
    return true;
}
