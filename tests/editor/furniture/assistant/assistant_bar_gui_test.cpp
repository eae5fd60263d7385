// Under X (xvfb-run): the assistant bar of a guide in a real window, laid
// out, painted in the main window's colours and photographed. Real clicks on
// the current step's action button and link, on Finish, on the close button
// and on Restart reach the owner as the bar's messages; Restart is disabled
// while the last step is current; a current step out of sight is scrolled
// to the top.

#include "editor/commands/menus/assistant_guides.h"
#include "editor/furniture/assistant/assistant_bar.h"

#include "platform/runloop/run_loop.h"
#include "platform/ui/controls.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

struct Owner : LLayoutWindow, LWindowEventHandler
{
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override { messages.push_back({id, p1, p2}); }
    ~Owner() override
    {
        if (IsAlive())
            LWindow::DestroyWindow();
    }
    std::vector<std::array<int64_t, 3>> messages;
};

struct Rgb
{
    int r = -1, g = -1, b = -1;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

Rgb Of(LRGBColor c)
{
    return {c.Red8(), c.green >> 8, c.blue >> 8};
}

class AssistantBarGui : public ToolkitUiWithSettings
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        ToolkitUiWithSettings::SetUp();
        platform::headless::SetScreens({1024, 768}, 1.0);
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    }
    void TearDown() override
    {
        if (bar.IsAlive())
            bar.DestroyWindow();
        bar.ClearPanels();
        bar.DeleteQueuedPanels();
        if (owner.IsAlive()) {
            UnregisterWindowEventHandler(&owner);
            owner.DestroyWindow();
        }
        if (platform::gtk::IsRunning()) {
            platform::gtk::Sync();
            platform::gtk::Stop();
        }
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        ToolkitUiWithSettings::TearDown();
    }

    // The bar over the whole owner window, showing the guide.
    void Open(uint32_t guide, int width, int height)
    {
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&owner, width, height, platform::kStyleTitled, false, nullptr));
        owner.isOpen = true;
        owner.nsWindow->SetTitle("Assistant");
        RegisterWindowEventHandler(&owner, &owner);
        bar.AttachToParent(&owner);
        static_cast<LEmbeddedWindow&>(bar).Create();
        bar.isOpen = true;
        const LAssistantTask task = BuildAssistantTask(guide);
        bar.itemColours = MainWindowAssistantColours();
        bar.LoadTask(task);
        bar.SetHeading(task.caption);
        bar.shown = true;
        bar.SetStep(task.steps.front().id);
        bar.RefreshItems();
        bar.UpdateRestart();
        bar.SetRect(0, 0, width, height);
        owner.PrepareAndShow(kPositionOnScreen, true);
        platform::gtk::Sync();
        GtkWidget* mirror = platform::gtk::WindowWidget(owner.nsWindow.get());
        ASSERT_NE(mirror, nullptr);
        ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(mirror); }));
        ASSERT_TRUE(Settled());
    }
    // The bar's changes mirrored and drawn.
    bool Settled()
    {
        platform::gtk::Sync();
        return xtest::AwaitRedrawn(platform::gtk::WindowWidget(owner.nsWindow.get()));
    }
    // Items in step order.
    std::vector<LAssistantBarItem*> Items()
    {
        std::vector<LAssistantBarItem*> out;
        for (auto it = bar.panels.rbegin(); it != bar.panels.rend(); ++it)
            out.push_back(it->get());
        return out;
    }
    GtkWidget* Widget(LWindow* window, int32_t id)
    {
        platform::View* v = window->view ? LControl::Find(window->view.get(), id) : nullptr;
        return v ? platform::gtk::ControlWidget(v) : nullptr;
    }
    // Clicks a button once the X server has it under the pointer and waits
    // for the message it sends the owner.
    bool Click(LWindow* window, int32_t id, const std::string& step)
    {
        messagesBefore = owner.messages.size();
        return xtest::ClickWidget(
            input, Widget(window, id), 0.5, [&] { return owner.messages.size() > messagesBefore; }, step);
    }
    std::vector<std::array<int64_t, 3>> NewMessages() const
    {
        return {owner.messages.begin() + long(messagesBefore), owner.messages.end()};
    }
    // The screen's pixel at a widget's top-left plus (dx, dy).
    Rgb PixelNear(GtkWidget* widget, int dx, int dy, const std::string& shot)
    {
        int x = 0, y = 0;
        if (!widget || !xtest::WidgetOrigin(widget, &x, &y))
            return {};
        GdkPixbuf* image = gdk_pixbuf_new_from_file(shot.c_str(), nullptr);
        if (!image)
            return {};
        Rgb c;
        x += dx;
        y += dy;
        if (x >= 0 && y >= 0 && x < gdk_pixbuf_get_width(image) && y < gdk_pixbuf_get_height(image)) {
            const guchar* p = gdk_pixbuf_get_pixels(image) + y * gdk_pixbuf_get_rowstride(image) +
                              x * gdk_pixbuf_get_n_channels(image);
            c = {p[0], p[1], p[2]};
        }
        g_object_unref(image);
        return c;
    }
    std::string Shot(const char* name)
    {
        EXPECT_TRUE(Settled());
        const std::string path = testfonts::SnapshotPath(name);
        EXPECT_TRUE(platform::gtk::SaveScreenshot(path.c_str()));
        return path;
    }

    Owner owner;
    LAssistantBar bar;
    xtest::Input input;
    size_t messagesBefore = 0;
};

TEST_F(AssistantBarGui, RealClicksOnTheCurrentStepFinishCloseAndRestartReachTheOwner)
{
    ASSERT_NO_FATAL_FAILURE(Open(12101, 420, 720));
    const std::vector<LAssistantBarItem*> items = Items();
    ASSERT_EQ(items.size(), 5u);
    const LAssistantTask& task = bar.assistant.Task();
    auto* second =
        dynamic_cast<platform::TextLabel*>(LControl::Find(items[1]->view.get(), LAssistantBarItem::kTitleId));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->text, "Step 2.   " + task.steps[1].title);
    EXPECT_TRUE(second->bold) << "step titles are bold";

    // The layout: items s apart from the edges and m apart from each other,
    // Restart and Finish a row below the last, the content ending a margin after them.
    const int s = 6, m = 10, rowH = int(1.23 * bar.charHeightPixels + 0.5);
    for (size_t i = 0; i < items.size(); ++i) {
        int x = 0, y = 0;
        items[i]->GetPosition(&x, &y);
        EXPECT_EQ(x, s) << i;
        EXPECT_EQ(y, items[i]->layoutTop) << i;
        if (i > 0)
            EXPECT_EQ(items[i]->layoutTop, items[i - 1]->layoutTop + items[i - 1]->layoutHeight + m) << i;
    }
    EXPECT_EQ(bar.ContentHeight(), items.back()->layoutTop + items.back()->layoutHeight + m + rowH + m);

    // Only the current step's buttons show.
    GtkWidget* action = Widget(items[0], LAssistantBarItem::kActionId);
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(gtk_widget_get_visible(action));
    GtkWidget* laterLink = Widget(items[1], LAssistantBarItem::kLinkId);
    ASSERT_NE(laterLink, nullptr);
    EXPECT_FALSE(gtk_widget_get_visible(laterLink));

    // Painted: the current step's band and border, a later step's normal border.
    const std::string shot = Shot("assistant_bar_gui.png");
    const LAssistantItemColours colours = MainWindowAssistantColours();
    GtkWidget* firstTitle = Widget(items[0], LAssistantBarItem::kTitleId);
    GtkWidget* secondTitle = Widget(items[1], LAssistantBarItem::kTitleId);
    EXPECT_EQ(PixelNear(firstTitle, -m / 2, 2, shot), Of(colours.activeBand));
    EXPECT_EQ(PixelNear(firstTitle, -m, -m, shot), Of(colours.activeBorder));
    EXPECT_EQ(PixelNear(secondTitle, -m, -m, shot), Of(colours.normalBorder));
    EXPECT_EQ(PixelNear(secondTitle, -m / 2, 2, shot), Of(colours.normalBand));
    // The action button's own face, not the theme's.
    EXPECT_EQ(PixelNear(action, gtk_widget_get_allocated_width(action) - 3,
                        gtk_widget_get_allocated_height(action) / 2, shot),
              Of(colours.buttonFill));

    ASSERT_TRUE(Click(items[0], LAssistantBarItem::kActionId, "the first step's action"));
    EXPECT_EQ(NewMessages(), (std::vector<std::array<int64_t, 3>>{
                                 {kAssistantStepActionMessage, 12101, int64_t(task.steps[0].id)}}));

    bar.SetStep(task.steps[1].id);
    bar.RefreshItems();
    bar.UpdateRestart();
    ASSERT_TRUE(Settled());
    EXPECT_FALSE(gtk_widget_get_visible(action)) << "the first step is no longer current";
    ASSERT_TRUE(gtk_widget_get_visible(laterLink));
    Shot("assistant_bar_gui_second_step.png");
    ASSERT_TRUE(Click(items[1], LAssistantBarItem::kLinkId, "the second step's link"));
    EXPECT_EQ(NewMessages(), (std::vector<std::array<int64_t, 3>>{
                                 {kAssistantStepLinkMessage, 12101, int64_t(task.steps[1].id)}}));

    // Restart and Finish are below the fold: scrolled into sight as a person would.
    bar.scrollState.ScrollToY(bar.ContentHeight());
    ASSERT_TRUE(Settled());
    ASSERT_TRUE(Click(&bar, LAssistantBar::kFinishId, "Finish"));
    EXPECT_EQ(NewMessages(), (std::vector<std::array<int64_t, 3>>{{kAssistantCloseMessage, 0, 0}}));
    bar.scrollState.ScrollToY(0);
    ASSERT_TRUE(Settled());
    ASSERT_TRUE(Click(&bar, LAssistantBar::kCloseId, "Close"));
    EXPECT_EQ(NewMessages(), (std::vector<std::array<int64_t, 3>>{{kAssistantCloseMessage, 0, 0}}));
    bar.scrollState.ScrollToY(bar.ContentHeight());
    ASSERT_TRUE(Settled());
    Shot("assistant_bar_gui_bottom.png");
    ASSERT_TRUE(Click(&bar, LAssistantBar::kRestartId, "Restart"));
    EXPECT_EQ(NewMessages(), (std::vector<std::array<int64_t, 3>>{{kAssistantRestartMessage, 0, 0}}));

    // The last step current: Restart is disabled and a click on it says nothing.
    bar.SetStep(task.steps.back().id);
    bar.RefreshItems();
    bar.UpdateRestart();
    ASSERT_TRUE(Settled());
    messagesBefore = owner.messages.size();
    int x = 0, y = 0;
    ASSERT_TRUE(xtest::AwaitUnderPoint(input, Widget(&bar, LAssistantBar::kRestartId), 0.5, &x, &y));
    input.Click(x, y);
    xtest::RunFor(200); // fixed wait: the disabled button must send nothing within it
    EXPECT_TRUE(NewMessages().empty());
    EXPECT_FALSE(gtk_widget_get_sensitive(Widget(&bar, LAssistantBar::kRestartId)));
}

TEST_F(AssistantBarGui, ACurrentStepOutOfSightIsScrolledToTheTop)
{
    // Seven steps in a short window.
    ASSERT_NO_FATAL_FAILURE(Open(12140, 360, 360));
    const std::vector<LAssistantBarItem*> items = Items();
    ASSERT_EQ(items.size(), 7u);
    ASSERT_GT(bar.ContentHeight(), 360);
    EXPECT_EQ(bar.VisibleTop(), 0);
    EXPECT_FALSE(bar.ScrollToActiveItems()) << "the first step is in sight";

    const LAssistantTask& task = bar.assistant.Task();
    bar.SetStep(task.steps[3].id);
    bar.RefreshItems();
    ASSERT_GT(items[3]->layoutTop + items[3]->layoutHeight, 360) << "the fourth step starts out of sight";
    EXPECT_TRUE(bar.ScrollToActiveItems());
    ASSERT_TRUE(Settled());
    EXPECT_EQ(bar.VisibleTop(), items[3]->layoutTop);
    Shot("assistant_bar_gui_scrolled.png");
    // In sight now: nothing moves.
    EXPECT_FALSE(bar.ScrollToActiveItems());
    EXPECT_EQ(bar.VisibleTop(), items[3]->layoutTop);
}

} // namespace
