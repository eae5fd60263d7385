/*
 * Feeds LAudioMixer with constant signals, so that each output sample is a plain sum of routed
 * levels that can be worked out by hand. A test sets sources by id, adds routes from a source
 * channel to an output channel, and reads the result through the stream that CreateStream fills
 * in. Some tests keep the raw source pointer to watch or move its position behind the mixer's
 * back. The last test changes the mixer on one thread while another reads the stream.
 */
#include "audio/stream/audio_mixer.h"

#include "tests/audio/stream/test_sources.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

// The frame must hold one value per channel, as it is repeated as is to form interleaved samples.
// The caller wraps the new source in an LSoundSource.
TestBufferSource* Constant(uint8_t channels, LSoundTime frames, std::vector<float> frame,
                           int32_t rate = 44100)
{
    std::vector<float> s;
    for (LSoundTime f = 0; f < frames; ++f)
        s.insert(s.end(), frame.begin(), frame.end());
    return new TestBufferSource(rate, channels, std::move(s));
}

std::vector<float> ReadFrames(LSoundSource& s, LSoundTime frames)
{
    std::vector<float> out(static_cast<size_t>(frames) * s->GetChannels());
    s->Read(out.data(), frames);
    return out;
}

} // namespace

TEST(AudioMixerStream, RoutesAndGains)
{
    struct Case
    {
        signed char gain;
        float want;
    };
    const float x = 0.3f;
    // The wanted factor is 10^(gain / 20): 6 dB gives 1.9952623 and -20 dB gives 0.1. At -127 the
    // route is expected to be silent.
    for (const Case& c : {Case{0, x}, Case{6, x * 1.9952623f}, Case{-127, 0.0f}, Case{-20, x * 0.1f}}) {
        LAudioMixer mixer;
        mixer.SetSource(LSoundSource(Constant(1, 100, {x})), 7);
        mixer.AddRoute(7, 0, 0);
        mixer.AddRoute(7, 0, 1);
        // Only the route to output 1 gets a gain, so output 0 also shows that a gain belongs to
        // one route and not to the whole source.
        mixer.SetGain(7, 0, 1, LdB<signed char>(c.gain));
        LSoundSource stream;
        mixer.CreateStream(stream);
        const std::vector<float> out = ReadFrames(stream, 10);
        EXPECT_EQ(out[0], x); // unity adds bit for bit
        EXPECT_NEAR(out[1], c.want, 1e-6) << int(c.gain);
    }
}

TEST(AudioMixerStream, SumsSourcesAndIgnoresUnroutedAndOutOfRangeRoutes)
{
    LAudioMixer mixer;
    auto* unrouted = Constant(1, 1000, {0.9f});
    mixer.SetSource(LSoundSource(Constant(2, 1000, {0.1f, 0.2f})), 0);
    mixer.SetSource(LSoundSource(Constant(2, 1000, {0.01f, 0.02f})), 1);
    mixer.SetSource(LSoundSource(unrouted), 2);
    for (int id : {0, 1}) {
        mixer.AddRoute(id, 0, 0);
        mixer.AddRoute(id, 1, 1);
        mixer.AddRoute(id, 1, 1); // stored once
    }
    mixer.AddRoute(0, 0, 2);   // the mixer has two channels
    mixer.AddRoute(0, 0, 255); // nowhere to go either
    LSoundSource stream;
    mixer.CreateStream(stream);
    const std::vector<float> out = ReadFrames(stream, 100);
    // 0.1 + 0.01 on the left and 0.2 + 0.02 on the right. Had the repeated route counted twice,
    // the right side would be 0.44.
    EXPECT_FLOAT_EQ(out[0], 0.11f);
    EXPECT_FLOAT_EQ(out[1], 0.22f);
    EXPECT_EQ(unrouted->position, 100); // still read
}

TEST(AudioMixerStream, SetSourceOnAnExistingIdKeepsRoutesAndGains)
{
    LAudioMixer mixer;
    mixer.SetSource(LSoundSource(Constant(1, 100, {0.5f})), 3);
    mixer.AddRoute(3, 0, 1);
    mixer.SetGain(3, 0, 1, LdB<signed char>(-6));
    // The route and gain were set for the old source. The new one must come out on channel 1
    // alone, at 0.25 * 10^(-6 / 20), or about 0.125.
    mixer.SetSource(LSoundSource(Constant(1, 100, {0.25f})), 3);
    LSoundSource stream;
    mixer.CreateStream(stream);
    const std::vector<float> out = ReadFrames(stream, 1);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[1], 0.25f * LdB<signed char>(-6).Amplitude());
}

TEST(AudioMixerStream, LengthPositionAndSeekKeepOffsets)
{
    LAudioMixer mixer;
    auto* a = Constant(1, 3000, {0.1f});
    auto* b = Constant(1, 1000, {0.1f});
    mixer.SetSource(LSoundSource(a), 0);
    mixer.SetSource(LSoundSource(b), 1);
    LSoundSource stream;
    mixer.CreateStream(stream);
    // The longer source sets the length of the mix.
    EXPECT_EQ(stream->GetLength(), 3000);
    a->position = 500;
    b->position = 300;
    EXPECT_EQ(stream->GetPosition(), 500);
    // A seek moves the sources by the same distance: from 500 to 1000 is +500, so b goes from 300
    // to 800 and stays 200 frames behind a.
    stream->Seek(1000);
    EXPECT_EQ(a->position, 1000);
    EXPECT_EQ(b->position, 800);
    stream->Seek(2900); // b would go to 2700, past its end
    EXPECT_EQ(b->position, 1000);
    EXPECT_EQ(a->position, 2900);
}

TEST(AudioMixerStream, ResamplesSourcesOfAnotherRate)
{
    LAudioMixer mixer;
    mixer.SetSource(LSoundSource(Constant(1, 22050, {0.5f}, 22050)), 0);
    mixer.AddRoute(0, 0, 0);
    LSoundSource stream;
    mixer.CreateStream(stream);
    // One second of input at 22050 Hz becomes one second at the mixer's 44100 Hz.
    EXPECT_EQ(stream->GetLength(), 44100);
    stream->Seek(20000);
    const std::vector<float> out = ReadFrames(stream, 100);
    EXPECT_NEAR(out[0], 0.5f, 0.01f);
}

TEST(AudioMixerStream, StreamOutlivesTheMixer)
{
    LSoundSource stream;
    {
        LAudioMixer mixer;
        mixer.SetSource(LSoundSource(Constant(1, 100, {0.5f})), 0);
        mixer.AddRoute(0, 0, 0);
        mixer.CreateStream(stream);
    }
    // The mixer is gone by now, so the stream has to keep the sources and routes alive by itself.
    EXPECT_EQ(ReadFrames(stream, 1)[0], 0.5f);
}

// The feeder reads while the main thread rebuilds sources and routes.
TEST(AudioMixerStream, FeederReadsWhileMainThreadChangesSources)
{
    LAudioMixer mixer;
    mixer.SetSource(LSoundSource(Constant(2, 44100 * 30, {0.25f, 0.25f})), 0);
    mixer.AddRoute(0, 0, 0);
    mixer.AddRoute(0, 1, 1);
    LSoundSource stream;
    mixer.CreateStream(stream);
    std::atomic<bool> stop{false};
    // The feeder only counts bad samples; the main thread checks the count once, after the join.
    std::atomic<int> bad{0};
    std::thread feeder([&] {
        std::vector<float> out(2 * 1024);
        while (!stop.load()) {
            stream->Read(out.data(), 1024);
            // Every sum of whole sources is a multiple of 0.25 up to 1.75.
            for (float v : out)
                if (v < 0.0f || v > 1.75f || v * 4 != std::floor(v * 4))
                    bad.fetch_add(1);
            stream->GetLength();
            stream->GetPosition();
        }
    });
    // Ids 1 to 3 are replaced in turn, and their routes are added again because RemoveAllSources
    // clears the mixer at every 50th pass. The top sum is 0.25 + 3 * 0.5 = 1.75, and such values
    // are exact in a float, so any other value means a half-changed mix was read.
    for (int i = 0; i < 300; ++i) {
        mixer.SetSource(LSoundSource(Constant(2, 44100, {0.5f, 0.5f})), 1 + i % 3);
        mixer.AddRoute(1 + i % 3, 0, 0);
        mixer.AddRoute(1 + i % 3, 1, 1);
        if (i % 50 == 49)
            mixer.RemoveAllSources();
    }
    // Must come before the join, as the feeder loops until it sees the flag.
    stop = true;
    feeder.join();
    EXPECT_EQ(bad.load(), 0);
}
