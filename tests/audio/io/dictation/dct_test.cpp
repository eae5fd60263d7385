/*
 * Checks DCT dictation files in both directions: sinks write files whose bytes are then picked
 * apart and reopened, and a hand-built layout feeds the reader valid and damaged input.
 * Fixture::Bytes turns a few settings into a whole file, WriteBytes stores it, and OpenDctFile is
 * judged by its status, its messages, its header and its length. Opening unpacks the channels into
 * cache files, so several tests count cache entries to show that they go away on release or
 * failure. The DctFiles fixture registers the DCT writer before each test, which the test that
 * saves through the registry depends on.
 */
#include "audio/io/dictation/dct_file.h"

#include "audio/io/gsm/gsm_file.h"
#include "audio/io/private_caches_fixture.h"
#include "audio/io/reference_tools_helper.h"
#include "audio/io/save/save_registry.h"
#include "audio/io/sink_test_helper.h"
#include "file_mode_cases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Keeps its own copy of each message, so a test can check both the wording and that nothing was
// shown when nothing should be.
class RecordingContext : public LNullTaskContext
{
public:
    void ShowMessage(const char* text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

class DctFiles : public PrivateCachesTest
{
protected:
    void SetUp() override
    {
        PrivateCachesTest::SetUp();
        // Only the DCT factory is filled in; the others keep their defaults.
        LSaveWriterFactories f;
        f.dct = CreateDctFileSink;
        SetSaveWriterFactories(f);
    }
    void TearDown() override
    {
        // The factories are set through a free function and would outlive this fixture, so they go
        // back to the defaults for the tests that follow.
        SetSaveWriterFactories(LSaveWriterFactories());
        PrivateCachesTest::TearDown();
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
};

// Low byte first, keeping only the low 16 bits: 0x1234 is stored as 34 12.
void Put16(std::string* s, uint32_t v)
{
    s->push_back(char(v & 0xFF));
    s->push_back(char(v >> 8 & 0xFF));
}

void Put32(std::string* s, uint32_t v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// One length byte and then the text, so the text may be at most 255 bytes long; a longer one would
// store a length that does not match.
void PutText(std::string* s, const std::string& t)
{
    s->push_back(char(t.size()));
    *s += t;
}

// A DCT file from the layout, independent of our writer.
struct Fixture
{
    uint16_t version = 1;
    // Bit 2 makes Bytes stop after the text fields and bit 4 makes it write the attachments. Bit 1
    // changes nothing in the layout built here and only reaches the reader as a flag.
    uint32_t flags = 0;
    std::string name = "memo";
    std::string notes = "line one\r\nline two";
    std::vector<std::pair<std::string, std::string>> attachments;
    std::vector<std::string> blocks;
    // Added to the stated file length only, so the file can claim to be longer or shorter than it
    // is.
    int64_t lengthAdjust = 0;
    int channelCount = -1; // -1: the number of blocks

    std::string Bytes() const
    {
        std::string s;
        Put16(&s, version);
        // Placeholder for the file length, which is known only once everything else has been
        // appended; it is filled in at the end.
        Put32(&s, 0);
        Put32(&s, flags);
        Put32(&s, 7);
        Put32(&s, 9);
        // This extra byte exists only when bit 2 is set and the version is at least 2, and it
        // shifts all that follows by one.
        if ((flags & 2) && version >= 2)
            s.push_back(char(0x5A));
        Put32(&s, 1700000000);
        PutText(&s, name);
        for (int i = 0; i < 10; ++i)
            PutText(&s, "field" + std::to_string(i));
        if (!(flags & 2)) {
            s.push_back('2');
            Put32(&s, uint32_t(notes.size()));
            s += notes;
            if (flags & 4) {
                s.push_back(char(attachments.size()));
                for (const auto& a : attachments) {
                    PutText(&s, a.first);
                    Put32(&s, uint32_t(a.second.size()));
                    s += a.second;
                }
            }
            // Version 0 stores its single block bare, with no channel count and no size, so the
            // block extends to the end of the file. Later versions write a count byte and put a
            // size before each block.
            if (version == 0) {
                s += blocks.at(0);
            } else {
                s.push_back(char(channelCount < 0 ? int(blocks.size()) : channelCount));
                for (const std::string& b : blocks) {
                    Put32(&s, uint32_t(b.size()));
                    s += b;
                }
            }
        }
        // The sum is done in signed 64 bits so that a negative adjustment works too. The length
        // covers the whole file, including its own four bytes, which sit at offset 2 after the
        // version.
        const uint32_t length = uint32_t(int64_t(s.size()) + lengthAdjust);
        for (int i = 0; i < 4; ++i)
            s[size_t(2 + i)] = char(length >> (8 * i) & 0xFF);
        return s;
    }
};

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<float> Tone(int64_t frames, int channels, int32_t rate)
{
    return TestSignal(frames, channels, rate, 0.4f);
}

// A GSM WAV channel file as our writer makes it.
std::string GsmWave(const std::string& path, int32_t rate, int64_t frames)
{
    {
        // The inner scope releases the sink before the file is read back, so the bytes are taken
        // only after the writer is done with it.
        LSoundSink sink;
        CreateWaveGsmSink(&sink, path.c_str(), uint32_t(rate));
        WriteFramesInBlocks(sink, Tone(frames, 1, rate));
    }
    return ReadFileBytes(path);
}

// Stride and offset pick one channel out of interleaved samples: stride 2 with offset 1 is the
// second channel of a stereo buffer. The result is close to 1 for signals of the same shape
// whatever their gain, and near 0 for unrelated ones. Silence on either side gives 0 / 0, a NaN
// that fails the comparisons. Both buffers must hold at least n frames.
double Correlation(const std::vector<float>& a, size_t aStride, size_t aOffset, const std::vector<float>& b,
                   size_t bStride, size_t bOffset, size_t n)
{
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i) {
        const double x = a[i * aStride + aOffset], y = b[i * bStride + bOffset];
        ab += x * y;
        aa += x * x;
        bb += y * y;
    }
    return ab / std::sqrt(aa * bb);
}

TEST_F(DctFiles, StereoSavedThroughTheRegistryReopensAtTheLadderRate)
{
    const std::string path = Path("take.dct");
    const int64_t frames = 44100;
    const std::vector<float> stereo = Tone(frames, 2, 44100);
    {
        LSoundSink sink;
        CreateSoundFileSink(&sink, path.c_str(), 44100, 2);
        // Shows that the registry chose the DCT writer from the file name. The sink was asked for
        // 44100 Hz but settles on 22050, and callers have to take the rate from the sink.
        ASSERT_NE(dynamic_cast<DctFileSink*>(sink.Get()), nullptr);
        EXPECT_EQ(sink->GetRate(), 22050);
        EXPECT_EQ(sink->GetChannels(), 2);
        WriteFramesInBlocks(sink, stereo, 1000);
        sink->Finish();
        EXPECT_FALSE(sink->HasFailed());
    }
    EXPECT_EQ(CacheEntries(), 0u); // no channel file left behind
    const std::string bytes = ReadFileBytes(path);
    ASSERT_GT(bytes.size(), 100u);
    // Stereo needs the counted layout of version 1; the mono test below expects version 0.
    EXPECT_EQ(uint8_t(bytes[0]), 1);
    EXPECT_EQ(uint8_t(bytes[1]), 0);
    EXPECT_EQ(LoadLE32At(bytes, 2), bytes.size());
    EXPECT_EQ(LoadLE32At(bytes, 6), 0u);
    // The name is the file's title.
    EXPECT_EQ(uint8_t(bytes[22]), 4);
    EXPECT_EQ(bytes.substr(23, 4), "take");

    RecordingContext ctx;
    LSoundSource s;
    OpenDctFile(s, &ctx, path.c_str());
    ASSERT_EQ(s->GetStatus(), 0);
    EXPECT_TRUE(ctx.messages.empty());
    EXPECT_EQ(s->GetRate(), 22050);
    EXPECT_EQ(s->GetChannels(), 2);
    // The writer fed 44100 frames at the sink's rate; blocks of 320 round up.
    EXPECT_EQ(s->GetLength(), (frames + 319) / 320 * 320);
    const std::vector<float> back = ReadWholeStream(s);
    // Each channel kept its own signal (a speech codec: a loose bound).
    EXPECT_GT(Correlation(back, 2, 0, stereo, 2, 0, 20000), 0.9);
    EXPECT_GT(Correlation(back, 2, 1, stereo, 2, 1, 20000), 0.9);
    // Comparing the first channel read with the second one written guards against mixed or swapped
    // channels, which the two checks above could miss if both channels carried similar signals.
    EXPECT_LT(std::fabs(Correlation(back, 2, 0, stereo, 2, 1, 20000)), 0.5);
    auto* dct = dynamic_cast<DctFileSource*>(s.Get());
    ASSERT_NE(dct, nullptr);
    EXPECT_EQ(dct->Header().name, "take");
    EXPECT_EQ(dct->Header().format, '2');
    EXPECT_EQ(CacheEntries(), 3u); // a private folder, two channel files
    // The channel files live as long as the stream does, so the count drops to zero only after
    // this. The dct pointer must not be used from here on.
    s.Release();
    EXPECT_EQ(CacheEntries(), 0u);
}

TEST_F(DctFiles, SavedFilesFollowTheFileModeRule)
{
    // The first function gives each run its own target name; the second saves a short file there
    // and returns whether that worked. The rule itself is checked by the shared helper.
    ExpectFileModeRule([&](int n) { return Path("mode" + std::to_string(n) + ".dct"); },
                       [&](const std::string& path) {
                           LSoundSink sink;
                           CreateDctFileSink(&sink, path.c_str(), 8000, 1);
                           WriteFramesInBlocks(sink, Tone(3200, 1, 8000));
                           sink->Finish();
                           return !sink->HasFailed();
                       });
}

TEST_F(DctFiles, MonoIsVersionZeroWithOneBlockFillingTheRest)
{
    const std::string path = Path("mono.dct");
    DctFileInfo* info = nullptr;
    {
        LSoundSink sink;
        CreateDctFileSink(&sink, path.c_str(), 8000, 1);
        auto* dct = static_cast<DctFileSink*>(sink.Get());
        // Points into the sink, so it is valid only inside this scope. The fields are set before
        // any frames are written.
        info = &dct->Info();
        // One more than a length byte can describe by far: 300 characters must be cut to 255, not
        // stored with a length of 300 - 256 = 44.
        info->texts[0] = std::string(300, 'x');
        info->notes = "first\nsecond\r\nthird";
        WriteFramesInBlocks(sink, Tone(1000, 1, 8000));
    }
    const std::string bytes = ReadFileBytes(path);
    EXPECT_EQ(LoadLE16At(bytes, 0), 0);
    EXPECT_EQ(LoadLE32At(bytes, 2), bytes.size());
    // name "mono", then the 300-byte field cut to 255.
    size_t at = 22;
    EXPECT_EQ(uint8_t(bytes[at]), 4);
    at += 5;
    EXPECT_EQ(uint8_t(bytes[at]), 255);
    EXPECT_EQ(bytes.substr(at + 1, 255), std::string(255, 'x'));
    at += 256;
    // The remaining nine fields are skipped by their own length bytes, so their contents do not
    // matter here.
    for (int i = 1; i < 10; ++i)
        at += 1 + uint8_t(bytes[at]);
    EXPECT_EQ(bytes[at], '2');
    // The format byte is followed by a 4-byte notes length, so the text begins five bytes on. A
    // bare line feed is stored as CR LF, and an existing CR LF is not doubled.
    const uint32_t notes = LoadLE32At(bytes, at + 1);
    EXPECT_EQ(bytes.substr(at + 5, notes), "first\r\nsecond\r\nthird");
    at += 5 + notes;
    // The block runs to the end: a whole GSM WAV file.
    EXPECT_EQ(bytes.substr(at, 4), "RIFF");
    // The RIFF size leaves out its own 8-byte chunk header, and a data chunk of odd size is
    // followed by a pad byte that the size does not count. Together they must reach the end of the
    // DCT file exactly.
    EXPECT_EQ(LoadLE32At(bytes, at + 4) + 8 + (LoadLE32At(bytes, at + 44) & 1), bytes.size() - at);
    EXPECT_EQ(LoadLE16At(bytes, at + 20), 49);

    LSoundSource s;
    OpenDctFile(s, nullptr, path.c_str());
    ASSERT_EQ(s->GetStatus(), 0);
    EXPECT_EQ(s->GetRate(), 8000);
    EXPECT_EQ(s->GetChannels(), 1);
    // 1000 samples fill three blocks of 320 and part of a fourth, so 4 * 320 = 1280 come back.
    EXPECT_EQ(s->GetLength(), 1280);
    const auto& h = static_cast<DctFileSource*>(s.Get())->Header();
    EXPECT_EQ(h.texts[0], std::string(255, 'x'));
    EXPECT_EQ(h.notes, "first\nsecond\nthird");
}

TEST_F(DctFiles, TheReaderRefusesWhatItCannotTrust)
{
    // 640 samples are exactly two blocks, so the good case can expect its length back without
    // rounding.
    const std::string block = GsmWave(Path("c.wav"), 8000, 640);
    struct Case
    {
        const char* name;
        Fixture fixture;
        int status;
        const char* message;
    };
    Fixture good;
    good.blocks = {block, block};
    // Copies the good fixture and applies one change, so that each refusal has a single cause. A
    // null message in the table means that nothing may be shown.
    auto with = [&](auto change) {
        Fixture f = good;
        change(f);
        return f;
    };
    const Case cases[] = {
        {"good", good, 0, nullptr},
        {"length", with([](Fixture& f) { f.lengthAdjust = 1; }), 3, "Invalid file length"},
        {"version4", with([](Fixture& f) { f.version = 4; }), 3, "Unsupported DCT file format version"},
        {"enciphered", with([](Fixture& f) {
             // Version 2 is needed along with the flag, because only then does Bytes add the extra
             // byte before the time.
             f.version = 2;
             f.flags = 2;
         }),
         6, nullptr},
        {"headerOnly", with([](Fixture& f) { f.flags = 1; }), 3, nullptr},
        {"noChannels", with([](Fixture& f) { f.blocks.clear(); }), 3, "File contains no audio channels"},
        {"tooMany", with([](Fixture& f) { f.channelCount = 33; }), 3, "File contains too many audio channels"},
        // Two blocks announced as three: the third size runs past the file.
        {"blockPastEnd", with([](Fixture& f) { f.channelCount = 3; }), 3, "File read failed"},
        // A notes length far beyond the file is refused before any allocation.
        {"hugeNotes", with([](Fixture& f) { f.notes.clear(); }), 3, "File read failed"},
        {"badChannel", with([](Fixture& f) { f.blocks[1] = "not a wave file at all"; }), 2, nullptr},
    };
    for (const Case& c : cases) {
        std::string bytes = c.fixture.Bytes();
        if (std::string(c.name) == "hugeNotes") {
            // 18 header bytes, the time, "memo" and ten 6-byte fields.
            const size_t notesAt = 18 + 4 + 5 + 10 * 7;
            ASSERT_EQ(bytes[notesAt], '2');
            // Together with the next line this stores F0 FF FF FF, a notes length of 0xFFFFFFF0 or
            // nearly 4 GB. It is patched in after Bytes has run, which would otherwise write the
            // true length, and the stated file length stays correct, so the notes are what gets
            // refused.
            bytes[notesAt + 1] = char(0xF0);
            bytes[notesAt + 2] = bytes[notesAt + 3] = bytes[notesAt + 4] = char(0xFF);
        }
        const std::string path = Path(std::string(c.name) + ".dct");
        WriteBytes(path, bytes);
        RecordingContext ctx;
        LSoundSource s;
        OpenDctFile(s, &ctx, path.c_str());
        EXPECT_EQ(s->GetStatus(), c.status) << c.name;
        if (c.message) {
            // Stops the test before messages[0] is read from an empty list.
            ASSERT_EQ(ctx.messages.size(), 1u) << c.name;
            EXPECT_EQ(ctx.messages[0], c.message) << c.name;
        } else {
            EXPECT_TRUE(ctx.messages.empty()) << c.name;
        }
        if (c.status == 0) {
            EXPECT_EQ(s->GetChannels(), 2);
            EXPECT_EQ(s->GetLength(), 640);
        }
        // The good case still holds its channel files while open, so the stream is released before
        // counting. Refused files must leave nothing behind either, even when the first channel
        // was fine and the second was not.
        s.Release();
        EXPECT_EQ(CacheEntries(), 0u) << c.name;
    }
    LSoundSource missing;
    OpenDctFile(missing, nullptr, Path("none.dct").c_str());
    EXPECT_EQ(missing->GetStatus(), 4);
}

// A channel block is a GSM WAV file whose "data" size may claim more than
// the block holds: 3,900 bytes under a size of 0x7FFFFF00 are 60 blocks of
// 320 samples, not ten billion frames of cache.
TEST_F(DctFiles, ChannelBlockClaimingMoreThanItHoldsOpensAtItsBlocks)
{
    std::string wave = "RIFF";
    // The 40 covers what follows the size besides the data: 4 bytes for "WAVE", 28 for the fmt
    // chunk and 8 for the data chunk's header.
    Put32(&wave, 0x7FFFFF00 + 40);
    wave += "WAVEfmt ";
    Put32(&wave, 20);
    for (uint32_t v : {49u, 1u})
        Put16(&wave, v);
    Put32(&wave, 8000);
    // The byte rate follows from the block shape: 8000 / 320 = 25 blocks a second, and 25 * 65 =
    // 1625.
    Put32(&wave, 1625);
    for (uint32_t v : {65u, 0u, 2u, 320u})
        Put16(&wave, v);
    wave += "data";
    Put32(&wave, 0x7FFFFF00);
    ASSERT_EQ(wave.size(), 48u);
    wave += std::string(3900, '\0');
    Fixture f;
    f.blocks = {wave, wave};
    const std::string path = Path("claims.dct");
    WriteBytes(path, f.Bytes());
    LSoundSource s;
    OpenDctFile(s, nullptr, path.c_str());
    ASSERT_EQ(s->GetStatus(), 0);
    EXPECT_EQ(s->GetChannels(), 2);
    EXPECT_EQ(s->GetRate(), 8000);
    // 3900 / 65 = 60 blocks, and 60 * 320 = 19200 samples in each channel.
    EXPECT_EQ(s->GetLength(), 19200);
}

TEST_F(DctFiles, AttachmentsOfOlderVersionsGetNumberedNames)
{
    const std::string block = GsmWave(Path("c.wav"), 11025, 320);
    // One version on each side of the change: up to version 2 the reader puts "Attachment" and the
    // index before the stored name, and version 3 keeps the name as it is.
    for (uint16_t version : {1, 3}) {
        Fixture f;
        f.version = version;
        f.flags = 4;
        // The second attachment is all zero bytes, so its data has to be carried by size and not
        // as a terminated string.
        f.attachments = {{"a.txt", "hello"}, {"b.bin", std::string(3, '\0')}};
        f.blocks = {block};
        const std::string path = Path("att" + std::to_string(version) + ".dct");
        WriteBytes(path, f.Bytes());
        LSoundSource s;
        OpenDctFile(s, nullptr, path.c_str());
        ASSERT_EQ(s->GetStatus(), 0) << version;
        EXPECT_EQ(s->GetRate(), 11025);
        const auto& h = static_cast<DctFileSource*>(s.Get())->Header();
        ASSERT_EQ(h.attachments.size(), 2u);
        EXPECT_EQ(h.attachments[0].name, version <= 2 ? "Attachment0a.txt" : "a.txt");
        EXPECT_EQ(h.attachments[1].name, version <= 2 ? "Attachment1b.bin" : "b.bin");
        EXPECT_EQ(std::string(h.attachments[0].data.begin(), h.attachments[0].data.end()), "hello");
        EXPECT_EQ(h.notes, "line one\nline two");
        // The two header words after the flags, written as 7 and 9 by the fixture; different
        // values show that they are not swapped.
        EXPECT_EQ(h.firstValue, 7u);
        EXPECT_EQ(h.secondValue, 9u);
        EXPECT_EQ(h.texts[9], "field9");
    }
}

// A save that cannot finish leaves what was at the target as it was: here
// a folder in the way, so the finished file cannot be renamed over it.
TEST_F(DctFiles, FailedAssemblyKeepsWhatWasThere)
{
    const std::string path = Path("old.dct");
    std::filesystem::create_directory(path);
    WriteBytes(path + "/keep", "previous contents");
    LSoundSink sink;
    CreateDctFileSink(&sink, path.c_str(), 8000, 1);
    WriteFramesInBlocks(sink, Tone(800, 1, 8000));
    // The failure appears once the finished file is moved into place, so HasFailed is asked only
    // after this call.
    sink->Finish();
    EXPECT_TRUE(sink->HasFailed());
    EXPECT_EQ(ReadFileBytes(path + "/keep"), "previous contents");
    size_t entries = 0;
    // The trailing dot in the prefix leaves out the folder "old.dct" itself and counts only names
    // that extend it, such as a temporary file would have.
    for (const auto& e : std::filesystem::directory_iterator(dir_))
        entries += e.path().filename().string().rfind("old.dct.", 0) == 0 ? 1 : 0;
    EXPECT_EQ(entries, 0u) << "a temporary file was left beside the target";
    // The sink is still alive here, so the failed Finish has to clear its channel files without
    // waiting for the destructor.
    EXPECT_EQ(CacheEntries(), 0u);
}

} // namespace
