#include "video/pipeline/frame_pipeline.h"

#include "audio/io/mp4/mp4_reader.h"

namespace {

class LNullFrameSource : public LFrameSource
{
public:
    LNullFrameSource() { status_ = kNodeEmpty; }
    bool ReadFrame(LTaskContext*, LFrameRecord*, uint32_t) override { return false; }
    bool Seek(int64_t) override { return false; }
};

} // namespace

int BytesPerVideoPixel(LVideoPixelFormat format)
{
    switch (format) {
    case LVideoPixelFormat::kBgra:
        return 4;
    case LVideoPixelFormat::kRgb24:
        return 3;
    default:
        return 0;
    }
}

bool LVideoPicture::IsValid() const
{
    const int bpp = BytesPerVideoPixel(format);
    return bpp > 0 && width >= 1 && height >= 1 && stride >= int64_t(width) * bpp &&
           pixels.size() >= uint64_t(stride) * uint64_t(height);
}

bool ConvertVideoPicture(const LVideoPicture& in, LVideoPixelFormat format, LVideoPicture* out)
{
    if (!in.IsValid() || BytesPerVideoPixel(format) == 0)
        return false;
    if (in.format == format) {
        *out = in;
        return true;
    }
    LVideoPicture result;
    result.format = format;
    result.width = in.width;
    result.height = in.height;
    const int inBpp = BytesPerVideoPixel(in.format), outBpp = BytesPerVideoPixel(format);
    result.stride = in.width * outBpp;
    result.pixels.assign(size_t(result.stride) * size_t(in.height), 0xFF);
    for (int y = 0; y < in.height; y++) {
        const uint8_t* s = in.pixels.data() + size_t(y) * size_t(in.stride);
        uint8_t* d = result.pixels.data() + size_t(y) * size_t(result.stride);
        for (int x = 0; x < in.width; x++, s += inBpp, d += outBpp) {
            // BGRA <-> RGB: the colour bytes reversed; alpha opaque.
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        }
    }
    *out = std::move(result);
    return true;
}

std::shared_ptr<LFrameSource> GetNullFrameSource()
{
    static const std::shared_ptr<LFrameSource> source = std::make_shared<LNullFrameSource>();
    return source;
}

int64_t RescaleTimeStamp(int64_t a, int32_t bNum, int32_t bDen, int32_t cNum, int32_t cDen)
{
    if (a == kNoPacketTime)
        return kNoPacketTime;
    return RescaleNearest(a, int64_t(bNum) * cDen, int64_t(cNum) * bDen);
}
