/*
 * Stores small side files in the temporary cache folder and checks what the beat, transcript and
 * key readers make of them. Each case builds a tree of SdfNode values, has BuildSdfFile serialise
 * it under the ".audinfo" path of an id, and then calls a reader with that id. Output variables
 * are often preset to odd values, so a field that was cleared can be told from one that was left
 * alone. The locking case needs a second process to hold the file.
 */
#include "audio/analysis/analysis_readers.h"
#include "audio/analysis/side_file_builder.h"
#include "audio/storage/storage_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

class AnalysisReaders : public StorageFixture
{
protected:
    // The default type 43 is one the readers accept; FailuresLeaveTheRecordAlone passes 44 to have
    // a well-formed tree refused.
    void Write(uint16_t id, const std::vector<SdfNode>& top, uint32_t type = 43)
    {
        WriteBytes(PathOf(id, ".audinfo"), BuildSdfFile(top, type));
    }

    // Writes eight bytes per value, lowest byte first, whatever the host's byte order. The cast to
    // unsigned gives negative values their two's complement bytes. extraBytes makes the body
    // length no multiple of eight, to test a cut-off last position.
    static SdfNode Positions(const std::vector<int64_t>& values, size_t extraBytes = 0)
    {
        std::vector<uint8_t> b;
        for (int64_t v : values)
            for (int i = 0; i < 8; ++i)
                b.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
        b.resize(b.size() + extraBytes, 0xAB);
        return SdfNode::Raw(35, 7, b);
    }

    // Follows the next links, so the result shows the order of the list and not the order in the
    // file.
    static std::vector<std::pair<int64_t, std::string>> Words(const TranscriptWordList& list)
    {
        std::vector<std::pair<int64_t, std::string>> out;
        for (const TranscriptWord* w = list.first; w; w = w->next)
            out.emplace_back(w->start, w->text.Text());
        return out;
    }
};

SdfNode Format()
{
    return SdfNode::U32(16, 44100);
}

} // namespace

// Reading ends at the first value that is not greater than the one before. In the first case 150
// fails against 200, so 300 is lost too although it is larger. A leading -5 ends the list at once,
// while a leading 0 is accepted.
TEST_F(AnalysisReaders, BeatPositionsTakenWhileStrictlyIncreasing)
{
    struct Case
    {
        std::vector<int64_t> values;
        size_t extra;
        std::vector<int64_t> expected;
    } cases[] = {
        {{100, 200, 150, 300}, 0, {100, 200}},
        {{-5, 100}, 0, {}},
        {{7}, 4, {7}},       // 12 bytes: one position
        {{0, 0, 1}, 0, {0}}, // equal is not greater
        {{}, 5, {}},         // 1 to 7 bytes empty the list
    };
    for (const Case& c : cases) {
        Write(3,
              {Format(), SdfNode::Container(32, {SdfNode::F32(33, 120.5f), SdfNode::U32(34, 2),
                                                 Positions(c.values, c.extra), SdfNode::Raw(36, 1, {5})})});
        BeatInfo info;
        // Old positions that the reader must replace, or drop where the expected list is empty.
        info.positions = {1, 2, 3};
        ASSERT_TRUE(ReadBeatInfo(3, &info));
        EXPECT_EQ(info.positions, c.expected);
        EXPECT_EQ(info.tempo, 120.5);
        EXPECT_EQ(info.quality, 2u);
        EXPECT_EQ(info.grid, 1);
    }
}

TEST_F(AnalysisReaders, BeatReaderStopsAtTheFirstBeatChunk)
{
    // The second container holds quality 1, so a result of 3 proves that it was not read.
    Write(4, {SdfNode::Container(32, {SdfNode::U32(34, 3)}), SdfNode::Container(32, {SdfNode::U32(34, 1)})});
    BeatInfo info;
    ASSERT_TRUE(ReadBeatInfo(4, &info));
    EXPECT_EQ(info.quality, 3u);
    EXPECT_EQ(info.tempo, 1.0); // untouched without chunk 33

    // An empty positions chunk and short values leave the fields as they were.
    Write(4, {SdfNode::Container(32, {SdfNode::Raw(33, 4, {1, 2}), Positions({})})});
    info = BeatInfo();
    // A body of zero bytes is not treated like the five stray bytes in the table above: those
    // clear the list, this one must keep the 9.
    info.positions = {9};
    ASSERT_TRUE(ReadBeatInfo(4, &info));
    EXPECT_EQ(info.tempo, 1.0);
    EXPECT_EQ(info.positions, std::vector<int64_t>{9});
}

// One record goes through all three failures, so a write by any of them would show in the defaults
// checked at the end.
TEST_F(AnalysisReaders, FailuresLeaveTheRecordAlone)
{
    BeatInfo info;
    EXPECT_FALSE(ReadBeatInfo(5, &info)); // no side file
    Write(5, {Format()});
    EXPECT_FALSE(ReadBeatInfo(5, &info)); // no chunk 32
    // The beat chunk itself is valid here, which leaves the file type as the only ground for
    // refusal.
    Write(5, {SdfNode::Container(32, {SdfNode::U32(34, 3)})}, 44);
    EXPECT_FALSE(ReadBeatInfo(5, &info)); // not a side file
    EXPECT_EQ(info.tempo, 1.0);
    EXPECT_EQ(info.quality, 0u);
}

// The start position is inclusive, so "at" is kept and "zero" is dropped. The empty batch does not
// end the reading but chunk 53 does: "after" lies beyond 441000 and is still missing. Words are
// sorted by start across batches, and "tie" stays behind "at" because equal starts keep their file
// order.
TEST_F(AnalysisReaders, TranscriptWordsFromAPositionInOrder)
{
    Write(6,
          {Format(), SdfNode::Container(48, {SdfNode::Word("zero", 0, 10), SdfNode::Word("at", 441000, 10)}),
           SdfNode::Container(48, {}),
           SdfNode::Container(48, {SdfNode::Word("late", 500000, 10), SdfNode::Word("tie", 441000, 5)}),
           SdfNode::Container(53, {}), SdfNode::Container(48, {SdfNode::Word("after", 600000, 10)})});
    TranscriptWordList list;
    ASSERT_TRUE(ReadTranscriptWords(6, &list, 441000));
    std::vector<std::pair<int64_t, std::string>> expected = {
        {441000, "at"}, {441000, "tie"}, {500000, "late"}};
    EXPECT_EQ(Words(list), expected);
    EXPECT_EQ(list.first->length, 10);

    TranscriptWordList none;
    EXPECT_FALSE(ReadTranscriptWords(6, &none, 700000));
    EXPECT_TRUE(none.IsEmpty());
}

TEST_F(AnalysisReaders, MalformedBatchEndsWithFalseKeepingWords)
{
    // The loose text sits where a word container belongs. "two" is already in the list by then and
    // "three" is never reached, so a false result does not mean an empty list.
    Write(7, {SdfNode::Container(48, {SdfNode::Word("one", 10, 1)}),
              SdfNode::Container(48, {SdfNode::Word("two", 20, 1), SdfNode::Text(50, "loose"),
                                      SdfNode::Word("three", 30, 1)})});
    TranscriptWordList list;
    EXPECT_FALSE(ReadTranscriptWords(7, &list, 0));
    std::vector<std::pair<int64_t, std::string>> expected = {{10, "one"}, {20, "two"}};
    EXPECT_EQ(Words(list), expected);
}

TEST_F(AnalysisReaders, WordFieldsMissingReadAsZero)
{
    // Chunk 51 has two bytes, too few for its value, and the second word has no numbers at all.
    // Both still count as words, and their start of 0 passes the position filter of 0.
    Write(8, {SdfNode::Container(48, {SdfNode::Container(49, {SdfNode::Raw(51, 3, {1, 2})}),
                                      SdfNode::Container(49, {SdfNode::Text(50, "")})})});
    TranscriptWordList list;
    ASSERT_TRUE(ReadTranscriptWords(8, &list, 0));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.first->start, 0);
    EXPECT_EQ(list.first->length, 0);
    EXPECT_STREQ(list.first->next->text.Text(), "");
}

TEST_F(AnalysisReaders, KeyInfoLastChunkWinsAndAbsentKeyIsNoFailure)
{
    // Room for 259 characters and the terminator.
    char text[260];
    double tuning = 7, confidence = 7;
    Write(9, {Format()});
    EXPECT_TRUE(ReadKeyInfo(9, text, &tuning, &confidence));
    EXPECT_STREQ(text, "");
    EXPECT_EQ(tuning, 0.0);
    EXPECT_EQ(confidence, 0.0);

    // Later chunks win field by field. The second one has no chunk 195, so the confidence of 0.5
    // from the first remains.
    Write(9, {SdfNode::Container(
                  192, {SdfNode::Text(193, "A Major"), SdfNode::F64(194, 0.25), SdfNode::F64(195, 0.5)}),
              Format(), SdfNode::Container(192, {SdfNode::Text(193, "C Major"), SdfNode::F64(194, -0.5)})});
    EXPECT_TRUE(ReadKeyInfo(9, text, &tuning, &confidence));
    EXPECT_STREQ(text, "C Major");
    EXPECT_EQ(tuning, -0.5);
    EXPECT_EQ(confidence, 0.5);

    // A long text is cut to 259 characters.
    Write(9, {SdfNode::Container(192, {SdfNode::Text(193, std::string(400, 'k'))})});
    EXPECT_TRUE(ReadKeyInfo(9, text, &tuning, &confidence));
    EXPECT_EQ(std::string(text), std::string(259, 'k'));

    tuning = 3;
    EXPECT_FALSE(ReadKeyInfo(10, text, &tuning, &confidence)); // no side file: cleared
    EXPECT_EQ(tuning, 0.0);
}

TEST_F(AnalysisReaders, ExclusiveHolderInAnotherProcessMakesReadersGiveUp)
{
    Write(11, {SdfNode::Container(192, {SdfNode::Text(193, "A Major")})});
    // The child writes one byte once it has the lock; reading before that could succeed and prove
    // nothing.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const std::string path = PathOf(11, ".audinfo");
    pid_t child = fork();
    if (child == 0) {
        // The child opens the file itself, because a flock lock belongs to the open file
        // description.
        int fd = open(path.c_str(), O_RDWR);
        flock(fd, LOCK_EX);
        char c = 1;
        (void)!write(ready[1], &c, 1);
        // Keeps the lock while the parent reads, yet ends the child if the parent fails early.
        // _exit then leaves without running the test program's exit handlers.
        sleep(10);
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    char text[260];
    double tuning, confidence;
    EXPECT_FALSE(ReadKeyInfo(11, text, &tuning, &confidence));
    kill(child, SIGKILL);
    // The kernel drops the lock when the killed child's descriptor closes, so the next read must
    // wait until the child is gone.
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(ReadKeyInfo(11, text, &tuning, &confidence));
    EXPECT_STREQ(text, "A Major");
    close(ready[0]);
    close(ready[1]);
}
