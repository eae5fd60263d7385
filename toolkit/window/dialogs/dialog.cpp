/*
 * Builds dialogs from a record or from a default size, places them and runs them modally.
 * RunDialog creates the window through CreateFromGenData and hands it to DoModal; RunModalLoop
 * then sets the owner, lets PrepareAndShow create the content, place and show the window, and
 * blocks until the modal run ends. The window is destroyed before the result is returned, and only
 * kCmdOK counts as true. Creation may fill the layout table early or in the build function, so the
 * size is worked out twice. Client sizes are in pixels, while native frames and screen areas are
 * in points.
 */
#include "toolkit/window/dialogs/dialog.h"

#include "core/settings/unattended_run.h"

#include "platform/graphics/text_layout.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/screen.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/top_level_window.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/base/window_manager.h"
#include "toolkit/window/dialogs/modal_loop.h"
#include "toolkit/window/frames/embedded_window.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kDialogStyle = platform::kStyleTitled | platform::kStyleClosable;

// The backing scale of the window's screen, else the main screen's; never below 1.
double CreationScale(const LWindow* window)
{
    if (window->view && window->view->GetWindow() && window->view->GetWindow()->GetScreen())
        return std::max(1.0, window->view->GetWindow()->BackingScale());
    const platform::Screen* main = platform::Screen::Main();
    return main ? std::max(1.0, main->BackingScale()) : 1.0;
}

// The rectangle kept inside the area: below the start becomes the start,
// otherwise limited to the end.
double KeepInside(double origin, double size, double start, double extent)
{
    if (origin < start)
        return start;
    // With an area from 0 to 1440 and a size of 500, an origin of 1150 is pulled back to 940, and
    // one of -50 becomes 0 above.
    return std::min(origin, start + extent - size);
}

} // namespace

void SetDialogGenData(LDialogGenData* record, int32_t width, int32_t height, const char* title, bool closable,
                      LDialogBuildFunction build)
{
    if (!record)
        return;
    record->width = width;
    record->height = height;
    // At most 259 bytes are kept, followed by the terminator. If the byte at index 259 continues a
    // character that began at 257, the cut moves back to 257 and the whole character is dropped. A
    // null title gives an empty one.
    size_t n = title ? strnlen(title, 259) : 0;
    // Never leave half a UTF-8 character at the cut.
    if (title && n == 259 && title[n] != 0)
        while (n > 0 && (uint8_t(title[n]) & 0xC0) == 0x80)
            --n;
    if (n)
        memcpy(record->title, title, n);
    record->title[n] = 0;
    record->closable = closable;
    record->build = build;
}

void LLayoutWindow::OnLayout(int x, int y, int width, int height)
{
    if (rootTable.FirstRow())
        rootTable.Layout(this, x, y, width, height);
}

bool LLayoutWindow::CreateFromGenData(const LDialogGenData& record)
{
    fromDialogRecord = true;
    // A dialog that already exists is only centred and shown again: the record's size, title and
    // build function are not applied to it.
    if (IsAlive()) {
        CenterOnOwner();
        Show(this, true);
        return true;
    }
    // The minimum height is read only after the rows have been fitted to the minimum width,
    // because fitting can change it. A table without rows needs nothing.
    auto layoutMinimum = [this](int* w, int* h) {
        *w = *h = 0;
        if (!rootTable.FirstRow())
            return;
        rootTable.Measure(2.0);
        rootTable.FitToWidth(rootTable.minWidth);
        *w = rootTable.minWidth;
        *h = rootTable.minHeight;
    };
    int minW, minH;
    layoutMinimum(&minW, &minH);
    double s = CreationScale(this);
    // Record sizes are scaled to pixels and act as a lower bound: a width of 300 at scale 2 asks
    // for 600 pixels, and a layout needing 640 wins. The record's height includes the button area,
    // whereas the layout's minimum has it added.
    int width = std::max(minW, int(s * record.width));
    int height = std::max(GetButtonAreaHeight() + minH, int(s * record.height));
    if (!CreateTopLevelWindow(this, width, height, kDialogStyle, createAsPanel, nullptr))
        return false;
    // The window is created closable, so the flag has to be taken away again for records that do
    // not want it; the other style bits stay.
    uint32_t style = nsWindow->Style();
    nsWindow->SetStyle(record.closable ? style | platform::kStyleClosable
                                       : style & ~uint32_t(platform::kStyleClosable));
    if (record.build)
        record.build(this, 0, 0, true);
    // This comes after the build function so that the controls it added receive the dark flag too.
    ApplyDarkTheme(this);
    SetTitle(record.title);

    // The build function usually fills the root table only now: the window
    // grows to what the layout needs, and the layout gets the area above the
    // button row.
    int needW, needH;
    layoutMinimum(&needW, &needH);
    GetSize(&width, &height);
    if (needW > width || GetButtonAreaHeight() + needH > height) {
        width = std::max(width, needW);
        height = std::max(height, GetButtonAreaHeight() + needH);
        SetClientSize(this, width, height, false);
        // The size is read back so that the layout below uses what the window really got, not what
        // was asked for.
        GetSize(&width, &height);
    }
    OnLayout(0, 0, width, height - GetButtonAreaHeight());
    LayoutDialogButtons(this, width, height);
    return true;
}

bool LLayoutWindow::RunDialog(platform::View* ownerView, const LDialogGenData& record)
{
    if (!CreateFromGenData(record))
        return false;
    return DoModal(ownerView ? GetBoundWindow(ownerView) : nullptr, kPositionOnScreen);
}

bool LLayoutWindow::RunModal(platform::View* ownerView)
{
    double s = view ? GetBackingScaleFactor(view.get()) : CreationScale(this);
    // Without a record there is no requested size, so the window starts as a square of 400 points,
    // 800 pixels at scale 2.
    int size = int(400 * s);
    if (!CreateTopLevelWindow(this, size, size, kDialogStyle, createAsPanel, nullptr))
        return false;
    return DoModal(ownerView ? GetBoundWindow(ownerView) : nullptr, kPositionOnScreen);
}

bool LLayoutWindow::DoModal(LWindow* owner, int position)
{
    bool result = RunModalLoop(owner, position);
    // The rows go whatever the outcome, even when the dialog was never shown, so the table must be
    // filled again before another run.
    rootTable.DeleteRows();
    return result;
}

bool LLayoutWindow::RunModalLoop(LWindow* owner, int position)
{
    if (!nsWindow || !view)
        return false;
    if (IsUnattendedRun() && !runsByItself) {
        // Nobody could answer it: it is not shown and counts as cancelled.
        ReportUnattendedNotice(CurrentUnattendedSubject(),
                               "the window \"" + nsWindow->Title() + "\" needs a person; not shown, cancelled");
        DestroyWindow();
        return false;
    }
    SetOwner(owner);
    nsWindow->SetLevel(platform::kLevelModalPanel);
    PrepareAndShow(position, true);
    platform::Ref<platform::Window> ownerNative;
    // The owner is brought up before the dialog is attached to it as a child. The reference keeps
    // the native owner alive through the modal run, so the link can still be undone afterwards.
    if (owner && owner->IsAlive() && owner->nsWindow && nsWindow) {
        if (!owner->IsActive() || !owner->IsShown())
            Show(owner, true);
        ownerNative = owner->nsWindow;
        ownerNative->AddChildWindow(nsWindow.get());
    }
    if (LMacWindowManager* manager = GetWindowManager(this))
        manager->SetCloseWindowByEsc(true);

    // PrepareAndShow may already have ended the dialog; the loop is then skipped and the preset
    // value makes it count as cancelled.
    int result = kCmdCancel;
    if (!closing && nsWindow) {
        inModalLoop = true;
        EnterMenuSuspension();
        // The window object can let go of its native window while the loop runs, so this local
        // reference keeps it alive until the call returns.
        platform::Ref<platform::Window> native = nsWindow;
        result = platform::Application::Shared().RunModalForWindow(native.get());
        LeaveMenuSuspension();
        inModalLoop = false;
    }
    if (ownerNative && nsWindow)
        ownerNative->RemoveChildWindow(nsWindow.get());
    DestroyWindow();
    return result == kCmdOK;
}

void LWindow::PrepareAndShow(int position, bool activate)
{
    // Zero means not placed yet. If Create centres the window itself, placement becomes 1 or 2 and
    // the requested position is ignored below.
    placement = 0;
    Create();
    if (!IsAlive())
        return; // it ended itself during Create
    PostCommand(kCmdWindowReady, this);
    if (placement == 0) {
        if (position == kPositionOnScreen)
            CenterOnScreen();
        else if (position == kPositionOnOwner)
            CenterOnOwner();
    }
    UpdateControls();
    // Position, control state and layout are settled before the window is first shown, unless
    // Create has shown it already.
    isOpen = true;
    if (LMacWindowManager* manager = GetWindowManager(this))
        manager->RelayoutControls();
    if (!IsShown() && nsWindow) {
        if (activate)
            Show(this, true);
        else
            nsWindow->OrderFront();
    }
}

void LWindow::CenterOnScreen()
{
    if (!nsWindow)
        return;
    placement = 2;
    platform::Window* native = nsWindow.get();
    // A window that is on no screen yet is centred on the main one. In a visible area of 1440 by
    // 900 at the origin, a 400 by 300 window lands at 520, 300.
    const platform::Screen* screen = native->GetScreen();
    if (!screen)
        screen = platform::Screen::Main();
    platform::Rect f = native->Frame();
    platform::Rect r;
    if (screen) {
        platform::Rect area = screen->VisibleFrame();
        r = screen->BackingAlignedRect({float(area.x + (area.width - f.width) / 2),
                                        float(area.y + (area.height - f.height) / 2), f.width, f.height},
                                       platform::Align::Nearest);
    }
    native->SetFrame(r, true);
}

void LWindow::CenterOnOwner()
{
    if (!nsWindow || !view)
        return;
    platform::View* ownerView = GetOwnerView(view.get());
    platform::Window* ownerNative = ownerView ? ownerView->GetWindow() : nullptr;
    // With no native owner window the screen is used instead, and placement then reads 2 rather
    // than 1.
    if (!ownerNative) {
        CenterOnScreen();
        return;
    }
    // A miniaturised owner is brought back first, so the dialog does not appear over a window that
    // cannot be seen.
    LWindow* owner = GetBoundWindow(ownerView);
    if (owner && owner->nsWindow && owner->nsWindow->IsMiniaturized())
        BringToFront(ownerView);
    placement = 1;
    platform::Window* native = nsWindow.get();
    platform::Rect o = ownerNative->Frame(), f = native->Frame();
    // An owner at x 1200 and 400 wide puts a 500 wide dialog at 1200 + 200 - 250 = 1150, before
    // the screen limits apply.
    float x = float(o.x + o.width / 2 - f.width / 2), y = float(o.y + o.height / 2 - f.height / 2);
    const platform::Screen* screen = native->GetScreen();
    if (!screen)
        screen = ownerNative->GetScreen();
    // With no screen for either window there is no area to stay inside, so the centred origin is
    // used as it is.
    if (!screen) {
        native->SetFrameOrigin({x, y});
        return;
    }
    platform::Rect area = screen->VisibleFrame();
    x = float(KeepInside(x, f.width, area.x, area.width));
    y = float(KeepInside(y, f.height, area.y, area.height));
    native->SetFrame(screen->BackingAlignedRect({x, y, f.width, f.height}, platform::Align::Nearest), true);
}

void LWindow::SetSize(int width, int height)
{
    if (auto* pane = dynamic_cast<LEmbeddedWindow*>(this)) {
        pane->SetSize(width, height);
        return;
    }
    SetClientSize(this, width, height, false);
}

void LWindow::SetTitle(const char* text)
{
    // Without a native window that has a title bar the text is dropped, not kept for later, so the
    // title must be set after creation.
    if (!nsWindow || !(nsWindow->Style() & platform::kStyleTitled))
        return;
    // The text as given: '&' and tabs mean something in menus only.
    title = text ? text : "";
    // The caption view draws the title itself. The native one is still set:
    // under its custom title the header bar does not show it, but the window
    // manager, the task bar and window lists name the window by it.
    if (platform::View* caption = CaptionToolbarViewForWindow(this))
        caption->SetNeedsDisplay();
    nsWindow->SetTitle(platform::DisplayText(title));
}
