// Under X (xvfb-run): the about box comes up at 340 x 255 pixels on its
// compact page, a person's click (XTest) on "License Terms" grows it to
// 500 x 600 with the terms in its text view, and a click on "About" brings
// the compact page back. Both pages are photographed into the build folder.

#include "platform/graphics/image.h"
#include "platform/graphics/raster.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/controls.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/window.h"
#include "tests/toolkit/controls/dark/scaled_gtk_fixture.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/tab_view.h"
#include "toolkit/window/frames/about_box.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Runs the real box on the GTK backend. GTK reports positions and sizes in its own units, and the
// helpers multiply them by the fixture's scale to get the pixels used for clicks and expected
// sizes.
class AboutBoxGui : public GtkDisplayGui
{
protected:
    // The screen point of the middle of tab `index`'s label.
    bool TabPoint(int index, int* x, int* y)
    {
        platform::View* tabs = LControl::Find(box.window->view.get(), LAboutBox::kTabs);
        GtkWidget* w = tabs ? platform::gtk::ControlWidget(tabs) : nullptr;
        if (!w || !GTK_IS_NOTEBOOK(w))
            return false;
        GtkNotebook* notebook = GTK_NOTEBOOK(w);
        GtkWidget* page = gtk_notebook_get_nth_page(notebook, index);
        GtkWidget* label = page ? gtk_notebook_get_tab_label(notebook, page) : nullptr;
        int ox = 0, oy = 0;
        // An unmapped label has no usable position yet. Run relies on this false result to keep
        // polling until the tabs are really on screen.
        if (!label || !gtk_widget_get_mapped(label) || !xtest::WidgetOrigin(label, &ox, &oy))
            return false;
        // The middle is the origin plus half the size, scaled last: at scale 2, an origin of 100
        // and a width of 40 give (100 + 20) x 2 = 240.
        GtkAllocation a;
        gtk_widget_get_allocation(label, &a);
        *x = int((ox + a.width / 2) * scale);
        *y = int((oy + a.height / 2) * scale);
        return true;
    }
    // The native window's size in pixels, as GTK has it.
    void WindowSize(int* width, int* height)
    {
        *width = *height = 0;
        // Without a native window the size stays 0 x 0, so a wait for a given size simply goes on.
        GtkWidget* top = platform::gtk::WindowWidget(box.window->nsWindow.get());
        if (top && GTK_IS_WINDOW(top))
            gtk_window_get_size(GTK_WINDOW(top), width, height);
        *width = int(*width * scale);
        *height = int(*height * scale);
    }
    // The buffer limits what can be compared to 8191 characters and the terminator.
    std::string Text()
    {
        char buffer[8192];
        LTextField::GetText(box.window, LAboutBox::kText, buffer, sizeof buffer);
        return buffer;
    }
    // Runs the box; `act` runs once its window is mapped.
    void Run(const std::function<void()>& act)
    {
        // box.Run blocks until the dialog ends, so act has to be started by a timer from inside
        // it. Each poll that comes too early sets the next one 50 ms later; the one that succeeds
        // does not, so act runs once.
        bool acted = false;
        std::function<void()> poll;
        platform::RunLoop::Id timer{};
        poll = [&] {
            GtkWidget* top = box.window && box.window->nsWindow
                                 ? platform::gtk::WindowWidget(box.window->nsWindow.get())
                                 : nullptr;
            int x, y;
            if (!acted && top && gtk_widget_get_mapped(top) && TabPoint(0, &x, &y)) {
                acted = true;
                EXPECT_TRUE(xtest::AwaitRedrawn(top)) << "the box was never drawn";
                act();
                // Looked up again because act may have ended the box itself. An ASSERT that fails
                // in act returns from that lambda only, so the box is still closed here and Run
                // can return.
                if (box.window && box.window->nsWindow)
                    platform::gtk::CloseWindow(box.window->nsWindow.get());
                return;
            }
            timer = platform::RunLoop::AddTimer(50, poll);
        };
        timer = platform::RunLoop::AddTimer(50, poll);
        // Ends the dialog after 20 seconds if nothing else has, so a box that never comes up fails
        // the check on acted instead of blocking the run.
        auto guard = platform::RunLoop::AddTimer(20000, [&] {
            if (box.window)
                box.window->EndDialog(kCmdCancel);
        });
        box.Run(nullptr, content);
        // Both callbacks refer to locals of this function, so neither timer may outlive it.
        platform::RunLoop::Cancel(guard);
        platform::RunLoop::Cancel(timer);
        EXPECT_TRUE(acted) << "the box came up";
    }
    LAboutBox box;
    LAboutBoxContent content;
};

TEST_F(AboutBoxGui, LicenseTermsTabGrowsTheBoxAndAboutShrinksItAgain)
{
    content.productName = "Klangor";
    content.versionText = "Version 24.62";
    content.distributorLine = "Distributed by Orvo Software";
    content.linkText = "Klangor Web Page";
    content.linkURL = "http://www.example.test/klangor/index.html";
    content.licenseTerms = "The licence agreement.\r\n\r\n===================\r\n\r\nA component's notice.";
    content.windowTitle = "About Klangor";
    int compactW = 0, compactH = 0, textW = 0, textH = 0, backW = 0, backH = 0;
    std::string shownText, compactShot = testfonts::SnapshotPath("about_box_compact_gui.png"),
                           textShot = testfonts::SnapshotPath("about_box_license_gui.png");
    bool shots = false, clickedTerms = false, clickedAbout = false, iconLoaded = false, iconMapped = false;
    int iconX = 0, iconY = 0, iconW = 0, iconH = 0;
    Run([&] {
        WindowSize(&compactW, &compactH);
        auto* icon = dynamic_cast<platform::ImageView*>(LControl::Find(box.window->view.get(), LAboutBox::kIcon));
        iconLoaded = icon && icon->image && !icon->IsHidden();
        // Taken before the first click, while the compact page is showing; the icon's pixels are
        // later read from this picture.
        shots = platform::gtk::SaveScreenshot(compactShot.c_str());
        if (GtkWidget* area = icon ? platform::gtk::ControlWidget(icon) : nullptr) {
            iconMapped = gtk_widget_get_mapped(area) && xtest::WidgetOrigin(area, &iconX, &iconY);
            GtkAllocation a;
            gtk_widget_get_allocation(area, &a);
            iconW = a.width;
            iconH = a.height;
        }
        int x, y;
        ASSERT_TRUE(TabPoint(1, &x, &y));
        input.Click(x, y);
        // Waits for the page flag and the size together, since the flag alone would not show that
        // the native window has been resized.
        clickedTerms = xtest::Await([&] {
            int w, h;
            WindowSize(&w, &h);
            return !box.compactPage && w == 500 && h == 600;
        });
        // Measured again outside the wait, so that after a timeout the checks below report the
        // size the window really had.
        WindowSize(&textW, &textH);
        shownText = Text();
        input.MoveTo(0, 0); // no hover look in the photograph
        EXPECT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(box.window->nsWindow.get())));
        // The screenshot call stands first so that it runs even when the earlier one failed; the
        // other way round, && would skip it.
        shots = platform::gtk::SaveScreenshot(textShot.c_str()) && shots;
        // The point is worked out afresh because the window has changed size since the last click.
        ASSERT_TRUE(TabPoint(0, &x, &y));
        input.Click(x, y);
        clickedAbout = xtest::Await([&] {
            int w, h;
            WindowSize(&w, &h);
            return box.compactPage && w == 340 && h == 255;
        });
        WindowSize(&backW, &backH);
    });
    EXPECT_TRUE(iconLoaded);
    EXPECT_TRUE(iconMapped);
    EXPECT_EQ(iconW, 64);
    EXPECT_EQ(iconH, 64);
    // The photograph shows the icon file's own pixels, unscaled, over the tab view.
    auto shot = platform::Image::FromFile(compactShot);
    // A relative path, so the test has to be started from the directory that holds resources.
    auto file = platform::Image::FromFile("resources/png/325.png");
    ASSERT_TRUE(shot && !shot->Representations().empty());
    ASSERT_TRUE(file && !file->Representations().empty());
    // Three sample points inside the 64 x 64 icon, spread out so that a shifted or scaled picture
    // is unlikely to match at each of them.
    for (auto [x, y] : {std::pair{8, 32}, std::pair{32, 8}, std::pair{54, 50}}) {
        uint8_t seen[4], drawn[4];
        // The icon's origin is added unscaled, so this lookup counts on one screenshot pixel for
        // each GTK unit.
        shot->Representations()[0].raster->ReadPixel(iconX + x, iconY + y, seen);
        file->Representations()[0].raster->ReadPixel(x, y, drawn);
        // Compares colour only; the fourth channel is left out.
        EXPECT_EQ((std::vector<int>{seen[0], seen[1], seen[2]}),
                  (std::vector<int>{drawn[0], drawn[1], drawn[2]}))
            << x << ", " << y;
    }
    EXPECT_EQ(compactW, int(340 * 1));
    EXPECT_EQ(compactH, 255);
    EXPECT_TRUE(clickedTerms);
    EXPECT_EQ(textW, 500);
    EXPECT_EQ(textH, 600);
    EXPECT_EQ(shownText, content.licenseTerms);
    EXPECT_TRUE(clickedAbout);
    EXPECT_EQ(backW, 340);
    EXPECT_EQ(backH, 255);
    EXPECT_TRUE(shots);
}

} // namespace
