// The main window's tab containers: creating them, showing a loaded document
// (reusing an untouched empty window), unique names, and what the
// containers report.

#include "app/mainwindow/documents/main_dialog_files_facet.h"

#include "app/mainwindow/documents/main_dialog_creation_facet.h"
#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/documents/main_dialog_save_facet.h"
#include "app/mainwindow/guide/main_dialog_logo_facet.h"
#include "app/mainwindow/life/main_dialog_life_facet.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "editor/files/close_files.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/frames/main_window.h"

#include <strings.h>

#include <algorithm>

namespace {

// Counts up with each container made, so a new container does not take over the number of one that
// was closed. Close events and CloseTabbedWindow find containers by it.
int32_t gNextContainerSerial = 1;

// For "/music/take.wav" the last slash is at 6, so the result starts at 7, "take.wav". A path that
// ends in a slash gives an empty name. The pointer lies inside path and is good only while that
// string is alive and unchanged.
const char* FileNamePart(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

// The active window may take another document: shown, with tabs, empty and untouched.
KRFileWindow* ReusableWindow(KRTabbedFileWindow* container)
{
    if (!container || container->TabCount() == 0)
        return nullptr;
    KRFileWindow* window = container->current;
    if (!window || window->closing || !window->Document())
        return nullptr;
    const KREditDocument* document = window->Document();
    if (document->sound.GetLength() != 0 || document->modified)
        return nullptr;
    return window;
}

} // namespace

KRTabbedFileWindow* MainDialogFilesFacet::CreateTabContainer()
{
    auto made = std::make_unique<KRTabbedFileWindow>();
    made->owner = this;
    made->serial = gNextContainerSerial++;
    // Ownership passes to the creation facet here, and only the plain pointer is used from now on.
    // The container is made active even when the main window has no view and no frame can be
    // created.
    KRTabbedFileWindow* container = creation_.AdoptContainer(std::move(made));
    documents_.SetActiveContainer(container);
    if (window_.view) {
        if (window_.documentArea.width <= 0) {
            // Not laid out yet: the bars decide where the area is.
            int clientWidth = 0, clientHeight = 0;
            window_.GetSize(&clientWidth, &clientHeight);
            window_.LayoutFrame(clientWidth, clientHeight);
        }
        // The size depends on the document area, so this has to follow the layout above; before it
        // the area's width may still be 0.
        int width = 0, height = 0;
        KRTabbedFileWindow::FittedSize(window_.charWidthPixels, window_.charHeightPixels,
                                       int(window_.documentArea.width), int(window_.documentArea.height),
                                       &width, &height);
        container->CreateFrame(window_.view.get(), width, height, "");
        if (!container->floating && container->OuterView() && window_.documentArea.width > 0)
            window_.PlaceInDocumentArea(container);
    }
    return container;
}

bool MainDialogFilesFacet::ShowLoadedDocument(const KREditDocumentPtr& document, bool newTabContainer,
                                              bool readOnly)
{
    // A new window is built only when no empty, untouched one can take the document.
    if (!ReuseEmptyActiveWindow(document)) {
        auto window = std::make_unique<KRFileWindow>(window_.view.get(), nullptr, nullptr);
        window->document = document;
        document->readOnly = readOnly ? 1 : 0;
        // A new container is made active as it is created. Without that request the active
        // container is used, or the last in the list when none is active.
        if (newTabContainer)
            CreateTabContainer();
        else if (!documents_.ActiveContainer() && !documents_.ContainerList().empty())
            documents_.SetActiveContainer(documents_.ContainerList().back());
        documents_.AttachFileWindow(std::move(window));
        project.AddDocument(document, true);
    }
    // Asked for again, because the document may now be in the reused window or in the new one, and
    // the local pointer was moved away.
    KRFileWindow* active = documents_.GetActiveFileWindow();
    if (!active)
        return false;
    if (KRTabbedFileWindow* container = documents_.ActiveContainer())
        container->RefreshTitle();
    active->mainView.Redraw();
    return true;
}

bool MainDialogFilesFacet::ReuseEmptyActiveWindow(const KREditDocumentPtr& document)
{
    KRFileWindow* window = ReusableWindow(documents_.ActiveContainer());
    if (!window || !document)
        return false;
    // Must come before window->document is replaced: after that, Document() would give the new
    // document and the old one would stay in the project.
    project.RemoveDocument(window->Document());
    life_.RegisterLosslessListener(document.Get());
    window->document = document;
    const uint8_t channels = document->sound.GetChannels();
    // A stereo sound gets two entries of 0 and a count of 2. A mono sound skips this step.
    if (channels > 1) {
        window->channelMutes.assign(channels, 0);
        window->channelMuteCount = channels;
    }
    project.AddDocument(document, true);
    if (window->OuterView())
        window->SyncWithDocument();
    // Only the container that holds the window is retitled. The frame's title follows the current
    // tab, so it is refreshed only if this window is that tab.
    for (KRTabbedFileWindow* container : documents_.ContainerList()) {
        if (!container->Contains(window))
            continue;
        container->SetTabTitle(window, false);
        if (container->current == window)
            container->RefreshTitle();
        break;
    }
    // The area can be hidden while an empty window waits in it. Once that window has content, the
    // container is shown and the logo background laid out again.
    if (documents_.IsDocumentAreaHidden() && documents_.ActiveContainer()) {
        documents_.ActiveContainer()->Show();
        logo_.LayoutLogoBackground();
    }
    return true;
}

void MainDialogFilesFacet::NewFileWindowForSound(const LCutListAudio& sound)
{
    if (KRFileWindow* reusable = ReusableWindow(documents_.ActiveContainer())) {
        // The new document takes over the path of the empty one it replaces, so the window keeps
        // its name.
        KREditDocumentPtr document =
            KREditDocumentPtr::Adopt(new KREditDocument(reusable->Document()->Path(), sound));
        if (ReuseEmptyActiveWindow(document))
            return;
    }
    auto window = std::make_unique<KRFileWindow>(window_.view.get(), "Untitled", &sound);
    std::string name;
    // The unique name is built in a string of its own, because the name passed in points into the
    // very path that SetFilePath replaces.
    if (MakeUniqueFileName(&name, FileNamePart(window->Document()->path), false))
        window->Document()->SetFilePath(name.c_str());
    // A second reference, taken before the window is moved into AttachFileWindow; the project
    // still needs the document afterwards.
    KREditDocumentPtr document = window->document;
    documents_.AttachFileWindow(std::move(window));
    project.AddDocument(document, true);
}

bool MainDialogFilesFacet::MakeUniqueFileName(std::string* out, const char* name, bool wholeName)
{
    // A name counts as taken when an open window that is not closing already has it, so closing a
    // file frees its name.
    return ::MakeUniqueFileName(out, name, wholeName,
                                [this](const char* n) { return FindWindowByFileName(n) != nullptr; });
}

KRFileWindow* MainDialogFilesFacet::FindWindowByFileName(const char* name)
{
    // Only the last part of each path is compared, without regard to case, so name must be a bare
    // file name: "a/take.wav" would match nothing.
    for (KRTabbedFileWindow* container : documents_.ContainerList())
        for (auto& w : container->windows)
            if (!w->closing && w->Document() && strcasecmp(FileNamePart(w->Document()->path), name) == 0)
                return w.get();
    return nullptr;
}

void MainDialogFilesFacet::RefreshTabTitle(KRFileWindow* window)
{
    for (KRTabbedFileWindow* container : documents_.ContainerList()) {
        if (container->Contains(window) && window->Document()) {
            container->SetTabTitle(window, window->Document()->modified != 0);
            if (container->current == window)
                container->RefreshTitle();
        }
    }
}

bool MainDialogFilesFacet::HandleContainerCommand(int command, int64_t value)
{
    // The close event returns true even if no container has the serial any more. One that has gone
    // in the meantime is simply passed over.
    if (command != kContainerCloseEvent)
        return false;
    // The value names the container by its serial: a posted number cannot
    // outlive what it points to.
    for (KRTabbedFileWindow* container : documents_.ContainerList()) {
        if (container->serial != value)
            continue;
        // The last tab's close box: the container's files with their questions.
        save_.CloseTabbedWindow(container);
        // The loop must end here, since the close may have changed the list it walks.
        break;
    }
    return true;
}

void MainDialogFilesFacet::OnContainerEvent(int32_t event, KRTabbedFileWindow* container,
                                            KRFileWindow* window)
{
    switch (event) {
    case kContainerActivatedEvent:
    case kTabSelectedEvent:
        documents_.SetActiveContainer(container);
        break;
    case kContainerCloseEvent:
        HandleContainerCommand(kContainerCloseEvent, container->serial);
        break;
    case kTabCloseFileEvent: {
        if (!window || window->closing)
            break;
        CloseAnswers answers;
        // One file is being closed, so the count of windows to ask about is 1.
        answers.toAsk = 1;
        save_.CloseFileWindow(container, window, &answers);
        break;
    }
    // The tab menu's entries, as their posted events.
    case kSaveTabFileEvent:
    case kCloseOtherTabsEvent:
    case kCopyTabAudioEvent:
    case kTileTabsHorizontalEvent:
    case kTileTabsVerticalEvent: {
        // Copying a tab's audio sends the window as the first value and 0 as the second; the other
        // entries send the container first and the window second. Both travel as plain numbers and
        // keep neither object alive.
        const bool byWindow = event == kCopyTabAudioEvent;
        life_.OnTabEvent(event, byWindow ? int64_t(intptr_t(window)) : int64_t(intptr_t(container)),
                         byWindow ? 0 : int64_t(intptr_t(window)));
        break;
    }
    default:
        break;
    }
}

void MainDialogFilesFacet::OnContainerCommand(int32_t command)
{
    window_.OnCommand(command, 0);
}
