/*
 * Builds a pane's views inside its parent's view, sizes and lays them out, and takes them down
 * again. Both creation paths attach first, then run the subclass's Create, and only then set
 * isOpen, because SetRect and RelayoutToViewSize hold layout back until it is set. SetRect calls
 * OnLayout, which calls SetSize when the content needs a different size; scrollState carries the
 * scroll view and the document size between them. These methods work in pixels and use the backing
 * scale to get to and from view points. DestroyWindow undoes the attachment.
 */
#include "toolkit/window/frames/embedded_window.h"

#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "toolkit/window/base/cocoa_window.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/top_level_window.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/base/window_manager.h"

#include <algorithm>

namespace {

// The standard light window background.
constexpr double kLightWindowGrey = 236 / 255.0;

LWindow* OwnerWindowOf(const platform::View* view)
{
    return view ? reinterpret_cast<LWindow*>(view->AssociatedValue(&kOwnerWindowKey)) : nullptr;
}

} // namespace

LEmbeddedWindow::LEmbeddedWindow()
{
    // scrollView is set whether or not the pane scrolls, so code holding a plain LWindow pointer
    // cannot tell a scrolling pane by it; Scrolls() decides that.
    scrollView = &scrollState;
}

// The subclass part is already gone here, so DestroyWindow called from this point cannot reach a
// subclass override. A subclass that needs its own teardown must have DestroyWindow called
// earlier.
LEmbeddedWindow::~LEmbeddedWindow()
{
    // A pane left attached must not stay bound to a dead object.
    if (view)
        DestroyWindow();
    // scrollState is destroyed before the base class's destructor runs, so the base pointer to it
    // is cleared first.
    scrollView = nullptr;
}

void LEmbeddedWindow::ShowHelp()
{
    PostCommandToOwner(view.get(), kCmdHelp);
}

// A scrolling pane that has no scroll view bound yet falls back to its content view, and an
// unattached pane gives null.
platform::View* LEmbeddedWindow::OuterView() const
{
    if (Scrolls() && scrollState.scrollView)
        return scrollState.scrollView.get();
    return view.get();
}

void LEmbeddedWindow::SetEnabled(bool enabled)
{
    if (platform::View* outer = OuterView())
        LControl::EnableView(outer, enabled);
}

// Works on a top-level window and on a pane alike. darkTheme serves as the guard: a window that is
// already light returns at once, which also ends the climb to the host window below.
void LWindow::ClearDarkTheme()
{
    if (!darkTheme)
        return;
    if (nsWindow && isTopLevel) {
        nsWindow->SetBackgroundColour(kLightWindowGrey, kLightWindowGrey, kLightWindowGrey);
        nsWindow->SetStyle(nsWindow->Style() & ~uint32_t(platform::kStyleTextured));
    }
    if (auto* content = dynamic_cast<LCocoaWindowContentView*>(view.get()))
        content->SetHasDarkBackground(false);
    darkTheme = false;
    if (darkTitleLabel) {
        // The light title bar shows the title itself.
        darkTitleLabel->SetHidden(true);
        // While dark, the title text sits in the label, so it is copied to the native window
        // before the label is emptied; the other order would lose it.
        if (auto* label = dynamic_cast<platform::TextLabel*>(darkTitleLabel.get())) {
            if (nsWindow)
                nsWindow->SetTitle(label->text);
            label->text.clear();
            platform::ControlChanged(label);
        }
        darkTitleLabel->SetNeedsDisplay();
    }
    if (view)
        EnableDarkThemeRecursive(view.get(), false);
    // The window holding the pane turns light as well.
    platform::Window* native = view ? view->GetWindow() : nullptr;
    if (LWindow* host = native ? GetBoundWindow(native->ContentView()) : nullptr; host && host != this)
        host->ClearDarkTheme();
}

// On return the view may exist without the pane being bound: if the parent's view has no native
// window, or its delegate is no LMacWindowManager, parent stays unset and SetRect does nothing.
// The scroll view is built first, since the content view takes its starting size from it.
void LEmbeddedWindow::AttachToParent(LWindow* parentWindow)
{
    if (!parentWindow || !parentWindow->view)
        return;
    platform::View* parentView = parentWindow->view.get();
    darkTheme = parentWindow->darkTheme;
    bool dark = parentWindow->darkTheme && darkTheme;

    platform::Ref<LCocoaWindowContentView> content;
    platform::Ref<LCustomCocoaScrollView> scroller;
    if (Scrolls()) {
        scroller = platform::MakeRef<LCustomCocoaScrollView>(platform::Rect{}, -1);
        scroller->SetHasScrollers(horizontalScrolling, verticalScrolling);
        platform::Size size = scroller->ContentSize();
        content = platform::MakeRef<LCocoaWindowContentView>(platform::Rect{0, 0, size.width, size.height}, this);
        content->SetIsParentEmbeddedWindow(true);
        scroller->SetSubView(content.get());
        parentView->AddSubview(scroller.get());
    } else {
        content = platform::MakeRef<LCocoaWindowContentView>(platform::Rect{}, this);
        content->SetIsParentEmbeddedWindow(true);
        parentView->AddSubview(content.get());
    }
    view = content;
    if (dark) {
        if (scroller)
            scroller->EnableDarkTheme(true);
        content->SetHasDarkBackground(true);
    } else {
        // ClearDarkTheme returns early on a light window, and darkTheme was just copied from a
        // light parent. Setting it forces the walk, which resets it to false.
        darkTheme = true; // so the walk below runs
        ClearDarkTheme();
    }

    if (Scrolls()) {
        auto* enclosing = scroller.get();
        // scrollState is bound only when the views really ended up nested as intended and it holds
        // no earlier pair, so an existing binding is not overwritten.
        if (enclosing->Superview() == parentView && enclosing->DocumentView() == content.get() &&
            !scrollState.scrollView && !scrollState.documentView) {
            scrollState.owner = parentWindow;
            scrollState.scrollView = scroller;
            scrollState.documentView = content;
            scroller->SetScrollState(&scrollState);
        }
    }

    bool isOpaque = opaque;
    // An opaque pane over a see-through parent, or over a background painted by the parent, would
    // hide what should show through. The result is stored back in opaque, so the request made
    // before attaching is not kept.
    if (!parentWindow->isTopLevel && parentWindow->scrollView && !parentView->IsOpaque())
        isOpaque = false;
    if (parentView->HasAssociation(&kBackgroundPainterKey))
        isOpaque = false;
    opaque = isOpaque;
    content->SetOpaque(opaque);

    nsWindow = parentView->GetWindow();
    if (!nsWindow)
        return;
    auto* manager = dynamic_cast<LMacWindowManager*>(nsWindow->Delegate());
    if (!manager)
        return;
    windowManager = manager;
    manager->AddEmbeddedWindow(this);
    BindWindow(content.get(), this);
    SetOwner(parentWindow);
    parent = parentWindow;
    if (!nsWindow->Title().empty())
        title = nsWindow->Title();
    charWidthPixels = manager->CharWidthPixels();
    charHeightPixels = manager->CharHeightPixels();
    charWidthPoints = manager->CharWidthPoints();
    charHeightPoints = manager->CharHeightPoints();
    PostCommand(kCmdWindowReady, this);
}

// Takes the larger of the layout's need and the record's size on each axis. With a layout height
// of 150, a button area of 40 and a record height of 100 points at scale 2, h is max(190, 200) =
// 200 pixels.
bool LEmbeddedWindow::Create(LWindow* parentWindow, const LDialogGenData& record)
{
    if (!parentWindow || !parentWindow->view)
        return false;
    fromDialogRecord = true;
    AttachToParent(parentWindow);
    if (!view)
        return false;
    if (record.build)
        record.build(this, 0, 0, false);
    int w = 0, h = 0;
    if (rootTable.FirstRow()) {
        // The order matters: measuring gives the width, fitting to that width comes next, and only
        // then is the minimum height read.
        rootTable.Measure(2.0);
        w = rootTable.minWidth;
        rootTable.FitToWidth(w);
        h = rootTable.minHeight;
    }
    double s = GetBackingScaleFactor(view.get());
    h = std::max(h + GetButtonAreaHeight(), int(record.height * s));
    w = std::max(w, int(record.width * s));
    if (Scrolls())
        SetSize(w, h);
    // isOpen is still false, so this call only places the view, giving the subclass's Create a
    // sized pane to build in. The same call after isOpen is set runs the layout.
    SetRect(0, 0, w, h);
    Create();
    isOpen = true;
    SetRect(0, 0, w, h);
    UpdateControls();
    return true;
}

void LEmbeddedWindow::CreateAtPlaceholder(LWindow* parentWindow, int32_t id)
{
    if (!parentWindow || !parentWindow->view)
        return;
    placeholderId = id;
    if (!parentWindow->darkTheme)
        ClearDarkTheme();
    platform::View* placeholder = LControl::Find(parentWindow->view.get(), id);
    int x = 0, y = 0, w = 0, h = 0;
    if (placeholder) {
        // The rectangle is looked up by id in the parent, so it must be read before the
        // placeholder is removed.
        GetControlRect(parentWindow, id, &x, &y, &w, &h);
        placeholder->RemoveFromSuperview();
    }
    AttachToParent(parentWindow);
    Create();
    isOpen = true;
    UpdateControls();
    // Without a placeholder, or with one of zero width, the pane is not placed here and the caller
    // has to give it a rectangle.
    if (placeholder && w != 0)
        SetRect(x, y, w, h);
}

void LEmbeddedWindow::GetContentSize(int* width, int* height) const
{
    if (Scrolls()) {
        *width = scrollState.contentWidth;
        *height = scrollState.contentHeight;
        return;
    }
    GetSize(width, height);
}

void LEmbeddedWindow::SetSize(int width, int height)
{
    // With an owner of 800 x 600, SetSize(0, 200) becomes 800 x 200. Without an owner a zero stays
    // zero.
    if (LWindow* owner = OwnerWindowOf(view.get()); owner && (width == 0 || height == 0)) {
        int ow, oh;
        owner->GetSize(&ow, &oh);
        if (width == 0)
            width = ow;
        if (height == 0)
            height = oh;
    }
    if (Scrolls()) {
        scrollState.SetContentSize(width, height);
        return;
    }
    if (!view)
        return;
    double s = GetBackingScaleFactor(view.get());
    view->SetFrameSize({width / s, height / s});
    view->SetNeedsDisplay();
}

void LEmbeddedWindow::SetRect(int x, int y, int width, int height)
{
    if (!parent || !view)
        return;
    // The inner size is what remains for layout beside visible scrollers: a 400 pixel wide pane
    // with a 30 pixel vertical scroller lays out at 370.
    int innerW = width, innerH = height;
    int scroller = GetScrollerWidthPixels(view.get());
    bool vShown = false, hShown = false;
    if (!Scrolls()) {
        parent->PlaceSubview(view.get(), x, y, width, height);
    } else {
        scrollState.SetRect(x, y, width, height);
        vShown = verticalScrolling && scrollState.HasVisibleVerticalScroller();
        hShown = horizontalScrolling && scrollState.HasVisibleHorizontalScroller();
        if (vShown)
            innerW -= scroller;
        if (hShown)
            innerH -= scroller;
    }
    if (!isOpen)
        return;
    OnLayout(0, 0, innerW, innerH);
    if (Scrolls()) {
        // The layout may have made a scroller appear or go.
        bool vNow = verticalScrolling && scrollState.HasVisibleVerticalScroller();
        bool hNow = horizontalScrolling && scrollState.HasVisibleHorizontalScroller();
        // Corrects by the difference only: a scroller that appeared takes its width off, one that
        // went gives it back. The second layout runs just once, and only if something changed.
        if (vNow != vShown)
            innerW += vNow ? -scroller : scroller;
        if (hNow != hShown)
            innerH += hNow ? -scroller : scroller;
        if (vNow != vShown || hNow != hShown)
            OnLayout(0, 0, innerW, innerH);
    }
    // Controls moved out of sight are redrawn where they land.
    if (view) {
        platform::Rect bounds = view->Bounds();
        for (const auto& sub : view->Subviews()) {
            platform::Rect f = sub->Frame();
            if (f.Intersection(bounds).IsEmpty())
                RedisplayViewTree(sub.get());
        }
    }
}

void LEmbeddedWindow::OnLayout(int x, int y, int width, int height)
{
    if (!rootTable.FirstRow())
        return;
    int vw = 0, vh = 0;
    if (scrollState.scrollView && scrollState.documentView) {
        int fx = 0, fy = 0;
        scrollState.GetFrame(&fx, &fy, &vw, &vh);
    } else {
        GetSize(&vw, &vh);
    }
    rootTable.Layout(this, x, y, width, height);
    // vw - width adds back room the caller already took off for a scroller. Take a 400 x 300 view
    // laid out in full, minimum 200 x 500, scroller 15: neededH 500 exceeds 300, so aw becomes
    // 385, the table is laid out again at 385 x 300, and the document ends up 385 x 500.
    int neededW = vw - width + rootTable.minWidth;
    int neededH = vh - height + rootTable.minHeight;
    int aw = vw, ah = vh;
    int scroller = view ? GetScrollerWidthPixels(view.get()) : int(platform::ScrollView::kScrollerWidth);
    if (neededH > vh)
        aw = vw - scroller;
    if (neededW > vw)
        ah = vh - scroller;
    if (neededH > vh || neededW > vw)
        rootTable.Layout(this, x, y, aw, ah);
    int docW = std::max(neededW, aw), docH = std::max(neededH, ah);
    int cw, ch;
    GetContentSize(&cw, &ch);
    // Resizing only on a real difference avoids needless work when the layout settles at the same
    // size.
    if (docW != cw || docH != ch)
        SetSize(docW, docH);
}

void LEmbeddedWindow::RelayoutToViewSize()
{
    if (!parent || !isOpen || !view)
        return;
    int width, height;
    if (Scrolls()) {
        width = scrollState.owner && scrollState.scrollView
                    ? int(scrollState.scrollView->ContentSize().width *
                          GetBackingScaleFactor(scrollState.owner->view.get()))
                    : 0;
        height = scrollState.GetContentHeight();
    } else {
        double s = GetBackingScaleFactor(parent->view.get());
        platform::Rect b = view->Bounds();
        // Points are cut to whole numbers before scaling, so 200.5 points at scale 2 give 400
        // pixels, not 401.
        width = int(int(b.width) * s);
        height = int(int(b.height) * s);
    }
    if (width > 0 || height > 0)
        OnLayout(0, 0, width, height);
}

void LEmbeddedWindow::DestroyWindow()
{
    // This reference keeps the content view alive through the teardown, including the final
    // unbinding, after it has left its superview.
    platform::Ref<platform::View> v = view;
    closing = true;
    isOpen = false;
    if (v) {
        // OnDestroy and the notification come while the view is still in its parent and bound to
        // the pane, so handlers can still find their way from one to the other.
        OnDestroy();
        platform::NotificationCenter::Default().Post({kLMacWindowDestroyNotification, v.get(), 0});
        DetachPaintControlsInView(v.get());
        v->RemoveFromSuperview();
    }
    DeleteAllItems(deleteList);
    if (auto* manager = dynamic_cast<LMacWindowManager*>(windowManager.get()))
        manager->RemoveEmbeddedWindow(this);
    SetOwner(nullptr);
    parent = nullptr;
    if (Scrolls()) {
        if (scrollState.scrollView)
            scrollState.scrollView->RemoveFromSuperview();
        scrollState.Unbind();
    }
    // Unbinds only if the view still belongs to this pane; a binding that has since gone to
    // another window is left alone.
    if (v && GetBoundWindow(v.get()) == this)
        BindWindow(v.get(), nullptr);
    view = platform::Ref<platform::View>();
    closing = false;
    windowManager = platform::Ref<LWindowManagerBase>();
    nsWindow = platform::Ref<platform::Window>();
}

// The command is dropped silently when the view has no owner view or that view has no bound
// window.
void PostCommandToOwner(platform::View* view, int32_t command)
{
    platform::View* ownerView = GetOwnerView(view);
    LWindow* owner = ownerView ? GetBoundWindow(ownerView) : nullptr;
    if (owner)
        PostCommand(command, owner);
}
