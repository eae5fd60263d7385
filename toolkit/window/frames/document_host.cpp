#include "toolkit/window/frames/document_host.h"

#include "core/formats/rounding.h"
#include "platform/ui/application.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window_manager.h"
#include "toolkit/window/frames/mdi_window.h"
#include "toolkit/window/frames/pane_frame.h"

#include <algorithm>

namespace {

void FitHost(LWindow* window)
{
    if (LMacWindowManager* manager = GetWindowManager(window))
        LResizable::FitToScreen(manager->ResizableHandler(), window);
}

// Back into its own frame: the frame gets its place from before the docking.
void ReturnToFrame(LMDIWindowDialog* f, bool show)
{
    f->floating = 1;
    f->child->floating = 1;
    DetachMDIChildView(f->child);
    AttachMDIChildView(f->child, f);
    if (show) {
        LWindow::Show(f, true);
        if (LWindow* owner = f->host; owner && owner->nsWindow && f->nsWindow)
            owner->nsWindow->AddChildWindow(f->nsWindow.get());
    }
    if (f->nsWindow && !f->savedFrame.IsEmpty())
        f->nsWindow->SetFrame(f->savedFrame, show);
    LResizable::FitToScreen(f, f);
    if (!show)
        LWindow::Show(f, false);
}

std::vector<LMDIWindowDialog*> Frames(const LDocumentHost& host)
{
    std::vector<LMDIWindowDialog*> out;
    for (LMDIWindowDialog* f = host.mdiFrames.head; f; f = f->next)
        out.push_back(f);
    return out;
}

} // namespace

LDocumentHost* GetDocumentHost(LWindow* window)
{
    return dynamic_cast<LDocumentHost*>(window);
}

platform::View* GetKeyWindowView()
{
    platform::Window* key = platform::Application::Shared().KeyWindow();
    if (!key || !dynamic_cast<LMacWindowManager*>(key->Delegate()))
        return nullptr;
    return key->ContentView();
}

LDocumentHost::~LDocumentHost()
{
    ReleaseFrames();
}

void LDocumentHost::ReleaseFrames()
{
    auto ownedByHost = [this](LWindow* w) {
        return w && w->view &&
               reinterpret_cast<LWindow*>(LAssociatedData::GetData(w->view.get(), &kOwnerWindowKey)) == hostWindow;
    };
    for (LMDIWindowDialog* f = mdiFrames.head; f; f = f->next) {
        if (f->host == hostWindow)
            f->host = nullptr;
        // Their later end re-enables the owner: it must not be this host.
        if (ownedByHost(f))
            f->SetOwner(nullptr);
        if (ownedByHost(f->child))
            f->child->SetOwner(nullptr);
    }
    currentPane = nullptr;
}

int LDocumentHost::FrameCount() const
{
    int n = 0;
    for (LMDIWindowDialog* f = mdiFrames.head; f; f = f->next)
        ++n;
    return n;
}

platform::Rect LDocumentHost::DocumentAreaOnScreen() const
{
    if (!hostWindow || !hostWindow->view || !hostWindow->view->GetWindow())
        return {};
    platform::Rect inWindow = hostWindow->view->ConvertRectToWindow(documentArea);
    return hostWindow->view->GetWindow()->ConvertRectToScreen(inWindow);
}

void LDocumentHost::PlaceInDocumentArea(LMDIWindow* pane) const
{
    if (!pane || !hostWindow || !hostWindow->view)
        return;
    double s = GetBackingScaleFactor(hostWindow->view.get());
    int toolbar = hostWindow->isTopLevel ? GetToolbarHeight(hostWindow->view.get()) : 0;
    pane->SetRect(
        RoundAddHalfTruncate(documentArea.x * s), RoundAddHalfTruncate(documentArea.y * s) + toolbar,
        RoundAddHalfTruncate(documentArea.width * s), RoundAddHalfTruncate(documentArea.height * s));
}

void LDocumentHost::DockPaneInPlace(LMDIWindowDialog* frame)
{
    if (!frame || !frame->child || !frame->host || !frame->floating || !frame->PaneMayDock())
        return;
    LDocumentHost* host = frame->Host();
    frame->floating = 0;
    frame->child->floating = 0;
    if (frame->nsWindow)
        frame->savedFrame = frame->nsWindow->Frame();
    DetachMDIChildView(frame->child);
    AttachMDIChildView(frame->child, frame->host);
    if (host)
        host->PlaceInDocumentArea(frame->child);
}

void LDocumentHost::ShowFloatingFrame(LMDIWindowDialog* frame)
{
    if (!frame)
        return;
    LWindow::Show(frame, true);
    platform::View* ownerView = frame->view ? GetOwnerView(frame->view.get()) : nullptr;
    if (platform::Window* owner = ownerView ? ownerView->GetWindow() : nullptr; owner && frame->nsWindow)
        owner->AddChildWindow(frame->nsWindow.get());
    LResizable::FitToScreen(frame, frame);
}

bool CreatePaneFrame(LMDIWindow* pane, LMDIWindowDialog* f, platform::View* hostView, int width, int height,
                     const char* title)
{
    if (!pane || !f) {
        delete f;
        return false;
    }
    f->floating = 1;
    f->child = pane;
    pane->frame = f;
    // The pane mirrors its frame from the start, so a pane created while the
    // host floats its panes is sized, activated and docked as floating.
    pane->floating = 1;
    LWindow* hostObject = hostView ? GetBoundWindow(hostView) : nullptr;
    bool live = hostObject && hostObject->IsAlive();
    if (live && hostObject->nsWindow && hostObject->nsWindow->IsInFullScreen())
        hostObject->nsWindow->ToggleFullScreen();
    if (!f->CreateFrameWindowSized(hostView, width, height)) {
        pane->frame = nullptr;
        delete f;
        return false;
    }
    f->CenterOnOwner();
    f->SetTitle(title);
    LDocumentHost* host = live ? GetDocumentHost(hostObject) : nullptr;
    if (!host) {
        f->OnActivate();
        return true;
    }
    f->host = hostObject;

    // A frame exactly over the frontmost one moves by three characters.
    SortMDIFramesByZOrder(host);
    LMDIWindowDialog* front = host->mdiFrames.head;
    while (front && front->next)
        front = front->next;
    if (front && front->nsWindow && f->nsWindow && front->nsWindow->Frame() == f->nsWindow->Frame()) {
        double d = RoundAddHalfTruncate(3 * hostObject->charWidthPixels);
        platform::Rect r = f->nsWindow->Frame();
        f->nsWindow->SetFrame({r.x + d, r.y - d, r.width, r.height}, false);
    }

    // Into the list, back to front.
    std::vector<platform::Window*> order = platform::Application::Shared().OrderedWindows();
    auto index = [&](LMDIWindowDialog* x) {
        auto it = std::find(order.begin(), order.end(), x->nsWindow.get());
        return it == order.end() ? order.size() : size_t(it - order.begin());
    };
    size_t mine = index(f);
    LMDIWindowDialog* after = nullptr;
    for (LMDIWindowDialog* x = host->mdiFrames.head; x; x = x->next)
        if (index(x) >= mine)
            after = x;
    if (after) {
        f->next = after->next;
        after->next = f;
    } else {
        host->mdiFrames.PushFront(f);
    }

    if (!pane->neverDocks) {
        if (host->mode == 0) {
            if (host->FrameCount() >= 2)
                host->FloatAllMDIChildren();
            else
                LDocumentHost::DockPaneInPlace(f);
        } else {
            LDocumentHost::ShowFloatingFrame(f);
        }
        if (host->mode == 0)
            host->currentPane = pane;
        FitHost(hostObject);
    } else {
        LDocumentHost::ShowFloatingFrame(f);
    }
    if (host->mode != 1)
        LWindow::Show(f, false);
    f->OnActivate();
    return true;
}

bool LMDIWindow::CreateFrame(platform::View* hostView, int width, int height, const char* title)
{
    return CreatePaneFrame(this, new LMDIWindowDialog, hostView, width, height, title);
}

void LDocumentHost::ActivateMDIChild(platform::View* paneView)
{
    auto* pane = dynamic_cast<LMDIWindow*>(paneView ? GetBoundWindow(paneView) : nullptr);
    if (!pane || !pane->frame)
        return;
    LMDIWindowDialog* frame = pane->frame;
    if (mode == 1 || pane->neverDocks) {
        platform::Window* hostNative = hostWindow ? hostWindow->nsWindow.get() : nullptr;
        if (hostNative && frame->nsWindow)
            hostNative->RemoveChildWindow(frame->nsWindow.get());
        if (frame->view)
            if (LWindow* bound = GetBoundWindow(frame->view.get()))
                LWindow::Show(bound, true);
        if (hostNative && frame->nsWindow)
            hostNative->AddChildWindow(frame->nsWindow.get());
        return;
    }
    if (!mdiFrames.head) {
        frame->OnActivate();
        currentPane = frame->child;
        FitHost(hostWindow);
        return;
    }
    for (LMDIWindowDialog* f : Frames(*this)) {
        if (f == frame)
            DockPaneInPlace(f);
        else if (f->floating == 0 && f->PaneMayDock())
            ReturnToFrame(f, false);
    }
    frame->OnActivate();
    currentPane = frame->child;
    FitHost(hostWindow);
}

void LDocumentHost::CloseMDIChild(platform::View* paneView)
{
    auto* pane = dynamic_cast<LMDIWindow*>(paneView ? GetBoundWindow(paneView) : nullptr);
    if (!pane)
        return;
    if (currentPane == pane)
        currentPane = nullptr;
    if (LMDIWindowDialog* frame = pane->frame) {
        mdiFrames.Remove(frame);
        DetachMDIChildView(pane);
        pane->LEmbeddedWindow::DestroyWindow();
        frame->LWindow::DestroyWindow();
        // Out of the list, the frame must not keep the host: it is deleted later, maybe after the host.
        frame->host = nullptr;
        pane->frame = nullptr;
        auto* item = new LDeleteFrameItem(frame);
        item->next = pane->deleteList.head;
        pane->deleteList.head = item;
    }
    if (!mdiFrames.head)
        mode = 0;
}

void LDocumentHost::FloatAllMDIChildren()
{
    busy = true;
    if (mode == 0) {
        for (LMDIWindowDialog* f : Frames(*this)) {
            if (f->floating == 0 && f->child)
                ReturnToFrame(f, true);
            else
                ShowFloatingFrame(f);
        }
    }
    busy = false;
    currentPane = nullptr;
    mode = 1;
    arrangement = kArrangementNone;
    FitHost(hostWindow);
}

void LDocumentHost::ReattachDocumentWindows()
{
    if (mode != 1)
        return;
    SortMDIFramesByZOrder(this);
    LMDIWindowDialog* front = nullptr;
    for (LMDIWindowDialog* f = mdiFrames.head; f; f = f->next)
        if (f->child && !f->child->neverDocks && f->PaneMayDock())
            front = f;
    if (front)
        DockMDIWindow(this, front);
}

namespace {

void SetFrames(const std::vector<LMDIWindowDialog*>& frames, const std::vector<platform::Rect>& rects)
{
    for (size_t i = 0; i < frames.size() && i < rects.size(); ++i)
        if (frames[i]->nsWindow)
            frames[i]->nsWindow->SetFrame(rects[i], false);
}

} // namespace

void LDocumentHost::CascadeMDIChildren()
{
    FloatAllMDIChildren();
    SortMDIFramesByZOrder(this);
    std::vector<LMDIWindowDialog*> frames = Frames(*this);
    if (frames.empty() || !hostWindow || !hostWindow->view)
        return;
    platform::Rect area = DocumentAreaOnScreen();
    double s = GetBackingScaleFactor(hostWindow->view.get());
    double contentW = RoundAddHalfTruncate(128 * hostWindow->charWidthPixels) / s;
    double contentH = RoundAddHalfTruncate(17.6 * hostWindow->charHeightPixels) / s;
    double step = RoundAddHalfTruncate(3 * hostWindow->charWidthPixels);
    double columnStart = RoundAddHalfTruncate(6 * hostWindow->charWidthPixels);
    std::vector<platform::Point> corners = CascadeTopLefts(area, int(frames.size()), contentH, step, columnStart);
    for (size_t i = 0; i < frames.size(); ++i) {
        platform::Window* native = frames[i]->nsWindow.get();
        if (!native)
            continue;
        platform::Rect outer = native->FrameForContentRect({0, 0, contentW, contentH});
        native->SetFrame({corners[i].x, corners[i].y - outer.height, outer.width, outer.height}, false);
    }
    arrangement = kArrangementCascade;
}

namespace {

// Rows and columns alike: five frames or more go to the grid instead.
void TileInOneDirection(LDocumentHost& host, std::vector<platform::Rect> (*rects)(const platform::Rect&, int),
                        int32_t kind)
{
    if (host.FrameCount() >= 5) {
        host.TileMDIChildrenGrid();
        return;
    }
    host.FloatAllMDIChildren();
    SortMDIFramesByZOrder(&host);
    std::vector<LMDIWindowDialog*> frames = Frames(host);
    if (frames.size() < 2)
        return;
    SetFrames(frames, rects(host.DocumentAreaOnScreen(), int(frames.size())));
    host.arrangement = kind;
}

} // namespace

void LDocumentHost::TileMDIChildrenRows()
{
    TileInOneDirection(*this, TileRowsRects, kArrangementRows);
}

void LDocumentHost::TileMDIChildrenColumns()
{
    TileInOneDirection(*this, TileColumnsRects, kArrangementColumns);
}

void LDocumentHost::TileMDIChildrenGrid()
{
    FloatAllMDIChildren();
    SortMDIFramesByZOrder(this);
    std::vector<LMDIWindowDialog*> frames = Frames(*this);
    if (frames.empty())
        return;
    SetFrames(frames, TileGridRects(DocumentAreaOnScreen(), int(frames.size())));
    arrangement = kArrangementColumns;
}

void LDocumentHost::RearrangeMDIChildren()
{
    switch (arrangement) {
    case kArrangementRows:
        TileMDIChildrenRows();
        break;
    case kArrangementColumns:
        TileMDIChildrenColumns();
        break;
    case kArrangementCascade:
        CascadeMDIChildren();
        break;
    default:
        break;
    }
}

void RestoreResizablePlacement(LWindow* dialog, LResizable* handler, const char* section, int defaultWidth,
                               int defaultHeight, int minWidth, int minHeight)
{
    if (!dialog)
        return;
    if (handler && dialog->view)
        if (LWindow* bound = GetBoundWindow(dialog->view.get())) {
            handler->window = bound;
            if (LMacWindowManager* manager = GetWindowManager(dialog))
                manager->SetResizableHandler(handler);
            handler->minClientWidth = minWidth;
            handler->minClientHeight = minHeight;
            dialog->SetMinimumSize(minWidth, minHeight);
        }
    dialog->RestorePlacement(section, defaultWidth, defaultHeight, minWidth, minHeight);
}

void RestoreResizablePlacementInCharacters(LWindow* dialog, LResizable* handler, const char* section,
                                           double defaultWidth, double defaultHeight, double minWidth,
                                           double minHeight)
{
    if (!dialog)
        return;
    double cw = dialog->charWidthPixels, ch = dialog->charHeightPixels;
    RestoreResizablePlacement(dialog, handler, section, RoundAddHalfTruncate(defaultWidth * cw),
                              RoundAddHalfTruncate(defaultHeight * ch), RoundAddHalfTruncate(minWidth * cw),
                              RoundAddHalfTruncate(minHeight * ch));
}

// ---- arrangement geometry ----

int GridColumnCount(int count)
{
    int k = 1;
    while ((k + 1) * (k + 1) <= count)
        ++k;
    return k;
}

std::vector<platform::Rect> TileRowsRects(const platform::Rect& a, int count)
{
    std::vector<platform::Rect> out;
    if (count <= 0)
        return out;
    double h = a.height / count;
    for (int i = 0; i < count; ++i)
        out.push_back({a.x, a.MaxY() - (i + 1) * h, a.width, h});
    return out;
}

std::vector<platform::Rect> TileColumnsRects(const platform::Rect& a, int count)
{
    std::vector<platform::Rect> out;
    if (count <= 0)
        return out;
    double w = a.width / count;
    for (int i = 0; i < count; ++i)
        out.push_back({a.x + i * w, a.y, w, a.height});
    return out;
}

std::vector<platform::Rect> TileGridRects(const platform::Rect& a, int count)
{
    std::vector<platform::Rect> out;
    if (count <= 0)
        return out;
    int k = GridColumnCount(count);
    double w = a.width / k;
    for (int column = 0; column < k; ++column) {
        int rows = count / k + (column < count % k ? 1 : 0);
        double h = a.height / rows;
        for (int r = 0; r < rows; ++r)
            out.push_back({a.x + column * w, a.MaxY() - (r + 1) * h, w, h});
    }
    return out;
}

std::vector<platform::Point> CascadeTopLefts(const platform::Rect& a, int count, double contentHeight, double step,
                                         double columnStart)
{
    std::vector<platform::Point> out;
    platform::Point p{a.x, a.MaxY()};
    int column = 0;
    for (int i = 0; i < count; ++i) {
        out.push_back(p);
        double nextTop = p.y - step;
        // Each column starts one column start right of the one before, so
        // a third column does not cover the second.
        if (contentHeight + a.y > nextTop)
            p = {a.x + ++column * columnStart, a.MaxY()};
        else
            p = {p.x + step, nextTop};
    }
    return out;
}
