// The tile grid's geometry, button colours and mouse: run on release over
// the button, the web page at once on a press elsewhere on a tile.

#include "promo/launcher/launch_tiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Two programs, the first installed, laid out at cw 8, ch 20, width 600:
// spacing 14, text column 448, button from 472 (112 wide, 36 high).
class LaunchTiles : public testing::Test
{
protected:
    // Adds two tasks of different programs and lays them out with made-up text heights, so the
    // expected coordinates depend on no font. The predicate passed to AddTask decides each node's
    // installed flag: the first program counts as installed because its key is "mixer", the second
    // is refused whatever its key.
    void SetUp() override
    {
        list_.AddTask(SuiteTaskRows("Audio")[2], false, [](const char* k) { return strcmp(k, "mixer") == 0; });
        list_.AddTask(SuiteTaskRows("Audio")[4], false, [](const char*) { return false; });
        // The tests index programs[0] and programs[1] directly, so setup has to stop here if the
        // two rows ended up in one node or were left out.
        ASSERT_EQ(list_.programs.size(), 2u);
        TileMetrics m;
        m.charWidth = 8;
        m.charHeight = 20;
        m.gridWidth = 600;
        // The measuring callback notes the column width it is given and answers by installed
        // state. 20 and 30 make the first tile's text taller than its button, while 5 and 5 leave
        // the second tile's height to the button, so both sides of the height rule are exercised.
        total_ = LayoutTiles(&list_, m, [this](const RelatedProgramNode& node, int column) {
            columns_.push_back(column);
            return node.installed ? TileTextHeights{20, 30} : TileTextHeights{5, 5};
        });
    }
    SuiteTaskList list_;
    int total_ = 0;
    std::vector<int> columns_;
    // The node pointers are borrowed from list_, which owns the nodes through smart pointers.
    std::vector<std::pair<int, const RelatedProgramNode*>> sent_;
    // Declared after list_ and sent_, which it refers to, so it is built after them and destroyed
    // before them.
    LaunchTileMouse mouse_{&list_, [this](int m, const RelatedProgramNode* n) { sent_.push_back({m, n}); }};
};

// Each channel is scaled and rounded by itself. For the installed colour, 76 x 1.05 = 79.8 gives
// 80 at the top and 76 x 0.87 = 66.12 gives 66 at the bottom. The title follows the installed flag
// alone: pressing or hovering changes the shade but leaves "Open App" as it is.
TEST(LaunchTileButtons, ShadeIsAGradientOfTheStateColour)
{
    struct Case
    {
        bool installed, pressed, hovered;
        TileRGB top, bottom;
        const char* title;
    } cases[] = {
        // base x 1.05 and x 0.87, rounded
        {true, false, false, {80, 124, 210}, {66, 103, 174}, "Run It Now"},   // (76, 118, 200)
        {false, false, false, {36, 211, 111}, {30, 175, 92}, "Open App"},     // (34, 201, 106)
        {false, true, false, {25, 169, 80}, {21, 140, 66}, "Open App"},       // pressed: (24, 161, 76)
        {false, false, true, {67, 243, 143}, {56, 201, 118}, "Open App"},     // hovered: (64, 231, 136)
    };
    for (const Case& c : cases) {
        const TileButtonShade s = ShadeTileButton(c.installed, c.pressed, c.hovered);
        EXPECT_TRUE(s.top == c.top) << s.top.r << "," << s.top.g << "," << s.top.b;
        EXPECT_TRUE(s.bottom == c.bottom) << s.bottom.r << "," << s.bottom.g << "," << s.bottom.b;
        EXPECT_STREQ(TileButtonTitle(c.installed), c.title);
    }
}

TEST_F(LaunchTiles, TilesStackWithCentredButtons)
{
    // One entry per program also shows that each tile's text is measured once.
    EXPECT_EQ(columns_, (std::vector<int>{448, 448}));
    const RelatedProgramNode& a = *list_.programs[0];
    const RelatedProgramNode& b = *list_.programs[1];
    // Texts 20 + 30 + 1 against the button's 36, plus the spacing.
    EXPECT_EQ(a.tile.y, 7);
    // 20 + 30 + 1 = 51 is more than the button's 36, so the text sets the height: 51 + 14 = 65.
    EXPECT_EQ(a.tile.height, 65);
    EXPECT_EQ(a.button.x, 472);
    EXPECT_EQ(a.button.width, 112);
    EXPECT_EQ(a.button.height, 36);
    // Centred in the tile with integer division: (65 - 36) / 2 = 14.
    EXPECT_EQ(a.button.y, 7 + 14);
    EXPECT_EQ(b.tile.y, 72);
    // Here the text needs 5 + 5 + 1 = 11, less than 36, so the button sets the height: 36 + 14 =
    // 50. Its centring offset is then (50 - 36) / 2 = 7.
    EXPECT_EQ(b.tile.height, 50);
    EXPECT_EQ(b.button.y, 72 + 7);
    // The grid begins and ends with a margin of 7, half the spacing, which makes 129 in all.
    EXPECT_EQ(total_, 72 + 50 + 7);
}

// The first tile covers y 7 to 72 with its button at y 21 to 57, and the second button covers y 79
// to 115. Message 1 asks to run the program and 2 to open its web page. A run needs the press and
// the release on the same button, so sliding from one button to the other sends nothing.
TEST_F(LaunchTiles, ReleaseOverTheButtonRunsAndElsewhereNothing)
{
    const RelatedProgramNode* a = list_.programs[0].get();
    struct Case
    {
        int downX, downY, upX, upY;
        std::vector<int> messages;
    } cases[] = {
        {500, 30, 510, 40, {1}},  // press and release on the button
        {500, 30, 100, 40, {}},   // released on the tile's text
        {500, 30, 500, 300, {}},  // released below every tile
        {500, 30, 500, 90, {}},   // released on the other tile's button
        {100, 30, 100, 30, {2}},  // the text: the web page, on the press
    };
    for (const Case& c : cases) {
        sent_.clear();
        mouse_.Move(c.downX, c.downY);
        mouse_.Down(c.downX, c.downY);
        // Counted between press and release, to tell a message sent by Down from one sent by Up.
        const size_t afterDown = sent_.size();
        mouse_.Move(c.upX, c.upY);
        mouse_.Up(c.upX, c.upY);
        std::vector<int> got;
        for (auto& s : sent_) {
            got.push_back(s.first);
            // Each press lands on the first tile, so a message has to name that node wherever the
            // release happens.
            EXPECT_EQ(s.second, a);
        }
        EXPECT_EQ(got, c.messages) << c.downX << "," << c.downY << " -> " << c.upX << "," << c.upY;
        if (!c.messages.empty() && c.messages[0] == 2) {
            EXPECT_EQ(afterDown, 1u); // sent at once
        }
        // The pressed mark must be gone after a release anywhere, or the button would stay drawn
        // as pressed and the next case would start from a stale state.
        EXPECT_FALSE(list_.programs[0]->pressed);
    }
}

// Mouse positions are in window coordinates and the scroll offset is added to reach the grid: with
// scroll 60, y 30 becomes 90, on the second button, and y -35 becomes 25, on the first. Below the
// grid's end at 129 there is neither a tip nor a hand cursor.
TEST_F(LaunchTiles, HoverSetsTipsByInstalledStateAndScroll)
{
    struct Case
    {
        int scroll, x, y;
        std::string tip;
        int hoveredButton; // index of the node whose button is hovered, -1 none
    } cases[] = {
        {0, 500, 30, "Click to run Voltrack Multitrack", 0},
        {0, 100, 30, "Click to visit the webpage for Voltrack Multitrack", -1},
        {0, 500, 90, "Click to install and run Klangor Disc Burner", 1},
        {0, 500, 200, "", -1},
        {60, 500, 30, "Click to install and run Klangor Disc Burner", 1}, // scrolled down by 60
        {60, 500, -35, "Click to run Voltrack Multitrack", 0},
    };
    for (const Case& c : cases) {
        mouse_.scrollOffset = c.scroll;
        mouse_.Move(c.x, c.y);
        EXPECT_EQ(mouse_.toolTip(), c.tip) << c.x << "," << c.y;
        EXPECT_EQ(mouse_.handCursor(), !c.tip.empty());
        // Hovered belongs to the button, not the tile: over the text at x 100 there is a tip, yet
        // no node is marked.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(list_.programs[size_t(i)]->hovered, i == c.hoveredButton) << i;
    }
    // The last case left the grid scrolled by 60. Going back to 0 and hovering the first button
    // gives Leave a tip, a hand cursor and a hovered mark to clear.
    mouse_.scrollOffset = 0;
    mouse_.Move(500, 30);
    mouse_.Leave();
    EXPECT_EQ(mouse_.toolTip(), "");
    EXPECT_FALSE(mouse_.handCursor());
    EXPECT_FALSE(list_.programs[0]->hovered);
}

} // namespace

#include "image/processing/image_buffer.h"
#include "promo/launcher/launch_tiles_paint.h"
#include "toolkit/window/paint/paint_surfaces.h"

#include <cstdlib>

namespace {

struct Pixel
{
    int r, g, b;
};

// The bytes lie in the order blue, green, red, alpha, so red is at q[2]. Rows are stepped by
// rowStride, which need not equal width x 4. There is no range check: callers keep x and y inside
// the buffer.
Pixel At(const LImageBuffer& buffer, int x, int y)
{
    const uint8_t* q = buffer.Pixels() + y * buffer.format.rowStride + x * 4;
    return {q[2], q[1], q[0]};
}

// The slack is allowed on each channel separately and includes its limit; 0 asks for the exact
// colour.
bool Near(Pixel p, TileRGB c, int slack)
{
    return std::abs(p.r - c.r) <= slack && std::abs(p.g - c.g) <= slack && std::abs(p.b - c.b) <= slack;
}

// Painted for real into a memory surface and read back pixel by pixel.
TEST(LaunchTilePaint, BackgroundButtonsAndTitlesByInstalledState)
{
    SuiteTaskList list;
    list.AddTask(SuiteTaskRows("Audio")[2], false, [](const char*) { return true; });  // mixer
    list.AddTask(SuiteTaskRows("Audio")[4], false, [](const char*) { return false; }); // burner
    LImageBuffer buffer;
    LImageFormat f;
    f.pixelFormat = kPixelFormatBGRA32;
    f.width = 600;
    f.height = 240;
    ASSERT_TRUE(buffer.Create(f));
    TileMetrics m;
    m.charWidth = 8;
    m.charHeight = 16;
    m.gridWidth = 600;
    TilePaintArea area;
    area.width = 600;
    area.height = 240;
    {
        // The surface lives in this inner block, so it is gone before the pixels are read back
        // below.
        LPaintSurface surface(&buffer);
        ASSERT_NE(surface.paint.canvas, nullptr);
        // Layout has to run before painting and sampling, because it fills in the tile and button
        // rectangles. The text is measured on the same surface it is painted on, so the heights
        // fit the real font.
        const int total = LayoutTiles(&list, m, MeasureTilesWith(surface.paint, area));
        // A taller grid would put some of the sampled rows outside the 240-row buffer.
        ASSERT_LE(total, 240);
        PaintTileGrid(surface.paint, list, m, area);
    }
    EXPECT_TRUE(Near(At(buffer, 2, 1), kTileBackground, 0));
    EXPECT_TRUE(Near(At(buffer, 300, list.programs[0]->tile.y + 2), kTileBackground, 0));
    struct Case
    {
        const RelatedProgramNode* node;
        bool installed;
    } cases[] = {{list.programs[0].get(), true}, {list.programs[1].get(), false}};
    for (const Case& c : cases) {
        const SuiteRect& b = c.node->button;
        ASSERT_GT(b.height, 4);
        const TileButtonShade shade = ShadeTileButton(c.installed, false, false);
        // The gradient's ends at the button's left edge, clear of the title.
        EXPECT_TRUE(Near(At(buffer, b.x + 2, b.y), shade.top, 4)) << c.installed;
        EXPECT_TRUE(Near(At(buffer, b.x + 2, b.y + b.height - 1), shade.bottom, 4)) << c.installed;
        // Glyph edges blend into the shade, so near-white pixels are counted instead of testing
        // single ones. The threshold of 20 shows that some text is there, not which text.
        int white = 0;
        for (int y = b.y; y < b.y + b.height; ++y)
            for (int x = b.x; x < b.x + b.width; ++x)
                white += Near(At(buffer, x, y), {255, 255, 255}, 30);
        EXPECT_GT(white, 20) << "title on the button, installed " << c.installed;
        // The name's white and the description's grey in the text column.
        int name = 0, grey = 0;
        // The scan stops at x 448, the end of the text column, so the white title on the button at
        // 472 cannot be counted as the program's name.
        for (int y = c.node->tile.y; y < c.node->tile.y + c.node->tile.height; ++y)
            for (int x = 12; x < 600 - 19 * 8; ++x) {
                name += Near(At(buffer, x, y), kTileNameColour, 20);
                grey += Near(At(buffer, x, y), kTileDescriptionColour, 12);
            }
        EXPECT_GT(name, 20);
        EXPECT_GT(grey, 20);
    }
    // Guards against both cases having sampled the same button.
    EXPECT_NE(cases[0].node->button.y, cases[1].node->button.y);
}

} // namespace
