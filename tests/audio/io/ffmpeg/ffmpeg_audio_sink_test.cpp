// The codec component's writer and its count of open codecs, checked with
// ffprobe and ffmpeg on what it wrote.

#include "audio/io/ffmpeg/ffmpeg_audio_sink.h"
#include "audio/io/ffmpeg/ffmpeg_media_file.h"
#include "audio/io/save/save_registry.h"
#include "core/settings/settings_sections.h"
#include "core/settings/settings_store.h"

#include "audio/io/reference_tools_helper.h"
#include "audio/io/wave_test_helper.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using platform::media::CodecId;

// Returns what ffprobe prints for the first audio stream with keys and section wrappers switched
// off, so one entry comes back as bare text such as 44100. The trailing line ends have to go or no
// comparison would match. The tool's result is not checked here: a run that prints nothing gives
// an empty string.
std::string Probe(const std::string& path, const std::string& entries)
{
    std::string out;
    RunReferenceTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-count_packets", "-show_entries",
                      "stream=" + entries, "-of", "default=nw=1:nk=1", path},
                     &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// Interleaved samples, with channel c at 440 + 220 × c Hz, so a stereo tone carries 440 Hz on the
// left and 660 Hz on the right. At 44100 Hz, three seconds of stereo are 132300 frames, or 264600
// floats.
std::vector<float> Sine(int rate, int channels, double seconds, double amplitude)
{
    const size_t frames = size_t(rate * seconds);
    std::vector<float> v(frames * size_t(channels));
    for (size_t i = 0; i < frames; i++)
        for (int c = 0; c < channels; c++)
            v[i * size_t(channels) + size_t(c)] =
                float(amplitude * std::sin(2 * M_PI * (440.0 + 220.0 * c) * double(i) / rate));
    return v;
}

// Feeds the sink in pieces that need not match the encoder's own block size. Write counts frames
// while the pointer moves by samples, hence the factor of channels: 132300 stereo frames go out as
// 33 blocks of 4000 and a last one of 300.
void WriteInBlocks(LSoundSinkBase& sink, const std::vector<float>& samples)
{
    const size_t channels = sink.GetChannels();
    const size_t frames = samples.size() / channels;
    for (size_t at = 0; at < frames; at += 4000) {
        const size_t n = std::min<size_t>(4000, frames - at);
        sink.Write(samples.data() + at * channels, LSoundTime(n));
    }
}

// The bounds are sample indexes, not frames, and the range excludes its end. It must not be empty,
// since the sum is divided by its length, and it must lie within the vector.
double Rms(const std::vector<float>& v, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; i++)
        sum += double(v[i]) * v[i];
    return std::sqrt(sum / double(to - from));
}

// The writer table and the user's WMAEncoder section outlive a single test. The table is therefore
// put back afterwards, and the section is deleted both before and after.
class SaveRegistryWma : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved_ = GetSaveWriterFactories();
        // Starts from a copy of the whole table, so replacing the WMA entry leaves the writers of
        // the other formats in place.
        LSaveWriterFactories f = saved_;
        f.wma = CreateWmaSink;
        SetSaveWriterFactories(f);
        DeleteSettingsSection(kSettingsCurrentUser, "WMAEncoder");
    }
    void TearDown() override
    {
        SetSaveWriterFactories(saved_);
        DeleteSettingsSection(kSettingsCurrentUser, "WMAEncoder");
    }
    void Store(const char* name, const char* value) { WriteSettingString(kSettingsCurrentUser, "WMAEncoder", name, value); }
    LSaveWriterFactories saved_;
};

TEST_F(SaveRegistryWma, SineSavedAsWmaIsWmav2AndDecodesBackWithinOnePercentRms)
{
    IoTestFolder dir;
    const std::string path = dir.File("tone.wma");
    const std::vector<float> source = Sine(44100, 2, 3.0, 0.5);
    {
        LSoundSink sink;
        CreateSoundFileSink(&sink, path.c_str(), 44100, 2);
        ASSERT_FALSE(sink->HasFailed());
        WriteInBlocks(*sink, source);
        // Finish comes before the last HasFailed check so that errors made while ending the file
        // are seen too. The enclosing scope then drops the handle before ffprobe reads the file.
        sink->Finish();
        EXPECT_FALSE(sink->HasFailed());
    }
    EXPECT_EQ(Probe(path, "codec_name"), "wmav2");
    EXPECT_EQ(Probe(path, "sample_rate"), "44100");
    EXPECT_EQ(Probe(path, "channels"), "2");

    const std::vector<float> decoded = DecodeWithFfmpeg(path);
    // Three seconds, give or take the codec's delay and last block.
    ASSERT_NEAR(double(decoded.size()) / 2.0, 3.0 * 44100.0, 4096.0);
    // Away from both ends, where delay and padding sit, the level is kept.
    const size_t from = 2 * 22050, to = 2 * 110250;
    // Levels are compared instead of single samples because a lossy codec changes and delays them.
    // A sine of amplitude 0.5 has an RMS of about 0.354 whatever its phase.
    const double ours = Rms(decoded, from, to), expected = Rms(source, from, to);
    EXPECT_NEAR(ours / expected, 1.0, 0.01) << ours << " vs " << expected;
}

// The WMA options' record decides the file: rate, channels and the whole
// stream's bit rate, as ffprobe reads them.
TEST_F(SaveRegistryWma, TheStoredRecordIsWhatTheFileHolds)
{
    IoTestFolder dir;
    // The first five fields are stored as text, and a null rate stores none of them. The first and
    // last rows both store 22050 Hz mono, but the last sets the match flags, so its file takes the
    // 48000 Hz stereo asked for below.
    struct Case
    {
        const char* rate;
        const char* channels;
        const char* bitRate; // kbit/s
        const char* matchRate;
        const char* matchChannels;
        const char* wantRate;
        const char* wantChannels;
        double wantBitRate;
    } cases[] = {
        {"22050", "1", "32", "0", "0", "22050", "1", 32000},
        {nullptr, nullptr, nullptr, nullptr, nullptr, "44100", "2", 128000}, // nothing stored
        {"0", "0", "64", "0", "0", "48000", "2", 64000},                     // 0 is the sound's own
        {"22050", "1", "96", "1", "1", "48000", "2", 96000},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Without this the row that stores nothing would read the values left by the row before
        // it.
        DeleteSettingsSection(kSettingsCurrentUser, "WMAEncoder");
        if (c.rate) {
            Store("SampleRate", c.rate);
            Store("Channels", c.channels);
            Store("BitRate", c.bitRate);
            Store("MatchSourceSampleRate", c.matchRate);
            Store("MatchSourceChannels", c.matchChannels);
        }
        // The counter moves on here, so the failure messages below number the cases from 1.
        const std::string path = dir.File("r" + std::to_string(n++) + ".wma");
        {
            LSoundSink sink;
            CreateSoundFileSink(&sink, path.c_str(), 48000, 2);
            ASSERT_FALSE(sink->HasFailed());
            // The tone is made in the format the sink settled on, which can differ from the one
            // requested: in the first case 48000 Hz stereo is requested and 22050 Hz mono is
            // written.
            WriteInBlocks(*sink, Sine(sink->GetRate(), sink->GetChannels(), 3.0, 0.5));
            sink->Finish();
            EXPECT_FALSE(sink->HasFailed());
        }
        EXPECT_EQ(Probe(path, "sample_rate"), c.wantRate) << n;
        EXPECT_EQ(Probe(path, "channels"), c.wantChannels) << n;
        // The stored rate is in kbit/s and ffprobe's in bit/s. The margin is five percent, so
        // 128000 may be off by 6400.
        EXPECT_NEAR(std::stod(Probe(path, "bit_rate")), c.wantBitRate, 0.05 * c.wantBitRate) << n;
    }
}

TEST_F(SaveRegistryWma, FormatsWmaCannotTakeAreClampedByTheRegistryAndRefusedByTheWriter)
{
    IoTestFolder dir;
    // The registry brings rate and channels into WMA's range.
    Store("MatchSourceSampleRate", "1");
    // With both match flags set, the source's 96000 Hz and six channels would be the choice, so
    // the 48000 and 2 expected below can only come from the limits.
    Store("MatchSourceChannels", "1");
    {
        LSoundSink sink;
        CreateSoundFileSink(&sink, dir.File("wide.wma").c_str(), 96000, 6);
        ASSERT_FALSE(sink->HasFailed());
        EXPECT_EQ(sink->GetRate(), 48000);
        EXPECT_EQ(sink->GetChannels(), 2);
    }
    // No samples were written and Finish was not called, yet letting go of the sink leaves a file
    // that ffprobe can identify.
    EXPECT_EQ(Probe(dir.File("wide.wma"), "codec_name"), "wmav2");

    // Asked directly, the writer refuses and leaves no file, WAV or other.
    struct
    {
        int rate;
        int channels;
    } refused[] = {{96000, 2}, {44100, 3}, {0, 2}};
    for (const auto& c : refused) {
        const std::string path =
            dir.File("refused" + std::to_string(c.rate) + "_" + std::to_string(c.channels) + ".wma");
        LSoundSink sink;
        CreateWmaSink(&sink, path.c_str(), uint32_t(c.rate), uint8_t(c.channels));
        // A refusal still fills the handle, so failure is read from the sink and not from a null
        // handle.
        EXPECT_TRUE(sink->HasFailed()) << c.rate << " Hz, " << c.channels;
        // The sink is let go before the check for the file, so whatever it does at its end has
        // already happened.
        sink.Release();
        EXPECT_NE(access(path.c_str(), F_OK), 0) << path;
    }
}

// An encoder call takes 1152 frames of two channels, 2304 samples. 1200 frames are 2400 samples:
// one call goes out and 96 are carried, and with flush on the end pads those to a second call,
// which decodes to 4608. With flush off the carried samples are dropped, so 1000 frames leave
// nothing to decode.
TEST(FfmpegAudioSink, PartialCallsAreCarriedAndPaddedAtTheEnd)
{
    IoTestFolder dir;
    struct
    {
        LSoundTime frames;
        bool flush;
        int64_t written; // samples handed to the encoder while writing
        size_t carried;  // samples left over
        size_t decoded;  // samples ffmpeg decodes from the file
    } cases[] = {
        // 2000 samples are less than one 1152-frame stereo call: all carried,
        // and the end pads them to one call of 2304.
        {1000, true, 0, 2000, 2304},
        {1000, false, 0, 2000, 0},
        {1200, true, 2304, 96, 4608},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string path = dir.File("carry" + std::to_string(n++) + ".mka");
        LFfmpegAudioSink* sink = new LFfmpegAudioSink(path.c_str(), CodecId::kMp2, 44100, 2, 192000);
        // The handle owns the sink from here. The raw pointer is kept to reach the concrete
        // class's methods and must not be used after the handle is released.
        LSoundSink handle(sink);
        ASSERT_FALSE(sink->HasFailed());
        ASSERT_EQ(sink->SamplesPerCall(), 2304);
        sink->SetFlush(c.flush);
        const std::vector<float> tone = Sine(44100, 2, double(c.frames) / 44100.0, 0.3);
        sink->Write(tone.data(), c.frames);
        EXPECT_EQ(sink->SamplesWritten(), c.written);
        EXPECT_EQ(sink->CarriedSamples(), c.carried);
        // Releasing the last handle ends the file, so it has to come before decoding. Finish is
        // not called in this test, which leaves the padding to the release.
        handle.Release();
        EXPECT_EQ(DecodeWithFfmpeg(path).size(), c.decoded) << c.frames << (c.flush ? " flushed" : "");
    }
}

TEST(CodecComponentCount, ReturnsToItsStartWhenFilesAndWritersGo)
{
    IoTestFolder dir;
    const std::string wave = dir.File("tone.wav");
    ASSERT_TRUE(RunReferenceTool(
        {"sox", "-V1", "-n", "-r", "22050", "-c", "2", "-b", "16", wave, "synth", "0.2", "sine", "500"}));
    // The count is shared by the whole process, so the checks below are relative to this value and
    // not to zero.
    const int start = platform::media::FFmpegOpenCodecCount();

    LFfmpegMediaFile* file = new LFfmpegMediaFile;
    // Takes the test's own reference, given back by ReleaseMediaFileHandle further down. The
    // source holds the file separately, which is why the decoder stays open until the source goes.
    file->RefCount().Add(1);
    ASSERT_TRUE(file->Open(wave.c_str()));
    char component[260];
    ASSERT_TRUE(SelectAudioStream(*file, -1, component, false));
    EXPECT_STREQ(component, "");
    EXPECT_EQ(platform::media::FFmpegOpenCodecCount(), start + 1);
    // A second selection while the decoder is open opens nothing more.
    EXPECT_FALSE(SelectAudioStream(*file, -1, component, false));
    EXPECT_TRUE(FinishMediaSetup(*file));
    LSoundSource source;
    CreateFfmpegAudioSource(source, file, -1, false);
    ASSERT_EQ(source->GetStatus(), kStreamOk);
    // Seeking back decodes again from the start: closed and opened once more.
    std::vector<float> block(2 * 1000);
    source->Read(block.data(), 1000);
    source->Seek(0);
    EXPECT_EQ(platform::media::FFmpegOpenCodecCount(), start + 1);
    {
        // Decoders and encoders share one count: the file's decoder makes start + 1 and this
        // writer's encoder start + 2. The scope ends the writer and brings the count back.
        LFfmpegAudioSink writer(dir.File("out.wma").c_str(), CodecId::kWmaV2, 22050, 2, 128000);
        EXPECT_EQ(platform::media::FFmpegOpenCodecCount(), start + 2);
    }
    EXPECT_EQ(platform::media::FFmpegOpenCodecCount(), start + 1);
    ReleaseMediaFileHandle(file);
    EXPECT_EQ(platform::media::FFmpegOpenCodecCount(), start + 1); // the stream still holds it
    source.Release();
    EXPECT_EQ(platform::media::FFmpegOpenCodecCount(), start);

    // A file without audio opens no codec and selects nothing.
    const std::string picture = dir.File("still.mkv");
    ASSERT_TRUE(RunReferenceTool({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                  "color=c=red:s=32x32:d=0.2", "-c:v", "ffv1", picture}));
    LFfmpegMediaFile* silent = new LFfmpegMediaFile;
    silent->RefCount().Add(1);
    ASSERT_TRUE(silent->Open(picture.c_str()));
    EXPECT_FALSE(SelectAudioStream(*silent, -1, component, false));
    LSoundSource none;
    CreateFfmpegAudioSource(none, silent, -1, false);
    // The source exists even though no audio stream was found. Its status carries the failure, and
    // it keeps no codec open.
    EXPECT_NE(none->GetStatus(), kStreamOk);
    ReleaseMediaFileHandle(silent);
    EXPECT_EQ(platform::media::FFmpegOpenCodecCount(), start);
}

TEST(CodecComponentEncoders, AvailabilityFollowsTheLibraries)
{
    // ffmpeg -codecs marks with 'E' (second column) the codecs it can encode.
    std::string listing;
    ASSERT_TRUE(RunReferenceTool({"ffmpeg", "-hide_banner", "-codecs"}, &listing));
    // Matches the second word of a line exactly and wants a six-character flag word before it, so
    // the legend and headings of the listing are passed over. A codec that is not listed counts as
    // not encodable.
    auto encodes = [&](const std::string& name) {
        std::istringstream in(listing);
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::string flags, codec;
            words >> flags >> codec;
            if (codec == name && flags.size() == 6)
                return flags[1] == 'E';
        }
        return false;
    };
    struct
    {
        CodecId id;
        const char* name;
    } cases[] = {
        {CodecId::kWmaV2, "wmav2"},  {CodecId::kMp2, "mp2"},   {CodecId::kAac, "aac"},
        {CodecId::kAmrNb, "amr_nb"}, {CodecId::kFlac, "flac"}, {CodecId::kH264, "h264"},
        {CodecId::kMpeg4, "mpeg4"},  {CodecId::kAc3, "ac3"},
    };
    // Both sides are asked, so a build without an encoder, say for amr_nb, passes as long as the
    // component and the tool agree.
    for (const auto& c : cases)
        EXPECT_EQ(platform::media::IsEncoderAvailable(c.id), encodes(c.name)) << c.name;
    EXPECT_FALSE(platform::media::IsEncoderAvailable(CodecId::kNone));
}

} // namespace

TEST(ConvertFloatSamples, EachSampleFormatAndItsPlanarTwin)
{
    // libavutil's sample formats: u8 0, s16 1, s32 2, flt 3, dbl 4; planar 5 to 9.
    const float in[3] = {-1.0f, 0.0f, 1.0f};
    // The scale is symmetric: 8-bit output is 128 ± 127, and -1.0 in 16 bits is -32767, bytes 01
    // 80, not -32768. Multi-byte values are listed low byte first. An unsupported format converts
    // 0 samples and has no bytes.
    const struct
    {
        int32_t format;
        int64_t converted;
        std::vector<uint8_t> bytes;
    } rows[] = {
        {0, 3, {1, 128, 255}},
        {5, 3, {1, 128, 255}},
        {1, 3, {0x01, 0x80, 0x00, 0x00, 0xFF, 0x7F}},
        {6, 3, {0x01, 0x80, 0x00, 0x00, 0xFF, 0x7F}},
        // Full scale: 2,147,483,647, the value the 32-bit readers divide by.
        {2, 3, {0x01, 0x00, 0x00, 0x80, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}},
        {7, 3, {0x01, 0x00, 0x00, 0x80, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}},
        {3, 3, {0x00, 0x00, 0x80, 0xBF, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F}},
        {8, 3, {0x00, 0x00, 0x80, 0xBF, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F}},
        {4, 0, {}},
        {10, 0, {}},
        {-1, 0, {}},
    };
    for (const auto& row : rows) {
        // The longest row fills 12 bytes, so at least four keep the 0xEE pattern. The byte just
        // past the output shows an overrun, and in the rows that convert nothing it is the first
        // byte.
        uint8_t out[16];
        std::memset(out, 0xEE, sizeof out);
        EXPECT_EQ(ConvertFloatSamples(out, in, 3, row.format), row.converted) << row.format;
        EXPECT_EQ(std::vector<uint8_t>(out, out + row.bytes.size()), row.bytes) << row.format;
        EXPECT_EQ(out[row.bytes.size()], 0xEE) << row.format;
    }
    // Beyond full scale the 32-bit output is held, not wrapped.
    const float loud[2] = {1.5f, -2.0f};
    int32_t s32[2];
    ASSERT_EQ(ConvertFloatSamples(s32, loud, 2, 2), 2);
    // As a float, 2147483647 rounds up to 2147483648, one more than an int32_t holds, so the upper
    // end needs an exact check. The lower end is its mirror image, one above the type's minimum.
    EXPECT_EQ(s32[0], 2147483647);
    EXPECT_EQ(s32[1], -2147483647);
}
