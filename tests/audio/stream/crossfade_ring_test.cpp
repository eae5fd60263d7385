#include "audio/stream/crossfade_ring.h"

#include "tests/audio/stream/test_sources.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

constexpr uint64_t kRing = LCrossFadeSource::kRingSamples;

// Frame f, channel c reads as f + c / 10 (or its negation), so recorded
// samples can be told apart.
LSoundSource Ramp(uint8_t channels, LSoundTime frames, float sign = 1.0f)
{
    std::vector<float> s(static_cast<size_t>(frames) * channels);
    for (LSoundTime f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            s[f * channels + c] = sign * (static_cast<float>(f) + c / 10.0f);
    return LSoundSource(new TestBufferSource(44100, channels, std::move(s)));
}

} // namespace

TEST(CrossFadeRingStream, BuilderNeedsTheRing)
{
    LCrossFadeSource record;
    LSoundSource out;
    CreateCrossFadeRingSource(out, &record, Ramp(2, 10));
    EXPECT_EQ(out.Get(), GetNullSoundSource());
    ASSERT_TRUE(record.AllocateRing());
    CreateCrossFadeRingSource(out, &record, Ramp(2, 10));
    EXPECT_NE(out.Get(), GetNullSoundSource());
    EXPECT_EQ(out->GetStatus(), kStreamOk);
}

TEST(CrossFadeRingStream, RecordsAndWrapsAtTheRingEnd)
{
    LCrossFadeSource record;
    ASSERT_TRUE(record.AllocateRing());
    record.ring_index = kRing - 500;
    LCrossFadeRingSource s(&record, Ramp(2, 5000));
    std::vector<float> out(2000);
    s.Read(out.data(), 1000);
    EXPECT_EQ(record.ring_index, 1500u);
    EXPECT_EQ(record.ring[kRing - 500], 0.0f);
    EXPECT_EQ(record.ring[kRing - 1], 249.1f);
    EXPECT_EQ(record.ring[0], 250.0f);
    EXPECT_EQ(record.ring[1499], 999.1f);
    EXPECT_EQ(out[1999], 999.1f);
}

TEST(CrossFadeRingStream, PendingCrossfadeBlendsFromWhatWasPlayedThere)
{
    LCrossFadeSource record;
    ASSERT_TRUE(record.AllocateRing());
    // First pass records frames 0..99 of one stream.
    {
        LCrossFadeRingSource first(&record, Ramp(2, 1000));
        std::vector<float> out(200);
        first.Read(out.data(), 100);
    }
    // A new stream on the same record seeks back 100 frames: the index moves
    // back by 200 samples, onto what was delivered for frame 0.
    LSoundSource second = Ramp(2, 1000, -1.0f);
    second->Seek(100);
    LCrossFadeRingSource s(&record, second);
    s.Seek(0);
    EXPECT_EQ(record.ring_index, 0u);
    record.crossfade_pending = true;
    std::vector<float> out(8);
    s.Read(out.data(), 4);
    EXPECT_FALSE(record.crossfade_pending);
    const float old_w[] = {1.0f, 0.75f, 0.5f, 0.25f};
    for (int k = 0; k < 4; ++k) {
        for (int c = 0; c < 2; ++c) {
            const float old_sample = k + c / 10.0f;
            const float new_sample = -old_sample;
            EXPECT_FLOAT_EQ(out[2 * k + c], old_sample * old_w[k] + new_sample * (1.0f - old_w[k])) << k;
        }
    }
    // The blended block is what the ring now holds.
    EXPECT_EQ(record.ring[2], out[2]);
    // Without a pending mark the next block is the new audio only.
    s.Read(out.data(), 4);
    EXPECT_EQ(out[0], -4.0f);
}

TEST(CrossFadeRingStream, WideInputsPassThroughUnrecorded)
{
    LCrossFadeSource record;
    ASSERT_TRUE(record.AllocateRing());
    record.ring_index = 77;
    LCrossFadeRingSource s(&record, Ramp(48, 100));
    record.crossfade_pending = true;
    std::vector<float> out(48 * 10);
    s.Read(out.data(), 10);
    EXPECT_EQ(out[48 * 9 + 1], 9.1f);
    EXPECT_EQ(record.ring_index, 77u);
    EXPECT_EQ(record.ring[77], 0.0f);
    EXPECT_FALSE(record.crossfade_pending);
}

TEST(CrossFadeRingStream, LongReadsKeepTheIndexInStep)
{
    LCrossFadeSource record;
    ASSERT_TRUE(record.AllocateRing());
    LCrossFadeRingSource s(&record, Ramp(4, 100000));
    std::vector<float> out(4 * 70000);
    s.Read(out.data(), 70000); // more than the working buffer at once
    EXPECT_EQ(record.ring_index, 280000u);
    EXPECT_EQ(record.ring[279999], 69999.3f);
    EXPECT_EQ(out[279999], 69999.3f);
}

TEST(CrossFadeRingStream, PlayerThreadSetsThePendingMark)
{
    LCrossFadeSource record;
    ASSERT_TRUE(record.AllocateRing());
    LSoundSource input(new TestBufferSource(44100, 2, std::vector<float>(2 * 44100 * 20, 0.5f)));
    LCrossFadeRingSource s(&record, input);
    // As if a whole ring span of the same audio had played already.
    std::fill(record.ring.Get(), record.ring.Get() + kRing, 0.5f);
    std::vector<float> out(2 * 512);
    std::atomic<bool> stop{false};
    std::thread player([&] {
        while (!stop.load())
            record.crossfade_pending = true;
    });
    float worst = 0.0f;
    for (int i = 0; i < 1000; ++i) {
        s.Read(out.data(), 512);
        // Whatever the ring holds for a position is the same audio, so every
        // blend, wherever the mark lands, is seamless.
        if (i % 10 == 0)
            s.Seek(s.GetPosition() - 256);
        for (float v : out)
            worst = std::max(worst, std::fabs(v - 0.5f));
    }
    stop = true;
    player.join();
    EXPECT_LT(worst, 1e-5f);
}
