// The transcription job: words from a scripted recognizer arrive in the
// current version, pauses become "(Silence)" entries, versions are full
// copies, and the transcript goes into the sound's ".audinfo" once, sorted,
// in frames.

#include "neural/transcript/transcript_job.h"

#include "neural/transcript/transcript_analysis.h"

#include "audio/analysis/analysis_cache_helper.h"
#include "audio/analysis/analysis_readers.h"
#include "audio/analysis/analyzer_thread.h"
#include "audio/analysis/speech_engines.h"
#include "audio/analysis/transcript.h"
#include "audio/storage/cut_list.h"
#include "neural/speech/speech_test_helper.h"
#include "neural/speech/system_speech_recognizer.h"
#include "tests/neural/transcript/transcript_test_helper.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <sys/wait.h>

using namespace transcript;

namespace {

using Entries = std::vector<KRTranscriptEntry>;

// Replays words as the neural recognizer reports them: text appended to its
// buffer (which began as a copy of the job's), a segment per word, the word
// sink called after every batch.
class ScriptedSpeechModel : public LNeuralSpeechModel
{
public:
    // The batch size must be at least 1, since Recognize divides by it. The result is returned
    // only by a run that is not stopped.
    ScriptedSpeechModel(const LSoundSource& s, std::vector<TestWordSpec> words, int result, size_t batch,
                        bool waitForStop)
        : LNeuralSpeechModel(s), words_(std::move(words)), result_(result), batch_(batch), waitForStop_(waitForStop)
    {
    }
    // Returns 1 when cancelled, whatever result was scripted. With waitForStop the words are
    // delivered first and the run then blocks, so a test can cancel at a point where words are
    // known to have arrived.
    int Recognize(LTaskContext* task) override
    {
        for (size_t i = 0; i < words_.size(); ++i) {
            if (task->IsCancelled())
                return 1;
            // Taken before the append, so the segment points at this word's first byte, behind
            // text already in the buffer.
            const uint64_t offset = text.Length();
            text.Append(words_[i].text);
            AppendSegment(offset, strlen(words_[i].text), words_[i].start, words_[i].end);
            if ((i + 1) % batch_ == 0 && listener)
                listener->OnTextDecoded();
        }
        // Hands over the words after the last full batch: with 10000 words in batches of 7, the
        // last 4 arrive here. If the count divides evenly, this call brings no new words.
        if (listener)
            listener->OnTextDecoded();
        if (waitForStop_) {
            task->WaitForCancel();
            return 1;
        }
        return result_;
    }

private:
    std::vector<TestWordSpec> words_;
    int result_;
    size_t batch_;
    bool waitForStop_;
};

// Acts as its own listener, and replaces the recognizer through CreateRecognizer, so the base
// class's handling of words, versions and results runs on scripted input.
class ScriptedJob : public LSndTranscriptDlgData, public LTranscriptJobListener
{
public:
    ScriptedJob(const LSoundSource& audio, uint16_t id, std::vector<TestWordSpec> words, int result = 0,
                size_t batch = 1, bool waitForStop = false)
        : LSndTranscriptDlgData(audio, id), words_(std::move(words)), result_(result), batch_(batch),
          waitForStop_(waitForStop)
    {
        listener = this;
    }
    void OnTranscriptProgress(const char*, int) override {}
    void OnTranscriptChanged() override { ++changes; }

    // Starts the job, and stops it once the recognizer's first words arrived.
    int RunUntilStopped()
    {
        Start(kThreadPriorityNormal);
        // Stopping before a word has arrived would leave nothing to check, hence the wait. A
        // result below zero means the job is still running.
        RunLoopWaitUntil([&] { return Versions().CountCurrentWords() > 0; }, 20000);
        Stop();
        RunLoopWaitUntil([&] { return Result() >= 0; }, 20000);
        return Result();
    }

    // Runs the job to its end on its own thread, with the run loop turning.
    int RunToEnd()
    {
        Start(kThreadPriorityNormal);
        RunLoopWaitUntil([&] { return Result() >= 0; }, 20000);
        StopAndWait();
        // The condition is never true, so the run loop turns for the full time given.
        RunLoopWaitUntil([] { return false; }, 20); // deliver the last notices
        return Result();
    }

    // Counts change notices; the tests read it after RunToEnd has let the last ones through.
    int changes = 0;

protected:
    std::unique_ptr<LSpeechRecognizer> CreateRecognizer(const LSoundSource& audio) override
    {
        // The model gets its own copy of the words, so the job can create another with the same
        // script.
        return std::make_unique<ScriptedSpeechModel>(audio, words_, result_, batch_, waitForStop_);
    }

private:
    std::vector<TestWordSpec> words_;
    int result_;
    size_t batch_;
    bool waitForStop_;
};

// Silent mono audio of the given length at 1 kHz (1 frame = 1 ms).
LSoundSource Silence(int64_t ms, int32_t rate = 1000)
{
    // The length is given in ms whatever the rate: 3000 ms at 44100 Hz makes 132300 samples.
    return MakeSpeechSource(rate, 1, std::vector<float>(size_t(ms * rate / 1000), 0.0f));
}

} // namespace

TEST(TranscriptVersions, PushCopiesTheCurrentWordsAndDropsNewerVersions)
{
    KRTranscriptVersions v;
    v.PushTranscriptVersion(); // none yet: an empty one
    EXPECT_EQ(v.VersionCount(), 1u);
    EXPECT_EQ(v.CountCurrentWords(), 0u);
    v.AppendWord(0, 100, "one");
    v.PushTranscriptVersion();
    v.AppendWord(200, 300, "two");
    {
        // The word list is walked through raw pointers here, so the lock is held for the whole
        // block.
        LLockGuard guard(v.Lock());
        // A full copy: the older version's word is not the newer one's.
        const KRTranscriptWord* newer = v.Current()->words;
        const KRTranscriptWord* older = v.Current()->next->words;
        // Separate entries with equal contents: changing the start or end of a word in the new
        // version leaves the old one as it was, which undo relies on.
        ASSERT_NE(newer, older);
        EXPECT_EQ(std::tie(newer->textOffset, newer->textLength, newer->start, newer->end),
                  std::tie(older->textOffset, older->textLength, older->start, older->end));
        EXPECT_EQ(older->next, nullptr);
    }
    EXPECT_EQ(v.CurrentWords(), (Entries{{0, 100, "one"}, {200, 300, "two"}}));
    // False steps to the older version and true to the newer one. The return value tells whether
    // there was a version to step to; at either end the current one stays.
    ASSERT_TRUE(v.StepVersion(false));
    EXPECT_EQ(v.CurrentWords(), (Entries{{0, 100, "one"}}));
    EXPECT_FALSE(v.StepVersion(false));
    EXPECT_TRUE(v.HasNewerVersion());
    // An edit after undo forgets the undone version.
    v.PushTranscriptVersion();
    v.AppendWord(300, 400, "three");
    // Before the push there were two versions with the older one current. The push dropped the one
    // holding "two" and added a copy, so the count is two again.
    EXPECT_EQ(v.VersionCount(), 2u);
    EXPECT_FALSE(v.StepVersion(true));
    EXPECT_EQ(v.CurrentWords(), (Entries{{0, 100, "one"}, {300, 400, "three"}}));
    ASSERT_TRUE(v.StepVersion(false));
    EXPECT_EQ(v.CurrentWords(), (Entries{{0, 100, "one"}}));
    ASSERT_TRUE(v.StepVersion(true));
    EXPECT_EQ(v.CurrentWords(), (Entries{{0, 100, "one"}, {300, 400, "three"}}));
}

TEST(TranscriptJob, FillSilenceGaps)
{
    // A short pause is closed by moving the next word's start back, as "b" goes from 1200 to 900;
    // at the end of the audio, the last word's end moves forward instead. Among these cases a
    // pause of 400 ms is absorbed and one of 600 ms becomes an entry. Pauses are measured from the
    // latest end so far: in the overlap case the silence starts at 2000, where "a" ends, and not
    // at 1500.
    struct Case
    {
        const char* name;
        int64_t totalMs;
        std::vector<TestWordSpec> words;
        Entries want;
    } cases[] = {
        {"a short pause is absorbed, a long end becomes silence",
         3000,
         {{"a", 0, 900}, {"b", 1200, 2000}},
         {{0, 900, "a"}, {900, 2000, "b"}, {2000, 3000, "(Silence)"}}},
        {"a late first word gets a silence before it",
         2000,
         {{"a", 600, 1800}},
         {{0, 600, "(Silence)"}, {600, 2000, "a"}}},
        {"a last word 400 ms short of the end is stretched",
         3000,
         {{"a", 0, 1000}, {"b", 1000, 2600}},
         {{0, 1000, "a"}, {1000, 3000, "b"}}},
        {"pauses between overlapping words",
         5000,
         {{"a", 0, 2000}, {"b", 1000, 1500}, {"c", 2700, 4700}},
         {{0, 2000, "a"}, {1000, 1500, "b"}, {2000, 2700, "(Silence)"}, {2700, 5000, "c"}}},
        {"no words: one silence", 1500, {}, {{0, 1500, "(Silence)"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LSndTranscriptDlgData job(Silence(c.totalMs), kTranscriptNotStored);
        // The fill at the end runs up to this length, so it is checked before the entries that
        // depend on it.
        EXPECT_EQ(job.GetLengthMs(), c.totalMs);
        for (const TestWordSpec& w : c.words)
            job.Versions().AppendWord(w.start, w.end, w.text);
        // Null means there is no earlier word to start behind, so the pause before the first word
        // is handled as well.
        job.FillSilenceGaps(nullptr);
        EXPECT_EQ(job.Versions().CurrentWords(), c.want);
    }
}

TEST(TranscriptJob, SilenceTextIsReusedAndNewWordsAreFilledAfterTheOldOnes)
{
    LSndTranscriptDlgData job(Silence(10000), kTranscriptNotStored);
    KRTranscriptVersions& v = job.Versions();
    // This word's text contains the silence text at offset 4, which the fill is expected to find
    // and point to.
    v.AppendWord(0, 1000, "one (Silence) two");
    v.AppendWord(1000, 2000, "three");
    KRTranscriptWord* after;
    {
        LLockGuard guard(v.Lock());
        // Marks "three" as the last old word. The fill starts behind it, so the first pause it
        // meets is 2000-4000, before "four".
        after = v.Current()->words->next;
    }
    v.AppendWord(4000, 5000, "four");
    // Taken before the fill: two silences are added below, and neither may lengthen the text.
    const uint64_t length = v.Text().Length();
    job.FillSilenceGaps(after);
    EXPECT_EQ(v.Text().Length(), length) << "the text already holds the silence's text";
    EXPECT_EQ(v.CurrentWords(), (Entries{{0, 1000, "one (Silence) two"},
                                         {1000, 2000, "three"},
                                         {2000, 4000, "(Silence)"},
                                         {4000, 5000, "four"},
                                         {5000, 10000, "(Silence)"}}));
    LLockGuard guard(v.Lock());
    // The third entry is the new silence. Its offset of 4 lies inside the first word's text, right
    // after "one ", so two entries share those bytes.
    EXPECT_EQ(v.Current()->words->next->next->textOffset, 4u);
}

TEST(TranscriptJob, LengthInMillisecondsFromFramesAndRate)
{
    // The length counts frames, not samples, and fractions are cut off. 66150 frames at 44100 Hz
    // are 1500 ms; the stereo buffer has 88202 samples but 44101 frames, so 1000 ms. At 8000 Hz,
    // 8007 frames are 1000.875 ms and give 1000, and 8008 give 1001. A source without audio gives
    // 0.
    EXPECT_EQ(LSndTranscriptDlgData(MakeSpeechSource(44100, 1, std::vector<float>(66150)), 1).GetLengthMs(), 1500);
    EXPECT_EQ(LSndTranscriptDlgData(MakeSpeechSource(44100, 2, std::vector<float>(2 * 44101)), 1).GetLengthMs(),
              1000);
    EXPECT_EQ(LSndTranscriptDlgData(MakeSpeechSource(8000, 1, std::vector<float>(8007)), 1).GetLengthMs(), 1000);
    EXPECT_EQ(LSndTranscriptDlgData(MakeSpeechSource(8000, 1, std::vector<float>(8008)), 1).GetLengthMs(), 1001);
    EXPECT_EQ(LSndTranscriptDlgData(LSoundSource(), 1).GetLengthMs(), 0);
}

TEST(TranscriptJob, RecognizedWordsFollowTheEarlierOnesAndTakeTheText)
{
    // The pauses of 200 and 100 ms are short, so " hello" is pulled back to 300 and " world" to
    // 1000. The 2200 ms left at the end become a silence.
    ScriptedJob job(Silence(4000), kTranscriptNotStored, {{" hello", 500, 1000}, {" world", 1100, 1800}}, 0, 1);
    job.Versions().AppendWord(0, 300, "earlier");
    EXPECT_EQ(job.RunToEnd(), 0);
    EXPECT_EQ(job.Versions().CurrentWords(), (Entries{{0, 300, "earlier"},
                                                      {300, 1000, " hello"},
                                                      {1000, 1800, " world"},
                                                      {1800, 4000, "(Silence)"}}));
    // The earlier text stays in front, so the offset of "earlier" still holds. The words bring
    // their own leading spaces, and the silence text is appended since the buffer did not contain
    // it yet.
    EXPECT_EQ(std::string(job.Versions().Text().Text()), "earlier hello world(Silence)");
    EXPECT_GE(job.changes, 1);
}

TEST(TranscriptJob, FailureAndCancelKeepTakenWordsButAddNoSilence)
{
    {
        // The word starts at 1000 and ends well before 4000, so a completed run would have put
        // silences on both sides. Their absence shows that the fill was left out.
        ScriptedJob job(Silence(4000), kTranscriptNotStored, {{"a", 1000, 1500}}, 2, 1);
        EXPECT_EQ(job.RunToEnd(), 2);
        EXPECT_EQ(job.Versions().CurrentWords(), (Entries{{1000, 1500, "a"}}));
    }
    {
        // The scripted result is 0, but the model waits for the stop and then returns 1, which the
        // job passes on as its own result.
        ScriptedJob job(Silence(4000), kTranscriptNotStored, {{"a", 1000, 1500}}, 0, 1, true);
        EXPECT_EQ(job.RunUntilStopped(), 1);
        EXPECT_EQ(job.Versions().CurrentWords(), (Entries{{1000, 1500, "a"}}));
    }
}

namespace {

// Gives each test a cache directory to store into, and an analysis manager whose transcript event
// can be observed through events_.
class StoredTranscript : public RawCacheFixture
{
protected:
    void SetUp() override
    {
        RawCacheFixture::SetUp();
        manager_.RegisterWake(&events_, kAnalysisTranscript);
    }
    void TearDown() override
    {
        // The manager is declared before the signal object and so outlives it. Unregistering here
        // keeps it from holding a pointer to a destroyed object.
        manager_.UnregisterWake(&events_);
        RawCacheFixture::TearDown();
    }
    // Reads the words back through the reader, as text, start and length in frames. The third
    // value is a length, unlike the end time in the job's own entries.
    std::vector<std::tuple<std::string, int64_t, int64_t>> Stored(uint16_t id)
    {
        TranscriptWordList list;
        ReadTranscriptWords(id, &list, 0);
        std::vector<std::tuple<std::string, int64_t, int64_t>> out;
        for (const TranscriptWord* w = list.first; w; w = w->next)
            out.emplace_back(w->text.Text(), w->start, w->length);
        return out;
    }
    // The chunk tree as the developer tool prints it.
    std::string Dump(uint16_t id)
    {
        char self[4096];
        // The tool is looked up beside the running test binary, so the working directory does not
        // matter. readlink writes no terminating zero, which is why the string below is built from
        // the returned length.
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0)
            return {};
        std::string tool(self, size_t(n));
        tool = tool.substr(0, tool.rfind('/')) + "/sdfdump";
        // Error output is captured together with the dump, so a failing tool shows up in the text
        // that the assertions print.
        FILE* p = popen(("'" + tool + "' '" + PathOf(id, ".audinfo") + "' 2>&1").c_str(), "r");
        if (!p)
            return {};
        std::string out;
        char buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, got);
        pclose(p);
        return out;
    }
    // Top-level chunks of the id in a dump (nested ones are indented further).
    static int CountTop(const std::string& dump, int id)
    {
        // The space after the number keeps 48 from matching 480. A nested chunk has a further
        // space where the number is expected, so it does not match either.
        const std::string head = "  " + std::to_string(id) + " ";
        int n = 0;
        for (size_t at = 0; at < dump.size();) {
            const size_t end = dump.find('\n', at);
            if (dump.compare(at, head.size(), head) == 0)
                ++n;
            // A last line without a newline moves the position to the end, which finishes the
            // loop.
            at = end == std::string::npos ? dump.size() : end + 1;
        }
        return n;
    }
    bool Woken()
    {
        char buffer[16];
        // Reading also takes the pending signal away, so a later call reports only what was
        // signalled since.
        return read(events_.ReadFd(), buffer, sizeof buffer) > 0;
    }

    LAnalyzerManager manager_;
    LSignalObject events_;
};

} // namespace

TEST_F(StoredTranscript, WordsAreStoredOnceSortedInFrames)
{
    MakeCache(3, 44100, 2, {});
    // Out of order on purpose, with two words starting at 1500 to show that the sort is stable.
    const std::vector<TestWordSpec> words = {
        {"first", 1500, 2250}, {"zero", 0, 400}, {"tie", 1500, 1600}, {"last", 2999, 3000}};
    // The second run recognizes the same words for a file that already has a transcript. It must
    // still succeed, but neither store them nor send the event again.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ScriptedJob job(Silence(3000, 44100), 3, words);
        job.manager = &manager_;
        ASSERT_EQ(job.RunToEnd(), 0);
        EXPECT_EQ(Woken(), run == 0) << "the analysis event goes out with the first store only";
    }
    // 1,500 ms at 44,100 Hz: 66,150 frames; 750 ms: 33,075. Equal starts keep
    // their arrival order; silence entries are not stored.
    EXPECT_EQ(Stored(3), (std::vector<std::tuple<std::string, int64_t, int64_t>>{
                             {"zero", 0, 17640}, {"first", 66150, 33075}, {"tie", 66150, 4410}, {"last", 132255, 44}}));
    // Fractions of a frame are cut: 2999 ms is frame 132255.9 and is stored as 132255, and the
    // last word's 1 ms is 44.1 frames, stored as 44.
    EXPECT_TRUE(manager_.Status(3) & kAnalysisTranscript);
    const std::string dump = Dump(3);
    // Two runs leave one batch of words (48) and one finished mark (53); a second store would have
    // added to these counts.
    EXPECT_EQ(CountTop(dump, 48), 1) << dump;
    EXPECT_EQ(CountTop(dump, 53), 1) << dump;
}

TEST_F(StoredTranscript, StoredWordsLoadBackInMsWithTheirPauses)
{
    MakeCache(3, 44100, 1, {});
    std::vector<TestWordSpec> words = {{"hello", 1500, 2000}, {" there", 2100, 2600}};
    for (int k = 0; k < 18; ++k) // 20 words: a notice after 16 and one for the rest
        words.push_back({" w", 3000 + k * 100, 3050 + k * 100});
    ScriptedJob writer(Silence(5000, 44100), 3, words);
    writer.manager = &manager_;
    ASSERT_EQ(writer.RunToEnd(), 0);
    ASSERT_FALSE(Stored(3).empty());
    // The word keeps its recognized times in the file: 1500 ms is 66150 frames and 500 ms is
    // 22050.
    EXPECT_EQ(Stored(3)[0], std::make_tuple(std::string("hello"), int64_t(66150), int64_t(22050)));

    // Starts without a file id and without words, so what it holds afterwards comes from the side
    // file. The id is taken from the segment passed in.
    ScriptedJob reader(Silence(5000, 44100), kTranscriptNotStored, {});
    LCutListSegment first;
    first.id = 3;
    first.length = 5 * 44100;
    ASSERT_TRUE(reader.LoadFromSideFile(44100, &first));
    EXPECT_EQ(reader.FileId(), 3);
    const std::vector<KRTranscriptEntry> loaded = reader.Versions().CurrentWords();
    // Stops the test before the indexed checks below could read past the end of the list.
    ASSERT_GE(loaded.size(), 4u);
    // The 1.5 s lead-in becomes a silence word; the 100 ms pause closes up.
    EXPECT_EQ(loaded[0].text, "(Silence)");
    EXPECT_EQ(loaded[0].start, 0);
    EXPECT_EQ(loaded[0].end, 1500);
    EXPECT_EQ(loaded[1].text, "hello");
    EXPECT_EQ(loaded[1].start, 1500);
    EXPECT_EQ(loaded[1].end, 2000);
    EXPECT_EQ(loaded[2].text, " there");
    // Stored with a start of 2100; the fill after loading moved it back to the end of "hello".
    EXPECT_EQ(loaded[2].start, 2000);
    // The notices are delivered by the run loop, so it has to turn before they are counted.
    RunLoopWaitUntil([] { return false; }, 20);
    EXPECT_EQ(reader.changes, 3) << "two batches of words and the silences";

    // Without a finished analysis there is nothing to load.
    MakeCache(4, 44100, 1, {});
    ScriptedJob unanalysed(Silence(5000, 44100), kTranscriptNotStored, {});
    first.id = 4;
    // The load fails, yet the id is taken over all the same, as the next check shows. A null
    // segment fails too and leaves the words empty.
    EXPECT_FALSE(unanalysed.LoadFromSideFile(44100, &first));
    EXPECT_EQ(unanalysed.FileId(), 4);
    EXPECT_FALSE(unanalysed.LoadFromSideFile(44100, nullptr));
    EXPECT_EQ(unanalysed.Versions().CountCurrentWords(), 0u);
}

TEST_F(StoredTranscript, NothingIsStoredWhenTheFileHasATranscriptOrCannotTakeOne)
{
    // In the first two cases either chunk alone, the mark or an empty batch, is enough to prevent
    // storing. Without a rate there is no conversion from ms to frames. The last two runs do not
    // complete, so their words stay in the job only.
    struct Case
    {
        const char* name;
        uint16_t id;
        std::vector<SdfNode> extra;
        uint32_t rate;
        int result;
        bool waitForStop;
    } cases[] = {
        {"a finished mark", 4, {SdfNode::Container(53, {})}, 44100, 0, false},
        {"an empty batch", 5, {SdfNode::Container(48, {})}, 44100, 0, false},
        {"no rate", 6, {}, 0, 0, false},
        {"a failed run", 7, {}, 44100, 2, false},
        {"a cancelled run", 8, {}, 44100, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeCache(c.id, c.rate, 1, {}, c.extra);
        // Comparing the whole dump also catches changes to chunks other than those of the
        // transcript.
        const std::string before = Dump(c.id);
        ScriptedJob job(Silence(3000, 44100), c.id, {{"word", 100, 900}}, c.result, 1, c.waitForStop);
        job.manager = &manager_;
        // A cancelled run ends with 1 although its scripted result is 0.
        EXPECT_EQ(c.waitForStop ? job.RunUntilStopped() : job.RunToEnd(), c.waitForStop ? 1 : c.result);
        EXPECT_EQ(Dump(c.id), before);
        EXPECT_FALSE(manager_.Status(c.id) & kAnalysisTranscript);
    }
    // The file id of a transcript that is not kept.
    ScriptedJob job(Silence(3000, 44100), kTranscriptNotStored, {{"word", 100, 900}});
    // Called directly, without a run, to show that the file id alone is enough to refuse.
    EXPECT_FALSE(job.StoreTranscript());
}

TEST(TranscriptJobLocale, TheSystemRecognizerChoosesOrFallsBackToEnglish)
{
    SetSystemRecognizerInstaller([](LTaskContext*, std::string& path) {
        path = KLANGOR_SYSTEM_RECOGNIZER;
        return true;
    });
    // The preset text makes it visible whether the function wrote to the buffer at all, which the
    // comparison with "en-US" alone would not show.
    char out[260] = "unchanged";
    // A null task is accepted. The component is there but does not know this language name, and
    // that is the case that falls back to English.
    FindRecognizerLocale(nullptr, out, "Klingon");
    EXPECT_STREQ(out, "en-US");
    snprintf(out, sizeof out, "unchanged");
    LNullTaskContext plain;
    FindRecognizerLocale(&plain, out, "English (United States)");
    EXPECT_STREQ(out, "en-US");

    // The scripted component also knows German.
    SetSystemRecognizerInstaller([](LTaskContext*, std::string& path) {
        path = KLANGOR_SCRIPTED_RECOGNIZER;
        return true;
    });
    // The buffer still holds "en-US" from the call before, so "de-DE" can only come from this one.
    FindRecognizerLocale(nullptr, out, "Deutsch (Deutschland)");
    EXPECT_STREQ(out, "de-DE");

    RecordingSpeechTask cancelled;
    // Cancelling leaves the buffer as it was; the English fallback is not used for it.
    cancelled.cancelAfter = 0;
    snprintf(out, sizeof out, "unchanged");
    FindRecognizerLocale(&cancelled, out, "English (United States)");
    EXPECT_STREQ(out, "unchanged");

    // The same holds when the component cannot be installed: no locale is written, so a caller
    // keeps what it had.
    SetSystemRecognizerInstaller([](LTaskContext*, std::string&) { return false; });
    snprintf(out, sizeof out, "unchanged");
    FindRecognizerLocale(nullptr, out, "English (United States)");
    EXPECT_STREQ(out, "unchanged");
    // The installer is global and outlives this test, so it is cleared for those that follow.
    SetSystemRecognizerInstaller(nullptr);
}

TEST(TranscriptJob, TheEditorEditsWhileTenThousandWordsArrive)
{
    std::vector<TestWordSpec> words;
    for (int i = 0; i < 10000; ++i)
        words.push_back({i % 2 ? " um" : " word", i * 100, i * 100 + 80});
    // Each word takes a slot of 100 ms, so 10000 of them fill the 1000000 ms of audio. Batches of
    // 7 keep the job's thread handing over words while the loop below edits.
    ScriptedJob job(Silence(1000000), kTranscriptNotStored, words, 0, 7);
    KRTranscriptVersions& v = job.Versions();
    job.Start(kThreadPriorityNormal);
    uint64_t edits = 0;
    while (job.Result() < 0) {
        // What the editor does on the main thread: read, push, edit, undo, redo.
        v.PushTranscriptVersion();
        KRTimeRangeList fillers;
        {
            // The recognizer's words are added from another thread, so both the edit and the
            // search through the raw word list need the lock.
            LLockGuard guard(v.Lock());
            // Null until the first word has arrived in the current version.
            if (KRTranscriptWord* first = v.Current()->words)
                first->end += 1;
            FindFillerWordRanges(v.Current()->words, v.Text(), &fillers);
        }
        // Words go to the current version. Ending on the undo, the next push
        // drops the newer version while words arrive; ending every other time
        // on the redo keeps the newest current for most of the run, or its
        // words could all be in versions the pushes dropped.
        v.StepVersion(false);
        v.StepVersion(true);
        if (edits % 2 == 0)
            v.StepVersion(false);
        ++edits;
    }
    // The loop ends once a result is set; the thread itself is waited for before the words are
    // read.
    job.StopAndWait();
    EXPECT_EQ(job.Result(), 0);
    EXPECT_GT(edits, 0u);
    // Every word arrived once in the version that was current when it came,
    // and every word's text is its own.
    uint64_t spoken = 0;
    for (const KRTranscriptEntry& e : v.CurrentWords()) {
        if (e.text == "(Silence)")
            continue;
        EXPECT_TRUE(e.text == " word" || e.text == " um") << e.text;
        ++spoken;
    }
    // Only an upper bound is certain: words that went to a version dropped by a later push are
    // gone, and how many depends on timing. More than 10000 would mean that some arrived twice.
    EXPECT_LE(spoken, 10000u);
    EXPECT_GT(spoken, 0u);
}

namespace {

// A job with its own choice of recognizer.
class EngineChoiceJob : public LSndTranscriptDlgData, public LTranscriptJobListener
{
public:
    // Does not override CreateRecognizer, so the base class picks the engine, which is what the
    // test below observes.
    explicit EngineChoiceJob(const LSoundSource& audio) : LSndTranscriptDlgData(audio) { listener = this; }
    void OnTranscriptProgress(const char*, int) override {}
    void OnTranscriptChanged() override {}
    int RunToEnd()
    {
        Start(kThreadPriorityNormal);
        // Allows more time than the scripted job, since a real recognizer works through spoken
        // audio here.
        RunLoopWaitUntil([&] { return Result() >= 0; }, 60000);
        StopAndWait();
        return Result();
    }
};

int CancelledInstall(LTaskContext*)
{
    // The same value that a cancelled recognizer returns, and the job is expected to end with it.
    return 1;
}

} // namespace

// Neural components that cannot be installed (the model installer finds
// none) leave the sentence espeak-ng says now to the system engine, our
// component over pocketsphinx; the words follow an earlier one, each one's
// text from the job's buffer. A cancelled installation runs no engine.
TEST_F(SpeechSandbox, WithoutTheNeuralComponentsTheJobRunsTheSystemEngine)
{
    int32_t rate = 0;
    const std::vector<float> spoken =
        SpokenSentence(temp_.File("spoken.wav"), "hello world, this is a test of speech recognition", &rate);
    ASSERT_FALSE(spoken.empty());
    // Frames to ms, as an upper bound for the word times; the audio is mono, so samples and frames
    // are the same.
    const int64_t spokenMs = int64_t(spoken.size()) * 1000 / rate;
    SetSystemRecognizerInstaller([](LTaskContext*, std::string& path) {
        path = KLANGOR_SYSTEM_RECOGNIZER;
        return true;
    });
    // The first install function leads to the fallback and a result of 0. The second ends the job
    // before an engine is chosen, so the engine name stays empty.
    const struct
    {
        int (*install)(LTaskContext*);
        int result;
        const char* engine;
    } cases[] = {{InstallSpeechComponents, 0, "system engine"}, {CancelledInstall, 1, ""}};
    for (const auto& c : cases) {
        LSpeechEngines engines;
        engines.downloadComponents = c.install;
        SetSpeechEngines(engines);
        EngineChoiceJob job(MakeSpeechSource(rate, 1, spoken));
        // A word from before the run: it must stay first with its times unchanged, and its 7
        // characters must stay at the start of the text.
        job.Versions().AppendWord(0, 10, "earlier");
        EXPECT_EQ(job.RunToEnd(), c.result) << c.engine;
        EXPECT_STREQ(job.EngineName(), c.engine);
        EXPECT_EQ(job.RanSystemEngine(), c.result == 0);
        const Entries words = job.Versions().CurrentWords();
        ASSERT_FALSE(words.empty());
        EXPECT_EQ(words[0], (KRTranscriptEntry{0, 10, "earlier"}));
        if (c.result != 0) {
            // Neither words nor silences were added to the earlier entry.
            EXPECT_EQ(words.size(), 1u);
            continue;
        }
        const std::string text = job.Versions().Text().Text();
        // Searching backwards from position 0 can match only there, so this tests that the text
        // starts with "earlier".
        EXPECT_EQ(text.rfind("earlier", 0), 0u) << text;
        int spokenWords = 0;
        for (size_t i = 1; i < words.size(); ++i) {
            if (words[i].text == "(Silence)")
                continue;
            // The search begins at 7, the length of "earlier", so a recognized word cannot be
            // matched inside the old text.
            EXPECT_NE(text.find(words[i].text, 7), std::string::npos) << words[i].text;
            EXPECT_GE(words[i].start, 0);
            // Allows the recognizer to place a word's end up to 100 ms past the audio.
            EXPECT_LE(words[i].end, spokenMs + 100);
            // One entry may hold several words, so they are counted by whitespace and not by
            // entry.
            std::istringstream split(words[i].text);
            for (std::string w; split >> w;)
                ++spokenWords;
        }
        // The sentence has nine words. Four are enough, because the test is about the path through
        // the system engine and not about exact recognition.
        EXPECT_GE(spokenWords, 4) << text;
    }
    // Both settings are global, so the defaults are put back for the tests that follow.
    SetSpeechEngines(LSpeechEngines{});
    SetSystemRecognizerInstaller(nullptr);
}
