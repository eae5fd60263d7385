// The dark appearance of buttons on pixels at backing scale 1 and 2: the
// gradients by hover and press from injected pointer events, the image
// layout of a cool button, the help circle, check box and radio geometry and
// marks, the disclosure chevrons; and the life of the state records.

#include "platform/graphics/image.h"
#include "platform/graphics/raster.h"
#include "tests/toolkit/controls/dark/dark_fixture.h"
#include "toolkit/controls/button.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/paint/gui_image.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

namespace {

using DarkButtons = DarkScaled;

// Rows of a vertical gradient at the button's centre column, away from the
// outline.
void ExpectGradient(const DarkShot& shot, std::array<int, 3> top, std::array<int, 3> bottom)
{
    // All samples come from one column. A row y is compared with GradientAt(top, bottom, y,
    // height), so the expected colour depends on the shot's pixel height and the same end colours
    // serve both scales.
    int x = shot.width / 2;
    for (int y = 2; y < shot.height - 2; ++y) {
        auto px = shot.At(x, y);
        // Red, green and blue are compared with a tolerance of 3; alpha is left out.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(px[c], GradientAt(top[c], bottom[c], y, shot.height), 3) << "row " << y << " channel " << c;
    }
}

// Each step sets the pointer state, paints the button into a shot and compares the centre column
// with the gradient for that state. The check button stays out of the table because its pressed
// look comes from its state, not from the pointer.
TEST_P(DarkButtons, GradientsFollowRealHoverAndPress)
{
    LButton::CreateCoolButton(win.get(), 20, "");
    LButton::CreatePushButtonAt(win.get(), 21, "", 0, 0, 10, 10);
    LButton::CreateCoolButton(win.get(), 22, "");
    auto* cool = Placed<LCocoaButtonImpl>(20, {20, 20, 80, 24});
    auto* push = Placed<LCocoaButtonImpl>(21, {20, 60, 80, 24});
    auto* check = Placed<LCocoaButtonImpl>(22, {20, 100, 80, 24});
    ASSERT_TRUE(cool && push && check);
    cool->keyEquivalent = "\r"; // the default button
    check->setTypeCheckButton();
    for (auto* b : {cool, push, check})
        ASSERT_TRUE(IsDarkThemeEnabled(b));

    // The pressed push gradient is the normal one upside down, 64 to 92 instead of 92 to 64. The
    // default button also turns from lighter at the top to lighter at the bottom when pressed, but
    // with colours of its own.
    struct Step
    {
        const char* name;
        LCocoaButtonImpl* button;
        int action; // 0 pointer away, 1 hover, 2 hover and press
        std::array<int, 3> top, bottom;
    } steps[] = {
        {"default, normal", cool, 0, {87, 132, 223}, {47, 92, 183}},
        {"default, hovered", cool, 1, {106, 158, 255}, {66, 118, 218}},
        {"default, pressed", cool, 2, {32, 79, 174}, {72, 119, 214}},
        {"push, normal", push, 0, {92, 92, 92}, {64, 64, 64}},
        {"push, hovered", push, 1, {100, 100, 100}, {75, 75, 75}},
        {"push, pressed", push, 2, {64, 64, 64}, {92, 92, 92}},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.name);
        // Starting each step with the pointer away keeps the hover of the previous step from
        // leaking into this one.
        MoveAway();
        // A press needs the pointer on the button as well, so actions 1 and 2 both move there. The
        // point (40, 12) is the middle of the 80 x 24 frame.
        if (st.action >= 1)
            MoveTo(st.button, {40, 12});
        if (st.action == 2)
            platform::headless::Press(win->nsWindow.get(), platform::headless::ViewPoint(st.button, {40, 12}));
        ExpectGradient(PaintDark(st.button), st.top, st.bottom);
        // The pointer is still over the button after the release, so the hovered gradient is
        // expected, not the normal one: 106, 158, 255 at the top for the default button and 100
        // grey for the push button.
        if (st.action == 2) {
            platform::headless::Release(win->nsWindow.get(), platform::headless::ViewPoint(st.button, {40, 12}));
            // The release ends the pressed look.
            ExpectGradient(PaintDark(st.button), st.button == cool ? std::array<int, 3>{106, 158, 255}
                                                                   : std::array<int, 3>{100, 100, 100},
                           st.button == cool ? std::array<int, 3>{66, 118, 218} : std::array<int, 3>{75, 75, 75});
        }
    }
    // A check button that is on looks pressed with the pointer away.
    MoveAway();
    // The state is set directly, without a click, so the 64 to 92 gradient can come only from the
    // state. Setting it back to 0 must restore the normal 92 to 64.
    check->state = 1;
    ExpectGradient(PaintDark(check), {64, 64, 64}, {92, 92, 92});
    check->state = 0;
    ExpectGradient(PaintDark(check), {92, 92, 92}, {64, 64, 64});
}

// The button is painted four times: pointer away, hovered, pressed, and away again after the
// release. The last paint shows that the face disappears again and isn't merely absent before the
// first hover.
TEST_P(DarkButtons, AFlatCoolButtonShowsItsFaceOnlyUnderThePointer)
{
    LButton::CreateCoolButton(win.get(), 23, "");
    LButton::SetBorderOnlyOnHover(win.get(), 23, true);
    auto* flat = Placed<LCocoaButtonImpl>(23, {20, 20, 80, 24});
    ASSERT_TRUE(flat);
    MoveAway();
    // This shot is kept because its width and height also locate the centre pixel in the final
    // check.
    const DarkShot away = PaintDark(flat);
    // A corner, the centre and a point on the right edge are sampled, so neither an outline nor a
    // fill may be left. All four channels must be 0, alpha included.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{away.width / 2, away.height / 2}, std::pair{away.width - 1, 1}})
        EXPECT_EQ(away.At(x, y), (std::array<int, 4>{0, 0, 0, 0})) << x << ", " << y;
    MoveTo(flat, {40, 12});
    ExpectGradient(PaintDark(flat), {100, 100, 100}, {75, 75, 75});
    platform::headless::Press(win->nsWindow.get(), platform::headless::ViewPoint(flat, {40, 12}));
    ExpectGradient(PaintDark(flat), {64, 64, 64}, {92, 92, 92});
    platform::headless::Release(win->nsWindow.get(), platform::headless::ViewPoint(flat, {40, 12}));
    MoveAway();
    EXPECT_EQ(PaintDark(flat).At(away.width / 2, away.height / 2), (std::array<int, 4>{0, 0, 0, 0}));
}

// A 40 x 40 red picture under a resource id of its own.
class ButtonPicture
{
public:
    // Puts a PNG named after the id 9101 into the png folder of a new temporary directory, then
    // makes that directory the resource folder. The object must outlive each use of the id, as the
    // destructor removes the directory.
    ButtonPicture()
    {
        // The shared marks come from the shipped folder first.
        for (int id = 644; id <= 653; ++id)
            DarkThemeImage(id);
        // mkdtemp replaces the X characters in the array itself, which is why the template is a
        // local array and not a string literal.
        char tmpl[] = "/tmp/dark_buttons_XXXXXX";
        folder_ = mkdtemp(tmpl);
        mkdir((folder_ + "/png").c_str(), 0755);
        // The vector starts out as zeros, so setting only bytes 0 and 3 of each pixel gives opaque
        // pure red. The stride of 160 passed below is 40 pixels of 4 bytes.
        std::vector<uint8_t> px(40 * 40 * 4);
        for (size_t i = 0; i < px.size(); i += 4) {
            px[i] = 255;
            px[i + 3] = 255;
        }
        auto raster = platform::Raster::Copy(40, 40, platform::PixelLayout::StraightRGBA(), 160, px.data());
        EXPECT_TRUE(platform::WritePng(*raster, folder_ + "/png/9101.png"));
        LGuiImage::SetResourceFolder(folder_);
    }
    // The resource folder is changed before the directory is deleted, so the setting never names a
    // directory that is gone.
    ~ButtonPicture()
    {
        LGuiImage::SetResourceFolder("");
        std::system(("rm -rf '" + folder_ + "'").c_str());
    }

private:
    std::string folder_;
};

TEST_P(DarkButtons, ImageOnlyCoolButtonCentresItsImageInsideTheMargin)
{
    // Declared first so that the folder exists until the end of the test, through the lookup and
    // the painting.
    ButtonPicture picture;
    LButton::CreateCoolImageButton(win.get(), 30);
    auto* b = Placed<LCocoaButtonImpl>(30, {10, 10, 32, 32});
    ASSERT_NE(b, nullptr);
    b->setImageWithResourceID(9101);
    // m = 2s, plus (32s - 22s) / 4 + s: 5 at scale 1 (a 22-pixel image), 11 at scale 2.
    const int m = S() == 1 ? 5 : 11, size = 32 * S() - 2 * m;
    // By the margin above, the image covers pixels 5 to 26 of 32 at scale 1 and pixels 11 to 52 of
    // 64 at scale 2, in both directions.
    DarkShot shot = PaintDark(b);
    int mid = shot.height / 2;
    // The match is exact: the picture is one solid colour, so scaling it leaves pure red up to its
    // edge.
    auto red = [&](int x, int y) {
        auto p = shot.At(x, y);
        return p[0] == 255 && p[1] == 0 && p[2] == 0;
    };
    // On each of the four sides one pixel just outside and its neighbour just inside are tested,
    // which pins the edge to the exact pixel.
    EXPECT_FALSE(red(m - 1, mid));
    EXPECT_TRUE(red(m, mid));
    EXPECT_TRUE(red(m + size - 1, mid));
    EXPECT_FALSE(red(m + size, mid));
    EXPECT_FALSE(red(mid, m - 1));
    EXPECT_TRUE(red(mid, m));
    EXPECT_TRUE(red(mid, m + size - 1));
    EXPECT_FALSE(red(mid, m + size));
}

TEST_P(DarkButtons, HelpCircleIsTwoAndAHalfCharactersUnlessTheButtonIsNarrower)
{
    LButton::CreatePushButtonAt(win.get(), kCmdHelp, "", 0, 0, 10, 10);
    auto* help = Placed<LCocoaButtonImpl>(kCmdHelp, {10, 10, 40, 30});
    ASSERT_NE(help, nullptr);
    help->setTypeHelpButton();
    ASSERT_TRUE(help->isTypeHelpButton());
    const int d = 20 * S(); // 2.5 x 8s
    DarkShot wide = PaintDark(help);
    // At scale 1 the inset is (40 - 20) / 2 = 10, so columns 8 and 12 are read. Staying 2 pixels
    // off the edge keeps the checks clear of the partly covered outline.
    int inset = (40 * S() - d) / 2, mid = wide.height / 2;
    EXPECT_EQ(wide.At(inset - 2, mid)[3], 0) << "left of the circle";
    EXPECT_EQ(wide.At(inset + 2, mid)[3], 255) << "inside the circle";
    EXPECT_EQ(wide.At(wide.width / 2, (wide.height - d) / 2 - 2)[3], 0) << "above the circle";
    // Narrower than the circle: the ellipse takes the whole width.
    help->SetFrame({10, 10, 16, 30});
    // The frame is now 16 points wide, less than the 20 of the circle, so pixels next to both side
    // edges must be opaque.
    DarkShot narrow = PaintDark(help);
    EXPECT_EQ(narrow.At(1, narrow.height / 2)[3], 255);
    EXPECT_EQ(narrow.At(narrow.width - 2, narrow.height / 2)[3], 255);
}

// The mark area of a check box drawn by itself: the box fill and one image.
std::vector<std::array<int, 4>> MarkReference(int size, const LRectangle& mark, uint8_t fill, int image)
{
    std::vector<uint8_t> mem(size_t(size) * size * 4, 0);
    auto ctx = platform::Canvas::ForPixels(mem.data(), size, size, size_t(size) * 4,
                                           platform::PixelLayout::PremultipliedBGRA());
    // Together these turn the y axis over: y = 0 lands on size and y = size on 0, so rectangles
    // are given from the top down.
    ctx->Translate(0, size);
    ctx->Scale(1, -1);
    // The fill covers the whole square, not just the box, because only the mark's rectangle is
    // read back; there the mark blends with the same grey as in the control.
    DarkThemeFillRect(*ctx, {0, 0, size, size}, dark::GreyAlpha(fill), 0);
    DarkThemeDrawImage(*ctx, DarkThemeImage(image), mark);
    // Drawing must be finished before the pixels are read back.
    ctx->Flush();
    std::vector<std::array<int, 4>> out;
    for (int y = mark.top; y < mark.bottom; ++y)
        for (int x = mark.left; x < mark.right; ++x) {
            uint8_t p[4];
            ctx->ReadPixel(x, y, p);
            out.push_back({p[0], p[1], p[2], p[3]});
        }
    // Pixels are listed row by row from the top left, the same order as markOf in the check box
    // test, so the two vectors can be compared directly.
    return out;
}

TEST_P(DarkButtons, CheckBoxGeometryFillsAndMarks)
{
    // Both pictures must load, or the comparisons below could match without any mark being drawn.
    ASSERT_NE(DarkThemeImage(647), nullptr);
    ASSERT_NE(DarkThemeImage(648), nullptr);
    LButton::CreateMixedCheckBox(win.get(), 40, 0, 0);
    auto* box = Placed<LCocoaButtonImpl>(40, {20, 20, 19, 20});
    ASSERT_NE(box, nullptr);
    // At scale 1 the box is 14 wide at offset 3 and the mark runs from 5 to 15; at scale 2 it is
    // 28 wide at offset 6 and the mark runs from 10 to 30. The probe at m + 1 therefore hits the
    // fill between outline and mark.
    const int b = 14 * S(), m = (20 * S() - b) / 2; // 1.75 x 8s
    const int inset = (b - 10 * S()) / 2;           // a mark of 1.25 x 8s
    LRectangle mark{m + inset, m + inset, m + b - inset, m + b - inset};
    auto markOf = [&](const DarkShot& shot) {
        std::vector<std::array<int, 4>> out;
        for (int y = mark.top; y < mark.bottom; ++y)
            for (int x = mark.left; x < mark.right; ++x)
                out.push_back(shot.At(x, y));
        return out;
    };
    MoveAway();
    box->state = 0;
    DarkShot off = PaintDark(box);
    EXPECT_EQ(off.At(m + 1, m + 1), (std::array<int, 4>{48, 48, 48, 255}));
    EXPECT_EQ(off.At(m - 2, m + 1)[3], 0) << "left of the box";
    MoveTo(box, {10, 10});
    EXPECT_EQ(PaintDark(box).At(m + 1, m + 1), (std::array<int, 4>{64, 64, 64, 255})) << "hovered";
    MoveAway();
    box->state = 1;
    DarkShot on = PaintDark(box);
    EXPECT_EQ(on.At(m + 1, m + 1), (std::array<int, 4>{32, 32, 32, 255})) << "checked";
    EXPECT_EQ(markOf(on), MarkReference(20 * S(), mark, 32, 647));
    box->state = -1;
    DarkShot mixed = PaintDark(box);
    EXPECT_EQ(markOf(mixed), MarkReference(20 * S(), mark, 48, 648));
    // Guards the comparison above: the mixed mark must differ from the check mark on the same
    // fill.
    EXPECT_NE(markOf(mixed), MarkReference(20 * S(), mark, 48, 647));
    // Disabled: the veil over the box only.
    box->state = 0;
    box->setEnabled(false);
    DarkShot veiled = PaintDark(box);
    auto v = veiled.At(m + 1, m + 1);
    // The veil is 75 grey at alpha 150 over the 48 fill, which leaves 105 of 255 for the fill:
    // (5040 + 11250) / 255 is 63 in integers.
    EXPECT_NEAR(v[0], (48 * 105 + 75 * 150) / 255, 2);
}

TEST_P(DarkButtons, RadioCircleSitsByTheCharacterHeightRule)
{
    LButton::CreateRadioButton(win.get(), 50, "", 0, 0, 100, 20);
    auto* radio = Placed<LCocoaButtonImpl>(50, {20, 20, 100, 20});
    ASSERT_NE(radio, nullptr);
    const int d = 12 * S();                                  // 1.5 x 8s
    // At scale 1, 1.23 x 17 rounds to 21, so x = (21 - 12) / 2 = 4 and y = 4. At scale 2 the
    // values are 42, x = 9 and y = 8.
    const int x = (int(1.23 * 17 * S() + 0.5) - d) / 2, y = (20 * S() - d) / 2; // 17s character height
    MoveAway();
    DarkShot off = PaintDark(radio);
    EXPECT_EQ(off.At(x + d / 2, y + d / 2), (std::array<int, 4>{48, 48, 48, 255}));
    EXPECT_EQ(off.At(x - 2, y + d / 2)[3], 0);
    EXPECT_EQ(off.At(x + d + 1, y + d / 2)[3], 0);
    EXPECT_EQ(off.At(x + d / 2, y - 2)[3], 0);
    // Only some coverage is asked for, as the curve may fill this edge pixel partly.
    EXPECT_GT(off.At(x, y + d / 2)[3], 0) << "the outline's left edge";
    MoveTo(radio, {5, 10});
    EXPECT_EQ(PaintDark(radio).At(x + 2, y + d / 2), (std::array<int, 4>{64, 64, 64, 255}));
}

TEST_P(DarkButtons, DisclosureChevronsPointRightOrDown)
{
    LButton::CreateCheckBox(win.get(), 60, "", 0, 0, 13, 13);
    auto* tri = Placed<LCocoaButtonImpl>(60, {20, 20, 13, 13});
    ASSERT_NE(tri, nullptr);
    tri->setTypeDisclosureTriangle();
    // Turning dark off frees the state record and turning it on makes a new one, so the record in
    // use here is made after the type was changed.
    EnableDarkTheme(tri, false);
    EnableDarkTheme(tri, true);
    const double k = S(), d = 3.5 * k;
    // Coverage-weighted white: two segments d x sqrt 2 long and 1.5k wide.
    struct Case
    {
        // At scale 1 the right-pointing chevron spans x 6 to 9.5 and y 5 to 12, with its centroid
        // at (7.75, 8.5); the one pointing down has it at (6.5, 8.75). The x values lie further
        // apart than the tolerance of 0.4, so a wrong direction fails.
        int state;
        double cx, cy; // the centroid of the two segments
    } cases[] = {
        {0, 6 * k + d / 2, 5 * k + d},
        {1, 3 * k + d, 7 * k + d / 2},
    };
    MoveAway();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        tri->state = c.state;
        DarkShot shot = PaintDark(tri);
        double sum = 0, sx = 0, sy = 0;
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x) {
                auto p = shot.At(x, y);
                double wgt = p[3] / 255.0;
                // Partly covered pixels must still read as full white, with the coverage in alpha
                // alone; the weights below rely on that.
                EXPECT_TRUE(p[3] == 0 || (p[0] == 255 && p[1] == 255 && p[2] == 255));
                sum += wgt;
                // Half a pixel is added to measure from pixel centres.
                sx += wgt * (x + 0.5);
                sy += wgt * (y + 0.5);
            }
        double area = 2 * d * std::sqrt(2.0) * 1.5 * k;
        EXPECT_NEAR(sum, area, area * 0.2);
        EXPECT_NEAR(sx / sum, c.cx, 0.4 * k);
        EXPECT_NEAR(sy / sum, c.cy, 0.4 * k);
    }
    // Hovered: the whole control on 125 grey.
    MoveTo(tri, {1, 1});
    // The corner lies outside the chevron, so an opaque 125 there shows that the background fills
    // the control.
    EXPECT_EQ(PaintDark(tri).At(0, 0), (std::array<int, 4>{125, 125, 125, 255}));
}

INSTANTIATE_TEST_SUITE_P(Scales, DarkButtons, testing::Values(1, 2));

class DarkRecords : public ToolkitUi
{
};

TEST_F(DarkRecords, RecordsGoWhenDarkIsTurnedOffOrTheControlIsDestroyed)
{
    // The live count may include records from elsewhere, so each check is relative to this
    // starting value.
    const int before = LDarkStateRecord::Live();
    {
        RecordingWindow win;
        win.Open();
        MarkDark(&win);
        LButton::CreatePushButtonAt(&win, 1, "OK", 10, 10, 80, 24);
        LButton::CreateCheckBox(&win, 2, "Box", 10, 40, 80, 20);
        LButton::CreateRadioButton(&win, 3, "Radio", 10, 70, 80, 20);
        EXPECT_EQ(LDarkStateRecord::Live(), before + 3);
        auto* push = LControl::Find(win.view.get(), 1);
        EnableDarkTheme(push, false);
        // The count falls as soon as dark is turned off, without any posted work being run.
        EXPECT_EQ(LDarkStateRecord::Live(), before + 2);
        // Nothing drawn and no hook acting on a freed record.
        DarkShot shot = PaintDark(push);
        EXPECT_EQ(shot.At(5, 5)[3], 0);
        // A pointer event over the control while it has no record.
        platform::headless::Move(win.nsWindow.get(), platform::headless::ViewPoint(push, {5, 5}));
        EnableDarkTheme(push, true);
        EXPECT_EQ(LDarkStateRecord::Live(), before + 3);
        win.DestroyWindow();
    }
    // Work posted while the window was torn down can still hold controls, so the queue is emptied
    // before the final count.
    while (platform::RunLoop::PendingPosts() > 0)
        platform::RunLoop::Step(false);
    EXPECT_EQ(LDarkStateRecord::Live(), before);
}

TEST_F(DarkRecords, AControlWithoutAParentWindowDrawsNothing)
{
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        // The null parent window is the case under test; the loop repeats it for a cool button, a
        // check box and a radio button.
        auto b = platform::MakeRef<LCocoaButtonImpl>(platform::Rect{0, 0, 40, 20}, nullptr);
        if (kind == 0)
            b->setTypeCoolButton();
        else if (kind == 1)
            b->setTypeCheckBox();
        else
            b->setTypeRadioButton();
        b->setText("Title");
        EnableDarkTheme(b.get(), true); // outside any window: turned on
        ASSERT_TRUE(IsDarkThemeEnabled(b.get()));
        // With the dark theme on and a title set, the shot must still be fully transparent.
        DarkShot shot = PaintDark(b.get());
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
                ASSERT_EQ(shot.At(x, y)[3], 0);
    }
}

} // namespace
