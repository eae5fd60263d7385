#include "toolkit/window/frames/mdi_window.h"

#include "core/formats/rounding.h"
#include "platform/ui/application.h"
#include "toolkit/window/base/cocoa_window.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/frames/document_host.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kFrameStyle =
    platform::kStyleTitled | platform::kStyleClosable | platform::kStyleMiniaturizable | platform::kStyleResizable;

} // namespace

// ---- the frame ----

LMDIWindowDialog::LMDIWindowDialog()
{
    createAsPanel = true;
    activateOnShow = true;
}

LMDIWindowDialog::~LMDIWindowDialog()
{
    if (registration) {
        UnregisterWindowEventHandler(this);
        registration = nullptr;
    }
    // A frame with a host is in its list (the host clears it on leaving
    // either); the list must not keep a deleted frame.
    if (LDocumentHost* h = host ? GetDocumentHost(host) : nullptr) {
        h->mdiFrames.Remove(this);
        if (h->currentPane == child)
            h->currentPane = nullptr;
    }
}

LDocumentHost* LMDIWindowDialog::Host() const
{
    // A host whose window closes or is gone serves its frames no more.
    return host && host->IsAlive() ? GetDocumentHost(host) : nullptr;
}

bool LMDIWindowDialog::PaneMayDock() const
{
    return child && !child->neverDocks;
}

bool LMDIWindowDialog::CreateFrameWindow(platform::View* hostView)
{
    return CreateFrameWindowSized(hostView, 200, 200);
}

bool LMDIWindowDialog::CreateFrameWindowSized(platform::View* hostView, int width, int height)
{
    if (!CreateTopLevelWindow(this, width, height, kFrameStyle, createAsPanel, hostView))
        return false;
    LWindow* owner = hostView ? GetBoundWindow(hostView) : nullptr;
    return DoModal(owner, kPositionOnOwner);
}

void LMDIWindowDialog::Create()
{
    if (!child || !nsWindow)
        return;
    // A frame's own window manager.
    if (auto* old = GetWindowManager(this)) {
        platform::Ref<LMacWindowManager> keep(old);
        old->ForgetWindowObject();
        windowManager = platform::MakeRef<LMacWindowManagerMDI>(nsWindow.get(), this);
    }
    InstallKeyHandler();
    LMacWindowManager* manager = GetWindowManager(this);
    if (view && GetBoundWindow(view.get()) == this) {
        LResizable::window = this;
        minClientWidth = RoundAddHalfTruncate(25 * charWidthPixels);
        minClientHeight = RoundAddHalfTruncate(5 * charHeightPixels);
        if (manager)
            manager->SetResizableHandler(this);
        SetMinimumSize(minClientWidth, minClientHeight);
    }
    RestorePlacement(kMDIFrameSection, RoundAddHalfTruncate(128 * charWidthPixels),
                     RoundAddHalfTruncate(17 * charHeightPixels), minClientWidth, minClientHeight);
    if (!child->detached) {
        child->AttachToParent(this);
        child->Create();
        child->isOpen = true;
        child->UpdateControls();
    } else {
        AttachMDIChildView(child, this);
    }
    if (LResizable::window == this) {
        sizingMessageId = kMDISizingMessage;
        zoomCommand = kMDIDockCommand;
        unzoomCommand = -1;
        miniaturiseCommand = -1;
    }
    if (!registration) {
        RegisterWindowEventHandler(this, this);
        registration = this;
    }
}

void LMDIWindowDialog::OnDestroy()
{
    if (!child)
        return;
    if (!child->detached && child->view)
        child->DestroyWindow();
    if (registration) {
        UnregisterWindowEventHandler(this);
        registration = nullptr;
    }
    RemoveKeyHandler();
    if (LMacWindowManager* manager = GetWindowManager(this); manager && manager->ResizableHandler() == this)
        manager->SetResizableHandler(nullptr);
    SavePlacement(kMDIFrameSection);
}

bool LMDIWindowDialog::CanClose()
{
    if (child)
        child->RequestClose();
    return false;
}

void LMDIWindowDialog::OnCommand(int command, int extraDetail)
{
    if (!child || !Host())
        return;
    if (command == 0 || command == kCmdWindowReady) {
        LWindow::OnCommand(command, extraDetail);
        return;
    }
    if (command == kMDIDockCommand) {
        if (!nsWindow || !host->nsWindow || nsWindow->GetScreen() != host->nsWindow->GetScreen())
            return;
        LDocumentHost* h = Host();
        if (!h)
            return;
        if (child->neverDocks) {
            if (IsShown())
                nsWindow->SetFrame(h->DocumentAreaOnScreen(), false);
            return;
        }
        DockMDIWindow(h, this);
        return;
    }
    host->OnCommand(command, extraDetail);
}

void LMDIWindowDialog::OnActivate()
{
    LDocumentHost* h = Host();
    if (!h || h->busy || !child)
        return;
    if (floating && child->floating && nsWindow && host->nsWindow) {
        platform::Window* hostNative = host->nsWindow.get();
        hostNative->RemoveChildWindow(nsWindow.get());
        Show(this, true);
        hostNative->AddChildWindow(nsWindow.get());
    }
    child->OnActivate();
}

void LMDIWindowDialog::OnDeactivate()
{
    if (child && child->floating)
        child->OnDeactivate();
}

void LMDIWindowDialog::OnSize(int32_t clientWidth, int32_t clientHeight)
{
    SetChildSize(clientWidth, clientHeight);
}

void LMDIWindowDialog::SetChildSize(int width, int height)
{
    if (child && child->floating)
        child->SetRect(0, 0, width, height);
}

void LMDIWindowDialog::ForwardToHost(const std::vector<std::string>& files)
{
    if (LDocumentHost* h = Host())
        h->OnFilesDropped(files);
}

void LMDIWindowDialog::OnMessage(int32_t id, int64_t p1, int64_t p2)
{
    OnFrameMoved(id, int32_t(p1), reinterpret_cast<LRectangle*>(p2));
}

void LMDIWindowDialog::OnFrameMoved(int32_t id, int32_t, LRectangle* rect)
{
    if (id != kMDISizingMessage || !rect || !child || !child->floating || !host || !nsWindow ||
        !host->nsWindow)
        return;
    LDocumentHost* h = Host();
    const platform::Screen* screen = nsWindow->GetScreen();
    if (!h || !screen || screen != host->nsWindow->GetScreen())
        return;
    platform::Rect d = h->DocumentAreaOnScreen();
    double s = screen->BackingScale();
    double dTop = screen->Frame().MaxY() - d.MaxY();
    int snap = RoundAddHalfTruncate(6 * charWidthPixels);
    if (std::abs(rect->Width() - int(d.width * s)) < snap &&
        std::abs(rect->Height() - int(d.height * s)) < snap && std::abs(rect->top - int(dTop * s)) < snap &&
        std::abs(rect->left - int(d.x * s)) < snap)
        DockMDIWindow(h, this);
}

void LMDIWindowDialog::PostMessageToHost(int32_t id, int64_t value)
{
    if (host && host->view)
        PostCommandToViewWindow(host->view.get(), id, value, 0);
}

// ---- the pane ----

LMDIWindow::LMDIWindow()
{
    opaque = true;
}

LMDIWindow::~LMDIWindow()
{
    if (frame && frame->child == this)
        frame->child = nullptr;
}

void LMDIWindow::EndDialog(int)
{
    RequestClose();
}

void LMDIWindow::OnLayout(int, int, int width, int height)
{
    OnSize(width, height);
}

void LMDIWindow::Show()
{
    if (!frame || !frame->host)
        return;
    if (LDocumentHost* h = frame->Host(); h && h->mode == 1)
        LWindow::Show(frame, true);
    LWindow::Show(this, true);
}

void LMDIWindow::Hide()
{
    if (!frame || !frame->host)
        return;
    if (LDocumentHost* h = frame->Host(); h && h->mode == 1)
        LWindow::Show(frame, false);
    LWindow::Show(this, false);
}

void LMDIWindow::RestoreFramePlacement(const char* section, int defaultWidth, int defaultHeight)
{
    if (!frame || frame->floating != 1 || !frame->nsWindow)
        return;
    int minW = defaultWidth, minH = defaultHeight;
    if (frame->nsWindow->Style() & platform::kStyleResizable) {
        double s = frame->view ? GetBackingScaleFactor(frame->view.get()) : 1.0;
        platform::Size m = frame->nsWindow->MinSize();
        minW = RoundAddHalfTruncate(m.width * s);
        minH = RoundAddHalfTruncate(m.height * s);
    }
    frame->RestorePlacement(section, defaultWidth, defaultHeight, minW, minH);
}

// ---- the frame's window manager ----

void LMacWindowManagerMDI::WillMiniaturize(platform::Window* window)
{
    LMacWindowManager::WillMiniaturize(window);
    parentWindow = window ? window->Parent() : nullptr;
    if (parentWindow)
        parentWindow->RemoveChildWindow(window);
}

void LMacWindowManagerMDI::DidDeminiaturize(platform::Window* window)
{
    if (parentWindow && parentWindow->IsMiniaturized())
        parentWindow->Deminiaturize();
    LMacWindowManager::DidDeminiaturize(window);
    if (parentWindow && window)
        parentWindow->AddChildWindow(window);
    parentWindow = nullptr;
}

// ---- docking ----

void SortMDIFramesByZOrder(LDocumentHost* host)
{
    if (!host || !host->mdiFrames.head || !host->mdiFrames.head->next)
        return;
    std::vector<platform::Window*> order = platform::Application::Shared().OrderedWindows();
    auto index = [&](LMDIWindowDialog* f) {
        auto it = std::find(order.begin(), order.end(), f->nsWindow.get());
        return it == order.end() ? order.size() : size_t(it - order.begin());
    };
    std::vector<LMDIWindowDialog*> frames;
    for (LMDIWindowDialog* f = host->mdiFrames.head; f; f = f->next)
        frames.push_back(f);
    std::stable_sort(frames.begin(), frames.end(),
                     [&](LMDIWindowDialog* a, LMDIWindowDialog* b) { return index(a) > index(b); });
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i]->next = i + 1 < frames.size() ? frames[i + 1] : nullptr;
    host->mdiFrames.head = frames.front();
}

void DetachMDIChildView(LMDIWindow* pane)
{
    if (!pane)
        return;
    pane->detached = true;
    if (platform::View* outer = pane->OuterView()) {
        platform::Ref<platform::View> keep(outer);
        outer->RemoveFromSuperview();
    }
    if (auto* manager = dynamic_cast<LMacWindowManager*>(pane->windowManager.get()))
        manager->RemoveEmbeddedWindow(pane);
    pane->SetOwner(nullptr);
    pane->parent = nullptr;
    pane->windowManager = platform::Ref<LWindowManagerBase>();
    pane->nsWindow = platform::Ref<platform::Window>();
}

void AttachMDIChildView(LMDIWindow* pane, LWindow* newParent)
{
    if (!pane || !newParent || !newParent->view)
        return;
    if (platform::View* outer = pane->OuterView())
        newParent->view->AddSubview(outer);
    pane->nsWindow = newParent->view->GetWindow();
    if (pane->Scrolls())
        pane->scrollState.owner = newParent;
    auto* manager = pane->nsWindow ? dynamic_cast<LMacWindowManager*>(pane->nsWindow->Delegate()) : nullptr;
    if (!manager)
        return;
    pane->windowManager = manager;
    manager->AddEmbeddedWindow(pane);
    pane->SetOwner(newParent);
    pane->parent = newParent;
    pane->charWidthPixels = manager->CharWidthPixels();
    pane->charHeightPixels = manager->CharHeightPixels();
    pane->charWidthPoints = manager->CharWidthPoints();
    pane->charHeightPoints = manager->CharHeightPoints();
}

void DockMDIWindow(LDocumentHost* host, LMDIWindowDialog* frame)
{
    if (!host || !frame)
        return;
    SortMDIFramesByZOrder(host);
    if (!frame->child || frame->child->neverDocks)
        return;
    host->busy = true;
    if (host->mode == 1) {
        for (LMDIWindowDialog* f = host->mdiFrames.head; f; f = f->next) {
            if (f == frame) {
                if (!f->child || !f->host || !f->floating || !f->PaneMayDock())
                    continue;
                f->floating = 0;
                f->child->floating = 0;
                if (f->nsWindow) {
                    f->savedFrame = f->nsWindow->Frame();
                    if (f->IsShown())
                        f->nsWindow->SetFrame(host->DocumentAreaOnScreen(), false);
                }
                DetachMDIChildView(f->child);
                AttachMDIChildView(f->child, host->hostWindow);
                host->PlaceInDocumentArea(f->child);
                LWindow::Show(f, false);
            } else if (f->PaneMayDock()) {
                f->floating = 1;
                f->child->floating = 1;
                LWindow::Show(f, false);
            }
        }
    }
    host->busy = false;
    host->mode = 0;
    host->currentPane = frame->child;
    if (LMacWindowManager* manager = GetWindowManager(host->hostWindow))
        LResizable::FitToScreen(manager->ResizableHandler(), host->hostWindow);
    frame->OnActivate();
}
