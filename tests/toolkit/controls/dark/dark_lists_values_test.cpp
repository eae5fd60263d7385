// The dark appearance of pull-down lists, combo boxes, steppers, sliders,
// scroll bars, group boxes, separators and texts on pixels, at backing
// scale 1 and 2 where the figures scale.

#include "tests/toolkit/controls/dark/dark_fixture.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/combo_box.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/dialogs/tab_view.h"
#include "toolkit/window/frames/scroll_view.h"
#include "toolkit/window/paint/gui_image.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using DarkLists = DarkScaled;

// Rows margin .. height - margin of column x against a top-to-bottom gradient.
void ExpectColumn(const DarkShot& shot, int x, int top, int bottom, int yFrom, int yTo, int margin)
{
    // The skipped margin rows still count in the gradient, because the row number and height are
    // taken from yFrom and yTo. For 92 to 64 over 22 rows, row 2 expects 92 - 28 * 2.5 / 22,
    // rounded to 89. Only red is compared, which is enough for greys.
    for (int y = yFrom + margin; y < yTo - margin; ++y)
        EXPECT_NEAR(shot.At(x, y)[0], GradientAt(top, bottom, y - yFrom, yTo - yFrom), 3) << "row " << y;
}

// Walks one list through the four mixes of hover and open, then disables it. Opening turns the
// arrow box gradient upside down (92 to 64 becomes 64 to 92). Hover lightens the face from 48 to
// 64, and lightens the arrow box only while the list is closed.
TEST_P(DarkLists, PullDownFaceAndArrowBoxFollowHoverAndTheOpenList)
{
    LPullDownList::CreateAt(win.get(), 8, 10, 10, 150);
    LPullDownList::AddItem(win->view.get(), 8, "WAV");
    LPullDownList::SetSelectedIndex(win->view.get(), 8, 0);
    auto* list = Placed<LCocoaPullDownListImpl>(8, {10, 10, 150, 22});
    ASSERT_NE(list, nullptr);
    // The arrow box is 20 points wide at the right end. At scale 1 the column read below is 150 -
    // 20 + 2 = 132, two pixels inside the box.
    const int box = 20 * S(); // 2.5 x 8s
    struct Case
    {
        const char* name;
        bool hover, open;
        int face, top, bottom;
    } cases[] = {
        {"normal", false, false, 48, 92, 64},
        {"hovered", true, false, 64, 100, 75},
        {"hovered and open", true, true, 64, 64, 92},
        {"open", false, true, 48, 64, 92},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoveAway();
        if (c.hover)
            MoveTo(list, {140, 11});
        // The state is set by the notification alone, so no real list has to open and the pointer
        // stays where the case put it.
        list->ListShown(c.open); // as the window system reports its list
        DarkShot shot = PaintDark(list);
        EXPECT_EQ(shot.At(3, 3), (std::array<int, 4>{c.face, c.face, c.face, 255}));
        ExpectColumn(shot, shot.width - box + 2, c.top, c.bottom, 0, shot.height, 2);
        // Closes the list again so that the next case does not start from an open one.
        list->ListShown(false);
    }
    // Disabled: 75 grey under the veil.
    list->SetEnabled(false);
    MoveAway();
    // Veil and face are mixed 150 to 105 out of 255. Both are 75 here, so the sum is (7875 +
    // 11250) / 255 = 75.
    EXPECT_NEAR(PaintDark(list).At(3, 3)[0], (75 * 105 + 75 * 150) / 255, 2);
}

// Presses on both sides of the arrow box's left edge, painting while the button is still down,
// then checks what the combo itself draws once its editor is open.
TEST_P(DarkLists, ComboPressCountsOnTheArrowBoxOnlyAndItsTextHidesWhileEditing)
{
    LComboBox::CreateAt(win.get(), 9, 10, 60, 120);
    auto* combo = Placed<LCocoaComboBoxImpl>(9, {10, 60, 120, 22});
    ASSERT_NE(combo, nullptr);
    combo->SetStringValue("44100");
    const int k = S(), box = 20 * k, ring = 3 * k; // the focus ring reaches 2.5 s inside
    int bright = 0;
    {
        DarkShot shot = PaintDark(combo);
        // The ring's rows and columns and the arrow box are left out, so a bright pixel found here
        // can only come from the text area.
        for (int y = ring; y < shot.height - ring; ++y)
            for (int x = ring; x < shot.width - box; ++x)
                bright += shot.At(x, y)[0] > 150;
        EXPECT_GT(bright, 0) << "the text";
    }
    // The box starts at 120 - 20 = 100 points, so 99 is the last whole point outside it and 100
    // the first one inside. The click at 20 comes last and lands in the text area; the editing
    // checks after the loop build on it.
    struct Case
    {
        double x;
        bool pressed;
    } cases[] = {{99, false}, {100, true}, {119, true}, {20, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        platform::Point at = platform::headless::ViewPoint(combo, {c.x, 11});
        platform::headless::ResetClickCount();
        platform::headless::Press(win->nsWindow.get(), at);
        // Painted between press and release, since the pressed look is what the case is about.
        DarkShot shot = PaintDark(combo);
        // The ring's width is added to both the column and the margin to keep the focus ring out
        // of the comparison. At scale 1 this reads column 120 - 20 + 3 + 1 = 104, rows 4 to 17.
        ExpectColumn(shot, shot.width - box + ring + 1, c.pressed ? 64 : 92, c.pressed ? 92 : 64, 0, shot.height,
                     ring + 1);
        platform::headless::Release(win->nsWindow.get(), at);
    }
    // Editing: the editor shows the text; the face stays plain 48 grey.
    ASSERT_TRUE(combo->IsEditing());
    // PaintDark calls the combo's own DrawRect only, so text painted by the editor would not
    // appear here. Bright pixels would mean that the combo still draws its string beneath the
    // editor.
    DarkShot editing = PaintDark(combo);
    int editBright = 0;
    for (int y = ring + 1; y < editing.height - ring - 1; ++y)
        for (int x = ring + 1; x < editing.width - box - ring; ++x)
            editBright += editing.At(x, y)[0] > 150;
    EXPECT_EQ(editBright, 0);
    EXPECT_EQ(editing.At(editing.width / 2, editing.height / 2), (std::array<int, 4>{48, 48, 48, 255}));
    // The focus ring at the edge, 60 % of the focus colour.
    EXPECT_NE(editing.At(1, editing.height / 2), (std::array<int, 4>{48, 48, 48, 255}));
}

// Checks the stepper's box, its up arrow and the look of each half, first by pointer events and
// then by setting the state record directly. The expected pixel rows are worked out from the
// frame, so they hold at both scales.
TEST_P(DarkLists, StepperBoxHalvesAndArrows)
{
    LInputUpDown::CreateAt(win.get(), 14, 0, 10, 120, 100, 0);
    auto* input = dynamic_cast<LCocoaInputUpDownImpl*>(LControl::Find(win->view.get(), 14));
    ASSERT_NE(input, nullptr);
    // Holds a reference while the stepper moves from the input to the window, so that leaving its
    // superview cannot release the last one.
    platform::Ref<LCocoaStepperImpl> keep = input->stepper;
    LCocoaStepperImpl* stepper = keep.get();
    ASSERT_TRUE(IsDarkThemeEnabled(stepper));
    ASSERT_TRUE(IsDarkThemeEnabled(input->textField.get()));
    // On its own in the window, free of the input's layout.
    stepper->RemoveFromSuperview();
    win->view->AddSubview(stepper);
    stepper->SetFrame({200, 200, 15, 25});
    // Scale 1 gives a 15 x 25 frame with an 11 x 21 box at (2, 2), split at row 12: ten rows above
    // and eleven below. Scale 2 gives a 22 x 42 box at (4, 4), split evenly at row 25.
    const int s = S(), W = 15 * s, H = 25 * s;
    const int aw = 11 * s, ah = 21 * s; // 1.375 and 2.625 x 8s
    const int mx = (W - aw) / 2, my = (H - ah) / 2, mid = my + ah / 2;
    MoveAway();
    DarkShot shot = PaintDark(stepper);
    const int x = mx + s; // inside the box, left of the arrows
    ExpectColumn(shot, x, 92, 64, my, mid, 2 * s);
    ExpectColumn(shot, x, 92, 64, mid, my + ah, 2 * s);
    EXPECT_EQ(shot.At(mx - 2, H / 2)[3], 0) << "left of the box";
    EXPECT_EQ(shot.At(W / 2, my - 2)[3], 0) << "above the box";
    // The arrows: a = 6s square, the up arrow in the upper half.
    const int a = 6 * s, ix = mx + (aw - a) / 2, iy = my + (mid - my - a) / 2;
    {
        // The up arrow as drawn alone at a x a: its opaque pixels show unchanged.
        std::vector<uint8_t> mem(size_t(W) * H * 4, 0);
        auto ref = platform::Canvas::ForPixels(mem.data(), W, H, size_t(W) * 4,
                                               platform::PixelLayout::PremultipliedBGRA());
        ref->Translate(0, H);
        ref->Scale(1, -1);
        // This canvas is flipped but not scaled, because ix, iy and a already count device pixels.
        // At scale 1 the arrow's square is 6 pixels wide with its corner at (4, 4); at scale 2 it
        // is 12 wide at (9, 8).
        DarkThemeDrawImage(*ref, DarkThemeImage(645), {ix, iy, ix + a, iy + a});
        ref->Flush();
        int opaque = 0;
        for (int y = iy; y < iy + a; ++y)
            for (int px = ix; px < ix + a + 1; ++px) {
                uint8_t p[4];
                ref->ReadPixel(px, y, p);
                // Partly transparent pixels blend with the gradient in the stepper's shot but with
                // nothing here, so only fully opaque ones can be compared exactly.
                if (p[3] != 255)
                    continue;
                ++opaque;
                auto got = shot.At(px, y);
                EXPECT_EQ((std::array<int, 3>{got[0], got[1], got[2]}), (std::array<int, 3>{p[0], p[1], p[2]}))
                    << px << ", " << y;
            }
        // Without this, an arrow with no opaque pixel would pass the loop with nothing compared.
        EXPECT_GT(opaque, 0);
    }

    // Hover and press by half, from pointer events.
    MoveTo(stepper, {7, 4});
    // The point (7, 4) is in the upper half, which must lighten to 125 to 75 while the lower half
    // keeps its normal 92 to 64.
    shot = PaintDark(stepper);
    ExpectColumn(shot, x, 125, 75, my, mid, 2 * s);
    ExpectColumn(shot, x, 92, 64, mid, my + ah, 2 * s);
    // Pressing at y 20 goes straight to the lower half. The upper half must lose its hover, and
    // the lower one shows the reversed gradient, 64 to 92.
    platform::headless::Press(win->nsWindow.get(), platform::headless::ViewPoint(stepper, {7, 20}));
    shot = PaintDark(stepper);
    ExpectColumn(shot, x, 92, 64, my, mid, 2 * s);
    ExpectColumn(shot, x, 64, 92, mid, my + ah, 2 * s);
    platform::headless::Release(win->nsWindow.get(), platform::headless::ViewPoint(stepper, {7, 20}));
    // A pressed half that is hovered too shows the hover.
    LDarkStateRecord* rec = stepper->darkStateRecord();
    ASSERT_NE(rec, nullptr);
    // Both flags are written straight into the record that the painting reads, because the press
    // above ended in the pressed look and not the hovered one.
    rec->downPressed = rec->downHovered = true;
    ExpectColumn(PaintDark(stepper), x, 125, 75, mid, my + ah, 2 * s);

    // A taller stepper: the halves follow the new size.
    MoveAway();
    stepper->SetFrame({200, 200, 15, 41});
    MoveTo(stepper, {7, 30});
    // The box keeps its 21 points and is centred anew: at scale 1 it starts at (41 - 21) / 2 = 10,
    // splits at 20 and ends at 31. The pointer at y 30 is in its lower half, though below the end
    // of the earlier box at 23.
    const int H2 = 41 * s, my2 = (H2 - ah) / 2, mid2 = my2 + ah / 2;
    shot = PaintDark(stepper);
    ExpectColumn(shot, x, 125, 75, mid2, my2 + ah, 2 * s);

    // Eleven pixels wide keeps a margin of one: a nine-pixel box.
    if (s == 1) {
        MoveAway();
        stepper->SetFrame({200, 200, 11, 25});
        shot = PaintDark(stepper);
        EXPECT_GT(shot.At(0, 12)[3], 0);
        EXPECT_LT(shot.At(0, 12)[3], 255) << "only the outline's edge";
        EXPECT_EQ(shot.At(1, 12)[3], 255);
        EXPECT_EQ(shot.At(9, 12)[3], 255);
    }
}

// Reads the bar along its middle row in four states: hue filled, plain, disabled and filled with a
// two-colour gradient.
TEST_P(DarkLists, HueBarColumnsAndTheDisabledVeil)
{
    uint8_t rgb[3];
    DarkThemeHueColumn(0, 100, rgb);
    EXPECT_EQ((std::array<int, 3>{rgb[0], rgb[1], rgb[2]}), (std::array<int, 3>{255, 0, 0}));
    LTrackBar::CreateAt(win.get(), 13, LTrackBarFlags{}, 10, 180, 100);
    auto* bar = Placed<LCocoaTrackBarImpl>(13, {10, 180, 100, 22});
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(IsDarkThemeEnabled(bar));
    EXPECT_EQ(bar->tickMarks, 0);
    // Parks the knob at the minimum, clear of the columns read below.
    bar->SetValue(bar->minValue);
    bar->enableHueFilling(true);
    DarkShot shot = PaintDark(bar);
    const int s = S(), row = 11 * s;
    // The colours fit a hue of 360 degrees spread over 100 columns. Column 25 is 90 degrees,
    // halfway from yellow to green, so red is 127.5 rounded to 128; column 50 is 180 degrees,
    // cyan.
    struct Column
    {
        int column;
        std::array<int, 3> rgb;
    } columns[] = {{25, {128, 255, 0}}, {50, {0, 255, 255}}, {75, {128, 0, 255}}};
    for (const Column& c : columns) {
        SCOPED_TRACE(c.column);
        // The hue advances by whole points and not by device pixels: at scale 2, column 25 covers
        // pixels 50 and 51, and both must have the same colour.
        for (int px = c.column * s; px < (c.column + 1) * s; ++px) {
            auto p = shot.At(px, row);
            EXPECT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), c.rgb);
        }
    }
    // Not filled: 64 grey; disabled: under 75 grey at 150 / 255.
    bar->enableHueFilling(false);
    EXPECT_EQ(PaintDark(bar).At(50 * s, row)[0], 64);
    bar->SetEnabled(false);
    // The mix is (6720 + 11250) / 255, about 70, which is told apart from the plain 64 even with
    // the tolerance of 2.
    EXPECT_NEAR(PaintDark(bar).At(50 * s, row)[0], (64 * 105 + 75 * 150) / 255, 2);
    // A two-colour gradient runs left to right.
    bar->SetEnabled(true);
    bar->setGradientStartingColor({LRGBColor::FromBytes(255, 0, 0)}, {LRGBColor::FromBytes(0, 0, 255)});
    shot = PaintDark(bar);
    // With the gradient over all 100 points, column 20 has red near 204 and blue near 51, and
    // column 88 red near 31 and blue near 224. The left column is no further left so that it stays
    // clear of the knob.
    auto left = shot.At(20 * s, row), right = shot.At(88 * s, row);
    EXPECT_GT(left[0], 200);
    EXPECT_LT(left[2], 55);
    EXPECT_LT(right[0], 55);
    EXPECT_GT(right[2], 200);
}

// Compares the bar's painting with the knob image drawn alone at the expected place, pixel by
// pixel, in the rows where the bar itself does not reach.
TEST_P(DarkLists, SliderKnobImageSitsElevenByThirteenPointsFivePointsDownAndFadesWhenDisabled)
{
    LTrackBar::CreateAt(win.get(), 15, LTrackBarFlags{}, 10, 180, 100);
    auto* bar = Placed<LCocoaTrackBarImpl>(15, {10, 180, 100, 22});
    ASSERT_NE(bar, nullptr);
    // Half way along, the knob is clear of both ends of the bar.
    bar->SetValue((bar->minValue + bar->maxValue) / 2);
    const LGuiImage* knob = DarkThemeImage(650);
    ASSERT_NE(knob, nullptr) << "the knob image ships with the program";
    const int s = S();
    // The knob image alone where it belongs: an 11 x 13 point area at the
    // centre of the knob, 5 points further down.
    platform::Rect k = bar->KnobRect();
    const double kx = k.x + (k.width - 11) / 2, ky = k.y + 5 + (k.height - 13) / 2;
    DarkShot ref;
    {
        // Size and transforms repeat those of PaintDark, so a pixel (x, y) means the same spot in
        // the reference and in the bar's shots, and the image is sampled alike in both.
        ref.width = 100 * s;
        ref.height = 22 * s;
        ref.memory.assign(size_t(ref.width) * ref.height * 4, 0);
        ref.ctx = platform::Canvas::ForPixels(ref.memory.data(), ref.width, ref.height, size_t(ref.width) * 4,
                                              platform::PixelLayout::PremultipliedBGRA());
        ref.ctx->Translate(0, ref.height);
        ref.ctx->Scale(1, -1);
        ref.ctx->Scale(s, s);
        ref.ctx->DrawImage(*knob->Image(), {kx, ky, 11, 13}, {}, 1.0, platform::CompositeOp::SourceOver, true);
        ref.ctx->Flush();
    }
    DarkShot enabled = PaintDark(bar);
    bar->SetEnabled(false);
    DarkShot disabled = PaintDark(bar);
    // Below the bar (which ends 3 points under the middle) the image is alone.
    const int below = int((11 + 3 + 1) * s);
    int compared = 0;
    for (int y = below; y < ref.height; ++y)
        for (int x = 0; x < ref.width; ++x) {
            auto want = ref.At(x, y);
            // Edge pixels are left out; only where the image is opaque must the bar show exactly
            // its colour.
            if (want[3] != 255)
                continue;
            ++compared;
            EXPECT_EQ(enabled.At(x, y), want) << x << ", " << y;
            auto faded = disabled.At(x, y);
            // Disabling draws the image at 150 / 255 opacity. At returns straight colour, so alpha
            // drops while red, green and blue stay as they were, apart from rounding.
            EXPECT_NEAR(faded[3], 150, 2) << x << ", " << y;
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(faded[c], want[c], 3) << x << ", " << y;
        }
    // The least number of compared pixels grows with the area: more than 3 at scale 1 and more
    // than 12 at scale 2.
    EXPECT_GT(compared, 3 * s * s);
    // Nothing of the knob above its area (nor of the bar, whose outline
    // starts 3 points above the middle).
    for (int y = 0; y < std::min(int(ky * s) - 1, 7 * s); ++y)
        for (int x = int(kx * s); x < int((kx + 11) * s); ++x)
            EXPECT_EQ(enabled.At(x, y)[3], 0) << x << ", " << y;
}

// Counts title and shadow pixels by their grey instead of comparing glyph shapes, which keeps the
// test independent of where the letters fall.
TEST_P(DarkLists, GroupBoxFrameAndShadowedTitle)
{
    LGroup::CreateAt(win.get(), 1, "Output", 10, 10, 200, 100);
    auto* box = Placed<LCocoaGroupImpl>(1, {10, 10, 200, 100});
    ASSERT_NE(box, nullptr);
    DarkShot shot = PaintDark(box);
    int title = 0, shadow = 0, brightest = 0;
    for (int y = 0; y < 14 * S(); ++y)
        for (int x = 8 * S(); x < 100 * S(); ++x) {
            auto p = shot.At(x, y);
            // Skips the empty ground and the thin edges of letters, where title and shadow are
            // only partly there.
            if (p[3] < 200)
                continue;
            brightest = std::max(brightest, p[0]);
            // Adds 1 for a pixel within 3 of 205; the next line does the same for the shadow,
            // within 12 of 48.
            title += std::abs(p[0] - 205) <= 3;
            shadow += std::abs(p[0] - 48) <= 12;
        }
    EXPECT_GT(title, 5);
    EXPECT_GT(shadow, 5);
    EXPECT_LE(brightest, 208) << "the title is 205 grey, never white";
    EXPECT_EQ(shot.At(shot.width / 2, shot.height / 2)[3], 0) << "the inside is not painted";
    EXPECT_GT(shot.At(0, shot.height / 2)[3], 0) << "the frame";
}

// The rows are device pixels at both scales. At scale 2 the shot is 6 rows high, yet the dark line
// is still row 0 alone, with a clear row 1 and the lighter line at row 2.
TEST_P(DarkLists, SeparatorLinesAreThirtyTwoThenOneHundredGrey)
{
    LSeparator::CreateAt(win.get(), 10, 10, 140, 300, 3);
    auto* line = Placed<LCocoaSeparatorImpl>(10, {10, 140, 300, 3});
    ASSERT_NE(line, nullptr);
    DarkShot shot = PaintDark(line);
    EXPECT_EQ(shot.At(50, 0), (std::array<int, 4>{32, 32, 32, 255}));
    EXPECT_EQ(shot.At(50, 2), (std::array<int, 4>{100, 100, 100, 255}));
    EXPECT_EQ(shot.At(50, 1)[3], 0);
}

// Runs each way of creating a list through one function pointer type. A creation path that forgot
// the dark setting would show up under its own case name.
TEST_P(DarkLists, EveryListCreationOfADarkWindowMakesADarkList)
{
    // The entry with a null name ends the column array, so it has to stay last.
    const LVColDynamicGlobal columns[] = {{"Name", 20, 0, true}, {nullptr, 0, 0, false}};
    struct Case
    {
        const char* name;
        int32_t id;
        LCocoaListViewImpl* (*create)(LWindow*, int32_t, const LVColDynamicGlobal*);
    } cases[] = {
        {"at a rectangle with columns", 30,
         [](LWindow* w, int32_t id, const LVColDynamicGlobal* c) {
             return LListView::CreateAt(w, id, LListFlags{}, c, nullptr, 10, 10, 200, 100);
         }},
        {"placeholder with columns", 31,
         [](LWindow* w, int32_t id, const LVColDynamicGlobal* c) {
             return LListView::Create(w, id, LListFlags{}, c, nullptr);
         }},
        {"at a rectangle by flags", 32,
         [](LWindow* w, int32_t id, const LVColDynamicGlobal*) {
             // Passing the flags by address selects the overload without columns; the lambda takes
             // the columns argument only to fit the shared signature.
             const LListFlags f{};
             return LListView::CreateAt(w, id, &f, 10, 120, 200, 100);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LCocoaListViewImpl* list = c.create(win.get(), c.id, columns);
        ASSERT_NE(list, nullptr);
        // Darkness has to reach three places: the list's own setting, the appearance the window
        // system uses for it, and the scroll view around it.
        EXPECT_TRUE(IsDarkThemeEnabled(list));
        EXPECT_EQ(platform::GetAppearance(list), platform::Appearance::Dark);
        EXPECT_TRUE(list->scrollView()->DarkTheme());
    }
}

// Draws the indicator alone into an empty 120 x 22 point cell, so that any pixel with alpha
// belongs to the chevron.
TEST_P(DarkLists, SortChevronOpensFifteenPointsInFromTheHeaderCellsRightEdge)
{
    const LVColDynamicGlobal columns[] = {{"Name", 20, 0, true}, {nullptr, 0, 0, false}};
    LCocoaListViewImpl* list = LListView::CreateAt(win.get(), 33, LListFlags{}, columns, nullptr, 10, 10, 200, 100);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->DrawsSortIndicator());
    const int s = S(), W = 120 * s, H = 22 * s;
    struct Case
    {
        bool ascending;
        // Counted from the top: ascending has its point at 6.5 above ends at 10, so it points up;
        // descending has its point at 10.5 below ends at 7.
        double tip, ends; // rows of the point and of the open ends, in points
    } cases[] = {{true, 6.5, 10}, {false, 10.5, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ascending ? "ascending" : "descending");
        std::vector<uint8_t> mem(size_t(W) * H * 4, 0);
        auto ctx = platform::Canvas::ForPixels(mem.data(), W, H, size_t(W) * 4,
                                               platform::PixelLayout::PremultipliedBGRA());
        ctx->Translate(0, H);
        ctx->Scale(1, -1);
        ctx->Scale(s, s);
        list->DrawSortIndicator({0, 0, 120, 22}, c.ascending, *ctx);
        ctx->Flush();
        // Takes points and cuts down to the device pixel holding them: y 6.5 is row 6 at scale 1
        // and row 13 at scale 2.
        auto at = [&](double x, double y) {
            uint8_t p[4];
            ctx->ReadPixel(int(x * s), int(y * s), p);
            return std::array<int, 4>{p[0], p[1], p[2], p[3]};
        };
        // With the left edge at 105, the point is at 108.5 and the ends are at 105.5 and 111.5,
        // making the chevron about 7 points wide.
        const double x0 = 120 - 15;
        auto tip = at(x0 + 3.5, c.tip);
        EXPECT_GT(tip[3], 100) << "the point";
        EXPECT_EQ(tip[0], tip[2]) << "grey";
        EXPECT_GT(at(x0 + 0.5, c.ends)[3], 0) << "left end";
        EXPECT_GT(at(x0 + 6.5, c.ends)[3], 0) << "right end";
        EXPECT_EQ(at(x0 + 3.5, c.ends)[3], 0) << "open between the ends";
        // Nothing left of the chevron or past its ends.
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < int((x0 - 1) * s); ++x)
                ASSERT_EQ(mem[(size_t(y) * W + x) * 4 + 3], 0) << x << ", " << y;
            // Reads the alpha byte of each pixel from column 113 on at scale 1. An assertion that
            // stops at the first hit avoids one message for each stray pixel.
            for (int x = int((x0 + 8) * s); x < W; ++x)
                ASSERT_EQ(mem[(size_t(y) * W + x) * 4 + 3], 0) << x << ", " << y;
        }
    }
    // Light: the window system's own indicator.
    EnableDarkTheme(list, false);
    EXPECT_FALSE(list->DrawsSortIndicator());
}

INSTANTIATE_TEST_SUITE_P(Scales, DarkLists, testing::Values(1, 2));

// Runs at scale 1 only, because its tests name device pixels, such as row 3 or column 25, with no
// scale factor.
class DarkScrollBar : public DarkScaled
{
};

TEST_P(DarkScrollBar, KnobInsetTwoPixelsAcrossAndOneAtTheEnds)
{
    LScrollBar::CreateHorizontal(win.get(), 16);
    auto* bar = Placed<LCocoaScrollBarImpl>(16, {10, 220, 200, 15});
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(IsDarkThemeEnabled(bar));
    // A quarter of 200 makes the knob roughly 50 pixels long at the start of the bar, so column 25
    // is inside it and column 100 is on the track.
    bar->SetKnobProportion(0.25);
    bar->SetValue(0);
    DarkShot shot = PaintDark(bar);
    EXPECT_EQ(shot.At(2, 7)[0], 100) << "one pixel in from the end";
    // Rows 3 to 11 must be solid knob at this column; rows 2 and 12, checked below, must already
    // differ from its 100 grey.
    EXPECT_EQ(shot.At(25, 3)[0], 100);
    EXPECT_EQ(shot.At(25, 11)[0], 100);
    EXPECT_NE(shot.At(25, 2)[0], 100) << "two pixels in from the top";
    EXPECT_NE(shot.At(25, 12)[0], 100) << "two pixels in from the bottom";
    EXPECT_EQ(shot.At(100, 7)[0], 64) << "the track";
}

// A scroll view of paint controls takes new scroller objects whenever its
// look changes: the toolkit's scroll bar when dark, a plain one when light;
// the old ones leave the view and are released.
TEST_P(DarkScrollBar, SwitchingAScrollViewOfPaintControlsSwapsInNewScrollers)
{
    // 215 x 100 points over a larger document: the horizontal scroller is the
    // 200 x 15 bar beside the vertical one.
    auto scroll = platform::MakeRef<LCustomCocoaScrollView>(platform::Rect{10, 10, 215, 100}, 40);
    win->view->AddSubview(scroll.get());
    auto paint = platform::MakeRef<LCocoaPaintControlImpl>(platform::Rect{0, 0, 800, 400}, 41, win.get());
    scroll->SetSubView(paint.get());
    ASSERT_NE(scroll->VerticalScroller(), nullptr);
    ASSERT_NE(scroll->HorizontalScroller(), nullptr);
    EXPECT_EQ(dynamic_cast<LCocoaScrollBarImpl*>(scroll->VerticalScroller()), nullptr) << "plain when made";

    // Covers both directions and a return to dark. The last value has to be true, since the checks
    // after the loop need the dark scroll bar class.
    for (bool dark : {true, false, true}) {
        SCOPED_TRACE(dark ? "to dark" : "to light");
        // Keeping the old scrollers alive makes the pointer comparisons below sound: a freed
        // scroller's address could be given to a new one. It also allows their superview and count
        // to be read after the switch.
        platform::Ref<platform::Scroller> oldV(scroll->VerticalScroller()), oldH(scroll->HorizontalScroller());
        EnableDarkTheme(scroll.get(), dark);
        ASSERT_EQ(IsDarkThemeEnabled(scroll.get()), dark);
        platform::Scroller* v = scroll->VerticalScroller();
        platform::Scroller* h = scroll->HorizontalScroller();
        ASSERT_TRUE(v && h);
        EXPECT_NE(v, oldV.get());
        EXPECT_NE(h, oldH.get());
        for (platform::Scroller* old : {oldV.get(), oldH.get()}) {
            EXPECT_EQ(old->Superview(), nullptr);
            EXPECT_EQ(old->RefCount(), 1) << "only this test holds the old scroller";
            // With its action cleared, an old scroller that someone still holds can no longer move
            // the document.
            EXPECT_FALSE(old->action) << "the old scroller scrolls nothing";
        }
        for (platform::Scroller* now : {v, h}) {
            EXPECT_EQ(now->Superview(), scroll.get());
            EXPECT_EQ(dynamic_cast<LCocoaScrollBarImpl*>(now) != nullptr, dark);
            EXPECT_EQ(IsDarkThemeEnabled(now), dark);
            EXPECT_EQ(now->DrawsOverWidget(), dark);
        }
        EXPECT_TRUE(v->vertical);
        EXPECT_FALSE(h->vertical);
        // Over the clip's edges, leaving the corner square free.
        EXPECT_EQ(v->Frame(), (platform::Rect{200, 0, 15, 85}));
        // The bars take 15 points each: 215 - 15 = 200 across and 100 - 15 = 85 down, which leaves
        // the square at (200, 85) to neither.
        EXPECT_EQ(h->Frame(), (platform::Rect{0, 85, 200, 15}));
    }

    // The new scrollers follow the document and scroll it.
    auto* bar = dynamic_cast<LCocoaScrollBarImpl*>(scroll->HorizontalScroller());
    ASSERT_NE(bar, nullptr);
    scroll->ScrollPoint({0, 150});
    // 150 of the 400 - 100 = 300 points that can be scrolled is one half.
    EXPECT_DOUBLE_EQ(scroll->VerticalScroller()->value, 0.5);
    EXPECT_DOUBLE_EQ(scroll->VerticalScroller()->knobProportion, 100.0 / 400);
    // The visible width is the full 215 points and not 200, so the scrollers lie over the document
    // without narrowing it. The furthest scroll position below is therefore 800 - 215 = 585.
    EXPECT_DOUBLE_EQ(bar->knobProportion, 215.0 / 800);
    bar->PersonMoved(1.0);
    EXPECT_DOUBLE_EQ(scroll->ScrollPosition().x, 800 - 215);
    // Brings the knob back to the start, which the pixel checks below rely on: it then covers
    // about 200 * 215 / 800, or 53 pixels, including column 25.
    bar->PersonMoved(0);
    EXPECT_DOUBLE_EQ(scroll->ScrollPosition().x, 0);

    // The dark bar as the 200 x 15 figures have it: the knob (a quarter and
    // more of the bar at its start) inset 2 pixels top and bottom, 1 at the end.
    DarkShot shot = PaintDark(bar);
    ASSERT_EQ(shot.width, 200);
    EXPECT_EQ(shot.At(2, 7)[0], 100) << "one pixel in from the end";
    EXPECT_EQ(shot.At(25, 3)[0], 100);
    EXPECT_EQ(shot.At(25, 11)[0], 100);
    EXPECT_NE(shot.At(25, 2)[0], 100) << "two pixels in from the top";
    EXPECT_NE(shot.At(25, 12)[0], 100) << "two pixels in from the bottom";
    EXPECT_EQ(shot.At(100, 7)[0], 64) << "the track";

    // Disabling the scroll view reaches its scrollers: no knob.
    scroll->SetEnabled(false);
    EXPECT_FALSE(bar->enabled);
    // Column 25 was knob before; disabled, it shows the track's 64 grey.
    EXPECT_EQ(PaintDark(bar).At(25, 7)[0], 64);
    scroll->RemoveFromSuperview();
}

INSTANTIATE_TEST_SUITE_P(Scale1, DarkScrollBar, testing::Values(1));

using DarkTexts = DarkScaled;

// Tells the standard text colour, which greys when disabled, from one set by the program, which
// must not change.
TEST_P(DarkTexts, ACustomStaticTextColourSurvivesDisabling)
{
    LTextStatic::CreateAt(win.get(), 6, "Gain", {0, 0}, 20, 96, 60, 20);
    auto* label = dynamic_cast<platform::TextLabel*>(LControl::Find(win->view.get(), 6));
    ASSERT_NE(label, nullptr);
    // Reads the label anew at each call and rounds its 0 to 1 components to bytes, so that exact
    // comparison works.
    auto bytes = [&] {
        return std::array<int, 3>{int(std::lround(label->textRed * 255)), int(std::lround(label->textGreen * 255)),
                                  int(std::lround(label->textBlue * 255))};
    };
    ASSERT_EQ(bytes(), (std::array<int, 3>{255, 255, 255}));
    LControl::EnableView(label, false);
    EXPECT_EQ(bytes(), (std::array<int, 3>{160, 160, 160}));
    LControl::EnableView(label, true);
    EXPECT_EQ(bytes(), (std::array<int, 3>{255, 255, 255}));
    // Set while the label is enabled; the disabling that follows must leave red alone instead of
    // putting in the 160 grey.
    LTextStatic::SetTextColor(win->view.get(), 6, {LRGBColor::FromBytes(255, 0, 0)});
    LControl::EnableView(label, false);
    EXPECT_EQ(bytes(), (std::array<int, 3>{255, 0, 0}));
    // Inputs: white on 48 grey; light again gives the theme's colours back.
    LTextInput::CreateAt(win.get(), 7, 0, 100, 10, 150);
    auto* field = dynamic_cast<platform::TextField*>(LControl::Find(win->view.get(), 7));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->hasColours);
    EXPECT_EQ(field->textColour[0], 1.0);
    EXPECT_NEAR(field->backgroundColour[1], 48 / 255.0, 1e-6);
    EnableDarkTheme(field, false);
    // Leaving the dark look drops the explicit colours altogether; it does not replace them with
    // light ones.
    EXPECT_FALSE(field->hasColours);
}

// Finds the word by its bright pixels and judges the alignment from its leftmost and rightmost
// columns.
TEST_P(DarkTexts, StaticTextDrawsItsOwnTextRightStaysRightAndJustifiedIsCentred)
{
    LTextStatic::CreateAt(win.get(), 6, "Gain", {0, 0}, 20, 96, 120, 20);
    auto* label = Placed<platform::TextLabel>(6, {20, 96, 120, 20});
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(label->DrawsOverWidget()) << "the toolkit draws it, not the widget";
    const int s = S(), W = 120 * s;
    struct Case
    {
        int alignment;
        const char* name;
        int where; // -1 left, 0 centre, 1 right
    } cases[] = {{0, "left", -1}, {1, "centre", 0}, {2, "right", 1}, {3, "justified", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        label->alignment = c.alignment;
        DarkShot shot = PaintDark(label);
        // The window's dark background, opaque, behind white text.
        EXPECT_EQ(shot.At(1, 1), (std::array<int, 4>{55, 56, 64, 255}));
        // Starting values for an empty search: maxX stays -1 if no pixel is bright, which the
        // assertion after the loops catches before the positions are used.
        int minX = W, maxX = -1, brightest = 0;
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < W; ++x) {
                int v = shot.At(x, y)[0];
                brightest = std::max(brightest, v);
                // 150 lies well between the background's red of 55 and the white text, so faint
                // letter edges do not move the measured ends.
                if (v > 150) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                }
            }
        ASSERT_GE(maxX, 0) << "no text drawn";
        EXPECT_GE(brightest, 250);
        // A word as wide as the label would pass as left, right and centred at once. Below half
        // the width, the limits tell them apart: at scale 1, under 4, over 116, or centred at 60
        // give or take 3.
        EXPECT_LT(maxX - minX, W / 2) << "one short word";
        if (c.where < 0)
            EXPECT_LT(minX, 4 * s);
        else if (c.where > 0)
            EXPECT_GT(maxX, W - 4 * s);
        else
            EXPECT_NEAR((minX + maxX) / 2.0, W / 2.0, 3.0 * s);
    }
    // Disabled: the standard white turns 160 grey in the drawing too.
    label->alignment = 0;
    LControl::EnableView(label, false);
    DarkShot shot = PaintDark(label);
    int brightest = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < W; ++x)
            brightest = std::max(brightest, shot.At(x, y)[0]);
    // The brightest pixel stands for the text colour, since letter edges only blend it with the
    // darker background.
    EXPECT_NEAR(brightest, 160, 2);
    // Light again: the widget draws it.
    EnableDarkTheme(label, false);
    EXPECT_FALSE(label->DrawsOverWidget());
}

// The toolkit's own label drawing must decline here, with no pixel touched, while the tab view
// still follows switches between dark and light.
TEST_P(DarkTexts, TabViewTakesTheSystemsDarkLookAndLeavesItsLabelsToIt)
{
    LTabView::Create(win.get(), 40);
    const char* labels[] = {"General", "Advanced", nullptr};
    LTabView::AddTabs(win->view.get(), 40, labels);
    auto* tabs = dynamic_cast<LCocoaTabViewImpl*>(LControl::Find(win->view.get(), 40));
    ASSERT_NE(tabs, nullptr);
    ASSERT_TRUE(IsDarkThemeEnabled(tabs));
    // The program behaves as a system with the newest dark look.
    EXPECT_EQ(platform::GetAppearance(tabs), platform::Appearance::Dark);
    auto* item = dynamic_cast<LCocoaTabViewItemImpl*>(tabs->ItemAt(1));
    ASSERT_NE(item, nullptr);
    // A zeroed buffer of 100 x 20 pixels at 4 bytes each; a single byte other than zero after the
    // call would prove that something was drawn.
    std::vector<uint8_t> mem(100 * 20 * 4, 0);
    auto ctx = platform::Canvas::ForPixels(mem.data(), 100, 20, 400, platform::PixelLayout::PremultipliedBGRA());
    // The false result reports that the label was not drawn, and the buffer check below confirms
    // it.
    EXPECT_FALSE(item->DrawLabelDarkTheme(false, {0, 0, 100, 20}, *ctx));
    ctx->Flush();
    EXPECT_TRUE(std::all_of(mem.begin(), mem.end(), [](uint8_t b) { return b == 0; })) << "nothing drawn";
    EXPECT_EQ(platform::GetAppearance(tabs), platform::Appearance::Dark) << "kept dark";
    EnableDarkTheme(tabs, false);
    EXPECT_EQ(platform::GetAppearance(tabs), platform::Appearance::Light);
}

INSTANTIATE_TEST_SUITE_P(Scales, DarkTexts, testing::Values(1, 2));

} // namespace
