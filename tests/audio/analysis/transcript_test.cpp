/*
 * Checks how transcript words travel from a sink into a side file and back out through the read
 * functions. A sink turns milliseconds into frames and holds the words in a list ordered by start;
 * a flush then writes them as one batch and wakes whoever is registered on the manager, or hands
 * them over in memory if the sink is collecting. The fixture registers its own signal object with
 * the manager, so tests can count wake-ups as well as compare stored words. The sink tests call
 * WriteFormat first, so that a side file exists before the first flush.
 */
#include "audio/analysis/analysis_readers.h"
#include "audio/analysis/analyzer_thread.h"
#include "audio/analysis/side_file_builder.h"
#include "audio/analysis/transcript.h"
#include "audio/storage/storage_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

class TranscriptChunks : public StorageFixture
{
protected:
    void Write(uint16_t id, const std::vector<SdfNode>& top)
    {
        WriteBytes(PathOf(id, ".audinfo"), BuildSdfFile(top));
    }

    // Wake-ups of mask 4 that reached a registration on the test manager.
    int EventsSeen()
    {
        // Each wake-up counts as one byte. Reading takes the bytes out, so a call reports only
        // what arrived since the previous call, and the loop ends when read returns 0 or an error.
        char buffer[64];
        int n = 0;
        ssize_t got;
        while ((got = read(events_.ReadFd(), buffer, sizeof buffer)) > 0)
            n += static_cast<int>(got);
        return n;
    }

    void SetUp() override
    {
        StorageFixture::SetUp();
        // Draining before registering makes the count start at zero for every test.
        events_.Drain();
        manager_.RegisterWake(&events_, kAnalysisTranscript);
    }
    void TearDown() override
    {
        // events_ is declared after manager_ and is therefore destroyed first, so its registration
        // has to end here, while both still exist.
        manager_.UnregisterWake(&events_);
        StorageFixture::TearDown();
    }

    // Returns (start frame, text) pairs in list order. The result of the read is not checked, so a
    // failure shows up as a mismatch in the caller's comparison.
    std::vector<std::pair<int64_t, std::string>> Stored(uint16_t id, int64_t from = 0)
    {
        TranscriptWordList list;
        ReadTranscriptWords(id, &list, from);
        std::vector<std::pair<int64_t, std::string>> out;
        for (const TranscriptWord* w = list.first; w; w = w->next)
            out.emplace_back(w->start, w->text.Text());
        return out;
    }

    LAnalyzerManager manager_;
    LSignalObject events_;
};

} // namespace

TEST(TranscriptWordOrder, EqualStartsKeepArrivalOrder)
{
    TranscriptWordList list;
    const struct
    {
        int64_t start;
        const char* text;
    } arrivals[] = {{5000, "first"}, {3000, "early"}, {5000, "second"}, {0, "zero"}};
    // The two words at 5000 arrive with "early" between them. An insert goes behind entries with
    // an equal start, so "first" stays ahead of "second", while "zero", arriving last, moves to
    // the front.
    for (const auto& a : arrivals) {
        auto* w = new TranscriptWord;
        w->start = a.start;
        w->text.Assign(a.text);
        InsertTranscriptWord(&list, w);
    }
    std::vector<std::string> order;
    for (const TranscriptWord* w = list.first; w; w = w->next)
        order.push_back(w->text.Text());
    EXPECT_EQ(order, (std::vector<std::string>{"zero", "early", "first", "second"}));
    FreeTranscriptWordList(&list);
    EXPECT_TRUE(list.IsEmpty());
    FreeTranscriptWordList(&list); // an empty list stays empty
}

TEST_F(TranscriptChunks, SinkFlushesFullBatchesWithAnEvent)
{
    // The last argument of AddWord is the number of pending words that triggers a flush. With 3,
    // the first two calls only collect and the third writes the batch.
    WriteFormat(1, 44100, 1);
    LTranscriptWordSink sink(1, 44100, 0, &manager_);
    sink.AddWord("five", 5000, 100, 3);
    sink.AddWord("three", 3000, 100, 3);
    EXPECT_EQ(EventsSeen(), 0);
    EXPECT_EQ(sink.Pending().Count(), 2);
    sink.AddWord("five again", 5000, 100, 3);
    EXPECT_EQ(EventsSeen(), 1);
    EXPECT_TRUE(sink.Pending().IsEmpty());
    // At 44100 Hz, 3000 ms is 132300 frames and 5000 ms is 220500. The batch is stored by start,
    // with equal starts in arrival order.
    std::vector<std::pair<int64_t, std::string>> expected = {
        {132300, "three"}, {220500, "five"}, {220500, "five again"}};
    EXPECT_EQ(Stored(1), expected);

    sink.AddWord("word", 1500, 250, 10);
    sink.Flush();
    EXPECT_EQ(EventsSeen(), 1);
    // The word just stored ends at 66150 + 11025 = 77175, before the earlier batch does. The
    // result is the latest end of the stored words, not the end of the last one written.
    EXPECT_EQ(ReadTranscriptEnd(1), 220500 + 4410);
    // A flush with nothing pending still stores an (empty) batch and posts.
    sink.Flush();
    EXPECT_EQ(EventsSeen(), 1);
    EXPECT_EQ(Stored(1).size(), 4u);
}

TEST_F(TranscriptChunks, SinkOffsetsAndZeroFlushCount)
{
    WriteFormat(2, 44100, 1);
    LTranscriptWordSink sink(2, 44100, 441000, &manager_);
    sink.AddWord("later", 999, 250, 0);
    EXPECT_EQ(EventsSeen(), 1);
    TranscriptWordList list;
    ASSERT_TRUE(ReadTranscriptWords(2, &list, 0));
    // 999 ms is 44055.9 frames, cut to 44055, and the sink's offset is added to the start alone. A
    // flush count of 0 has already stored the word without an explicit Flush.
    EXPECT_EQ(list.first->start, 441000 + 44055);
    EXPECT_EQ(list.first->length, 11025);

    // Without a rate the word sits at the offset with no length.
    LTranscriptWordSink rateless(2, 0, 1234, &manager_);
    rateless.AddWord("x", 5000, 5000, 0);
    TranscriptWordList again;
    ASSERT_TRUE(ReadTranscriptWords(2, &again, 1000));
    // This word was stored after "later" but starts before it, so the read has to order words
    // across batches for it to come first.
    EXPECT_EQ(again.first->start, 1234);
    EXPECT_EQ(again.first->length, 0);
}

TEST_F(TranscriptChunks, TranscriptEndStopsAtTheFinishedMarker)
{
    EXPECT_EQ(ReadTranscriptEnd(3), 0); // no side file
    Write(3, {SdfNode::U32(16, 44100)});
    EXPECT_EQ(ReadTranscriptEnd(3), 0); // no chunk 48
    Write(3, {SdfNode::Container(48, {SdfNode::Word("a", 400000, 41000), SdfNode::Word("b", 100, 5)}),
              SdfNode::Container(53, {}), SdfNode::Container(48, {SdfNode::Word("c", 900000, 10)})});
    // "a" ends at 400000 + 41000 = 441000 and "b", listed after it, at 105, so the largest end
    // counts. "c" would give 900010 but lies behind chunk 53, where the search stops.
    EXPECT_EQ(ReadTranscriptEnd(3), 441000);
}

// Like every analysis result: the bit follows the marker on disk.
TEST_F(TranscriptChunks, FinishedMarkerSetsTheBitOnlyOnceWritten)
{
    WriteFormat(4, 44100, 1);
    // Clearing the status first means that the bit seen below can only come from the call under
    // test.
    SetAnalysisStatus(4, 0);
    EXPECT_TRUE(WriteTranscriptFinished(4));
    EXPECT_TRUE(GetAnalysisStatus(4) & kAnalysisTranscript);
    EXPECT_TRUE(AudInfoHasChunk(4, kAudInfoTranscriptDone));
    // Cleared again so that LoadAnalysisStatus has to find the marker in the side file rather than
    // a bit left in memory.
    SetAnalysisStatus(4, 0);
    LoadAnalysisStatus(4);
    EXPECT_TRUE(GetAnalysisStatus(4) & kAnalysisTranscript);

    // A side file shorter than 28 bytes is left alone, and the id unmarked.
    WriteBytes(PathOf(5, ".audinfo"), std::vector<uint8_t>(20, 0));
    SetAnalysisStatus(5, 0);
    EXPECT_FALSE(WriteTranscriptFinished(5));
    EXPECT_FALSE(GetAnalysisStatus(5) & kAnalysisTranscript);
    EXPECT_EQ(SizeOf(PathOf(5, ".audinfo")), 20);
}

// Milliseconds become frames as whole seconds × rate plus the rest × rate / 1000.
TEST_F(TranscriptChunks, WordTimesBecomeFramesOfTheFile)
{
    // For 61001 ms at 22050 Hz, 61 whole seconds give 1345050 frames and the remaining 1 ms gives
    // 22, with the fraction cut off. A rate of zero or below leaves the start at the offset and
    // the length at 0.
    struct Case
    {
        int32_t rate;
        int64_t offset, startMs, durationMs;
        int64_t start, length;
    } cases[] = {
        {44100, 1000, 1500, 250, 67150, 11025},
        {44100, 0, 999, 1, 44055, 44},
        {22050, 5, 61001, 3, 5 + 61 * 22050 + 22, 66},
        {0, 77, 1500, 250, 77, 0},
        {-8000, 12, 1500, 250, 12, 0},
    };
    WriteFormat(6, 44100, 1);
    for (const Case& c : cases) {
        LTranscriptWordSink sink(6, c.rate, c.offset, &manager_);
        // A flush count of 10 keeps the single word pending, so its frames can be checked without
        // going through the side file.
        sink.AddWord("w", c.startMs, c.durationMs, 10);
        ASSERT_NE(sink.Pending().first, nullptr);
        EXPECT_EQ(sink.Pending().first->start, c.start) << c.rate << " " << c.startMs;
        EXPECT_EQ(sink.Pending().first->length, c.length) << c.rate << " " << c.startMs;
    }
}

// A batch the side file would not take is not passed over by later ones: the
// sink stores nothing more, so a later run resumes after the last stored word.
TEST_F(TranscriptChunks, FailedFlushStoresNothingMore)
{
    WriteFormat(7, 44100, 1);
    LTranscriptWordSink sink(7, 44100, 0, &manager_);
    sink.AddWord("kept", 1000, 100, 10);
    EXPECT_TRUE(sink.Flush());
    const std::vector<uint8_t> good = ReadBytes(PathOf(7, ".audinfo"));
    WriteBytes(PathOf(7, ".audinfo"), std::vector<uint8_t>(20, 0));
    sink.AddWord("lost", 2000, 100, 10);
    EXPECT_FALSE(sink.Flush());
    EXPECT_TRUE(sink.Failed());
    EXPECT_EQ(EventsSeen(), 2); // views still hear of both flushes
    // With the intact side file back in place, a write could succeed again. The flushes below must
    // still fail, which shows that the sink remembers its failure and does not simply try again.
    WriteBytes(PathOf(7, ".audinfo"), good);
    sink.AddWord("later", 3000, 100, 0);
    EXPECT_FALSE(sink.Flush());
    std::vector<std::pair<int64_t, std::string>> expected = {{44100, "kept"}};
    EXPECT_EQ(Stored(7), expected);
}

// A collecting sink hands each batch over in arrival order and leaves the
// side file and the views alone.
TEST_F(TranscriptChunks, CollectingSinkKeepsBatchesInMemory)
{
    WriteFormat(8, 44100, 1);
    const std::vector<uint8_t> before = ReadBytes(PathOf(8, ".audinfo"));
    std::vector<std::vector<TranscriptWord*>> batches;
    // A rate of 1000 makes one frame equal one millisecond, so the starts and lengths below are
    // the numbers passed in.
    LTranscriptWordSink sink(8, 1000, 0, &manager_);
    sink.CollectInto(&batches);
    sink.AddWord("two", 500, 100, 2);
    sink.AddWord("one", 200, 100, 2);
    sink.AddWord("three", 900, 50, 2);
    EXPECT_TRUE(sink.Flush());
    EXPECT_TRUE(sink.Flush()); // nothing pending: no empty batch
    ASSERT_EQ(batches.size(), 2u);
    ASSERT_EQ(batches[0].size(), 2u);
    // Within the batch the words are ordered by start: "one" at 200 precedes "two" at 500 although
    // it was added second.
    EXPECT_STREQ(batches[0][0]->text.Text(), "one");
    EXPECT_EQ(batches[0][0]->start, 200);
    EXPECT_STREQ(batches[0][1]->text.Text(), "two");
    ASSERT_EQ(batches[1].size(), 1u);
    EXPECT_EQ(batches[1][0]->length, 50);
    EXPECT_TRUE(sink.Pending().IsEmpty());
    EXPECT_EQ(ReadBytes(PathOf(8, ".audinfo")), before);
    EXPECT_EQ(EventsSeen(), 0);
    // The collected words now belong to the caller, so the test deletes them itself.
    for (auto& batch : batches)
        for (TranscriptWord* w : batch)
            delete w;
}
