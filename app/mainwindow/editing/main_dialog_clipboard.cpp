// The main window's clipboard and delete commands, Split at Cursor, and the
// upkeep of the open project's regions and of bookmarks as audio moves.

#include "app/mainwindow/editing/main_dialog_clipboard_facet.h"
#include "app/mainwindow/dispatch/main_dialog_dispatch_facet.h"
#include "app/mainwindow/frame/window_layout.h"

#include "app/mainwindow/dispatch/command_table.h"
#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/documents/main_dialog_files_facet.h"
#include "app/mainwindow/documents/main_dialog_save_facet.h"
#include "app/mainwindow/events/tool_windows.h"
#include "app/mainwindow/editing/main_dialog_regions_facet.h"
#include "app/mainwindow/furniture/main_dialog_furniture_facet.h"
#include "app/mainwindow/guide/main_dialog_logo_facet.h"
#include "app/mainwindow/transport/main_dialog_play_facet.h"
#include "editor/commands/editor_frame.h"
#include "editor/files/file_names.h"
#include "toolkit/window/frames/main_window.h"

#include "app/mainwindow/documents/tabbed_file_window.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/paths.h"
#include "editor/commands/regions/region_shifts.h"
#include "editor/commands/clipboard/system_clipboard_copy.h"
#include "editor/commands/undo/undo_transaction.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/window/base/delete_list_item.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/transfer/clipboard.h"

#include <strings.h>

#include <algorithm>

namespace {

// Shown by Copy, Copy To New, Cut and Delete when the open-file check has passed but there is no
// active audio file to work on.
constexpr const char kOpenAndSelect[] = "Please open a file and make a selection";

} // namespace

// True means the command belongs here, not that it did anything: a command that stops early, for
// lack of a file for instance, still counts as handled.
bool MainDialogClipboardFacet::HandleClipboardCommand(int command)
{
    switch (command) {
    case 2004:
        CopyCommand();
        return true;
    case kCmdCut:
        CutCommand();
        return true;
    case 2005:
        PasteCommand();
        return true;
    case 2010:
        DeleteCommand();
        return true;
    case 2021:
    case 2059:
        // Both commands keep the part before the cursor in the current window and put the rest in
        // one new window.
        SplitAtCursor(false);
        return true;
    case 2082:
        // Reads the position at the moment of the command, so it has to be stored beforehand. At
        // its initial 0 the cursor goes to the start and nothing is split.
        SplitAtPosition(storedSplitPosition);
        return true;
    case 2007:
        CopySelectionToNewFile();
        return true;
    case 2008:
        if (documents_.RequireOpenFile(false, 2008))
            DuplicateFileWindow(documents_.GetActiveFileWindow());
        return true;
    default:
        return false;
    }
}

// Unlike Cut and Delete, this does not run EnsureSelectionForEdit; the frame gets the window with
// whatever selection it has.
void MainDialogClipboardFacet::CopyCommand()
{
    if (!documents_.RequireOpenFile(false, 2004))
        return;
    if (!documents_.HasActiveAudioFile()) {
        host_.ShowToolbarButtonCallout(1002, 0, kOpenAndSelect);
        return;
    }
    frame_.CopySelection(documents_.GetActiveFileWindow());
}

void MainDialogClipboardFacet::CopySelectionToNewFile()
{
    if (!documents_.RequireOpenFile(false, 2007))
        return;
    if (!documents_.HasActiveAudioFile()) {
        host_.ShowToolbarButtonCallout(1002, 0, kOpenAndSelect);
        return;
    }
    if (!EnsureSelectionForEdit("Copy To New"))
        return;
    // Taken only after EnsureSelectionForEdit, which may have changed the selection through its
    // dialog.
    const KREditDocument& d = *documents_.GetActiveFileWindow()->Document();
    LCutListAudio part;
    // The selection may run backwards. With selectionStart 900 and selectionEnd 300 the range
    // copied is still 300 to 900.
    d.sound.CopyRangeTo(std::min(d.selectionStart, d.selectionEnd), std::max(d.selectionStart, d.selectionEnd),
                        &part);
    // Both tests come before a window exists, so an empty copy or a reached file limit leaves
    // nothing to undo. The limit is not even checked when the copy is empty.
    if (part.GetLength() == 0 || !documents_.CheckOpenFileLimit())
        return;
    facets_.files.NewFileWindowForSound(part);
    facets_.play.UpdateHistoryDialog();
    facets_.layout.RequestArrange();
    IncrementUsageCounter("CopyToNew");
}

// Shared gate of the editing commands. An existing valid selection passes without a dialog;
// otherwise the picker's answer decides. False means the caller must not edit.
bool MainDialogClipboardFacet::EnsureSelectionForEdit(const char* actionName)
{
    KRFileWindow* window = documents_.GetActiveFileWindow();
    if (!IsUsableFileWindow(window))
        return false;
    KREditDocument& d = *window->Document();
    if (d.IsSelectionValid())
        return true;
    if (frame_.EditorRegionPicker().RunSelectRegionDialog(window, actionName))
        return true;
    frame_.SetActiveSelection(window, d.cursor, d.cursor, d.cursor);
    return false;
}

void MainDialogClipboardFacet::CutCommand()
{
    if (!documents_.RequireOpenFile(false, kCmdCut))
        return;
    if (!documents_.HasActiveAudioFile()) {
        host_.ShowToolbarButtonCallout(1002, 0, kOpenAndSelect);
        return;
    }
    if (!EnsureSelectionForEdit("Cut"))
        return;
    KRFileWindow* active = documents_.GetActiveFileWindow();
    // The selection is tested again because a true answer from the picker is taken above without a
    // check. If it is still not valid, the message bar at the end tells the user.
    if (active && active->Document()->IsSelectionValid()) {
        // The window to cut comes from the frame, not from the pointer just tested, so it is
        // checked on its own. When it is not usable the command ends without a message.
        KRFileWindow* window = frame_.GetEditableFileWindow();
        if (IsUsableFileWindow(window))
            frame_.CutSelection(window);
        return;
    }
    ShowPlainMessageBar("Please select a valid region to cut.", 2);
}

void MainDialogClipboardFacet::DeleteCommand()
{
    if (!documents_.RequireOpenFile(false, 2010))
        return;
    if (!documents_.HasActiveAudioFile()) {
        host_.ShowToolbarButtonCallout(1002, 0, kOpenAndSelect);
        return;
    }
    if (!EnsureSelectionForEdit("Delete"))
        return;
    frame_.DeleteSelection();
    if (frame_.EditorViews().IsAssistantBarActive())
        frame_.EditorWindowNotes().NoteAction(kActionDelete);
}

void MainDialogClipboardFacet::ShowPlainMessageBar(const char* text, int32_t style)
{
    // Stored before the view test, so the last text is kept even when there is no view to show it
    // in.
    facets_.dispatch.lastMessageBarText = text;
    if (!window_.view)
        return;
    // The bar is created on first use and reused by later messages.
    if (!window_.messageBar.BarView())
        window_.messageBar.Create(&window_);
    window_.messageBar.Show(text, nullptr, 0, nullptr, 0, nullptr, 0, 11001, style);
}

// Clones the source, gives the clone its own path and registers it with the documents and the
// project. The returned pointer does not own the window; null means there was no source document
// to clone.
KRFileWindow* MainDialogClipboardFacet::CreateFileWindowFrom(KRFileWindow* source, const char* suffix)
{
    if (!source || !source->Document())
        return nullptr;
    std::unique_ptr<KRFileWindow> window = KRFileWindow::CloneFrom(*source);
    KREditDocument& d = *window->Document();
    const std::string folder = GetFolderOfPath(source->Document()->Path());
    std::string unique;
    // With a suffix the name is built from its parts: "/a/take.wav" and "_1" ask for "take_1.wav",
    // which is then made unique and put back in folder "/a". Without one, the path changes only if
    // MakeUniqueFileName reports true.
    if (suffix) {
        char title[260], extension[260];
        GetFileTitle(title, source->Document()->Path());
        GetFileExtension(extension, source->Document()->Path());
        const std::string name = std::string(title) + suffix + extension;
        facets_.files.MakeUniqueFileName(&unique, name.c_str(), false);
        // The root folder already ends in a slash, so none is added: "/" gives "/take_1.wav", not
        // "//take_1.wav". An empty folder leaves the bare name.
        d.path = folder.empty() ? unique : folder + (folder == "/" ? "" : "/") + unique;
    } else if (facets_.files.MakeUniqueFileName(&unique, GetFileNamePart(d.Path()), false)) {
        d.path = folder.empty() ? unique : folder + (folder == "/" ? "" : "/") + unique;
    }
    // Fetched before the move below, which leaves the unique_ptr empty.
    KRFileWindow* result = window.get();
    documents_.AttachFileWindow(std::move(window));
    frame_.EditorProject().GetProject()->AddDocument(result->document, true);
    return result;
}

void MainDialogClipboardFacet::DuplicateFileWindow(KRFileWindow* source)
{
    if (!source || !source->Document() || !documents_.CheckOpenFileLimit())
        return;
    KRFileWindow* copy = CreateFileWindowFrom(source, "_1");
    if (!copy)
        return;
    char arrange[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "AutoArrangeWindows", "", arrange);
    // Only the first character counts: "1" turns arranging on, while an empty setting or "0"
    // leaves it off.
    if (arrange[0] != 0 && arrange[0] != '0')
        host_.CascadeFileWindows();
    LResizable::FitToScreen(&window_, &window_);
    facets_.play.UpdateHistoryDialog();
    frame_.FinishEditAction(copy, nullptr);
    IncrementUsageCounter("Duplicate");
    if (source->mainView.showBeatMarks)
        facets_.layout.SetBeatMarks(true);
}

// The cursor is set even when the position turns out not to be splittable; the split itself needs
// a position strictly inside the sound.
void MainDialogClipboardFacet::SplitAtPosition(LSoundTime position)
{
    KRFileWindow* window = documents_.GetActiveFileWindow();
    if (!window)
        return;
    // Must come first, since SplitAtCursor takes its split point from the document's cursor.
    window->SetCursorPosition(position, kSourceOther);
    if (position > 0 && position < window->Length())
        SplitAtCursor(false);
}

// With a sound of length 1000 and the cursor at 300, false leaves 0 to 300 in the current window
// and puts 300 to 1000 in one copy. With true, two copies take the two halves and the current
// window is not cut.
void MainDialogClipboardFacet::SplitAtCursor(bool twoNewFiles)
{
    if (!host_.StopTransport(true))
        return;
    KRFileWindow* window = documents_.GetActiveFileWindow();
    if (!window || !window->Document())
        return;
    if (!documents_.CheckOpenFileLimit())
        return;
    const KREditDocument& d = *window->Document();
    // A copy of the value, because d refers to the live document and both cuts below must use the
    // same point.
    const LSoundTime c = d.cursor;
    // At either end one half would be empty. The comparison with the length applies only when the
    // sound has segments.
    if (c == 0 || (d.sound.SegmentCount() > 0 && c == d.sound.GetLength())) {
        LMessageBox box(window_.view.get(), "Please position the cursor where you want to apply the split",
                        "Split at Cursor");
        box.style = 1;
        box.Show();
        return;
    }
    // The copies are made while the source is still whole; shortening it first would lose the
    // second half. Unless two files are wanted, a and b are the same window.
    KRFileWindow* a = CreateFileWindowFrom(window, "_1");
    KRFileWindow* b = a;
    if (twoNewFiles)
        b = CreateFileWindowFrom(window, "_2");
    if (!a || !b)
        return;
    // Each half gets its own undo point in its own window, before its cut. If the point is not
    // created, that half stays uncut.
    if (frame_.CreateUndoPoint(b, "Split", true, true, nullptr)) {
        frame_.DeleteFromStart(b, c);
        frame_.FinishEditAction(b, nullptr);
    }
    KRFileWindow* first = twoNewFiles ? a : window;
    if (frame_.CreateUndoPoint(first, "Split", true, true, nullptr)) {
        frame_.DeleteToEnd(first, c);
        frame_.FinishEditAction(first, nullptr);
    }
    char arrange[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "AutoArrangeWindows", "", arrange);
    if (arrange[0] != 0 && arrange[0] != '0')
        host_.TileHorizontally();
    host_.UpdateFileDependentViews(false);
    if (frame_.EditorViews().IsAssistantBarActive())
        frame_.EditorWindowNotes().NoteAction(kActionSplit);
    IncrementUsageCounter("CmSplit");
}

void MainDialogClipboardFacet::NewFileIfNoneOpen()
{
    // A main window on its way out opens nothing.
    if (facets_.files.IsClosing())
        return;
    // One window in any container is enough to stop; containers without windows do not count.
    for (KRTabbedFileWindow* container : documents_.ContainerList())
        if (!container->windows.empty())
            return;
    if (!facets_.save.NewFile(true) || !documents_.ActiveContainer())
        return;
    LWindow::Show(documents_.ActiveContainer(), false);
    // Nobody asked for this file: it must not count as a change (a question
    // at quit, no place for the next file opened), nor hide the logo.
    if (KRFileWindow* window = documents_.GetActiveFileWindow())
        if (window->Document() && window->Document()->sound.GetLength() == 0)
            window->Document()->ClearModified();
    facets_.logo.LayoutLogoBackground();
}

void MainDialogClipboardFacet::DeleteRegion(uint32_t id, bool recordUndo)
{
    KRProject& project = *frame_.EditorProject().GetProject();
    // Comes before the erase, so that the undo state still holds the region.
    frame_.CreateUndoPointForActive("Delete Region", recordUndo, nullptr);
    for (auto it = project.regions.begin(); it != project.regions.end(); ++it) {
        if (it->id == id) {
            // The erase invalidates the iterator, so the loop has to end here. An id that is not
            // found changes nothing, yet the steps after the loop still run.
            project.regions.erase(it);
            break;
        }
    }
    frame_.FinishEditForActive();
    // The regions belong to the project, so every window not already closing is synchronised, not
    // just the active one. The list stays locked until after the loop; an early return added in
    // between would skip the unlock.
    for (KRTabbedFileWindow* container : documents_.LockFileWindowList())
        for (auto& w : container->windows)
            if (!w->closing)
                SyncRegionOverlays(w.get());
    documents_.UnlockFileWindowList();
}

void MainDialogClipboardFacet::RefreshRegions()
{
    facets_.furniture.RefreshRegionsInAllWindows();
    facets_.regions.RefreshRegionListDialog();
}

// Regions are matched by the active file's name without its folder. No undo point is made here.
void MainDialogClipboardFacet::DeleteRegionsInRange(LSoundTime start, LSoundTime end)
{
    KRProject& project = *frame_.EditorProject().GetProject();
    KRFileWindow* window = documents_.GetActiveFileWindow();
    if (!window || !window->Document() || window->closing)
        return;
    RemoveRegionsInRange(&project.regions, GetFileNamePart(window->Document()->Path()), start, end);
    SyncRegionOverlays(window);
}

void MainDialogClipboardFacet::ShiftProjectRegions(LSoundTime at, int64_t delta)
{
    KRProject& project = *frame_.EditorProject().GetProject();
    KRFileWindow* window = documents_.GetActiveFileWindow();
    if (!window || !window->Document())
        return;
    KREditDocument& d = *window->Document();
    // Two lists are shifted together: the project's regions for this file name and the document's
    // own. The result tells them apart, so that each display below is refreshed only when its list
    // calls for it.
    const RegionShiftResult result = ShiftRegionLists(&project.regions, &d.regions, GetFileNamePart(d.Path()),
                                                      d.sound.GetLength(), at, delta);
    if (result.firstListVisited)
        window->RefreshRegions(project.regions, false, 1, true, 0);
    if (result.secondListChanged)
        SyncRegionOverlays(window);
    if (result.firstListVisited || result.secondListChanged)
        facets_.regions.RefreshRegionListDialog();
}

void MainDialogClipboardFacet::ShiftBookmarksOfActiveFile(LSoundTime at, int64_t delta)
{
    KRFileWindow* window = documents_.GetActiveFileWindow();
    if (!window || !window->Document())
        return;
    // Without an outer view placed in a superview the function ends before the shift, so the
    // bookmarks keep their positions as well.
    const platform::View* outer = window->OuterView();
    if (!outer || !outer->Superview())
        return;
    window->Document()->ShiftBookmarks(at, delta);
    window->RefreshBookmarks();
}

void MainDialogClipboardFacet::CloseFFTWindow(platform::View*)
{
    // A reference to the holder itself, so the move below empties it and a later call returns at
    // once.
    std::unique_ptr<LWindow>& fftWindow = facets_.toolWindows.FftWindowHolder();
    if (!fftWindow || !fftWindow->view)
        return;
    window_.CloseMDIChild(fftWindow->view.get());
    // A window not hosted as a document pane is detached here.
    if (fftWindow->view && fftWindow->view->Superview())
        fftWindow->view->RemoveFromSuperview();
    // Ownership goes to the deferred deletion, so the window outlives this call instead of being
    // destroyed in the middle of its own closing.
    facets_.save.DeferDeletion(new LWindowDeleteChildSafeListItem<LWindow>(std::move(fftWindow)));
    LResizable::FitToScreen(&window_, &window_);
}
