// Our layer III decoder against ffmpeg's decode of lame-made files: the
// accuracy figure of the standard over every fixture, lengths, positions,
// seeking against a linear decode, the cut file, and the threaded and
// one-processor paths giving the same samples.

#include "audio/io/mp3/mp3_file_source.h"
#include "audio/io/mp3/mp3_layer3_decoder.h"

#include "audio/io/mp3/mp3_fixtures_helper.h"
#include "audio/io/mp3/mp3_reference_helper.h"
#include "audio/io/reference_tools_helper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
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
        LMpegSynthesis::ForceScalar(false);
        LMpegSynthesis::ForceFourLanes(false);
    }
};

// The whole stream read linearly in pieces of an odd size.
std::vector<float> ReadAll(const std::string& path, bool trim = true)
{
    MP3FileSource s(path.c_str(), 0, trim);
    EXPECT_EQ(s.GetStatus(), kStreamOk);
    std::vector<float> out;
    std::vector<float> piece(1000 * size_t(s.GetChannels()));
    while (s.GetPosition() < s.GetLength()) {
        const LSoundTime n = std::min<LSoundTime>(1000, s.GetLength() - s.GetPosition());
        s.Read(piece.data(), n);
        out.insert(out.end(), piece.begin(), piece.begin() + n * s.GetChannels());
    }
    // A length that settled below an estimate leaves no samples beyond it.
    out.resize(size_t(s.GetLength()) * s.GetChannels());
    return out;
}

// The byte offsets of the audio frames, as ffprobe finds them.
std::vector<int64_t> PacketOffsets(const std::string& path)
{
    std::string text;
    std::vector<int64_t> offsets;
    if (!RunReferenceTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "packet=pos", "-of",
                           "csv=p=0", path},
                          &text))
        return offsets;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty())
            offsets.push_back(std::stoll(line));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return offsets;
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
    for (const char* name : {"cbr128", "cbr128_notag", "vbr_v2", "vbr_v2_crc", "vbr_v2_notag", "mpeg2_22050_mono", "mono_96",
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
        // Read to the end: a length estimated at opening settles as the
        // decoding goes.
        std::vector<float> ours;
        std::vector<float> piece(4096 * size_t(ch));
        while (s.GetPosition() < s.GetLength()) {
            const LSoundTime n = std::min<LSoundTime>(4096, s.GetLength() - s.GetPosition());
            s.Read(piece.data(), n);
            ours.insert(ours.end(), piece.begin(), piece.begin() + n * ch);
        }
        ours.resize(size_t(s.GetLength()) * ch);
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

// 200 random seeks, each followed by a read of 4096 frames, give the same
// samples as the linear decode, on one processor and with the thread; the
// seek table and the bytes-per-frame estimate both land 23 frames early.
TEST_F(Mp3Decoder, RandomSeeksEqualTheLinearDecode)
{
    struct Case
    {
        const char* file;
        int processors;
    } cases[] = {{"cbr128", 1}, {"cbr128_notag", 4}, {"vbr_v2", 4}, {"vbr_v2", 1}, {"mpeg2_22050_mono", 2}};
    std::mt19937 random(144);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " on " + std::to_string(c.processors));
        SetMpegProcessorCountForTesting(c.processors);
        const std::string path = Mp3FixturePath(c.file);
        const std::vector<float> linear = ReadAll(path);
        MP3FileSource s(path.c_str(), 0, true);
        ASSERT_EQ(s.GetStatus(), kStreamOk);
        const int ch = s.GetChannels();
        const LSoundTime length = s.GetLength();
        ASSERT_EQ(size_t(length) * ch, linear.size());
        std::vector<float> span(4096 * ch);
        for (int i = 0; i < 200; i++) {
            const LSoundTime at = LSoundTime(random() % uint64_t(length));
            s.Seek(at);
            ASSERT_EQ(s.GetPosition(), at);
            s.Read(span.data(), 4096);
            ASSERT_EQ(s.GetPosition(), at + 4096);
            const LSoundTime inside = std::min<LSoundTime>(4096, length - at);
            for (LSoundTime k = 0; k < inside * ch; k++)
                ASSERT_EQ(span[k], linear[at * ch + k]) << "seek " << at << " sample " << k;
            // Past the end: zeros.
            for (LSoundTime k = inside * ch; k < 4096 * ch; k++)
                ASSERT_EQ(span[k], 0.0f);
        }
    }
}

// The decode-ahead thread parses and decodes the next frame while the reader
// copies this one: the samples are those of the one-processor path, bit for
// bit, through a linear read and through seeks.
TEST_F(Mp3Decoder, ThreadedAndOneProcessorDecodeAlike)
{
    for (const char* name : {"vbr_v2", "mpeg2_22050_mono", "mpeg25_11025_joint"}) {
        SCOPED_TRACE(name);
        const std::string path = Mp3FixturePath(name);
        SetMpegProcessorCountForTesting(1);
        const std::vector<float> single = ReadAll(path);
        MP3FileSource one(path.c_str(), 0, true);
        ASSERT_FALSE(one.UsesDecodeAhead());
        SetMpegProcessorCountForTesting(8);
        MP3FileSource many(path.c_str(), 0, true);
        ASSERT_TRUE(many.UsesDecodeAhead());
        EXPECT_EQ(ReadAll(path), single);
        const int ch = many.GetChannels();
        std::vector<float> a(3000 * ch), b(a.size());
        for (LSoundTime at : {LSoundTime(0), many.GetLength() / 2, LSoundTime(5000), many.GetLength() - 100}) {
            one.Seek(at);
            many.Seek(at);
            one.Read(a.data(), 3000);
            many.Read(b.data(), 3000);
            ASSERT_EQ(a, b) << at;
        }
    }
}

// A frame wanted whole is synthesised straight into the reader's buffer, a
// part of one through the frame's own samples: reads of every size, from
// less than a frame to a cache writer's block, and reads started inside a
// frame after a seek, give the same samples, so no frame is left out of the
// synthesis or taken twice on the way.
TEST_F(Mp3Decoder, ReadsOfAnySizeDecodeAlike)
{
    for (const char* name : {"vbr_v2", "mpeg2_22050_mono"}) {
        SCOPED_TRACE(name);
        const std::string path = Mp3FixturePath(name);
        const std::vector<float> linear = ReadAll(path);
        for (LSoundTime size : {LSoundTime(1), LSoundTime(575), LSoundTime(576), LSoundTime(1152), LSoundTime(2304),
                                LSoundTime(2305), LSoundTime(8192)}) {
            SCOPED_TRACE(size);
            MP3FileSource s(path.c_str(), 0, true);
            ASSERT_EQ(s.GetStatus(), kStreamOk);
            const int ch = s.GetChannels();
            // Started a few samples in, so that reads of a frame's size span two.
            const LSoundTime start = size == 1 ? 0 : 7;
            s.Seek(start);
            std::vector<float> out(size_t(start) * ch);
            std::copy(linear.begin(), linear.begin() + start * ch, out.begin());
            std::vector<float> piece(size_t(size) * ch);
            while (s.GetPosition() < s.GetLength()) {
                const LSoundTime n = std::min(size, s.GetLength() - s.GetPosition());
                s.Read(piece.data(), n);
                out.insert(out.end(), piece.begin(), piece.begin() + n * ch);
            }
            out.resize(size_t(s.GetLength()) * ch);
            ASSERT_EQ(out.size(), linear.size());
            for (size_t k = 0; k < out.size(); k++)
                ASSERT_EQ(out[k], linear[k]) << "sample " << k;
        }
    }
}

// The vector synthesis does the scalar path's arithmetic four values at a
// time, or eight where the processor has AVX: each decodes a file to the
// scalar path's samples.
TEST_F(Mp3Decoder, VectorAndScalarSynthesisAgree)
{
    for (const char* name : {"cbr128", "mpeg25_8000_mono", "vbr_v2"}) {
        SCOPED_TRACE(name);
        const std::string path = Mp3FixturePath(name);
        LMpegSynthesis::ForceScalar(true);
        const std::vector<float> scalar = ReadAll(path);
        LMpegSynthesis::ForceScalar(false);
        ASSERT_FALSE(scalar.empty());
        for (bool fourLanes : {false, true}) {
            SCOPED_TRACE(fourLanes ? "four lanes" : "widest lanes");
            LMpegSynthesis::ForceFourLanes(fourLanes);
            EXPECT_EQ(ReadAll(path), scalar);
        }
        LMpegSynthesis::ForceFourLanes(false);
    }
}

// A VBR file without a frame count: the length is an estimate that the
// decoding refines and that reaching the end makes the true one.
TEST_F(Mp3Decoder, EstimatedVbrLengthSettlesAtTheEnd)
{
    const std::string path = Mp3FixturePath("vbr_v2_notag");
    const int64_t packets = ProbeMp3(path).packets;
    ASSERT_GT(packets, 100);
    for (int processors : {1, 4}) {
        SCOPED_TRACE(processors);
        SetMpegProcessorCountForTesting(processors);
        MP3FileSource s(path.c_str(), 0, false);
        ASSERT_EQ(s.GetStatus(), kStreamOk);
        ASSERT_FALSE(s.Info().countFromHeader);
        ASSERT_TRUE(s.Info().vbr);
        std::vector<float> buffer(4096 * 2);
        for (int i = 0; i < 100 && s.GetPosition() < s.GetLength(); i++)
            s.Read(buffer.data(), 4096);
        EXPECT_EQ(s.GetLength(), packets * 1152);
        // A seek back into the middle gives what a fresh linear read gives.
        const std::vector<float> linear = ReadAll(path, false);
        s.Seek(70000);
        s.Read(buffer.data(), 4096);
        for (size_t k = 0; k < buffer.size(); k++)
            ASSERT_EQ(buffer[k], linear[70000 * 2 + k]) << k;
    }
}

// Positions and lengths: the LAME delay and padding trimmed or kept, a seek
// to 0 lands in frame 0 at 529 + 576, reads past the end and seeks beyond it
// give zeros while the position advances.
TEST_F(Mp3Decoder, PositionsTrimTheDelayAndPadding)
{
    const std::string path = Mp3FixturePath("cbr128");
    MP3FileSource trimmed(path.c_str(), 0, true);
    MP3FileSource kept(path.c_str(), 0, false);
    ASSERT_EQ(trimmed.GetStatus(), kStreamOk);
    const LLameTagInfo& lame = trimmed.Info().lame;
    ASSERT_TRUE(lame.present);
    ASSERT_EQ(lame.encoderDelay, 576u);
    const FfprobeFacts facts = ProbeMp3(path);
    const int64_t frames = facts.packets;
    // ffmpeg's figures: the delay with the decoder's 529 at the start, the
    // padding less those 529 at the end.
    EXPECT_EQ(facts.skipSamples, 576 + 529);
    EXPECT_EQ(trimmed.GetLength(), frames * 1152 - 576 - int64_t(lame.padding));
    EXPECT_EQ(kept.GetLength(), frames * 1152);
    EXPECT_EQ(trimmed.CurrentFrame(), 0);
    EXPECT_EQ(trimmed.OffsetInFrame(), 1105);
    EXPECT_EQ(trimmed.GetPosition(), 0);

    // The first trimmed sample is decoded sample 1105: the kept stream's 576.
    const std::vector<float> a = ReadAll(path, true), b = ReadAll(path, false);
    ASSERT_GT(b.size(), a.size());
    for (size_t i = 0; i < a.size(); i++)
        ASSERT_EQ(a[i], b[i + 576 * 2]) << i;

    // Reading across the end: the rest is zeros, the position goes on.
    const LSoundTime length = trimmed.GetLength();
    trimmed.Seek(length - 10);
    std::vector<float> tail(2 * 100, 1.0f);
    trimmed.Read(tail.data(), 100);
    EXPECT_EQ(trimmed.GetPosition(), length + 90);
    for (int k = 0; k < 20; k++)
        EXPECT_EQ(tail[k], a[size_t(length - 10) * 2 + k]);
    for (int k = 20; k < 200; k++)
        ASSERT_EQ(tail[k], 0.0f);
    // A seek beyond the end keeps its target and reads zeros.
    trimmed.Seek(length + 5000);
    EXPECT_EQ(trimmed.GetPosition(), length + 5000);
    std::fill(tail.begin(), tail.end(), 1.0f);
    trimmed.Read(tail.data(), 100);
    EXPECT_EQ(trimmed.GetPosition(), length + 5100);
    for (float v : tail)
        ASSERT_EQ(v, 0.0f);
    // A seek before the start reads zeros up to position 0.
    trimmed.Seek(-300);
    std::vector<float> head(2 * 400, 1.0f);
    trimmed.Read(head.data(), 400);
    for (int k = 0; k < 600; k++)
        ASSERT_EQ(head[k], 0.0f);
    for (int k = 600; k < 800; k++)
        ASSERT_EQ(head[k], a[k - 600]);
}

// A CBR file cut at a frame boundary: its first frames point into a
// reservoir that is gone. Each is a frame of silence in its place, as mpg123
// gives it, so the length is every frame's; from the second decodable frame
// on the samples are those of the uncut file.
TEST_F(Mp3Decoder, CutFileKeepsItsUndecodableLeadingFramesAsSilence)
{
    const std::string path = Mp3FixturePath("cbr128_notag");
    const std::vector<int64_t> offsets = PacketOffsets(path);
    ASSERT_GT(offsets.size(), 40u);
    const size_t cutFrames = 20;
    const std::string cut = Mp3ScratchFolder() + "/cut.mp3";
    ASSERT_TRUE(RunReferenceTool({"dd", "if=" + path, "of=" + cut, "bs=1", "skip=" + std::to_string(offsets[cutFrames]),
                                  "status=none"}));
    // mpg123: every frame, the leading undecodable ones silent.
    const std::vector<float> ref = DecodeWithMpg123(cut);
    ASSERT_FALSE(ref.empty());
    int64_t silent = 0;
    while (std::all_of(ref.begin() + silent * 2304, ref.begin() + (silent + 1) * 2304, [](float v) { return v == 0; }))
        silent++;
    ASSERT_GE(silent, 1);
    ASSERT_LE(silent, 3);
    const std::vector<float> whole = ReadAll(path, false);
    MP3FileSource s(cut.c_str(), 0, false);
    ASSERT_EQ(s.GetStatus(), kStreamOk);
    EXPECT_EQ(s.GetLength(), int64_t(ref.size()) / 2);
    std::vector<float> part(size_t(s.GetLength()) * 2);
    s.Read(part.data(), s.GetLength());
    // Position p of the cut file is decoded sample p + 529 of its frames,
    // which start at frame cutFrames of the whole file.
    for (int64_t p = 0; p < silent * 1152 - 529; p++)
        ASSERT_EQ(part[size_t(p) * 2], 0.0f) << p;
    const int64_t shift = int64_t(cutFrames) * 1152;
    const int64_t from = (silent + 2) * 1152 - 529;
    ASSERT_GT(int64_t(part.size()) / 2, from + 1152);
    for (int64_t p = from; p < int64_t(part.size()) / 2; p++)
        for (int c = 0; c < 2; c++)
            ASSERT_EQ(part[p * 2 + c], whole[(p + shift) * 2 + c]) << p;
}

// Two ID3v2 tags in a row before the frames and an ID3v1 tag after them
// change nothing in the decode.
TEST_F(Mp3Decoder, TagsAroundTheFramesAreSkipped)
{
    const std::string path = Mp3FixturePath("vbr_v2");
    std::vector<uint8_t> bytes = ReadMp3Bytes(path);
    auto id3v2 = [](uint8_t fill, size_t size) {
        std::vector<uint8_t> tag = {'I', 'D', '3', 3, 0, 0, 0, 0, uint8_t(size >> 7), uint8_t(size & 127)};
        tag.insert(tag.end(), size, fill);
        return tag;
    };
    std::vector<uint8_t> tagged = id3v2(0xFF, 300);
    const std::vector<uint8_t> second = id3v2(0xE0, 200);
    tagged.insert(tagged.end(), second.begin(), second.end());
    tagged.insert(tagged.end(), bytes.begin(), bytes.end());
    std::vector<uint8_t> v1(128, 0xFF);
    v1[0] = 'T', v1[1] = 'A', v1[2] = 'G';
    tagged.insert(tagged.end(), v1.begin(), v1.end());
    const std::string copy = Mp3ScratchFolder() + "/tagged.mp3";
    WriteMp3Bytes(copy, tagged);
    EXPECT_EQ(ReadAll(copy), ReadAll(path));

    // A tag between two frames is skipped by the frame search: the frames
    // after it keep their reservoir and decode as before.
    const std::string plain = Mp3FixturePath("cbr128_notag");
    const std::vector<int64_t> offsets = PacketOffsets(plain);
    ASSERT_GT(offsets.size(), 40u);
    bytes = ReadMp3Bytes(plain);
    // The tag holds a copy of a frame header that a search over its bytes
    // would take for a frame.
    std::vector<uint8_t> middle = id3v2(0, 300);
    std::copy(bytes.begin() + offsets[30], bytes.begin() + offsets[30] + 4, middle.begin() + 20);
    bytes.insert(bytes.begin() + offsets[30], middle.begin(), middle.end());
    const std::string inner = Mp3ScratchFolder() + "/inner.mp3";
    WriteMp3Bytes(inner, bytes);
    const std::vector<float> a = ReadAll(plain, false), b = ReadAll(inner, false);
    ASSERT_GE(b.size(), a.size() - 2 * 1152);
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; i++)
        ASSERT_EQ(a[i], b[i]) << i;
}

// Without the frame records there is no stream: status 9, nothing read.
TEST_F(Mp3Decoder, RefusedRecordsGiveStatusNine)
{
    SetMpegAllocationLimitForTesting(1024);
    MP3FileSource s(Mp3FixturePath("cbr128").c_str(), 0, true);
    EXPECT_EQ(s.GetStatus(), kStreamOutOfMemory);
}

// A seek table whose allocation is refused is gone; seeks then start at the
// data start and skip forward, and still give the linear decode.
TEST_F(Mp3Decoder, RefusedSeekTableFallsBackToTheDataStart)
{
    const std::string path = Mp3FixturePath("vbr_v2");
    const std::vector<float> linear = ReadAll(path);
    SetMpegProcessorCountForTesting(1);
    MP3FileSource s(path.c_str(), 0, true);
    ASSERT_EQ(s.GetStatus(), kStreamOk);
    MP3FileReader reader;
    ASSERT_TRUE(reader.Open(path.c_str()));
    LMpegLayer3Decoder decoder(reader, s.Info());
    ASSERT_TRUE(decoder.UsesSeekTable());
    ASSERT_GT(decoder.SeekPointCount(), 0u);
    SetMpegAllocationLimitForTesting(64);
    EXPECT_FALSE(decoder.ResizeSeekTable(decoder.SeekPointCount() * 8));
    EXPECT_EQ(decoder.SeekTable(), nullptr);
    EXPECT_EQ(decoder.SeekPointCount(), 0u);
    // The frame holding position 40000 (after the delays) decodes as in the
    // linear reading, though no seek point could be kept on the way.
    const int64_t target = 40000 + 529 + s.Info().lame.encoderDelay;
    decoder.Position(target / 1152 * 1152);
    auto owned = std::make_unique<LMpegFrameSlot>();
    LMpegFrameSlot& slot = *owned;
    ASSERT_EQ(decoder.DecodeNextFrame(&slot), 0);
    decoder.Synthesize(&slot);
    EXPECT_EQ(decoder.SeekTable(), nullptr);
    ASSERT_EQ(slot.frameIndex, target / 1152);
    const int64_t first = slot.frameIndex * 1152 - 529 - s.Info().lame.encoderDelay;
    for (int64_t k = 0; k < 1152 * 2; k++)
        ASSERT_EQ(slot.samples[k], linear[size_t(first * 2 + k)]) << k;
}

} // namespace
