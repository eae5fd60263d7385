// The chunk forms of the equaliser band and of the placeholder for unknown
// chain entries, written and read through real SDF chain files.

#include "audio/stream/peaking_band.h"
#include "audio/stream/test_sources.h"
#include "audio/stream/unknown_process.h"
#include "core/files/buffered_file.h"
#include "core/files/file_handle.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

namespace {

constexpr uint16_t kEntryChunk = 20; // the chain entry's container in these files
constexpr uint16_t kEntryTypeChunk = 21;

// Gives each test its own new folder under /tmp, in which a short name such as "a" becomes
// folder/a.ecf. Tests write a chain file with Write, read it back with Read, and may compare whole
// files through Bytes. TearDown removes only "a" and "b"; a test that used a third name would
// leave that file behind, and rmdir would then fail because the folder isn't empty.
class ChainFile : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/klangor-chain-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override
    {
        // Tests that never wrote "b" also come through here; unlink then just fails, and its
        // result is ignored.
        unlink(Path("a").c_str());
        unlink(Path("b").c_str());
        rmdir(folder_.c_str());
    }
    std::string Path(const std::string& name) const { return folder_ + "/" + name + ".ecf"; }

    // The body writes its chunks directly under the root. An ASSERT that fails here returns from
    // this helper only, so the calling test carries on to its next statement.
    void Write(const std::string& name, const std::function<void(LSDFWriter&)>& body)
    {
        // O_TRUNC lets a test write the same name again and again, as the loop over gain cases
        // does, without bytes left over from a longer earlier file.
        LFileHandle file(open(Path(name).c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644));
        LSDFWriter w;
        ASSERT_TRUE(w.Open(&file, kSDFTypeEffectChain, kSDFFlagsDefault));
        body(w);
        ASSERT_TRUE(w.Usable());
        ASSERT_TRUE(w.Close());
    }

    // Calls body with an iterator on the first child of the root.
    void Read(const std::string& name, const std::function<void(LSDFReader&, LSDFChunkIterator&)>& body)
    {
        // The locals are destroyed in reverse order, so the reader goes before the buffer and the
        // buffer before the handle whose descriptor it was given. The reader and iterator end with
        // this call, so a body must not keep references to them.
        LFileHandle file(open(Path(name).c_str(), O_RDONLY));
        LBufferedFile buffered(file.Descriptor());
        LSDFReader r;
        ASSERT_TRUE(r.Open(&buffered, kSDFTypeEffectChain));
        LSDFChunkIterator it;
        ASSERT_TRUE(r.BeginRoot(&it));
        body(r, it);
    }

    std::string Bytes(const std::string& name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::string folder_;
};

using PeakingBandChunks = ChainFile;

TEST_F(PeakingBandChunks, NineHundredHertzMinusSixRoundTrips)
{
    LPeakingBand band(900, -6, 10.4f);
    Write("a", [&](LSDFWriter& w) { band.Write(w); });
    Read("a", [](LSDFReader& r, LSDFChunkIterator& it) {
        // The three chunks as stored: ids, types and the gain widened with its sign.
        const uint16_t ids[] = {8194, 8195, 8196};
        const uint16_t types[] = {kSDFUInt32, kSDFUInt32, kSDFFloat};
        LSDFChunkIterator walk = it;
        uint32_t gain = 0;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(walk.Current().id, ids[i]);
            EXPECT_EQ(walk.Current().type, types[i]);
            EXPECT_EQ(walk.Current().length, 4u);
            if (i == 1) {
                ASSERT_TRUE(r.ReadUInt32(walk.Current(), &gain));
            }
            // The third chunk is the last one. Stepping past it would make Next return false and
            // fail the assertion.
            if (i < 2) {
                ASSERT_TRUE(walk.Next());
            }
        }
        // The signed gain is stored in an unsigned chunk: -6 is written as 0xFFFFFFFA and casts
        // back to -6. Widening the byte without its sign would give 250 here.
        EXPECT_EQ(int32_t(gain), -6);
    });
    Read("a", [](LSDFReader& r, LSDFChunkIterator& it) {
        LPeakingBand back;
        back.Read(r, it);
        EXPECT_EQ(back.centre, 900u);
        EXPECT_EQ(back.gain, -6);
        EXPECT_EQ(back.q, 10.4f);
    });
}

// A full gain chunk is read as a signed 32-bit value. From -126 to 126 it is kept, anything above
// becomes 127 and anything below becomes -127. A gain chunk of fewer than four bytes gives 0.
TEST_F(PeakingBandChunks, GainsOutOfRangeAndShortChunks)
{
    struct Case
    {
        // The bytes are little-endian, so 2C 01 00 00 is 0x12C = 300. The strings below pass their
        // length explicitly, since a constructor from a literal alone would stop at the first zero
        // byte.
        std::string gain_bytes; // body of the gain chunk
        int8_t expect;
    } cases[] = {
        {std::string("\x2C\x01\x00\x00", 4), 127},  // 300
        {std::string("\xD4\xFE\xFF\xFF", 4), -127}, // -300
        {std::string("\x7F\x00\x00\x00", 4), 127},  // 127 counts as above 126
        {std::string("\x7E\x00\x00\x00", 4), 126},
        {std::string("\x82\xFF\xFF\xFF", 4), -126},
        {std::string("\x81\xFF\xFF\xFF", 4), -127},
        {std::string("\x05\x00", 2), 0}, // cut short
        {std::string(), 0},
    };
    for (const Case& c : cases) {
        Write("a", [&](LSDFWriter& w) {
            w.WriteUInt32(8194, 2500);
            // WriteRaw stores exactly the bytes given, which makes it possible to write a gain
            // chunk that is two bytes long or empty.
            w.WriteRaw(8195, c.gain_bytes.data(), c.gain_bytes.size());
            w.WriteFloat(8196, 0.5f);
        });
        Read("a", [&](LSDFReader& r, LSDFChunkIterator& it) {
            // The starting values differ from every expected one, so a member that Read failed to
            // set would show. The 33 must become 0 when the gain chunk is short.
            LPeakingBand band(1, 33, 9.0f);
            band.Read(r, it);
            EXPECT_EQ(band.centre, 2500u);
            EXPECT_EQ(band.gain, c.expect) << c.gain_bytes.size();
            EXPECT_EQ(band.q, 0.5f);
        });
    }
}

// Read goes by the order of the chunks: ids 1, 2 and 3 serve as centre, gain and q just as 8194 to
// 8196 do.
TEST_F(PeakingBandChunks, IdsAreNotCheckedAndAShortCentreKeepsItsValue)
{
    Write("a", [](LSDFWriter& w) {
        w.WriteRaw(1, "\x01", 1); // too short for a centre
        // The conversion wraps -12 to 0xFFFFFFF4, the same form in which a negative gain is
        // stored.
        w.WriteUInt32(2, uint32_t(-12));
        w.WriteFloat(3, 2.0f);
    });
    Read("a", [](LSDFReader& r, LSDFChunkIterator& it) {
        LPeakingBand band(440, 0, 1.0f);
        band.Read(r, it);
        EXPECT_EQ(band.centre, 440u);
        EXPECT_EQ(band.gain, -12);
        EXPECT_EQ(band.q, 2.0f);
    });
    // The band's chunks end the container early: what is missing stays.
    Write("b", [](LSDFWriter& w) { w.WriteUInt32(8194, 100); });
    Read("b", [](LSDFReader& r, LSDFChunkIterator& it) {
        // A missing gain chunk differs from a short one: here the gain keeps its 3, while a chunk
        // that is present but cut short sets it to 0.
        LPeakingBand band(440, 3, 1.0f);
        band.Read(r, it);
        EXPECT_EQ(band.centre, 100u);
        EXPECT_EQ(band.gain, 3);
        EXPECT_EQ(band.q, 1.0f);
    });
}

using UnknownProcessChunks = ChainFile;

// A chain entry of a type this version does not know: a type chunk and a
// container of three settings chunks.
void WriteForeignEntry(LSDFWriter& w)
{
    // The type chunk stands beside the container and before it. ReadEntry depends on that order.
    w.WriteUInt32(kEntryTypeChunk, 999);
    w.BeginContainer(kEntryChunk);
    w.WriteUInt32(8192, 77);
    w.WriteText(8193, "a setting of a newer version");
    // The zero in the middle would cut the blob short if it were ever handled as text.
    const uint8_t blob[] = {1, 2, 3, 0, 255, 9};
    w.WriteRaw(12300, blob, sizeof blob);
    w.EndContainer(kEntryChunk);
}

// Expects the iterator on the type chunk and leaves it on the container that follows, whose
// children ReadSettings takes in. The checks are EXPECT because ASSERT can't be used in a function
// that returns a value.
std::unique_ptr<UnknownProcess> ReadEntry(LSDFReader& r, LSDFChunkIterator& it)
{
    uint32_t type = 0;
    EXPECT_TRUE(r.ReadUInt32(it.Current(), &type));
    EXPECT_TRUE(it.Next());
    auto process = std::make_unique<UnknownProcess>(type);
    process->ReadSettings(r, it.Current());
    return process;
}

// Writes the same layout as WriteForeignEntry, which the byte comparisons need. WriteSettings adds
// only the children, so opening and closing the container is up to the caller. Taking the base
// class lets a clone be written the same way.
void WriteEntry(LSDFWriter& w, const LSoundProcess& p)
{
    w.WriteUInt32(kEntryTypeChunk, uint32_t(p.GetTypeId()));
    w.BeginContainer(kEntryChunk);
    p.WriteSettings(w);
    w.EndContainer(kEntryChunk);
}

TEST_F(UnknownProcessChunks, ForeignEntryReadsAndWritesBackByteForByte)
{
    Write("a", WriteForeignEntry);
    std::unique_ptr<UnknownProcess> p;
    Read("a", [&](LSDFReader& r, LSDFChunkIterator& it) { p = ReadEntry(r, it); });
    ASSERT_TRUE(p);
    EXPECT_EQ(p->GetTypeId(), 999);
    ASSERT_EQ(p->Chunks().size(), 3u);
    EXPECT_EQ(p->Chunks()[0].id, 8192);
    EXPECT_EQ(p->Chunks()[1].type, kSDFText);
    EXPECT_EQ(p->Chunks()[2].data.size(), 6u);
    Write("b", [&](LSDFWriter& w) { WriteEntry(w, *p); });
    // Comparing whole files also covers chunk order, ids, types and lengths, not only the three
    // fields checked above.
    EXPECT_EQ(Bytes("b"), Bytes("a"));
}

TEST_F(UnknownProcessChunks, CloneKeepsItsChunksAfterTheOriginalIsGone)
{
    Write("a", WriteForeignEntry);
    std::unique_ptr<LSoundProcess> clone;
    Read("a", [&](LSDFReader& r, LSDFChunkIterator& it) {
        // The original dies when this lambda returns, before the clone is written. A clone that
        // merely pointed at the original's chunk data would be left dangling.
        std::unique_ptr<UnknownProcess> p = ReadEntry(r, it);
        // Clone returns a raw pointer, and the caller takes ownership of it.
        clone.reset(p->Clone());
    });
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->GetTypeId(), 999);
    Write("b", [&](LSDFWriter& w) { WriteEntry(w, *clone); });
    EXPECT_EQ(Bytes("b"), Bytes("a"));
}

TEST_F(UnknownProcessChunks, EmptyChunksAreDropped)
{
    Write("a", [](LSDFWriter& w) {
        w.WriteUInt32(kEntryTypeChunk, 998);
        w.BeginContainer(kEntryChunk);
        w.WriteRaw(5, nullptr, 0);
        w.WriteUInt32(6, 1);
        w.EndContainer(kEntryChunk);
    });
    std::unique_ptr<UnknownProcess> p;
    Read("a", [&](LSDFReader& r, LSDFChunkIterator& it) { p = ReadEntry(r, it); });
    // The empty chunk is still there after reading; it is dropped on writing, so "b" holds only
    // the chunk with id 6.
    ASSERT_EQ(p->Chunks().size(), 2u);
    Write("b", [&](LSDFWriter& w) { WriteEntry(w, *p); });
    Read("b", [](LSDFReader& r, LSDFChunkIterator& it) {
        // Steps from the type chunk to the container.
        ASSERT_TRUE(it.Next());
        LSDFChunkIterator child;
        ASSERT_TRUE(r.BeginChildren(&child, it.Current()));
        EXPECT_EQ(child.Current().id, 6);
        EXPECT_FALSE(child.Next());
    });
}

TEST(UnknownProcessObject, PassesAudioThroughWithoutParametersOrPresets)
{
    UnknownProcess p(999);
    std::vector<float> x = {0.1f, -0.2f, 0.3f};
    LSoundSource in(new TestBufferSource(44100, 1, x));
    LSoundSource out;
    p.CreateStream(out, in);
    // No wrapper is put around the input: the output is the very same stream object.
    EXPECT_EQ(out.Get(), in.Get());
    EXPECT_EQ(ReadAll(*out, 3, 3), x);
    char name[64];
    p.GetName(name, sizeof name);
    EXPECT_STREQ(name, "Unknown");
    EXPECT_EQ(p.GetParamCount(), 0);
    EXPECT_EQ(p.GetPresetCount(), 0);
    EXPECT_EQ(p.FindMatchingPreset(), -1);
    // The buffer starts as "x" so that an empty result proves the call wrote to it, even though
    // there is no preset 0.
    char preset[kPresetNameSize] = "x";
    p.GetPresetName(0, preset);
    EXPECT_STREQ(preset, "");
    EXPECT_TRUE(p.IsUsable());
}

} // namespace
