// The loop stream over a ramp whose every frame holds its own index: the
// seam, the folding of positions, the reported length and the error streams.

#include "audio/stream/loop_source.h"

#include "audio/stream/test_sources.h"

#include <gtest/gtest.h>

namespace {

// Frame f holds f on channel 0 and -f on channel 1.
LSoundSource Ramp(LSoundTime frames, TestBufferSource** raw = nullptr)
{
    std::vector<float> v(size_t(frames) * 2);
    for (LSoundTime f = 0; f < frames; ++f) {
        v[size_t(2 * f)] = float(f);
        v[size_t(2 * f + 1)] = -float(f);
    }
    auto* source = new TestBufferSource(44100, 2, v);
    if (raw)
        *raw = source;
    return LSoundSource(source);
}

} // namespace

// Blocks of 8192 frames over a 1000-frame loop hold the stretch eight times
// and a bit, each block going on where the last stopped, with no gap and no
// repeated frame at the seam.
TEST(LoopSoundSource, ReadsAcrossTheSeamWithoutGapOrRepeat)
{
    LSoundSource loop;
    CreateLoopSource(loop, Ramp(5000), 1000, 2000);
    ASSERT_EQ(loop->GetStatus(), kStreamOk);
    loop->Seek(1000);
    std::vector<float> block(2 * 8192);
    LSoundTime k = 0;
    for (int b = 0; b < 3; ++b) {
        loop->Read(block.data(), 8192);
        for (LSoundTime i = 0; i < 8192; ++i, ++k) {
            ASSERT_EQ(block[size_t(2 * i)], float(1000 + k % 1000)) << k;
            ASSERT_EQ(block[size_t(2 * i + 1)], -float(1000 + k % 1000)) << k;
        }
    }
    EXPECT_EQ(loop->GetPosition(), 1000 + k % 1000);
}

TEST(LoopSoundSource, SeekFoldsPositionsIntoTheLoop)
{
    struct Case
    {
        LSoundTime seek, lands, firstRead;
    } cases[] = {
        {2500, 1500, 1500}, {500, 1500, 1500},  {1000, 1000, 1000},
        {1999, 1999, 1999}, {2000, 2000, 1000}, // the end itself: reading goes on at the start
        {3000, 1000, 1000}, {-500, 1500, 1500}, {4321, 1321, 1321},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seek);
        LSoundSource loop;
        CreateLoopSource(loop, Ramp(5000), 1000, 2000);
        loop->Seek(c.seek);
        EXPECT_EQ(loop->GetPosition(), c.lands);
        float frame[2];
        loop->Read(frame, 1);
        EXPECT_EQ(frame[0], float(c.firstRead));
    }
}

TEST(LoopSoundSource, LengthIsTheEndAndOneBlock)
{
    LSoundSource loop;
    CreateLoopSource(loop, Ramp(5000), 1000, 2000);
    EXPECT_EQ(loop->GetLength(), 10192);
    // An end past the input is clamped to its length.
    CreateLoopSource(loop, Ramp(5000), 1000, 9000);
    EXPECT_EQ(loop->GetLength(), 5000 + 8192);
}

TEST(LoopSoundSource, OffsetsAndQueriesFoldIntoTheLoop)
{
    TestBufferSource* raw = nullptr;
    LSoundSource loop;
    CreateLoopSource(loop, Ramp(5000, &raw), 1000, 2000);
    loop->Seek(1900);
    // 300 frames on from 1900 is 200 frames past the end: frame 1200.
    EXPECT_EQ(loop->MapOffset(300, 1900), 1200 - 1900);
    LSoundTime offset = 300;
    EXPECT_TRUE(loop->Query(kQueryMapToInput, &offset));
    EXPECT_EQ(offset, 1200 - 1900);
    // A position before the start maps back from the end.
    LSoundTime before = 400;
    loop->Query(kQueryLoopMapBack, &before);
    EXPECT_EQ(before, 1400);
    LSoundTime inside = 1500;
    loop->Query(kQueryLoopMapBack, &inside);
    EXPECT_EQ(inside, 1500);
}

TEST(LoopSoundSource, BadRangesGiveErrorStreams)
{
    struct Case
    {
        const char* what;
        LSoundTime inputFrames, start, end;
        uint8_t status;
        LSoundTime loopStart, loopEnd;
    } cases[] = {
        {"start after the input", 2000, 3000, 4000, kLoopStatusOutOfRange, 0, 0},
        {"start at the input's end", 2000, 2000, 2500, kLoopStatusOutOfRange, 0, 0},
        {"negative end", 2000, -10, -1, kLoopStatusOutOfRange, 0, 0},
        {"start equals end", 2000, 100, 100, kLoopStatusEmpty, 0, 0},
        {"negative start", 2000, -50, 300, kStreamOk, 0, 300},
        {"end past the input", 2000, 100, 9000, kStreamOk, 100, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LSoundSource loop;
        CreateLoopSource(loop, Ramp(c.inputFrames), c.start, c.end);
        ASSERT_EQ(loop->GetStatus(), c.status);
        if (c.status != kStreamOk)
            continue;
        auto* l = static_cast<LoopSoundSource*>(loop.Get());
        EXPECT_EQ(l->LoopStart(), c.loopStart);
        EXPECT_EQ(l->LoopEnd(), c.loopEnd);
        EXPECT_EQ(loop->GetRate(), 44100);
        EXPECT_EQ(loop->GetChannels(), 2);
    }
}

// The loop may be made over the handle it replaces, as playback does.
TEST(LoopSoundSource, WrapsTheHandleItIsAssignedTo)
{
    LSoundSource source = Ramp(3000);
    CreateLoopSource(source, source, 100, 200);
    ASSERT_EQ(source->GetStatus(), kStreamOk);
    source->Seek(150);
    std::vector<float> block(2 * 100);
    source->Read(block.data(), 100);
    for (LSoundTime i = 0; i < 100; ++i)
        ASSERT_EQ(block[size_t(2 * i)], float(100 + (50 + i) % 100)) << i;
}
