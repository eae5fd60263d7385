// The main window's clipboard and delete commands, Split at Cursor, and the
// upkeep of the open project's regions and of bookmarks as audio moves.

#include "app/mainwindow/main_dialog.h"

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

constexpr const char kOpenAndSelect[] = "Please open a file and make a selection";

} // namespace

bool MainDialog::HandleClipboardCommand(int command)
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
        SplitAtCursor(false);
        return true;
    case 2082:
        SplitAtPosition(storedSplitPosition);
        return true;
    case 2007:
        CopySelectionToNewFile();
        return true;
    case 2008:
        if (RequireOpenFile(false, 2008))
            DuplicateFileWindow(GetActiveFileWindow());
        return true;
    default:
        return false;
    }
}

void MainDialog::CopyCommand()
{
    if (!RequireOpenFile(false, 2004))
        return;
    if (!HasActiveAudioFile()) {
        ShowToolbarButtonCallout(1002, 0, kOpenAndSelect);
        return;
    }
    CopySelection(GetActiveFileWindow());
}

void MainDialog::CopySelectionToNewFile()
{
    if (!RequireOpenFile(false, 2007))
        return;
    if (!HasActiveAudioFile()) {
        ShowToolbarButtonCallout(1002, 0, kOpenAndSelect);
        return;
    }
    if (!EnsureSelectionForEdit("Copy To New"))
        return;
    const KREditDocument& d = *GetActiveFileWindow()->Document();
    LCutListAudio part;
    d.sound.CopyRangeTo(std::min(d.selectionStart, d.selectionEnd), std::max(d.selectionStart, d.selectionEnd),
                        &part);
    if (part.GetLength() == 0 || !CheckOpenFileLimit())
        return;
    NewFileWindowForSound(part);
    UpdateHistoryDialog();
    RequestArrange();
    IncrementUsageCounter("CopyToNew");
}

bool MainDialog::EnsureSelectionForEdit(const char* actionName)
{
    KRFileWindow* window = GetActiveFileWindow();
    if (!IsUsableFileWindow(window))
        return false;
    KREditDocument& d = *window->Document();
    if (d.IsSelectionValid())
        return true;
    if (RunSelectRegionDialog(window, actionName))
        return true;
    SetActiveSelection(window, d.cursor, d.cursor, d.cursor);
    return false;
}

void MainDialog::CutCommand()
{
    if (!RequireOpenFile(false, kCmdCut))
        return;
    if (!HasActiveAudioFile()) {
        ShowToolbarButtonCallout(1002, 0, kOpenAndSelect);
        return;
    }
    if (!EnsureSelectionForEdit("Cut"))
        return;
    KRFileWindow* active = GetActiveFileWindow();
    if (active && active->Document()->IsSelectionValid()) {
        KRFileWindow* window = GetEditableFileWindow();
        if (IsUsableFileWindow(window))
            CutSelection(window);
        return;
    }
    ShowPlainMessageBar("Please select a valid region to cut.", 2);
}

void MainDialog::DeleteCommand()
{
    if (!RequireOpenFile(false, 2010))
        return;
    if (!HasActiveAudioFile()) {
        ShowToolbarButtonCallout(1002, 0, kOpenAndSelect);
        return;
    }
    if (!EnsureSelectionForEdit("Delete"))
        return;
    DeleteSelection();
    if (IsAssistantBarActive())
        NoteAction(kActionDelete);
}

void MainDialog::ShowPlainMessageBar(const char* text, int32_t style)
{
    dispatchFacet.lastMessageBarText = text;
    if (!view)
        return;
    if (!messageBar.BarView())
        messageBar.Create(this);
    messageBar.Show(text, nullptr, 0, nullptr, 0, nullptr, 0, 11001, style);
}

KRFileWindow* MainDialog::CreateFileWindowFrom(KRFileWindow* source, const char* suffix)
{
    if (!source || !source->Document())
        return nullptr;
    std::unique_ptr<KRFileWindow> window = KRFileWindow::CloneFrom(*source);
    KREditDocument& d = *window->Document();
    const std::string folder = GetFolderOfPath(source->Document()->Path());
    std::string unique;
    if (suffix) {
        char title[260], extension[260];
        GetFileTitle(title, source->Document()->Path());
        GetFileExtension(extension, source->Document()->Path());
        const std::string name = std::string(title) + suffix + extension;
        MakeUniqueFileName(&unique, name.c_str(), false);
        d.path = folder.empty() ? unique : folder + (folder == "/" ? "" : "/") + unique;
    } else if (MakeUniqueFileName(&unique, GetFileNamePart(d.Path()), false)) {
        d.path = folder.empty() ? unique : folder + (folder == "/" ? "" : "/") + unique;
    }
    KRFileWindow* result = window.get();
    AttachFileWindow(std::move(window));
    project.AddDocument(result->document, true);
    return result;
}

void MainDialog::DuplicateFileWindow(KRFileWindow* source)
{
    if (!source || !source->Document() || !CheckOpenFileLimit())
        return;
    KRFileWindow* copy = CreateFileWindowFrom(source, "_1");
    if (!copy)
        return;
    char arrange[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "AutoArrangeWindows", "", arrange);
    if (arrange[0] != 0 && arrange[0] != '0')
        CascadeFileWindows();
    LResizable::FitToScreen(this, this);
    UpdateHistoryDialog();
    FinishEditAction(copy, nullptr);
    IncrementUsageCounter("Duplicate");
    if (source->mainView.showBeatMarks)
        SetBeatMarks(true);
}

void MainDialog::SplitAtPosition(LSoundTime position)
{
    KRFileWindow* window = GetActiveFileWindow();
    if (!window)
        return;
    window->SetCursorPosition(position, kSourceOther);
    if (position > 0 && position < window->Length())
        SplitAtCursor(false);
}

void MainDialog::SplitAtCursor(bool twoNewFiles)
{
    if (!StopTransport(true))
        return;
    KRFileWindow* window = GetActiveFileWindow();
    if (!window || !window->Document())
        return;
    if (!CheckOpenFileLimit())
        return;
    const KREditDocument& d = *window->Document();
    const LSoundTime c = d.cursor;
    if (c == 0 || (d.sound.SegmentCount() > 0 && c == d.sound.GetLength())) {
        LMessageBox box(view.get(), "Please position the cursor where you want to apply the split",
                        "Split at Cursor");
        box.style = 1;
        box.Show();
        return;
    }
    KRFileWindow* a = CreateFileWindowFrom(window, "_1");
    KRFileWindow* b = a;
    if (twoNewFiles)
        b = CreateFileWindowFrom(window, "_2");
    if (!a || !b)
        return;
    if (CreateUndoPoint(b, "Split", true, true, nullptr)) {
        DeleteFromStart(b, c);
        FinishEditAction(b, nullptr);
    }
    KRFileWindow* first = twoNewFiles ? a : window;
    if (CreateUndoPoint(first, "Split", true, true, nullptr)) {
        DeleteToEnd(first, c);
        FinishEditAction(first, nullptr);
    }
    char arrange[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "AutoArrangeWindows", "", arrange);
    if (arrange[0] != 0 && arrange[0] != '0')
        TileHorizontally();
    UpdateFileDependentViews(false);
    if (IsAssistantBarActive())
        NoteAction(kActionSplit);
    IncrementUsageCounter("CmSplit");
}

void MainDialog::NewFileIfNoneOpen()
{
    // A main window on its way out opens nothing.
    if (IsClosing())
        return;
    for (KRTabbedFileWindow* container : containerList)
        if (!container->windows.empty())
            return;
    if (!NewFile(true) || !activeContainer)
        return;
    LWindow::Show(activeContainer, false);
    // Nobody asked for this file: it must not count as a change (a question
    // at quit, no place for the next file opened), nor hide the logo.
    if (KRFileWindow* window = GetActiveFileWindow())
        if (window->Document() && window->Document()->sound.GetLength() == 0)
            window->Document()->ClearModified();
    logoFacet.LayoutLogoBackground();
}

void MainDialog::DeleteRegion(uint32_t id, bool recordUndo)
{
    CreateUndoPointForActive("Delete Region", recordUndo, nullptr);
    for (auto it = project.regions.begin(); it != project.regions.end(); ++it) {
        if (it->id == id) {
            project.regions.erase(it);
            break;
        }
    }
    FinishEditForActive();
    for (KRTabbedFileWindow* container : LockFileWindowList())
        for (auto& w : container->windows)
            if (!w->closing)
                SyncRegionOverlays(w.get());
    UnlockFileWindowList();
}

void MainDialog::DeleteRegionsInRange(LSoundTime start, LSoundTime end)
{
    KRFileWindow* window = GetActiveFileWindow();
    if (!window || !window->Document() || window->closing)
        return;
    RemoveRegionsInRange(&project.regions, GetFileNamePart(window->Document()->Path()), start, end);
    SyncRegionOverlays(window);
}

void MainDialog::ShiftProjectRegions(LSoundTime at, int64_t delta)
{
    KRFileWindow* window = GetActiveFileWindow();
    if (!window || !window->Document())
        return;
    KREditDocument& d = *window->Document();
    const RegionShiftResult result = ShiftRegionLists(&project.regions, &d.regions, GetFileNamePart(d.Path()),
                                                      d.sound.GetLength(), at, delta);
    if (result.firstListVisited)
        window->RefreshRegions(project.regions, false, 1, true, 0);
    if (result.secondListChanged)
        SyncRegionOverlays(window);
    if (result.firstListVisited || result.secondListChanged)
        RefreshRegionListDialog();
}

void MainDialog::ShiftBookmarksOfActiveFile(LSoundTime at, int64_t delta)
{
    KRFileWindow* window = GetActiveFileWindow();
    if (!window || !window->Document())
        return;
    const platform::View* outer = window->OuterView();
    if (!outer || !outer->Superview())
        return;
    window->Document()->ShiftBookmarks(at, delta);
    window->RefreshBookmarks();
}

void MainDialog::CloseFFTWindow(platform::View*)
{
    if (!fftWindow || !fftWindow->view)
        return;
    CloseMDIChild(fftWindow->view.get());
    // A window not hosted as a document pane is detached here.
    if (fftWindow->view && fftWindow->view->Superview())
        fftWindow->view->RemoveFromSuperview();
    DeferDeletion(new LWindowDeleteChildSafeListItem<LWindow>(std::move(fftWindow)));
    LResizable::FitToScreen(this, this);
}
