/*
 * Checks how a main window manages document panes, from the pure geometry of tiling and cascading
 * up to docking, floating, activating and closing real frames on the headless platform. A pane's
 * view sits either in the host's view (docked, host mode 0) or in the pane's own frame window
 * (floating, mode 1), and most tests follow that view through its Superview. The fixture builds
 * the host after redirecting the settings to a temporary directory, and tears the panes down
 * before the host. Window actions can queue work on the run loop, so tests drain it before they
 * look at the outcome.
 */
#include "toolkit/window/frames/document_host.h"

#include "core/settings/settings_store.h"

#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/frames/mdi_window.h"
#include "toolkit/window/base/window_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// ---- the arrangements' geometry ----

const platform::Rect kArea{100, 50, 1200, 900}; // screen points, y up

// One arrangement of count frames inside kArea. The order of expected matters, as the test
// compares whole vectors: top to bottom within a column, then the columns from left to right.
struct TileCase
{
    const char* kind; // "rows", "columns" or "grid"
    int count;
    std::vector<platform::Rect> expected;
};

// gtest finds this overload through argument-dependent lookup and uses it to describe a failing
// case.
void PrintTo(const TileCase& c, std::ostream* os)
{
    *os << c.kind << " of " << c.count;
}

class DocumentHostTiling : public testing::TestWithParam<TileCase>
{
};

TEST_P(DocumentHostTiling, FramesCoverTheDocumentAreaAsTheArrangementSays)
{
    const TileCase& c = GetParam();
    // Copied into a std::string so that == below compares the text and not two pointers.
    std::string kind = c.kind;
    // A kind other than "rows" or "columns" runs as the grid, so a misspelt kind would not be
    // reported as such.
    std::vector<platform::Rect> got = kind == "rows"      ? TileRowsRects(kArea, c.count)
                                  : kind == "columns" ? TileColumnsRects(kArea, c.count)
                                                      : TileGridRects(kArea, c.count);
    EXPECT_EQ(got, c.expected);
}

// With y up the top row has the largest y. Three rows in an area 900 high are 300 each, so they
// start at 50 + 600 = 650, then 350, then 50. In a grid each column divides the height by its own
// frame count, which is why five frames give heights of 300 on the left and 450 on the right.
INSTANTIATE_TEST_SUITE_P(
    Cases, DocumentHostTiling,
    testing::Values(
        // Rows: full width, from the top down.
        TileCase{"rows", 2, {{100, 500, 1200, 450}, {100, 50, 1200, 450}}},
        TileCase{"rows", 3, {{100, 650, 1200, 300}, {100, 350, 1200, 300}, {100, 50, 1200, 300}}},
        // Columns: full height, from the left.
        TileCase{"columns",
                 4,
                 {{100, 50, 300, 900}, {400, 50, 300, 900}, {700, 50, 300, 900}, {1000, 50, 300, 900}}},
        // Fewer than four frames: one column.
        TileCase{"grid", 3, {{100, 650, 1200, 300}, {100, 350, 1200, 300}, {100, 50, 1200, 300}}},
        // Four: two by two.
        TileCase{"grid",
                 4,
                 {{100, 500, 600, 450}, {100, 50, 600, 450}, {700, 500, 600, 450}, {700, 50, 600, 450}}},
        // Five: two columns of three and two.
        TileCase{"grid",
                 5,
                 {{100, 650, 600, 300},
                  {100, 350, 600, 300},
                  {100, 50, 600, 300},
                  {700, 500, 600, 450},
                  {700, 50, 600, 450}}},
        // Nine: three by three.
        TileCase{"grid",
                 9,
                 {{100, 650, 400, 300},
                  {100, 350, 400, 300},
                  {100, 50, 400, 300},
                  {500, 650, 400, 300},
                  {500, 350, 400, 300},
                  {500, 50, 400, 300},
                  {900, 650, 400, 300},
                  {900, 350, 400, 300},
                  {900, 50, 400, 300}}}));

TEST(DocumentHostGridColumns, LargestSquareNotAboveTheCount)
{
    // Paired by index with columns below. The counts sit on both sides of the squares 4, 9 and 16,
    // where the column count goes up: 8 frames still use 2 columns, 9 use 3.
    const int counts[] = {1, 2, 3, 4, 8, 9, 10, 15, 16, 17};
    const int columns[] = {1, 1, 1, 2, 2, 3, 3, 3, 4, 4};
    for (size_t i = 0; i < std::size(counts); ++i)
        EXPECT_EQ(GridColumnCount(counts[i]), columns[i]) << counts[i] << " frames";
}

TEST(DocumentHostCascade, StepsDownRightAndStartsANewColumnBeforeLeavingTheArea)
{
    // Area top at 950; content 300 high; step 24, new column at 48.
    // Tops 950, 926, ... while 300 + 50 <= next top.
    std::vector<platform::Point> corners = CascadeTopLefts(kArea, 60, 300, 24, 48);
    // A top may go down to 50 + 300 = 350, which is 25 steps of 24 below 950, so a column holds 26
    // frames. Sixty frames therefore fill two columns and put 8 in a third; frames 26 and 52 start
    // again at the top, at x = 148 and 196.
    ASSERT_EQ(corners.size(), 60u);
    EXPECT_EQ(corners[0], (platform::Point{100, 950}));
    EXPECT_EQ(corners[1], (platform::Point{124, 926}));
    int column = 0;
    // Starts at 1 because frame 0 also sits at the area's top and would be counted as a new
    // column.
    for (size_t i = 1; i < corners.size(); ++i) {
        if (corners[i].y == kArea.MaxY()) {
            ++column;
            // Each column further right, so none hides the one before.
            EXPECT_EQ(corners[i].x, kArea.x + column * 48) << "frame " << i;
            // The frame before it was the last whose successor still fitted.
            EXPECT_LT(corners[i - 1].y - 24, 300 + kArea.y) << "frame " << i;
        } else {
            EXPECT_EQ(corners[i].y, corners[i - 1].y - 24) << "frame " << i;
            EXPECT_GE(corners[i].y - 300, kArea.y) << "frame " << i << " reaches below the area";
        }
    }
    EXPECT_GE(column, 2); // the third column is where a shared start hid the second
}

// ---- panes, frames and the host ----

struct TestMainWindow : LLayoutWindow, LDocumentHost, LResizable
{
    std::vector<int> commands;
    TestMainWindow() : LDocumentHost(this) {}
    void OnCommand(int command, int extra) override
    {
        // Records the command before passing it to the base class, so a test can tell which
        // commands reached the host.
        commands.push_back(command);
        LWindow::OnCommand(command, extra);
    }
    // Kept out of the constructor because ASSERT_TRUE returns from the function it is in and needs
    // one that returns void. A failure leaves Make early but does not stop the caller.
    void Make()
    {
        ASSERT_TRUE(CreateTopLevelWindow(this, 1400, 900,
                                         platform::kStyleTitled | platform::kStyleResizable | platform::kStyleClosable,
                                         false, nullptr));
        isOpen = true;
        // The host acts as its own resize handler, so the handler learns its window before the
        // window manager gets to know it.
        LResizable::window = this;
        GetWindowManager(this)->SetResizableHandler(this);
        // Leaves 100 free on the left and right of the 1400 wide window and 60 of its 900 height,
        // so docking over this area differs from covering the whole window.
        documentArea = {100, 0, 1200, 840};
        nsWindow->MakeKeyAndOrderFront();
    }
    ~TestMainWindow() override
    {
        if (IsAlive())
            LWindow::DestroyWindow();
    }
};

struct TestPane : LMDIWindow
{
    int closeRequests = 0;
    int activations = 0;
    void OnActivate() override { ++activations; }
    std::vector<std::pair<int, int>> sizes;
    void Create() override {}
    void OnSize(int w, int h) override { sizes.push_back({w, h}); }
    // Counts the request and closes nothing, so a frame that vanishes after a close click was not
    // closed by the pane.
    void RequestClose() override { ++closeRequests; }
};

// Runs queued work until none is left, with a limit of 50 steps so that posts which keep queuing
// others cannot hang the test.
void Drain()
{
    for (int i = 0; i < 50 && platform::RunLoop::PendingPosts() > 0; ++i)
        platform::RunLoop::Step(false);
}

class DocumentHostTest : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        tmp_ = testing::TempDir() + "dochost_XXXXXX";
        ASSERT_NE(mkdtemp(tmp_.data()), nullptr);
        // Both variables are set before the host is made, so frame placements read and saved by
        // the tests stay in the temporary directory.
        setenv("XDG_CONFIG_HOME", tmp_.c_str(), 1);
        setenv("HOME", tmp_.c_str(), 1);
        host.Make();
    }
    void TearDown() override
    {
        // Works from the newest pane to the oldest, and each TestPane is freed only after its
        // frame is dealt with. The host window must outlive this loop because the panes are closed
        // through it.
        while (!panes.empty()) {
            TestPane* p = panes.back().get();
            if (p->frame)
                host.CloseMDIChild(p->view ? p->view.get() : nullptr);
            if (p->frame) // never attached: close by hand
                p->frame->LWindow::DestroyWindow();
            panes.pop_back();
        }
        if (host.IsAlive())
            host.LWindow::DestroyWindow();
        // Work queued by the closing windows runs before the base fixture shuts the platform down.
        Drain();
        ToolkitUi::TearDown();
    }
    TestPane* NewPane(bool neverDocks = false)
    {
        // The vector holds pointers, so the TestPane addresses handed to tests stay valid when it
        // grows.
        panes.push_back(std::make_unique<TestPane>());
        TestPane* p = panes.back().get();
        // Set before CreateFrame, since the first pane of a host docks as soon as it is created.
        p->neverDocks = neverDocks;
        EXPECT_TRUE(p->CreateFrame(host.view.get(), 600, 400, "Pane"));
        Drain();
        return p;
    }
    // A closed pane has lost its view and counts as not docked.
    bool DockedInHost(TestPane* p) const { return p->view && p->view->Superview() == host.view.get(); }

    std::string tmp_;
    TestMainWindow host;
    std::vector<std::unique_ptr<TestPane>> panes;
};

TEST_F(DocumentHostTest, FirstPaneDocksSecondFloatsAllLastCloseReturnsToDocked)
{
    TestPane* a = NewPane();
    EXPECT_EQ(host.mode, 0);
    // currentPane names the docked pane only; it is null while everything floats, as checked
    // below.
    EXPECT_EQ(host.currentPane, a);
    EXPECT_TRUE(DockedInHost(a));
    EXPECT_EQ(a->floating, 0);
    // A docked pane keeps its frame object. The window is merely hidden and can take the view back
    // later.
    EXPECT_FALSE(a->frame->nsWindow->IsVisible());
    // The docked pane fills the document area.
    EXPECT_EQ(a->view->Frame(), host.documentArea);

    TestPane* b = NewPane();
    EXPECT_EQ(host.mode, 1);
    EXPECT_EQ(host.currentPane, nullptr);
    EXPECT_EQ(host.FrameCount(), 2);
    // The second pane also moves the first one out of the host, so both must now meet the same
    // conditions.
    for (TestPane* p : {a, b}) {
        EXPECT_EQ(p->floating, 1);
        EXPECT_EQ(p->view->Superview(), p->frame->view.get());
        EXPECT_TRUE(p->frame->nsWindow->IsVisible());
        EXPECT_EQ(p->frame->nsWindow->Parent(), host.nsWindow.get());
    }

    host.CloseMDIChild(a->view.get());
    // One frame is still floating, so the mode stays; only closing the last one returns the host
    // to docked mode, ready for the next pane to dock.
    EXPECT_EQ(host.mode, 1);
    host.CloseMDIChild(b->view.get());
    EXPECT_EQ(host.mode, 0);
    EXPECT_EQ(host.mdiFrames.head, nullptr);
    // The TestPane objects still exist in panes; closing releases their views only.
    EXPECT_FALSE(a->view);
    EXPECT_FALSE(b->view);
}

TEST_F(DocumentHostTest, ClosingTheDockedPaneClearsTheCurrentPane)
{
    TestPane* a = NewPane();
    ASSERT_EQ(host.currentPane, a);
    host.CloseMDIChild(a->view.get());
    EXPECT_EQ(host.currentPane, nullptr);
    EXPECT_EQ(host.mode, 0);
}

TEST_F(DocumentHostTest, ZoomButtonDocksThePaneAndHidesTheOtherFrames)
{
    TestPane* a = NewPane();
    TestPane* b = NewPane();
    ASSERT_EQ(host.mode, 1);
    b->frame->nsWindow->PerformZoom();
    Drain();
    EXPECT_EQ(host.mode, 0);
    EXPECT_EQ(host.currentPane, b);
    EXPECT_TRUE(DockedInHost(b));
    EXPECT_FALSE(b->frame->nsWindow->IsVisible());
    EXPECT_FALSE(a->frame->nsWindow->IsVisible());
    // floating tells where the pane's view lives, not whether its frame can be seen: a is hidden
    // but still has its view in its own frame.
    EXPECT_EQ(a->floating, 1);
    // Floating everything again gives the docked frame its old place back.
    platform::Rect saved = b->frame->savedFrame;
    // The saved rectangle was copied above, so the comparison does not depend on what this call
    // does to savedFrame.
    host.FloatAllMDIChildren();
    EXPECT_EQ(host.mode, 1);
    EXPECT_EQ(b->frame->nsWindow->Frame(), saved);
    EXPECT_EQ(b->view->Superview(), b->frame->view.get());
}

TEST_F(DocumentHostTest, ReattachingDocksTheFrontmostPaneAndHidesTheOtherFrames)
{
    TestPane* a = NewPane();
    TestPane* b = NewPane();
    TestPane* loose = NewPane(true);
    ASSERT_EQ(host.mode, 1);
    // The loose frame was created last and would be in front of b. Raising b makes it the
    // frontmost pane, and distinguishes it from a, the first in creation order.
    b->frame->nsWindow->MakeKeyAndOrderFront();
    Drain();
    host.ReattachDocumentWindows();
    EXPECT_EQ(host.mode, 0);
    EXPECT_EQ(host.currentPane, b);
    EXPECT_TRUE(DockedInHost(b));
    EXPECT_FALSE(DockedInHost(a));
    EXPECT_FALSE(a->frame->nsWindow->IsVisible());
    EXPECT_EQ(loose->floating, 1) << "a pane that never docks stays in its frame";
    // Docked already: a second call changes nothing.
    host.ReattachDocumentWindows();
    EXPECT_EQ(host.currentPane, b);
}

TEST_F(DocumentHostTest, PaneThatNeverDocksOnlyMovesItsFrameOverTheDocumentArea)
{
    TestPane* a = NewPane();
    TestPane* b = NewPane(true);
    ASSERT_EQ(b->floating, 1);
    b->frame->nsWindow->PerformZoom();
    Drain();
    EXPECT_EQ(b->floating, 1);
    EXPECT_EQ(b->view->Superview(), b->frame->view.get());
    // The frame is moved to cover the document area on screen, yet the view has not left the frame
    // and the pane still counts as floating.
    EXPECT_EQ(b->frame->nsWindow->Frame(), host.DocumentAreaOnScreen());
    (void)a;
}

TEST_F(DocumentHostTest, FrameCloseBoxAsksThePaneAndLeavesTheFrameOpen)
{
    // A first pane on its own would dock and hide its frame; with this one present the second pane
    // has a visible frame to close.
    NewPane();
    TestPane* b = NewPane();
    b->frame->nsWindow->PerformClose();
    Drain();
    EXPECT_EQ(b->closeRequests, 1);
    EXPECT_TRUE(b->frame->IsAlive());
    EXPECT_TRUE(b->frame->nsWindow->IsVisible());
}

// A frame activated while its host quits (its window closed, then the host
// deleted) reaches neither the host nor the pane, and is not shown again.
struct HostEndCase
{
    const char* name;
    bool deleted; // the host object goes too, not only its window
};

void PrintTo(const HostEndCase& c, std::ostream* os)
{
    *os << c.name;
}

class DocumentHostEnd : public DocumentHostTest, public testing::WithParamInterface<HostEndCase>
{
};

TEST_P(DocumentHostEnd, FramesOfAnEndedHostAreReachedByNoActivationOrCommand)
{
    // Allocated apart from the fixture's host so that the test can delete it halfway while the
    // panes and frames live on.
    auto* quitting = new TestMainWindow;
    quitting->Make();
    std::vector<std::unique_ptr<TestPane>> own;
    for (int i = 0; i < 2; ++i) {
        own.push_back(std::make_unique<TestPane>());
        ASSERT_TRUE(own.back()->CreateFrame(quitting->view.get(), 600, 400, "Pane"));
    }
    Drain();
    ASSERT_EQ(quitting->mode, 1);
    LMDIWindowDialog* frame = own[0]->frame;
    ASSERT_EQ(frame->host, quitting);
    // Showing the frames may already have activated the pane, so the checks compare against this
    // count and not against zero.
    const int shown = own[0]->activations;
    frame->OnActivate();
    ASSERT_GT(own[0]->activations, shown); // a live host passes activations on
    const int activated = own[0]->activations;

    // Both cases begin by destroying the window. In the first one the C++ object stays, and the
    // frames must still treat the host as ended.
    quitting->LWindow::DestroyWindow();
    if (GetParam().deleted) {
        delete quitting;
        quitting = nullptr;
        // The host's destructor has to clear the back pointer in each frame, because the frames
        // outlive it here.
        for (auto& p : own)
            ASSERT_EQ(p->frame->host, nullptr) << "the frame keeps a pointer to the deleted host";
    }
    // Hidden first, so that the visibility check below would notice an activation that shows the
    // frame again.
    frame->LWindow::Show(frame, false);
    frame->OnActivate();
    frame->OnCommand(4711, 0);
    EXPECT_EQ(own[0]->activations, activated);
    EXPECT_FALSE(frame->nsWindow->IsVisible());
    // Holds in both cases: Host() yields null once the window is closed, even while the host
    // object still exists.
    EXPECT_EQ(frame->Host(), nullptr);
    if (quitting) {
        // Only possible while the host object exists, as the recorded commands live inside it.
        EXPECT_EQ(std::count(quitting->commands.begin(), quitting->commands.end(), 4711), 0);
        // A frame deleted before its host leaves the host's list.
        for (auto& p : own) {
            // These frames are not closed through the host, so the test destroys the window,
            // deletes the frame and clears the pane's pointer to it, in that order.
            p->frame->LWindow::DestroyWindow();
            delete p->frame;
            p->frame = nullptr;
        }
        // Checked before the host is deleted: each frame must have unlinked itself, or the list
        // would still point at freed memory.
        EXPECT_EQ(quitting->mdiFrames.head, nullptr);
        delete quitting;
    } else {
        for (auto& p : own) {
            p->frame->LWindow::DestroyWindow();
            delete p->frame;
            p->frame = nullptr;
        }
    }
    Drain();
}

INSTANTIATE_TEST_SUITE_P(Cases, DocumentHostEnd,
                         testing::Values(HostEndCase{"window closed", false}, HostEndCase{"host deleted", true}),
                         [](const testing::TestParamInfo<HostEndCase>& i) {
                             // gtest allows only letters, digits and underscores in test names, so
                             // the spaced texts in name cannot be used here.
                             return i.param.deleted ? std::string("HostDeleted") : std::string("WindowClosed");
                         });

struct SnapCase
{
    const char* name;
    // Added to the area's left edge, top edge, width and height. A positive dTop moves the top
    // edge down. The right and bottom edges follow from the sums: dLeft 47 with dWidth -47 leaves
    // the right edge where it was.
    int dLeft, dTop, dWidth, dHeight; // pixels off the document area
    bool docks;
};

void PrintTo(const SnapCase& c, std::ostream* os)
{
    *os << c.name;
}

class DocumentHostSnap : public DocumentHostTest, public testing::WithParamInterface<SnapCase>
{
};

// A live resize that brings the frame within six average characters (48
// pixels here) of the document area on every edge docks it.
TEST_P(DocumentHostSnap, ResizingOverTheDocumentAreaDocks)
{
    const SnapCase& c = GetParam();
    // Puts the host in floating mode once b arrives; a single pane would be docked already.
    NewPane();
    TestPane* b = NewPane();
    ASSERT_EQ(host.mode, 1);
    platform::Rect d = host.DocumentAreaOnScreen();
    platform::Rect target{d.x + c.dLeft, d.y - c.dTop - c.dHeight + 0.0, d.width + c.dWidth,
                      d.height + c.dHeight};
    // y up: moving the top edge down by dTop lowers MaxY.
    target.y = d.MaxY() - c.dTop - target.height;
    b->frame->nsWindow->LiveResize(target);
    Drain();
    // Docking needs both the mode and the current pane to change, so a case that must not dock
    // passes if either stays as it was.
    EXPECT_EQ(host.mode == 0 && host.currentPane == b, c.docks);
    EXPECT_EQ(DockedInHost(b), c.docks);
}

// The limit itself is excluded: an edge 47 off still docks, one 48 off does not. "JustInside"
// shifts the left and top edges by 47 and keeps the other two, while "TooNarrow" moves only the
// right edge, by 48.
INSTANTIATE_TEST_SUITE_P(
    Cases, DocumentHostSnap,
    testing::Values(SnapCase{"Exact", 0, 0, 0, 0, true}, SnapCase{"JustInside", 47, -47, -47, 47, true},
                    SnapCase{"LeftTooFar", 48, 0, 0, 0, false}, SnapCase{"TopTooFar", 0, 48, 0, 0, false},
                    SnapCase{"TooNarrow", 0, 0, -48, 0, false}, SnapCase{"TooShort", 0, 0, 0, -48, false}),
    [](const testing::TestParamInfo<SnapCase>& info) { return std::string(info.param.name); });

TEST_F(DocumentHostTest, FramesSortBackToFrontByWindowOrder)
{
    NewPane();
    TestPane* b = NewPane();
    TestPane* c = NewPane();
    TestPane* a = panes[0].get();
    // Raising b turns the creation order a, b, c into a, c, b, with the frontmost frame last in
    // the list.
    b->frame->nsWindow->OrderFront();
    SortMDIFramesByZOrder(&host);
    std::vector<LMDIWindowDialog*> order;
    for (LMDIWindowDialog* f = host.mdiFrames.head; f; f = f->next)
        order.push_back(f);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order.back(), b->frame);
    // A frame that is not on screen counts as the backmost.
    LWindow::Show(c->frame, false);
    SortMDIFramesByZOrder(&host);
    EXPECT_EQ(host.mdiFrames.head, c->frame);
    // With c hidden the order is c, a, b: the hidden frame moves to the head and the visible ones
    // keep their order.
    EXPECT_EQ(host.mdiFrames.head->next, a->frame);
}

TEST_F(DocumentHostTest, NewFrameOverTheFrontmostMovesByThreeCharacters)
{
    NewPane();
    TestPane* b = NewPane();
    platform::Rect first = panes[0]->frame->nsWindow->Frame();
    platform::Rect second = b->frame->nsWindow->Frame();
    // Rounded to whole pixels as 0.5 is added before the cast; 8 pixel characters give 24. With y
    // up, the move down subtracts it from y.
    double d = int(3 * host.charWidthPixels + 0.5);
    EXPECT_EQ(second.x, first.x + d);
    EXPECT_EQ(second.y, first.y - d);
}

TEST_F(DocumentHostTest, ArrangementsPlaceTheFramesAndRearrangeRepeatsThem)
{
    for (int i = 0; i < 5; ++i)
        NewPane();
    platform::Rect area = host.DocumentAreaOnScreen();

    // Rows and columns are used only for few frames. From four on the grid takes over, and the
    // arrangement is recorded as columns even though rows were asked for.
    host.TileMDIChildrenRows(); // five frames: the grid
    EXPECT_EQ(host.arrangement, kArrangementColumns);
    std::vector<platform::Rect> grid = TileGridRects(area, 5);
    int i = 0;
    // List order decides the place: the head gets the first grid rectangle, the top of the left
    // column.
    for (LMDIWindowDialog* f = host.mdiFrames.head; f; f = f->next, ++i)
        EXPECT_EQ(f->nsWindow->Frame(), grid[size_t(i)]) << "frame " << i;

    host.CascadeMDIChildren();
    EXPECT_EQ(host.arrangement, kArrangementCascade);
    // The cascade starts with the head of the list, whose top left corner lands on that of the
    // document area.
    platform::Rect front = host.mdiFrames.head->nsWindow->Frame();
    EXPECT_EQ(front.x, area.x);
    EXPECT_EQ(front.MaxY(), area.MaxY());
    // Scattering the frames and rearranging cascades again.
    for (LMDIWindowDialog* f = host.mdiFrames.head; f; f = f->next)
        f->nsWindow->SetFrameOrigin({5, 5});
    // Repeats the last arrangement on record, the cascade, so the head returns to exactly the
    // frame it had before the scattering.
    host.RearrangeMDIChildren();
    EXPECT_EQ(host.mdiFrames.head->nsWindow->Frame(), front);
    EXPECT_EQ(host.arrangement, kArrangementCascade);
}

TEST_F(DocumentHostTest, ActivatingADockedModePaneSwapsItIntoTheDocumentArea)
{
    TestPane* a = NewPane();
    TestPane* b = NewPane();
    b->frame->nsWindow->PerformZoom(); // b docked, a hidden
    Drain();
    ASSERT_TRUE(DockedInHost(b));
    // In docked mode, activating a hidden pane exchanges the two: a moves into the document area
    // and b's view goes back to its own frame, which stays hidden.
    host.ActivateMDIChild(a->view.get());
    EXPECT_EQ(host.currentPane, a);
    EXPECT_TRUE(DockedInHost(a));
    EXPECT_EQ(b->floating, 1);
    EXPECT_EQ(b->view->Superview(), b->frame->view.get());
    EXPECT_FALSE(b->frame->nsWindow->IsVisible());
}

TEST_F(DocumentHostTest, FrameOnAnotherScreenDoesNotDock)
{
    // The second screen lies to the right of the first, so it covers x from 1920 to 3840 and the
    // frame moved to 2400 is on it.
    platform::headless::SetScreens({1920, 1080}, 1.0, platform::headless::Second::Right, {1920, 1080}, 1.0);
    NewPane();
    TestPane* b = NewPane();
    ASSERT_EQ(host.mode, 1);
    platform::Rect f = b->frame->nsWindow->Frame();
    b->frame->nsWindow->SetFrame({2400, f.y, f.width, f.height});
    // Guards the premise: if both windows were on one screen, the checks below would test nothing
    // about screens.
    ASSERT_NE(b->frame->nsWindow->GetScreen(), host.nsWindow->GetScreen());
    b->frame->nsWindow->PerformZoom();
    Drain();
    EXPECT_EQ(host.mode, 1);
    EXPECT_EQ(b->view->Superview(), b->frame->view.get());
}

TEST_F(DocumentHostTest, FramePlacementIsSavedUnderItsSection)
{
    NewPane();
    TestPane* b = NewPane();
    platform::Rect f = b->frame->nsWindow->Frame();
    // Widened by 50 so that the width to be saved differs from the one the frame was created with.
    b->frame->nsWindow->SetFrame({f.x, f.y, f.width + 50, f.height});
    int w, h;
    // Read before the close, because closing the pane takes its frame away.
    b->frame->GetFrameSize(&w, &h);
    host.CloseMDIChild(b->view.get());
    char width[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, kMDIFrameSection, "Width", "", width);
    EXPECT_EQ(std::string(width), std::to_string(w));
}

TEST_F(DocumentHostTest, ResizablePlacementInCharactersServesTheDialog)
{
    TestPane* a = NewPane();
    LMDIWindowDialog* dialog = a->frame;
    // This handler lives on the stack and is gone before TearDown closes the frame, so the window
    // manager must not still point to it by then.
    LResizable handler;
    RestoreResizablePlacementInCharacters(dialog, &handler, "ToolWindow", 60, 20, 30, 10);
    EXPECT_EQ(handler.window, dialog);
    EXPECT_EQ(GetWindowManager(dialog)->ResizableHandler(), &handler);
    // The minimum is given in characters and kept in pixels: 30 characters of 8 pixels make 240.
    EXPECT_EQ(handler.minClientWidth, int(30 * dialog->charWidthPixels + 0.5));
    EXPECT_EQ(handler.minClientHeight, int(10 * dialog->charHeightPixels + 0.5));
    double s = GetBackingScaleFactor(dialog->view.get());
    // The native window measures in points, so the pixel minimum is divided by the backing scale.
    EXPECT_EQ(dialog->nsWindow->MinSize().width, handler.minClientWidth / s);
    // Hand the frame its own handler back before it goes.
    GetWindowManager(dialog)->SetResizableHandler(dialog);
}

} // namespace
