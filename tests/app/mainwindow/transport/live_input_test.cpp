// The live input buffer: the block handed out starts 6144 frames before the
// end of what arrived (at the first frame when less arrived), what arrived is
// dropped only after a block from more than 6144 frames, and the held input
// stays bounded when nobody takes it.

#include "app/mainwindow/transport/live_input.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Frame i of channel c holds i + c / 2, so each block tells where it began.
void Feed(LiveInputBuffer& buffer, int64_t first, int64_t frames)
{
    std::vector<float> chunk;
    for (int64_t i = first; i < first + frames; ++i)
        for (int c = 0; c < 2; ++c)
            chunk.push_back(float(i) + c * 0.5f);
    for (int64_t at = 0; at < frames; at += 1000) {
        const int64_t n = std::min<int64_t>(1000, frames - at);
        buffer.Write(chunk.data() + at * 2, n);
    }
}

TEST(LiveInputBuffer, NewestBlockAndWhenItEmpties)
{
    struct Case
    {
        int64_t arrived;
        float firstValue; // the block's first left sample
        int64_t heldAfter;
    };
    const Case cases[] = {
        {3000, 0.0f, 3000},          // shorter than the look-back: from the start, kept
        {6144, 0.0f, 6144},          // exactly the look-back: kept
        {10000, 10000 - 6144, 0},    // longer: from end - 6144, then emptied
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arrived);
        LiveInputBuffer buffer(44100, 2);
        Feed(buffer, 0, c.arrived);
        LSoundSource block = buffer.TakeNewest();
        ASSERT_EQ(block->GetChannels(), 2);
        ASSERT_EQ(block->GetRate(), 44100);
        EXPECT_EQ(block->GetLength(), std::min<int64_t>(c.arrived, 6144));
        float frames[4];
        block->Read(frames, 2);
        EXPECT_EQ(frames[0], c.firstValue);
        EXPECT_EQ(frames[1], c.firstValue + 0.5f);
        EXPECT_EQ(frames[2], c.firstValue + 1);
        EXPECT_EQ(buffer.HeldFrames(), c.heldAfter);
        // Past the held frames the block reads silence.
        block->Seek(block->GetLength());
        block->Read(frames, 1);
        EXPECT_EQ(frames[0], 0.0f);
    }
}

TEST(LiveInputBuffer, InputNobodyTakesStaysBounded)
{
    LiveInputBuffer buffer(8000, 2);
    Feed(buffer, 0, 200000);
    // Far less than arrived, and still more than one block needs.
    EXPECT_LT(buffer.HeldFrames(), 200000 / 2);
    EXPECT_GT(buffer.HeldFrames(), 6144);
    LSoundSource block = buffer.TakeNewest();
    float frame[2];
    block->Read(frame, 1);
    EXPECT_EQ(frame[0], float(200000 - 6144));
}

} // namespace
