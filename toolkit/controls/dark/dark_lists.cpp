// The dark appearance of pull-down lists and combo boxes: a flat face with
// the current text and a gradient arrow box at the right.

#include "platform/graphics/canvas.h"
#include "platform/graphics/colour.h"
#include "platform/graphics/font.h"
#include "platform/ui/controls.h"
#include "toolkit/controls/combo_box.h"
#include "toolkit/controls/dark/dark_records.h"
#include "toolkit/controls/dark/dark_theme.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/window.h"

#include <algorithm>
#include <cmath>

namespace {

// The address of each key identifies the association, and its value is not read. Two separate
// objects therefore give the pull-down list and the combo box distinct keys although both hold 0.
const char kPullDownKey = 0;
const char kComboKey = 0;

// This exact option mask also serves as the mark of a dark area: ReplaceDarkTracking and
// IsDarkArea compare against it for equality. Changing the mask changes both tests together, and
// an area added elsewhere with the same options would count as dark.
constexpr uint32_t kDarkTracking = platform::kTrackEnterExit | platform::kTrackMoved | platform::kTrackActiveInKeyWindow |
                                   platform::kTrackInVisibleRect;

// Dark areas are removed before one is added, so repeated calls leave a single area sized to the
// current bounds. With the theme off only the removal happens, which is how switching off clears
// the tracking.
void ReplaceDarkTracking(platform::View* v)
{
    auto areas = v->TrackingAreas(); // a copy: removing changes the list
    for (auto& area : areas)
        if (area->Options() == kDarkTracking)
            v->RemoveTrackingArea(area.get());
    if (IsDarkThemeEnabled(v))
        v->AddTrackingArea(platform::MakeRef<platform::TrackingArea>(v->Bounds(), kDarkTracking, v).get());
}

bool IsDarkArea(const platform::Event& e)
{
    return e.trackingArea && e.trackingArea->Options() == kDarkTracking;
}

// The member pointer lets one function serve both hovered and pressed. Without a bound record it
// does nothing, so callers need not test the theme first. A redraw is requested even if the flag
// already had the value.
void SetFlag(platform::View* v, const void* key, bool LDarkStateRecord::*flag, bool value)
{
    if (LDarkStateRecord* rec = DarkStateRecord(v, key)) {
        rec->*flag = value;
        v->SetNeedsDisplay();
    }
}

// The arrow box: its gradient by hover and press (press wins), its outline
// and the arrow image a x a pixels at its centre.
void DrawArrowBox(platform::Canvas& ctx, const LRectangle& box, const LDarkStateRecord* rec, int a)
{
    // At rest the gradient runs from 92 down to 64. A press swaps the two ends so the box looks
    // sunken, and a hover lightens both to 100 and 75. The record is read without a null test, so
    // callers must have one in hand.
    uint8_t top = 92, bottom = 64;
    if (rec->pressed) {
        top = 64;
        bottom = 92;
    } else if (rec->hovered) {
        top = 100;
        bottom = 75;
    }
    DarkThemeFillGradientRect(ctx, box, dark::Grey(top), dark::Grey(bottom));
    DarkThemeStrokeRect(ctx, box, dark::Grey(dark::kOutline), 0);
    // Integer halves of the spare space centre the image. A box 20 wide and 25 high with a = 8
    // puts it 6 pixels from the left and 8 from the top, the odd pixel falling below.
    int x = box.left + (box.right - box.left - a) / 2, y = box.top + (box.bottom - box.top - a) / 2;
    DarkThemeDrawImage(ctx, DarkThemeImage(651), {x, y, x + a, y + a});
}

} // namespace

// Pull-down list.

void LCocoaPullDownListImpl::EnableDarkThemeForView(bool on)
{
    platform::SetAppearance(this, DarkThemeAppearance(on));
    if (on) {
        // Binding makes a fresh record with hovered and pressed false, so no state from an earlier
        // dark period survives.
        BindDarkStateRecord(this, &kPullDownKey);
        DarkThemeImage(652);
        DarkThemeImage(651);
    } else {
        UnbindDarkStateRecord(this, &kPullDownKey);
    }
    // The areas go by what IsDarkThemeEnabled answers at this moment, not by the argument, so that
    // answer must already be the new one when this runs.
    UpdateTrackingAreasDarkTheme();
    SetNeedsDisplay();
}

void LCocoaPullDownListImpl::DeallocDarkTheme()
{
    // Unbinding tests for an association first, so this is harmless after the theme was switched
    // off or when it was never on.
    UnbindDarkStateRecord(this, &kPullDownKey);
}

void LCocoaPullDownListImpl::UpdateTrackingAreasDarkTheme()
{
    ReplaceDarkTracking(this);
}

void LCocoaPullDownListImpl::UpdateTrackingAreas()
{
    UpdateTrackingAreasDarkTheme();
}

void LCocoaPullDownListImpl::MouseEnteredDarkTheme()
{
    SetFlag(this, &kPullDownKey, &LDarkStateRecord::hovered, true);
}

void LCocoaPullDownListImpl::MouseExitedDarkTheme()
{
    SetFlag(this, &kPullDownKey, &LDarkStateRecord::hovered, false);
}

void LCocoaPullDownListImpl::MouseDownDarkTheme()
{
    SetFlag(this, &kPullDownKey, &LDarkStateRecord::pressed, true);
}

void LCocoaPullDownListImpl::MouseUpDarkTheme()
{
    SetFlag(this, &kPullDownKey, &LDarkStateRecord::pressed, false);
}

void LCocoaPullDownListImpl::MouseUp(const platform::Event& e)
{
    if (IsDarkThemeEnabled(this))
        MouseUpDarkTheme();
    // The base class gets the event whether or not the theme is on, so the button's own behaviour
    // does not depend on the dark state.
    platform::PopUpButton::MouseUp(e);
}

void LCocoaPullDownListImpl::MouseEntered(const platform::Event& e)
{
    // The area test keeps enter events of other tracking areas on the same view from setting the
    // hover flag. Those events still reach the base class.
    if (IsDarkThemeEnabled(this) && IsDarkArea(e))
        MouseEnteredDarkTheme();
    platform::PopUpButton::MouseEntered(e);
}

void LCocoaPullDownListImpl::MouseExited(const platform::Event& e)
{
    if (IsDarkThemeEnabled(this) && IsDarkArea(e))
        MouseExitedDarkTheme();
    platform::PopUpButton::MouseExited(e);
}

// The arrow box stays pressed for as long as the list is open. No theme test is needed because
// SetFlag ignores a control without a record.
void LCocoaPullDownListImpl::ListShown(bool shown)
{
    if (shown)
        MouseDownDarkTheme();
    else
        MouseUpDarkTheme();
}

bool LCocoaPullDownListImpl::DrawsOverWidget() const
{
    return IsDarkThemeEnabled(this);
}

void LCocoaPullDownListImpl::DrawRect(const platform::Rect&, platform::Canvas* ctx)
{
    // The dirty rectangle is ignored and the full bounds are painted. The leading :: is needed
    // because the member of the same name would otherwise hide the free function.
    if (ctx && IsDarkThemeEnabled(this))
        ::DrawRectDarkTheme(this, Bounds(), *ctx);
}

void LCocoaPullDownListImpl::DrawRectDarkTheme(const LRectangle& r, platform::Canvas& ctx)
{
    LDarkStateRecord* rec = DarkStateRecord(this, &kPullDownKey);
    // DarkRecordWindow returns null for a null record, so this one test also guards each later use
    // of rec.
    LWindow* window = DarkRecordWindow(rec);
    if (!window)
        return;
    const bool enabled = DarkControlEnabled(this);
    const float cw = window->charWidthPixels;
    // Disabled wins over hover: 75 when disabled, 64 when enabled and hovered, otherwise 48.
    uint8_t face = !enabled ? 75 : rec->hovered ? 64 : 48;
    DarkThemeFillRect(ctx, r, dark::GreyAlpha(face), 0);
    DarkThemeStrokeRect(ctx, r, dark::Grey(dark::kOutline), 0);
    char text[260];
    LPullDownList::GetSelectedText(window, Tag(), text);
    const int format[4] = {0, 1, 1, 0};
    LFontSpec font = DarkControlFont(this);
    // The text starts one character width in, rounded to a whole pixel (7.4 gives 7, 7.5 gives 8).
    // Its rectangle runs to the right edge, so the arrow box has to be drawn afterwards to cover a
    // long text.
    DarkThemeDrawShadowedText(ctx, {r.left + int(cw + 0.5f), r.top, r.right, r.bottom}, text,
                              dark::Grey(enabled ? dark::kText : dark::kDisabledText), format, &font);
    LRectangle box{r.right - DarkThemeSize(2.5, cw), r.top, r.right, r.bottom};
    DrawArrowBox(ctx, box, rec, int(cw + 0.5f));
    // The veil comes last so that it lies over the text and the arrow box as well as the face.
    if (!enabled)
        DarkThemeFillVeil(ctx, r);
}

// Combo box.

void LCocoaComboBoxImpl::EnableDarkThemeForView(bool on)
{
    platform::SetAppearance(this, DarkThemeAppearance(on));
    // Switching off only clears this flag; the colour numbers keep their dark values. The flag and
    // colours are in place before ControlChanged is called at the end.
    hasColours = on;
    if (on) {
        std::fill(textColour, textColour + 3, 1.0);
        std::fill(backgroundColour, backgroundColour + 3, dark::kFieldBackground * kChannelScale);
        BindDarkStateRecord(this, &kComboKey);
        DarkThemeImage(652);
        DarkThemeImage(651);
    } else {
        UnbindDarkStateRecord(this, &kComboKey);
    }
    UpdateTrackingAreas();
    SetNeedsDisplay();
    platform::ControlChanged(this);
}

void LCocoaComboBoxImpl::DeallocDarkTheme()
{
    UnbindDarkStateRecord(this, &kComboKey);
}

void LCocoaComboBoxImpl::UpdateTrackingAreas()
{
    ReplaceDarkTracking(this);
}

void LCocoaComboBoxImpl::MouseEnteredDarkTheme()
{
    SetFlag(this, &kComboKey, &LDarkStateRecord::hovered, true);
}

void LCocoaComboBoxImpl::MouseExitedDarkTheme()
{
    SetFlag(this, &kComboKey, &LDarkStateRecord::hovered, false);
}

void LCocoaComboBoxImpl::MouseDownDarkTheme(const platform::Event& e)
{
    // The event location is in window coordinates and must be converted before it is compared with
    // the width. The last 20 points count as the arrow box, matching the drawing: in a control 120
    // wide, x = 100 presses it and x = 99 does not.
    platform::Point p = ConvertPointFromWindow(e.location);
    if (p.x >= Frame().width - 20)
        SetFlag(this, &kComboKey, &LDarkStateRecord::pressed, true);
}

void LCocoaComboBoxImpl::MouseUpDarkTheme()
{
    // The flag is cleared wherever the button is released, so a press that began on the arrow box
    // also ends when the pointer has left it.
    SetFlag(this, &kComboKey, &LDarkStateRecord::pressed, false);
}

void LCocoaComboBoxImpl::ListShownDarkTheme(bool shown)
{
    SetFlag(this, &kComboKey, &LDarkStateRecord::pressed, shown);
}

void LCocoaComboBoxImpl::MouseDown(const platform::Event& e)
{
    // The press is recorded before the base class handles the event, so the flag is already set
    // during that handling.
    if (IsDarkThemeEnabled(this))
        MouseDownDarkTheme(e);
    platform::ComboBox::MouseDown(e);
}

void LCocoaComboBoxImpl::MouseUp(const platform::Event& e)
{
    if (IsDarkThemeEnabled(this))
        MouseUpDarkTheme();
    platform::ComboBox::MouseUp(e);
}

void LCocoaComboBoxImpl::MouseEntered(const platform::Event& e)
{
    if (IsDarkThemeEnabled(this) && IsDarkArea(e))
        MouseEnteredDarkTheme();
    platform::ComboBox::MouseEntered(e);
}

void LCocoaComboBoxImpl::MouseExited(const platform::Event& e)
{
    if (IsDarkThemeEnabled(this) && IsDarkArea(e))
        MouseExitedDarkTheme();
    platform::ComboBox::MouseExited(e);
}

bool LCocoaComboBoxImpl::DrawsOverWidget() const
{
    return IsDarkThemeEnabled(this);
}

bool LCocoaComboBoxImpl::ShowsWidgetEditor() const
{
    // This is the counterpart of the drawing code, which leaves the text out during editing so
    // that it is not shown twice.
    return IsEditing();
}

void LCocoaComboBoxImpl::DrawRect(const platform::Rect&, platform::Canvas* ctx)
{
    if (ctx && IsDarkThemeEnabled(this))
        ::DrawRectDarkTheme(this, Bounds(), *ctx);
}

void LCocoaComboBoxImpl::DrawRectDarkTheme(const LRectangle& r, platform::Canvas& ctx)
{
    const double s = DarkBackingScale(this);
    // Without a record the face, text and arrow are skipped, but the focus ring below is still
    // drawn during editing.
    if (LDarkStateRecord* rec = DarkStateRecord(this, &kComboKey)) {
        const bool enabled = DarkControlEnabled(this);
        DarkThemeFillRect(ctx, r, dark::GreyAlpha(enabled ? 48 : 75), 0);
        DarkThemeStrokeRect(ctx, r, dark::Grey(dark::kOutline), 0);
        // Point offsets are multiplied by a whole factor of at least 1: a scale of 2 gives 2, 1.5
        // is cut to 1, and 0.5 is raised to 1.
        const int k = std::max(1, int(s));
        // The editor shows the text while it edits.
        std::string text = StringValue();
        if (!IsEditing() && !text.empty()) {
            // The text cell: inset 2 points left and 3 points down, short of the arrow box.
            platform::Rect b = Bounds();
            // With bounds of 120 by 26 points at the origin and k = 2 the cell is 4, 6, 200, 52.
            // Its right edge meets the arrow box, which starts at 240 - 40 = 200.
            LRectangle cell{int(b.x + 2) * k, int(b.y + 3) * k, int(b.x + b.width - 20) * k,
                            int(b.y + b.height) * k};
            const int format[4] = {0, 0, 1, 0};
            LFontSpec font = DarkControlFont(this);
            DarkThemeDrawShadowedText(ctx, cell, text.c_str(),
                                      dark::Grey(enabled ? dark::kText : dark::kDisabledText), format, &font);
        }
        DrawArrowBox(ctx, {r.right - 20 * k, r.top, r.right, r.bottom}, rec, 8 * k);
        if (!enabled)
            DarkThemeFillVeil(ctx, r);
    }
    if (IsEditing()) {
        platform::Colour focus = platform::GetSystemColour(platform::SystemColour::KeyboardFocus);
        ctx.SaveState();
        // A stroke is centred on its path, so at scale 2 the ring is 10 pixels wide with 5 on each
        // side of the edge. Saving and restoring the state keeps the width and colour from leaking
        // into later drawing.
        ctx.SetLineWidth(5 * s);
        ctx.SetStrokeColour({focus.r, focus.g, focus.b, 0.6});
        ctx.StrokeRect({double(r.left), double(r.top), double(r.right - r.left), double(r.bottom - r.top)});
        ctx.RestoreState();
    }
}
