// The movie audio writer: codec by type, rate and channel choices, the track
// layouts for 3 to 8 channels, refusals and the writer's end states, checked
// with ffprobe and ffmpeg on the movies it writes.

#include "audio/io/ffmpeg/movie_audio_sink.h"

#include "audio/io/reference_tools_helper.h"
#include "audio/io/sink_test_helper.h"
#include "audio/io/wave_test_helper.h"
#include "core/settings/settings_store.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Gives the bare values of the first audio stream, joined by commas. The line ends are stripped so
// that callers can compare the text directly or turn it into a number. If ffprobe fails and prints
// nothing, the text is empty and matches no expected value.
std::string ProbeStream(const std::string& path, const std::string& entries)
{
    std::string out;
    RunReferenceTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                      "stream=" + entries, "-of", "csv=p=0", path},
                     &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Both match flags are on, so the sink follows the rate and channel count passed at creation.
// Fields not set here keep what MovEncoderSettings itself gives them; tests change single fields
// afterwards.
MovEncoderSettings Settings(int codecType, int sampleSize = 16)
{
    MovEncoderSettings s;
    s.codecType = codecType;
    s.sampleSize = sampleSize;
    s.matchSourceChannels = true;
    s.matchSourceSampleRate = true;
    return s;
}

// Finish comes after the last block. Callers that examine the movie release the sink first, then
// probe or decode the file.
void WriteAll(LSoundSink& sink, const std::vector<float>& samples)
{
    WriteFramesInBlocks(sink, samples, 8192);
    sink->Finish();
}

TEST(MovEncoderSettingsRecord, DefaultsAndFlags)
{
    MovEncoderSettings s;
    // Filled with -1 first, so the defaults checked below must have been written by the load and
    // cannot be left over from the structure.
    s.codecType = s.channels = s.sampleRate = s.sampleSize = -1;
    LoadMovEncoderSettings(&s);
    EXPECT_EQ(s.profile, 0);
    EXPECT_EQ(s.bitRateControlMode, 1);
    EXPECT_EQ(s.abrBitRate, 128);
    EXPECT_EQ(s.vbrQuality, 100);
    EXPECT_EQ(s.codecType, 1);
    EXPECT_EQ(s.channels, 2);
    EXPECT_EQ(s.sampleRate, 44100);
    EXPECT_EQ(s.sampleSize, 16);
    EXPECT_FALSE(s.matchSourceChannels);
    EXPECT_FALSE(s.matchSourceSampleRate);
    // A flag is on when its text is non-empty and does not start with '0'.
    struct Case
    {
        const char* text;
        bool on;
    } cases[] = {{"1", true}, {"yes", true}, {"0", false}, {"0x1", false}, {"", false}};
    // The same structure is loaded again for each row, so the "0" after "yes" also shows that a
    // load turns a flag off. For "0x1" the first character decides, and the flag is off.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteSettingString(kSettingsCurrentUser, "MovEncoder", "MatchSourceChannels", c.text);
        WriteSettingString(kSettingsCurrentUser, "MovEncoder", "MatchSourceSampleRate", c.text);
        LoadMovEncoderSettings(&s);
        EXPECT_EQ(s.matchSourceChannels, c.on);
        EXPECT_EQ(s.matchSourceSampleRate, c.on);
    }
    WriteSettingInt("MovEncoder", "SampleSize", 24);
    LoadMovEncoderSettings(&s);
    EXPECT_EQ(s.sampleSize, 24);
    // The settings outlive this test, so they are deleted; otherwise a later load in the same
    // store would not see the defaults.
    for (const char* name : {"MatchSourceChannels", "MatchSourceSampleRate", "SampleSize"})
        DeleteSetting("MovEncoder", name);
}

TEST(MovieAudioSink, CodecTypesGiveTheirTracks)
{
    struct Case
    {
        MovEncoderSettings settings;
        uint32_t rate;
        const char* probed; // codec_name,sample_rate,channels
        double tolerance;   // < 0: lossy
    } cases[] = {
        {Settings(0, 16), 44100, "pcm_s16le,44100,2", 1.0 / 32768 * 1.01},
        {Settings(0, 24), 22050, "pcm_s24le,22050,2", 1.0 / 8388608 * 1.01},
        {Settings(0, 32), 44100, "pcm_s32le,44100,2", 1e-6},
        {Settings(2, 16), 44100, "alac,44100,2", 1.0 / 32768 * 1.01},
        {Settings(2, 24), 48000, "alac,48000,2", 1.0 / 8388608 * 1.01},
        {Settings(1), 96000, "aac,48000,2", -1}, // AAC rates stop at 48000
    };
    IoTestFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.probed);
        const std::string path = dir.File("t.mov");
        LSoundSink sink;
        CreateMovieAudioSink(&sink, path.c_str(), c.settings, c.rate, 2);
        ASSERT_FALSE(sink->HasFailed());
        // The sink may choose another rate than the one offered: 96000 becomes 48000 for AAC. The
        // signal must be made at the rate the sink reports, or its length and pitch would be
        // wrong.
        const int32_t rate = sink->GetRate();
        // The 77 extra frames make the last block a partial one: 44177 frames are 5 blocks of 8192
        // and one of 3217. A writer that dropped the remainder would fail the size check.
        const std::vector<float> signal = TestSignal(rate + 77, 2, rate, 0.5f);
        WriteAll(sink, signal);
        EXPECT_FALSE(sink->HasFailed());
        // The status is read before Release, because the sink pointer must not be used afterwards.
        EXPECT_EQ(static_cast<LMovieAudioSink*>(sink.Get())->Status(), kMovieCompleted);
        sink.Release();
        EXPECT_EQ(ProbeStream(path, "codec_name,sample_rate,channels"), c.probed);
        const std::vector<float> decoded = DecodeWithFfmpeg(path);
        if (c.tolerance >= 0) {
            ASSERT_EQ(decoded.size(), signal.size());
            double worst = 0;
            for (size_t i = 0; i < signal.size(); i++)
                worst = std::max(worst, std::fabs(double(decoded[i]) - signal[i]));
            EXPECT_LE(worst, c.tolerance);
        } else {
            // AAC adds delay and padding in whole coding frames, so just the length is compared,
            // within 2048 frames of stereo.
            EXPECT_NEAR(double(decoded.size()), double(signal.size()), 2 * 2048.0);
        }
    }
}

TEST(MovieAudioSink, AacBitRateIsHalfTheAverageRatePerChannel)
{
    IoTestFolder dir;
    const std::string path = dir.File("aac.mov");
    MovEncoderSettings s = Settings(1);
    s.abrBitRate = 128; // 64 kbit/s per channel
    LSoundSink sink;
    // One channel makes the rule visible: the stream should come out near 64000 bit/s, not 128000.
    CreateMovieAudioSink(&sink, path.c_str(), s, 44100, 1);
    ASSERT_FALSE(sink->HasFailed());
    WriteAll(sink, TestSignal(44100 * 3, 1, 44100, 0.5f));
    sink.Release();
    const double bitRate = std::stod(ProbeStream(path, "bit_rate"));
    EXPECT_NEAR(bitRate, 64000.0, 0.2 * 64000);
}

TEST(MovieAudioSink, ConfiguredRateAndChannelsWhenNotMatchingTheSource)
{
    IoTestFolder dir;
    const std::string path = dir.File("fixed.mov");
    MovEncoderSettings s = Settings(0);
    s.matchSourceChannels = false;
    s.matchSourceSampleRate = false;
    s.channels = 1;
    s.sampleRate = 32000;
    LSoundSink sink;
    // The source is 44100 Hz stereo and the settings ask for 32000 Hz mono. The sink reports the
    // configured values, and the caller has to feed it in that form, which is why the signal below
    // is mono at 32000 Hz.
    CreateMovieAudioSink(&sink, path.c_str(), s, 44100, 2);
    ASSERT_FALSE(sink->HasFailed());
    EXPECT_EQ(sink->GetRate(), 32000);
    EXPECT_EQ(sink->GetChannels(), 1);
    WriteAll(sink, TestSignal(3200, 1, 32000, 0.5f));
    sink.Release();
    EXPECT_EQ(ProbeStream(path, "codec_name,sample_rate,channels"), "pcm_s16le,32000,1");
}

// Channel c of ours carries the level (c + 1) / 10; the decoder hands the
// channels out in FFmpeg's order.
TEST(MovieAudioSink, SurroundChannelsLandOnTheirSpeakers)
{
    // Read decodedFrom by the decoder's position. In the 5.0 row position 2 holds our channel 4,
    // so the level expected there is (4 + 1) / 10 = 0.5.
    struct Case
    {
        int codecType;
        int channels;
        const char* layout;
        std::vector<int> decodedFrom; // our channel for each decoded channel
    } cases[] = {
        {0, 3, "2.1", {0, 1, 2}}, // ITU 2.1: L R Cs
        {0, 4, "quad", {0, 1, 2, 3}},
        {0, 5, "5.0", {0, 1, 4, 2, 3}}, // L R Ls Rs C
        {0, 6, "5.1", {0, 1, 2, 3, 4, 5}},
        {0, 8, "7.1", {0, 1, 2, 3, 6, 7, 4, 5}}, // L R C LFE Ls Rs Rls Rrs
        // Apple Lossless keeps its own orders: C L R, and C Lc Rc L R Ls Rs LFE.
        {2, 3, "3.0", {1, 2, 0}},
        {2, 8, "7.1(wide)", {3, 4, 0, 7, 5, 6, 1, 2}},
    };
    IoTestFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        const std::string path = dir.File("s.mov");
        LSoundSink sink;
        CreateMovieAudioSink(&sink, path.c_str(), Settings(c.codecType), 44100, uint8_t(c.channels));
        ASSERT_FALSE(sink->HasFailed());
        std::vector<float> levels(size_t(4410 * c.channels));
        // Each channel holds one constant level, so any single frame shows where it landed; frame
        // 100 is the one compared. Eight channels reach 0.8, which stays below full scale.
        for (size_t i = 0; i < levels.size(); i++)
            levels[i] = float(i % size_t(c.channels) + 1) / 10.0f;
        WriteAll(sink, levels);
        sink.Release();
        EXPECT_EQ(ProbeStream(path, "channels"), std::to_string(c.channels));
        const std::vector<float> decoded = DecodeWithFfmpeg(path);
        ASSERT_EQ(decoded.size(), levels.size());
        for (int d = 0; d < c.channels; d++)
            EXPECT_NEAR(decoded[size_t(100 * c.channels + d)], float(c.decodedFrom[size_t(d)] + 1) / 10.0f,
                        1e-3)
                << "decoded channel " << d;
    }
    // AAC codes every count from 3 to 8 in its own layouts.
    for (int channels = 3; channels <= 8; channels++) {
        SCOPED_TRACE(channels);
        const std::string path = dir.File("aac.mov");
        LSoundSink sink;
        CreateMovieAudioSink(&sink, path.c_str(), Settings(1), 48000, uint8_t(channels));
        ASSERT_FALSE(sink->HasFailed());
        WriteAll(sink, TestSignal(4800, channels, 48000, 0.3f));
        EXPECT_FALSE(sink->HasFailed());
        sink.Release();
        EXPECT_EQ(ProbeStream(path, "codec_name,channels"), "aac," + std::to_string(channels));
    }
}

TEST(MovieAudioSink, RefusedSettingsFailAndLeaveNoFile)
{
    struct Case
    {
        const char* name;
        MovEncoderSettings settings;
        uint8_t channels;
    } cases[] = {
        {"he-aac",
         [] {
             auto s = Settings(1);
             s.profile = 1;
             return s;
         }(),
         2},
        {"he-aac v2",
         [] {
             auto s = Settings(1);
             s.profile = 2;
             return s;
         }(),
         2},
        {"nine channels", Settings(0), 9},
        {"codec type 3", Settings(3), 2},
        {"pcm 12 bits", Settings(0, 12), 2},
        {"alac 20 bits", Settings(2, 20), 2},
        {"alac 32 bits", Settings(2, 32), 2},
    };
    IoTestFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("r.mov");
        LSoundSink sink;
        // Creation still hands back a sink when it refuses the settings. The caller learns of it
        // from HasFailed, and Finish may still be called: it ends as cancelled, not completed, and
        // leaves nothing at the path.
        CreateMovieAudioSink(&sink, path.c_str(), c.settings, 44100, c.channels);
        EXPECT_TRUE(sink->HasFailed());
        sink->Finish();
        EXPECT_EQ(static_cast<LMovieAudioSink*>(sink.Get())->Status(), kMovieCancelled);
        EXPECT_FALSE(Exists(path));
    }
}

} // namespace
