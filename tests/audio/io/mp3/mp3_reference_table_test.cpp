// Streams made at test time by lame from sox sources, each decoded through
// OpenMP3File and held to mpg123's decode by the full-accuracy rule: its
// length (less the 529-sample decoder delay when untagged) known at open and
// unchanged by reading. Joined untagged files across bit rates and channel
// modes, and free format, are rows like any other; side information out of
// range, which no encoder writes, comes in frames assembled bit by bit.

#include "audio/io/mp3/mp3_file_source.h"
#include "audio/io/mp3/mp3_fixtures_helper.h"
#include "audio/io/mp3/mp3_frame_assembler_helper.h"
#include "audio/io/mp3/mp3_layer3_decoder.h"
#include "audio/io/mp3/mp3_reference_helper.h"
#include "audio/io/reference_tools_helper.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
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

// Opens, reads and compares one file with mpg123's decode of it, leaving
// out our sample frames [skipFrom, skipTo).
void CheckAgainstMpg123(const std::string& path, int64_t skipFrom = 0, int64_t skipTo = 0)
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
    const Mp3Accuracy a = CompareSamples(ours.samples, ref, offset, ours.channels, skipFrom, skipTo);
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
    // Frames past 1,440 bytes of main data, up to 640 kbit/s at 32 kHz.
    rows.push_back({"sweep", {"--freeformat", "-b", "450"}});
    rows.push_back({"sweep", {"--freeformat", "-b", "640"}});
    rows.push_back({"sweep", {"--freeformat", "-b", "360", "--resample", "32"}});
    rows.push_back({"sweep", {"--freeformat", "-b", "640", "--resample", "32"}});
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

// Where ffprobe finds each audio frame of the file.
std::vector<int64_t> FramePositions(const std::string& path)
{
    std::string out;
    if (!RunReferenceTool({"ffprobe", "-v", "error", "-show_entries", "packet=pos", "-of", "csv=p=0", path}, &out))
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

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed)
{
    std::vector<uint8_t> out(n);
    for (uint8_t& b : out) {
        seed = seed * 1664525u + 1013904223u;
        b = uint8_t(seed >> 24);
    }
    return out;
}

// An APEv2 tag (header, one item, footer) as taggers put after the audio.
std::vector<uint8_t> ApeTag()
{
    auto le32 = [](std::vector<uint8_t>& v, uint32_t x) {
        for (int i = 0; i < 4; i++)
            v.push_back(uint8_t(x >> (8 * i)));
    };
    std::vector<uint8_t> item;
    le32(item, 1);
    le32(item, 0);
    for (char c : std::string("Title"))
        item.push_back(uint8_t(c));
    item.push_back(0);
    item.push_back('x');
    auto frame = [&](bool header) {
        std::vector<uint8_t> f;
        for (char c : std::string("APETAGEX"))
            f.push_back(uint8_t(c));
        le32(f, 2000);
        le32(f, uint32_t(item.size() + 32));
        le32(f, 1);
        le32(f, 0x80000000u | (header ? 0x20000000u : 0));
        f.resize(32, 0);
        return f;
    };
    std::vector<uint8_t> tag = frame(true);
    tag.insert(tag.end(), item.begin(), item.end());
    const std::vector<uint8_t> footer = frame(false);
    tag.insert(tag.end(), footer.begin(), footer.end());
    return tag;
}

// Side information out of range in every third frame of 30 assembled ones,
// mpg123 alone the oracle (ffmpeg drops such frames). Where the scale
// factors and big values of a granule read past its part2_3_length mpg123
// gives up the frame there: the granules before sound, the rest are zeros.
// A part2_3_length longer than its granule's data reads count1 values on
// into the next granule's bits, which is then read from where that length
// ends.
struct SideInfoRow
{
    const char* name;
    bool stereo = false;
    int channel = 0;           // the channel whose granule is out of range
    int granule = 0;           // the granule out of range
    int bigValues = -1;        // the field, when out of range
    int extraBits = 0;         // part2_3_length past the granule's data
    int lines[2] = {400, 400}; // lines written in granules 0 and 1 (over the channels)
    int count1Table = 0;
    uint8_t stuffing = 0;
    int bitrateIndex = 14;  // 320 kbit/s; 9 (128) leaves part2_3_length room to pass the main data
    int silentGranules = 0; // the granules mpg123 gives up at a damaged frame's end
};

void PrintTo(const SideInfoRow& row, std::ostream* out)
{
    *out << row.name;
}

class Mp3SideInfoOutOfRange : public testing::TestWithParam<SideInfoRow>
{
};

TEST_P(Mp3SideInfoOutOfRange, DecodesLikeMpg123)
{
    using namespace mp3frames;
    const SideInfoRow& row = GetParam();
    std::mt19937 random(77);
    std::vector<uint8_t> bytes;
    const int channels = row.stereo ? 2 : 1;
    for (int i = 0; i < 30; i++) {
        Frame f;
        f.stuffing = row.stuffing;
        f.bitrateIndex = row.bitrateIndex;
        if (row.stereo)
            f.mode = 1, f.modeExtension = 2; // mid/side
        for (int gr = 0; gr < 2; gr++) {
            for (int ch = 0; ch < channels; ch++) {
                Granule& g = f.gr[gr][ch];
                // Each third frame from frame 2 on of a mono row: big_values
                // 300 over 300 pairs of data, held to 288 (the rest count1)
                // as any frame.
                g = Window(random, 0, false, i % 3 == 2 ? 600 / channels : row.lines[gr] / channels, 3);
                g.count1Table = row.count1Table;
                if (i % 3 != 1 || gr != row.granule || ch != row.channel)
                    continue;
                if (row.bigValues >= 0)
                    g.bigValuesField = row.bigValues;
                g.part23Extra = row.extraBits;
            }
        }
        const std::vector<uint8_t> frame = Assemble(f);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    const std::string path = Mp3ScratchFolder() + "/side_info.mp3";
    WriteMp3Bytes(path, bytes);
    const std::vector<float> ref = DecodeWithMpg123(path);
    ASSERT_EQ(ref.size(), 30u * 1152 * channels);
    // The row is what it says: mpg123 gives up a damaged frame where the
    // row expects it (in one frame at least: what the data read from the
    // wrong place gives varies), and a row without it has every frame sound.
    auto granuleSounds = [&](int frame, int gr) {
        double energy = 0;
        for (int k = 0; k < 576 * channels; k++) {
            const float v = ref[size_t((frame * 2 + gr) * 576 * channels + k)];
            energy += double(v) * v;
        }
        return energy > 0;
    };
    int givenUp = 0;
    for (int i = 1; i < 30; i += 3) {
        if (row.silentGranules == 0) {
            EXPECT_TRUE(granuleSounds(i, 0) && granuleSounds(i, 1)) << "frame " << i;
            continue;
        }
        bool asRow = true;
        for (int gr = 0; gr < 2; gr++)
            asRow = asRow && granuleSounds(i, gr) == (gr < 2 - row.silentGranules);
        givenUp += asRow;
    }
    if (row.silentGranules > 0) {
        EXPECT_GT(givenUp, 0) << "mpg123 gives up no frame as the row expects";
    }
    CheckAgainstMpg123(path);
}

std::vector<SideInfoRow> SideInfoRows()
{
    std::vector<SideInfoRow> rows;
    auto add = [&](SideInfoRow r) { rows.push_back(r); };
    {
        SideInfoRow r{"big_values 300 over 200 pairs in granule 0"};
        r.bigValues = 300, r.silentGranules = 2;
        add(r);
    }
    {
        SideInfoRow r{"big_values 300 over 200 pairs in granule 1"};
        r.granule = 1, r.bigValues = 300, r.silentGranules = 1;
        add(r);
    }
    {
        // Granule 1, read from 120 bits into its data, runs past its end.
        SideInfoRow r{"part2_3_length 120 bits past granule 0's data"};
        r.extraBits = 120, r.silentGranules = 1;
        add(r);
    }
    {
        // Here granule 1, read from 37 bits into its data, stays inside its
        // bits: the frame sounds whole.
        SideInfoRow r{"part2_3_length 37 bits past granule 0's data, count1 table B, stuffing 0xFF"};
        r.extraBits = 37, r.count1Table = 1, r.stuffing = 0xFF;
        add(r);
    }
    {
        // Granule 0's big values fill all 576 lines: nothing more is read
        // from it; granule 1 starts 120 bits late.
        SideInfoRow r{"part2_3_length 120 bits past a granule 0 of 576 big-value lines"};
        r.extraBits = 120, r.lines[0] = 576, r.silentGranules = 1;
        add(r);
    }
    {
        // Granule 1 has no bits at all: the frame sounds whole.
        SideInfoRow r{"part2_3_length 120 bits past granule 0's data, granule 1 empty"};
        r.extraBits = 120, r.lines[1] = 0;
        add(r);
    }
    for (int gr = 0; gr < 2; gr++) {
        // A granule whose length reaches past the frame's main data is given
        // up before it is read.
        SideInfoRow r{gr == 0 ? "part2_3_length 3000 bits past granule 0's data, past the main data"
                              : "part2_3_length 3000 bits past granule 1's data, past the main data"};
        r.granule = gr, r.extraBits = 3000, r.bitrateIndex = 9, r.silentGranules = 2 - gr;
        add(r);
    }
    {
        SideInfoRow r{"mid/side, big_values 300 in the right channel's granule 1"};
        r.stereo = true, r.channel = 1, r.granule = 1, r.bigValues = 300, r.silentGranules = 1;
        add(r);
    }
    {
        // Every granule after it is read 77 bits late: some frames are given
        // up from the right channel's granule 0, others from granule 1.
        SideInfoRow r{"mid/side, part2_3_length 77 bits past the left channel's granule 0"};
        r.stereo = true, r.extraBits = 77, r.count1Table = 1, r.silentGranules = 1;
        add(r);
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Assembled, Mp3SideInfoOutOfRange, testing::ValuesIn(SideInfoRows()),
                         [](const testing::TestParamInfo<SideInfoRow>& info) {
                             std::string name = std::to_string(info.index) + "_";
                             for (const char* c = info.param.name; *c; c++)
                                 name += isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// Streams damaged, joined over junk or cut at the start as they are met in
// the wild: the length walk and the decoder's search step over what is not
// a frame to the next header a second one confirms, and a frame that cannot
// be decoded is a frame of silence in its place, as mpg123 gives them.
TEST(Mp3DamagedStreams, DecodeLikeMpg123)
{
    const std::string folder = Mp3ScratchFolder();
    auto encode = [&](const std::string& source, const std::vector<std::string>& args, const std::string& name) {
        const std::string path = Encode(source, args, folder + "/" + name);
        EXPECT_FALSE(path.empty()) << name;
        return path.empty() ? std::vector<uint8_t>() : ReadMp3Bytes(path);
    };
    auto append = [](std::vector<uint8_t>& to, const std::vector<uint8_t>& more) {
        to.insert(to.end(), more.begin(), more.end());
    };
    struct Case
    {
        std::string name;
        std::vector<uint8_t> bytes;
        int64_t skipFrom = 0; // sample frames of ours left out of the comparison
        int64_t skipTo = 0;
    };
    std::vector<Case> cases;
    {
        // Bit-rate index 15 (not allowed) in frame 100's header.
        const std::string path = folder + "/v2.mp3";
        ASSERT_FALSE(Encode("sweep", {"-V2", "-t"}, path).empty());
        const std::vector<int64_t> at = FramePositions(path);
        ASSERT_GT(at.size(), 101u);
        std::vector<uint8_t> b = ReadMp3Bytes(path);
        // A frame from 100 on (else before) with no sync pattern inside: in
        // one that has one, mpg123's search may take a header of another
        // layer and decode it as such.
        auto syncInside = [&](size_t frame) {
            for (int64_t i = at[frame] + 1; i + 1 < at[frame + 1]; i++)
                if (b[size_t(i)] == 0xFF && b[size_t(i) + 1] >= 0xE0)
                    return true;
            return false;
        };
        size_t k = 100;
        while (k + 2 < at.size() && syncInside(k))
            k++;
        if (k + 2 >= at.size())
            for (k = 99; k > 10 && syncInside(k);)
                k--;
        ASSERT_FALSE(syncInside(k));
        b[size_t(at[k]) + 2] |= 0xF0;
        // mpg123 drops the frame. The frame after it lacks its reservoir:
        // mpg123 decodes it from the bytes it holds, ours has no lines and
        // rings out: the frames around it are left out.
        const int64_t n = int64_t(k);
        cases.push_back({"bit-rate index 15 in frame " + std::to_string(k), b, (n - 1) * 1152 - 529,
                         (n + 2) * 1152 - 529});
    }
    {
        const std::vector<uint8_t> a = encode("sweep", {"-b", "128", "-t", "--id3v1-only", "--tt", "x"}, "a.mp3");
        ASSERT_EQ(std::string(a.end() - 128, a.end() - 125), "TAG");
        std::vector<uint8_t> joined = a;
        append(joined, a);
        cases.push_back({"two files with ID3v1 tags joined", joined});
    }
    {
        // With their ID3v2 and gapless tags: mpg123 cuts the first file's
        // padding where its tag's frame count ends, decodes the second
        // file's information frame as a frame of silence and trims nothing
        // of the second file.
        std::vector<uint8_t> joined = encode("sweep", {"--add-id3v2", "--tt", "x"}, "tagged1.mp3");
        append(joined, encode("stereo", {"-V2", "--add-id3v2", "--tt", "x"}, "tagged2.mp3"));
        cases.push_back({"two files with ID3v2 and gapless tags joined", joined});
    }
    {
        const std::vector<uint8_t> a = encode("sweep", {"-b", "128", "-t"}, "plain.mp3");
        const std::vector<uint8_t> b = encode("stereo", {"-b", "160", "-t"}, "plain2.mp3");
        std::vector<uint8_t> joined = a;
        append(joined, ApeTag());
        append(joined, RandomBytes(500, 7));
        append(joined, b);
        cases.push_back({"an APE tag and 500 random bytes between joined files", joined});
    }
    {
        // Window switching with block type 0 in frame 100 (granule 0, first
        // channel): its side information breaks the rules.
        const std::string path = folder + "/nores.mp3";
        ASSERT_FALSE(Encode("sweep", {"-b", "128", "-t", "--nores"}, path).empty());
        const std::vector<int64_t> at = FramePositions(path);
        ASSERT_GT(at.size(), 101u);
        std::vector<uint8_t> b = ReadMp3Bytes(path);
        auto setBit = [&](size_t bit, bool on) {
            uint8_t& byte = b[size_t(at[100]) + 4 + bit / 8];
            const uint8_t mask = uint8_t(0x80 >> (bit % 8));
            byte = on ? uint8_t(byte | mask) : uint8_t(byte & ~mask);
        };
        // main_data_begin 9, private 3, scfsi 8, then part2_3_length 12,
        // big_values 9, global_gain 8, scalefac_compress 4.
        const size_t flag = 9 + 3 + 8 + 12 + 9 + 8 + 4;
        setBit(flag, true);
        setBit(flag + 1, false);
        setBit(flag + 2, false);
        cases.push_back({"window switching with block type 0 in frame 100", b});
    }
    {
        const std::string path = folder + "/whole.mp3";
        ASSERT_FALSE(Encode("sweep", {"-V2"}, path).empty());
        const std::vector<int64_t> at = FramePositions(path);
        ASSERT_GT(at.size(), 60u);
        const std::vector<uint8_t> whole = ReadMp3Bytes(path);
        const size_t inside = size_t(at[50] + (at[51] - at[50]) / 2);
        const std::vector<uint8_t> cut(whole.begin() + ptrdiff_t(inside), whole.end());
        cases.push_back({"a -V2 file cut inside a frame", cut});
        std::vector<uint8_t> junk = RandomBytes(300, 11);
        append(junk, cut);
        cases.push_back({"300 random bytes before a file cut inside a frame", junk});
        std::vector<uint8_t> half(whole.begin() + ptrdiff_t(at[50]), whole.begin() + ptrdiff_t(at[50] + (at[51] - at[50]) / 2));
        append(half, whole);
        cases.push_back({"the first half of a frame before a whole stream", half});
    }
    {
        // A header-like run inside the first free-format frame, of another
        // channel mode: random sound holds such runs now and then. Over
        // steady tones (noise would make each run's bytes, and what the
        // damaged main data decodes to, differ). The
        // bytes it replaced are main data of the first two frames (the
        // second may begin in the first): their sound is left out.
        std::vector<uint8_t> b = encode("tones", {"--freeformat", "-b", "400", "-t"}, "free.mp3");
        ASSERT_GT(b.size(), 1400u);
        std::vector<uint8_t> fake(b.begin(), b.begin() + 4);
        fake[3] = uint8_t((fake[3] & 0x3F) | ((fake[3] >> 6) == 3 ? 0x00 : 0xC0));
        std::copy(fake.begin(), fake.end(), b.begin() + 600);
        cases.push_back({"a header of another channel mode inside a free-format frame", b, 0, 3 * 1152});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/damaged.mp3";
        WriteMp3Bytes(path, c.bytes);
        CheckAgainstMpg123(path, c.skipFrom, c.skipTo);
    }
}

// A seek far into a 4-minute free-format file lands where mpg123's decode
// of the whole file has that sample, as in CBR and VBR files.
TEST(Mp3FreeFormatSeek, LandsWhereMpg123HasTheSample)
{
    const std::string folder = Mp3ScratchFolder();
    const std::string wav = folder + "/long.wav";
    ASSERT_TRUE(RunReferenceTool({"sox", "-R", "-V1", "-n", "-r", "44100", "-b", "16", "-c", "2", wav, "synth", "240", "sine",
                                  "100-8000", "synth", "240", "pinknoise", "mix", "vol", "0.5"}));
    const std::string path = folder + "/long.mp3";
    ASSERT_TRUE(RunReferenceTool({"lame", "--quiet", "--freeformat", "-b", "400", "-t", wav, path}));
    const std::vector<float> ref = DecodeWithMpg123(path);
    ASSERT_GT(ref.size(), size_t(2 * 8100000));
    SetMpegFrameDecoderFactory(MakeMpegLayer3Decoder);
    LSoundSource s;
    OpenMP3File(s, path.c_str());
    SetMpegFrameDecoderFactory(nullptr);
    ASSERT_EQ(s->GetStatus(), kStreamOk);
    EXPECT_EQ(s->GetLength(), int64_t(ref.size()) / 2 - kDecoderDelay);
    constexpr int64_t kAt = 8000000;
    constexpr int64_t kFrames = 44100;
    s->Seek(kAt);
    std::vector<float> got(2 * kFrames);
    s->Read(got.data(), kFrames);
    const Mp3Accuracy a = CompareSamples(got, ref, size_t(kAt + kDecoderDelay) * 2, 2);
    EXPECT_EQ(a.compared, got.size());
    EXPECT_TRUE(a.Meets()) << a;
}

// Seeks around the cut in two tagged files joined land where mpg123's
// decode of the whole file has the sample: before the first file's padding,
// inside the second file's information frame and past it.
TEST(Mp3TaggedJoin, SeeksLandWhereMpg123HasTheSample)
{
    const std::string folder = Mp3ScratchFolder();
    std::vector<uint8_t> joined;
    for (const char* name : {"sweep", "stereo"}) {
        const std::string part = Encode(name, {"-b", "160", "--add-id3v2", "--tt", "x"}, folder + "/" + name + ".mp3");
        ASSERT_FALSE(part.empty());
        const std::vector<uint8_t> bytes = ReadMp3Bytes(part);
        joined.insert(joined.end(), bytes.begin(), bytes.end());
    }
    const std::string path = folder + "/tagged_join.mp3";
    WriteMp3Bytes(path, joined);
    ASSERT_FALSE(Untagged(path));
    const std::vector<float> ref = DecodeWithMpg123(path);
    const int64_t first = int64_t(DecodeWithMpg123(folder + "/sweep.mp3").size()) / 2;
    ASSERT_GT(first, 10000);
    SetMpegFrameDecoderFactory(MakeMpegLayer3Decoder);
    LSoundSource s;
    OpenMP3File(s, path.c_str());
    SetMpegFrameDecoderFactory(nullptr);
    ASSERT_EQ(s->GetStatus(), kStreamOk);
    ASSERT_EQ(s->GetLength(), int64_t(ref.size()) / 2);
    for (const int64_t at : {first - 3000, first - 1, first, first + 500, first + 1152, first + 5000}) {
        SCOPED_TRACE(at - first);
        constexpr int64_t kFrames = 4096;
        s->Seek(at);
        EXPECT_EQ(s->GetPosition(), at);
        std::vector<float> got(2 * kFrames);
        s->Read(got.data(), kFrames);
        const Mp3Accuracy a = CompareSamples(got, ref, size_t(at) * 2, 2);
        EXPECT_EQ(a.compared, got.size());
        EXPECT_TRUE(a.Meets()) << a;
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
