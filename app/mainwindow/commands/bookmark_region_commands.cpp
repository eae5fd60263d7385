// The Bookmarks and Regions commands of the main window: each hands over to
// the bookmark list, the region list or the active file window; the handler
// only picks the operation and its action code.

#include "app/mainwindow/main_dialog.h"

#include "core/settings/usage_counter.h"
#include "core/text/paths.h"
#include "editor/commands/bookmarks/bookmark_list.h"
#include "editor/commands/bookmarks/bookmark_names.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/paint/dialogs/prompt_dialog.h"
#include "tools/regions/region_assembly_dialog.h"

#include <cstring>

bool MainDialogToolCommandsFacet::HandleBookmarkRegionCommand(int command)
{
    switch (command) {
    case 8000:
        ShowRegionList(); // counts its own use
        return true;
    case 8001:
        SetBookmarkCommand(false);
        return true;
    case 8005:
        if (AssembleRegions()) {
            frame_.EditorViews().UpdateFileDependentViews(true);
            IncrementUsageCounter("AssmRegs");
        }
        return true;
    case 8006:
    case 8007:
    case 8008:
        BookmarkListCommand(command - 8006);
        return true;
    case 8022:
        ForwardCommandToFileWindow(145);
        return true;
    case 8023:
        ForwardCommandToFileWindow(147);
        return true;
    case 8047:
        SetBookmarkCommand(true);
        return true;
    default:
        break;
    }
    if (command >= 8040 && command <= 8046) {
        ForwardCommandToFileWindow(135 + (command - 8040));
        return true;
    }
    return false;
}

void MainDialogToolCommandsFacet::ForwardCommandToFileWindow(int code)
{
    // The active container's window, audio or not; a window still loading
    // has no document yet.
    KRFileWindow* window = documents_.GetCurrentFileWindow();
    if (!window || window->closing || !window->Document())
        return;
    window->OnCommand(code, 0);
}

bool MainDialogToolCommandsFacet::AssembleRegions()
{
    frame_.StopTransport(true);
    return RunAssembleRegionsDialog(window_.view.get(), frame_.EditorProject().ProjectRegions(),
                                    &facets_.regions.RegionCommandHost());
}

void MainDialogToolCommandsFacet::BookmarkListCommand(int action)
{
    BookmarkDlg* list = facets_.regions.BookmarkListDialog();
    if (!list || !list->view) {
        // Opened first; nothing in it is chosen yet, so the action finds nothing.
        facets_.regions.ShowBookmarkList();
        list = facets_.regions.BookmarkListDialog();
    }
    if (!list || !list->view)
        return;
    window_.ActivateMDIChild(list->view.get());
    static const int32_t kActions[] = {kBookmarkGoTo, kBookmarkRename, kBookmarkDelete};
    if (action >= 0 && action < 3)
        list->OnCommand(kActions[action], 0);
}

bool ShownToolDialogs::AskBookmarkName(std::string* name)
{
    std::vector<char> text(std::max<size_t>(name->size() + 1, 260), 0);
    memcpy(text.data(), name->data(), std::min(name->size(), text.size() - 1));
    KRFileWindow* window = documents_.GetActiveFileWindow();
    platform::View* owner = window && window->mainView.view ? window->mainView.view.get() : window_.view.get();
    if (!AskForText(text.data(), "Enter Bookmark Name", owner, nullptr, kBookmarkHelpTopic, "OK"))
        return false;
    *name = text.data();
    return true;
}

bool MainDialogRefreshFacet::ProjectHasRegions()
{
    return !facets_.project.GetProject()->regions.empty();
}

bool MainDialogRefreshFacet::HasCurrentRegion(KRFileWindow* window)
{
    return MainDialogToolCommandsFacet::CurrentRegionOf(window) != nullptr;
}

const WaveformRegion* MainDialogToolCommandsFacet::CurrentRegionOf(KRFileWindow* window)
{
    return window ? window->mainView.hoveredRegion : nullptr;
}
