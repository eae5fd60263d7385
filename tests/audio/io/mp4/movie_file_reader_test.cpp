// The movie reader over files the ffmpeg CLI made: video codec, size, frame
// rate, duration and rotation, the end times of the video's samples with and
// without sync samples, and the sound track's packets through the media
// audio stream, all beside what ffprobe and ffmpeg say of the same file.

#include "audio/io/mp4/movie_file_reader.h"

#include "audio/io/mp4/media_audio_stream.h"
#include "audio/io/mp4/sample_format_adaptors.h"
#include "audio/io/reference_tools_helper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class MovieFileReaderTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        char pattern[] = "/tmp/movie-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        const std::vector<std::string> inputs = {"-f", "lavfi", "-i", "color=black:s=64x48:r=25:d=2",
                                                 "-f", "lavfi", "-i", "sine=f=1000:sample_rate=44100:d=2"};
        auto make = [&](const std::string& name, std::vector<std::string> codecs) {
            std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
            argv.insert(argv.end(), inputs.begin(), inputs.end());
            argv.insert(argv.end(), codecs.begin(), codecs.end());
            argv.push_back(dir_ + "/" + name);
            ASSERT_TRUE(RunReferenceTool(argv)) << name;
        };
        // Every JPEG picture is a sync sample: no sync table.
        make("pcm.mov", {"-c:v", "mjpeg", "-c:a", "pcm_s16le"});
        make("aac.mov", {"-c:v", "libx264", "-g", "10", "-c:a", "aac"});
        for (const char* turn : {"90", "270"})
            ASSERT_TRUE(RunReferenceTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", dir_ + "/aac.mov",
                                          "-c", "copy", "-metadata:s:v:0", std::string("rotate=") + turn,
                                          dir_ + "/rot" + turn + ".mov"}));
    }
    static void TearDownTestSuite()
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    static std::string Probe(const std::string& name, const char* entries, const char* select)
    {
        std::string out;
        RunReferenceTool({"ffprobe", "-v", "error", "-select_streams", select, "-show_entries", entries,
                          "-of", "csv=p=0", dir_ + "/" + name},
                         &out);
        return out;
    }
    static std::string dir_;
};
std::string MovieFileReaderTest::dir_;

TEST_F(MovieFileReaderTest, TracksAsFfprobeSeesThem)
{
    struct Case
    {
        const char* name;
        int64_t videoCodec, audioCodec;
    };
    const Case cases[] = {{"pcm.mov", 9, kMp4CodecPcm}, {"aac.mov", 1, kMp4CodecAac}};
    for (const Case& c : cases) {
        LMovieFileReader reader;
        ASSERT_TRUE(reader.Open((dir_ + "/" + c.name).c_str())) << c.name;
        EXPECT_EQ(reader.GetVideoCodec(), c.videoCodec) << c.name;
        EXPECT_EQ(reader.GetAudioCodec(), c.audioCodec) << c.name;
        uint32_t w = 0, h = 0, an = 0, ad = 0;
        ASSERT_TRUE(reader.GetVideoSize(&w, &h, &an, &ad));
        EXPECT_EQ(std::to_string(w) + "," + std::to_string(h) + "\n",
                  Probe(c.name, "stream=width,height", "v"));
        EXPECT_EQ(an, 1u);
        EXPECT_EQ(ad, 1u);
        EXPECT_NEAR(reader.GetVideoFrameRate(), 25.0, 1e-9) << c.name;
        const double seconds = std::atof(Probe(c.name, "format=duration", "v").c_str());
        EXPECT_NEAR(double(reader.GetDurationMs()), seconds * 1000.0, 1.0) << c.name;
        EXPECT_EQ(reader.GetAudioRate(), 44100u);
        EXPECT_EQ(reader.GetAudioChannels(), 1);
        EXPECT_EQ(reader.GetRotation(), 0) << c.name;
    }
    // PCM: the sound's length is its samples, as ffprobe counts them.
    LMovieFileReader pcm;
    ASSERT_TRUE(pcm.Open((dir_ + "/pcm.mov").c_str()));
    EXPECT_EQ(std::to_string(pcm.GetAudioLength()) + "\n", Probe("pcm.mov", "stream=duration_ts", "a"));
}

TEST_F(MovieFileReaderTest, RotationAgainstTheDisplayMatrix)
{
    // ffprobe gives the anticlockwise angle; the reader the clockwise turn.
    for (const char* name : {"rot90.mov", "rot270.mov"}) {
        LMovieFileReader reader;
        ASSERT_TRUE(reader.Open((dir_ + "/" + name).c_str()));
        const int anticlockwise = std::atoi(Probe(name, "stream_side_data=rotation", "v").c_str());
        ASSERT_NE(anticlockwise, 0) << name;
        EXPECT_EQ(reader.GetRotation(), ((-anticlockwise) % 360 + 360) % 360) << name;
    }
    LMovieFileReader quarter;
    ASSERT_TRUE(quarter.Open((dir_ + "/rot270.mov").c_str()));
    EXPECT_EQ(quarter.GetRotation(), 90); // a quarter turn clockwise
}

TEST_F(MovieFileReaderTest, WhenTheCurrentVideoSampleEnds)
{
    // 25 fps: a sample lasts 40 ms. Without sync samples, the end of the
    // current one; with key frames at samples 1, 11, 21, 31 and 41 (1-based,
    // as ffprobe lists them), the end of the first key frame at or after the
    // current sample.
    ASSERT_EQ(Probe("aac.mov", "packet=flags", "v").substr(0, 3), "K_\n");
    struct Case
    {
        const char* name;
        uint64_t current; // 0-based
        int64_t want;
    };
    const Case cases[] = {
        {"pcm.mov", 0, 40},    {"pcm.mov", 5, 240},
        {"pcm.mov", 49, 2000}, {"pcm.mov", 50, LMovieFileReader::kNoVideoTime}, // past the last sample
        {"aac.mov", 0, 40},    {"aac.mov", 3, 440},
        {"aac.mov", 10, 440},  {"aac.mov", 11, 840},
        {"aac.mov", 40, 1640}, {"aac.mov", 41, LMovieFileReader::kNoVideoTime}, // no key frame after it
    };
    for (const Case& c : cases) {
        LMovieFileReader reader;
        ASSERT_TRUE(reader.Open((dir_ + "/" + c.name).c_str()));
        reader.VideoTrack()->current = c.current;
        EXPECT_EQ(reader.GetVideoSampleEndMs(), c.want) << c.name << " at " << c.current;
    }
    // A seek puts the current sample at the time (or, with key frames, at
    // the key frame before it).
    struct Seek
    {
        const char* name;
        int64_t ms;
        uint64_t current;
    };
    const Seek seeks[] = {
        {"pcm.mov", 200, 5}, {"pcm.mov", 1999, 49}, {"aac.mov", 500, 10}, {"aac.mov", 1900, 40}};
    for (const Seek& c : seeks) {
        LMovieFileReader reader;
        ASSERT_TRUE(reader.Open((dir_ + "/" + c.name).c_str()));
        ASSERT_TRUE(reader.SeekVideo(c.ms));
        EXPECT_EQ(reader.VideoTrack()->current, c.current) << c.name << " at " << c.ms;
    }
    // Without a video track nothing is told.
    LMovieFileReader none;
    EXPECT_EQ(none.GetVideoSampleEndMs(), -1);
    EXPECT_FALSE(none.SeekVideo(0));
    EXPECT_EQ(none.GetVideoCodec(), -1);
    EXPECT_EQ(none.GetAudioCodec(), -1);
}

TEST_F(MovieFileReaderTest, SoundThroughTheStreamMatchesFfmpeg)
{
    auto reader = std::make_unique<LMovieFileReader>();
    ASSERT_TRUE(reader->Open((dir_ + "/pcm.mov").c_str()));
    const LMP4Track& track = *reader->AudioTrack();
    auto adaptor =
        CreateSampleFormatAdaptor(uint32_t(reader->GetAudioCodec()), track.bitsPerSample, track.bigEndian,
                                  track.isFloat, track.sampleRate, track.channels);
    ASSERT_TRUE(adaptor);
    const int64_t length = reader->GetAudioLength();
    LMediaAudioStream stream(std::move(adaptor), std::move(reader));
    stream.SetLength(length);
    const std::vector<float> want = DecodeWithFfmpeg(dir_ + "/pcm.mov");
    ASSERT_EQ(int64_t(want.size()), length);
    // From a seek into the middle: that frame first.
    stream.Seek(50000);
    std::vector<float> got(4096);
    stream.Read(got.data(), 4096);
    for (size_t i = 0; i < got.size(); i++)
        ASSERT_NEAR(got[i], want[50000 + i], 1e-4) << i; // within a 16-bit step's scaling
}

} // namespace
