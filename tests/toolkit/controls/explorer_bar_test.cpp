/*
 * Checks the layout, command routing, painting and scrolling of an explorer bar placed as a pane
 * inside an owner window. Most layout tests add plain tagged views as headers and items, join them
 * into groups, run OnLayout and compare the frames of the views found by tag. The last test
 * instead passes topic and item tables to Initialize and examines the painted controls it builds.
 * Group flags have to be set before OnLayout, which turns them into frames and hidden views.
 */
#include "toolkit/controls/explorer_bar.h"

#include "platform/graphics/canvas.h"
#include "platform/runloop/run_loop.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/paint/meters/explorer_bar_items.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/paint/paint_context.h"
#include "toolkit/window/transfer/image_conversion.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <vector>

namespace {

namespace hl = platform::headless;

struct Frame
{
    int x, y, w, h;
    bool operator==(const Frame&) const = default;
};

// gtest finds this operator through the namespace of Frame and prints readable numbers when a
// comparison fails; without it the raw bytes would be shown.
std::ostream& operator<<(std::ostream& os, const Frame& f)
{
    return os << "(" << f.x << ", " << f.y << ", " << f.w << ", " << f.h << ")";
}

struct MessageLog : LWindowEventHandler
{
    std::vector<std::array<int64_t, 3>> got;
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override { got.push_back({id, p1, p2}); }
};

// An owner window with the panel as a pane (control 700) inside it; units 8 x 17.
class ExplorerBarTest : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        owner.Open({100, 100, 500, 700});
        bar.view = platform::MakeRef<LCocoaWindowContentView>(platform::Rect{0, 0, 300, 600}, &bar);
        bar.view->SetTag(700);
        BindWindow(bar.view.get(), &bar);
        owner.view->AddSubview(bar.view.get());
        bar.owner = &owner;
        bar.panelId = 700;
        // The layout is derived from these units: a header is 2 x 17 = 34 high and a list item is
        // 17 + 4 = 21.
        bar.charWidthPixels = 8;
        bar.charHeightPixels = 17;
        bar.Create();
        owner.log.clear();
    }
    void TearDown() override
    {
        UnregisterWindowEventHandler(&owner);
        // Walks a copy of the list, because removing a view changes the list being read. The
        // references in the copy keep the views alive meanwhile.
        for (auto& v : std::vector<platform::Ref<platform::View>>(bar.view->Subviews()))
            v->RemoveFromSuperview();
        bar.closeButton.Detach();
        bar.view->RemoveFromSuperview();
        BindWindow(bar.view.get(), nullptr);
        owner.DestroyWindow();
        ToolkitUi::TearDown();
    }
    void AddControl(int id)
    {
        // Starts above the panel at y -300 and 8 x 8 in size, so a frame that matches an expected
        // one shows that the layout really placed the view.
        auto v = platform::MakeRef<LCocoaViewBase>(platform::Rect{0, -300, 8, 8}, &bar);
        v->SetTag(id);
        bar.view->AddSubview(v.get());
    }
    // Adds the header and item views before registering their ids, and returns the group so that a
    // test can set its grid, visible or collapsed flag before the layout.
    LExplorerBarGroup* Group(int header, std::initializer_list<std::pair<int, bool>> items)
    {
        AddControl(header);
        LExplorerBarGroup* g = bar.AddGroup(header, &bar);
        for (auto [id, visible] : items) {
            AddControl(id);
            g->AddItem(id, visible);
        }
        return g;
    }
    platform::View* View(int id) { return LControl::Find(bar.view.get(), id); }
    Frame FrameOf(int id)
    {
        platform::Rect r = View(id)->Frame();
        return {int(r.x), int(r.y), int(r.width), int(r.height)};
    }
    void Drain()
    {
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
    }

    RecordingWindow owner;
    LExplorerBar bar;
};

// m = 16, b = 12, g = 10, inner = 268, header height 34, first group at y0 + 38.
TEST_F(ExplorerBarTest, GridGroupOfFourLaysOutTwoRows)
{
    Group(100, {{101, true}, {102, true}, {103, true}, {104, true}})->grid = true;
    // The first row starts at 38 + 34 + 10 = 82. Three tiles fill a row, so the fourth wraps to 82
    // + 76 + 10 = 168. The close button ends at the right margin: 300 - 16 - 12 = 272.
    bar.OnLayout(0, 300);
    // Tiles: s = (268 - 2 x (12 + 8)) / 3 = 76, columns at 28, 112, 196, rows 82 and 168.
    const std::map<int, Frame> expected = {
        {kExplorerBarCloseButtonId, {272, 16, 12, 12}},
        {101, {28, 82, 76, 76}},
        {102, {112, 82, 76, 76}},
        {103, {196, 82, 76, 76}},
        {104, {28, 168, 76, 76}},
        {100, {16, 38, 268, 2 * (76 + 10) + 34 + 10}},
    };
    for (auto& [id, frame] : expected)
        EXPECT_EQ(FrameOf(id), frame) << id;
    EXPECT_EQ(bar.contentWidth, 300);
    EXPECT_EQ(bar.contentHeight, 38 + 10 + 216 + 10);
}

TEST_F(ExplorerBarTest, GroupLayoutTable)
{
    struct Case
    {
        const char* name;
        int y0;
        std::map<int, Frame> frames;
        std::vector<int> hidden;
        int contentHeight;
    };
    // Hidden group, then a list with one hidden item; then a collapsed group and an empty one.
    auto build = [&] {
        Group(200, {{201, true}})->visible = false;
        Group(300, {{301, true}, {302, false}, {303, true}});
        Group(400, {{401, true}})->collapsed = true;
        Group(500, {});
        LExplorerBarGroup* grid = Group(600, {{601, false}});
        grid->grid = true;
    };
    build();
    // The hidden group 200 takes no space, and hidden item 302 leaves no gap, so 303 follows 301
    // at 82 + 26 = 108. Group 300 is 96 high, which puts 400 at 38 + 96 + 10 = 144. Collapsed, 400
    // keeps its 34 high header, so 500 starts at 188. Groups without visible items are 44 high.
    const Case cases[] = {
        {"at the top",
         0,
         {{301, {16, 82, 268, 21}},
          {303, {16, 108, 268, 21}},
          {300, {16, 38, 268, 10 + 34 + 2 * 26}},
          {400, {16, 144, 268, 34}},
          {500, {16, 188, 268, 44}},
          {600, {16, 242, 268, 44}}},
         {201, 200, 302, 401, 601},
         306},
        {"shifted down",
         5,
         {{301, {16, 87, 268, 21}}, {300, {16, 43, 268, 96}}, {kExplorerBarCloseButtonId, {272, 21, 12, 12}}},
         {201, 200, 302, 401},
         311},
    };
    for (const Case& c : cases) {
        // Both rows use the same bar, so a layout has to start afresh from its y0. Moving from 0
        // to 5 shifts frames and content height by 5 and does not add to the earlier positions.
        bar.OnLayout(c.y0, 300);
        for (auto& [id, frame] : c.frames)
            EXPECT_EQ(FrameOf(id), frame) << c.name << " " << id;
        for (int id : c.hidden)
            EXPECT_TRUE(View(id)->IsHidden()) << c.name << " " << id;
        for (int id : {300, 301, 303, 400, 500, 600})
            EXPECT_FALSE(View(id)->IsHidden()) << c.name << " " << id;
        EXPECT_EQ(bar.contentHeight, c.contentHeight) << c.name;
    }
}

TEST_F(ExplorerBarTest, HeaderHeightFollowsTheGroupWindowsUnit)
{
    RecordingWindow headerWindow;
    headerWindow.charHeightPixels = 20; // header 40
    AddControl(100);
    bar.AddGroup(100, &headerWindow);
    bar.OnLayout(0, 300);
    // The height is 2 x 20 for the header plus 10. The bar's own unit of 17 would have given 44.
    EXPECT_EQ(FrameOf(100), (Frame{16, 38, 268, 50}));
}

TEST_F(ExplorerBarTest, CommandsGoToTheOwnerExceptReadyAndZero)
{
    for (int command : {kCmdWindowReady, 0, 4321, 17})
        bar.OnCommand(command, 9);
    // Runs posted work first, so commands that reach the owner through the loop are in the log
    // before it is read.
    Drain();
    std::vector<std::string> commands;
    for (const std::string& line : owner.log)
        if (line.rfind("command", 0) == 0)
            commands.push_back(line);
    EXPECT_EQ(commands, (std::vector<std::string>{"command 4321", "command 17"}));
}

TEST_F(ExplorerBarTest, CloseButtonHidesThePanelAndTellsTheOwner)
{
    MessageLog messages;
    RegisterWindowEventHandler(&owner, &messages);
    // The button needs its frame from the layout before a point inside it can be aimed at.
    bar.OnLayout(0, 300);
    ASSERT_TRUE(bar.closeButton.view);
    platform::Point p = hl::ViewPoint(bar.closeButton.view.get(), {4, 4});
    hl::Move(owner.nsWindow.get(), p);
    EXPECT_TRUE(bar.closeButton.hover);
    hl::Press(owner.nsWindow.get(), p);
    // The panel closes on the press, before the release; draining delivers work the press has
    // posted.
    Drain();
    EXPECT_TRUE(bar.view->IsHidden());
    ASSERT_EQ(messages.got.size(), 1u);
    EXPECT_EQ(messages.got[0], (std::array<int64_t, 3>{kExplorerBarClosedMessage, 0, 0}));
    hl::Release(owner.nsWindow.get(), p);
}

TEST_F(ExplorerBarTest, BackgroundIsAHorizontalGradient)
{
    bar.gradientLeft.rgb = LRGBColor::FromBytes(0, 0, 0);
    bar.gradientRight.rgb = LRGBColor::FromBytes(200, 100, 0);
    bar.painter.width = 100;
    bar.painter.height = 10;
    LImageFormat f;
    f.pixelFormat = kPixelFormatBGRA32;
    f.width = 100;
    f.height = 10;
    LImageBuffer b;
    ASSERT_TRUE(b.Create(f));
    {
        // The inner scope ends the paint context before the pixels are read.
        LImageBufferDirectPaintContext paint(&b);
        bar.painter.Paint(paint);
    }
    // Pixels are stored as blue, green, red, alpha, so red is at offset 2. Rows are stepped by
    // rowStride, which may be larger than width x 4.
    auto red = [&](int x, int y) { return int(b.Pixels()[y * b.format.rowStride + x * 4 + 2]); };
    EXPECT_LT(red(1, 5), 10);
    // Halfway across, red should be half of 200, with 4 allowed for rounding and for where a pixel
    // is sampled.
    EXPECT_NEAR(red(50, 5), 100, 4);
    EXPECT_GT(red(98, 5), 190);
    EXPECT_EQ(red(50, 0), red(50, 9)) << "no vertical change";
}

TEST_F(ExplorerBarTest, CloseButtonPaintsThroughTheViewsPass)
{
    ASSERT_TRUE(bar.closeButton.view);
    bar.isOpen = true; // the pass paints only in a created window
    bar.PlaceSubview(bar.closeButton.view.get(), 10, 10, 12, 12);
    ASSERT_EQ(bar.closeButton.width, 12);
    bar.closeButton.background = LGuiSolidBrush({LRGBColor::FromBytes(10, 120, 200), 255});
    // The window system's context for the view: top-down points.
    std::vector<uint8_t> pixels(12 * 12 * 4, 0);
    auto canvas = platform::Canvas::ForPixels(pixels.data(), 12, 12, 12 * 4,
                                              platform::PixelLayout::PremultipliedBGRA());
    // Moves the origin up by the full height and flips y, which turns the canvas's bottom-up axis
    // into the top-down points the view draws in.
    canvas->Translate(0, 12);
    canvas->Scale(1, -1);
    bar.closeButton.view->DrawRect(bar.closeButton.view->Bounds(), canvas.get());
    canvas->Flush();
    // Samples the first pixel, the one at column 5 of row 5, and the last of the 144, so a partly
    // filled or shifted square is noticed. At alpha 255 the premultiplied values equal the plain
    // colour.
    for (int i : {0, 5 * 12 + 5, 143}) {
        EXPECT_EQ(pixels[i * 4 + 2], 10) << i;
        EXPECT_EQ(pixels[i * 4 + 1], 120) << i;
        EXPECT_EQ(pixels[i * 4 + 0], 200) << i;
        EXPECT_EQ(pixels[i * 4 + 3], 255) << i;
    }
}

TEST_F(ExplorerBarTest, ScrollByMovesTheDocumentUp)
{
    bar.ScrollBy(40); // nothing before the scroller exists
    // The visible part is 200 high and the document 900, which leaves room for the offsets used
    // below.
    auto scroller = platform::MakeRef<LCustomCocoaScrollView>(platform::Rect{0, 0, 300, 200}, 701);
    auto document = platform::MakeRef<platform::View>(platform::Rect{0, 0, 300, 900});
    scroller->SetSubView(document.get());
    bar.view->AddSubview(scroller.get());
    bar.scroll.owner = &bar;
    bar.scroll.scrollView = scroller;
    bar.scroll.documentView = document;
    // A negative amount increases the scroll position: -40 leads to 40, then +15 to 25. A further
    // +100 would give -75 and is held at 0.
    bar.ScrollBy(-40);
    EXPECT_EQ(scroller->ScrollPosition().y, 40);
    bar.ScrollBy(15);
    EXPECT_EQ(scroller->ScrollPosition().y, 25);
    bar.ScrollBy(100); // kept within the document
    EXPECT_EQ(scroller->ScrollPosition().y, 0);
    bar.scroll.Unbind();
    bar.scroll.scrollView = nullptr;
    bar.scroll.documentView = platform::Ref<platform::View>();
}

} // namespace

namespace {

// The painted control of the bar's view with the id, or null.
LPaintControl* PaintedControl(LExplorerBar& bar, int id)
{
    // A cast of null gives null, so a missing id and a view that is not a painted control both end
    // in a null result.
    auto* host = dynamic_cast<LCocoaPaintControlImpl*>(LControl::Find(bar.view.get(), id));
    return host ? host->GetPaintControl() : nullptr;
}

} // namespace

TEST_F(ExplorerBarTest, ABarWithAViewPaintsEachTopicAndItem)
{
    const ExplorerBarTopicDef topics[] = {{"Files", 1}, {"Effects", 0}, {nullptr, 0}};
    const ExplorerBarItemDef items[] = {
        {0, 1001, "Create a new file", "Start an empty file", 345},
        {1, 4002, "Normalize", "Normalize to optimal level", 0},
        {7, 4003, "No such topic", "", 0},
        {1, 4002, "Normalizer", "", 0},
        {0, 0, nullptr, nullptr, 0},
    };
    bar.Initialize(&owner, topics, items);

    // Topic controls are numbered from 90 and item controls from 200 by row in the table. A row
    // that is skipped still uses up its number, so the second 4002 item is 203 and not 202.
    auto* files = dynamic_cast<LExplorerBarTopic*>(PaintedControl(bar, 90));
    auto* effects = dynamic_cast<LExplorerBarTopic*>(PaintedControl(bar, 91));
    ASSERT_TRUE(files && effects);
    EXPECT_EQ(files->title, "Files");
    EXPECT_EQ(effects->title, "Effects");
    auto* tile = dynamic_cast<LExplorerBarImageLink*>(PaintedControl(bar, 200));
    ASSERT_NE(tile, nullptr) << "a large-icon topic's item is a tile";
    EXPECT_EQ(tile->commandId, 1001);
    EXPECT_FALSE(tile->image.IsEmpty()) << "its icon";
    auto* first = dynamic_cast<LExplorerBarLink*>(PaintedControl(bar, 201));
    auto* second = dynamic_cast<LExplorerBarLink*>(PaintedControl(bar, 203));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(dynamic_cast<LExplorerBarImageLink*>(first), nullptr) << "a text link";
    EXPECT_EQ(PaintedControl(bar, 202), nullptr) << "a row naming no topic gets nothing";
    // PaintedControl is also null for a view of another kind, so this shows that no view at all
    // was made for the row.
    EXPECT_EQ(LControl::Find(bar.view.get(), 202), nullptr);

    // Renaming reaches the first item of the command only, and its control.
    bar.SetItemText(4002, "Level");
    EXPECT_EQ(first->text, "Level");
    EXPECT_EQ(second->text, "Normalizer");
    // Hidden items and topics take their controls out of view.
    bar.SetItemHidden(4002, true);
    EXPECT_TRUE(LControl::Find(bar.view.get(), 201)->IsHidden());
    EXPECT_FALSE(LControl::Find(bar.view.get(), 203)->IsHidden());
    bar.SetTopicHidden(0, true);
    EXPECT_TRUE(LControl::Find(bar.view.get(), 90)->IsHidden());
    EXPECT_TRUE(LControl::Find(bar.view.get(), 200)->IsHidden());
    // Folding the topic through its header folds the bar's group.
    effects->OnLButtonDown(4, 2);
    // The groups are linked in topic order, so the one after the head belongs to "Effects". Item
    // 201 was hidden earlier, which leaves 203 to show the effect of folding.
    EXPECT_TRUE(bar.groups.head->next->collapsed);
    EXPECT_TRUE(LControl::Find(bar.view.get(), 203)->IsHidden());
}
