/*
 * Feeds buttons and links with mouse, key and property messages and checks the commands sent, the
 * tip log, the invalidated areas and the painted pixels. Input goes through OnInput in the view's
 * own coordinates, properties through HandleEvent. Painting is checked by probing single pixels of
 * a bitmap or by scanning a box with InkIn. A link's hot rectangle is filled by painting, so the
 * hover checks need a paint first.
 */
#include "platform/ui/cursor.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/paint/views/views_test_helper.h"
#include "toolkit/paint/widgets/button_views.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace viewmsg;
using viewtest::Bitmap;
using viewtest::TestRoot;
using Rgb = std::array<int, 3>;

class ButtonViews : public testing::Test
{
protected:
    // Text extents decide the link's hot rectangle and where ink appears, so the font is fixed
    // before each test.
    void SetUp() override { testfonts::PinDejaVu(); }
};

LTypedValue At(uint32_t code, int x, int y)
{
    return LTypedValue::Point(code, x, y);
}

void SetText(LView* v, uint32_t code, const char* text)
{
    // The size stays 0 and carries no length, so the text must end in a zero byte.
    LTypedValue m(code, uint64_t(reinterpret_cast<uintptr_t>(text)), 0);
    v->HandleEvent(m);
}

// Bounds (20, 20, 119, 49): local points run 0..99 by 0..29. One parent
// character is 8 pixels, so the press survives to 8 pixels outside.
TEST_F(ButtonViews, DraggingMoreThanACharacterOutsideCancelsThePress)
{
    // The margin of 8 holds downwards too, although TestRoot's units are 16 pixels high: x may run
    // from -8 to 99 + 8 = 107 and y down to 29 + 8 = 37, limits included. One pixel more, at -9 or
    // 38, and the release sends no command.
    struct Row
    {
        int x, y;
        size_t commands;
        const char* what;
    } rows[] = {
        {50, 10, 1, "inside"},
        {-8, 10, 1, "one character to the left"},
        {107, 37, 1, "one character right and down"},
        {-9, 10, 0, "beyond a character to the left"},
        {50, 38, 0, "beyond a character below"},
    };
    for (const Row& r : rows) {
        TestRoot root(300, 200);
        LViewButton* b = root.AddButtonView(70, {20, 20, 119, 49});
        SetText(b, kSetCaption, "OK");
        LTypedValue down = At(kLButtonDown, 10, 10);
        EXPECT_EQ(b->OnInput(down), kHandled);
        EXPECT_TRUE(b->pressed);
        EXPECT_TRUE(root.HasCapture(b->handle)) << "a press captures the mouse";
        LTypedValue move = At(kMouseMove, r.x, r.y);
        b->OnInput(move);
        LTypedValue up = At(kLButtonUp, r.x, r.y);
        b->OnInput(up);
        EXPECT_EQ(root.commands.size(), r.commands) << r.what;
        // Holds for the cancelled presses as well: the button must not keep the capture when it
        // sends nothing.
        EXPECT_FALSE(root.capturing) << "the release lets the capture go";
        EXPECT_FALSE(b->pressed);
    }
}

TEST_F(ButtonViews, ReturnWithoutModifiersSends)
{
    // Modifier bits are or-ed into the raw key value. A key the button does not take is answered
    // kNotHandled, and the button needs neither a mouse press nor a focus message before Return
    // works.
    struct Row
    {
        uint32_t key;
        uint32_t result;
        size_t commands;
        const char* what;
    } rows[] = {
        {0x24000000u | '\r', kHandled, 1, "Return"},
        {0x24000000u | 0x20000u | '\r', kNotHandled, 0, "Shift-Return"},
        {0x24000000u | 0x100000u | '\r', kNotHandled, 0, "Control-Return"},
        {0x00000000u | 'a', kNotHandled, 0, "a letter"},
    };
    for (const Row& r : rows) {
        TestRoot root(300, 200);
        LViewButton* b = root.AddButtonView(71, {0, 0, 80, 20});
        LTypedValue key(kKeyDown, r.key, 0);
        EXPECT_EQ(b->OnInput(key), r.result) << r.what;
        EXPECT_EQ(root.commands.size(), r.commands) << r.what;
    }
}

TEST_F(ButtonViews, FacesInEveryStateAndTheFocusCue)
{
    // (20, 20, 119, 49) in a 140 x 70 bitmap; probes near the top-left corner, clear of the caption.
    struct Row
    {
        // Pressed, toggled and disabled share one face; the frame colour tells the disabled state
        // apart.
        const char* what;
        std::function<void(TestRoot&, LViewButton*)> setUp;
        Rgb face, frame;
    } rows[] = {
        {"normal", [](TestRoot&, LViewButton*) {}, {0x41, 0x43, 0x4c}, {0x22, 0x22, 0x28}},
        {"hovered", [](TestRoot&, LViewButton* b) { b->hover = true; }, {0x4d, 0x50, 0x5a}, {0x22, 0x22, 0x28}},
        {"pressed",
         [](TestRoot&, LViewButton* b) {
             LTypedValue m = At(kLButtonDown, 5, 5);
             b->OnInput(m);
         },
         {0x30, 0x31, 0x37},
         {0x22, 0x22, 0x28}},
        {"toggled",
         [](TestRoot&, LViewButton* b) {
             LTypedValue m(kSetToggled, 1, 0);
             b->HandleEvent(m);
         },
         {0x30, 0x31, 0x37},
         {0x22, 0x22, 0x28}},
        {"disabled",
         [](TestRoot&, LViewButton* b) {
             // Hover is set first to show that the disabled face wins over the hovered one.
             b->hover = true;
             LTypedValue m(kSetEnabled, 0, 0);
             b->HandleEvent(m);
         },
         {0x30, 0x31, 0x37},
         {0x30, 0x30, 0x30}},
        {"accent", [](TestRoot&, LViewButton* b) { SetAccentButtonColours(b); }, {0x4c, 0x76, 0xc8}, {0x22, 0x22, 0x28}},
    };
    for (const Row& r : rows) {
        TestRoot root(140, 70);
        LViewButton* b = root.AddButtonView(72, {20, 20, 119, 49});
        SetText(b, kSetCaption, "OK");
        r.setUp(root, b);
        Bitmap bmp(140, 70);
        root.Paint(bmp.ctx);
        EXPECT_EQ(bmp.Rgb(24, 24), r.face) << r.what;
        EXPECT_EQ(bmp.Rgb(20, 20), r.frame) << r.what;
        // With x1 = 20 and a width of 99 the corner is at x 117; with y1 = 20 and a height of 29
        // it is at y 47.
        EXPECT_EQ(bmp.Rgb(117, 47), r.frame) << r.what << ": the frame's far corner is at x1 + w - 2";
        EXPECT_EQ(bmp.Rgb(22, 22), r.face) << r.what << ": no focus cue";
    }

    // The cue: focus, a wanted cue and keyboard cues. Half a character is 4
    // pixels, so it runs from (22, 22) to (116, 46), dotted, white.
    struct Cue
    {
        bool focus, cues;
        bool drawn;
    } cues[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const Cue& c : cues) {
        TestRoot root(140, 70);
        LViewButton* b = root.AddButtonView(72, {20, 20, 119, 49});
        root.keyboardCues = c.cues;
        // The focus arrives as a message straight to the button, while keyboard cues are a flag of
        // the root. Either one alone draws no cue.
        if (c.focus) {
            LTypedValue gained(kFocusGained, 0, 0);
            b->HandleEvent(gained);
        }
        Bitmap bmp(140, 70);
        root.Paint(bmp.ctx);
        const Rgb white{0xff, 0xff, 0xff}, face{0x41, 0x43, 0x4c};
        if (!c.drawn) {
            EXPECT_EQ(bmp.Rgb(22, 22), face);
            EXPECT_EQ(bmp.Rgb(60, 22), face);
            continue;
        }
        EXPECT_EQ(bmp.Rgb(22, 22), white) << "the cue starts at its corner";
        // Along the top edge the dots alternate with the face, one pixel each.
        int whites = 0, faces = 0;
        // The scan covers 70 pixels, x 30 to 99. With 35 white and 35 face pixels no third colour
        // can occur, and since neighbours must differ the two strictly alternate.
        for (int x = 30; x < 100; ++x) {
            Rgb p = bmp.Rgb(x, 22);
            whites += p == white;
            faces += p == face;
            if (x > 30) {
                EXPECT_NE(p, bmp.Rgb(x - 1, 22)) << "dotted at x " << x;
            }
        }
        EXPECT_EQ(whites, 35);
        EXPECT_EQ(faces, 35);
        EXPECT_EQ(bmp.Rgb(21, 30), (Rgb{0x41, 0x43, 0x4c})) << "nothing outside the cue's rectangle";
        // The dots alternate down this edge too, so one of two neighbouring rows is white
        // whichever way the pattern falls.
        EXPECT_EQ(bmp.Rgb(116, 30) == white || bmp.Rgb(116, 31) == white, true) << "the right edge";
    }

    // Setting toggled redraws even when nothing changes.
    TestRoot root(140, 70);
    LViewButton* b = root.AddButtonView(72, {20, 20, 119, 49});
    root.invalidated.clear();
    for (int i = 0; i < 2; ++i) {
        LTypedValue m(kSetToggled, 1, 0);
        b->HandleEvent(m);
    }
    EXPECT_EQ(root.invalidated.size(), 2u);
    uint8_t toggled = 0;
    LTypedValue ask = LTypedValue::Record(kGetToggled, &toggled, 1);
    b->HandleEvent(ask);
    EXPECT_EQ(toggled, 1);
}

// The brightest channel value inside the box, and whether some row of it is
// lit across at least 90% of the width (an underline).
struct Ink
{
    int brightest = 0;
    bool underlined = false;
    // Set when some fully covered pixel has exactly the colour asked for.
    bool hasExact = false;
};

// Scans the box row by row with all four edges included. An underline is judged per row,
// brightness and exact colour over the whole box.
Ink InkIn(const Bitmap& bmp, int x1, int y1, int x2, int y2, Rgb exact)
{
    Ink ink;
    for (int y = y1; y <= y2; ++y) {
        int lit = 0;
        for (int x = x1; x <= x2; ++x) {
            // Over a transparent bitmap: weigh the colour by its coverage.
            uint8_t raw[4];
            bmp.canvas->ReadPixel(x, y, raw);
            Rgb p{raw[0], raw[1], raw[2]};
            // Half coverage halves the weight: a channel of 255 at coverage 128 counts as 128.
            int m = std::max({p[0], p[1], p[2]}) * raw[3] / 255;
            ink.brightest = std::max(ink.brightest, m);
            // Blended edge pixels are left out, as only coverage 255 shows the colour itself.
            ink.hasExact |= p == exact && raw[3] == 255;
            lit += m > 0x40;
        }
        // This is 90% in whole numbers: in a box 50 pixels wide, 45 lit pixels make an underline.
        // Gaps between letters keep plain rows of text below that.
        ink.underlined |= lit * 10 >= (x2 - x1 + 1) * 9;
    }
    return ink;
}

TEST_F(ButtonViews, LinkHoversOverItsTextAndClicksAnywhere)
{
    TestRoot root(300, 100);
    LViewLink* link = root.AddLinkView(80, {10, 10, 289, 49});
    SetText(link, kSetLinkText, "More help");
    LTypedValue single(kSetSingleLine, 1, 0);
    link->HandleEvent(single);

    // Before the first paint the hot rectangle is empty.
    LTypedValue early = At(kMouseMove, 5, 20);
    // The point lies over the text once it is painted, so a miss here comes from the empty
    // rectangle alone.
    link->OnInput(early);
    EXPECT_FALSE(link->linkHover);

    Bitmap bmp(300, 100);
    root.Paint(bmp.ctx);
    float* hot = link->hotRect;
    ASSERT_GT(hot[2] - hot[0], 20);
    EXPECT_EQ(hot[0], 0);
    EXPECT_NEAR((hot[1] + hot[3]) / 2, 39.0f / 2, 1.0f) << "centred vertically";
    // hotRect is in the link's coordinates, so 10 is added for the link's corner in the bitmap.
    // The far edges lose 1 because InkIn includes them.
    Ink enabled = InkIn(bmp, 10 + int(hot[0]), 10 + int(hot[1]), 10 + int(hot[2]) - 1, 10 + int(hot[3]) - 1,
                        {0xff, 0xff, 0xff});
    EXPECT_TRUE(enabled.underlined);
    EXPECT_TRUE(enabled.hasExact);

    int midY = int((hot[1] + hot[3]) / 2);
    root.invalidated.clear();
    LTypedValue over = At(kMouseMove, int(hot[0]) + 2, midY);
    link->OnInput(over);
    EXPECT_TRUE(link->linkHover);
    EXPECT_EQ(root.invalidated.size(), 1u);
    LTypedValue edge = At(kMouseMove, int(hot[2]), midY);
    link->OnInput(edge);
    EXPECT_TRUE(link->linkHover) << "the right edge is inside";
    LTypedValue beside = At(kMouseMove, int(hot[2]) + 10, midY);
    link->OnInput(beside);
    EXPECT_FALSE(link->linkHover) << "in the bounds, beside the text";
    Bitmap hoverBmp(300, 100);
    // The move beside the text has cleared the flag, so it is set by hand to paint the hovered
    // state and goes back to false before the click.
    link->linkHover = true;
    root.Paint(hoverBmp.ctx);
    EXPECT_TRUE(InkIn(hoverBmp, 10, 10, 289, 49, {0x32, 0x96, 0xff}).hasExact);
    link->linkHover = false;

    // Beside the text a click still sends.
    LTypedValue down = At(kLButtonDown, int(hot[2]) + 10, midY);
    LTypedValue up = At(kLButtonUp, int(hot[2]) + 10, midY);
    link->OnInput(down);
    link->OnInput(up);
    EXPECT_EQ(root.commands, (std::vector<std::pair<int32_t, uint64_t>>{{80, 0}}));

    // Disabled: grey and not underlined.
    LTypedValue off(kSetEnabled, 0, 0);
    link->HandleEvent(off);
    Bitmap grey(300, 100);
    ASSERT_FALSE(link->enabled);
    root.Paint(grey.ctx);
    Ink disabled = InkIn(grey, 10 + int(hot[0]), 10 + int(hot[1]), 10 + int(hot[2]) - 1, 10 + int(hot[3]) - 1,
                         {0xa0, 0xa0, 0xa0});
    EXPECT_TRUE(disabled.hasExact);
    EXPECT_LE(disabled.brightest, 0xa0);
    // Grey 0xa0 still lies above the 0x40 that counts as lit, so an underline drawn in grey would
    // be found.
    EXPECT_FALSE(disabled.underlined);
}

TEST_F(ButtonViews, PointingHandOnlyUnderAPaintControlHost)
{
    for (bool hosted : {true, false}) {
        TestRoot root(300, 100);
        root.answersHost = hosted;
        LViewLink* link = root.AddLinkView(80, {10, 10, 100, 30});
        platform::Cursor::Set(platform::Cursor::Kind::IBeam);
        LTypedValue request(kCursorRequest, 0, 0);
        // The request is handled in both cases; without a host the cursor stays at the IBeam set
        // beforehand.
        EXPECT_EQ(link->HandleEvent(request), kHandled);
        EXPECT_EQ(platform::Cursor::Current(),
                  hosted ? platform::Cursor::Kind::PointingHand : platform::Cursor::Kind::IBeam);
    }
    platform::Cursor::Set(platform::Cursor::Kind::Arrow);
}

TEST_F(ButtonViews, IconOnlyButtonShowsItsTipBelowRightAndHidesItAfterFiveSeconds)
{
    TestRoot root(300, 200);
    // No caption is set, which makes this the icon-only case. With a caption the same tip text is
    // not shown on entering, as the end of the test checks.
    LViewButton* b = root.AddButtonView(90, {20, 20, 119, 49});
    SetText(b, kSetToolTip, "Zoom in");
    LTypedValue entered = At(kMouseEntered, 3, 3);
    // Half of the height 29 comes out as 14, so the expected y is 20 + 14 + 24 = 58.
    b->OnInput(entered);
    // (20, 20 + 29 / 2) plus 1.5 units: 12 right, 24 down.
    ASSERT_EQ(root.log, (std::vector<std::string>{"tip Zoom in 32,58"}));
    auto start = std::chrono::steady_clock::now();
    auto hidden = [&] { return std::find(root.log.begin(), root.log.end(), "hide tip") != root.log.end(); };
    // 8000 ms is only a ceiling: RunUntil comes back once the log has the entry.
    ASSERT_TRUE(viewtest::RunUntil(hidden, 8000));
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // The clock is read just after the tip appears, so slightly less than 5000 ms may be measured;
    // 10 ms are allowed for that.
    EXPECT_GE(waited.count(), 4990) << "timers fire late, never early";

    // A button with a caption shows no tip on entering.
    root.log.clear();
    SetText(b, kSetCaption, "Zoom");
    b->OnInput(entered);
    EXPECT_TRUE(root.log.empty());
}

} // namespace
