// The effect object base: what an object that replaces nothing answers, its
// two chunks, the base reader, parameter descriptions and chunk values.

#include "audio/stream/one_pole_filter.h"
#include "audio/stream/sound_process.h"
#include "audio/stream/test_sources.h"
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
#include <string>

namespace {

// Overrides just CreateStream, handing the input through, so every other answer in these tests
// comes from the base class.
class Plain : public LSoundProcess
{
public:
    void CreateStream(LSoundSource& out, const LSoundSource& input) override { out = input; }
};

// Lowest byte first: LE(0x01020304, 4) yields 04 03 02 01. At most 8 bytes make sense, since the
// shift must stay below 64.
std::string LE(uint64_t v, int bytes)
{
    std::string s;
    for (int i = 0; i < bytes; ++i)
        s.push_back(char(uint8_t(v >> (8 * i))));
    return s;
}

// A 12-byte header (id, type, 64-bit data length) followed by the data. The data may itself be a
// run of chunks, which is how the tests nest them.
std::string Chunk(uint16_t id, uint16_t type, const std::string& data)
{
    return LE(id, 2) + LE(type, 2) + LE(data.size(), 8) + data;
}

// The write test compares a whole file with this string, so the framing around the root chunk must
// match the writer's output byte for byte.
std::string ChainFileBytes(const std::string& root)
{
    return "lsdf" + LE(1, 2) + LE(11, 4) + LE(1, 2) + Chunk(0, 0, root) + "lsdf";
}

// Gives each test its own directory and one file in it, which WriteWith and ReadWith use for a
// real round through the disk.
class BaseChunks : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/klangor-process-XXXXXX";
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and holds the real directory name afterwards.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        path_ = std::string(pattern) + "/fx.ecf";
    }
    void TearDown() override
    {
        // The file goes first because rmdir removes only an empty directory. A test that made no
        // file merely gets an ignored error here.
        unlink(path_.c_str());
        rmdir(path_.substr(0, path_.rfind('/')).c_str());
    }
    std::string WriteWith(const std::function<void(LSDFWriter&)>& body)
    {
        {
            // Declared before the writer, so it outlives it; the inner scope closes the descriptor
            // before the file is read back.
            LFileHandle file(open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644));
            LSDFWriter w;
            EXPECT_TRUE(w.Open(&file, kSDFTypeEffectChain, kSDFFlagsDefault));
            body(w);
            EXPECT_TRUE(w.Close());
        }
        std::ifstream in(path_, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void ReadWith(const std::string& bytes, const std::function<void(LSDFReader&, LSDFChunkIterator&)>& body)
    {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is opened for reading.
        std::ofstream(path_, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        LFileHandle file(open(path_.c_str(), O_RDONLY));
        LBufferedFile buffered(file.Descriptor());
        LSDFReader r;
        // A failed ASSERT returns from this helper only: body is not run, but the calling test
        // continues.
        ASSERT_TRUE(r.Open(&buffered, kSDFTypeEffectChain));
        LSDFChunkIterator it;
        ASSERT_TRUE(r.BeginRoot(&it));
        // The iterator already stands on the root's first child, so a body reads Current() before
        // its first Next().
        body(r, it);
    }
    std::string path_;
};

TEST(SoundProcessBase, AnObjectThatReplacesNothing)
{
    Plain p;
    char name[260] = {};
    p.GetName(name, sizeof name);
    EXPECT_STREQ(name, "Unnamed Effect");
    EXPECT_EQ(p.GetTypeId(), 0);
    EXPECT_EQ(p.Clone(), nullptr);
    EXPECT_TRUE(p.IsUsable());
    EXPECT_EQ(p.GetParamCount(), 0);
    EXPECT_EQ(p.GetPresetCount(), 0);
    EXPECT_EQ(uint32_t(p.FindMatchingPreset()), 0xFFFFFFFFu);
    EXPECT_EQ(p.GetEditorKind(), 1);
    EXPECT_FALSE(p.HasPluginEditor());
    // Arbitrary values that must survive, as the base leaves both outputs alone.
    uint32_t w = 17, h = 23;
    p.GetEditorSize(&w, &h);
    EXPECT_EQ(w, 17u);
    EXPECT_EQ(h, 23u);
    int view = 0;
    p.OpenPluginEditor(&view);
    p.ClosePluginEditor();
    const uint8_t image[4] = {1, 2, 3, 4};
    p.ApplyProgramData(image, sizeof image);
    p.ApplyPreset(0);
    // Unlike the editor size, the preset name is written: the "x" has to become an empty string.
    char preset[kPresetNameSize] = "x";
    p.GetPresetName(0, preset);
    EXPECT_STREQ(preset, "");
    LSoundProcessParamInfo info;
    // Filled beforehand to show that GetParamInfo leaves the description as it was.
    info.Set(LSoundProcessParamInfo::kInteger, 3, 4, "keep", "me");
    p.GetParamInfo(0, info);
    EXPECT_STREQ(info.name, "keep");
    EXPECT_EQ(p.next, nullptr);
    EXPECT_EQ(p.bypass, 0);
    EXPECT_EQ(p.value, 0u);
}

TEST_F(BaseChunks, TheBaseWritesExactlyTwoChunks)
{
    Plain p;
    p.bypass = 1;
    // Four different bytes, so a wrong byte order in the stored word would show.
    p.value = 0x01020304;
    const std::string bytes = WriteWith([&](LSDFWriter& w) { p.WriteSettings(w); });
    EXPECT_EQ(bytes, ChainFileBytes(Chunk(8192, 1, "\x01") + Chunk(12288, 2, LE(0x01020304, 4))));
}

// Each case starts from bypass 1 and value 9, so those numbers in the expected columns mean that a
// field was left alone. Unknown chunks, including one with a child, are stepped over. A stored
// word of three bytes is ignored, yet the bypass chunk after it is still read.
TEST_F(BaseChunks, ReadsInAnyOrderSkippingWhatItDoesNotKnow)
{
    struct Case
    {
        const char* what;
        std::string children;
        uint8_t bypass;
        uint32_t value;
    } cases[] = {
        {"in order", Chunk(8192, 1, "\x01") + Chunk(12288, 2, LE(77, 4)), 1, 77},
        {"reversed with strangers",
         Chunk(5, 6, "abc") + Chunk(12288, 2, LE(77, 4)) + Chunk(9, 0, Chunk(1, 1, "x")) +
             Chunk(8192, 1, "\x01"),
         1, 77},
        {"any non-zero byte is on", Chunk(8192, 1, "\x02"), 1, 9},
        {"a short stored word leaves it", Chunk(12288, 2, LE(5, 3)) + Chunk(8192, 1, std::string("\0", 1)), 0,
         9},
        {"an empty bypass chunk leaves it", Chunk(8192, 1, ""), 1, 9},
    };
    for (const Case& c : cases) {
        // The children sit inside one enclosing chunk, and ReadSettings is given that chunk, not
        // the first child.
        ReadWith(ChainFileBytes(Chunk(4096, 0, c.children)), [&](LSDFReader& r, LSDFChunkIterator& it) {
            Plain p;
            p.bypass = 1;
            p.value = 9;
            p.ReadSettings(r, it.Current());
            EXPECT_EQ(p.bypass, c.bypass) << c.what;
            EXPECT_EQ(p.value, c.value) << c.what;
            // Short or empty chunks must not put the reader into a failed state.
            EXPECT_TRUE(r.Usable()) << c.what;
        });
    }
}

TEST_F(BaseChunks, ChunkValuesAndPrefixes)
{
    // Longer than the three bytes asked for below, so the iterator has 4997 unread bytes to skip;
    // 0x5a is 'Z'.
    const std::string big(5000, '\x5a');
    ReadWith(ChainFileBytes(Chunk(1, 2, LE(0x11223344, 4)) +
                            Chunk(2, 7, LE(0x0807060504030201ull, 8) + "zz") + Chunk(3, 1, "\x7f") +
                            Chunk(4, 4, "\x00\x00") + Chunk(5, 7, big) + Chunk(6, 1, "\x09")),
             [&](LSDFReader& r, LSDFChunkIterator& it) {
                 uint32_t u32 = 0;
                 EXPECT_TRUE(ReadChunkValue(r, it.Current(), &u32));
                 EXPECT_EQ(u32, 0x11223344u);
                 ASSERT_TRUE(it.Next());
                 uint64_t u64 = 0;
                 EXPECT_TRUE(ReadChunkValue(r, it.Current(), &u64)); // longer chunks give their head
                 EXPECT_EQ(u64, 0x0807060504030201ull);
                 ASSERT_TRUE(it.Next());
                 // One stored byte cannot fill four, so the call fails and u32 keeps the value
                 // from the first chunk.
                 EXPECT_FALSE(ReadChunkValue(r, it.Current(), &u32));
                 EXPECT_EQ(u32, 0x11223344u);
                 ASSERT_TRUE(it.Next());
                 float f = 2.0f;
                 EXPECT_FALSE(ReadChunkValue(r, it.Current(), &f));
                 EXPECT_EQ(f, 2.0f);
                 ASSERT_TRUE(it.Next());
                 char head[3] = {};
                 EXPECT_EQ(ReadChunkPrefix(r, it.Current(), head, sizeof head), 3u);
                 EXPECT_EQ(std::string(head, 3), "ZZZ");
                 ASSERT_TRUE(it.Next()); // the rest of the big chunk is stepped over
                 uint8_t b = 0;
                 // Reading 9 here shows that the iterator landed exactly on the chunk after the
                 // big one.
                 EXPECT_TRUE(ReadChunkValue(r, it.Current(), &b));
                 EXPECT_EQ(b, 9);
                 EXPECT_FALSE(it.Next());
             });
}

TEST(SoundProcessParamInfo, WidthsAndKinds)
{
    LSoundProcessParamInfo info;
    // 2^40 does not fit in 32 bits, so a maximum stored in a narrower field would fail below.
    info.Set64(LSoundProcessParamInfo::kInteger64, 1, int64_t(1) << 40, "Time", "ms");
    EXPECT_EQ(info.kind, 7);
    EXPECT_EQ(info.size, 8u);
    EXPECT_EQ(info.maximum.As<int64_t>(), int64_t(1) << 40);
    info.current.Put(int64_t(-5));
    EXPECT_EQ(info.current.As<int64_t>(), -5);

    info.SetReal(LSoundProcessParamInfo::kReal, 0.5, 2.0, "Ratio", "");
    EXPECT_EQ(info.kind, 3);
    EXPECT_EQ(info.size, 8u);
    EXPECT_EQ(info.minimum.As<double>(), 0.5);
    EXPECT_STREQ(info.unit, "");

    // This kind turns the whole call into a no-op: kind, name and range stay those of the Ratio
    // call.
    info.Set(LSoundProcessParamInfo::kUntouched, 7, 8, "other", "x");
    EXPECT_EQ(info.kind, 3);
    EXPECT_STREQ(info.name, "Ratio");
    EXPECT_EQ(info.maximum.As<double>(), 2.0);

    // A name of 300 characters is cut to 259 plus the terminator, and a null unit is accepted.
    info.Set(LSoundProcessParamInfo::kInteger, -3, 3, std::string(300, 'n').c_str(), nullptr);
    EXPECT_EQ(info.size, 4u);
    EXPECT_EQ(std::strlen(info.name), 259u);
    EXPECT_EQ(info.minimum.As<int32_t>(), -3);
    // The -5 put earlier is gone: describing a parameter anew does not carry the old current value
    // over.
    EXPECT_EQ(info.current.As<int32_t>(), 0);
}

// The filters take the frequency from whichever chunk the iterator stands on, whatever its id, and
// do not advance it; the caller does.
TEST_F(BaseChunks, PositionalFrequencyOfTheFilters)
{
    ReadWith(ChainFileBytes(Chunk(1, 2, LE(440, 4)) + Chunk(2, 2, LE(880, 4)) + Chunk(3, 7, "\x01\x02")),
             [&](LSDFReader& r, LSDFChunkIterator& it) {
                 HighPassProcess high;
                 high.ReadSettingsPositional(r, it);
                 EXPECT_EQ(high.frequency, 440);
                 ASSERT_TRUE(it.Next());
                 LowPassProcess low;
                 low.ReadSettingsPositional(r, it);
                 EXPECT_EQ(low.frequency, 880);
                 ASSERT_TRUE(it.Next());
                 low.ReadSettingsPositional(r, it);
                 // A chunk of two bytes is too short for the value and gives 0 rather than keeping
                 // 880, unlike the base's ReadSettings, which leaves its field unchanged.
                 EXPECT_EQ(low.frequency, 0);
             });
}

} // namespace
