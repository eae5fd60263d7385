// The holder of a decoded frame's pixels: it matches its kind and owner only
// and lets go of the pixels when destroyed.

#include "platform/media/video_frame.h"

#include <gtest/gtest.h>

using platform::media::PixelBuffer;
using platform::media::PixelBufferFrameHolder;
using platform::media::VideoFrameHolder;

TEST(PixelBufferFrameHolder, MatchesItsKindAndOwnerAndReleasesThePixels)
{
    auto pixels = std::make_shared<PixelBuffer>();
    std::weak_ptr<PixelBuffer> watch = pixels;
    {
        std::unique_ptr<VideoFrameHolder> holder(
            new PixelBufferFrameHolder(0x1234567890ull, std::move(pixels)));
        EXPECT_EQ(holder->Kind(), 9u);
        EXPECT_EQ(holder->Flag(), 0);
        struct Case
        {
            uint32_t kind;
            uint64_t owner;
            bool match;
        } cases[] = {
            {9, 0x1234567890ull, true},
            {8, 0x1234567890ull, false},
            {9, 0x1234567891ull, false},
            {9, 0x34567890ull, false}, // the whole 64-bit key counts
        };
        for (const Case& c : cases)
            EXPECT_EQ(holder->Match(c.kind, c.owner), c.match) << c.kind << " " << c.owner;
        EXPECT_FALSE(watch.expired());
    }
    EXPECT_TRUE(watch.expired());
}
