// Button states beyond on and off, showing ranges of controls and the
// dialog button row with one extra button.

#include "platform/graphics/font.h"
#include "platform/graphics/text_layout.h"
#include "platform/ui/application.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_view.h"
#include "platform/ui/window.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/command_keys.h"
#include "toolkit/controls/control_support.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/frames/embedded_window.h"

#include <algorithm>
#include <cmath>

using namespace controls_detail;

// Finds controls by id on every call and reads, measures, shows or moves them; an id without a
// matching control is skipped or measures 0. Sizes are worked out in window pixels, from the
// window's character size or from points times the backing scale. The button row hands its
// rectangles to MoveControl, which adds the allowances of the native frames. For SetTriState the
// caller's 1 becomes the native -1 (mixed), 2 becomes 1 (on) and other values become 0 (off).
void LButton::SetTriState(platform::View* view, int32_t id, int state)
{
    if (auto* b = Find<LCocoaButtonImpl>(view, id))
        b->SetState(state == 1 ? -1 : state == 2 ? 1 : 0);
}

int LButton::GetCheckBoxIdealWidth(LWindow* window, int32_t id)
{
    auto* b = Find<LCocoaButtonImpl>(window, id);
    if (!b)
        return 0;
    // The three character widths leave room for the box and its gap: at 7 pixels a character, 21
    // pixels are added to the label.
    return LControl::MeasureLabelTextWidth(b->title.c_str()) +
           RoundAddHalfTruncate(3 * window->charWidthPixels);
}

void LWindow::ShowControls(LWindow* window, int32_t first, int32_t last, bool show)
{
    if (!window || !window->view)
        return;
    // The counter is 64 bits wide so that a range ending at the largest 32-bit id still ends; a
    // first id above the last shows nothing.
    for (int64_t id = first; id <= last; ++id)
        if (platform::View* v = LControl::Find(window->view.get(), int32_t(id)))
            LControl::ShowView(v, show);
}

// Help goes to the left end, OK and Cancel are stacked from the right, and the extra button is
// placed last at their left. An absent OK or Cancel takes no room, so the others move up to the
// right.
void LWindow::LayoutDialogButtonsWithExtra(LWindow* window, int32_t extraId, int x, int y, int width,
                                           int height)
{
    if (!window || !window->view)
        return;
    platform::View* root = window->view.get();
    const double cw = window->charWidthPixels, lh = window->charHeightPixels;
    const int bh = RoundAddHalfTruncate(1.23 * lh);
    const int margin = RoundAddHalfTruncate(2 * cw);
    // With a character height of 16, y 0 and height 400, the buttons are 20 high, the space below
    // them is 15 and the row starts at 365.
    const int top = y + height - bh - RoundAddHalfTruncate(0.94 * lh);
    // Every placement is offset by x (not Help alone), so the row stays
    // inside an area that does not start at the window's left edge.
    if (LControl::Find(root, kControlIdSeparator))
        MoveControl(window, kControlIdSeparator, x + margin, top - RoundAddHalfTruncate(lh),
                    width - 2 * margin, RoundAddHalfTruncate(lh));
    if (LControl::Find(root, kCmdHelp))
        MoveControl(window, kCmdHelp, x + margin, top, bh, bh);
    int right = x + width - margin;
    const int minWidth = int(96 * Scale(window));
    // The order of the ids is the order from the right edge. With right at 500, a width of 96 and
    // 7-pixel characters, OK starts at 400 and the next button's right edge is 391.
    for (int32_t id : {kCmdOK, kCmdCancel}) {
        if (!LControl::Find(root, id))
            continue;
        int w = std::max(LButton::GetIdealWidth(window, id), minWidth);
        MoveControl(window, id, right - 4 - w, top, w, bh);
        right = (right - 4 - w) - RoundAddHalfTruncate(1.25 * cw);
    }
    if (auto* extra = Find<LCocoaButtonImpl>(window, extraId)) {
        // A check box needs room for its box beside the text, so it has its own measure; the
        // minimum width of OK and Cancel does not apply here.
        int w = extra->isTypeCheckBox() ? LButton::GetCheckBoxIdealWidth(window, extraId)
                                        : LButton::GetIdealWidth(window, extraId);
        MoveControl(window, extraId, right - 4 - w, top, w, bh);
    }
}

// Asks for the pointer's position now instead of relying on enter and leave events. A disabled
// button, or one outside a native window, counts as not under the mouse.
bool LButton::IsMouseInside(LCoolButtonContainer* handler, int32_t id)
{
    if (!handler || !handler->window)
        return false;
    auto* b = Find<LCocoaButtonImpl>(handler->window, id);
    if (!b || !b->IsEnabled())
        return false;
    platform::Window* native = b->GetWindow();
    if (!native)
        return false;
    // The point goes from screen to window to button coordinates, because Bounds is in the
    // button's own.
    platform::Point inWindow = native->ConvertPointFromScreen(platform::Application::Shared().MouseLocation());
    return b->Bounds().Contains(b->ConvertPointFromWindow(inWindow));
}

void LButton::SetCustomDraw(LWindow* window, int32_t id, LCoolButtonContainer* container)
{
    if (auto* b = window ? Find<LCocoaButtonImpl>(window, id) : nullptr)
        b->handleCustomDrawWith(container);
}

namespace {

// The kinds that show text, and so have a font (ours is always the label font).
bool ShowsText(const platform::View* v)
{
    return dynamic_cast<const platform::TextLabel*>(v) || dynamic_cast<const platform::Button*>(v) ||
           dynamic_cast<const platform::TextField*>(v) || dynamic_cast<const platform::TextView*>(v) ||
           dynamic_cast<const platform::PopUpButton*>(v) || dynamic_cast<const platform::GroupBox*>(v);
}

} // namespace

int LControl::MeasureTextWidth(LWindow* window, int id, const char* text)
{
    if (!window || !window->view)
        return 0;
    // A positive id must name a control that shows text, or the width is 0; zero and negative ids
    // measure without a control.
    if (id > 0) {
        platform::View* control = FindContentView(window->view.get(), id);
        if (!control || !ShowsText(control))
            return 0;
    }
    platform::TextLayout layout;
    platform::TextStyle style;
    style.font = platform::Font::Label(platform::SystemFontSize());
    layout.SetStyle(style);
    // Clipping keeps the text from wrapping, so the width is that of the full line.
    layout.SetParagraphBreak(platform::LineBreak::Clip);
    layout.SetText(text ? text : "");
    // Rounded up after scaling so the text is not cut: 40.2 points at scale 2 give 81 pixels.
    return int(std::ceil(layout.Measure().width * Scale(window)));
}

void LWindow::MoveToScreenPoint(LWindow* window, int x, int y)
{
    if (!window)
        return;
    // An embedded pane has no native window of its own to move, so its outer view is placed
    // instead. Its size is read in points and given back in pixels, so just the position changes.
    if (auto* pane = dynamic_cast<LEmbeddedWindow*>(window); pane && !pane->isTopLevel) {
        platform::View* outer = pane->OuterView();
        if (outer) {
            double s = GetBackingScaleFactor(outer);
            platform::Rect f = outer->Frame();
            pane->SetRect(x, y, int(f.width * s + 0.5), int(f.height * s + 0.5));
        }
    }
    // A single pixel is converted to find the screen point of the corner; an empty result leaves
    // the window where it is.
    platform::Rect p = ConvertPixelsToScreenRect(LRectangle{x, y, x + 1, y + 1});
    // A pane shares its host's native window: that one stays.
    if (p.IsEmpty() || !window->isTopLevel || !window->nsWindow)
        return;
    // The native origin is the bottom left corner, so the height is taken off the top edge: a top
    // at 800 and a height of 300 give an origin of 500.
    platform::Rect f = window->nsWindow->Frame();
    // Screen points grow upwards: the corner's top is the pixel's top edge.
    window->nsWindow->SetFrameOrigin({p.x, p.y + p.height - f.height});
}
