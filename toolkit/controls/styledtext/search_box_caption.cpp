// The search box as the caption tool bar draws it and hands it the mouse.

#include "toolkit/controls/styledtext/styled_text_editor.h"

#include "core/settings/settings_store.h"
#include "toolkit/controls/caption/caption_geometry.h"
#include "core/text/formatter.h"
#include "platform/ui/window.h"
#include "toolkit/controls/tooltip.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/paint/paint_context.h"
#include "toolkit/window/transfer/image_states.h"

#include <algorithm>
#include <cmath>

namespace {

// Widens an 8-bit colour level to 16 bits: 255 becomes 65535 and 77 becomes 19789, so full
// intensity stays full.
constexpr uint16_t C(int v)
{
    return uint16_t(v * 257);
}

// 16 pixels at scale 1, 24 at 1.5; the box's other measures derive from it.
int IconPixels(double s)
{
    return int(std::lround(16 * s));
}

void RedrawCaption(LAppSearchBar& bar)
{
    if (bar.toolbarView)
        bar.toolbarView->SetNeedsDisplay();
}

void HideBoxTip(LAppSearchBar& bar)
{
    HideCaptionTip(bar.toolTip);
}

// Under the box, 1.25 character widths in from its left edge.
void ShowBoxTip(LAppSearchBar& bar)
{
    LWindow* window = bar.window;
    if (!window || !window->nsWindow || !bar.toolbarView)
        return;
    double x = 0, y = 0;
    CaptionViewPixelToScreen(bar.toolbarView, window->nsWindow.get(), bar.scale,
                             bar.rect[0] + std::lround(1.25 * window->charWidthPixels), bar.rect[3], &x, &y);
    ShowCaptionTip(&bar.toolTip, window->nsWindow.get(), bar.HoverToolTip(), x, y);
}

} // namespace

LAppSearchBar::~LAppSearchBar()
{
    ReleaseCaptionTip(&toolTip);
}

LRectangle LAppSearchBar::BoxRect() const
{
    return {int(rect[0]), int(rect[1]), int(rect[2]), int(rect[3])};
}

// Uses the rectangle stored by the last PaintInCaption, so it is meaningful only after a paint.
// The right side reaches past the box by half the drawn icon's size, 6.5 pixels at scale 1.
bool LAppSearchBar::HitTest(int x, int y) const
{
    const double icon = IconPixels(scale);
    return x >= rect[0] && x < rect[2] + (icon - 3) / 2 && y >= rect[1] && y < rect[3];
}

std::string LAppSearchBar::HoverToolTip() const
{
    char text[300];
    FormatToBuffer(text, sizeof text, "Just start typing here to search for %s features.", productName);
    return text;
}

bool LAppSearchBar::PaintInCaption(LPaintContext& c, int width, int height, double s)
{
    // Stored even when the bar is disabled and nothing gets drawn, since hit testing and the tip's
    // position use it.
    scale = s;
    if (disabled)
        return false;
    // At scale 1 and width 1000: i is 16, f is 13, the box is 240 wide and runs from 728 to 968.
    const int i = IconPixels(s);
    const int f = i - 3;
    const int boxWidth = 15 * i;
    const int right = width - 2 * i;
    const int left = right - boxWidth;
    // The first line's height decides the box's: lay the text out once for
    // the width it will roughly have.
    layout.Layout(float(boxWidth - 1.2f * f - i), float(height));
    const int lineHeight = layout.rows.Count() ? int(std::ceil(layout.rows[0].height)) : 0;
    const int boxHeight = std::max(lineHeight, i);
    const int top = (height - boxHeight) / 2;
    rect[0] = float(left), rect[1] = float(top), rect[2] = float(right), rect[3] = float(top + boxHeight);

    if (editing)
        c.FillRectRGBA(C(255), C(255), C(255), 255, float(left), float(top), float(boxWidth), float(boxHeight));
    else
        c.FillRectRGBA(C(77), C(80), C(90), hovered ? 50 : 100, float(left), float(top), float(boxWidth),
                       float(boxHeight));
    // The half-pixel inset centres the border on the outermost pixels of the box instead of on
    // their edges.
    c.StrokeRectangle(C(64), C(64), C(64), left + 0.5f, top + 0.5f, boxWidth - 1.0f, boxHeight - 1.0f);

    const int p = (boxHeight - f) / 2;
    if (iconId > 0) {
        // Loaded at the first paint that needs it and kept for later ones.
        if (!icon) {
            icon = std::make_unique<LGuiImageStates>();
            icon->Load(iconId);
        }
        icon->image.DrawStretched(c, left + 2 * p, top + p, f, f, 1.0f);
    }
    const float textLeft = float(left + 2 * p) + 1.2f * f;
    editor.box[0] = textLeft;
    editor.box[1] = float(top);
    editor.box[2] = float(right);
    editor.box[3] = float(top + boxHeight);
    // The second layout uses the exact text box, which the first could only estimate because the
    // box's height depends on the text. In the example above the estimate is 208.4 wide and the
    // final box 222.4.
    layout.Layout(editor.box[2] - editor.box[0], editor.box[3] - editor.box[1]);
    PaintSearchBarText(c, *this, editing);
    return true;
}

void LAppSearchBar::OnMouseDown(int x, int y, bool shift)
{
    if (disabled || busy)
        return;
    // A press outside the box ends the search instead of starting one.
    if (!HitTest(x, y)) {
        EndSearch();
        return;
    }
    const bool wasActive = editing;
    // A new session starts empty; a click during editing keeps the text and only moves the caret.
    if (!wasActive) {
        editor.SelectAll();
        editor.Delete(false);
    }
    hovered = false;
    editing = true;
    selecting = true;
    HideBoxTip(*this);
    editor.SetResetTypingOnMove(true);
    // While the hint is showing, a click neither places the caret in it nor starts a drag
    // selection.
    if (!hintShown) {
        editor.ClickAt(float(x), float(y), shift);
        captured = true;
        if (!IsResultListShown() && window) {
            RefreshResults();
            if (window->view)
                BringToFront(window->view.get());
        }
    }
    char last[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Search", "LastSearch", "", last);
    // Offered only on the click that opens the session, and only if a last search is stored.
    if (!wasActive && !hintShown && last[0]) {
        hintShown = true;
        editor.SetTypingColour(LRGBColor::FromBytes(64, 64, 64));
        char hint[400];
        FormatToBuffer(hint, sizeof hint, " Press TAB to search for '%s'", last);
        editor.InsertText(hint);
        // If the search text makes the hint wrap onto a second row, a shorter one without that
        // text replaces it.
        if (layout.rows.Count() >= 2) {
            editor.SelectAll();
            editor.Delete(false);
            editor.InsertText(" Press TAB to repeat last search");
        }
        // The caret goes in front of the hint, not behind the text just inserted.
        editor.MoveTextStart(false);
    }
    RedrawCaption(*this);
}

void LAppSearchBar::OnMouseMove(int x, int y)
{
    if (disabled)
        return;
    if (!editing) {
        const bool over = HitTest(x, y);
        // Acts only on entering or leaving, so moves within the box neither repaint the bar nor
        // show the tip again.
        if (over == hovered)
            return;
        hovered = over;
        RedrawCaption(*this);
        if (over)
            ShowBoxTip(*this);
        else
            HideBoxTip(*this);
        return;
    }
    // A drag extends the selection from where the press put the caret, as a click with shift
    // would.
    if (selecting && captured)
        editor.ClickAt(float(x), float(y), true);
}

void LAppSearchBar::OnMouseUp(int x, int y)
{
    // Releasing outside the box leaves selecting set, but clearing captured is enough to stop
    // later moves from extending the selection.
    if (selecting && HitTest(x, y))
        selecting = false;
    captured = false;
}
