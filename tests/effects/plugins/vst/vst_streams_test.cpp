// Audio through hosted plug-ins as pull streams: the VST 2 effect stream and
// the VST 3 one, the channel conversions around them, the set-up calls and
// the time record, failures.

#include "effects/plugins/vst/vst_plugin_streams.h"

#include "core/threads/task_context.h"
#include "effects/plugins/host/plugin_preset.h"
#include "effects/plugins/host/vst_search.h"
#include "effects/plugins/vst/vst3_plugin_instance.h"
#include "effects/plugins/vst/vst_plugin_process.h"
#include "tests/effects/plugins/vst/vst3_fixture_helper.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

namespace {

// Interleaved frames of a formula: channel c at frame i is a sine of its own.
class FormulaSource : public LSoundSourceBase
{
public:
    // The length does not stop reads: it marks where the samples turn to zero and is what
    // GetLength reports.
    FormulaSource(int32_t rate, uint8_t channels, LSoundTime length)
        : LSoundSourceBase(rate, channels, kPeakBoundUnit), length_(length)
    {
    }
    // The divisor is a fixed 44100 whatever rate the source announces, so a test at 48000 or 32000
    // can compare output with this formula frame by frame. Channel 0 uses 220, channel 1 uses 440,
    // and the peak is 0.8, so two channels summed stay within 1.6.
    static float Value(int32_t c, LSoundTime i)
    {
        return float(0.8 * std::sin(2 * M_PI * (220.0 * (c + 1)) * double(i) / 44100.0));
    }
    // Fills the whole buffer however far the position is: frames at or past the length become
    // zeros. The position moves on by the full count after the loop, because the loop adds i to
    // the starting value.
    void Read(float* buffer, LSoundTime frames) override
    {
        for (LSoundTime i = 0; i < frames; ++i)
            for (int32_t c = 0; c < channels_; ++c)
                buffer[i * channels_ + c] = position_ + i < length_ ? Value(c, position_ + i) : 0.0f;
        position_ += frames;
    }
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return length_; }
    void Seek(LSoundTime frame) override { position_ = frame; }

private:
    LSoundTime length_;
    // Frame the next Read starts from, counted from the beginning and not limited by the length.
    LSoundTime position_ = 0;
};

// Reads in blocks as a player would; 20000 frames become 8192, 8192 and 3616. The buffer is filled
// with -7 first, a value the formula and its sums cannot reach, so samples a stream fails to write
// stand out.
std::vector<float> Pull(LSoundSource& s, LSoundTime frames, LSoundTime block = 8192)
{
    std::vector<float> out(size_t(frames) * s->GetChannels(), -7.0f);
    for (LSoundTime at = 0; at < frames; at += block)
        s->Read(out.data() + at * s->GetChannels(), std::min(block, frames - at));
    return out;
}

class VSTStreams : public vst3fix::Fixtures
{
};

TEST(VSTStreamCopies, ChannelsMoveBothWaysForEveryFrameCount)
{
    // The counts include none, one, and values below, at and above a multiple of four, where a
    // copy that works in groups would have to handle a remainder.
    for (int64_t frames : {0, 1, 3, 4, 5, 8, 13})
        for (int32_t channels : {1, 2, 3})
        {
            std::vector<float> inter(size_t(frames * channels));
            // Each sample is different and none is zero, so a sample from the wrong channel or
            // frame cannot pass for the right one or for an untouched zero.
            for (size_t i = 0; i < inter.size(); ++i)
                inter[i] = float(i) + 0.5f;
            for (int32_t c = 0; c < channels; ++c)
            {
                // One element longer than needed; the -1 at its end reveals a write past the last
                // frame.
                std::vector<float> one(size_t(frames) + 1, -1.0f);
                DeinterleaveChannel(inter.data(), channels, c, one.data(), frames);
                for (int64_t i = 0; i < frames; ++i)
                    ASSERT_EQ(one[size_t(i)], float(i * channels + c) + 0.5f);
                EXPECT_EQ(one[size_t(frames)], -1.0f) << "nothing past the frames";
                // Zeroed so that the other channels can be seen to stay untouched. With three
                // channels and c = 1, just the samples 1, 4, 7 and so on may change.
                std::vector<float> back(inter.size(), 0.0f);
                InterleaveChannel(one.data(), back.data(), channels, c, frames);
                for (int64_t i = 0; i < frames; ++i)
                    for (int32_t k = 0; k < channels; ++k)
                        ASSERT_EQ(back[size_t(i * channels + k)], k == c ? inter[size_t(i * channels + k)] : 0.0f);
            }
        }
}

// Follows audio from a pull source through a VST 3 component, looking at the samples and at what
// the component was told about rate and block size.
TEST_F(VSTStreams, VST3GainHalvesASineThroughTheEffectObject)
{
    const std::string bundle = FreshBundle("Reverb");
    VSTPluginProcess p(bundle);
    ASSERT_TRUE(p.IsUsable());
    char name[260];
    p.GetName(name, sizeof name);
    EXPECT_STREQ(name, "Reverb (vst3)");
    EXPECT_EQ(p.GetParamCount(), 0);
    EXPECT_EQ(p.GetPresetCount(), 0);
    VST3FixtureLog* log = vst3fix::LogOf(bundle);
    // The gain is set through the log, which exists once the bundle is loaded, as the effect
    // object reports no parameters for this plug-in.
    log->gain = 0.5f;
    const LSoundTime n = 20000;
    // A mono sine at 48 kHz: the rate reaches the plug-in.
    LSoundSource input(new FormulaSource(48000, 1, n));
    LSoundSource out;
    p.CreateStream(out, input);
    ASSERT_EQ(out->GetStatus(), kStreamOk);
    EXPECT_EQ(out->GetChannels(), 1);
    EXPECT_EQ(log->setupRate, 48000.0);
    EXPECT_EQ(log->setupBlock, kVSTHostBlockFrames);
    EXPECT_EQ(out->GetLength(), n);
    // Reads of 8192 frames reach the component as blocks of at most the host's.
    const std::vector<float> got = Pull(out, n);
    for (LSoundTime i = 0; i < n; ++i)
        ASSERT_FLOAT_EQ(got[size_t(i)], 0.5f * FormulaSource::Value(0, i)) << i;
    EXPECT_EQ(log->maxSamples, kVSTHostBlockFrames);
    // The last read has 20000 - 2 x 8192 = 3616 frames, and its final block is what remains after
    // whole host blocks. The length must be chosen so that this remainder is not zero, since the
    // last block would then be a full one.
    EXPECT_EQ(log->lastSamples, (n % 8192) % kVSTHostBlockFrames);
}

TEST_F(VSTStreams, StereoThroughAMonoVST3ComesBackStereo)
{
    // The fixture's first input and its output have one channel.
    const std::string bundle = FreshBundle("Reverb");
    VSTPluginProcess p(bundle);
    ASSERT_TRUE(p.IsUsable());
    vst3fix::LogOf(bundle)->gain = 1.0f;
    LSoundSource input(new FormulaSource(44100, 2, 4096));
    LSoundSource out;
    p.CreateStream(out, input);
    ASSERT_EQ(out->GetStatus(), kStreamOk);
    ASSERT_EQ(out->GetChannels(), 2);
    const std::vector<float> got = Pull(out, 4096);
    for (LSoundTime i = 0; i < 4096; i += 37)
    {
        // The two channels summed to one, then that one on both.
        const float mono = FormulaSource::Value(0, i) + FormulaSource::Value(1, i);
        // The channels are added without halving, so the result can exceed 1. The tolerance allows
        // for rounding in the sum.
        EXPECT_NEAR(got[size_t(2 * i)], mono, 1e-5f) << i;
        EXPECT_NEAR(got[size_t(2 * i + 1)], mono, 1e-5f) << i;
    }
}

TEST_F(VSTStreams, VST3FailureGivesSilenceAndUnservedBundlesPassAudioThrough)
{
    const std::string bundle = FreshBundle("Reverb");
    VSTPluginProcess p(bundle);
    ASSERT_TRUE(p.IsUsable());
    VST3FixtureLog* log = vst3fix::LogOf(bundle);
    LSoundSource out;
    p.CreateStream(out, LSoundSource(new FormulaSource(44100, 1, 1000)));
    // Refused after the stream was created, so set-up succeeds and the processing call itself is
    // what fails.
    log->refuseProcess = 1;
    const std::vector<float> got = Pull(out, 1000);
    // Pull filled the buffer with -7, so zeros mean that the stream wrote silence. Its status
    // stays good, unlike a VST 2 stream whose plug-in was closed.
    for (float v : got)
        ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(out->GetStatus(), kStreamOk);

    for (const char* fixture : {"Plain", "Lonely"})
    {
        SCOPED_TRACE(fixture);
        VSTPluginProcess q(FreshBundle(fixture));
        EXPECT_FALSE(q.IsUsable());
        LSoundSource input(new FormulaSource(44100, 2, 100));
        LSoundSource through;
        q.CreateStream(through, input);
        // The very same source object comes back, not a stream wrapped around it.
        EXPECT_EQ(through.Get(), input.Get());
    }
}

class VST2Streams : public vstfix::Fixtures
{
protected:
    // Gives each test its own library path, so the call counters in the log start without another
    // test's calls.
    std::string Load(const std::string& fixture)
    {
        const std::string path = Fresh(fixture);
        Validate({path});
        return path;
    }
};

TEST_F(VST2Streams, EffectStreamSetsUpProcessesAndFillsTheTimeRecord)
{
    const std::string path = Load("gain");
    VSTPluginProcess p(path);
    ASSERT_TRUE(p.IsUsable());
    FixtureLog* log = vstfix::LogOf(path);
    // Loading already sent calls to the plug-in; remembering the length here keeps them out of the
    // sequence compared below.
    const int before = log->sequenceLength;
    LSoundSource input(new FormulaSource(32000, 2, 9000));
    LSoundSource out;
    p.CreateStream(out, input);
    ASSERT_EQ(out->GetStatus(), kStreamOk);
    // A plug-in not yet switched on is not switched off first.
    const std::vector<int> expected = {effStopProcess, effSetSampleRate, effSetBlockSize, effMainsChanged,
                                       effStartProcess};
    std::vector<int> seen(log->sequence + before, log->sequence + log->sequenceLength);
    // Capability questions may come at any point and do not alter the plug-in's state, so they are
    // taken out before the order is compared.
    seen.erase(std::remove_if(seen.begin(), seen.end(),
                              [](int op) { return op == effCanDo; }),
               seen.end());
    // Rate and block size have to arrive before the plug-in is switched on, and processing starts
    // last.
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(log->sampleRate, 32000.0f);
    EXPECT_EQ(log->blockSize, kVSTHostBlockFrames);

    // The gain doubles its first parameter (0.5): unity. A read of 8192
    // frames reaches the plug-in as calls of at most the host's block, each
    // with the time record of its own first frame.
    std::vector<float> got(size_t(8192) * 2);
    const int callsBefore = log->processCalls;
    out->Read(got.data(), 8192);
    EXPECT_EQ(log->maxFrames, kVSTHostBlockFrames);
    // Division rounded up. Were the host block 3000 frames, 8192 would take three calls of 3000,
    // 3000 and 2192.
    EXPECT_EQ(log->processCalls - callsBefore, (8192 + kVSTHostBlockFrames - 1) / kVSTHostBlockFrames);
    // The start of the block that holds the last frame, 8191. With the same 3000 as an example,
    // 8191 / 3000 is 2, so the last call would begin at 6000.
    EXPECT_EQ(log->timeSamplePos, double((8191 / kVSTHostBlockFrames) * kVSTHostBlockFrames));
    for (LSoundTime i = 0; i < 8192; ++i)
        for (int c = 0; c < 2; ++c)
            ASSERT_FLOAT_EQ(got[size_t(2 * i + c)], FormulaSource::Value(c, i)) << i;
    // Reads the remaining 808 of the 9000 frames. They fit in one host block, so the recorded
    // position is the start of this read, 8192, and shows that the count carries on between reads.
    out->Read(got.data(), 808);
    EXPECT_EQ(log->timeSamplePos, 8192.0);
    EXPECT_EQ(log->timeSampleRate, 32000.0);
    EXPECT_EQ(log->timeTempo, 120.0);
    EXPECT_EQ(log->timeNumerator, 4);
    EXPECT_EQ(log->timeDenominator, 4);
    EXPECT_EQ(log->timeSmpteRate, 1);
    EXPECT_EQ(log->timeFlags, 0);
    for (LSoundTime i = 0; i < 808; i += 11)
        for (int c = 0; c < 2; ++c)
            ASSERT_FLOAT_EQ(got[size_t(2 * i + c)], FormulaSource::Value(c, 8192 + i));
}

// Plug-ins may assert that they are on when switched off: over a scan (the
// validator's load and close), two streams and the close of the process,
// every effMainsChanged 0 comes after a 1.
TEST_F(VST2Streams, APluginIsSwitchedOffOnlyAfterItWasSwitchedOn)
{
    // Listed further down and not here, because the validator has to run on the plug-in first.
    const std::string path = Fresh("gain");
    // Held, so that the log outlives the validator's own unload.
    void* held = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    ASSERT_TRUE(held);
    FixtureLog* log = vstfix::LogOf(path);
    ASSERT_TRUE(log);
    VSTValidatorRequest request{};
    request.repeatCount = 2;
    LNullTaskContext task;
    EXPECT_EQ(ValidateVSTPlugin(&task, path, request), 0);
    // Without this, a scan that never opened the plug-in would let the switching rule pass with
    // nothing to check.
    EXPECT_GE(log->counts[effClose], 3) << "the scan did not reach the plug-in";
    Validate({path});
    {
        // The inner scope destroys the object before the log is copied, so the calls made at its
        // close are included.
        VSTPluginProcess p(path);
        ASSERT_TRUE(p.IsUsable());
        for (int i = 0; i < 2; ++i) {
            LSoundSource input(new FormulaSource(44100, 2, 3000));
            LSoundSource out;
            p.CreateStream(out, input);
            ASSERT_EQ(out->GetStatus(), kStreamOk);
            Pull(out, 3000);
        }
    }
    const std::vector<int> mains(log->mains, log->mains + log->mainsLength);
    // Starts as off, so a 0 as the first call fails. The sequence 1, 0, 1, 0 passes, while 1, 0, 0
    // fails at its third call.
    bool on = false;
    for (size_t i = 0; i < mains.size(); ++i) {
        if (mains[i] == 0)
            EXPECT_TRUE(on) << "switched off while off, call " << i;
        on = mains[i] != 0;
    }
    // Both come from the two streams, which means that the scan switched nothing on.
    EXPECT_EQ(std::count(mains.begin(), mains.end(), 1), 2) << "one switch-on a stream";
    // Stops the test here if nothing was logged, as back() on an empty vector is undefined.
    ASSERT_FALSE(mains.empty());
    EXPECT_EQ(mains.back(), 0) << "left on at the close";
    // Released last, since the log is memory inside this library.
    dlclose(held);
}

// Covers both mismatches: a stereo file into a mono plug-in and a mono file into a stereo one.
TEST_F(VST2Streams, ChannelCountsAreConvertedAroundThePlugin)
{
    struct Case
    {
        const char* fixture;
        uint8_t fileChannels;
    };
    for (const Case& c : std::vector<Case>{{"mono", 2}, {"gain", 1}})
    {
        SCOPED_TRACE(c.fixture);
        const std::string path = Load(c.fixture);
        VSTPluginProcess p(path);
        ASSERT_TRUE(p.IsUsable());
        LSoundSource out;
        p.CreateStream(out, LSoundSource(new FormulaSource(44100, c.fileChannels, 3000)));
        ASSERT_EQ(out->GetStatus(), kStreamOk);
        // The listener gets the channel count of the file, not that of the plug-in.
        ASSERT_EQ(out->GetChannels(), c.fileChannels);
        const std::vector<float> got = Pull(out, 3000);
        for (LSoundTime i = 0; i < 3000; i += 29)
        {
            // Both directions add channels without scaling. A mono sample of 0.3 is doubled onto
            // two channels and summed back to 0.6, given that the fixture's gain is unity at its
            // default.
            if (c.fileChannels == 2)
            {
                // Mixed to one channel, processed, put on both.
                const float mono = FormulaSource::Value(0, i) + FormulaSource::Value(1, i);
                EXPECT_NEAR(got[size_t(2 * i)], mono, 1e-5f);
                EXPECT_NEAR(got[size_t(2 * i + 1)], mono, 1e-5f);
            }
            else
            {
                // Made stereo (the same on both), processed, summed back to one.
                EXPECT_NEAR(got[size_t(i)], 2 * FormulaSource::Value(0, i), 1e-5f);
            }
        }
    }
}

// The plug-in loads and its stream is created as usual, but it is not called. The buffer must
// still be written, with zeros in place of the -7 from Pull.
TEST_F(VST2Streams, WithoutReplacingProcessingTheOutputIsSilent)
{
    const std::string path = Load("noreplacing");
    VSTPluginProcess p(path);
    ASSERT_TRUE(p.IsUsable());
    LSoundSource out;
    p.CreateStream(out, LSoundSource(new FormulaSource(44100, 2, 2000)));
    const std::vector<float> got = Pull(out, 2000);
    for (float v : got)
        ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(vstfix::LogOf(path)->processCalls, 0);
    EXPECT_EQ(out->GetStatus(), kStreamOk);
}

} // namespace

namespace {

TEST_F(VST2Streams, AFailedProcessingCallSetsStatus20AndWritesNothing)
{
    const std::string path = Load("gain");
    VSTPluginProcess p(path);
    ASSERT_TRUE(p.IsUsable());
    LSoundSource out;
    p.CreateStream(out, LSoundSource(new FormulaSource(44100, 2, 2000)));
    std::vector<float> block(2000 * 2, -7.0f);
    // A good read first, so that the failure afterwards is due to the close and not to the set-up.
    out->Read(block.data(), 1000);
    ASSERT_EQ(out->GetStatus(), kStreamOk);
    EXPECT_NE(block[2], -7.0f);
    // The plug-in loses its descriptor (closed under the stream).
    p.Instance()->Close();
    // Marks the buffer again, because the first read replaced the earlier marks in its first 1000
    // frames.
    std::fill(block.begin(), block.end(), -7.0f);
    out->Read(block.data(), 1000);
    EXPECT_EQ(out->GetStatus(), kStreamPluginFailed);
    // A failed call leaves the caller's buffer as it was, so the caller has to look at the status
    // before using the samples.
    for (float v : block)
        ASSERT_EQ(v, -7.0f);
}

} // namespace
