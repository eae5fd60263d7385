/*
 * Creates, sizes, shows, hides and closes top-level windows, with helpers for tool tips, redrawing
 * and background painters. Callers give sizes in pixels, which are divided by the backing scale
 * because native frames use points. Creation binds the native window, its content view and its
 * manager to the LWindow, and the later operations reach them through it. Values associated with
 * native objects carry state between calls, such as the parent of a hidden window, and full-screen
 * transitions hand pending work to the manager.
 */
#include "toolkit/window/base/top_level_window.h"

#include "core/formats/rounding.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/screen.h"
#include "toolkit/window/base/cocoa_window.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/base/window_manager.h"
#include "toolkit/window/paint/background_painter.h"

#include <cmath>
#include <vector>

namespace {

// Only the address matters, as the association key marking a view that has been seen on screen.
const char kVisibleOnceKey = 0;
TerminateRequestHandler gTerminate = nullptr;

} // namespace

void SetTerminateRequestHandler(TerminateRequestHandler handler)
{
    gTerminate = handler;
}

bool LWindow::CreateTopLevelWindow(LWindow* window, int width, int height, uint32_t style, bool panel,
                                   platform::View* ownerView)
{
    if (!window)
        return false;
    // The owner's screen comes first, then the main one; with neither, the rectangle stays at its
    // default.
    const platform::Screen* screen = nullptr;
    if (ownerView && ownerView->GetWindow())
        screen = ownerView->GetWindow()->GetScreen();
    if (!screen)
        screen = platform::Screen::Main();
    platform::Rect rect;
    if (screen) {
        double s = screen->BackingScale() > 0 ? screen->BackingScale() : 1.0;
        // A zero size becomes one pixel. At scale 2, a width of 800 pixels is 400 points, which in
        // an area 1440 points wide starting at 0 puts the left edge at 520.
        double w = (width ? width : 1) / s, h = (height ? height : 1) / s;
        platform::Rect area = screen->VisibleFrame();
        rect = screen->BackingAlignedRect(
            {area.x + (area.width - w) / 2, area.y + (area.height - h) / 2, w, h}, platform::Align::Nearest);
    }
    // Must precede construction, since the native window receives its style there.
    if (window->darkTheme)
        style |= platform::kStyleTextured;

    window->isPanel = panel;
    platform::Ref<platform::Window> native;
    if (panel)
        native = platform::MakeRef<LCocoaPanelImpl>(rect, style);
    else
        native = platform::MakeRef<LCocoaWindowImpl>(rect, style);
    native->SetEnabled(true);

    auto content = platform::MakeRef<LCocoaWindowContentView>(platform::Rect{0, 0, rect.width, rect.height}, window);
    native->SetContentView(content.get());
    auto manager = platform::MakeRef<LMacWindowManager>(native.get(), window);
    window->BindTopLevel(native.get(), manager.get(), panel);
    manager->UpdateCharacterSize();
    if (ownerView)
        LAssociatedData::SetDataDirect(ownerView, content.get(), &kOwnerViewKey);

    if (window->darkTheme) {
        native->SetBackgroundColour(kDarkThemeRed / 255.0, kDarkThemeGreen / 255.0, kDarkThemeBlue / 255.0);
        content->SetHasDarkBackground(true);
        if (style & platform::kStyleTitled)
            ApplyDarkTitleBar(window);
    }
    return true;
}

void LWindow::ApplyDarkTitleBar(LWindow* window)
{
    // The title bar belongs to the desktop's window manager: the dark theme
    // reaches it through the content view; the title stays the native one.
    if (!window || !window->nsWindow)
        return;
    window->nsWindow->SetTitle(window->title);
}

uint32_t LWindow::GetTitleBarHeight(platform::View* view)
{
    LWindow* window = view ? GetBoundWindow(view) : nullptr;
    if (!window || !window->isTopLevel || !window->nsWindow)
        return 0;
    platform::Window* native = window->nsWindow.get();
    double s = GetBackingScaleFactor(view);
    // The titled frame's title bar, also while full screen hides it.
    platform::Rect frame = native->Frame();
    double title = (native->Style() & platform::kStyleTitled) ? native->TitleBarHeight() : 0;
    // Subtracts two rounded edges instead of rounding the height, so the result matches the pixel
    // rows between them. At scale 1.5, a height of 100 and a title of 27 give 150 - 110 = 40,
    // where rounding 40.5 would give 41.
    return uint32_t(RoundHalfAwayFromZero(s * frame.height) -
                    RoundHalfAwayFromZero(s * (frame.height - title)));
}

void LWindow::SetClientSize(LWindow* window, int width, int height, bool animate)
{
    (void)animate; // nothing animates on this backend
    if (!window || !window->nsWindow || !window->view)
        return;
    platform::Window* native = window->nsWindow.get();
    LMacWindowManager* manager = GetWindowManager(window);
    if (native->IsInFullScreen())
        native->ToggleFullScreen();
    double s = GetBackingScaleFactor(window->view.get());
    int b = int(GetTitleBarHeight(window->view.get()));
    platform::Rect f = native->Frame();
    // The top-left corner stays, rounded to whole pixels.
    double left = RoundHalfAwayFromZero(f.x * s) / s, top = RoundHalfAwayFromZero(f.MaxY() * s) / s;
    double w = (width ? width : 1) / s, h = (b + (height ? height : 1)) / s;
    // Screen y grows upwards, so keeping the top edge means moving the origin down by the new
    // height. At scale 2, a 56 pixel title bar and 600 client pixels make 328 points.
    platform::Rect frame{left, top - h, w, h};
    if (manager && manager->IsWindowTogglingFullScreen()) {
        // During a transition the frame is left with the manager, and nothing is applied here.
        manager->SetWindowFrameOnExitingFullScreen(frame);
        return;
    }
    native->SetFrame(frame, true);
    native->SetFrameOrigin({frame.x, frame.y});
}

void LWindow::Show(LWindow* window, bool show)
{
    if (!window || !window->view)
        return;
    if (!window->isTopLevel) {
        platform::View* target = window->view.get();
        bool wasHidden = target->IsHidden();
        target->SetHidden(!show);
        // Only a pane that was really hidden gets its whole tree refreshed; one already visible is
        // just marked for display.
        if (show && wasHidden) {
            RefreshToolTips(target);
            RedisplayViewTree(target);
        }
        if (show)
            target->SetNeedsDisplay();
        return;
    }
    platform::Window* native = window->nsWindow.get();
    if (!native)
        return;
    if (show) {
        if (auto* parent = dynamic_cast<platform::Window*>(native->AssociatedObject(&kRememberedParentKey))) {
            // Keeps the parent alive across the removal, in case the association held the last
            // reference.
            platform::Ref<platform::Window> keep(parent);
            native->RemoveAssociation(&kRememberedParentKey);
            parent->AddChildWindow(native);
        }
        native->MakeKeyAndOrderFront();
        return;
    }
    LMacWindowManager* manager = GetWindowManager(window);
    // A window in or entering full screen is not ordered out here. It is told to leave, unless a
    // transition is already running, and the manager is asked to hide it afterwards.
    if (native->IsInFullScreen() || (manager && manager->IsWindowTogglingFullScreen())) {
        if (native->IsInFullScreen() && !native->IsInFullScreenTransition())
            native->ToggleFullScreen();
        if (manager)
            manager->HideWindowOnExitingFullScreen();
        return;
    }
    // Drops any older remembered parent, so a window hidden without a parent isn't attached to a
    // former one when shown again.
    native->RemoveAssociation(&kRememberedParentKey);
    platform::Window* parent = native->Parent();
    if (parent)
        parent->RemoveChildWindow(native);
    native->OrderOut();
    if (parent)
        native->SetAssociatedObject(&kRememberedParentKey, parent);
}

// Returns null both when no modal window runs and when the given window is itself the modal one.
platform::View* GetOtherModalView(const LWindow* window)
{
    platform::Window* modal = platform::Application::Shared().ModalWindow();
    if (!modal || !modal->ContentView())
        return nullptr;
    if (window && window->view.get() == modal->ContentView())
        return nullptr;
    return modal->ContentView();
}

bool IsWindowVisibleOnScreen(platform::View* view)
{
    if (!view)
        return false;
    LWindow* window = GetBoundWindow(view);
    if (window && window->nsWindow && window->nsWindow->IsMiniaturized())
        return false;
    platform::Window* native = view->GetWindow();
    if (native && native->ContentView() == view) {
        bool visible = native->IsVisible() && native->IsOcclusionVisible();
        bool seenBefore = view->HasAssociation(&kVisibleOnceKey);
        if (visible && !seenBefore)
            view->SetAssociatedValue(&kVisibleOnceKey, 1);
        // A content view counts as visible until it has once been found visible; from then on the
        // actual state decides. The query itself sets that mark, so earlier calls affect later
        // answers.
        return !seenBefore || visible;
    }
    return window && window->IsShown();
}

bool LWindow::TryClose(LWindow* window)
{
    // Another window's modal session blocks closing, and so does the window's own refusal.
    if (!window || GetOtherModalView(window) || !window->CanClose())
        return false;
    if (window->view && IsWindowVisibleOnScreen(window->view.get())) {
        platform::Window* native = window->nsWindow.get();
        // A window not yet seen on screen passes the check above while still not visible, so it is
        // shown before it closes.
        if (native && (native->IsMiniaturized() || !native->IsVisible()))
            Show(window, true);
        window->Close();
        return true;
    }
    window->Close();
    // Closing a window that isn't visible also requests termination. Posting it lets this call
    // return first, and the handler is tested again because it may be cleared meanwhile.
    if (gTerminate)
        platform::RunLoop::Post([] {
            if (gTerminate)
                gTerminate();
        });
    return true;
}

void RefreshToolTips(platform::View* view)
{
    if (!view)
        return;
    if (!view->ToolTip().empty()) {
        // The text is copied before it is cleared; setting it anew makes the view register its tip
        // again.
        std::string tip = view->ToolTip();
        view->SetToolTip("");
        view->SetToolTip(tip);
    }
    // The local list holds a reference to each subview while the recursion runs.
    std::vector<platform::Ref<platform::View>> subs = view->Subviews();
    for (auto& sub : subs)
        RefreshToolTips(sub.get());
}

void RedisplayViewTree(platform::View* view)
{
    if (!view)
        return;
    view->SetNeedsDisplay();
    std::vector<platform::Ref<platform::View>> subs = view->Subviews();
    for (auto& sub : subs)
        RedisplayViewTree(sub.get());
}

void AttachBackgroundPainter(LBackgroundPainter* painter, LWindow* window)
{
    if (!window || !window->view)
        return;
    if (painter) {
        painter->window = window;
        // The view stores just the address, so the painter must stay alive until another replaces
        // it or a null painter removes the association.
        window->view->SetAssociatedValue(&kBackgroundPainterKey, reinterpret_cast<uint64_t>(painter));
        painter->rerender = true;
        window->view->SetNeedsDisplay();
    } else {
        window->view->RemoveAssociation(&kBackgroundPainterKey);
    }
}
