// Dart recordings rewrapped as TrueSpeech WAV files: ffprobe reads the header
// as TrueSpeech at 8000 Hz mono, the recording follows unchanged, and our WAV
// reader leaves it to the codec component.

#include "audio/io/mp3/dart_file.h"

#include "audio/io/mp3/mp3_fixtures_helper.h"
#include "audio/io/reference_tools_helper.h"
#include "audio/io/wave/wave_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>

namespace {

std::vector<uint8_t> FakeDart(size_t body)
{
    std::vector<uint8_t> bytes(kDartHeaderSize + body);
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = uint8_t(i < size_t(kDartHeaderSize) ? 0xAA : (i * 7 + 3) & 0xFF);
    return bytes;
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

class CancelAfter : public LNullTaskContext
{
public:
    explicit CancelAfter(int polls) : left_(polls) {}
    bool IsCancelled() override { return left_-- <= 0; }

private:
    int left_;
};

TEST(DartFile, BecomesATrueSpeechWave)
{
    const std::string folder = Mp3ScratchFolder();
    // Bodies shorter than, equal to and longer than one 32768-byte block.
    for (size_t body : {size_t(0), size_t(1000), size_t(32768), size_t(100000)}) {
        SCOPED_TRACE(body);
        const std::string dart = folder + "/note.dart", wav = folder + "/Temp1.wav";
        const std::vector<uint8_t> in = FakeDart(body);
        WriteMp3Bytes(dart, in);
        LNullTaskContext none;
        ASSERT_EQ(ConvertDartFile(&none, dart.c_str(), wav.c_str()), 0);
        const std::vector<uint8_t> out = ReadMp3Bytes(wav);
        ASSERT_EQ(out.size(), size_t(kDartWaveHeaderSize) + body);
        EXPECT_EQ(memcmp(out.data(), "RIFF", 4), 0);
        EXPECT_EQ(Le32(out, 4), out.size() - 8);
        EXPECT_EQ(memcmp(out.data() + 8, "WAVEfmt ", 8), 0);
        EXPECT_EQ(Le32(out, 16), 50u);
        EXPECT_EQ(memcmp(out.data() + 70, "data", 4), 0);
        EXPECT_EQ(Le32(out, 74), body);
        EXPECT_TRUE(std::equal(out.begin() + kDartWaveHeaderSize, out.end(), in.begin() + kDartHeaderSize));
        for (int i = 42; i < 70; i++)
            ASSERT_EQ(out[size_t(i)], 0) << i;

        // An outside reader of the header.
        std::string probe;
        ASSERT_TRUE(RunReferenceTool({"ffprobe", "-v", "error", "-show_entries",
                                      "stream=codec_name,sample_rate,channels,bit_rate", "-of",
                                      "default=nw=1", wav},
                                     &probe));
        EXPECT_NE(probe.find("codec_name=truespeech"), std::string::npos) << probe;
        EXPECT_NE(probe.find("sample_rate=8000"), std::string::npos) << probe;
        EXPECT_NE(probe.find("channels=1"), std::string::npos) << probe;
        EXPECT_NE(probe.find("bit_rate=8536"), std::string::npos) << probe; // 1067 bytes a second

        LSoundSource s;
        OpenWaveFile(s, wav.c_str());
        EXPECT_EQ(s->GetStatus(), kStreamUnsupported);
    }
}

TEST(DartFile, FailuresAndCancellation)
{
    const std::string folder = Mp3ScratchFolder();
    const std::string dart = folder + "/note.dart", wav = folder + "/Temp1.wav";
    LNullTaskContext none;

    EXPECT_EQ(ConvertDartFile(&none, (folder + "/missing.dart").c_str(), wav.c_str()), 2);
    EXPECT_NE(access(wav.c_str(), F_OK), 0);

    WriteMp3Bytes(dart, FakeDart(200000));
    // Cancelled part-way: no half-written WAV stays.
    CancelAfter cancel(2);
    EXPECT_EQ(ConvertDartFile(&cancel, dart.c_str(), wav.c_str()), 1);
    EXPECT_NE(access(wav.c_str(), F_OK), 0);

    // Held exclusively elsewhere for longer than the wait.
    const int holder = open(dart.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    EXPECT_EQ(ConvertDartFile(&none, dart.c_str(), wav.c_str()), 2);
    close(holder);

    // A WAV that cannot be created is left for the open that follows to miss.
    const std::string noFolder = folder + "/no/such/Temp1.wav";
    EXPECT_EQ(ConvertDartFile(&none, dart.c_str(), noFolder.c_str()), 0);
    EXPECT_NE(access(noFolder.c_str(), F_OK), 0);
}

} // namespace
