/*
 * Writes small chunk files into a temporary folder with LSDFWriter, reads them back with
 * LSDFReader and changes them on disk with SDFPutChunk and SDFPutSubChunk. The fixture's WriteFile
 * and ReadTree share one path, so a test can write a file, alter its bytes or put a chunk into it,
 * and then compare the tree that comes back. The offsets and sizes used rest on the layout: a
 * 12-byte file header, a 12-byte root header, the chunks, each behind its own 12-byte header, and
 * a 4-byte trailer.
 */
#include "core/files/buffered_file.h"
#include "core/files/file_handle.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_update.h"
#include "core/files/sdf_writer.h"

#include "core/files/temp_folder_helper.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

struct Node
{
    uint16_t id;
    uint16_t type;
    int32_t index;
    std::string data; // leaves only
    std::vector<Node> children;
};

class SDFFile : public testing::Test
{
protected:
    std::string Path() const { return dir_.File("t.audinfo"); }

    // Writes with the given body and closes; answers the writer's Close result.
    template <typename Body>
    bool WriteFile(Body body, uint32_t type = kSDFTypeAudioInfo, const LSDFKeptChunks* rootKept = nullptr)
    {
        LFileHandle file(open(Path().c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644));
        LSDFWriter w;
        if (!w.Open(&file, type, kSDFFlagsDefault, rootKept))
            return false;
        body(w);
        // The results of the writes in body are dropped there, so Usable has to be asked here.
        // Close alone is not enough: it answers true on a writer that is already unusable.
        return w.Usable() && w.Close();
    }

    // Reads the whole tree; false when the reader ends unusable or the trailer is wrong.
    bool ReadTree(std::vector<Node>* out, uint32_t type = kSDFTypeAudioInfo)
    {
        LFileHandle file(open(Path().c_str(), O_RDONLY));
        LBufferedFile buffered(file.Descriptor());
        LSDFReader r;
        if (!r.Open(&buffered, type))
            return false;
        LSDFChunkIterator it;
        // BeginRoot also answers false for a root without chunks, so its result is not taken as an
        // error. Usable, asked next, tells an empty file from a damaged one.
        if (r.BeginRoot(&it))
            ReadLevel(r, it, out);
        if (!r.Usable())
            return false;
        // The trailer lies behind the last chunk, so it is checked after the tree has been walked.
        // The nodes are appended to out, so a test that reads twice and compares must clear it in
        // between.
        return r.CheckTrailer();
    }

    // Goes depth first. All iterators share one reader, so a container's children are read before
    // Next moves the parent's iterator on. A failed ReadData drops its node and ends this level.
    void ReadLevel(LSDFReader& r, LSDFChunkIterator& it, std::vector<Node>* out)
    {
        // After a true BeginRoot or BeginChildren the iterator already stands on the first chunk;
        // calling Next before the first read would lose it.
        do {
            Node n{it.Current().id, it.Current().type, it.Index(), {}, {}};
            if (n.type == kSDFContainer) {
                LSDFChunkIterator child;
                // An empty container answers false here and is still added to out below, with no
                // children.
                if (r.BeginChildren(&child, it.Current()))
                    ReadLevel(r, child, &n.children);
            } else {
                std::vector<uint8_t> d;
                if (!r.ReadData(it.Current(), &d))
                    return;
                n.data.assign(d.begin(), d.end());
            }
            out->push_back(std::move(n));
        } while (it.Next());
    }

    // Covers one level only, as in "1,2,6"; children need a call of their own.
    static std::string Ids(const std::vector<Node>& nodes)
    {
        std::string s;
        for (const Node& n : nodes)
            s += (s.empty() ? "" : ",") + std::to_string(n.id);
        return s;
    }

    TempFolder dir_;
};

TEST_F(SDFFile, EmptyFileIs28Bytes)
{
    ASSERT_TRUE(WriteFile([](LSDFWriter&) {}));
    std::string bytes = dir_.Read("t.audinfo");
    // 12 bytes of file header, 12 of root header and 4 of trailer.
    ASSERT_EQ(bytes.size(), 28u);
    EXPECT_EQ(bytes.substr(0, 4), "lsdf");
    EXPECT_EQ(bytes.substr(24), "lsdf");
    EXPECT_EQ(bytes[10], 1); // flags
    // Bytes 12 to 23 are the root header. With no chunks all of it is zero, including the 8-byte
    // length that starts at 16.
    EXPECT_EQ(std::string(bytes.data() + 12, 12), std::string(12, '\0'));
    std::vector<Node> tree;
    EXPECT_TRUE(ReadTree(&tree));
    EXPECT_TRUE(tree.empty());
}

// BeginContainer is not told a length, so the right one can be filled in only once the children
// are written. Here container 2 must come to 44 bytes: 16 for chunk 3, 12 for the empty container
// 4 and 16 for chunk 5, the children's headers included.
TEST_F(SDFFile, NestedValuesRoundTripWithPatchedLengths)
{
    ASSERT_TRUE(WriteFile([](LSDFWriter& w) {
        w.WriteText(1, "abc");
        w.BeginContainer(2);
        w.WriteUInt32(3, 0x01020304);
        w.BeginContainer(4);
        w.EndContainer(4); // empty container
        w.WriteFloat(5, 1.5f);
        w.EndContainer(2);
        w.WriteUInt64(6, 0x1122334455667788ull);
    }));
    std::vector<Node> tree;
    ASSERT_TRUE(ReadTree(&tree));
    ASSERT_EQ(Ids(tree), "1,2,6");
    EXPECT_EQ(tree[0].data, std::string("abc\0", 4)); // the zero is part of the text
    EXPECT_EQ(tree[0].type, kSDFText);
    ASSERT_EQ(Ids(tree[1].children), "3,4,5");
    // Numbers are stored lowest byte first, so 0x01020304 lies in the file as 04 03 02 01.
    EXPECT_EQ(tree[1].children[0].data, "\x04\x03\x02\x01");
    EXPECT_TRUE(tree[1].children[1].children.empty());
    EXPECT_EQ(tree[2].data, "\x88\x77\x66\x55\x44\x33\x22\x11");
}

TEST_F(SDFFile, KeptChunksGoBackInTheirPlaces)
{
    // Original: root [u7 x0][known 1][u8 x2][known 3][u9 container][known 4]
    ASSERT_TRUE(WriteFile([](LSDFWriter& w) {
        w.WriteRaw(7, "x0", 2);
        w.WriteByte(1, 11);
        w.WriteRaw(8, "x2", 2);
        w.WriteByte(3, 33);
        w.BeginContainer(9);
        w.WriteText(90, "inner");
        w.EndContainer(9);
        w.WriteByte(4, 44);
    }));
    // A reader that knows 1, 3 and 4 keeps the rest.
    LSDFKeptChunks kept;
    std::vector<std::pair<uint16_t, int32_t>> known;
    {
        LFileHandle file(open(Path().c_str(), O_RDONLY));
        LBufferedFile buffered(file.Descriptor());
        LSDFReader r;
        ASSERT_TRUE(r.Open(&buffered, kSDFTypeAudioInfo));
        LSDFChunkIterator it;
        ASSERT_TRUE(r.BeginRoot(&it));
        do {
            uint16_t id = it.Current().id;
            if (id == 1 || id == 3 || id == 4) {
                // The order number is remembered with the id, because the rewrite hands it to
                // WriteByte and the writer places the kept chunks around it.
                known.emplace_back(id, it.Index());
                ASSERT_TRUE(r.Skip(it.Current()));
            } else {
                ASSERT_TRUE(r.Keep(it, &kept));
            }
        } while (it.Next());
        ASSERT_TRUE(r.CheckTrailer());
    }
    // Chunks 7, 8 and 9: the container counts once and carries its inner text with it.
    ASSERT_EQ(kept.size(), 3u);
    std::string before = dir_.Read("t.audinfo");
    // Written back with the known chunks in their original order numbers.
    ASSERT_TRUE(WriteFile(
        [&](LSDFWriter& w) {
            for (auto& k : known)
                w.WriteByte(k.first, uint8_t(k.first * 11), k.second);
        },
        kSDFTypeAudioInfo, &kept));
    EXPECT_EQ(dir_.Read("t.audinfo"), before);
}

TEST_F(SDFFile, LeadingKeptChunksAndEmptyOnes)
{
    LSDFKeptChunks kept;
    kept.push_back({7, kSDFRaw, {'a'}, 0});
    kept.push_back({8, kSDFRaw, {'b'}, 1});
    kept.push_back({9, kSDFRaw, {}, 2}); // length 0: not written back
    kept.push_back({10, kSDFRaw, {'c'}, 5});
    // The known chunk takes number 3, so the kept chunks 0 and 1 go out before it. Number 5 has no
    // later known chunk to wait for and must still be written by the time the file is closed.
    ASSERT_TRUE(WriteFile([](LSDFWriter& w) { w.WriteByte(1, 1, 3); }, kSDFTypeAudioInfo, &kept));
    std::vector<Node> tree;
    ASSERT_TRUE(ReadTree(&tree));
    EXPECT_EQ(Ids(tree), "7,8,1,10");
}

TEST_F(SDFFile, WrongTypeOrMagicFailsOpen)
{
    ASSERT_TRUE(WriteFile([](LSDFWriter& w) { w.WriteByte(1, 1); }, kSDFTypeNeuralModel));
    std::vector<Node> tree;
    // The file itself is sound; only the type asked for differs, as the next read of the same
    // bytes shows.
    EXPECT_FALSE(ReadTree(&tree, kSDFTypeAudioInfo));
    EXPECT_TRUE(ReadTree(&tree, kSDFTypeNeuralModel));
    ASSERT_TRUE(WriteFile([](LSDFWriter&) {}, kSDFTypeCache));
    EXPECT_TRUE(ReadTree(&tree, kSDFTypeCache));
    std::string bytes = dir_.Read("t.audinfo");
    bytes[0] = 'x';
    dir_.Write("t.audinfo", bytes);
    EXPECT_FALSE(ReadTree(&tree, kSDFTypeCache));
}

TEST_F(SDFFile, TruncatedAndLengthCorruptedFilesAreErrors)
{
    ASSERT_TRUE(WriteFile([](LSDFWriter& w) {
        w.BeginContainer(2);
        w.WriteRaw(3, std::string(100, 'z').data(), 100);
        w.EndContainer(2);
        w.WriteText(4, "tail");
    }));
    const std::string good = dir_.Read("t.audinfo");
    std::vector<Node> tree;
    ASSERT_TRUE(ReadTree(&tree));

    struct Damage
    {
        const char* what;
        std::string bytes;
    };
    // Overwrites the 8 length bytes at the given offset, lowest byte first: 200 becomes C8 and
    // seven zeros.
    auto withLength = [&](size_t at, uint64_t len) {
        std::string b = good;
        for (int i = 0; i < 8; ++i)
            b[at + i] = char(len >> (8 * i));
        return b;
    };
    // Offsets: root header 12, container 2 at 24 (length at 28), chunk 3 at 36 (length at 40).
    std::vector<Damage> cases = {
        {"cut inside the data", good.substr(0, 80)},
        {"cut inside a header", good.substr(0, 30)},
        {"trailer missing", good.substr(0, good.size() - 4)},
        {"huge root length", withLength(16, 1ull << 62)},
        {"child past its parent", withLength(40, 200)},
        {"huge child length", withLength(40, ~0ull)},
        {"container past the file", withLength(28, 10000)},
    };
    // Chunk 3's data fills bytes 48 to 147, so the cut at 80 falls inside it, and the cut at 30
    // inside container 2's header at 24 to 35. A length of 200 would end at 248, past the
    // container's end at 148. The length ~0 added to 48 wraps round to 47, so a check that adds
    // before comparing would let it pass.
    for (const Damage& d : cases) {
        dir_.Write("t.audinfo", d.bytes);
        tree.clear();
        EXPECT_FALSE(ReadTree(&tree)) << d.what;
    }
}

TEST_F(SDFFile, FixedRecordReadsItsPartAndMovesToTheNextChunk)
{
    std::string big(2000, '\0');
    // The pattern repeats after 251 bytes, which divides no power of two, so a read shifted by a
    // buffer's size would not match.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char(i % 251);
    ASSERT_TRUE(WriteFile([&](LSDFWriter& w) {
        w.WriteRaw(1, big.data(), big.size());
        w.WriteByte(2, 9);
    }));
    LFileHandle file(open(Path().c_str(), O_RDONLY));
    LBufferedFile buffered(file.Descriptor());
    LSDFReader r;
    ASSERT_TRUE(r.Open(&buffered, kSDFTypeAudioInfo));
    LSDFChunkIterator it;
    ASSERT_TRUE(r.BeginRoot(&it));
    std::vector<char> record(LSDFReader::kFixedRecordSize);
    ASSERT_TRUE(r.ReadFixedRecord(it.Current(), record.data()));
    EXPECT_EQ(std::string(record.begin(), record.end()), big.substr(0, 1560));
    // The record took 1560 of the 2000 bytes. Next has to pass over the other 440, or the byte
    // read below would come from the middle of chunk 1.
    ASSERT_TRUE(it.Next());
    uint8_t v = 0;
    ASSERT_TRUE(r.ReadUInt8(it.Current(), &v));
    EXPECT_EQ(v, 9);
    EXPECT_FALSE(it.Next());
}

TEST_F(SDFFile, FailedWriteMakesWriterUnusableAndCloseTwiceIsHarmless)
{
    LFileHandle file(open(Path().c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644));
    LSDFWriter w;
    ASSERT_TRUE(w.Open(&file, kSDFTypeAudioInfo, kSDFFlagsDefault));
    EXPECT_TRUE(w.Close());
    EXPECT_TRUE(w.Close());
    // Still 28 bytes: the second Close added no second trailer.
    EXPECT_EQ(dir_.Read("t.audinfo").size(), 28u);

    LFileHandle readOnly(open(Path().c_str(), O_RDONLY));
    LSDFWriter bad;
    // The descriptor is open for reading only, so Open fails and leaves the writer unusable, and
    // later writes are refused as well.
    EXPECT_FALSE(bad.Open(&readOnly, kSDFTypeAudioInfo, kSDFFlagsDefault));
    EXPECT_FALSE(bad.Usable());
    EXPECT_FALSE(bad.WriteByte(1, 1));
    EXPECT_TRUE(bad.Close()); // the usable flag is the report
}

// Starts each test from the same 92-byte file: 24 bytes of headers, 20 for chunk 5, 12 + 32 for
// container 6 with its two numbers, and the trailer. A fatal failure in SetUp keeps the test body
// from running.
class SDFPut : public SDFFile
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WriteFile([](LSDFWriter& w) {
            w.WriteRaw(5, "8 bytes!", 8);
            w.BeginContainer(6);
            w.WriteUInt32(1, 7);
            w.WriteUInt32(2, 8);
            w.EndContainer(6);
        }));
    }
    std::string DataOf(const std::vector<Node>& tree, uint16_t id)
    {
        for (const Node& n : tree)
            if (n.id == id)
                return n.data;
        return "<none>";
    }
};

TEST_F(SDFPut, SameLengthRewritesInPlace)
{
    size_t size = dir_.Read("t.audinfo").size();
    ASSERT_TRUE(SDFPutChunk(Path().c_str(), 5, kSDFRaw, "NEWBYTES", 8));
    EXPECT_EQ(dir_.Read("t.audinfo").size(), size);
    std::vector<Node> tree;
    ASSERT_TRUE(ReadTree(&tree));
    EXPECT_EQ(Ids(tree), "5,6");
    EXPECT_EQ(DataOf(tree, 5), "NEWBYTES");
}

TEST_F(SDFPut, OtherLengthDeletesAndAppendsThenReusesTheHole)
{
    size_t size = dir_.Read("t.audinfo").size();
    ASSERT_TRUE(SDFPutChunk(Path().c_str(), 5, kSDFRaw, "twelve bytes", 12));
    // The new chunk adds a 12-byte header and 12 bytes of data; the old chunk's 20 bytes stay in
    // the file.
    EXPECT_EQ(dir_.Read("t.audinfo").size(), size + 24);
    std::vector<Node> tree;
    ASSERT_TRUE(ReadTree(&tree));
    // A deleted chunk keeps its place and length and takes the id 65535, which marks it as a hole
    // that can be filled again.
    EXPECT_EQ(Ids(tree), "65535,6,5");
    EXPECT_EQ(DataOf(tree, 5), "twelve bytes");
    // A new 8-byte chunk goes into the deleted one; the file does not grow.
    ASSERT_TRUE(SDFPutChunk(Path().c_str(), 9, kSDFRaw, "reused!!", 8));
    EXPECT_EQ(dir_.Read("t.audinfo").size(), size + 24);
    tree.clear();
    ASSERT_TRUE(ReadTree(&tree));
    EXPECT_EQ(Ids(tree), "9,6,5");
}

TEST_F(SDFPut, ReusedHoleNeverLeavesAnOlderTwinBehind)
{
    ASSERT_TRUE(SDFPutChunk(Path().c_str(), 5, kSDFRaw, "twelve bytes", 12)); // 5 deleted, appended
    ASSERT_TRUE(SDFPutChunk(Path().c_str(), 5, kSDFRaw, "eight!!!", 8));      // into the hole
    std::vector<Node> tree;
    ASSERT_TRUE(ReadTree(&tree));
    // The hole at the front has taken the 8-byte data, and the 12-byte chunk 5 at the end has been
    // deleted in turn. Were it left, the file would hold two chunks with id 5.
    EXPECT_EQ(Ids(tree), "5,6,65535");
    EXPECT_EQ(DataOf(tree, 5), "eight!!!");
}

TEST_F(SDFPut, SubChunkOverwritesOnlyAnExactFit)
{
    const uint16_t ids[2] = {6, 2};
    // The ids are a path from the root: container 6, then its child 2. The four bytes match the
    // length of the number there, so it is overwritten in place.
    ASSERT_TRUE(SDFPutSubChunk(Path().c_str(), "\x09\0\0\0", 4, ids));
    const uint16_t missing[2] = {6, 3};
    EXPECT_FALSE(SDFPutSubChunk(Path().c_str(), "\x09\0\0\0", 4, missing));
    const uint16_t notContainer[2] = {5, 1};
    EXPECT_FALSE(SDFPutSubChunk(Path().c_str(), "x", 1, notContainer));
    EXPECT_FALSE(SDFPutSubChunk(Path().c_str(), "abcdef", 6, ids)); // deletes the old child
    std::vector<Node> tree;
    ASSERT_TRUE(ReadTree(&tree));
    ASSERT_EQ(tree.size(), 2u);
    // Six bytes do not fit into child 2's four. The call answers false, yet the child is already
    // marked deleted, so a false result does not mean an unchanged file.
    EXPECT_EQ(Ids(tree[1].children), "1,65535");
}

TEST_F(SDFPut, DamagedOrMissingFilesAreLeftAlone)
{
    EXPECT_FALSE(SDFPutChunk(dir_.File("missing.audinfo").c_str(), 1, kSDFRaw, "x", 1));
    // A put works on an existing file only and must not create one.
    EXPECT_NE(access(dir_.File("missing.audinfo").c_str(), F_OK), 0);
    std::string good = dir_.Read("t.audinfo");
    std::string bad = good;
    // The root length starts at 16 with its lowest byte, so 16 + 7 is the highest one.
    bad[16 + 7] = 0x7F; // root length far past the file
    dir_.Write("t.audinfo", bad);
    EXPECT_FALSE(SDFPutChunk(Path().c_str(), 1, kSDFRaw, "x", 1));
    EXPECT_EQ(dir_.Read("t.audinfo"), bad);
    // A file header alone, with neither root nor trailer; it must be refused and not completed.
    dir_.Write("t.audinfo", std::string("lsdf\x01\0\0\0\0\0\x01\0", 12));
    EXPECT_FALSE(SDFPutChunk(Path().c_str(), 1, kSDFRaw, "x", 1));
    EXPECT_EQ(dir_.Read("t.audinfo").size(), 12u);
}

} // namespace

namespace {

TEST_F(SDFFile, ChunkTooLargeForMemoryIsRefusedButCanBeSkipped)
{
    // A sparse file whose one chunk is larger than any machine's memory.
    const uint64_t huge = uint64_t(1) << 42;
    ASSERT_TRUE(WriteFile([](LSDFWriter& w) { w.WriteRaw(1, "x", 1); }));
    std::string bytes = dir_.Read("t.audinfo");
    for (int i = 0; i < 8; ++i) {
        bytes[16 + i] = char((huge + 12) >> (8 * i)); // root length
        bytes[28 + i] = char(huge >> (8 * i));        // chunk length
    }
    // Only the 36 bytes of headers are kept. ftruncate then adds the data as a hole that takes up
    // no disk space, and pwrite puts the trailer back at the new end.
    dir_.Write("t.audinfo", bytes.substr(0, 36));
    int fd = open(Path().c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    if (ftruncate(fd, off_t(24 + 12 + huge + 4)) != 0) {
        close(fd);
        GTEST_SKIP() << "the temporary folder's file system holds no sparse file this large";
    }
    ASSERT_EQ(pwrite(fd, "lsdf", 4, off_t(24 + 12 + huge)), 4);
    close(fd);

    LFileHandle file(open(Path().c_str(), O_RDONLY));
    LBufferedFile buffered(file.Descriptor());
    LSDFReader r;
    ASSERT_TRUE(r.Open(&buffered, kSDFTypeAudioInfo));
    LSDFChunkIterator it;
    ASSERT_TRUE(r.BeginRoot(&it));
    EXPECT_EQ(it.Current().length, huge);
    std::vector<uint8_t> data;
    // The refusal leaves the reader usable and still at this chunk, so Skip can pass it and reach
    // the trailer.
    EXPECT_FALSE(r.ReadData(it.Current(), &data));
    EXPECT_TRUE(data.empty());
    EXPECT_TRUE(r.Usable());
    ASSERT_TRUE(r.Skip(it.Current()));
    EXPECT_FALSE(it.Next());
    EXPECT_TRUE(r.CheckTrailer());
}

} // namespace
