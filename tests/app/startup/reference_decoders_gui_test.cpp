// Files where our readers and writers once parted from the reference
// decoders, made by Debian's tools and opened by the real program
// (`klangor IN -saveas OUT -exit` in a fresh settings folder): what it saves
// must hold what the reference decodes from IN, sample for sample, and an
// unedited 8-bit file must keep every byte.

#include "tests/app/klangor_binary_helper.h"
#include "tests/app/media_tools_helper.h"
#include "tests/app/startup/save_format_table_helper.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Spit(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The sizes a writer into a pipe leaves: the RIFF and data sizes 0.
void ZeroWaveSizes(const std::string& path)
{
    std::string file = Slurp(path);
    const size_t data = file.find("data", 12);
    ASSERT_NE(data, std::string::npos);
    file.replace(4, 4, std::string(4, '\0'));
    file.replace(data + 4, 4, std::string(4, '\0'));
    Spit(path, file);
}

// Every 8-bit code in turn, the lowest included.
void WriteCodeRamp(const std::string& path)
{
    std::string bytes;
    for (int i = 0; i < 6000; i++)
        bytes += char(uint8_t(i * 7));
    Spit(path, bytes);
}

enum class Compare
{
    kSamples, // the reference's decode of IN and ffmpeg's of OUT
    kBytes,   // sox's unsigned 8-bit bytes of IN and of OUT
};

struct ReferenceCase
{
    const char* name;
    // Shell commands run in the case's folder; they make "in" + extension.
    const char* make;
    const char* extension;
    void (*patch)(const std::string& path); // after make, when set
    const char* reference;                  // "ffmpeg" or "sox"
    Compare compare;
    const char* out; // the saved file's extension
    double tolerance;
    // Over the reference: A-law reads 32768 / 32256 as loud here and is
    // saved as 16-bit codes, read back as code / 32768.
    double scale = 1.0;
};

const ReferenceCase kCases[] = {
    {"wav_piped_through_ffmpeg",
     "sox -n -r 44100 -c 2 -b 16 s.wav synth 1.3 sine 440 sine 660 && "
     "ffmpeg -nostdin -v error -i s.wav -f wav pipe: | cat > in.wav",
     ".wav", nullptr, "ffmpeg", Compare::kSamples, ".wav", 0.0},
    {"wav_piped_through_sox",
     "sox -n -r 22050 -c 1 -b 16 -t raw - synth 0.9 sine 300 | "
     "sox -t raw -r 22050 -c 1 -e signed -b 16 - -t wav - | cat > in.wav",
     ".wav", nullptr, "ffmpeg", Compare::kSamples, ".wav", 0.0},
    {"wav_data_size_zero_stereo", "sox -n -r 48000 -c 2 -b 16 in.wav synth 1.1 sine 500 sine 700", ".wav",
     ZeroWaveSizes, "ffmpeg", Compare::kSamples, ".wav", 0.0},
    {"wav_data_size_zero_24_bit", "sox -n -r 44100 -c 1 -b 24 in.wav synth 0.7 sine 900", ".wav",
     ZeroWaveSizes, "ffmpeg", Compare::kSamples, ".wav", 0.0},
    {"alaw_wav_data_size_zero", "sox -n -r 8000 -c 1 -e a-law in.wav synth 0.8 sine 350", ".wav",
     ZeroWaveSizes, "ffmpeg", Compare::kSamples, ".wav", 1.0 / 32768, 32767.0 / 32256.0},
    // FFmpeg refuses the AIFF it writes into a pipe; sox reads it to the end.
    {"aiff_piped_through_ffmpeg",
     "sox -n -r 44100 -c 2 -b 16 s.wav synth 1.2 sine 440 sine 550 && "
     "ffmpeg -nostdin -v error -i s.wav -f aiff pipe: | cat > in.aiff",
     ".aiff", nullptr, "sox", Compare::kSamples, ".wav", 0.0},
    {"alac_caf_16_bit_stereo",
     "sox -n -r 44100 -c 2 -b 16 s.wav synth 1 sine 440 sine 660 && "
     "ffmpeg -nostdin -v error -i s.wav -c:a alac -f caf in.caf",
     ".caf", nullptr, "ffmpeg", Compare::kSamples, ".wav", 0.0},
    {"alac_caf_16_bit_mono_short",
     "sox -n -r 8000 -c 1 -b 16 s.wav synth 0.3 sine 300 && "
     "ffmpeg -nostdin -v error -i s.wav -c:a alac -f caf in.caf",
     ".caf", nullptr, "ffmpeg", Compare::kSamples, ".wav", 0.0},
    // Saved as 16-bit WAV: within a 16-bit step of the 24-bit reference.
    {"alac_caf_24_bit_mono",
     "sox -n -r 48000 -c 1 -b 24 s.wav synth 0.77 sine 300 && "
     "ffmpeg -nostdin -v error -i s.wav -c:a alac -f caf in.caf",
     ".caf", nullptr, "ffmpeg", Compare::kSamples, ".wav", 1.0 / 16384},
    {"unsigned_8_bit_wav_every_code", "sox -t u8 -r 8000 -c 1 ramp.u8 in.wav", ".wav", nullptr, "sox",
     Compare::kBytes, ".wav", 0.0},
    {"unsigned_8_bit_wav_stereo_every_code", "sox -t u8 -r 11025 -c 2 ramp.u8 in.wav", ".wav", nullptr, "sox",
     Compare::kBytes, ".wav", 0.0},
    {"signed_8_bit_aiff_every_code", "sox -t u8 -r 8000 -c 2 ramp.u8 -e signed in.aiff", ".aiff", nullptr,
     "sox", Compare::kBytes, ".aiff", 0.0},
};

std::vector<float> Floats(const std::string& raw)
{
    std::vector<float> v(raw.size() / sizeof(float));
    std::memcpy(v.data(), raw.data(), v.size() * sizeof(float));
    return v;
}

class ReferenceDecodersGui : public testing::TestWithParam<ReferenceCase>
{
protected:
    void SetUp() override
    {
        if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
            GTEST_SKIP() << "no X display";
        ASSERT_EQ(access(KlangorBinary().c_str(), X_OK), 0) << KlangorBinary();
    }
    MediaTestFolder files_;
};

TEST_P(ReferenceDecodersGui, SavesWhatTheReferenceDecodes)
{
    const ReferenceCase& c = GetParam();
    const std::string dir = files_.File("case");
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    WriteCodeRamp(dir + "/ramp.u8");
    ASSERT_TRUE(RunMediaTool({"sh", "-c", std::string("cd '") + dir + "' && " + c.make})) << c.make;
    const std::string in = dir + "/in" + c.extension;
    if (c.patch)
        c.patch(in);
    const std::string out = dir + "/out" + c.out;
    const std::string root = files_.File("user");
    ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
    ASSERT_EQ(savetable::RunProgramIn(root, {in, "-saveas", out, "-exit"}, std::chrono::seconds(60)), 0);

    if (c.compare == Compare::kBytes) {
        std::string want;
        std::string got;
        ASSERT_TRUE(RunMediaTool({"sox", in, "-t", "u8", "-"}, &want));
        ASSERT_TRUE(RunMediaTool({"sox", out, "-t", "u8", "-"}, &got));
        ASSERT_EQ(got.size(), want.size());
        size_t differ = 0;
        for (size_t i = 0; i < got.size(); i++)
            differ += got[i] != want[i];
        EXPECT_EQ(differ, 0u) << "bytes changed";
        EXPECT_NE(want.find(char(0)), std::string::npos) << "the lowest code is not in the file";
        return;
    }
    std::vector<float> want;
    if (std::string(c.reference) == "sox") {
        std::string raw;
        ASSERT_TRUE(RunMediaTool({"sox", in, "-t", "f32", "-"}, &raw));
        want = Floats(raw);
    } else {
        want = DecodeToFloats(in);
    }
    ASSERT_GT(want.size(), 1000u);
    const std::vector<float> got = DecodeToFloats(out);
    ASSERT_EQ(got.size(), want.size());
    double worst = 0;
    for (size_t i = 0; i < got.size(); i++)
        worst = std::max(worst, std::fabs(double(got[i]) - want[i] * c.scale));
    EXPECT_LE(worst, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Files, ReferenceDecodersGui, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ReferenceCase>& info) { return info.param.name; });

} // namespace
