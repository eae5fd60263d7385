/*
 * Checks what a wave sink leaves on disk, byte by byte: header fields, sample codes, dither,
 * truncation, chunk arithmetic and failures, and also the stored save-format record. The tests
 * that touch the disk work in a temporary folder of their own, push float frames through a sink
 * and read the file back as raw bytes. A header gets its final sizes only when the sink is
 * released, so tests end the sink's scope or call Release before checking them. While the sink
 * lives, the samples are already in the file behind a header with provisional sizes.
 */
#include "audio/io/wave/wave_sink.h"

#include "audio/io/sink_test_helper.h"
#include "audio/io/wave/wave_file.h"
#include "audio/io/wave_test_helper.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>

namespace {

// The sizes depend on each other: riffSize is headerSize + dataSize - 8, and fileLength adds one
// pad byte when dataSize is odd. The pad is counted in neither size field: 3 data bytes after a
// 44-byte header give a riffSize of 39 in a file of 48 bytes.
struct HeaderCase
{
    const char* name;
    uint16_t tag;
    uint16_t bits;
    uint8_t channels;
    int64_t frames;
    uint32_t headerSize;
    uint32_t dataSize;
    uint32_t riffSize;
    size_t fileLength;
};

TEST(WaveSinkHeader, FinalHeaderSizesAndPadByte)
{
    const HeaderCase cases[] = {
        {"pcm16-stereo", 1, 16, 2, 1000, 44, 4000, 4036, 4044},
        {"pcm8-mono-odd", 1, 8, 1, 3, 44, 3, 39, 48},
        {"pcm24-mono-odd", 1, 24, 1, 1, 44, 3, 39, 48},
        {"float-stereo", 3, 32, 2, 10, 46, 80, 118, 126},
    };
    IoTestFolder dir;
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.File(std::string(c.name) + ".wav");
        WaveSaveFormat format;
        format.formatTag = c.tag;
        format.bitsPerSample = c.bits;
        format.channels = c.channels;
        format.sampleRate = 44100;
        format.dither = 0;
        {
            // The inner scope releases the sink before the file is read; without it the size
            // fields would still be provisional and the pad byte could be absent.
            LSoundSink sink;
            CreateWaveSinkForFormat(&sink, path.c_str(), &format);
            ASSERT_FALSE(sink->HasFailed());
            WriteFramesInBlocks(sink, TestSignal(c.frames, c.channels, 44100, 0.5f));
        }
        std::string b = ReadFileBytes(path);
        ASSERT_EQ(b.size(), c.fileLength);
        EXPECT_EQ(b.substr(0, 4), "RIFF");
        EXPECT_EQ(LoadLE32At(b, 4), c.riffSize);
        EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
        // The "fmt " body is what remains of the header after 28 bytes: 12 for RIFF and WAVE, 8
        // for its own chunk header and 8 for the data chunk header. That gives 16 for PCM and 18
        // for float.
        EXPECT_EQ(LoadLE32At(b, 16), c.headerSize - 28);
        EXPECT_EQ(LoadLE16At(b, 20), c.tag);
        EXPECT_EQ(LoadLE16At(b, 22), c.channels);
        EXPECT_EQ(LoadLE32At(b, 24), 44100u);
        EXPECT_EQ(LoadLE32At(b, 28), 44100u * c.channels * c.bits / 8);
        EXPECT_EQ(LoadLE16At(b, 32), c.channels * c.bits / 8);
        EXPECT_EQ(LoadLE16At(b, 34), c.bits);
        EXPECT_EQ(b.substr(c.headerSize - 8, 4), "data");
        EXPECT_EQ(LoadLE32At(b, c.headerSize - 4), c.dataSize);
        // Holds only for the two odd-sized cases, where 48 exceeds 44 + 3.
        if (c.fileLength > c.headerSize + c.dataSize) {
            EXPECT_EQ(b.back(), '\0');
        }
    }
}

TEST(WaveSinkHeader, GrowingFileHasProvisionalHeaderAndReadsWhileWritten)
{
    IoTestFolder dir;
    std::string path = dir.File("growing.wav");
    LSoundSink sink;
    CreateWaveSink(&sink, path.c_str(), 44100, 2, 16, false);
    std::vector<float> signal = TestSignal(5000, 2, 44100, 0.25f);
    WriteFramesInBlocks(sink, signal, 1000);

    // Read with the sink still open, so all 5000 frames of 4 bytes must have reached the file
    // without a Release.
    std::string b = ReadFileBytes(path);
    ASSERT_EQ(b.size(), 44u + 20000u);
    EXPECT_EQ(LoadLE32At(b, 4), 0xFFFFFFFFu);
    // The provisional data size is the largest 32-bit value less the 36 bytes that the RIFF size
    // counts ahead of the data, so the two fields agree with each other even though neither is the
    // real length.
    EXPECT_EQ(LoadLE32At(b, 40), 0xFFFFFFDBu);

    LSoundSource reader;
    OpenWaveFile(reader, path.c_str());
    ASSERT_EQ(reader->GetStatus(), kStreamOk);
    EXPECT_TRUE(reader->IsGrowing());
    // The length must come from the bytes present, since the header claims almost 4 GB.
    EXPECT_EQ(reader->GetLength(), 5000);
    std::vector<float> got(10000);
    reader->Read(got.data(), 5000);
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_NEAR(got[i], signal[i], 1.0 / 32767) << i;

    sink.Release();
    EXPECT_EQ(LoadLE32At(ReadFileBytes(path), 40), 20000u);
}

// The long form has a 2-byte extension size, here zero, at offset 36. It moves the data size from
// offset 40 to 42, and the provisional value drops by the same 2 bytes, from 0xFFFFFFDB to
// 0xFFFFFFD9.
TEST(WaveSinkHeader, FloatProvisionalHeaderUsesLongForm)
{
    IoTestFolder dir;
    std::string path = dir.File("float.wav");
    WaveSaveFormat format;
    format.formatTag = 3;
    format.bitsPerSample = 32;
    LSoundSink sink;
    CreateWaveSinkForFormat(&sink, path.c_str(), &format);
    std::string b = ReadFileBytes(path);
    ASSERT_EQ(b.size(), 46u);
    EXPECT_EQ(LoadLE32At(b, 16), 18u);
    EXPECT_EQ(LoadLE16At(b, 36), 0u);
    EXPECT_EQ(LoadLE32At(b, 42), 0xFFFFFFD9u);
}

struct ConversionCase
{
    uint16_t bits;
    float in;
    int32_t code;
};

// Returns the stored code as a signed number, except for 8 bits, where wave data is unsigned and
// silence is 128.
int32_t CodeAt(const std::string& b, size_t offset, uint16_t bits)
{
    switch (bits) {
    case 8:
        return uint8_t(b[offset]);
    case 16:
        return int16_t(LoadLE16At(b, offset));
    case 24: {
        uint32_t v = uint32_t(uint8_t(b[offset])) | uint32_t(uint8_t(b[offset + 1])) << 8 |
                     uint32_t(uint8_t(b[offset + 2])) << 16;
        // Moving the 24-bit value to the top puts its sign bit in bit 31, and the shift back then
        // copies it downwards: 0x800000 becomes 0x80000000 and then -8388608.
        return int32_t(v << 8) >> 8;
    }
    default:
        return int32_t(LoadLE32At(b, offset));
    }
}

TEST(WaveSinkConversion, RoundsAndClipsNeverWraps)
{
    // The 16-bit scale is 32767, so -1.0 gives -32767 and only an input beyond it reaches -32768.
    // In 8 bits the scale is 127 around 128, so -1.0 gives 1 and -3.0 clips to 0. The 24-bit rows
    // differ: there -1.0 already lands on the lowest code. The inputs near 0.5 / 32767 tell
    // rounding from cutting: 0.51 of a step becomes 1 and 0.49 becomes 0.
    const ConversionCase cases[] = {
        {16, 1.0f, 32767},
        {16, -1.0f, -32767},
        {16, 1.5f, 32767},
        {16, -7.0f, -32768},
        {16, 0.51f / 32767, 1},
        {16, -0.51f / 32767, -1},
        {16, 0.49f / 32767, 0},
        {8, 1.0f, 255},
        {8, -1.0f, 1},
        {8, 3.0f, 255},
        {8, -3.0f, 0},
        {8, 0.0f, 128},
        {24, 1.0f, 8388607},
        {24, -1.0f, -8388608},
        {24, 1.5f, 8388607},
        {32, 1.0f, 2147483647},
        {32, -1.0f, -2147483647},
        {32, -2.0f, INT32_MIN},
        {32, 100.0f, INT32_MAX},
    };
    IoTestFolder dir;
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, input " << c.in);
        std::string path = dir.File("conv.wav");
        {
            // All cases share one file name, so each sink has to be gone before the next one opens
            // the file.
            LSoundSink sink;
            CreateWaveSink(&sink, path.c_str(), 44100, 1, c.bits, false);
            sink->Write(&c.in, 1);
        }
        EXPECT_EQ(CodeAt(ReadFileBytes(path), 44, c.bits), c.code);
    }
}

TEST(WaveSinkConversion, FloatWriterStoresSamplesUnclamped)
{
    IoTestFolder dir;
    std::string path = dir.File("f.wav");
    WaveSaveFormat format;
    format.formatTag = 3;
    format.bitsPerSample = 32;
    format.channels = 1;
    const float in[] = {1.75f, -3.5f};
    {
        LSoundSink sink;
        CreateWaveSinkForFormat(&sink, path.c_str(), &format);
        sink->Write(in, 2);
    }
    std::string b = ReadFileBytes(path);
    float out[2];
    // Float data starts at 46, after the long header. Both samples lie outside -1 to 1 and must
    // come back bit for bit, because the float path does not clip.
    std::memcpy(out, b.data() + 46, 8);
    EXPECT_EQ(out[0], 1.75f);
    EXPECT_EQ(out[1], -3.5f);
}

// Writes one file and returns only what follows the 44-byte PCM header. The sink is released
// first, so an odd amount of data would bring its pad byte along. A file shorter than 44 bytes
// makes substr throw, so a sink that failed to create its file cannot pass as empty data.
std::string WriteWave(const std::string& path, uint32_t rate, uint8_t channels, uint16_t bits, bool dither,
                      const std::vector<float>& samples, int64_t block)
{
    {
        LSoundSink sink;
        CreateWaveSink(&sink, path.c_str(), rate, channels, bits, dither);
        WriteFramesInBlocks(sink, samples, block);
    }
    return ReadFileBytes(path).substr(44);
}

TEST(WaveSinkDither, ShapesQuietSignalsAndKeepsStateAcrossWrites)
{
    IoTestFolder dir;
    for (uint16_t bits : {8, 16}) {
        SCOPED_TRACE(bits);
        // Both amplitudes are only a few codes high, about 6 steps in 8 bits and 33 in 16 bits, so
        // dither has a visible share in the result.
        float amplitude = bits == 8 ? 0.05f : 0.001f;
        std::vector<float> signal = TestSignal(3000, 2, 44100, amplitude);
        std::string plain = WriteWave(dir.File("p.wav"), 44100, 2, bits, false, signal, 8192);
        std::string whole = WriteWave(dir.File("a.wav"), 44100, 2, bits, true, signal, 8192);
        // Blocks of 7 force many Write calls. If the dither state were reset at each call, this
        // output would part from the one written in blocks of 8192.
        std::string split = WriteWave(dir.File("b.wav"), 44100, 2, bits, true, signal, 7);
        std::string again = WriteWave(dir.File("c.wav"), 44100, 2, bits, true, signal, 8192);
        EXPECT_NE(whole, plain);
        // Deterministic, and the same whether written in one call or many.
        EXPECT_EQ(whole, again);
        EXPECT_EQ(whole, split);
    }
}

// Asks for dither in both halves and expects the same bytes as without it: once because of the
// 8000 Hz rate, once because of the 17 channels. The signals are as quiet as in the 16-bit dither
// test above, where dither does change the bytes.
TEST(WaveSinkDither, OffAtLowRatesAndForManyChannels)
{
    IoTestFolder dir;
    std::vector<float> mono = TestSignal(2000, 1, 8000, 0.001f);
    EXPECT_EQ(WriteWave(dir.File("a.wav"), 8000, 1, 16, true, mono, 8192),
              WriteWave(dir.File("b.wav"), 8000, 1, 16, false, mono, 8192));
    std::vector<float> wide = TestSignal(500, 17, 44100, 0.001f);
    EXPECT_EQ(WriteWave(dir.File("c.wav"), 44100, 17, 16, true, wide, 8192),
              WriteWave(dir.File("d.wav"), 44100, 17, 16, false, wide, 8192));
}

// Dither noise must not turn exact zeros into a hiss. 4000 samples give 8000 zero bytes in 16
// bits, and 4000 bytes of 128 in 8 bits.
TEST(WaveSinkDither, SilenceStaysDigitalSilence)
{
    IoTestFolder dir;
    std::vector<float> silence(4000, 0.0f);
    std::string b16 = WriteWave(dir.File("a.wav"), 44100, 2, 16, true, silence, 8192);
    EXPECT_EQ(b16, std::string(8000, '\0'));
    std::string b8 = WriteWave(dir.File("b.wav"), 44100, 2, 8, true, silence, 8192);
    EXPECT_EQ(b8, std::string(4000, char(128)));
}

TEST(WaveSinkDither, KeepsNearFullScaleWithinRange)
{
    IoTestFolder dir;
    std::vector<float> loud = TestSignal(4000, 1, 44100, 1.0f);
    std::string b = WriteWave(dir.File("a.wav"), 44100, 1, 16, true, loud, 8192);
    for (size_t i = 0; i + 1 < b.size(); i += 2) {
        // A code that wrapped would be off by about 65536, so a limit of 3 steps leaves room for
        // the dither while still catching any wrap.
        int v = int16_t(LoadLE16At(b, i));
        float x = loud[i / 2];
        // Clipped at the rails, never wrapped to the other sign.
        ASSERT_LE(std::abs(v - int(x * 32767)), 3) << i / 2;
    }
}

// A call above the block size is written whole, the same as in blocks.
TEST(WaveSinkConversion, LongWriteCallsAreSplitNotCut)
{
    IoTestFolder dir;
    std::vector<float> signal = TestSignal(20000, 2, 44100, 0.001f);
    std::string whole = WriteWave(dir.File("a.wav"), 44100, 2, 16, true, signal, 20000);
    // 20000 frames of 4 bytes; a call cut at 8192 frames would leave only 32768.
    EXPECT_EQ(whole.size(), 80000u);
    EXPECT_EQ(whole, WriteWave(dir.File("b.wav"), 44100, 2, 16, true, signal, 8192));
}

TEST(WaveSinkTruncate, CutsBackAndIgnoresFramesBeyondTheEnd)
{
    IoTestFolder dir;
    std::string path = dir.File("t.wav");
    LSoundSink sink;
    CreateWaveSink(&sink, path.c_str(), 44100, 2, 16, false);
    WriteFramesInBlocks(sink, TestSignal(1000, 2, 44100, 0.5f));
    // A position past the end is no request to grow: both the frame count and the file stay as
    // they are.
    sink->Truncate(2000);
    EXPECT_EQ(sink->GetFramesWritten(), 1000);
    EXPECT_EQ(ReadFileBytes(path).size(), 44u + 4000u);
    sink->Truncate(250);
    // The cut reaches the file at once, before any Release: 250 frames of 4 bytes after the
    // header.
    EXPECT_EQ(ReadFileBytes(path).size(), 44u + 1000u);
    // Writing goes on from the cut.
    WriteFramesInBlocks(sink, TestSignal(10, 2, 44100, 0.5f));
    EXPECT_EQ(ReadFileBytes(path).size(), 44u + 1040u);
    // A negative position counts as zero, which leaves the bare header.
    sink->Truncate(-5);
    EXPECT_EQ(ReadFileBytes(path).size(), 44u);
    sink.Release();
    std::string b = ReadFileBytes(path);
    ASSERT_EQ(b.size(), 44u);
    EXPECT_EQ(LoadLE32At(b, 40), 0u);
    // Even with no data the RIFF size counts the 36 header bytes behind it.
    EXPECT_EQ(LoadLE32At(b, 4), 36u);
}

// WaveChunkRoom takes the data bytes written so far and gives what still fits in the current
// chunk. An exactly full chunk has room 0, not the room of the next one, so the next header is due
// only when more data comes. WaveDataEndOffset follows the same rule: it adds 8 bytes for each
// further chunk that has data in it, so first + later needs one extra header and first + later + 2
// needs two.
TEST(WaveSinkChunks, RoomAndEndOffsetsAcrossChunkHeaders)
{
    const uint64_t first = kWaveFirstChunkMax;
    const uint64_t later = kWaveLaterChunkMax;
    EXPECT_EQ(WaveChunkRoom(0), first);
    EXPECT_EQ(WaveChunkRoom(first - 4), 4u);
    EXPECT_EQ(WaveChunkRoom(first), 0u);
    EXPECT_EQ(WaveChunkRoom(first + 4), later - 4);
    EXPECT_EQ(WaveChunkRoom(first + later), 0u);
    EXPECT_EQ(WaveChunkRoom(first + later + 1), later - 1);

    EXPECT_EQ(WaveDataEndOffset(44, 0), 44u);
    EXPECT_EQ(WaveDataEndOffset(44, first), 44 + first);
    EXPECT_EQ(WaveDataEndOffset(44, first + 1), 44 + first + 8 + 1);
    EXPECT_EQ(WaveDataEndOffset(46, first + later), 46 + first + 8 + later);
    EXPECT_EQ(WaveDataEndOffset(46, first + later + 2), 46 + first + 16 + later + 2);
}

// Callers may use the sink without a null check: creation that fails still hands back an object,
// and its Write and Truncate do nothing harmful while HasFailed stays true.
TEST(WaveSinkFailure, FailedWritersAreNeverNull)
{
    IoTestFolder dir;
    float x[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    {
        LSoundSink sink;
        CreateWaveSink(&sink, dir.File("missing/folder/x.wav").c_str(), 44100, 2, 16, true);
        ASSERT_FALSE(sink.IsEmpty());
        EXPECT_TRUE(sink->HasFailed());
        sink->Write(x, 2);
        sink->Truncate(0);
        EXPECT_TRUE(sink->HasFailed());
    }
    WaveSaveFormat format;
    format.formatTag = 2;
    std::string adpcm = dir.File("adpcm.wav");
    LSoundSink sink;
    CreateWaveSinkForFormat(&sink, adpcm.c_str(), &format);
    ASSERT_FALSE(sink.IsEmpty());
    EXPECT_TRUE(sink->HasFailed());
    // An unsupported format tag has to be refused before the file is created, so no empty file is
    // left behind.
    EXPECT_NE(access(adpcm.c_str(), F_OK), 0);
}

TEST(WaveSinkFailure, FileLockedByAnotherWriterFailsAtOnce)
{
    IoTestFolder dir;
    std::string path = dir.Write("locked.wav", "keep me");
    // flock locks belong to the open file description, so this second open in the same process
    // conflicts with the sink just as another program would.
    int other = open(path.c_str(), O_RDWR);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    LSoundSink sink;
    CreateWaveSink(&sink, path.c_str(), 44100, 2, 16, true);
    EXPECT_TRUE(sink->HasFailed());
    sink.Release();
    close(other);
    // The old content survives, which means the file must not be emptied on opening but only once
    // the lock is held.
    EXPECT_EQ(ReadFileBytes(path), "keep me");
}

TEST(WaveSinkCompanded, ALawAndMuLawHeaders)
{
    IoTestFolder dir;
    for (uint16_t tag : {6, 7}) {
        SCOPED_TRACE(tag);
        std::string path = dir.File("g711.wav");
        WaveSaveFormat format;
        format.formatTag = tag;
        format.channels = 2;
        format.sampleRate = 8000;
        {
            LSoundSink sink;
            CreateWaveSinkForFormat(&sink, path.c_str(), &format);
            ASSERT_FALSE(sink->HasFailed());
            // 58 bytes are 12 for RIFF and WAVE, 26 for the "fmt " chunk with its 18-byte body, 12
            // for "fact" and 8 for the data header.
            EXPECT_EQ(ReadFileBytes(path).size(), 58u);
            WriteFramesInBlocks(sink, std::vector<float>(200, 0.0f));
        }
        std::string b = ReadFileBytes(path);
        ASSERT_EQ(b.size(), 258u);
        EXPECT_EQ(LoadLE32At(b, 4), 250u);
        EXPECT_EQ(LoadLE32At(b, 16), 18u);
        EXPECT_EQ(LoadLE16At(b, 20), tag);
        EXPECT_EQ(LoadLE32At(b, 28), 16000u);
        EXPECT_EQ(LoadLE16At(b, 32), 2u);
        EXPECT_EQ(LoadLE16At(b, 34), 8u);
        EXPECT_EQ(b.substr(38, 4), "fact");
        // The "fact" chunk counts frames, not samples: 200 samples in two channels are 100.
        EXPECT_EQ(LoadLE32At(b, 46), 100u);
        EXPECT_EQ(b.substr(50, 4), "data");
        EXPECT_EQ(LoadLE32At(b, 54), 200u);
        // Silence is not a zero byte in either law: zero encodes as 0xD5 in A-law and 0xFF in
        // mu-law.
        EXPECT_EQ(uint8_t(b[58]), tag == 6 ? 0xD5 : 0xFF);
    }
}

TEST(WaveSaveFormatFile, StoredRecordReplacesDefaultsOnlyWhenValid)
{
    IoTestFolder dir;
    WaveSaveFormat stored;
    stored.formatTag = 3;
    stored.channels = 0x0301; // only the low byte counts
    stored.sampleRate = 96000;
    stored.bitsPerSample = 32;
    stored.dither = 0;
    std::string good = dir.File("WavCodec.wff");
    ASSERT_TRUE(WriteWaveSaveFormat(stored, good.c_str()));
    EXPECT_EQ(ReadFileBytes(good).size(), kWaveSaveFormatFileSize);

    WaveSaveFormat f;
    ReadWaveSaveFormat(&f, good.c_str());
    EXPECT_EQ(f.formatTag, 3);
    EXPECT_EQ(f.sampleRate, 96000u);
    EXPECT_EQ(f.dither, 0);

    WaveSaveFormat bad = stored;
    // The low byte is zero, so the record counts as having no channels although the whole field is
    // not zero.
    bad.channels = 0x0100;
    std::string noChannels = dir.File("bad.wff");
    ASSERT_TRUE(WriteWaveSaveFormat(bad, noChannels.c_str()));
    // The bytes are non-zero, so no field can be refused for being zero and the length has to
    // decide.
    std::string shortFile = dir.Write("short.wff", std::string(100, '\1'));
    std::string otherName = dir.File("WavCodec.bin");
    ASSERT_TRUE(WriteWaveSaveFormat(stored, otherName.c_str()));
    // Each path fails for a different reason: no channels, too short, wrong extension, no such
    // file. The defaults in keep must survive all four.
    for (const std::string& path : {noChannels, shortFile, otherName, dir.File("none.wff")}) {
        SCOPED_TRACE(path);
        WaveSaveFormat keep;
        ReadWaveSaveFormat(&keep, path.c_str());
        EXPECT_EQ(keep.formatTag, 1);
        EXPECT_EQ(keep.sampleRate, 44100u);
    }
}

TEST(WaveSaveFormatFile, EachCheckAndTheLockKeepTheCallersRecord)
{
    IoTestFolder dir;
    WaveSaveFormat stored;
    stored.formatTag = 3;
    stored.sampleRate = 96000;
    // Each refused row differs from the accepted first one in a single point. A rate of 1 passes,
    // so only zero is refused there, and the name must end in exactly ".wff", in lower case.
    struct Case
    {
        const char* name;
        uint16_t tag;
        uint16_t channels;
        uint32_t rate;
        bool taken;
    } cases[] = {
        {"ok.wff", 3, 2, 96000, true},          {"tag0.wff", 0, 2, 96000, false},
        {"ch0.wff", 3, 0, 96000, false},        {"rate0.wff", 3, 2, 0, false},
        {"rate1.wff", 3, 1, 1, true},           {"upper.WFF", 3, 2, 96000, false},
        {"double.wff.bak", 3, 2, 96000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaveSaveFormat f = stored;
        f.formatTag = c.tag;
        f.channels = c.channels;
        f.sampleRate = c.rate;
        const std::string path = dir.File(c.name);
        ASSERT_TRUE(WriteWaveSaveFormat(f, path.c_str()));
        // A fresh record starts at 44100, a rate no row stores, so the rate alone shows whether
        // the file was taken.
        WaveSaveFormat read;
        ReadWaveSaveFormat(&read, path.c_str());
        EXPECT_EQ(read.sampleRate, c.taken ? c.rate : 44100u);
    }
    // Held exclusively by another writer: the caller's record stays.
    const std::string held = dir.File("held.wff");
    ASSERT_TRUE(WriteWaveSaveFormat(stored, held.c_str()));
    const int fd = open(held.c_str(), O_RDONLY);
    // flock grants an exclusive lock on a read-only descriptor too. The reader must give up rather
    // than wait, since this same thread holds the lock and a wait would never end.
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    WaveSaveFormat read;
    ReadWaveSaveFormat(&read, held.c_str());
    EXPECT_EQ(read.sampleRate, 44100u);
    // Closing the only descriptor drops the lock, and the same file now reads normally, which
    // shows that the lock alone stood in the way.
    close(fd);
    ReadWaveSaveFormat(&read, held.c_str());
    EXPECT_EQ(read.sampleRate, 96000u);
}

} // namespace
