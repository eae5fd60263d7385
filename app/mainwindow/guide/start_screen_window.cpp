/*
 * Runs the start screen's page inside a pane: Create attaches the page, copies the opener's record
 * into it and builds it, and later size changes pass through OnLayout to the page. The pane needs
 * its view, and the record its theme, flags and featured items, before Create runs. Create and
 * OnLayout share the layingOut flag, which OnCommand reads to hold back the page's notices from
 * the owner during a layout. Closing only hides the pane and tells the owner; the teardown on
 * destruction saves the check box and detaches the page, once.
 */
#include "app/mainwindow/guide/start_screen_window.h"

#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "platform/ui/view.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/paint/widgets/image_text_button.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/window.h"

using namespace viewmsg;

KRStartScreenWindow::KRStartScreenWindow(LWindow* owner) : ownerWindow(owner)
{
    // The owner is looked up at each post, so a command raised while it has no view is dropped.
    // The pointer is borrowed and must outlive this pane.
    content.sink.postCommand = [this](int32_t command) {
        if (ownerWindow && ownerWindow->view)
            PostCommandToView(ownerWindow->view.get(), command);
    };
    content.sink.postMessage = [this](int32_t message) {
        if (ownerWindow && ownerWindow->view)
            PostCommandToViewWindow(ownerWindow->view.get(), message, 0, 0);
    };
}

// The base destructor would be too late for this: by then virtual calls no longer reach this
// class's OnDestroy.
KRStartScreenWindow::~KRStartScreenWindow()
{
    // Before the members go: the page writes its setting on the way out.
    if (view)
        DestroyWindow();
}

void KRStartScreenWindow::Create()
{
    layingOut = true;
    // 1.
    AddPaintControlHost(this, kStartScreenControlId);
    content.AttachToHost(this, kStartScreenControlId);
    if (content.adapter.view && view && view->GetWindow())
        view->GetWindow()->MakeFirstResponder(content.adapter.view.get());

    // 2.
    content.OnCreate();
    int width = 0, height = 0;
    GetSize(&width, &height);
    if (content.adapter.view)
        PlaceSubview(content.adapter.view.get(), 0, 0, width, height);
    content.sizes = ComputeStartScreenSizes([this](float u) { return content.UnitsToPixelsX(u); },
                                            [this](float u) { return content.UnitsToPixelsY(u); }, width, height);
    content.headerColour = LRGBColor::FromBytes(43, 87, 154);
    content.sizes.logoImageId = 2041;
    content.productName = productName;

    // 3, 4.
    content.featured.clear();
    // The list holds the main window's order backwards.
    for (auto it = featured.rbegin(); it != featured.rend(); ++it) {
        const KRFeaturedItem& item = *it;
        if (content.featured.size() == 3)
            break;
        KRStartScreenView::FeaturedCopy copy;
        copy.command = item.command;
        copy.title = item.title ? item.title : "";
        copy.description = item.description ? item.description : "";
        copy.relevance = item.score;
        copy.image = item.image;
        copy.hoverImage = item.hoverImage;
        content.featured.push_back(copy);
    }
    FillStartScreenItems(content, theme, flags);

    // 5.
    float b[4] = {0, 0, float(width), float(height)};
    LTypedValue bounds = LTypedValue::Record(kSetBounds, b, 16);
    // Naming the class makes this a direct call to the scrolling container's handler, past any
    // override in the page's own class. The bounds are set before Build lays the page out.
    content.LViewContainerScrollable::HandleEvent(bounds);
    content.Build(width);
    content.Resize(&content, 0, 0, width, height);
    layingOut = false;
}

void KRStartScreenWindow::OnLayout(int, int, int width, int height)
{
    // Only the call that raised the flag lowers it: an OnLayout that runs inside Create leaves it
    // set until Create is done.
    const bool outer = !layingOut;
    layingOut = true;
    if (content.adapter.view)
        PlaceSubview(content.adapter.view.get(), 0, 0, width, height);
    float b[4] = {0, 0, float(width), float(height)};
    LTypedValue bounds = LTypedValue::Record(kSetBounds, b, 16);
    content.LViewContainerScrollable::HandleEvent(bounds);
    content.Resize(&content, 0, 0, width, height);
    content.Invalidate();
    if (outer)
        layingOut = false;
}

void KRStartScreenWindow::OnSize(int width, int height)
{
    OnLayout(0, 0, width, height);
}

// The page's own id goes to the owner, unless a layout is running, and then to the base class as
// well; 97 goes to the owner alone, and other ids to the base class alone.
void KRStartScreenWindow::OnCommand(int id, int extra)
{
    if (id == kStartScreenControlId) {
        // Not from inside the pane's own layout: the main window's command
        // refresh run in the middle of a resize undid the new frame.
        if (ownerWindow && ownerWindow->view && !layingOut)
            SendCommandToView(ownerWindow->view.get(), id);
        LMDIWindow::OnCommand(id, extra);
        return;
    }
    if (id == 97) {
        if (ownerWindow && ownerWindow->view)
            SendCommandToView(ownerWindow->view.get(), id);
        return;
    }
    LMDIWindow::OnCommand(id, extra);
}

void KRStartScreenWindow::TearDownContent()
{
    if (tornDown)
        return;
    // Set before the work starts, so a nested call returns at once and the setting is written a
    // single time.
    tornDown = true;
    // 1, 2. A missing box counts as not ticked.
    uint8_t ticked = 0;
    if (LView* box = content.Child(2011)) {
        LTypedValue q(kGetChecked, uint64_t(reinterpret_cast<uintptr_t>(&ticked)), 1);
        box->HandleEvent(q);
    }
    // The value is the reverse of the box: ticked writes "0", which ShowStartScreen takes as off.
    // The box is read before OnDestroy and DetachFromHost take the page down.
    WriteSettingString(kSettingsCurrentUser, "Settings", "ShowStartScreen", ticked ? "0" : "1");
    if (ticked)
        IncrementUsageCounter("SSOff");
    // 3.
    content.KillAllTimers();
    content.OnDestroy();
    content.DetachFromHost();
}

void KRStartScreenWindow::OnDestroy()
{
    TearDownContent();
    LMDIWindow::OnDestroy();
}

// The pane is not destroyed here, so the check box is not saved yet; that waits for
// TearDownContent.
bool KRStartScreenWindow::CloseStartScreen()
{
    if (closeRequested)
        return false;
    closeRequested = true;
    // No frame of its own: the pane's view is hidden directly.
    if (view)
        view->SetHidden(true);
    if (ownerWindow && ownerWindow->view)
        PostCommandToViewWindow(ownerWindow->view.get(), 500, 0, 0);
    return true;
}

// Hiding does not count: after CloseStartScreen this stays true until the view leaves its
// superview or the content is torn down.
bool KRStartScreenWindow::IsViewShown() const
{
    return view && view->Superview() && !tornDown;
}

void KRStartScreenWindow::Detach()
{
    if (view)
        DestroyWindow();
}

void KRStartScreenWindow::SetControlValue(int32_t id, int32_t value)
{
    if (LView* v = content.Child(id)) {
        LTypedValue m(kSetChecked, value ? 1 : 0, 0);
        v->HandleEvent(m);
    }
}

platform::Rect KRStartScreenWindow::ControlFrame(int32_t id) const
{
    if (LView* v = content.Child(id))
        return {v->bounds.x1, v->bounds.y1, v->bounds.Width(), v->bounds.Height()};
    return {};
}

void KRStartScreenWindow::Relayout(const platform::Rect&)
{
    // Laid out again to the pane's own size: the box may have changed the page.
    if (!view || tornDown)
        return;
    int width = 0, height = 0;
    GetSize(&width, &height);
    OnLayout(0, 0, width, height);
}

void KRStartScreenWindow::Place(int x, int y, int width, int height)
{
    if (!view)
        return;
    SetRect(x, y, width, height);
}
