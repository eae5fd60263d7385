// The featured list: the running program's tasks never shown, "Open App"
// after each task, and the release on a hovered line runs its program.

#include "promo/launcher/featured_tasks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Own program's task, then one of "mixer" and one of "burner"; 10-pixel
// characters, header 20, lines 16, text 6 pixels a character.
class FeaturedTasks : public testing::Test
{
protected:
    void SetUp() override
    {
        const std::vector<int> audio = SuiteTaskRows("Audio");
        for (int i : {0, 2, 4})
            ASSERT_TRUE(list_.AddTask(audio[size_t(i)], true, [](const char*) { return false; }));
        FeaturedMetrics m;
        m.charWidth = 10;
        m.headerHeight = 20;
        m.lineHeight = 16;
        lines_ = LayoutFeaturedLines(&list_, m, [](const char* t) { return int(6 * strlen(t)); });
    }
    SuiteTaskList list_;
    std::vector<RelatedTaskNode*> lines_;
    std::vector<const RelatedTaskNode*> run_;
    FeaturedTaskMouse mouse_{&list_, [this](int m, const RelatedTaskNode* n) {
                                 EXPECT_EQ(m, 1);
                                 run_.push_back(n);
                             }};
};

TEST_F(FeaturedTasks, LinesLeaveOutTheRunningProgram)
{
    ASSERT_EQ(lines_.size(), 2u);
    EXPECT_STREQ(FeaturedLineText(*lines_[0]), "Record a podcast");
    EXPECT_STREQ(FeaturedLineText(*lines_[1]), "Burn a CD of music");
    // Left 10; text after a 16-pixel bullet and 5 pixels; "Open App" (48) 33 after the text.
    EXPECT_EQ(lines_[0]->rect.x, 10);
    EXPECT_EQ(lines_[0]->rect.y, 28);
    EXPECT_EQ(lines_[0]->rect.width, 21 + 96 + 33 + 48);
    EXPECT_EQ(lines_[1]->rect.y, 44);
    EXPECT_EQ(lines_[1]->rect.width, 21 + 108 + 33 + 48);
    EXPECT_EQ(list_.programs[0]->tasks[0]->rect.height, 0);
}

TEST_F(FeaturedTasks, ReleaseOnTheHoveredLineRunsIt)
{
    struct Case
    {
        int x, y;
        std::string tip;
        int line; // index in lines_ run on release, -1 none
    } cases[] = {
        {50, 30, "Click to run Voltrack Multitrack", 0},
        {200, 50, "Click to run Klangor Disc Burner", 1},
        {235, 30, "", -1}, // past the first line's "Open App"
        {50, 10, "", -1},  // the header
        {50, 80, "", -1},
    };
    for (const Case& c : cases) {
        run_.clear();
        mouse_.Move(c.x, c.y);
        EXPECT_EQ(mouse_.toolTip(), c.tip) << c.x << "," << c.y;
        EXPECT_EQ(mouse_.handCursor(), c.line >= 0);
        for (size_t i = 0; i < lines_.size(); ++i)
            EXPECT_EQ(lines_[i]->hovered, int(i) == c.line);
        mouse_.Up(c.x, c.y);
        if (c.line < 0)
            EXPECT_TRUE(run_.empty());
        else
            EXPECT_EQ(run_, (std::vector<const RelatedTaskNode*>{lines_[size_t(c.line)]}));
    }
    mouse_.Move(50, 30);
    EXPECT_TRUE(mouse_.ClearHover());
    EXPECT_FALSE(lines_[0]->hovered);
    run_.clear();
    mouse_.Up(50, 30); // nothing hovered any more
    EXPECT_TRUE(run_.empty());
}

} // namespace

#include "image/processing/image_buffer.h"
#include "promo/launcher/featured_tasks_paint.h"
#include "toolkit/controls/dark/dark_theme.h"
#include "toolkit/window/paint/paint_surfaces.h"

#include <cstdlib>

namespace {

bool Near(const LImageBuffer& b, int x, int y, TileRGB c, int slack)
{
    const uint8_t* q = b.Pixels() + y * b.format.rowStride + x * 4;
    return std::abs(q[2] - c.r) <= slack && std::abs(q[1] - c.g) <= slack && std::abs(q[0] - c.b) <= slack;
}

int CountNear(const LImageBuffer& b, const SuiteRect& r, TileRGB c, int slack)
{
    int n = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            n += Near(b, x, y, c, slack);
    return n;
}

// Painted into a memory surface: border, task texts in their blue and
// "Open App" in green after them; the running program's task is not drawn.
TEST(FeaturedTaskPaint, BorderTextsAndOpenWords)
{
    SuiteTaskList list;
    const std::vector<int> audio = SuiteTaskRows("Audio");
    for (int i : {0, 2, 4})
        list.AddTask(audio[size_t(i)], true, [](const char*) { return false; });
    LImageBuffer buffer;
    LImageFormat f;
    f.pixelFormat = kPixelFormatBGRA32;
    f.width = 500;
    f.height = 100;
    ASSERT_TRUE(buffer.Create(f));
    FeaturedPaintArea area;
    area.width = 500;
    area.height = 100;
    std::vector<RelatedTaskNode*> lines;
    {
        LPaintSurface surface(&buffer);
        ASSERT_NE(surface.paint.canvas, nullptr);
        FeaturedMeasure measure;
        const FeaturedMetrics m = MeasureFeaturedWith(surface.paint, area, 8, &measure);
        lines = LayoutFeaturedLines(&list, m, measure);
        ASSERT_EQ(lines.size(), 2u);
        ASSERT_LE(lines.back()->rect.y + lines.back()->rect.height, 100);
        PaintFeaturedList(surface.paint, lines, m, area);
    }
    const uint8_t* fill = dark::kBackground;
    EXPECT_TRUE(Near(buffer, 0, 50, kFeaturedBorder, 0));
    EXPECT_TRUE(Near(buffer, 499, 50, kFeaturedBorder, 0));
    EXPECT_TRUE(Near(buffer, 250, 99, kFeaturedBorder, 0));
    EXPECT_TRUE(Near(buffer, 490, 95, {fill[0], fill[1], fill[2]}, 0));
    for (const RelatedTaskNode* line : lines) {
        // The line's left part holds the task colour, its right end the green word.
        SuiteRect left = line->rect, right = line->rect;
        left.width = line->rect.width / 2;
        right.x = line->rect.x + line->rect.width - 40;
        right.width = 40;
        EXPECT_GT(CountNear(buffer, left, kFeaturedTaskColour, 10), 10);
        EXPECT_EQ(CountNear(buffer, left, kFeaturedOpenColour, 10), 0);
        EXPECT_GT(CountNear(buffer, right, kFeaturedOpenColour, 10), 10);
    }
    // Nothing drawn below the last line.
    SuiteRect below{2, lines.back()->rect.y + lines.back()->rect.height + 2, 496, 0};
    below.height = 97 - below.y;
    EXPECT_EQ(CountNear(buffer, below, kFeaturedTaskColour, 30), 0);
}

} // namespace
