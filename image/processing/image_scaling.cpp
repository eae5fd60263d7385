/*
 * Scales images on the GPU or the processor, moving to another route when one returns false. On
 * the GPU, an axis that shrinks is filtered with taps and one that grows goes through a plain
 * scale program. On the processor, each axis becomes a list of weighted source samples; rows are
 * filtered into a temporary 8-bit image, then its columns, and planar images go through the same
 * kernel plane by plane. The destination needs its format set beforehand, because the target size
 * and pixel layout are read from it.
 */
#include "image/processing/image_scaling.h"

#include "image/processing/platform_image.h"
#include "image/processing/shader_renderer.h"
#include "platform/gl/gl_context.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/raster.h"
#include "platform/media/codec_component.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

constexpr int kWeightBits = 14;

// Falls from 1 at x = 0 through 0.5625 at 0.5 to 0 at 1 without going negative, so a weighted mean
// cannot overshoot its samples. The polynomial holds only for x of 0 or more; callers pass
// absolute distances.
double Cubic(double x)
{
    return x < 1.0 ? 1.5 * x * x * x - 2.5 * x * x + 1.0 : 0.0;
}

// Source indices and fixed-point weights of one destination sample.
struct Contribution
{
    int32_t first = 0;
    std::vector<int32_t> weights;
};

// Cubic weights over a support widened by the shrink factor; samples beyond
// the edges count as the edge sample.
std::vector<Contribution> Contributions(int32_t n, int32_t m)
{
    std::vector<Contribution> out(static_cast<size_t>(m));
    const double scale = double(n) / double(m);
    // Shrinking stretches the kernel over the source samples that one destination sample stands
    // for; enlarging keeps a reach of one sample, which blends at most two neighbours.
    const double s = std::max(1.0, scale);
    for (int32_t i = 0; i < m; ++i) {
        // Lines up sample centres rather than corners. For n = 4, m = 2, i = 0 the scale is 2 and
        // the centre 0.5, midway between samples 0 and 1.
        const double centre = (i + 0.5) * scale - 0.5;
        // The bounds leave out samples at distance s or more, where the kernel is zero; the same
        // example gives lo = -1 and hi = 2.
        const int32_t lo = int32_t(std::floor(centre - s)) + 1;
        const int32_t hi = int32_t(std::ceil(centre + s)) - 1;
        const int32_t first = std::clamp(lo, 0, n - 1), last = std::clamp(hi, 0, n - 1);
        std::vector<double> w(size_t(last - first + 1), 0.0);
        double sum = 0;
        for (int32_t j = lo; j <= hi; ++j) {
            const double k = Cubic(std::fabs(j - centre) / s);
            // Samples outside the source fold onto the edge: in the example j = -1 adds 0.2266 to
            // sample 0, whose own 0.8672 makes 1.0938, half of the sum 2.1875.
            w[size_t(std::clamp(j, 0, n - 1) - first)] += k;
            sum += k;
        }
        Contribution& c = out[size_t(i)];
        c.first = first;
        c.weights.resize(w.size());
        int32_t total = 0;
        size_t largest = 0;
        for (size_t k = 0; k < w.size(); ++k) {
            // Dividing by the sum turns the weights into a mean; the example gives 8192, 6495 and
            // 1697 out of 16384.
            c.weights[k] = int32_t(std::lround(w[k] / sum * (1 << kWeightBits)));
            total += c.weights[k];
            if (c.weights[k] > c.weights[largest])
                largest = k;
        }
        // Rounding can leave the total slightly off, which would shift the level of flat areas;
        // the largest weight takes the difference because it changes least in proportion.
        c.weights[largest] += (1 << kWeightBits) - total; // weights sum to exactly one
    }
    return out;
}

// Adds half a unit before the shift so that the result rounds to nearest: 1646592 is 100.5 in this
// scale and gives 101.
inline uint8_t Clamp8(int32_t fixed)
{
    const int32_t v = (fixed + (1 << (kWeightBits - 1))) >> kWeightBits;
    return uint8_t(std::clamp(v, 0, 255));
}

// One row across: C interleaved channels per pixel.
template <int C>
void AcrossRow(uint8_t* out, const uint8_t* in, const std::vector<Contribution>& across)
{
    // Writes one pixel per contribution, so the output must hold across.size() pixels. Reads stay
    // inside the row because Contributions clamps its range to the source.
    for (const Contribution& c : across) {
        int32_t acc[C] = {};
        const uint8_t* p = in + size_t(c.first) * C;
        for (int32_t w : c.weights) {
            for (int ch = 0; ch < C; ++ch)
                acc[ch] += w * p[ch];
            p += C;
        }
        for (int ch = 0; ch < C; ++ch)
            *out++ = Clamp8(acc[ch]);
    }
}

bool IsTexture(const LImageBuffer* image)
{
    return image->StoreKind() == LImageBufferStore::kTexture;
}

// Makes a destination that has no pixels yet a memory image of its own format.
bool EnsureDestination(LImageBuffer* dst)
{
    if (dst->IsValid() && dst->Pixels())
        return true;
    LImageFormat f = dst->format;
    return f.IsValid() && dst->Create(f) && dst->Pixels();
}

uint8_t* PlaneOf(LImageBuffer* image, int k)
{
    return k == 0 ? image->GetPixels() : k == 1 ? image->GetPlane1() : image->GetPlane2();
}

// One GPU pass: the set drawn into target with the uniform list, released after.
bool RenderPass(LGLProgramSet& set, LGLUniforms& uniforms, LImageBuffer* target, const LImageBuffer* source,
                int32_t format, int32_t width, int32_t height)
{
    const LImageFormat f = LImageFormat::Make(format, width, height);
    const bool ok = RenderImageWithProgram(&set, &uniforms, target, source, &f);
    // Runs after a failed draw too. ScaleQualityOnGPU uses one uniform list for two passes, and
    // vectors left from the first would come ahead of those appended for the second.
    FreeFloatBufferList(&uniforms.vectors);
    return ok;
}

// A filter pass's uniforms: the header describing its input, then the taps.
bool FilterUniforms(LGLUniforms& uniforms, const LImageBuffer* input, int32_t n, int32_t m, bool horizontal)
{
    // Starts uninitialised: BuildFilterTaps fills the vectors from kFirstTap on and the code below
    // fills the three before it, so all 120 floats are set before they are appended.
    LFilterTapBlock block;
    float sum = 0;
    BuildFilterTaps(&block, &sum, n, m, horizontal);
    if (sum == 0.0f)
        return false;
    const LImageFormat& f = input->format;
    const float w = float(f.width), h = float(f.height);
    block.v[0][0] = w, block.v[0][1] = h, block.v[0][2] = 1.0f / sum, block.v[0][3] = 0;
    block.v[1][0] = 1.0f / w, block.v[1][1] = 1.0f / h, block.v[1][2] = 0, block.v[1][3] = 0;
    block.v[2][0] = block.v[2][1] = block.v[2][2] = block.v[2][3] = 0;
    // Chroma sizes missing from the format are taken as half the image size rounded up, so a width
    // of 5 gives 3.
    if (f.pixelFormat == kPixelFormatNV12) {
        const float cw = float(f.plane1Width > 0 ? f.plane1Width : (f.width + 1) / 2);
        const float ch = float(f.plane1Height > 0 ? f.plane1Height : (f.height + 1) / 2);
        block.v[2][0] = cw, block.v[2][1] = ch, block.v[2][2] = 1.0f / cw, block.v[2][3] = 1.0f / ch;
    }
    AppendUniformArray(&uniforms.vectors, &block.v[0][0]);
    return true;
}

// Returns false for what it cannot finish, and ScaleImageQuality then takes the processor path.
// The result is in the source's format, since the target is prepared and drawn with that one.
bool ScaleQualityOnGPU(LImageBuffer* dst, const LImageBuffer* src)
{
    const int32_t format = src->format.pixelFormat;
    const int32_t sw = src->format.width, sh = src->format.height;
    const int32_t dw = dst->format.width, dh = dst->format.height;
    if (!LGLContext::DetectAccelerator() || !src->IsValid() ||
        (format != kPixelFormatBGRA32 && format != kPixelFormatNV12) || dw < 1 || dh < 1)
        return false;
    LGLContext* slot = nullptr;
    SelectTextureContext(&slot, src->Store(), dst->Store());
    if (!dst->PrepareTextureTarget(&slot, LImageFormat::Make(format, dw, dh)))
        return false;
    if (sw == dw && sh == dh)
        return CopyImageThroughTexture(dst, src);
    LGLUniforms uniforms;
    if (sw <= dw && sh <= dh) {
        AppendUniformVec4(&uniforms.vectors, float(sw), float(sh), 0, 0);
        return RenderPass(ScaleProgramSet(), uniforms, dst, src, format, dw, dh);
    }
    // Each axis in its own pass through an image of the new width and the old height.
    LImageBuffer between;
    // For 4000 x 3000 to 1000 x 4000, the width is filtered first to give 1000 x 3000, then the
    // scale program enlarges the height.
    if (sw > dw) {
        if (!FilterUniforms(uniforms, src, sw, dw, true))
            return false;
        if (!RenderPass(FilterProgramSet(), uniforms, &between, src, format, dw, sh))
            return false;
    } else {
        AppendUniformVec4(&uniforms.vectors, float(sw), float(sh), 0, 0);
        if (!RenderPass(ScaleProgramSet(), uniforms, &between, src, format, dw, sh))
            return false;
    }
    if (sh > dh) {
        // Must follow the pass into between, because the header vectors are computed from that
        // image's format.
        if (!FilterUniforms(uniforms, &between, sh, dh, false))
            return false;
        return RenderPass(FilterProgramSet(), uniforms, dst, &between, format, dw, dh);
    }
    AppendUniformVec4(&uniforms.vectors, float(dw), float(sh), 0, 0);
    return RenderPass(ScaleProgramSet(), uniforms, dst, &between, format, dw, dh);
}

bool IsPacked(int32_t f)
{
    return f >= kPixelFormatBGRA32 && f < kPixelFormatYUY2;
}

} // namespace

void BuildFilterTaps(LFilterTapBlock* block, float* weightSum, int32_t n, int32_t m, bool horizontal)
{
    // Clears the tap records only; the three header vectors belong to the caller. Unused records
    // and the offset on the other axis stay zero.
    for (int r = LFilterTapBlock::kFirstTap; r < LFilterTapBlock::kVectors; ++r)
        block->v[r][0] = block->v[r][1] = block->v[r][2] = block->v[r][3] = 0;
    if (n == 0 || m == 0) {
        // An empty axis gets one tap of weight 1 at offset 0, and the divisions below are not
        // reached.
        block->v[LFilterTapBlock::kFirstTap][2] = 1.0f;
        *weightSum = 1.0f;
        return;
    }
    const double s = std::max(1.0, double(n) / double(m));
    const int taps = std::min(int(std::trunc(2.0 * s)), 55);
    const double centre = taps / 2.0;
    const int axis = horizontal ? 0 : 1;
    float sum = 0;
    int record = 0;
    for (int i = 0; i < taps && record < LFilterTapBlock::kMaxRecords; i += 2, ++record) {
        float* r = block->v[LFilterTapBlock::kFirstTap + record];
        const double d0 = i + 0.5 - centre;
        const double k0 = Cubic(std::fabs(d0) / s);
        if (i + 1 >= taps) { // an odd last tap has a record of its own
            r[axis] = float(d0 / n);
            r[2] = float(k0);
            sum += r[2];
            break;
        }
        const double k1 = Cubic(std::fabs(d0 + 1.0) / s);
        const float w = float(k0 + k1);
        r[2] = w;
        sum += w;
        // One linear read returns the weighted mean of two neighbouring taps when placed k1 / w of
        // the way from the first to the second. From 1920 to 640, s is 3 and the first pair weighs
        // 0.1319 and 0.5625, so the read lies 0.81 along, at -1.69 / 1920. A pair with almost no
        // weight keeps offset 0 instead of being divided by it.
        if (std::fabs(w) > 1.1920929e-7f)
            r[axis] = float(k1 / w) / float(n) + float(d0 / n);
    }
    *weightSum = sum;
}

void AppendUniformArray(std::vector<LGLUniformVector>* list, const float values[120])
{
    // Copies the 120 floats, so the caller's block may go out of scope; 30 counts vectors of four.
    list->push_back({std::vector<float>(values, values + 120), 30});
}

bool ScaleSamples8(uint8_t* dst, int32_t dw, int32_t dh, uint64_t dstStride, const uint8_t* src, int32_t sw,
                   int32_t sh, uint64_t srcStride, int channels)
{
    if (!dst || !src || dw < 1 || dh < 1 || sw < 1 || sh < 1 || channels < 1 || channels > 4)
        return false;
    const size_t rowBytes = size_t(dw) * size_t(channels);
    if (sw == dw && sh == dh) {
        // Copies only the bytes of the pixels, so row padding in the destination keeps its
        // contents. memcpy requires that the two images do not overlap.
        for (int32_t y = 0; y < dh; ++y)
            std::memcpy(dst + uint64_t(y) * dstStride, src + uint64_t(y) * srcStride, rowBytes);
        return true;
    }
    const std::vector<Contribution> across = Contributions(sw, dw), down = Contributions(sh, dh);
    // The weights are never negative and sum to 1 << 14, so 32-bit sums hold any 8-bit input.
    std::vector<uint8_t> between(rowBytes * size_t(sh));
    // One accumulator for each byte of an output row, which lets the vertical pass run through
    // whole rows in memory order instead of column by column.
    std::vector<int32_t> sums(rowBytes);
    for (int32_t y = 0; y < sh; ++y) {
        const uint8_t* in = src + uint64_t(y) * srcStride;
        uint8_t* out = between.data() + size_t(y) * rowBytes;
        switch (channels) {
        case 1:
            AcrossRow<1>(out, in, across);
            break;
        case 2:
            AcrossRow<2>(out, in, across);
            break;
        case 3:
            AcrossRow<3>(out, in, across);
            break;
        default:
            AcrossRow<4>(out, in, across);
            break;
        }
    }
    for (int32_t y = 0; y < dh; ++y) {
        const Contribution& c = down[size_t(y)];
        // Cleared for each output row, otherwise the sums of the row above would carry over.
        std::fill(sums.begin(), sums.end(), 0);
        for (size_t k = 0; k < c.weights.size(); ++k) {
            const int32_t w = c.weights[k];
            const uint8_t* row = between.data() + (size_t(c.first) + k) * rowBytes;
            for (size_t b = 0; b < rowBytes; ++b)
                sums[b] += w * row[b];
        }
        uint8_t* out = dst + uint64_t(y) * dstStride;
        for (size_t b = 0; b < rowBytes; ++b)
            out[b] = Clamp8(sums[b]);
    }
    return true;
}

bool ScaleImageVImage(LImageBuffer* dst, const LImageBuffer* src)
{
    // EnsureDestination comes last, so a pair with the wrong formats is refused before memory is
    // created for it.
    if (dst->format.pixelFormat != kPixelFormatBGRA32 || src->format.pixelFormat != kPixelFormatBGRA32 ||
        !src->IsValid() || !EnsureDestination(dst))
        return false;
    auto* from = const_cast<LImageBuffer*>(src); // reading may bring a texture into memory
    return ScaleSamples8(dst->GetPixels(), dst->format.width, dst->format.height, dst->strides[0],
                         from->GetPixels(), src->format.width, src->format.height, src->strides[0], 4);
}

bool ScalePlanarImageVImage(LImageBuffer* dst, const LImageBuffer* src)
{
    auto planar = [](int32_t f) { return f == kPixelFormatI420 || f == kPixelFormatJ420; };
    // One image may be I420 and the other J420; the samples are then scaled as they are, with no
    // conversion between the two.
    if (!planar(dst->format.pixelFormat) || !planar(src->format.pixelFormat) || !src->IsValid() ||
        !EnsureDestination(dst))
        return false;
    auto* from = const_cast<LImageBuffer*>(src);
    for (int k = 0; k < 3; ++k) {
        // Both chroma planes take their height from plane1Height, while their widths have separate
        // fields. A value of 0 or less falls back to half the image rounded up: 5 x 3 gives 3 x 2.
        auto size = [k](const LImageFormat& f, int32_t& w, int32_t& h) {
            w = k == 0 ? f.width : (k == 1 ? f.plane1Width : f.plane2Width);
            h = k == 0 ? f.height : f.plane1Height;
            if (k > 0 && w <= 0)
                w = (f.width + 1) / 2;
            if (k > 0 && h <= 0)
                h = (f.height + 1) / 2;
        };
        int32_t dw, dh, sw, sh;
        size(dst->format, dw, dh);
        size(src->format, sw, sh);
        if (!ScaleSamples8(PlaneOf(dst, k), dw, dh, dst->strides[k], PlaneOf(from, k), sw, sh, src->strides[k], 1))
            return false;
    }
    return true;
}

bool ScaleImageSwscale(LImageBuffer* dst, const LImageBuffer* src, uint32_t flags)
{
    const int32_t f = dst->format.pixelFormat;
    // Unlike the separable scaler, this one does not create the destination, which must already be
    // valid.
    if (!dst->IsValid() || f < kPixelFormatYUY2 || f > kPixelFormatNV12 || src->format.pixelFormat != f)
        return false;
    using platform::media::FramePlaneFormat;
    const FramePlaneFormat format = f == kPixelFormatYUY2   ? FramePlaneFormat::kYuyv422
                                    : f == kPixelFormatI420 ? FramePlaneFormat::kYuv420p
                                    : f == kPixelFormatJ420 ? FramePlaneFormat::kYuvj420p
                                                            : FramePlaneFormat::kNv12;
    auto* from = const_cast<LImageBuffer*>(src);
    // Source planes take entries 0 to 2 and destination planes 3 to 5; the plane loop below relies
    // on this order when it adds 3.
    LImageRowCursor cursors[6] = {from->GetRowCursor(), from->GetPlane1RowCursor(), from->GetPlane2RowCursor(),
                                  dst->GetRowCursor(),  dst->GetPlane1RowCursor(),  dst->GetPlane2RowCursor()};
    for (const LImageRowCursor& c : cursors)
        if (!c.HasRow())
            return false;
    if (f != kPixelFormatI420 && f != kPixelFormatJ420)
        return false; // only the three-plane formats have a third plane to hand over
    platform::media::FramePlanes in, out;
    for (int k = 0; k < 3; ++k) {
        in.planes[k] = cursors[k].current;
        in.strides[k] = int(src->strides[k]);
        out.planes[k] = cursors[3 + k].current;
        out.strides[k] = int(dst->strides[k]);
    }
    in.width = src->format.width, in.height = src->format.height;
    out.width = dst->format.width, out.height = dst->format.height;
    return platform::media::ScaleFramePlanes(format, int(flags), in, out);
}

bool ScalePlanarImage(LImageBuffer* dst, const LImageBuffer* src)
{
    const int32_t d = dst->format.pixelFormat, s = src->format.pixelFormat;
    if (d == s && (d == kPixelFormatI420 || d == kPixelFormatJ420) && ScalePlanarImageVImage(dst, src))
        return true;
    // Also reached when the two formats differ, which ScaleImageSwscale refuses.
    return ScaleImageSwscale(dst, src, 4);
}

bool ScaleImageByPainting(LImageBuffer* dst, const LImageBuffer* src)
{
    if (dst->format.pixelFormat == kPixelFormatBGRA32 && src->format.pixelFormat == kPixelFormatBGRA32 &&
        ScaleImageVImage(dst, src))
        return true;
    if (!src->IsValid() || !EnsureDestination(dst))
        return false;
    const int32_t dw = dst->format.width, dh = dst->format.height;
    // Drawn in straight BGRA32, then written back in the destination's own format.
    LImageBuffer drawn;
    if (!drawn.Create(LImageFormat::Make(kPixelFormatBGRA32, dw, dh)))
        return false;
    std::shared_ptr<platform::Raster> raster = CGImageFromImageBuffer(*src, false);
    {
        // The canvas lives only in this block: it is given the memory of drawn, and is flushed and
        // destroyed before that memory is read below.
        std::unique_ptr<platform::Canvas> canvas = platform::Canvas::ForPixels(
            drawn.GetPixels(), dw, dh, size_t(drawn.strides[0]), platform::PixelLayout::StraightBGRA());
        if (!canvas || !raster)
            return false;
        // Clears what the new memory holds, which could otherwise show through translucent parts
        // of the picture.
        canvas->ClearRect({0, 0, double(dw), double(dh)});
        canvas->DrawRaster(*raster, {0, 0, double(dw), double(dh)});
        canvas->Flush();
    }
    if (dst->format.pixelFormat == kPixelFormatBGRA32)
        return LImageBuffer::CopyPixels(dst, &drawn);
    return LImageBuffer::ConvertPixels(*dst, drawn);
}

void ScaleImageQuality(LImageBuffer* dst, const LImageBuffer* src)
{
    // An NV12 destination tries the GPU even when both images are in memory.
    const bool gpu = IsTexture(src) || IsTexture(dst) || dst->format.pixelFormat == kPixelFormatNV12;
    if (gpu && ScaleQualityOnGPU(dst, src))
        return;
    // From here the destination is created anew, even if it already had pixels. The branches below
    // fill it according to the source's format, and their results are dropped because this
    // function returns nothing.
    LImageFormat own = dst->format;
    if (!own.IsValid() || !dst->Create(own))
        return;
    const int32_t f = src->format.pixelFormat;
    if (IsPacked(f) && f != kPixelFormatRGB10A2)
        ScaleImageByPainting(dst, src);
    else if (f == kPixelFormatI420 || f == kPixelFormatJ420)
        ScalePlanarImage(dst, src);
}

bool ScaleImageFast(LImageBuffer* dst, const LImageBuffer* src)
{
    const int32_t f = src->format.pixelFormat;
    if (dst->format.pixelFormat != f || !src->IsValid() || dst->format.width < 1 || dst->format.height < 1)
        return false;
    if ((IsTexture(src) || IsTexture(dst)) && LGLContext::DetectAccelerator() &&
        (f == kPixelFormatBGRA32 || f == kPixelFormatI420 || f == kPixelFormatNV12)) {
        const int32_t d = dst->format.pixelFormat;
        // d equals f after the test at the top, so BGRA32 and NV12 keep their format and I420 is
        // rendered as NV12.
        const int32_t target = d == kPixelFormatBGRA32 || d == kPixelFormatNV12 ? d
                               : f == kPixelFormatI420                          ? kPixelFormatNV12
                                                                                : f;
        if (IsPacked(target) == IsPacked(f)) {
            LGLUniforms none;
            const LImageFormat t = LImageFormat::Make(target, dst->format.width, dst->format.height);
            if (RenderImageWithProgram(&CopyProgramSet(f), &none, dst, src, &t))
                return true;
        }
    }
    if (!EnsureDestination(dst))
        return false;
    if (IsPacked(f) && f != kPixelFormatRGB10A2)
        return ScaleImageByPainting(dst, src);
    // The second scaler runs only if the first returns false.
    if (f == kPixelFormatI420 || f == kPixelFormatJ420)
        return ScalePlanarImageVImage(dst, src) || ScaleImageSwscale(dst, src, 2);
    return false;
}
