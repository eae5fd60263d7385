// Stream decoder readers against scripted programs that answer exactly the
// bytes each protocol case needs.

#include "audio/io/ffmpeg/decoder_readers.h"

#include "audio/io/wave_test_helper.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string Script(const IoTestFolder& dir, const std::string& name, const std::string& body)
{
    const std::string path = dir.File(name);
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0755);
    return path;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(LengthPrefixedReader, EachAnswerOfTheProgramGivesItsLengthAndPipeState)
{
    IoTestFolder dir;
    // Programs print with octal escapes (the shell's printf has no others);
    // those that keep their pipes wait for their input to close.
    const struct
    {
        const char* name;
        const char* body;
        uint64_t answer;
        std::string bytes;
        bool open;
    } cases[] = {
        {"closed output", "exec >&-; cat > /dev/null", 0, "", false},
        {"exits at once", "exit 0", 0, "", false},
        {"one block", "printf '\\000\\000\\000\\004ABCD'; cat > /dev/null", 4, "ABCD", true},
        {"length zero", "printf '\\000\\000\\000\\000ABCD'; cat > /dev/null", 0, "", true},
        {"cut block", "printf '\\000\\000\\000\\010ABC'", 0, "", false},
        {"block over the buffer", "printf '\\000\\000\\001\\000'; head -c 256 /dev/zero; cat > /dev/null", 0, "",
         false},
    };
    int n = 0;
    for (const auto& c : cases) {
        LAc3DecoderReader reader(48000);
        // A script of its own each: one still running reads its file as it goes.
        ASSERT_TRUE(reader.Start({Script(dir, "p" + std::to_string(n++) + ".sh", c.body)})) << c.name;
        EXPECT_GT(reader.Pid(), 0);
        std::vector<uint8_t> out(255, 0xEE);
        EXPECT_EQ(c.answer, reader.ReadDecoded(out.data(), out.size())) << c.name;
        EXPECT_EQ(c.bytes, std::string(out.begin(), out.begin() + long(c.bytes.size()))) << c.name;
        if (c.bytes.empty() && std::string(c.name) != "cut block") { // a cut block may leave its start
            EXPECT_EQ(std::vector<uint8_t>(255, 0xEE), out) << c.name << ": nothing written";
        }
        EXPECT_EQ(c.open, reader.FromProgram() >= 0) << c.name;
        EXPECT_EQ(c.open, reader.ToProgram() >= 0) << c.name;
        EXPECT_EQ(c.open, reader.Pid() > 0) << c.name;
        if (!c.open) {
            EXPECT_EQ(0u, reader.ReadDecoded(out.data(), out.size())) << c.name << ": a closed pipe answers 0";
        }
    }
}

TEST(LengthPrefixedReader, ALengthArrivingInPiecesIsCompletedByTheNextRead)
{
    IoTestFolder dir;
    // Two bytes of the length, then the rest once a packet has come.
    const std::string program =
        Script(dir, "p.sh", "printf '\\000\\000'; head -c 7 > /dev/null; printf '\\000\\002OK'; cat > /dev/null");
    LAc3DecoderReader reader(44100);
    ASSERT_TRUE(reader.Start({program}));
    uint8_t out[16] = {};
    EXPECT_EQ(0u, reader.ReadDecoded(out, sizeof out));
    EXPECT_GE(reader.FromProgram(), 0);
    EXPECT_GE(reader.ToProgram(), 0);
    const uint8_t packet[] = {'a', 'b', 'c'};
    reader.WritePacket(packet, sizeof packet);
    EXPECT_EQ(2u, reader.ReadDecoded(out, sizeof out));
    EXPECT_EQ("OK", std::string(out, out + 2));
}

TEST(LengthPrefixedReader, PacketsGoOutBehindTheirLengthAndEmptyOnesNotAtAll)
{
    IoTestFolder dir;
    const std::string log = dir.File("in.log");
    // Takes exactly what the two packets should make, then answers.
    const std::string program =
        Script(dir, "p.sh", "head -c 13 > '" + log + "'; printf '\\000\\000\\000\\001X'; cat > /dev/null");
    LAacDecoderReader reader(44100, 2);
    ASSERT_TRUE(reader.Start({program}));
    const uint8_t first[] = {'a', 'b', 'c'}, second[] = {'d', 'e'};
    reader.WritePacket(first, sizeof first);
    reader.WritePacket(second, 0);
    reader.WritePacket(second, sizeof second);
    uint8_t out[4];
    ASSERT_EQ(1u, reader.ReadDecoded(out, sizeof out));
    EXPECT_EQ(std::string("\0\0\0\3abc\0\0\0\2de", 13), ReadAll(log));
}

TEST(LengthPrefixedReader, WritesToAProgramThatHasGoneAreSkipped)
{
    IoTestFolder dir;
    LAc3DecoderReader reader(48000);
    ASSERT_TRUE(reader.Start({Script(dir, "p.sh", "exec <&-; printf '\\000\\000\\000\\001Z'; exec >&-; sleep 1")}));
    uint8_t out[4];
    ASSERT_EQ(1u, reader.ReadDecoded(out, sizeof out)); // it has closed its input by now
    std::vector<uint8_t> big(1 << 20, 1);                // more than a pipe holds
    reader.WritePacket(big.data(), big.size());         // EPIPE, not the end of the editor
    EXPECT_LT(reader.ToProgram(), 0);
    EXPECT_EQ(0u, reader.ReadDecoded(out, sizeof out));
    EXPECT_LT(reader.FromProgram(), 0);
}

TEST(LengthPrefixedReader, AnAnnouncedMegabyteLeavesTheConversionBufferUntouched)
{
    IoTestFolder dir;
    // 1,000,000 = 0x000F4240, and the bytes to go with it.
    const std::string program = Script(dir, "p.sh", "printf '\\000\\017\\102\\100'; head -c 1000000 /dev/zero");
    LAc3DecoderReader reader(48000);
    ASSERT_TRUE(reader.Start({program}));
    constexpr size_t kCapacity = 192000;
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[kCapacity]); // exactly this big: the sanitizer sees past it
    std::fill(buffer.get(), buffer.get() + kCapacity, 0x5A);
    EXPECT_EQ(0u, reader.ReadDecoded(buffer.get(), kCapacity));
    EXPECT_TRUE(std::all_of(buffer.get(), buffer.get() + kCapacity, [](uint8_t b) { return b == 0x5A; }));
    EXPECT_LT(reader.FromProgram(), 0);
    EXPECT_LT(reader.ToProgram(), 0);
    EXPECT_EQ(-1, reader.Pid());
}

// Two 12.2 kbit/s frames: header bytes of type 7 and 31 bytes each.
std::string TwoType7Frames()
{
    std::string packet;
    for (int f = 0; f < 2; f++) {
        packet += char(7 << 3 | 4);
        packet += std::string(31, char('0' + f));
    }
    return packet;
}

TEST(AmrReader, HeaderOnceEvenBeforeAnEmptyPacketThen320BytesAFrame)
{
    IoTestFolder dir;
    const std::string log = dir.File("in.log");
    const std::string program =
        Script(dir, "p.sh", "head -c 70 > '" + log + "'; head -c 640 /dev/zero | tr '\\000' a; cat > /dev/null");
    LAmrDecoderReader reader;
    ASSERT_TRUE(reader.Start({program}));
    EXPECT_EQ(8000u, reader.SampleRate());
    EXPECT_EQ(1, reader.Channels());
    std::vector<uint8_t> out(1000, 0);
    reader.WritePacket(nullptr, 0);
    EXPECT_EQ(0, reader.FrameCount());
    EXPECT_EQ(0u, reader.ReadDecoded(out.data(), out.size())); // no frames: nothing read
    const std::string packet = TwoType7Frames();
    reader.WritePacket(reinterpret_cast<const uint8_t*>(packet.data()), packet.size());
    EXPECT_EQ(2, reader.FrameCount());
    ASSERT_EQ(640u, reader.ReadDecoded(out.data(), out.size()));
    EXPECT_EQ(std::string(640, 'a'), std::string(out.begin(), out.begin() + 640));
    EXPECT_EQ("#!AMR\n" + packet, ReadAll(log));
}

TEST(AmrReader, MoreFramesThanTheBufferTakesClosesThePipes)
{
    IoTestFolder dir;
    LAmrDecoderReader reader;
    ASSERT_TRUE(reader.Start({Script(dir, "p.sh", "cat > /dev/null & head -c 400000 /dev/zero; wait")}));
    // 1000 one-byte frames (type 15, no data) would be 320,000 bytes.
    const std::vector<uint8_t> packet(1000, 15 << 3);
    reader.WritePacket(packet.data(), packet.size());
    EXPECT_EQ(1000, reader.FrameCount());
    std::vector<uint8_t> out(192000, 0x5A);
    EXPECT_EQ(0u, reader.ReadDecoded(out.data(), out.size()));
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0x5A; }));
    EXPECT_LT(reader.FromProgram(), 0);
    EXPECT_EQ(-1, reader.Pid());
}

TEST(AmrFrames, CountedByTheStorageFormatSizes)
{
    const struct
    {
        std::vector<uint8_t> packet;
        int frames;
    } cases[] = {
        {{}, 0},
        {{7 << 3}, 1},                                  // a cut frame still counts its header
        {std::vector<uint8_t>(13, 0), 1},               // type 0: 12 bytes after the header
        {std::vector<uint8_t>(26, 0), 2},
        {{8 << 3, 0, 0, 0, 0, 0, 8 << 3, 0, 0, 0, 0, 0}, 2}, // comfort noise: 5 bytes
        {{9 << 3, 10 << 3, 14 << 3, 15 << 3}, 4},       // no data
        {{0x80 | 15 << 3 | 3, 15 << 3}, 2},             // only bits 3 to 6 are the type
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.frames, CountAmrFrames(c.packet.data(), c.packet.size())) << c.packet.size();
}

TEST(AacStreamConfig, ObjectTypeAndRateFromTheFirstTwoBytes)
{
    const struct
    {
        std::vector<uint8_t> extra;
        int objectType;
        int rate;
    } cases[] = {
        {{0x12, 0x10}, 2, 44100}, // index 4
        {{0x11, 0x90}, 2, 48000}, // index 3
        {{0x13, 0x88}, 2, 22050}, // index 7
        {{0x2B, 0x08}, 5, 24000}, // type 5, index 6
        {{0x16, 0x08}, 2, 7350},  // index 12, the table's last
        {{0x16, 0x80}, 2, 0},     // index 13: past the table
        {{0x12}, -1, 0},
        {{}, -1, 0},
    };
    for (const auto& c : cases) {
        const LAacStreamConfig config = ReadAudioSpecificConfig(c.extra.data(), c.extra.size());
        EXPECT_EQ(c.objectType, config.objectType) << c.extra.size();
        EXPECT_EQ(c.rate, config.rate) << c.extra.size();
    }
    for (const auto& [stream, reported] : {std::pair{22050u, 44100u}, {24000u, 48000u}, {8000u, 16000u},
                                           {32000u, 32000u}, {48000u, 48000u}})
        EXPECT_EQ(reported, LAacDecoderReader(stream, 2).SampleRate()) << stream;
}

} // namespace
