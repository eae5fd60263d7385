/*
 * Checks panes embedded in a toolkit window: how they attach to a parent, size themselves to their
 * content, scroll, take over the theme and are destroyed without harming the window around them.
 * Most tests make a host, open a pane in it and compare sizes in pixels, while views keep their
 * frames in points, so the screen scale enters the results. Scrolling flags have to be set before
 * the pane is attached. A scrolling pane has an outer scroll view with its own view as the
 * document inside, and calls on the pane as a whole must act on that outer view.
 */
#include "toolkit/window/frames/embedded_window.h"

#include "platform/ui/controls.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/cocoa_window.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window_manager.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Serves as both the view's tag and the id in the root table; the layout finds the control through
// this match.
constexpr int kContentId = 7;

// A top-level window of the toolkit (it has a window manager).
struct HostWindow : LLayoutWindow
{
    std::vector<int> commands;
    void OnCommand(int command, int extra) override
    {
        // Keeps every command that arrives here, in order, before the base class handles it.
        commands.push_back(command);
        LWindow::OnCommand(command, extra);
    }
    void Make(int w = 800, int h = 600)
    {
        ASSERT_TRUE(
            CreateTopLevelWindow(this, w, h, platform::kStyleTitled | platform::kStyleResizable, false, nullptr));
        isOpen = true;
        nsWindow->MakeKeyAndOrderFront();
    }
    ~HostWindow() override
    {
        if (IsAlive())
            LWindow::DestroyWindow();
    }
};

// A pane whose one control needs minW x minH pixels and fills what it gets.
struct ContentPane : LEmbeddedWindow
{
    int minW = 0, minH = 0;
    bool withContent = true;
    platform::Ref<platform::View> control;
    void Create() override
    {
        control = platform::MakeRef<platform::View>();
        control->SetTag(kContentId);
        // Added to the view even without content, so a test can see that a control missing from
        // the root table is never moved.
        view->AddSubview(control.get());
        if (withContent)
            rootTable.AddControl(kContentId, minW, minH, 100, 100);
    }
    // The way wizards and hosts bring a pane up without a record.
    void Open(LWindow* host, int w, int h)
    {
        // The order matters: attaching creates the view that Create adds its control to, and the
        // second SetRect lays out the pane once the root table is filled and the pane is open.
        AttachToParent(host);
        SetRect(0, 0, w, h);
        Create();
        isOpen = true;
        SetRect(0, 0, w, h);
    }
    int ControlWidthPixels() const
    {
        // Frames are in points, so the width is multiplied by the scale and rounded: 185 points at
        // scale 2 are 370 pixels.
        return int(control->Frame().width * GetBackingScaleFactor(view.get()) + 0.5);
    }
    int ControlHeightPixels() const
    {
        return int(control->Frame().height * GetBackingScaleFactor(view.get()) + 0.5);
    }
};

void Drain()
{
    for (int i = 0; i < 20 && platform::RunLoop::PendingPosts() > 0; ++i)
        platform::RunLoop::Step(false);
}

class EmbeddedWindowTest : public ToolkitUi
{
protected:
    void TearDown() override
    {
        // Queued work may still refer to the platform, so it runs before the base fixture shuts
        // that down.
        Drain();
        ToolkitUi::TearDown();
    }
};

struct ScrollCase
{
    const char* name;
    double scale;
    bool horizontal, vertical;
    int minW, minH;
    // Expected: document size, control size, which scrollers show.
    int docW, docH;
    int controlW, controlH;
    bool vShown, hShown;
};

void PrintTo(const ScrollCase& c, std::ostream* os)
{
    *os << c.name;
}

class EmbeddedScrollTest : public EmbeddedWindowTest, public testing::WithParamInterface<ScrollCase>
{
};

// A 400 x 300 pixel scrolling pane: content taller than the frame grows
// the document and loses a scroller's width; wider content loses a
// scroller's height; content that fits leaves everything as it is.
TEST_P(EmbeddedScrollTest, DocumentGrowsAndLayoutLeavesRoomForTheScroller)
{
    const ScrollCase& c = GetParam();
    // The scale is set before the windows exist, so they are created with it.
    platform::headless::SetScreens({1920, 1080}, c.scale);
    HostWindow host;
    host.Make();
    ContentPane pane;
    // The flags must be in place before Open, since attaching is what creates the scroll view.
    pane.horizontalScrolling = c.horizontal;
    pane.verticalScrolling = c.vertical;
    pane.minW = c.minW;
    pane.minH = c.minH;
    pane.Open(&host, 400, 300);
    ASSERT_TRUE(pane.scrollState.scrollView);
    // A scroller takes 15 points off the other axis: 400 - 15 = 385 pixels at scale 1, but 400 -
    // 30 = 370 at scale 2. For wide content the height shrinks instead, 300 - 15 = 285.
    EXPECT_EQ(pane.scrollState.contentWidth, c.docW);
    EXPECT_EQ(pane.scrollState.contentHeight, c.docH);
    EXPECT_EQ(pane.ControlWidthPixels(), c.controlW);
    EXPECT_EQ(pane.ControlHeightPixels(), c.controlH);
    EXPECT_EQ(pane.scrollState.HasVisibleVerticalScroller(), c.vShown);
    EXPECT_EQ(pane.scrollState.HasVisibleHorizontalScroller(), c.hShown);
    // The scroll view itself keeps the rectangle it was given.
    int x = -1, y = -1, w = 0, h = 0;
    pane.scrollState.GetFrame(&x, &y, &w, &h);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 300);
    pane.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EmbeddedScrollTest,
    testing::Values(ScrollCase{"Taller", 1, false, true, 100, 1000, 385, 1000, 385, 1000, true, false},
                    ScrollCase{"TallerOn2x", 2, false, true, 100, 1000, 370, 1000, 370, 1000, true, false},
                    ScrollCase{"Wider", 1, true, false, 1000, 50, 1000, 285, 1000, 285, false, true},
                    ScrollCase{"Fits", 1, true, true, 100, 100, 400, 300, 400, 300, false, false}),
    [](const testing::TestParamInfo<ScrollCase>& info) { return std::string(info.param.name); });

TEST_F(EmbeddedWindowTest, PaneWithoutScrollingGrowsItsViewToTheContent)
{
    HostWindow host;
    host.Make();
    ContentPane pane;
    pane.minW = 100;
    pane.minH = 1000;
    pane.Open(&host, 400, 300);
    int w, h;
    pane.GetSize(&w, &h);
    // With no scroll view to hide the excess, the pane itself outgrows the 300 pixels it was
    // given.
    EXPECT_EQ(h, 1000);
    EXPECT_EQ(pane.ControlHeightPixels(), 1000);
    pane.DestroyWindow();
}

TEST_F(EmbeddedWindowTest, EmptyRootTableNeverLaysOutOrResizes)
{
    HostWindow host;
    host.Make();
    ContentPane pane;
    pane.verticalScrolling = true;
    pane.withContent = false;
    pane.Open(&host, 400, 300);
    // Called directly with a size the pane does not have. An empty root table must ignore both
    // this and the relayout, leaving the content size at zero and the control unplaced.
    pane.OnLayout(0, 0, 10, 10);
    pane.RelayoutToViewSize();
    EXPECT_EQ(pane.scrollState.contentWidth, 0);
    EXPECT_EQ(pane.scrollState.contentHeight, 0);
    EXPECT_EQ(pane.control->Frame(), platform::Rect{});
    pane.DestroyWindow();
}

struct RecordCase
{
    int minW, minH;
    // An expectH of 0 means the height follows from the content: minH plus the button area, whose
    // size is known only at run time.
    int expectW, expectH; // at scale 2, 400 x 300 points asked for
};

void PrintTo(const RecordCase& c, std::ostream* os)
{
    *os << c.minW << " x " << c.minH;
}

class EmbeddedRecordTest : public EmbeddedWindowTest, public testing::WithParamInterface<RecordCase>
{
};

// The record takes a plain function that cannot capture a case's values, so the test leaves them
// here before it creates the pane.
int gRecordMinW = 0, gRecordMinH = 0;

void BuildRecordPane(LWindow* window, int, int, bool create)
{
    // The builder receives false when the record creates an embedded pane.
    EXPECT_FALSE(create);
    auto control = platform::MakeRef<platform::View>();
    control->SetTag(kContentId);
    window->view->AddSubview(control.get());
    // The cast relies on the window being a layout window, which holds for the embedded panes this
    // builder is used with.
    static_cast<LLayoutWindow*>(window)->rootTable.AddControl(kContentId, gRecordMinW, gRecordMinH, 100, 100);
}

struct RecordPane : LEmbeddedWindow
{
    int created = 0;
    // Hides the base class's Create that takes a host and a record, which is why the test calls
    // that one through an LEmbeddedWindow reference.
    void Create() override { ++created; }
};

// The record's size is a minimum in points; the layout may ask for more,
// and the height always has room for the button area.
TEST_P(EmbeddedRecordTest, CreateFromRecordSizesFromRecordAndLayout)
{
    const RecordCase& c = GetParam();
    platform::headless::SetScreens({1920, 1080}, 2.0);
    HostWindow host;
    host.Make(1600, 1200);
    gRecordMinW = c.minW;
    gRecordMinH = c.minH;
    LDialogGenData record;
    // At scale 2 the 400 x 300 points become 800 x 600 pixels. A content width of 2000 exceeds
    // that and wins; a width of 10 does not.
    SetDialogGenData(&record, 400, 300, "Page", false, BuildRecordPane);
    RecordPane pane;
    ASSERT_TRUE(static_cast<LEmbeddedWindow&>(pane).Create(&host, record));
    EXPECT_EQ(pane.created, 1);
    EXPECT_TRUE(pane.isOpen);
    int w, h;
    pane.GetSize(&w, &h);
    int buttons = pane.GetButtonAreaHeight();
    EXPECT_EQ(w, c.expectW);
    EXPECT_EQ(h, c.expectH == 0 ? c.minH + buttons : c.expectH);
    EXPECT_GE(h, c.minH + buttons);
    pane.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(Cases, EmbeddedRecordTest,
                         testing::Values(RecordCase{10, 10, 800, 600}, RecordCase{2000, 10, 2000, 600},
                                         RecordCase{10, 700, 800, 0}));

TEST_F(EmbeddedWindowTest, AttachRegistersBindsAndCopiesTheCharacterCell)
{
    platform::headless::SetScreens({1920, 1080}, 2.0);
    HostWindow host;
    host.Make();
    // Set before attaching, because the pane copies the title at that moment.
    host.nsWindow->SetTitle("Host title");
    ContentPane pane;
    pane.AttachToParent(&host);
    EXPECT_EQ(pane.parent, &host);
    EXPECT_EQ(GetBoundWindow(pane.view.get()), &pane);
    EXPECT_EQ(pane.view->Superview(), host.view.get());
    EXPECT_EQ(pane.title, "Host title");
    EXPECT_EQ(pane.charWidthPixels, 16);
    EXPECT_EQ(pane.charHeightPixels, 34);
    const auto& panes = GetWindowManager(&host)->EmbeddedWindows();
    // Only the pane is listed, not the host, and destroying the pane takes it off the list again.
    ASSERT_EQ(panes.size(), 1u);
    EXPECT_EQ(panes[0], &pane);
    pane.DestroyWindow();
    EXPECT_TRUE(GetWindowManager(&host)->EmbeddedWindows().empty());
}

TEST_F(EmbeddedWindowTest, AttachWithoutNativeWindowLeavesPaneUnboundAndUnregistered)
{
    LLayoutWindow loose;
    // Gives the parent a content view but no native window, the one thing that sets this case
    // apart from a normal attach.
    loose.view = platform::MakeRef<LCocoaWindowContentView>(platform::Rect{0, 0, 100, 100}, &loose);
    ContentPane pane;
    pane.verticalScrolling = true;
    pane.AttachToParent(&loose);
    ASSERT_TRUE(pane.view);
    EXPECT_EQ(GetBoundWindow(pane.view.get()), nullptr);
    EXPECT_EQ(pane.parent, nullptr);
    EXPECT_FALSE(pane.nsWindow);
    // The scroll state binds to the scroll view all the same.
    EXPECT_EQ(pane.scrollState.owner, &loose);
    EXPECT_EQ(pane.scrollState.documentView.get(), pane.view.get());
    pane.DestroyWindow();
    // The view was built with a pointer to loose, so it is released while loose still exists.
    loose.view = platform::Ref<platform::View>();
}

TEST_F(EmbeddedWindowTest, PaneUnderLightParentTurnsItselfAndItsTopLevelLight)
{
    HostWindow host;
    host.Make();
    ASSERT_TRUE(host.darkTheme);
    auto* hostContent = dynamic_cast<LCocoaWindowContentView*>(host.view.get());
    ASSERT_TRUE(hostContent && hostContent->HasDarkBackground());
    auto label = platform::MakeRef<platform::TextLabel>();
    label->text = "Untitled 1";
    host.darkTitleLabel = label;
    // Emptied so that the title found later can only have come from the label.
    host.nsWindow->SetTitle("");
    ContentPane dark;
    dark.AttachToParent(&host);
    EXPECT_TRUE(dark.darkTheme);
    EXPECT_TRUE(host.darkTheme);
    // A light pane inside the dark window: what is attached under it is light,
    // and so is the window holding them.
    ContentPane middle;
    middle.AttachToParent(&host);
    // Setting the field does not touch the host; the change spreads when the next pane is attached
    // below this one.
    middle.darkTheme = false;
    ContentPane inner;
    inner.AttachToParent(&middle);
    EXPECT_FALSE(inner.darkTheme);
    EXPECT_FALSE(host.darkTheme);
    EXPECT_FALSE(hostContent->HasDarkBackground());
    // The title moves from the dark title label to the light title bar.
    EXPECT_EQ(host.nsWindow->Title(), "Untitled 1");
    EXPECT_TRUE(label->IsHidden());
    EXPECT_TRUE(label->text.empty());
    EXPECT_FALSE(dynamic_cast<LCocoaWindowContentView*>(inner.view.get())->HasDarkBackground());
    // Destroyed from the inside out, so no pane loses the parent view it sits in first.
    inner.DestroyWindow();
    middle.DestroyWindow();
    dark.DestroyWindow();
}

// Destroying a pane through its window pointer must leave the window it
// lives in open.
TEST_F(EmbeddedWindowTest, DestroyingAPaneKeepsItsHostWindowOpen)
{
    HostWindow host;
    host.Make();
    auto* pane = new ContentPane;
    pane->verticalScrolling = true;
    pane->Open(&host, 200, 100);
    // This reference keeps the outer view alive after the pane lets go of it, so its Superview can
    // still be checked.
    platform::Ref<platform::View> outer(pane->OuterView());
    ASSERT_EQ(outer->Superview(), host.view.get());
    // The call goes through the base pointer and must still reach the pane's own version, which
    // removes the pane and not the host's native window.
    static_cast<LWindow*>(pane)->DestroyWindow();
    EXPECT_TRUE(host.nsWindow->IsVisible());
    EXPECT_TRUE(host.IsAlive());
    EXPECT_EQ(outer->Superview(), nullptr);
    EXPECT_FALSE(pane->scrollState.scrollView);
    EXPECT_TRUE(GetWindowManager(&host)->EmbeddedWindows().empty());
    // DestroyWindow leaves the object itself alone, so the test may read its members above and has
    // to delete it here.
    delete pane;
}

TEST_F(EmbeddedWindowTest, HelpGoesToTheEnclosingWindow)
{
    HostWindow host;
    host.Make();
    ContentPane pane;
    pane.Open(&host, 200, 100);
    // Commands caused by opening the pane are run and then cleared, so the list compared below
    // holds the help command alone, exactly once.
    Drain();
    host.commands.clear();
    pane.ShowHelp();
    Drain();
    EXPECT_EQ(host.commands, std::vector<int>{kCmdHelp});
    pane.DestroyWindow();
}

TEST_F(EmbeddedWindowTest, SetEnabledActsOnTheOuterView)
{
    HostWindow host;
    host.Make();
    ContentPane pane;
    pane.verticalScrolling = true;
    pane.Open(&host, 200, 100);
    pane.SetEnabled(false);
    // The scroll view is the outer view here, so disabling the pane has to show on it and not
    // merely on the document inside.
    EXPECT_FALSE(pane.scrollState.scrollView->IsEnabled());
    pane.SetEnabled(true);
    EXPECT_TRUE(pane.scrollState.scrollView->IsEnabled());
    pane.DestroyWindow();
}

} // namespace
