// The output ring, the render callback and its meters, the sample
// conversion, the volume, repositioning and the channel map, with the output
// layer driven by hand (no unit) or on a pumped null device.

#include "audio/stream/sample_convert.h"
#include "platform/audio/audio_unit.h"
#include "playback/player/output_layer.h"
#include "tests/audio/stream/test_sources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pa = platform::audio;

TEST(FloatToInt32, RoundsHalfAwayFromZeroAndLimitsToFullScale)
{
    struct Case
    {
        float in;
        int32_t out;
    };
    // Full scale is 2147483647 in both directions, so -1 gives -2147483647 and not the lowest
    // 32-bit value. A NaN becomes silence.
    const Case cases[] = {
        {1.0f, 2147483647},
        {-1.0f, -2147483647},
        {0.5f, 1073741824},   // 1073741823.5 rounds away from zero
        {-0.5f, -1073741824},
        {0.25f, 536870912},   // 536870911.75
        {0.0f, 0},
        {1.5f, 2147483647},   // past full scale: limited, not wrapped
        {-3.0f, -2147483647},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        // The start value shows that the function really writes a result in the cases where 0 is
        // expected.
        int32_t out = 12345;
        ConvertFloatToInt32(&out, &c.in, 1);
        EXPECT_EQ(out, c.out) << c.in;
    }
}

TEST(PlayVolume, FollowsTheTableDownTo47DecibelsThenMutes)
{
    struct Case
    {
        int8_t db;
        float gain;
    };
    // The gain is 10^(dB / 20): -6 gives about 0.501 and -47 about 0.0045. From -48 down it is
    // exactly 0, and a positive value amplifies.
    const Case cases[] = {
        {0, 1.0f}, {-6, float(std::pow(10.0, -6 / 20.0))}, {-47, float(std::pow(10.0, -47 / 20.0))}, {-48, 0.0f},
        {-100, 0.0f}, {6, float(std::pow(10.0, 6 / 20.0))},
    };
    for (const Case& c : cases) {
        LSoundPlayerLLCA out;
        out.SetVolume(c.db);
        EXPECT_FLOAT_EQ(out.gain.load(), c.gain) << int(c.db);
    }
}

TEST(OutputRing, FilledAndFreeCountFloatsAcrossTheWrap)
{
    struct Case
    {
        uint64_t write, read, filled, free;
    };
    // The ring has 262144 places, one of which stays empty so that equal indices can mean an empty
    // ring. Filled is write - read, plus 262144 if negative: 0 - 10 gives 262134, which leaves 9
    // free.
    const Case cases[] = {
        {0, 0, 0, 262143},
        {10, 0, 10, 262133},
        {0, 10, 262134, 9},
        {5, 6, 262143, 0},
        {262143, 0, 262143, 0},
    };
    for (const Case& c : cases) {
        LCARingBuffer ring;
        ring.writeIndex = c.write;
        ring.readIndex = c.read;
        EXPECT_EQ(ring.FilledSamples(), c.filled) << c.write << " " << c.read;
        EXPECT_EQ(ring.FreeSamples(), c.free) << c.write << " " << c.read;
    }
}

TEST(OutputRing, CopiesWrapInTwoParts)
{
    LCARingBuffer ring;
    // Three places are left before the end, so seven samples split into 1, 2, 3 at the end and 4
    // to 7 at the start, and the write index stops at 4.
    ring.writeIndex = ring.readIndex = LCARingBuffer::kSize - 3;
    std::vector<float> in{1, 2, 3, 4, 5, 6, 7};
    ring.Write(in.data(), in.size());
    EXPECT_EQ(ring.writeIndex.load(), 4u);
    EXPECT_EQ(ring.data[0], 4.0f);
    EXPECT_EQ(ring.data[LCARingBuffer::kSize - 1], 3.0f);
    std::vector<float> out(7);
    // Reading starts at the same place and has to cross the end in the same way to give the
    // samples back in order.
    ring.Read(out.data(), out.size());
    EXPECT_EQ(out, in);
    EXPECT_EQ(ring.FilledSamples(), 0u);
}

TEST(OutputRing, RoomForABlockOnlyAbove8191FreeFrames)
{
    struct Case
    {
        uint8_t channels;
        uint64_t freeSamples;
        bool room;
    };
    // Free samples count as whole frames: 16383 in stereo are 8191 frames and one sample over,
    // which is too few for a block of 8192.
    const Case cases[] = {
        {2, 2 * 8191, false}, {2, 2 * 8191 + 1, false}, {2, 2 * 8192, true}, {1, 8191, false}, {1, 8192, true},
    };
    for (const Case& c : cases) {
        LSoundPlayerLLCA out;
        out.ring.channels = c.channels;
        // free = read - write - 1
        out.ring.writeIndex = 0;
        // Chosen so that the formula above gives the wanted free count: for 16384 free samples the
        // read index is 16385.
        out.ring.readIndex = (c.freeSamples + 1) % LCARingBuffer::kSize;
        // Set by hand so that the last check can see HasRoomForBlock clear it. If it were cleared
        // after the indices were read, room freed in between would lose its signal.
        out.ring.spaceFreed.Signal();
        EXPECT_EQ(out.HasRoomForBlock(), c.room) << int(c.channels) << " " << c.freeSamples;
        EXPECT_FALSE(out.ring.spaceFreed.IsSet()) << "drained before the indices are read";
    }
}

namespace {

// Every sample has the same value, so the expected output and meter reading do not depend on which
// frames are taken.
LSoundSource Constant(int32_t rate, uint8_t channels, LSoundTime frames, float value)
{
    return LSoundSource(new TestBufferSource(rate, channels, std::vector<float>(size_t(frames) * channels, value)));
}

struct Rendered
{
    std::vector<int32_t> samples;
    uint32_t byteSize = 0;
};

// Calls the render callback as a device would and returns the samples with the byte count it
// answered. The ring's channel count sizes the buffer, so it must be set before; the tests do that
// through SetSource.
Rendered Render(LSoundPlayerLLCA& out, uint32_t frames)
{
    Rendered r;
    // 77 marks samples that the callback has not written.
    r.samples.assign(size_t(frames) * out.ring.channels, 77);
    pa::BufferList list;
    list.buffers.push_back({out.ring.channels, uint32_t(r.samples.size() * 4), r.samples.data()});
    LSoundPlayerLLCA::RenderCallback(&out, frames, list);
    r.byteSize = list.buffers[0].byteSize;
    return r;
}

} // namespace

TEST(RenderCallback, ShortRingDeliversWhatIsThereAndPublishesAtOnce)
{
    LSoundPlayerLLCA out;
    LSoundSource src = Constant(44100, 2, 100, 0.5f);
    out.SetSource(src);
    // Only 100 of the 512 frames asked for are in the ring.
    out.FillBuffer(out.ring, out.source, 100);
    Rendered r = Render(out, 512);
    EXPECT_EQ(r.byteSize, 100u * 2 * 4);
    EXPECT_EQ(r.samples[0], 1073741824);
    EXPECT_EQ(r.samples[199], 1073741824);
    EXPECT_EQ(r.samples[200], 77) << "nothing written past the answer";
    // A short answer publishes the meters at once, although 100 frames are far below the 1470 of a
    // normal interval.
    EXPECT_TRUE(out.meterSignal.IsSet());
    // Mean square 0.25: trunc(10 log10(0.5)) = -3.
    LPlayerLevels levels = out.CopyLevels();
    EXPECT_EQ(levels.count, 2);
    EXPECT_EQ(levels.levels[0].value, -3);
}

TEST(RenderCallback, EmptyRingGivesZerosAtFullSizeAndSilentMeters)
{
    LSoundPlayerLLCA out;
    // SetSource alone puts nothing in the ring, because FillBuffer is not called here; the
    // callback finds it empty.
    out.SetSource(Constant(44100, 2, 10, 0.5f));
    Rendered r = Render(out, 512);
    EXPECT_EQ(r.byteSize, 512u * 2 * 4);
    for (int32_t s : r.samples)
        ASSERT_EQ(s, 0);
    EXPECT_FALSE(out.meterSignal.IsSet()) << "a full answer waits for rate / 30 frames";
    // Two more calls bring the total to 1536 frames, past 44100 / 30 = 1470, and the meters are
    // published.
    Render(out, 512);
    Render(out, 512);
    EXPECT_TRUE(out.meterSignal.IsSet());
    EXPECT_EQ(out.CopyLevels().levels[1].value, -127);
}

TEST(RenderCallback, MetersAverageLinearLevelsOverRateBy30Frames)
{
    // 44100 / 30 = 1470 frames: three calls of 512, the third publishes.
    // Two blocks at -3 dB and one silent: 20 log10((2 x 10^(-3/20) + 10^(-127/20)) / 3) = -6.52 -> -7.
    LSoundPlayerLLCA out;
    out.SetSource(Constant(44100, 1, 1024, 0.5f));
    out.FillBuffer(out.ring, out.source, 1024);
    Render(out, 512);
    Render(out, 512);
    // Two calls make 1024 frames, still below 1470, so nothing is published yet. The third finds
    // the ring empty and adds the silent block.
    EXPECT_FALSE(out.meterSignal.IsSet());
    Render(out, 512);
    EXPECT_TRUE(out.meterSignal.IsSet());
    EXPECT_EQ(out.CopyLevels().levels[0].value, -7);
}

TEST(RenderCallback, VolumeScalesTheOutputButNotTheMeters)
{
    LSoundPlayerLLCA out;
    out.SetVolume(-6);
    out.SetSource(Constant(44100, 1, 100, 0.5f));
    out.FillBuffer(out.ring, out.source, 100);
    Rendered r = Render(out, 512);
    // The gain goes through float as it does in the player, to start from the same rounded value.
    // The wide tolerance is for float precision: near 538 million, neighbouring floats are 64
    // apart.
    double expected = 0.5 * double(float(std::pow(10.0, -6 / 20.0))) * 2147483647.0;
    EXPECT_NEAR(r.samples[0], expected, 256.0);
    // The meter reads the same -3 as at full volume, so it is measured before the gain is applied.
    EXPECT_EQ(out.CopyLevels().levels[0].value, -3);
}

TEST(Reposition, KeepsTheKeptFramesAndRefillsFromTheNewPosition)
{
    // 10000 frames buffered, keep 2048: the ring holds the next 2048 frames
    // it had, then one feeder step (44100 / 30 = 1470) from the new position.
    std::vector<float> ramp(20000);
    // Each frame has its own value, so a sample read back tells which source frame it came from.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i) / 20000.0f;
    LSoundSource src(new TestBufferSource(44100, 1, ramp));
    LSoundPlayerLLCA out;
    out.SetSource(src);
    // No unit is started in this test, so the running state is set by hand.
    out.state = LSoundPlayerLLCA::kStateRunning;
    out.FillBuffer(out.ring, out.source, 8192);
    out.FillBuffer(out.ring, out.source, 1808);
    ASSERT_EQ(out.GetBufferedFrames(), 10000);
    out.ring.repositionKeep = 2048;
    // The order is begin, seek the source, end, then unlock: the mutex is still held after
    // EndReposition, and the caller has to release it.
    out.BeginReposition();
    EXPECT_EQ(out.framesToKeep, 2048);
    out.source->Seek(15000);
    LSoundTime pos = out.EndReposition();
    out.mutex.Unlock();
    EXPECT_EQ(out.GetBufferedFrames(), 2048 + 1470);
    // The position of the next frame to be heard, counted back from the source: 16470 - 3518 =
    // 12952.
    EXPECT_EQ(pos, 15000 + 1470 - (2048 + 1470));
    std::vector<float> got(3518);
    out.ring.Read(got.data(), got.size());
    EXPECT_FLOAT_EQ(got[0], ramp[0]);
    EXPECT_FLOAT_EQ(got[2047], ramp[2047]);
    // The join: frame 2047 is the last one kept, and the next comes from the new position. The
    // final frame is 15000 + 1469 = 16469.
    EXPECT_FLOAT_EQ(got[2048], ramp[15000]);
    EXPECT_FLOAT_EQ(got[3517], ramp[16469]);
}

TEST(Reposition, RenderedFramesDuringItCountAgainstTheKeep)
{
    LSoundPlayerLLCA out;
    out.SetSource(Constant(44100, 1, 9000, 0.1f));
    out.state = LSoundPlayerLLCA::kStateRunning;
    out.FillBuffer(out.ring, out.source, 5000);
    out.ring.repositionKeep = 4096;
    out.BeginReposition();
    Render(out, 1000); // same thread: the lock is recursive
    // 4096 - 1000 = 3096. Frames played between begin and end are gone from the ring and can no
    // longer be kept.
    EXPECT_EQ(out.framesToKeep, 3096);
    out.EndReposition();
    out.mutex.Unlock();
}

namespace {

// Provides one device with four outputs, driven by a manual clock, so audio moves only when a test
// pumps it.
class PumpedDevice : public testing::Test
{
protected:
    void SetUp() override
    {
        pa::testing::ResetAll();
        pa::Device d;
        d.id = 40;
        d.uid = "four";
        d.name = "Four";
        d.outputChannels = 4;
        // The table is passed by address, so it is a member that lives as long as the test, and
        // TearDown takes it off before it is destroyed.
        table = {d};
        pa::testing::SetDeviceTable(&table);
        pa::testing::SetClock(pa::testing::Clock::kManual);
    }
    void TearDown() override
    {
        pa::testing::SetDeviceTable(nullptr);
        pa::testing::ResetAll();
    }
    std::vector<pa::Device> table;
};

} // namespace

TEST_F(PumpedDevice, ChannelMapPutsTheSourceOnTheChosenDeviceChannels)
{
    // Device channels receiving {left, right}; a mono source goes to both
    // picks, an equal pair of a stereo source gets a neighbour.
    struct Case
    {
        uint8_t channels;
        int32_t first, second;
        int32_t leftAt, rightAt, storedSecond;
    };
    // With 0 and 0 the right side moves up to 1. With 3 and 3 there is no channel above, since the
    // device has 0 to 3, so it moves down to 2.
    const Case cases[] = {
        {2, 0, 0, 0, 1, 1},
        {2, 3, 3, 3, 2, 2},
        {2, 1, 2, 1, 2, 2},
        {1, 2, 0, 2, 2, 2},
    };
    for (const Case& c : cases) {
        // Clears what earlier cases recorded, so the tap holds this case only.
        pa::testing::ClearTaps();
        LSoundPlayerLLCA out;
        out.SetDevice(LSoundPlayDevice{1, c.first, c.second});
        std::vector<float> samples;
        // Left and right differ in size and sign, so a swapped or doubled channel shows in the
        // output. 600 frames are enough for the one pump of 512.
        for (int f = 0; f < 600; ++f)
            for (int ch = 0; ch < c.channels; ++ch)
                samples.push_back(ch == 0 ? 0.25f : -0.5f);
        LSoundSource src(new TestBufferSource(44100, c.channels, samples));
        ASSERT_TRUE(out.OpenDevice());
        out.SetSource(src);
        // The second channel has been rewritten by now: for the mono case the 0 asked for became
        // 2, equal to the first.
        EXPECT_EQ(out.device.secondChannel, c.storedSecond);
        out.FillBuffer(out.ring, out.source, 600);
        out.StartOutput();
        pa::testing::Pump(512);
        out.Stop();
        pa::testing::Tap tap = pa::testing::GetTap(40);
        ASSERT_EQ(tap.channels.size(), 4u);
        for (int d = 0; d < 4; ++d) {
            int32_t expected = 0;
            // For the mono case both positions are 2 and this first branch decides: the left
            // value, 0.25 of full scale. Channels that were not picked have to stay at 0.
            if (d == c.leftAt)
                expected = 536870912;
            else if (d == c.rightAt)
                expected = -1073741824;
            EXPECT_EQ(tap.channels[size_t(d)][10], expected) << "case " << c.first << "," << c.second << " ch " << d;
        }
    }
}

TEST_F(PumpedDevice, StopFindsAVanishedDeviceAndSetsError13)
{
    LSoundPlayerLLCA out;
    out.SetDevice(LSoundPlayDevice{1, 0, 0});
    ASSERT_TRUE(out.OpenDevice());
    out.SetSource(Constant(44100, 2, 1000, 0.1f));
    out.deviceId = 40;
    out.StartOutput();
    // The device goes away while output is running; Stop is what notices it, records the error and
    // gives up the device id.
    pa::MarkDeviceGone(40);
    out.Stop();
    EXPECT_EQ(out.error.load(), LSoundPlayerLLCA::kErrorDeviceGone);
    EXPECT_EQ(out.deviceId.load(), kNoAudioDeviceId);

    LSoundPlayerLLCA still;
    // The counterpart: the reset forgets that device 40 went away and the table is set again, so
    // Stop finds the device and leaves the error at 0.
    pa::testing::ResetAll();
    pa::testing::SetDeviceTable(&table);
    still.deviceId = 40;
    still.Stop();
    EXPECT_EQ(still.error.load(), 0);
}
