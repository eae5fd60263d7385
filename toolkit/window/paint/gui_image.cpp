/*
 * Loads, scales, recolours and draws toolkit images. A name or id becomes a path under the
 * resource folder; the first existing file is read through the image decoders or the platform
 * loader and is kept as one shared platform image. Scaling and tinting render that image into
 * pixels and then replace it with the result. RgbToHsl, BlendColorHue and MixColors form the chain
 * that tints one pixel. Drawing goes through DrawPart, which does nothing without an image or a
 * canvas.
 */
#include "toolkit/window/paint/gui_image.h"
#include "toolkit/window/paint/scale_native_image.h"

#include "core/text/formatter.h"
#include "core/text/paths.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/raster_scaling.h"
#include "platform/graphics/image.h"
#include "image/codecs/image_files.h"
#include "image/processing/image_buffer.h"
#include "image/processing/platform_image.h"
#include "toolkit/window/paint/paint_context.h"
#include "toolkit/window/paint/paint_surfaces.h"
#include "toolkit/window/paint/picture_ids.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <cstdio>
#include <mutex>
#include <set>

namespace {


// The tint of recoloured resources.
constexpr uint8_t kTintBGRA[4] = {90, 80, 77, 255};

// The format with each "%s" replaced by the next part, in order.
std::string FillPath(const char* format, std::initializer_list<std::string> parts)
{
    std::string out;
    auto part = parts.begin();
    for (const char* p = format; *p; ++p) {
        // Once the parts are used up, a further "%s" is copied as it stands.
        if (p[0] == '%' && p[1] == 's' && part != parts.end()) {
            out += *part++;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

} // namespace

bool CheckListedPicture(int id)
{
    if (IsListedPicture(id))
        return true;
    // Shared by all callers, so the lock covers both the set and the message; insert reports true
    // the first time an id is seen, which keeps the message to one per id.
    static std::mutex lock;
    static std::set<int> told;
    std::lock_guard<std::mutex> hold(lock);
    if (told.insert(id).second)
        std::fprintf(stderr, "klangor: picture %d is not in the picture table\n", id);
    return false;
}

void LGuiImage::SetResourceFolder(const std::string& folder)
{
    SetResourcesPathOverride(folder);
}

std::string LGuiImage::ResourceFolder()
{
    return GetResourcesFolder();
}

platform::Size LGuiImage::GetSize() const
{
    return image_ ? image_->GetSize() : platform::Size{};
}

bool LGuiImage::LoadFirstExisting(const char* const* formats, const char* const* types, int count,
                                  const char* name)
{
    // There are two modes. With types, formats[0] is one pattern and count is the number of types:
    // "arrow" with "cur" gives <folder>/cur/arrow.cur. Without types, count is the number of
    // formats.
    if (!name)
        return false;
    const std::string folder = ResourceFolder();
    for (int i = 0; i < count; ++i) {
        // Whole paths: an install folder may be deeper than any fixed buffer.
        const std::string path = types ? FillPath(formats[0], {folder, types[i], name, types[i]})
                                       : FillPath(formats[i], {folder, name});
        if (!FileExists(path.c_str()))
            continue;
        // The old image goes only once a file is found; when no candidate exists it stays. The
        // first existing file also decides the result: if it cannot be read, later candidates are
        // not tried.
        image_.reset();
        // Picture files read through the image decoders; cursors and icon
        // sets (no image file type) through the platform's loader.
        int32_t type = kImageTypeNone;
        GetImageFileType(&type, path.c_str());
        if (type == kImageTypeNone) {
            image_ = platform::Image::FromFile(path.c_str());
            return image_ != nullptr;
        }
        LImageBuffer picture;
        // A return of 0 means the file could not be decoded; the image is already empty by then.
        if (LoadImageFile(&picture, path.c_str()) == 0)
            return false;
        SetFromImageBuffer(picture, false);
        return image_ != nullptr;
    }
    return false;
}

bool LGuiImage::LoadResource(const char* name)
{
    static const char* const format[] = {"%s/%s/%s.%s"};
    static const char* const types[] = {"cur", "icns", "tiff", "png", "jpg"};
    return LoadFirstExisting(format, types, 5, name);
}

bool LGuiImage::LoadResourceBitmap(const char* name)
{
    static const char* const formats[] = {"%s/tiff/%s.tiff", "%s/icns/%s.icns", "%s/png/%s.png"};
    return LoadFirstExisting(formats, nullptr, 3, name);
}

bool LGuiImage::LoadResourceById(int id, int width, int height)
{
    // The check only reports an unlisted id; loading goes on either way.
    if (id > 0)
        CheckListedPicture(id);
    char name[32];
    FormatToBuffer(name, sizeof name, "%d", id);
    // ScaleTo refuses a size of zero or less, so such a call returns false although the image has
    // been loaded and stays at its own size.
    return LoadResource(name) && ScaleTo(width, height);
}

bool LGuiImage::ScaleTo(int width, int height)
{
    if (!image_ || width <= 0 || height <= 0)
        return false;
    std::vector<uint8_t> block(size_t(width) * height * 4);
    auto canvas = platform::Canvas::ForPixels(block.data(), width, height, size_t(width) * 4,
                                              platform::PixelLayout::PremultipliedBGRA());
    if (!canvas)
        return false;
    // Flips the drawing vertically: y becomes height - y, so for a height of 32 the rows 0 and 32
    // change places.
    canvas->Translate(0, height);
    canvas->Scale(1, -1);
    canvas->DrawImage(*image_, {0, 0, double(width), double(height)}, {}, 1.0, platform::CompositeOp::Copy,
                      true);
    auto raster = canvas->MakeRaster();
    if (!raster)
        return false;
    // Replaced as the last step, so a failure above leaves the previous image in place.
    image_ = platform::Image::FromRaster(raster);
    return true;
}

bool ScaleNativeImage(const LGuiImage& image, int width, int height, LGuiImage* out)
{
    // Released before the source is looked at, so out must be a different object from image; on
    // failure it is left empty.
    out->Release();
    if (image.IsEmpty() || width <= 0 || height <= 0)
        return false;
    const platform::Raster* raster = image.Image()->BestFor(width, height);
    if (!raster)
        return false;
    auto scaled = platform::ScaleRasterSmooth(*raster, width, height);
    if (!scaled)
        return false;
    out->SetFromRaster(std::move(scaled));
    return !out->IsEmpty();
}

void RgbToHsl(uint8_t r, uint8_t g, uint8_t b, float* hue, float* chroma, float* luma)
{
    const float R = r / 255.0f, G = g / 255.0f, B = b / 255.0f;
    float c = 0, h = 0;
    // Greys skip the branches and keep hue 0 and chroma 0, since the divisions by c would
    // otherwise be by zero.
    if (!(r == g && g == b)) {
        // The order of the channels picks one of six 60-degree sectors, and the middle channel
        // gives the place within it. For (255, 128, 0) c is 1 and the hue is 60 * 0.502, about 30
        // degrees.
        if (r >= g && g >= b) {
            c = R - B;
            h = 60 * (G - B) / c;
        } else if (g > r && r >= b) {
            c = G - B;
            h = 60 + 60 * (G - R) / c;
        } else if (g >= b && b > r) {
            c = G - R;
            h = 120 + 60 * (B - R) / c;
        } else if (b > g && g > r) {
            c = B - R;
            h = 180 + 60 * (B - G) / c;
        } else if (b > r && r >= g) {
            c = B - G;
            h = 240 + 60 * (R - G) / c;
        } else {
            c = R - G;
            h = 300 + 60 * (R - B) / c;
        }
    }
    const float l = 0.3f * R + 0.59f * G + 0.11f * B;
    *hue = std::fmod(h, 360.0f);
    *chroma = c > 0 ? std::min(c, 1.0f) : 0;
    *luma = l > 0 ? std::min(l, 1.0f) : 0;
}

uint32_t MixColors(const uint8_t base[4], uint8_t blue, uint8_t green, uint8_t red, uint8_t alpha)
{
    auto pack = [](uint32_t b, uint32_t g, uint32_t r, uint32_t a) { return b | g << 8 | r << 16 | a << 24; };
    if (alpha == 0)
        return pack(base[0], base[1], base[2], base[3]);
    auto mix = [alpha](uint32_t from, uint32_t to) {
        // Division by 255 without a divide. Mixing 100 and 200 at alpha 128 sums to 38300 and
        // gives 150. Without the added 257, 255 mixed with 255 would come out as 254.
        return ((from * (255 - alpha) + to * alpha) * 257 + 257) >> 16;
    };
    return pack(mix(base[0], blue), mix(base[1], green), mix(base[2], red), base[3]);
}

uint32_t BlendColorHue(const uint8_t base[4], const uint8_t blend[4])
{
    float hueB, chromaB, lb;
    RgbToHsl(base[2], base[1], base[0], &hueB, &chromaB, &lb);
    float h, cs, ls;
    RgbToHsl(blend[2], blend[1], blend[0], &h, &cs, &ls);
    // Less chroma the further the base's luma lies from the blend's, so the
    // rebuilt colour stays inside the cube.
    const float d = lb - ls;
    // The distance in luma as a share of the room on that side of the blend's luma. A white or
    // black base gives a k of about 1, so c drops to about 0 and the pixel stays uncoloured. Black
    // on black divides 0 by 0; the test k > 0 then fails and c is the blend's chroma, 0.
    const float k = d > 0 ? d / (1 - ls) : std::fabs(d) / ls;
    const float c = k > 0 ? std::min(cs, 1 - std::min(k, 1.0f)) : std::min(cs, 1.0f);
    const float l = lb;
    const int sector = h < 60 ? 0 : h < 120 ? 1 : h < 180 ? 2 : h < 240 ? 3 : h < 300 ? 4 : 5;
    // The middle channel's offset within the sector. The fixed tint has a hue of about 226, so it
    // uses sector 3 and x is about 0.77 * c.
    const float x = (h - 60 * sector) * c / 60;
    float rgb[3];
    switch (sector) {
    case 0: {
        const float m = l + 0.59f * x - 0.3f * c;
        rgb[0] = m + c, rgb[1] = m + x, rgb[2] = m;
        break;
    }
    case 1: {
        const float t = l + 0.3f * x + 0.11f * c;
        rgb[0] = t - x, rgb[1] = t, rgb[2] = t - c;
        break;
    }
    case 2: {
        const float m = l + 0.11f * x - 0.59f * c;
        rgb[0] = m, rgb[1] = m + c, rgb[2] = m + x;
        break;
    }
    case 3: {
        const float t = l + 0.59f * x + 0.3f * c;
        rgb[0] = t - c, rgb[1] = t - x, rgb[2] = t;
        break;
    }
    case 4: {
        const float m = l + 0.3f * x - 0.11f * c;
        rgb[0] = m + x, rgb[1] = m, rgb[2] = m + c;
        break;
    }
    default: {
        const float t = l + 0.11f * x + 0.59f * c;
        rgb[0] = t, rgb[1] = t - c, rgb[2] = t - x;
        break;
    }
    }
    uint8_t out[3];
    for (int i = 0; i < 3; ++i)
        out[i] = uint8_t(std::clamp(std::round(rgb[i] * 255.0f), 0.0f, 255.0f));
    // The scaling turns a blend alpha of 255 into 254, so a trace of the base colour remains, and
    // an alpha of 1 into 0, which returns the base unchanged.
    return MixColors(base, out[2], out[1], out[0], uint8_t(blend[3] * 255 / 256));
}

bool LGuiImage::LoadTintedResource(int id, int width, int height)
{
    if (!LoadResourceById(id, width, height))
        return false;
    LImageFormat f;
    f.pixelFormat = kPixelFormatBGRA32;
    f.width = width;
    f.height = height;
    LImageBuffer buffer;
    if (!buffer.Create(f))
        return false; // zero-filled: transparent
    {
        // The block ends the paint context before the pixels are read, so nothing still draws into
        // the buffer while its bytes are changed.
        LImageBufferPaintContext surface(&buffer);
        DrawOpaque(surface.paint, 0, 0);
    }
    uint8_t* px = buffer.PrepareAndGetPixels();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Rows are stepped by rowStride, which need not equal width * 4. A transparent black
            // pixel comes out unchanged, as its luma is 0 and its alpha is kept.
            uint8_t* p = px + y * buffer.format.rowStride + x * 4;
            uint32_t v = BlendColorHue(p, kTintBGRA);
            std::memcpy(p, &v, 4);
        }
    SetFromImageBuffer(buffer, false);
    return !IsEmpty();
}

void LGuiImage::DrawPart(LPaintContext& context, const platform::Rect& source,
                         const platform::Rect& destination, float alpha) const
{
    if (!image_ || !context.canvas)
        return;
    context.canvas->DrawImage(*image_, destination, source, alpha, platform::CompositeOp::SourceOver, true);
}

void LGuiImage::Draw(LPaintContext& context, int x, int y, float opacity) const
{
    platform::Size s = GetSize();
    DrawPart(context, {0, 0, s.width, s.height}, {double(x), double(y), s.width, s.height}, opacity);
}

void LGuiImage::DrawStretched(LPaintContext& context, int x, int y, int width, int height,
                              float opacity) const
{
    platform::Size s = GetSize();
    DrawPart(context, {0, 0, s.width, s.height}, {double(x), double(y), double(width), double(height)},
             opacity);
}

void LPaintContext::DrawImage(const LGuiImage& image, int x, int y)
{
    if (image.IsEmpty())
        return;
    // On a high-density window an image with several sizes is drawn at the scaled size.
    if (view.view && image.Image()->Representations().size() >= 2 && view.backingScale > 1.0) {
        // The factor is cut to a whole number: at scale 2 a 16 x 16 image is drawn as 32 x 32,
        // while at 1.5 it keeps its size.
        int f = int(view.backingScale);
        platform::Size s = image.GetSize();
        image.DrawStretched(*this, x, y, int(s.width * f), int(s.height * f), 1.0f);
        return;
    }
    image.DrawOpaque(*this, x, y);
}

std::shared_ptr<platform::Raster> CreateCGImageFromImageBuffer(const LImageBuffer& buffer, bool opaque)
{
    return CGImageFromImageBuffer(buffer, opaque);
}

void LGuiImage::SetFromImageBuffer(const LImageBuffer& buffer, bool opaque)
{
    // SetFromRaster ignores a null raster, so without this reset a failed conversion would leave
    // the old picture showing.
    image_.reset();
    SetFromRaster(CreateCGImageFromImageBuffer(buffer, opaque));
}

void LGuiImage::SetFromRaster(std::shared_ptr<platform::Raster> raster)
{
    if (!raster)
        return;
    image_ = platform::Image::FromRaster(std::move(raster));
}
