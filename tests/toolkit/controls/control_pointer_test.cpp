// Pointer and placement queries of controls and windows at scales 1 and 2:
// whether the pointer is over a button, text widths in a control's font and
// moving a window or pane to a screen point.

#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/button.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/frames/embedded_window.h"

#include <cmath>

namespace {

class ControlPointer : public ToolkitUi, public testing::WithParamInterface<double>
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        platform::headless::SetScreens({1920, 1080}, GetParam());
        win = std::make_unique<RecordingWindow>();
        win->Open({100, 100, 500, 400});
    }
    void TearDown() override
    {
        win.reset();
        ToolkitUi::TearDown();
    }
    double scale() const { return GetParam(); }
    platform::View* view() { return win->view.get(); }
    std::unique_ptr<RecordingWindow> win;
};

TEST_P(ControlPointer, MouseInsideAnEnabledButtonOnly)
{
    LButton::CreateCheckBox(win.get(), 5, "Loop", 40, 50, 100, 20);
    auto* box = dynamic_cast<LCocoaButtonImpl*>(LControl::Find(view(), 5));
    ASSERT_NE(box, nullptr);
    LSeparator::CreateAt(win.get(), 6, 40, 100, 100);
    LCoolButtonContainer handler;
    handler.window = win.get();
    LCoolButtonContainer orphan; // no window
    platform::Window* native = view()->GetWindow();
    struct Case
    {
        const char* name;
        platform::Point at; // in the check box's coordinates
        bool enabled;
        LCoolButtonContainer* handler;
        int32_t id;
        bool inside;
    } cases[] = {
        {"over it", {10, 10}, true, &handler, 5, true},
        {"last point in", {99.5, 19.5}, true, &handler, 5, true},
        {"right of it", {101, 10}, true, &handler, 5, false},
        {"above it", {10, -1}, true, &handler, 5, false},
        {"disabled, over it", {10, 10}, false, &handler, 5, false},
        {"handler without window", {10, 10}, true, &orphan, 5, false},
        {"no handler", {10, 10}, true, nullptr, 5, false},
        {"not a button", {10, 60}, true, &handler, 6, false},
        {"missing", {10, 10}, true, &handler, 99, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box->SetEnabled(c.enabled);
        platform::headless::Move(native, box->ConvertPointToWindow(c.at));
        EXPECT_EQ(LButton::IsMouseInside(c.handler, c.id), c.inside);
    }
}

TEST_P(ControlPointer, MeasureTextWidthUsesTheLabelFontForIdZero)
{
    const char* text = "Normalise to -1 dB";
    // The label font's width at this screen's scale.
    const int label = LControl::MeasureLabelTextWidth(text);
    ASSERT_GT(label, 0);
    // Controls carry tag 0 until given an id: one that shows no text is
    // there under 0 and must not be measured.
    LProgressBar::CreateAt(win.get(), 0, 10, 10, 100);
    ASSERT_NE(LControl::Find(view(), 0), nullptr);
    LProgressBar::CreateAt(win.get(), 3, 10, 40, 100);
    LTextStatic::CreateAt(win.get(), 4, "Gain", {}, 10, 70, 100, 17);
    LButton::CreateCheckBox(win.get(), 5, "Loop", 10, 100, 100, 20);
    struct Case
    {
        int id;
        int width;
    } cases[] = {{0, label}, {-4, label}, {4, label}, {5, label}, {3, 0}, {99, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(LControl::MeasureTextWidth(win.get(), c.id, text), c.width) << c.id;
    EXPECT_EQ(LControl::MeasureTextWidth(win.get(), 0, ""), 0);
    EXPECT_EQ(LControl::MeasureTextWidth(nullptr, 0, text), 0);
}

// A pane without scrolling.
struct Pane : LEmbeddedWindow
{
    void Create() override {}
};

// A top-level window with the toolkit's window manager, which panes need.
struct Host : LLayoutWindow
{
    ~Host() override
    {
        if (IsAlive())
            LWindow::DestroyWindow();
    }
};

TEST_P(ControlPointer, MoveToScreenPointPlacesTheCornerAndMovesPanes)
{
    const double s = scale();
    Host host;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&host, int(500 * s), int(400 * s), platform::kStyleTitled, false,
                                              nullptr));
    host.isOpen = true;
    LWindow::MoveToScreenPoint(&host, 300, 200);
    // Screen points grow upwards from the bottom of the 1080-point screen.
    platform::Rect f = host.nsWindow->Frame();
    EXPECT_DOUBLE_EQ(f.x, 300 / s);
    EXPECT_DOUBLE_EQ(f.y + f.height, 1080 - 200 / s);
    EXPECT_DOUBLE_EQ(host.view->Frame().width, 500); // the size is kept

    Pane pane;
    pane.AttachToParent(&host);
    pane.SetRect(10, 20, 120, 60);
    LWindow::MoveToScreenPoint(&pane, 40, 30);
    EXPECT_EQ(pane.OuterView()->Frame(), (platform::Rect{40 / s, 30 / s, 120 / s, 60 / s}));
    // The pane's host stays where it was.
    EXPECT_EQ(host.nsWindow->Frame(), f);
    pane.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(Scales, ControlPointer, testing::Values(1.0, 2.0));

} // namespace
