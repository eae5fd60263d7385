#pragma once

// A drawing target on cairo with Core Graphics' model: device origin bottom
// left and y up, separate fill and stroke colours, a CTM the caller reads and
// sets, and a saved graphics state that covers all of them. Bitmap canvases
// may live on any thread, one thread per canvas.

#include "platform/graphics/colour.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/raster.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

class Image;

enum class LineCap
{
    Butt,
    Square,
    Round
};
enum class LineJoin
{
    Miter,
    Bevel,
    Round
};
enum class CompositeOp
{
    SourceOver,
    Copy,
    Clear
};

class Canvas
{
public:
    static constexpr int kMaxSide = 32767;

    // Draws into caller memory. PremultipliedBGRA is drawn in place; StraightBGRA,
    // PremultipliedRGBA and StraightRGBA go through a private surface written back
    // by Flush and on destruction. Null for a side of 0 or above kMaxSide, or
    // another layout.
    static std::unique_ptr<Canvas> ForPixels(uint8_t* memory, int width, int height, size_t rowBytes,
                                             const PixelLayout& layout);
    // A 1 x 1 canvas for measuring text.
    static std::unique_ptr<Canvas> ForMeasuring();
    // Makes the next canvas creation on any thread fail (tests of the "no bitmap" paths).
    static void FailNextCreationForTesting();

    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    int Width() const;
    int Height() const;
    void Flush();
    std::shared_ptr<Raster> MakeRaster() const;
    // Straight RGBA of device pixel (x, row), row 0 being the first row in memory.
    void ReadPixel(int x, int row, uint8_t rgba[4]) const;

    // Graphics state.
    void SaveState();
    void RestoreState();
    Affine GetCTM() const;
    void SetCTM(const Affine& m);
    void ConcatCTM(const Affine& m);
    void Translate(double x, double y) { ConcatCTM(Affine::Translation(x, y)); }
    void Scale(double sx, double sy) { ConcatCTM(Affine::Scaling(sx, sy)); }
    void Rotate(double radians) { ConcatCTM(Affine::Rotation(radians)); }
    void SetAlpha(double alpha);
    double Alpha() const;
    void SetAntialias(bool on);
    bool Antialias() const;
    void SetFillColour(const Colour& c);
    void SetStrokeColour(const Colour& c);
    Colour FillColour() const;
    Colour StrokeColour() const;
    // Width 0 strokes one device pixel wide.
    void SetLineWidth(double width);
    double LineWidth() const;
    void SetLineCap(LineCap cap);
    LineCap GetLineCap() const;
    void SetLineJoin(LineJoin join);
    LineJoin GetLineJoin() const;
    void SetMiterLimit(double limit);
    // count 0 (or null lengths) is solid.
    void SetLineDash(double phase, const double* lengths, size_t count);
    size_t DashCount() const;
    void GetLineDash(double* phase, double* lengths) const;

    // Current path (not part of the state; fill, stroke and clip consume it).
    void BeginPath();
    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void CubicTo(double x1, double y1, double x2, double y2, double x, double y);
    void Arc(double cx, double cy, double radius, double start, double end, bool clockwise);
    void AddRect(const Rect& r);
    void AddEllipse(const Rect& r);
    void ClosePath();
    void AddPath(const Path& path);
    bool PathIsEmpty() const;

    void Fill(FillRule rule = FillRule::NonZero);
    void Stroke();
    void FillRect(const Rect& r);
    void StrokeRect(const Rect& r);
    void ClearRect(const Rect& r);
    void Clip(FillRule rule = FillRule::NonZero);
    void ClipToRect(const Rect& r);

    // Paints the shading over the whole clip.
    void DrawShading(const Shading& shading);
    // Strokes the current path painting the shading inside the stroke.
    void StrokeWithShading(const Shading& shading);
    // Fills the current path with tiles of the image, step = the image size, anchored at
    // the device's top left, or placed by tileSpace (tile space to the y-up device space
    // SetCTM speaks; singular: nothing).
    void FillWithTiles(const Raster& tile, FillRule rule, const Affine* tileSpace = nullptr);
    // Strokes the current path painting tiles inside the stroke.
    void StrokeWithTiles(const Raster& tile, const Affine* tileSpace = nullptr);

    // Row 0 of the raster at the rectangle's top in y-up space.
    void DrawRaster(const Raster& raster, const Rect& rect, CompositeOp op = CompositeOp::SourceOver);
    // A part (source rectangle in image pixels, row 0 at the top; empty = whole) of an
    // image; upright draws row 0 at the top of dst in the current y-down space.
    void DrawImage(const Image& image, const Rect& dst, const Rect& src, double alpha, CompositeOp op,
                   bool upright);

    struct Impl;
    Impl* GetImpl() const { return impl_.get(); }

private:
    explicit Canvas(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
