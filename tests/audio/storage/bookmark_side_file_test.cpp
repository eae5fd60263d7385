/*
 * Tests the bookmark list stored beside an audio file, as out.wav.wbm next to out.wav, by writing
 * it with WriteBookmarkSideFile or as hand-made bytes and reading it back with
 * ReadBookmarkSideFile. Two forms are covered: a compact binary one whose first byte is its
 * version, and an SDF one made of nested chunks. The binary tests pin the exact bytes, the older
 * versions, long texts and cut data; the SDF test checks that unknown chunks are kept with their
 * places. Milliseconds are not stored from version 3 on but worked out as position * 1000 / rate.
 */
#include "audio/storage/bookmark_side_file.h"

#include "core/files/file_handle.h"
#include "core/files/sdf_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Each test gets a fresh temporary folder, removed again in TearDown. WriteSide and ReadSide
// handle raw bytes, while Read goes through the reader under test.
class BookmarkSideFile : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/klangor-wbm-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        audio_ = dir_ + "/out.wav";
        side_ = audio_ + ".wbm";
    }
    void TearDown() override { (void)system(("rm -rf '" + dir_ + "'").c_str()); }

    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // a test reads it.
    void WriteSide(const std::string& bytes) { std::ofstream(side_, std::ios::binary) << bytes; }
    std::string ReadSide()
    {
        std::ifstream in(side_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The reader's return value is dropped; a file that is locked or of an ignored version shows
    // up as an empty vector.
    std::vector<BookmarkNode> Read(LBookmarkListKept* kept = nullptr)
    {
        std::vector<BookmarkNode> out;
        ReadBookmarkSideFile(&out, audio_.c_str(), kept);
        return out;
    }

    std::string dir_, audio_, side_;
};

// Sets the stored fields except shown, and leaves milliseconds and order at their defaults, since
// the reader is expected to supply those.
BookmarkNode Mark(const char* name, int64_t position, uint32_t rate, uint32_t id, int64_t time)
{
    BookmarkNode b;
    b.name = name;
    b.fileName = "out.wav";
    b.position = position;
    b.rate = rate;
    b.id = id;
    b.creationTime = time;
    return b;
}

// Lowest byte first: LE(300, 4) gives 2C 01 00 00. A negative value wraps to unsigned, so LE(-5,
// 4) gives FB FF FF FF.
std::string LE(uint64_t v, int bytes)
{
    std::string s;
    for (int i = 0; i < bytes; ++i)
        s.push_back(char(uint8_t(v >> (8 * i))));
    return s;
}
// One length byte, then the text without a terminator. This holds for texts below 255 bytes,
// because FF as the length byte announces a 4-byte length instead.
std::string Short(const std::string& text)
{
    return char(uint8_t(text.size())) + text;
}

std::string RunTool(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    char buf[256];
    while (p && fgets(buf, sizeof buf, p))
        out += buf;
    if (p)
        pclose(p);
    return out;
}

TEST_F(BookmarkSideFile, WritesVersionSixAndReadsBothBookmarksBack)
{
    std::vector<BookmarkNode> marks = {Mark("Intro", 44100, 44100, 7, 1700000000),
                                       Mark("Chorus", 6000000000ll, 48000, 8, 5000000000ll)};
    marks[1].shown = 0;
    ASSERT_TRUE(WriteBookmarkSideFile(marks, audio_.c_str()));
    // Version 6, two flag bytes, then the count 2 as a little-endian 32-bit number. With the third
    // byte 1 positions take 8 bytes, with 0 they take 4.
    EXPECT_EQ(RunTool("xxd -l 7 -p '" + side_ + "'"), "06010102000000\n");

    // The records byte for byte: short strings, i64 position, rate, id, shown, low 32 bits of the time.
    std::string expected = std::string("\x06\x01\x01", 3) + LE(2, 4);
    expected += Short("Intro") + Short("out.wav") + LE(44100, 8) + LE(44100, 4) + LE(7, 4) + '\x01' +
                LE(1700000000, 4);
    expected += Short("Chorus") + Short("out.wav") + LE(6000000000ll, 8) + LE(48000, 4) + LE(8, 4) + '\x00' +
                LE(5000000000ll, 4);
    EXPECT_EQ(ReadSide(), expected);

    std::vector<BookmarkNode> back = Read();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].name, "Intro");
    EXPECT_EQ(back[0].fileName, "out.wav");
    EXPECT_EQ(back[0].position, 44100);
    EXPECT_EQ(back[0].rate, 44100u);
    EXPECT_EQ(back[0].id, 7u);
    EXPECT_EQ(back[0].shown, 1);
    EXPECT_EQ(back[0].milliseconds, 1000);
    EXPECT_EQ(back[1].position, 6000000000ll);
    // 6000000000 * 1000 / 48000 = 125000000.
    EXPECT_EQ(back[1].milliseconds, 125000000);
    EXPECT_EQ(back[1].shown, 0);
    // Only the low 32 bits are stored, read back sign-extended.
    EXPECT_EQ(back[1].creationTime, int64_t(int32_t(uint32_t(5000000000ll))));
    // The binary form records no chunk places, so order keeps this marker; bookmarks from the SDF
    // form get their real place.
    EXPECT_EQ(back[0].order, 0xFFFF);
}

TEST_F(BookmarkSideFile, LongTextsUseTheEscapeAndReadBackCutTo259Bytes)
{
    std::string longName(300, 'n');
    std::vector<BookmarkNode> marks = {Mark(longName.c_str(), 5, 10, 1, 0)};
    ASSERT_TRUE(WriteBookmarkSideFile(marks, audio_.c_str()));
    std::string bytes = ReadSide();
    // The first record starts at byte 7, after the 3 leading bytes and the 4-byte count. The file
    // holds the full length of 300; the cut happens on reading, where the remaining 41 bytes must
    // be stepped over to reach the next field.
    EXPECT_EQ(bytes.substr(7, 5), std::string("\xff", 1) + LE(300, 4));
    std::vector<BookmarkNode> back = Read();
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].name, std::string(259, 'n'));
    EXPECT_EQ(back[0].fileName, "out.wav"); // the rest of the long text was skipped
    EXPECT_EQ(back[0].position, 5);
}

TEST_F(BookmarkSideFile, NoBookmarksDeletesTheSideFile)
{
    WriteSide("old");
    EXPECT_TRUE(WriteBookmarkSideFile({}, audio_.c_str()));
    EXPECT_NE(access(side_.c_str(), F_OK), 0);
    EXPECT_TRUE(WriteBookmarkSideFile({}, audio_.c_str())); // a missing file is no error
}

TEST_F(BookmarkSideFile, ALockedSideFileKeepsItsContents)
{
    WriteSide("previous contents");
    // flock treats separately opened descriptors as rivals even inside one process, so no second
    // process is needed here.
    int holder = open(side_.c_str(), O_RDONLY);
    ASSERT_EQ(flock(holder, LOCK_SH), 0);
    EXPECT_FALSE(WriteBookmarkSideFile({Mark("A", 1, 1, 1, 1)}, audio_.c_str()));
    // The old text survives only if the writer gets its lock before it truncates the file.
    EXPECT_EQ(ReadSide(), "previous contents");
    close(holder);

    // A reader finds nothing while a writer holds it exclusively.
    ASSERT_TRUE(WriteBookmarkSideFile({Mark("A", 1, 1, 1, 1)}, audio_.c_str()));
    holder = open(side_.c_str(), O_RDONLY);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    EXPECT_TRUE(Read().empty());
    close(holder);
    EXPECT_EQ(Read().size(), 1u);
}

TEST_F(BookmarkSideFile, ReadsTheOlderVersions)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        size_t count;
        int64_t position;
        uint32_t rate;
        uint32_t id;
        int64_t milliseconds;
        int64_t time;
    };
    const std::string strings = Short("Verse") + Short("a.mp3");
    // Versions 2 to 5 have two leading bytes and no 32-bit count. Version 2 stores milliseconds
    // and neither position nor rate; versions 3 and 4 have 4-byte positions, version 5 has 8-byte
    // ones. The explicit lengths keep zero bytes that would otherwise end the literal. Rate 0 must
    // give 0 milliseconds rather than a division by zero, and version 3 gives 88200 * 1000 / 44100
    // = 2000.
    const Case cases[] = {
        {"v0 ignored", std::string("\x00\x01", 2) + strings, 0, 0, 0, 0, 0, 0},
        {"v1 ignored", std::string("\x01\x01", 2) + strings, 0, 0, 0, 0, 0, 0},
        {"v2 milliseconds", std::string("\x02\x01", 2) + strings + LE(1500, 4) + '\x01' + LE(-5, 4), 1, 0, 0, 0,
         1500, -5},
        {"v3 narrow", std::string("\x03\x01", 2) + strings + LE(88200, 4) + LE(44100, 4) + LE(9, 4) + '\x01' +
                          LE(77, 4),
         1, 88200, 44100, 9, 2000, 77},
        {"v4 rate 0", std::string("\x04\x01", 2) + strings + LE(88200, 4) + LE(0, 4) + LE(9, 4) + '\x01' + LE(77, 4),
         1, 88200, 0, 9, 0, 77},
        {"v5 wide", std::string("\x05\x01", 2) + strings + LE(10000000000ll, 8) + LE(8000, 4) + LE(3, 4) + '\x01' +
                        LE(1, 4),
         1, 10000000000ll, 8000, 3, 1250000000, 1},
        {"v6 narrow flag", std::string("\x06\x01\x00", 3) + LE(1, 4) + strings + LE(44100, 4) + LE(22050, 4) +
                               LE(2, 4) + '\x01' + LE(1, 4),
         1, 44100, 22050, 2, 2000, 1},
        {"v7 as v6", std::string("\x07\x00\x01", 3) + LE(1, 4) + strings + LE(441, 8) + LE(44100, 4) + LE(2, 4) +
                         '\x01' + LE(1, 4),
         1, 441, 44100, 2, 10, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSide(c.bytes);
        std::vector<BookmarkNode> back = Read();
        ASSERT_EQ(back.size(), c.count);
        // Ignored versions yield no bookmark, so back[0] does not exist for them.
        if (!c.count)
            continue;
        EXPECT_EQ(back[0].name, "Verse");
        EXPECT_EQ(back[0].fileName, "a.mp3");
        EXPECT_EQ(back[0].position, c.position);
        EXPECT_EQ(back[0].rate, c.rate);
        EXPECT_EQ(back[0].id, c.id);
        EXPECT_EQ(back[0].milliseconds, c.milliseconds);
        EXPECT_EQ(back[0].creationTime, c.time);
    }
}

// A damaged count never reads past the records present; a cut record keeps
// the fields that are there.
TEST_F(BookmarkSideFile, ACountBeyondTheDataIsCutToTheRecordsPresent)
{
    std::string record = Short("A") + Short("f") + LE(10, 8) + LE(100, 4) + LE(1, 4) + '\x01' + LE(1, 4);
    // The seven bytes of the second record cover both short strings, 4 bytes, and 3 of the 8
    // position bytes. Reading must stop there although the count claims over four billion records.
    WriteSide(std::string("\x06\x01\x01", 3) + LE(0xFFFFFFFFu, 4) + record + record.substr(0, 7));
    std::vector<BookmarkNode> back = Read();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].position, 10);
    EXPECT_EQ(back[1].name, "A");
    EXPECT_EQ(back[1].fileName, "f");
    EXPECT_EQ(back[1].rate, 0u); // missing fields read as 0
}

TEST_F(BookmarkSideFile, ReadsTheSdfFormKeepingUnknownChunks)
{
    {
        LFileHandle file(open(side_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644));
        LSDFWriter w;
        ASSERT_TRUE(w.Open(&file, kSDFTypeCache, kSDFFlagsDefault));
        w.BeginContainer(10);
        w.WriteUInt32(77, 5); // unknown child of the list, before the bookmarks
        w.BeginContainer(kBookmarkChunk);
        w.WriteText(kBookmarkNameChunk, "Bridge");
        w.WriteText(kBookmarkFileNameChunk, "song.flac");
        int64_t position = 96000;
        w.WriteEightBytes(kBookmarkPositionChunk, &position);
        w.WriteUInt32(kBookmarkRateChunk, 48000);
        w.WriteUInt32(kBookmarkIdChunk, 12);
        w.WriteUInt32(kBookmarkShownChunk, 0);
        w.WriteRaw(3100, "keep", 4); // unknown child of the bookmark
        int64_t time = 1234567890123ll;
        w.WriteEightBytes(kBookmarkTimeChunk, &time);
        w.EndContainer(kBookmarkChunk);
        w.BeginContainer(kBookmarkChunk);
        w.WriteText(kBookmarkNameChunk, "Short");
        // Taken as they stand, the two bytes would make 513; a short value must not be read as a
        // partial number.
        w.WriteRaw(kBookmarkRateChunk, "\x01\x02", 2); // shorter than 4 bytes: 0
        w.EndContainer(kBookmarkChunk);
        w.EndContainer(10);
        ASSERT_TRUE(w.Close());
    }
    LBookmarkListKept kept;
    std::vector<BookmarkNode> back = Read(&kept);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].name, "Bridge");
    EXPECT_EQ(back[0].fileName, "song.flac");
    EXPECT_EQ(back[0].position, 96000);
    EXPECT_EQ(back[0].rate, 48000u);
    EXPECT_EQ(back[0].id, 12u);
    EXPECT_EQ(back[0].shown, 0);
    // The SDF form keeps all 64 bits of the time, unlike the binary form.
    EXPECT_EQ(back[0].creationTime, 1234567890123ll);
    EXPECT_EQ(back[0].milliseconds, 2000);
    EXPECT_EQ(back[0].order, 1);
    ASSERT_EQ(back[0].kept.size(), 1u);
    EXPECT_EQ(back[0].kept[0].id, 3100);
    // Places count from 0 among all children, known or not: name, file name, position, rate, id
    // and shown take 0 to 5, so the unknown chunk is 6.
    EXPECT_EQ(back[0].kept[0].order, 6);
    EXPECT_EQ(std::string(back[0].kept[0].data.begin(), back[0].kept[0].data.end()), "keep");
    EXPECT_EQ(back[1].name, "Short");
    EXPECT_EQ(back[1].rate, 0u);
    EXPECT_EQ(back[1].order, 2);
    // The list container is the first chunk at the top level. Inside it chunk 77 has place 0,
    // which is why the two bookmarks carry 1 and 2.
    EXPECT_EQ(kept.containerOrder, 0);
    ASSERT_EQ(kept.chunks.size(), 1u);
    EXPECT_EQ(kept.chunks[0].id, 77);
    EXPECT_EQ(kept.chunks[0].order, 0);
}

} // namespace
