/*
 * Follows platform window events through the window manager, the native window's delegate, to the
 * window object, and checks what arrives and in which order. TopWindow and small helper handlers
 * write short entries to a log owned by the fixture; tests clear it, cause one event and compare
 * the entries. The resize tests attach a handler and a message receiver, the keyboard tests attach
 * a key handler to the content view, and the panel tests use native panels directly. Leaving full
 * screen ends in posted work, so Drain must run before its result is checked.
 */
#include "toolkit/window/base/window_manager.h"

#include "platform/ui/controls.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_view.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/cocoa_window.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/top_level_window.h"
#include "toolkit/window/base/view_base.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Points to the log of the running fixture and is null between tests. Events that arrive when no
// test is listening are dropped instead of being written to a vector that no longer exists.
std::vector<std::string>* gLog = nullptr;

void Log(const std::string& s)
{
    if (gLog)
        gLog->push_back(s);
}

struct LoggingTip : LTipObject
{
    void Hide() override { Log("tip hidden"); }
};

struct FocusControl : LPaintControlInput
{
    void OnSetFocus() override { Log("focus"); }
    void OnKillFocus() override { Log("kill focus"); }
};

// A custom-drawn control view that can hold the focus.
struct PaintControlView : LCocoaViewBase
{
    FocusControl control;
    PaintControlView(LWindow* w) : LCocoaViewBase({0, 0, 50, 20}, w) {}
    // The view must accept the focus, otherwise MakeFirstResponder would refuse it and no focus
    // entries could be logged.
    bool AcceptsFirstResponder() const override { return true; }
    bool IsPaintControlView() const override { return true; }
    // The accessor is const but hands out a control that callers may change, hence the cast. The
    // view owns the control, so the pointer is good only as long as the view is.
    LPaintControlInput* PaintControl() const override { return const_cast<FocusControl*>(&control); }
};

// A top-level window made the way every toolkit window is.
struct TopWindow : LLayoutWindow
{
    void OnActivate() override { Log("activate"); }
    void OnDeactivate() override { Log("deactivate"); }
    void UpdateControls() override { Log("update"); }
    void OnMinimize() override { Log("minimize"); }
    void OnRestore() override { Log("restore"); }
    void OnCommand(int command, int extra) override
    {
        Log("command " + std::to_string(command));
        // The base class still handles the command after it has been logged. The Escape test
        // depends on this, as Cancel has to end the window.
        LWindow::OnCommand(command, extra);
    }
    bool CanClose() override { return canClose; }
    bool canClose = true;

    void Make(int w = 800, int h = 600,
              uint32_t style = platform::kStyleTitled | platform::kStyleClosable | platform::kStyleResizable,
              bool panel = false)
    {
        ASSERT_TRUE(CreateTopLevelWindow(this, w, h, style, panel, nullptr));
        isOpen = true;
        // Taking the key status logs entries of its own, which is why tests that compare the log
        // clear it after Make.
        nsWindow->MakeKeyAndOrderFront();
    }
    LMacWindowManager* Manager() { return GetWindowManager(this); }
    // Destroying the window in this destructor, while the object is still a TopWindow, lets the
    // calls made on the way out reach the overrides above. In a base class destructor they would
    // no longer do so.
    ~TopWindow() override
    {
        if (IsAlive())
            DestroyWindow();
    }
};

struct Handler : LResizable
{
    std::vector<std::pair<int, int>> sizes;
    void OnSize(int32_t w, int32_t h) override
    {
        sizes.push_back({w, h});
        // The window must be marked as busy with its layout while the size operation runs. The
        // window pointer has to be set before the handler is attached, since it is followed here
        // without a check.
        EXPECT_FALSE(window->layoutIdle);
    }
};

// Records sizing messages; may enforce a minimum width on the rectangle.
struct SizingReceiver : LWindowEventHandler
{
    std::vector<int> edges;
    int minWidth = 0;
    void OnMessage(int32_t, int64_t edge, int64_t rect) override
    {
        edges.push_back(int(edge));
        // The message carries the address of the sender's rectangle as an integer. Changing it in
        // place is the receiver's reply: with a minimum of 700, a rectangle 600 wide has its right
        // edge moved out by 100.
        auto* r = reinterpret_cast<LRectangle*>(rect);
        if (r->Width() < minWidth)
            r->right = r->left + minWidth;
    }
};

void Drain()
{
    // Each step may queue further posts, so the count is read again every time, up to 20 steps.
    for (int i = 0; i < 20 && platform::RunLoop::PendingPosts() > 0; ++i)
        platform::RunLoop::Step(false);
}

class WindowManagerTest : public ToolkitUi
{
protected:
    std::vector<std::string> log;
    void SetUp() override
    {
        ToolkitUi::SetUp();
        gLog = &log;
    }
    void TearDown() override
    {
        // Logging stops before the remaining posts are run, so late events leave no entries. The
        // toolbar validator is shared by all windows and has to be cleared as well.
        gLog = nullptr;
        LMacWindowManager::SetToolbarValidator(nullptr);
        Drain();
        ToolkitUi::TearDown();
    }
};

TEST_F(WindowManagerTest, KeyChangesReachTheWindowObjectInOrder)
{
    LMacWindowManager::SetToolbarValidator([](platform::Window*) { Log("toolbar"); });
    TopWindow a, b;
    a.Make();
    a.nsWindow->SetToolbar(platform::MakeRef<platform::Toolbar>().get());
    auto focus = platform::MakeRef<PaintControlView>(&a);
    a.view->AddSubview(focus.get());
    ASSERT_TRUE(a.nsWindow->MakeFirstResponder(focus.get()));
    a.bubbleTip.tip = platform::MakeRef<LoggingTip>();
    b.Make();
    struct Captor : LMouseHandler
    {
    } captor;
    // The capture is taken in the name of a's view and points to a local object. The key change
    // that follows must release it.
    LCocoaMouseCaptureImpl::SharedMouseCapture().SetCapture(&captor,
                                                            static_cast<LCocoaViewBase*>(a.view.get()));

    log.clear();
    a.nsWindow->MakeKeyAndOrderFront();
    // Entries carry no window name. The first two are b's, which has no tool bar, tip or focused
    // control; the rest come from a as it becomes key.
    EXPECT_EQ(log, (std::vector<std::string>{"update", "deactivate", "tip hidden", "update", "toolbar",
                                             "activate", "focus"}))
        << "b resigned, then a became key";
    EXPECT_EQ(LCocoaMouseCaptureImpl::SharedMouseCapture().GetCapture(), nullptr);

    a.bubbleTip.tip = platform::MakeRef<LoggingTip>();
    // The tip now has a control, and it must go as a loses the key status. In the first half a tip
    // without a control was hidden when a became key.
    a.bubbleTip.control = platform::MakeRef<platform::View>();
    log.clear();
    b.nsWindow->MakeKeyAndOrderFront();
    ASSERT_GE(log.size(), 5u);
    // Only a's five entries are compared; what follows them comes from b becoming key. The size
    // check above keeps the iterator range inside the log.
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 5),
              (std::vector<std::string>{"tip hidden", "update", "deactivate", "toolbar", "kill focus"}));
    a.bubbleTip.tip = platform::Ref<LTipObject>();
}

TEST_F(WindowManagerTest, LiveResizeReportsTheMovedEdges)
{
    struct Case
    {
        const char* drag;
        // With y pointing up, the origin is the bottom-left corner. Dragging the top edge changes
        // only the height, while dragging the bottom edge down by 40 takes 40 off y and adds 40 to
        // the height, so the top stays put. In the same way the left edge moves x by -50 and
        // widens by 50.
        double dx, dy, dw, dh; // change of the platform frame (y up)
        int edge;
    } cases[] = {
        {"left edge", -50, 0, 50, 0, kSizingLeft},
        {"right edge", 0, 0, 50, 0, kSizingRight},
        {"top edge", 0, 0, 0, 40, kSizingTop},
        {"bottom edge", 0, -40, 0, 40, kSizingBottom},
        {"top-left corner", -50, 0, 50, 40, kSizingTopLeft},
        {"top-right corner", 0, 0, 50, 40, kSizingTopRight},
        {"bottom-left corner", -50, -40, 50, 40, kSizingBottomLeft},
        {"bottom-right corner", 0, -40, 50, 40, kSizingBottomRight},
    };
    TopWindow w;
    w.Make();
    Handler handler;
    handler.window = &w;
    // Setting a message id turns the sizing messages on. The next test leaves it unset and expects
    // none.
    handler.sizingMessageId = 777;
    w.Manager()->SetResizableHandler(&handler);
    SizingReceiver receiver;
    RegisterWindowEventHandler(&w, &receiver);
    for (const auto& c : cases) {
        receiver.edges.clear();
        platform::Rect f = w.nsWindow->Frame();
        w.nsWindow->LiveResize({f.x + c.dx, f.y + c.dy, f.width + c.dw, f.height + c.dh});
        EXPECT_EQ(receiver.edges, std::vector<int>{c.edge}) << c.drag;
    }
    EXPECT_EQ(handler.sizes.size(), std::size(cases)) << "the size operation ran after every change";

    // The receiver's rectangle wins.
    receiver.minWidth = 700;
    platform::Rect f = w.nsWindow->Frame();
    w.nsWindow->LiveResize({f.x, f.y, 600, f.height});
    // The drag asked for 600, but the receiver widened the rectangle to its minimum of 700, and
    // the native frame must follow the edited rectangle.
    EXPECT_DOUBLE_EQ(w.nsWindow->Frame().width, 700);
    // The receiver is declared after the window and so is destroyed before it. It is unregistered
    // here while both still exist.
    UnregisterWindowEventHandler(&w);
}

TEST_F(WindowManagerTest, WithoutSizingMessagesTheSizeOperationStillRuns)
{
    TopWindow w;
    w.Make(800, 600);
    Handler handler;
    handler.window = &w;
    w.Manager()->SetResizableHandler(&handler);
    SizingReceiver receiver;
    RegisterWindowEventHandler(&w, &receiver);
    platform::Rect f = w.nsWindow->Frame();
    w.nsWindow->LiveResize({f.x, f.y, 900, f.height});
    EXPECT_TRUE(receiver.edges.empty());
    ASSERT_EQ(handler.sizes.size(), 1u);
    // The handler gets the client size, not the frame. The frame height was passed on unchanged
    // with its title bar, so the client height is still the 600 the window was made with.
    EXPECT_EQ(handler.sizes[0], (std::pair<int, int>{900, 600}));
    EXPECT_TRUE(w.layoutIdle);
    // The same size again is no change.
    w.nsWindow->LiveResize(w.nsWindow->Frame());
    EXPECT_EQ(handler.sizes.size(), 1u);
    UnregisterWindowEventHandler(&w);
}

TEST_F(WindowManagerTest, ZoomAndMiniaturiseCommandsReplaceThePlatformAction)
{
    TopWindow w;
    w.Make();
    Handler handler;
    handler.window = &w;
    handler.zoomCommand = 12000;
    handler.miniaturiseCommand = 12001;
    w.Manager()->SetResizableHandler(&handler);
    log.clear();
    w.nsWindow->PerformZoom();
    EXPECT_FALSE(w.nsWindow->IsZoomed());
    EXPECT_EQ(log.front(), "command 12000");

    handler.zoomCommand = 0; // none: the platform zooms
    w.nsWindow->PerformZoom();
    EXPECT_TRUE(w.nsWindow->IsZoomed());

    log.clear();
    w.nsWindow->Miniaturize();
    EXPECT_EQ(log.at(0), "minimize");
    // Unlike the zoom command, which takes the place of the platform's zoom, this command is sent
    // in addition: OnMinimize comes first, then the command, and the window still goes to the
    // dock.
    EXPECT_EQ(log.at(1), "command 12001");
    EXPECT_TRUE(w.nsWindow->IsMiniaturized()) << "miniaturising still happens";
    log.clear();
    w.nsWindow->Deminiaturize();
    EXPECT_NE(std::find(log.begin(), log.end(), "restore"), log.end());
}

TEST_F(WindowManagerTest, ClosingAFullScreenWindowLeavesFullScreenFirst)
{
    TopWindow w;
    w.Make();
    w.nsWindow->ToggleFullScreen();
    Drain();
    ASSERT_TRUE(w.nsWindow->IsInFullScreen());
    // A reference of its own keeps the native window readable after the window object has let go
    // of it.
    platform::Ref<platform::Window> native = w.nsWindow;
    // In full screen this only starts the way out. The native window may close, and lose its
    // delegate, once the transition has finished in the drain below.
    w.DestroyWindow();
    EXPECT_TRUE(native->IsVisible()) << "still open while leaving full screen";
    EXPECT_TRUE(native->IsInFullScreenTransition());
    Drain();
    EXPECT_FALSE(native->IsInFullScreen());
    EXPECT_FALSE(native->IsVisible());
    EXPECT_EQ(native->Delegate(), nullptr) << "closed";
}

TEST_F(WindowManagerTest, CloseBoxAsksTheWindowObject)
{
    TopWindow w;
    w.Make();
    // A refusal from CanClose must leave the window fully alive, so that the same close box works
    // as soon as the answer changes.
    w.canClose = false;
    w.nsWindow->PerformClose();
    EXPECT_TRUE(w.IsAlive());
    w.canClose = true;
    w.nsWindow->PerformClose();
    EXPECT_FALSE(w.IsAlive()) << "Close ended the window object and its native window";
}

TEST_F(WindowManagerTest, CharacterCellFollowsIntegerScaleChangesOnly)
{
    TopWindow w;
    w.Make();
    EXPECT_FLOAT_EQ(w.charWidthPixels, 8);
    EXPECT_FLOAT_EQ(w.charHeightPixels, 17);
    // The cell is 8 by 17 pixels at scale 1. Only the whole part of the scale counts, so 1.5 is
    // treated as 1 and nothing changes, while 2.0 doubles the cell to 16 by 34. The height in
    // points stays 17 throughout.
    platform::headless::SetScreens({1920, 1080}, 1.5);
    EXPECT_FLOAT_EQ(w.charWidthPixels, 8) << "1.0 to 1.5 keeps the integer part";
    platform::headless::SetScreens({1920, 1080}, 2.0);
    EXPECT_FLOAT_EQ(w.charWidthPixels, 16);
    EXPECT_FLOAT_EQ(w.charHeightPixels, 34);
    EXPECT_FLOAT_EQ(w.charHeightPoints, 17);
}

TEST_F(WindowManagerTest, EscapeSendsCancelWhenNoKeyHandlerTakesIt)
{
    struct Keys : LKeyHandler
    {
        bool take = false;
        int escapes = 0;
        bool OnKeyDown(LKey key) override
        {
            if (key.KeyCode() == platform::kKeyEscape)
                ++escapes;
            return take;
        }
    } keys;
    TopWindow w;
    w.Make();
    static_cast<LCocoaViewBase*>(w.view.get())->SetKeyHandler(&keys);
    w.Manager()->SetCloseWindowByEsc(true);
    // The key handler is asked first. While it takes the key no Cancel may be sent; once it
    // declines, exactly one Cancel command goes out and closes the window.
    keys.take = true;
    log.clear();
    platform::headless::KeyDown(platform::kKeyEscape);
    EXPECT_EQ(std::count(log.begin(), log.end(), "command " + std::to_string(kCmdCancel)), 0);
    keys.take = false;
    platform::headless::KeyDown(platform::kKeyEscape);
    EXPECT_EQ(std::count(log.begin(), log.end(), "command " + std::to_string(kCmdCancel)), 1);
    // Two key presses were made, and the bound is a minimum so that the handler may be asked more
    // than once for the same press.
    EXPECT_GE(keys.escapes, 2);
    EXPECT_FALSE(w.IsAlive()) << "Cancel ended the window";
}

TEST_F(WindowManagerTest, PanesAreRemovedOncePerCall)
{
    TopWindow w, pane;
    w.Make();
    w.Manager()->AddEmbeddedWindow(&pane);
    // Adding the same pane twice makes two entries, and each removal takes away one. The third
    // removal finds the list empty and must do nothing.
    w.Manager()->AddEmbeddedWindow(&pane);
    w.Manager()->RemoveEmbeddedWindow(&pane);
    EXPECT_EQ(w.Manager()->EmbeddedWindows().size(), 1u);
    w.Manager()->RemoveEmbeddedWindow(&pane);
    w.Manager()->RemoveEmbeddedWindow(&pane);
    EXPECT_TRUE(w.Manager()->EmbeddedWindows().empty());
}

TEST_F(WindowManagerTest, ContentViewRemembersControlsDisabledBeforeIt)
{
    TopWindow w;
    w.Make();
    std::vector<platform::Ref<platform::Button>> buttons;
    for (int i = 1; i <= 3; ++i) {
        buttons.push_back(platform::MakeRef<platform::Button>());
        buttons.back()->SetTag(i);
        w.view->AddSubview(buttons.back().get());
    }
    // This button is switched off on its own before the whole view is. Enabling the view again
    // must bring back the state from before, which means buttons 0 and 2 on and button 1 still
    // off.
    buttons[1]->SetEnabled(false);
    w.view->SetEnabled(false);
    for (auto& b : buttons)
        EXPECT_FALSE(b->enabled);
    EXPECT_FALSE(w.view->IsEnabled());
    w.view->SetEnabled(true);
    EXPECT_TRUE(buttons[0]->enabled);
    EXPECT_FALSE(buttons[1]->enabled) << "disabled before the window was";
    EXPECT_TRUE(buttons[2]->enabled);
}

TEST_F(WindowManagerTest, BareSpaceGoesToTheWindowBeforeAnyButton)
{
    struct Keys : LKeyHandler
    {
        int spaces = 0;
        // The counter goes up only for a blank, and its new value is never 0, so the expression
        // also tells the caller that the key was taken. Other keys return false and travel on.
        bool OnKeyDown(LKey key) override { return key.Character() == ' ' && ++spaces; }
    } keys;
    TopWindow w;
    w.Make();
    auto button = platform::MakeRef<platform::Button>();
    int clicks = 0;
    // The button claims the blank as its shortcut, so it would be clicked if the window's handler
    // were not asked first.
    button->keyEquivalent = " ";
    button->action = [&](platform::Button*) { ++clicks; };
    w.view->AddSubview(button.get());
    static_cast<LCocoaViewBase*>(w.view.get())->SetKeyHandler(&keys);
    platform::headless::KeyDown(platform::kKeySpace);
    EXPECT_EQ(keys.spaces, 1);
    EXPECT_EQ(clicks, 0);
    platform::headless::KeyDown(platform::kKeySpace, platform::kFlagShift);
    EXPECT_EQ(clicks, 1) << "Shift-space goes the usual way";
    static_cast<LCocoaViewBase*>(w.view.get())->SetKeyHandler(nullptr);
}

// The space bar is the window's own key except in a text being edited:
// there it is a blank of the text.
TEST_F(WindowManagerTest, BareSpaceInAnEditedTextIsTyped)
{
    struct Keys : LKeyHandler
    {
        int spaces = 0;
        bool OnKeyDown(LKey key) override { return key.Character() == ' ' && ++spaces; }
    } keys;
    // What counts is whether the focused text can be edited. In a read-only text the blank goes to
    // the window, giving 1; in both editable ones the window must see none.
    struct Case
    {
        const char* focused;
        bool editable;
        int windowSpaces;
    } cases[] = {{"multi-line edit", true, 0}, {"read-only text", false, 1}, {"single-line field", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focused);
        TopWindow w;
        w.Make();
        platform::Ref<platform::View> focused;
        if (std::string(c.focused) == "single-line field") {
            focused = platform::MakeRef<platform::TextField>();
        } else {
            auto text = platform::MakeRef<platform::TextView>();
            text->editable = c.editable;
            focused = text;
        }
        focused->SetFrame({10, 10, 200, 60});
        w.view->AddSubview(focused.get());
        ASSERT_TRUE(w.nsWindow->MakeFirstResponder(focused.get()));
        static_cast<LCocoaViewBase*>(w.view.get())->SetKeyHandler(&keys);
        // The key handler outlives the window of each case, so its count starts again here.
        keys.spaces = 0;
        platform::headless::KeyDown(platform::kKeySpace);
        EXPECT_EQ(keys.spaces, c.windowSpaces);
        if (auto* text = dynamic_cast<platform::TextView*>(focused.get()); text && c.editable)
            EXPECT_EQ(text->StringValue(), " ");
        static_cast<LCocoaViewBase*>(w.view.get())->SetKeyHandler(nullptr);
    }
}

TEST_F(WindowManagerTest, AutoClosePanelsReturnToTheirLevel)
{
    // Switching auto-close on raises the panel to the pop-up level, and switching it off does not
    // always restore the old one. A modal panel gets its own level back, but a panel that started
    // at the normal level ends up floating.
    struct Case
    {
        int startLevel, endLevel;
    } cases[] = {{platform::kLevelModalPanel, platform::kLevelModalPanel},
                 {platform::kLevelNormal, platform::kLevelFloating}};
    for (const auto& c : cases) {
        auto panel = platform::MakeRef<LCocoaPanelImpl>(platform::Rect{0, 0, 100, 100}, platform::kStyleTitled);
        panel->SetLevel(c.startLevel);
        panel->SetAutoCloseOnFocusLost(true);
        EXPECT_EQ(panel->Level(), platform::kLevelPopUpMenu);
        EXPECT_TRUE(panel->WorksWhenModal());
        panel->SetAutoCloseOnFocusLost(false);
        EXPECT_EQ(panel->Level(), c.endLevel);
    }
}

TEST_F(WindowManagerTest, FloatingPanelsFloatOnlyWhileTheApplicationIsActive)
{
    auto& app = platform::Application::Shared();
    auto shown = platform::MakeRef<LCocoaPanelImpl>(platform::Rect{0, 0, 100, 100}, platform::kStyleTitled);
    auto hidden = platform::MakeRef<LCocoaPanelImpl>(platform::Rect{0, 0, 100, 100}, platform::kStyleTitled);
    shown->SetFloatingPanel(true);
    hidden->SetFloatingPanel(true);
    shown->OrderFront();
    // Deactivation takes the floating state only from panels visible at that moment, and
    // activation gives it back to the same ones. The panel shown in between keeps its state all
    // along.
    app.SetActive(false);
    EXPECT_FALSE(shown->IsFloatingPanel());
    EXPECT_TRUE(shown->IsVisible());
    hidden->OrderFront(); // shown while inactive: too late to float again
    // This also puts the shared application back into its active state for the tests that follow.
    app.SetActive(true);
    EXPECT_TRUE(shown->IsFloatingPanel());
    EXPECT_EQ(shown->Level(), platform::kLevelFloating);
    EXPECT_TRUE(hidden->IsFloatingPanel()) << "never visible at deactivation: its state is untouched";
    shown->SetFloatingPanel(false);
    hidden->SetFloatingPanel(false);
    shown->Close();
    hidden->Close();
}

} // namespace
