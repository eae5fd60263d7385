// The split menu of the tool bar's split buttons, the split suggestion and the
// editor's context menu: each way to cut the active file, enabled only when it
// can work on that file.

#include "app/mainwindow/editing/main_dialog_split_facet.h"

#include "app/mainwindow/documents/main_dialog_documents.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/window/menus/menu.h"

void MainDialogSplitFacet::ShowSplitMenu(LMenu* menu)
{
    if (!menu || !menu->menu)
        return;
    KRFileWindow* window = documents_.GetActiveFileWindow();
    if (!window || !window->Document())
        return;
    const KREditDocument& document = *window->Document();
    const LSoundTime length = document.sound.GetLength();
    const bool hasAudio = document.sound.SegmentCount() > 0 && length != 0;
    const struct
    {
        int32_t command;
        const char* title;
        bool enabled;
    } entries[] = {
        {2021, "Split at Cursor", document.cursor != 0 && document.cursor != length},
        {2052, "Split Automatically", hasAudio},
        {2022, "Split at Silences", hasAudio},
        {2023, "Split at Bookmarks", hasAudio && !document.bookmarks.empty()},
        {2038, "Split into Component Channels", hasAudio && document.sound.GetChannels() != 1},
        {2050, "Split into Equal Parts", hasAudio},
    };
    for (const auto& entry : entries) {
        LMenu::AddCommand(menu, entry.command, entry.title);
        LCocoaMenuImpl::EnableItem(menu->menu, entry.command, entry.enabled);
    }
}
