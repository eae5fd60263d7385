// The still-picture frame source: stamps by the frame rate, the end at the
// duration, seeking by milliseconds and unusable pictures.

#include "video/pipeline/still_image_frame_source.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The factor 7 gives neighbouring bytes different values, so shifted pixels are noticed. Returns
// void because ASSERT_TRUE needs that; when it fails only this helper is left, and the test goes
// on.
void Picture(LImageBuffer& p, int w, int h)
{
    ASSERT_TRUE(p.Create(LImageFormat::Make(kPixelFormatBGRA32, w, h)));
    for (uint64_t i = 0; i < p.GetByteSize(); i++)
        p.GetPixels()[i] = uint8_t(i * 7);
}

std::vector<uint8_t> Bytes(LImageBuffer& p)
{
    return std::vector<uint8_t>(p.GetPixels(), p.GetPixels() + p.GetByteSize());
}

TEST(StillImageFrameSource, StampsByTheRateUntilTheDuration)
{
    const struct
    {
        double rate, usedRate;
        int64_t durationMs;
        // A frame counts while its rounded stamp is below the duration. At 29.97 frame 30 falls at
        // 1001.001, rounded 1001 and equal to the duration, so frames 0 to 29 remain.
        int frames;
    } cases[] = {
        {30.0, 30.0, 10000, 300}, {0.0, 30.0, 1000, 30}, {29.97, 29.97, 1001, 30}, {24.0, 24.0, 42, 1}};
    // At 24 per second frame 1 falls at 41.67 ms, rounded 42: already the end.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        LImageBuffer picture;
        Picture(picture, 3, 2);
        LStillImageFrameSource source(picture, c.durationMs, c.rate);
        ASSERT_FALSE(source.IsFailed());
        EXPECT_EQ(source.FrameRate(), c.usedRate);
        LFrameRecord frame;
        int n = 0;
        while (source.NextFrame(&frame)) {
            // The expected stamp comes from the frame's index, not from the stamp before, so
            // rounding does not add up.
            ASSERT_EQ(frame.timeMs, std::llround(n * 1000.0 / c.usedRate)) << n;
            ASSERT_EQ(Bytes(frame.image), Bytes(picture));
            n++;
        }
        EXPECT_EQ(n, c.frames);
    }
}

// 1049 ms at 30 per second is index 31.47, cut to 31, whose stamp is 1033.33, rounded 1033.
// Likewise 9990 gives 299.7, then 299, then 9967.
TEST(StillImageFrameSource, SeekTruncatesToAFrameIndex)
{
    LImageBuffer picture;
    Picture(picture, 1, 1);
    LStillImageFrameSource source(picture, 10000, 30.0);
    LFrameRecord frame;
    for (const auto& [ms, stamp] :
         std::vector<std::pair<int64_t, int64_t>>{{1000, 1000}, {1049, 1033}, {0, 0}, {9990, 9967}}) {
        source.SeekFrames(ms);
        ASSERT_TRUE(source.NextFrame(&frame));
        EXPECT_EQ(frame.timeMs, stamp) << ms;
    }
    source.SeekFrames(10000);
    EXPECT_FALSE(source.NextFrame(&frame));
}

TEST(StillImageFrameSource, UnusablePictureSetsStatusTwo)
{
    LImageBuffer empty, noHeight, noFormat;
    Picture(noHeight, 4, 1);
    // Changed after the buffer was made, so the storage is real and only the header is unusable.
    noHeight.format.height = 0;
    Picture(noFormat, 4, 4);
    noFormat.format.pixelFormat = kPixelFormatNone;
    for (const LImageBuffer* p : {&empty, &noHeight, &noFormat}) {
        LStillImageFrameSource source(*p, 1000, 30.0);
        EXPECT_EQ(source.GetStatus(), kNodeCannotWork);
        LFrameRecord frame;
        EXPECT_FALSE(source.NextFrame(&frame));
    }
}

} // namespace
