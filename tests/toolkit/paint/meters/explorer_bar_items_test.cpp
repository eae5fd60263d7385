// The side bar's topics and links: the header strip's hover and fold, a press
// in the body that does nothing, links that point and send their command on
// release, a layout update held while layout is suspended, and the painted
// header.

#include "platform/ui/cursor.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/paint/meters/offscreen_paint.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/paint/meters/explorer_bar_items.h"
#include <algorithm>

namespace {

constexpr int kTopicId = 9610, kLinkId = 9611, kLinkCommand = 5005;

// A side bar that closes its own window if a test ends with it still open. After a normal TearDown
// the window is already gone and the destructor does nothing.
struct Bar : LExplorerBar
{
    ~Bar() override
    {
        if (IsAlive())
            LWindow::DestroyWindow();
    }
};

class ExplorerBarItems : public ToolkitUi
{
protected:
    // Builds one group of a topic and a link inside a bar whose commands go to owner. The hosts
    // must exist before Attach looks them up by id, and the topic needs its group so that a fold
    // reaches the bar's layout. The log is cleared last, so tests see only what they cause
    // themselves.
    void SetUp() override
    {
        testfonts::PinDejaVu();
        ToolkitUi::SetUp();
        owner.Open({400, 100, 300, 300});
        bar.darkTheme = false;
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&bar, 240, 400, platform::kStyleTitled, false, nullptr));
        bar.isOpen = true;
        bar.owner = &owner;
        bar.Create();
        AddPaintControlHost(&bar, kTopicId);
        AddPaintControlHost(&bar, kLinkId);
        group = bar.AddGroup(kTopicId, nullptr);
        group->AddItem(kLinkId);
        topic = std::make_unique<LExplorerBarTopic>(&bar);
        topic->group = group;
        topic->Attach(&bar, kTopicId);
        link = std::make_unique<LExplorerBarLink>(&bar);
        link->commandId = kLinkCommand;
        link->Attach(&bar, kLinkId);
        owner.log.clear();
    }
    void TearDown() override
    {
        // The items were built with a pointer to the bar, so they go before its window does; the
        // bar points to owner, so owner follows. Posts still queued are then run before the base
        // fixture shuts down.
        link.reset();
        topic.reset();
        if (bar.IsAlive())
            bar.DestroyWindow();
        owner.DestroyWindow();
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        ToolkitUi::TearDown();
    }

    RecordingWindow owner;
    Bar bar;
    LExplorerBarGroup* group = nullptr;
    std::unique_ptr<LExplorerBarTopic> topic;
    std::unique_ptr<LExplorerBarLink> link;
};

TEST_F(ExplorerBarItems, TheHeaderIsTwoLinesHighAndHoverFollowsOnlyIt)
{
    // Two text lines rounded to the nearest pixel. The header covers rows 0 to hh - 1, so row hh
    // already belongs to the body.
    const int hh = int(2 * bar.charHeightPixels + 0.5);
    EXPECT_EQ(topic->HeaderHeight(), hh);
    topic->OnMouseMove(10, hh - 1);
    EXPECT_TRUE(topic->hover);
    topic->OnMouseMove(10, hh);
    EXPECT_FALSE(topic->hover);
    // Turns the hover on again, so that the leave has something to clear.
    topic->OnMouseMove(10, 0);
    topic->OnMouseLeave();
    EXPECT_FALSE(topic->hover);
}

TEST_F(ExplorerBarItems, APressInTheHeaderFoldsTheTopicAndOneInTheBodyDoesNot)
{
    const int hh = topic->HeaderHeight();
    topic->OnLButtonDown(10, hh + 4);
    EXPECT_FALSE(topic->collapsed);
    topic->OnLButtonDown(10, 2);
    EXPECT_TRUE(topic->collapsed);
    // The topic and the group each keep a collapsed flag, and a press must change both: the topic
    // paints by its own, the layout works from the group's.
    EXPECT_TRUE(group->collapsed) << "the side bar lays the folded group out";
    topic->OnLButtonDown(10, hh - 1);
    EXPECT_FALSE(topic->collapsed);
}

TEST_F(ExplorerBarItems, WhileLayoutIsSuspendedAFoldOnlyMarksALayoutPending)
{
    // Lays out once with the topic open to get a height to compare with.
    bar.UpdateLayout();
    const int height = bar.contentHeight;
    ASSERT_GT(height, 0);
    bar.layoutSuspended = true;
    topic->OnLButtonDown(10, 2);
    EXPECT_TRUE(topic->collapsed);
    EXPECT_TRUE(bar.layoutPending);
    EXPECT_EQ(bar.contentHeight, height) << "nothing laid out yet";
    bar.layoutSuspended = false;
    // Resetting layoutSuspended is a plain assignment, so the held layout needs this call to run.
    bar.UpdateLayout();
    EXPECT_LT(bar.contentHeight, height) << "the folded topic takes less room";
}

TEST_F(ExplorerBarItems, LinksPointAndSendTheirCommandOnRelease)
{
    link->OnMouseEnter();
    EXPECT_EQ(platform::Cursor::Current(), platform::Cursor::Kind::PointingHand);
    EXPECT_TRUE(link->hover);
    const std::string sent = "command " + std::to_string(kLinkCommand);
    // Recounts the whole log at each call. Entering the link must leave the count at 0, and the
    // release alone, with no press before it, raises it to 1.
    auto count = [&] { return std::count(owner.log.begin(), owner.log.end(), sent); };
    EXPECT_EQ(count(), 0);
    link->OnLButtonUp(3, 3);
    EXPECT_EQ(count(), 1);
    link->OnMouseLeave();
    EXPECT_EQ(platform::Cursor::Current(), platform::Cursor::Kind::Arrow);
    EXPECT_FALSE(link->hover);
}

TEST_F(ExplorerBarItems, TheHeaderStripIsAGradientAndTheBodyItsBrush)
{
    topic->headerLeft.rgb = LRGBColor::FromBytes(200, 0, 0);
    topic->headerRight.rgb = LRGBColor::FromBytes(0, 0, 200);
    topic->bodyBrush = LGuiSolidBrush(LGuiColorAlpha{LRGBColor::FromBytes(0, 120, 0), 255});
    offscreen::Picture p;
    const int hh = topic->HeaderHeight();
    offscreen::Paint(*topic, 200, 100, p);
    // Sampled a few pixels in from each end, where the blend has already moved slightly off the
    // pure 200; hence the bound of 180.
    auto left = p.At(3, hh / 2), right = p.At(196, hh / 2);
    EXPECT_GT(left[0], 180);
    EXPECT_GT(right[2], 180);
    EXPECT_EQ(p.At(100, hh + 10), (std::array<uint8_t, 3>{0, 120, 0}));
    // Set directly, without a press, and painted at the same size, so the pixel that showed the
    // body brush is the one compared.
    topic->collapsed = true;
    offscreen::Paint(*topic, 200, 100, p);
    EXPECT_NE(p.At(100, hh + 10), (std::array<uint8_t, 3>{0, 120, 0})) << "a folded topic has no body";
}

TEST_F(ExplorerBarItems, ImageLinkTilesAndNarrowLinks)
{
    // Never attached to a host: the offscreen painter is given the item and a size, so no window
    // has to be laid out.
    LExplorerBarImageLink tile(&bar);
    tile.background = LGuiSolidBrush(LGuiColorAlpha{LRGBColor::FromBytes(10, 10, 10), 255});
    tile.tileColour.rgb = LRGBColor::FromBytes(0, 0, 150);
    tile.tileHoverColour.rgb = LRGBColor::FromBytes(150, 0, 0);
    tile.framePen.colour.rgb = LRGBColor::FromBytes(255, 255, 0);
    offscreen::Picture p;
    // The tile is W x W at the top of a taller item; below it the background.
    offscreen::Paint(tile, 100, 140, p);
    EXPECT_EQ(p.At(50, 5), (std::array<uint8_t, 3>{0, 0, 150}));
    EXPECT_EQ(p.At(50, 120), (std::array<uint8_t, 3>{10, 10, 10}));
    EXPECT_EQ(p.At(0, 50), (std::array<uint8_t, 3>{255, 255, 0})) << "the frame";
    tile.hover = true;
    offscreen::Paint(tile, 100, 140, p);
    EXPECT_EQ(p.At(50, 5), (std::array<uint8_t, 3>{150, 0, 0}));
    // A dashed frame leaves gaps along the edge.
    tile.framePen.dashed = true;
    offscreen::Paint(tile, 100, 140, p);
    // Column 0 from row 10 up to row 90 is 80 pixels. A solid frame would fill them all; fewer
    // means gaps, and more than 30 means that dashes are still drawn.
    EXPECT_LT(p.Count({255, 255, 0}, 0, 10, 1, 90), 80);
    EXPECT_GT(p.Count({255, 255, 0}, 0, 10, 1, 90), 30);

    // A link no wider than its two margins draws no text.
    LExplorerBarLink narrow(&bar);
    narrow.text = "Open file";
    narrow.textColour.rgb = LRGBColor::FromBytes(255, 255, 255);
    // One margin is 1.8 character widths, rounded: at 7 pixels a character, 12.6 becomes 13. A
    // link 2 x m wide therefore has no room left between its margins.
    const int m = int(1.8 * bar.charWidthPixels + 0.5);
    offscreen::Picture wide, thin;
    offscreen::Paint(narrow, 200, 30, wide);
    offscreen::Paint(narrow, 2 * m, 30, thin);
    // Counts pixels with a bright red component, which the white text has. The wide link shows
    // that the count does find text, so zero for the thin one means none was drawn.
    auto ink = [](const offscreen::Picture& pic, int w) {
        int n = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < w; ++x)
                n += pic.At(x, y)[0] > 100;
        return n;
    };
    EXPECT_GT(ink(wide, 200), 0);
    EXPECT_EQ(ink(thin, 2 * m), 0);
}

} // namespace
