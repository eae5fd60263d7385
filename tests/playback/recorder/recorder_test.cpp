// The recorder over a null input device with scripted input: buffer sizes,
// conversion, the DC filter, voice activation with its hold, trimming,
// adapters in front of the sink, and what the listener hears.

#include "core/settings/settings_store.h"
#include "platform/audio/audio_unit.h"
#include "platform/runloop/run_loop.h"
#include "playback/recorder/recorder.h"
#include "tests/audio/stream/test_sources.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <string>

namespace pa = platform::audio;

namespace {

// Keeps the frames and every cut; a cut past the end moves the end there
// (as the recording cache does) with silence.
class TakeSink : public LSoundSinkBase
{
public:
    TakeSink(int32_t rate, uint8_t channels) : LSoundSinkBase(rate, channels) {}
    void Write(const float* buffer, LSoundTime frames) override
    {
        // A frame holds one sample per channel, interleaved, so 4410 stereo frames append 8820
        // floats.
        samples.insert(samples.end(), buffer, buffer + frames * GetChannels());
        frames_written_ += frames;
    }
    void Truncate(LSoundTime frames) override
    {
        // The request is logged even when it changes nothing, which lets a test count cuts as well
        // as check lengths. The samples and the frame count move together, so samples.size() stays
        // frames times channels.
        cuts.push_back(frames);
        samples.resize(size_t(frames) * GetChannels(), 0.0f);
        frames_written_ = frames;
    }
    std::vector<float> samples;
    std::vector<LSoundTime> cuts;
};

struct Events : LSoundRecorderNotify
{
    void OnRecordActive(int64_t) override { Add("recording"); }
    void OnRecordWaiting(int64_t) override { Add("waiting"); }
    void OnRecordStopped(int64_t) override { Add("stopped"); }
    void OnRecordTime(const int64_t* ms, int64_t) override
    {
        ++times;
        lastMs = *ms;
    }
    void OnRecordLevels(const LRecorderLevels* levels, int64_t) override { lastLevel = levels->levels[0]; }
    void OnRecordFailed(int32_t error, int64_t) override { Add("failed " + std::to_string(error)); }
    void Add(const std::string& e)
    {
        // State changes and failures pass through here; time and level reports bypass it, so the
        // list can be compared exactly, however many buffers were reported.
        offMain += platform::RunLoop::IsMainThread() ? 0 : 1;
        list.push_back(e);
    }
    std::vector<std::string> list;
    int times = 0, offMain = 0;
    int64_t lastMs = 0;
    float lastLevel = 0;
};

double Db(double db)
{
    return std::pow(10.0, db / 20.0);
}

// A 1 kHz sine whose amplitude follows a level in dB per stretch of frames.
struct Script
{
    struct Part
    {
        int64_t frames;
        double db; // -200: silence
    };
    std::vector<Part> parts;
    float operator()(int64_t frame, int) const
    {
        int64_t start = 0;
        for (const Part& p : parts) {
            // Parts are half open: after a first part of 30870 frames, frame 30870 already has the
            // next part's level. The phase comes from the absolute frame, so the sine runs on
            // unbroken across a level change. The channel is ignored, which makes both sides
            // equal.
            if (frame < start + p.frames)
                return p.db <= -200 ? 0.0f : float(Db(p.db) * std::sin(2 * M_PI * 1000.0 * double(frame) / 44100.0));
            start += p.frames;
        }
        return 0.0f;
    }
};

class Recorder : public testing::Test
{
protected:
    void SetUp() override
    {
        pa::testing::ResetAll();
        pa::Device in;
        in.id = 50;
        in.uid = "mic";
        in.name = "Mic";
        in.inputBuffers.push_back({2, {}});
        table = {in};
        // The table is handed over by address, so a test can still edit table[0] after SetUp, and
        // TearDown has to detach it before the fixture goes.
        pa::testing::SetDeviceTable(&table);
        // Trimming is off by default here, so that the frame counts and cuts in the other tests
        // come from recording alone.
        WriteSettingString(kSettingsCurrentUser, "Recorder", "Autotrim", "0");
    }
    void TearDown() override
    {
        pa::testing::SetDeviceTable(nullptr);
        pa::testing::ResetAll();
        DispatchPendingEvents();
    }
    bool WaitFor(const std::function<bool()>& done)
    {
        // Events reach the listener through the main thread's queue, so waiting has to dispatch
        // them as well as sleep. The limit is 60000 sleeps of 1 ms, about a minute. The predicate
        // runs several times a round and must be free of side effects.
        for (int i = 0; i < 60000 && !done(); ++i) {
            DispatchPendingEvents();
            if (!done())
                usleep(1000);
        }
        return done();
    }
    void Use(LSoundRecorder& r, LSoundRecordDevice device = {0, 0, 1})
    {
        r.input.SetDevice(device);
        r.listener = &events;
    }
    std::vector<pa::Device> table;
    Events events;
};

} // namespace

TEST_F(Recorder, BuffersHoldATenthOfASecondFittedToTheDeviceAndLastFourSeconds)
{
    struct Case
    {
        double rate;
        uint32_t min, max;
        int64_t frames;
        uint32_t count;
    };
    // The wanted size is rate / 10, held within the device's range and never below 512; the count
    // is four seconds divided by that size, rounded up. At 96000, 9600 is capped to 8192 and
    // 384000 / 8192 = 46.9 gives 47. At 4000, 400 is raised to 512 although the device would take
    // 64, and 16000 / 512 = 31.25 gives 32.
    const Case cases[] = {
        {44100, 64, 8192, 4410, 40},  {44100, 512, 512, 512, 345}, {44100, 64, 2048, 2048, 87},
        {44100, 8000, 8192, 8000, 23}, {96000, 64, 8192, 8192, 47}, {8000, 64, 8192, 800, 40},
        {6000, 64, 8192, 600, 40},     {4000, 64, 8192, 512, 32},
    };
    for (const Case& c : cases) {
        table[0].nominalRate = c.rate;
        table[0].rates = {c.rate};
        table[0].bufferFramesMin = c.min;
        table[0].bufferFramesMax = c.max;
        LSoundRecLLCA input;
        input.SetDevice({0, 0, 1});
        LSoundSink sink(new TakeSink(int32_t(c.rate), 2));
        ASSERT_TRUE(input.Open(sink)) << c.rate;
        EXPECT_EQ(input.framesPerBuffer, c.frames) << c.rate << " " << c.min << ".." << c.max;
        EXPECT_EQ(input.bufferCount, c.count) << c.rate << " " << c.min << ".." << c.max;
        EXPECT_EQ(input.buffers.size(), c.count);
    }
}

TEST_F(Recorder, RecordNowKeepsEveryBufferScaledByTheRecordVolumeThroughTheDcFilter)
{
    // With the manual clock, input arrives only through Pump, which makes the number of captured
    // frames exact.
    pa::testing::SetClock(pa::testing::Clock::kManual);
    // The right channel is non-zero for its first ten frames only, so a recorder that dropped the
    // start would fail the check of samples[1] below.
    pa::testing::SetInputScript(50, [](int64_t frame, int channel) { return channel == 0 ? 0.5f : (frame < 10 ? 0.25f : 0.0f); });
    int8_t volume = -6;
    LSoundRecordDevice device{0, 0, 1};
    SetRecordDeviceVolume(&device, &volume);
    LSoundRecorder r;
    Use(r, device);
    // The sink wrapper owns the object; the raw pointer is kept to inspect the result and is valid
    // only while the wrapper lives.
    auto* take = new TakeSink(44100, 2);
    LSoundSink sink(take);
    // The hold of 216000000 ms is 60 hours, so it cannot run out during the test.
    ASSERT_TRUE(r.Start(sink, 0, -127, 216000000, LSoundRecorder::kFlagRecordNow));
    for (int i = 0; i < 3; ++i)
        pa::testing::Pump(4410);
    // Three buffers of 4410 frames are 300 ms. All of them must be recorded before Stop, or the
    // exact sample count below would depend on timing.
    ASSERT_TRUE(WaitFor([&] { return r.RecordedTime() >= 300; }));
    ASSERT_TRUE(WaitFor([&] { return events.times >= 1; }));
    r.Stop();
    // Frame 0 is the first captured frame: nothing dropped. y = x - s; s += y x 4 / 44100.
    const double gain = double(float(Db(-6)));
    // The expected input is 0.5 as a 32-bit integer sample over full scale, then lowered by 6 dB
    // to about 0.2506.
    const double x0 = double(float(1073741824 / 2147483647.0)) * gain;
    double s = 0;
    ASSERT_EQ(take->samples.size(), 3u * 4410 * 2);
    for (int f = 0; f < 3 * 4410; ++f) {
        double y = x0 - s;
        // The state s creeps towards the constant input, so the output decays: from 0.2506 at
        // frame 0 to about 0.075 after 0.3 s, a factor of e^-1.2.
        s += y * (4.0 / 44100.0);
        ASSERT_NEAR(take->samples[size_t(f) * 2], y, 1e-5) << f;
    }
    // The filter state is still zero at frame 0, so the first right sample shows the volume alone,
    // about 0.125.
    EXPECT_NEAR(take->samples[1], 0.25 * gain, 1e-5);
    EXPECT_EQ(events.list, (std::vector<std::string>{"recording", "stopped"}));
    EXPECT_EQ(events.offMain, 0);
    int8_t other = 0;
    LSoundRecordDevice secondChannel{0, 1, 0};
    GetRecordDeviceVolume(&other, &secondChannel);
    EXPECT_EQ(other, 0) << "the volume belongs to (device, first channel)";
    // The volume is stored per device and not in the recorder, so it is put back to 0 dB for the
    // tests that follow.
    volume = 0;
    SetRecordDeviceVolume(&device, &volume);
}

TEST_F(Recorder, VoiceActivationDropsTheStartAndKeepsHalfTheBufferBeforeTheTrigger)
{
    pa::testing::SetClock(pa::testing::Clock::kManual);
    const int64_t b = 4410;
    // Buffers 0-4 are dropped; 5, 6 quiet; 7 at -32 dB (below activation,
    // above release: starts nothing); 8 loud; 9-11 at -32 dB keep it going;
    // then silence: the 21st quiet buffer (31) pauses.
    Script script{{{7 * b, -200}, {b, -32}, {b, -20}, {3 * b, -32}, {40 * b, -200}}};
    pa::testing::SetInputScript(50, script);
    LSoundRecorder r;
    Use(r);
    auto* take = new TakeSink(44100, 2);
    LSoundSink sink(take);
    ASSERT_TRUE(r.Start(sink, 0, -30, 2000, 0));
    int processed = 0;
    for (int i = 0; i < 33; ++i) {
        pa::testing::Pump(uint32_t(b));
        if (i >= 5)
            ++processed;
        // Each processed buffer yields a time report, while the five dropped ones yield none.
        // Waiting after every pump keeps the test in step, so the check at i == 7 sees the state
        // right after buffer 7, when three reports are due.
        ASSERT_TRUE(WaitFor([&] { return events.times >= processed; })) << i;
        if (i == 7) {
            EXPECT_EQ(events.list, (std::vector<std::string>{"waiting"})) << "-32 dB starts nothing";
        }
    }
    r.Stop();
    EXPECT_EQ(events.list, (std::vector<std::string>{"waiting", "recording", "waiting", "stopped"}));
    // Written: the second half of buffer 7 (50 ms), buffers 8-11 (400 ms,
    // the last loud one ends at 450 ms), then quiet ones; the 21st (buffer
    // 32) is 2100 ms past it, so the take is cut 450 ms after the 20th:
    // 450 + 2000 + 450 ms.
    ASSERT_EQ(take->cuts.size(), 1u);
    // 2900 ms at 44100 is 127890 frames.
    EXPECT_EQ(take->cuts[0], (450 + 2000 + 450) * 44100 / 1000);
    // The kept half buffer is buffer 7's second half, at -32 dB.
    float firstPeak = 0;
    // Half a buffer is 2205 frames, 50 full periods of the 1 kHz sine, so the largest sample is
    // the true peak, about 0.025.
    for (int64_t f = 0; f < b / 2; ++f)
        firstPeak = std::max(firstPeak, std::fabs(take->samples[size_t(f) * 2]));
    EXPECT_NEAR(20 * std::log10(firstPeak), -32.0, 0.2);
    // Frame b / 2 of the take is the first of buffer 8, where the sine starts a new period. A
    // period is 44.1 frames, so 11 frames on is its crest.
    EXPECT_NEAR(20 * std::log10(std::fabs(take->samples[size_t(b / 2 + 11) * 2])), -20.0, 1.0);
}

TEST_F(Recorder, BurstsBetweenSilencesWaitRecordWaitRecordStop)
{
    pa::testing::SetClock(pa::testing::Clock::kAccelerated, 10);
    const int64_t s = 44100;
    Script script{{{3 * s, -200}, {s, -20}, {3 * s, -200}, {s, -20}, {60 * s, -200}}};
    pa::testing::SetInputScript(50, script);
    LSoundRecorder r;
    Use(r);
    LSoundSink sink(new TakeSink(44100, 2));
    ASSERT_TRUE(r.Start(sink, 0, -30, 2000, 0));
    // Stop one second after the second burst, before its hold runs out.
    ASSERT_TRUE(WaitFor([&] { return events.list.size() >= 4; }));
    // The sum is the first burst, its tail of 2000 + 450 ms, the second burst and one more second.
    // Stopping there stays inside the 2000 ms hold; later, a third "waiting" would join the list.
    ASSERT_TRUE(WaitFor([&] { return events.lastMs >= 1000 + 2450 + 1000 + 1000; }));
    r.Stop();
    EXPECT_EQ(events.list, (std::vector<std::string>{"waiting", "recording", "waiting", "recording", "stopped"}));
    EXPECT_EQ(events.offMain, 0);
}

TEST_F(Recorder, AutotrimEndsTheTakeAfterItsLastLoudBufferOnly)
{
    pa::testing::SetClock(pa::testing::Clock::kManual);
    const int64_t b = 4410;
    struct Case
    {
        const char* setting;
        bool loud;
        int cuts;
    };
    // An empty setting counts as off. The last case has trimming on but no loud buffer, so there
    // is no point to trim back to and the take stays whole.
    const Case cases[] = {{"1", true, 1}, {"0", true, 0}, {"", true, 0}, {"1", false, 0}};
    // Recording at once with activation -30 dB: the -20 dB start is loud,
    // the silence after it is not; the hold never runs out.
    for (const Case& c : cases) {
        WriteSettingString(kSettingsCurrentUser, "Recorder", "Autotrim", c.setting);
        Script script{{{2 * b, c.loud ? -20.0 : -200.0}, {10 * b, -200}}};
        pa::testing::SetInputScript(50, script);
        // The fixture's listener is shared by all the cases, so the previous one's events are
        // cleared first.
        events = Events();
        LSoundRecorder r;
        Use(r);
        auto* take = new TakeSink(44100, 2);
        LSoundSink sink(take);
        ASSERT_TRUE(r.Start(sink, 0, -30, 216000000, LSoundRecorder::kFlagRecordNow));
        for (int i = 0; i < 8; ++i)
            pa::testing::Pump(uint32_t(b));
        ASSERT_TRUE(WaitFor([&] { return r.RecordedTime() >= 800; }));
        r.Stop();
        // Two loud buffers end at 200 ms, and 450 ms are kept after them: 650 ms or 28665 frames,
        // against 35280 for the untrimmed eight buffers.
        EXPECT_EQ(take->GetFramesWritten(), c.cuts ? (200 + 450) * 44100 / 1000 : 8 * b);
        ASSERT_EQ(int(take->cuts.size()), c.cuts) << c.setting << " " << c.loud;
        if (c.cuts) {
            EXPECT_EQ(take->cuts[0], (200 + 450) * 44100 / 1000);
        }
    }
}

TEST_F(Recorder, AdaptersGoInFrontOfTheSinkAndAnImpossiblePairIsRefused)
{
    pa::testing::SetClock(pa::testing::Clock::kManual);
    pa::testing::SetInputScript(50, [](int64_t, int channel) { return channel == 0 ? 0.5f : -0.5f; });
    {
        // The device takes 48000 but not 22050: the take is resampled.
        table[0].rates = {44100, 48000};
        LSoundRecorder r;
        Use(r);
        auto* take = new TakeSink(22050, 1);
        LSoundSink sink(take);
        ASSERT_TRUE(r.Start(sink, 0, -127, 216000000, LSoundRecorder::kFlagRecordNow));
        for (int i = 0; i < 4; ++i)
            pa::testing::Pump(4410);
        // Four buffers are 400 ms; the limit is one less because resampling can leave the take a
        // few frames short.
        ASSERT_TRUE(WaitFor([&] { return r.RecordedTime() >= 399; }));
        r.Stop();
        EXPECT_EQ(r.input.rate, 44100);
        // 400 ms at 22050 are 8820 frames, with a tolerance of 100 ms for what the resampler holds
        // back.
        EXPECT_NEAR(double(take->GetFramesWritten()), 4 * 2205.0, 2205.0);
        EXPECT_EQ(take->samples.size(), size_t(take->GetFramesWritten()));
    }
    {
        LSoundRecorder r;
        Use(r);
        auto* four = new TakeSink(44100, 4);
        LSoundSink sink(four);
        EXPECT_FALSE(r.Start(sink, 0, -127, 216000000, LSoundRecorder::kFlagRecordNow));
        EXPECT_EQ(four->GetFramesWritten(), 0) << "never four channels made from two";
        EXPECT_EQ(r.State(), LSoundRecorder::kIdle);
    }
}

TEST_F(Recorder, StartRefusesFailedSinksAndMissingDevices)
{
    LSoundRecorder r;
    // The table holds a single device, so index 3 names none.
    Use(r, LSoundRecordDevice{3, 0, 0});
    LSoundSink sink(new TakeSink(44100, 2));
    EXPECT_FALSE(r.Start(sink, 0, -30, 2000, 0)) << "no such device";
    Use(r);
    LSoundSink failed;
    failed.Reset();
    EXPECT_FALSE(r.Start(failed, 0, -30, 2000, 0));
    // Anything a refused start had queued must be delivered before the list is checked, or an
    // empty list would prove nothing.
    DispatchPendingEvents();
    EXPECT_EQ(events.list, std::vector<std::string>{});
}

TEST_F(Recorder, StandbyWaitsForTheGoSignal)
{
    pa::testing::SetClock(pa::testing::Clock::kManual);
    pa::testing::SetInputScript(50, [](int64_t, int) { return 0.5f; });
    LSoundRecorder r;
    Use(r);
    auto* take = new TakeSink(44100, 2);
    LSoundSink sink(take);
    ASSERT_TRUE(r.Start(sink, 0, -127, 216000000, LSoundRecorder::kFlagStandby | LSoundRecorder::kFlagRecordNow));
    pa::testing::Pump(4410); // the unit is not running yet
    // The pause gives a wrongly recorded buffer time to show up as a report before the count is
    // checked.
    usleep(20000);
    DispatchPendingEvents();
    EXPECT_EQ(events.times, 0);
    r.Go();
    // Go can return before the unit runs. A buffer pumped too early would be lost like the first
    // one, so the test waits for the flag.
    ASSERT_TRUE(WaitFor([&] { return r.input.running.load(); }));
    pa::testing::Pump(4410);
    ASSERT_TRUE(WaitFor([&] { return events.times >= 1; }));
    r.Stop();
    // Only the buffer pumped after Go is in the take: 4410 frames, not 8820.
    EXPECT_EQ(take->GetFramesWritten(), 4410);
}
