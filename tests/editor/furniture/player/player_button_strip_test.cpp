// The transport strip headless at 8 x 16 pixels per unit: widths and places
// of the nine buttons as the main window records them, the record button's
// two parts, the held buttons' press and release commands, the segments'
// corners and the dimmed, hovered and active faces read back from a bitmap.

#include "editor/furniture/player/player_button_views.h"
#include "tests/toolkit/window/paint/bitmap_paint_helper.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <iterator>
#include <vector>

namespace {

class TestStrip : public KRPlayerPanel
{
public:
    int32_t UnitsToPixelsX(float u) override { return int32_t(std::lround(u * 8)); }
    int32_t UnitsToPixelsY(float u) override { return int32_t(std::lround(u * 16)); }
};

class PlayerStrip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        strip.sendCommand = [this](int32_t c) { sent.push_back(c); };
        strip.bounds = {0, 0, 902, 30};
    }
    // The main window's records, in its order.
    void AddAll(int32_t recordSecond = 150)
    {
        strip.SetButtonInfo(111, "Play (Space)", 130);
        strip.SetButtonInfo(113, "Stop (Esc)", 0);
        strip.SetButtonInfo(112, "Turn scrub on or off (F6)", 0);
        strip.SetButtonInfo(118, "Record (F5)", recordSecond);
        strip.SetButtonInfo(114, "Go to Start", 0);
        strip.SetButtonInfo(117, "Go to End", 0);
        strip.SetButtonInfo(119, "Turn loop on or off (R)", 0);
        strip.SetHoldButtonInfo(115, 44, 45, "Rewind");
        strip.SetHoldButtonInfo(116, 42, 43, "Forward");
        strip.CreateButtons();
    }
    LView* V(int32_t id)
    {
        for (LView* v : strip.Children())
            if (v->id == id)
                return v;
        return nullptr;
    }
    void Input(int32_t id, uint32_t code, int32_t x, int32_t y)
    {
        LTypedValue m = LTypedValue::Point(code, x, y);
        V(id)->OnInput(m);
    }
    void Click(int32_t id, int32_t x, int32_t y)
    {
        Input(id, viewmsg::kLButtonDown, x, y);
        Input(id, viewmsg::kLButtonUp, x, y);
    }

    TestStrip strip;
    std::vector<int32_t> sent;
};

TEST_F(PlayerStrip, ButtonsStandInTheirAddingOrderWithTheRecordButtonWider)
{
    AddAll();
    // W = 900: the record button trunc(1.3 x 900 / 9) = 130, the others
    // trunc((900 - 130) / 8) = 96, placed from x = 900 leftwards from the head.
    struct Want
    {
        int32_t id;
        float x1, x2;
    } want[] = {{116, 804, 901}, {115, 708, 805}, {119, 612, 709}, {117, 516, 613}, {114, 420, 517},
                {118, 290, 421}, {112, 194, 291}, {113, 98, 195},  {111, 2, 99}};
    for (const Want& w : want) {
        ASSERT_NE(V(w.id), nullptr) << w.id;
        EXPECT_EQ(V(w.id)->bounds.x1, w.x1) << w.id;
        EXPECT_EQ(V(w.id)->bounds.x2, w.x2) << w.id;
        EXPECT_EQ(V(w.id)->bounds.y2, 30) << w.id;
    }
    EXPECT_NE(dynamic_cast<KRPlayerHoldButton*>(V(115)), nullptr);
    EXPECT_NE(dynamic_cast<KRPlayerButtonView*>(V(111)), nullptr);
}

TEST_F(PlayerStrip, WithoutASecondCommandEveryButtonIsAsWide)
{
    AddAll(0);
    for (int32_t id : {111, 118, 116})
        EXPECT_EQ(V(id)->bounds.Width(), 100 + 1) << id; // trunc(900 / 9), one pixel of overlap
}

TEST_F(PlayerStrip, ARecordReplacedInPlaceKeepsItsPlace)
{
    AddAll();
    strip.SetHoldButtonInfo(113, 50, 51, "Hold stop");
    std::vector<int32_t> order;
    for (const KRPlayerButtonInfo& info : strip.buttons)
        order.push_back(info.id);
    EXPECT_EQ(order, (std::vector<int32_t>{116, 115, 119, 117, 114, 118, 112, 113, 111}));
    const KRPlayerButtonInfo& stop = *std::next(strip.buttons.begin(), 7);
    EXPECT_TRUE(stop.hold);
    EXPECT_EQ(stop.pressCommand, 50);
    EXPECT_EQ(stop.toolTip, "Hold stop");
}

TEST_F(PlayerStrip, TheRecordButtonsTwoPartsSendTwoCommands)
{
    AddAll();
    // 131 wide: the separator at trunc(131 / 1.3 - 3) = 97.
    struct Case
    {
        int32_t x;
        int32_t command;
    } cases[] = {{10, 118}, {97, 118}, {98, 150}, {125, 150}};
    for (const Case& c : cases) {
        sent.clear();
        Click(118, c.x, 12);
        EXPECT_EQ(sent, std::vector<int32_t>{c.command}) << "press at " << c.x;
    }
    // The secondary press: the second command from the record button only.
    sent.clear();
    Input(118, viewmsg::kSecondaryPress, 10, 10);
    Input(111, viewmsg::kSecondaryPress, 10, 10);
    EXPECT_EQ(sent, std::vector<int32_t>{150});
    // Play's second command is not a drop-down: a click anywhere plays.
    sent.clear();
    Click(111, 90, 10);
    EXPECT_EQ(sent, std::vector<int32_t>{111});
}

TEST_F(PlayerStrip, HeldButtonsSendOnPressAndOnRelease)
{
    AddAll();
    Input(115, viewmsg::kLButtonDown, 5, 5);
    EXPECT_EQ(sent, std::vector<int32_t>{44});
    Input(115, viewmsg::kLButtonUp, 5, 5);
    EXPECT_EQ(sent, (std::vector<int32_t>{44, 45}));
    // A release without its press sends nothing.
    Input(116, viewmsg::kLButtonUp, 5, 5);
    EXPECT_EQ(sent.size(), 2u);
    // Disabled: nothing at all.
    LTypedValue off(viewmsg::kSetEnabled, 0, 0);
    V(116)->HandleEvent(off);
    Input(116, viewmsg::kLButtonDown, 5, 5);
    Input(116, viewmsg::kLButtonUp, 5, 5);
    EXPECT_EQ(sent.size(), 2u);
}

TEST_F(PlayerStrip, PlainButtonsFireOnReleaseUnlessDraggedAway)
{
    AddAll();
    Input(113, viewmsg::kLButtonDown, 5, 5);
    EXPECT_TRUE(sent.empty());
    Input(113, viewmsg::kLButtonUp, 5, 5);
    EXPECT_EQ(sent, std::vector<int32_t>{113});
    sent.clear();
    // More than one unit (8 pixels) outside: the press is given up.
    Input(113, viewmsg::kLButtonDown, 5, 5);
    Input(113, viewmsg::kMouseMove, 97 + 9, 5);
    Input(113, viewmsg::kLButtonUp, 97 + 9, 5);
    EXPECT_TRUE(sent.empty());
    // Within one unit it still fires.
    Input(113, viewmsg::kLButtonDown, 5, 5);
    Input(113, viewmsg::kMouseMove, 97 + 7, 5);
    Input(113, viewmsg::kLButtonUp, 97 + 7, 5);
    EXPECT_EQ(sent, std::vector<int32_t>{113});
}

TEST_F(PlayerStrip, LooksChangedAfterTheViewsExistReachThem)
{
    AddAll();
    auto* record = dynamic_cast<KRPlayerButtonView*>(V(118));
    auto* play = dynamic_cast<KRPlayerButtonView*>(V(111));
    ASSERT_TRUE(record && play);
    EXPECT_EQ(record->normal.resourceId, GetPlayerButtonImageId(118, 0));
    // The recording picture once; the same picture again sends nothing.
    EXPECT_TRUE(strip.SetButtonImage(118, GetPlayerButtonImageId(118, 1)));
    EXPECT_FALSE(strip.SetButtonImage(118, GetPlayerButtonImageId(118, 1)));
    EXPECT_EQ(record->normal.resourceId, GetPlayerButtonImageId(118, 1));
    EXPECT_EQ(strip.imagesSent, 1u);
    // The active fill, the tip and the Play label.
    strip.SetButtonColour(118, LRGBColor::FromBytes(212, 0, 0));
    EXPECT_EQ(record->look.active.red, LRGBColor::FromBytes(212, 0, 0).red);
    EXPECT_EQ(record->look.active.green, 0);
    strip.SetButtonToolTip(118, "Record in overdub (F5)");
    EXPECT_STREQ(record->toolTip, "Record in overdub (F5)");
    strip.SetButtonTexts(111, "Play at 1.5x (Space)", "1.5x");
    EXPECT_STREQ(play->toolTip, "Play at 1.5x (Space)");
    EXPECT_STREQ(play->caption, "1.5x");
}

TEST_F(PlayerStrip, AColourRecordedBeforeTheViewsIsTheirActiveFill)
{
    strip.SetButtonInfo(111, "Play", 130);
    strip.SetButtonColour(111, LRGBColor::FromBytes(0, 128, 0));
    strip.CreateButtons();
    auto* play = dynamic_cast<KRPlayerButtonView*>(V(111));
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->look.active.green, LRGBColor::FromBytes(0, 128, 0).green);
    EXPECT_EQ(play->look.active.blue, 0);
}

TEST_F(PlayerStrip, TheBackgroundFillsTheStripLeftOfTheButtons)
{
    AddAll();
    BitmapPaint bitmap(902, 30);
    strip.Paint(bitmap.ctx);
    // The first button starts at x = 2; the two columns before it and the
    // row under the buttons' top edge show the panel's colour.
    for (int x : {0, 1}) {
        const std::array<int, 4> p = bitmap.At(x, 15);
        EXPECT_EQ(p[0], 0x41) << x;
        EXPECT_EQ(p[1], 0x43) << x;
        EXPECT_EQ(p[2], 0x4C) << x;
        EXPECT_EQ(p[3], 255) << x;
    }
}

TEST(PlayerSegment, PlacesSetTheirCorners)
{
    struct Case
    {
        int32_t segment;
        uint8_t corners[4];
    } cases[] = {{0, {1, 0, 1, 0}}, {1, {0, 0, 0, 0}}, {2, {0, 1, 0, 1}}};
    for (const Case& c : cases) {
        KRPlayerSegmentLook look;
        look.SetSegment(c.segment);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(look.corners[i], c.corners[i]) << c.segment << " corner " << i;
    }
}

TEST(PlayerSegment, FacesAreDimmedHoveredOrFilled)
{
    // A lone middle button, 40 x 30, upper colour (100, 100, 100).
    TestStrip strip;
    strip.bounds = {0, 0, 40, 30};
    auto* button = strip.AddChild<KRPlayerButtonView>(113, LViewBox{0, 0, 40, 30});
    button->look.upper = LRGBColor::FromBytes(100, 100, 100);
    button->look.lower = LRGBColor::FromBytes(100, 100, 100);
    button->look.active = LRGBColor::FromBytes(0, 120, 200);
    auto paint = [&] {
        BitmapPaint bitmap(40, 30);
        button->Paint(bitmap.ctx);
        return bitmap.At(20, 8);
    };
    auto near = [](int got, double want) { return std::abs(got - want) <= 1.0; };
    std::array<int, 4> plain = paint();
    EXPECT_EQ(plain[0], 100);

    button->hover = true;
    std::array<int, 4> hovered = paint();
    // White at 0x20 over 100.
    EXPECT_TRUE(near(hovered[0], 100 + (255 - 100) * 0x20 / 255.0)) << hovered[0];

    button->hover = false;
    button->pressed = true;
    std::array<int, 4> active = paint();
    EXPECT_EQ(active[0], 0);
    EXPECT_EQ(active[1], 120);
    EXPECT_EQ(active[2], 200);

    button->pressed = false;
    button->hover = true;
    button->enabled = false;
    std::array<int, 4> dimmed = paint();
    // Black at 0x60, and no hover.
    EXPECT_TRUE(near(dimmed[0], 100 * (1 - 0x60 / 255.0))) << dimmed[0];
}

} // namespace
