// Under X (xvfb-run): real input reaches the model through the GTK mirror.
// The X test extension types and clicks as a person would, setxkbmap
// switches the display's layout, and the window manager's moves, resizes
// and state changes are made on the mirror's X window as a window manager
// makes them. The mirror of an idle window costs next to nothing.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "platform/runloop/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/headless/inject.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/menu.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window.h"
#include "tests/input_handled.h"
#include "tests/xtest_input.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <sys/resource.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using platform::Ref;

// A view that takes the keyboard and writes down what reaches it.
struct KeyView : platform::View
{
    using platform::View::View;
    std::vector<std::string> log;
    bool AcceptsFirstResponder() const override { return true; }
    void KeyDown(const platform::Event& e) override
    {
        std::string chars;
        for (char16_t c : e.charactersIgnoringModifiers)
            chars += char(c);
        log.push_back("down " + std::to_string(e.keyCode) + " '" + chars + "'" + (e.isRepeat ? " repeat" : ""));
    }
    void KeyUp(const platform::Event& e) override { log.push_back("up " + std::to_string(e.keyCode)); }
    void FlagsChanged(const platform::Event& e) override
    {
        log.push_back("flags " + std::to_string(e.modifierFlags & ~uint32_t(platform::kFlagCapsLock)));
    }
};

struct RecordingDelegate : platform::WindowDelegate
{
    std::vector<std::string> log;
    platform::Size WillResize(platform::Window*, platform::Size proposed) override
    {
        log.push_back("will resize " + std::to_string(int(proposed.width)) + "x" +
                      std::to_string(int(proposed.height)));
        return proposed;
    }
    void DidResize(platform::Window*) override { log.push_back("did resize"); }
    void WillMiniaturize(platform::Window*) override { log.push_back("will miniaturize"); }
    void DidMiniaturize(platform::Window*) override { log.push_back("did miniaturize"); }
    void DidDeminiaturize(platform::Window*) override { log.push_back("did deminiaturize"); }
    bool ShouldZoom(platform::Window*, const platform::Rect&) override
    {
        log.push_back("should zoom");
        return true;
    }
};

constexpr double kScreenWidth = 1280, kScreenHeight = 1024; // xvfb-run's screen

class GtkInputGui : public testing::Test
{
protected:
    void SetUp() override
    {
        platform::headless::SetScreens({kScreenWidth, kScreenHeight}, 1.0);
        platform::KeyboardLayout::Select("us");
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    }
    void TearDown() override
    {
        for (auto& w : windows) {
            w->SetDelegate(nullptr);
            w->Close();
        }
        windows.clear();
        platform::Application::Shared().SetMainMenu(nullptr);
        platform::Application::Shared().SetMenuKeyEquivalentHandler(nullptr);
        if (platform::gtk::IsRunning()) {
            platform::gtk::Sync();
            platform::gtk::Stop();
        }
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        platform::KeyboardLayout::Select("us");
    }
    // A titled window shown with its mirror mapped, the keyboard on it.
    platform::Window* Show(platform::Rect content, uint32_t style = platform::kStyleTitled | platform::kStyleClosable)
    {
        auto w = platform::MakeRef<platform::Window>(content, style);
        windows.push_back(w);
        w->MakeKeyAndOrderFront();
        platform::gtk::Sync();
        GtkWidget* mirror = platform::gtk::WindowWidget(w.get());
        EXPECT_NE(mirror, nullptr);
        if (mirror) {
            EXPECT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(mirror); }));
            // A window manager gives the keyboard to the window a person picks.
            gdk_window_focus(gtk_widget_get_window(mirror), GDK_CURRENT_TIME);
            EXPECT_TRUE(xtest::AwaitFocused(gtk_widget_get_window(mirror))) << "the window never had the keyboard";
            int x = 0, y = 0;
            xtest::WidgetOrigin(mirror, &x, &y);
            input.MoveTo(x + 5, y + 5);
            EXPECT_TRUE(xtest::AwaitInputHandled()) << "the pointer never came over the window";
        }
        return w.get();
    }
    static Display* XDisplay() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }
    static ::Window Xid(platform::Window* w)
    {
        return gdk_x11_window_get_xid(gtk_widget_get_window(platform::gtk::WindowWidget(w)));
    }
    // The mirror's place on the display, as X has it.
    static GdkRectangle RootGeometry(platform::Window* w)
    {
        GdkRectangle r{};
        gdk_window_get_frame_extents(gtk_widget_get_window(platform::gtk::WindowWidget(w)), &r);
        return r;
    }
    template <class F> static F X11(const char* name) { return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name)); }

    RecordingDelegate delegate; // outlives the windows
    xtest::Input input;
    std::vector<Ref<platform::Window>> windows;
};

TEST_F(GtkInputGui, KeysReachTheFirstResponderWithTheirCodesRepeatsAndModifiers)
{
    platform::Window* w = Show({200, 300, 300, 200});
    auto view = platform::MakeRef<KeyView>(platform::Rect{10, 10, 100, 50});
    w->ContentView()->AddSubview(view.get());
    ASSERT_TRUE(w->MakeFirstResponder(view.get()));

    input.Tap(XK_b);
    input.Tap(XK_space);
    input.Tap(XK_Escape);
    ASSERT_TRUE(xtest::Await([&] { return view->log.size() >= 6; }));
    EXPECT_EQ(view->log, (std::vector<std::string>{"down 11 'b'", "up 11", "down 49 ' '", "up 49",
                                                   "down 53 '\x1b'", "up 53"}));
    view->log.clear();

    // Shift alone is a modifier change; a key held down repeats.
    unsigned shift = input.Keycode(XK_Shift_L), k = input.Keycode(XK_k);
    input.KeycodeEvent(shift, true);
    input.KeycodeEvent(k, true);
    // Held past the server's auto-repeat delay: until a repeat has come.
    EXPECT_TRUE(xtest::AwaitPolling([&] {
        return !view->log.empty() && view->log.back().size() > 7 &&
               view->log.back().compare(view->log.back().size() - 7, 7, " repeat") == 0;
    })) << "no repeat came while the key was held";
    input.KeycodeEvent(k, false);
    input.KeycodeEvent(shift, false);
    ASSERT_TRUE(xtest::Await([&] { return !view->log.empty() && view->log.back() == "flags 0"; }))
        << testing::PrintToString(view->log);
    ASSERT_GE(view->log.size(), 5u) << testing::PrintToString(view->log);
    EXPECT_EQ(view->log[0], "flags " + std::to_string(platform::kFlagShift));
    EXPECT_EQ(view->log[1], "down 40 'K'");
    for (size_t i = 2; i + 2 < view->log.size(); ++i)
        EXPECT_EQ(view->log[i], "down 40 'K' repeat");
    EXPECT_EQ(view->log[view->log.size() - 2], "up 40");
}

// Ctrl with the key labelled as the shortcut's letter chooses the item,
// whatever the layout puts where.
TEST_F(GtkInputGui, ShortcutsFollowTheDisplaysLayout)
{
    auto menu = platform::MakeRef<platform::Menu>("Main");
    std::string chosen;
    for (auto [title, key] : std::vector<std::pair<const char*, char16_t>>{
             {"Quit", u'q'}, {"Select All", u'a'}, {"Undo", u'z'}, {"Redo", u'y'}}) {
        auto item = platform::MakeRef<platform::MenuItem>(title, 0);
        item->SetKeyEquivalent(std::u16string(1, key), platform::kFlagCommand);
        item->SetAction([&chosen](platform::MenuItem* i) { chosen = i->Title(); });
        menu->AddItem(item.get());
    }
    auto& app = platform::Application::Shared();
    app.SetMainMenu(menu.get());
    app.SetMenuKeyEquivalentHandler([&](const platform::Event& e) {
        platform::MenuItem* item = menu->ItemForKeyEquivalent(e);
        if (item)
            item->Choose();
        return item != nullptr;
    });
    platform::Window* w = Show({200, 300, 300, 200});
    (void)w;
    xtest::LayoutGuard restore;

    struct Case
    {
        const char* layout;
        unsigned long labelled; // the keysym printed on the key
        const char* item;
    };
    for (const Case& c : {Case{"fr", XK_a, "Select All"}, Case{"fr", XK_q, "Quit"}, Case{"de", XK_z, "Undo"},
                          Case{"de", XK_y, "Redo"}, Case{"us", XK_q, "Quit"}}) {
        ASSERT_TRUE(xtest::SetLayout(c.layout));
        EXPECT_TRUE(xtest::Await([&] { return platform::KeyboardLayout::Current() == c.layout; })) << c.layout;
        chosen.clear();
        input.Tap(c.labelled, true);
        EXPECT_TRUE(xtest::Await([&] { return !chosen.empty(); })) << c.layout << " " << c.item;
        EXPECT_EQ(chosen, c.item) << c.layout;
    }
}

TEST_F(GtkInputGui, MovesAndResizesByTheWindowManagerReachTheModel)
{
    platform::Window* w = Show({200, 300, 300, 200}, platform::kStyleTitled | platform::kStyleResizable);
    w->SetDelegate(&delegate);
    auto moveResize = X11<int (*)(Display*, ::Window, int, int, unsigned, unsigned)>("XMoveResizeWindow");
    auto move = X11<int (*)(Display*, ::Window, int, int)>("XMoveWindow");
    ASSERT_TRUE(moveResize && move);
    platform::Rect before = w->Frame();

    // A move: the frame's origin follows, the size does not change.
    move(XDisplay(), Xid(w), 333, 222);
    ASSERT_TRUE(xtest::Await([&] { return w->Frame().x == 333; }));
    EXPECT_EQ(w->Frame(), (platform::Rect{333, kScreenHeight - 222 - before.height, before.width, before.height}));
    EXPECT_TRUE(delegate.log.empty());
    // The mirror leaves the window where it was put.
    xtest::RunFor(200); // fixed wait: the mirror must not move it back
    EXPECT_EQ(RootGeometry(w).x, 333);
    EXPECT_EQ(RootGeometry(w).y, 222);

    // A resize goes through the live-resize path.
    moveResize(XDisplay(), Xid(w), 333, 222, 420, 260);
    ASSERT_TRUE(xtest::Await([&] { return w->Frame().width == 420; }));
    platform::Rect content = w->ContentRectForFrame(w->Frame());
    EXPECT_EQ(content.width, 420);
    EXPECT_EQ(content.height, 260);
    EXPECT_EQ(w->Frame().y + w->Frame().height, kScreenHeight - 222) << "the top edge stays";
    EXPECT_EQ(w->ContentView()->Frame().width, 420) << "the content follows";
    EXPECT_EQ(delegate.log, (std::vector<std::string>{"will resize 420x" + std::to_string(int(w->Frame().height)),
                                                      "did resize"}));
    xtest::RunFor(200); // fixed wait: the mirror must not size it back
    EXPECT_EQ(RootGeometry(w).width, 420);

    // The program still moves its window.
    w->SetFrameOrigin({100, 100});
    ASSERT_TRUE(xtest::Await([&] { return RootGeometry(w).x == 100; }));
    EXPECT_EQ(RootGeometry(w).y, int(kScreenHeight - 100 - w->Frame().height));
}

TEST_F(GtkInputGui, MinimisingAndZoomingByTheWindowManagerReachTheModel)
{
    platform::Window* w = Show({200, 300, 300, 200}, platform::kStyleTitled | platform::kStyleResizable);
    w->SetDelegate(&delegate);
    auto unmap = X11<int (*)(Display*, ::Window)>("XUnmapWindow");
    auto map = X11<int (*)(Display*, ::Window)>("XMapWindow");
    auto intern = X11<Atom (*)(Display*, const char*, int)>("XInternAtom");
    auto change = X11<int (*)(Display*, ::Window, Atom, Atom, int, int, const unsigned char*, int)>(
        "XChangeProperty");
    ASSERT_TRUE(unmap && map && intern && change);

    // Iconified as a window manager does it: the window is unmapped.
    unmap(XDisplay(), Xid(w));
    ASSERT_TRUE(xtest::Await([&] { return w->IsMiniaturized(); }));
    EXPECT_EQ(delegate.log, (std::vector<std::string>{"will miniaturize", "did miniaturize"}));
    xtest::RunFor(100); // fixed wait: the unmapped window's mirror must not go
    ASSERT_NE(platform::gtk::WindowWidget(w), nullptr) << "a minimised window keeps its mirror";
    map(XDisplay(), Xid(w));
    ASSERT_TRUE(xtest::Await([&] { return !w->IsMiniaturized(); }));
    EXPECT_TRUE(w->IsVisible());
    EXPECT_EQ(delegate.log.back(), "did deminiaturize");

    // Maximised: the window manager's state property says so.
    Atom state = intern(XDisplay(), "_NET_WM_STATE", 0);
    Atom both[2] = {intern(XDisplay(), "_NET_WM_STATE_MAXIMIZED_VERT", 0),
                    intern(XDisplay(), "_NET_WM_STATE_MAXIMIZED_HORZ", 0)};
    change(XDisplay(), Xid(w), state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(both), 2);
    ASSERT_TRUE(xtest::Await([&] { return w->IsZoomed(); }));
    EXPECT_NE(std::find(delegate.log.begin(), delegate.log.end(), "should zoom"), delegate.log.end());
    EXPECT_EQ(w->Frame(), platform::Screen::All()[0].VisibleFrame());
    change(XDisplay(), Xid(w), state, XA_ATOM, 32, PropModeReplace, nullptr, 0);
    ASSERT_TRUE(xtest::Await([&] { return !w->IsZoomed(); }));
}

// The model's screen space starts at the primary monitor's bottom-left
// corner, which need not be the display's origin.
TEST_F(GtkInputGui, WindowsArePlacedOnTheRootAfterThePrimarysOrigin)
{
    platform::gtk::SetPrimaryRootRect({300, 100, 800, 600});
    platform::Window* w = Show({40, 50, 200, 100});
    ASSERT_TRUE(xtest::Await([&] { return RootGeometry(w).x == 340; }));
    EXPECT_EQ(RootGeometry(w).y, int(100 + 600 - (50 + w->Frame().height)));
}

// A modal window stays in front of the program's other windows, a page over
// the whole main window included, also one that comes up while the modal
// loop runs (X maps it on top). The loop lets no click through to the page,
// so a modal window left behind it could never be answered.
TEST_F(GtkInputGui, AModalWindowStaysInFrontOfAPageShownBeforeOrWhileItRuns)
{
    struct Case
    {
        const char* name;
        bool pageFirst;
    } cases[] = {{"page shown before the modal", true}, {"page shown while the modal runs", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Window* main = Show({50, 50, 1000, 800});
        auto page = platform::MakeRef<platform::Window>(platform::Rect{50, 50, 1000, 800}, platform::kStyleBorderless);
        windows.push_back(page);
        main->AddChildWindow(page.get());
        auto modal = platform::MakeRef<platform::Window>(platform::Rect{400, 350, 300, 150}, platform::kStyleTitled);
        windows.push_back(modal);
        modal->SetLevel(platform::kLevelModalPanel);
        main->AddChildWindow(modal.get());
        auto button = platform::MakeRef<platform::Button>(platform::Rect{100, 60, 100, 30});
        button->title = "Answer";
        button->action = [&](platform::Button*) { platform::Application::Shared().StopModal(modal.get(), 7); };
        modal->ContentView()->AddSubview(button.get());
        auto mapped = [](platform::Window* w) {
            GtkWidget* mirror = platform::gtk::WindowWidget(w);
            return mirror && gtk_widget_get_mapped(mirror);
        };
        if (c.pageFirst) {
            page->OrderFront();
            platform::gtk::Sync();
            ASSERT_TRUE(xtest::Await([&] { return mapped(page.get()); }));
        }
        bool clicked = false;
        platform::RunLoop::Post([&] {
            if (!c.pageFirst) {
                ASSERT_TRUE(xtest::Await([&] { return mapped(modal.get()); }));
                page->OrderFront();
            }
            platform::gtk::Sync();
            ASSERT_TRUE(xtest::Await([&] { return mapped(page.get()) && mapped(modal.get()); }));
            // The modal window stays above the page: its button comes under the point.
            GtkWidget* widget = platform::gtk::ControlWidget(button.get());
            int x = 0, y = 0;
            ASSERT_TRUE(xtest::AwaitUnderPoint(input, widget, 0.5, &x, &y)) << "the button stayed covered";
            input.Click(x, y);
            clicked = true;
        });
        // A guard for a click that never reaches the button.
        auto guard = platform::RunLoop::AddTimer(
            5000, [&] { platform::Application::Shared().StopModal(modal.get(), -1); });
        const int code = platform::Application::Shared().RunModalForWindow(modal.get());
        platform::RunLoop::Cancel(guard);
        EXPECT_TRUE(clicked);
        EXPECT_EQ(code, 7) << "the click did not reach the modal window's button";
        for (auto& w : windows)
            w->Close();
        windows.clear();
        platform::gtk::Sync();
    }
}

TEST_F(GtkInputGui, AnIdleWindowWithEightyControlsCostsUnderTwoPercentOfACore)
{
    platform::Window* w = Show({100, 100, 900, 700});
    std::vector<Ref<platform::Button>> buttons;
    for (int i = 0; i < 80; ++i) {
        platform::Rect r{10.0 + (i % 4) * 220, 10.0 + (i / 4) * 32, 200, 24};
        Ref<platform::View> v;
        switch (i % 4) {
        case 0: {
            auto b = platform::MakeRef<platform::Button>(r);
            b->title = "Button " + std::to_string(i);
            buttons.push_back(b);
            v = b;
            break;
        }
        case 1: {
            auto f = platform::MakeRef<platform::TextField>(r);
            f->SetStringValue("Field " + std::to_string(i));
            v = f;
            break;
        }
        case 2: {
            auto l = platform::MakeRef<platform::TextLabel>(r);
            l->SetText("Label " + std::to_string(i));
            v = l;
            break;
        }
        default: {
            auto p = platform::MakeRef<platform::ProgressIndicator>(r);
            p->SetValue(0.5);
            v = p;
        }
        }
        w->ContentView()->AddSubview(v.get());
    }
    platform::gtk::Sync();
    ASSERT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(w))) << "the window was never drawn";

    auto cpu = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    auto wall = [] { return g_get_monotonic_time() / 1e6; };
    double cpu0 = cpu(), wall0 = wall();
    xtest::RunFor(3000); // fixed wait: the idle mirror must not use the processor for a while
    double share = (cpu() - cpu0) / (wall() - wall0);
    EXPECT_LT(share, 0.02) << "an idle mirror used " << share * 100 << "% of a core";

    // A change still shows, without being polled for.
    buttons[3]->title = "Changed";
    platform::ControlChanged(buttons[3].get());
    GtkWidget* widget = platform::gtk::ControlWidget(buttons[3].get());
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(xtest::Await([&] { return std::string(gtk_button_get_label(GTK_BUTTON(widget))) == "Changed"; }));
}

} // namespace
