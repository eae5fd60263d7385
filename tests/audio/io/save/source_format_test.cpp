// A save keeps the source's sample format: the probe reads files that sox,
// flac and lame made, and each lossless row of the save registry, with no
// depth stored, writes what soxi and ffprobe then read as that format, with
// samples that agree with sox's decode at 24-bit precision. The Vorbis row
// puts every channel where a decoder looks for it.
#include "audio/io/save/source_format.h"

#include "audio/io/save/channel_order_sink.h"
#include "audio/io/save/pipe_encoder_sink.h"
#include "audio/io/save/save_registry.h"
#include "audio/io/wave/wave_sink.h"
#include "audio/io/sink_test_helper.h"
#include "audio/io/wave_test_helper.h"
#include "core/files/app_folders.h"
#include "core/files/process.h"
#include "core/settings/settings_sections.h"
#include "core/settings/settings_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs a program and returns its output, or an empty string if it cannot be started. The argv
// pointers refer to the strings in args, which therefore have to stay unchanged until the process
// has been launched; the null entry ends the list.
std::string RunTool(std::vector<std::string> args, int* status = nullptr)
{
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    int pid = -1, readEnd = -1, writeEnd = 0;
    if (!OpenShellPipe(&pid, &readEnd, &writeEnd, argv.data()))
        return std::string();
    std::string out;
    char buffer[65536];
    ssize_t n;
    // The output is read to its end before waitpid. A child that fills the pipe blocks until
    // someone reads, so waiting first could hang: the decode of 12000 stereo frames below is 96000
    // bytes, more than a usual pipe holds.
    while ((n = read(readEnd, buffer, sizeof buffer)) > 0)
        out.append(buffer, size_t(n));
    close(readEnd);
    int raw = 0;
    waitpid(pid, &raw, 0);
    // A program ended by a signal has no exit code and is reported as -1.
    if (status)
        *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

const char* const kSections[] = {"WavSettings", "AuEncoder", "AIFFEncode", "FlacEncoder", "OggEncoder"};

class SourceFormat : public testing::Test
{
protected:
    void SetUp() override
    {
        // A stored depth or codec takes precedence over the source's format, so the sections and
        // the WAV record file are removed first. Otherwise the results would depend on what an
        // earlier run had saved.
        for (const char* s : kSections)
            DeleteSettingsSection(kSettingsCurrentUser, s);
        std::string folder;
        GetAppSupportFolder(folder);
        wff_ = folder + "/WavCodec.wff";
        unlink(wff_.c_str());
        for (const char* tool : {"sox", "soxi", "ffprobe", "ffmpeg", "flac", "lame", "oggenc"}) {
            std::string path;
            // A missing tool is a fatal failure here, which keeps the test body from running and
            // reporting misleading differences.
            ASSERT_TRUE(FindProgramOnPath(tool, &path)) << tool << " is missing (scripts/install-deps.sh)";
        }
    }
    void TearDown() override
    {
        unlink(wff_.c_str());
        for (const char* s : kSections)
            DeleteSettingsSection(kSettingsCurrentUser, s);
        SetSaveWriterFactories(LSaveWriterFactories());
    }

    // Creates a file with sox from a tenth of a second of a 440 Hz sine. The options stand before
    // the path, so they describe the output file; they also follow the default "-c 2", which lets
    // a row with "-c 3" replace it.
    std::string Sox(const std::string& name, std::vector<std::string> options)
    {
        std::string path = dir_.File(name);
        std::vector<std::string> argv = {"sox", "-n", "-r", "48000", "-c", "2"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.insert(argv.end(), {path, "synth", "0.1", "sine", "440", "gain", "-6"});
        int status;
        RunTool(argv, &status);
        EXPECT_EQ(status, 0) << name;
        return path;
    }

    std::string wff_;
    IoTestFolder dir_;
};

TEST_F(SourceFormat, ProbeReadsWhatTheToolsWrote)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> sox;
        int bits;
        bool isFloat;
    };
    const Case cases[] = {
        {"pcm24.wav", {"-t", "wavpcm", "-b", "24"}, 24, false},
        {"ext24.wav", {"-b", "24"}, 24, false}, // sox writes WAVE_FORMAT_EXTENSIBLE here
        {"ext16x3.wav", {"-b", "16", "-c", "3"}, 16, false},
        {"float32.wav", {"-e", "floating-point", "-b", "32"}, 32, true},
        {"float64.wav", {"-e", "floating-point", "-b", "64"}, 64, true},
        {"pcm32.wav", {"-t", "wavpcm", "-b", "32"}, 32, false},
        {"u8.wav", {"-b", "8"}, 8, false},
        {"int24.aiff", {"-b", "24"}, 24, false},
        {"float.aifc", {"-e", "floating-point", "-b", "32"}, 32, true},
        {"int24.au", {"-b", "24"}, 24, false},
        {"float.au", {"-e", "floating-point", "-b", "32"}, 32, true},
        {"int16.au", {"-b", "16"}, 16, false},
        {"int24.flac", {"-b", "24"}, 24, false},
        {"int16.flac", {"-b", "16"}, 16, false},
    };
    for (const Case& c : cases) {
        const std::string path = Sox(c.name, c.sox);
        const LSampleFormat f = ProbeFileSampleFormat(path.c_str());
        EXPECT_EQ(int(f.bits), c.bits) << c.name;
        EXPECT_EQ(f.isFloat != 0, c.isFloat) << c.name;
    }
    // A lossy file, a missing one and a text file have no sample format.
    const std::string wav = Sox("for.mp3.wav", {"-b", "16"});
    // The mp3 is made from a valid 16-bit WAV, but the probe must not report that depth, because
    // lossy data has no sample format to keep.
    const std::string mp3 = dir_.File("lossy.mp3");
    RunTool({"lame", "--quiet", wav, mp3});
    EXPECT_FALSE(ProbeFileSampleFormat(mp3.c_str()).Known());
    EXPECT_FALSE(ProbeFileSampleFormat(dir_.File("none.wav").c_str()).Known());
    // The RIFF and WAVE marks are at their proper offsets, so recognising them is not enough:
    // without a readable format chunk the answer must still be unknown.
    EXPECT_FALSE(ProbeFileSampleFormat(dir_.Write("text.wav", "RIFF....WAVEjunk").c_str()).Known());
}

// With nothing stored, each lossless row keeps the source's format as far as
// the format holds it; soxi names the depth and encoding, and sox's decode
// agrees sample by sample at 24 bits.
TEST_F(SourceFormat, LosslessRowsKeepTheSourcesDepthAndFloat)
{
    LSaveWriterFactories factories;
    SetSaveWriterFactories(factories);
    struct Case
    {
        const char* file;
        LSampleFormat source;
        const char* bits; // soxi -b
        const char* encoding; // soxi -e
    };
    const LSampleFormat int24{24, 0}, float32{32, 1}, none{};
    // Plain AIFF holds only integers, so a float source becomes 24-bit there, while AIFC and AU
    // keep the float. A source of unknown format is written with 16 bits.
    const Case cases[] = {
        {"i24.wav", int24, "24", "Signed Integer PCM"},
        {"f32.wav", float32, "32", "Floating Point PCM"},
        {"plain.wav", none, "16", "Signed Integer PCM"},
        {"i24.aiff", int24, "24", "Signed Integer PCM"},
        {"f32.aiff", float32, "24", "Signed Integer PCM"},
        {"i24.aifc", int24, "24", "Signed Integer PCM"},
        {"f32.aifc", float32, "32", "Floating Point PCM"},
        {"i24.au", int24, "24", "Signed Integer PCM"},
        {"f32.au", float32, "32", "Floating Point PCM"},
        {"plain.au", none, "16", "Signed Integer PCM"},
    };
    const int64_t frames = 12000;
    const std::vector<float> signal = TestSignal(frames, 2, 48000, 0.6f);
    for (const Case& c : cases) {
        const std::string path = dir_.File(c.file);
        {
            LSoundSink sink;
            CreateSoundFileSink(&sink, path.c_str(), 48000, 2, c.source);
            ASSERT_FALSE(sink->HasFailed()) << c.file;
            WriteFramesInBlocks(sink, signal, 1000);
            ASSERT_FALSE(sink->HasFailed()) << c.file;
        }
        EXPECT_EQ(RunTool({"soxi", "-b", path}), std::string(c.bits) + "\n") << c.file;
        EXPECT_EQ(RunTool({"soxi", "-e", path}), std::string(c.encoding) + "\n") << c.file;
        // Rows without a known format are written with 16 bits, too coarse for the 24-bit
        // comparison below.
        if (!c.source.Known())
            continue;
        // Every format is brought to raw signed 32-bit little-endian samples, so one comparison
        // serves them all: 12000 frames x 2 channels x 4 bytes.
        std::string raw = RunTool({"sox", "-V1", path, "-t", "raw", "-e", "signed-integer", "-b", "32", "-L", "-"});
        ASSERT_EQ(raw.size(), size_t(frames * 2 * 4)) << c.file;
        for (size_t i = 0; i < size_t(frames * 2); ++i) {
            const double got = double(int32_t(LoadLE32At(raw, 4 * i))) / 2147483648.0;
            // The tolerance is two steps of a 24-bit sample. A step at 16 bits is 256 times as
            // large as one at 24, so a file that lost depth on the way would not pass.
            ASSERT_NEAR(got, signal[i], 2.0 / 8388608.0) << c.file << " sample " << i;
        }
    }
}

TEST_F(SourceFormat, AStoredChoiceStillDecides)
{
    // Both stored choices mean 16 bits, which the 24-bit source passed below must not override.
    // AIFF and AIFC share the SampleSize setting.
    WriteSettingString(kSettingsCurrentUser, "AuEncoder", "CodecIndex", "0");
    WriteSettingString(kSettingsCurrentUser, "AIFFEncode", "SampleSize", "16");
    const std::vector<float> signal = TestSignal(1000, 2, 48000, 0.5f);
    for (const char* name : {"stored.au", "stored.aiff", "stored.aifc"}) {
        const std::string path = dir_.File(name);
        {
            LSoundSink sink;
            CreateSoundFileSink(&sink, path.c_str(), 48000, 2, LSampleFormat{24, 0});
            WriteFramesInBlocks(sink, signal);
        }
        EXPECT_EQ(RunTool({"soxi", "-b", path}), "16\n") << name;
    }
}

// A stored 16-bit record decides a WAV save until Auto was confirmed; then
// each save keeps its sound's own depth and float, as soxi reads them.
TEST_F(SourceFormat, WavUnderAutoTakesTheSoundsFormatOverTheStoredRecord)
{
    // The record asks for 44100 Hz and the sinks below are opened at 48000, so the rate in the
    // finished file shows whether the record or the sound decided.
    WaveSaveFormat record = DefaultWaveSaveFormat(44100, 2);
    ASSERT_TRUE(WriteWaveSaveFormat(record, wff_.c_str()));
    const LSampleFormat int24{24, 0}, float32{32, 1}, int8{8, 0}, none{};
    const struct
    {
        const char* formatAuto;
        LSampleFormat source;
        const char* bits;     // soxi -b
        const char* encoding; // soxi -e
    } cases[] = {
        {"1", int24, "24", "Signed Integer PCM"},  {"1", float32, "32", "Floating Point PCM"},
        {"1", int8, "8", "Unsigned Integer PCM"},  {"1", none, "16", "Signed Integer PCM"},
        {"0", int24, "16", "Signed Integer PCM"},  {"0", float32, "16", "Signed Integer PCM"},
    };
    const std::vector<float> signal = TestSignal(1000, 2, 48000, 0.5f);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("FormatAuto ") + c.formatAuto + ", " + std::to_string(c.source.bits) + " bits");
        // The three switches are set together, so a row is either fully automatic or fully bound
        // to the record.
        WriteSettingString(kSettingsCurrentUser, "WavSettings", "FormatAuto", c.formatAuto);
        WriteSettingString(kSettingsCurrentUser, "WavSettings", "SampleRateAuto", c.formatAuto);
        WriteSettingString(kSettingsCurrentUser, "WavSettings", "ChansAuto", c.formatAuto);
        // Each row gets its own file name, so no row can read the result of another.
        const std::string path = dir_.File("auto" + std::to_string(n++) + ".wav");
        {
            LSoundSink sink;
            CreateSoundFileSink(&sink, path.c_str(), 48000, 2, c.source);
            ASSERT_FALSE(sink->HasFailed());
            WriteFramesInBlocks(sink, signal);
        }
        EXPECT_EQ(RunTool({"soxi", "-b", path}), std::string(c.bits) + "\n");
        EXPECT_EQ(RunTool({"soxi", "-e", path}), std::string(c.encoding) + "\n");
        // Rate and channels follow the sound only under Auto.
        EXPECT_EQ(RunTool({"soxi", "-r", path}), *c.formatAuto == '1' ? "48000\n" : "44100\n");
    }
}

// Channel k carries a sine at 250 x k Hz; the channel whose tone is
// strongest in ffmpeg's decode, for each output channel.
std::vector<int> StrongestTones(const std::string& path, int channels)
{
    // ffmpeg delivers 32-bit floats with the channels interleaved, so four bytes times the channel
    // count make one frame.
    std::string raw = RunTool({"ffmpeg", "-v", "error", "-i", path, "-f", "f32le", "-acodec", "pcm_f32le", "-"});
    const size_t total = raw.size() / 4 / size_t(channels);
    std::vector<int> out;
    for (int c = 0; c < channels; ++c) {
        int best = 0;
        // Starting below zero means that even a silent channel, with a power of 0, gets a tone
        // number, here 1.
        double bestPower = -1;
        for (int k = 1; k <= channels; ++k) {
            double re = 0, im = 0;
            // Measures how strongly the channel correlates with tone k. The 4800 frames are 0.1 s
            // and hold 25 x k whole cycles, so the tones do not leak into one another. The window
            // also stays away from both ends of the 9600-frame signal, where a codec disturbs the
            // samples most.
            for (size_t i = 2400; i < 7200 && i < total; ++i) {
                float v;
                std::memcpy(&v, raw.data() + 4 * (i * size_t(channels) + size_t(c)), 4);
                re += v * std::cos(2 * M_PI * 250 * k * double(i) / 48000);
                im += v * std::sin(2 * M_PI * 250 * k * double(i) / 48000);
            }
            // Summing the squares of the cosine and sine parts ignores phase, so a small delay
            // added by the codec does not change the result.
            if (re * re + im * im > bestPower) {
                bestPower = re * re + im * im;
                best = k;
            }
        }
        out.push_back(best);
    }
    return out;
}

TEST_F(SourceFormat, OggKeepsEachChannelInItsPlace)
{
    LSaveWriterFactories f;
    // The lookup ignores the requested name and always finds oggenc. With the real pipe encoder
    // installed next to it, the save runs through the external program.
    f.findProgram = [](const char*, std::string& out) {
        return FindProgramOnPath("oggenc", &out);
    };
    f.pipeEncoder = CreatePipeEncoderSink;
    SetSaveWriterFactories(f);
    for (int channels : {3, 5, 6, 8}) {
        std::vector<float> tones(size_t(9600) * size_t(channels));
        for (size_t i = 0; i < 9600; ++i)
            for (int c = 0; c < channels; ++c)
                tones[i * size_t(channels) + size_t(c)] =
                    0.4f * float(std::sin(2 * M_PI * 250 * (c + 1) * double(i) / 48000));
        const std::string path = dir_.File("tones" + std::to_string(channels) + ".ogg");
        {
            LSoundSink sink;
            CreateSoundFileSink(&sink, path.c_str(), 48000, uint8_t(channels));
            ASSERT_FALSE(sink->HasFailed());
            WriteFramesInBlocks(sink, tones);
            // Finish is called explicitly so that an encoder failing at the end is noticed while
            // the sink can still be asked. Releasing it would give no result.
            sink->Finish();
            ASSERT_FALSE(sink->HasFailed());
        }
        // Vorbis orders channels differently from the interleaved input: three channels are stored
        // left, centre, right, but arrive as left, right, centre. Passed on without reordering,
        // they would decode as 1, 3, 2 instead of 1, 2, 3.
        std::vector<int> want;
        for (int c = 1; c <= channels; ++c)
            want.push_back(c);
        std::vector<int> got = StrongestTones(path, channels);
        // Vorbis codes the low-frequency channel (the fourth of 5.1 and 7.1)
        // band-limited: its 1 kHz tone cannot survive, so it is not compared.
        if (channels >= 6)
            got[3] = want[3] = 0;
        EXPECT_EQ(got, want) << channels << " channels";
    }
}

} // namespace
