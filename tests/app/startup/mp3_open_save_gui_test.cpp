// MP3 files damaged, joined over tags or cut at the start as a new user
// meets them, opened by the real program: `klangor x.mp3 -saveas o.wav
// -exit` in a fresh settings folder. The saved WAV must hold what mpg123
// decodes (its length, less the 529-sample decoder delay where no gapless
// tag trims it, and its samples), the run must end by itself, and the sound
// cache it writes must never hold more than the file's audio.

#include "tests/app/klangor_binary_helper.h"
#include "tests/app/media_tools_helper.h"
#include "tests/app/startup/cache_watch_helper.h"
#include "tests/app/startup/save_format_table_helper.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int64_t kDecoderDelay = 529;

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Where ffprobe finds each audio frame.
std::vector<int64_t> FramePositions(const std::string& path)
{
    std::string out;
    if (!RunMediaTool({"ffprobe", "-v", "error", "-show_entries", "packet=pos", "-of", "csv=p=0", path}, &out))
        return {};
    std::vector<int64_t> positions;
    size_t at = 0;
    while (at < out.size()) {
        const size_t end = out.find('\n', at);
        const std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty() && isdigit(static_cast<unsigned char>(line[0])))
            positions.push_back(std::stoll(line));
        at = end == std::string::npos ? out.size() : end + 1;
    }
    return positions;
}

std::string RandomBytes(size_t n, uint32_t seed)
{
    std::string out(n, '\0');
    for (char& b : out) {
        seed = seed * 1664525u + 1013904223u;
        b = char(seed >> 24);
    }
    return out;
}

struct Made
{
    std::string path;
    int64_t skipFrom = 0; // sample frames of ours left out of the comparison
    int64_t skipTo = 0;
};

// The row's file, made with sox and lame and damaged here.
Made MakeRow(const std::string& dir, const std::string& row)
{
    Made m;
    const std::string wav = dir + "/in.wav";
    if (!RunMediaTool({"sox", "-R", "-V1", "-n", "-r", "44100", "-b", "16", "-c", "2", wav, "synth", "5", "sine", "100-9000",
                       "synth", "5", "pinknoise", "mix", "vol", "0.5"}))
        return m;
    auto lame = [&](std::vector<std::string> args, const std::string& out) {
        std::vector<std::string> a = {"lame", "--quiet"};
        a.insert(a.end(), args.begin(), args.end());
        a.insert(a.end(), {wav, out});
        return RunMediaTool(a);
    };
    const std::string enc = dir + "/enc.mp3";
    m.path = dir + "/x.mp3";
    if (row == "damaged header") {
        if (!lame({"-V2", "-t"}, enc))
            return {};
        std::string b = ReadBytes(enc);
        const std::vector<int64_t> at = FramePositions(enc);
        // Bit-rate index 15 in a frame from 100 on with no sync pattern
        // inside (mpg123 may take one for a frame of another layer).
        size_t k = 100;
        auto syncInside = [&](size_t f) {
            for (int64_t i = at[f] + 1; i + 1 < at[f + 1]; i++)
                if (uint8_t(b[size_t(i)]) == 0xFF && uint8_t(b[size_t(i) + 1]) >= 0xE0)
                    return true;
            return false;
        };
        if (at.size() < 103)
            return {};
        while (k + 2 < at.size() && syncInside(k))
            k++;
        if (k + 2 >= at.size())
            for (k = 99; k > 10 && syncInside(k);)
                k--;
        if (syncInside(k))
            return {};
        b[size_t(at[k]) + 2] = char(uint8_t(b[size_t(at[k]) + 2]) | 0xF0);
        WriteBytes(m.path, b);
        m.skipFrom = (int64_t(k) - 1) * 1152 - kDecoderDelay;
        m.skipTo = (int64_t(k) + 2) * 1152 - kDecoderDelay;
    } else if (row == "ID3v1 join") {
        if (!lame({"-b", "128", "-t", "--id3v1-only", "--tt", "x"}, enc))
            return {};
        const std::string b = ReadBytes(enc);
        WriteBytes(m.path, b + b);
    } else if (row == "cut start" || row == "junk start") {
        if (!lame({"-V2"}, enc))
            return {};
        const std::string b = ReadBytes(enc);
        const std::vector<int64_t> at = FramePositions(enc);
        if (at.size() < 60)
            return {};
        const std::string cut = b.substr(size_t(at[50] + (at[51] - at[50]) / 2));
        WriteBytes(m.path, row == "junk start" ? RandomBytes(300, 11) + cut : cut);
    } else if (row == "tagged join") {
        // Two files with ID3v2 tags and gapless tags joined with cat; a
        // second source so that the parts sound apart.
        const std::string wav2 = dir + "/in2.wav";
        const std::string enc2 = dir + "/enc2.mp3";
        if (!RunMediaTool({"sox", "-R", "-V1", "-n", "-r", "44100", "-b", "16", "-c", "2", wav2, "synth", "3", "sine",
                           "220", "sine", "2750", "vol", "0.6"}) ||
            !lame({"--add-id3v2", "--tt", "x"}, enc))
            return {};
        std::vector<std::string> a = {"lame", "--quiet", "--add-id3v2", "--tt", "x", wav2, enc2};
        if (!RunMediaTool(a))
            return {};
        WriteBytes(m.path, ReadBytes(enc) + ReadBytes(enc2));
    } else if (row == "free format 640") {
        if (!lame({"--freeformat", "-b", "640", "-t"}, enc))
            return {};
        WriteBytes(m.path, ReadBytes(enc));
    } else {
        return {};
    }
    return m;
}

class Mp3OpenSaveGui : public testing::TestWithParam<std::string>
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

TEST_P(Mp3OpenSaveGui, SavesWhatMpg123Decodes)
{
    const std::string dir = files_.File("row");
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    const Made made = MakeRow(dir, GetParam());
    ASSERT_FALSE(made.path.empty()) << "sox, lame or ffprobe failed";
    std::string raw, plain;
    ASSERT_TRUE(RunMediaTool({"mpg123", "-q", "-e", "f32", "-s", made.path}, &raw));
    ASSERT_TRUE(RunMediaTool({"mpg123", "-q", "--no-gapless", "-e", "f32", "-s", made.path}, &plain));
    std::vector<float> ref(raw.size() / sizeof(float));
    std::memcpy(ref.data(), raw.data(), ref.size() * sizeof(float));
    ASSERT_GT(ref.size(), size_t(2 * kDecoderDelay));
    // Without a gapless tag mpg123 trims nothing, and ours starts 529 sample
    // frames into its output.
    const int64_t offset = plain.size() == raw.size() ? kDecoderDelay : 0;
    const int64_t frames = int64_t(ref.size()) / 2 - offset;

    const std::string out = dir + "/o.wav";
    const std::string root = files_.File("user");
    ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
    const cachewatch::WatchedRun run = cachewatch::RunWatchingCache(root, {made.path, "-saveas", out, "-exit"});
    EXPECT_EQ(run.rc, 0);
    // The cache is float: frames x channels x 4 bytes at most.
    ASSERT_GT(run.looksWithAud, 0) << "no sound cache seen while the program ran";
    EXPECT_LE(run.largestAudBytes, frames * 2 * 4);

    const std::vector<float> saved = DecodeToFloats(out);
    ASSERT_EQ(int64_t(saved.size()) / 2, frames);
    double worst = 0, sum = 0;
    size_t worstAt = 0, compared = 0;
    for (size_t i = 0; i < saved.size(); i++) {
        const int64_t frame = int64_t(i) / 2;
        if (frame >= made.skipFrom && frame < made.skipTo)
            continue;
        const double d = std::fabs(double(saved[i]) - ref[i + size_t(2 * offset)]);
        sum += d * d;
        compared++;
        if (d > worst)
            worst = d, worstAt = i;
    }
    // Full accuracy, less what 16 bits keep.
    EXPECT_LT(worst, 3.0 / 32768) << "at sample " << worstAt;
    EXPECT_LT(std::sqrt(sum / double(compared)), 1.0 / 32768);
}

INSTANTIATE_TEST_SUITE_P(Mp3, Mp3OpenSaveGui,
                         testing::Values("damaged header", "ID3v1 join", "tagged join", "cut start", "junk start",
                                         "free format 640"),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string n = info.param;
                             for (char& ch : n)
                                 if (!isalnum(uint8_t(ch)))
                                     ch = '_';
                             return n;
                         });

} // namespace
