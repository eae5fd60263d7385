// Placement of native controls in window pixels: the bezel allowances of
// MoveControl, the dialog and wizard button rows, and wrapped-text heights.

#include "platform/graphics/font.h"
#include "platform/graphics/text_layout.h"
#include "platform/ui/controls.h"
#include "platform/ui/tab_view.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/combo_box.h"
#include "toolkit/controls/command_keys.h"
#include "toolkit/controls/control_support.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/frames/scroll_view.h"

#include <algorithm>
#include <cmath>

using namespace controls_detail;

namespace {

// Turns wanted rectangles in window pixels into native frames and measures wrapped text.
// MoveControl finds the control by id, sorts it into a kind, applies that kind's allowance and
// passes the result to PlaceSubview. The dialog and wizard rows take their common sizes from
// RowMetrics, work from the right edge to the left and place each button through MoveControl, so
// they deal in visible rectangles and must not add allowances themselves. Nothing is remembered
// between calls, so a layout has to be run again after a resize or a change of title.
const int32_t kCmdFinish = FourCharCode("fin!");
const int32_t kCmdBack = FourCharCode("Back");

// The kinds whose native frames are larger than what they show.
enum class Kind
{
    ExactButton, // custom-drawn, radio or shadowless-square bezel
    CoolButton,
    CheckButton, // check button or check box
    OtherButton, // push, help, disclosure
    ComboBox,
    PullDown,
    VolumeSlider,
    TabView,
    GroupBox,
    ScrollBar,
    Other,
};

// Allowances in points (each turned into pixels on its own).
struct Allowance
{
    // x and y move the corner, w and h grow the size: -6 with 12 widens a control by 6 points on
    // both sides.
    int x, y, w, h;
};

// Indexed by the value of Kind, so the rows must keep the order of the enumerators; a new kind
// needs its row at the same place.
constexpr Allowance kAllowances[] = {
    {0, 0, 0, 0},     // ExactButton
    {-2, -2, 4, 4},   // CoolButton
    {-2, -1, 4, 3},   // CheckButton
    {-6, -1, 12, 3},  // OtherButton
    {0, 0, 3, 3},     // ComboBox
    {-3, 0, 6, 3},    // PullDown
    {0, 0, 0, 0},     // VolumeSlider: y in pixels below
    {-7, -6, 14, 16}, // TabView
    {0, 0, 6, 0},     // GroupBox: x in pixels below
    {0, 0, 0, 0},     // ScrollBar: centred below
    {0, 0, 0, 0},     // Other
};

// The first match wins, so within the buttons the exact ones are sorted out before the button type
// is looked at.
Kind KindOf(platform::View* v)
{
    if (auto* b = dynamic_cast<platform::Button*>(v)) {
        // Null for a platform button that is not of the toolkit's class; such a button is judged
        // by its type and bezel alone.
        auto* cocoa = dynamic_cast<LCocoaButtonImpl*>(b);
        // A picture button the toolkit paints itself fills its rectangle.
        const bool ownPicture =
            cocoa && cocoa->DrawsOverWidget() && (cocoa->isTypeCoolButton() || cocoa->isTypeCheckButton());
        if ((cocoa && cocoa->isCustomDraw()) || ownPicture || b->buttonType == 4 || b->bezel == 6)
            return Kind::ExactButton;
        if (b->buttonType == 7)
            return Kind::CoolButton;
        if (b->buttonType == 1 || b->buttonType == 3)
            return Kind::CheckButton;
        return Kind::OtherButton;
    }
    if (dynamic_cast<platform::ComboBox*>(v))
        return Kind::ComboBox;
    if (dynamic_cast<platform::PopUpButton*>(v))
        return Kind::PullDown;
    if (dynamic_cast<LCocoaVolumeSliderImpl*>(v))
        return Kind::VolumeSlider;
    if (dynamic_cast<platform::TabView*>(v))
        return Kind::TabView;
    if (dynamic_cast<platform::GroupBox*>(v))
        return Kind::GroupBox;
    if (dynamic_cast<platform::Scroller*>(v))
        return Kind::ScrollBar;
    return Kind::Other;
}

// The toolkit's button class is tried before the platform's, because a cast to the platform class
// succeeds for both. Kinds not listed here, such as scroll bars, count as light and get their
// allowance.
bool IsDark(platform::View* v)
{
    if (auto* b = dynamic_cast<LCocoaButtonImpl*>(v))
        return b->darkTheme;
    if (auto* b = dynamic_cast<platform::Button*>(v))
        return b->darkTheme;
    if (auto* p = dynamic_cast<LCocoaPullDownListImpl*>(v))
        return p->darkTheme;
    if (auto* c = dynamic_cast<LCocoaComboBoxImpl*>(v))
        return c->darkTheme;
    if (auto* t = dynamic_cast<platform::TabView*>(v))
        return t->darkTheme;
    if (auto* g = dynamic_cast<platform::GroupBox*>(v))
        return g->darkTheme;
    if (auto* s = dynamic_cast<platform::Slider*>(v))
        return s->darkTheme;
    return false;
}

// The window and its view must exist; the callers check both first.
bool Present(LWindow* window, int32_t id)
{
    return LControl::Find(window->view.get(), id) != nullptr;
}

// The bottom button rows: units, button height, row top and side margin.
struct Row
{
    double U, V, scale;
    int bh, rowY, m;
};

// With 20-pixel high and 8-pixel wide characters and h 300, the buttons are 25 high, the space
// below is 19, the row starts at 256 and the margin is 16. The view must exist, as its scale is
// read here.
Row RowMetrics(LWindow* window, int h)
{
    double U = window->charWidthPixels, V = window->charHeightPixels;
    int bh = RoundAddHalfTruncate(1.23 * V);
    return {U,
            V,
            GetBackingScaleFactor(window->view.get()),
            bh,
            h - bh - RoundAddHalfTruncate(0.94 * V),
            RoundAddHalfTruncate(2 * U)};
}

} // namespace

void LWindow::MoveControl(LWindow* window, int32_t id, int x, int y, int width, int height)
{
    if (!window || !window->view)
        return;
    platform::View* control = LControl::Find(window->view.get(), id);
    if (!control)
        return;
    // A toolkit scroll view places itself (and sizes its document).
    if (auto* scroll = dynamic_cast<LCustomCocoaScrollView*>(control); scroll && scroll->ScrollState()) {
        scroll->ScrollState()->SetRect(x, y, width, height);
        return;
    }
    // The native frames of several kinds are larger than their bezel: widen
    // them so that the visible part fills the rectangle. Dark controls draw
    // themselves and take it exactly.
    if (!IsDark(control)) {
        double scale = GetBackingScaleFactor(window->view.get());
        // Each allowance is cut toward zero on its own, so rounding errors do not add up across
        // fields: at scale 1.5, -1 gives -1 and 3 gives 4.
        auto px = [scale](double points) { return int(std::trunc(scale * points)); };
        Kind kind = KindOf(control);
        const Allowance& a = kAllowances[int(kind)];
        // A push button wanted at (10, 50) with size 100 by 25 gets, at scale 2, the frame (-2,
        // 48) with size 124 by 31.
        x += px(a.x);
        y += px(a.y);
        width += px(a.w);
        height += px(a.h);
        // These corrections depend on the window's character height or on rounding in pixels, so
        // the table of points cannot hold them. The group box moves left by half of what it gained
        // in width, which keeps it centred.
        if (kind == Kind::VolumeSlider)
            y += RoundAddHalfTruncate(0.5 * window->charHeightPixels);
        else if (kind == Kind::GroupBox)
            x -= px(6) / 2;
        else if (kind == Kind::ScrollBar) {
            // Centred across its length on the platform's bar width.
            int t = RoundAddHalfTruncate(scale * platform::ScrollView::kScrollerWidth);
            // The longer side tells the bar's direction; a square one counts as vertical.
            if (width > height) {
                if (height > t)
                    y -= (height - t) / 2;
            } else if (width > t)
                x -= (width - t) / 2;
        }
    }
    window->PlaceSubview(control, x, y, width, height);
    platform::ControlChanged(control);
}

// The row sits at the bottom of an area of w by h pixels that starts at the window's own origin.
// When OK is absent, Cancel takes its place at the right edge.
void LWindow::LayoutDialogButtons(LWindow* window, int w, int h)
{
    if (!window || !window->view)
        return;
    const auto [U, V, scale, bh, rowY, m] = RowMetrics(window, h);
    if (Present(window, kControlIdSeparator))
        MoveControl(window, kControlIdSeparator, m, rowY - RoundAddHalfTruncate(V), w - 2 * m,
                    RoundAddHalfTruncate(2 * scale));
    if (Present(window, kCmdHelp))
        MoveControl(window, kCmdHelp, m, rowY, bh, bh);
    int right = w - m;
    // Short titles such as OK still get a button 96 points wide, here in pixels.
    int minWidth = int(96 * scale);
    if (Present(window, kCmdOK)) {
        int bw = std::max(LButton::GetIdealWidth(window, kCmdOK), minWidth);
        // The 4 pixels keep the button off the edge. With right at 484, a width of 192 and 8-pixel
        // characters, OK starts at 288, the next right edge is 278 and Cancel starts at 82.
        right = right - 4 - bw;
        MoveControl(window, kCmdOK, right, rowY, bw, bh);
        right -= RoundAddHalfTruncate(1.25 * U);
    }
    if (Present(window, kCmdCancel)) {
        int bw = std::max(LButton::GetIdealWidth(window, kCmdCancel), minWidth);
        MoveControl(window, kCmdCancel, right - 4 - bw, rowY, bw, bh);
    }
}

// Unlike the dialog row, places are worked out for absent buttons too, so the others do not jump
// when a page hides Back or exchanges OK for Finish.
void LWindow::LayoutWizardButtons(LWindow* wizard, int w, int h)
{
    if (!wizard || !wizard->view)
        return;
    const auto [U, V, scale, bh, rowY, m] = RowMetrics(wizard, h);
    int right = w - m;
    if (Present(wizard, kCmdHelp))
        MoveControl(wizard, kCmdHelp, m, rowY, bh, bh);
    int minW = RoundAddHalfTruncate(8 * U);
    // OK and Finish share one slot, so it takes the wider of the two; with widths of their own,
    // Back and Cancel would shift between pages.
    int bw =
        std::max({LButton::GetIdealWidth(wizard, kCmdOK), LButton::GetIdealWidth(wizard, kCmdFinish), minW});
    int slot = right - bw;
    if (Present(wizard, kCmdOK))
        MoveControl(wizard, kCmdOK, slot, rowY, bw, bh);
    if (Present(wizard, kCmdFinish))
        MoveControl(wizard, kCmdFinish, slot, rowY, bw, bh);
    int gap = RoundAddHalfTruncate(1.25 * U);
    int backW = std::max(LButton::GetIdealWidth(wizard, kCmdBack), minW);
    // With right at 584, 8-pixel characters, slot and Back 64 wide and Cancel 96 wide, the slot
    // starts at 520, Back at 446 and Cancel at 340.
    int backX = slot - gap - backW;
    if (Present(wizard, kCmdBack))
        MoveControl(wizard, kCmdBack, backX, rowY, backW, bh);
    int cancelW = std::max(LButton::GetIdealWidth(wizard, kCmdCancel), int(96 * scale));
    if (Present(wizard, kCmdCancel))
        MoveControl(wizard, kCmdCancel, backX - gap - cancelW, rowY, cancelW, bh);
}

// The width and the result are in pixels, the font size in points. Missing or empty text and a
// size of zero or less give 0.
int LWindow::MeasureWrappedTextHeight(LWindow* window, double pointSize, const char* text, int width)
{
    if (!text || !*text || pointSize <= 0)
        return 0;
    // Without a window the scale is 1, so pixels and points are the same.
    double scale = window && window->view ? GetBackingScaleFactor(window->view.get()) : 1.0;
    platform::TextLayout layout;
    platform::TextStyle style;
    style.font = platform::Font::System(pointSize);
    layout.SetStyle(style);
    layout.SetParagraphBreak(platform::LineBreak::WordWrap);
    // The layout works in points; the lower limit of 1 keeps a zero or negative width from
    // reaching it.
    layout.SetContainer(std::max(1.0, width / scale), platform::TextLayout::kUnbounded);
    layout.SetText(text);
    // The layout supplies just the number of lines; the height follows from the font size and a
    // fixed spacing.
    int n = layout.LineCount();
    if (n <= 0)
        return 0;
    // Spacing goes above, between and below the lines. Two lines of 13 points have a spacing of 4,
    // so 2 * 13 + 3 * 4 = 38 points, or 76 pixels at scale 2.
    double s = std::floor(pointSize / 3);
    double height = n * pointSize + (n + 1) * s;
    return int(std::trunc(std::ceil(scale * height)));
}

int LWindow::MeasureTextHeight(LWindow* window, int32_t id, const char* text, int width)
{
    if (!window || !window->view)
        return 0;
    // A positive id must exist or the height is 0; zero and negative ids skip the check. The
    // control's own font is not read.
    if (id > 0 && !LControl::Find(window->view.get(), id))
        return 0;
    // Controls use the label font of the system size.
    return MeasureWrappedTextHeight(window, platform::SystemFontSize(), text, width);
}
