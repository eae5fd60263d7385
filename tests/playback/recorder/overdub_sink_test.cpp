// The overdub sink: the existing audio read in step with the input and the
// sum written to the take's cache file, read back through the take's list.

#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "playback/recorder/overdub_sink.h"
#include "tests/audio/stream/test_sources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Each test gets a cache folder of its own under /tmp, since the take's samples go to cache files.
// The test writes input through the sink, destroys the sink and then reads the take back through a
// cut-list source, all while the folder still exists.
class OverdubSink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X's in place with the name it made.
        char tmpl[] = "/tmp/klangor-overdub-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        SetCacheFolder(root_.c_str());
    }
    void TearDown() override
    {
        SetCacheFolder("");
        (void)system(("rm -rf '" + root_ + "'").c_str());
    }
    static std::vector<float> ReadBack(const LCutListAudio& list)
    {
        // Samples are interleaved, so the buffer holds frames times channels, while Read is given
        // frames.
        std::vector<float> out(size_t(list.GetLength()) * list.GetChannels());
        LSoundSource source;
        CreateCutListSource(source, list);
        source->Read(out.data(), list.GetLength());
        return out;
    }
    std::string root_;
};

} // namespace

TEST_F(OverdubSink, TheTakeHoldsTheExistingAudioPlusTheInputUntilTheStreamEnds)
{
    struct Case
    {
        uint8_t mixingChannels; // 0: no mixing stream
        LSoundTime mixingFrames;
        // The sink records two channels. The mono stream in the last case does not match and must
        // be left out of the take, though it is still owned and released.
        bool mixed; // whether the existing audio is in the take
    };
    const Case cases[] = {{2, 100, true}, {0, 0, false}, {1, 100, false}};
    for (const Case& c : cases) {
        std::vector<float> existing;
        // The left channel climbs by 0.001 per frame and the right stays at -0.25, so a shifted
        // frame or swapped channels would change the sums.
        for (LSoundTime f = 0; f < c.mixingFrames; ++f)
            for (int ch = 0; ch < c.mixingChannels; ++ch)
                existing.push_back(ch == 0 ? float(f) / 1000.0f : -0.25f);
        int deleted = 0;
        LSoundSource mixing, playback;
        if (c.mixingChannels) {
            // Mixing and playback carry the same samples in separate objects, as each is read at
            // its own position. The take must hold them once, so adding both would fail. Both
            // count their destruction in deleted.
            mixing = LSoundSource(
                new TestBufferSource(44100, c.mixingChannels, existing, kPeakBoundUnknown, &deleted));
            playback = LSoundSource(
                new TestBufferSource(44100, c.mixingChannels, existing, kPeakBoundUnknown, &deleted));
        }
        LCutListAudio take;
        {
            LSoundSink sink(new KROverdubSink(&take, 44100, 2, playback, mixing));
            // Gives up the local references, so the sink holds the last ones and its end must
            // destroy both streams.
            mixing.Reset();
            playback.Reset();
            // 60 + 60 + 60 frames: the second buffer crosses the stream's end.
            for (int b = 0; b < 3; ++b) {
                std::vector<float> input(120);
                for (int f = 0; f < 60; ++f) {
                    input[size_t(f) * 2] = 0.5f;
                    // The right input numbers the frames across all three buffers. Frames 100 to
                    // 119 of the second buffer come after the mixing stream's end and must pass
                    // through unchanged.
                    input[size_t(f) * 2 + 1] = float(b * 60 + f) / 4096.0f;
                }
                sink->Write(input.data(), 60);
            }
        }
        EXPECT_EQ(deleted, c.mixingChannels ? 2 : 0) << "the sink releases both streams";
        // The input alone sets the length: 180 frames, though the mixing stream ends at 100.
        ASSERT_EQ(take.GetLength(), 180);
        const std::vector<float> back = ReadBack(take);
        for (LSoundTime f = 0; f < 180; ++f) {
            // At frame 50 of the first case the left is 0.5 + 0.05 = 0.55; from frame 100 on it is
            // back to 0.5.
            const bool under = c.mixed && f < c.mixingFrames;
            const float left = 0.5f + (under ? float(f) / 1000.0f : 0.0f);
            const float right = float(f) / 4096.0f + (under ? -0.25f : 0.0f);
            ASSERT_FLOAT_EQ(back[size_t(f) * 2], left) << int(c.mixingChannels) << " frame " << f;
            ASSERT_FLOAT_EQ(back[size_t(f) * 2 + 1], right) << int(c.mixingChannels) << " frame " << f;
        }
    }
}
