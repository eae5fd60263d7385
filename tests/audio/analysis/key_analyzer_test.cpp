/*
 * Tests the path from a cached sound to its stored musical key. LPlainCacheSource is read with
 * ramps whose values tell frame and channel, including reads outside the sound, and FormatNoteName
 * is checked against a table of spellings. LKeyAnalyzer then runs on generated scales: a finished
 * analysis leaves a chunk in the .audinfo file, sets kAnalysisKey and posts an event, while
 * cancelled, unreadable or stale input leaves no chunk. The last test does the same on the
 * analyzer's own thread.
 */
#include "audio/analysis/analysis_cache_helper.h"
#include "audio/analysis/analysis_readers.h"
#include "audio/analysis/key_analyzer.h"
#include "audio/analysis/note_name.h"
#include "audio/analysis/plain_cache_source.h"
#include "audio/storage/audinfo.h"
#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Frame f of channel c holds f + 1 + 0.5c: frame 990 starts with 991 and frame 999 ends with
// 1000.5 in stereo. No value is zero, so silence cannot be mistaken for a sample.
std::vector<float> Ramp(int frames, int channels)
{
    std::vector<float> s(static_cast<size_t>(frames * channels));
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            s[static_cast<size_t>(f * channels + c)] = static_cast<float>(f + 1) + 0.5f * c;
    return s;
}

// A C-major scale, half a second a note, at the given rate and channels.
std::vector<float> Scale(double seconds, int32_t rate, int channels)
{
    // Semitones above A at 440 Hz; 3 gives a C at about 523 Hz.
    const int semitones[] = {3, 5, 7, 8, 10, 12, 14};
    const size_t frames = static_cast<size_t>(seconds * rate);
    std::vector<float> s(frames * channels);
    for (size_t i = 0; i < frames; ++i) {
        // rate / 2 is a whole number of frames, 5512 at 11025 Hz, and after seven notes the scale
        // starts again.
        const int note = semitones[(i / (rate / 2)) % 7];
        const double hz = 440.0 * std::pow(2.0, note / 12.0);
        const float v = static_cast<float>(0.3 * std::sin(2.0 * M_PI * hz * i / rate));
        for (int c = 0; c < channels; ++c)
            s[i * channels + c] = v;
    }
    return s;
}

// Counts the bytes waiting in the pipe. The loop ends when read returns zero or an error, so the
// read end has to be non-blocking.
int Drain(const LSignalObject& pipe)
{
    char b[64];
    int n = 0;
    ssize_t got;
    while ((got = read(pipe.ReadFd(), b, sizeof b)) > 0)
        n += static_cast<int>(got);
    return n;
}

} // namespace

class PlainCacheSourceTest : public RawCacheFixture
{
};

TEST_F(PlainCacheSourceTest, ReadsPastTheEndAsSilenceAndCountsOutside)
{
    MakeCache(1, 8000, 2, Ramp(1000, 2));
    LSoundSource s(new LPlainCacheSource(1));
    ASSERT_EQ(s->GetStatus(), kStreamOk);
    EXPECT_EQ(s->GetRate(), 8000);
    EXPECT_EQ(s->GetChannels(), 2);
    EXPECT_EQ(s->GetLength(), 1000);
    EXPECT_EQ(s->GetPeakBound(), kPeakBoundUnknown);

    std::vector<float> out(200, -1.0f);
    // Ten of the 100 frames exist. They fill the first 20 floats, the other 90 frames come as
    // zeros and are counted by Outside, and the position still moves on by the full 100.
    s->Seek(990);
    s->Read(out.data(), 100);
    EXPECT_EQ(out[0], 991.0f);
    EXPECT_EQ(out[19], 1000.5f);
    for (int i = 20; i < 200; ++i)
        ASSERT_EQ(out[i], 0.0f) << i;
    EXPECT_EQ(s->GetPosition(), 1090);
    EXPECT_EQ(static_cast<LPlainCacheSource*>(s.Get())->Outside(), 90);

    std::fill(out.begin(), out.end(), -1.0f);
    // Frames -5 to -1 are silent and fill ten floats, so frame 0 lands at out[10].
    s->Seek(-5);
    s->Read(out.data(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(out[i], 0.0f);
    EXPECT_EQ(out[10], 1.0f);
    EXPECT_EQ(out[18], 5.0f);
    EXPECT_EQ(out[19], 5.5f);
    EXPECT_EQ(s->GetPosition(), 5);
    EXPECT_EQ(out[20], -1.0f); // nothing beyond the request
}

TEST_F(PlainCacheSourceTest, HoldsACacheReferenceWhileAlive)
{
    MakeCache(2, 8000, 1, Ramp(10, 1));
    // The test holds a reference of its own, so the count does not drop to zero when the source
    // goes away.
    AddCacheFileRef(2);
    const uint16_t before = GetCacheUseCount(2);
    {
        LSoundSource s(new LPlainCacheSource(2));
        EXPECT_EQ(GetCacheUseCount(2), before + 1);
    }
    EXPECT_EQ(GetCacheUseCount(2), before);
    ReleaseCacheFileRef(2);
}

TEST_F(PlainCacheSourceTest, MissingFilesGiveErrorStatusAndSilence)
{
    MakeCache(3, 8000, 1, Ramp(10, 1));
    // Only the sample file is removed; the .audinfo file stays in place.
    unlink(PathOf(3, ".aud").c_str());
    LSoundSource missing(new LPlainCacheSource(3));
    EXPECT_EQ(missing->GetStatus(), kStreamCannotOpen);
    float out[4] = {1, 1, 1, 1};
    missing->Read(out, 4);
    EXPECT_EQ(out[3], 0.0f);

    // Sixteen bytes are four mono float frames. With no format in the .audinfo file the source
    // falls back to 44100 Hz mono but still derives the length of 4 from the file size.
    WriteBytes(PathOf(4, ".aud"), std::vector<uint8_t>(16, 0));
    WriteBytes(PathOf(4, ".audinfo"), BuildSdfFile({SdfNode::U32(16, 0)}));
    LSoundSource noFormat(new LPlainCacheSource(4));
    EXPECT_EQ(noFormat->GetStatus(), kStreamBadFormat);
    EXPECT_EQ(noFormat->GetRate(), 44100);
    EXPECT_EQ(noFormat->GetChannels(), 1);
    EXPECT_EQ(noFormat->GetLength(), 4);
}

TEST(NoteNames, LettersFromTheTable)
{
    struct Case
    {
        uint32_t pitchClass, octave;
        bool sharp, both;
        // The sharp flag chooses the spelling that comes first and the both flag adds the other
        // one after a slash. Naturals have one spelling, so both makes no difference to C4 or B7.
        const char* name;
    } cases[] = {
        {1, 4, true, true, "C#4/Db4"},  {1, 4, false, false, "Db4"},    {9, 3, false, false, "A3"},
        {1, 4, false, true, "Db4/C#4"}, {10, 2, true, false, "A#2"},    {6, 5, false, false, "Gb5"},
        {3, 1, true, false, "D#1"},     {8, 0, false, true, "Ab0/G#0"}, {0, 4, true, true, "C4"},
        {11, 7, false, true, "B7"},
    };
    for (const Case& c : cases) {
        NotePitch p{c.pitchClass, c.octave, 0.0f};
        char out[16];
        EXPECT_STREQ(FormatNoteName(&p, out, c.sharp, c.both), c.name);
    }
    // Pitch class 12 has no letter, so the first character in the buffer is left alone and the
    // octave is written behind it: "Zzzz" becomes "Z4".
    NotePitch outOfRange{12, 4, 0.0f};
    char out[16] = "Zzzz";
    FormatNoteName(&outOfRange, out, true, true);
    EXPECT_STREQ(out, "Z4");
}

class KeyAnalyzerTest : public RawCacheFixture
{
protected:
    void SetUp() override
    {
        RawCacheFixture::SetUp();
        events_.Drain();
        manager_.RegisterWake(&events_, kAnalysisKey);
        // The tests below use ids 1 to 7. They start without status bits, so a bit found later was
        // set by the test's own analysis.
        for (uint16_t id = 0; id < 16; ++id)
            manager_.SetStatus(id, 0);
    }
    void TearDown() override
    {
        // The pipe was registered by address, so it is taken out before the fixture's members are
        // destroyed.
        manager_.UnregisterWake(&events_);
        RawCacheFixture::TearDown();
    }

    LAnalyzerManager manager_;
    LSignalObject events_;
};

TEST_F(KeyAnalyzerTest, StoresTheKeyOfAScaleAndPostsItsEvent)
{
    MakeCache(1, 44100, 2, Scale(20.0, 44100, 2));
    AddCacheFileRef(1);
    const uint16_t uses = GetCacheUseCount(1);
    LKeyAnalyzer analyzer(&manager_);
    analyzer.Analyze(1);
    EXPECT_EQ(GetCacheUseCount(1), uses);
    EXPECT_TRUE(manager_.Status(1) & kAnalysisKey);
    EXPECT_EQ(Drain(events_), 1);
    char text[260];
    double tuning = 9, confidence = 0;
    ASSERT_TRUE(ReadKeyInfo(1, text, &tuning, &confidence));
    // C major and A natural minor consist of the same seven notes, so the scale fits both.
    EXPECT_TRUE(std::string(text) == "C Major" || std::string(text) == "A Minor (Natural)") << text;
    EXPECT_EQ(tuning, 0.0);
    EXPECT_GT(confidence, 0.0);

    // A second run finds the bit and appends nothing.
    const int64_t size = SizeOf(PathOf(1, ".audinfo"));
    // Clearing the status leaves the chunk on disk. The second Analyze must find it there, set the
    // bit again and keep the file size unchanged.
    manager_.SetStatus(1, 0);
    analyzer.Analyze(1);
    EXPECT_EQ(SizeOf(PathOf(1, ".audinfo")), size);
    EXPECT_TRUE(manager_.Status(1) & kAnalysisKey);
    ReleaseCacheFileRef(1);
}

TEST_F(KeyAnalyzerTest, FailedDetectionStillStoresEmptyResult)
{
    // No key can be found in NaN samples. The empty result is stored all the same and the bit set,
    // which marks the id as done.
    MakeCache(2, 11025, 1, std::vector<float>(11025 * 20, std::nanf("")));
    LKeyAnalyzer analyzer(&manager_);
    analyzer.Analyze(2);
    EXPECT_TRUE(AudInfoHasChunk(2, kAudInfoKey));
    EXPECT_TRUE(manager_.Status(2) & kAnalysisKey);
    char text[260];
    double tuning = 9, confidence = 9;
    ASSERT_TRUE(ReadKeyInfo(2, text, &tuning, &confidence));
    EXPECT_STREQ(text, "");
    EXPECT_EQ(tuning, 0.0);
    EXPECT_EQ(confidence, 0.0);
}

TEST_F(KeyAnalyzerTest, CancelledOrUnreadableWritesNothing)
{
    MakeCache(3, 11025, 1, Scale(20.0, 11025, 1));
    {
        LKeyAnalyzer stopped(&manager_);
        stopped.Stop();
        stopped.Analyze(3);
    }
    EXPECT_FALSE(AudInfoHasChunk(3, kAudInfoKey));
    EXPECT_FALSE(manager_.Status(3) & kAnalysisKey);

    // With the sample file gone the status stays 0, neither analysed nor marked as unsuitable.
    MakeCache(4, 11025, 1, {});
    unlink(PathOf(4, ".aud").c_str());
    LKeyAnalyzer analyzer(&manager_);
    analyzer.Analyze(4);
    EXPECT_FALSE(AudInfoHasChunk(4, kAudInfoKey));
    EXPECT_EQ(manager_.Status(4), 0u);
    // The pipe was not emptied in between, so this covers the stopped and the unreadable analysis
    // together.
    EXPECT_EQ(Drain(events_), 0);
}

TEST_F(KeyAnalyzerTest, StaleSourceMarksTheIdNotAnalysable)
{
    MakeCache(5, 11025, 1, Scale(2.0, 11025, 1));
    // The source file no longer matches its record, which rules the id out before any audio is
    // examined.
    TouchSource(5);
    LKeyAnalyzer analyzer(&manager_);
    analyzer.Analyze(5);
    EXPECT_EQ(manager_.Status(5), kAnalysisNotAnalysed);
    EXPECT_FALSE(AudInfoHasChunk(5, kAudInfoKey));
}

TEST_F(KeyAnalyzerTest, ExistingKeyChunkOnlySetsTheBit)
{
    MakeCache(6, 11025, 1, Scale(2.0, 11025, 1),
              {SdfNode::Container(
                  192, {SdfNode::Text(193, "E Major"), SdfNode::F64(194, 0.0), SdfNode::F64(195, 0.2)})});
    manager_.SetStatus(6, 0);
    const int64_t size = SizeOf(PathOf(6, ".audinfo"));
    LKeyAnalyzer analyzer(&manager_);
    // LoadAnalysisStatus finds the chunk first.
    analyzer.Analyze(6);
    EXPECT_TRUE(manager_.Status(6) & kAnalysisKey);
    EXPECT_EQ(SizeOf(PathOf(6, ".audinfo")), size);
    // A key that was already stored is no news, so no event is posted.
    EXPECT_EQ(Drain(events_), 0);
}

TEST_F(KeyAnalyzerTest, RunsOnItsThreadWhenAudioIsReady)
{
    MakeCache(7, 11025, 1, Scale(20.0, 11025, 1));
    AddCacheFileRef(7);
    // Gives the manager its view of the cache table. hasAnalysisFiles accepts id 7 alone, so the
    // thread's sweep passes over other ids.
    LAnalyzerCacheAccess access;
    access.useCount = GetCacheUseCount;
    access.addRef = AddCacheFileRef;
    access.release = ReleaseCacheFileRef;
    access.hasAnalysisFiles = [](uint16_t id) { return id == 7; };
    manager_.SetCacheAccess(access);
    auto* analyzer = manager_.Add(std::make_unique<LKeyAnalyzer>(&manager_));
    manager_.StartAll();
    manager_.Wake(kAnalysisEventAudioReady);
    // Waits up to a minute for the event without reading it from the pipe.
    pollfd p = {events_.ReadFd(), POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 60000), 1);
    // The event follows the write, so the chunk has to be there while the thread is still running.
    EXPECT_TRUE(AudInfoHasChunk(7, kAudInfoKey));
    manager_.StopAll();
    EXPECT_FALSE(analyzer->IsRunning());
    ReleaseCacheFileRef(7);
}
