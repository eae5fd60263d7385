#pragma once

// A real window of the headless backend holding a view window, for the tests
// of views that open popup windows: clicks by pixel and the popup host's
// frame in screen pixels.

#include "platform/ui/headless/inject.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/paint/views/view_window.h"
#include "toolkit/paint/widgets/popup_window.h"

#include <memory>
#include <vector>

class PopupWindowUi : public ToolkitUi
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        ToolkitUi::SetUp();
    }
    void TearDown() override
    {
        CloseWindow();
        ToolkitUi::TearDown();
    }
    // A window of 400 x 300 points whose bottom-left corner is y points above
    // the screen's bottom; units of 8 x 16 pixels.
    void OpenWindow(double y)
    {
        win = std::make_unique<RecordingWindow>();
        win->Open({100, y, 400, 300});
        win->charWidthPixels = 8;
        win->charHeightPixels = 16;
        AddPaintControlHost(win.get(), 7);
        tree = std::make_unique<LViewWindow>();
        tree->AttachToHost(win.get(), 7);
        win->PlaceSubview(tree->adapter.view.get(), 0, 0, 400, 300);
    }
    void CloseWindow()
    {
        if (tree)
            tree->DetachFromHost();
        tree.reset();
        win.reset();
    }
    static void Click(platform::Window* w, const platform::View* view, int x, int y)
    {
        platform::headless::Press(w, platform::headless::PixelPoint(view, x, y));
        platform::headless::Release(w, platform::headless::PixelPoint(view, x, y));
        platform::headless::ResetClickCount();
    }
    // A click in the window's view window.
    void ClickTree(int x, int y) { Click(win->nsWindow.get(), tree->adapter.view.get(), x, y); }
    // {x, y, width, height} of the popup's host window; empty while closed.
    static std::vector<int> HostFrame(const LViewPopupWindow& popup)
    {
        LViewPopupHostWindow* h = popup.popupHost;
        if (!h)
            return {};
        int x = 0, y = 0, w = 0, ht = 0;
        h->GetScreenPosition(&x, &y);
        h->GetFrameSize(&w, &ht);
        return {x, y, w, ht};
    }

    std::unique_ptr<RecordingWindow> win;
    std::unique_ptr<LViewWindow> tree;
};
