// Output and input units on the null devices: the callbacks, the channel
// maps, the FIFOs that keep the device side from waiting, and a device that
// disappears while a unit runs.

#include "platform/audio/audio_unit.h"
#include "platform/audio/capture.h"

#include <gtest/gtest.h>
#include <portaudio.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace pa = platform::audio;

namespace {

// One output device (7) and one input device (8) with different slice sizes, 256 and 100 frames.
// The exact callback counts below follow from these: pumping 512 frames gives two output calls,
// pumping 300 gives three input calls.
std::vector<pa::Device> Table()
{
    pa::Device out;
    out.id = 7;
    out.uid = "out";
    out.name = "Four Out";
    out.outputChannels = 4;
    out.bufferFrames = 256;
    pa::Device in;
    in.id = 8;
    in.uid = "in";
    in.name = "Three In";
    in.inputBuffers.push_back({3, {}});
    in.bufferFrames = 100;
    return {out, in};
}

// Waits for a condition another thread makes true; fails after a long while
// only so a broken build does not hang.
template <class F> bool Eventually(F f)
{
    // 20000 tries with a sleep of at least 1 ms each, so a condition that never comes true costs
    // 20 seconds or more.
    for (int i = 0; i < 20000; ++i) {
        if (f())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

class Units : public testing::Test
{
protected:
    void SetUp() override
    {
        table = Table();
        pa::testing::ResetAll();
        // The table is handed over by address and belongs to the fixture, so it has to stay alive
        // until TearDown takes it off again.
        pa::testing::SetDeviceTable(&table);
    }
    void TearDown() override
    {
        pa::testing::SetDeviceTable(nullptr);
        pa::testing::ResetAll();
    }
    // Gives an output unit on device 7 that is not yet initialized. The client side of an output
    // is the input scope of element 0. The caller still sets a callback, then calls Initialize and
    // Start, in that order; formats have to be set before Initialize.
    std::unique_ptr<pa::Unit> Output(uint32_t clientChannels)
    {
        auto u = pa::Unit::Create(pa::Unit::Kind::kHalOutput);
        EXPECT_EQ(u->SetCurrentDevice(7), pa::kUnitOk);
        pa::Format f;
        f.channels = clientChannels;
        // Samples are 32-bit integers and a packet is one frame, so two channels make 8 bytes for
        // both sizes.
        f.bytesPerFrame = f.bytesPerPacket = clientChannels * 4;
        EXPECT_EQ(u->SetStreamFormat(pa::Scope::kInput, 0, f), pa::kUnitOk);
        return u;
    }
    std::vector<pa::Device> table;
};

// Renders client frame k of channel c as k * 10 + c, and only `limit` frames.
struct Counter
{
    // The test thread reads or sets calls and block while the callback may be running, so they are
    // atomic. The frame counter next is touched by the callback alone, and limit is set before the
    // unit starts.
    std::atomic<int> calls{0};
    int next = 0;
    uint32_t limit = 0xFFFFFFFF;
    std::atomic<bool> block{false};
    static int Render(void* ctx, uint32_t frames, pa::BufferList& list)
    {
        auto* self = static_cast<Counter*>(ctx);
        // A blocked call is held before it is counted, so calls goes up only once the call is let
        // go.
        while (self->block)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++self->calls;
        auto* o = static_cast<int32_t*>(list.buffers[0].data);
        uint32_t ch = list.buffers[0].channels;
        uint32_t n = std::min(frames, self->limit);
        // next runs on from call to call, so a lost or repeated slice shows in the values: with
        // 256-frame slices the second call starts at 2560 on channel 0.
        for (uint32_t f = 0; f < n; ++f, ++self->next)
            for (uint32_t c = 0; c < ch; ++c)
                o[f * ch + c] = self->next * 10 + int(c);
        // The size tells the unit how much was really written: a limit of 100 frames on one
        // channel reports 400 bytes, whatever was asked for.
        list.buffers[0].byteSize = n * ch * 4;
        return 0;
    }
};

} // namespace

TEST_F(Units, PumpedOutputRoutesClientChannelsThroughTheMap)
{
    pa::testing::SetClock(pa::testing::Clock::kManual);
    auto u = Output(2);
    // Device channel 3 plays the left channel, 2 the right; 0 and 1 are silent.
    ASSERT_EQ(u->SetChannelMap(pa::Scope::kInput, 0, {-1, 5, 1, 0}), pa::kUnitOk);
    Counter counter;
    u->SetRenderCallback(&Counter::Render, &counter);
    ASSERT_EQ(u->Initialize(), pa::kUnitOk);
    // Once initialized, the unit refuses a new format with a status of its own and the test plays
    // on with the old one.
    EXPECT_EQ(u->SetStreamFormat(pa::Scope::kInput, 0, pa::Format{}), pa::kUnitInitialized);
    ASSERT_EQ(u->Start(), pa::kUnitOk);
    pa::testing::Pump(512);
    u->Stop();
    pa::testing::Tap tap = pa::testing::GetTap(7);
    ASSERT_EQ(tap.channels.size(), 4u);
    EXPECT_EQ(tap.sliceFrames, 256u);
    EXPECT_EQ(counter.calls, 2);
    ASSERT_EQ(tap.channels[3].size(), 512u);
    // Steps of 97 reach frame 485 and so sample both slices. At frame 97 the left channel holds
    // 970 and the right 971, which would show swapped channels.
    for (size_t f = 0; f < 512; f += 97) {
        EXPECT_EQ(tap.channels[3][f], int32_t(f * 10));
        EXPECT_EQ(tap.channels[2][f], int32_t(f * 10 + 1));
        EXPECT_EQ(tap.channels[1][f], 0) << "a client channel that does not exist is silence";
        EXPECT_EQ(tap.channels[0][f], 0);
    }
}

TEST_F(Units, ShortAnswersAreWhatTheDeviceReceives)
{
    pa::testing::SetClock(pa::testing::Clock::kManual);
    auto u = Output(1);
    Counter counter;
    counter.limit = 100;
    u->SetRenderCallback(&Counter::Render, &counter);
    ASSERT_EQ(u->Initialize(), pa::kUnitOk);
    ASSERT_EQ(u->Start(), pa::kUnitOk);
    // 768 frames are three slices of 256. Each is answered with 100 frames, and the tap holds 300
    // rather than 768, so short answers are not padded. The last one is frame 299, value 2990.
    pa::testing::Pump(768);
    pa::testing::Tap tap = pa::testing::GetTap(7);
    EXPECT_EQ(counter.calls, 3);
    // Identity map of one client channel: device channel 0 only.
    ASSERT_EQ(tap.channels[0].size(), 300u);
    EXPECT_EQ(tap.channels[0][299], 2990);
    EXPECT_EQ(tap.channels[1][0], 0);
}

TEST_F(Units, DeviceKeepsPlayingWhileTheRenderCallbackBlocks)
{
    pa::testing::SetClock(pa::testing::Clock::kAccelerated, 20);
    auto u = Output(2);
    Counter counter;
    u->SetRenderCallback(&Counter::Render, &counter);
    ASSERT_EQ(u->Initialize(), pa::kUnitOk);
    ASSERT_EQ(u->Start(), pa::kUnitOk);
    // Playback has to be under way before the callback is blocked, so that the underruns counted
    // next come from the block and not from the start.
    ASSERT_TRUE(Eventually([] { return pa::testing::GetTap(7).callbacks >= 4; }));
    counter.block = true;
    uint64_t before = pa::testing::GetTap(7).underruns;
    // The FIFO's two slices play out, then silence, while the callback waits.
    EXPECT_TRUE(Eventually([&] { return pa::testing::GetTap(7).underruns >= before + 3; }));
    counter.block = false;
    uint64_t played = pa::testing::GetTap(7).callbacks;
    EXPECT_TRUE(Eventually([&] { return pa::testing::GetTap(7).callbacks >= played + 3; }));
    u->Stop();
    int calls = counter.calls;
    // Leaves time for a late callback to show itself; comparing at once could miss it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(counter.calls, calls) << "no callback after Stop returns";
}

namespace {

// An input callback is told only how many frames are ready and fetches them itself through Render
// on the unit, so unit must be set before the first call.
struct Capturer
{
    pa::Unit* unit = nullptr;
    std::vector<int32_t> got;
    // A copy of got's size that the test may poll while capture runs; the vector itself is not
    // guarded and is read only when no callback can be adding to it.
    std::atomic<size_t> samples{0};
    std::atomic<int> calls{0};
    std::atomic<bool> block{false};
    std::atomic<int> renderStatus{0};
    static int Input(void* ctx, uint32_t frames)
    {
        auto* self = static_cast<Capturer*>(ctx);
        while (self->block)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::vector<int32_t> buffer(frames * 2);
        pa::BufferList list;
        // The buffer is interleaved stereo of 32-bit samples: 100 frames make 200 integers and 800
        // bytes.
        list.buffers.push_back({2, uint32_t(buffer.size() * 4), buffer.data()});
        self->renderStatus = self->unit->Render(frames, list);
        // Render may change byteSize, so the size is read after the call, and only that many
        // samples are kept. Nothing is kept when Render fails.
        if (self->renderStatus == 0)
            self->got.insert(self->got.end(), buffer.begin(), buffer.begin() + list.buffers[0].byteSize / 4);
        self->samples = self->got.size();
        ++self->calls;
        return 0;
    }
};

// For an input unit the client side is the output scope of element 1. The unit keeps pointing at
// cap, so callers declare the Capturer before the unit and it is destroyed after it.
std::unique_ptr<pa::Unit> InputUnit(Capturer& cap, double rate = 44100)
{
    auto u = pa::Unit::Create(pa::Unit::Kind::kHalInput);
    EXPECT_EQ(u->SetCurrentDevice(8), pa::kUnitOk);
    pa::Format f;
    f.rate = rate;
    f.channels = 2;
    EXPECT_EQ(u->SetStreamFormat(pa::Scope::kOutput, 1, f), pa::kUnitOk);
    // First client channel from device channel 2, the second reads zeros.
    EXPECT_EQ(u->SetChannelMap(pa::Scope::kOutput, 1, {2, -1}), pa::kUnitOk);
    cap.unit = u.get();
    u->SetInputCallback(&Capturer::Input, &cap);
    return u;
}

} // namespace

TEST_F(Units, InputDeliversScriptedFramesThroughTheMap)
{
    pa::testing::SetClock(pa::testing::Clock::kManual);
    // Channel 2 alternates between -1.0 on even frames and 0.5 on odd ones, while the others give
    // 0.25, so a wrong map entry would show in the values.
    pa::testing::SetInputScript(8, [](int64_t frame, int channel) { return channel == 2 ? (frame % 2 ? 0.5f : -1.0f) : 0.25f; });
    Capturer cap;
    auto u = InputUnit(cap);
    ASSERT_EQ(u->Initialize(), pa::kUnitOk);
    ASSERT_EQ(u->Start(), pa::kUnitOk);
    pa::testing::Pump(300);
    EXPECT_EQ(cap.calls, 3);
    // 300 frames of two client channels. Even indexes hold the mapped channel and odd ones the
    // zeros, so got[2] is the mapped channel of frame 1.
    ASSERT_EQ(cap.got.size(), 600u);
    // Full scale is 2147483647 in both directions, so -1.0 does not reach INT32_MIN.
    EXPECT_EQ(cap.got[0], -2147483647);
    EXPECT_EQ(cap.got[2], 1073741824); // 0.5 x 2147483647 rounded half away from zero
    EXPECT_EQ(cap.got[1], 0);
    EXPECT_EQ(cap.got[599], 0);
}

TEST_F(Units, InputNeverResamples)
{
    Capturer cap;
    auto u = InputUnit(cap, 48000);
    // The client asks for 48000 while the device runs at another rate, and Initialize fails
    // instead of converting. The same unit succeeds once the device itself is switched.
    EXPECT_NE(u->Initialize(), pa::kUnitOk);
    ASSERT_EQ(pa::SetNominalRate(8, 48000), 0);
    EXPECT_EQ(u->Initialize(), pa::kUnitOk);
    EXPECT_NE(pa::SetNominalRate(8, 47000), 0) << "only listed rates are taken";
}

TEST_F(Units, CaptureOverflowIsDroppedAndCountedWhileTheCallbackWaits)
{
    pa::testing::SetClock(pa::testing::Clock::kAccelerated, 50);
    Capturer cap;
    // Set before Start, so that even the first callback waits and nothing drains the FIFO.
    cap.block = true;
    auto u = InputUnit(cap);
    ASSERT_EQ(u->Initialize(), pa::kUnitOk);
    ASSERT_EQ(u->Start(), pa::kUnitOk);
    // The FIFO holds one second (44100 frames); the rest is dropped.
    EXPECT_TRUE(Eventually([] { return pa::testing::DroppedInputFrames(8) >= 1000; }));
    cap.block = false;
    // 44100 frames of two channels: what the FIFO held comes through after the wait, so dropping
    // frames did not cost the kept ones.
    EXPECT_TRUE(Eventually([&] { return cap.samples >= 2 * 44100; }));
    u->Stop();
}

TEST_F(Units, LostDeviceStopsTheUnitAndFailsItsQueries)
{
    pa::testing::SetClock(pa::testing::Clock::kAccelerated, 20);
    Capturer cap;
    auto u = InputUnit(cap);
    ASSERT_EQ(u->Initialize(), pa::kUnitOk);
    ASSERT_EQ(u->Start(), pa::kUnitOk);
    ASSERT_TRUE(Eventually([&] { return cap.calls >= 2; }));
    pa::MarkDeviceGone(8);
    // Nobody has called Stop yet; the unit has to notice the loss and end by itself.
    EXPECT_TRUE(Eventually([&] { return !u->IsRunning(); }));
    pa::Device d;
    EXPECT_FALSE(pa::FindDevice(8, d));
    for (const auto& listed : pa::ListDevices())
        EXPECT_NE(listed.id, 8u);
    std::vector<int32_t> buffer(8);
    pa::BufferList list;
    // Four frames of two 4-byte samples are 32 bytes. The request is well formed, so the status
    // can only speak of the lost device.
    list.buffers.push_back({2, 32, buffer.data()});
    EXPECT_EQ(u->Render(4, list), pa::kUnitDeviceGone);
    u->Stop();
    auto again = pa::Unit::Create(pa::Unit::Kind::kHalInput);
    EXPECT_EQ(again->SetCurrentDevice(8), pa::kUnitDeviceGone);
}

TEST_F(Units, DefaultOutputFollowsTheNamedDefaultAndFailsWithoutOne)
{
    uint32_t id = 0;
    ASSERT_EQ(pa::DefaultDevice(pa::Scope::kOutput, id), 0);
    EXPECT_EQ(id, 7u);
    ASSERT_EQ(pa::DefaultDevice(pa::Scope::kInput, id), 0);
    EXPECT_EQ(id, 8u);
    pa::testing::SetDefaultDevice(pa::Scope::kOutput, pa::kNoDevice);
    EXPECT_NE(pa::DefaultDevice(pa::Scope::kOutput, id), 0);
    // This kind looks up the default device itself, so no SetCurrentDevice is needed, and with no
    // default Initialize has nothing to open.
    auto u = pa::Unit::Create(pa::Unit::Kind::kDefaultOutput);
    EXPECT_NE(u->Initialize(), pa::kUnitOk);
    pa::testing::FailNextCreate(true);
    int status = 0;
    // With no unit to ask, the reason for the failure comes back through the status argument.
    EXPECT_EQ(pa::Unit::Create(pa::Unit::Kind::kHalOutput, &status), nullptr);
    EXPECT_EQ(status, pa::kUnitUnavailable);
}

namespace {

// What sigaltstack says inside each callback: a stack overflow in a render
// callback can only write its crash report on an alternate stack.
struct StackProbe
{
    std::atomic<int> calls{0};
    std::atomic<int> withStack{0};
    void Look()
    {
        // A null first argument makes sigaltstack only report. The alternate stack belongs to a
        // thread, so the question has to be asked inside the callback, not from the test.
        stack_t current{};
        if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) && current.ss_size > 0)
            ++withStack;
        ++calls;
    }
    static int Render(void* ctx, uint32_t frames, pa::BufferList& list)
    {
        static_cast<StackProbe*>(ctx)->Look();
        list.buffers[0].byteSize = frames * list.buffers[0].channels * 4;
        std::memset(list.buffers[0].data, 0, list.buffers[0].byteSize);
        return 0;
    }
};

} // namespace

// On the units' own threads (not pumped by the test): the render and input
// callbacks run where the device's clock drives them.
TEST_F(Units, CallbacksRunWithAnAlternateSignalStack)
{
    pa::testing::SetClock(pa::testing::Clock::kAccelerated, 20);
    StackProbe output;
    auto out = Output(2);
    out->SetRenderCallback(&StackProbe::Render, &output);
    ASSERT_EQ(out->Initialize(), pa::kUnitOk);
    ASSERT_EQ(out->Start(), pa::kUnitOk);
    ASSERT_TRUE(Eventually([&] { return output.calls >= 3; }));
    out->Stop();
    // Compared only after Stop, when no callback can slip in between reading the two counters.
    EXPECT_EQ(output.withStack, output.calls);

    Capturer cap;
    auto in = InputUnit(cap);
    StackProbe input;
    // Replaces the callback that InputUnit registered, so cap is never called here and the
    // captured frames are left unread.
    in->SetInputCallback(
        [](void* ctx, uint32_t) {
            static_cast<StackProbe*>(ctx)->Look();
            return 0;
        },
        &input);
    ASSERT_EQ(in->Initialize(), pa::kUnitOk);
    ASSERT_EQ(in->Start(), pa::kUnitOk);
    ASSERT_TRUE(Eventually([&] { return input.calls >= 3; }));
    in->Stop();
    EXPECT_EQ(input.withStack, input.calls);
}

TEST(MediaAccess, AudioIsAuthorisedAndADenialComesOnlyFromTheHooks)
{
    EXPECT_EQ(pa::CaptureAuthorization(pa::MediaKind::kAudio), pa::kAccessAuthorized);
    EXPECT_EQ(pa::CaptureAuthorization(pa::MediaKind::kVideo), pa::kAccessRestricted);
    EXPECT_FALSE(pa::OpenPrivacySettings(pa::MediaKind::kAudio));
    pa::testing::SetCaptureAuthorization(pa::MediaKind::kAudio, pa::kAccessDenied, false);
    EXPECT_EQ(pa::CaptureAuthorization(pa::MediaKind::kAudio), pa::kAccessDenied);
    // The denial is process-wide state and this test has no fixture to clear it, so it is undone
    // here for the tests that follow.
    pa::testing::ResetCaptureAuthorization();
    EXPECT_EQ(pa::CaptureAuthorization(pa::MediaKind::kAudio), pa::kAccessAuthorized);
}

TEST(PortAudioUnit, PlaysIntoAlsaNullDevice)
{
    if (Pa_Initialize() != paNoError)
        GTEST_SKIP() << "PortAudio does not start here";
    int found = -1;
    for (int i = 0; i < Pa_GetDeviceCount(); ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        const PaHostApiInfo* host = info ? Pa_GetHostApiInfo(info->hostApi) : nullptr;
        if (info && host && std::strcmp(host->name, "ALSA") == 0 && std::strcmp(info->name, "null") == 0 &&
            info->maxOutputChannels >= 2)
            found = i;
    }
    // Ends this test's own use of PortAudio. The info pointers are not valid past this point; only
    // the index is carried on.
    Pa_Terminate();
    if (found < 0)
        GTEST_SKIP() << "PortAudio lists no ALSA \"null\" device";
    pa::Device d;
    d.id = uint32_t(found) + 100;
    d.uid = "alsa:null";
    d.name = "null";
    d.outputChannels = 2;
    std::vector<pa::Device> table{d};
    pa::testing::SetDeviceTable(&table);
    auto u = pa::Unit::Create(pa::Unit::Kind::kHalOutput);
    ASSERT_EQ(u->SetCurrentDevice(d.id), pa::kUnitOk);
    Counter counter;
    // No stream format is set, so the unit's default applies; Counter takes the channel count from
    // the buffer it is given.
    u->SetRenderCallback(&Counter::Render, &counter);
    ASSERT_EQ(u->Initialize(), pa::kUnitOk);
    ASSERT_EQ(u->Start(), pa::kUnitOk);
    EXPECT_TRUE(Eventually([&] { return counter.calls >= 10; }));
    u->Stop();
    pa::testing::SetDeviceTable(nullptr);
}

TEST_F(Units, TapKeepsTheFirstFramesAndCountsTheRest)
{
    pa::testing::SetClock(pa::testing::Clock::kManual);
    auto u = Output(1);
    Counter counter;
    u->SetRenderCallback(&Counter::Render, &counter);
    ASSERT_EQ(u->Initialize(), pa::kUnitOk);
    ASSERT_EQ(u->Start(), pa::kUnitOk);
    // Three slices of 256 more than the tap keeps, so the limit is certain to be passed.
    const uint32_t pumped = uint32_t(pa::testing::kTapFramesKept) + 768;
    pa::testing::Pump(pumped);
    u->Stop();
    pa::testing::Tap tap = pa::testing::GetTap(7);
    ASSERT_EQ(tap.channels[0].size(), pa::testing::kTapFramesKept) << "a long playback grows the tap without end";
    // The tap keeps the beginning, not the end: its last sample is the frame numbered one below
    // the limit, times 10.
    EXPECT_EQ(tap.channels[0].back(), int32_t((pa::testing::kTapFramesKept - 1) * 10));
    EXPECT_EQ(tap.callbacks, uint64_t(pumped / tap.sliceFrames)) << "the frames past the kept ones still count";
}
