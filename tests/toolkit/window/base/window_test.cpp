/*
 * Takes toolkit windows through opening, ending and destruction, and checks the ownership,
 * activity and cleanup rules that hold around those steps. Tests drive RecordingWindow objects
 * with EndDialog, DestroyWindow or a command sent to the view, then read the window's flags, its
 * native window and the log of its callbacks. Destruction drops the window's own references, so a
 * test that looks at the view or native window afterwards takes a Ref first. Some tests set
 * closing or inModalLoop by hand to reach a state without the full path to it, and those flags
 * decide which way ending and destroying go.
 */
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/window.h"

#include "platform/runloop/run_loop.h"

#include <gtest/gtest.h>

namespace {

using ToolkitWindowLife = ToolkitUi;

// A list item whose destructor changes the list while the list is being emptied. It logs its id
// before touching any neighbour, so the order vector shows who was destroyed first.
struct ChainItem : LWindowDeleteChildSafeListItemBase
{
    std::vector<int>* order;
    int id;
    LList<LWindowDeleteChildSafeListItemBase>* list;
    ChainItem* victim = nullptr;
    bool addOne = false;
    ChainItem(std::vector<int>* o, int i, LList<LWindowDeleteChildSafeListItemBase>* l)
        : order(o), id(i), list(l)
    {
    }
    ~ChainItem() override
    {
        order->push_back(id);
        // The delete depends on Remove reporting that the victim was still linked, so the item
        // leaves the list before it dies and the emptying cannot meet it again.
        if (victim && list->Remove(victim))
            delete victim;
        // The new item has addOne false, so the chain stops after one step: 3 adds 30, and 30 adds
        // nothing.
        if (addOne)
            list->PushFront(new ChainItem(order, id * 10, list));
    }
};

TEST_F(ToolkitWindowLife, DeleteListItemsMayDeleteAndAddEachOther)
{
    // Declared outside the window's scope because the items write to it from their destructors.
    std::vector<int> order;
    {
        RecordingWindow w;
        auto* c = new ChainItem(&order, 3, &w.deleteList);
        auto* b = new ChainItem(&order, 2, &w.deleteList);
        auto* a = new ChainItem(&order, 1, &w.deleteList);
        // Pushing to the front reverses the order, so the list reads a, b, c from its head.
        w.deleteList.PushFront(c);
        w.deleteList.PushFront(b);
        w.deleteList.PushFront(a);
        a->victim = b; // the next one
        c->addOne = true;
        w.Open();
        w.DestroyWindow();
        // Item 30 joins during the emptying and must go too, which needs the head read afresh
        // until nothing is left.
        EXPECT_EQ(w.deleteList.head, nullptr);
    }
    // Item 1 logs itself and then deletes b, so 2 follows; c logs 3 and adds the item that logs
    // 30.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 30}));
}

TEST_F(ToolkitWindowLife, EndDialogOutsideAModalLoopDestroysAtOnce)
{
    RecordingWindow owner, w;
    owner.Open({600, 100, 200, 200});
    w.Open();
    w.SetOwner(&owner);
    // Disabled by hand, so that finding it enabled later proves the destruction did it.
    owner.nsWindow->SetEnabled(false);
    platform::Ref<platform::View> view = w.view;
    platform::Ref<platform::Window> native = w.nsWindow;
    int notices = 0;
    // The observer listens for this view only. It counts into a local by reference, so it is
    // removed before the test returns.
    auto token = platform::NotificationCenter::Default().AddObserver(
        kLMacWindowDestroyNotification, view.get(), [&](const platform::Notification&) { ++notices; });
    EXPECT_TRUE(w.IsAlive() && w.IsShown() && w.IsActive());
    w.EndDialog(kCmdOK);
    EXPECT_EQ(w.log, (std::vector<std::string>{"destroy"}));
    EXPECT_EQ(notices, 1);
    EXPECT_FALSE(w.IsAlive());
    EXPECT_FALSE(w.closing) << "cleared when destruction completes";
    EXPECT_EQ(w.view.get(), nullptr);
    // The view outlives the window through the test's Ref, so its binding must be gone or it would
    // lead to a destroyed window.
    EXPECT_EQ(GetBoundWindow(view.get()), nullptr);
    EXPECT_FALSE(native->IsVisible());
    EXPECT_TRUE(owner.nsWindow->IsEnabled()) << "the live owner is enabled again";
    platform::NotificationCenter::Default().RemoveObserver(token);
}

TEST_F(ToolkitWindowLife, DestroyingLeavesADeadOwnerAlone)
{
    RecordingWindow owner, w;
    owner.Open({600, 100, 200, 200});
    w.Open();
    w.SetOwner(&owner);
    owner.nsWindow->SetEnabled(false);
    platform::Ref<platform::Window> ownerNative = owner.nsWindow;
    // The flag alone makes the owner count as dead while its native window still exists, which
    // leaves something to check for not being enabled.
    owner.closing = true; // ending
    w.DestroyWindow();
    EXPECT_FALSE(ownerNative->IsEnabled());
    owner.closing = false;
}

TEST_F(ToolkitWindowLife, EndDialogInsideItsModalLoopStopsTheLoopAndLeavesDestructionToTheRunner)
{
    RecordingWindow w;
    w.Open({100, 100, 300, 200}, false);
    // Set by hand because the test runs the native loop itself. EndDialog goes by this flag when
    // it chooses between stopping a loop and destroying at once.
    w.inModalLoop = true;
    // Posted, so the command arrives when the loop is already running and there is something to
    // stop.
    platform::RunLoop::Post([&] { SendCommandToView(w.view.get(), kCmdOK); });
    int code = platform::Application::Shared().RunModalForWindow(w.nsWindow.get());
    EXPECT_EQ(code, kCmdOK);
    EXPECT_FALSE(w.inModalLoop);
    EXPECT_TRUE(w.closing);
    EXPECT_NE(w.view.get(), nullptr) << "not destroyed by EndDialog";
    EXPECT_FALSE(w.IsAlive());
    EXPECT_EQ(w.log, (std::vector<std::string>{"command " + std::to_string(kCmdOK), "ok?"}))
        << "an ending window gets no UpdateControls";
    w.DestroyWindow();
    EXPECT_EQ(w.log.back(), "destroy");
}

TEST_F(ToolkitWindowLife, EmbeddedPaneEndingUnderItsHostsModalLoopStopsTheHostsLoop)
{
    RecordingWindow host;
    host.Open({100, 100, 300, 200}, false);
    RecordingWindow pane;
    // The pane has no native window of its own: its view sits inside the host's and it shares the
    // host's nsWindow.
    pane.view = platform::MakeRef<LCocoaViewBase>(platform::Rect{0, 0, 50, 50}, &pane);
    host.view->AddSubview(pane.view.get());
    pane.nsWindow = host.nsWindow;
    BindWindow(pane.view.get(), &pane);
    host.inModalLoop = true;
    // The pane's own inModalLoop is false, so ending it has to find the host's loop; the code 7
    // must come out of that loop unchanged.
    platform::RunLoop::Post([&] { pane.EndDialog(7); });
    EXPECT_EQ(platform::Application::Shared().RunModalForWindow(host.nsWindow.get()), 7);
    EXPECT_FALSE(host.inModalLoop);
    EXPECT_FALSE(pane.inModalLoop);
    // Undone by hand before the pane's destructor runs, so that the destructor finds neither a
    // bound view nor the host's native window.
    BindWindow(pane.view.get(), nullptr);
    pane.view->RemoveFromSuperview();
    pane.view = platform::Ref<platform::View>();
    pane.nsWindow = platform::Ref<platform::Window>();
}

TEST_F(ToolkitWindowLife, PanelObjectsTakeTheirWindowAlongOthersLeaveIt)
{
    platform::Ref<platform::Window> kept;
    {
        RecordingWindow w;
        w.Open();
        kept = w.nsWindow;
        // Not a panel: the base destructor leaves the native window alone.
        w.autoDestroy = false;
    }
    EXPECT_TRUE(kept->IsVisible());
    kept->OrderOut();
    kept = platform::Ref<platform::Window>();
    // autoDestroy is false here as in the first window, so createAsPanel is what makes the
    // difference.
    struct Panel : RecordingWindow
    {
        Panel()
        {
            createAsPanel = true;
            autoDestroy = false;
        }
    };
    platform::Ref<platform::Window> panelNative;
    {
        Panel p;
        p.Open();
        panelNative = p.nsWindow;
    }
    EXPECT_FALSE(panelNative->IsVisible()) << "a panel dies with its object";
}

TEST_F(ToolkitWindowLife, ActiveMeansEnabledAndKeyWhileTheApplicationIsActive)
{
    RecordingWindow a, b;
    a.Open({0, 0, 200, 200});
    b.Open({300, 0, 200, 200});
    EXPECT_TRUE(b.IsActive());
    EXPECT_FALSE(a.IsActive());
    auto& app = platform::Application::Shared();
    app.SetActive(false);
    EXPECT_TRUE(a.IsActive()) << "inactive application: active without children";
    // With the application inactive the key window no longer counts; a child window is enough to
    // make its parent inactive.
    auto child = platform::MakeRef<platform::Window>(platform::Rect{10, 10, 10, 10}, platform::kStyleBorderless, true);
    a.nsWindow->AddChildWindow(child.get());
    EXPECT_FALSE(a.IsActive());
    a.nsWindow->RemoveChildWindow(child.get());
    app.SetActive(true);
    // The application is active again and b was the key window, so being disabled is the one thing
    // that changes the answer.
    b.nsWindow->SetEnabled(false);
    EXPECT_FALSE(b.IsActive());
}

TEST_F(ToolkitWindowLife, CellDefaultsAndButtonAreaFollowTheMainScreen)
{
    platform::headless::SetScreens({1920, 1080}, 2.0);
    RecordingWindow w;
    // The window is not opened: the cell size is there from construction, 8 points x 2 = 16 pixels
    // wide and 17 x 2 = 34 high.
    EXPECT_EQ(w.charWidthPixels, 16);
    EXPECT_EQ(w.charHeightPixels, 34);
    EXPECT_EQ(w.charWidthPoints, 8);
    EXPECT_TRUE(w.darkTheme);
    EXPECT_TRUE(w.layoutIdle);
    EXPECT_EQ(w.GetButtonAreaHeight(), 42 + 32); // round(41.82) + round(31.96)
    platform::headless::SetScreens({1920, 1080}, 1.0);
    RecordingWindow v;
    EXPECT_EQ(v.GetButtonAreaHeight(), 21 + 16);
}

// Global because the opener lambda captures nothing.
std::string gHelpTopic;

TEST_F(ToolkitWindowLife, HelpOpensTheIndexTopicThroughTheShellSeam)
{
    SetHelpTopicOpener([](const char* topic) { gHelpTopic = topic; });
    RecordingWindow w;
    w.Open();
    SendCommandToView(w.view.get(), kCmdHelp);
    EXPECT_EQ(gHelpTopic, "index");
    SetHelpTopicOpener(nullptr);
}

TEST_F(ToolkitWindowLife, OwnerViewIsTheAssociatedOneElseTheNearestBoundAncestor)
{
    RecordingWindow owner, w;
    owner.Open({600, 100, 200, 200});
    w.Open();
    auto inner = platform::MakeRef<platform::View>();
    w.view->AddSubview(inner.get());
    EXPECT_EQ(GetOwnerView(inner.get()), w.view.get());
    // The search starts above the view passed in, so a bound view is not its own owner.
    EXPECT_EQ(GetOwnerView(w.view.get()), nullptr);
    w.SetOwner(&owner);
    EXPECT_EQ(GetOwnerView(w.view.get()), owner.view.get());
    w.SetOwner(nullptr);
    EXPECT_EQ(GetOwnerView(w.view.get()), nullptr);
}

struct Tip : LTipObject
{
    int hides = 0;
    void Hide() override { ++hides; }
};

TEST_F(ToolkitWindowLife, HideBubbleTipOnlyForALiveWindowWithATip)
{
    RecordingWindow w;
    w.Open();
    auto tip = platform::MakeRef<Tip>();
    w.bubbleTip.tip = tip;
    w.bubbleTip.control = platform::MakeRef<platform::View>();
    LWindow::HideBubbleTip(&w, &w.bubbleTip);
    EXPECT_EQ(tip->hides, 1);
    EXPECT_FALSE(w.bubbleTip.control);
    // A closing window does not count as alive, so the second call must leave the count at 1.
    w.closing = true;
    LWindow::HideBubbleTip(&w, &w.bubbleTip);
    EXPECT_EQ(tip->hides, 1);
    w.closing = false;
}

} // namespace
