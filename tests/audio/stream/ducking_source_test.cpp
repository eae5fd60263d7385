/*
 * Checks a source that lowers music while a second input, the voice, is speaking. The music is a
 * constant 0.5, so dividing the output by it gives the gain of each frame. The voice is judged in
 * blocks of 10 ms and steers the gain without being heard in the output. The tests follow the
 * fades, the hold during pauses, the -40 dB threshold, seeking, and the case with no voice at all.
 */
#include "audio/stream/ducking_source.h"

#include "tests/audio/stream/test_sources.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int32_t kRate = 44100;
// 441 frames, or 10 ms, the unit in which the voice level is measured.
constexpr LSoundTime kBlock = kRate / 100;
constexpr float kMusic = 0.5f;
const LdB<signed char> kDuck(-20);

// A stereo voice: full-scale sine (0 dB blocks) over the given frame
// ranges, silence elsewhere.
LSoundSource Voice(LSoundTime frames, std::vector<std::pair<LSoundTime, LSoundTime>> speech,
                   float amplitude = 1.0f)
{
    std::vector<float> s(static_cast<size_t>(frames) * 2, 0.0f);
    // Ranges are in frames and exclude their end, so {kRate, 2 * kRate} speaks during the second
    // second.
    for (auto [from, to] : speech)
        for (LSoundTime f = from; f < to; ++f)
            s[2 * f] = s[2 * f + 1] = amplitude * static_cast<float>(std::sin(2 * M_PI * 441.0 * f / kRate));
    return LSoundSource(new TestBufferSource(kRate, 2, std::move(s)));
}

LSoundSource Music(LSoundTime frames)
{
    return LSoundSource(
        new TestBufferSource(kRate, 2, std::vector<float>(static_cast<size_t>(frames) * 2, kMusic)));
}

// The music gain of every frame, read in uneven blocks.
std::vector<float> Gains(LSoundSourceBase& s, LSoundTime frames)
{
    // 3001 is not a multiple of the 441-frame block, so reads begin and end inside voice blocks
    // and the gain must not depend on how reads are split.
    const std::vector<float> out = ReadAll(s, frames, 3001);
    std::vector<float> g(frames);
    for (LSoundTime f = 0; f < frames; ++f)
        g[f] = out[2 * f] / kMusic;
    return g;
}

} // namespace

TEST(DuckingSourceStream, FadesDownBeforeTheVoiceAndUpAfterTheHold)
{
    const LSoundTime frames = 6 * kRate;
    LDuckingSource duck(Music(frames), Voice(frames, {{kRate, 2 * kRate}}), kDuck);
    ASSERT_EQ(duck.GetStatus(), kStreamOk);
    const std::vector<float> g = Gains(duck, frames);
    const float low = kDuck.Amplitude();

    // The first loud block is block 100, ending at 44541; the fade-down of
    // 4410 frames ends there.
    const LSoundTime loud_end = 101 * kBlock;
    // 44541 - 4410 = 40131, which is 3969 frames before the voice begins at 44100. The source
    // therefore has to look ahead in the voice input.
    const LSoundTime fade_down_start = loud_end - kRate / 10;
    for (LSoundTime f = 0; f <= fade_down_start; f += 97)
        ASSERT_EQ(g[f], 1.0f) << f;
    EXPECT_EQ(g[fade_down_start], 1.0f);
    // The fade is linear in amplitude: halfway, the gain is (1 + 0.1) / 2 = 0.55.
    EXPECT_NEAR(g[fade_down_start + 2205], (1.0f + low) / 2, 1e-3);
    EXPECT_NEAR(g[loud_end], low, 1e-4);
    EXPECT_LT(g[loud_end - 1], g[loud_end - 2]);

    // The voice stops at block 200; the 36th quiet block (235) ends at
    // 104076, where the 8820-frame fade-up has brought the music back.
    const LSoundTime quiet_end = 236 * kBlock;
    // 104076 - 8820 = 95256. Until then the gain stays low, although the voice ended at frame
    // 88200.
    const LSoundTime fade_up_start = quiet_end - kRate / 5;
    for (LSoundTime f = loud_end; f <= fade_up_start; f += 101)
        ASSERT_NEAR(g[f], low, 1e-4) << f;
    EXPECT_NEAR(g[fade_up_start + 4410], (1.0f + low) / 2, 1e-3);
    EXPECT_NEAR(g[quiet_end], 1.0f, 1e-4);
    // The fade-up must still be running here: 100 frames before its end the gain is 1 - 0.9 * 100
    // / 8820, about 0.9898.
    EXPECT_LT(g[quiet_end - 100], 0.99f);
    for (LSoundTime f = quiet_end; f < frames; f += 103)
        ASSERT_NEAR(g[f], 1.0f, 1e-4) << f;
}

TEST(DuckingSourceStream, ShortPausesKeepTheMusicDucked)
{
    const LSoundTime frames = 5 * kRate;
    // A 300 ms pause inside the speech: shorter than the 350 ms hold.
    LDuckingSource duck(Music(frames), Voice(frames, {{kRate, 2 * kRate}, {2 * kRate + 13230, 3 * kRate}}),
                        kDuck);
    const std::vector<float> g = Gains(duck, frames);
    // The pause lasts 13230 / 441 = 30 blocks, short of the 36 quiet ones that bring the music
    // back, so the gain must not move before the speech ends.
    for (LSoundTime f = 101 * kBlock; f < 3 * kRate; f += 50)
        ASSERT_NEAR(g[f], kDuck.Amplitude(), 1e-4) << f;
}

TEST(DuckingSourceStream, BlockLevelsAndTheExactThreshold)
{
    struct Case
    {
        float value;
        signed char level;
    };
    // A constant stereo block reads about 3 dB above its sample value, and the fraction is dropped
    // toward zero: 0.0065 is -43.74 dB, plus 3.01 makes -40.73, which gives -40.
    const Case cases[] = {{0.0f, -127}, {0.0065f, -40}, {0.0071f, -39}, {1.0f, 3}, {1e-7f, -127}};
    for (const Case& c : cases) {
        std::vector<float> block(2 * kBlock, c.value);
        EXPECT_EQ(LDuckingSource::BlockLevel(block.data(), kBlock, 2), c.level) << c.value;
    }

    // A voice at exactly -40 dB neither starts the ducking...
    const LSoundTime frames = 3 * kRate;
    std::vector<float> edge(static_cast<size_t>(frames) * 2, 0.0065f);
    LDuckingSource quiet(Music(frames), LSoundSource(new TestBufferSource(kRate, 2, edge)), kDuck);
    for (float g : Gains(quiet, frames))
        ASSERT_EQ(g, 1.0f);

    // ...nor ends it once the voice has started.
    std::fill(edge.begin(), edge.begin() + 2 * kRate, 1.0f);
    // The loud part covers 2 * 44100 samples, which is one second of stereo. The two seconds at
    // -40 dB that follow far exceed the hold, yet the music must stay low: ending the ducking
    // takes a level below the threshold.
    LDuckingSource held(Music(frames), LSoundSource(new TestBufferSource(kRate, 2, edge)), kDuck);
    const std::vector<float> g = Gains(held, frames);
    for (LSoundTime f = kRate; f < frames; f += 100)
        ASSERT_NEAR(g[f], kDuck.Amplitude(), 1e-4) << f;
}

TEST(DuckingSourceStream, SilentDuckLevelMutesWhileTheVoiceSpeaks)
{
    const LSoundTime frames = 3 * kRate;
    LDuckingSource duck(Music(frames), Voice(frames, {{0, 2 * kRate}}),
                        LdB<signed char>(LdB<signed char>::kSilence));
    const std::vector<float> g = Gains(duck, frames);
    // The silence level has an amplitude of exactly zero, so the muted music can be compared
    // without a tolerance.
    EXPECT_EQ(g[kRate], 0.0f);
}

TEST(DuckingSourceStream, SeekSetsTheGainWithinOneFrame)
{
    const LSoundTime frames = 6 * kRate;
    LDuckingSource duck(Music(frames), Voice(frames, {{kRate, 3 * kRate}}), kDuck);
    std::vector<float> out(2 * 2);
    duck.Seek(2 * kRate); // mid-speech
    duck.Read(out.data(), 2);
    // Index 2 is the left sample of the second frame. By then the gain must have reached its
    // target instead of fading there over thousands of frames.
    EXPECT_NEAR(out[2] / kMusic, kDuck.Amplitude(), 1e-6);
    // The voice ended two seconds earlier, at frame 132300, so both the hold and the fade-up are
    // over.
    duck.Seek(5 * kRate); // long pause
    duck.Read(out.data(), 2);
    EXPECT_NEAR(out[2] / kMusic, 1.0f, 1e-6);
    EXPECT_EQ(duck.GetPosition(), 5 * kRate + 2);
}

TEST(DuckingSourceStream, WithoutSideChainTheMusicPassesAndQueryReportsState)
{
    const LSoundTime frames = kRate;
    LSoundSource music = Music(frames);
    // Moving the music before it is wrapped shows that the source takes its starting position from
    // the input.
    music->Seek(1234);
    LDuckingSource duck(music, LSoundSource(), kDuck);
    LDuckingState state{};
    EXPECT_TRUE(duck.Query(kQueryDuckingState, &state));
    EXPECT_EQ(state.previous_state, 3u);
    EXPECT_EQ(state.position, 1234);
    // A query is refused when there is nowhere to put the answer, and so is a kind this source
    // does not answer.
    EXPECT_FALSE(duck.Query(kQueryDuckingState, nullptr));
    EXPECT_FALSE(duck.Query(kQueryDelay, &state));
    std::vector<float> out(2 * 8192);
    duck.Read(out.data(), 8192);
    for (float x : out)
        ASSERT_EQ(x, kMusic);
}
