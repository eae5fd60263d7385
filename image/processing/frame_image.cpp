/*
 * Converts, flattens, fills and exchanges images, choosing between a draw on the graphics
 * processor and loops over memory. ConvertFrom hands a change of pixel format to ConvertToFormat,
 * which first offers the pair to ConvertOnGpu and, when that returns 0, prepares a memory
 * destination and calls ConvertImage. The draws made here with a vertex quad meet in RenderQuad,
 * where a texture rectangle is paired with a target rectangle, so scaling and letterboxing depend
 * on the rectangles passed in. A failed draw is not final in ConvertToFormat and FlattenAlpha:
 * both go on to a memory path.
 */
#include "image/processing/frame_image.h"

#include "image/processing/pixel_conversion.h"
#include "image/processing/shader_renderer.h"
#include "platform/gl/gl_context.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// From this size up MakeTemporary asks for a store of 0 bytes, so the largest temporary is
// 4294967294 bytes.
constexpr uint64_t kTemporaryLimit = 4294967295u;

// An image without a store is not foreign, so Exchange can swap it by pointer like one that owns
// its pixels.
bool IsForeign(const LImageBuffer* image)
{
    return image->Store() && !image->Store()->ownsPixels;
}

// A memory image in the format with the given strides and a new store of the
// format's byte size (an empty store at 2^32 bytes or more).
void MakeTemporary(LImageBuffer* temp, const LImageFormat& format, const uint64_t strides[3])
{
    LImageFormat f = format;
    f.planeTable = 0;
    // A storeless image with the same format and strides yields the byte size before the store is
    // allocated, so the padding of wide rows is counted.
    LImageBuffer sized;
    sized.format = f;
    sized.SetStrides(strides[0], strides[1], strides[2]);
    const uint64_t size = sized.GetByteSize();
    temp->InitWithStore(f, new LImageBufferMemoryStore(size >= kTemporaryLimit ? 0 : size), strides[0],
                        strides[1], strides[2]);
}

// Pairs corner (a, b) of the texture rectangle with the same corner of the target rectangle. The
// corners come in zigzag order, (x0, y0), (x0, y1), (x1, y0), (x1, y1), which is the order that
// turns four vertices into a strip of two triangles.
void VertexQuad(const double texture[4], const double position[4], LGLVertex out[4])
{
    const double x[2] = {position[0], position[2]}, y[2] = {position[1], position[3]};
    const double s[2] = {texture[0], texture[2]}, t[2] = {texture[1], texture[3]};
    const int order[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        const int a = order[i][0], b = order[i][1];
        out[i] = {float(x[a]), float(y[b]), 0.0f, 1.0f, float(s[a]), float(t[b])};
    }
}

// One draw of the source through the program set into the target.
bool RenderQuad(LGLProgramSet* set, std::vector<LGLUniformVector>* uniforms, LImageBuffer* target,
                const LImageBuffer* source, const double texture[4], const double position[4],
                const LImageFormat* targetFormat)
{
    // A null list leaves the vectors empty, which suits the plain copy programs. The caller keeps
    // its own list and frees it after the draw.
    LGLUniforms all;
    if (uniforms)
        all.vectors = *uniforms;
    LGLVertex quad[4];
    VertexQuad(texture, position, quad);
    const LImageBuffer* sources[1] = {source};
    return set->Render(&all, target, sources, 1, *targetFormat, quad, nullptr);
}

const double kWholeTexture[4] = {0, 0, 1, 1};
// The vertical direction is flipped against the texture rectangle: texture t = 0 meets clip y = 1,
// and t = 1 meets y = -1.
const double kWholeTarget[4] = {-1, 1, 1, -1};

// The rows for Y, Cb and Cr, in that order, with the red, green and blue weights first. White
// gives a luma of 0.8588 + 0.0627 = 0.9216, which is 235/255; the weights of each chroma row add
// up to 0, so greys carry no colour.
void RgbToYCbCrRows(std::vector<LGLUniformVector>* list)
{
    AppendUniformVec4(list, 0.25678822f, 0.5041294f, 0.09790588f, 0.0627451f);
    AppendUniformVec4(list, -0.14822291f, -0.29099283f, 0.4392157f, 0.0f);
    AppendUniformVec4(list, 0.4392157f, -0.36778834f, -0.071427375f, 0.0f);
}

// The first vector holds the offsets to take off, 16/255 for luma and 128/255 for chroma; the red,
// green and blue rows follow. Luma 235/255 becomes (0.9216 - 0.0627) * 1.1644 = 1.0. The order of
// the vectors is part of the contract with the program.
void YCbCrToRgbRows(std::vector<LGLUniformVector>* list)
{
    AppendUniformVec4(list, -0.0627451f, -0.5019608f, -0.5019608f, 0.0f);
    AppendUniformVec4(list, 1.1643835f, 0.0f, 1.5960267f, 0.0f);
    AppendUniformVec4(list, 1.1643835f, -0.3917665f, -0.81297183f, 0.0f);
    AppendUniformVec4(list, 1.1643835f, 2.017232f, 0.0f, 0.0f);
}

// A difference of one pixel is put down to rounding to even sizes: a 101 x 50 source in a 102 x 50
// target is stretched over it rather than given bars.
bool SizesDifferBy2(const LImageFormat& a, const LImageFormat& b)
{
    return std::abs(a.width - b.width) >= 2 || std::abs(a.height - b.height) >= 2;
}

bool UsableMemory(const LImageBuffer* image)
{
    return image->IsValid() && image->StoreKind() != LImageBufferStore::kTexture;
}

// The processor road for the pairs the graphics processor would take:
// NV12 goes through I420, whose cells reach every other format.
bool ConvertThroughI420(LImageBuffer* dst, const LImageBuffer* src)
{
    // At least one end has to be NV12; other pairs have already had their chance in ConvertImage,
    // and a detour would not be tried for them.
    const int32_t s = src->format.pixelFormat, d = dst->format.pixelFormat;
    if (s != kPixelFormatNV12 && d != kPixelFormatNV12)
        return false;
    if (s == kPixelFormatRGB10A2 || s == kPixelFormatIndexed4 || s == kPixelFormatIndexed8)
        return false;
    // The intermediate image has the source's size, and both legs must succeed for the result to
    // count.
    LImageBuffer middle;
    if (!middle.Create(LImageFormat::Make(kPixelFormatI420, src->format.width, src->format.height)))
        return false;
    return ConvertImage(&middle, src) && ConvertImage(dst, &middle);
}

} // namespace

bool FormatHasAlpha(int32_t f)
{
    return f == kPixelFormatBGRA32 || f == kPixelFormatARGB1555 || f == kPixelFormatRGBA32 ||
           f == kPixelFormatRGB10A2;
}

// Compares the aspects by cross products instead of dividing. For 640 x 480 into 1280 x 720, hW is
// 614400 and Hw is 460800, so x runs from -0.75 to 0.75: 960 of 1280 pixels, with bars left and
// right. In the other case the height shrinks. The products are formed in double because they can
// exceed 32 bits.
void FitQuadRect(int32_t w, int32_t h, int32_t W, int32_t H, double out[4])
{
    // A size below 1 keeps this whole-target rectangle, which also avoids a division by zero.
    out[0] = -1, out[1] = 1, out[2] = 1, out[3] = -1;
    if (w < 1 || h < 1 || W < 1 || H < 1)
        return;
    const double hW = double(h) * W, Hw = double(H) * w;
    if (hW >= Hw) {
        out[2] = Hw / hW;
        out[0] = -out[2];
    } else {
        out[1] = hW / Hw;
        out[3] = -out[1];
    }
}

bool ShareTexture(LImageBuffer* dst, const LImageBuffer* src)
{
    return CopyImageThroughTexture(dst, src);
}

bool ConvertRgbToNv12(LImageBuffer* dst, const LImageBuffer* src)
{
    if (!src->IsValid() || src->format.pixelFormat != kPixelFormatBGRA32)
        return false;
    LImageFormat target = dst->format;
    // Without a valid destination format the target takes the source's size rounded up to even,
    // since NV12 chroma covers 2 x 2 pixels: 101 becomes 102 and 100 stays 100.
    if (!target.IsValid())
        target =
            LImageFormat::Make(kPixelFormatNV12, (src->format.width + 1) & ~1, (src->format.height + 1) & ~1);
    double position[4] = {-1, 1, 1, -1};
    if (SizesDifferBy2(src->format, target))
        FitQuadRect(src->format.width, src->format.height, target.width, target.height, position);
    std::vector<LGLUniformVector> uniforms;
    RgbToYCbCrRows(&uniforms);
    const bool ok = RenderQuad(&gFrameFilter595, &uniforms, dst, src, kWholeTexture, position, &target);
    FreeFloatBufferList(&uniforms);
    return ok;
}

// The destination's previous format has no say here: the target is BGRA32 at the source's size, so
// the whole-target rectangle never distorts the picture.
bool ConvertNv12ToRgb(LImageBuffer* dst, const LImageBuffer* src)
{
    if (!src->IsValid() || src->format.pixelFormat != kPixelFormatNV12)
        return false;
    const LImageFormat target = LImageFormat::Make(kPixelFormatBGRA32, src->format.width, src->format.height);
    std::vector<LGLUniformVector> uniforms;
    YCbCrToRgbRows(&uniforms);
    const bool ok = RenderQuad(&gFrameFilter576, &uniforms, dst, src, kWholeTexture, kWholeTarget, &target);
    FreeFloatBufferList(&uniforms);
    return ok;
}

void LImageBuffer::Exchange(LImageBuffer* a, LImageBuffer* b)
{
    if (a == b)
        return;
    // When neither side borrows its pixels, no pixel is touched. Format, strides and store have to
    // change sides together, because the first two describe how the third is laid out.
    if (!IsForeign(a) && !IsForeign(b)) {
        std::swap(a->format, b->format);
        std::swap(a->strides, b->strides);
        std::swap(a->store_, b->store_);
        return;
    }
    LImageBuffer temp;
    // Pixels borrowed by b are copied out before b takes over a's content, because b no longer
    // refers to them after that move. This branch also serves the case where both images are
    // foreign.
    if (IsForeign(b)) {
        MakeTemporary(&temp, b->format, b->strides);
        CopyPixels(&temp, b);
        b->MoveFrom(*a);
        a->MoveFrom(temp);
    } else {
        MakeTemporary(&temp, a->format, a->strides);
        a->MoveFrom(*b);
        b->MoveFrom(temp);
    }
}

// Returns 0 both for a pair it does not take and for a step that failed; ConvertToFormat then
// tries memory. Some pairs need several steps and call ConvertToFormat or this method again with
// an intermediate image whose format leads to a different branch, so the nesting ends.
uint32_t LImageBuffer::ConvertOnGpu(LImageBuffer* dst, const LImageBuffer* src)
{
    const int32_t d = dst->format.pixelFormat, s = src->format.pixelFormat;
    const bool srcTexture = src->StoreKind() == LImageBufferStore::kTexture;
    // Takes a pair when NV12 is involved, or when the source is a texture and the destination has
    // no usable memory. I420 to BGRA32 between two memory images is turned away here.
    if (!(s == kPixelFormatNV12 || d == kPixelFormatNV12 || (srcTexture && !UsableMemory(dst))))
        return 0;
    if (!src->IsValid() || !LGLContext::DetectAccelerator())
        return 0;
    const int32_t w = src->format.width, h = src->format.height;
    if (d == kPixelFormatBGRA32) {
        if (s == kPixelFormatBGRA32)
            return ShareTexture(dst, src);
        if (s == kPixelFormatNV12)
            return ConvertNv12ToRgb(dst, src);
        // Since neither side is NV12, the test at the top lets this pair through only for a
        // texture source.
        if (s == kPixelFormatI420) {
            LImageFormat target = dst->format;
            if (!target.IsValid())
                target = LImageFormat::Make(kPixelFormatBGRA32, w, h);
            double position[4] = {-1, 1, 1, -1};
            if (std::abs(target.width - w) >= 2 || std::abs(target.height - h) >= 2)
                FitQuadRect(w, h, target.width, target.height, position);
            std::vector<LGLUniformVector> uniforms;
            YCbCrToRgbRows(&uniforms);
            const bool ok =
                RenderQuad(&gFrameFilter629, &uniforms, dst, src, kWholeTexture, position, &target);
            FreeFloatBufferList(&uniforms);
            return ok;
        }
        return 0;
    }
    if (d == kPixelFormatNV12) {
        if (s == kPixelFormatBGRA32)
            return ConvertRgbToNv12(dst, src);
        if (s >= kPixelFormatBGR24 && s <= kPixelFormatRGB10A2) {
            // BGR24 widens with an opaque fourth byte; the others through the table.
            LImageBuffer wide;
            // Only the format is set; ConvertToFormat allocates the store, or replaces it, to
            // match.
            wide.format = LImageFormat::Make(kPixelFormatBGRA32, w, h);
            if (!ConvertToFormat(&wide, src))
                return 0;
            return ConvertRgbToNv12(dst, &wide);
        }
        if (s == kPixelFormatYUY2 || s == kPixelFormatJ420) {
            LImageBuffer planar;
            planar.format = LImageFormat::Make(kPixelFormatI420, w, h);
            if (!ConvertToFormat(&planar, src))
                return 0;
            // The second pass sees an I420 source and ends in the case below.
            return ConvertOnGpu(dst, &planar);
        }
        if (s == kPixelFormatI420) {
            LImageFormat target =
                dst->format.IsValid() ? dst->format : LImageFormat::Make(kPixelFormatNV12, w, h);
            double position[4];
            // For equal sizes both products in FitQuadRect match and the rectangle is the whole
            // target. No colour matrix is passed, as both formats already hold luma and chroma.
            FitQuadRect(w, h, target.width, target.height, position);
            return RenderQuad(&CopyProgramSet(kPixelFormatI420), nullptr, dst, src, kWholeTexture, position,
                              &target);
        }
        if (s == kPixelFormatNV12)
            return ShareTexture(dst, src);
        return 0;
    }
    if (s == kPixelFormatNV12) {
        // Relies on the numeric order of the format constants. The draw yields BGRA32, and the
        // remaining step is a conversion between RGB layouts.
        if (d >= kPixelFormatBGR24 && d <= kPixelFormatRGB10A2) {
            LImageBuffer rgb;
            if (!ConvertNv12ToRgb(&rgb, src))
                return 0;
            return ConvertToFormat(dst, &rgb);
        }
        // YUY2, the planar formats and the indexed ones through I420 in memory.
        LImageBuffer readBack, planar;
        // ConvertImage works on memory, so a texture is read back first, while a source already in
        // memory is used as it is.
        const LImageBuffer* from = src;
        if (srcTexture) {
            if (!CopyFromTexture(&readBack, src))
                return 0;
            from = &readBack;
        }
        if (!planar.Create(LImageFormat::Make(kPixelFormatI420, w, h)))
            return 0;
        if (!ConvertImage(&planar, from))
            return 0;
        // The intermediate image already is the result, so it is moved instead of copied.
        if (d == kPixelFormatI420) {
            dst->MoveFrom(planar);
            return 1;
        }
        return ConvertToFormat(dst, &planar);
    }
    return 0;
}

// The destination's format says what to convert to. The memory path does not scale, so it demands
// equal sizes, unlike some of the draws.
bool LImageBuffer::ConvertToFormat(LImageBuffer* dst, const LImageBuffer* src)
{
    if (!src->IsValid())
        return false;
    if (ConvertOnGpu(dst, src))
        return true;
    if (dst->StoreKind() == LImageBufferStore::kTexture) {
        // The format is saved around the clearing because it still names the target of the
        // conversion.
        const LImageFormat own = dst->format;
        dst->ClearToEmpty();
        dst->format = own;
    }
    // dst keeps its storage strides when they still hold a row of its format.
    LImageFormat minimal = dst->format;
    minimal.ComputeStride();
    // The three strides are kept or dropped together. If a row needs 400 bytes, a stored stride of
    // 512 is kept, while 256 makes this false and Create gets 0 for each plane.
    const bool keep = dst->strides[0] >= minimal.rowStride && dst->strides[1] >= minimal.plane1Stride &&
                      dst->strides[2] >= minimal.plane2Stride;
    if (!dst->Create(dst->format, keep ? dst->strides[0] : 0, keep ? dst->strides[1] : 0,
                     keep ? dst->strides[2] : 0))
        return false;
    if (!dst->IsValid() || dst->format.width != src->format.width ||
        dst->format.height != src->format.height || dst->format.pixelFormat >= kPixelFormatCount ||
        src->format.pixelFormat >= kPixelFormatCount)
        return false;
    // A texture source is read in memory here.
    LImageBuffer readBack;
    const LImageBuffer* from = src;
    if (src->StoreKind() == LImageBufferStore::kTexture) {
        if (!CopyFromTexture(&readBack, src))
            return false;
        from = &readBack;
    }
    if (ConvertImage(dst, from))
        return true;
    return ConvertThroughI420(dst, from);
}

// Tries the blended draw for a texture, then works on the bytes in memory. After a successful draw
// the image is BGRA32, whatever alpha format it had before.
uint32_t FlattenAlpha(LImageBuffer* image)
{
    if (!image->IsValid())
        return 2;
    const int32_t f = image->format.pixelFormat;
    if (!FormatHasAlpha(f))
        return 0;
    if (image->StoreKind() == LImageBufferStore::kTexture && LGLContext::DetectAccelerator()) {
        // Blend over opaque black in a new target; the image is replaced
        // only when the draw went through.
        const int32_t w = image->format.width, h = image->format.height;
        LImageBuffer background;
        LImageBuffer source;
        const LImageBuffer* drawn = image;
        bool ok = background.Create(LImageFormat::Make(kPixelFormatBGRA32, w, h));
        if (ok) {
            const uint32_t black = 0xFF000000u;
            background.Fill(nullptr, &black);
            LImageBuffer texture;
            // The black image is filled in memory and then becomes a texture, because the blend
            // needs it as the target that the source is drawn over.
            ok = ShareTexture(&texture, &background);
            if (ok)
                background.MoveFrom(texture);
        }
        if (ok && f != kPixelFormatBGRA32) {
            source.format = LImageFormat::Make(kPixelFormatBGRA32, w, h);
            ok = LImageBuffer::ConvertToFormat(&source, image);
            drawn = &source;
        }
        if (ok) {
            LGLContext* context = nullptr;
            SelectTextureContext(&context, background.Store(), drawn->Store());
            // Falls back to the shared context when the two stores do not yield one.
            if (!context)
                context = LGLContext::Shared();
            if (context) {
                LGLContextLock lock(context);
                glEnable(GL_BLEND);
                // Over black, colour becomes source * alpha and alpha becomes a + (1 - a) * 1 = 1.
                // A value of 200 at alpha 128 ends as about 100, fully opaque.
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                const LImageFormat target = LImageFormat::Make(kPixelFormatBGRA32, w, h);
                ok = RenderQuad(&CopyProgramSet(kPixelFormatBGRA32), nullptr, &background, drawn,
                                kWholeTexture, kWholeTarget, &target);
                // Blending is context state, so leaving it on would change later draws in the same
                // context.
                glDisable(GL_BLEND);
            } else {
                ok = false;
            }
        }
        if (ok && background.IsValid()) {
            image->MoveFrom(background);
            return 0;
        }
    }
    // Memory images arrive here directly, and textures do when there is no accelerator or the draw
    // failed.
    if (!image->PrepareStore())
        return 2;
    const int32_t w = image->format.width, h = image->format.height;
    uint8_t* base = image->GetPixels();
    if (!base)
        return 2;
    const uint64_t stride = image->strides[0];
    if (f == kPixelFormatRGB10A2)
        return 2;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = base + uint64_t(y) * stride;
        if (f == kPixelFormatARGB1555) {
            for (int32_t x = 0; x < w; ++x) {
                uint16_t v;
                std::memcpy(&v, row + 2 * x, 2);
                // Alpha is one bit, so a pixel is either kept or replaced by opaque black: 0x7FFF,
                // transparent white, turns into 0x8000.
                if (!(v & 0x8000)) {
                    v = 0x8000;
                    std::memcpy(row + 2 * x, &v, 2);
                }
            }
            continue;
        }
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = row + 4 * x;
            const uint32_t a = p[3];
            if (a >= 255)
                continue;
            for (int k = 0; k < 3; ++k)
                p[k] = uint8_t((uint32_t(p[k]) * (257 * a) + 257) >> 16);
            p[3] = 255;
        }
    }
    return 0;
}

// Clips the rectangle to the image and returns false when nothing is left. A rectangle covering
// the whole image goes to Fill; a partial one is refused for planar formats and YUY2, where chroma
// is shared between pixels.
bool LImageBuffer::FillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour)
{
    if (!IsValid())
        return false;
    const int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
    // The sum is made in 64 bits so that a large x plus width cannot wrap. With x = -10 and width
    // = 30 the filled columns are 0 to 19.
    const int32_t x1 = int32_t(std::min<int64_t>(int64_t(x) + width, format.width));
    const int32_t y1 = int32_t(std::min<int64_t>(int64_t(y) + height, format.height));
    if (x1 <= x0 || y1 <= y0)
        return false;
    if (x0 == 0 && y0 == 0 && x1 == format.width && y1 == format.height) {
        Fill(nullptr, &colour);
        return true;
    }
    if (LImageFormat::IsPlanar(format.pixelFormat) || format.pixelFormat == kPixelFormatYUY2 ||
        !PrepareStore())
        return false;
    LImagePixelCursor cursor;
    cursor.InitForWrite(this, x0, y0, x1 - x0, y1 - y0);
    if (cursor.count == 0)
        return false;
    for (; !cursor.AtEnd(); cursor.Next())
        cursor.Write(colour);
    return true;
}

// Entries that the format does not have stay null: a packed image sets one, NV12 two, the other
// planar formats three. The fourth is null in each case.
void LImageBuffer::GetPlanes(uint8_t* planes[4])
{
    planes[0] = planes[1] = planes[2] = planes[3] = nullptr;
    if (!IsValid())
        return;
    planes[0] = GetPixels();
    if (LImageFormat::IsPlanar(format.pixelFormat)) {
        planes[1] = GetPlane1();
        if (format.pixelFormat != kPixelFormatNV12)
            planes[2] = GetPlane2();
    }
}

bool LImageBuffer::ConvertFrom(LImageBuffer* dst, const LImageBuffer* src)
{
    // Two images on the same store already share their pixels, so there is nothing to do.
    if (dst->Store() && dst->Store() == src->Store())
        return true;
    // Conversion is chosen only for a valid destination of equal size and another pixel format.
    // When the size differs too, the call is a plain copy and the source is not converted.
    if (dst->format.IsValid() && dst->format.pixelFormat != src->format.pixelFormat &&
        dst->format.width == src->format.width && dst->format.height == src->format.height)
        return ConvertToFormat(dst, src);
    return CopyFrom(dst, src);
}
