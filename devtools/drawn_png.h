#pragma once

// Shared by the build-time tools that draw the program's own pictures: each
// picture is drawn y down from the top and written as "<folder>/png/<id>.png".

#include "platform/graphics/canvas.h"
#include "platform/graphics/raster.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace devtools {

// Makes the folder and its "png" subfolder; they may exist already.
inline void MakePngFolder(const std::string& folder)
{
    mkdir(folder.c_str(), 0755);
    mkdir((folder + "/png").c_str(), 0755);
}

inline bool WriteDrawnPng(const char* tool, const std::string& folder, int id, int w, int h,
                          const std::function<void(platform::Canvas&)>& draw)
{
    std::vector<uint8_t> pixels(size_t(w) * h * 4, 0);
    auto canvas = platform::Canvas::ForPixels(pixels.data(), w, h, size_t(w) * 4,
                                              platform::PixelLayout::PremultipliedBGRA());
    if (!canvas)
        return false;
    canvas->Translate(0, h);
    canvas->Scale(1, -1);
    draw(*canvas);
    auto raster = canvas->MakeRaster();
    std::string path = folder + "/png/" + std::to_string(id) + ".png";
    if (!raster || !platform::WritePng(*raster, path)) {
        std::fprintf(stderr, "%s: cannot write %s\n", tool, path.c_str());
        return false;
    }
    return true;
}

} // namespace devtools
