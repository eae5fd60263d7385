// The set-up of MP3 streams over files lame made: rate, channels, frame
// counts and the information headers against ffprobe and the frame-header
// formulas, and damaged files that must end in a status, never a guess.

#include "audio/io/mp3/mp3_file_source.h"
#include "audio/io/mp3/mpeg_stream_scan.h"

#include "audio/io/mp3/mp3_fixtures_helper.h"
#include "audio/io/reference_tools_helper.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

LMpegStreamInfo Scan(const std::string& path, uint8_t* status, MP3FileReader* reader = nullptr)
{
    MP3FileReader own;
    MP3FileReader& r = reader ? *reader : own;
    LMpegStreamInfo info;
    *status = r.Open(path.c_str()) ? ScanMpegStream(r, &info) : uint8_t(kStreamCannotOpen);
    return info;
}

int64_t LameTagAt(const std::vector<uint8_t>& bytes)
{
    for (size_t i = 0; i + 4 <= bytes.size() && i < 1000; i++)
        if (memcmp(bytes.data() + i, "LAME", 4) == 0)
            return int64_t(i);
    return -1;
}

// The frame count, rate and channels each file's set-up decides are the ones
// ffprobe reports; an information frame is never audio.
TEST(MpegStreamScan, LameFilesMatchFfprobe)
{
    struct Case
    {
        const char* name;
        uint32_t samplesPerFrame;
        bool countFromHeader;
        bool infoFrame;
    } cases[] = {
        {"cbr128", 1152, false, true},      {"cbr128_notag", 1152, false, false},
        {"vbr_v2", 1152, true, true},       {"vbr_v2_crc", 1152, true, true},
        {"mpeg2_22050_mono", 576, false, true}, {"mono_96", 1152, false, true},
        {"stereo_48k", 1152, false, true},  {"mpeg25_8000_mono", 576, false, false}, // too small a frame for a tag
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Mp3FixturePath(c.name);
        ASSERT_FALSE(path.empty());
        const FfprobeFacts probe = ProbeMp3(path);
        ASSERT_GT(probe.packets, 0);

        uint8_t status = 0;
        const LMpegStreamInfo info = Scan(path, &status);
        ASSERT_EQ(status, kStreamOk);
        EXPECT_EQ(info.sampleRate, probe.rate);
        EXPECT_EQ(info.channels, probe.channels);
        EXPECT_EQ(info.frameCount, probe.packets);
        EXPECT_EQ(info.samplesPerFrame, c.samplesPerFrame);
        EXPECT_EQ(info.countFromHeader, c.countFromHeader);
        EXPECT_EQ(info.vbr, c.countFromHeader);
        EXPECT_EQ(info.firstFrameOffset, 0);
        EXPECT_EQ(info.audioStart, c.infoFrame ? int64_t(info.first.frameLength) : 0);
        EXPECT_EQ(info.lame.present, c.infoFrame);

        // The stream itself: set up, but without a frame decoder unsupported.
        MP3FileSource source(path.c_str(), 0, true);
        EXPECT_EQ(source.GetStatus(), kStreamUnsupported);
        EXPECT_EQ(source.GetRate(), probe.rate);
        EXPECT_EQ(source.GetChannels(), probe.channels);
        EXPECT_EQ(source.GetLength(), probe.packets * int64_t(c.samplesPerFrame));
    }
}

// The LAME tag's delay and padding are what ffprobe trims (each beside the
// decoder's own 529 samples); the version text is the encoder's.
TEST(MpegStreamScan, LameTagFieldsMatchTheEncoder)
{
    std::string version;
    ASSERT_TRUE(RunReferenceTool({"lame", "--version"}, &version));
    const size_t at = version.find("version ");
    ASSERT_NE(at, std::string::npos);
    const std::string expectedText = "LAME" + version.substr(at + 8, 5);

    struct Case
    {
        const char* name;
        uint8_t stereoMode; // lame's -m choice as the tag stores it
        int32_t qualityLevel;
    } cases[] = {
        {"cbr128", 3, -1},      // joint stereo by default
        {"vbr_v2", 3, 2},       // -V2 is preset 480
        {"mono_96", 0, -1},     {"stereo_48k", 1, -1},
        {"mpeg2_22050_mono", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Mp3FixturePath(c.name);
        const FfprobeFacts probe = ProbeMp3(path);
        ASSERT_GE(probe.skipSamples, 529);
        uint8_t status = 0;
        const LMpegStreamInfo info = Scan(path, &status);
        ASSERT_EQ(status, kStreamOk);
        ASSERT_TRUE(info.lame.present);
        EXPECT_EQ(int64_t(info.lame.encoderDelay), probe.skipSamples - 529);
        EXPECT_EQ(int64_t(info.lame.padding), probe.discardPadding + 529);
        EXPECT_EQ(std::string(info.lame.version), expectedText);
        EXPECT_EQ(info.lame.stereoMode, c.stereoMode);
        EXPECT_EQ(info.lame.qualityLevel, c.qualityLevel);
        EXPECT_EQ(info.tablePosition, LameTagAt(ReadMp3Bytes(path)));
    }
}

TEST(MpegStreamScan, LameTagQualityPresetAndAbrRules)
{
    const std::string folder = Mp3ScratchFolder();
    std::vector<uint8_t> bytes = ReadMp3Bytes(Mp3FixturePath("cbr128"));
    const int64_t lame = LameTagAt(bytes);
    ASSERT_GT(lame, 0);
    // Quality byte 0 counts as 67; preset 1001 is level 2; no ABR rate takes the measured one.
    bytes[size_t(lame - 1)] = 0;
    bytes[size_t(lame + 26)] = (bytes[size_t(lame + 26)] & 0xF8) | (1001 >> 8);
    bytes[size_t(lame + 27)] = 1001 & 0xFF;
    bytes[size_t(lame + 20)] = 0;
    const std::string path = folder + "/patched.mp3";
    WriteMp3Bytes(path, bytes);
    uint8_t status = 0;
    const LMpegStreamInfo info = Scan(path, &status);
    ASSERT_EQ(status, kStreamOk);
    EXPECT_EQ(info.lame.qualityDigits[0], 3);
    EXPECT_EQ(info.lame.qualityDigits[1], 3);
    EXPECT_EQ(info.lame.qualityLevel, 2);
    EXPECT_EQ(info.lame.abrBitrate, 128);

    // Quality 101 counts as 67 too; 45 gives 5 and 5.
    for (auto [byte, tens, units] : {std::tuple{101, 3, 3}, {45, 5, 5}, {100, 0, 0}}) {
        bytes[size_t(lame - 1)] = uint8_t(byte);
        WriteMp3Bytes(path, bytes);
        const LMpegStreamInfo q = Scan(path, &status);
        EXPECT_EQ(q.lame.qualityDigits[0], tens) << byte;
        EXPECT_EQ(q.lame.qualityDigits[1], units) << byte;
    }

    // "LAME" missing: the tag is ignored.
    bytes[size_t(lame)] = 'X';
    WriteMp3Bytes(path, bytes);
    EXPECT_FALSE(Scan(path, &status).lame.present);

    const std::pair<uint32_t, int32_t> presets[] = {
        {410, 9}, {420, 8}, {450, 5}, {480, 2}, {490, 1}, {500, 0}, {1000, 3}, {1001, 2}, {1002, 0},
        {1003, 0}, {1004, 2}, {1005, 0}, {1006, 4}, {1007, 4}, {0, -1}, {400, -1}, {415, -1}, {510, -1},
        {1008, -1}, {2047, -1}};
    for (auto [preset, level] : presets)
        EXPECT_EQ(LamePresetQualityLevel(preset), level) << preset;
}

// A Xing count is believed only when the bytes could hold that many frames at
// 8 kbit/s; the frame count is the walk's either way.
TEST(MpegStreamScan, XingCountOutsideItsBoundsIsIgnored)
{
    const std::string folder = Mp3ScratchFolder(), path = folder + "/xing.mp3";
    const std::string source = Mp3FixturePath("vbr_v2");
    const int64_t real = ProbeMp3(source).packets;
    std::vector<uint8_t> bytes = ReadMp3Bytes(source);
    const size_t xing = 36; // MPEG-1 stereo: after the header and 32 bytes of side information
    ASSERT_EQ(memcmp(bytes.data() + xing, "Xing", 4), 0);
    // 8 kbit/s is 1000 bytes a second.
    const int64_t most = int64_t(bytes.size()) * 44100 / 1000 / 1152;
    struct Case
    {
        int64_t count;
        bool believed;
    } cases[] = {{real, true}, {100, true}, {most, true}, {most + 1, false}, {0x00FFFFFF, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        for (int i = 0; i < 4; i++)
            bytes[xing + 8 + size_t(i)] = uint8_t(c.count >> (24 - 8 * i));
        WriteMp3Bytes(path, bytes);
        uint8_t status = 0;
        const LMpegStreamInfo info = Scan(path, &status);
        ASSERT_EQ(status, kStreamOk);
        EXPECT_EQ(info.countFromHeader, c.believed);
        // Believed or not, the count is the frames the data holds, walked
        // header to header: mpg123 and ffmpeg decode them all whatever the
        // tag says.
        EXPECT_TRUE(info.vbr);
        EXPECT_EQ(info.frameCount, real);
        EXPECT_TRUE(info.lame.present);
        EXPECT_EQ(info.audioStart, int64_t(info.first.frameLength));
    }
}

// ID3v2 tags in a row are skipped, an ID3v1 tag ends the data; a tag that
// breaks the rules is not skipped, and its bytes are never taken for frames.
TEST(MpegStreamScan, Id3TagsBoundTheData)
{
    const std::string folder = Mp3ScratchFolder(), path = folder + "/tagged.mp3";
    const std::string plain = Mp3FixturePath("cbr128_notag");
    const std::vector<uint8_t> audio = ReadMp3Bytes(plain);
    const int64_t frames = ProbeMp3(plain).packets;

    // An ID3v2 tag with a body that holds a frame sync of the stream's own kind.
    auto id3 = [](uint8_t major, uint32_t size, bool badSize = false) {
        std::vector<uint8_t> t = {'I', 'D', '3', major, 0, 0};
        t.push_back((size >> 21) & 0x7F);
        t.push_back((size >> 14) & 0x7F);
        t.push_back((size >> 7) & 0x7F);
        // A top bit in the last size byte still leaves a size that fits the file.
        t.push_back(uint8_t(size & 0x7F) | (badSize ? 0x80 : 0));
        std::vector<uint8_t> body(size < 4096 ? size : 0, 0x20);
        if (body.size() >= 8) {
            const uint8_t sync[4] = {0xFF, 0xFB, 0x90, 0x64};
            memcpy(body.data() + 3, sync, 4);
        }
        t.insert(t.end(), body.begin(), body.end());
        return t;
    };
    std::vector<uint8_t> v1(128, 0);
    memcpy(v1.data(), "TAG", 3);
    v1[50] = 0xFF;
    v1[51] = 0xFB;

    const std::vector<uint8_t> first = id3(3, 300), second = id3(4, 1000);
    std::vector<uint8_t> bytes = first;
    bytes.insert(bytes.end(), second.begin(), second.end());
    bytes.insert(bytes.end(), audio.begin(), audio.end());
    bytes.insert(bytes.end(), v1.begin(), v1.end());
    WriteMp3Bytes(path, bytes);
    MP3FileReader reader;
    uint8_t status = 0;
    LMpegStreamInfo info = Scan(path, &status, &reader);
    ASSERT_EQ(status, kStreamOk);
    EXPECT_EQ(reader.DataStart(), 310 + 1010);
    EXPECT_EQ(reader.DataEnd(), int64_t(bytes.size()) - 128);
    EXPECT_EQ(info.firstFrameOffset, 1320);
    EXPECT_EQ(info.frameCount, frames);

    // Not skipped: a version byte of 255, a size byte with its top bit, a
    // size past the end of the file. The search starts at the tag then.
    struct Bad
    {
        const char* what;
        std::vector<uint8_t> tag;
    } bad[] = {{"version 255", id3(255, 300)},
               {"top bit", id3(3, 300, true)},
               {"past the end", id3(3, 0x0FFFFFFF)}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        std::vector<uint8_t> file = first;
        file.insert(file.end(), b.tag.begin(), b.tag.end());
        file.insert(file.end(), audio.begin(), audio.end());
        WriteMp3Bytes(path, file);
        MP3FileReader r;
        const LMpegStreamInfo i = Scan(path, &status, &r);
        EXPECT_EQ(r.DataStart(), 310);
        EXPECT_EQ(r.DataEnd(), int64_t(file.size()));
        ASSERT_EQ(status, kStreamOk);
        EXPECT_EQ(i.firstFrameOffset, int64_t(310 + b.tag.size()));
    }
}

// Junk with headers that parse but are not followed by a second header: the
// sixteenth candidate may still be the real stream, a seventeenth is not tried.
TEST(MpegStreamScan, SyncSearchTriesSixteenCandidates)
{
    const std::string folder = Mp3ScratchFolder(), path = folder + "/junk.mp3";
    const std::vector<uint8_t> audio = ReadMp3Bytes(Mp3FixturePath("cbr128_notag"));
    // 32 kbit/s headers, 104-byte frames, seven bytes apart: no candidate's
    // end meets another header.
    for (int falseOnes : {0, 1, 15, 16, 40}) {
        SCOPED_TRACE(falseOnes);
        std::vector<uint8_t> bytes(size_t(1 + 7 * falseOnes + 150), 0);
        for (int k = 0; k < falseOnes; k++) {
            const uint8_t h[4] = {0xFF, 0xFB, 0x10, 0x64};
            memcpy(bytes.data() + 1 + 7 * k, h, 4);
        }
        const int64_t start = int64_t(bytes.size());
        bytes.insert(bytes.end(), audio.begin(), audio.end());
        WriteMp3Bytes(path, bytes);
        uint8_t status = 0;
        const LMpegStreamInfo info = Scan(path, &status);
        if (falseOnes < 16) {
            ASSERT_EQ(status, kStreamOk);
            EXPECT_EQ(info.firstFrameOffset, start);
        } else {
            EXPECT_EQ(status, kStreamBadFormat);
            MP3FileSource source(path.c_str(), 0, true);
            EXPECT_EQ(source.GetStatus(), kStreamBadFormat);
            EXPECT_EQ(source.GetLength(), 0);
        }
    }
}

// Damaged and missing files end in a status; the stream still reads silence.
TEST(MpegStreamScan, DamagedFilesGiveTheirStatus)
{
    const std::string folder = Mp3ScratchFolder();
    const std::vector<uint8_t> audio = ReadMp3Bytes(Mp3FixturePath("cbr128_notag"));
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        uint8_t status;
    } cases[] = {
        {"empty", {}, kStreamBadFormat},
        {"three header bytes", {0xFF, 0xFB, 0x90}, kStreamBadFormat},
        {"half a frame", std::vector<uint8_t>(audio.begin(), audio.begin() + 200), kStreamBadFormat},
        {"reserved version", {0xFF, 0xEB, 0x90, 0x64, 0, 0, 0, 0}, kStreamBadFormat},
        {"layer II", {0xFF, 0xFD, 0x90, 0x64, 0, 0, 0, 0}, kStreamBadFormat},
        {"free format", {0xFF, 0xFB, 0x00, 0x64, 0, 0, 0, 0}, kStreamBadFormat},
        {"one whole frame", std::vector<uint8_t>(audio.begin(), audio.begin() + 417), kStreamOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder + "/damaged.mp3";
        WriteMp3Bytes(path, c.bytes);
        uint8_t status = 0;
        Scan(path, &status);
        EXPECT_EQ(status, c.status);
        MP3FileSource source(path.c_str(), 0, true);
        EXPECT_EQ(source.GetStatus(), c.status == kStreamOk ? uint8_t(kStreamUnsupported) : c.status);
        float buffer[64];
        memset(buffer, 0x7F, sizeof buffer);
        source.Read(buffer, 64 / source.GetChannels());
        for (float f : buffer)
            ASSERT_EQ(f, 0.0f);
    }
    MP3FileSource missing((folder + "/none.mp3").c_str(), 0, true);
    EXPECT_EQ(missing.GetStatus(), kStreamCannotOpen);
    LSoundSource opened;
    OpenMP3File(opened, (folder + "/none.mp3").c_str());
    EXPECT_EQ(opened->GetStatus(), kStreamCannotOpen);
}

// The facts the lossless side files take: the information frame counts as a
// frame but not as audio, the LAME tag gives delay and padding.
TEST(MpegStreamScan, LosslessFactsComeFromTheSetUp)
{
    struct Case
    {
        const char* name;
        bool mpeg1;
        uint64_t samplesPerFrame;
        bool tag;
    } cases[] = {{"cbr128", true, 1152, true},
                 {"cbr128_notag", true, 1152, false},
                 {"vbr_v2", true, 1152, true},
                 {"mpeg2_22050_mono", false, 576, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Mp3FixturePath(c.name);
        const FfprobeFacts probe = ProbeMp3(path);
        LMP3FileFacts facts;
        ASSERT_TRUE(ReadMP3FileFacts(path.c_str(), &facts));
        EXPECT_EQ(facts.mpeg1, c.mpeg1);
        EXPECT_EQ(facts.samplesPerFrame, c.samplesPerFrame);
        EXPECT_EQ(facts.firstAudioFrame, c.tag ? 1u : 0u);
        EXPECT_EQ(int64_t(facts.frameCount), probe.packets + (c.tag ? 1 : 0));
        if (c.tag) {
            EXPECT_EQ(int64_t(facts.encoderDelay), probe.skipSamples - 529);
            EXPECT_EQ(int64_t(facts.padding), probe.discardPadding + 529);
        } else {
            EXPECT_EQ(facts.encoderDelay, 0u);
            EXPECT_EQ(facts.padding, 0u);
        }
    }
    LMP3FileFacts none;
    none.frameCount = 7;
    EXPECT_FALSE(ReadMP3FileFacts("/nonexistent/x.mp3", &none));
    EXPECT_EQ(none.frameCount, 0u);
}

} // namespace
