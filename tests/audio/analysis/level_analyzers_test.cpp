/*
 * Runs the gain, clipping and type analyzers on generated cache files and checks the three traces
 * of an analysis: the chunk in the side file, the status bit and the event posted to a probe pipe.
 * Most tests call Analyze directly; the gain thread test and the sweep test start the thread, wake
 * it with kAnalysisEventAudioReady and wait on the probe. Speech and chords made with command-line
 * tools check the type class at several rates and channel counts. The registry tests replace a
 * factory and reset the stored flags.
 */
#include "analysis_cache_fixture.h"
#include "audio/analysis/analyzer_registry.h"
#include "audio/analysis/level_analyzers.h"
#include "audio/analysis/type_analyzer.h"
#include "audio/analysis/type_classifier.h"
#include "core/settings/settings_store.h"
#include "tests/run_tool.h"

#include <cmath>
#include <fstream>
#include <iterator>

namespace {

std::vector<float> Constant(size_t frames, uint8_t channels, float value)
{
    return std::vector<float>(frames * channels, value);
}

// A 441 Hz tone, mono: amplitude during the "on" share of each period.
std::vector<float> Bursts(size_t frames, float amplitude, size_t onFrames, size_t period)
{
    std::vector<float> v(frames, 0.0f);
    for (size_t i = 0; i < frames; ++i) {
        // The sine runs on through the pauses, since its phase depends on i and not on the start
        // of a burst. At 441 Hz one cycle is 100 frames, and onFrames equal to period gives an
        // unbroken tone.
        if (i % period < onFrames)
            v[i] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * 441.0 * i / 44100.0));
    }
    return v;
}

class AnalyzerOnCaches : public AnalysisCacheFixture
{
protected:
    void SetUp() override
    {
        AnalysisCacheFixture::SetUp();
        source_ = MakeSourceFile("source.wav");
    }

    // A pipe registered for the events an analyzer posts.
    std::unique_ptr<LSignalObject> Probe(uint32_t mask)
    {
        auto probe = std::make_unique<LSignalObject>();
        // Emptied before it is registered, so a signal found later comes from an analyzer.
        probe->Drain();
        manager_.RegisterWake(probe.get(), mask);
        probes_.push_back(probe.get());
        return probe;
    }
    void TearDown() override
    {
        for (const LSignalObject* p : probes_)
            manager_.UnregisterWake(p);
        AnalysisCacheFixture::TearDown();
    }

    std::string source_;
    LAnalyzerManager manager_;
    std::vector<const LSignalObject*> probes_;
};

TEST_F(AnalyzerOnCaches, GainLevelThreadRecordsPeakAndGainOfAHalfScaleFile)
{
    std::vector<float> frames = Constant(3000, 2, 0.1f);
    // A single sample in the right channel is the peak, so both channels have to be searched to
    // find it.
    frames[1234 * 2 + 1] = 0.5f;
    const uint16_t id = WriteCache(frames, 2);
    AddSourceRecord(id, source_);
    // Registered before the thread starts; an event posted earlier would be missed and the wait
    // below would hang on it.
    auto probe = Probe(kAnalysisEventGainLevel);
    LGainLevelAnalyzer analyzer(&manager_);
    analyzer.Start(kThreadPriorityBackground);
    manager_.Wake(kAnalysisEventAudioReady);
    AwaitSignal(*probe);
    // The thread has ended before the chunks, the status and the use count are read, so nothing
    // changes under the checks.
    analyzer.StopAndWait();

    // The gain that lifts the peak of 0.5 to full scale: 1 / 0.5 is 200 percent.
    EXPECT_NEAR(As<double>(ChunkBody(id, kAudInfoGain, kAudInfoGainPercent)), 200.0, 0.1);
    EXPECT_NEAR(As<float>(ChunkBody(id, kAudInfoGain, kAudInfoGainPeak)), 0.5f, 1.0f / 4134.916f);
    EXPECT_TRUE(manager_.Status(id) & kAnalysisGain);
    EXPECT_EQ(GetCacheUseCount(id), 1); // the sweep's reference was given back
}

TEST_F(AnalyzerOnCaches, GainLevelOfSilenceIsZero)
{
    const uint16_t id = WriteCache(Constant(1000, 1, 0.0f), 1);
    AddSourceRecord(id, source_);
    LGainLevelAnalyzer analyzer(&manager_);
    analyzer.Analyze(id);
    // A peak of zero has no finite gain, so zero is stored in place of the quotient.
    EXPECT_EQ(As<double>(ChunkBody(id, kAudInfoGain, kAudInfoGainPercent)), 0.0);
    EXPECT_EQ(As<float>(ChunkBody(id, kAudInfoGain, kAudInfoGainPeak)), 0.0f);
}

TEST_F(AnalyzerOnCaches, GainLevelWithoutPeakFileSetsNothingAndRetries)
{
    const uint16_t id = WriteCache(Constant(1000, 1, 0.25f), 1);
    AddSourceRecord(id, source_);
    const std::string grf = PathOf(id, ".grf");
    // With the peak file moved away the analysis has to end without a chunk and with the bit
    // clear. That is what lets the second Analyze do the work once the file is back.
    ASSERT_EQ(rename(grf.c_str(), (grf + ".away").c_str()), 0);
    LGainLevelAnalyzer analyzer(&manager_);
    analyzer.Analyze(id);
    EXPECT_FALSE(manager_.Status(id) & kAnalysisGain);
    EXPECT_TRUE(ChunkBody(id, kAudInfoGain).empty());
    ASSERT_EQ(rename((grf + ".away").c_str(), grf.c_str()), 0);
    analyzer.Analyze(id);
    EXPECT_TRUE(manager_.Status(id) & kAnalysisGain);
    EXPECT_NEAR(As<float>(ChunkBody(id, kAudInfoGain, kAudInfoGainPeak)), 0.25f, 1.0f / 4134.916f);
}

// Preconditions shared by the analyzers that need the source file.
TEST_F(AnalyzerOnCaches, SourceRecordAndExistingChunkPreconditions)
{
    const uint16_t stale = WriteCache(Constant(600, 1, 0.3f), 1);
    AddSourceRecord(stale, source_, 0, -5); // the file changed since
    const uint16_t done = WriteCache(Constant(600, 1, 0.3f), 1);
    AddSourceRecord(done, source_);
    {
        LAudInfoAppender writer;
        ASSERT_TRUE(writer.OpenAudInfoForAppend(done));
        writer.BeginChunk(kAudInfoGain, kSDFContainer);
        // The audio peaks at 0.3, which would measure as about 333 percent. Finding 123 afterwards
        // shows that the stored chunk was not computed again.
        writer.WriteDoubleChunk(kAudInfoGainPercent, 123.0);
        writer.WriteFloatChunk(kAudInfoGainPeak, 0.8f);
        // The container is closed before the file; the two values written above lie inside it.
        writer.EndChunk();
        ASSERT_TRUE(writer.CloseAudInfo());
    }
    auto gainProbe = Probe(kAnalysisEventGainLevel);
    auto typeProbe = Probe(kAnalysisEventTypeKnown);
    LGainLevelAnalyzer gain(&manager_);
    LTypeAnalyzer type(&manager_);
    gain.Analyze(stale);
    type.Analyze(stale);
    // Compared for equality, so no analysis bit may be set beside the mark.
    EXPECT_EQ(manager_.Status(stale), kAnalysisNotAnalysable);
    EXPECT_TRUE(ChunkBody(stale, kAudInfoGain).empty());
    EXPECT_TRUE(ChunkBody(stale, kAudInfoTypeClass).empty());

    gain.Analyze(done); // found by the status reload, left as it is
    EXPECT_TRUE(manager_.Status(done) & kAnalysisGain);
    EXPECT_EQ(As<double>(ChunkBody(done, kAudInfoGain, kAudInfoGainPercent)), 123.0);
    // Looked at last, so one check covers the stale id and the one already done.
    EXPECT_FALSE(gainProbe->IsSet());
    EXPECT_FALSE(typeProbe->IsSet());
}

struct ClipCase
{
    const char* name;
    std::vector<float> run;
    // The single byte of the chunk: 1 when a run was found, 0 when none was.
    uint8_t expected;
};

TEST_F(AnalyzerOnCaches, ClippingAnalyzerWritesWhetherAnyRunWasFound)
{
    const ClipCase cases[] = {
        {"five equal", {0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.5f}, 1},
        {"four equal", {0.9f, 0.9f, 0.9f, 0.9f, 0.5f}, 0},
        {"below -30 dB", {0.02f, 0.02f, 0.02f, 0.02f, 0.02f, 0.0f}, 0},
        {"negative run ended by a sign change", {-0.5f, -0.5f, -0.5f, -0.5f, -0.5f, 0.5f}, 1},
    };
    LClippingAnalyzer analyzer(&manager_);
    auto probe = Probe(kAnalysisEventClipping);
    for (const ClipCase& c : cases) {
        // The run sits in the right channel in the middle of a second block.
        std::vector<float> frames = Constant(10000, 2, 0.0f);
        for (size_t i = 0; i < c.run.size(); ++i)
            frames[(9000 + i) * 2 + 1] = c.run[i];
        const uint16_t id = WriteCache(frames, 2);
        // Clears the signal of the previous case, so that IsSet below speaks for this one.
        probe->Drain();
        analyzer.Analyze(id); // no source record needed
        EXPECT_EQ(ChunkBody(id, kAudInfoClipping), std::vector<uint8_t>{c.expected}) << c.name;
        EXPECT_TRUE(manager_.Status(id) & kAnalysisClipping) << c.name;
        EXPECT_TRUE(probe->IsSet()) << c.name;
    }
}

TEST_F(AnalyzerOnCaches, ClippingRunAtTheVeryEndIsReported)
{
    // Frames 495 to 499 hold five equal samples with nothing behind them to end the run, so the
    // analyzer has to close it when the data runs out.
    std::vector<float> frames = Constant(500, 1, 0.1f);
    for (size_t i = 495; i < 500; ++i)
        frames[i] = 0.7f;
    const uint16_t id = WriteCache(frames, 1);
    LClippingAnalyzer analyzer(&manager_);
    analyzer.Analyze(id);
    EXPECT_EQ(ChunkBody(id, kAudInfoClipping), std::vector<uint8_t>{1});
}

struct TypeCase
{
    const char* name;
    std::vector<float> frames;
    uint32_t expected;
};

TEST_F(AnalyzerOnCaches, TypeAnalyzerClassifiesFromThePeakFileAndWakesMaskEight)
{
    // Two seconds at 44100 Hz.
    const size_t twoSeconds = 88200;
    // The steady tone is on for 100 of every 100 frames. The short bursts last 1323 of 11025
    // frames, 30 ms four times a second, so pauses take up most of the time.
    const TypeCase cases[] = {
        {"silence", Constant(twoSeconds, 1, 0.0f), kAudioTypeNone},
        {"steady tone", Bursts(twoSeconds, 0.5f, 100, 100), kAudioTypeMusic},
        {"short bursts between pauses", Bursts(twoSeconds, 0.5f, 1323, 11025), kAudioTypeVoice},
    };
    LTypeAnalyzer analyzer(&manager_);
    auto probe = Probe(kAnalysisEventTypeKnown);
    for (const TypeCase& c : cases) {
        const uint16_t id = WriteCache(c.frames, 1);
        AddSourceRecord(id, source_);
        probe->Drain();
        analyzer.Analyze(id);
        // The class is read straight from the chunk here and through ReadAudioTypeClass next, so
        // writer and reader are checked against each other.
        EXPECT_EQ(As<uint32_t>(ChunkBody(id, kAudInfoTypeClass)), c.expected) << c.name;
        EXPECT_EQ(ReadAudioTypeClass(id), c.expected) << c.name;
        EXPECT_TRUE(manager_.Status(id) & kAnalysisType) << c.name;
        EXPECT_TRUE(probe->IsSet()) << c.name;
    }
}

// Interleaved float frames sox reads from a file; empty when it fails.
std::vector<float> SoxFrames(const std::string& path, const std::string& raw)
{
    std::vector<float> frames;
    if (!RunTool({"sox", path, "-t", "f32", raw}))
        return frames;
    std::ifstream f(raw, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The division drops a trailing partial float, which keeps the copy within both buffers.
    frames.resize(bytes.size() / sizeof(float));
    memcpy(frames.data(), bytes.data(), frames.size() * sizeof(float));
    return frames;
}

// Speech that espeak-ng says now, and music without pauses, through the real
// cache writer's peak file: the class does not hang on the sample rate.
TEST_F(AnalyzerOnCaches, SpeechIsVoiceAndAChordSequenceMusicAtEveryRate)
{
    struct Sound
    {
        const char* name;
        std::vector<std::string> make; // the command that writes "said.wav" (the last word)
        const char* sox;                // effects sox adds
        uint32_t expected;
    };
    const std::string said = root_ + "/said.wav";
    // The first effect puts half a second of silence before the speech and 12 s after it, then
    // cuts the whole to 12 s, so the length does not depend on how fast the voice speaks. The
    // chord sequence is four chords of 3 s each, joined without a pause.
    const Sound sounds[] = {
        {"fox sentence",
         {"espeak-ng", "-w", said,
          "The quick brown fox jumps over the lazy dog. Speech recognition turns spoken words into written "
          "text. This recording was made for a test of the background transcript."},
         "pad 0.5 12 trim 0 12", kAudioTypeVoice},
        {"second sentence",
         {"espeak-ng", "-w", said, "Please call Stella and ask her to bring these things with her from the store."},
         "pad 0.5 1", kAudioTypeVoice},
        {"paragraph",
         {"espeak-ng", "-w", said,
          "When the sunlight strikes raindrops in the air, they act as a prism and form a rainbow. The rainbow is "
          "a division of white light into many beautiful colours. These take the shape of a long round arch, "
          "with its path high above."},
         "", kAudioTypeVoice},
        {"chord sequence",
         {"sox", "-n", "-r", "22050", "-c", "1", said, "synth", "3", "sine", "C4", "sine", "E4", "sine", "G4",
          "remix", "-", ":", "synth", "3", "sine", "F4", "sine", "A4", "sine", "C5", "remix", "-", ":", "synth",
          "3", "sine", "G4", "sine", "B4", "sine", "D5", "remix", "-", ":", "synth", "3", "sine", "C4", "sine",
          "E4", "sine", "G4", "remix", "-"},
         "", kAudioTypeMusic},
    };
    LTypeAnalyzer analyzer(&manager_);
    for (const Sound& sound : sounds) {
        // Each sound is made once, overwriting the last one; the six conversions below all start
        // from this file.
        ASSERT_TRUE(RunTool(sound.make)) << sound.name;
        for (const int rate : {22050, 44100, 48000})
            for (const int channels : {1, 2}) {
                SCOPED_TRACE(std::string(sound.name) + " at " + std::to_string(rate) + " Hz, " +
                             std::to_string(channels) + " channel(s)");
                const std::string wav = root_ + "/sound.wav";
                std::vector<std::string> convert = {"sox", said, "-r", std::to_string(rate), "-c",
                                                    std::to_string(channels), wav};
                // Splits the effects at spaces into separate arguments: "pad 0.5 1" adds three, an
                // empty string none. The words in the table are parted by single spaces, since a
                // double one would add an empty argument.
                for (const char* p = sound.sox; *p;) {
                    const char* end = strchr(p, ' ');
                    convert.emplace_back(p, end ? end : p + strlen(p));
                    p = end ? end + 1 : p + strlen(p);
                }
                ASSERT_TRUE(RunTool(convert));
                const std::vector<float> frames = SoxFrames(wav, root_ + "/sound.f32");
                // More than three seconds of frames. This also catches a failed conversion, for
                // which SoxFrames returns an empty vector.
                ASSERT_GT(frames.size(), size_t(rate) * channels * 3);
                // The rate is passed on to the cache, because the class must come out the same at
                // each of the three.
                const uint16_t id = WriteCache(frames, uint8_t(channels), rate);
                AddSourceRecord(id, source_);
                analyzer.Analyze(id);
                EXPECT_EQ(ReadAudioTypeClass(id), sound.expected);
            }
    }
}

TEST_F(AnalyzerOnCaches, UsersClassReplacesTheAnalyzersChunk)
{
    const uint16_t id = WriteCache(Constant(88200, 1, 0.0f), 1);
    AddSourceRecord(id, source_);
    LTypeAnalyzer analyzer(&manager_);
    analyzer.Analyze(id);
    ASSERT_EQ(ReadAudioTypeClass(id), kAudioTypeNone);
    // The id already has a class chunk from the analyzer. The value read next must be the new one,
    // not the first one stored.
    ASSERT_TRUE(WriteAudioTypeClass(id, kAudioTypePercussion));
    EXPECT_EQ(ReadAudioTypeClass(id), kAudioTypePercussion);
}

TEST_F(AnalyzerOnCaches, SweepOverTheCacheTableSkipsUnusedAndUnfinishedIds)
{
    // The order matters: lists_[1], reset below, belongs to the second cache written, which is the
    // released one.
    const uint16_t inUse = WriteCache(Constant(1000, 1, 0.5f), 1);
    const uint16_t released = WriteCache(Constant(1000, 1, 0.5f), 1);
    AddSourceRecord(released, source_);
    AddSourceRecord(inUse, source_);
    lists_[1].reset(); // kept on disk (valid record) but without users
    ASSERT_TRUE(Exists(PathOf(released, ".aud")));
    // Use count zero with the file still on disk is the state under test; without these two checks
    // the sweep might skip the id for another reason.
    ASSERT_EQ(GetCacheUseCount(released), 0);
    // A recording in progress: its side file comes only when it finishes.
    LCutListAudio recording;
    LSoundSink sink;
    CreateAudioCacheSink(sink, &recording, 44100, 1);
    // The id is known once the sink exists. The sink stays open until the test ends, so the
    // recording is still unfinished during the sweep.
    const uint16_t busy = static_cast<AudioCacheSink*>(sink.Get())->GetCacheId();

    auto probe = Probe(kAnalysisEventClipping);
    LClippingAnalyzer analyzer(&manager_);
    analyzer.Start(kThreadPriorityBackground);
    manager_.Wake(kAnalysisEventAudioReady);
    // The event comes from the id in use, the one cache here that the sweep should analyse.
    AwaitSignal(*probe);
    analyzer.StopAndWait();
    EXPECT_TRUE(manager_.Status(inUse) & kAnalysisClipping);
    EXPECT_FALSE(manager_.Status(released) & kAnalysisClipping);
    EXPECT_FALSE(manager_.Status(busy) & kAnalysisClipping);
    EXPECT_TRUE(ChunkBody(released, kAudInfoClipping).empty());
}

TEST(AnalyzerRegistry, OwnAnalyzersAreKnownAndOthersCanRegister)
{
    EXPECT_NE(GetAnalyzerFactory("LTypeAnalyzer"), nullptr);
    EXPECT_NE(GetAnalyzerFactory("LGainLevelAnalyzer"), nullptr);
    EXPECT_NE(GetAnalyzerFactory("LClippingAnalyzer"), nullptr);
    EXPECT_NE(GetAnalyzerFactory("LKeyAnalyzer"), nullptr);
    EXPECT_NE(GetAnalyzerFactory("LSpeechAnalyzer"), nullptr);
    // A null factory is refused, and the return value says so.
    EXPECT_FALSE(RegisterAnalyzerFactory("LNoSuchAnalyzer", nullptr));

    LAnalyzerManager manager;
    const int known = CreateRegisteredAnalyzers(&manager);
    // The five names looked up above are the least that must be created.
    EXPECT_GE(known, 5);
    // A registered factory takes its row's place.
    static int made = 0;
    // The registry is shared by the whole program, so the original factory is kept for putting
    // back.
    const LAnalyzerFactory beat = GetAnalyzerFactory("LBeatAnalyzer");
    ASSERT_NE(beat, nullptr);
    ASSERT_TRUE(
        RegisterAnalyzerFactory("LBeatAnalyzer", [](LAnalyzerManager* m) -> std::unique_ptr<LAnalyzerThread> {
            // made is static, so the lambda can count without capturing anything.
            ++made;
            return std::make_unique<LClippingAnalyzer>(m);
        }));
    LAnalyzerManager second;
    // The same count as before shows that the new factory replaced a row and did not add one; made
    // shows that it was called once.
    EXPECT_EQ(CreateRegisteredAnalyzers(&second), known);
    EXPECT_EQ(made, 1);
    // Puts the original back, so tests that run later do not get a clipping analyzer under this
    // name.
    RegisterAnalyzerFactory("LBeatAnalyzer", beat);
    EXPECT_EQ(GetAnalyzerFactory("LBeatAnalyzer"), beat);
}

TEST(AnalyzerRegistry, ResetFlagsKeepTheSpeechChoiceAndTurnTheOthersOn)
{
    // mkdtemp writes the chosen name into this array, so it cannot be a string literal.
    char folder[] = "/tmp/analyzer_flags_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // Settings go to the temporary folder from here on, and the user's own stay untouched.
    setenv("XDG_CONFIG_HOME", folder, 1);
    // The speech flag is the Options box's or the first voice file's: absent
    // stays absent, a stored choice stays.
    for (const char* speech : {"", "0", "1"}) {
        SCOPED_TRACE(speech);
        // The empty string stands for no stored value, so the setting is removed in that round and
        // not written as empty text.
        if (speech[0])
            WriteSettingString(kSettingsCurrentUser, "Analyzers", "EnableSpeechAnalyzer", speech);
        else
            RemoveSettingValue(kSettingsCurrentUser, "Analyzers", "EnableSpeechAnalyzer");
        // Both flags start at 0, so the reset shows as a change in the key flag and as none in the
        // clipping flag.
        WriteSettingString(kSettingsCurrentUser, "Analyzers", "EnableKeyAnalyzer", "0");
        WriteSettingString(kSettingsCurrentUser, "Analyzers", "EnableClippingAnalyzer", "0");
        ResetAnalyzerFlags();
        char value[kSettingTextSize];
        // The default is empty, so an absent value reads back as "" and the same comparison serves
        // all three rounds.
        ReadSettingString(kSettingsCurrentUser, "Analyzers", "EnableSpeechAnalyzer", "", value);
        EXPECT_STREQ(value, speech);
        ReadSettingString(kSettingsCurrentUser, "Analyzers", "EnableKeyAnalyzer", "", value);
        EXPECT_STREQ(value, "1");
        ReadSettingString(kSettingsCurrentUser, "Analyzers", "EnableClippingAnalyzer", "", value);
        EXPECT_STREQ(value, "0"); // not part of the start-up reset
    }
    ASSERT_EQ(system((std::string("rm -rf '") + folder + "'").c_str()), 0);
}

} // namespace
