// The picture-and-text button, the check box and the tool-tip bubble in a
// test container (8 x 16 pixels per unit): picture fitting and pixel
// rounding, image records of the wrong length, the check box's layout and
// clicks, and the bubble's preferred size.

#include "image/processing/image_buffer.h"
#include "tests/toolkit/paint/views/views_test_helper.h"
#include "toolkit/paint/widgets/image_text_button.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using viewtest::TestRoot;

TEST(PictureFit, KeepsTheAspectAndCentresVertically)
{
    struct Case
    {
        float w, h;
        LViewBox box, want;
    } cases[] = {
        // Relatively wider: the width fills.
        {200, 100, {10, 10, 110, 110}, {10, 35, 110, 85}},
        // Relatively taller: the height fills.
        {50, 100, {0, 0, 100, 40}, {0, 0, 20, 40}},
        // As wide as the box relatively: the height fills.
        {30, 30, {0, 0, 60, 60}, {0, 0, 60, 60}},
    };
    for (const Case& c : cases) {
        const LViewBox got = FitPictureInBox(c.w, c.h, c.box);
        EXPECT_EQ(got, c.want) << c.w << " x " << c.h;
    }
    EXPECT_TRUE(FitPictureInBox(0, 10, {0, 0, 10, 10}).IsEmpty());
    EXPECT_TRUE(FitPictureInBox(10, 10, {0, 0, 0, 10}).IsEmpty());
}

TEST(PictureFit, HalvesRoundAwayFromTheOtherSideOfZero)
{
    struct Case
    {
        float v, want;
    } cases[] = {{-1.5f, -2}, {-1.4f, -1}, {-0.5f, -1}, {-0.2f, 0}, {0, 0}, {0.5f, 1}, {1.49f, 1}, {2.5f, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(AlignToPixel(c.v), c.want) << c.v;
}

TEST(ImageTextButton, ImageRecordsMustHoldOneImage)
{
    TestRoot root;
    auto* button = root.AddChild<LViewImageTextButton>(5, LViewBox{0, 0, 100, 40});
    LImageBuffer image;
    ASSERT_TRUE(image.Create(LImageFormat::Make(kPixelFormatBGRA32, 8, 4)));
    LTypedValue wrong = LTypedValue::Record(viewmsg::kSetImageBuffer, &image, sizeof image - 1);
    EXPECT_NE(button->HandleEvent(wrong), viewmsg::kHandled);
    EXPECT_EQ(wrong.error, viewmsg::kErrorWrongSize);
    EXPECT_FALSE(button->normal.Usable());

    LImageBuffer empty;
    LTypedValue none = LTypedValue::Record(viewmsg::kSetImageBuffer, &empty, sizeof empty);
    EXPECT_NE(button->HandleEvent(none), viewmsg::kHandled);
    EXPECT_FALSE(button->normal.Usable());

    LTypedValue right = LTypedValue::Record(viewmsg::kSetHoverImageBuffer, &image, sizeof image);
    EXPECT_EQ(button->HandleEvent(right), viewmsg::kHandled);
    EXPECT_EQ(button->hovered.Width(), 8);
    // The hover picture shows only while hovered, and only when it loaded.
    EXPECT_EQ(&button->CurrentPicture(), &button->normal);
    button->hover = true;
    EXPECT_EQ(&button->CurrentPicture(), &button->hovered);
    // A picture that fails to load keeps the normal one showing.
    button->hovered.LoadResource(-12345);
    EXPECT_EQ(&button->CurrentPicture(), &button->normal);
}

TEST(CheckBox, TheBoxSitsLeftAndTheTextOneAndAHalfSidesRight)
{
    TestRoot root;
    auto* box = AddCheckBoxView(&root, 7, LViewBox{10, 20, 210, 60});
    std::snprintf(box->caption, sizeof box->caption, "Don't show");
    box->UpdateLayout(nullptr);
    // Side Y(1.125) = 18; the text from floor(1.5 x 18) = 27.
    EXPECT_EQ(box->boxRect.Width(), 18);
    EXPECT_EQ(box->boxRect.x1, 0);
    EXPECT_EQ(box->textRect.x1, 27);
    EXPECT_EQ(box->textRect.x2, 200);
    // A new caption or new bounds measure again.
    float b[4] = {0, 0, 100, 10};
    LTypedValue bounds = LTypedValue::Record(viewmsg::kSetBounds, b, 16);
    box->HandleEvent(bounds);
    EXPECT_FALSE(box->layoutValid);
}

TEST(CheckBox, ReleaseTogglesThenSendsAndDoubleClickOnlySends)
{
    TestRoot root;
    auto* box = AddCheckBoxView(&root, 7, LViewBox{0, 0, 200, 20});
    auto input = [&](uint32_t code) {
        LTypedValue m = LTypedValue::Point(code, 3, 3);
        box->OnInput(m);
    };
    struct Step
    {
        uint32_t code;
        bool enabled;
        bool checkedAfter;
        size_t commandsAfter;
    } steps[] = {
        {viewmsg::kLButtonUp, true, false, 0},     // a release without its press
        {viewmsg::kLButtonDown, true, false, 0},   //
        {viewmsg::kLButtonUp, true, true, 1},      // toggles, then sends
        {viewmsg::kLButtonDblClk, true, true, 2},  // sends, no toggle
        {viewmsg::kLButtonDown, false, true, 2},   //
        {viewmsg::kLButtonUp, false, true, 3},     // disabled: sends, no toggle
    };
    for (const Step& s : steps) {
        box->enabled = s.enabled;
        input(s.code);
        EXPECT_EQ(box->checked, s.checkedAfter) << std::hex << s.code;
        EXPECT_EQ(root.commands.size(), s.commandsAfter) << std::hex << s.code;
    }
    for (const auto& c : root.commands)
        EXPECT_EQ(c.first, 7);
}

TEST(CheckBox, SettingTheSameStateDoesNotRepaint)
{
    TestRoot root;
    auto* box = AddCheckBoxView(&root, 7, LViewBox{0, 0, 200, 20});
    box->UpdateLayout(nullptr);
    root.invalidated.clear();
    LTypedValue same(viewmsg::kSetChecked, 0, 0);
    box->HandleEvent(same);
    EXPECT_TRUE(root.invalidated.empty());
    LTypedValue on(viewmsg::kSetChecked, 1, 0);
    box->HandleEvent(on);
    EXPECT_FALSE(root.invalidated.empty());
    uint8_t answer = 0;
    LTypedValue q(viewmsg::kGetChecked, uint64_t(reinterpret_cast<uintptr_t>(&answer)), 1);
    box->HandleEvent(q);
    EXPECT_EQ(answer, 1);
}

TEST(CheckBox, DefaultColours)
{
    TestRoot root;
    auto* box = AddCheckBoxView(&root, 7, LViewBox{0, 0, 200, 20});
    auto bytes = [](const LGuiColor& c) {
        return std::array<int, 3>{c.rgb.red >> 8, c.rgb.green >> 8, c.rgb.blue >> 8};
    };
    EXPECT_EQ(bytes(box->background), (std::array<int, 3>{34, 34, 40}));
    EXPECT_EQ(bytes(box->borderColour), (std::array<int, 3>{34, 34, 40}));
    EXPECT_EQ(bytes(box->disabledBorderColour), (std::array<int, 3>{48, 48, 48}));
    EXPECT_EQ(bytes(box->checkColour), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(bytes(box->textColour), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(bytes(box->disabledCheckColour), (std::array<int, 3>{125, 125, 125}));
    EXPECT_EQ(bytes(box->disabledTextColour), (std::array<int, 3>{160, 160, 160}));
    EXPECT_EQ(bytes(box->hoverBackground), (std::array<int, 3>{48, 49, 55}));
}

TEST(ToolTipView, PreferredSizeAddsThePaddingToTheText)
{
    TestRoot root;
    auto* tip = AddToolTipView(&root, -1, LViewBox{0, 0, 400, 100});
    std::snprintf(tip->caption, sizeof tip->caption, "Selecting this option");
    float wrong[3] = {0, 0, 0};
    LTypedValue bad = LTypedValue::Record(viewmsg::kGetPreferredSize, wrong, sizeof wrong);
    EXPECT_NE(tip->HandleEvent(bad), viewmsg::kHandled);
    EXPECT_EQ(bad.error, viewmsg::kErrorWrongSize);

    float box[4] = {5, 6, 0, 0};
    LTypedValue ask = LTypedValue::Record(viewmsg::kGetPreferredSize, box, sizeof box);
    ASSERT_EQ(tip->HandleEvent(ask), viewmsg::kHandled);
    // The text as measured in the bubble's room less the padding: X(1) = 8 and Y(0.25) = 4 each side, and 2.
    LMeasuringPaintContext measure(tip->font);
    float w = 0, h = 0;
    const float room[4] = {0, 0, 400 - 16 - 2, 100 - 8 - 2};
    measure.MeasureText(&w, &h, tip->caption, room, tip->format);
    ASSERT_GT(w, 0);
    EXPECT_FLOAT_EQ(box[0], 5);
    EXPECT_FLOAT_EQ(box[2], 5 + w + 16 + 2);
    EXPECT_FLOAT_EQ(box[3], 6 + h + 8 + 2);
}

} // namespace
