/*
 * Moves pictures between files and rasters through gdk-pixbuf and picks the raster that suits a
 * drawing size. The loading path runs from FromFile through FromRaster to FromRasters, which turns
 * down missing rasters; a failure along the way comes out as null. SaveRaster goes the other way,
 * pixel by pixel into a new pixbuf.
 */
#include "platform/graphics/image.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace platform {

std::shared_ptr<Image> Image::FromFile(const std::string& path)
{
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
    if (!pixbuf) {
        if (error)
            g_error_free(error);
        return nullptr;
    }
    // Always four channels so the raster has one layout whatever the file held.
    GdkPixbuf* rgba = gdk_pixbuf_get_has_alpha(pixbuf) ? GDK_PIXBUF(g_object_ref(pixbuf))
                                                       : gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
    // Either branch above gave rgba a reference of its own, so the loaded pixbuf can be dropped
    // here.
    g_object_unref(pixbuf);
    if (!rgba)
        return nullptr;
    int w = gdk_pixbuf_get_width(rgba), h = gdk_pixbuf_get_height(rgba);
    auto raster = Raster::Copy(w, h, PixelLayout::StraightRGBA(), size_t(gdk_pixbuf_get_rowstride(rgba)),
                               gdk_pixbuf_read_pixels(rgba));
    // The last row of a pixbuf may be shorter than the stride; Copy reads whole rows, so
    // fall back to a packed copy when the block is short.
    if (raster && size_t(gdk_pixbuf_get_byte_length(rgba)) < size_t(gdk_pixbuf_get_rowstride(rgba)) * h)
        raster.reset();
    if (!raster) {
        // Takes w * 4 bytes from each row and leaves out the padding, so a last row without
        // padding is enough.
        std::vector<uint8_t> packed(size_t(w) * 4 * h);
        const guint8* src = gdk_pixbuf_read_pixels(rgba);
        int stride = gdk_pixbuf_get_rowstride(rgba);
        for (int y = 0; y < h; ++y)
            std::copy(src + size_t(y) * stride, src + size_t(y) * stride + size_t(w) * 4,
                      packed.begin() + size_t(y) * w * 4);
        raster = Raster::Copy(w, h, PixelLayout::StraightRGBA(), size_t(w) * 4, packed.data());
    }
    g_object_unref(rgba);
    return FromRaster(std::move(raster));
}

std::shared_ptr<Image> Image::FromRasters(std::vector<Representation> reps)
{
    if (reps.empty())
        return nullptr;
    // One missing raster rejects the whole list, which lets BestFor use the pointers unchecked.
    for (auto& r : reps)
        if (!r.raster)
            return nullptr;
    auto image = std::make_shared<Image>();
    image->reps_ = std::move(reps);
    return image;
}

std::shared_ptr<Image> Image::FromRaster(std::shared_ptr<Raster> raster)
{
    if (!raster)
        return nullptr;
    // One pixel counts as one point. The size must be read before the raster is moved away on the
    // next line.
    Size pts{double(raster->Width()), double(raster->Height())};
    return FromRasters({{std::move(raster), pts}});
}

// Covering means reaching the target in both width and height. With squares of 16, 32 and 64
// pixels, a target of 20 by 20 picks 32 and one of 100 by 100 picks 64. Equal areas keep the
// earlier entry, and an image without representations gives null.
const Raster* Image::BestFor(double pw, double ph) const
{
    const Raster* best = nullptr;
    // Smallest representation that covers the destination, else the largest there is.
    for (auto& r : reps_) {
        const Raster* c = r.raster.get();
        bool covers = c->Width() >= pw && c->Height() >= ph;
        if (!best) {
            best = c;
            continue;
        }
        bool bestCovers = best->Width() >= pw && best->Height() >= ph;
        long area = long(c->Width()) * c->Height(), bestArea = long(best->Width()) * best->Height();
        if ((covers && (!bestCovers || area < bestArea)) || (!covers && !bestCovers && area > bestArea))
            best = c;
    }
    return best;
}

bool SaveRaster(const Raster& raster, const std::string& path, const std::string& type)
{
    int w = raster.Width(), h = raster.Height();
    GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, w, h);
    if (!pb)
        return false;
    guchar* px = gdk_pixbuf_get_pixels(pb);
    // Rows may be padded, so addresses are computed from the stride and not from w * 4.
    int stride = gdk_pixbuf_get_rowstride(pb);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            raster.ReadPixel(x, y, px + size_t(y) * stride + size_t(x) * 4);
    GError* error = nullptr;
    gboolean ok = gdk_pixbuf_save(pb, path.c_str(), type.c_str(), &error, nullptr);
    // The reason for a failed save is dropped here; the caller learns of it through the false
    // result.
    if (error)
        g_error_free(error);
    g_object_unref(pb);
    return ok;
}

} // namespace platform
