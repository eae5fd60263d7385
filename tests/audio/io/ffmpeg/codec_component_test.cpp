// Compressed files made by ffmpeg at test time open through OpenSoundFile's
// codec-component stage and read as ffmpeg itself decodes them.

#include "audio/io/ffmpeg/codec_component_stage.h"
#include "audio/io/ffmpeg/ffmpeg_media_file.h"
#include "audio/io/open/open_sound_file.h"

#include "audio/io/reference_tools_helper.h"
#include "audio/io/wave_test_helper.h"
#include "core/settings/settings_store.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

class RecordingContext : public LNullTaskContext
{
public:
    void ShowMessage(const char* text) override { messages.push_back(text); }
    bool IsCancelled() override { return cancelAfter >= 0 && checks++ >= cancelAfter; }
    std::vector<std::string> messages;
    int cancelAfter = -1;
    int checks = 0;
};

// Two channels that differ: a tone on the left, a quieter tone on the right,
// with headroom so lossy codecs never overshoot the 16-bit range.
std::string MakeSourceWave(const IoTestFolder& dir, int rate = 44100)
{
    std::string path = dir.File("source.wav");
    RunReferenceTool({"sox",   "-V1",   "-n",   "-r",    std::to_string(rate),
                      "-c",    "2",     "-b",   "16",    path,
                      "synth", "0.6",   "sine", "440",   "sine",
                      "1250",  "remix", "1",    "2v0.5", "vol",
                      "0.6"});
    return path;
}

std::string Encode(const IoTestFolder& dir, const std::string& source, const std::string& name,
                   const std::vector<std::string>& codec)
{
    std::string path = dir.File(name);
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", source};
    argv.insert(argv.end(), codec.begin(), codec.end());
    argv.push_back(path);
    return RunReferenceTool(argv) ? path : std::string();
}

// Our output passes through a float WAV, so it keeps ffmpeg's own float
// decode to the last bit but for rounding in the sample-format conversion.
void ExpectCloseTo(const std::vector<float>& ours, const std::vector<float>& reference, size_t skip = 0)
{
    ASSERT_GT(reference.size(), skip);
    ASSERT_EQ(ours.size(), reference.size() - skip);
    size_t bad = 0;
    for (size_t i = 0; i < ours.size(); i++)
        if (std::fabs(ours[i] - reference[i + skip]) > 1e-6f && bad++ < 5)
            ADD_FAILURE() << "sample " << i << ": " << ours[i] << " vs " << reference[i + skip];
    EXPECT_EQ(bad, 0u);
}

struct CodecCase
{
    const char* name;
    const char* file;
    std::vector<std::string> codec;
    // The decoder hands out 16-bit integers: they read as x / 32767, so the
    // file saves back to 16 bits unchanged.
    bool int16 = false;
};

const CodecCase kCodecCases[] = {
    {"mp3", "song.mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}},
    {"flac", "song.flac", {"-c:a", "flac"}, true},
    {"ogg_vorbis", "song.ogg", {"-c:a", "libvorbis", "-q:a", "5"}},
    {"aac", "song.m4a", {"-c:a", "aac", "-b:a", "160k"}},
    {"wma", "song.wma", {"-c:a", "wmav2", "-b:a", "128k"}},
    {"aiff", "song.aiff", {"-c:a", "pcm_s16be"}, true},
    {"ima_adpcm_wav", "song.wav", {"-c:a", "adpcm_ima_wav"}, true},
};

class CodecComponentOpen : public ::testing::TestWithParam<CodecCase>
{
};

TEST_P(CodecComponentOpen, DecodesAsFfmpegDoes)
{
    const CodecCase& c = GetParam();
    IoTestFolder dir;
    std::string encoded = Encode(dir, MakeSourceWave(dir), c.file, c.codec);
    ASSERT_FALSE(encoded.empty());
    std::vector<float> reference = c.int16 ? DecodeInt16WithFfmpeg(encoded) : DecodeWithFfmpeg(encoded);
    ASSERT_FALSE(reference.empty());
    if (std::string(c.name) == "aac") {
        // An MP4 track ends at its declared duration (ffprobe's, in 1/44100
        // s): the encoder's padding after it is dropped.
        std::string ticks;
        ASSERT_TRUE(RunReferenceTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                      "stream=duration_ts", "-of", "csv=p=0", encoded},
                                     &ticks));
        const size_t frames = size_t(atoll(ticks.c_str()));
        ASSERT_GT(frames, 0u);
        ASSERT_LT(frames * 2, reference.size());
        reference.resize(frames * 2);
    }

    RecordingContext inner;
    LOpenTaskContext ctx(&inner);
    LSoundSource s;
    std::string hint = dir.File("hint");
    ASSERT_EQ(OpenSoundFile(s, encoded.c_str(), &ctx, false, hint.c_str()), kOpenDone);
    EXPECT_TRUE(inner.messages.empty());
    EXPECT_EQ(s->GetRate(), 44100);
    EXPECT_EQ(s->GetChannels(), 2);
    // WMA's priming too stays, as ffmpeg keeps it.
    ExpectCloseTo(ReadWholeStream(s), reference);

    // The decoded WAV lives exactly as long as the stream; the lock is gone already.
    EXPECT_EQ(access(dir.File("Temp1.wav").c_str(), F_OK), 0);
    EXPECT_NE(access(dir.File("Temp1.wav.lck").c_str(), F_OK), 0);
    s.Reset();
    EXPECT_NE(access(dir.File("Temp1.wav").c_str(), F_OK), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, CodecComponentOpen, ::testing::ValuesIn(kCodecCases),
                         [](const ::testing::TestParamInfo<CodecCase>& info) { return info.param.name; });

float Peak(const std::vector<float>& v)
{
    float peak = 0.0f;
    for (float x : v)
        peak = std::max(peak, std::fabs(x));
    return peak;
}

size_t CountAbove(const std::vector<float>& v, float level)
{
    size_t n = 0;
    for (float x : v)
        n += std::fabs(x) > level ? 1 : 0;
    return n;
}

struct RangeCase
{
    const char* name;
    const char* file;
    std::vector<std::string> make; // ffmpeg arguments after -y, the output appended
    float peak;                    // expected peak of the decode; 0: above full scale somewhere
};

// What a 16-bit temporary file loses: a 24-bit file 100 dB down (10^-5, under
// half a 16-bit step), float files peaking at 1.5, and the overshoot of a
// loud MP3's decode.
const RangeCase kRangeCases[] = {
    {"quiet_flac_24bit",
     "quiet.flac",
     {"-f", "lavfi", "-i", "aevalsrc=0.00001*sin(2*PI*1000*t):s=44100:d=0.5", "-c:a", "flac", "-sample_fmt",
      "s32"},
     0.00001f},
    {"float_caf",
     "loud.caf",
     {"-f", "lavfi", "-i", "aevalsrc=1.5*sin(2*PI*440*t)|-1.5*sin(2*PI*330*t):s=44100:d=0.5", "-c:a",
      "pcm_f32le"},
     1.5f},
    {"float_aiff",
     "loud.aiff",
     {"-f", "lavfi", "-i", "aevalsrc=1.5*sin(2*PI*440*t)|-1.5*sin(2*PI*330*t):s=44100:d=0.5", "-c:a",
      "pcm_f32be"},
     1.5f},
    {"float_rf64",
     "loud.wav",
     {"-f", "lavfi", "-i", "aevalsrc=1.5*sin(2*PI*440*t)|-1.5*sin(2*PI*330*t):s=44100:d=0.5", "-c:a",
      "pcm_f32le", "-rf64", "always"},
     1.5f},
    {"loud_mp3",
     "loud.mp3",
     {"-f", "lavfi", "-i", "aevalsrc=0.99*sgn(sin(2*PI*200*t))|0.99*sgn(sin(2*PI*310*t)):s=44100:d=0.5",
      "-c:a", "libmp3lame", "-b:a", "128k"},
     0.0f},
};

class CodecComponentRange : public ::testing::TestWithParam<RangeCase>
{
};

TEST_P(CodecComponentRange, KeepsFloatPrecisionAndRange)
{
    const RangeCase& c = GetParam();
    IoTestFolder dir;
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
    argv.insert(argv.end(), c.make.begin(), c.make.end());
    argv.push_back(dir.File(c.file));
    ASSERT_TRUE(RunReferenceTool(argv));
    std::vector<float> reference = DecodeWithFfmpeg(dir.File(c.file));
    ASSERT_FALSE(reference.empty());
    if (c.peak > 0.0f)
        ASSERT_NEAR(Peak(reference), c.peak, c.peak * 0.01f);
    else
        ASSERT_GT(CountAbove(reference, 1.0f), 0u) << "the fixture's decode must overshoot";

    RecordingContext inner;
    LOpenTaskContext ctx(&inner);
    LSoundSource s;
    ASSERT_EQ(OpenSoundFile(s, dir.File(c.file).c_str(), &ctx, false, dir.File("hint").c_str()), kOpenDone);
    std::vector<float> ours = ReadWholeStream(s);
    ExpectCloseTo(ours, reference);
    EXPECT_EQ(Peak(ours), Peak(reference));
    EXPECT_EQ(CountAbove(ours, 1.0f), CountAbove(reference, 1.0f));
}

INSTANTIATE_TEST_SUITE_P(Files, CodecComponentRange, ::testing::ValuesIn(kRangeCases),
                         [](const ::testing::TestParamInfo<RangeCase>& info) { return info.param.name; });

TEST(CodecComponentStage, Mp3WithoutLameTagKeepsThePrimingAsFfmpegDoes)
{
    // Without a Xing/LAME header FFmpeg cannot know the encoder delay and
    // keeps it; so does the stage, no fixed amount is cut, and the frames
    // stand where ffmpeg's decode has them.
    IoTestFolder dir;
    std::string encoded = Encode(dir, MakeSourceWave(dir), "bare.mp3",
                                 {"-c:a", "libmp3lame", "-b:a", "192k", "-write_xing", "0"});
    ASSERT_FALSE(encoded.empty());
    std::vector<float> reference = DecodeWithFfmpeg(encoded);

    RecordingContext inner;
    LOpenTaskContext ctx(&inner);
    LSoundSource s;
    ASSERT_EQ(OpenSoundFile(s, encoded.c_str(), &ctx, true, dir.File("hint").c_str()), kOpenDone);
    ExpectCloseTo(ReadWholeStream(s), reference);
}

TEST(CodecComponentStage, ChosenAudioStreamFollowsTheSetting)
{
    IoTestFolder dir;
    std::string low = dir.File("low.wav");
    std::string high = dir.File("high.wav");
    ASSERT_TRUE(RunReferenceTool(
        {"sox", "-V1", "-n", "-r", "22050", "-c", "1", "-b", "16", low, "synth", "0.3", "sine", "200"}));
    ASSERT_TRUE(RunReferenceTool(
        {"sox", "-V1", "-n", "-r", "22050", "-c", "1", "-b", "16", high, "synth", "0.3", "sine", "3000"}));
    std::string both = dir.File("both.mka");
    ASSERT_TRUE(RunReferenceTool({"ffmpeg", "-nostdin", "-v", "error", "-i", low, "-i", high, "-map", "0:a",
                                  "-map", "1:a", "-c:a", "flac", both}));
    std::vector<float> second = DecodeInt16WithSox(high);

    WriteSettingString(kSettingsCurrentUser, "FFMPEGAUDIO", "SoundStreamIndex", "1");
    RecordingContext inner;
    LOpenTaskContext ctx(&inner);
    LSoundSource s;
    int r = OpenSoundFile(s, both.c_str(), &ctx, true, dir.File("hint").c_str());
    WriteSettingString(kSettingsCurrentUser, "FFMPEGAUDIO", "SoundStreamIndex", "-1");
    ASSERT_EQ(r, kOpenDone);
    ExpectCloseTo(ReadWholeStream(s), second);
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Upward zero crossings of one channel over [from, to) frames.
int UpwardCrossings(const std::vector<float>& v, int channels, int channel, size_t from, size_t to)
{
    int n = 0;
    for (size_t f = from + 1; f < to; f++)
        n += v[(f - 1) * channels + channel] <= 0.0f && v[f * channels + channel] > 0.0f ? 1 : 0;
    return n;
}

TEST(CodecComponentStage, FormatChangeMidStreamKeepsSpeedAndChannels)
{
    // Two chained Ogg links: 1 s of 1000 Hz in 44.1 kHz stereo, then 1 s of
    // 440 Hz in 22.05 kHz mono. The second link must play at its own speed on
    // both channels, as ffmpeg brings it to the first link's format.
    IoTestFolder dir;
    std::string first = dir.File("first.wav"), second = dir.File("second.wav");
    ASSERT_TRUE(RunReferenceTool({"sox", "-V1", "-n", "-r", "44100", "-c", "2", "-b", "16", first, "synth",
                                  "1", "sine", "1000", "vol", "0.5"}));
    ASSERT_TRUE(RunReferenceTool({"sox", "-V1", "-n", "-r", "22050", "-c", "1", "-b", "16", second, "synth",
                                  "1", "sine", "440", "vol", "0.5"}));
    std::string a = Encode(dir, first, "a.ogg", {"-c:a", "libvorbis"});
    std::string b = Encode(dir, second, "b.ogg", {"-c:a", "libvorbis"});
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    std::string chained = dir.Write("chained.ogg", ReadFileBytes(a) + ReadFileBytes(b));
    std::vector<float> reference = DecodeWithFfmpeg(chained);
    ASSERT_GT(reference.size(), 2u * 80000u);

    RecordingContext inner;
    LOpenTaskContext ctx(&inner);
    LSoundSource s;
    ASSERT_EQ(OpenSoundFile(s, chained.c_str(), &ctx, false, dir.File("hint").c_str()), kOpenDone);
    EXPECT_EQ(s->GetRate(), 44100);
    ASSERT_EQ(s->GetChannels(), 2);
    std::vector<float> ours = ReadWholeStream(s);
    const size_t frames = ours.size() / 2;
    // The resamplers differ in their filters' delay only.
    EXPECT_NEAR(double(frames), double(reference.size() / 2), 64.0);
    ASSERT_GT(frames, 88000u);

    // Half a second inside each link: 500 cycles of 1000 Hz, then 220 of 440 Hz.
    for (int c = 0; c < 2; c++) {
        EXPECT_NEAR(UpwardCrossings(ours, 2, c, 11025, 33075), 500, 2) << "channel " << c;
        EXPECT_NEAR(UpwardCrossings(ours, 2, c, 55125, 77175), 220, 2) << "channel " << c;
    }
    double left = 0, right = 0;
    for (size_t f = 55125; f < 77175; f++) {
        left += double(ours[f * 2]) * ours[f * 2];
        right += double(ours[f * 2 + 1]) * ours[f * 2 + 1];
    }
    EXPECT_NEAR(10 * std::log10(right / left), 0.0, 0.1);
    EXPECT_NEAR(std::sqrt(left / 22050), 0.5 / std::sqrt(2.0), 0.03);

    // The decoding stream itself seeks forward into the resampled link and
    // back out of it to the same frames.
    LFfmpegMediaFile* file = new LFfmpegMediaFile;
    file->RefCount().Add(1);
    ASSERT_TRUE(file->Open(chained.c_str()));
    LSoundSource direct;
    CreateFfmpegAudioSource(direct, file, -1, false);
    ReleaseMediaFileHandle(file);
    ASSERT_EQ(direct->GetStatus(), kStreamOk);
    for (LSoundTime at : {LSoundTime(60000), LSoundTime(100), LSoundTime(44000)}) {
        std::vector<float> block(2000 * 2);
        direct->Seek(at);
        direct->Read(block.data(), 2000);
        for (size_t i = 0; i < block.size(); i++)
            ASSERT_EQ(block[i], ours[size_t(at) * 2 + i]) << "seek to " << at << ", sample " << i;
    }
}

double ChannelRms(const std::vector<float>& v, int channel, size_t from, size_t to)
{
    double sum = 0;
    for (size_t f = from; f < to; f++)
        sum += double(v[f * 2 + size_t(channel)]) * v[f * 2 + size_t(channel)];
    return std::sqrt(sum / double(to - from));
}

TEST(CodecComponentStage, LaterWiderLinkKeepsEveryChannel)
{
    // 1 s of 440 Hz in 22.05 kHz mono, then 1 s of 1000 Hz in 44.1 kHz
    // stereo on the right channel only: the stream opens in stereo and the
    // right channel of the second link carries its tone, as ffmpeg -ac 2
    // decodes it.
    IoTestFolder dir;
    std::string first = dir.File("first.wav"), second = dir.File("second.wav");
    ASSERT_TRUE(RunReferenceTool({"sox", "-V1", "-n", "-r", "22050", "-c", "1", "-b", "16", first, "synth",
                                  "1", "sine", "440", "vol", "0.5"}));
    ASSERT_TRUE(RunReferenceTool({"sox", "-V1", "-n", "-r", "44100", "-c", "2", "-b", "16", second, "synth",
                                  "1", "sine", "1000", "vol", "0.5", "remix", "0", "1"}));
    std::string a = dir.File("a.ogg"), b = dir.File("b.ogg");
    ASSERT_TRUE(RunReferenceTool({"oggenc", "-Q", first, "-o", a}));
    ASSERT_TRUE(RunReferenceTool({"oggenc", "-Q", second, "-o", b}));
    std::string chained = dir.Write("chained.ogg", ReadFileBytes(a) + ReadFileBytes(b));
    std::string raw;
    ASSERT_TRUE(RunReferenceTool(
        {"ffmpeg", "-nostdin", "-v", "error", "-i", chained, "-ac", "2", "-f", "f32le", "-"}, &raw));
    std::vector<float> reference(raw.size() / 4);
    std::memcpy(reference.data(), raw.data(), reference.size() * 4);
    ASSERT_GT(reference.size(), 2u * 40000u); // ffmpeg brings both links to 22.05 kHz

    RecordingContext inner;
    LOpenTaskContext ctx(&inner);
    LSoundSource s;
    ASSERT_EQ(OpenSoundFile(s, chained.c_str(), &ctx, false, dir.File("hint").c_str()), kOpenDone);
    EXPECT_EQ(s->GetRate(), 22050);
    ASSERT_EQ(s->GetChannels(), 2);
    std::vector<float> ours = ReadWholeStream(s);
    ASSERT_NEAR(double(ours.size() / 2), double(reference.size() / 2), 64.0);

    // The middle half second of each link, away from the joint.
    const size_t firstLink[2] = {5512, 16538}, secondLink[2] = {27562, 38588};
    for (int c = 0; c < 2; c++) {
        EXPECT_NEAR(UpwardCrossings(ours, 2, c, firstLink[0], firstLink[1]),
                    UpwardCrossings(reference, 2, c, firstLink[0], firstLink[1]), 2)
            << "channel " << c;
        EXPECT_NEAR(ChannelRms(ours, c, secondLink[0], secondLink[1]),
                    ChannelRms(reference, c, secondLink[0], secondLink[1]), 0.02)
            << "channel " << c;
    }
    EXPECT_NEAR(UpwardCrossings(ours, 2, 1, secondLink[0], secondLink[1]),
                UpwardCrossings(reference, 2, 1, secondLink[0], secondLink[1]), 2);
    EXPECT_GT(ChannelRms(ours, 1, secondLink[0], secondLink[1]), 0.3);
    EXPECT_LT(ChannelRms(ours, 0, secondLink[0], secondLink[1]), 0.01);
}

// Another process holds "Temp1.wav.lck" until told to let go.
class LockHoldingChild
{
public:
    explicit LockHoldingChild(const std::string& lockPath)
    {
        int ready[2], release[2];
        if (pipe(ready) != 0 || pipe(release) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(release[1]); // so the parent's close reaches our read as the end
            close(ready[0]);
            int fd = open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
            char c = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
            (void)!write(ready[1], &c, 1);
            (void)!read(release[0], &c, 1);
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        release_ = release[1];
        char c = 0;
        locked_ = read(ready[0], &c, 1) == 1 && c == 'y';
        close(ready[0]);
    }

    ~LockHoldingChild()
    {
        if (release_ >= 0)
            close(release_); // the child's read returns and it exits
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
    }

    bool Locked() const { return locked_; }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool locked_ = false;
};

TEST(CodecComponentStage, DecodesIntoTheNextNameWhileAnotherProcessHoldsTheFirst)
{
    IoTestFolder dir;
    std::string encoded = Encode(dir, MakeSourceWave(dir), "song.flac", {"-c:a", "flac"});
    ASSERT_FALSE(encoded.empty());
    LockHoldingChild child(dir.File("Temp1.wav.lck"));
    ASSERT_TRUE(child.Locked());

    RecordingContext inner;
    LOpenTaskContext ctx(&inner);
    LSoundSource s;
    ASSERT_EQ(OpenSoundFile(s, encoded.c_str(), &ctx, false, dir.File("hint").c_str()), kOpenDone);
    EXPECT_NE(access(dir.File("Temp1.wav").c_str(), F_OK), 0);
    EXPECT_EQ(access(dir.File("Temp2.wav").c_str(), F_OK), 0);
    EXPECT_NE(access(dir.File("Temp2.wav.lck").c_str(), F_OK), 0);
    EXPECT_EQ(access(dir.File("Temp1.wav.lck").c_str(), F_OK), 0); // the other holder's lock stays
    ExpectCloseTo(ReadWholeStream(s), DecodeInt16WithFfmpeg(encoded));
    s.Reset();
    EXPECT_NE(access(dir.File("Temp2.wav").c_str(), F_OK), 0);
}

TEST(CodecComponentStage, NameThatLooksLikeAProtocolIsAFile)
{
    // "concat:song.flac" would be FFmpeg's concat protocol over "song.flac";
    // it must open the file of that name.
    IoTestFolder dir;
    std::string song = Encode(dir, MakeSourceWave(dir), "song.flac", {"-c:a", "flac"});
    std::string other = dir.File("other.wav");
    ASSERT_TRUE(RunReferenceTool(
        {"sox", "-V1", "-n", "-r", "8000", "-c", "1", "-b", "16", other, "synth", "0.2", "sine", "700"}));
    std::string named = Encode(dir, other, "concat:song.flac", {"-c:a", "flac"});
    ASSERT_FALSE(song.empty());
    ASSERT_FALSE(named.empty());

    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    RecordingContext inner;
    LOpenTaskContext ctx(&inner);
    LSoundSource s;
    int r = OpenSoundFile(s, "concat:song.flac", &ctx, true, dir.File("hint").c_str());
    ASSERT_EQ(chdir(cwd), 0);
    ASSERT_EQ(r, kOpenDone);
    EXPECT_EQ(s->GetRate(), 8000);
    ExpectCloseTo(ReadWholeStream(s), DecodeInt16WithSox(other));
}

TEST(CodecComponentStage, CancelledDecodeLeavesNoTemporaryWave)
{
    IoTestFolder dir;
    std::string encoded = Encode(dir, MakeSourceWave(dir), "song.flac", {"-c:a", "flac"});
    ASSERT_FALSE(encoded.empty());
    RecordingContext inner;
    inner.cancelAfter = 1;
    LOpenTaskContext ctx(&inner);
    LSoundSource s;
    EXPECT_EQ(OpenSoundFile(s, encoded.c_str(), &ctx, false, dir.File("hint").c_str()), kOpenCancelled);
    EXPECT_TRUE(inner.messages.empty());
    EXPECT_NE(access(dir.File("Temp1.wav").c_str(), F_OK), 0);
    EXPECT_NE(access(dir.File("Temp1.wav.lck").c_str(), F_OK), 0);
}

TEST(CodecComponentStage, DamagedFilesFailWithTheirMessages)
{
    IoTestFolder dir;
    std::string encoded = Encode(dir, MakeSourceWave(dir), "song.mp3", {"-c:a", "libmp3lame"});
    ASSERT_FALSE(encoded.empty());
    struct
    {
        std::string path;
        const char* first;
    } cases[] = {
        {dir.Write("noise.mp3", std::string(3000, '\x5A')),
         "It is possibly either corrupt or not a true layer-3"},
        {dir.Write("empty.ogg", ""), "The decoder process failed when decompressing the file"},
        {dir.Write("text.flac", "fLaC but not really"),
         "The decoder process failed when decompressing the file"},
    };
    for (const auto& c : cases) {
        RecordingContext inner;
        LOpenTaskContext ctx(&inner);
        LSoundSource s;
        EXPECT_EQ(OpenSoundFile(s, c.path.c_str(), &ctx, false, dir.File("hint").c_str()), kOpenFailed)
            << c.path;
        ASSERT_EQ(inner.messages.size(), 2u) << c.path;
        EXPECT_NE(inner.messages[0].find(c.first), std::string::npos) << inner.messages[0];
        EXPECT_NE(access(dir.File("Temp1.wav").c_str(), F_OK), 0);
    }
}

} // namespace
