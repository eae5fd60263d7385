#include "core/settings/settings_store.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/dialogs/resizable_key_window.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <functional>
#include <string>

namespace {

struct ToolWindow : LResizableKeyWindow
{
    std::function<void(ToolWindow&)> onReady;
    void OnReady() override
    {
        if (onReady)
            onReady(*this);
    }
    ~ToolWindow() override
    {
        if (IsAlive())
            DestroyWindow();
    }
};

class ResizableKeyWindow : public ToolkitUiWithSettings
{
};

TEST_F(ResizableKeyWindow, NothingStoredOpensAtTheCharacterSizeWithItsMinimum)
{
    const struct
    {
        int width, height, minWidth, minHeight;
    } cases[] = {{120, 30, 120, 12}, {100, 40, 80, 20}, {50, 10, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        ToolWindow w;
        LLayoutKeyWindow::ShowResizable(&w, nullptr, "KeyWindowTest", c.width, c.height, c.minWidth,
                                        c.minHeight);
        ASSERT_TRUE(w.IsAlive());
        EXPECT_TRUE(w.IsShown());
        int width = 0, height = 0;
        w.GetFrameSize(&width, &height);
        EXPECT_EQ(width, int(w.charWidthPixels * float(c.width) + 0.5f));
        EXPECT_EQ(height, int(w.charHeightPixels * float(c.height) + 0.5f));
        platform::Size min = w.nsWindow->MinSize();
        EXPECT_DOUBLE_EQ(min.width, int(w.charWidthPixels * float(c.minWidth) + 0.5f));
        EXPECT_DOUBLE_EQ(min.height, int(w.charHeightPixels * float(c.minHeight) + 0.5f));
        EXPECT_EQ(w.minClientWidth, int(w.charWidthPixels * float(c.minWidth) + 0.5f));
        EXPECT_STREQ(w.section, "KeyWindowTest");
        EXPECT_TRUE(w.createAsPanel);
    }
}

// The show sequence centres windows it did not see placed; a stored
// position must survive it.
TEST_F(ResizableKeyWindow, ARestoredPositionIsKept)
{
    WriteSettingInt("KeyWindowPlace", "X", 123);
    WriteSettingInt("KeyWindowPlace", "Y", 234);
    WriteSettingInt("KeyWindowPlace", "Width", 700);
    WriteSettingInt("KeyWindowPlace", "Height", 400);
    ToolWindow w;
    LLayoutKeyWindow::ShowResizable(&w, nullptr, "KeyWindowPlace", 100, 40, 80, 20);
    ASSERT_TRUE(w.IsAlive());
    int x = 0, y = 0;
    w.GetScreenPosition(&x, &y);
    EXPECT_EQ(x, 123);
    EXPECT_EQ(y, 234);

    ToolWindow fresh;
    LLayoutKeyWindow::ShowResizable(&fresh, nullptr, "KeyWindowUnstored", 20, 10, 0, 0);
    fresh.GetScreenPosition(&x, &y);
    EXPECT_NE(x, 200) << "nothing stored: centred, not left at the default corner";
}

TEST_F(ResizableKeyWindow, ACallWhileAliveOnlyShowsTheWindow)
{
    ToolWindow w;
    LLayoutKeyWindow::ShowResizable(&w, nullptr, "KeyWindowAgain", 60, 20, 0, 0);
    ASSERT_TRUE(w.IsAlive());
    platform::Window* native = w.nsWindow.get();
    LWindow::Show(&w, false);
    ASSERT_FALSE(w.IsShown());
    EXPECT_FALSE(LLayoutKeyWindow::RunModalResizable(&w, nullptr, "KeyWindowAgain", 60, 20, 0, 0));
    EXPECT_TRUE(w.IsShown());
    EXPECT_EQ(w.nsWindow.get(), native);
    EXPECT_EQ(platform::Application::Shared().ModalWindow(), nullptr);
}

TEST_F(ResizableKeyWindow, TheModalRunIsTrueOnlyForOk)
{
    const struct
    {
        bool ok;
        bool expected;
    } cases[] = {{true, true}, {false, false}};
    for (const auto& c : cases) {
        ToolWindow w;
        bool wasModal = false;
        w.onReady = [&](ToolWindow& self) {
            wasModal = self.inModalLoop || platform::Application::Shared().ModalWindow() != nullptr;
            if (c.ok)
                self.EndDialog(kCmdOK);
            else
                self.Close(); // a dialog, not a panel: 'not!'
        };
        EXPECT_EQ(LLayoutKeyWindow::RunModalResizable(&w, nullptr, "KeyWindowModal", 40, 10, 0, 0),
                  c.expected);
        EXPECT_FALSE(w.createAsPanel);
        EXPECT_FALSE(w.IsAlive());
        // A new call after the run creates a new window again.
        w.onReady = [](ToolWindow& self) { self.EndDialog(kCmdOK); };
        EXPECT_TRUE(LLayoutKeyWindow::RunModalResizable(&w, nullptr, "KeyWindowModal", 40, 10, 0, 0));
        EXPECT_TRUE(wasModal);
    }
}

TEST_F(ResizableKeyWindow, DialogUnitsBecomePixelsAndCloseFollowsTheOkOnCloseFlag)
{
    struct Case
    {
        bool okOnClose;
        bool result;
    } cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases) {
        ToolWindow w;
        w.charWidthPixels = 8;
        w.charHeightPixels = 17;
        w.createAsPanel = c.okOnClose;
        int width = 0, height = 0;
        bool closable = false;
        w.onReady = [&](ToolWindow& self) {
            self.GetSize(&width, &height);
            closable = (self.nsWindow->Style() & platform::kStyleClosable) != 0;
            self.Close();
        };
        EXPECT_EQ(CreateInDialogUnits(&w, nullptr, 40.5f, 10.2f), c.result) << c.okOnClose;
        // 40.5 x 8 = 324; 10.2 x 17 = 173.4, rounded.
        EXPECT_EQ(width, 324);
        EXPECT_EQ(height, 173);
        EXPECT_TRUE(closable);
        EXPECT_FALSE(w.IsAlive());
    }
}

} // namespace
