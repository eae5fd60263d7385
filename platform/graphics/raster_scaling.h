#pragma once

// Resampling a raster to another size with cairo's good filter.

#include "platform/graphics/raster.h"

#include <memory>

namespace platform {

// A copy of the raster at width x height, resampled with cairo's good filter
// (edges padded); null for an empty or oversized size.
std::shared_ptr<Raster> ScaleRasterSmooth(const Raster& raster, int width, int height);

} // namespace platform
