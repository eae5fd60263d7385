// MIDI sequences played by instrument plug-ins: the fixture synth writes a
// click at each event's delta frame, so the clicks show where the stream
// placed every event; a real synth renders a note.

#include "effects/plugins/vst/vst_plugin_streams.h"

#include "audio/io/midi/midi_sequence.h"
#include "effects/plugins/vst/vst_plugin_process.h"
#include "tests/effects/plugins/vst/vst_fixture_helper.h"
#include "tests/installed_package.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <thread>
#include <vector>

namespace {

using vstfix::LogOf;

// The tick counts from the start of the sequence, not from the previous event. The low four bits
// of status are the channel, so 0x91 is a note-on on the second one.
MidiTrackEvent Note(int32_t tick, uint8_t status, uint8_t key, uint8_t velocity = 100)
{
    MidiTrackEvent e;
    e.tick = tick;
    e.status = status;
    e.data1 = key;
    e.data2 = velocity;
    return e;
}

// The frame an event at tick falls on at 480 ticks a quarter, 120 a minute
// and 44100 Hz, worked out here: milliseconds truncated, then frames.
int64_t ExpectedFrame(int64_t tick)
{
    // Tick 37 is 38.54 ms, cut to 38, and 38 ms is 1675.8 frames, cut to 1675. Rounding at either
    // step would move the expected clicks away from those the stream makes.
    const int64_t ms = tick * 500000 / (480 * 1000);
    return (ms / 1000) * 44100 + ((ms % 1000) * 44100) / 1000;
}

class VSTInstrument : public vstfix::Fixtures
{
protected:
    // Hands back the path of the copy when asked, since LogOf finds the plug-in's record by it.
    // The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
    std::unique_ptr<VSTPluginProcess> Synth(std::string* path = nullptr)
    {
        const std::string p = Fresh("synth");
        if (path)
            *path = p;
        auto process = std::make_unique<VSTPluginProcess>(p);
        EXPECT_TRUE(process->IsUsable());
        EXPECT_TRUE(process->IsInstrument());
        return process;
    }
};

TEST_F(VSTInstrument, LengthFollowsTheLastEventAndSetUpSendsAllNotesOff)
{
    std::string path;
    auto synth = Synth(&path);
    MidiSequence s;
    s.division = 480;
    SetTrackCount(&s, 1);
    AppendEvent(GetTrack(&s, 0), Note(0, 0x90, 60));
    AppendEvent(GetTrack(&s, 0), Note(960, 0x80, 60, 0)); // 1,000 ms
    LSoundSource out;
    // The last argument asks for the all-notes-off events checked below; the tests that pass false
    // count their events without them.
    synth->CreateInstrumentSource(out, &s, 0, 44100, false, true);
    ASSERT_EQ(out->GetStatus(), kStreamOk);
    EXPECT_EQ(out->GetLength(), 44100);
    EXPECT_EQ(out->GetChannels(), 2);
    FixtureLog* log = LogOf(path);
    EXPECT_EQ(log->blockSize, kVSTHostBlockFrames);
    EXPECT_EQ(log->sampleRate, 44100.0f);
    // One list is sent before anything is read: controller 123 with value 0, once for each of the
    // 16 channels.
    ASSERT_EQ(log->eventLists, 1);
    ASSERT_EQ(log->eventCount, 16);
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(log->eventBytes[c][0], 0xB0 + c);
        EXPECT_EQ(log->eventBytes[c][1], 123);
        EXPECT_EQ(log->eventBytes[c][2], 0);
    }
    // The caller's sequence is never touched: the stream plays a copy.
    std::vector<float> block(size_t(8192) * 2);
    out->Read(block.data(), 8192);
    EXPECT_EQ(GetTrack(&s, 0)->cursor, 0u);
    EXPECT_EQ(GetTrack(&s, 0)->eventCount, 2u);
    // Each read reaches the plug-in in blocks of the host's size, the time
    // record at each block's first frame.
    EXPECT_EQ(log->timeSamplePos, double(8192 - kVSTHostBlockFrames));
    out->Read(block.data(), 8192);
    // The second read goes on from frame 8192, so its last block starts one block short of 16384.
    // Both positions hold only while the host's block size divides 8192.
    EXPECT_EQ(log->timeSamplePos, double(16384 - kVSTHostBlockFrames));
    EXPECT_EQ(log->maxFrames, kVSTHostBlockFrames);
    EXPECT_EQ(log->timeTempo, 120.0);
    EXPECT_EQ(out->GetPosition(), 16384);
}

TEST_F(VSTInstrument, ClicksFallOnTheEventsFramesAndOverfullBlocksCarryOver)
{
    std::string path;
    auto synth = Synth(&path);
    MidiSequence s;
    s.division = 480;
    SetTrackCount(&s, 2);
    // Track 0: a note every 37 ticks for 10 s; track 1: 1,500 events on one
    // tick inside one block.
    std::map<int64_t, float> expected;
    int total = 0;
    const int32_t crowdTick = 4800; // 5 s
    // Tick 4800 is 5000 ms and so frame 220500. The integer division below rounds that down to the
    // first frame of its block.
    const int64_t crowdFrame = ExpectedFrame(crowdTick);
    constexpr int64_t kBlock = kVSTHostBlockFrames;
    const int64_t crowdBlockStart = crowdFrame / kBlock * kBlock;
    const int64_t crowdBlockEnd = crowdBlockStart + kBlock;
    for (int32_t tick = 0; ExpectedFrame(tick) < 441000 - 8192; tick += 37) {
        // None in the crowded block, whose 1,024 places the crowd takes.
        if (ExpectedFrame(tick) >= crowdBlockStart && ExpectedFrame(tick) < crowdBlockEnd)
            continue;
        AppendEvent(GetTrack(&s, 0), Note(tick, 0x90, 60));
        // Counts are added rather than assigned, because clicks on one frame sum up in the output:
        // a note of track 0 may fall on crowdBlockEnd, where the rest of the crowd lands too.
        expected[ExpectedFrame(tick)] += 1.0f;
        ++total;
    }
    for (int i = 0; i < 1500; ++i)
        AppendEvent(GetTrack(&s, 1), Note(crowdTick, 0x91, 64));
    total += 1500;
    expected[crowdFrame] += 1024.0f;
    expected[crowdBlockEnd] += 476.0f; // the rest at the start of the next block
    AppendEvent(GetTrack(&s, 1), Note(crowdTick, 0x91, 65, 1)); // flagged: never sent
    // Index 1500 is the event appended just above, after the crowd's 0 to 1499. It is left out of
    // both total and expected.
    GetTrack(&s, 1)->events[1500].skip = 1;

    LSoundSource out;
    // With the fifth argument true both tracks are played; the next test passes false and hears
    // just the track whose index it gives.
    synth->CreateInstrumentSource(out, &s, 0, 44100, true, false);
    ASSERT_EQ(out->GetStatus(), kStreamOk);
    std::vector<float> all(size_t(441000) * 2);
    // 441000 is 53 reads of 8192 frames and one of 6824, so the last read is cut to stay inside
    // the buffer.
    for (int64_t at = 0; at < 441000; at += 8192)
        out->Read(all.data() + at * 2, std::min<int64_t>(8192, 441000 - at));
    ASSERT_EQ(out->GetStatus(), kStreamOk);
    // The left channel alone is compared. The clicks are whole numbers, which a float holds
    // exactly at this size, so the two maps can be tested for equality.
    std::map<int64_t, float> got;
    for (int64_t i = 0; i < 441000; ++i)
        if (all[size_t(2 * i)] != 0.0f)
            got[i] = all[size_t(2 * i)];
    EXPECT_EQ(got, expected);
    FixtureLog* log = LogOf(path);
    EXPECT_EQ(log->eventCount, std::min(total, 4096));
    // Key 64 marks the crowd. Counting it by block shows that the block took its 1024 and that the
    // other 476 went out in a different one.
    int inCrowdBlock = 0;
    for (int i = 0; i < std::min(log->eventCount, 4096); ++i)
        if (log->eventBytes[i][1] == 64 && log->eventBlock[i] == int(crowdFrame / kBlock))
            ++inCrowdBlock;
    EXPECT_EQ(inCrowdBlock, 1024);
}

TEST_F(VSTInstrument, OneTrackRepositionedEachBlockSendsEveryEventOnceAndChasesControllers)
{
    std::string path;
    auto synth = Synth(&path);
    MidiSequence s;
    s.division = 480;
    SetTrackCount(&s, 2);
    std::map<int64_t, float> expected;
    AppendEvent(GetTrack(&s, 1), Note(0, 0xB0, 64, 127)); // sustain: re-sent at every block
    for (int32_t tick = 1; ExpectedFrame(tick) < 3 * 44100; tick += 37) {
        AppendEvent(GetTrack(&s, 1), Note(tick, 0x90, 60));
        expected[ExpectedFrame(tick)] += 1.0f;
    }
    AppendEvent(GetTrack(&s, 0), Note(5, 0x90, 70)); // another track: not played
    LSoundSource out;
    synth->CreateInstrumentSource(out, &s, 1, 44100, false, false);
    std::vector<float> all(size_t(3 * 44100) * 2);
    for (int64_t at = 0; at < 3 * 44100; at += 8192)
        out->Read(all.data() + at * 2, std::min<int64_t>(8192, 3 * 44100 - at));
    // Rounded up, so that a shorter block at the end counts as well.
    const int blocks = int((3 * 44100 + kVSTHostBlockFrames - 1) / kVSTHostBlockFrames);
    // The sustain at 0, and re-sent at every block (at 0 too, as the chase
    // of its own tick) on the first tick whose frame lies in the block.
    expected[0] += 1.0f;
    // The search gives tick 0 for block 0, so frame 0 expects 2.0: the event itself and its
    // repeat. The notes begin at tick 1, which is frame 44, and add nothing there.
    for (int b = 0; b < blocks; ++b) {
        int32_t tick = 0;
        while (ExpectedFrame(tick) < int64_t(b) * kVSTHostBlockFrames)
            ++tick;
        expected[ExpectedFrame(tick)] += 1.0f;
    }
    std::map<int64_t, float> got;
    for (int64_t i = 0; i < 3 * 44100; ++i)
        if (all[size_t(2 * i)] != 0.0f)
            got[i] = all[size_t(2 * i)];
    EXPECT_EQ(got, expected);
    FixtureLog* log = LogOf(path);
    // Key 70 is used on track 0 alone, so finding it would mean that the other track was played.
    for (int i = 0; i < log->eventCount; ++i)
        ASSERT_NE(log->eventBytes[i][1], 70);
}

TEST_F(VSTInstrument, EveryNoteOffArrivesWhileTheEditorIsBusy)
{
    std::string path;
    auto synth = Synth(&path);
    MidiSequence s;
    s.division = 480;
    SetTrackCount(&s, 1);
    // 960 ticks in steps of 20 make 48 pairs. The last note-off, at tick 950, falls on frame
    // 43614, well inside the 49152 frames read below.
    for (int32_t tick = 0; tick < 960; tick += 20) {
        AppendEvent(GetTrack(&s, 0), Note(tick, 0x90, 60));
        AppendEvent(GetTrack(&s, 0), Note(tick + 10, 0x80, 60, 0));
    }
    LSoundSource out;
    synth->CreateInstrumentSource(out, &s, 0, 44100, true, false);
    FixtureLog* log = LogOf(path);
    // The hook captures nothing, so its flag has to be static; it is cleared for a repeated run in
    // the same process.
    static std::atomic<bool> idling{false};
    idling = false;
    log->hook = [](int opcode) {
        if (opcode == effEditIdle)
            idling = true;
    };
    log->sleepOpcode = effEditIdle;
    log->sleepMs = 300;
    // The idle call sleeps for 300 ms on a thread of its own. Reading starts once the hook has
    // seen the opcode, so that the audio side meets a dispatcher in use.
    std::thread editor([&] { synth->Instance()->EditorIdle(); });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!idling && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(idling);
    std::vector<float> block(size_t(8192) * 2);
    for (int64_t at = 0; at < 44100; at += 8192)
        out->Read(block.data(), 8192);
    editor.join();
    // The hook and the sleep are removed after the join, when the editor thread can no longer be
    // using them.
    log->hook = nullptr;
    log->sleepOpcode = -1;
    int offs = 0;
    for (int i = 0; i < log->eventCount; ++i)
        if (log->eventBytes[i][0] == 0x80)
            ++offs;
    EXPECT_EQ(offs, 48);
    // Six reads of 8192 frames, each in blocks of the host's size.
    EXPECT_EQ(log->eventLists, 6 * ((8192 + kVSTHostBlockFrames - 1) / kVSTHostBlockFrames));
}

TEST_F(VSTInstrument, WithoutAnInstanceOrLibraryThereIsNoAudio)
{
    VSTPluginProcess missing(Path("none.so"));
    MidiSequence s;
    LSoundSource out;
    missing.CreateInstrumentSource(out, &s, 0, 44100, false, false);
    // A library that cannot be loaded still fills out, with the shared null source, so callers get
    // an object rather than a null pointer.
    EXPECT_EQ(out.Get(), GetNullSoundSource());
    EXPECT_EQ(VSTInstrumentStream::FramesToMs(44100, 44100), 1000);
    // 44099 frames are 999.98 ms and are cut to 999. A rate of 0 gives 0 instead of a division by
    // zero, and 1001 ms are 44100 + 44 frames.
    EXPECT_EQ(VSTInstrumentStream::FramesToMs(44099, 44100), 999);
    EXPECT_EQ(VSTInstrumentStream::FramesToMs(5, 0), 0);
    EXPECT_EQ(VSTInstrumentStream::MsToFrames(1001, 44100), 44144);
}

TEST(SystemVSTInstrument, ZynRendersAOneNoteSequenceOfItsLength)
{
    const std::string path = "/usr/lib/vst/ZynAddSubFX.so";
    KLANGOR_NEED_PACKAGE(std::filesystem::exists(path), "zynaddsubfx-vst");
    VSTPluginProcess synth(path);
    ASSERT_TRUE(synth.IsUsable());
    ASSERT_TRUE(synth.IsInstrument());
    MidiSequence s;
    s.division = 480;
    SetTrackCount(&s, 1);
    AppendEvent(GetTrack(&s, 0), Note(0, 0x90, 60, 110));
    AppendEvent(GetTrack(&s, 0), Note(1440, 0x80, 60, 0)); // 1,500 ms
    LSoundSource out;
    synth.CreateInstrumentSource(out, &s, 0, 44100, false, false);
    ASSERT_EQ(out->GetStatus(), kStreamOk);
    ASSERT_EQ(out->GetLength(), 66150);
    // The channel count comes from the stream, because a real synth need not be stereo; buffer
    // size and read offset both depend on it.
    const int ch = out->GetChannels();
    std::vector<float> all(size_t(66150) * size_t(ch));
    for (int64_t at = 0; at < 66150; at += 8192)
        out->Read(all.data() + at * ch, std::min<int64_t>(8192, 66150 - at));
    EXPECT_EQ(out->GetStatus(), kStreamOk);
    double sum = 0;
    bool finite = true;
    for (float v : all) {
        sum += double(v) * v;
        // Tested apart from the level, since an infinite sample would give an infinite sum and
        // pass the check that the note is loud enough.
        finite = finite && std::isfinite(v);
    }
    EXPECT_TRUE(finite);
    EXPECT_GT(std::sqrt(sum / double(all.size())), 0.001); // above -60 dB
}

} // namespace
