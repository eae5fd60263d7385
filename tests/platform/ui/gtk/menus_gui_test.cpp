// Under X (xvfb-run): menus show through GTK as the model says. Only a
// checked item carries a check mark, plain items and items switched off carry
// none, separators are separator lines, and a state changed while the menu is
// closed shows the next time it opens. Items are chosen with real pointer
// clicks (X test extension). Screenshots go to the build folder.

#include <gtest/gtest.h>

#include "platform/runloop/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/headless/inject.h"
#include "platform/ui/menu.h"
#include "platform/ui/window.h"
#include "tests/input_handled.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

enum class Shown
{
    Plain,     // a GtkMenuItem without a check indicator
    Checked,   // an active GtkCheckMenuItem
    Separator, // a GtkSeparatorMenuItem
    Holder,    // a GtkMenuItem holding a submenu
};

const char* Name(Shown s)
{
    switch (s) {
    case Shown::Plain:
        return "plain";
    case Shown::Checked:
        return "checked";
    case Shown::Separator:
        return "separator";
    case Shown::Holder:
        return "submenu holder";
    }
    return "?";
}

// What the widget is, or an explanation of what is wrong with it.
std::string Describe(GtkWidget* w)
{
    if (GTK_IS_SEPARATOR_MENU_ITEM(w))
        return "separator";
    if (GTK_IS_CHECK_MENU_ITEM(w))
        return gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(w)) ? "checked" : "unchecked check item";
    if (GTK_IS_MENU_ITEM(w))
        return gtk_menu_item_get_submenu(GTK_MENU_ITEM(w)) ? "submenu holder" : "plain";
    return G_OBJECT_TYPE_NAME(w);
}

std::vector<GtkWidget*> Children(GtkWidget* shell)
{
    std::vector<GtkWidget*> out;
    GList* list = gtk_container_get_children(GTK_CONTAINER(shell));
    for (GList* l = list; l; l = l->next)
        out.push_back(GTK_WIDGET(l->data));
    g_list_free(list);
    return out;
}

// Each child of the GTK menu against what it should show as.
void ExpectShown(GtkWidget* shell, const std::vector<Shown>& want, const std::string& where)
{
    std::vector<GtkWidget*> items = Children(shell);
    ASSERT_EQ(items.size(), want.size()) << where;
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(Describe(items[i]), Name(want[i])) << where << ", item " << i;
}

GtkWidget* FindMenuBar(GtkWidget* w)
{
    if (GTK_IS_MENU_BAR(w))
        return w;
    if (!GTK_IS_CONTAINER(w))
        return nullptr;
    for (GtkWidget* child : Children(w))
        if (GtkWidget* bar = FindMenuBar(child))
            return bar;
    return nullptr;
}

// How far the darkest or lightest row down the widget's middle stands off
// its top row (the menu's background), in 0..255 grey levels, read back
// from the screen: a separator line must stand off clearly.
int LineContrast(GtkWidget* w)
{
    int x = 0, y = 0;
    if (!xtest::WidgetOrigin(w, &x, &y))
        return -1;
    int width = gtk_widget_get_allocated_width(w), height = gtk_widget_get_allocated_height(w);
    GdkPixbuf* shot =
        gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x + width / 4, y, width / 2, height);
    if (!shot)
        return -1;
    const guchar* px = gdk_pixbuf_get_pixels(shot);
    int stride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
    auto grey = [&](int row) {
        int sum = 0, n = gdk_pixbuf_get_width(shot);
        for (int i = 0; i < n; ++i) {
            const guchar* p = px + row * stride + i * channels;
            sum += (p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000;
        }
        return sum / n;
    };
    int background = grey(0), most = 0;
    for (int row = 1; row < gdk_pixbuf_get_height(shot); ++row)
        most = std::max(most, std::abs(grey(row) - background));
    g_object_unref(shot);
    return most;
}

// A real click in the middle of the widget.
void ClickOn(xtest::Input& input, GtkWidget* w)
{
    int x = 0, y = 0;
    ASSERT_TRUE(xtest::AwaitUnderPoint(input, w, 0.5, &x, &y)) << "the item never came under the pointer";
    // Each step reaches GTK before the next: the item is lit by the motion, then pressed.
    input.MoveTo(x - 3, y);
    ASSERT_TRUE(xtest::AwaitInputHandled());
    input.MoveTo(x, y);
    ASSERT_TRUE(xtest::AwaitInputHandled());
    input.Button(1, true);
    ASSERT_TRUE(xtest::AwaitInputHandled());
    input.Button(1, false);
}

class GtkMenusGui : public testing::Test
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        platform::headless::SetScreens({1024, 768}, 1.0);
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
        window = platform::MakeRef<platform::Window>(platform::Rect{100, 100, 460, 320}, platform::kStyleTitled);
        window->SetBackgroundColour(0.93, 0.93, 0.93);
        window->OrderFront();
        GtkWidget* mirror = nullptr;
        ASSERT_TRUE(xtest::Await([&] {
            platform::gtk::Sync();
            mirror = platform::gtk::WindowWidget(window.get());
            return mirror && gtk_widget_get_mapped(mirror);
        })) << "the window never mapped";
        ASSERT_TRUE(xtest::AwaitRedrawn(mirror)) << "the window was never drawn";
    }
    void TearDown() override
    {
        if (!platform::gtk::IsRunning())
            return;
        platform::Application::Shared().SetMenuBarWindow(nullptr);
        platform::Application::Shared().SetMainMenu(nullptr);
        if (window)
            window->Close();
        platform::gtk::Stop();
    }

    platform::MenuItem* Add(platform::Menu* menu, const char* title, int tag, bool checked = false)
    {
        auto item = platform::MakeRef<platform::MenuItem>(title, tag);
        item->SetChecked(checked);
        item->SetAction([this](platform::MenuItem* chosen) { this->chosen.push_back(chosen->Tag()); });
        menu->AddItem(item.get());
        return item.get();
    }
    static void AddSeparator(platform::Menu* menu)
    {
        auto item = platform::MakeRef<platform::MenuItem>("", 0);
        item->SetSeparator(true);
        menu->AddItem(item.get());
    }

    xtest::Input input;
    platform::Ref<platform::Window> window;
    std::vector<int> chosen;
};

TEST_F(GtkMenusGui, PopupShowsMarksOnlyOnCheckedItemsAndAClickReachesTheItem)
{
    auto menu = platform::MakeRef<platform::Menu>("context");
    platform::MenuItem* plain = Add(menu.get(), "Plain Command", 1);
    platform::MenuItem* on = Add(menu.get(), "Checked Toggle", 2, true);
    platform::MenuItem* off = Add(menu.get(), "Toggle Switched Off", 3, false);
    AddSeparator(menu.get());
    auto sub = platform::MakeRef<platform::Menu>("More");
    Add(sub.get(), "Inner Checked", 11, true);
    Add(sub.get(), "Inner Plain", 12);
    auto holder = platform::MakeRef<platform::MenuItem>("More", -1);
    holder->SetSubmenu(sub.get());
    menu->AddItem(holder.get());
    AddSeparator(menu.get());
    platform::MenuItem* disabled = Add(menu.get(), "Disabled Checked", 5, true);
    disabled->SetEnabled(false);
    (void)plain;

    // Each round: the states before the menu opens, the item clicked, and
    // what each row must show.
    struct Round
    {
        bool onChecked, offChecked;
        int click; // row index
        int expectTag;
        std::vector<Shown> rows;
        const char* snapshot;
    } rounds[] = {
        {true,
         false,
         1,
         2,
         {Shown::Plain, Shown::Checked, Shown::Plain, Shown::Separator, Shown::Holder, Shown::Separator,
          Shown::Checked},
         "popup_menu_marks_gui.png"},
        // The states swapped while the menu was closed.
        {false,
         true,
         0,
         1,
         {Shown::Plain, Shown::Plain, Shown::Checked, Shown::Separator, Shown::Holder, Shown::Separator,
          Shown::Checked},
         "popup_menu_marks_swapped_gui.png"},
    };
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.snapshot);
        on->SetChecked(r.onChecked);
        off->SetChecked(r.offChecked);
        chosen.clear();
        bool shown = false;
        auto poll = platform::RunLoop::AddRepeatingTimer(50, [&] {
            GtkWidget* shell = platform::gtk::PopupMenuWidget();
            if (!shell)
                return true;
            shown = true;
            EXPECT_TRUE(xtest::AwaitRedrawn(shell)) << "the pop-up was never drawn";
            EXPECT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath(r.snapshot).c_str()));
            ExpectShown(shell, r.rows, "pop-up");
            std::vector<GtkWidget*> items = Children(shell);
            if (items.size() == r.rows.size()) {
                GtkWidget* inner = gtk_menu_item_get_submenu(GTK_MENU_ITEM(items[4]));
                EXPECT_TRUE(inner != nullptr);
                if (inner)
                    ExpectShown(inner, {Shown::Checked, Shown::Plain}, "sub-menu");
                // A hairline fading into the background is no separator.
                for (size_t sep : {size_t(3), size_t(5)})
                    EXPECT_GE(LineContrast(items[sep]), 48) << "separator " << sep;
                EXPECT_FALSE(gtk_widget_get_sensitive(items[6]));
                EXPECT_TRUE(gtk_widget_get_sensitive(items[1]));
                ClickOn(input, items[size_t(r.click)]);
            } else {
                input.Tap(0xff1b /* Escape */);
            }
            return false;
        });
        menu->PopUp(window.get(), {160, 360});
        if (!shown)
            platform::RunLoop::Cancel(poll);
        ASSERT_TRUE(shown) << "the pop-up never showed";
        EXPECT_EQ(chosen, std::vector<int>{r.expectTag});
        // The click ran the action only: the model's states are the owner's.
        EXPECT_EQ(on->IsChecked(), r.onChecked);
        EXPECT_EQ(off->IsChecked(), r.offChecked);
    }
}

// A menu bar's menus keep their GTK mirrors between openings: a state the
// owner changes as the menu opens must still show, and the click still land.
class FlipOnOpen : public platform::MenuDelegate
{
public:
    platform::MenuItem* a = nullptr;
    platform::MenuItem* b = nullptr;
    int opened = 0;
    void MenuNeedsUpdate(platform::Menu*) override
    {
        ++opened;
        a->SetChecked(opened % 2 == 1);
        b->SetChecked(opened % 2 == 0);
    }
};

TEST_F(GtkMenusGui, MenuBarMenuFollowsStatesSetAsItOpens)
{
    auto bar = platform::MakeRef<platform::Menu>("Klangor");
    auto view = platform::MakeRef<platform::Menu>("View");
    FlipOnOpen flip;
    flip.a = Add(view.get(), "Waveform", 21);
    flip.b = Add(view.get(), "Spectrum", 22);
    AddSeparator(view.get());
    Add(view.get(), "Zoom In", 23);
    view->SetDelegate(&flip);
    auto title = platform::MakeRef<platform::MenuItem>("View", -1);
    title->SetSubmenu(view.get());
    bar->AddItem(title.get());
    platform::Application::Shared().SetMainMenu(bar.get());
    platform::Application::Shared().SetMenuBarWindow(window.get());
    GtkWidget* gtkBar = nullptr;
    ASSERT_TRUE(xtest::Await([&] {
        platform::gtk::Sync();
        gtkBar = FindMenuBar(platform::gtk::WindowWidget(window.get()));
        return gtkBar && gtk_widget_get_mapped(gtkBar);
    })) << "the menu bar never came";
    ASSERT_TRUE(xtest::AwaitRedrawn(gtkBar)) << "the menu bar was never drawn";
    std::vector<GtkWidget*> titles = Children(gtkBar);
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_FALSE(GTK_IS_CHECK_MENU_ITEM(titles[0]));
    GtkWidget* shell = gtk_menu_item_get_submenu(GTK_MENU_ITEM(titles[0]));
    ASSERT_TRUE(shell != nullptr);

    // First opening: Waveform checked; second: Spectrum checked. The
    // Waveform row is chosen, then the Zoom In row.
    struct Round
    {
        std::vector<Shown> rows;
        int click;
        int expectTag;
        const char* snapshot;
    } rounds[] = {
        {{Shown::Checked, Shown::Plain, Shown::Separator, Shown::Plain}, 0, 21, "menu_bar_marks_gui.png"},
        {{Shown::Plain, Shown::Checked, Shown::Separator, Shown::Plain},
         3,
         23,
         "menu_bar_marks_swapped_gui.png"},
    };
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.snapshot);
        chosen.clear();
        ClickOn(input, titles[0]);
        ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(shell); }, 3000))
            << "the menu never opened";
        EXPECT_TRUE(xtest::AwaitRedrawn(shell)) << "the menu was never drawn";
        EXPECT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath(r.snapshot).c_str()));
        ExpectShown(shell, r.rows, "menu bar menu");
        std::vector<GtkWidget*> rows = Children(shell);
        ASSERT_EQ(rows.size(), r.rows.size());
        ClickOn(input, rows[size_t(r.click)]);
        EXPECT_TRUE(xtest::Await([&] { return !chosen.empty(); }, 3000));
        EXPECT_EQ(chosen, std::vector<int>{r.expectTag});
        xtest::Await([&] { return !gtk_widget_get_mapped(shell); }, 2000);
    }
    EXPECT_EQ(flip.opened, 2);
}

} // namespace
