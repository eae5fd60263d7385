// The middle button reaches a paint control as its aux pair: press and
// release inside the view, and a release outside it when the control took
// the mouse capture on the press.

#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/paint/host/paint_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace hl = platform::headless;

struct AuxControl : LPaintControl
{
    void Paint(LPaintContext&) override {}
    void OnAuxButtonDown(int x, int y) override
    {
        log.push_back("down " + std::to_string(x) + "," + std::to_string(y));
        if (captureOnPress)
            SetCapture();
    }
    void OnAuxButtonUp(int x, int y) override
    {
        log.push_back("up " + std::to_string(x) + "," + std::to_string(y));
    }
    void OnLButtonDown(int, int) override { log.push_back("left"); }
    bool captureOnPress = false;
    std::vector<std::string> log;
};

using PaintControlAux = ToolkitUi;

TEST_F(PaintControlAux, TheMiddleButtonIsTheAuxPairAndACaptureGetsItsRelease)
{
    RecordingWindow win;
    win.Open({100, 100, 400, 300});
    AddPaintControlHost(&win, 5);
    AuxControl control;
    control.Attach(&win, 5);
    ASSERT_TRUE(control.view);
    win.PlaceSubview(control.view.get(), 10, 10, 100, 40);
    auto at = [&](int x, int y) { return hl::PixelPoint(control.view.get(), x, y); };

    hl::Press(win.nsWindow.get(), at(20, 10), hl::Button::Other);
    hl::Release(win.nsWindow.get(), at(30, 12), hl::Button::Other);
    EXPECT_EQ(control.log, (std::vector<std::string>{"down 20,10", "up 30,12"}));

    // Captured on the press: the release far outside still comes, in the control's pixels.
    control.log.clear();
    control.captureOnPress = true;
    hl::ResetClickCount();
    hl::Press(win.nsWindow.get(), at(50, 20), hl::Button::Other);
    hl::Release(win.nsWindow.get(), at(250, 20), hl::Button::Other);
    EXPECT_EQ(control.log, (std::vector<std::string>{"down 50,20", "up 250,20"}));
    LCocoaMouseCaptureImpl::SharedMouseCapture().ReleaseCapture();
    control.Detach();
    win.DestroyWindow();
}

} // namespace
