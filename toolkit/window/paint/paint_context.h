#pragma once

// The paint context: every custom-drawn surface draws through it. It wraps a
// platform canvas with the toolkit's current font, colours, drawing flags, a
// base transform and a clip depth. Coordinates are top-down: origin at the top
// left, y downwards, one unit per backing pixel (views) or bitmap pixel.

#include "platform/graphics/font.h"
#include "platform/graphics/geometry.h"
#include "toolkit/window/paint/paint_types.h"

#include <array>
#include <cstddef>
#include <forward_list>
#include <memory>

namespace platform {
class Canvas;
}
class LGuiSolidBrush;
class LVectorPath;
class LPathShape;
class LGuiImage;
class LImageBuffer;

// What a view's redraw tells the context about its view (null view: bitmap or measuring).
struct LPaintViewInfo
{
    const void* view = nullptr;
    double boundsWidth = 0;  // points
    double boundsHeight = 0; // points
    double backingScale = 1; // of the view's window
    platform::FontRef font;  // the view's own font; null when it answers none
};

// The system font's height-to-point-size ratio, measured once on sample letters and
// digits; 1.3076923 when it cannot be measured.
double SystemFontHeightRatio();

class LPaintContext
{
public:
    LPaintContext();
    virtual ~LPaintContext();
    LPaintContext(const LPaintContext&) = delete;
    LPaintContext& operator=(const LPaintContext&) = delete;

    // Without a view the area's size; with one the bounds times a backing scale above 1.
    virtual void GetPixelSize(int* width, int* height) const;

    // State.
    void SelectFont(const LFontSpec& spec);
    void SelectRelativeFont(bool bigger);
    void ApplyStrokeStyle(const LStrokeStyle* style, float width);
    // The canvas transform becomes m x base (m a column-major 4 x 4 matrix).
    void SetTransform(const float m[16]);
    // Current transform relative to the base into m[0], m[1], m[4], m[5], m[12], m[13].
    void GetCurrentTransform(float m[16]) const;
    void PopClip();

    // Lines and outlines.
    void DrawLine(int x1, int y1, int x2, int y2);
    void DrawLineWithBrush(const LGuiSolidBrush& brush, float x1, float y1, float x2, float y2, float width);
    void DrawLineRGB(uint16_t r, uint16_t g, uint16_t b, float x1, float y1, float x2, float y2);
    void DrawPolyline(const LPoint* points, size_t count);
    void StrokeRect(float l, float t, float r, float b, const LGuiSolidBrush& brush,
                    const LStrokeStyle* style);
    void StrokeEllipse(const LGuiSolidBrush& brush, float x, float y, float w, float h, float width);
    void StrokeEllipseRGB(uint16_t r, uint16_t g, uint16_t b, float l, float t, float right, float bottom);
    void StrokeRoundedRect(LGuiColor colour, bool topLeft, bool topRight, bool bottomLeft, bool bottomRight,
                           float x, float y, float w, float h, float radius);
    void StrokeShape(const LGuiSolidBrush& brush, const LVectorPath& shape, const LStrokeStyle* style,
                     float width);
    void StrokeShapeRGB(LGuiColor colour, const LVectorPath& shape, float width);

    // Fills.
    void FillEllipse(const LGuiSolidBrush& brush, float x, float y, float w, float h);
    void FillRectRGBA(uint16_t r, uint16_t g, uint16_t b, int alpha, float x, float y, float w, float h);
    void FillPolygon6(const LGuiSolidBrush& brush, const LPoint points[6]);
    void FillRect(const LGuiSolidBrush& brush, float x, float y, float w, float h);
    // The brush colour only, whatever its kind; corners go through pixel centres
    // unless the context is in exact coordinates.
    void FillTriangle(const LGuiSolidBrush& brush, int x1, int y1, int x2, int y2, int x3, int y3);
    // The brush's gradient over the whole clip, both ends padded. Linear: along the axis
    // under the brush transform; radial: the ellipse of the two radii, its rim at stop 0.
    void DrawLinearShading(const LGuiSolidBrush& brush);
    void DrawRadialShading(const LGuiSolidBrush& brush);
    // Two-colour gradient over (x, y, w, h), left to right or top to bottom.
    void FillGradient(LGuiColorAlpha start, LGuiColorAlpha end, bool vertical, int x, int y, int w, int h);

    // Path shapes: the outline with the shape's fill rule by brush kind (gradients draw
    // no text), then, for solid and pattern brushes, the shape's text as glyph outlines.
    void FillShape(const LGuiSolidBrush& brush, const LPathShape& shape);
    // A vector path (closed implicitly) with its fill rule, by brush kind.
    void FillShape(const LGuiSolidBrush& brush, const LVectorPath& shape);
    // An even-odd corner rectangle filled opaque with the colour.
    void FillRoundRect(LRGBColor colour, bool topLeft, bool topRight, bool bottomLeft, bool bottomRight, float x,
                       float y, float w, float h, float radius);
    // The shape's text elements under the shape's transform, filled with the current
    // fill colour (or stroked); their outlines are built once and kept in the elements.
    void DrawShapeText(const LPathShape& shape, bool stroke);

    // Clipping and paths. ClipPath intersects with the even-odd rule; the first clip
    // after a pop saves the state, so one PopClip removes every clip since.
    void ClipPath(const LVectorPath& shape);
    void ClipPath(const platform::Path& path);
    void ClipToShape(const LVectorPath& shape);
    void ExcludeClipShape(const LVectorPath& shape);
    void ClipToPathEO(const platform::Path& path);
    // Pops every clip save, then starts an empty path.
    void BeginPath();

    // Text (measuring and drawing through the text-layout object).
    void MeasureText(float* width, float* height, const char* text, const float box[4],
                     const LDrawTextFormat& format);
    void DrawText(const char* text, int horizontal, int vertical, int wrap, int lineBreak, bool transparent,
                  float x, float y, float w, float h);
    void DrawTextInRect(const char* text, const float box[4], const int format[4],
                        const LGuiSolidBrush& brush);
    void DrawOutlinedText(const char* text, const float box[4], const int format[4],
                          const LGuiSolidBrush& outline, const LGuiSolidBrush& textBrush, float outlineWidth);
    void DrawTextW(const char16_t* text, const float box[4], const int format[4]);
    void MeasureTextN(float* width, float* height, const char* text, size_t n);
    float MeasureTextWidthW(const char16_t* text, size_t n);
    int TextHeightForWidth(const char* text, int width);

    // Images.
    void DrawImage(const LGuiImage& image, int x, int y);
    // The whole image stretched into the rectangle (truncated) at full opacity; the
    // context's alpha is left as it was (paint_control_ops.cpp).
    void DrawImageOpaque(const LGuiImage& image, float x, float y, float w, float h);
    // The buffer drawn upright into (x, y, w, h) at the opacity (image_conversion.cpp).
    void DrawImageBuffer(const LImageBuffer& buffer, float x, float y, float w, float h, float opacity);
    // Clears the area (a bitmap) and fills it with the colour (image_conversion.cpp).
    void FillWithColour(LGuiColorAlpha colour);
    // A one-pixel outline in the high bytes of the channels, opaque, in the current
    // coordinates without the half-pixel offset (paint_control_ops.cpp).
    void StrokeRectangle(uint16_t red, uint16_t green, uint16_t blue, float x, float y, float w, float h);

    // The graphics layer's colour of an 8-bit colour.
    void SetFillColour(LRGBColor c, int alpha = 255);
    void SetStrokeColour(LRGBColor c, int alpha = 255);

    // Fields.
    platform::Canvas* canvas = nullptr; // not owned unless a surface says so
    LPaintViewInfo view;
    platform::Rect area;
    LGuiFont font;
    LGuiColorAlpha textColour;
    LGuiColorAlpha outlineColour;
    LGuiColorAlpha thirdColour;
    float outlineWidth = 1.5f;
    bool outlineText = false;
    bool antialias = true;
    bool shapeTextAntialias = true;
    float globalAlpha = 1.0f;
    bool exactCoordinates = false;
    std::forward_list<std::array<float, 16>> pushedTransforms;
    uint64_t clipDepth = 0;
    LGuiFont savedFont;
    platform::Affine baseTransform;
    // Default format of the measuring variant.
    LDrawTextFormat defaultFormat{0, 0, 1, 0, 0, false, 0.0f};

protected:
    double HalfPixel() const { return exactCoordinates ? 0.0 : 0.5; }
    platform::Affine RelativeTransform() const;
    void FillPathWithBrush(const LGuiSolidBrush& brush, bool evenOdd);
    platform::Affine PatternSpace(const LGuiSolidBrush& brush) const;
    // Fills the current path with the brush's tiles and clears it.
    void SetPatternFillAndFill(const LGuiSolidBrush& brush, platform::FillRule rule);
    void DrawShapeTextWith(const LPathShape& shape, bool stroke, const LGuiSolidBrush* pattern);

private:
    void SaveClip();
};

// A free-standing context on a 1 x 1 bitmap for measuring text outside a redraw.
class LMeasuringPaintContext : public LPaintContext
{
public:
    explicit LMeasuringPaintContext(const LFontSpec& spec, bool antialias = true);
    ~LMeasuringPaintContext() override;

private:
    std::unique_ptr<platform::Canvas> ownCanvas_;
};

// Font from a description (the SelectFont rule), for callers that build fonts.
LGuiFont MakeGuiFont(const LFontSpec& spec);
LGuiFont SystemGuiFont();
