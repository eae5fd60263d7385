// The dark appearance of the one button class: push, cool, check and help
// buttons, check boxes, radio buttons and disclosure triangles.

#include "platform/graphics/canvas.h"
#include "platform/graphics/font.h"
#include "platform/graphics/image.h"
#include "platform/graphics/raster.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/button_label.h"
#include "toolkit/controls/dark/dark_records.h"
#include "toolkit/controls/dark/dark_theme.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/paint/gui_image.h"
#include "toolkit/window/paint/paint_context.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>

namespace {

// Paints the faces that the native button does not: the dark look of every kind, light picture
// buttons, the help button and faces drawn by a container. EnableDarkThemeForView binds a state
// record to the button under a key chosen by its kind; the mouse methods set hovered and pressed
// in that record and ask for a redraw, and the drawing functions read them back. Records are
// looked up through DarkRecordKey each time, so a button whose kind changes needs the dark theme
// turned on again. UpdateTrackingAreas must run after dark or custom drawing is switched, or enter
// and exit events do not arrive as the handlers expect.
const char kCheckBoxKey = 0;
// The addresses of these four objects are the record keys, so it does not matter that their values
// are equal.
const char kRadioKey = 0;
const char kDisclosureKey = 0;
const char kButtonKey = 0;

// Tracking options of the dark hover: entered and exited, moved, key
// window, visible rectangle.
constexpr uint32_t kDarkTracking = platform::kTrackEnterExit | platform::kTrackMoved | platform::kTrackActiveInKeyWindow |
                                   platform::kTrackInVisibleRect;
// A custom-drawn face redraws on entering and leaving.
constexpr uint32_t kCustomDrawTracking =
    platform::kTrackEnterExit | platform::kTrackActiveAlways | platform::kTrackInVisibleRect;

// The two ends of a vertical face; a pressed face uses the same greys the other way round, so it
// looks sunk.
struct Gradient
{
    LGuiColor top, bottom;
};

Gradient Greys(uint8_t top, uint8_t bottom)
{
    return {dark::Grey(top), dark::Grey(bottom)};
}

Gradient Blues(uint8_t r1, uint8_t g1, uint8_t b1, uint8_t r2, uint8_t g2, uint8_t b2)
{
    return {{LRGBColor::FromBytes(r1, g1, b1)}, {LRGBColor::FromBytes(r2, g2, b2)}};
}

// Button pictures by resource id, loaded once; null when missing.
const LGuiImage* ButtonImage(int id)
{
    // The map lives as long as the program and holds its pictures by pointer, so a returned
    // picture stays valid when others are added.
    static std::map<int, std::unique_ptr<LGuiImage>> images;
    auto it = images.find(id);
    if (it == images.end()) {
        auto image = std::make_unique<LGuiImage>();
        if (!image->LoadResource(std::to_string(id).c_str()))
            image.reset();
        // A failed load is stored as null too, so a missing picture is not looked for again at
        // each redraw.
        it = images.emplace(id, std::move(image)).first;
    }
    return it->second.get();
}

// The toolkit's image positions as the layout numbers them: 1 image only,
// 2 image left, 3 image right, 5 image above; 0 no image.
int LayoutPosition(int imagePosition)
{
    // Values 1 and 5 both put the image at the left. A value not listed gives 0, which
    // DrawCoolContent and ShowsOwnPicture take as no image.
    switch (imagePosition) {
    case 4:
        return 1;
    case 1:
    case 5:
        return 2;
    case 3:
        return 3;
    case 2:
        return 5;
    default:
        return 0;
    }
}

void DrawLabel(platform::Canvas& ctx, const LRectangle& r, const char* text, bool enabled, int horizontal,
               const LFontSpec& font)
{
    // The callers choose just the horizontal alignment; the other entries are the same for all
    // labels.
    const int format[4] = {horizontal, 1, 1, 0};
    DarkThemeDrawShadowedText(ctx, r, text, dark::Grey(enabled ? dark::kText : dark::kDisabledText), format, &font);
}

} // namespace

// The result is in points although the text is measured in pixels. A measured width of 60.3 pixels
// rounds up to 61, gains one spare pixel and gives 31 points at scale 2. A null button or an empty
// title gives 0.
double CoolButtonLabelWidth(const LCocoaButtonImpl* button)
{
    if (!button)
        return 0;
    char title[260];
    button->getText(title);
    if (!title[0])
        return 0;
    // As DrawLabel draws it, measured unbounded on one line.
    LPaintContext context;
    // This must be the font the drawing uses, or the width would not fit the label.
    context.font = MakeGuiFont(DarkControlFont(button));
    const float box[4] = {0, 0, 0, 0};
    float width = 0, height = 0;
    context.MeasureText(&width, &height, title, box, LDrawTextFormat{1, 1, 0, 0});
    return (std::ceil(width) + 1) / DarkBackingScale(button);
}

namespace {

void DrawPush(LCocoaButtonImpl* b, const LDarkStateRecord* rec, const LRectangle& r, platform::Canvas& ctx)
{
    bool enabled = DarkControlEnabled(b);
    Gradient g = Greys(92, 64);
    // A disabled button keeps the resting face even when its record still says pressed or hovered.
    if (enabled && rec->pressed)
        g = Greys(64, 92);
    else if (enabled && rec->hovered)
        g = Greys(100, 75);
    DarkThemeFillGradientRect(ctx, r, g.top, g.bottom);
    DarkThemeStrokeRect(ctx, r, dark::Grey(dark::kOutline), 0);
    char title[260];
    b->getText(title);
    DrawLabel(ctx, r, title, enabled, 1, DarkControlFont(b));
    // Drawn last so that it dims the face, the outline and the title together.
    if (!enabled)
        DarkThemeFillVeil(ctx, r);
}

// The picture and the title of a cool button, laid out by its image position.
void DrawCoolContent(LCocoaButtonImpl* b, const LRectangle& r, platform::Canvas& ctx, bool enabled)
{
    const double s = DarkBackingScale(b);
    const int W = r.right - r.left, H = r.bottom - r.top;
    char title[260];
    b->getText(title);
    const bool hasTitle = title[0] != 0;
    const int p = LayoutPosition(b->imagePosition);
    const double points = platform::SystemFontSize();
    const int textH = int(s * points + 0.5);
    int m = int(2 * s);
    // The side of the largest square left for the picture: the height, less a text line when the
    // title goes below, and no more than the width.
    int a = H - (hasTitle && p == 5 ? textH : 0);
    a = std::min(a, W);
    // Above 22 points the margin grows by a quarter of the excess. At scale 2 an untitled 60 by 60
    // button has 16 pixels to spare, so the margin is 16 / 4 + 4 + 2 = 10 and the picture gets 40.
    if (a - int(22 * s) >= 0)
        m = (a - int(22 * s)) / 4 + m + int(s);
    const int half = m / 2;

    LRectangle titleRect = r;
    // Without a picture the title keeps the full rectangle set above.
    const LGuiImage* image = b->imageId > 0 && p != 0 ? ButtonImage(b->imageId) : nullptr;
    if (image && !image->IsEmpty()) {
        // The largest representation (a later one only when strictly larger).
        const platform::Raster* best = nullptr;
        // Areas are compared in 64 bits because the product of two large sides could overflow an
        // int.
        for (const auto& rep : image->Image()->Representations())
            if (rep.raster && (!best || int64_t(rep.raster->Width()) * rep.raster->Height() >
                                            int64_t(best->Width()) * best->Height()))
                best = rep.raster.get();
        // The width and the height are divisors below, so neither may be zero.
        if (!best || best->Width() <= 0 || best->Height() <= 0)
            return;
        int ih = H - 2 * m;
        if (textH > 0 && (p == 5 || p == 4))
            ih -= half + textH;
        // The height is fitted first and the width follows from the picture's proportions.
        int iw = best->Width() * ih / best->Height();
        // Too wide, so the width decides instead. A 64 by 32 picture at height 40 would be 80
        // wide; in a 60-pixel button with margin 10 it becomes 40 by 20.
        if (iw + 2 * m > W) {
            iw = W - 2 * m;
            ih = best->Height() * iw / best->Width();
        }
        int ix = r.left, iy = r.top;
        // Besides placing the picture, the cases with a title beside or below it narrow the
        // title's rectangle so the two do not overlap.
        switch (p) {
        case 1:
        case 6:
            ix = r.left + (W - iw) / 2;
            iy = r.top + (H - ih) / 2;
            break;
        case 2:
            ix = r.left + m;
            iy = r.top + (H - ih) / 2;
            titleRect = {ix + m + iw, iy, r.right - m, r.bottom - (H - ih) / 2};
            break;
        case 3:
            ix = r.left + r.right - iw;
            iy = r.top + (H - ih) / 2;
            titleRect = {r.left + m, iy, ix - m, r.bottom - (H - ih) / 2};
            break;
        // Picture, half a margin and the text line are centred as one block. With height 80, text
        // 26, half margin 4 and a picture 34 high, the picture runs from 8 to 42 and the title
        // from 46 to 72.
        case 5:
            ix = r.left + (W - iw) / 2;
            iy = r.top + (H - textH - half - ih) / 2;
            titleRect = {r.left, iy + ih + half, r.right, iy + ih + half + textH};
            break;
        default:
            break;
        }
        DarkThemeDrawImage(ctx, image, {ix, iy, ix + iw, iy + ih});
    }
    if (hasTitle) {
        // Values other than 1 and 2 fall back to 0.
        int horizontal = b->alignment == 2 ? 2 : b->alignment == 1 ? 1 : 0;
        DrawLabel(ctx, titleRect, title, enabled, horizontal, DarkControlFont(b));
    }
}

void DrawCool(LCocoaButtonImpl* b, const LDarkStateRecord* rec, const LRectangle& r, platform::Canvas& ctx)
{
    if (!DarkRecordWindow(rec))
        return;
    bool enabled = DarkControlEnabled(b);
    // The default button is known by its Return key, and gets blue in place of grey.
    bool isDefault = b->keyEquivalent == "\r";
    // MouseDownDarkTheme records no press for check buttons, so their state comes from the widget:
    // held down, or on. One that is on therefore stays sunk.
    bool pressed = b->isTypeCheckButton() ? (b->isDown() || b->state == 1) : rec->pressed;
    Gradient g = isDefault ? Blues(87, 132, 223, 47, 92, 183) : Greys(92, 64);
    // Not tied to enabled, so a disabled check button that is on still shows as down, under the
    // veil.
    if (pressed)
        g = isDefault ? Blues(32, 79, 174, 72, 119, 214) : Greys(64, 92);
    else if (enabled && rec->hovered)
        g = isDefault ? Blues(106, 158, 255, 66, 118, 218) : Greys(100, 75);
    // A button with a border on hover shows just its picture and title at rest, with the window's
    // background behind them.
    if (!b->borderOnlyOnHover || pressed || (enabled && rec->hovered)) {
        DarkThemeFillGradientRect(ctx, r, g.top, g.bottom);
        DarkThemeStrokeRect(ctx, r, dark::Grey(dark::kOutline), 0);
    }
    DrawCoolContent(b, r, ctx, enabled);
    if (!enabled)
        DarkThemeFillVeil(ctx, r);
}

// A picture-only cool button of the light appearance, or one that stays down
// while on: the native widget shows titles only, so the toolkit draws the
// face, the frame and the picture.
bool ShowsOwnPicture(const LCocoaButtonImpl* b)
{
    // A title rules this out, because the native widget then has something to show.
    if (!(b->isTypeCoolButton() || b->isTypeCheckButton()) || b->imageId <= 0 || LayoutPosition(b->imagePosition) == 0 || !b->title.empty())
        return false;
    // When the picture cannot be loaded, the native widget stays in charge instead of an empty
    // face being drawn.
    const LGuiImage* image = ButtonImage(b->imageId);
    return image && !image->IsEmpty();
}

void DrawLightPicture(LCocoaButtonImpl* b, const LRectangle& r, platform::Canvas& ctx)
{
    const bool enabled = b->IsEnabled();
    const bool pressed = b->isDown() || b->state == 1;
    // Pressed is darker and runs from dark to light, at rest it runs from light to dark.
    DarkThemeFillGradientRect(ctx, r, dark::Grey(pressed ? 214 : 250), dark::Grey(pressed ? 230 : 232));
    DarkThemeStrokeRect(ctx, r, dark::Grey(170), 0);
    DrawCoolContent(b, r, ctx, enabled);
    if (!enabled) {
        // A half-transparent white fades the picture toward the light face.
        ctx.SetFillColour(platform::Colour{1, 1, 1, 0.55});
        ctx.FillRect({double(r.left), double(r.top), double(r.right - r.left), double(r.bottom - r.top)});
    }
}

// One look in every window, dark or light: the round face with the "?"
// picture (the native widget's label would not show on a 21-pixel square).
void DrawHelpFace(LCocoaButtonImpl* b, LWindow* window, bool hovered, bool pressed, const LRectangle& r,
                  platform::Canvas& ctx)
{
    // The window's character width sets the size of the circle, so without a window nothing can be
    // drawn.
    if (!window)
        return;
    bool enabled = DarkControlEnabled(b);
    const int W = r.right - r.left, H = r.bottom - r.top;
    const int d = DarkThemeSize(2.5, window->charWidthPixels);
    LRectangle c = r;
    // Each direction is centred on its own: 51 pixels with a diameter of 40 lose 5 on both sides
    // and leave 41. A side shorter than the diameter is used in full, which makes the circle an
    // ellipse.
    if (W > d) {
        c.left += (W - d) / 2;
        c.right -= (W - d) / 2;
    }
    if (H > d) {
        c.top += (H - d) / 2;
        c.bottom -= (H - d) / 2;
    }
    DarkThemeStrokeEllipse(ctx, c, dark::Grey(dark::kOutline));
    Gradient g = Greys(92, 64);
    if (enabled && pressed)
        g = Greys(64, 92);
    else if (enabled)
        g = Greys(hovered ? 100 : 92, hovered ? 75 : 64);
    // The clip keeps the gradient, the picture and the veil, which fill rectangles, inside the
    // round face. Restoring the state afterwards removes it for later drawing.
    ctx.SaveState();
    ctx.BeginPath();
    ctx.AddEllipse({double(c.left), double(c.top), double(c.right - c.left), double(c.bottom - c.top)});
    ctx.Clip();
    DarkThemeDrawVerticalGradient(ctx, c, g.top, g.bottom);
    DarkThemeDrawImage(ctx, DarkThemeImage(653), c);
    if (!enabled)
        DarkThemeFillVeil(ctx, c);
    ctx.RestoreState();
}

void DrawHelp(LCocoaButtonImpl* b, const LDarkStateRecord* rec, const LRectangle& r, platform::Canvas& ctx)
{
    DrawHelpFace(b, DarkRecordWindow(rec), rec->hovered, rec->pressed, r, ctx);
}

void DrawCheckBox(LCocoaButtonImpl* b, const LDarkStateRecord* rec, const LRectangle& r, platform::Canvas& ctx)
{
    LWindow* window = DarkRecordWindow(rec);
    if (!window)
        return;
    bool enabled = DarkControlEnabled(b);
    const float cw = window->charWidthPixels;
    const int H = r.bottom - r.top;
    const int box = DarkThemeSize(1.75, cw);
    // The same margin is used at the left and the top, so the box is centred in height and sits
    // equally far from the left edge. With a height of 40 and a box of 28 it runs from 6 to 34
    // both ways.
    const int m = (H - box) / 2;
    LRectangle bx{r.left + m, r.top + m, r.left + m + box, r.top + m + box};
    DarkThemeStrokeRect(ctx, bx, dark::Grey(0), 0);
    bool checked = b->state == 1;
    // The first test that holds decides: disabled hides both other states, and a checked box does
    // not brighten under the mouse.
    uint8_t fill = !enabled ? 48 : checked ? 32 : rec->hovered ? 64 : 48;
    DarkThemeFillRect(ctx, bx, dark::GreyAlpha(fill), 0);
    const int inset = (box - DarkThemeSize(1.25, cw)) / 2;
    LRectangle mark{bx.left + inset, bx.top + inset, bx.right - inset, bx.bottom - inset};
    // With a mixed state, 1 shows the check mark and another nonzero state, such as -1, the mixed
    // mark. Without it, a state other than 1 leaves the box empty.
    if (b->allowsMixedState) {
        if (b->state != 0)
            DarkThemeDrawImage(ctx, DarkThemeImage(b->state == 1 ? 647 : 648), mark);
    } else if (checked) {
        DarkThemeDrawImage(ctx, DarkThemeImage(647), mark);
    }
    char title[260];
    b->getText(title);
    if (title[0])
        DrawLabel(ctx, {bx.right + DarkThemeSize(0.75, cw), r.top, r.right, bx.bottom + m}, title, enabled, 0,
                  DarkControlFont(b));
    // The veil covers the box alone, because DrawLabel has already given the title its disabled
    // grey.
    if (!enabled)
        DarkThemeFillVeil(ctx, bx);
}

void DrawRadio(LCocoaButtonImpl* b, const LDarkStateRecord* rec, const LRectangle& r, platform::Canvas& ctx)
{
    LWindow* window = DarkRecordWindow(rec);
    if (!window)
        return;
    bool enabled = DarkControlEnabled(b);
    const int H = r.bottom - r.top;
    const int d = DarkThemeSize(1.5, window->charWidthPixels);
    // The circle is centred in a column as wide as a standard button is high, whatever the
    // control's own height, so radio buttons of different heights line up. At a character height
    // of 20 the column is 25, and a circle of 15 starts 5 pixels in.
    const int x = r.left + (int(1.23 * window->charHeightPixels + 0.5) - d) / 2;
    const int y = r.top + (H - d) / 2;
    LRectangle c{x, y, x + d, y + d};
    DarkThemeStrokeEllipse(ctx, c, dark::Grey(0));
    bool checked = b->state == 1;
    uint8_t fill = !enabled ? 48 : checked ? 32 : rec->hovered ? 64 : 48;
    // The canvas takes colour channels from 0 to 1, so the byte value is scaled.
    ctx.SetFillColour({fill * kChannelScale, fill * kChannelScale, fill * kChannelScale, 1});
    ctx.BeginPath();
    ctx.AddEllipse({double(c.left), double(c.top), double(d), double(d)});
    ctx.Fill();
    if (checked)
        DarkThemeDrawImage(ctx, DarkThemeImage(649), c);
    char title[260];
    b->getText(title);
    if (title[0])
        DrawLabel(ctx, {c.right + 5, r.top, r.right, r.bottom}, title, enabled, 0, DarkControlFont(b));
    // As with the check box, the title is already dimmed and the veil covers the circle alone.
    if (!enabled)
        DarkThemeFillVeil(ctx, c);
}

void DrawDisclosure(LCocoaButtonImpl* b, const LDarkStateRecord* rec, const LRectangle& r, platform::Canvas& ctx)
{
    if (rec->hovered)
        DarkThemeFillRect(ctx, r, dark::GreyAlpha(125), 0);
    // The lower limit keeps the arrow at its normal size when the scale is below 1.
    const double k = std::max(1.0, DarkBackingScale(b));
    const double d = 3.5 * k;
    const double x0 = r.left, y0 = r.top;
    // Saved so that the line width and the colour do not carry over into later drawing.
    ctx.SaveState();
    ctx.SetLineWidth(1.5 * k);
    ctx.SetStrokeColour({1, 1, 1, 1});
    ctx.BeginPath();
    // Any state other than 0 points down, 0 points right. At scale 2 the open arrow goes from (6,
    // 14) through (13, 21) to (20, 14), the closed one from (12, 10) through (19, 17) to (12, 24),
    // counted from the top left corner.
    if (b->state != 0) {
        ctx.MoveTo(x0 + 3 * k, y0 + 7 * k);
        ctx.LineTo(x0 + 3 * k + d, y0 + 7 * k + d);
        ctx.LineTo(x0 + 3 * k + 2 * d, y0 + 7 * k);
    } else {
        ctx.MoveTo(x0 + 6 * k, y0 + 5 * k);
        ctx.LineTo(x0 + 6 * k + d, y0 + 5 * k + d);
        ctx.LineTo(x0 + 6 * k, y0 + 5 * k + 2 * d);
    }
    ctx.Stroke();
    ctx.RestoreState();
}

} // namespace

// Push, cool, check and help buttons share the last key, so a change among these keeps the record,
// while a change to or from the other three kinds looks under a different key.
const void* LCocoaButtonImpl::DarkRecordKey() const
{
    if (isTypeCheckBox())
        return &kCheckBoxKey;
    if (isTypeRadioButton())
        return &kRadioKey;
    if (isTypeDisclosureTriangle())
        return &kDisclosureKey;
    return &kButtonKey;
}

void LCocoaButtonImpl::EnableDarkThemeForView(bool on)
{
    if (!on) {
        DeallocDarkTheme();
    } else {
        LDarkStateRecord* rec = BindDarkStateRecord(this, DarkRecordKey());
        // 2 selects the help face, 1 the cool face and 0 the push face. DrawRectDarkTheme sets it
        // again before drawing, so a changed button type is picked up.
        rec->drawingKind = isTypeHelpButton() ? 2 : (isTypeCoolButton() || isTypeCheckButton()) ? 1 : 0;
        // The marks load once, with the first box or radio turned on.
        if (isTypeCheckBox()) {
            DarkThemeImage(647);
            DarkThemeImage(648);
        } else if (isTypeRadioButton()) {
            DarkThemeImage(649);
        }
    }
    // Comes after the record is bound or removed, because it asks whether the dark theme is
    // enabled.
    UpdateTrackingAreas();
    SetNeedsDisplay();
}

void LCocoaButtonImpl::DeallocDarkTheme()
{
    // Every kind's key: the kind may have changed since the record was made.
    for (const void* key : {&kCheckBoxKey, &kRadioKey, &kDisclosureKey, &kButtonKey})
        UnbindDarkStateRecord(this, key);
}

void LCocoaButtonImpl::MouseEnteredDarkTheme()
{
    // Without a record under the current key there is nothing to mark and no redraw is asked for.
    if (LDarkStateRecord* rec = DarkStateRecord(this, DarkRecordKey())) {
        rec->hovered = true;
        SetNeedsDisplay();
    }
}

void LCocoaButtonImpl::MouseExitedDarkTheme()
{
    if (LDarkStateRecord* rec = DarkStateRecord(this, DarkRecordKey())) {
        rec->hovered = false;
        SetNeedsDisplay();
    }
}

void LCocoaButtonImpl::MouseDownDarkTheme()
{
    // Check buttons are left out on purpose of this flag: DrawCool reads their press from the
    // widget itself.
    if (!isTypeCoolButton() && !isTypePushButton())
        return;
    if (LDarkStateRecord* rec = DarkStateRecord(this, DarkRecordKey())) {
        rec->pressed = true;
        SetNeedsDisplay();
    }
}

void LCocoaButtonImpl::MouseUpDarkTheme()
{
    // Check buttons are let through here, so a press recorded while the button was of another type
    // is still cleared.
    if (!isTypeCoolButton() && !isTypePushButton() && !isTypeCheckButton())
        return;
    if (LDarkStateRecord* rec = DarkStateRecord(this, DarkRecordKey())) {
        rec->pressed = false;
        SetNeedsDisplay();
    }
}

void LCocoaButtonImpl::MouseEntered(const platform::Event& e)
{
    // Both tracking areas report to this method and are told apart by their options, so an event
    // from the custom-draw area does not change the dark hover.
    if (IsDarkThemeEnabled(this) && e.trackingArea && e.trackingArea->Options() == kDarkTracking)
        MouseEnteredDarkTheme();
    // The container may paint differently under the mouse, so its face is redrawn even without a
    // dark record.
    if (bCustomDraw)
        SetNeedsDisplay();
    platform::Button::MouseEntered(e);
}

void LCocoaButtonImpl::MouseExited(const platform::Event& e)
{
    // Must make the same test as MouseEntered, or a hover that was set would not be cleared.
    if (IsDarkThemeEnabled(this) && e.trackingArea && e.trackingArea->Options() == kDarkTracking)
        MouseExitedDarkTheme();
    if (bCustomDraw)
        SetNeedsDisplay();
    platform::Button::MouseExited(e);
}

void LCocoaButtonImpl::UpdateTrackingAreas()
{
    auto areas = TrackingAreas(); // a copy: removing changes the list
    // Just the areas with these two sets of options are removed, so tracking added by others
    // stays. Adding without removing first would pile up areas and report each entry several
    // times.
    for (auto& area : areas)
        if (area->Options() == kDarkTracking || area->Options() == kCustomDrawTracking)
            RemoveTrackingArea(area.get());
    if (IsDarkThemeEnabled(this))
        AddTrackingArea(platform::MakeRef<platform::TrackingArea>(Bounds(), kDarkTracking, this).get());
    // A button can be dark and custom-drawn at once and then has both areas.
    if (bCustomDraw)
        AddTrackingArea(platform::MakeRef<platform::TrackingArea>(Bounds(), kCustomDrawTracking, this).get());
}

// Must agree with the branches of DrawRect. KindOf in the layout asks it as well: a cool or check
// button that answers true is placed exactly, without the allowance for a native bezel.
bool LCocoaButtonImpl::DrawsOverWidget() const
{
    return IsDarkThemeEnabled(this) || ShowsOwnPicture(this) || (isTypeHelpButton() && title.empty()) ||
           (bCustomDraw && pCoolButtonContainer);
}

// The dirty rectangle is ignored and the whole face painted. A container comes first, then the
// dark theme, then the light picture and last the help face; when none applies nothing is drawn
// here.
void LCocoaButtonImpl::DrawRect(const platform::Rect&, platform::Canvas* ctx)
{
    if (!ctx)
        return;
    if (bCustomDraw && pCoolButtonContainer) {
        // The container paints the whole face in device pixels.
        const platform::Rect b = Bounds();
        const double s = GetBackingScaleFactor(this);
        // After this scaling one unit is one device pixel: at scale 2, a button 100 points wide is
        // 200 units wide.
        ctx->SaveState();
        if (s > 1.0)
            ctx->Scale(1 / s, 1 / s);
        {
            LPaintContext context;
            context.canvas = ctx;
            // The view's size is given in points along with the scale, while the area below is in
            // device pixels.
            context.view = {this, b.width, b.height, s, {}};
            context.area = {0, 0, b.width * std::max(s, 1.0), b.height * std::max(s, 1.0)};
            // Read after the scaling, so the transform that the container starts from already
            // counts in device pixels.
            context.baseTransform = ctx->GetCTM();
            // One container can serve several buttons; the tag tells it which one to paint.
            pCoolButtonContainer->PaintButton(context, Tag());
        }
        ctx->RestoreState();
        return;
    }
    if (IsDarkThemeEnabled(this))
        ::DrawRectDarkTheme(this, Bounds(), *ctx);
    else if (ShowsOwnPicture(this)) {
        // In device pixels, as the dark appearance draws.
        const double s = GetBackingScaleFactor(this);
        ctx->SaveState();
        if (s > 1.0)
            ctx->Scale(1 / s, 1 / s);
        DrawLightPicture(this, DarkThemeDeviceRect(Bounds(), s), *ctx);
        ctx->RestoreState();
    } else if (isTypeHelpButton() && title.empty()) {
        const double s = GetBackingScaleFactor(this);
        ctx->SaveState();
        if (s > 1.0)
            ctx->Scale(1 / s, 1 / s);
        // No dark record is in use here, so there is no hover and the press comes from the
        // button's own flag.
        DrawHelpFace(this, FindParentWindow(this), false, _down, DarkThemeDeviceRect(Bounds(), s), *ctx);
        ctx->RestoreState();
    }
}

void LCocoaButtonImpl::DrawRectDarkTheme(const LRectangle& r, platform::Canvas& ctx)
{
    // The record holds the hover and press that the painters read, so without one nothing is
    // drawn.
    LDarkStateRecord* rec = DarkStateRecord(this, DarkRecordKey());
    if (!rec)
        return;
    rec->drawingKind = isTypeHelpButton() ? 2 : (isTypeCoolButton() || isTypeCheckButton()) ? 1 : 0;
    // The three kinds with keys of their own are tested first; the others share a record and are
    // told apart by drawingKind, with the push face for what remains.
    if (isTypeCheckBox())
        DrawCheckBox(this, rec, r, ctx);
    else if (isTypeRadioButton())
        DrawRadio(this, rec, r, ctx);
    else if (isTypeDisclosureTriangle())
        DrawDisclosure(this, rec, r, ctx);
    else if (rec->drawingKind == 2)
        DrawHelp(this, rec, r, ctx);
    else if (rec->drawingKind == 1)
        DrawCool(this, rec, r, ctx);
    else
        DrawPush(this, rec, r, ctx);
}
