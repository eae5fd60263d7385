/*
 * Writes short signals through the AIFF, AIFC, AU, raw and WAV sinks and compares the resulting
 * files byte by byte with known headers and sample codes. The AIFF and AU sinks put a provisional
 * header in the file on creation and fill in the real sizes when they are released, so tests close
 * the sink, often by ending an inner block, before they read the final header. A sink that cannot
 * be made still exists and answers HasFailed. Header fields are checked at fixed offsets and are
 * big-endian.
 */
#include "audio/io/save/sound_file_sink.h"

#include "audio/io/sink_test_helper.h"
#include "audio/io/wave/sound_file_source.h"
#include "audio/io/wave/wave_sink.h"
#include "audio/io/wave_test_helper.h"
#include "audio/stream/test_sources.h"
#include "audio/stream/write_source_to_sink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace {

TEST(FileSinkAiff, FinalHeaderOf16BitStereo)
{
    IoTestFolder dir;
    std::string path = dir.File("a.aiff");
    {
        LSoundSink sink;
        CreateAiffSink(&sink, path.c_str(), 44100, 2, 16, false, true);
        ASSERT_FALSE(sink->HasFailed());
        // Read while the sink is still open. The header is already on disk with a FORM size of 46,
        // the 54 header bytes less the first 8, and a data size of all ones until the real one is
        // known.
        std::string provisional = ReadFileBytes(path);
        ASSERT_EQ(provisional.size(), 54u);
        EXPECT_EQ(LoadBE32At(provisional, 4), 46u);
        EXPECT_EQ(LoadBE32At(provisional, 42), 0xFFFFFFFFu);
        // 300 does not divide 1000, so the last block is a short one of 100 frames.
        WriteFramesInBlocks(sink, TestSignal(1000, 2, 44100, 0.5f), 300);
    }
    std::string b = ReadFileBytes(path);
    // 1000 frames of two 16-bit channels are 4000 bytes after the 54-byte header. The FORM size
    // leaves out its own first 8 bytes, giving 4046, and the SSND size adds 8 for its offset and
    // block size fields, giving 4008.
    ASSERT_EQ(b.size(), 4054u);
    EXPECT_EQ(b.substr(0, 4), "FORM");
    EXPECT_EQ(LoadBE32At(b, 4), 4046u);
    EXPECT_EQ(b.substr(8, 8), "AIFFCOMM");
    EXPECT_EQ(LoadBE32At(b, 16), 18u);
    EXPECT_EQ(LoadBE16At(b, 20), 2u);
    EXPECT_EQ(LoadBE32At(b, 22), 1000u);
    EXPECT_EQ(LoadBE16At(b, 26), 16u);
    EXPECT_EQ(b.substr(28, 10), std::string("\x40\x0E\xAC\x44\0\0\0\0\0\0", 10));
    EXPECT_EQ(b.substr(38, 4), "SSND");
    EXPECT_EQ(LoadBE32At(b, 42), 4008u);
    EXPECT_EQ(LoadBE32At(b, 46), 0u);
    EXPECT_EQ(LoadBE32At(b, 50), 0u);
}

// The rate is an 80-bit float: two bytes of exponent biased by 16383, then a 64-bit mantissa whose
// top bit is set. 8000 is 0x1F40; shifted left by 3 to set the top bit of 16 it becomes 0xFA00,
// and as its highest bit is bit 12 the exponent is 16383 + 12 = 0x400B. Zero has no bit to shift
// up and is stored as ten zero bytes.
TEST(FileSinkAiff, ExtendedRateEncoding)
{
    struct Case
    {
        uint32_t rate;
        const char* bytes;
    };
    const Case cases[] = {
        {44100, "\x40\x0E\xAC\x44\0\0\0\0\0\0"},
        {48000, "\x40\x0E\xBB\x80\0\0\0\0\0\0"},
        {8000, "\x40\x0B\xFA\0\0\0\0\0\0\0"},
        {96000, "\x40\x0F\xBB\x80\0\0\0\0\0\0"},
        {2, "\x40\x00\x80\0\0\0\0\0\0\0"},
        {1, "\x3F\xFF\x80\0\0\0\0\0\0\0"},
        {0, "\0\0\0\0\0\0\0\0\0\0"},
    };
    for (const Case& c : cases) {
        uint8_t out[10];
        EncodeExtendedRate(c.rate, out);
        // Both strings get an explicit length, since the encodings contain zero bytes that would
        // otherwise end them early.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 10), std::string(c.bytes, 10)) << c.rate;
    }
}

TEST(FileSinkAifc, CompressionTypesNamesAndSampleOffset)
{
    struct Case
    {
        const char* name;
        uint32_t format; // 0: integer PCM
        uint32_t size;
        const char* type;
        const char* typeName;
        // The COMM chunk states 16 bits for A-law and u-law, the size before compression, while
        // each sample takes one byte in the file. The two fields therefore differ for those rows.
        uint16_t bits;
        uint64_t bytesPerSample;
    };
    const Case cases[] = {
        {"none16", 0, 16, "NONE", "not compressed", 16, 2},
        {"sowt", 1, 16, "sowt", "not compressed", 16, 2},
        {"fl32", 2, 32, "fl32", "32-bit floating point", 32, 4},
        {"fl64", 2, 64, "fl64", "64-bit floating point", 64, 8},
        {"alaw", 4, 16, "alaw", "ALaw 2:1", 16, 1},
        {"ulaw", 5, 16, "ulaw", "uLaw 2:1", 16, 1},
    };
    IoTestFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.File(std::string(c.name) + ".aifc");
        {
            LSoundSink sink;
            // Integer PCM goes through the AIFF function with its AIFC flag set; the other
            // encodings have a function that takes the format number.
            if (c.format == 0)
                CreateAiffSink(&sink, path.c_str(), 22050, 2, c.size, true, false);
            else
                CreateAifcSink(&sink, path.c_str(), 22050, 2, c.size, c.format);
            ASSERT_FALSE(sink->HasFailed());
            WriteFramesInBlocks(sink, TestSignal(100, 2, 22050, 0.5f));
        }
        std::string b = ReadFileBytes(path);
        size_t len = std::strlen(c.typeName);
        // The name is stored as a length byte and its text, padded so that both together are even.
        // n counts the text and any pad but not the length byte: 14 characters give 15, while the
        // 21 of "32-bit floating point" stay 21.
        size_t n = len % 2 == 0 ? len + 1 : len;
        // The 71 bytes are FORM 12, FVER 12, the COMM chunk head 8, its fixed fields 18, the type
        // 4, the length byte 1 and the SSND head 16. This puts the type at 50, the length byte at
        // 54 and the text at 55.
        size_t header = 71 + n;
        if (std::string(c.typeName) == "not compressed") {
            EXPECT_EQ(header, 86u);
        }
        size_t data = 100 * 2 * c.bytesPerSample;
        ASSERT_EQ(b.size(), header + data);
        EXPECT_EQ(b.substr(0, 4), "FORM");
        EXPECT_EQ(LoadBE32At(b, 4), b.size() - 8);
        EXPECT_EQ(b.substr(8, 8), "AIFCFVER");
        EXPECT_EQ(LoadBE32At(b, 20), 0xA2805140u);
        EXPECT_EQ(b.substr(24, 4), "COMM");
        // 18 bytes of fixed fields, 4 of type and 1 of length come before the n bytes of name.
        EXPECT_EQ(LoadBE32At(b, 28), 23 + n);
        EXPECT_EQ(LoadBE32At(b, 34), 100u);
        EXPECT_EQ(LoadBE16At(b, 38), c.bits);
        EXPECT_EQ(b.substr(50, 4), c.type);
        EXPECT_EQ(uint8_t(b[54]), len);
        EXPECT_EQ(b.substr(55, len), c.typeName);
        EXPECT_EQ(b.substr(header - 16, 4), "SSND");
        EXPECT_EQ(LoadBE32At(b, header - 12), data + 8);
    }
}

TEST(FileSinkAifc, OddDataGetsPadByteCountedInForm)
{
    IoTestFolder dir;
    for (bool aifc : {false, true}) {
        SCOPED_TRACE(aifc);
        std::string path = dir.File(aifc ? "odd.aifc" : "odd.aiff");
        {
            LSoundSink sink;
            CreateAiffSink(&sink, path.c_str(), 44100, 1, 8, aifc, false);
            // Three 8-bit mono samples are three bytes, so one pad byte follows. The FORM size
            // counts it, 54 + 4 - 8 = 50 for AIFF, but the SSND size does not: 3 + 8 = 11.
            WriteFramesInBlocks(sink, std::vector<float>{0.5f, -0.5f, 0.25f});
        }
        std::string b = ReadFileBytes(path);
        size_t header = aifc ? 86 : 54;
        ASSERT_EQ(b.size(), header + 4);
        EXPECT_EQ(LoadBE32At(b, 4), b.size() - 8);
        EXPECT_EQ(LoadBE32At(b, header - 12), 3u + 8u);
        EXPECT_EQ(b.back(), '\0');
    }
}

TEST(FileSinkAifc, UnsupportedCombinationsFail)
{
    IoTestFolder dir;
    struct Case
    {
        uint32_t size;
        uint32_t format;
    };
    // Format 2 is floating point and exists in 32 and 64 bits, so 16 and 24 bits are refused.
    // Formats 3 and 6 are refused at 16 bits.
    for (Case c : {Case{16, 3}, Case{16, 6}, Case{16, 2}, Case{24, 2}}) {
        LSoundSink sink;
        std::string path = dir.File("x.aifc");
        CreateAifcSink(&sink, path.c_str(), 44100, 2, c.size, c.format);
        // A refused combination still yields a sink object, so a caller may ask HasFailed without
        // testing for an empty handle. It reports the requested rate but one channel, not the two
        // asked for.
        ASSERT_FALSE(sink.IsEmpty());
        EXPECT_TRUE(sink->HasFailed()) << c.format << "/" << c.size;
        EXPECT_EQ(sink->GetRate(), 44100);
        EXPECT_EQ(sink->GetChannels(), 1);
    }
    LSoundSink sink;
    CreateAiffSink(&sink, dir.File("x.aiff").c_str(), 44100, 2, 12, false, true);
    EXPECT_TRUE(sink->HasFailed());
}

TEST(FileSinkAu, HeaderByEncoding)
{
    IoTestFolder dir;
    struct Case
    {
        uint32_t encoding;
        size_t bytes;
    };
    // The rows share one path, so the provisional size of 24 also shows that creating a sink
    // discards the previous file. The 50 stereo frames are 100 samples: encoding 3 takes 200 bytes
    // and gives a file of 224.
    for (Case c : {Case{1, 1}, Case{2, 1}, Case{3, 2}, Case{27, 1}}) {
        SCOPED_TRACE(c.encoding);
        std::string path = dir.File("a.au");
        {
            LSoundSink sink;
            CreateAuSink(&sink, path.c_str(), 11025, 2, c.encoding);
            ASSERT_FALSE(sink->HasFailed());
            std::string provisional = ReadFileBytes(path);
            ASSERT_EQ(provisional.size(), 24u);
            EXPECT_EQ(LoadBE32At(provisional, 8), 0xFFFFFFFFu);
            WriteFramesInBlocks(sink, TestSignal(50, 2, 11025, 0.5f));
        }
        std::string b = ReadFileBytes(path);
        ASSERT_EQ(b.size(), 24 + 100 * c.bytes);
        EXPECT_EQ(b.substr(0, 4), ".snd");
        EXPECT_EQ(LoadBE32At(b, 4), 24u);
        EXPECT_EQ(LoadBE32At(b, 8), 100 * c.bytes);
        EXPECT_EQ(LoadBE32At(b, 12), c.encoding);
        EXPECT_EQ(LoadBE32At(b, 16), 11025u);
        EXPECT_EQ(LoadBE32At(b, 20), 2u);
    }
    LSoundSink sink;
    CreateAuSink(&sink, dir.File("b.au").c_str(), 11025, 2, 5);
    EXPECT_TRUE(sink->HasFailed());
}

TEST(FileSinkG711, KnownCodesAndClippingBeyondFullScale)
{
    EXPECT_EQ(EncodeMuLaw(0.0f), 0xFF);
    EXPECT_EQ(EncodeMuLaw(1.0f), 0x80);
    EXPECT_EQ(EncodeMuLaw(-1.0f), 0x00);
    EXPECT_EQ(EncodeALaw(0.0f), 0xD5);
    EXPECT_EQ(EncodeALaw(1.0f), 0xAA);
    EXPECT_EQ(EncodeALaw(-1.0f), 0x2A);
    // These values would not fit an integer, and converting such a float is undefined in C++, so
    // the encoders have to clip first. Infinity must end at the same code as 1.0.
    for (float big : {5.0f, 20.0f, 1e30f, std::numeric_limits<float>::infinity()}) {
        EXPECT_EQ(EncodeMuLaw(big), 0x80) << big;
        EXPECT_EQ(EncodeMuLaw(-big), 0x00) << big;
        EXPECT_EQ(EncodeALaw(big), 0xAA) << big;
        EXPECT_EQ(EncodeALaw(-big), 0x2A) << big;
    }
    // NaN passes no ordinary range comparison, so it needs its own check; it is encoded as
    // silence, with the same codes as 0.0.
    float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(EncodeMuLaw(nan), 0xFF);
    EXPECT_EQ(EncodeALaw(nan), 0xD5);
}

// Every code the reader decodes encodes back to itself (the two ways of
// writing zero aside), so saving what was opened changes nothing.
TEST(FileSinkG711, EncodersInvertTheReadersDecoding)
{
    for (LSampleLayout layout : {LSampleLayout::kMuLaw, LSampleLayout::kALaw}) {
        // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not
        // end.
        for (int code = 0; code < 256; ++code) {
            uint8_t in = uint8_t(code);
            float x;
            ConvertSamples(layout, &x, &in, 1);
            // In u-law both 0xFF and 0x7F decode to zero, and the encoder can return only one of
            // them, 0xFF.
            if (x == 0.0f)
                continue;
            uint8_t back = layout == LSampleLayout::kMuLaw ? EncodeMuLaw(x) : EncodeALaw(x);
            EXPECT_EQ(back, code) << (layout == LSampleLayout::kMuLaw ? "u-law " : "A-law ") << x;
        }
    }
}

TEST(FileSinkRaw, CodecsWriteTheirEncodingsWithoutHeader)
{
    struct Case
    {
        uint32_t codec;
        // Entries with zero bytes are built with a length. Codecs 3 and 6 hold the same 16-bit
        // value in opposite byte orders, as do 7 and 8 for the float 0x3F800000. In the integer
        // codecs 1.0 becomes the highest code, such as 0x7F or 0x7FFF.
        std::string silence; // bytes of 0.0
        std::string one;     // bytes of 1.0
    };
    const Case cases[] = {
        {1, "\xFF", "\x80"},
        {2, "\xD5", "\xAA"},
        {3, std::string("\0\0", 2), "\xFF\x7F"},
        {4, "\x80", "\xFF"},
        {5, std::string(1, '\0'), "\x7F"},
        {6, std::string("\0\0", 2), "\x7F\xFF"},
        {7, std::string(4, '\0'), std::string("\0\0\x80\x3F", 4)},
        {8, std::string(4, '\0'), std::string("\x3F\x80\0\0", 4)},
    };
    IoTestFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codec);
        std::string path = dir.File("a.raw");
        {
            LSoundSink sink;
            CreateRawAudioSink(&sink, path.c_str(), 8000, 1, c.codec);
            ASSERT_FALSE(sink->HasFailed());
            const float in[] = {0.0f, 1.0f};
            sink->Write(in, 2);
        }
        EXPECT_EQ(ReadFileBytes(path), c.silence + c.one);
    }
    // 0 and 9 lie just outside the valid range of 1 to 8.
    for (uint32_t codec : {0u, 9u, 100u}) {
        LSoundSink sink;
        CreateRawAudioSink(&sink, dir.File("b.raw").c_str(), 8000, 1, codec);
        EXPECT_TRUE(sink->HasFailed()) << codec;
    }
}

TEST(FileSinkDither, AiffDithersOnlyAboveEightKilohertz)
{
    IoTestFolder dir;
    // Writes the same quiet signal with dither on or off and returns the samples without the
    // 54-byte header, so a difference can only come from the dither flag.
    auto write = [&](uint32_t rate, bool dither) {
        std::string path = dir.File("d.aiff");
        {
            LSoundSink sink;
            CreateAiffSink(&sink, path.c_str(), rate, 1, 8, false, dither);
            WriteFramesInBlocks(sink, TestSignal(2000, 1, int32_t(rate), 0.05f), 333);
        }
        return ReadFileBytes(path).substr(54);
    };
    // At exactly 8000 Hz the flag has no effect, so the limit itself belongs to the rates without
    // dither.
    EXPECT_EQ(write(8000, true), write(8000, false));
    EXPECT_NE(write(44100, true), write(44100, false));
}

TEST(FileSinkTruncate, LongWriteCallsAreSplitNotCut)
{
    IoTestFolder dir;
    std::string path = dir.File("long.au");
    {
        LSoundSink sink;
        CreateAuSink(&sink, path.c_str(), 8000, 2, kAuLinear16);
        // The block size equals the signal length, so the sink gets all 20000 frames in one call:
        // 20000 x 2 channels x 2 bytes = 80000 bytes.
        WriteFramesInBlocks(sink, TestSignal(20000, 2, 8000, 0.5f), 20000);
        EXPECT_EQ(sink->GetFramesWritten(), 20000);
    }
    EXPECT_EQ(ReadFileBytes(path).size(), 24u + 80000u);
}

TEST(FileSinkTruncate, CutsAfterTheHeader)
{
    IoTestFolder dir;
    std::string path = dir.File("t.au");
    LSoundSink sink;
    CreateAuSink(&sink, path.c_str(), 8000, 1, 3);
    WriteFramesInBlocks(sink, TestSignal(100, 1, 8000, 0.5f));
    // Truncate counts frames, not bytes. 500 is more than the 100 written, so the file stays at 24
    // + 200 bytes; 10 then cuts it to 24 + 20. The release afterwards must store the shortened
    // size of 20.
    sink->Truncate(500);
    EXPECT_EQ(ReadFileBytes(path).size(), 224u);
    sink->Truncate(10);
    EXPECT_EQ(ReadFileBytes(path).size(), 44u);
    sink.Release();
    std::string b = ReadFileBytes(path);
    EXPECT_EQ(LoadBE32At(b, 8), 20u);
}

} // namespace

// An unedited 8-bit file read back holds -128 / 127 where it held its lowest
// code. Rendered through the limiter (the sound comes from a float cache),
// every 8-bit writer keeps every code; the AU writer's rounding stops at
// -127, for that sample alone.
TEST(FileSink8Bit, ALimitedRenderKeepsEveryCode)
{
    struct Case
    {
        const char* name;
        std::function<void(LSoundSink*, const std::string&)> make;
        size_t header;
        bool isSigned;
        int lowest; // the lowest code the writer stores
    };
    const Case cases[] = {
        {"wav", [](LSoundSink* s, const std::string& p) { CreateWaveSink(s, p.c_str(), 8000, 2, 8, false); },
         44, false, -128},
        {"aiff",
         [](LSoundSink* s, const std::string& p) { CreateAiffSink(s, p.c_str(), 8000, 2, 8, false, false); },
         54, true, -128},
        {"raw unsigned",
         [](LSoundSink* s, const std::string& p) {
             CreateRawAudioSink(s, p.c_str(), 8000, 2, kRawCodecUnsigned8);
         },
         0, false, -128},
        {"raw signed, rounded as AU",
         [](LSoundSink* s, const std::string& p) {
             CreateRawAudioSink(s, p.c_str(), 8000, 2, kRawCodecSigned8);
         },
         0, true, -127},
    };
    std::vector<float> samples;
    // 7 shares no factor with 256, so any 256 samples in a row visit every code once. Dividing by
    // 127 makes code -128 about -1.008, slightly beyond full scale, which is the value the limiter
    // could disturb.
    for (int i = 0; i < 3000; i++)
        samples.push_back(float((i * 7 % 256) - 128) / 127.0f);
    IoTestFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("a.out");
        {
            LSoundSource source(new TestBufferSource(8000, 2, samples, kPeakBoundUnknown));
            LSoundSink sink;
            c.make(&sink, path);
            ASSERT_FALSE(sink->HasFailed());
            // The job only borrows the source and the sink, which live until the block ends.
            // Closing the sink there completes the file before it is read.
            SoundWriteJob job;
            job.source = source.Get();
            job.sink = sink.Get();
            job.limit = 1;
            ASSERT_EQ(WriteSourceToSink(nullptr, &job), kWriteDone);
        }
        const std::string bytes = ReadFileBytes(path);
        ASSERT_GE(bytes.size(), c.header + samples.size());
        size_t changed = 0;
        for (size_t i = 0; i < samples.size(); i++) {
            // Sample 0 has code -128, stored as 0 in an unsigned file and as 0x80 in a signed one;
            // the writer that stops at -127 stores 0x81.
            const int code = std::max(c.lowest, int(i * 7 % 256) - 128);
            const uint8_t want = uint8_t(c.isSigned ? code : code + 128);
            // The count goes up for each wrong sample, but only the first five are printed, so a
            // broken writer does not flood the log.
            if (uint8_t(bytes[c.header + i]) != want && changed++ < 5)
                ADD_FAILURE() << "sample " << i << ": " << int(uint8_t(bytes[c.header + i])) << " for "
                              << int(want);
        }
        EXPECT_EQ(changed, 0u);
    }
}
