#include "audio/analysis/analysis_cache_helper.h"
#include "audio/analysis/analysis_readers.h"
#include "audio/analysis/speech_analyzer.h"
#include "audio/analysis/analyzer_registry.h"
#include "audio/analysis/speech_engines.h"
#include "audio/storage/audinfo.h"
#include "core/settings/settings_store.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// What the scripted engines deliver and what they saw.
struct EngineScript
{
    std::vector<LRecognizedWord> systemWords;
    std::vector<std::vector<LRecognizedWord>> neuralGroups;
    // 0 means the engine finished; 1, used below, means it stopped early, so its words are kept
    // but the transcript is not marked finished.
    int status = 0;
    // 0 is installed, 1 cancelled and 2 failed. The default of 2 leads to the system engine unless
    // a setting or a test decides otherwise.
    int download = 2;
    bool variantOn = false;

    int systemRuns = 0;
    int neuralRuns = 0;
    int downloads = 0;
    std::vector<std::string> variantsAsked;
    // -1 tells a stream that was not looked at from an empty one.
    LSoundTime streamLength = -1;
    int streamChannels = 0;
    int32_t streamRate = 0;
    float firstSample = 0.0f;
    std::string language;
    std::string speaker;
    int32_t engine = -1;
    std::string breakAfterWords; // a side file made unusable once the words are given
};
// The engines are plain functions without a context of their own, so script and observations pass
// through this one global.
EngineScript gScript;

void Observe(LSoundSource& stream)
{
    gScript.streamLength = stream->GetLength();
    gScript.streamChannels = stream->GetChannels();
    gScript.streamRate = stream->GetRate();
    // One frame is read, and the buffer has room for up to eight channels.
    float first[8] = {};
    stream->Read(first, 1);
    gScript.firstSample = first[0];
}

int ScriptedSystem(LTaskContext*, LSystemTranscriptionJob* job)
{
    ++gScript.systemRuns;
    gScript.language = job->language;
    gScript.speaker = job->speaker;
    gScript.engine = job->engine;
    Observe(job->stream);
    for (const LRecognizedWord& w : gScript.systemWords)
        job->AddWord(w.text, w.startMs, w.durationMs);
    // Runs after the words are handed over but before the engine returns. Words that do not fill a
    // batch of ten are still waiting then, so their final write meets the broken file.
    if (!gScript.breakAfterWords.empty()) {
        FILE* f = fopen(gScript.breakAfterWords.c_str(), "wb");
        // Twenty bytes are fewer than the 24 that the header and the root's head take, so this
        // cannot be a complete side file.
        fwrite("short side file.....", 1, 20, f);
        fclose(f);
    }
    return gScript.status;
}

int ScriptedNeural(LNeuralTranscriptionJob* job, LTaskContext*)
{
    ++gScript.neuralRuns;
    Observe(job->stream);
    // One call per group keeps the grouping visible: each group is stored as a chunk of its own.
    for (const auto& group : gScript.neuralGroups)
        job->DeliverGroup(group.data(), group.size());
    return gScript.status;
}

int ScriptedDownload(LTaskContext*)
{
    ++gScript.downloads;
    return gScript.download;
}

bool ScriptedVariant(const char* code)
{
    gScript.variantsAsked.push_back(code);
    return gScript.variantOn;
}

// Frame numbers of the file: a ramp, so the first sample tells where a stream starts.
std::vector<float> Ramp(int64_t frames, int channels)
{
    // Floats hold whole numbers exactly up to 16777216, far above the 882000 frames of the longest
    // ramp here, so a sample can be compared with a frame number by equality. The channels of a
    // frame share one value.
    std::vector<float> s(static_cast<size_t>(frames * channels));
    for (int64_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            s[static_cast<size_t>(f * channels + c)] = static_cast<float>(f);
    return s;
}

} // namespace

class SpeechAnalyzerTest : public RawCacheFixture
{
protected:
    void SetUp() override
    {
        RawCacheFixture::SetUp();
        gScript = EngineScript();
        LSpeechEngines engines;
        engines.downloadComponents = ScriptedDownload;
        engines.runSystem = ScriptedSystem;
        engines.runNeural = ScriptedNeural;
        SetSpeechEngines(engines);
        SetSpeechFeatureVariantTest(ScriptedVariant);
        // A voice file was found before: the analyzer is on without a choice.
        WriteSettingString(kSettingsCurrentUser, "Analyzers", "VoiceTypeFound", "1");
        ResetSpeechAnalyzerFeature();
        // Drained before registration, so Events counts only what the test itself causes.
        events_.Drain();
        manager_.RegisterWake(&events_, kAnalysisTranscript);
        // Covers the ids the tests use, 1 to 15. A test with a higher id needs a longer loop.
        for (uint16_t id = 0; id < 16; ++id)
            manager_.SetStatus(id, 0);
    }
    void TearDown() override
    {
        // events_ is declared after manager_ and is therefore destroyed first, so the manager must
        // let go of it here.
        manager_.UnregisterWake(&events_);
        // Empty engines replace the scripted ones, so later tests in the same program do not call
        // into this script.
        SetSpeechEngines(LSpeechEngines());
        SetSpeechFeatureVariantTest(nullptr);
        RawCacheFixture::TearDown();
    }

    // A voice recording of `seconds` at 44.1 kHz (channels as given).
    void MakeVoice(uint16_t id, int channels = 1, uint32_t typeClass = 1, std::vector<SdfNode> extra = {})
    {
        // Chunk 64 holds the class, 1 for voice and 2 for music, and goes before the extra chunks.
        // The recording lasts 20 seconds, which is 882000 frames.
        extra.insert(extra.begin(), SdfNode::U32(64, typeClass));
        MakeCache(id, 44100, static_cast<uint32_t>(channels), Ramp(44100 * 20, channels), extra);
    }

    // Counts each pending byte as one event and removes it, so a second call reports only newer
    // ones. The loop ends when read gives 0 or less, which needs a descriptor that does not block.
    int Events()
    {
        char b[64];
        int n = 0;
        ssize_t got;
        while ((got = read(events_.ReadFd(), b, sizeof b)) > 0)
            n += static_cast<int>(got);
        return n;
    }

    int CountTopChunks(uint16_t id, uint16_t chunk)
    {
        std::vector<uint8_t> b = ReadBytes(PathOf(id, ".audinfo"));
        int n = 0;
        // Skips the 12-byte header and the root's 12-byte head. Each step then jumps over a whole
        // chunk, head and body, so nested chunks are not counted, and the last four bytes are the
        // trailer. The file must be complete.
        size_t at = 24;
        while (at + 12 <= b.size() - 4) {
            uint16_t cid = static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
            uint64_t len = 0;
            // The size is little-endian, so its highest byte is taken first.
            for (int i = 7; i >= 0; --i)
                len = (len << 8) | b[at + 4 + i];
            if (cid == chunk)
                ++n;
            at += 12 + len;
        }
        return n;
    }

    std::vector<std::pair<int64_t, std::string>> Stored(uint16_t id)
    {
        // The list is local, so the texts are copied into strings before it goes away. Without any
        // stored words the result is empty.
        TranscriptWordList list;
        ReadTranscriptWords(id, &list, 0);
        std::vector<std::pair<int64_t, std::string>> out;
        for (const TranscriptWord* w = list.first; w; w = w->next)
            out.emplace_back(w->start, w->text.Text());
        return out;
    }

    LAnalyzerManager manager_;
    LSignalObject events_;
};

TEST_F(SpeechAnalyzerTest, SystemEngineStoresBatchesOfTenAndFinishes)
{
    // Two channels in the file, yet the engine must see one, with the number of frames unchanged.
    MakeVoice(1, 2);
    WriteSettingString(kSettingsCurrentUser, "Analyzers", "UseSpeechAI", "0");
    static std::vector<std::string> texts;
    texts.clear();
    for (int i = 0; i < 12; ++i)
        texts.push_back("w" + std::to_string(i));
    // The words come latest first: w0 starts at 12 seconds and w11 at 1 second. All texts are in
    // place before the first c_str() is taken, since a growing vector moves its strings and can
    // invalidate such pointers.
    for (int i = 0; i < 12; ++i)
        gScript.systemWords.push_back({texts[i].c_str(), 1000 * (12 - i), 250});
    LSpeechAnalyzer analyzer(&manager_);
    analyzer.Analyze(1);

    EXPECT_EQ(gScript.systemRuns, 1);
    EXPECT_EQ(gScript.downloads, 0);
    EXPECT_TRUE(gScript.variantsAsked.empty());
    EXPECT_EQ(gScript.language, "en-US");
    EXPECT_EQ(gScript.streamChannels, 1);
    EXPECT_EQ(gScript.streamLength, 44100 * 20);
    EXPECT_EQ(CountTopChunks(1, 48), 2); // ten, then the final two
    EXPECT_EQ(CountTopChunks(1, 53), 1);
    EXPECT_EQ(Events(), 2);
    EXPECT_TRUE(manager_.Status(1) & kAnalysisTranscript);
    auto words = Stored(1);
    ASSERT_EQ(words.size(), 12u);
    EXPECT_EQ(words.front(), std::make_pair(int64_t{44100}, std::string("w11")));
    // The end is the furthest one, not that of the word delivered last: w0 starts at 529200 and
    // lasts 250 ms, or 11025 frames, giving 540225.
    EXPECT_EQ(ReadTranscriptEnd(1), 12 * 44100 + 11025);

    // Finished: a new run does nothing.
    manager_.SetStatus(1, 0);
    // The status bits are zero again, so they are not what makes the analyzer skip the file.
    analyzer.Analyze(1);
    EXPECT_EQ(gScript.systemRuns, 1);
}

TEST_F(SpeechAnalyzerTest, NeuralEngineStoresEachGroupAndAnEmptyFinalBatch)
{
    MakeVoice(2);
    WriteSettingString(kSettingsCurrentUser, "Analyzers", "UseSpeechAI", "1");
    gScript.neuralGroups = {{{"hello", 1500, 250}, {"there", 1800, 300}, {"again", 1500, 100}},
                            {{"last", 5000, 999}}};
    LSpeechAnalyzer analyzer(&manager_);
    analyzer.Analyze(2);
    EXPECT_EQ(gScript.neuralRuns, 1);
    EXPECT_EQ(gScript.downloads, 0);
    EXPECT_TRUE(gScript.variantsAsked.empty());
    // Two groups give two chunks, and finishing adds a third without words. Each of the three also
    // raises an event.
    EXPECT_EQ(CountTopChunks(2, 48), 3);
    EXPECT_EQ(Events(), 3);
    EXPECT_EQ(CountTopChunks(2, 53), 1);
    std::vector<std::pair<int64_t, std::string>> expected = {
        {66150, "hello"}, {66150, "again"}, {79380, "there"}, {220500, "last"}};
    // Milliseconds become frames at 44.1 per ms: 1500 gives 66150 and 1800 gives 79380. "hello"
    // and "again" share a start and keep the order of delivery.
    EXPECT_EQ(Stored(2), expected);
    TranscriptWordList list;
    ReadTranscriptWords(2, &list, 0);
    EXPECT_EQ(list.first->length, 11025);
}

TEST_F(SpeechAnalyzerTest, EngineChoiceWithoutTheSetting)
{
    struct Case
    {
        int download;
        bool variant;
        int systemRuns, neuralRuns, variantAsks;
    } cases[] = {
        {2, true, 1, 0, 0},  // installation failed: system engine, no flag asked
        {1, true, 1, 0, 0},  // cancelled: the same
        {0, true, 0, 1, 1},  // installed and flag on: neural
        {0, false, 1, 0, 1}, // installed and flag off: system
    };
    uint16_t id = 3;
    // Each case takes a new id, because a finished transcript would keep the analyzer from running
    // again. UseSpeechAI stays unwritten, which is what makes it try the installation first.
    for (const Case& c : cases) {
        MakeVoice(id);
        // Clears the counters of the case before, so every expectation is for one run.
        gScript = EngineScript();
        gScript.download = c.download;
        gScript.variantOn = c.variant;
        LSpeechAnalyzer analyzer(&manager_);
        analyzer.Analyze(id);
        EXPECT_EQ(gScript.downloads, 1) << id;
        EXPECT_EQ(gScript.systemRuns, c.systemRuns) << id;
        EXPECT_EQ(gScript.neuralRuns, c.neuralRuns) << id;
        ASSERT_EQ(static_cast<int>(gScript.variantsAsked.size()), c.variantAsks) << id;
        if (c.variantAsks) {
            EXPECT_EQ(gScript.variantsAsked[0], "YOhg");
        }
        ++id;
    }
}

TEST_F(SpeechAnalyzerTest, OnlyVoiceFilesAreTranscribed)
{
    MakeVoice(8, 1, 2);                     // music
    MakeCache(9, 44100, 1, Ramp(44100, 1)); // no class yet
    LSpeechAnalyzer analyzer(&manager_);
    analyzer.Analyze(8);
    analyzer.Analyze(9);
    // The class is checked before an engine is chosen: not even an installation is tried for a
    // file that is not voice.
    EXPECT_EQ(gScript.systemRuns + gScript.neuralRuns + gScript.downloads, 0);
    EXPECT_FALSE(AudInfoHasChunk(8, 48));
    EXPECT_FALSE(AudInfoHasChunk(9, 48));
    EXPECT_EQ(manager_.Status(8) & kAnalysisTranscript, 0u);
    EXPECT_EQ(Events(), 0);

    MakeVoice(10);
    TouchSource(10);
    analyzer.Analyze(10);
    // Compares the whole status, not one bit, so no other result may be set beside it.
    EXPECT_EQ(manager_.Status(10), kAnalysisNotAnalysed);
}

TEST_F(SpeechAnalyzerTest, ResumesAfterTheLastStoredWord)
{
    // The stored word ends at 400000 + 41000 = 441000. The stream has to start there, which leaves
    // 441000 of the 882000 frames.
    MakeVoice(11, 1, 1, {SdfNode::Container(48, {SdfNode::Word("before", 400000, 41000)})});
    WriteSettingString(kSettingsCurrentUser, "Analyzers", "UseSpeechAI", "0");
    gScript.systemWords = {{"next", 0, 500}};
    gScript.status = 1; // stopped early
    LSpeechAnalyzer analyzer(&manager_);
    analyzer.Analyze(11);
    EXPECT_EQ(gScript.streamLength, 44100 * 20 - 441000);
    EXPECT_EQ(gScript.firstSample, 441000.0f);
    // The engine counts time from the start of its stream, so its 0 ms has to be stored as frame
    // 441000.
    std::vector<std::pair<int64_t, std::string>> expected = {{400000, "before"}, {441000, "next"}};
    EXPECT_EQ(Stored(11), expected);
    EXPECT_FALSE(AudInfoHasChunk(11, 53));
    EXPECT_EQ(manager_.Status(11) & kAnalysisTranscript, 0u);
    // 500 ms are 22050 frames, so the stored words now reach 463050 even though the run stopped
    // early.
    EXPECT_EQ(ReadTranscriptEnd(11), 441000 + 22050);
}

TEST_F(SpeechAnalyzerTest, NoEngineAvailableMeansNoWordsAndNoMarker)
{
    SetSpeechEngines(LSpeechEngines()); // what runs on Linux today
    SetSpeechFeatureVariantTest(nullptr);
    MakeVoice(12);
    const int64_t size = SizeOf(PathOf(12, ".audinfo"));
    // The empty entry has to come first: it leaves the setting unwritten, and no later pass
    // removes it again.
    for (const char* setting : {"", "0", "1"}) {
        if (*setting)
            WriteSettingString(kSettingsCurrentUser, "Analyzers", "UseSpeechAI", setting);
        LSpeechAnalyzer analyzer(&manager_);
        analyzer.Analyze(12);
        TranscriptWordList list;
        EXPECT_FALSE(ReadTranscriptWords(12, &list, 0)) << setting;
        EXPECT_FALSE(AudInfoHasChunk(12, 53)) << setting;
        EXPECT_EQ(manager_.Status(12) & kAnalysisTranscript, 0u) << setting;
    }
    // Nothing to store: the side file does not grow at every wake.
    EXPECT_EQ(SizeOf(PathOf(12, ".audinfo")), size);
    EXPECT_EQ(Events(), 0);
}

TEST_F(SpeechAnalyzerTest, RunsOnItsThreadWhenTheClassIsKnown)
{
    MakeVoice(13);
    WriteSettingString(kSettingsCurrentUser, "Analyzers", "UseSpeechAI", "0");
    gScript.systemWords = {{"threaded", 100, 100}};
    // Keeps the cache file in use while the worker looks for work; the release at the end balances
    // it.
    AddCacheFileRef(13);
    LAnalyzerCacheAccess access;
    access.useCount = GetCacheUseCount;
    access.addRef = AddCacheFileRef;
    access.release = ReleaseCacheFileRef;
    // Limits the worker to this one id.
    access.hasAnalysisFiles = [](uint16_t id) { return id == 13; };
    manager_.SetCacheAccess(access);
    manager_.Add(std::make_unique<LSpeechAnalyzer>(&manager_));
    manager_.StartAll();
    manager_.Wake(kAnalysisEventAudioReady); // not its mask
    manager_.Wake(kAnalysisEventTypeKnown);
    pollfd p = {events_.ReadFd(), POLLIN, 0};
    // Waits up to a minute for the first event, so a worker that does not react fails the test
    // instead of hanging it.
    ASSERT_EQ(poll(&p, 1, 60000), 1);
    // The checks below read gScript and the side file, which the worker writes, so it is stopped
    // first.
    manager_.StopAll();
    EXPECT_EQ(gScript.systemRuns, 1);
    EXPECT_TRUE(AudInfoHasChunk(13, 53));
    ReleaseCacheFileRef(13);
}

// The side file refuses the final batch: the run counts as failed, so the
// analysis is not marked complete and the words are asked for again.
TEST_F(SpeechAnalyzerTest, FailedFlushLeavesTheAnalysisIncomplete)
{
    MakeVoice(14);
    WriteSettingString(kSettingsCurrentUser, "Analyzers", "UseSpeechAI", "0");
    WriteSettingString(kSettingsCurrentUser, "SpeechCommand", "Speaker", "Alex");
    WriteSettingString(kSettingsCurrentUser, "SpeechCommand", "Engine", "3");
    // Two words are fewer than a batch of ten, so neither is stored before the file breaks. The
    // engine itself still returns 0, which leaves the final write as the cause of the failure.
    gScript.systemWords = {{"one", 100, 100}, {"two", 300, 100}};
    gScript.breakAfterWords = PathOf(14, ".audinfo");
    LSpeechAnalyzer analyzer(&manager_);
    analyzer.Analyze(14);
    EXPECT_EQ(gScript.systemRuns, 1);
    EXPECT_EQ(gScript.speaker, "Alex");
    // The setting is stored as text and reaches the engine as a number.
    EXPECT_EQ(gScript.engine, 3);
    EXPECT_EQ(manager_.Status(14) & kAnalysisTranscript, 0u);
    EXPECT_FALSE(AudInfoHasChunk(14, 53));
}

// Words given in any order are read back in start order after a run.
TEST_F(SpeechAnalyzerTest, StoredWordsReadBackInStartOrder)
{
    MakeVoice(15);
    WriteSettingString(kSettingsCurrentUser, "Analyzers", "UseSpeechAI", "1");
    // "b" arrives in the second group but belongs between the two words of the first, so sorting
    // inside each stored batch would not be enough.
    gScript.neuralGroups = {{{"c", 3000, 10}, {"a", 1000, 10}}, {{"b", 2000, 10}}};
    LSpeechAnalyzer analyzer(&manager_);
    analyzer.Analyze(15);
    std::vector<std::pair<int64_t, std::string>> stored = Stored(15);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].second, "a");
    EXPECT_EQ(stored[1].second, "b");
    EXPECT_EQ(stored[2].second, "c");
    EXPECT_TRUE(AudInfoHasChunk(15, 53));
}

