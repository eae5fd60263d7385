// The frame reader over files lame made: frame counts against ffprobe,
// frames rebuilt from what it reads decoding like the original (ffmpeg),
// seeking against a linear read, the global_gain rewrite heard at half the
// amplitude, and the prefix and trailer copies checked with xxd and byte
// comparisons.

#include "audio/io/mp3/mp3_frame_reader.h"
#include "audio/io/mp3/mp3_side_info.h"
#include "audio/io/save/mp3_frames.h"

#include "audio/io/mp3/mp3_fixtures_helper.h"
#include "audio/io/reference_tools_helper.h"
#include "audio/stream/test_sources.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Every fixture lame makes here, with the tags and the junk the tests add.
const char* const kAllFixtures[] = {
    "cbr128",
    "cbr128_notag",
    "vbr_v2",
    "vbr_v2_crc",
    "vbr_v2_notag",
    "mpeg2_22050_mono",
    "mpeg2_22050_stereo",
    "mono_96",
    "stereo_48k",
    "mpeg25_8000_mono",
    "mpeg25_11025_joint",
    "tagged_v1_v2",
};

std::vector<MP3Frame> ReadAllFrames(MP3FrameReader& reader, std::vector<MP3Frame>* extras = nullptr)
{
    std::vector<MP3Frame> frames;
    MP3Frame f, extra;
    while (reader.ReadFrame(f, extras ? &extra : nullptr)) {
        frames.push_back(f);
        if (extras)
            extras->push_back(extra);
    }
    return frames;
}

void ExpectSameFrame(const MP3Frame& a, const MP3Frame& b)
{
    EXPECT_EQ(0, memcmp(a.header, b.header, 4));
    EXPECT_EQ(a.hasCrc, b.hasCrc);
    if (a.hasCrc && b.hasCrc) {
        EXPECT_EQ(0, memcmp(a.crc, b.crc, 2));
    }
    EXPECT_EQ(a.sideInfo, b.sideInfo);
    EXPECT_EQ(a.mainData, b.mainData);
}

// Where each audio frame starts, found by hopping header to header from the
// first audio frame with the header parser of the decoder's set-up.
std::vector<size_t> FrameOffsets(const std::vector<uint8_t>& bytes, size_t first)
{
    std::vector<size_t> at;
    LMpegFrameHeader h;
    for (size_t p = first; p + 4 <= bytes.size() && ParseMpegFrameHeader(&bytes[p], &h); p += h.frameLength)
        at.push_back(p);
    return at;
}

double Rms(const std::vector<float>& v)
{
    double sum = 0;
    for (float x : v)
        sum += double(x) * x;
    return v.empty() ? 0.0 : std::sqrt(sum / double(v.size()));
}

std::string Hex(const std::string& path, int64_t offset, int count)
{
    std::string out;
    RunReferenceTool({"xxd", "-s", std::to_string(offset), "-l", std::to_string(count), "-p", path}, &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// The file with junk (never 0xFF, so never a sync) put before its bytes at offset.
std::string WithJunk(const std::string& name, size_t offset, size_t count)
{
    std::vector<uint8_t> bytes = ReadMp3Bytes(Mp3FixturePath(name));
    std::vector<uint8_t> junk(count);
    for (size_t i = 0; i < count; ++i)
        junk[i] = uint8_t(0x20 + i % 0x50);
    bytes.insert(bytes.begin() + long(offset), junk.begin(), junk.end());
    const std::string path = Mp3ScratchFolder() + "/junk.mp3";
    WriteMp3Bytes(path, bytes);
    return path;
}

} // namespace

// The frames the reader finds are the packets ffprobe counts, and frames
// rebuilt from its headers, side information and main data (the extra bytes
// as the stuffing between them) decode to exactly the original's samples.
TEST(MP3FrameReader, FramesMatchFfprobeAndRebuildToTheSameAudio)
{
    for (const char* name : kAllFixtures) {
        SCOPED_TRACE(name);
        const std::string path = Mp3FixturePath(name);
        ASSERT_FALSE(path.empty());
        const FfprobeFacts probe = ProbeMp3(path);
        ASSERT_GT(probe.packets, 0);

        MP3FrameReader reader(path.c_str());
        ASSERT_TRUE(reader.Ok());
        EXPECT_EQ(reader.FrameCount(), probe.packets);
        EXPECT_EQ(reader.SamplesPerFrame(), probe.rate >= 32000 ? 1152 : 576);
        std::vector<MP3Frame> extras;
        const std::vector<MP3Frame> frames = ReadAllFrames(reader, &extras);
        ASSERT_EQ(int64_t(frames.size()), probe.packets);
        EXPECT_EQ(reader.CurrentFrame(), probe.packets);

        // The landed whole-file parser agrees frame by frame.
        LMP3FileFrames whole;
        ASSERT_TRUE(ReadMP3FileFrames(path.c_str(), &whole));
        ASSERT_EQ(whole.frames.size(), frames.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            const LMP3Frame& w = whole.frames[i];
            ASSERT_EQ(0, memcmp(w.head.data(), frames[i].header, 4)) << i;
            ASSERT_TRUE(std::equal(frames[i].sideInfo.begin(), frames[i].sideInfo.end(),
                                   w.head.end() - long(frames[i].sideInfo.size())))
                << i;
            ASSERT_EQ(w.mainData, frames[i].mainData) << i;
        }

        const std::string rebuilt = Mp3ScratchFolder() + "/rebuilt.mp3";
        int fd = open(rebuilt.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        {
            LMP3FrameWriter writer(fd);
            for (size_t i = 0; i < frames.size(); ++i) {
                LMP3Frame f;
                f.head.assign(frames[i].header, frames[i].header + 4);
                if (frames[i].hasCrc)
                    f.head.insert(f.head.end(), frames[i].crc, frames[i].crc + 2);
                f.head.insert(f.head.end(), frames[i].sideInfo.begin(), frames[i].sideInfo.end());
                ASSERT_TRUE(ParseMpegFrameHeader(frames[i].header, &f.header));
                f.mainData = frames[i].mainData;
                f.mainDataBegin = MP3MainDataBegin(f.header, frames[i].sideInfo.data());
                if (i + 1 < frames.size())
                    f.trailing = extras[i + 1].extra;
                ASSERT_TRUE(writer.Add(f, true)) << i;
            }
            ASSERT_TRUE(writer.Finish());
        }
        close(fd);
        EXPECT_EQ(DecodeErrorsOf(rebuilt), "");
        const std::vector<float> original = DecodeWithFfmpeg(path);
        const std::vector<float> copy = DecodeWithFfmpeg(rebuilt);
        ASSERT_FALSE(original.empty());
        // Without the information frame ffmpeg trims nothing: compare the
        // copy with the original's untrimmed decoding where both have audio.
        const size_t per = size_t(probe.channels);
        const size_t skip = size_t(std::max<int64_t>(probe.skipSamples, 0)) * per;
        ASSERT_GE(copy.size(), skip + original.size());
        size_t differ = 0;
        for (size_t i = 0; i < original.size(); ++i)
            differ += original[i] != copy[skip + i];
        EXPECT_EQ(differ, 0u);
    }
}

// SeekToFrame(n) then ReadFrame gives what a linear read gives for frame n,
// forwards from a fresh reader and backwards from further on.
TEST(MP3FrameReader, SeekToFrameMatchesALinearRead)
{
    for (const char* name :
         {"cbr128", "vbr_v2", "vbr_v2_crc", "mpeg2_22050_stereo", "mono_96", "tagged_v1_v2"}) {
        SCOPED_TRACE(name);
        const std::string path = Mp3FixturePath(name);
        MP3FrameReader linear(path.c_str());
        const std::vector<MP3Frame> frames = ReadAllFrames(linear);
        ASSERT_GT(frames.size(), 101u);
        const int64_t last = int64_t(frames.size()) - 1;
        for (int64_t n :
             {int64_t(0), int64_t(1), int64_t(22), int64_t(23), int64_t(24), int64_t(100), last}) {
            SCOPED_TRACE(n);
            MP3FrameReader fresh(path.c_str());
            fresh.SeekToFrame(n);
            EXPECT_EQ(fresh.CurrentFrame(), n);
            MP3Frame f;
            ASSERT_TRUE(fresh.ReadFrame(f, nullptr));
            ExpectSameFrame(f, frames[size_t(n)]);
            EXPECT_EQ(fresh.CurrentFrame(), n + 1);

            MP3FrameReader back(path.c_str());
            back.SeekToFrame(last);
            back.SeekToFrame(n);
            ASSERT_TRUE(back.ReadFrame(f, nullptr));
            ExpectSameFrame(f, frames[size_t(n)]);
        }
        // Past the last frame nothing is left.
        MP3FrameReader end(path.c_str());
        end.SeekToFrame(last + 1);
        MP3Frame f;
        EXPECT_FALSE(end.ReadFrame(f, nullptr));
    }
}

// A frame read right after a jump reaches back further than the reservoir
// holds: its missing leading bytes are zero and it keeps its length.
TEST(MP3FrameReader, MissingReservoirBytesReadAsZero)
{
    const std::string path = Mp3FixturePath("vbr_v2");
    MP3FrameReader linear(path.c_str());
    const std::vector<MP3Frame> frames = ReadAllFrames(linear);
    // Find a frame that reaches back into the one before it.
    size_t n = 0;
    for (size_t i = 30; i < frames.size() && n == 0; ++i) {
        const LMpegFrameHeader h = frames[i].Fields();
        const uint32_t begin = MP3MainDataBegin(h, frames[i].sideInfo.data());
        if (begin > 0 && begin < frames[i].mainData.size())
            n = i;
    }
    ASSERT_NE(n, 0u);
    const LMpegFrameHeader h = frames[n].Fields();
    const uint32_t begin = MP3MainDataBegin(h, frames[n].sideInfo.data());

    // A copy of the file from frame n on: its first frame finds the
    // reservoir empty.
    std::vector<uint8_t> bytes = ReadMp3Bytes(path);
    MP3FrameReader probe(path.c_str());
    const std::vector<size_t> at = FrameOffsets(bytes, size_t(probe.FirstFrameOffset()));
    ASSERT_GT(at.size(), n);
    std::vector<uint8_t> tail(bytes.begin() + long(at[n]), bytes.end());
    const std::string cut = Mp3ScratchFolder() + "/cut.mp3";
    WriteMp3Bytes(cut, tail);
    MP3FrameReader jumped(cut.c_str());
    ASSERT_TRUE(jumped.Ok());
    MP3Frame f;
    ASSERT_TRUE(jumped.ReadFrame(f, nullptr));
    ASSERT_EQ(f.mainData.size(), frames[n].mainData.size());
    EXPECT_EQ(std::vector<uint8_t>(f.mainData.begin(), f.mainData.begin() + begin),
              std::vector<uint8_t>(begin, 0));
    EXPECT_TRUE(std::equal(f.mainData.begin() + begin, f.mainData.end(), frames[n].mainData.begin() + begin));
}

// Junk before the first frame and between two frames is slid over one byte
// at a time; the frames read are those of the clean file.
TEST(MP3FrameReader, JunkIsSkippedByTheHeaderSearch)
{
    const std::string clean = Mp3FixturePath("cbr128_notag");
    MP3FrameReader cleanReader(clean.c_str());
    const std::vector<MP3Frame> expected = ReadAllFrames(cleanReader);
    const std::vector<size_t> at = FrameOffsets(ReadMp3Bytes(clean), 0);
    ASSERT_GT(at.size(), 20u);
    struct Case
    {
        const char* what;
        size_t offset;
        size_t count;
    } cases[] = {
        {"in front", 0, 3000},
        {"between frames 10 and 11", at[11], 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = WithJunk("cbr128_notag", c.offset, c.count);
        MP3FrameReader reader(path.c_str());
        ASSERT_TRUE(reader.Ok());
        const std::vector<MP3Frame> frames = ReadAllFrames(reader);
        ASSERT_EQ(frames.size(), expected.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE(i);
            ExpectSameFrame(frames[i], expected[i]);
        }
    }
    // Junk in front keeps the count ffprobe gives; before an information
    // frame too, which stays out of the audio frames.
    const std::string front = WithJunk("cbr128_notag", 0, 3000);
    EXPECT_EQ(MP3FrameReader(front.c_str()).FrameCount(), ProbeMp3(front).packets);
    const std::string beforeInfo = WithJunk("cbr128", 0, 3000);
    MP3FrameReader info(beforeInfo.c_str());
    EXPECT_EQ(info.FrameCount(), ProbeMp3(Mp3FixturePath("cbr128")).packets);
    EXPECT_NE(info.LameTagOffset(), 0);
    MP3FrameReader tagged(Mp3FixturePath("cbr128").c_str());
    const std::vector<MP3Frame> cleanFrames = ReadAllFrames(tagged), junkFrames = ReadAllFrames(info);
    ASSERT_EQ(junkFrames.size(), cleanFrames.size());
    for (size_t i = 0; i < junkFrames.size(); ++i)
        ExpectSameFrame(junkFrames[i], cleanFrames[i]);
}

// Reservoir bytes beyond what a frame reaches back for belong to no frame:
// they go to the caller's extra buffer when one is given, else are dropped,
// and the main data is the same either way.
TEST(MP3FrameReader, SurplusReservoirBytesGoToTheExtraBuffer)
{
    const std::string path = Mp3FixturePath("cbr128");
    MP3FrameReader withExtra(path.c_str()), without(path.c_str());
    std::vector<MP3Frame> extras;
    const std::vector<MP3Frame> a = ReadAllFrames(withExtra, &extras);
    const std::vector<MP3Frame> b = ReadAllFrames(without);
    ASSERT_EQ(a.size(), b.size());
    // Per frame: body bytes = main data bytes read from the body + what went
    // to the reservoir, so the bytes of all bodies are all main data plus all
    // extra bytes plus what is left at the end.
    uint64_t bodies = 0, main = 0, extra = 0;
    size_t withSurplus = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].mainData, b[i].mainData) << i;
        const LMpegFrameHeader h = a[i].Fields();
        bodies += h.frameLength - 4 - (a[i].hasCrc ? 2 : 0) - a[i].sideInfo.size();
        main += a[i].mainData.size();
        extra += extras[i].extra.size();
        withSurplus += extras[i].extra.empty() ? 0 : 1;
    }
    EXPECT_GT(withSurplus, 0u);
    MP3Frame rest;
    withExtra.TakeReservoir(rest);
    EXPECT_EQ(bodies, main + extra + rest.extra.size());
    // Taking it empties the reservoir.
    withExtra.TakeReservoir(rest);
    EXPECT_TRUE(rest.extra.empty());
}

// Gain 0.5 lowers every global_gain by 4: a copy whose side information is
// replaced frame by frame (CRC included) decodes without complaint at half
// the amplitude.
TEST(MP3FrameReader, GainHalvesTheDecodedAmplitude)
{
    for (const char* name : {"cbr128", "vbr_v2_crc", "mpeg2_22050_stereo", "mono_96", "mpeg25_11025_joint"}) {
        SCOPED_TRACE(name);
        const std::string path = Mp3FixturePath(name);
        std::vector<uint8_t> bytes = ReadMp3Bytes(path);
        MP3FrameReader plain(path.c_str()), halved(path.c_str(), 0.5f);
        const std::vector<size_t> at = FrameOffsets(bytes, size_t(halved.FirstFrameOffset()));
        const std::vector<MP3Frame> before = ReadAllFrames(plain);
        const std::vector<MP3Frame> after = ReadAllFrames(halved);
        ASSERT_EQ(at.size(), after.size());
        for (size_t i = 0; i < after.size(); ++i) {
            const MP3Frame& f = after[i];
            const LMpegFrameHeader h = f.Fields();
            for (int gr = 0; gr < (h.version == kMpegVersion1 ? 2 : 1); ++gr)
                for (int ch = 0; ch < h.Channels(); ++ch) {
                    const int was = MP3GlobalGain(h, before[i].sideInfo.data(), gr, ch);
                    ASSERT_EQ(MP3GlobalGain(h, f.sideInfo.data(), gr, ch), std::max(was - 4, 0)) << i;
                }
            EXPECT_EQ(f.mainData, before[i].mainData);
            size_t p = at[i] + 4;
            if (f.hasCrc) {
                memcpy(&bytes[p], f.crc, 2);
                p += 2;
            }
            memcpy(&bytes[p], f.sideInfo.data(), f.sideInfo.size());
        }
        const std::string copy = Mp3ScratchFolder() + "/half.mp3";
        WriteMp3Bytes(copy, bytes);
        // Protected frames' CRCs are checked too.
        std::string errors;
        RunReferenceTool({"sh", "-c",
                          "ffmpeg -nostdin -v error -err_detect crccheck -i \"$1\" -f null - 2>&1", "sh",
                          copy},
                         &errors);
        EXPECT_EQ(errors, "");
        const double ratio = Rms(DecodeWithFfmpeg(copy)) / Rms(DecodeWithFfmpeg(path));
        EXPECT_NEAR(ratio, 0.5, 0.005);
    }
}

// CopyPrefix copies the tags and the information frame and writes the new
// delay and padding into the LAME tag; without a tag it copies unchanged; a
// cancelled task stops it before anything is written.
TEST(MP3FrameReader, CopyPrefixPatchesDelayAndPadding)
{
    struct Case
    {
        const char* name;
        bool lameTag;
        const char* startsWith;
    } cases[] = {
        {"cbr128", true, "\xFF"},      {"vbr_v2", true, "\xFF"},
        {"tagged_v1_v2", true, "ID3"}, {"mpeg2_22050_stereo", true, "\xFF"},
        {"cbr128_notag", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Mp3FixturePath(c.name);
        const std::vector<uint8_t> original = ReadMp3Bytes(path);
        MP3FrameReader reader(path.c_str());
        ASSERT_TRUE(reader.Ok());
        EXPECT_EQ(reader.LameTagOffset() != 0, c.lameTag);
        const int64_t prefix = reader.FirstFrameOffset();
        ASSERT_LT(size_t(prefix), original.size());
        EXPECT_EQ(original[size_t(prefix)], 0xFF);

        // Read a few frames first: the copy leaves the read position alone.
        MP3Frame f;
        ASSERT_TRUE(reader.ReadFrame(f, nullptr));
        ASSERT_TRUE(reader.ReadFrame(f, nullptr));
        MP3Frame third;
        {
            MP3FrameReader other(path.c_str());
            other.SeekToFrame(2);
            ASSERT_TRUE(other.ReadFrame(third, nullptr));
        }

        const std::string out = Mp3ScratchFolder() + "/prefix.bin";
        int fd = open(out.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(reader.CopyPrefix(fd, 576, 1000));
        EXPECT_EQ(lseek(fd, 0, SEEK_CUR), prefix);
        close(fd);
        std::vector<uint8_t> copied = ReadMp3Bytes(out);
        ASSERT_EQ(int64_t(copied.size()), prefix);
        // An empty prefix has no bytes to compare: its data() may be null.
        EXPECT_EQ(std::string(copied.begin(), copied.end()).substr(0, strlen(c.startsWith)), c.startsWith);
        if (c.lameTag) {
            const int64_t tag = reader.LameTagOffset();
            EXPECT_EQ(0, memcmp(&original[size_t(tag)], "LAME", 4));
            EXPECT_EQ(Hex(out, tag + 21, 3), "2403e8");
            // Nothing else changed.
            for (int i = 0; i < 3; ++i)
                copied[size_t(tag + 21 + i)] = original[size_t(tag + 21 + i)];
        }
        EXPECT_TRUE(std::equal(copied.begin(), copied.end(), original.begin()));

        ASSERT_TRUE(reader.ReadFrame(f, nullptr));
        ExpectSameFrame(f, third);

        // A cancelled task: 1 at once and nothing written.
        fd = open(out.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        TestCancelContext cancelled(0);
        EXPECT_EQ(reader.CopyPrefix(&cancelled, fd, 576, 1000), 1);
        EXPECT_EQ(lseek(fd, 0, SEEK_END), 0);
        close(fd);
    }
}

// CopyTrailer copies what follows the last audio frame: the ID3v1 tag of a
// tagged file, nothing for an untagged one.
TEST(MP3FrameReader, CopyTrailerKeepsTheId3v1Tag)
{
    for (const char* name : {"tagged_v1_v2", "cbr128"}) {
        SCOPED_TRACE(name);
        const std::string path = Mp3FixturePath(name);
        const std::vector<uint8_t> original = ReadMp3Bytes(path);
        const bool tagged = original.size() > 128 && memcmp(&original[original.size() - 128], "TAG", 3) == 0;
        EXPECT_EQ(tagged, std::string(name) == "tagged_v1_v2");
        MP3FrameReader reader(path.c_str());
        const std::string out = Mp3ScratchFolder() + "/trailer.bin";
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_TRUE(reader.CopyTrailer(fd));
        close(fd);
        const std::vector<uint8_t> trailer = ReadMp3Bytes(out);
        if (tagged)
            EXPECT_EQ(trailer, std::vector<uint8_t>(original.end() - 128, original.end()));
        else
            EXPECT_TRUE(trailer.empty());
    }
}

// A range covers the whole frames that hold its samples; it reports the
// file's delay only from frame 0 and its padding only up to the last frame.
TEST(MP3FrameRange, CoversWholeFramesAndReportsDelayAndPaddingAtTheEnds)
{
    const std::string path = Mp3FixturePath("cbr128");
    MP3FrameReader file(path.c_str());
    const std::vector<MP3Frame> frames = ReadAllFrames(file);
    const int64_t total = int64_t(frames.size());
    ASSERT_GT(file.EncoderDelay(), 0);
    ASSERT_GT(file.EncoderPadding(), 0);
    struct Case
    {
        int64_t start, length;
        int64_t first, count;
        bool delay, padding;
    } cases[] = {
        {0, 1152, 0, 1, true, false},
        {1151, 2, 0, 2, true, false},
        {1152, 1152, 1, 1, false, false},
        {2000, 5000, 1, 6, false, false},
        {1152 * (total - 3) + 10, 1152 * 3 - 10, total - 3, 3, false, true},
        {0, 1152 * total, 0, total, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        MP3FrameRange range(path.c_str(), c.start, c.length);
        ASSERT_TRUE(range.Ok());
        EXPECT_EQ(range.First(), c.first);
        EXPECT_EQ(range.Count(), c.count);
        EXPECT_EQ(range.CurrentFrame(), 0);
        EXPECT_EQ(range.EncoderDelay(), c.delay ? file.EncoderDelay() : 0);
        EXPECT_EQ(range.EncoderPadding(), c.padding ? file.EncoderPadding() : 0);
        EXPECT_EQ(range.SamplesPerFrame(), 1152);
        MP3Frame f;
        ASSERT_TRUE(range.ReadFrame(f, nullptr));
        ExpectSameFrame(f, frames[size_t(c.first)]);
        range.SeekToFrame(c.count - 1);
        EXPECT_EQ(range.CurrentFrame(), c.count - 1);
        ASSERT_TRUE(range.ReadFrame(f, nullptr));
        ExpectSameFrame(f, frames[size_t(c.first + c.count - 1)]);
    }
}
