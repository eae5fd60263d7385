#pragma once

// The toolkit's own dark appearance of native controls: the per-view flag,
// the optional per-class hooks, the palette and the drawing primitives every
// dark control draws with. Dark drawing is in integer device pixels.

#include "platform/ui/view.h"
#include "toolkit/window/paint/paint_types.h"

#include <cstdint>

class LGuiImage;
class LGuiSolidBrush;
class LWindow;
namespace platform {
class Canvas;
}

// What a control class may do in the dark appearance; every hook does
// nothing unless the class overrides it.
class LDarkThemeHooks
{
public:
    virtual ~LDarkThemeHooks() = default;
    // Applies (or removes) the class's dark styling.
    virtual void EnableDarkThemeForView(bool /*on*/) {}
    // True when the class draws itself while dark.
    virtual bool DrawsDarkTheme() const { return false; }
    // Draws the control; the rectangle is in device pixels.
    virtual void DrawRectDarkTheme(const LRectangle& /*rect*/, platform::Canvas& /*ctx*/) {}
    virtual void DeallocDarkTheme() {}
    virtual void UpdateTrackingAreasDarkTheme() {}
    virtual void MouseEnteredDarkTheme() {}
    virtual void MouseExitedDarkTheme() {}
    virtual void MouseDownDarkTheme() {}
    virtual void MouseUpDarkTheme() {}
};

// Turns the view's flag on or off. On is stored only when the view is in no
// hierarchy or its window's content view has the dark background; the hook
// hears the stored value. Nothing when the flag already equals on.
void EnableDarkTheme(platform::View* view, bool on);
bool IsDarkThemeEnabled(const platform::View* view);
// Every subview in order, each before its own subviews.
void ApplyDarkThemeToSubviews(platform::View* view, bool on);
// Turns the control with the id on when the window is dark.
void EnableDarkThemeForControl(LWindow* window, int32_t id);
// Dark window only: a static text turned on, with opaque text and background.
void SetStaticTextDarkColours(LWindow* window, int32_t id, const LGuiColor& text,
                              const LGuiSolidBrush& background);

// The bounds in points become truncated device pixels; the context is scaled
// by 1 / backing scale above 1 around the class's drawing.
LRectangle DarkThemeDeviceRect(const platform::Rect& rect, double scale);
void DrawRectDarkTheme(platform::View* view, const platform::Rect& rect, platform::Canvas& ctx);

// The palette.
namespace dark {
inline constexpr uint8_t kBackground[3] = {55, 56, 64};
inline constexpr uint8_t kPanel[3] = {39, 39, 46};
inline constexpr uint8_t kFieldBackground = 48;
inline constexpr uint8_t kStaticTextBackground = 75;
inline constexpr uint8_t kText = 255;
inline constexpr uint8_t kDisabledText = 160;
inline constexpr uint8_t kGroupTitle = 205;
inline constexpr uint8_t kTextShadow = 48;
inline constexpr uint8_t kOutline = 32;
inline constexpr uint8_t kVeil = 75;
inline constexpr uint8_t kVeilAlpha = 150;
inline constexpr uint8_t kFrame = 100;
inline constexpr uint8_t kCorner = 48;
LGuiColor Grey(uint8_t level);
LGuiColorAlpha GreyAlpha(uint8_t level, uint8_t alpha = 255);
} // namespace dark

void GetDarkBackgroundColour(LGuiColor* out);
void GetDarkPanelColour(LGuiColor* out);

// A size of k character widths: (int)(k x cw + 0.5).
int DarkThemeSize(double k, float charWidth);

// Primitives; colours by their high bytes, radius in pixels.
void DarkThemeAddRoundedRectPath(platform::Canvas& ctx, const LRectangle& rect, float r);
void DarkThemeFillRect(platform::Canvas& ctx, const LRectangle& rect, const LGuiColorAlpha& colour, float r);
void DarkThemeStrokeRect(platform::Canvas& ctx, const LRectangle& rect, const LGuiColor& colour, float r);
void DarkThemeDrawVerticalGradient(platform::Canvas& ctx, const LRectangle& rect, const LGuiColor& top,
                                   const LGuiColor& bottom);
void DarkThemeFillGradientRect(platform::Canvas& ctx, const LRectangle& rect, const LGuiColor& top,
                               const LGuiColor& bottom);
void DarkThemeStrokeEllipse(platform::Canvas& ctx, const LRectangle& rect, const LGuiColor& colour);
void DarkThemeDrawLine(platform::Canvas& ctx, int x1, int y1, int x2, int y2, const LGuiColor& colour);
// The disabled veil over the rectangle, unrounded.
void DarkThemeFillVeil(platform::Canvas& ctx, const LRectangle& rect);

// The shared images of dark drawing by id (644 to 653), loaded from the
// resources once per process; null when the image is missing (not drawn).
const LGuiImage* DarkThemeImage(int id);
// Tests: empties the cache so the next use loads again (earlier pointers
// dangle; only for a test that changes the resource folder).
void ForgetDarkThemeImagesForTesting();

// UTF-8 text in the rectangle (pixels) in an opaque colour; a null font is
// the system font. Format: horizontal, vertical, wrap, line break.
void DarkThemeDrawText(platform::Canvas& ctx, const LRectangle& rect, const char* text, const LGuiColor& colour,
                       const int format[4], const LFontSpec* font);
// The same with a font already made (a painter's own).
void DarkThemeDrawText(platform::Canvas& ctx, const LRectangle& rect, const char* text, const LGuiColor& colour,
                       const int format[4], const LGuiFont& font);
// Top-aligned, one line; a truncation of 1 or 2 ends it with an ellipsis.
// Alignment 0 left, 1 centre, 2 right (anything else left).
void DarkThemeDrawTextAligned(platform::Canvas& ctx, const LRectangle& rect, const char* text,
                              const LGuiColor& colour, int truncation, int alignment, const LFontSpec* font);
void DarkThemeDrawTextAligned(platform::Canvas& ctx, const LRectangle& rect, const char* text,
                              const LGuiColor& colour, int truncation, int alignment, const LGuiFont& font);
// The label look of dark controls: the text in grey 48 one pixel right and
// down first, then in its colour at the rectangle.
void DarkThemeDrawShadowedText(platform::Canvas& ctx, const LRectangle& rect, const char* text,
                               const LGuiColor& colour, const int format[4], const LFontSpec* font);

namespace platform {
class TextLabel;
}
// A static text enabled or disabled keeps a custom colour; only the two
// standard colours (white or the system text colour, and 160 grey) swap.
void SetStaticTextEnabledDarkTheme(platform::TextLabel* label, bool enabled);
