// Fonts taken from controls: the control's face, weight and size at its
// backing pixels, and variants that keep, set or clear each style.

#include "platform/graphics/font.h"
#include "platform/ui/controls.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/hyper_link.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/system_font.h"
#include "toolkit/window/paint/paint_types.h"

#include <cmath>

namespace {

// Opens a real toolkit window holding a text label (id 1) and a hyperlink (id 2), so that fonts
// can be taken from live controls. Open is called by each test and not by SetUp, because the
// screen scale differs between cases.
class ControlFont : public ToolkitUi
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        ToolkitUi::SetUp();
    }
    void Open(double scale)
    {
        // The scale is set before the window opens, so that the controls come up at that backing
        // scale.
        platform::headless::SetScreens({1920, 1080}, scale);
        win.darkTheme = false;
        win.Open({100, 100, 400, 300});
        LTextStatic::CreateStyled(&win, 1, "Level", {});
        // The cast gives null when control 1 is not a text label, which is why a test asserts
        // label before using it.
        label = dynamic_cast<platform::TextLabel*>(LControl::Find(win.view.get(), 1));
        LHyperLink::CreateAt(&win, 2, "Web", "", 0, 10, 40, 80, 20);
        link = LControl::Find(win.view.get(), 2);
    }
    void TearDown() override
    {
        // A test may already have destroyed its own window, as the loop over scales does.
        if (win.IsAlive())
            win.DestroyWindow();
        ToolkitUi::TearDown();
    }
    RecordingWindow win;
    platform::TextLabel* label = nullptr;
    platform::View* link = nullptr;
};

// The size the font gets: whole backing pixels of the rounded pixel height.
double Expected(double points, double scale)
{
    // With a height scale of 1.2, for instance, 9.5 points at scale 2 are 11.4 pixels, rounded to
    // 11, doubled to 22 and divided back to 18.33 points.
    double h = GetFontHeightScale();
    return std::trunc(scale * std::trunc(points * h + 0.5)) / h;
}

TEST_F(ControlFont, FromControlTakesWeightAndSizeAtTheBackingScale)
{
    struct Case
    {
        double scale;
        bool bold;
        double points;
    } cases[] = {{1.0, true, 12.0}, {2.0, false, 0.0}, {2.0, true, 9.5}};
    for (const Case& c : cases) {
        Open(c.scale);
        ASSERT_TRUE(label);
        label->bold = c.bold;
        label->pointSize = c.points;
        LGuiFont font;
        LGuiFont::FromControl(label, &font);
        ASSERT_TRUE(font.font);
        // A label with a point size of 0 has no size of its own, so the system size is expected.
        double points = c.points > 0 ? c.points : platform::SystemFontSize();
        EXPECT_NEAR(font.font->PointSize(), Expected(points, c.scale), 1e-3) << c.scale;
        EXPECT_EQ(font.font->Bold(), c.bold);
        EXPECT_FALSE(font.underline);
        win.DestroyWindow();
    }
    // A null control leaves the target font as it was.
    LGuiFont untouched;
    LGuiFont::FromControl(nullptr, &untouched);
    EXPECT_FALSE(untouched.font);
}

TEST_F(ControlFont, VariantKeepsSetsOrClearsEachStyleAndScalesTheSize)
{
    Open(1.0);
    label->bold = true;
    label->pointSize = 12;
    // For each style, 0 keeps what the control has, 2 sets it, and the other values used here (1,
    // 5, -1) clear it. The link is underlined by itself, so 0 keeps its underline and 1 removes
    // it. With no control the system size is multiplied directly, without rounding to pixels.
    struct Case
    {
        platform::View* control;
        int bold, italic, underline, strike;
        float factor;
        bool expectBold, expectItalic, expectUnderline, expectStrike;
        double expectPoints;
    } cases[] = {
        {label, 0, 0, 0, 0, 1.0f, true, false, false, false, Expected(12, 1)},
        {label, 1, 2, 2, 2, 1.5f, false, true, true, true, Expected(12, 1) * 1.5},
        {label, 5, 0, -1, 0, 1.0f, false, false, false, false, Expected(12, 1)},
        {link, 0, 0, 0, 0, 1.0f, false, false, true, false, Expected(platform::SystemFontSize(), 1)},
        {link, 0, 0, 1, 0, 1.0f, false, false, false, false, Expected(platform::SystemFontSize(), 1)},
        {nullptr, 0, 0, 0, 0, 2.0f, false, false, false, false, platform::SystemFontSize() * 2},
        {nullptr, 2, 0, 2, 0, 1.0f, true, false, true, false, platform::SystemFontSize()},
    };
    int row = 0;
    for (const Case& c : cases) {
        LGuiFont font;
        LGuiFont::CreateVariant(&font, c.control, nullptr, c.bold, c.italic, c.underline, c.strike, c.factor);
        ASSERT_TRUE(font.font) << row;
        EXPECT_EQ(font.font->Bold(), c.expectBold) << row;
        EXPECT_EQ(font.font->Italic(), c.expectItalic) << row;
        EXPECT_EQ(font.underline, c.expectUnderline) << row;
        EXPECT_EQ(font.strikeThrough, c.expectStrike) << row;
        EXPECT_NEAR(font.font->PointSize(), c.expectPoints, 1e-3) << row;
        ++row;
    }
}

} // namespace
