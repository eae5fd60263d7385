#include "toolkit/paint/widgets/popup_window.h"

#include "platform/runloop/run_loop.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/paint/widgets/control_views.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/view_base.h"

#include <algorithm>
#include <cstring>

using namespace viewmsg;

LWindow* GetViewHostWindow(LView* view)
{
    if (!view || LView::IsSentinel(view))
        return nullptr;
    uint64_t answer = 0;
    LTypedValue ask = LTypedValue::Record(kGetHostWindow, &answer, 8);
    if (view->HandleEvent(ask) != kHandled)
        return nullptr;
    return reinterpret_cast<LWindow*>(uintptr_t(answer));
}

// ---- the host window ----

LViewPopupHostWindow::LViewPopupHostWindow(LViewPopupWindow* popup, const LViewBox& rect)
    : rect(rect), popup(popup)
{
}

LViewPopupHostWindow::~LViewPopupHostWindow()
{
    // Deleted while open (not through its popup): the popup lets go of it
    // first, then the window closes while this is still a popup host.
    if (popup)
        popup->Forget(this);
    if (IsAlive())
        EndDialog(kCmdCancel);
    popup = nullptr;
}

void LViewPopupHostWindow::Create()
{
    if (!popup || !view)
        return;
    // Making the native window measured the system font: the content uses
    // its owner's units, as the owner sized it with them.
    if (LWindow* o = popup->ownerWindow) {
        charWidthPixels = o->charWidthPixels;
        charHeightPixels = o->charHeightPixels;
        charWidthPoints = o->charWidthPoints;
        charHeightPoints = o->charHeightPoints;
    }
    AddPaintControlHost(this, kControlId);
    popup->AttachToHost(this, kControlId);
    popup->OnCreate();
    // The colour of the window it floats over.
    popup->background =
        darkTheme ? viewcolours::Rgb(kDarkViewBackground[0], kDarkViewBackground[1], kDarkViewBackground[2])
                  : viewcolours::Rgb(0xFF, 0xFF, 0xFF);
    SetRect(int(rect.x1), int(rect.y1), int(rect.Width()), int(rect.Height()), false);
    SizeContent(int(rect.Width()), int(rect.Height()));
}

void LViewPopupHostWindow::SizeContent(int width, int height)
{
    if (!popup)
        return;
    if (popup->adapter.view)
        PlaceSubview(popup->adapter.view.get(), 0, 0, width, height);
    // The tree's own size, in case the control reported none.
    float b[4] = {0, 0, float(width), float(height)};
    LTypedValue bounds = LTypedValue::Record(kSetBounds, b, 16);
    popup->LViewContainerScrollable::HandleEvent(bounds);
}

void LViewPopupHostWindow::OnDestroy()
{
    if (!popup)
        return;
    LViewPopupWindow* p = popup;
    if (p->popupHost == this)
        p->HostClosing(this);
    // Its content is rebuilt on the next open.
    p->OnDestroy();
    if (p->host == this) {
        p->adapter.Detach();
        p->host = nullptr;
    }
}

void LViewPopupHostWindow::OnOwnerDestroyed()
{
    if (popup && popup->popupHost == this)
        popup->ClosePopup();
    else
        LModelessDialog::OnOwnerDestroyed();
}

// ---- the popup view window ----

LViewPopupWindow::~LViewPopupWindow()
{
    ClosePopup();
}

void LViewPopupWindow::OpenPopup(LHandle ownerHandle, const LViewBox& r)
{
    ClosePopup();
    owner = ownerHandle;
    LView* o = table->Lookup(ownerHandle);
    LWindow* window = GetViewHostWindow(o);
    if (!window || !window->IsAlive())
        return;
    LViewBox screen = o->GetScreenRect();
    LViewBox placed = r.Offset(screen.x1, screen.y1);
    auto* h = new LViewPopupHostWindow(this, placed);
    h->charWidthPixels = window->charWidthPixels;
    h->charHeightPixels = window->charHeightPixels;
    h->charWidthPoints = window->charWidthPoints;
    h->charHeightPoints = window->charHeightPoints;
    h->darkTheme = window->darkTheme;
    popupHost = h;
    ownerWindow = window;
    if (!h->ShowBorderless(window, int(placed.x1), int(placed.y1), std::max(1, int(placed.Width())),
                           std::max(1, int(placed.Height())), activateOnOpen)) {
        // It ended itself while showing.
        if (popupHost == h)
            ClosePopup();
        return;
    }
}

void LViewPopupWindow::DropCapture()
{
    if (!capturing)
        return;
    captureChild = GetNullView()->handle;
    capturing = false;
    auto& shared = LCocoaMouseCaptureImpl::SharedMouseCapture();
    if (shared.GetCapture() == &adapter.mouseHandler)
        shared.ReleaseCapture();
}

void LViewPopupWindow::DisposeHost(LViewPopupHostWindow* h, LWindow* window)
{
    h->popup = nullptr;
    // A window being destroyed still processes its list after telling its
    // children.
    if (window && window->view) {
        window->deleteList.PushFront(new LDeferredWindowDelete(h));
        return;
    }
    // No window to hold it: deleted once the closing code has returned.
    platform::RunLoop::Post([h] { delete h; });
}

void LViewPopupWindow::ClosePopup()
{
    LViewPopupHostWindow* h = popupHost;
    if (!h)
        return;
    popupHost = nullptr;
    LWindow* window = ownerWindow;
    ownerWindow = nullptr;
    DropCapture();
    if (h->IsAlive())
        h->EndDialog(kCmdCancel);
    DisposeHost(h, window);
}

void LViewPopupWindow::Forget(LViewPopupHostWindow* dying)
{
    if (dying != popupHost)
        return;
    popupHost = nullptr;
    ownerWindow = nullptr;
    DropCapture();
}

void LViewPopupWindow::HostClosing(LViewPopupHostWindow* closing)
{
    // Closed from outside (its owner went, the window was closed): let go
    // of it as ClosePopup does; the host object dies later.
    if (closing != popupHost)
        return;
    popupHost = nullptr;
    LWindow* window = ownerWindow;
    ownerWindow = nullptr;
    DropCapture();
    DisposeHost(closing, window);
}

bool LViewPopupWindow::SetCapture(LHandle h)
{
    DropCapture();
    captureChild = h;
    capturing = true;
    adapter.SetCapture();
    return true;
}

bool LViewPopupWindow::ReleaseCapture()
{
    DropCapture();
    if (!popupHost)
        return true;
    captureChild = handle;
    capturing = true;
    adapter.SetCapture();
    return true;
}

uint32_t LViewPopupWindow::OnInput(LTypedValue& m)
{
    switch (m.code) {
    case kFocusLostByControl: {
        LView* v = table->Lookup(focusChild);
        if (focusChild && !IsSentinel(v)) {
            LTypedValue lost(kFocusLost, 0, 0);
            v->HandleEvent(lost);
        }
        ClosePopup();
        return kHandled;
    }
    case kLButtonDown: {
        int32_t x = 0, y = 0;
        if (m.GetPoint(&x, &y) && !(x >= bounds.x1 && x < bounds.x2 && y >= bounds.y1 && y < bounds.y2)) {
            ClosePopup();
            return kHandled;
        }
        break;
    }
    default:
        break;
    }
    return LViewWindow::OnInput(m);
}

void LViewPopupWindow::OnChildCommand(int32_t, uint64_t extra)
{
    // The scroll commands of a scrolling container stay inside.
    if (extra == 1 || extra == 2)
        return;
    LView* o = table->Lookup(owner);
    if (IsSentinel(o))
        return;
    LTypedValue done(kPopupDone, 0, 0);
    o->OnInput(done);
}

void LViewPopupWindow::OnResized()
{
    for (LView* child : children)
        if (child->id == 101) {
            float b[4] = {0, 0, bounds.Width(), bounds.Height()};
            LTypedValue m = LTypedValue::Record(kSetBounds, b, 16);
            child->HandleEvent(m);
        }
}
