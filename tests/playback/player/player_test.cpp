// The player on real threads over the null device: what the listener hears
// on the main thread, what reaches the device, the wrapping of streams, the
// end of growing streams, and live re-rendering while the feeder runs.

#include "audio/stream/audio_mixer.h"
#include "audio/stream/loop_source.h"
#include "audio/stream/peak_limiter.h"
#include "core/threads/main_thread_handoff.h"
#include "platform/audio/audio_unit.h"
#include "platform/audio/unit_start_status.h"
#include "platform/runloop/run_loop.h"
#include "playback/player/player.h"
#include "tests/audio/stream/test_sources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <unistd.h>

namespace pa = platform::audio;

namespace {

// Records what a player reports, for the test to read afterwards. Each callback passes through
// Note, which checks thread and context. Failures are counted rather than asserted, so a test can
// demand zero over a whole playback.
struct Listener : LSoundPlayerNotify
{
    void OnPlayStarted(int64_t ctx) override { Note("started", ctx); }
    void OnPlayStopped(int64_t ctx) override { Note("stopped", ctx); }
    // The frequent reports pass an empty name to Note: they are checked like the others but stay
    // out of events, which holds only starts and stops and can be compared as a whole list.
    void OnPlayTime(const int64_t* ms, int64_t ctx) override
    {
        lastMs = *ms;
        Note("", ctx);
    }
    void OnPlayPosition(int64_t frames, int64_t ctx) override
    {
        positions.push_back(frames);
        Note("", ctx);
    }
    void OnPlayLevels(const LPlayerLevels* levels, int64_t ctx) override
    {
        // Starting from count > 0 keeps a report without channels from counting as limited. One
        // channel with a value other than 1 is enough to rule the report out.
        bool allPlusOne = levels->count > 0;
        for (int c = 0; c < levels->count; ++c)
            allPlusOne = allPlusOne && levels->levels[c].value == 1;
        limitedReports += allPlusOne ? 1 : 0;
        ++levelReports;
        Note("", ctx);
    }
    void Note(const char* what, int64_t ctx)
    {
        offMain += platform::RunLoop::IsMainThread() ? 0 : 1;
        // 42 is the context that the tests set next to the listener. Any other value means the
        // player passed on something else.
        badContext += ctx == 42 ? 0 : 1;
        if (*what)
            events.push_back(what);
    }
    std::vector<std::string> events;
    std::vector<int64_t> positions;
    // Minus one stands for no time reported yet, since 0 is a valid time.
    int64_t lastMs = -1;
    int offMain = 0, badContext = 0, levelReports = 0, limitedReports = 0;
};

// Builds interleaved samples at a fixed rate of 44100. Each channel is shifted by its index in
// radians, so swapped or doubled channels do not compare equal. At 441 Hz the wave repeats every
// 100 frames.
std::vector<float> Sine(int64_t frames, uint8_t channels, double amplitude)
{
    std::vector<float> s(size_t(frames) * channels);
    for (int64_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            s[size_t(f) * channels + size_t(c)] = float(amplitude * std::sin(2 * M_PI * 441.0 * double(f) / 44100.0 + c));
    return s;
}

// Gives each test one stereo device with id 30, the id the tests later pass to GetTap. The device
// table is registered by pointer, and some tests edit it in place before they call Play.
class Player : public testing::Test
{
protected:
    void SetUp() override
    {
        pa::testing::ResetAll();
        pa::Device d;
        d.id = 30;
        d.uid = "speakers";
        d.name = "Speakers";
        d.outputChannels = 2;
        table = {d};
        pa::testing::SetDeviceTable(&table);
    }
    void TearDown() override
    {
        // The table is a member of the fixture, so it is unregistered before it is destroyed.
        pa::testing::SetDeviceTable(nullptr);
        pa::testing::ResetAll();
        // Events still queued run here, while the fixture's listener exists, and do not spill into
        // the next test.
        DispatchPendingEvents();
    }
    // The player keeps a plain pointer to the listener. That holds because the fixture's member
    // outlives a player local to the test body.
    void Attach(LSoundPlayer& p)
    {
        p.listener = &listener;
        p.listenerContext = 42;
    }
    // Serves the main loop until done holds; the limit only keeps a broken
    // build from hanging.
    bool WaitFor(const std::function<bool()>& done)
    {
        // 60000 passes with a sleep of one millisecond make the limit at least a minute.
        for (int i = 0; i < 60000 && !done(); ++i) {
            DispatchPendingEvents();
            // The condition is asked again after dispatching, so an event that has just fulfilled
            // it costs no further sleep.
            if (!done())
                usleep(1000);
        }
        // The condition is evaluated once more for the result, so it should have no side effects
        // and should stay true once it has become true.
        return done();
    }
    std::vector<pa::Device> table;
    Listener listener;
};

} // namespace

TEST_F(Player, SineAtRealPaceReportsItsLengthThenStopsAndReachesTheDevice)
{
    const int64_t frames = 88200;
    std::vector<float> sine = Sine(frames, 2, 0.5);
    LSoundPlayer player;
    Attach(player);
    // The PCM peak bound keeps the limiter out of the chain, which the sample-by-sample comparison
    // below depends on.
    ASSERT_TRUE(player.Play(LSoundSource(new TestBufferSource(44100, 2, sine, kPeakBoundPcm)), 0));
    ASSERT_TRUE(WaitFor([&] { return !listener.events.empty() && listener.events.back() == "stopped"; }));
    EXPECT_EQ(listener.events, (std::vector<std::string>{"started", "stopped"}));
    ASSERT_FALSE(listener.positions.empty());
    EXPECT_EQ(listener.positions.back(), frames);
    // 88200 frames at 44100 a second are 2000 ms.
    EXPECT_EQ(listener.lastMs, 2000);
    EXPECT_TRUE(std::is_sorted(listener.positions.begin(), listener.positions.end()));
    // Two seconds give about 60 reports. The bound of 20 leaves room for a slow machine.
    EXPECT_GT(listener.positions.size(), 20u) << "about 30 reports a second";
    EXPECT_EQ(listener.offMain, 0);
    EXPECT_EQ(listener.badContext, 0);
    pa::testing::Tap tap = pa::testing::GetTap(30);
    ASSERT_EQ(tap.channels.size(), 2u);
    for (int c = 0; c < 2; ++c) {
        const std::vector<int32_t>& got = tap.channels[size_t(c)];
        // The device may have asked for more frames than the sound has, so the tap can be longer
        // but not shorter.
        ASSERT_GE(got.size(), size_t(frames));
        int mismatches = 0;
        for (int64_t f = 0; f < frames; ++f) {
            // Full scale is 2147483647: a sample of 0.5 gives 1073741823.5, rounded to 1073741824.
            // The sum is done in double because a float cannot hold every 32-bit integer. One step
            // of difference is allowed for rounding.
            double expected = std::round(double(sine[size_t(f) * 2 + size_t(c)]) * 2147483647.0);
            mismatches += std::fabs(double(got[size_t(f)]) - expected) > 1.0 ? 1 : 0;
        }
        EXPECT_EQ(mismatches, 0) << "channel " << c;
        // Whatever played after the end until the stop is silence.
        for (size_t f = size_t(frames); f < got.size(); ++f)
            ASSERT_EQ(got[f], 0);
    }
}

// Each call here must leave the listener untouched: stopping while idle, three refused streams,
// and a jump with nothing playing.
TEST_F(Player, RefusedStreamsAndIdleStopSendNothing)
{
    LSoundPlayer player;
    Attach(player);
    player.Stop();
    auto* failing = new TestBufferSource(44100, 2, std::vector<float>(100));
    failing->FailWith(kStreamBadFormat);
    EXPECT_FALSE(player.Play(LSoundSource(failing), 0));
    EXPECT_FALSE(player.Play(LSoundSource(), 0)) << "the null stream";
    table.clear();
    EXPECT_FALSE(player.Play(LSoundSource(new TestBufferSource(44100, 2, std::vector<float>(100))), 0))
        << "no output device";
    player.SetPosition(10);
    // A notification might only be queued so far. Without this dispatch the empty lists below
    // would prove nothing.
    DispatchPendingEvents();
    EXPECT_TRUE(listener.events.empty());
    EXPECT_TRUE(listener.positions.empty());
}

TEST_F(Player, WrapsStreamsForTheDevice)
{
    // {source channels, peak bound, limiting on, device layout} ->
    // {channels played, limiter in the chain}
    struct Case
    {
        uint8_t channels;
        float peak;
        bool limit;
        int layout;
        uint8_t played;
        bool limited;
    };
    const Case cases[] = {
        {2, kPeakBoundPcm, true, 0, 2, false}, // 16-bit data: no limiter
        {2, kPeakBoundUnknown, true, 0, 2, true},
        {2, kPeakBoundUnknown, false, 0, 2, false},
        {6, kPeakBoundPcm, true, 0, 2, false}, // unknown layout counts as stereo
        {6, kPeakBoundPcm, true, 6, 6, false},
        {1, kPeakBoundPcm, true, 0, 1, false},
    };
    // The device is never pumped here, so the one-second streams cannot play out while their chain
    // is examined.
    pa::testing::SetClock(pa::testing::Clock::kManual);
    for (const Case& c : cases) {
        table[0].preferredOutputChannels = c.layout;
        // Layout 0 leaves a plain stereo device whose preferred layout is unknown. Layout 6 also
        // raises the device to six channels.
        table[0].outputChannels = std::max(2, c.layout);
        LSoundPlayer player;
        player.limit = c.limit;
        ASSERT_TRUE(player.Play(
            LSoundSource(new TestBufferSource(44100, c.channels, std::vector<float>(size_t(c.channels) * 44100), c.peak)),
            0));
        EXPECT_EQ(player.Source()->GetChannels(), c.played) << int(c.channels) << " on " << c.layout;
        // The chain is examined from its outer end: the crossfade ring first, then its direct
        // input, which is the limiter or something else.
        auto* ring = dynamic_cast<LCrossFadeRingSource*>(player.Source().Get());
        ASSERT_NE(ring, nullptr) << "the crossfade stage comes last";
        EXPECT_EQ(dynamic_cast<LPeakLimiterSource*>(ring->Input().Get()) != nullptr, c.limited);
        player.Stop();
    }
}

TEST_F(Player, LoudLimitedStreamsReadPlusOneDecibel)
{
    pa::testing::SetClock(pa::testing::Clock::kAccelerated, 4);
    LSoundPlayer player;
    Attach(player);
    // A constant 1.5 lies above full scale, so the limiter has to act for the whole second.
    ASSERT_TRUE(player.Play(LSoundSource(new TestBufferSource(44100, 2, std::vector<float>(2 * 44100, 1.5f))), 0));
    ASSERT_TRUE(WaitFor([&] { return !listener.events.empty() && listener.events.back() == "stopped"; }));
    EXPECT_GT(listener.limitedReports, 0);

    // A fresh listener starts with counts of zero, so the loud run cannot leak into the checks of
    // the quiet one.
    Listener quiet;
    player.listener = &quiet;
    player.listenerContext = 42;
    ASSERT_TRUE(player.Play(LSoundSource(new TestBufferSource(44100, 2, std::vector<float>(2 * 44100, 0.25f))), 0));
    ASSERT_TRUE(WaitFor([&] { return !quiet.events.empty() && quiet.events.back() == "stopped"; }));
    // Shows that levels were reported at all; otherwise the zero below could pass on an empty run.
    EXPECT_GT(quiet.levelReports, 0);
    EXPECT_EQ(quiet.limitedReports, 0);
}

TEST_F(Player, GrowingStreamWaitsAtItsEndWithTheFeederRaised)
{
    pa::testing::SetClock(pa::testing::Clock::kAccelerated, 8);
    auto* growing = new TestBufferSource(44100, 2, std::vector<float>(2 * 44100, 0.1f));
    // The source holds a full second but shows only 4410 frames, a tenth of it. Both fields are
    // set before Play hands the source to the feeder thread.
    growing->visible = 4410;
    growing->growing = true;
    LSoundPlayer player;
    Attach(player);
    ASSERT_TRUE(player.Play(LSoundSource(growing), 0));
    EXPECT_TRUE(WaitFor([&] { return player.feederRaised.load(); }));
    // Long past the visible end (0.1 s at x8) it still plays.
    EXPECT_TRUE(WaitFor([&] { return pa::testing::GetTap(30).underruns > 40; }));
    EXPECT_EQ(listener.events, (std::vector<std::string>{"started"}));
    player.Stop();
    // The stop is already recorded when Stop returns: the test dispatches nothing in between.
    EXPECT_EQ(listener.events, (std::vector<std::string>{"started", "stopped"}));
}

TEST_F(Player, FullRingRaisesTheWatcher)
{
    pa::testing::SetClock(pa::testing::Clock::kManual);
    LSoundPlayer player;
    // Ten seconds are far more than the ring holds, so the feeder meets a full ring and not the
    // end of the stream.
    ASSERT_TRUE(player.Play(LSoundSource(new TestBufferSource(44100, 2, std::vector<float>(2 * 44100 * 10, 0.1f))), 0));
    // The device is not pumped: the feeder fills the ring and finds it full.
    EXPECT_TRUE(WaitFor([&] { return player.watcherRaised.load(); }));
    EXPECT_FALSE(player.feederRaised.load());
    // FreeSamples counts the samples of both channels, so half of it is frames. 1470 is one feeder
    // step, a thirtieth of a second at 44100.
    EXPECT_LE(player.output.ring.FreeSamples() / 2, 8191u + 1470u);
    EXPECT_GE(player.output.ring.FreeSamples(), 1u) << "never filled to its last sample";
    player.Stop();
}

TEST_F(Player, SetPositionJumpsAndReports)
{
    pa::testing::SetClock(pa::testing::Clock::kManual);
    LSoundPlayer player;
    Attach(player);
    ASSERT_TRUE(player.Play(LSoundSource(new TestBufferSource(44100, 2, std::vector<float>(2 * 44100 * 5))), 0));
    player.SetPosition(88200);
    // Read without waiting: the jump renders one step and reports before SetPosition returns. The
    // reported position is 88200 + 1470 = 89670.
    EXPECT_EQ(listener.positions.back(), 88200 + 1470) << "the stream stands after one feeder step";
    // The division drops the fraction: 89670 frames give 2033 ms.
    EXPECT_EQ(listener.lastMs, (88200 + 1470) * 1000 / 44100);
    player.HoldFeeder();
    size_t reports = listener.positions.size();
    player.SetPosition(0);
    EXPECT_EQ(listener.positions.size(), reports) << "ignored while the feeder is held";
    player.ReleaseFeeder();
    player.Stop();
}

TEST_F(Player, LiveRenderAgainKeepsWhatTheDeviceHoldsAndFadesTheRest)
{
    pa::testing::SetClock(pa::testing::Clock::kManual);
    LSoundPlayer player;
    auto* src = new TestBufferSource(44100, 1, std::vector<float>(44100 * 5, 0.25f), kPeakBoundPcm);
    ASSERT_TRUE(player.Play(LSoundSource(src), 0));
    // More than the 4096 frames to be kept must be buffered, or rendering again would have nothing
    // to discard.
    ASSERT_TRUE(WaitFor([&] { return player.output.GetBufferedFrames() > 8000; }));
    // With the feeder held and the device not pumped, the source position and the buffered count
    // belong together and stay put until RenderAgain.
    player.HoldFeeder();
    int64_t keep = player.output.ring.repositionKeep;
    ASSERT_EQ(keep, 4 * 1024);
    LSoundTime before = src->position;
    int64_t buffered = player.output.GetBufferedFrames();
    player.RenderAgain();
    EXPECT_EQ(player.output.GetBufferedFrames(), keep + 1470);
    // The source goes back by the discarded frames, then forward by one step. With 8100 buffered,
    // 4004 are discarded: the position ends 2534 lower and the buffer holds 4096 + 1470 = 5566.
    EXPECT_EQ(src->position, before - (buffered - keep) + 1470);
    player.ReleaseFeeder();
    player.Stop();
}

// The mixer stream and the crossfade ring, fed by the player's own feeder
// while the main thread changes routes and re-renders.
TEST_F(Player, FeederPullsTheMixerWhileRoutesChangeAndCrossfadesAreMarked)
{
    pa::testing::SetClock(pa::testing::Clock::kAccelerated, 10);
    LAudioMixer mixer;
    mixer.SetSource(LSoundSource(new TestBufferSource(44100, 2, std::vector<float>(2 * 44100 * 30, 0.25f))), 0);
    mixer.AddRoute(0, 0, 0);
    mixer.AddRoute(0, 1, 1);
    LSoundSource stream;
    mixer.CreateStream(stream);
    LSoundPlayer player;
    ASSERT_TRUE(player.Play(stream, 0));
    for (int i = 0; i < 200; ++i) {
        // Slots 1 to 3 are replaced in turn while they may be sounding. Slot 0 carries the long
        // source that keeps the stream from ending.
        mixer.SetSource(LSoundSource(new TestBufferSource(44100, 2, std::vector<float>(2 * 44100, 0.5f))), 1 + i % 3);
        mixer.AddRoute(1 + i % 3, 0, 0);
        mixer.AddRoute(1 + i % 3, 1, 1);
        if (i % 50 == 49) {
            // An empty mixer has ended, and the player would stop at once:
            // the long source comes back before the feeder reads again.
            player.HoldFeeder();
            mixer.RemoveAllSources();
            mixer.SetSource(LSoundSource(new TestBufferSource(44100, 2, std::vector<float>(2 * 44100 * 30, 0.25f))), 0);
            mixer.AddRoute(0, 0, 0);
            mixer.AddRoute(0, 1, 1);
            player.ReleaseFeeder();
        }
        // Happens ten times, and never in the same pass as the emptying above, which falls on 49,
        // 99, 149 and 199.
        if (i % 20 == 0) {
            player.HoldFeeder();
            player.RenderAgain();
            player.ReleaseFeeder();
        }
        DispatchPendingEvents();
    }
    // Makes sure the device really ran before its samples are judged.
    EXPECT_TRUE(WaitFor([] { return pa::testing::GetTap(30).callbacks > 50; }));
    player.Stop();
    pa::testing::Tap tap = pa::testing::GetTap(30);
    // The inputs are constants of 0.25 and 0.5, and together they can reach 1.75. A sum that
    // wrapped around instead of being held at full scale would show up as a negative sample.
    for (const auto& channel : tap.channels)
        for (int32_t v : channel)
            ASSERT_GE(v, 0) << "sums of positive sources never go negative";
}

TEST_F(Player, FeederThatCannotFillTheRingIsRaised)
{
    // At x50 the device takes far more than one step per feeder pass, so the
    // ring never fills and meter publications pile up (more than 8 in stereo).
    pa::testing::SetClock(pa::testing::Clock::kAccelerated, 50);
    LSoundPlayer player;
    // At x50 one step of 1470 frames lasts the device about 0.7 ms. The minute of sound is over in
    // 1.2 seconds, so the feeder has to be raised within that time.
    ASSERT_TRUE(player.Play(LSoundSource(new TestBufferSource(44100, 2, std::vector<float>(2 * 44100 * 60, 0.1f))), 0));
    EXPECT_TRUE(WaitFor([&] { return player.feederRaised.load(); }));
    player.Stop();
}

TEST_F(Player, VanishedDeviceEndsPlaybackByItselfWithError13)
{
    struct ErrorReader : Listener
    {
        LSoundPlayer* player = nullptr;
        int32_t errorAtStop = -1;
        void OnPlayStopped(int64_t ctx) override
        {
            // The error is read inside the callback because the player clears it once the listener
            // has returned.
            errorAtStop = player->output.error;
            Listener::OnPlayStopped(ctx);
        }
    } reader;
    // The reader is declared before the player and so outlives it.
    pa::testing::SetClock(pa::testing::Clock::kAccelerated, 4);
    LSoundPlayer player;
    reader.player = &player;
    player.listener = &reader;
    player.listenerContext = 42;
    player.output.SetDevice(LSoundPlayDevice{1, 0, 0});
    ASSERT_TRUE(player.Play(LSoundSource(new TestBufferSource(44100, 2, std::vector<float>(2 * 44100 * 60, 0.1f))), 0));
    // The device must have been drawing sound first; this test is about losing a running device,
    // not about a failed start.
    ASSERT_TRUE(WaitFor([] { return pa::testing::GetTap(30).callbacks > 3; }));
    pa::MarkDeviceGone(30);
    // A minute of sound is left, and nothing drains the ring any more: the
    // player must end by itself rather than wait for room for ever.
    ASSERT_TRUE(WaitFor([&] { return reader.errorAtStop != -1; })) << "playback never ended";
    EXPECT_EQ(reader.errorAtStop, LSoundPlayerLLCA::kErrorDeviceGone);
    EXPECT_FALSE(player.output.unit->IsRunning());
    EXPECT_EQ(player.output.error.load(), 0) << "cleared after the listener had it";
    player.Stop();
}

// A device that refuses to start says why: held by another program alone
// (11) or not taking the rate (1); the error is there as Play returns and
// reaches the listener's stop, which ends playback.
TEST_F(Player, ARefusedStartKeepsTheDevicesReasonAsTheError)
{
    struct Case
    {
        int status;
        int32_t error;
    } cases[] = {{pa::kUnitDeviceBusy, 11}, {pa::kUnitRateUnsupported, 1},
                 {pa::kUnitUnavailable, LSoundPlayerLLCA::kErrorDeviceGone}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        struct ErrorReader : Listener
        {
            LSoundPlayer* player = nullptr;
            int32_t errorAtStop = -1;
            void OnPlayStopped(int64_t ctx) override
            {
                errorAtStop = player->output.error;
                Listener::OnPlayStopped(ctx);
            }
        } reader;
        LSoundPlayer player;
        reader.player = &player;
        player.listener = &reader;
        player.listenerContext = 42;
        pa::testing::FailNextStart(c.status);
        // Play still returns true when the device refuses to start. The refusal shows in the error
        // and in the stop that follows.
        ASSERT_TRUE(player.Play(LSoundSource(new TestBufferSource(44100, 2, Sine(44100, 2, 0.3))), 0));
        // For the unavailable device the error is checked only at the stop.
        if (c.status != pa::kUnitUnavailable)
            EXPECT_EQ(player.output.error.load(), c.error);
        ASSERT_TRUE(WaitFor([&] { return reader.errorAtStop != -1; })) << "playback never ended";
        EXPECT_EQ(reader.errorAtStop, c.error);
        player.Stop();
    }
}

// The codes are written as plain numbers. A refusal without a reason of its own, such as the
// invalid device, becomes the general unavailable status.
TEST(PortAudioStatus, DeviceAndRateRefusalsKeepTheirReason)
{
    EXPECT_EQ(pa::UnitStatusForPortAudioError(0), pa::kUnitOk);
    EXPECT_EQ(pa::UnitStatusForPortAudioError(-9985), pa::kUnitDeviceBusy);       // paDeviceUnavailable
    EXPECT_EQ(pa::UnitStatusForPortAudioError(-9997), pa::kUnitRateUnsupported);  // paInvalidSampleRate
    EXPECT_EQ(pa::UnitStatusForPortAudioError(-9996), pa::kUnitUnavailable);      // paInvalidDevice
}

// A looped stream plays on past its end, also when the player limits it (a
// stream that may reach full scale): the limiter's count of the frames it
// delivered runs past the loop's length.
TEST_F(Player, ALoopPlaysOnThroughTheLimiter)
{
    pa::testing::SetClock(pa::testing::Clock::kAccelerated, 8);
    for (const float bound : {kPeakBoundPcm, kPeakBoundUnit}) {
        SCOPED_TRACE(bound);
        LSoundPlayer player;
        Attach(player);
        LSoundSource loop;
        CreateLoopSource(loop, LSoundSource(new TestBufferSource(44100, 2, Sine(11025, 2, 0.5), bound)), 0, 11025);
        ASSERT_TRUE(player.Play(loop, 0));
        // Six rounds of the quarter second.
        ASSERT_TRUE(WaitFor([&] {
            const pa::testing::Tap tap = pa::testing::GetTap(30);
            // Also ends when the player stops, so a loop that ends too early fails at once instead
            // of after a minute. Six rounds are 66150 frames, 1.5 seconds of sound.
            return (!tap.channels.empty() && tap.channels[0].size() >= 6 * 11025) || !player.IsPlaying();
        }));
        // This is the real check, since the wait above succeeds in either case.
        EXPECT_TRUE(player.IsPlaying());
        player.Stop();
        // Otherwise the second bound would find the frames of the first already in the tap and
        // pass without playing.
        pa::testing::ClearTaps();
    }
}
