#pragma once

// An image made of one or more raster representations, each with a size in
// points; the image's size is its first representation's.

#include "platform/graphics/geometry.h"
#include "platform/graphics/raster.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class Image
{
public:
    struct Representation
    {
        std::shared_ptr<Raster> raster;
        Size points;
    };

    // Loads png, jpeg, tiff, gif, bmp, ico/cur and icns through gdk-pixbuf as
    // straight RGBA. Null when the file is missing or cannot be decoded.
    static std::shared_ptr<Image> FromFile(const std::string& path);
    static std::shared_ptr<Image> FromRasters(std::vector<Representation> reps);
    static std::shared_ptr<Image> FromRaster(std::shared_ptr<Raster> raster);

    Size GetSize() const { return reps_.empty() ? Size{} : reps_[0].points; }
    const std::vector<Representation>& Representations() const { return reps_; }
    // The representation whose pixels best cover a destination of that many pixels.
    const Raster* BestFor(double pixelWidth, double pixelHeight) const;

private:
    std::vector<Representation> reps_;
};

// Writes a raster as "png", "tiff", "jpeg", "bmp" or "ico" through gdk-pixbuf (fixtures, exports).
bool SaveRaster(const Raster& raster, const std::string& path, const std::string& type);

} // namespace platform
