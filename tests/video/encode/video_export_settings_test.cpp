/*
 * Tests how video export settings become a file extension, stream codecs and rates, quality
 * numbers, an H.264 answer and a verdict on the components an export needs. The plain tests walk
 * tables: a row fills a settings object made for one container type, calls the function and
 * compares the result. The component tests swap in a finder that answers from a global list and
 * logs the names it is asked for. That list and log are shared state, so the fixture empties them
 * and installs the finder before a test and takes it out afterwards.
 */
#include "video/encode/video_export_settings.h"

#include "core/threads/task_context.h"
#include "platform/media/audio_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every other field keeps its default, so a row's expected result also rests on the defaults of
// the blocks it leaves alone.
VideoExportSettings Settings(int32_t type)
{
    VideoExportSettings s;
    s.containerType = type;
    return s;
}

TEST(VideoExportExtension, EveryContainerTypeAndTheAsfFlag)
{
    // The flag matters for type 1 and must equal 1 exactly: 2 still gives ".wmv". Numbers without
    // an extension of their own, such as 23 and -7, come out as ".avi", while -1 gives an empty
    // string.
    const struct
    {
        int32_t type;
        uint32_t asf;
        const char* extension;
    } rows[] = {
        {-1, 0, ""},      {0, 0, ".avi"},   {1, 1, ".asf"},   {1, 0, ".wmv"},   {1, 2, ".wmv"},
        {2, 0, ".mpg"},   {3, 0, ".3gp"},   {4, 0, ".mp4"},   {5, 0, ".mov"},   {6, 0, ".flv"},
        {7, 0, ".avi"},   {8, 0, ".avi"},   {9, 0, ".swf"},   {10, 0, ".rm"},   {11, 0, ".gif"},
        {12, 0, ".dv"},   {13, 0, ".m2ts"}, {14, 0, ".avi"},  {15, 0, ".mkv"},  {16, 0, ".ogv"},
        {17, 0, ".webm"}, {18, 0, ".m4v"},  {19, 0, ".divx"}, {20, 0, ".xvid"}, {21, 0, ".amv"},
        {22, 0, ".apng"}, {23, 0, ".avi"},  {-7, 0, ".avi"},
    };
    for (const auto& row : rows) {
        VideoExportSettings s = Settings(row.type);
        s.wmv.asf = row.asf;
        // EXPECT_STREQ compares the characters; EXPECT_EQ on two char pointers would compare
        // addresses.
        EXPECT_STREQ(GetVideoExportExtension(s), row.extension) << row.type << " asf " << row.asf;
    }
}

TEST(VideoStreamSettings, CodecsByContainerType)
{
    struct Row
    {
        int32_t type;
        bool ok;
        uint32_t video, audio, sampleRate;
        uint8_t channels, flag0, flag1;
    };
    // The general block asks for H.264 and AAC in every row, so 28 and 0x15002 show it being
    // passed through. Types 12, 19 and 21 give codecs of their own instead, which shows that the
    // container overrides the request. The false rows expect zeros throughout.
    const Row rows[] = {
        {1, true, 19, 0x15008, 48000, 2, 0, 0},
        {2, true, 1, 0x15000, 0, 0, 0, 0}, // video from the MPEG block (1)
        {4, true, 28, 0x15002, 0, 0, 1, 1},
        {5, true, 28, 0x15002, 0, 0, 1, 1},
        {15, true, 28, 0x15002, 0, 0, 1, 1},
        {18, true, 28, 0x15002, 0, 0, 1, 1},
        {6, true, 28, 0x15002, 44100, 0, 0, 1},
        {11, true, 98, 0, 0, 0, 0, 0}, // no general block
        {12, true, 25, 0x10000, 0, 0, 0, 0},
        {19, true, 13, 0x15003, 0, 0, 0, 0},
        {21, true, 108, 0x11013, 0, 0, 0, 0},
        {7, false, 0, 0, 0, 0, 0, 0},
        {8, false, 0, 0, 0, 0, 0, 0},
        {22, false, 0, 0, 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        VideoExportSettings s = Settings(row.type);
        s.general.videoCodec = kVideoCodecH264;
        s.general.audioCodec = kAudioCodecAac;
        s.mpeg.videoCodec = 1;
        VideoStreamSettings out;
        out.videoCodec = 77; // cleared even on failure
        EXPECT_EQ(GetVideoStreamSettings(s, &out), row.ok) << row.type;
        EXPECT_EQ(out.videoCodec, row.video) << row.type;
        EXPECT_EQ(out.audioCodec, row.audio) << row.type;
        EXPECT_EQ(out.sampleRate, row.sampleRate) << row.type;
        EXPECT_EQ(out.channels, row.channels) << row.type;
        EXPECT_EQ(out.containerFlags[0], row.flag0) << row.type;
        EXPECT_EQ(out.containerFlags[1], row.flag1) << row.type;
    }
}

TEST(VideoStreamSettings, AviChoicesAndTheGeneralBlockCopies)
{
    // An external compressor wins over the codec choice: both codecs are 0 and the call still
    // succeeds. Choice 3 has no video codec, yet the sound codec stays.
    const struct
    {
        uint32_t compressor, choice, video, audio;
    } avi[] = {
        {1, 2, 0, 0}, {0, 2, 28, 0x15001}, {0, 1, 26, 0x15001}, {0, 0, 13, 0x15001}, {0, 3, 0, 0x15001},
    };
    for (const auto& row : avi) {
        VideoExportSettings s = Settings(kContainerAvi);
        s.avi.externalCompressor = row.compressor;
        s.avi.codecChoice = row.choice;
        s.avi.audioBitRate = 192;
        // The expected rate is 192 x 2 = 384 although this field holds 1, so it does not act as a
        // plain multiplier.
        s.avi.channels = 1;
        s.avi.sampleRate = 32000;
        VideoStreamSettings out;
        EXPECT_TRUE(GetVideoStreamSettings(s, &out));
        EXPECT_EQ(out.videoCodec, row.video) << row.choice;
        EXPECT_EQ(out.audioCodec, row.audio) << row.choice;
        if (!row.compressor) {
            EXPECT_EQ(out.audioBitRate, 384u); // per channel, times two
            EXPECT_EQ(out.sampleRate, 32000u);
        }
    }

    VideoExportSettings s = Settings(kContainerMp4);
    s.general.videoCodec = 13;
    // Levels 7 and 5 lie outside 0 to 4 and both come out as 3, not as the highest level.
    s.general.video.qualityLevel = 7;
    s.general.audio.qualityLevel = 5;
    s.general.channelLimit = 1;
    s.mp4Psp = 1;
    VideoStreamSettings out;
    ASSERT_TRUE(GetVideoStreamSettings(s, &out));
    EXPECT_EQ(out.video.qualityLevel, 3u);
    EXPECT_EQ(out.audio.qualityLevel, 3u);
    EXPECT_EQ(out.channelLimit, 1);
    EXPECT_EQ(out.sampleRate, 24000u); // the PSP with video other than H.264
    // The same objects are used again with channelLimit still 1 and mp4Psp still set. Keeping the
    // source's channels must turn the limit into 0, and H.264 must turn the earlier 24000 back
    // into 0, so old output may not linger.
    s.general.keepSourceChannels = 1;
    s.general.videoCodec = kVideoCodecH264;
    ASSERT_TRUE(GetVideoStreamSettings(s, &out));
    EXPECT_EQ(out.channelLimit, 0);
    EXPECT_EQ(out.sampleRate, 0u);
}

TEST(CodecQualityValue, LevelsPerCodecWithHighLevelsAsThree)
{
    // The direction depends on the codec: for 28 the value falls from 50 to 17 as the level rises,
    // for 31 it climbs from 0 to 10. Values of different codecs can't be compared.
    const struct
    {
        int32_t codec;
        uint32_t values[5];
    } rows[] = {
        {13, {16, 11, 8, 5, 2}},
        {28, {50, 37, 28, 23, 17}},
        {int32_t(kVideoCodecHevc), {50, 42, 35, 28, 24}},
        {141, {45, 30, 20, 10, 4}},
        {169, {45, 30, 20, 10, 4}},
        {31, {0, 3, 6, 8, 10}},
        {0x15005, {0, 3, 6, 8, 10}},
    };
    for (const auto& row : rows) {
        for (uint32_t level = 0; level < 5; ++level)
            EXPECT_EQ(GetCodecQualityValue(row.codec, level), row.values[level]) << row.codec << " " << level;
        // A level past the table takes the entry of level 3, so codec 28 at level 7 gives 23.
        EXPECT_EQ(GetCodecQualityValue(row.codec, 7), row.values[3]) << row.codec;
    }
    EXPECT_EQ(GetCodecQualityValue(1, 2), 0xFFFFFFFFu); // MPEG-1 has none
}

TEST(VideoExportSettingsChecks, H264ExportsAndDisplayAspects)
{
    // Which block decides depends on the container. Type 4 ignores a transport codec of 28, type
    // 13 goes by it, and type 0 needs choice 2 without an external compressor, whatever the
    // general block says. Type 17 is not counted even with 28.
    const struct
    {
        int32_t type;
        uint32_t general, transport, compressor, choice;
        bool h264;
    } rows[] = {
        {4, 28, 0, 0, 0, true},  {5, 28, 0, 0, 0, true},   {6, 28, 0, 0, 0, true},   {15, 28, 0, 0, 0, true},
        {18, 28, 0, 0, 0, true}, {4, 13, 28, 0, 0, false}, {17, 28, 0, 0, 0, false}, {13, 0, 28, 0, 0, true},
        {0, 0, 0, 0, 2, true},   {0, 0, 0, 1, 2, false},   {0, 28, 0, 0, 0, false},
    };
    for (const auto& row : rows) {
        VideoExportSettings s = Settings(row.type);
        s.general.videoCodec = row.general;
        s.transport.videoCodec = row.transport;
        s.avi.externalCompressor = row.compressor;
        s.avi.codecChoice = row.choice;
        EXPECT_EQ(IsH264VideoExport(s), row.h264) << row.type;
    }

    auto format = [](int32_t w, int32_t h, int32_t an, int32_t ad) {
        LImageFormat f;
        f.width = w, f.height = h, f.aspectNumerator = an, f.aspectDenominator = ad;
        return f;
    };
    // A pixel aspect of 0:0 counts as square: 1920:1080 and 640:360 are both 16:9.
    EXPECT_TRUE(DisplayAspectRatiosEqual(format(1920, 1080, 1, 1), format(640, 360, 0, 0)));
    // 720 x 480 with 32:27 pixels shows as 16:9.
    EXPECT_TRUE(DisplayAspectRatiosEqual(format(720, 480, 32, 27), format(1280, 720, 1, 1)));
    EXPECT_FALSE(DisplayAspectRatiosEqual(format(720, 480, 1, 1), format(1280, 720, 1, 1)));
    // A width of 0 differs from a real picture but equals another width of 0, even with other
    // heights.
    EXPECT_FALSE(DisplayAspectRatiosEqual(format(0, 480, 1, 1), format(1280, 720, 1, 1)));
    EXPECT_TRUE(DisplayAspectRatiosEqual(format(0, 480, 1, 1), format(0, 720, 1, 1)));
}

// The finder answers from a list and records what it was asked.
std::vector<std::string> gAsked;
// Global because the finder is a plain function and gets nothing from the fixture.
std::vector<std::string> gPresent;
bool ListFinder(LTaskContext*, const char* component, std::string& out)
{
    // Logged before the search, so names that are not found appear in the log too.
    gAsked.push_back(component);
    out.clear();
    for (const std::string& p : gPresent)
        if (p == component)
            return true;
    return false;
}

class CancelledTask : public LNullTaskContext
{
public:
    bool IsCancelled() override { return true; }
};

class VideoExportComponents : public testing::Test
{
protected:
    void SetUp() override
    {
        gAsked.clear();
        gPresent.clear();
        SetVideoComponentFinder(ListFinder);
    }
    // Later tests in the same process must not reach this finder.
    void TearDown() override { SetVideoComponentFinder(nullptr); }
};

TEST_F(VideoExportComponents, CodecComponentOnlyWhenAudioIsExported)
{
    // The result is 0 when nothing is lacking, 1 when cancelled and 2 when the export can't be
    // done. With 7 beside the settings "ffmpeg" is asked for; with 1 the check passes without a
    // question, even though the list is empty.
    for (int32_t type : {kContainerMp4, kContainerMov, kContainerMatroska}) {
        VideoExportSettings s = Settings(type);
        s.general.videoCodec = kVideoCodecH264;
        s.general.audioCodec = kAudioCodecAac;
        gAsked.clear();
        EXPECT_EQ(CheckVideoExportComponents(nullptr, {&s, 7}), 2) << type; // missing
        EXPECT_EQ(gAsked, std::vector<std::string>{"ffmpeg"});
        gPresent = {"ffmpeg"};
        EXPECT_EQ(CheckVideoExportComponents(nullptr, {&s, 7}), 0) << type;
        gPresent.clear();
        gAsked.clear();
        EXPECT_EQ(CheckVideoExportComponents(nullptr, {&s, 1}), 0) << type;
        EXPECT_TRUE(gAsked.empty());
    }
}

TEST_F(VideoExportComponents, CancelledAviAndUnknownTypes)
{
    CancelledTask cancelled;
    VideoExportSettings mp4 = Settings(kContainerMp4);
    // Cancelling is noticed before the finder is asked, so the log stays empty.
    EXPECT_EQ(CheckVideoExportComponents(&cancelled, {&mp4, 7}), 1);
    EXPECT_TRUE(gAsked.empty());

    VideoExportSettings avi = Settings(kContainerAvi);
    avi.avi.externalCompressor = 1;
    EXPECT_EQ(CheckVideoExportComponents(nullptr, {&avi, 7}), 0);
    EXPECT_TRUE(gAsked.empty());

    VideoExportSettings none = Settings(kContainerNone);
    EXPECT_EQ(CheckVideoExportComponents(nullptr, {&none, 7}), 0);
    // GetVideoStreamSettings refuses type 7, so the answer is 2 with or without "ffmpeg" in the
    // list.
    VideoExportSettings seven = Settings(7);
    EXPECT_EQ(CheckVideoExportComponents(nullptr, {&seven, 4}), 2); // no codecs for it
    gPresent = {"ffmpeg"};
    EXPECT_EQ(CheckVideoExportComponents(nullptr, {&seven, 4}), 2);

    // Without the shell's finder every component is missing.
    SetVideoComponentFinder(nullptr);
    // The list still holds "ffmpeg" here, so the 2 comes from the finder being gone.
    EXPECT_EQ(CheckVideoExportComponents(nullptr, {&mp4, 7}), 2);
}

TEST_F(VideoExportComponents, Mp3EncoderAskedWhenTheCodecLibrariesLackOne)
{
    VideoExportSettings s = Settings(kContainerMov);
    s.general.videoCodec = kVideoCodecH264;
    s.general.audioCodec = kAudioCodecMp3;
    gPresent = {"ffmpeg"};
    const int32_t result = CheckVideoExportComponents(nullptr, {&s, 7});
    // The outcome depends on the codec libraries of the machine, so both are accepted. Without an
    // MP3 encoder "lame" is asked for after "ffmpeg" was found, and its absence gives 2.
    if (platform::media::IsEncoderAvailable(platform::media::CodecId::kMp3)) {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(gAsked, std::vector<std::string>{"ffmpeg"});
    } else {
        EXPECT_EQ(result, 2);
        EXPECT_EQ(gAsked, (std::vector<std::string>{"ffmpeg", "lame"}));
    }
}

} // namespace
