#pragma once

// The toolkit's image: one platform image (icons, button pictures,
// backgrounds, logos), found among the program's resources by file type.

#include "platform/graphics/geometry.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class Image;
class Raster;
} // namespace platform
class LImageBuffer;
class LPaintContext;

// True for an id of the picture table. Otherwise false, and the first time
// for each such id "klangor: picture N is not in the picture table" goes to
// standard error, where a test run can find it.
bool CheckListedPicture(int id);

class LGuiImage
{
public:
    LGuiImage() = default;
    virtual ~LGuiImage() = default;

    bool IsEmpty() const { return !image_; }
    const std::shared_ptr<platform::Image>& Image() const { return image_; }
    platform::Size GetSize() const;
    void Release() { image_.reset(); }

    // Tries "cur", "icns", "tiff", "png", "jpg" in this order as <resources>/T/name.T.
    bool LoadResource(const char* name);
    // The same with "tiff", "icns" and "png".
    bool LoadResourceBitmap(const char* name);
    bool LoadResourceById(int id, int width, int height);
    // Redraws the image into a new width x height bitmap.
    bool ScaleTo(int width, int height);
    // Drops this image, then holds the source's image scaled (image_ops.cpp); the source
    // is not changed, and an empty source leaves this empty.
    void AssignScaled(const LGuiImage& source, int width, int height);
    // Loads by id at the size and recolours it with the fixed tint, keeping luminance and alpha.
    bool LoadTintedResource(int id, int width, int height);

    void Draw(LPaintContext& context, int x, int y, float opacity) const;
    void DrawStretched(LPaintContext& context, int x, int y, int width, int height, float opacity) const;
    void DrawOpaque(LPaintContext& context, int x, int y) const { Draw(context, x, y, 1.0f); }
    void DrawStretchedOpaque(LPaintContext& context, int x, int y, int w, int h) const
    {
        DrawStretched(context, x, y, w, h, 1.0f);
    }
    // Source in image points (top-left origin), destination in context units.
    void DrawPart(LPaintContext& context, const platform::Rect& source, const platform::Rect& destination,
                  float alpha) const;

    // Replaces the image by the buffer's content; empty when the conversion fails.
    void SetFromImageBuffer(const LImageBuffer& buffer, bool opaque);
    // Nothing for a null raster; otherwise a new image holding just this raster.
    void SetFromRaster(std::shared_ptr<platform::Raster> raster);
    void SetImage(std::shared_ptr<platform::Image> image) { image_ = std::move(image); }

    // Tests point the resource folder elsewhere; empty restores the folder beside the executable.
    static void SetResourceFolder(const std::string& folder);
    static std::string ResourceFolder();

private:
    bool LoadFirstExisting(const char* const* formats, const char* const* types, int count, const char* name);
    std::shared_ptr<platform::Image> image_;
};

using LGuiJPG = LGuiImage;

// A raster of the buffer (formats 0 and 1, and the 24-bit format 6); null for an empty buffer
// or a format that has no drawable layout.
std::shared_ptr<platform::Raster> CreateCGImageFromImageBuffer(const LImageBuffer& buffer, bool opaque);

// Colours here are four bytes blue, green, red, alpha; a 32-bit result has
// blue in the low byte and alpha in the high one.
//
// Hue in degrees [0, 360), chroma and luma (0.3 R + 0.59 G + 0.11 B) in 0..1.
void RgbToHsl(uint8_t r, uint8_t g, uint8_t b, float* hue, float* chroma, float* luma);
// The blend colour's hue and chroma at the base's luma, mixed into the base by
// the blend's alpha; the base keeps its alpha.
uint32_t BlendColorHue(const uint8_t base[4], const uint8_t blend[4]);
// The colour mixed into the base by alpha (0 gives the base unchanged); the
// base keeps its alpha.
uint32_t MixColors(const uint8_t base[4], uint8_t blue, uint8_t green, uint8_t red, uint8_t alpha);
