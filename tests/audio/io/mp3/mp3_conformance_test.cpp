// The outside compliance streams: every NAME.bit of the shared conformance
// folder decodes through OpenMP3File within the full-accuracy rule of its
// NAME.pcm (16-bit, starting with the 529-sample decoder delay that our
// stream drops), its length that output's less 529. In CI the folder must be
// there; elsewhere its absence is said and the test skipped. The folder is
// found beside the source tree (or a worktree's folder), or where
// KLANGOR_CONFORMANCE_DIR says.

#include "audio/io/mp3/mp3_reference_helper.h"
#include "audio/io/reference_tools_helper.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifndef KLANGOR_SOURCE_DIR
#define KLANGOR_SOURCE_DIR "."
#endif

namespace {

std::vector<std::string> Streams(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bit") == 0)
                names.push_back(name.substr(0, name.size() - 4));
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<float> ReadPcm16(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> out(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); i++) {
        int16_t v;
        memcpy(&v, bytes.data() + 2 * i, 2);
        out[i] = float(v) / 32768.0f;
    }
    return out;
}

// The reference output holds each frame in that frame's own channel count.
// ffprobe gives the frames' layout; the output is mapped to the channels the
// stream opens with: mono to both alike, stereo to mono as (L + R) / 2.
// mapped marks the sample frames that were mapped.
std::vector<float> MapToChannels(const std::string& bit, const std::vector<float>& pcm, int channels,
                                 std::vector<bool>* mapped)
{
    std::string text;
    if (!RunReferenceTool({"ffprobe", "-v", "error", "-show_entries", "frame=nb_samples,channels", "-of", "csv=p=0",
                           bit},
                          &text))
        return {};
    std::vector<float> out;
    size_t at = 0;
    size_t line = 0;
    while (line < text.size() && at < pcm.size()) {
        const size_t end = text.find('\n', line);
        const std::string row = text.substr(line, end - line);
        line = end == std::string::npos ? text.size() : end + 1;
        const size_t comma = row.find(',');
        if (comma == std::string::npos)
            continue;
        const size_t samples = std::stoul(row.substr(0, comma));
        const int own = std::stoi(row.substr(comma + 1));
        for (size_t i = 0; i < samples && at + size_t(own) <= pcm.size(); i++, at += size_t(own)) {
            mapped->push_back(own != channels);
            if (own == channels)
                out.insert(out.end(), pcm.begin() + ptrdiff_t(at), pcm.begin() + ptrdiff_t(at) + own);
            else if (own == 1)
                out.insert(out.end(), {pcm[at], pcm[at]});
            else
                out.push_back((pcm[at] + pcm[at + 1]) / 2);
        }
    }
    return out;
}

// Our output as a 16-bit decoder gives it: rounded to the nearest step and
// held to the range, the form the reference output has. Where the reference
// was mapped (a mean of two 16-bit values) ours stays as it is, since no
// rounding of the mapped value gives that mean. mapped is by sample frame of
// the reference, which starts offset frames earlier than ours.
std::vector<float> To16Bit(const std::vector<float>& in, int channels, const std::vector<bool>& mapped,
                           size_t offset)
{
    std::vector<float> out(in);
    for (size_t i = 0; i < in.size(); i++) {
        const size_t frame = i / size_t(channels) + offset;
        if (frame < mapped.size() && mapped[frame])
            continue;
        const double v = std::nearbyint(double(in[i]) * 32768.0);
        out[i] = float(std::clamp(v, -32768.0, 32767.0) / 32768.0);
    }
    return out;
}

// The leading frames whose main_data_begin reaches before the first byte of
// main data in the stream: where ffprobe finds each frame, the header's
// fields, the main data the frames before hold. The reference outputs leave
// these out; mpg123 (and we) give each as a frame of silence.
int64_t LeadingFramesWithoutReservoir(const std::string& path)
{
    std::string out;
    if (!RunReferenceTool({"ffprobe", "-v", "error", "-show_entries", "packet=pos,size", "-of", "csv=p=0", path}, &out))
        return -1;
    std::ifstream in(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int64_t held = 0, leading = 0;
    size_t at = 0;
    while (at < out.size()) {
        const size_t end = out.find('\n', at);
        const std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? out.size() : end + 1;
        const size_t comma = line.find(',');
        if (comma == std::string::npos)
            continue;
        const size_t size = std::stoul(line.substr(0, comma));
        const size_t pos = std::stoul(line.substr(comma + 1));
        if (pos + 6 > b.size())
            break;
        const uint8_t* h = reinterpret_cast<const uint8_t*>(b.data() + pos);
        const bool mpeg1 = (h[1] >> 3 & 3) == 3;
        const bool crc = (h[1] & 1) == 0;
        const bool mono = (h[3] >> 6) == 3;
        const size_t side = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
        const uint8_t* si = h + 4 + (crc ? 2 : 0);
        const int64_t begin = mpeg1 ? (int64_t(si[0]) << 1 | si[1] >> 7) : si[0];
        if (begin <= held)
            break;
        leading++;
        held += int64_t(size) - 4 - (crc ? 2 : 0) - int64_t(side);
    }
    return leading;
}

TEST(Mp3Conformance, EveryStreamMeetsFullAccuracy)
{
    // shared/ sits beside the checkout, or beside the folder of a worktree
    // one level deeper; the environment may name it instead.
    const char* given = getenv("KLANGOR_CONFORMANCE_DIR");
    std::string folder = given && *given ? std::string(given) + "/mp3"
                                         : std::string(KLANGOR_SOURCE_DIR) + "/../shared/conformance/mp3";
    struct stat st;
    if (!(given && *given) && stat(folder.c_str(), &st) != 0)
        folder = std::string(KLANGOR_SOURCE_DIR) + "/../../shared/conformance/mp3";
    if (stat(folder.c_str(), &st) != 0) {
        const char* ci = getenv("CI");
        if (ci && std::string(ci) == "true")
            FAIL() << "the conformance folder " << folder << " is missing";
        GTEST_SKIP() << "the conformance folder " << folder << " is missing";
    }
    const std::vector<std::string> names = Streams(folder);
    ASSERT_FALSE(names.empty()) << folder << " holds no .bit stream";
    int failed = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const Mp3Read ours = ReadThroughOpenMP3File(folder + "/" + name + ".bit");
        ASSERT_TRUE(ours.opened);
        const int ch = ours.channels;
        std::vector<bool> mapped;
        const std::vector<float> ref =
            MapToChannels(folder + "/" + name + ".bit", ReadPcm16(folder + "/" + name + ".pcm"), ch, &mapped);
        ASSERT_FALSE(ref.empty());
        int64_t expected = int64_t(ref.size()) / ch - 529;
        // Some reference outputs stop one whole frame before a last frame
        // that is complete in the file and that mpg123 and ffmpeg both
        // decode; there mpg123's count holds, the samples compared over the
        // reference's.
        const int64_t spf = ours.rate >= 32000 ? 1152 : 576;
        const int64_t mpg123Frames = int64_t(DecodeWithMpg123(folder + "/" + name + ".bit").size()) / ch;
        const int64_t ffmpegFrames = int64_t(DecodeWithFfmpeg(folder + "/" + name + ".bit").size()) / ch;
        if (mpg123Frames == expected + 529 + spf && ffmpegFrames == mpg123Frames)
            expected = mpg123Frames - 529;
        // Frames the reference leaves out at the start are silent frames in
        // ours: compared past them, never matched by dropping them.
        const int64_t leading = LeadingFramesWithoutReservoir(folder + "/" + name + ".bit");
        ASSERT_GE(leading, 0);
        expected += leading * spf;
        EXPECT_EQ(ours.lengthAtOpen, expected);
        EXPECT_EQ(ours.lengthAtEnd, expected);
        const int64_t skip = std::max<int64_t>(leading * spf - 529, 0);
        for (int64_t i = 0; i < std::min<int64_t>(skip * ch, int64_t(ours.samples.size())); i++)
            ASSERT_EQ(ours.samples[size_t(i)], 0.0f) << "sample " << i << " of the leading silent frames";
        const std::vector<float> past(ours.samples.begin() + std::min<ptrdiff_t>(skip * ch, ours.samples.size()),
                                      ours.samples.end());
        const size_t refOffset = size_t(std::max<int64_t>(529 - leading * spf, 0));
        const Mp3Accuracy a =
            CompareSamples(To16Bit(past, ch, mapped, refOffset), ref, refOffset * size_t(ch), ch);
        EXPECT_TRUE(a.Meets()) << a;
        if (!a.Meets() || ours.lengthAtOpen != expected)
            failed++;
    }
    EXPECT_EQ(failed, 0) << failed << " of " << names.size() << " streams fail";
}

} // namespace
