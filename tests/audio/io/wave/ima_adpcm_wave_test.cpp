#include "audio/io/open/open_sound_file.h"
#include "audio/io/wave/wave_file.h"
#include "audio/io/wave_test_helper.h"
#include "audio/stream/ima_adpcm_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Runs sox; fixtures and the reference decode come from it.
void Sox(const std::string& args)
{
    const std::string line = "sox " + args + " 2>/dev/null";
    ASSERT_EQ(std::system(line.c_str()), 0) << line;
}

std::vector<int16_t> ReadRaw16(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> out(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = int16_t(uint16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8));
    return out;
}

// Back to the 16-bit value the decoder produced (the stream scales by 16 / 524287).
int32_t To16(float v)
{
    return int32_t(std::lround(double(v) * 524287.0 / 16.0));
}

class ImaAdpcmWave : public testing::Test
{
protected:
    void SetUp() override
    {
        wav_ = dir_.File("tone.wav");
        // A sweep with a rising level exercises small and large steps.
        Sox("-n -r 22050 -c 1 -e ima-adpcm \"" + wav_ + "\" synth 2 sine 200-6000 fade q 0.3 2 0.2");
        Sox("\"" + wav_ + "\" -t raw -e signed-integer -b 16 \"" + dir_.File("tone.raw") + "\"");
        reference_ = ReadRaw16(dir_.File("tone.raw"));
        ASSERT_GT(reference_.size(), 20000u);
    }

    void ExpectWithinOneLsb(LSoundSourceBase& s, LSoundTime from, LSoundTime frames)
    {
        std::vector<float> got(static_cast<size_t>(frames));
        for (LSoundTime done = 0; done < frames; done += 4096)
            s.Read(got.data() + done, std::min<LSoundTime>(4096, frames - done));
        ASSERT_EQ(s.GetStatus(), kStreamOk);
        int worst = 0;
        for (LSoundTime i = 0; i < frames; ++i)
            worst = std::max(worst, std::abs(To16(got[size_t(i)]) - reference_[size_t(from + i)]));
        EXPECT_LE(worst, 1) << "from " << from;
    }

    IoTestFolder dir_;
    std::string wav_;
    std::vector<int16_t> reference_;
};

TEST_F(ImaAdpcmWave, OpensThroughTheDispatchAndMatchesSoxWithinOneLsb)
{
    LNullTaskContext inner;
    LOpenTaskContext ctx(&inner);
    LSoundSource s;
    ASSERT_EQ(OpenSoundFile(s, wav_.c_str(), &ctx, true, dir_.File("x").c_str()), kOpenDone);
    ASSERT_EQ(s->GetStatus(), kStreamOk);
    EXPECT_EQ(s->GetRate(), 22050);
    EXPECT_EQ(s->GetChannels(), 1);
    // sox fills the last block, so both count whole blocks.
    EXPECT_EQ(s->GetLength(), LSoundTime(reference_.size()));
    ExpectWithinOneLsb(*s, 0, s->GetLength());
}

TEST_F(ImaAdpcmWave, SeekIntoTheFifthBlockMatchesSox)
{
    LSoundSource s;
    OpenWaveFile(s, wav_.c_str());
    ASSERT_EQ(s->GetStatus(), kStreamOk);
    auto* adpcm = dynamic_cast<LImaAdpcmSource*>(s.Get());
    ASSERT_NE(adpcm, nullptr);
    const LSoundTime per_block = adpcm->SamplesPerBlock();
    for (LSoundTime target : {4 * per_block + per_block / 2, 4 * per_block + 1, 4 * per_block}) {
        s->Seek(target);
        ExpectWithinOneLsb(*s, target, 3000);
    }
}

TEST_F(ImaAdpcmWave, StereoIsRefusedAsUnsupported)
{
    const std::string stereo = dir_.File("stereo.wav");
    Sox("-n -r 8000 -c 2 -e ima-adpcm \"" + stereo + "\" synth 0.2 sine 440");
    LSoundSource s;
    OpenWaveFile(s, stereo.c_str());
    EXPECT_EQ(s->GetStatus(), kStreamUnsupported);
}

// A data chunk claiming more than the file holds ends with the file's whole
// blocks, never at the length its size field claims.
TEST(ImaAdpcmWaveBadInput, DataChunkLongerThanTheFileEndsWithItsWholeBlocks)
{
    IoTestFolder dir;
    // A block alignment of 1 is clamped to 4: one header sample per block.
    std::string fmt = FmtBody(17, 1, 8000, 4);
    std::string blocks;
    for (int16_t v : {100, -200, 300})
        blocks += std::string{char(v & 0xFF), char((uint16_t(v) >> 8) & 0xFF), 0, 0};
    std::string file = Riff(Chunk("fmt ", fmt) + ChunkHeader("data", 4000) + blocks + "\x7F\x7F");
    const std::string path = dir.Write("cut.wav", file);
    LSoundSource s;
    OpenWaveFile(s, path.c_str());
    ASSERT_EQ(s->GetStatus(), kStreamOk);
    EXPECT_EQ(s->GetLength(), 3);
    std::vector<float> got(10, 7.0f);
    s->Read(got.data(), 10);
    EXPECT_EQ(To16(got[0]), 100);
    EXPECT_EQ(To16(got[1]), -200);
    EXPECT_EQ(To16(got[2]), 300);
    for (size_t i = 3; i < got.size(); ++i)
        ASSERT_EQ(got[i], 0.0f) << i;
}

// Block headers at both ends of the 16-bit range: 32767 x 16 / 524287 and
// -32768 x 16 / 524287 pass the stream's stated peak bound (32767 / 32768),
// which writers trust to skip their limiter, so they read as that bound.
TEST(ImaAdpcmWaveBadInput, ExtremeHeaderSamplesStayWithinThePeakBound)
{
    IoTestFolder dir;
    std::string blocks;
    for (int v : {-32768, 32767, 0})
        blocks += std::string{char(v & 0xFF), char((v >> 8) & 0xFF), 0, 0};
    const std::string path =
        dir.Write("extremes.wav", Riff(Chunk("fmt ", FmtBody(17, 1, 8000, 4)) + Chunk("data", blocks)));
    LSoundSource s;
    OpenWaveFile(s, path.c_str());
    ASSERT_EQ(s->GetStatus(), kStreamOk);
    ASSERT_EQ(s->GetLength(), 3);
    std::vector<float> got(3);
    s->Read(got.data(), 3);
    EXPECT_EQ(got[0], -32767.0f / 32768.0f);
    EXPECT_EQ(got[1], 32767.0f / 32768.0f);
    EXPECT_EQ(got[2], 0.0f);
    for (float v : got)
        EXPECT_LE(std::fabs(v), s->GetPeakBound()) << v;
}

} // namespace
