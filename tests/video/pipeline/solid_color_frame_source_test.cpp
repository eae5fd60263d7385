// The solid colour source: its pictures and stamps, single-picture mode,
// seeking with an offset, and the colour on both roads (textures for
// BGRA32, I420 and NV12 when the renderer allows, memory otherwise).

#include "video/pipeline/solid_color_frame_source.h"

#include "image/processing/software_gl_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class SolidColorFrames : public BothRoads
{
};

// With a duration of 1000 and an interval of 40 the stamps run from 0 to 960, which is 25
// pictures; the one at 1000 would already lie at the end.
TEST_F(SolidColorFrames, OnePicturePerIntervalUntilTheDuration)
{
    // Grey 128 is luma 126 and chroma 128 in either BT.601 or BT.709.
    const LSolidColor grey{0x8000, 0x8000, 0x8000};
    const struct
    {
        int32_t format;
        bool texture; // on the GPU road
    } rows[] = {{kPixelFormatBGRA32, true},
                {kPixelFormatI420, true},
                {kPixelFormatNV12, true},
                {kPixelFormatBGR24, false},
                {kPixelFormatRGB565, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.format);
        LSolidColorFrameSource source(LImageFormat::Make(r.format, 16, 8), grey, 1000, 40.0, false, 0);
        LFrameRecord frame;
        std::vector<int64_t> times;
        // The size test ends a source that never stops; the count below then fails at 100 instead
        // of the run hanging.
        while (source.ReadFrame(nullptr, &frame, 0) && times.size() < 100) {
            times.push_back(frame.timeMs);
            ASSERT_TRUE(frame.IsValid());
            EXPECT_EQ(frame.image.StoreKind(),
                      Gpu() && r.texture ? LImageBufferStore::kTexture : LImageBufferStore::kMemory);
        }
        ASSERT_EQ(times.size(), 25u);
        for (size_t i = 0; i < times.size(); ++i)
            EXPECT_EQ(times[i], int64_t(i) * 40);
        // The read that ended the loop left the last picture in the frame. PrepareStore comes
        // first because that picture may still be in a texture, and GetPixels needs it in memory.
        ASSERT_TRUE(frame.image.PrepareStore());
        const uint8_t* p = frame.image.GetPixels();
        switch (r.format) {
        case kPixelFormatBGRA32:
            EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{128, 128, 128, 255}));
            break;
        case kPixelFormatBGR24:
            EXPECT_EQ(std::vector<int>(p, p + 3), (std::vector<int>{128, 128, 128}));
            break;
        case kPixelFormatRGB565:
            // The low byte comes first. 16 << 11, 32 << 5 and 16 put together give 0x8410.
            EXPECT_EQ(p[0] | p[1] << 8, 0x8410); // 128 >> 3, 128 >> 2, 128 >> 3
            break;
        default:
            EXPECT_NEAR(PlaneByte(frame.image, 0, 3, 3), 126, 1);
            // Both chroma values of grey are 128, so the same check serves separate and
            // interleaved chroma planes.
            EXPECT_NEAR(PlaneByte(frame.image, 1, 1, 1), 128, 1);
        }
    }
}

TEST_F(SolidColorFrames, SinglePictureAndSeekingWithAnOffset)
{
    const LSolidColor blue{0, 0, 0xFF00};
    // Single-picture mode gives one picture, and one more after a seek, stamped with the sought
    // time. The interval is 0 as there is no next picture to space.
    LSolidColorFrameSource single(LImageFormat::Make(kPixelFormatBGRA32, 4, 4), blue, 1000, 0.0, true, 0);
    LFrameRecord frame;
    ASSERT_TRUE(single.ReadFrame(nullptr, &frame, 0));
    EXPECT_FALSE(single.ReadFrame(nullptr, &frame, 0));
    EXPECT_TRUE(single.Seek(300));
    ASSERT_TRUE(single.ReadFrame(nullptr, &frame, 0));
    EXPECT_EQ(frame.timeMs, 300);
    EXPECT_FALSE(single.ReadFrame(nullptr, &frame, 0));

    LSolidColorFrameSource offset(LImageFormat::Make(kPixelFormatBGRA32, 4, 4), blue, 10000, 33.4, false,
                                  100);
    EXPECT_TRUE(offset.Seek(500));
    ASSERT_TRUE(offset.ReadFrame(nullptr, &frame, 0));
    // The offset is added to the sought time: 500 + 100.
    EXPECT_EQ(frame.timeMs, 600);
    ASSERT_TRUE(offset.ReadFrame(nullptr, &frame, 0));
    EXPECT_EQ(frame.timeMs, 633); // 633.4 truncated
    ASSERT_TRUE(offset.ReadFrame(nullptr, &frame, 0));
    EXPECT_EQ(frame.timeMs, 666); // 666.8 truncated
    ASSERT_TRUE(frame.image.PrepareStore());
    EXPECT_EQ(frame.image.GetPixels()[0], 255); // blue first

    // Past the duration nothing comes.
    EXPECT_TRUE(offset.Seek(9900));
    // 9900 plus the offset of 100 is 10000, the duration itself, and that already counts as past
    // it.
    EXPECT_FALSE(offset.ReadFrame(nullptr, &frame, 0));
}

} // namespace
