/*
 * Turns a picture clockwise by a multiple of 90 degrees and copies a window of the turned result,
 * called R here, into a destination. Window edges are in R's pixels, may lie outside it, and have
 * exclusive right and bottom ends; destination pixels outside R get a border value.
 * CropRotateImage serves packed formats and CropRotatePlanarImage the planar ones. Both end either
 * in CropRotateBytes, which looks up a source pixel for each destination pixel, or in
 * CropRotateImageGL, which draws one textured quad. NV12 has only the GL path.
 */
#include "image/processing/crop_rotate.h"

#include "image/processing/shader_renderer.h"
#include "platform/gl/gl_context.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

bool QuarterTurn(int32_t angle)
{
    return angle == 0 || angle == 90 || angle == 180 || angle == 270;
}

// The size of R: 90 and 270 swap the sides, so a 400 x 300 source becomes 300 x 400.
void RotatedSize(int32_t angle, int32_t sw, int32_t sh, int32_t& rw, int32_t& rh)
{
    const bool turned = angle % 180 != 0;
    rw = turned ? sh : sw;
    rh = turned ? sw : sh;
}

// True when both edges of one axis lie beyond the same side. A window that merely touches R, such
// as left = -5 and right = 0, is not caught here, but the per-pixel tests in CropRotateBytes still
// give it nothing but border.
bool WindowOutside(const LImageRotateSpec& s, int32_t rw, int32_t rh)
{
    return (s.left < 0 && s.right < 0) || (s.left >= rw && s.right >= rw) || (s.top < 0 && s.bottom < 0) ||
           (s.top >= rh && s.bottom >= rh);
}

// Source column and row of R(x, y).
inline void SourceOf(int32_t angle, int32_t x, int32_t y, int32_t sw, int32_t sh, int32_t& c, int32_t& r)
{
    // The inverse mapping, valid only for x and y inside R. With a 4 x 3 source and angle 90, R(0,
    // 0) comes from column 0, row 2, the bottom left corner, and R(2, 3) from column 3, row 0.
    switch (angle) {
    case 90:
        c = y, r = sh - 1 - x;
        break;
    case 180:
        c = sw - 1 - x, r = sh - 1 - y;
        break;
    case 270:
        c = sw - 1 - y, r = x;
        break;
    default:
        c = x, r = y;
        break;
    }
}

// The window of R written into dst (dw x dh pixels of p bytes); the border
// takes the fill byte. Unsupported angles write only the border.
void CropRotateBytes(int32_t angle, uint8_t* dst, int32_t dw, int64_t dstRow, int32_t dh, const uint8_t* src,
                     int32_t sw, int64_t srcRow, int32_t sh, int32_t left, int32_t top, int p, uint8_t fill)
{
    int32_t rw, rh;
    RotatedSize(angle, sw, sh, rw, rh);
    const bool turn = QuarterTurn(angle);
    for (int32_t j = 0; j < dh; ++j) {
        uint8_t* out = dst + int64_t(j) * dstRow;
        // Widened to 64 bits so that a window far outside the picture cannot overflow the sum.
        const int64_t y = int64_t(top) + j;
        if (y < 0 || y >= rh) {
            std::memset(out, fill, size_t(dw) * size_t(p));
            continue;
        }
        // Unturned rows that lie wholly inside R are contiguous in the source, so one copy
        // replaces the pixel loop.
        if (angle == 0 && left >= 0 && int64_t(left) + dw <= rw) { // whole rows
            std::memcpy(out, src + y * srcRow + int64_t(left) * p, size_t(dw) * size_t(p));
            continue;
        }
        for (int32_t i = 0; i < dw; ++i) {
            const int64_t x = int64_t(left) + i;
            uint8_t* px = out + int64_t(i) * p;
            // With left = -2 the first two pixels are border and the third reads column 0 of R.
            if (x < 0 || x >= rw) {
                std::memset(px, fill, size_t(p));
                continue;
            }
            if (!turn)
                continue;
            int32_t c, r;
            SourceOf(angle, int32_t(x), int32_t(y), sw, sh, c, r);
            std::memcpy(px, src + int64_t(r) * srcRow + int64_t(c) * p, size_t(p));
        }
    }
}

// The source must have pixels, but the destination only needs a valid format, because
// CropRotatePixels creates its storage when missing.
bool SameFormatEntry(LImageBuffer* dst, const LImageBuffer* src, int32_t format)
{
    return dst->format.IsValid() && src->IsValid() && dst->format.pixelFormat == format &&
           src->format.pixelFormat == format;
}

bool IsTexture(const LImageBuffer* image)
{
    return image->StoreKind() == LImageBufferStore::kTexture;
}

} // namespace

// The largest size with the ratio a : b that fits the box, rounded to the nearest pixel. 400 : 200
// in a 100 x 100 box gives 100 x 50. A zero argument gives 0 x 0.
void FitImageAspect(int32_t a, int32_t b, int32_t boxWidth, int32_t boxHeight, int32_t* width, int32_t* height)
{
    if (a == 0 || b == 0 || boxWidth == 0 || boxHeight == 0) {
        *width = *height = 0;
        return;
    }
    const double r = double(a) / double(b);
    // A picture wider in proportion than the box is limited by the width, otherwise by the height.
    // The lower bound of 1 keeps thin pictures visible: 3000 : 10 in a 100 x 100 box would
    // otherwise round to height 0.
    if (r >= double(boxWidth) / double(boxHeight)) {
        *width = boxWidth;
        *height = std::max(1, int32_t(std::trunc(boxWidth / r + 0.5)));
    } else {
        *height = boxHeight;
        *width = std::max(1, int32_t(std::trunc(r * boxHeight + 0.5)));
    }
}

// Handles one plane of single bytes. The window comes from the arguments, not from the spec, so
// that chroma planes can pass a halved one. right and bottom matter only for the test below; the
// area written is always dstWidth x dstHeight.
void CropRotatePlane8(const LImageRotateSpec* spec, uint8_t* dst, int32_t dstWidth, int64_t dstRowBytes,
                      int32_t dstHeight, const uint8_t* src, int32_t srcWidth, int64_t srcRowBytes, int32_t srcHeight,
                      int32_t left, int32_t top, int32_t right, int32_t bottom, uint8_t fill)
{
    if (!dst || !src || dstWidth < 1 || dstHeight < 1)
        return;
    int32_t rw, rh;
    RotatedSize(spec->angle, srcWidth, srcHeight, rw, rh);
    LImageRotateSpec window = *spec;
    window.left = left, window.top = top, window.right = right, window.bottom = bottom;
    if (WindowOutside(window, rw, rh)) {
        for (int32_t j = 0; j < dstHeight; ++j)
            std::memset(dst + int64_t(j) * dstRowBytes, fill, size_t(dstWidth));
        return;
    }
    CropRotateBytes(spec->angle, dst, dstWidth, dstRowBytes, dstHeight, src, srcWidth, srcRowBytes, srcHeight, left,
                    top, 1, fill);
}

// Handles packed pixels of p bytes, 1 to 4, with a border of zero bytes. The caller must make sure
// that both pictures share a format of that pixel size.
void CropRotatePixels(LImageBuffer* dst, const LImageBuffer* src, const LImageRotateSpec* spec, int p)
{
    if (p < 1 || p > 4)
        return;
    if (!dst->IsValid()) {
        LImageFormat own = dst->format;
        if (!dst->Create(own))
            return;
    }
    int32_t rw, rh;
    RotatedSize(spec->angle, src->format.width, src->format.height, rw, rh);
    if (WindowOutside(*spec, rw, rh)) {
        dst->Clear();
        return;
    }
    LImageRowCursor in = const_cast<LImageBuffer*>(src)->GetRowCursor();
    LImageRowCursor out = dst->GetRowCursorAt(0);
    if (!in.HasRow() || !out.HasRow())
        return;
    // The destination is written within its own size, whatever the window says.
    const int32_t dw = int32_t(std::clamp<int64_t>(int64_t(spec->right) - spec->left, 0, dst->format.width));
    const int32_t dh = int32_t(std::clamp<int64_t>(int64_t(spec->bottom) - spec->top, 0, dst->format.height));
    CropRotateBytes(spec->angle, out.first, dw, int64_t(out.stride), dh, in.first, src->format.width,
                    int64_t(in.stride), src->format.height, spec->left, spec->top, p, 0);
}

int CropRotateImage(const LImageRotateSpec* spec, LImageBuffer* dst, const LImageBuffer* src)
{
    const int32_t f = src->format.pixelFormat;
    int bytes = 0;
    switch (f) {
    case kPixelFormatBGRA32:
        // The GPU is tried only when at least one side is already a texture. If it is unavailable
        // or fails, control falls through to the byte copy below.
        if ((IsTexture(src) || IsTexture(dst)) && LGLContext::DetectAccelerator() && CropRotateImageGL(spec, dst, src))
            return 0;
        bytes = 4;
        break;
    case kPixelFormatBGR24:
        bytes = 3;
        break;
    case kPixelFormatRGB565:
    case kPixelFormatARGB1555:
        bytes = 2;
        break;
    case kPixelFormatRGBA32:
        bytes = 4;
        break;
    case kPixelFormatNV12:
        return CropRotateImageGL(spec, dst, src) ? 0 : 2;
    default:
        return 2;
    }
    if (!SameFormatEntry(dst, src, f))
        return 2;
    CropRotatePixels(dst, src, spec, bytes);
    return 0;
}

int CropRotatePlanarImage(LImageRotateSpec* spec, LImageBuffer* dst, const LImageBuffer* src)
{
    const int32_t f = src->format.pixelFormat;
    if (dst->format.pixelFormat != f || (f != kPixelFormatI420 && f != kPixelFormatJ420 && f != kPixelFormatNV12))
        return 2;
    // Black in each format: luma is 0 in full-range J420 and 16 in the others, and 128 is neutral
    // chroma. The values are stored in the caller's spec, replacing any it held.
    spec->fill0 = f == kPixelFormatJ420 ? 0 : 16;
    spec->fill1 = spec->fill2 = 128;
    int32_t rw, rh;
    RotatedSize(spec->angle, src->format.width, src->format.height, rw, rh);
    // Handled before the NV12 branch, so a window with no picture in it needs no rotation on the
    // GPU.
    if (WindowOutside(*spec, rw, rh)) {
        if (!dst->IsValid()) {
            LImageFormat own = dst->format;
            if (!dst->Create(own))
                return 2;
        }
        const uint32_t black = 0xFF000000;
        dst->Fill(nullptr, &black);
        return 0;
    }
    if (f == kPixelFormatNV12) // turned on the GPU only
        return CropRotateImageGL(spec, dst, src) ? 0 : 2;
    if (!dst->IsValid()) {
        LImageFormat own = dst->format;
        if (!dst->Create(own) || !dst->IsValid())
            return 0;
    }
    auto* from = const_cast<LImageBuffer*>(src);
    LImageRowCursor in[3] = {from->GetRowCursor(), from->GetPlane1RowCursor(), from->GetPlane2RowCursor()};
    LImageRowCursor out[3] = {dst->GetRowCursorAt(0), dst->GetPlane1RowCursor(), dst->GetPlane2RowCursor()};
    for (int k = 0; k < 3; ++k)
        if (!in[k].HasRow() || !out[k].HasRow())
            return 2;
    const int32_t sw = src->format.width, sh = src->format.height;
    const int32_t dw = dst->format.width, dh = dst->format.height;
    CropRotatePlane8(spec, out[0].first, dw, int64_t(out[0].stride), dh, in[0].first, sw, int64_t(in[0].stride), sh,
                     spec->left, spec->top, spec->right, spec->bottom, uint8_t(spec->fill0));
    // Chroma windows by arithmetic shifts, as wide as the destination's chroma.
    const int32_t cl = spec->left >> 1, ct = spec->top >> 1;
    // Chroma sizes round up, so a width of 101 has 51 chroma columns. The shift for the start
    // rounds down even for negative values: -3 becomes -2, where division would give -1 and move
    // the chroma against the luma.
    const int32_t cdw = (dw + 1) >> 1, cdh = (dh + 1) >> 1;
    for (int k = 1; k < 3; ++k)
        CropRotatePlane8(spec, out[k].first, cdw, int64_t(out[k].stride), cdh, in[k].first, (sw + 1) >> 1,
                         int64_t(in[k].stride), (sh + 1) >> 1, cl, ct, cl + cdw, ct + cdh,
                         uint8_t(k == 1 ? spec->fill1 : spec->fill2));
    return 0;
}

bool CropRotateImageGL(const LImageRotateSpec* spec, LImageBuffer* dst, const LImageBuffer* src)
{
    if (!LGLContext::DetectAccelerator() || !dst->format.IsValid() || !src->IsValid())
        return false;
    const int32_t sw = src->format.width, sh = src->format.height;
    // The whole picture without a turn is a plain copy and skips the geometry below.
    if (spec->angle == 0 && spec->left == 0 && spec->top == 0 && spec->right == sw && spec->bottom == sh)
        return CopyImageThroughTexture(dst, src);
    if (!dst->IsValid()) {
        LImageFormat own = dst->format;
        if (!dst->Create(own))
            return false;
    }
    // Paints the border first; the quad then covers only the part where R is visible. This must
    // come before the empty-window return, which relies on it.
    if (!dst->FillTexture(0, 0, 0, 0))
        return false;
    const int32_t ww = spec->right - spec->left, wh = spec->bottom - spec->top;
    if (ww == 0 || wh == 0)
        return true; // an empty window: the border is all there is
    // The angle is negated because positive angles turn counterclockwise in GL's upward y axis,
    // while the spec counts clockwise.
    const float radians = float(-spec->angle) * 0.017453292f;
    const float s = std::sin(radians), c = std::cos(radians);
    float m[16] = {};
    m[0] = c, m[1] = s, m[4] = -s, m[5] = c, m[10] = 1, m[15] = 1;
    // After a quarter turn the source height spans the x axis. Together with the next scaling,
    // m[4] becomes sh / ww and m[1] becomes -sw / wh at 90 degrees, which is R's size relative to
    // the window.
    if (spec->angle == 90 || spec->angle == 270) {
        m[0] *= float(sh) / float(sw), m[4] *= float(sh) / float(sw);
        m[1] *= float(sw) / float(sh), m[5] *= float(sw) / float(sh);
    }
    m[0] *= float(sw) / float(ww), m[4] *= float(sw) / float(ww);
    m[1] *= float(sh) / float(wh), m[5] *= float(sh) / float(wh);
    const float dw = float(dst->format.width), dh = float(dst->format.height);
    // Clip space is 2 units wide, so one pixel is 2 / dw. With left = 50 and dw = 200 the quad
    // starts at -1.5, which is 50 pixels beyond the left edge. For y the sign flips because clip
    // space points up.
    m[12] = -1.0f - (2.0f * float(spec->left)) / dw;
    m[13] = 1.0f + (2.0f * float(spec->top)) / dh;
    // The corners are chosen so that each turn about the origin lands on x from 0 to 2 and y from
    // 0 to -2; the translation then moves R's top left corner into place. At 90 degrees (x, y)
    // becomes (y, -x), which takes the corner (0, 2) to (2, 0), so the source's top left ends up
    // at the top right.
    float x0 = 0, y0 = 0, x1 = 2, y1 = -2;
    if (spec->angle == 90)
        x0 = 0, y0 = 2, x1 = 2, y1 = 0;
    else if (spec->angle == 180)
        x0 = -2, y0 = 2, x1 = 0, y1 = 0;
    else if (spec->angle == 270)
        x0 = -2, y0 = 0, x1 = 0, y1 = -2;
    // Each vertex holds a position (x, y, 0, 1) and then a texture coordinate; the latter stays
    // the same for every angle, as the positions alone carry the turn.
    const LGLVertex quad[4] = {{x0, y0, 0, 1, 0, 0}, {x0, y1, 0, 1, 0, 1}, {x1, y0, 0, 1, 1, 0}, {x1, y1, 0, 1, 1, 1}};
    LGLUniforms none;
    const LImageBuffer* sources[] = {src};
    const LImageFormat target = dst->format;
    return CopyProgramSet(src->format.pixelFormat).Render(&none, dst, sources, 1, target, quad, m);
}
