// Streams as real-world files have them, made by Debian's tools and patched
// here where the tools would not write the fault, opened by the real program
// (`klangor IN -saveas OUT.wav -exit` in a fresh settings folder): OUT holds
// what the format's reference decoder gives for IN, every sample and the
// length; a cut file says so in one line, and a file with no sound in it is
// refused without a sound cache.

#include "tests/app/klangor_binary_helper.h"
#include "tests/app/media_tools_helper.h"
#include "tests/app/startup/cache_watch_helper.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

uint32_t OggCrc(const std::string& page)
{
    uint32_t crc = 0;
    for (unsigned char byte : page) {
        crc ^= uint32_t(byte) << 24;
        for (int b = 0; b < 8; b++)
            crc = crc & 0x80000000u ? crc << 1 ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// The last Ogg page's granule position lowered by three 20 ms Opus packets,
// its CRC made good: the end lies before the page's last few packets.
void LowerLastGranule(const std::string& path)
{
    std::string b = Slurp(path);
    size_t at = 0, last = std::string::npos, lastSize = 0;
    while (at + 27 <= b.size() && b.compare(at, 4, "OggS") == 0) {
        const size_t segments = uint8_t(b[at + 26]);
        size_t size = 27 + segments;
        for (size_t i = 0; i < segments; i++)
            size += uint8_t(b[at + 27 + i]);
        last = at;
        lastSize = size;
        at += size;
    }
    ASSERT_EQ(at, b.size()) << "not a run of Ogg pages";
    ASSERT_NE(last, std::string::npos);
    ASSERT_TRUE(uint8_t(b[last + 5]) & 4) << "the last page is not the end of the stream";
    int64_t granule = 0;
    std::memcpy(&granule, b.data() + last + 6, 8);
    granule -= 3 * 960;
    std::memcpy(&b[last + 6], &granule, 8);
    std::memset(&b[last + 22], 0, 4);
    const uint32_t crc = OggCrc(b.substr(last, lastSize));
    std::memcpy(&b[last + 22], &crc, 4);
    Spit(path, b);
}

// Where a FLAC file's metadata blocks end: its first frame.
size_t FlacFirstFrame(const std::string& b)
{
    size_t at = 4;
    for (bool last = false; !last && at + 4 <= b.size();) {
        last = uint8_t(b[at]) & 0x80;
        at += 4 + (size_t(uint8_t(b[at + 1])) << 16 | size_t(uint8_t(b[at + 2])) << 8 | uint8_t(b[at + 3]));
    }
    return at;
}

// Cut at 60 % of the frames: inside a frame, past the metadata.
void CutInsideFrames(const std::string& path)
{
    std::string b = Slurp(path);
    const size_t first = FlacFirstFrame(b);
    ASSERT_LT(first + 1000, b.size());
    b.resize(first + (b.size() - first) * 6 / 10);
    Spit(path, b);
}

// The first half of the file's bytes, as a download that stopped.
void CutInHalf(const std::string& path)
{
    std::string b = Slurp(path);
    b.resize(b.size() / 2);
    Spit(path, b);
}

// The metadata alone, as a download that stopped before the first frame.
void KeepMetadataOnly(const std::string& path)
{
    std::string b = Slurp(path);
    const size_t first = FlacFirstFrame(b);
    ASSERT_LT(first, b.size());
    b.resize(first);
    Spit(path, b);
}

enum class Reference
{
    kOpusdec,  // opusdec --float at 48 kHz
    kFlacTool, // flac -d -F, 16-bit
    kFfmpeg,   // ffmpeg -f f32le, of the stream the case maps
};

enum class Told
{
    kNothing,
    kEndsEarly, // one "The file ends early" line; the declared length by metaflac or ffprobe
    kRefused,   // no OUT, a failure line, no cache of any size
};

struct StreamCase
{
    const char* name;
    // Shell commands run in the case's folder; they make "in" + extension
    // from s.wav, a sox sound.
    const char* make;
    const char* extension;
    void (*patch)(const std::string& path);
    Reference reference;
    Told told;
    // Ours goes through 16 bits, with dither where the reference gives floats.
    double tolerance;
    const char* map = "0:a:0"; // ffmpeg's stream
    const char* says = "";     // what a refusal's line holds
};

const StreamCase kCases[] = {
    {"opus_end_before_the_last_pages_packets", "opusenc --quiet s.wav in.opus", ".opus", LowerLastGranule,
     Reference::kOpusdec, Told::kNothing, 4.0 / 32768},
    {"flac_cut_inside_a_frame", "flac -s -f -o in.flac s.wav", ".flac", CutInsideFrames, Reference::kFlacTool,
     Told::kEndsEarly, 0.0},
    {"flac_cut_inside_a_frame_level_8_blocks_4608", "flac -s -f -8 -b 4608 -o in.flac s.wav", ".flac",
     CutInsideFrames, Reference::kFlacTool, Told::kEndsEarly, 0.0},
    {"matroska_vorbis_cut_in_half", "ffmpeg -nostdin -v error -i s.wav -c:a libvorbis in.mka", ".mka", CutInHalf,
     Reference::kFfmpeg, Told::kEndsEarly, 2.0 / 32768},
    // Two versions of one sound at one bit rate, neither marked default:
    // the one of the higher rate plays, though the other comes first.
    {"wma_versions_the_richer_plays",
     "ffmpeg -nostdin -v error -i s.wav -map 0:a -map 0:a -c:a wmav2 -ar:a:0 22050 -b:a:0 32k -ar:a:1 44100 "
     "-b:a:1 32k in.wma",
     ".wma", nullptr, Reference::kFfmpeg, Told::kNothing, 2.0 / 32768, "0:a:1"},
    {"flac_metadata_and_no_frame", "flac -s -f -o in.flac s.wav", ".flac", KeepMetadataOnly,
     Reference::kFlacTool, Told::kRefused, 0.0, "", "File has no audio."},
    // Valid files above the highest rate we open: the refusal names the rate.
    {"wav_at_384_khz", "sox -V1 s.wav -r 384000 in.wav", ".wav", nullptr, Reference::kFfmpeg, Told::kRefused, 0.0,
     "", "sample rate of 384000 Hz is above 196000 Hz"},
    {"wav_at_352_8_khz", "sox -V1 s.wav -r 352800 in.wav", ".wav", nullptr, Reference::kFfmpeg, Told::kRefused,
     0.0, "", "sample rate of 352800 Hz is above 196000 Hz"},
    {"wav_at_200_khz", "sox -V1 s.wav -r 200000 in.wav", ".wav", nullptr, Reference::kFfmpeg, Told::kRefused, 0.0,
     "", "sample rate of 200000 Hz is above 196000 Hz"},
};

void PrintTo(const StreamCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<float> Floats(const std::string& raw)
{
    std::vector<float> v(raw.size() / sizeof(float));
    std::memcpy(v.data(), raw.data(), v.size() * sizeof(float));
    return v;
}

// The reference decoder's samples of in, interleaved, on ffmpeg's float scale.
std::vector<float> ReferenceSamples(const StreamCase& c, const std::string& in)
{
    std::vector<float> v;
    std::string raw;
    if (c.reference == Reference::kFfmpeg) {
        EXPECT_TRUE(RunMediaTool({"ffmpeg", "-nostdin", "-v", "error", "-i", in, "-map", c.map, "-f", "f32le", "-"}, &raw));
        v = Floats(raw);
    } else if (c.reference == Reference::kOpusdec) {
        const std::string out = in + ".ref.raw";
        EXPECT_TRUE(RunMediaTool({"opusdec", "--quiet", "--float", "--rate", "48000", in, out}));
        v = Floats(Slurp(out));
    } else {
        // Through errors, as a cut file needs: what the frames hold.
        RunMediaTool({"flac", "-d", "-F", "-s", "-c", "--force-raw-format", "--endian=little", "--sign=signed", in},
                     &raw);
        for (size_t i = 0; i + 1 < raw.size(); i += 2)
            v.push_back(float(int16_t(uint16_t(uint8_t(raw[i]) | uint8_t(raw[i + 1]) << 8))) / 32768.0f);
    }
    return v;
}

// "m:ss.mmm", as the notice writes a time.
std::string ClockText(int64_t ms)
{
    char text[32];
    snprintf(text, sizeof text, "%lld:%02lld.%03lld", (long long)(ms / 60000), (long long)(ms / 1000 % 60),
             (long long)(ms % 1000));
    return text;
}

std::vector<std::string> LinesWith(const std::string& text, const std::string& what)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(what) != std::string::npos)
            lines.push_back(line);
    return lines;
}

class RealWorldStreamsGui : public testing::TestWithParam<StreamCase>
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

TEST_P(RealWorldStreamsGui, SavesWhatTheReferenceDecodes)
{
    const StreamCase& c = GetParam();
    const std::string dir = files_.File("case");
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    // Loud noise to the last sample, so that a frame out of place shows.
    ASSERT_TRUE(RunMediaTool({"sh", "-c",
                              "cd '" + dir +
                                  "' && sox -V1 -n -r 48000 -c 2 -b 16 s.wav synth 2.3 pinknoise synth 2.3 "
                                  "sine mix 200-4000 vol 0.7 && " + c.make}))
        << c.make;
    const std::string in = dir + "/in" + c.extension;
    if (c.patch)
        c.patch(in);
    ASSERT_FALSE(HasFatalFailure());
    const std::string out = dir + "/out.wav";
    const std::string root = files_.File("user");
    ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
    const cachewatch::WatchedRun run =
        cachewatch::RunWatchingCache(root, {in, "-saveas", out, "-exit"}, std::chrono::seconds(60));

    const std::vector<std::string> failures = LinesWith(run.errors, "klangor: " + in + ": ");
    if (c.told == Told::kRefused) {
        // A file ffmpeg reads is valid: its refusal must say why.
        if (c.reference == Reference::kFfmpeg)
            EXPECT_GT(ReferenceSamples(c, in).size(), 48000u);
        EXPECT_NE(run.rc, 0);
        ASSERT_EQ(failures.size(), 1u) << "refused without one line: " << run.errors;
        EXPECT_NE(failures[0].find(c.says), std::string::npos) << failures[0];
        EXPECT_NE(access(out.c_str(), F_OK), 0) << "a file with no frame was saved";
        EXPECT_EQ(run.looksWithAud, 0) << "a sound cache of " << run.largestAudBytes << " bytes";
        return;
    }
    ASSERT_EQ(run.rc, 0) << run.errors;
    std::string probe;
    ASSERT_TRUE(RunMediaTool({"ffprobe", "-v", "error", "-select_streams", std::string(c.map).substr(2),
                              "-show_entries", "stream=sample_rate,channels", "-of", "csv=p=0", in},
                             &probe));
    int rate = 0, channels = 0;
    ASSERT_EQ(sscanf(probe.c_str(), "%d,%d", &rate, &channels), 2) << probe;
    // OUT is at the reference's rate: the stream it decodes.
    std::string saved;
    ASSERT_TRUE(RunMediaTool({"ffprobe", "-v", "error", "-show_entries", "stream=sample_rate,channels", "-of",
                              "csv=p=0", out},
                             &saved));
    EXPECT_EQ(saved, probe);
    const std::vector<float> want = ReferenceSamples(c, in);
    ASSERT_GT(want.size(), 48000u);
    const std::vector<float> got = DecodeToFloats(out);
    ASSERT_EQ(got.size() / size_t(channels), want.size() / size_t(channels)) << "frames";
    double worst = 0;
    size_t worstAt = 0;
    for (size_t i = 0; i < got.size(); i++)
        if (std::fabs(double(got[i]) - want[i]) > worst)
            worst = std::fabs(double(got[i]) - want[i]), worstAt = i;
    EXPECT_LE(worst, c.tolerance) << "at sample " << worstAt;

    const std::vector<std::string> cut = LinesWith(run.errors, "The file ends early");
    if (c.told == Told::kEndsEarly) {
        int64_t declared = 0;
        std::string total;
        if (c.reference == Reference::kFlacTool) {
            ASSERT_TRUE(RunMediaTool({"metaflac", "--show-total-samples", in}, &total));
            declared = std::atoll(total.c_str());
        } else {
            // The container's duration in microseconds, as ffprobe reads it.
            ASSERT_TRUE(RunMediaTool(
                {"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", in}, &total));
            const int64_t us = std::llround(std::atof(total.c_str()) * 1e6);
            declared = us * rate / 1000000;
        }
        const int64_t frames = int64_t(want.size()) / channels;
        const std::string line = "klangor: " + in + ": The file ends early: only " +
                                 ClockText(frames * 1000 / rate) + " of its " + ClockText(declared * 1000 / rate) +
                                 " could be read.";
        EXPECT_EQ(cut, std::vector<std::string>{line}) << run.errors;
    } else {
        EXPECT_TRUE(cut.empty()) << run.errors;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, RealWorldStreamsGui, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<StreamCase>& info) { return info.param.name; });

} // namespace
