// Under X (xvfb-run): a window with a caption tool bar gets a GTK header bar
// holding the bar's drawn buttons; real pointer input (XTest) hovers, clicks
// and drags across them, and the buttons send their commands to the window.

#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/gtk/gtk_header_bar.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/caption/caption_toolbar.h"

#include <gtk/gtk.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int kCut = ('c' << 24) | ('u' << 16) | ('t' << 8) | ' ';

class CaptionToolbarGui : public ToolkitUi
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        ToolkitUi::SetUp();
        platform::headless::SetScreens({1280, 1024}, 1.0);
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    }
    void TearDown() override
    {
        toolbar.reset();
        if (win.IsAlive())
            win.DestroyWindow();
        if (platform::gtk::IsRunning()) {
            platform::gtk::Sync();
            platform::gtk::Stop();
        }
        ToolkitUi::TearDown();
    }
    // The main window's buttons, as it installs them.
    void Build()
    {
        win.Open({200, 240, 560, 260}, false);
        win.nsWindow->SetTitle("Caption bar");
        toolbar = std::make_unique<LCaptionToolbar>();
        ASSERT_TRUE(toolbar->Create(&win));
        // As the main window does: the title again once the bar is in place.
        win.SetTitle("Caption bar");
        struct Button
        {
            int icon, command;
            const char* tip;
        };
        const Button buttons[] = {
            {345, 1001, "Create a new file"},
            {344, 1002, "Open an existing file"},
            {343, 1004, "Save selected file"},
            {348, kCut, "Cut"},
            {351, 2004, "Copy"},
            {354, 2005, "Paste"},
            {341, 9401, "Undo the previous change to this file"},
            {342, 9402, "Redo the last undone change to this file"},
        };
        for (const Button& b : buttons)
            AddCaptionToolbarButton(toolbar.get(), b.icon, b.command, b.tip);
        SetCaptionToolbarButtonEnabled(toolbar.get(), 9402, false); // nothing to redo
        win.nsWindow->MakeKeyAndOrderFront();
        platform::gtk::Sync();
        GtkWidget* mirror = platform::gtk::WindowWidget(win.nsWindow.get());
        ASSERT_NE(mirror, nullptr);
        area = platform::gtk::TitlebarAccessoryWidget(win.nsWindow.get());
        ASSERT_NE(area, nullptr);
        ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(area); }));
        // The buttons have their places once the bar has drawn.
        ASSERT_TRUE(xtest::Await([&] { return toolbar->buttons.back()->rect.left > 0; }));
        ASSERT_TRUE(xtest::AwaitRedrawn(area)) << "the bar was never drawn";
        win.log.clear();
    }
    // The centre of a button on the display.
    void ButtonPoint(int index, int* x, int* y)
    {
        int ox = 0, oy = 0;
        ASSERT_TRUE(xtest::WidgetOrigin(area, &ox, &oy));
        const LRectangle r = toolbar->buttons[size_t(index)]->rect;
        const int w = toolbar->buttons[size_t(index)]->width;
        *x = ox + r.left + w / 2;
        *y = oy + r.top + w / 2;
    }
    std::vector<int> Commands() const
    {
        std::vector<int> out;
        for (const std::string& line : win.log)
            if (line.rfind("command ", 0) == 0)
                out.push_back(std::stoi(line.substr(8)));
        return out;
    }

    xtest::Input input;
    RecordingWindow win;
    std::unique_ptr<LCaptionToolbar> toolbar;
    GtkWidget* area = nullptr;
};

} // namespace

TEST_F(CaptionToolbarGui, HeaderBarButtonsTakeRealClicks)
{
    Build();
    // The bar lives in the window's own header bar, beside its title.
    GtkWidget* header = gtk_widget_get_parent(area);
    ASSERT_TRUE(header && GTK_IS_HEADER_BAR(header));
    GtkWidget* mirror = platform::gtk::WindowWidget(win.nsWindow.get());
    EXPECT_EQ(gtk_window_get_titlebar(GTK_WINDOW(mirror)), header);
    // The bar draws the title; the native one stays for the window manager.
    EXPECT_EQ(gtk_header_bar_get_custom_title(GTK_HEADER_BAR(header)), area);
    EXPECT_EQ(win.nsWindow->Title(), "Caption bar");
    EXPECT_EQ(toolbar->drawnTitle, "Caption bar");
    EXPECT_EQ(gtk_widget_get_allocated_height(area), int(platform::Window::kTitleBarHeight));
    EXPECT_GE(gtk_widget_get_allocated_width(area), 8 * 22);
    // The title is centred over the bar's width, right of the buttons.
    const int areaWidth = gtk_widget_get_allocated_width(area);
    EXPECT_GE(toolbar->titleRect.left, toolbar->buttons.back()->rect.right);
    EXPECT_NEAR(toolbar->titleRect.left + toolbar->titleRect.right, areaWidth, 2);

    // Hovering "Copy" lights it; the photograph shows it.
    int x = 0, y = 0;
    ButtonPoint(4, &x, &y);
    input.MoveTo(x, y);
    ASSERT_TRUE(xtest::Await([&] { return toolbar->buttons[4]->hovered; }));
    platform::gtk::Sync();
    ASSERT_TRUE(xtest::AwaitRedrawn(area)) << "the lit button was never drawn";
    const std::string shot = testfonts::SnapshotPath("caption_toolbar_gui.png");
    ASSERT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));

    // A click on "Open an existing file" sends 1002.
    ButtonPoint(1, &x, &y);
    input.Click(x, y);
    ASSERT_TRUE(xtest::Await([&] { return !Commands().empty(); }));
    EXPECT_EQ(Commands(), std::vector<int>{1002});
    EXPECT_FALSE(toolbar->buttons[4]->hovered) << "moving away cleared the first button's look";

    // The disabled redo button sends nothing.
    win.log.clear();
    ButtonPoint(7, &x, &y);
    input.Click(x, y);
    xtest::RunFor(300); // fixed wait: the disabled button must send nothing
    EXPECT_TRUE(Commands().empty());

    // Pressed on "Cut", released on "Paste": the release's button counts.
    int cx = 0, cy = 0, px = 0, py = 0;
    ButtonPoint(3, &cx, &cy);
    ButtonPoint(5, &px, &py);
    int ox0 = 0, oy0 = 0;
    ASSERT_TRUE(xtest::WidgetOrigin(area, &ox0, &oy0));
    input.MoveTo(cx, cy);
    ASSERT_TRUE(xtest::Await([&] { return toolbar->buttons[3]->hovered; }))
        << "the pointer never came over Cut";
    input.Button(1, true);
    ASSERT_TRUE(xtest::Await([&] { return toolbar->buttons[3]->pressed; }));
    for (int step = 1; step <= 4; ++step)
        input.MoveTo(cx + (px - cx) * step / 4, cy);
    xtest::Await([&] { return toolbar->buttons[5]->hovered; });
    EXPECT_TRUE(toolbar->buttons[5]->hovered) << "the drag reached the bar";
    int ox = 0, oy = 0;
    ASSERT_TRUE(xtest::WidgetOrigin(area, &ox, &oy));
    EXPECT_EQ(ox, ox0) << "a drag across the buttons does not move the window";
    EXPECT_EQ(oy, oy0);
    input.Button(1, false);
    ASSERT_TRUE(xtest::Await([&] { return !Commands().empty(); }));
    EXPECT_EQ(Commands(), std::vector<int>{2005});
}
