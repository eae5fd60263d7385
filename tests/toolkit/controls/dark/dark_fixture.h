#pragma once

// Dark drawing tests: a dark window at backing scale 1 or 2, and a control
// painted the way a backend hands its widget's painting over: a bitmap of
// its device pixels, flipped to top-down points, through the view's DrawRect.

#include "platform/graphics/canvas.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/dark/dark_records.h"
#include "toolkit/controls/dark/dark_theme.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <array>
#include <cmath>
#include <memory>
#include <vector>

struct DarkShot
{
    int width = 0, height = 0;
    std::vector<uint8_t> memory;
    std::unique_ptr<platform::Canvas> ctx;
    // Straight red, green, blue and alpha at (x, y), y from the top.
    std::array<int, 4> At(int x, int y) const
    {
        uint8_t px[4] = {};
        ctx->ReadPixel(x, y, px);
        return {px[0], px[1], px[2], px[3]};
    }
};

inline DarkShot PaintDark(platform::View* view)
{
    DarkShot shot;
    double s = view->BackingScale();
    shot.width = int(view->Bounds().width * s);
    shot.height = int(view->Bounds().height * s);
    shot.memory.assign(size_t(shot.width) * shot.height * 4, 0);
    shot.ctx = platform::Canvas::ForPixels(shot.memory.data(), shot.width, shot.height, size_t(shot.width) * 4,
                                           platform::PixelLayout::PremultipliedBGRA());
    shot.ctx->Translate(0, shot.height);
    shot.ctx->Scale(1, -1);
    shot.ctx->Scale(s, s);
    view->DrawRect(view->Bounds(), shot.ctx.get());
    shot.ctx->Flush();
    return shot;
}

// The content view's dark background, as a dark native window has it.
inline void MarkDark(LWindow* window)
{
    dynamic_cast<LCocoaWindowContentView*>(window->view.get())->SetHasDarkBackground(true);
}

class DarkScaled : public ToolkitUi, public testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        platform::headless::SetScreens({1920, 1080}, GetParam());
        win = std::make_unique<RecordingWindow>();
        win->Open({100, 100, 400, 300});
        ASSERT_TRUE(win->darkTheme);
        MarkDark(win.get());
    }
    void TearDown() override
    {
        win.reset();
        ToolkitUi::TearDown();
    }
    int S() const { return GetParam(); }
    // Moves the control to a frame in points.
    template <class T> T* Placed(int32_t id, platform::Rect frame)
    {
        auto* v = dynamic_cast<T*>(LControl::Find(win->view.get(), id));
        if (v)
            v->SetFrame(frame);
        return v;
    }
    // The pointer onto a point of the view (in its points).
    void MoveTo(platform::View* v, platform::Point p) { platform::headless::Move(win->nsWindow.get(), platform::headless::ViewPoint(v, p)); }
    void MoveAway() { platform::headless::Move(win->nsWindow.get(), {-500, -500}); }
    std::unique_ptr<RecordingWindow> win;
};

// A linear top-to-bottom gradient at the centre of row y of h rows.
inline int GradientAt(int top, int bottom, int y, int h)
{
    return int(std::lround(top + (bottom - top) * (y + 0.5) / h));
}
