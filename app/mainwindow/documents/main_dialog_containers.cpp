// The main window's side of the document containers: the active file
// window, attaching and activating, the open-file limit and the list lock.

#include "app/mainwindow/main_dialog.h"
#include "app/mainwindow/documents/untouched_file.h"
#include "app/mainwindow/documents/open_file_prompt.h"

#include "app/mainwindow/documents/tabbed_file_window.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/window/base/delete_list_item.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/message_box.h"

#include <algorithm>

// ComputeLayout does the measuring and the steps here hand its result out: first the bottom band,
// then the toolkit's own document area, then the containers and painters inside it, with
// FinishLayout last. The pass that flips the status bar stops early, since its numbers belong to
// the old bar state. On the next pass the bar agrees with statusShown and the layout runs through.
void MainDialog::OnLayout(int x, int y, int width, int height)
{
    MainLayoutResult layout;
    layoutFacet.ComputeLayout(y, width, height, &layout);
    // The status bar shows unless only the start screen does; a change
    // gives the bar's height back or takes it, so lay out once more.
    if (platform::View* bar = statusBar.BarView(); bar && bar->IsHidden() == layout.statusShown) {
        bar->SetHidden(!layout.statusShown);
        UpdateFileWindowLayout();
        return;
    }
    // ComputeLayout is given y but not x, so the horizontal offset is added here, as it is for
    // areaX below.
    layout.bandX += x;
    refreshFacet.PlaceBottomBand(layout);
    const int areaX = x + layout.areaX, areaY = layout.areaY;
    LDocumentHostMainWindow::OnLayout(areaX, areaY, layout.areaWidth, layout.areaHeight);
    if (view) {
        const double scale = GetBackingScaleFactor(view.get());
        const int toolbar = isTopLevel ? GetToolbarHeight(view.get()) : 0;
        // From backing pixels to view units, with the toolbar's height taken off in a top-level
        // window. At scale 2, an areaY of 200 under a toolbar of 80 gives y = (200 - 80) / 2 = 60.
        documentArea = {areaX / scale, (areaY - toolbar) / scale, layout.areaWidth / scale,
                        layout.areaHeight / scale};
        layoutFacet.fileAreaPoints[0] = documentArea.x;
        layoutFacet.fileAreaPoints[1] = documentArea.y;
        layoutFacet.fileAreaPoints[2] = documentArea.width;
        layoutFacet.fileAreaPoints[3] = documentArea.height;
        // Runs after documentArea is set, because docked containers are placed into it. Floating
        // containers and those without a view keep their place.
        for (KRTabbedFileWindow* container : creationFacet.containerList)
            if (!container->floating && container->OuterView())
                PlaceInDocumentArea(container);
        logoFacet.LayoutLogoBackground();
        frameFacet.LayoutBackgroundPainter();
        startScreenFacet.LayoutStartScreen();
    }
    layoutFacet.FinishLayout(layout, width, height);
}

MainDialogCreationFacet::MainDialogCreationFacet(LDocumentHostMainWindow& window,
                                                 MainDialogLogoFacet& logo, MainDialogLifeFacet& life,
                                                 MainDialogDispatchFacet& dispatch, KREditorProject& project,
                                                 MainDialogFilesFacet& files, MainDialogSaveFacet& save,
                                                 MainDialogEventsFacet& events, MainDialogToolEventsFacet& toolEvents)
    : window_(window), logo_(logo), life_(life), dispatch_(dispatch), project_(project), files_(files),
      save_(save), events_(events), toolEvents_(toolEvents)
{
}

MainDialogCreationFacet::~MainDialogCreationFacet() = default;

// Takes ownership. containers holds the objects and containerList the plain pointers that the rest
// of the class walks, so both must gain and lose an entry together.
KRTabbedFileWindow* MainDialogCreationFacet::AdoptContainer(std::unique_ptr<KRTabbedFileWindow> container)
{
    containers.push_back(std::move(container));
    containerList.push_back(containers.back().get());
    return containerList.back();
}

// Tears down the views only, the file windows before the pane that holds them. The container
// object stays in containers, and its owner decides when it is deleted.
void MainDialogCreationFacet::ReleaseContainer(KRTabbedFileWindow* container)
{
    for (auto& w : container->windows)
        if (w->OuterView())
            w->DestroyWindow();
    // The pane leaves the document host; its frame goes with the pane.
    if (container->frame)
        window_.CloseMDIChild(container->view.get());
    else if (container->OuterView())
        container->DestroyWindow();
}

// Null without an active container, without tabs, or when the current window is already marked
// closing. Unlike GetCurrentFileWindow it also updates the activeWindowLookup and
// activeWindowAlive marks.
KRFileWindow* MainDialogCreationFacet::GetActiveFileWindow()
{
    activeWindowLookup = 0;
    KRTabbedFileWindow* container = activeContainer;
    if (!container)
        return nullptr;
    KRFileWindow* window = container->current;
    activeWindowAlive = window && !window->closing;
    if (container->TabCount() == 0 || !window || window->closing)
        return nullptr;
    return window;
}

// May return a window that is already marked closing, so callers have to check that themselves, as
// RequireOpenFile does.
KRFileWindow* MainDialogCreationFacet::GetCurrentFileWindow()
{
    if (!activeContainer || activeContainer->TabCount() == 0)
        return nullptr;
    return activeContainer->current;
}

// A nesting counter, not a thread lock. While it is above zero CloseFileWindow only marks windows,
// so the list returned by reference can be walked. Each call needs its own UnlockFileWindowList,
// on early returns too.
std::vector<KRTabbedFileWindow*>& MainDialogCreationFacet::LockFileWindowList()
{
    ++listUseCount;
    return containerList;
}

// Giving back the last use removes what was closed meanwhile: views are destroyed, the objects go
// to deferred deletion and emptied containers are closed. Nothing is swept while an outer user
// remains or when no close was requested (closeState 2).
void MainDialogCreationFacet::UnlockFileWindowList()
{
    if (listUseCount == 0)
        return;
    if (--listUseCount != 0 || closeState != 2)
        return;
    // Walks by index because CloseDocumentContainer erases from containers. When entry 0 is
    // emptied and erased, the former entry 1 moves to 0, so the index must stay where it is.
    for (size_t i = 0; i < containers.size();) {
        KRTabbedFileWindow* container = containers[i].get();
        for (auto& w : container->windows) {
            if (w->closing)
                toolEvents_.ForgetTranscriptWindow(w.get());
            if (w->closing && w->OuterView())
                w->DestroyWindow();
        }
        container->RemoveClosedWindows();
        // A command further up the stack may still hold a closed window:
        // the objects wait on the deferred-deletion list.
        for (auto& closed : container->safeDelete)
            save_.DeferDeletion(new LWindowDeleteChildSafeListItem<KRFileWindow>(std::move(closed)));
        container->safeDelete.clear();
        if (container->TabCount() == 0) {
            CloseDocumentContainer(container);
            continue;
        }
        ++i;
    }
    // Closing the active container clears activeContainer, and it stays null if no remaining file
    // window was shown. The first container then takes over.
    if (!activeContainer && !containerList.empty())
        activeContainer = containerList.front();
    closeState = 0;
}

// Removes one container that has no tabs left, then picks what is active next. A container that
// still has tabs, or that is not in containers, is left alone.
void MainDialogCreationFacet::CloseDocumentContainer(KRTabbedFileWindow* container)
{
    if (!container || container->TabCount() != 0)
        return;
    auto owned = std::find_if(containers.begin(), containers.end(),
                              [container](const auto& c) { return c.get() == container; });
    if (owned == containers.end())
        return;
    // An emptied container leaves the document area.
    if (activeContainer == container)
        activeContainer = nullptr;
    containerList.erase(std::remove(containerList.begin(), containerList.end(), container), containerList.end());
    ReleaseContainer(container);
    // Ownership moves to the deferred list before the emptied slot is erased, so the object
    // outlives its entry for callers that still hold the pointer.
    save_.DeferDeletion(new LWindowDeleteChildSafeListItem<KRTabbedFileWindow>(std::move(*owned)));
    containers.erase(owned);
    // Looks for the first shown window among the containers' current ones. anyOpen tells "files
    // open but none shown", where the tool windows stay, from "no file left", where they close.
    KRFileWindow* shown = nullptr;
    bool anyOpen = false;
    for (KRTabbedFileWindow* c : containerList) {
        KRFileWindow* current = c->TabCount() ? c->current : nullptr;
        if (!current || current->closing)
            continue;
        anyOpen = true;
        if (!shown && current->IsShown())
            shown = current;
    }
    if (shown) {
        ActivateFileWindow(shown);
        return;
    }
    if (anyOpen)
        return;
    // The last file went: the windows about the files go with it.
    events_.CloseFileToolWindows();
}

// Windows marked closing can stay listed until the last unlock, so they are skipped: three windows
// with one closing count as 2.
int MainDialogCreationFacet::GetOpenFileCount() const
{
    int count = 0;
    for (const auto& container : containers)
        for (const auto& w : container->windows)
            count += w->closing ? 0 : 1;
    return count;
}

// Asks whether one more file fits, so it must run before the file is added. At exactly
// kMaxOpenFiles it already refuses, tells the person and records the reason.
bool MainDialogCreationFacet::CheckOpenFileLimit()
{
    if (GetOpenFileCount() < kMaxOpenFiles)
        return true;
    ShowCriticalMessage(window_.view.get(),
                        "Maximum file count exceeded.  Please close some files before loading more files.",
                        "Error");
    WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailed", "MaxFilOpen");
    WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailedReason",
                       "MaximumAllowedFileNumberReached");
    return false;
}

// True when the hidden document area holds one window whose document has no audio and no changes.
// One sample of sound, a modified mark or a second window is enough for false.
bool HoldsOnlyUntouchedEmptyFile(bool documentAreaHidden, const KRTabbedFileWindow* active)
{
    if (!documentAreaHidden)
        return false;
    if (!active || active->windows.size() != 1)
        return false;
    const KRFileWindow* file = active->windows.front().get();
    const KREditDocument* document = file->Document();
    return !file->closing && document && document->sound.GetLength() == 0 && !document->modified;
}

// Can be true with a single container only. As soon as there are two, the area counts as visible
// whatever they show.
bool MainDialogCreationFacet::IsDocumentAreaHidden()
{
    if (!activeContainer || containerList.size() != 1)
        return false;
    // A container without a view of its own is part of the document area.
    return activeContainer->OuterView() && !activeContainer->IsShown();
}

bool MainDialogCreationFacet::HasActiveAudioFile()
{
    KRFileWindow* window = GetActiveFileWindow();
    return window && window->Document() && window->Length() > 0;
}

// Guard for commands that need a file, or with needAudio a file with sound in it. On false the
// prompt has already been raised with the command's number, so the caller just returns.
bool MainDialogCreationFacet::RequireOpenFile(bool needAudio, int command)
{
    KRFileWindow* window = GetCurrentFileWindow();
    if (window && !window->closing && !IsDocumentAreaHidden() && (!needAudio || HasActiveAudioFile()))
        return true;
    dispatch_.OpenFilePrompt().ShowOpenFileFirstPrompt(command);
    return false;
}

void MainDialogDispatchFacet::ShowOpenFileFirstPrompt(int command)
{
    host.ShowOpenFileCallout(command);
}

// Takes ownership and makes the window current in the active container, creating a container if
// there is none. A hidden container is shown first, so the window is created in a visible pane.
void MainDialogCreationFacet::AttachFileWindow(std::unique_ptr<KRFileWindow> window)
{
    if (!window)
        return;
    life_.RegisterLosslessListener(window->Document());
    KRTabbedFileWindow* container = activeContainer;
    if (container && container->OuterView() && !container->IsShown()) {
        container->Show();
        logo_.LayoutLogoBackground();
    }
    if (!container)
        container = files_.CreateTabContainer();
    // The plain pointer is taken before Append moves the window away. From there on only w may be
    // used.
    KRFileWindow* w = window.get();
    if (container->frame && container->OuterView() && !w->OuterView()) {
        w->host = window_.view.get();
        w->AttachToParent(container);
        w->Create();
        w->isOpen = true;
        w->UpdateControls();
    }
    container->Append(std::move(window));
    container->current = w;
    if (container->OuterView()) {
        // Sends the container its present size again, so that the newly current window is laid out
        // without waiting for a resize.
        int width = 0, height = 0;
        container->GetContentSize(&width, &height);
        container->OnSize(width, height);
    }
}

// The outer index follows containerList: a container whose windows are all closing still gives an
// empty inner list.
std::vector<std::vector<KRFileWindow*>> MainDialogCreationFacet::FileWindowsByContainer()
{
    std::vector<std::vector<KRFileWindow*>> out;
    for (KRTabbedFileWindow* container : containerList) {
        std::vector<KRFileWindow*> windows;
        for (auto& w : container->windows)
            if (!w->closing)
                windows.push_back(w.get());
        out.push_back(std::move(windows));
    }
    return out;
}

void MainDialogCreationFacet::ActivateFileWindow(KRFileWindow* window)
{
    for (KRTabbedFileWindow* container : containerList) {
        if (container->TabCount() == 0 || !container->Contains(window) || window->closing)
            continue;
        activeContainer = container;
        container->SetCurrentFileWindow(window);
    }
}

// Marks the window and leaves the removal to the unlock sweep. The document leaves the project on
// the first call only, so closing twice does no harm there.
void MainDialogCreationFacet::CloseFileWindow(KRFileWindow* window)
{
    if (!window)
        return;
    if (!window->closing)
        project_.GetProject()->RemoveDocument(window->Document());
    window->closing = true;
    if (listUseCount > 0) {
        closeState = 2;
        return;
    }
    closeState = 2;
    // UnlockFileWindowList does nothing at count zero, so one use is taken just to give it back:
    // 0, 1, 0 starts the sweep at once.
    ++listUseCount;
    UnlockFileWindowList();
}

// Ids 400 to 445 number the file windows through all containers in list order. With containers of
// two and three windows, id 403 is n = 3, the second window of the second container.
void MainDialogCreationFacet::ActivateDocumentAreaWindow(int id, int)
{
    if (id < 400 || id > 445)
        return; // the tool windows come with their commands
    int n = id - 400;
    for (KRTabbedFileWindow* container : LockFileWindowList()) {
        for (auto& w : container->windows) {
            if (n-- == 0) {
                ActivateFileWindow(w.get());
                // This unlock may sweep windows and containers away, so the loops must not go on
                // after it.
                UnlockFileWindowList();
                return;
            }
        }
    }
    UnlockFileWindowList();
}

