// The rating control: positions to ratings, hover previews, and a click that
// tells the owner twice with the same value.

#include "tests/pinned_fonts.h"
#include "tests/toolkit/paint/meters/offscreen_paint.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/paint/dialogs/rating_control.h"

namespace {

constexpr int kRatingId = 700;
constexpr uint32_t kRatingCommand = 4321;

class RatingControlTest : public ToolkitUi
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        ToolkitUi::SetUp();
        window.Open();
        AddPaintControlHost(&window, kRatingId);
        rating.count = 5;
        rating.itemWidth = 20;
        rating.itemHeight = 20;
        rating.owner = &window;
        rating.commandId = kRatingCommand;
        // The host view for this id is added first, since Attach gets just the window and the id
        // to find its place.
        rating.Attach(&window, kRatingId);
        ASSERT_NE(rating.view.get(), nullptr);
        // Drops what setting up has logged, so that Commands counts from zero.
        window.log.clear();
    }
    void TearDown() override
    {
        // The control holds a pointer to the window as its owner, so it is detached while the
        // window still exists.
        rating.Detach();
        window.DestroyWindow();
        ToolkitUi::TearDown();
    }
    int Commands() const
    {
        int n = 0;
        for (const auto& l : window.log)
            n += l == "command " + std::to_string(kRatingCommand);
        return n;
    }

    // Declared before the control, so it is destroyed after it.
    RecordingWindow window;
    LRatingControl rating;
};

TEST_F(RatingControlTest, PositionsGiveRatingsWithinNoneToCount)
{
    // The rating is x / 20 + 1, limited to 0..5: 39 gives 1 + 1 = 2 and 150 gives 7 + 1, cut to 5.
    // At -19 the quotient is 0 and the rating 1; at -20 it is -1 and the rating 0.
    struct Case
    {
        int x, rating;
    } cases[] = {{0, 1},
                 {19, 1},
                 {20, 2},
                 {39, 2},
                 {99, 5},
                 {150, 5},
                 // Captured moves left of the control: the division truncates toward zero.
                 {-5, 1},
                 {-19, 1},
                 {-20, 0},
                 {-45, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(rating.RatingAt(c.x), c.rating) << "x " << c.x;
    // With no items the upper limit is 0 too, so the 3 that x = 50 would give is cut to 0.
    rating.count = 0;
    EXPECT_EQ(rating.RatingAt(50), 0);
}

TEST_F(RatingControlTest, OneClickSendsTheCommandTwiceWithTheSameValue)
{
    // 39 is the last pixel of the second item. The press already stores the value and sends a
    // command; the release ends the capture and sends the same again.
    rating.OnLButtonDown(39, 5);
    EXPECT_TRUE(rating.HasCapture());
    EXPECT_EQ(rating.value, 2);
    EXPECT_EQ(Commands(), 1);
    rating.OnLButtonUp(39, 5);
    EXPECT_FALSE(rating.HasCapture());
    EXPECT_EQ(rating.value, 2);
    EXPECT_EQ(Commands(), 2);
}

TEST_F(RatingControlTest, HoverPreviewsAndLeavingShowsTheStoredValue)
{
    rating.value = 2;
    rating.OnMouseEnter();
    // 70 / 20 + 1 = 4. The preview is kept in hoverValue, apart from value, so leaving needs no
    // undo.
    rating.OnMouseMove(70, 3);
    EXPECT_EQ(rating.hoverValue, 4);
    EXPECT_EQ(rating.FilledCount(), 4);
    EXPECT_EQ(rating.value, 2) << "moving only previews";
    rating.OnMouseLeave();
    EXPECT_EQ(rating.FilledCount(), 2);
    EXPECT_EQ(Commands(), 0);
}

TEST_F(RatingControlTest, ADisabledControlIgnoresTheMouse)
{
    // Disabling the view is enough, as the handlers heed its state: x = 50 would otherwise store
    // 3.
    rating.view->SetEnabled(false);
    rating.OnLButtonDown(50, 5);
    rating.OnLButtonUp(50, 5);
    EXPECT_EQ(rating.value, 0);
    EXPECT_EQ(Commands(), 0);
}

// An icon of one colour.
void Fill(LGuiIcon& icon, uint8_t r, uint8_t g, uint8_t b)
{
    LImageBuffer buffer;
    offscreen::Solid(buffer, 10, 10, r, g, b);
    icon.image.SetFromImageBuffer(buffer, true);
    icon.width = 10;
}

TEST_F(RatingControlTest, FilledItemsShowTheValueOrWhileHoveringThePreview)
{
    Fill(rating.filledImage, 255, 0, 0);
    Fill(rating.emptyImage, 90, 90, 90);
    offscreen::Picture p;
    rating.value = 2;
    offscreen::Paint(rating, 100, 20, p);
    const std::array<uint8_t, 3> red{255, 0, 0}, grey{90, 90, 90}, green{0, 200, 0};
    // The icon is 10 by 10 but covers its whole 20 by 20 item, so two filled items give exactly 40
    // * 20 red pixels.
    EXPECT_EQ(p.Count(red, 0, 0, 40, 20), 40 * 20);
    EXPECT_EQ(p.Count(grey, 40, 0, 100, 20), 60 * 20);
    // Hovering: the preview count, in the hover picture when there is one.
    rating.OnMouseEnter();
    // 65 / 20 + 1 = 4 items, 80 pixels wide. No hover picture is set yet, so the filled one stands
    // in for it.
    rating.OnMouseMove(65, 4);
    offscreen::Paint(rating, 100, 20, p);
    EXPECT_EQ(p.Count(red, 0, 0, 80, 20), 80 * 20);
    Fill(rating.hoverImage, 0, 200, 0);
    offscreen::Paint(rating, 100, 20, p);
    EXPECT_EQ(p.Count(green, 0, 0, 80, 20), 80 * 20);
    EXPECT_EQ(p.Count(grey, 80, 0, 100, 20), 20 * 20);
    rating.OnMouseLeave();
    // The hover picture is still set, but after leaving, the stored 2 is drawn with the filled
    // picture again.
    offscreen::Paint(rating, 100, 20, p);
    EXPECT_EQ(p.Count(red, 0, 0, 40, 20), 40 * 20);
    EXPECT_EQ(p.Count(grey, 40, 0, 100, 20), 60 * 20);
}

} // namespace
