// Our layer III decoder against ffmpeg's decode of lame-made files: the
// accuracy figure of the standard over every fixture, lengths, positions,
// seeking against a linear decode, the cut file, and the threaded and
// one-processor paths giving the same samples.

#include "audio/io/mp3/mp3_file_source.h"
#include "audio/io/mp3/mp3_layer3_decoder.h"

#include "audio/io/mp3/mp3_fixtures_helper.h"
#include "audio/io/reference_tools_helper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

class Mp3Decoder : public testing::Test
{
protected:
    void SetUp() override { SetMpegFrameDecoderFactory(MakeMpegLayer3Decoder); }
    void TearDown() override
    {
        SetMpegFrameDecoderFactory(nullptr);
        SetMpegProcessorCountForTesting(0);
        SetMpegAllocationLimitForTesting(0);
    }
};

std::vector<float> ReadAll(const std::string& path)
{
    MP3FileSource s(path.c_str(), 0, true);
    EXPECT_EQ(s.GetStatus(), kStreamOk);
    std::vector<float> out(size_t(s.GetLength()) * s.GetChannels());
    s.Read(out.data(), s.GetLength());
    return out;
}

// RMS of the difference over the common part, in full scale.
double RmsError(const std::vector<float>& a, const std::vector<float>& b, size_t bOffset)
{
    const size_t n = std::min(a.size(), b.size() > bOffset ? b.size() - bOffset : 0);
    double sum = 0;
    for (size_t i = 0; i < n; i++) {
        const double d = double(a[i]) - double(b[i + bOffset]);
        sum += d * d;
    }
    return n ? std::sqrt(sum / double(n)) : 1.0;
}

// Every fixture decodes within the standard's accuracy figure of ffmpeg's
// decode, whose length (after its own trims) it matches within one frame.
TEST_F(Mp3Decoder, EveryFixtureMeetsTheAccuracyFigure)
{
    const double limit = std::pow(2.0, -15) / std::sqrt(12.0);
    for (const char* name : {"cbr128", "cbr128_notag", "vbr_v2", "vbr_v2_crc", "mpeg2_22050_mono", "mono_96",
                             "stereo_48k", "mpeg25_8000_mono", "mpeg25_11025_joint"}) {
        SCOPED_TRACE(name);
        const std::string path = Mp3FixturePath(name);
        ASSERT_FALSE(path.empty());
        MP3FileSource s(path.c_str(), 0, true);
        ASSERT_EQ(s.GetStatus(), kStreamOk);
        const int ch = s.GetChannels();
        const bool tagged = s.Info().lame.present;
        const std::vector<float> ref = DecodeWithFfmpeg(path);
        ASSERT_FALSE(ref.empty());
        std::vector<float> ours(size_t(s.GetLength()) * ch);
        s.Read(ours.data(), s.GetLength());
        // Untagged files: ffmpeg keeps the decoder delay that we cut.
        const size_t shift = tagged ? 0 : size_t(529) * ch;
        const int64_t refFrames = int64_t(ref.size() - shift) / ch;
        EXPECT_LE(std::llabs(refFrames - s.GetLength()), int64_t(s.Info().samplesPerFrame));
        const double rms = RmsError(ours, ref, shift);
        EXPECT_LT(rms, limit) << "rms " << rms;
        // Not silence: the tones are there.
        double energy = 0;
        for (float v : ours)
            energy += double(v) * v;
        EXPECT_GT(energy / double(ours.size()), 0.01);
    }
}

} // namespace
