#pragma once

// Immutable bitmaps ("rasters") with an explicit pixel layout. Rasters may
// cross threads; their pixel block is shared and never written after creation.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

// Alpha info and byte order numbers are those of the callers' bitmap info words.
struct PixelLayout
{
    enum Alpha : uint32_t
    {
        kAlphaNone = 0,
        kAlphaPremultipliedLast = 1,
        kAlphaPremultipliedFirst = 2,
        kAlphaLast = 3,
        kAlphaFirst = 4,
        kAlphaSkipLast = 5,
        kAlphaSkipFirst = 6,
        kAlphaOnly = 7,
    };
    enum Order : uint32_t
    {
        kOrderDefault = 0,
        kOrder16Little = 0x1000,
        kOrder32Little = 0x2000,
        kOrder16Big = 0x3000,
        kOrder32Big = 0x4000,
    };
    enum class Model
    {
        Grey,
        RGB,
        CMYK
    };

    Model model = Model::RGB;
    int bitsPerComponent = 8;
    int bitsPerPixel = 32;
    uint32_t bitmapInfo = 0x2002; // premultiplied first, 32-bit little-endian

    uint32_t AlphaInfo() const { return bitmapInfo & 0x1f; }
    uint32_t ByteOrder() const { return bitmapInfo & 0x7000; }
    // Colour components per pixel (1 grey, 3 RGB, 4 CMYK) and whether a fourth byte or word
    // holds alpha (or is skipped).
    int ColourComponents() const { return model == Model::Grey ? 1 : model == Model::CMYK ? 4 : 3; }
    bool HasAlphaSlot() const
    {
        return AlphaInfo() >= kAlphaPremultipliedLast && AlphaInfo() <= kAlphaSkipFirst;
    }

    // Memory B, G, R, A with premultiplied alpha: cairo's own ARGB32 on little-endian hosts.
    static PixelLayout PremultipliedBGRA() { return {Model::RGB, 8, 32, 0x2002}; }
    // Memory B, G, R, A with straight alpha.
    static PixelLayout StraightBGRA() { return {Model::RGB, 8, 32, 0x2004}; }
    // Memory R, G, B, A with premultiplied alpha.
    static PixelLayout PremultipliedRGBA() { return {Model::RGB, 8, 32, 0x0001}; }
    // Memory R, G, B, A with straight alpha.
    static PixelLayout StraightRGBA() { return {Model::RGB, 8, 32, 0x0003}; }
};

class Raster
{
public:
    using Release = std::function<void(uint8_t*)>;

    // Null for a size of 0, a short row length or a layout that cannot be drawn. Drawable:
    // 8 or 16 bits per component; grey, RGB (with an alpha or skipped slot, or none) and
    // CMYK (no alpha). 16-bit components are big-endian unless the order is 16-bit little.
    static std::shared_ptr<Raster> Copy(int width, int height, const PixelLayout& layout, size_t rowBytes,
                                        const uint8_t* pixels);
    // Takes over the block; release runs when the last holder drops the raster.
    static std::shared_ptr<Raster> Take(int width, int height, const PixelLayout& layout, size_t rowBytes,
                                        uint8_t* pixels, Release release);
    static bool IsSupported(const PixelLayout& layout);

    ~Raster();
    Raster(const Raster&) = delete;
    Raster& operator=(const Raster&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    const PixelLayout& Layout() const { return layout_; }
    size_t RowBytes() const { return rowBytes_; }
    const uint8_t* Pixels() const { return pixels_; }
    bool Interpolate() const { return interpolate_; }
    void SetInterpolate(bool on) { interpolate_ = on; }

    // One pixel as straight 8-bit r, g, b, a (CMYK: r = (255 - c)(255 - k) / 255 and so on).
    void ReadPixel(int x, int y, uint8_t rgba[4]) const;
    // The whole raster as straight B, G, R, A rows of width x 4 bytes.
    std::shared_ptr<Raster> ToStraightBGRA() const;

private:
    Raster() = default;
    int width_ = 0, height_ = 0;
    PixelLayout layout_;
    size_t rowBytes_ = 0;
    uint8_t* pixels_ = nullptr;
    Release release_;
    bool interpolate_ = true;
};

// Writes a PNG snapshot. False when the file cannot be written.
bool WritePng(const Raster& raster, const std::string& path);

} // namespace platform
