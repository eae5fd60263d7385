// Streams made at test time by lame from sox sources, each decoded through
// OpenMP3File and held to mpg123's decode by the full-accuracy rule: its
// length (less the 529-sample decoder delay when untagged) known at open and
// unchanged by reading. Joined untagged files across bit rates and channel
// modes, and free format, are rows like any other.

#include "audio/io/mp3/mp3_fixtures_helper.h"
#include "audio/io/mp3/mp3_reference_helper.h"
#include "audio/io/reference_tools_helper.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int64_t kDecoderDelay = 529;

// The sources, 4 s each: a sweep over pink noise (stereo), bursts of noise
// that make lame switch to short windows (stereo), and a mono and a stereo
// tone.
std::string Source(const std::string& name)
{
    static std::mutex lock;
    static std::map<std::string, std::string> made;
    static const std::string folder = Mp3ScratchFolder();
    std::lock_guard<std::mutex> guard(lock);
    auto found = made.find(name);
    if (found != made.end())
        return found->second;
    const std::string path = folder + "/" + name + ".wav";
    std::vector<std::string> sox = {"sox", "-V1", "-n", "-r", "44100", "-b", "16", "-c"};
    if (name == "sweep")
        sox.insert(sox.end(), {"2", path, "synth", "4", "sine", "100-12000", "synth", "4", "pinknoise", "mix",
                               "vol", "0.5"});
    else if (name == "bursts")
        sox.insert(sox.end(), {"2", path, "synth", "0.04", "whitenoise", "vol", "0.8", "pad", "0", "0.25",
                               "repeat", "13"});
    else if (name == "mono")
        sox.insert(sox.end(), {"1", path, "synth", "4", "sine", "330", "sine", "1250", "vol", "0.6"});
    else
        sox.insert(sox.end(), {"2", path, "synth", "4", "sine", "220", "sine", "2750", "vol", "0.6"});
    if (!RunReferenceTool(sox))
        return "";
    made[name] = path;
    return path;
}

std::string Encode(const std::string& source, const std::vector<std::string>& args, const std::string& out)
{
    std::vector<std::string> lame = {"lame", "--quiet"};
    lame.insert(lame.end(), args.begin(), args.end());
    lame.push_back(Source(source));
    lame.push_back(out);
    return RunReferenceTool(lame) ? out : "";
}

// Whether mpg123 finds gapless information (a LAME tag) in the file: its
// output is then shorter than without gapless trimming. lame writes none
// with -t, nor where the first frame cannot hold it (8 kbit/s).
bool Untagged(const std::string& path)
{
    std::string plain;
    if (!RunReferenceTool({"mpg123", "-q", "--no-gapless", "-e", "f32", "-s", path}, &plain))
        return false;
    return plain.size() == DecodeWithMpg123(path).size() * sizeof(float);
}

struct Row
{
    std::string source;
    std::vector<std::string> args;
};

std::string RowName(const Row& row);

void PrintTo(const Row& row, std::ostream* out)
{
    *out << RowName(row);
}

std::string RowName(const Row& row)
{
    std::string name = row.source;
    for (const std::string& a : row.args)
        name += " " + a;
    return name;
}

// Opens, reads and compares one file with mpg123's decode of it.
void CheckAgainstMpg123(const std::string& path)
{
    const bool untagged = Untagged(path);
    const std::vector<float> ref = DecodeWithMpg123(path);
    ASSERT_FALSE(ref.empty());
    const Mp3Read ours = ReadThroughOpenMP3File(path);
    ASSERT_TRUE(ours.opened);
    const size_t offset = untagged ? size_t(kDecoderDelay) * ours.channels : 0;
    const int64_t expected = int64_t(ref.size() / ours.channels) - (untagged ? kDecoderDelay : 0);
    EXPECT_EQ(ours.lengthAtOpen, expected);
    EXPECT_EQ(ours.lengthAtEnd, expected);
    const Mp3Accuracy a = CompareSamples(ours.samples, ref, offset, ours.channels);
    EXPECT_TRUE(a.Meets()) << a;
}

class Mp3ReferenceTable : public testing::TestWithParam<Row>
{
};

TEST_P(Mp3ReferenceTable, DecodesLikeMpg123)
{
    const Row& row = GetParam();
    ASSERT_FALSE(Source(row.source).empty());
    const std::string folder = Mp3ScratchFolder();
    const std::string path = Encode(row.source, row.args, folder + "/stream.mp3");
    ASSERT_FALSE(path.empty());
    CheckAgainstMpg123(path);
}

std::vector<Row> Rows()
{
    std::vector<Row> rows;
    for (const char* tag : {"", "-t"}) {
        auto add = [&](const std::string& source, std::vector<std::string> args) {
            if (*tag)
                args.push_back(tag);
            rows.push_back({source, args});
        };
        for (const char* kbps : {"8", "32", "64", "128", "320"})
            add("sweep", {"-b", kbps});
        for (const char* v : {"-V0", "-V2", "-V5", "-V9"})
            add("sweep", {v});
        add("sweep", {"--abr", "96"});
        for (const char* mode : {"s", "j", "f", "d", "m"})
            add("stereo", {"-m", mode});
        add("sweep", {"--nores"});
        add("sweep", {"-p"});
        add("mono", {"-V2"});
        for (const char* source : {"sweep", "bursts"})
            for (const char* rate : {"8", "11.025", "12", "16", "22.05", "24", "32", "48"})
                add(source, {"--resample", rate});
    }
    rows.push_back({"sweep", {"--freeformat", "-b", "400"}});
    rows.push_back({"sweep", {"--freeformat", "-b", "40"}});
    rows.push_back({"mono", {"--freeformat", "-b", "40"}});
    return rows;
}

std::string ParamName(const testing::TestParamInfo<Row>& info)
{
    std::string name = std::to_string(info.index) + "_";
    for (char c : RowName(info.param))
        name += isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(LameStreams, Mp3ReferenceTable, testing::ValuesIn(Rows()), ParamName);

// FFmpeg's encoder writes the gapless tag under its own name: the delay and
// padding are trimmed as mpg123 trims them.
TEST(Mp3FfmpegStreams, DecodeLikeMpg123WithTheirGaplessTag)
{
    const std::vector<std::vector<std::string>> rows = {
        {"-b:a", "192k"}, {"-q:a", "2"}, {"-ac", "1", "-b:a", "64k"}, {"-ar", "22050", "-q:a", "6"}};
    const std::string folder = Mp3ScratchFolder();
    for (const std::vector<std::string>& options : rows) {
        std::string name;
        for (const std::string& o : options)
            name += o + " ";
        SCOPED_TRACE(name);
        const std::string path = folder + "/ffmpeg.mp3";
        std::vector<std::string> ffmpeg = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", Source("sweep"),
                                           "-c:a", "libmp3lame"};
        ffmpeg.insert(ffmpeg.end(), options.begin(), options.end());
        ffmpeg.push_back(path);
        ASSERT_TRUE(RunReferenceTool(ffmpeg));
        ASSERT_FALSE(Untagged(path)) << "mpg123 finds no gapless tag";
        CheckAgainstMpg123(path);
    }
}

// A tagged file cut short (a broken download) keeps the sound it holds to
// its last whole frame: the encoder's padding lies past the cut, so nothing
// is trimmed at the end, as mpg123 gives it. Cuts fall inside a frame and
// on the bytes of whole frames alike.
TEST(Mp3CutStreams, KeepTheirLastFramesLikeMpg123)
{
    const std::string folder = Mp3ScratchFolder();
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"-b", "128"}, {"-V2"}}) {
        const std::string whole = Encode("sweep", args, folder + "/whole.mp3");
        ASSERT_FALSE(whole.empty());
        std::ifstream in(whole, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (double share : {0.3, 0.55, 0.8}) {
            SCOPED_TRACE(RowName({"sweep", args}) + " cut at " + std::to_string(share));
            const std::string cut = folder + "/cut.mp3";
            std::ofstream(cut, std::ios::binary) << bytes.substr(0, size_t(double(bytes.size()) * share));
            ASSERT_FALSE(Untagged(cut)) << "mpg123 finds no gapless tag";
            CheckAgainstMpg123(cut);
        }
    }
}

// Untagged files joined byte by byte. Across bit rates mpg123 decodes the
// joined file itself; across channel modes the parts are decoded apart and
// mapped to the first part's channel count (mono to both channels alike,
// stereo to mono as (L + R) / 2), and the 1,152 sample frames either side of
// the join are left out.
struct Join
{
    std::vector<Row> parts;
    bool modes; // the parts differ in channel count
};

void PrintTo(const Join& join, std::ostream* out)
{
    for (const Row& part : join.parts)
        *out << "[" << RowName(part) << "] ";
}

class Mp3JoinedStreams : public testing::TestWithParam<Join>
{
};

std::vector<float> MapChannels(const std::vector<float>& in, int from, int to)
{
    if (from == to)
        return in;
    std::vector<float> out;
    if (from == 1) {
        for (float v : in)
            out.insert(out.end(), {v, v});
    } else {
        for (size_t i = 0; i + 1 < in.size(); i += 2)
            out.push_back((in[i] + in[i + 1]) / 2);
    }
    return out;
}

TEST_P(Mp3JoinedStreams, DecodeAcrossTheJoin)
{
    const Join& join = GetParam();
    const std::string folder = Mp3ScratchFolder();
    std::vector<uint8_t> joined;
    std::vector<std::string> parts;
    for (size_t i = 0; i < join.parts.size(); i++) {
        std::vector<std::string> args = join.parts[i].args;
        args.push_back("-t");
        const std::string part =
            Encode(join.parts[i].source, args, folder + "/part" + std::to_string(i) + ".mp3");
        ASSERT_FALSE(part.empty());
        parts.push_back(part);
        const std::vector<uint8_t> bytes = ReadMp3Bytes(part);
        joined.insert(joined.end(), bytes.begin(), bytes.end());
    }
    const std::string path = folder + "/joined.mp3";
    WriteMp3Bytes(path, joined);
    if (!join.modes) {
        CheckAgainstMpg123(path);
        return;
    }
    const Mp3Read ours = ReadThroughOpenMP3File(path);
    ASSERT_TRUE(ours.opened);
    const int firstChannels = join.parts[0].args.back() == "m" ? 1 : 2;
    ASSERT_EQ(ours.channels, firstChannels);
    std::vector<float> expected;
    std::vector<int64_t> joins;
    for (size_t i = 0; i < parts.size(); i++) {
        const int channels = join.parts[i].args.back() == "m" ? 1 : 2;
        const std::vector<float> part = MapChannels(DecodeWithMpg123(parts[i]), channels, firstChannels);
        ASSERT_FALSE(part.empty());
        expected.insert(expected.end(), part.begin(), part.end());
        joins.push_back(int64_t(expected.size()) / firstChannels - kDecoderDelay);
    }
    const int64_t frames = int64_t(expected.size()) / firstChannels - kDecoderDelay;
    EXPECT_EQ(ours.lengthAtOpen, frames);
    EXPECT_EQ(ours.lengthAtEnd, frames);
    const Mp3Accuracy a =
        CompareSamples(ours.samples, expected, size_t(kDecoderDelay) * firstChannels, firstChannels,
                       joins[0] - 1152, joins[0] + 1152);
    EXPECT_TRUE(a.Meets()) << a;
}

INSTANTIATE_TEST_SUITE_P(
    Joined, Mp3JoinedStreams,
    testing::Values(Join{{{"sweep", {"-b", "64", "--resample", "44.1"}}, {"sweep", {"-b", "256"}}}, false},
                    Join{{{"sweep", {"-b", "256"}}, {"sweep", {"-b", "64", "--resample", "44.1"}}}, false},
                    Join{{{"sweep", {"-V2"}}, {"bursts", {"-b", "96", "--resample", "44.1"}}, {"sweep", {"-V6", "--resample", "44.1"}}}, false},
                    Join{{{"mono", {"--nores", "-m", "m"}}, {"stereo", {"--nores", "-m", "s"}}}, true},
                    Join{{{"stereo", {"-m", "s"}}, {"mono", {"-m", "m"}}}, true},
                    Join{{{"stereo", {"-m", "j"}}, {"sweep", {"-m", "s"}}}, true}));

} // namespace
