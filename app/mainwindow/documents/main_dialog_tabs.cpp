// The main window's tab containers: creating them, showing a loaded document
// (reusing an untouched empty window), unique names, and what the
// containers report.

#include "app/mainwindow/main_dialog.h"

#include "app/mainwindow/documents/tabbed_file_window.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/window/base/geometry.h"

#include <strings.h>

#include <algorithm>

namespace {

int32_t gNextContainerSerial = 1;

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

KRTabbedFileWindow* MainDialog::CreateTabContainer()
{
    creationFacet.containers.push_back(std::make_unique<KRTabbedFileWindow>());
    KRTabbedFileWindow* container = creationFacet.containers.back().get();
    container->owner = this;
    container->serial = gNextContainerSerial++;
    creationFacet.activeContainer = container;
    creationFacet.containerList.push_back(container);
    if (view) {
        if (documentArea.width <= 0) {
            // Not laid out yet: the bars decide where the area is.
            int clientWidth = 0, clientHeight = 0;
            GetSize(&clientWidth, &clientHeight);
            LayoutFrame(clientWidth, clientHeight);
        }
        int width = 0, height = 0;
        KRTabbedFileWindow::FittedSize(charWidthPixels, charHeightPixels, int(documentArea.width),
                                       int(documentArea.height), &width, &height);
        container->CreateFrame(view.get(), width, height, "");
        if (!container->floating && container->OuterView() && documentArea.width > 0)
            PlaceInDocumentArea(container);
    }
    return container;
}

bool MainDialog::ShowLoadedDocument(const KREditDocumentPtr& document, bool newTabContainer, bool readOnly)
{
    if (!ReuseEmptyActiveWindow(document)) {
        auto window = std::make_unique<KRFileWindow>(view.get(), nullptr, nullptr);
        window->document = document;
        document->readOnly = readOnly ? 1 : 0;
        if (newTabContainer)
            CreateTabContainer();
        else if (!creationFacet.activeContainer && !creationFacet.containerList.empty())
            creationFacet.activeContainer = creationFacet.containerList.back();
        creationFacet.AttachFileWindow(std::move(window));
        project.AddDocument(document, true);
    }
    KRFileWindow* active = GetActiveFileWindow();
    if (!active)
        return false;
    if (creationFacet.activeContainer)
        creationFacet.activeContainer->RefreshTitle();
    active->mainView.Redraw();
    return true;
}

bool MainDialog::ReuseEmptyActiveWindow(const KREditDocumentPtr& document)
{
    KRFileWindow* window = ReusableWindow(creationFacet.activeContainer);
    if (!window || !document)
        return false;
    project.RemoveDocument(window->Document());
    lifeFacet.RegisterLosslessListener(document.Get());
    window->document = document;
    const uint8_t channels = document->sound.GetChannels();
    if (channels > 1) {
        window->channelMutes.assign(channels, 0);
        window->channelMuteCount = channels;
    }
    project.AddDocument(document, true);
    if (window->OuterView())
        window->SyncWithDocument();
    for (KRTabbedFileWindow* container : creationFacet.containerList) {
        if (!container->Contains(window))
            continue;
        container->SetTabTitle(window, false);
        if (container->current == window)
            container->RefreshTitle();
        break;
    }
    if (IsDocumentAreaHidden() && creationFacet.activeContainer) {
        creationFacet.activeContainer->Show();
        logoFacet.LayoutLogoBackground();
    }
    return true;
}

void MainDialog::NewFileWindowForSound(const LCutListAudio& sound)
{
    if (KRFileWindow* reusable = ReusableWindow(creationFacet.activeContainer)) {
        KREditDocumentPtr document =
            KREditDocumentPtr::Adopt(new KREditDocument(reusable->Document()->Path(), sound));
        if (ReuseEmptyActiveWindow(document))
            return;
    }
    auto window = std::make_unique<KRFileWindow>(view.get(), "Untitled", &sound);
    std::string name;
    if (MakeUniqueFileName(&name, FileNamePart(window->Document()->path), false))
        window->Document()->SetFilePath(name.c_str());
    KREditDocumentPtr document = window->document;
    creationFacet.AttachFileWindow(std::move(window));
    project.AddDocument(document, true);
}

bool MainDialog::MakeUniqueFileName(std::string* out, const char* name, bool wholeName)
{
    return ::MakeUniqueFileName(out, name, wholeName,
                                [this](const char* n) { return FindWindowByFileName(n) != nullptr; });
}

KRFileWindow* MainDialog::FindWindowByFileName(const char* name)
{
    for (KRTabbedFileWindow* container : creationFacet.containerList)
        for (auto& w : container->windows)
            if (!w->closing && w->Document() && strcasecmp(FileNamePart(w->Document()->path), name) == 0)
                return w.get();
    return nullptr;
}

void MainDialog::RefreshTabTitle(KRFileWindow* window)
{
    for (KRTabbedFileWindow* container : creationFacet.containerList) {
        if (container->Contains(window) && window->Document()) {
            container->SetTabTitle(window, window->Document()->modified != 0);
            if (container->current == window)
                container->RefreshTitle();
        }
    }
}

bool MainDialog::HandleContainerCommand(int command, int64_t value)
{
    if (command != kContainerCloseEvent)
        return false;
    // The value names the container by its serial: a posted number cannot
    // outlive what it points to.
    for (KRTabbedFileWindow* container : creationFacet.containerList) {
        if (container->serial != value)
            continue;
        // The last tab's close box: the container's files with their questions.
        CloseTabbedWindow(container);
        break;
    }
    return true;
}

void MainDialog::OnContainerEvent(int32_t event, KRTabbedFileWindow* container, KRFileWindow* window)
{
    switch (event) {
    case kContainerActivatedEvent:
    case kTabSelectedEvent:
        creationFacet.activeContainer = container;
        break;
    case kContainerCloseEvent:
        HandleContainerCommand(kContainerCloseEvent, container->serial);
        break;
    case kTabCloseFileEvent: {
        if (!window || window->closing)
            break;
        CloseAnswers answers;
        answers.toAsk = 1;
        CloseFileWindow(container, window, &answers);
        break;
    }
    // The tab menu's entries, as their posted events.
    case kSaveTabFileEvent:
    case kCloseOtherTabsEvent:
    case kCopyTabAudioEvent:
    case kTileTabsHorizontalEvent:
    case kTileTabsVerticalEvent: {
        const bool byWindow = event == kCopyTabAudioEvent;
        lifeFacet.OnTabEvent(event, byWindow ? int64_t(intptr_t(window)) : int64_t(intptr_t(container)),
                             byWindow ? 0 : int64_t(intptr_t(window)));
        break;
    }
    default:
        break;
    }
}

void MainDialog::OnContainerCommand(int32_t command)
{
    OnCommand(command, 0);
}
