// The effect stream over a render unit: the unit pulls the inner stream,
// the adapter de-interleaves and interleaves, seeks reset the unit's inputs,
// and without a unit (no Audio Units on Linux) the stream is unsupported.

#include "playback/units/audio_unit_effect_stream.h"
#include "tests/audio/stream/test_sources.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Pulls its input and scales channel c by (c + 1) x sign, recording what it
// was asked.
class ScaleUnit : public platform::media::RenderUnit
{
public:
    explicit ScaleUnit(uint32_t channels) : channels_(channels) {}
    int Render(int64_t sampleTime, uint32_t frames, const platform::media::RenderBuffers& out) override
    {
        times.push_back(sampleTime);
        sizes.push_back(frames);
        interleaved.push_back(out.interleaved);
        std::vector<float> in(size_t(frames) * channels_);
        if (input_)
            input_(context_, in.data(), frames);
        for (uint32_t i = 0; i < frames; i++)
            for (uint32_t c = 0; c < channels_; c++) {
                const float v = in[i * channels_ + c] * float(c + 1) * (c % 2 ? -1.0f : 1.0f);
                if (out.interleaved)
                    out.data[0][i * channels_ + c] = v;
                else
                    out.data[c][i] = v;
            }
        return 0;
    }
    void Reset(uint32_t element) override { resets.push_back(element); }
    void SetInput(InputProc fn, void* context) override
    {
        input_ = fn;
        context_ = context;
    }
    bool HasInput() const { return input_ != nullptr; }

    std::vector<int64_t> times;
    std::vector<uint32_t> sizes;
    std::vector<bool> interleaved;
    std::vector<uint32_t> resets;

private:
    uint32_t channels_;
    InputProc input_ = nullptr;
    void* context_ = nullptr;
};

// Stereo frames whose left sample is the frame number and right its negative half.
std::vector<float> Ramp(int frames)
{
    std::vector<float> s;
    for (int f = 0; f < frames; f++) {
        s.push_back(float(f));
        s.push_back(-0.5f * float(f));
    }
    return s;
}

} // namespace

TEST(AudioUnitEffectStream, ReadsPullTheUnitAtTheInnerPositionInEitherLayout)
{
    for (bool interleaved : {false, true}) {
        ScaleUnit unit(2);
        auto* inner = new TestBufferSource(44100, 2, Ramp(20000));
        AudioUnitEffectStream s(LSoundSource(inner), &unit, false, false, interleaved);
        ASSERT_EQ(s.GetStatus(), kStreamOk);
        EXPECT_EQ(s.GetRate(), 44100);
        s.Seek(100);
        std::vector<float> out(10000 * 2);
        s.Read(out.data(), 10000);
        // At most 8192 frames a pull, each at the inner stream's position.
        EXPECT_EQ(unit.times, (std::vector<int64_t>{100, 8292}));
        EXPECT_EQ(unit.sizes, (std::vector<uint32_t>{8192, 1808}));
        EXPECT_EQ(unit.interleaved.front(), interleaved);
        for (int f : {0, 1, 8191, 8192, 9999}) {
            EXPECT_EQ(out[size_t(f) * 2], float(100 + f)) << f;
            EXPECT_EQ(out[size_t(f) * 2 + 1], float(100 + f)) << f; // -0.5 x -2
        }
        EXPECT_EQ(s.GetPosition(), 10100);
    }
}

TEST(AudioUnitEffectStream, SeeksResetOneInputOrOnePerChannel)
{
    struct Case
    {
        bool single;
        uint8_t channels;
        std::vector<uint32_t> resets;
    } cases[] = {
        {true, 2, {0}},
        {false, 2, {0, 1}},
        {false, 1, {0}},
    };
    for (const Case& c : cases) {
        ScaleUnit unit(c.channels);
        auto* inner = new TestBufferSource(48000, c.channels, std::vector<float>(1000u * c.channels, 0.25f));
        AudioUnitEffectStream s(LSoundSource(inner), &unit, false, c.single, false);
        s.Seek(300);
        EXPECT_EQ(inner->position, 300);
        EXPECT_EQ(unit.resets, c.resets);
    }
}

TEST(AudioUnitEffectStream, WithoutAUnitTheStreamIsUnsupportedAndSilent)
{
    auto* inner = new TestBufferSource(44100, 2, Ramp(100));
    AudioUnitEffectStream s(LSoundSource(inner), nullptr, false, false, false);
    EXPECT_EQ(s.GetStatus(), kStreamUnsupported);
    std::vector<float> out(64 * 2, 1.0f);
    s.Read(out.data(), 64);
    EXPECT_EQ(std::count(out.begin(), out.end(), 0.0f), 128);

    // A borrowed unit is let go of with the stream.
    ScaleUnit unit(2);
    {
        AudioUnitEffectStream borrowed(LSoundSource(new TestBufferSource(44100, 2, Ramp(100))), &unit, false,
                                       false, false);
        EXPECT_TRUE(unit.HasInput());
    }
    EXPECT_FALSE(unit.HasInput());
}
