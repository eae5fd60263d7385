// Setting a bookmark at the cursor (its name prompt and the duplicate check
// across every open file), opening the region list and the region commands
// that act on the list's selection or, with the list closed, on the region
// under the cursor.

#include "app/mainwindow/commands/main_dialog_edit_commands_facet.h"
#include "app/mainwindow/commands/main_dialog_tool_commands_facet.h"
#include "app/mainwindow/commands/shown_edit_dialogs.h"
#include "app/mainwindow/dispatch/active_file_refresh.h"
#include "app/mainwindow/dispatch/main_dialog_dispatch_facet.h"
#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/editing/main_dialog_regions_facet.h"
#include "app/mainwindow/events/tool_windows.h"

#include "editor/commands/editor_frame.h"
#include "editor/files/file_command_host.h"
#include "toolkit/window/frames/main_window.h"

#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "editor/commands/bookmarks/bookmark_list.h"
#include "editor/commands/bookmarks/bookmark_names.h"
#include "editor/commands/regions/region_export.h"
#include "editor/commands/regions/region_list_dialog.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/waveform_view.h"
#include "toolkit/window/dialogs/message_box.h"

#include <cstdio>
#include <cstring>

namespace {

std::string TrimBlanks(const std::string& text)
{
    // Only spaces and tabs are cut, and only at the ends. A text made of nothing else gives an
    // empty string, which SetBookmarkCommand answers with its "valid name" question.
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

} // namespace

// The callers read 1 as the first button and 3 as the third, and treat other answers as a cancel.
// A null button text becomes an empty one.
int ShownEditDialogs::AskBookmarkQuestion(const char* text, const char* title, const char* button1,
                                          const char* button2, const char* button3)
{
    LMessageBox box(window_.view.get(), text, title);
    box.style = 0;
    snprintf(box.button1, sizeof box.button1, "%s", button1);
    snprintf(box.button2, sizeof box.button2, "%s", button2 ? button2 : "");
    snprintf(box.button3, sizeof box.button3, "%s", button3 ? button3 : "");
    return box.Show();
}

// With quick set, the proposed name is taken without a prompt, but a clash with an existing
// bookmark still asks. The loop ends only with a usable name or a return; the bookmark is added
// after it.
void MainDialogToolCommandsFacet::SetBookmarkCommand(bool quick)
{
    if (!documents_.RequireOpenFile(true, 8001))
        return;
    KRFileWindow* window = documents_.GetActiveFileWindow();
    if (!window || !window->Document())
        return;
    KREditDocument& document = *window->Document();
    const std::string proposal = MakeBookmarkName(document, kBookmarkNamePlain);
    // Taken before any dialog opens, so the bookmark lands where the cursor was when the command
    // began.
    const LSoundTime position = document.cursor;
    std::string name = proposal;
    // Each round's undo point comes with its first change, so a blank name,
    // a cancel or a second round leaves no step that undoes nothing.
    bool undoTaken = false;
    auto takeUndoPoint = [&] {
        if (!undoTaken)
            frame_.CreateUndoPoint(window, "Bookmark", true, false, nullptr);
        undoTaken = true;
    };
    for (;;) {
        // The prompt edits a copy, trimmed and checked before it replaces name.
        std::string asked = name;
        if (!quick && !Dialogs().AskBookmarkName(&asked))
            return;
        undoTaken = false;
        asked = TrimBlanks(asked);
        if (asked.empty()) {
            if (facets_.editCommands.Dialogs().AskBookmarkQuestion("Please input a valid name.", "Bookmarks", "New Name", "Cancel",
                                    nullptr) != 1)
                return;
            name = proposal;
            continue;
        }
        bool editName = false;
        // The name is checked in every open file, not just the active one, and each file that has
        // it gets its own question. Replace deletes the old bookmarks in that file alone; the new
        // one goes into the active document.
        for (const auto& group : files_.OpenFileWindows())
            for (KRFileWindow* w : group) {
                if (!w || !w->Document() || !FindBookmark(*w->Document(), asked.c_str()))
                    continue;
                const int answer = facets_.editCommands.Dialogs().AskBookmarkQuestion("A Bookmark by this name already exists.",
                                                       "Bookmark Exists", "Replace", "Cancel", "Edit Name");
                if (answer == 1) {
                    takeUndoPoint();
                    DeleteBookmarksNamed(*w->Document(), asked.c_str());
                    w->RefreshBookmarks();
                } else if (answer == 3) {
                    // The scan carries on after Edit Name, so further files with the same name
                    // still ask before the prompt comes back.
                    editName = true;
                } else {
                    if (undoTaken)
                        frame_.DiscardLastUndoState(window);
                    return;
                }
            }
        if (editName) {
            name = asked;
            // The prompt has to open now, even for the quick command. Otherwise the next round
            // would take the same name and run into the same clash again.
            quick = false;
            continue;
        }
        name = asked;
        break;
    }
    // Does nothing when a Replace in this round has already taken the point, so replacing and
    // adding share one undo step.
    takeUndoPoint();
    document.AddBookmark(name.c_str(), position);
    window->RefreshBookmarks();
    frame_.FinishEditAction(window, nullptr);
    BookmarkDlg* list = facets_.regions.BookmarkListDialog();
    if (!list || !list->view) {
        char show[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "Settings", "ShowBookmarkList", "", show);
        // Only the exact text "0" keeps the list closed. A setting that was never written reads as
        // empty and lets the list open.
        if (show[0] == '0' && show[1] == 0) {
            IncrementUsageCounter("SetBkmark");
            return;
        }
        facets_.regions.ShowBookmarkList();
        list = facets_.regions.BookmarkListDialog();
        // The question comes only while the run count reads 1; with no count stored the default 0
        // skips it. The answer is stored in the setting read above, so it decides whether the next
        // bookmark opens the list.
        if (list && list->view && ReadSettingInt("Settings", "BookmarkListRunCount", 0) == 1) {
            const bool always =
                facets_.editCommands.Dialogs().AskBookmarkQuestion(
                    "Do you want this list to be shown every time a new bookmark is created? This "
                    "can always be changed in Options.",
                    "Bookmark List", "Always Show", "Don't Show", nullptr) == 1;
            WriteSettingString(kSettingsCurrentUser, "Settings", "ShowBookmarkList", always ? "1" : "0");
            RecordUsageChoice("ShowBMList", always ? 1 : 0);
        }
    }
    // Covers both a list that was open all along and one opened just now.
    if (list && list->view)
        list->RefreshList(0);
    IncrementUsageCounter("SetBkmark");
}

RegionDlg* MainDialogEditCommandsFacet::RegionListDialog()
{
    // Gives null when there is no such window or it is of another type, so callers test the result
    // before use.
    return dynamic_cast<RegionDlg*>(facets_.toolWindows.RegionListWindow());
}

void MainDialogRegionsFacet::BeginRegionRename()
{
    if (RegionDlg* list = editCommands_.RegionListDialog())
        list->RenameSelected();
}

void MainDialogRegionsFacet::RefreshRegionListDialog()
{
    if (RegionDlg* list = editCommands_.RegionListDialog())
        list->RefreshList();
}

bool MainDialogToolCommandsFacet::ShowRegionList()
{
    frame_.StopTransport(true);
    KRFileWindow* window = documents_.GetActiveFileWindow();
    if (window)
        documents_.ActivateFileWindow(window);
    RegionDlg* list = facets_.editCommands.RegionListDialog();
    if (!list) {
        // The raw pointer stays valid when the holder takes ownership below, because the move
        // doesn't relocate the dialog. Both callbacks capture this facet, so it must outlive the
        // dialog.
        auto made = std::make_unique<RegionDlg>(frame_.EditorProject().ProjectRegions());
        list = made.get();
        list->exportToFolder = [this](RegionDlg& dialog, bool all) {
            ExportRegionListToFolder(facets_.regions.RegionCommandHost(), dialog, all);
        };
        list->assemble = [this] {
            if (AssembleRegions())
                frame_.EditorViews().UpdateFileDependentViews(true);
        };
        facets_.toolWindows.RegionListWindowHolder() = std::move(made);
    }
    list->hostView = window_.view.get();
    // Sizes are in character cells, and adding 0.5 before the cast rounds to the nearest pixel: 93
    // cells of 6.5 pixels are 604.5, which becomes 605.
    const int width = int(93 * window_.charWidthPixels + 0.5f);
    const int height = int(23 * window_.charHeightPixels + 0.5f);
    // A list that is already open is only placed again and brought forward. This way out doesn't
    // raise the usage counter.
    if (list->view) {
        list->RestoreFramePlacement(kRegionListPlacementKey, width, height);
        window_.ActivateMDIChild(list->view.get());
        return true;
    }
    list->CreateFrame(window_.view.get(), 400, 400, "Region List");
    if (list->frame)
        list->frame->SetMinimumSize(int(34 * window_.charWidthPixels + 0.5f), int(8 * window_.charHeightPixels + 0.5f));
    list->RestoreFramePlacement(kRegionListPlacementKey, width, height);
    facets_.activeFile.AutoArrangeIfEnabled();
    frame_.EditorViews().UpdateFileDependentViews(false);
    // A newly opened list starts on the region under the cursor, if there is one.
    if (const WaveformRegion* current = CurrentRegionOf(window))
        list->SelectRegionNamed(current->name.c_str());
    IncrementUsageCounter("OpRegLst");
    return true;
}

void MainDialogDispatchFacet::RegionListCommand(int action)
{
    RegionDlg* list = facets.editCommands.RegionListDialog();
    // With the list closed, actions 0 and 2 to 5 work without it, while the others open it first
    // and then run in the second switch.
    if (!list || !list->view) {
        switch (action) {
        case 0:
            host.Play(-1);
            return;
        case 2:
            facets.toolCommands.ForwardCommandToFileWindow(131);
            return;
        case 3:
            facets.toolCommands.ForwardCommandToFileWindow(132);
            return;
        case 4:
            // The file window's codes don't follow the order of the actions: 4 goes out as 143,
            // while 3 and 5 are 132 and 133.
            facets.toolCommands.ForwardCommandToFileWindow(143);
            return;
        case 5:
            facets.toolCommands.ForwardCommandToFileWindow(133);
            return;
        default:
            if (!facets.toolCommands.ShowRegionList())
                return;
            // Fetched again because ShowRegionList may have just made the dialog, and the pointer
            // from above would still be null.
            list = facets.editCommands.RegionListDialog();
            if (!list || !list->view)
                return;
            break;
        }
    } else {
        mainWindow.ActivateMDIChild(list->view.get());
    }
    // Action 1 has no case here, so it opens the list or brings it forward and does nothing more.
    switch (action) {
    case 0:
        list->PlaySelected();
        break;
    case 2:
        list->RenameSelected();
        break;
    case 3:
        list->SaveSelected();
        break;
    case 4:
        list->CopySelectedToNew();
        break;
    case 5:
        list->ConfirmDeleteSelected();
        break;
    case 6:
        list->ConfirmDeleteAll();
        break;
    case 7:
        list->ExportToFolder(true);
        break;
    case 8:
        list->ExportToFolder(false);
        break;
    case 9:
        list->ExportToNewFiles(false);
        break;
    case 10:
        list->ExportToNewFiles(true);
        break;
    default:
        break;
    }
}
