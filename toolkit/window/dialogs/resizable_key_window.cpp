/*
 * Opens resizable windows measured in characters of their dialog font, either as floating panels
 * or as modal dialogs. Both ways go through PrepareResizable, which creates the native window,
 * registers it for resizing and restores its placement from a settings section; the caller then
 * shows it or runs it modally. The flag keepRestoredPosition carries the result of the restore
 * into Create. CreateInDialogUnits is a simpler way for dialogs of fixed size without a saved
 * placement.
 */
#include "toolkit/window/dialogs/resizable_key_window.h"

#include "core/settings/settings_store.h"
#include "platform/ui/window.h"
#include "toolkit/window/base/cocoa_window.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/menus/status_bar.h"

namespace {

// Characters of the window's dialog font to pixels, rounded half up from a float product.
int CharsToPixels(float unit, int count)
{
    // A unit of 7.25 pixels times 50 characters is 362.5 and gives 363. The cast cuts toward zero,
    // so the rounding holds for counts that are not negative.
    return int(unit * float(count) + 0.5f);
}

bool SectionHoldsPosition(const char* section)
{
    char text[kSettingTextSize];
    // The default is empty, so a section without a stored X reads as holding no position.
    ReadSettingString(kSettingsCurrentUser, section, "X", "", text);
    return text[0] != 0;
}

// Creates the native window and everything the show needs; false when the
// window was alive and has only been brought into view.
bool PrepareResizable(LResizableKeyWindow* window, bool panel, const char* section, int width, int height,
                      int minWidth, int minHeight)
{
    // For a window that is already open the section and sizes of this call are ignored.
    // RunModalResizable then returns false at once and starts no second modal run.
    if (window->IsAlive()) {
        LWindow::Show(window, true);
        return false;
    }
    int w = CharsToPixels(window->charWidthPixels, width);
    int h = CharsToPixels(window->charHeightPixels, height);
    int mw = CharsToPixels(window->charWidthPixels, minWidth);
    int mh = CharsToPixels(window->charHeightPixels, minHeight);
    if (!LWindow::CreateTopLevelWindow(
            window, w, h, platform::kStyleTitled | platform::kStyleClosable | platform::kStyleResizable, panel, nullptr))
        return false;
    window->createAsPanel = panel;
    window->AttachKeyHandler();
    // Only the pointer is kept, so the caller's string must live as long as the window uses it.
    window->section = section ? section : "";
    window->LResizable::window = nullptr;
    if (window->view) {
        LWindow* bound = GetBoundWindow(window->view.get());
        window->LResizable::window = bound;
        if (bound) {
            if (LMacWindowManager* manager = GetWindowManager(window))
                manager->SetResizableHandler(window);
            window->minClientWidth = mw;
            window->minClientHeight = mh;
            window->SetMinimumSize(mw, mh);
        }
    }
    window->RestorePlacement(window->section, w, h, mw, mh);
    // Whether a position was stored is read from the section itself, as nothing is taken back from
    // RestorePlacement. Create relies on this flag during the show.
    window->keepRestoredPosition = SectionHoldsPosition(window->section);
    return true;
}

LWindow* OwnerOf(platform::View* ownerView)
{
    return ownerView ? GetBoundWindow(ownerView) : nullptr;
}

} // namespace

LResizableKeyWindow::~LResizableKeyWindow() = default;

void LResizableKeyWindow::Close()
{
    EndDialog(createAsPanel ? kCmdOK : kCmdCancel);
}

void LResizableKeyWindow::Create()
{
    // The show sequence clears the placement mark before Create; putting it
    // back keeps the window where the user left it instead of centring it.
    if (keepRestoredPosition)
        placement = 3;
}

void LResizableKeyWindow::RelayoutToSize(int width, int height)
{
    // Only a top-level window gives up room for a tool bar; an embedded one starts at 0.
    int top = view && isTopLevel ? GetToolbarHeight(view.get()) : 0;
    if (view)
        LStatusBar::PositionInWindow(view.get(), &width, &height);
    // The status bar has already reduced the size through the pointers. If it leaves 576 of 600
    // pixels and the tool bar takes 40, the content is laid out at 40 with a height of 536. A
    // window too small for both gets height 0.
    height -= top;
    OnLayout(0, top, width, height < 0 ? 0 : height);
}

void LLayoutKeyWindow::ShowResizable(LResizableKeyWindow* window, platform::View* ownerView, const char* section,
                                     int width, int height, int minWidth, int minHeight)
{
    if (!window || !PrepareResizable(window, true, section, width, height, minWidth, minHeight))
        return;
    LWindow* owner = OwnerOf(ownerView);
    window->SetOwner(owner);
    if (auto* panel = dynamic_cast<LCocoaPanelImpl*>(window->nsWindow.get()))
        panel->SetFloatingPanel(true);
    window->PrepareAndShow(kPositionOnScreen, true);
    // Showing runs the window's own handlers, which may close it, so it is tested again. The
    // parent test avoids attaching it twice to the same owner.
    if (window->IsAlive() && owner && owner->IsAlive() && owner->nsWindow && window->nsWindow &&
        window->nsWindow->Parent() != owner->nsWindow.get())
        owner->nsWindow->AddChildWindow(window->nsWindow.get());
}

bool LLayoutKeyWindow::RunModalResizable(LResizableKeyWindow* window, platform::View* ownerView,
                                         const char* section, int width, int height, int minWidth,
                                         int minHeight)
{
    // False therefore means either that the window was not opened here or that it ended without
    // OK.
    if (!window || !PrepareResizable(window, false, section, width, height, minWidth, minHeight))
        return false;
    // The qualified name calls this exact DoModal and skips an override in a derived class.
    return window->LLayoutWindow::DoModal(OwnerOf(ownerView), kPositionOnScreen);
}

bool CreateInDialogUnits(LLayoutWindow* window, platform::View* parentView, float width, float height)
{
    if (!window)
        return false;
    // Fractional units are allowed: 40.5 characters of 7 pixels are 283.5 and become 284. The
    // character size must be known before the window exists.
    int w = int(width * window->charWidthPixels + 0.5f);
    int h = int(height * window->charHeightPixels + 0.5f);
    if (!LWindow::CreateTopLevelWindow(window, w, h, platform::kStyleTitled | platform::kStyleClosable,
                                       window->createAsPanel, nullptr))
        return false;
    return window->DoModal(OwnerOf(parentView), kPositionOnScreen);
}
