// Under X (xvfb-run): a main window with a scrolling embedded pane and two
// floating document frames shows as GTK windows; the pane's scroller shows
// in GTK and scrolls the model, and rows scrolled out of the clip are hidden.

#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/gtk/gtk_scroll_view.h"
#include "platform/ui/headless/inject.h"
#include "tests/pinned_fonts.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/frames/document_host.h"
#include "toolkit/window/frames/embedded_window.h"
#include "toolkit/window/frames/mdi_window.h"
#include "toolkit/window/base/window_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 30;
// Row i gets control id 300 + i, so the rows use 300 to 329 and stay clear of id 400, which
// GuiPane gives its label.
constexpr int32_t kFirstRow = 300;

struct GuiMainWindow : LLayoutWindow, LDocumentHost
{
    GuiMainWindow() : LDocumentHost(this) {}
    ~GuiMainWindow() override
    {
        // The test destroys the window itself on the normal path; this covers an early return from
        // a failed ASSERT.
        if (IsAlive())
            LWindow::DestroyWindow();
    }
};

// A list of labels, far taller than the pane.
struct LongPane : LEmbeddedWindow
{
    void Create() override
    {
        // Adding 0.5 before the cast rounds to the nearest pixel: a 34 pixel character cell gives
        // int(42.32), a 42 pixel row.
        int line = int(1.23 * charHeightPixels + 0.5);
        for (int i = 0; i < kRows; ++i) {
            std::string text = "Region " + std::to_string(i + 1) + ": 0:00:" + std::to_string(10 + i);
            LTextStatic::CreateStyled(this, kFirstRow + i, text.c_str(), {});
            rootTable.BeginRow();
            // The cell names its label by control id only, so the id must match the one passed to
            // CreateStyled above.
            rootTable.AddCell(new LGUILayoutControlCell(kFirstRow + i, 200, line, 100, 0));
            rootTable.EndRow();
        }
    }
};

struct GuiPane : LMDIWindow
{
    void Create() override { LTextStatic::CreateStyled(this, 400, "Document pane", {}); }
    // The label keeps a 10 pixel margin on both sides. The max keeps its width positive in a very
    // narrow frame: w = 300 gives 280, while w = 15 gives 10 and not -5.
    void OnSize(int w, int /*h*/) override { LWindow::MoveControl(this, 400, 10, 10, std::max(10, w - 20), 24); }
};

class DocumentHostGuiSmoke : public testing::Test
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        tmp_ = testing::TempDir() + "dochost_gui_XXXXXX";
        // mkdtemp replaces the six X characters in place, so tmp_ holds the real directory name
        // afterwards.
        ASSERT_NE(mkdtemp(tmp_.data()), nullptr);
        setenv("XDG_CONFIG_HOME", tmp_.c_str(), 1);
        setenv("HOME", tmp_.c_str(), 1);
        platform::headless::SetScreens({1280, 1024}, 1.0);
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
    }
    // gtest runs TearDown after a skipped SetUp too, so Stop is also reached when Start returned
    // false.
    void TearDown() override { platform::gtk::Stop(); }
    std::string tmp_;
};

TEST_F(DocumentHostGuiSmoke, ScrollingPaneAndFloatingFramesShowAndScroll)
{
    GuiMainWindow host;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&host, 900, 500, platform::kStyleTitled | platform::kStyleResizable,
                                              false, nullptr));
    host.isOpen = true;
    host.SetTitle("Klangor");
    // The list ends at x = 250; the document area starts at 260 and takes the remaining 640 of the
    // 900 wide window.
    host.documentArea = {260, 0, 640, 500};
    host.nsWindow->MakeKeyAndOrderFront();

    LongPane list;
    // Must be set before AttachToParent, which is where the scroll state gets its views.
    list.verticalScrolling = true;
    list.AttachToParent(&host);
    list.SetRect(10, 10, 240, 200);
    list.Create();
    list.isOpen = true;
    // Repeats the rectangle now that the rows exist and the pane is open, so the layout sees the
    // content and can show the scroller.
    list.SetRect(10, 10, 240, 200);
    ASSERT_TRUE(list.scrollState.HasVisibleVerticalScroller());

    std::vector<std::unique_ptr<GuiPane>> panes;
    for (int i = 0; i < 2; ++i) {
        panes.push_back(std::make_unique<GuiPane>());
        ASSERT_TRUE(
            panes.back()->CreateFrame(host.view.get(), 300, 160, ("Take " + std::to_string(i + 1)).c_str()));
    }
    ASSERT_EQ(host.mode, 1);
    host.TileMDIChildrenColumns();
    // The bound of 20 steps keeps a post that queues another one from hanging the test.
    for (int i = 0; i < 20 && platform::RunLoop::PendingPosts() > 0; ++i)
        platform::RunLoop::Step(false);
    platform::gtk::Sync();
    EXPECT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("document_host_gui.png").c_str()));

    platform::View* scroller = list.scrollState.scrollView.get();
    // The flag picks the axis: true asks for the vertical scroller, false for the horizontal one,
    // which this pane never enabled.
    EXPECT_TRUE(platform::gtk::MirrorShowsScroller(scroller, true));
    EXPECT_FALSE(platform::gtk::MirrorShowsScroller(scroller, false));
    platform::View* first = LControl::Find(list.view.get(), kFirstRow);
    ASSERT_TRUE(first);
    EXPECT_TRUE(platform::gtk::MirrorShowsView(first));

    // Dragging the scroller in GTK scrolls the model; the first rows leave the clip.
    ASSERT_TRUE(platform::gtk::ScrollMirrorTo(scroller, true, 150));
    EXPECT_EQ(list.scrollState.scrollView->ScrollPosition().y, 150);
    platform::gtk::Sync();
    EXPECT_FALSE(platform::gtk::MirrorShowsView(first));
    // The 200 high clip now covers 150 to 350 of the list. With rows about 21 high, the row at
    // index 10 starts near 210 and is inside it.
    EXPECT_TRUE(platform::gtk::MirrorShowsView(LControl::Find(list.view.get(), kFirstRow + 10)));
    EXPECT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("document_host_scrolled_gui.png").c_str()));

    // The frames and the list go before the host window that contains them.
    for (auto& p : panes)
        host.CloseMDIChild(p->view.get());
    list.DestroyWindow();
    host.LWindow::DestroyWindow();
    for (int i = 0; i < 20 && platform::RunLoop::PendingPosts() > 0; ++i)
        platform::RunLoop::Step(false);
}

} // namespace
