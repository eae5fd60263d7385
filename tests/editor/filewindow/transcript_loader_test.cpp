// The transcript word loader over real cache files whose side files hold
// batches written by the transcript writer, run on its own thread with the
// result handed over through the GLib loop; a child process holding the side
// file's lock shows that closing the view waits for one lock wait at most.

#include "editor/filewindow/transcript_loader.h"

#include "audio/analysis/transcript.h"
#include "audio/storage/cache_ids.h"
#include "core/threads/main_thread_handoff.h"
#include "tests/editor/filewindow/document_fixture.h"
#include "tests/lock_holder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Expected
{
    int64_t start, duration;
    const char* text;
};

std::vector<Expected> WordsOf(const TranscriptSegment& node)
{
    std::vector<Expected> out;
    for (const TranscriptWord* w = node.words.first; w; w = w->next)
        out.push_back({w->start, w->length, w->text.Text()});
    return out;
}

TEST(TranscriptSplit, WordsGetShareOfTheSegmentAndShortOnesCarryTheirTime)
{
    struct Case
    {
        const char* text;
        int64_t start, length;
        std::vector<Expected> words;
    } cases[] = {
        // T = 11, L = 1100: 1100 x 5 / 11 = 500 each.
        {"hello world", 1000, 1100, {{1000, 500, "hello"}, {1500, 500, "world"}}},
        // Tabs and new lines separate words too: T = 13.
        {"one\ttwo\nthree", 0, 1300, {{0, 300, "one"}, {300, 300, "two"}, {600, 500, "three"}}},
        // T = 10, L = 6: "a" and "b" (10 > 6 x 1) get no time; "cccccc" gets
        // 6 x 6 / 10 + 6 x 2 / 10 = 3 + 1 = 4 instead of 3.
        {"a b cccccc", 50, 6, {{50, 4, "cccccc"}}},
        // The carry is reset after a word that got time: "dd" gets 20 x 2 / 21 = 1.
        {"x y zzzzzzzzzzzzzz dd", 0, 20, {{0, 14, "zzzzzzzzzzzzzz"}, {14, 1, "dd"}}},
        {"   ", 0, 100, {}},
        {"", 0, 100, {}},
        // Every word too short: none at all.
        {"ab cd", 0, 1, {}},
    };
    // Row 4: T = 21; "x", "y" too short (21 > 20); z: 20 x 14 / 21 + 20 x 2 / 21 = 13 + 1 = 14.
    for (const Case& c : cases) {
        TranscriptSegment node;
        node.start = c.start;
        node.length = c.length;
        node.text.Assign(c.text);
        SplitTranscriptSegment(&node);
        const std::vector<Expected> got = WordsOf(node);
        ASSERT_EQ(got.size(), c.words.size()) << c.text;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].start, c.words[i].start) << c.text << " word " << i;
            EXPECT_EQ(got[i].duration, c.words[i].duration) << c.text << " word " << i;
            EXPECT_STREQ(got[i].text, c.words[i].text) << c.text << " word " << i;
        }
    }
}

TEST(TranscriptSplit, SegmentsSortByStartThenLength)
{
    const int64_t arrivals[][2] = {{300, 10}, {100, 50}, {100, 20}, {0, 5}, {100, 20}, {300, 1}};
    TranscriptSegment* list = nullptr;
    int tag = 0;
    for (const auto& a : arrivals) {
        auto* node = new TranscriptSegment;
        node->start = a[0];
        node->length = a[1];
        node->text.Assign(std::to_string(tag++).c_str());
        InsertTranscriptSegment(&list, node);
    }
    std::vector<std::string> order;
    for (const TranscriptSegment* n = list; n; n = n->next)
        order.push_back(std::to_string(n->start) + "/" + std::to_string(n->length) + "#" + n->text.Text());
    // Equal start and length keep their arrival order.
    EXPECT_EQ(order,
              (std::vector<std::string>{"0/5#3", "100/20#2", "100/20#4", "100/50#1", "300/1#5", "300/10#0"}));
    FreeTranscriptSegments(&list);
    EXPECT_EQ(list, nullptr);
}

TEST(TranscriptSplit, TimesGoThroughWholeMilliseconds)
{
    struct Case
    {
        int64_t value;
        int32_t from, to;
        int64_t expected;
    } cases[] = {
        {44100, 44100, 48000, 48000}, {22050, 44100, 8000, 4000},          {44099, 44100, 1000, 999},
        {1, 44100, 48000, 0},         {88200 + 441, 44100, 96000, 192960}, {1000, 0, 44100, 0},
        {1000, 44100, 0, 0},          {1500, 1000, 44100, 66150},
    };
    // 88641 at 44100 = 2010 ms -> 2 x 96000 + 10 x 96 = 192960; 1500 at 1000 = 1500 ms -> 44100 + 22050.
    for (const Case& c : cases)
        EXPECT_EQ(ConvertTranscriptTime(c.value, c.from, c.to), c.expected)
            << c.value << " " << c.from << " -> " << c.to;
}

struct Recorder : TranscriptLoaderListener
{
    TranscriptLoader* loader = nullptr;
    int calls = 0;
    std::vector<std::string> segments;
    std::vector<int32_t> states;
    void OnJobResult() override
    {
        ++calls;
        states.push_back(loader->State());
        TranscriptSegment* taken = loader->TakeSegments();
        for (const TranscriptSegment* n = taken; n; n = n->next) {
            std::string s = std::to_string(n->start) + "+" + std::to_string(n->length) + ":";
            for (const TranscriptWord* w = n->words.first; w; w = w->next)
                s += std::string(" ") + w->text.Text() + "@" + std::to_string(w->start);
            segments.push_back(s);
        }
        FreeTranscriptSegments(&taken);
    }
};

class TranscriptLoaderRun : public DocumentFixture
{
protected:
    static void Store(uint16_t id, std::initializer_list<std::tuple<int64_t, int64_t, const char*>> words)
    {
        TranscriptWordList list;
        for (const auto& [start, length, text] : words) {
            auto* w = new TranscriptWord;
            w->start = start;
            w->length = length;
            w->text.Assign(text);
            InsertTranscriptWord(&list, w);
        }
        ASSERT_TRUE(AppendTranscriptBatch(id, list));
    }
    // Starts one run and pumps the loop until the listener heard of it.
    static void RunOnce(TranscriptLoader& loader, Recorder& recorder)
    {
        const int before = recorder.calls;
        loader.Begin(kThreadPriorityBackground);
        RunLoopWaitUntil([&] { return recorder.calls > before; }, 10000);
        ASSERT_EQ(recorder.calls, before + 1);
    }
};

TEST_F(TranscriptLoaderRun, ReadsNewPhrasesOnlyConvertsTheirTimesAndEndsWhenTheAnalysisIsDone)
{
    LCutListAudio take;
    MakeTake(441000, &take);
    const uint16_t id = take.GetSegments().front().id;
    // Stored in frames of the 44100 Hz cache; the view runs at 22050 Hz.
    Store(id, {{88200, 44100, "later words"}, {44100, 22050, "first"}, {44100, 44100, "first longer"}});
    TranscriptLoader loader;
    Recorder recorder;
    recorder.loader = &loader;
    loader.SetListener(&recorder);
    loader.SetSound(take);
    loader.SetRate(22050);
    RunOnce(loader, recorder);
    EXPECT_EQ(recorder.states.back(), kTranscriptDone);
    EXPECT_EQ(loader.ReadUpTo(), 88200 + 44100);
    // Sorted by start, then length; "later words" is 22050 long at the new rate:
    // T = 11, 22050 x 5 / 11 = 10022 for "later".
    EXPECT_EQ(recorder.segments,
              (std::vector<std::string>{"22050+11025: first@22050", "22050+22050: first@22050 longer@31237",
                                        "44100+22050: later@44100 words@54122"}));
    // Nothing new: the next run hands over nothing.
    RunOnce(loader, recorder);
    EXPECT_EQ(recorder.segments.size(), 3u);
    // A new batch and the end of the analysis: only the new phrase comes.
    Store(id, {{176400, 4410, "end"}});
    ASSERT_TRUE(WriteTranscriptFinished(id));
    RunOnce(loader, recorder);
    EXPECT_EQ(recorder.states.back(), kTranscriptComplete);
    ASSERT_EQ(recorder.segments.size(), 4u);
    EXPECT_EQ(recorder.segments.back(), "88200+2205: end@88200");
}

TEST_F(TranscriptLoaderRun, AnEditedSoundGetsNoWords)
{
    LCutListAudio take;
    MakeTake(44100, &take);
    const uint16_t id = take.GetSegments().front().id;
    Store(id, {{0, 4410, "word"}});
    TranscriptLoader loader;
    Recorder recorder;
    recorder.loader = &loader;
    loader.SetListener(&recorder);
    LCutListAudio edited = take;
    edited.Insert(0, take); // two segments
    ASSERT_EQ(edited.SegmentCount(), 2u);
    loader.SetSound(edited);
    RunOnce(loader, recorder);
    EXPECT_EQ(recorder.states.back(), kTranscriptComplete);
    EXPECT_TRUE(recorder.segments.empty());
    // The same file unedited has its word.
    loader.SetSound(take);
    RunOnce(loader, recorder);
    EXPECT_EQ(recorder.segments.size(), 1u);
}

TEST_F(TranscriptLoaderRun, ClosingTheViewWaitsForOneLockWaitAtMost)
{
    LCutListAudio take;
    MakeTake(44100, &take);
    const uint16_t id = take.GetSegments().front().id;
    Store(id, {{0, 4410, "word"}});
    const std::string path = GetCacheFilePath(id, ".audinfo");
    ForeignLockHolder holder(path, LOCK_EX);
    ASSERT_TRUE(holder.held());
    Recorder recorder;
    auto loader = std::make_unique<TranscriptLoader>();
    recorder.loader = loader.get();
    loader->SetListener(&recorder);
    loader->SetSound(take);
    loader->Begin(kThreadPriorityBackground);
    // The run is now waiting for the side file's lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(loader->IsBusy());
    const auto t0 = std::chrono::steady_clock::now();
    loader.reset();
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    // The whole run would try six reads of up to 3000 ms each.
    EXPECT_LT(waited, 3000 + 500);
    RunLoopWaitUntil([] { return false; }, 50);
    EXPECT_EQ(recorder.calls, 0) << "a destroyed loader's notice never arrives";
}

} // namespace
