// klangor-audiodec behind its readers, against the same streams decoded in
// this process.

#include "audio/io/ffmpeg/codec_component_stage.h"
#include "audio/io/ffmpeg/decoder_programs.h"
#include "audio/io/ffmpeg/decoder_readers.h"
#include "audio/io/ffmpeg/ffmpeg_media_file.h"
#include "audio/io/open/open_sound_file.h"
#include "platform/media/audio_decoder.h"

#include "audio/io/reference_tools_helper.h"
#include "audio/io/wave_test_helper.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using platform::media::AudioDecoder;
using platform::media::DemuxPacket;
using platform::media::DemuxResult;

namespace {

// readlink adds no terminating zero, so the string is built from the returned length. For
// "/b/tests" the part up to the last slash, "/b/", is put before the name. If the link cannot be
// read the path is empty, rfind gives npos, npos + 1 wraps to 0, and the bare name is returned.
std::string BesideTests(const char* name)
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, size_t(n > 0 ? n : 0));
    return path.substr(0, path.rfind('/') + 1) + name;
}

// The stream as ffmpeg decodes it (interleaved floats), with the rate and
// channels this process's decoder reports.
struct Decoded
{
    std::vector<float> samples;
    int rate = 0;
    int channels = 0;
};

Decoded DecodeInProcess(const std::string& path)
{
    Decoded d;
    AudioDecoder decoder;
    // On failure the rate and channels stay 0, so the callers' check of the channel count stops
    // the test before any level is compared.
    if (!decoder.Open(path.c_str()) || !decoder.OpenStream(decoder.FindAudioStream(-1, false)))
        return d;
    d.rate = decoder.SampleRate();
    d.channels = decoder.Channels();
    d.samples = DecodeWithFfmpeg(path);
    return d;
}

// Every packet of the file's audio stream through the reader; the 16-bit
// PCM it answered, as floats.
std::vector<float> DecodeThroughProgram(const std::string& path, LExternalDecoderReader& reader)
{
    AudioDecoder file;
    std::vector<float> out;
    if (!file.Open(path.c_str()))
        return out;
    const int stream = file.FindAudioStream(-1, false);
    constexpr size_t kCapacity = 192000;
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[kCapacity]);
    DemuxPacket packet;
    for (;;) {
        const DemuxResult r = file.ReadContainerPacket(&packet);
        if (r == DemuxResult::kEnd)
            break;
        // Packets of other streams and results that carry no packet are passed over; only kEnd
        // leaves the loop.
        if (r != DemuxResult::kPacket || packet.Stream() != stream)
            continue;
        // Write and read go in step, one answer for each packet. The answer may be empty and then
        // adds nothing.
        reader.WritePacket(packet.Data(), size_t(packet.Size()));
        const uint64_t n = reader.ReadDecoded(buffer.get(), kCapacity);
        // Samples come low byte first: 0x00 and 0x40 give 0x4000 = 16384, which is 0.5 as a float.
        // The condition i + 1 < n leaves out a lone last byte instead of reading past the answer.
        for (uint64_t i = 0; i + 1 < n; i += 2)
            out.push_back(float(int16_t(uint16_t(buffer[i] | buffer[i + 1] << 8))) / 32768.0f);
    }
    return out;
}

// Measures the half-open range from..to, counted in floats over all channels. An empty or reversed
// range gives 0.
double Rms(const std::vector<float>& s, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; i++)
        sum += double(s[i]) * s[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

TEST(StreamDecoderProgram, Ac3ThroughTheProgramMatchesTheInProcessDecode)
{
    IoTestFolder dir;
    const std::string path = dir.File("t.ac3");
    ASSERT_TRUE(RunReferenceTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                  "sine=f=1000:d=3", "-ac", "2", "-c:a", "ac3", path}));
    const Decoded here = DecodeInProcess(path);
    ASSERT_EQ(2, here.channels);
    AudioDecoder probe;
    ASSERT_TRUE(probe.Open(path.c_str()));
    // The reader needs the rate before the program starts, so a second decoder object is opened
    // just to look it up in the container.
    LAc3DecoderReader reader(uint32_t(probe.StreamSampleRate(probe.FindAudioStream(-1, false))));
    ASSERT_EQ(uint32_t(here.rate), reader.SampleRate());
    ASSERT_TRUE(reader.Start(Ac3DecoderArguments(BesideTests("klangor-audiodec"))));
    const std::vector<float> piped = DecodeThroughProgram(path, reader);
    EXPECT_GE(reader.FromProgram(), 0); // still running: every packet answered
    // The same frames, stereo, at the same level.
    EXPECT_NEAR(double(here.samples.size()), double(piped.size()), 2 * 1536.0 * 2);
    // 3 s of stereo at 44100 Hz is about 264600 floats. Requiring more than 96000 keeps a program
    // that stopped early from being judged on a fragment.
    ASSERT_GT(piped.size(), size_t(48000 * 2));
    const double want = Rms(here.samples, 0, here.samples.size());
    EXPECT_GT(want, 0.05);
    // Levels are compared, not samples, because the two decodes may start at slightly different
    // points. The check on want above rules out two silent results agreeing.
    EXPECT_NEAR(want, Rms(piped, 0, piped.size()), want * 0.01);
}

TEST(StreamDecoderProgram, AacAtHalfRateComesBackStereoAtTheDoubledRateReported)
{
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        IoTestFolder dir;
        const std::string path = dir.File("t.m4a");
        ASSERT_TRUE(RunReferenceTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                      "sine=f=1000:d=2:r=22050", "-ac", std::to_string(channels), "-c:a", "aac",
                                      "-b:a", "64k", path}));
        const Decoded here = DecodeInProcess(path);
        ASSERT_EQ(22050, here.rate);
        ASSERT_EQ(channels, here.channels);
        AudioDecoder probe;
        ASSERT_TRUE(probe.Open(path.c_str()));
        const std::vector<uint8_t> extra = probe.StreamExtraData(probe.FindAudioStream(-1, false));
        // The object type and rate come from the stream's own configuration bytes and are needed
        // twice: the reader derives the rate it reports from them, and the program gets them as
        // arguments.
        const LAacStreamConfig config = ReadAudioSpecificConfig(extra.data(), extra.size());
        ASSERT_EQ(2, config.objectType);
        ASSERT_EQ(22050, config.rate);
        LAacDecoderReader reader(uint32_t(config.rate), config.objectType);
        ASSERT_EQ(44100u, reader.SampleRate());
        ASSERT_TRUE(reader.Start(
            AacDecoderArguments(BesideTests("klangor-audiodec"), config.rate, config.objectType)));
        const std::vector<float> piped = DecodeThroughProgram(path, reader);
        // Twice the frames in two channels, the level kept, and still 1 kHz
        // at 44.1 kHz: two zero crossings a period on the left.
        const double frames = double(here.samples.size()) / channels;
        // 2 s at 22050 Hz are about 44100 frames; doubled and in two channels that makes 176400
        // floats. A mono source gives the same number, since the program answers in stereo. The
        // allowance is two blocks of 2048 stereo frames.
        EXPECT_NEAR(2.0 * frames * 2, double(piped.size()), 2 * 2048.0 * 2);
        // Skips the first half second and the last quarter, where the codec's start and end would
        // disturb the level. Both offsets are even numbers of floats, so from falls on a left
        // sample.
        const size_t from = 44100 / 2 * 2, to = piped.size() - 44100 / 4 * 2;
        ASSERT_LT(from, to);
        const double want = Rms(here.samples, here.samples.size() / 4, here.samples.size() * 3 / 4);
        EXPECT_NEAR(want, Rms(piped, from, to), want * 0.01);
        int crossings = 0;
        // Steps by 2 to stay on the left channel. With 176400 floats the range holds 55125 frames,
        // or 1.25 s, and 1 kHz crosses zero 2500 times. If the samples were really at 22050 Hz,
        // the count would be far off.
        for (size_t i = from + 2; i < to; i += 2)
            crossings += (piped[i] < 0) != (piped[i - 2] < 0);
        EXPECT_NEAR(2.0 * 1000.0 * double((to - from) / 2) / 44100.0, crossings, 4);
    }
}

TEST(StreamDecoderProgram, TwoAmrFramesOfTheEncoderProgramComeBackAs640BytesAsSoxDecodesThem)
{
    IoTestFolder dir;
    // 40 ms of a 440 Hz tone at 8 kHz, 16-bit little-endian, for the encoder program.
    std::string pcm;
    // 320 samples are two AMR frames of 160, 20 ms each.
    for (int i = 0; i < 320; i++) {
        const int16_t v = int16_t(std::lround(8000 * std::sin(2 * M_PI * 440.0 * i / 8000.0)));
        pcm += char(v & 0xff);
        pcm += char((v >> 8) & 0xff);
    }
    const std::string in = dir.Write("t.pcm", pcm), amr = dir.File("t.amr");
    // The shell is there for the input redirection. The encoder, output and input are passed as
    // $0, $1 and $2, so their paths need no quoting inside the script, and exec makes the
    // encoder's exit status the one that is tested.
    ASSERT_TRUE(RunReferenceTool({"sh", "-c", "exec \"$0\" MR122 - \"$1\" < \"$2\"",
                                  BesideTests("klangor-amrenc"), amr, in}));
    std::ifstream file(amr, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The 6 bytes of the file mark are followed by two frames of 32 bytes, each a header byte and
    // 31 bytes of speech data.
    ASSERT_EQ(6u + 2 * 32, bytes.size());
    ASSERT_EQ("#!AMR\n", bytes.substr(0, 6));
    const std::string frames = bytes.substr(6);
    // The frame type sits in bits 3 to 6 of the header byte; 7 is the 12.2 kbit/s mode that was
    // asked for as MR122.
    ASSERT_EQ(7, (uint8_t(frames[0]) >> 3) & 15);

    LAmrDecoderReader reader;
    ASSERT_TRUE(reader.Start(AmrDecoderArguments(BesideTests("klangor-audiodec"))));
    std::vector<uint8_t> out(192000);
    // Both frames go in with one write, without the file mark, and one read must return both: 2 *
    // 160 samples of 2 bytes are 640 bytes.
    reader.WritePacket(reinterpret_cast<const uint8_t*>(frames.data()), frames.size());
    ASSERT_EQ(640u, reader.ReadDecoded(out.data(), out.size()));
    // The same 16-bit samples sox's decode of the file gives (Debian's AMR-NB
    // decoder, not FFmpeg's).
    std::string sox;
    ASSERT_TRUE(RunReferenceTool({"sox", "-V1", amr, "-t", "s16", "-L", "-"}, &sox));
    ASSERT_EQ(640u, sox.size());
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 640, sox.begin(),
                           [](uint8_t a, char b) { return a == uint8_t(b); }));
    // Two silent decodes would also be equal, so the samples must carry some energy.
    double level = 0;
    for (size_t i = 0; i < 320; i++) {
        const double v = double(int16_t(uint16_t(out[2 * i] | out[2 * i + 1] << 8)));
        level += v * v;
    }
    EXPECT_GT(level, 0.0);
}

// Encodes the 440 Hz tone at 8000 Hz with 160 samples to a frame, so 50 frames last one second.
// The result is an empty string when the encoder fails.
std::string MakeAmrFile(const IoTestFolder& dir, int frames)
{
    std::string pcm;
    for (int i = 0; i < 160 * frames; i++) {
        const int16_t v = int16_t(std::lround(8000 * std::sin(2 * M_PI * 440.0 * i / 8000.0)));
        pcm += char(v & 0xff);
        pcm += char((v >> 8) & 0xff);
    }
    const std::string in = dir.Write("t.pcm", pcm), amr = dir.File("t.amr");
    return RunReferenceTool({"sh", "-c", "exec \"$0\" MR122 - \"$1\" < \"$2\"", BesideTests("klangor-amrenc"), amr,
                             in})
               ? amr
               : std::string();
}

bool AudiodecFinder(LTaskContext*, const char* component, std::string& out)
{
    // The name is turned into a std::string so that the comparison is by text, not by pointer. One
    // program serves the three components; other names are refused.
    const std::string name = component;
    if (name != kComponentAc3Decoder && name != kComponentAacStreamDecoder && name != kComponentAmrStreamDecoder)
        return false;
    out = BesideTests("klangor-audiodec");
    return true;
}

// FFmpeg refuses the codec as older libraries did, so the open takes the
// decoder program's road; the reader's rate and channels and the level of
// the in-process decode come out of it.
TEST(StreamDecoderProgram, MediaFilesOpenThroughTheProgramWhenFfmpegRefusesTheirCodec)
{
    IoTestFolder dir;
    const std::string ac3 = dir.File("t.ac3"), m4a = dir.File("t.m4a");
    ASSERT_TRUE(RunReferenceTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                  "sine=f=1000:d=3", "-ac", "2", "-c:a", "ac3", ac3}));
    ASSERT_TRUE(RunReferenceTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                  "sine=f=1000:d=2:r=44100", "-ac", "2", "-c:a", "aac", m4a}));
    const std::string amr = MakeAmrFile(dir, 50);
    ASSERT_FALSE(amr.empty());
    const struct
    {
        std::string path;
        platform::media::CodecId codec;
        int rate;
        int channels;
    } cases[] = {
        {ac3, platform::media::CodecId::kAc3, 44100, 2},
        {m4a, platform::media::CodecId::kAac, 44100, 2},
        {amr, platform::media::CodecId::kAmrNb, 8000, 1},
    };
    SetDecoderProgramFinder(AudiodecFinder);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // AMR-NB's program decodes as sox does, through the same Debian decoder.
        Decoded here;
        // The reference is taken before the codec is refused below, because the in-process decode
        // needs that codec itself.
        if (c.codec == platform::media::CodecId::kAmrNb) {
            here.rate = 8000;
            here.channels = 1;
            here.samples = DecodeWithSox(c.path);
        } else {
            here = DecodeInProcess(c.path);
        }
        ASSERT_EQ(c.channels, here.channels);
        platform::media::RefuseDecoderForTesting(c.codec);
        LNullTaskContext ctx;
        LSoundSource s;
        const std::string temp = dir.File("decoded.wav");
        ASSERT_EQ(kOpenDone, OpenWithCodecComponent(s, &ctx, c.path.c_str(), temp.c_str()));
        // The refusal holds for the open alone and is lifted before the results are checked. The
        // next row's reference decode needs its decoder again.
        platform::media::RefuseDecoderForTesting(platform::media::CodecId::kNone);
        EXPECT_EQ(c.rate, s->GetRate());
        EXPECT_EQ(c.channels, s->GetChannels());
        const std::vector<float> piped = ReadWholeStream(s);
        // Lengths may differ by up to 2048 frames, since the two roads can treat the codec's delay
        // and padding differently.
        EXPECT_NEAR(double(here.samples.size()), double(piped.size()), 2048.0 * c.channels);
        const double want = Rms(here.samples, 0, here.samples.size());
        EXPECT_GT(want, 0.05);
        EXPECT_NEAR(want, Rms(piped, 0, piped.size()), want * 0.01);
        // The source is let go before the next row writes to the same temporary wave.
        s.Release();
    }
    SetDecoderProgramFinder(nullptr);
}

// /bin/false starts but exits at once without answering. The finder thus succeeds and the failure
// comes later, while the program is in use.
bool DeadProgramFinder(LTaskContext*, const char*, std::string& out)
{
    out = "/bin/false";
    return true;
}

TEST(StreamDecoderProgram, AProgramThatDiesFailsTheOpenAndLeavesNoWave)
{
    IoTestFolder dir;
    const std::string ac3 = dir.File("t.ac3");
    ASSERT_TRUE(RunReferenceTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                  "sine=f=1000:d=1", "-ac", "2", "-c:a", "ac3", ac3}));
    SetDecoderProgramFinder(DeadProgramFinder);
    platform::media::RefuseDecoderForTesting(platform::media::CodecId::kAc3);
    LNullTaskContext ctx;
    LSoundSource s;
    const std::string temp = dir.File("decoded.wav");
    EXPECT_EQ(kOpenFailed, OpenWithCodecComponent(s, &ctx, ac3.c_str(), temp.c_str()));
    platform::media::RefuseDecoderForTesting(platform::media::CodecId::kNone);
    SetDecoderProgramFinder(nullptr);
    // access returns 0 for a file that exists, so any other result means that the failed open left
    // no temporary wave behind.
    EXPECT_NE(0, access(temp.c_str(), F_OK));
}

} // namespace

namespace {

// The sample ring road with a decoder program: the program's 16-bit PCM
// fills the ring at the rate it reports, at the level of the in-process decode.
TEST(StreamDecoderProgram, ProgramDecodesIntoTheSampleRing)
{
    IoTestFolder dir;
    const std::string ac3 = dir.File("t.ac3");
    ASSERT_TRUE(RunReferenceTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                  "sine=f=1000:d=3", "-ac", "2", "-c:a", "ac3", ac3}));
    const Decoded here = DecodeInProcess(ac3);
    ASSERT_EQ(2, here.channels);
    // The refusal must be in place while the stream is selected, because that is when the codec is
    // found wanting. The result is kept in opened and asserted after the refusal is lifted, so a
    // failure here does not carry over into later tests.
    platform::media::RefuseDecoderForTesting(platform::media::CodecId::kAc3);
    LFfmpegMediaFile file;
    const bool opened = file.Open(ac3.c_str()) && file.SelectAudioStream(-1, false);
    platform::media::RefuseDecoderForTesting(platform::media::CodecId::kNone);
    ASSERT_TRUE(opened);
    // Selecting succeeds even though the codec was refused: the file then names the component it
    // needs. The ring is checked after the program has been started.
    ASSERT_STREQ(file.NeededComponent(), kComponentAc3Decoder);
    ASSERT_TRUE(file.StartDecoderProgram(BesideTests("klangor-audiodec").c_str()));
    ASSERT_TRUE(file.HasSampleRing());
    EXPECT_EQ(file.Rate(), here.rate);
    ASSERT_EQ(file.Channels(), 2);
    std::vector<float> piped;
    std::vector<float> block(2 * 4096);
    // Fills only when nothing waits, and stops when a fill brings nothing. The last block is
    // appended whole, so piped can end in zeros.
    while (file.HasMoreAudio() || file.FillAudio(4096) > 0) {
        file.ReadAudio(block.data(), 4096);
        piped.insert(piped.end(), block.begin(), block.end());
    }
    EXPECT_FALSE(file.HasMoreAudio());
    ASSERT_GE(piped.size(), here.samples.size());
    const double want = Rms(here.samples, 0, here.samples.size());
    EXPECT_GT(want, 0.05);
    // Measures just the length of the reference. Including the zeros after the end would lower the
    // level; the size check above keeps the range within piped.
    EXPECT_NEAR(want, Rms(piped, 0, here.samples.size()), want * 0.01);
}

} // namespace
