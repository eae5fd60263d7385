#pragma once

// Value types of drawing shared by the toolkit: colours, fonts, rectangles,
// the font description and the stroke style.

#include <cstdint>
#include <memory>

namespace platform {
class Font;
class View;
}

// Each channel holds its 8-bit value in the high byte (v x 256); readers use the high byte.
struct LRGBColor
{
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;

    static LRGBColor FromBytes(uint8_t r, uint8_t g, uint8_t b)
    {
        return {uint16_t(r << 8), uint16_t(g << 8), uint16_t(b << 8)};
    }
    // From a 0..1 platform component: (int)(c x 255) in the high byte.
    static LRGBColor FromComponents(double r, double g, double b);
    uint8_t Red8() const { return uint8_t(red >> 8); }
    uint8_t Green8() const { return uint8_t(green >> 8); }
    uint8_t Blue8() const { return uint8_t(blue >> 8); }
};

struct LGuiColor
{
    LRGBColor rgb;
};

struct LGuiColorAlpha
{
    LRGBColor rgb;
    uint8_t alpha = 255;
};

// Scale from an 8-bit channel to the graphics layer's 0..1.
constexpr double kChannelScale = 0.003921569;

struct LRectangle
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
};

struct LPoint
{
    int32_t x = 0;
    int32_t y = 0;
};

struct LFontSpec;

// A toolkit font: the native font (shared, so copies retain it) and three flags.
struct LGuiFont
{
    std::shared_ptr<const platform::Font> font;
    bool systemFont = false;
    bool underline = false;
    bool strikeThrough = false;

    // font_utils.cpp. The face's font (weight 100-900 or 0); an empty face, or one
    // not installed, selects the system font (bold, else the label font).
    void Set(const char* face, bool bold, bool italic, int weight, double size);
    // The description's face and style bits; its size always counts as pixels.
    void SetFromSpec(const LFontSpec& spec);
    // The system font at size / font height scale points.
    void SetSystemFont(int32_t sizePixels, int32_t weight);
    // One line of the first n characters (n < 0: all) with line breaks dropped, in
    // whole pixels rounded up; 0 x 0 for nothing to measure.
    void MeasureText(const char* text, int32_t n, int32_t* width, int32_t* height) const;

    // The same font at |pixels| / font height scale points.
    void SetPixelSize(double pixels);
    // The bold variant of the same font.
    void MakeBold();

    // The control's font at its backing pixels, with underline and strike-through
    // when they cover the control's whole text. Nothing without a control.
    static void FromControl(platform::View* control, LGuiFont* out);
    // The control's font (or the system font) changed: each style is 0 to keep
    // the control's, 2 for on and anything else for off; the size is multiplied
    // by the factor. A null face is the system face.
    static void CreateVariant(LGuiFont* out, platform::View* control, const char* face, int bold, int italic,
                              int underline, int strikeOut, float factor);
};

enum LFontSizeUnit : int32_t
{
    kFontSizeSystemMultiple = 0,
    kFontSizePoints = 1,
    kFontSizePixels = 2,
    kFontSizeMillimetres = 3,
    kFontSizePoints2 = 4,
};

enum LFontStyleBits : int32_t
{
    kFontStyleBold = 1,
    kFontStyleItalic = 2,
    kFontStyleUnderline = 4,
    kFontStyleStrikeThrough = 8,
};

struct LFontSpec
{
    char face[260] = {}; // empty = the system font
    float size = 0;
    int32_t sizeUnit = kFontSizePoints;
    float factor = 1.0f; // set by every builder; not read by painting
    int32_t style = 0;
};

enum LStrokeDash : uint32_t
{
    kDashSolid = 0,
    kDashDash = 1,
    kDashDot = 2,
    kDashDashDot = 3,
    kDashDashDotDot = 4,
    kDashCustom = 5,
};

struct LStrokeStyle
{
    uint32_t cap = 0; // 0 flat, 1 square, 2 round
    uint32_t reserved = 0;
    uint32_t dashCap = 0; // 1 = round
    uint32_t join = 0;    // 0 miter, 1 bevel, 2 round
    uint32_t dashStyle = kDashSolid;
    const float* customDash = nullptr; // in units of the line width
    uint64_t customDashCount = 0;
    float miterLimit = 10;
    float dashOffset = 0;
};

// Text format: alignment, wrapping and truncation of painted text.
struct LDrawTextFormat
{
    int32_t horizontal = 0; // 0 left, 1 centre, 2 right, other natural
    int32_t vertical = 0;   // 0 top, 1 centre, 2 bottom
    int32_t wrap = 0;       // non-zero wraps to the box width
    int32_t lineBreak = 0;  // 0 none, 1 character, 2 word, 3 ellipsis at the tail
    int32_t unused1 = 0;
    bool unused2 = true;
    float unused3 = 0;
};
