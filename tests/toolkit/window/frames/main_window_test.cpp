#include "core/settings/settings_store.h"
#include "core/threads/task_context.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/menu.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/frames/main_window.h"
#include "toolkit/window/menus/menu.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kSection = "MainWindowTestFrame";

struct Rect4
{
    int x = -1, y = -1, w = -1, h = -1;
    bool operator==(const Rect4&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rect4& r)
{
    return os << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}

struct TestFrame : LDocumentHostMainWindow
{
    std::vector<std::string> log;
    std::vector<std::vector<std::string>> commandLines;
    Rect4 rootArea;
    bool canClose = true;

    void ShowPreferences() override { log.push_back("preferences"); }
    void ProcessCommandLine(const char* const* args, int count) override
    {
        commandLines.emplace_back(args, args + count);
    }
    void OpenDocument(const char*) override {}
    bool CanClose() override { return canClose; }
    void OnLayout(int x, int y, int width, int height) override
    {
        rootArea = {x, y, width, height};
        LDocumentHostMainWindow::OnLayout(x, y, width, height);
    }
    ~TestFrame() override
    {
        if (IsAlive())
            DestroyWindow();
    }

    void Make(int width = 800, int height = 600,
              uint32_t style = platform::kStyleTitled | platform::kStyleClosable | platform::kStyleResizable)
    {
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(this, width, height, style, false, nullptr));
        AttachResizeHandler();
        isOpen = true;
        Show(this, true);
    }
};

// The frame's view of a control in window pixels (y from the top of the client area).
Rect4 PixelFrame(TestFrame& w, platform::View* control)
{
    platform::Point p = control->ConvertPointTo({0, 0}, w.view.get());
    double s = GetBackingScaleFactor(w.view.get());
    return {int(p.x * s + 0.5), int(p.y * s + 0.5) + GetToolbarHeight(w.view.get()),
            int(control->Frame().width * s + 0.5), int(control->Frame().height * s + 0.5)};
}

class MainWindowFrame : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        char tmpl[] = "/tmp/main_window_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        folder_ = tmpl;
        setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
        SetMainFrameServices({});
    }
    void TearDown() override
    {
        SetMainFrameServices({});
        SetMainMenu(nullptr);
        ToolkitUi::TearDown();
        ASSERT_EQ(system(("rm -rf '" + folder_ + "'").c_str()), 0);
    }
    std::string folder_;
};

TEST_F(MainWindowFrame, LayoutFrameStacksToolBarStatusBarMessageBarAndRootTable)
{
    struct Case
    {
        const char* what;
        double scale;
        bool toolBar, statusBar, statusShown, messageBar;
        bool nativeToolBar = false;
    } cases[] = {
        {"bare", 1.0, false, false, false, false},
        {"tool bar only", 1.0, true, false, false, false},
        {"status bar", 1.0, false, true, true, false},
        {"hidden status bar", 1.0, true, true, false, false},
        {"message bar without status bar", 1.0, false, false, false, true},
        {"everything", 1.0, true, true, true, true},
        {"everything at scale 2", 2.0, true, true, true, true},
        {"message bar hidden again", 2.0, true, true, true, false},
        {"under a native tool bar", 1.0, true, true, true, true, true},
        {"under a native tool bar at scale 2", 2.0, false, true, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::headless::SetScreens({1920, 1080}, c.scale);
        TestFrame w;
        w.Make(800 * int(c.scale), 600 * int(c.scale));
        if (c.nativeToolBar)
            w.nsWindow->SetToolbar(platform::MakeRef<platform::Toolbar>().get());
        LTabbedToolBarPrivate bar;
        if (c.toolBar) {
            bar.window = &w;
            bar.view = platform::MakeRef<platform::View>();
            w.view->AddSubview(bar.view.get());
            bar.tabRowHeight = 24 * int(c.scale);
            bar.buttonRowHeight = 60 * int(c.scale);
            w.toolBar = &bar;
        }
        if (c.statusBar) {
            w.statusBar.Create(w.view.get());
            w.statusBar.Show(c.statusShown);
        }
        w.messageBar.Create(&w);
        if (c.messageBar)
            w.messageBar.ShowMessage("Hello");

        int W, H;
        w.GetSize(&W, &H);
        w.LayoutFrame(W, H);

        int top = GetToolbarHeight(w.view.get());
        EXPECT_EQ(top > 0, c.nativeToolBar);
        if (c.toolBar) {
            EXPECT_EQ(PixelFrame(w, bar.view.get()), (Rect4{0, top, W, bar.Height()}));
            top += bar.Height();
        }
        int bottom = H;
        if (c.statusBar) {
            int sh = int(30 * c.scale);
            EXPECT_EQ(PixelFrame(w, w.statusBar.BarView()), (Rect4{0, H - sh, W, sh}));
            if (c.statusShown)
                bottom -= sh;
        }
        if (c.messageBar) {
            int mh = int(w.charHeightPixels * 2.375 + 0.5);
            EXPECT_EQ(mh, w.messageBar.Height());
            EXPECT_EQ(PixelFrame(w, w.messageBar.BarView()), (Rect4{0, bottom - mh, W, mh}));
            bottom -= mh;
        }
        EXPECT_EQ(w.rootArea, (Rect4{0, top, W, bottom - top}));
        w.toolBar = nullptr;
    }
}

TEST_F(MainWindowFrame, ResizingRunsTheFrameLayout)
{
    TestFrame w;
    w.Make();
    w.statusBar.Create(w.view.get());
    platform::Rect f = w.nsWindow->Frame();
    w.nsWindow->LiveResize({f.x, f.y, 900, f.height});
    int W, H;
    w.GetSize(&W, &H);
    EXPECT_EQ(W, 900);
    EXPECT_EQ(w.rootArea, (Rect4{0, 0, 900, H - 30}));
    EXPECT_EQ(PixelFrame(w, w.statusBar.BarView()).y, H - 30);
}

TEST_F(MainWindowFrame, WeeklyThanksTimerIsArmedOncePerFiring)
{
    static int checks;
    checks = 0;
    LMainFrameServices services;
    services.thanksForTheWeekCheck = [] { ++checks; };
    SetMainFrameServices(services);

    TestFrame w;
    EXPECT_FALSE(w.armed);
    EXPECT_EQ(w.thanksTimer.TimerId(), 0u);

    w.OnActivate();
    platform::RunLoop::Id first = w.thanksTimer.TimerId();
    ASSERT_NE(first, 0u);
    EXPECT_TRUE(w.armed);
    int64_t left = platform::RunLoop::TimerRemainingMs(first);
    EXPECT_GT(left, 1799 * 1000);
    EXPECT_LE(left, 1800 * 1000);

    // Activating again while it is pending changes nothing.
    w.OnActivate();
    w.OnActivate();
    EXPECT_EQ(w.thanksTimer.TimerId(), first);
    platform::RunLoop::Step(false);
    EXPECT_EQ(checks, 0);

    ASSERT_TRUE(platform::RunLoop::FireTimerSoon(first));
    for (int i = 0; i < 100 && checks == 0; ++i)
        platform::RunLoop::Step(true);
    EXPECT_EQ(checks, 1);
    EXPECT_FALSE(w.armed);
    EXPECT_EQ(w.thanksTimer.TimerId(), 0u);

    // The next activation arms it again.
    w.OnActivate();
    platform::RunLoop::Id second = w.thanksTimer.TimerId();
    EXPECT_NE(second, 0u);
    EXPECT_TRUE(w.armed);
    EXPECT_GT(platform::RunLoop::TimerRemainingMs(second), 1799 * 1000);
}

TEST_F(MainWindowFrame, ADestroyedFrameLeavesNoTimerBehind)
{
    platform::RunLoop::Id id;
    {
        TestFrame w;
        w.OnActivate();
        id = w.thanksTimer.TimerId();
        ASSERT_NE(id, 0u);
    }
    EXPECT_EQ(platform::RunLoop::TimerRemainingMs(id), -1);
}

TEST_F(MainWindowFrame, SaveAndRestoreKeepTheFrameSize)
{
    struct Case
    {
        double scale;
        bool nativeToolBar;
    } cases[] = {{1.0, false}, {1.0, true}, {2.0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " tool bar " << c.nativeToolBar);
        platform::headless::SetScreens({1920, 1080}, c.scale);
        DeleteSetting(kSection, "Width"), DeleteSetting(kSection, "Height");
        int firstW = 0, firstH = 0;
        for (int round = 0; round < 3; ++round) {
            TestFrame w;
            w.Make();
            if (c.nativeToolBar)
                w.nsWindow->SetToolbar(platform::MakeRef<platform::Toolbar>().get());
            w.statusBar.Create(w.view.get());
            w.RestorePlacement(kSection, 1000, 700, 400, 300);
            int fw, fh;
            w.GetFrameSize(&fw, &fh);
            if (round == 0)
                firstW = fw, firstH = fh;
            EXPECT_EQ(fw, firstW) << "round " << round;
            EXPECT_EQ(fh, firstH) << "round " << round;
            w.SavePlacement(kSection);
        }
    }
}

TEST_F(MainWindowFrame, MaximizedIsStoredOnlyForAZoomedResizableBoundWindow)
{
    struct Case
    {
        const char* what;
        bool resizable, zoom, unbind;
        const char* expected;
    } cases[] = {
        {"zoomed resizable", true, true, false, "1"},
        {"not zoomed", true, false, false, "0"},
        {"zoomed without the resizable style", false, true, false, "0"},
        {"zoomed but the view is no longer bound", true, true, true, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteSettingString(kSettingsCurrentUser, kSection, "Maximized", "?");
        TestFrame w;
        w.Make(800, 600,
               platform::kStyleTitled | platform::kStyleClosable |
                   (c.resizable ? uint32_t(platform::kStyleResizable) : 0u));
        if (c.zoom)
            w.nsWindow->PerformZoom();
        if (c.unbind)
            BindWindow(w.view.get(), nullptr);
        w.SavePlacement(kSection);
        char text[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, kSection, "Maximized", "", text);
        EXPECT_STREQ(text, c.expected);
        if (c.unbind)
            BindWindow(w.view.get(), &w);
    }
}

// A main menu: File (10 New, 11 Open, 12 Close, 20 Quit), View (30, 31).
platform::Ref<platform::Menu> MakeMainMenu()
{
    auto main = LCocoaMenuImpl::CreateMenu("Main");
    auto file = LCocoaMenuImpl::CreateMenu("File");
    LCocoaMenuImpl::AddItem(file.get(), 10, "&New");
    LCocoaMenuImpl::AddItem(file.get(), 11, "Open");
    LCocoaMenuImpl::AddItem(file.get(), 12, "Close");
    LCocoaMenuImpl::AddItem(file.get(), 20, "Quit");
    auto view = LCocoaMenuImpl::CreateMenu("View");
    LCocoaMenuImpl::AddItem(view.get(), 30, "Zoom In");
    LCocoaMenuImpl::AddItem(view.get(), 31, "Zoom Out");
    LCocoaMenuImpl::AddSubmenu(main.get(), "File", file.get());
    LCocoaMenuImpl::AddSubmenu(main.get(), "View", view.get());
    return main;
}

std::vector<int> Tags(platform::Menu* menu)
{
    std::vector<int> tags;
    for (int i = 0; i < menu->ItemCount(); ++i)
        tags.push_back(menu->ItemAt(i)->IsSeparator() ? -1000 - menu->ItemAt(i)->Tag()
                                                      : menu->ItemAt(i)->Tag());
    return tags;
}

TEST_F(MainWindowFrame, MenuOperationsActOnTheMainMenu)
{
    auto main = MakeMainMenu();
    SetMainMenu(main.get());
    platform::Menu* file = main->ItemAt(0)->Submenu();
    TestFrame w;
    auto enabled = [&](int c) { return LCocoaMenuImpl::IsItemEnabled(main.get(), c); };
    auto checked = [&](int c) { return LCocoaMenuImpl::FindFirstItem(main.get(), c)->IsChecked(); };

    w.EnableMenuItemRange(10, 12, false);
    EXPECT_FALSE(enabled(10) || enabled(11) || enabled(12));
    EXPECT_TRUE(enabled(20)) << "the range ends at its last command";
    w.EnableMenuItemRange(12, 10, true);
    EXPECT_FALSE(enabled(10) || enabled(11) || enabled(12)) << "first above last does nothing";
    const int list[] = {10, 30, 0, 11};
    w.EnableMenuItems(list, true);
    EXPECT_TRUE(enabled(10));
    EXPECT_FALSE(enabled(11)) << "the list ends at 0";
    w.EnableMenuItem(31, false);
    EXPECT_FALSE(w.IsMenuItemEnabled(31));
    EXPECT_TRUE(w.IsMenuItemEnabled(30));
    EXPECT_FALSE(w.IsMenuItemEnabled(99)) << "a missing command is not enabled";

    w.CheckMenuItem(20, true);
    w.CheckMenuItem(10, true);
    w.CheckMenuItem(12, true);
    w.CheckMenuRadioItem(10, 12, 11);
    EXPECT_FALSE(checked(10));
    EXPECT_TRUE(checked(11));
    EXPECT_FALSE(checked(12));
    EXPECT_TRUE(checked(20)) << "outside the range";
    w.CheckMenuRadioItems(10, 12, 30);
    EXPECT_FALSE(checked(11));
    EXPECT_TRUE(checked(30)) << "a checked command outside the range is checked as well";

    w.SetMenuItemText(11, "Open &Recent\tCtrl+O");
    char title[kMenuTitleSize];
    ASSERT_TRUE(LCocoaMenuImpl::GetItemTitle(main.get(), 11, title));
    EXPECT_STREQ(title, "Open Recent");
    w.SetMenuItemTitle(12, "Close All");
    ASSERT_TRUE(LCocoaMenuImpl::GetItemTitle(main.get(), 12, title));
    EXPECT_STREQ(title, "Close All");

    w.InsertMenuItem(11, 15, "Import");
    w.InsertMenuItemAfter(12, 16, "Export");
    w.InsertMenuSeparator(20);
    w.InsertMenuSeparatorWithId(10, 17);
    w.InsertMenuItem(99, 18, "Nowhere");
    EXPECT_EQ(Tags(file), (std::vector<int>{-1017, 10, 15, 11, 12, 16, -1000, 20}));
    // Tool tips and shortcuts land on the items; the first table entry of
    // the command gives the shortcut.
    w.SetMenuItemToolTip(11, "Opens a recent file");
    EXPECT_EQ(LCocoaMenuImpl::FindFirstItem(main.get(), 11)->ToolTip(), "Opens a recent file");
    const LKeyToCommandMap shortcuts[] = {
        {LKey::Raw(kLKeyCommand | 'E'), 31},
        {LKey::Raw(kLKeyCommand | 'R'), 16},
        {LKey::Raw(kLKeyCommand | kLKeyShift | 'R'), 16},
    };
    w.SetMenuItemTextAndShortcut(16, "Export...", shortcuts, 3);
    platform::MenuItem* exportItem = LCocoaMenuImpl::FindFirstItem(main.get(), 16);
    EXPECT_EQ(exportItem->Title(), "Export...");
    EXPECT_EQ(exportItem->KeyEquivalent(), u"r");
    w.SetMenuItemTextAndShortcut(12, "Close", shortcuts, 3);
    EXPECT_TRUE(LCocoaMenuImpl::FindFirstItem(main.get(), 12)->KeyEquivalent().empty()) << "no entry for 12";

    w.RemoveMenuItem(15);
    EXPECT_EQ(LCocoaMenuImpl::FindFirstItem(main.get(), 15), nullptr);
    EXPECT_EQ(LCocoaMenuImpl::FindFirstItem(main.get(), 18), nullptr);
}

TEST_F(MainWindowFrame, MenuOperationsWithoutAMainMenuDoNothing)
{
    TestFrame w;
    w.EnableMenuItem(10, false);
    w.CheckMenuRadioItem(1, 3, 2);
    w.InsertMenuItem(1, 2, "x");
    EXPECT_FALSE(w.IsMenuItemEnabled(10));
}

TEST_F(MainWindowFrame, FitToScreenCommandRefitsWithoutReachingTheApplication)
{
    static std::vector<int> appCommands;
    appCommands.clear();
    LMainFrameServices services;
    services.applicationCommand = [](LMainWindow*, int command, int) {
        appCommands.push_back(command);
        return true;
    };
    SetMainFrameServices(services);

    TestFrame w;
    w.Make();
    w.statusBar.Create(w.view.get());
    // Dragged mostly off the screen and taller than it.
    w.nsWindow->SetFrame({1700, -200, 800, 1400}, true);
    w.rootArea = {};
    w.OnCommand(kCmdFitToScreen, 0);
    platform::Rect f = w.nsWindow->Frame();
    platform::Rect area = platform::Screen::All()[0].VisibleFrame();
    EXPECT_GE(f.x, area.x);
    EXPECT_LE(f.MaxX(), area.MaxX());
    EXPECT_GE(f.y, area.y);
    EXPECT_LE(f.MaxY(), area.MaxY());
    int W, H;
    w.GetSize(&W, &H);
    EXPECT_EQ(w.rootArea, (Rect4{0, 0, W, H - 30})) << "the frame was laid out for the new size";
    EXPECT_TRUE(appCommands.empty());

    w.OnCommand(4242, 0);
    EXPECT_EQ(appCommands, std::vector<int>{4242});
}

TEST_F(MainWindowFrame, FrameCommands)
{
    static int abouts;
    abouts = 0;
    LMainFrameServices services;
    services.showAboutBox = [](LMainWindow*) { ++abouts; };
    SetMainFrameServices(services);

    TestFrame w;
    w.Make();
    w.OnCommand(kCmdPreferences, 0);
    EXPECT_EQ(w.log, std::vector<std::string>{"preferences"});
    w.OnCommand(kCmdAbout, 0);
    EXPECT_EQ(abouts, 1);

    w.OnCommand(kCmdMiniaturize, 0);
    EXPECT_TRUE(w.nsWindow->IsMiniaturized());
    EXPECT_TRUE(LMainWindow::TakeMinimizedMark());
    EXPECT_FALSE(LMainWindow::TakeMinimizedMark()) << "reading clears the mark";
    w.OnCommand(kCmdMaximize, 0);
    EXPECT_FALSE(w.nsWindow->IsMiniaturized());
    EXPECT_FALSE(w.nsWindow->IsZoomed());
    w.OnCommand(kCmdMaximize, 0);
    EXPECT_TRUE(w.nsWindow->IsZoomed()) << "a visible window zooms";
    w.OnCommand(kCmdCloseWindow, 0);
    EXPECT_FALSE(w.nsWindow->IsVisible());
    EXPECT_TRUE(w.IsAlive()) << "closing the frame only hides it";
    w.OnCommand(kCmdMaximize, 0);
    EXPECT_TRUE(w.nsWindow->IsVisible()) << "an invisible window comes to the front";

    w.canClose = false;
    w.OnCommand(kCmdCancel, 0);
    EXPECT_TRUE(w.IsAlive()) << "'not!' asks CanClose";
    w.canClose = true;
    w.OnCommand(kCmdCancel, 0);
    EXPECT_FALSE(w.IsAlive());
}

SingleInstanceMessage Message(std::vector<std::string> args)
{
    static SingleInstanceMessage m;
    std::memset(&m, 0, sizeof m);
    m.count = int32_t(args.size());
    for (size_t i = 0; i < args.size(); ++i)
        std::strncpy(m.args[i], args[i].c_str(), kSingleInstanceArgBytes - 1);
    return m;
}

TEST_F(MainWindowFrame, HandedOverCommandLines)
{
    static int surveys;
    surveys = 0;
    LMainFrameServices services;
    services.scheduledSurvey = [](bool dialogOpen) {
        EXPECT_FALSE(dialogOpen);
        ++surveys;
    };
    SetMainFrameServices(services);

    TestFrame w;
    w.Make();
    w.nsWindow->Miniaturize();
    w.OnSingleInstanceMessage(Message({"klangor"}));
    EXPECT_FALSE(w.nsWindow->IsMiniaturized()) << "a bare second start restores the window";
    EXPECT_TRUE(w.commandLines.empty());

    w.OnSingleInstanceMessage(Message({"klangor", "-surveysched"}));
    EXPECT_EQ(surveys, 1);
    EXPECT_TRUE(w.commandLines.empty());

    w.OnSingleInstanceMessage(Message({"klangor", "/tmp/a.wav"}));
    w.OnSingleInstanceMessage(Message({"klangor", "-surveysched", "/tmp/b.wav"}));
    ASSERT_EQ(w.commandLines.size(), 2u);
    EXPECT_EQ(w.commandLines[0], (std::vector<std::string>{"klangor", "/tmp/a.wav"}));
    EXPECT_EQ(w.commandLines[1].size(), 3u);

    // A record claiming more than 128 arguments, its slots unterminated.
    SingleInstanceMessage big = Message({});
    big.count = 5000;
    std::memset(big.args, 'a', sizeof big.args);
    w.OnSingleInstanceMessage(big);
    ASSERT_EQ(w.commandLines.size(), 3u);
    ASSERT_EQ(w.commandLines[2].size(), size_t(kSingleInstanceMaxArgs));
    EXPECT_EQ(w.commandLines[2][127], std::string(kSingleInstanceArgBytes, 'a'));
}

TEST_F(MainWindowFrame, DocumentHostFlagTellsItsListeners)
{
    struct Listener : LObservableValueListener
    {
        std::vector<bool> seen;
        void OnObservableValueChanged(ObservableValue*, bool v) override { seen.push_back(v); }
    } listener;
    TestFrame w;
    EXPECT_EQ(w.GetDocumentContext(), nullptr);
    EXPECT_EQ(GetDocumentHost(&w), static_cast<LDocumentHost*>(&w)) << "the frame is the panes' host";
    EXPECT_EQ(w.hostWindow, &w);
    w.AddListener(&listener);
    w.SetValue(true);
    w.RemoveListener(&listener);
    w.SetValue(false);
    EXPECT_EQ(listener.seen, std::vector<bool>{true});
}

} // namespace

namespace {

struct KeyWindow : LLayoutKeyWindow
{
    ~KeyWindow() override
    {
        if (IsAlive())
            DestroyWindow();
    }
};

TEST_F(MainWindowFrame, KeyWindowRemovesItsHandlerFromTheView)
{
    auto* w = new KeyWindow;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(w, 300, 200, platform::kStyleTitled, false, nullptr));
    platform::Ref<platform::View> content = w->view;
    auto* base = dynamic_cast<LCocoaViewBase*>(content.get());
    ASSERT_NE(base, nullptr);
    w->AttachKeyHandler();
    EXPECT_EQ(base->KeyHandler(), w->GetKeyHandler());
    EXPECT_EQ(w->GetKeyHandler()->window, w);
    w->DestroyWindow();
    delete w;
    EXPECT_EQ(base->KeyHandler(), nullptr) << "no dangling handler on a view that outlives its window";
}

} // namespace

namespace {

TEST_F(MainWindowFrame, KeyHandlerSendsTheStandardKeysToTheFrame)
{
    TestFrame w;
    w.Make();
    w.AttachKeyHandler();
    EXPECT_TRUE(w.GetKeyHandler()->OnKeyDown(LKey::Raw(kLKeyCommand | ',')));
    EXPECT_EQ(w.log, std::vector<std::string>{"preferences"}) << "Command-comma is 'pref'";
    EXPECT_FALSE(w.GetKeyHandler()->OnKeyDown(LKey::Raw(kLKeyCommand | 'J')));
    EXPECT_FALSE(w.GetKeyHandler()->OnKeyUp(LKey::Raw(kLKeyCommand | ',')));
    EXPECT_FALSE(w.TranslateKey(LKey::Raw('J')));
    EXPECT_EQ(w.log.size(), 1u);
}

} // namespace

namespace {

TEST_F(MainWindowFrame, SecondInstanceCommandLineReachesProcessCommandLine)
{
    setenv("XDG_CACHE_HOME", (folder_ + "/cache").c_str(), 1);
    TestFrame w;
    ASSERT_TRUE(w.StartSocketListener());
    char path[260];
    ASSERT_TRUE(GetSingleInstanceSocketPath(path));
    int fd = -1;
    for (int attempt = 0; attempt < 1000 && fd < 0; ++attempt) {
        fd = ConnectToSingleInstance(path); // the listener binds on its own thread
        if (fd < 0)
            LNullTaskContext().Sleep(5);
    }
    ASSERT_GE(fd, 0);
    const char* argv[] = {"klangor", "/tmp/take two.wav"};
    LSingleInstanceClientThread client(&fd, 2, argv);
    client.Start(kThreadPriorityNormal);
    bool late = false;
    auto timer = platform::RunLoop::AddTimer(20000, [&] { late = true; });
    while (w.commandLines.empty() && !late)
        platform::RunLoop::Step(true);
    platform::RunLoop::Cancel(timer);
    ASSERT_EQ(LNullTaskContext().Wait(client.FinishedSignal(), 10000), kWaitReady);
    close(fd);
    ASSERT_EQ(w.commandLines.size(), 1u);
    EXPECT_EQ(w.commandLines[0], (std::vector<std::string>{"klangor", "/tmp/take two.wav"}));
    unsetenv("XDG_CACHE_HOME");
}

} // namespace

namespace {

// Records the presses a window's view receives.
struct PressView : platform::View
{
    int presses = 0;
    void MouseDown(const platform::Event&) override { ++presses; }
};

} // namespace

TEST_F(MainWindowFrame, DrainingDropsInputForOtherWindowsAndDispatchesTheRest)
{
    TestFrame w;
    w.Make();
    auto view = platform::MakeRef<PressView>();
    view->SetFrame({0, 0, 800, 600});
    w.view->AddSubview(view.get());
    bool accepted = true, posted = false;
    // What waits while the quit begins: a click on the window, a plain post.
    platform::RunLoop::Post([&] {
        accepted = AcceptsEvents();
        platform::headless::Press(w.nsWindow.get(), {100, 100});
        platform::headless::Release(w.nsWindow.get(), {100, 100});
    });
    platform::RunLoop::Post([&] { posted = true; });
    DrainPendingEvents();
    EXPECT_FALSE(accepted) << "the mark is 0 while draining";
    EXPECT_TRUE(posted);
    EXPECT_EQ(view->presses, 0) << "input for a window that is not the modal one is dropped";
    EXPECT_TRUE(AcceptsEvents());
    // Afterwards input arrives again.
    platform::headless::Press(w.nsWindow.get(), {100, 100});
    platform::headless::Release(w.nsWindow.get(), {100, 100});
    EXPECT_EQ(view->presses, 1);
}

TEST_F(MainWindowFrame, AScheduledSurveyKnowsWhetherADialogIsOpen)
{
    static std::vector<bool> arrivals;
    arrivals.clear();
    LMainFrameServices services;
    services.scheduledSurvey = [](bool dialogOpen) { arrivals.push_back(dialogOpen); };
    SetMainFrameServices(services);
    TestFrame w;
    w.Make();
    RecordingWindow dialog;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&dialog, 200, 100, platform::kStyleTitled, false, nullptr));
    platform::RunLoop::Post([&] {
        w.OnSingleInstanceMessage(Message({"klangor", "-surveysched"}));
        dialog.EndDialog(kCmdOK);
    });
    dialog.DoModal(&w, kPositionOnScreen);
    w.OnSingleInstanceMessage(Message({"klangor", "-surveysched"}));
    EXPECT_EQ(arrivals, (std::vector<bool>{true, false}));
    SetMainFrameServices(LMainFrameServices{});
}
