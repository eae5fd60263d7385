// The bytes an open leaves in the cache: sources made by sox (and flac) are
// opened through the loader, and the ".aud" and ".grf" files are compared
// byte for byte with what sox's own float conversion of the source gives
// and with peak records built from those floats by the peak file's rule. An
// MP3 (lame) is held to mpg123's decode by the full-accuracy rule, and its
// ".grf" to the records of the samples its ".aud" holds.

#include "audio/io/mp3/mp3_file_source.h"
#include "audio/io/mp3/mp3_layer3_decoder.h"
#include "audio/io/open/open_sound_file.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cut_list.h"
#include "audio/storage/storage_fixture.h"
#include "core/threads/task_context.h"
#include "editor/files/file_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

bool RunShell(const std::string& command)
{
    return system((command + " 2>/dev/null").c_str()) == 0;
}

// The raw 32-bit floats a decoder's command writes to its standard output.
std::vector<float> FloatsFromCommand(const std::string& command)
{
    std::vector<float> out;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return out;
    float buffer[4096];
    for (size_t n; (n = fread(buffer, sizeof(float), 4096, pipe)) > 0;)
        out.insert(out.end(), buffer, buffer + n);
    pclose(pipe);
    return out;
}

// sox's decode of the file as raw 32-bit floats (code over 2^(bits-1)).
std::vector<float> SoxFloats(const std::string& path)
{
    return FloatsFromCommand("sox '" + path + "' -t f32 -e floating-point -");
}

// The cache's scale, from sox's: an integer code over its largest positive
// value, the division rounded once to float.
float CacheValue(float sox, int bits)
{
    const double code = double(sox) * std::ldexp(1.0, bits - 1);
    if (bits == 8)
        return float(code) / 127.0f;
    if (bits == 16)
        return float(code) / 32767.0f;
    return float(code * 256.0) / 2147483647.0f; // 24 bits sit at the top of 32
}

// The ".grf" level code: scale 4134.916 truncated, 65535 above 15.848932
// (and for NaN), and at least 1 for any level that is not 0.
uint16_t LevelCode(float level)
{
    if (level == 0.0f)
        return 0;
    if (!(level <= 15.848932f))
        return 65535;
    const double scaled = double(level) * double(4134.916f);
    const uint16_t code = uint16_t(uint32_t(scaled < 0 ? 0 : scaled) & 0xFFFF);
    return code == 0 ? 1 : code;
}

// Per 256 frames (the last block may be short) and per channel: the largest
// sample and the magnitude of the smallest, both starting from 0, as two
// little-endian u16 codes.
std::vector<uint8_t> PeakRecords(const std::vector<float>& samples, int channels)
{
    std::vector<uint8_t> out;
    const size_t frames = samples.size() / size_t(channels);
    for (size_t start = 0; start < frames; start += 256) {
        const size_t end = std::min(frames, start + 256);
        for (int c = 0; c < channels; ++c) {
            float hi = 0.0f, lo = 0.0f;
            for (size_t f = start; f < end; ++f) {
                const float v = samples[f * size_t(channels) + size_t(c)];
                if (v > hi)
                    hi = v;
                if (v < lo)
                    lo = v;
            }
            const uint16_t pos = LevelCode(hi), neg = LevelCode(-lo);
            const uint8_t record[4] = {uint8_t(pos), uint8_t(pos >> 8), uint8_t(neg), uint8_t(neg >> 8)};
            out.insert(out.end(), record, record + 4);
        }
    }
    return out;
}

// mpg123's float decode of an MP3 (gapless, as the LAME tag asks).
std::vector<float> Mpg123Floats(const std::string& path)
{
    return FloatsFromCommand("mpg123 -q -e f32 -s '" + path + "'");
}

std::vector<float> FloatsOf(const std::vector<uint8_t>& bytes)
{
    std::vector<float> out(bytes.size() / sizeof(float));
    memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
    return out;
}

// The first byte where two files' bytes part, or the shorter length.
size_t FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return i;
}

// The cache files of any id in folder.
std::vector<std::string> CacheFilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            for (const char* ext : {".aud", ".grf", ".audinfo"})
                if (name.size() > strlen(ext) &&
                    name.compare(name.size() - strlen(ext), std::string::npos, ext) == 0)
                    names.push_back(name);
        }
        closedir(d);
    }
    return names;
}

// Cancels once the render has reported a third of its progress.
class CancelPartWay : public LNullTaskContext
{
public:
    bool IsCancelled() override { return reached_; }
    void SetProgress(double fraction) override { reached_ = reached_ || fraction >= 0.3; }

private:
    bool reached_ = false;
};

class OpenIntoCacheBytes : public StorageFixture
{
};

TEST_F(OpenIntoCacheBytes, CacheAndPeakFilesAreSoxsFloatsAndTheirPeakRecords)
{
    enum Coding
    {
        kWave,
        kFlac,
        kMp3,
    };
    struct Case
    {
        const char* name;
        int bits;
        int channels;
        Coding coding;
        const char* seconds;
        size_t frames;
    } cases[] = {
        {"stereo16.wav", 16, 2, kWave, "3.1", 137151},
        {"mono24.wav", 24, 1, kWave, "3.1", 137151},
        {"three8.wav", 8, 3, kWave, "3.1", 137151},
        {"stereo16.flac", 16, 2, kFlac, "3.1", 137151},
        // Several of the writer thread's pieces, the last one short.
        {"long16.wav", 16, 2, kWave, "20", 882441},
        // Our decoder as the program opens MP3s, over several pieces.
        {"long16.mp3", 16, 2, kMp3, "20", 882441},
    };
    const LOpenStages stagesBefore = GetOpenStages();
    LOpenStages stages = stagesBefore;
    stages.mp3 = OpenMP3File;
    SetOpenStages(stages);
    SetMpegFrameDecoderFactory(MakeMpegLayer3Decoder);
    struct Restore
    {
        const LOpenStages& stages;
        ~Restore()
        {
            SetMpegFrameDecoderFactory(nullptr);
            SetOpenStages(stages);
        }
    } restore{stagesBefore};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Silence first (a record of zeros), then a tone over noise rising
        // from nothing to past full scale, so the records take every level
        // and the last ones are clipped both ways; the length is a whole
        // number neither of peak blocks nor of render blocks.
        const std::string wave = root_ + "/" + c.name + ".src.wav";
        const std::string synth = c.channels == 1   ? "sine 440"
                                  : c.channels == 2 ? "sine 440 whitenoise"
                                                    : "sine 440 whitenoise square 97";
        ASSERT_TRUE(
            RunShell("sox -n -r 44100 -c " + std::to_string(c.channels) + " -b " + std::to_string(c.bits) +
                     (c.bits == 8 ? " -e unsigned-integer" : " -e signed-integer") + " '" + wave +
                     "' synth " + c.seconds + " " + synth + " fade t " + c.seconds + " vol 1.6 pad 0.01 0"));
        std::string source = wave;
        if (c.coding == kFlac) {
            source = root_ + "/" + c.name;
            ASSERT_TRUE(RunShell("flac -5 -s -f -o '" + source + "' '" + wave + "'"));
        } else if (c.coding == kMp3) {
            source = root_ + "/" + c.name;
            ASSERT_TRUE(RunShell("lame --quiet -V2 '" + wave + "' '" + source + "'"));
        }
        const std::vector<float> reference = c.coding == kMp3 ? Mpg123Floats(source) : SoxFloats(source);
        const size_t frames = reference.size() / size_t(c.channels);
        ASSERT_EQ(frames, c.frames);

        std::vector<float> expected(reference.size());
        for (size_t i = 0; i < reference.size(); ++i)
            expected[i] = c.coding == kMp3 ? reference[i] : CacheValue(reference[i], c.bits);
        std::vector<uint8_t> floatBytes(expected.size() * sizeof(float));
        memcpy(floatBytes.data(), expected.data(), floatBytes.size());

        LCutListAudio sound;
        FileLoadRequest request;
        request.path = source;
        request.sound = &sound;
        LNullTaskContext task;
        ASSERT_EQ(LoadAudioFileIntoCutList(&task, &request), kLoadDone);
        ASSERT_EQ(sound.SegmentCount(), 1u);
        const uint16_t id = sound.GetSegments().front().id;
        EXPECT_EQ(sound.GetLength(), LSoundTime(frames));
        EXPECT_EQ(sound.GetChannels(), c.channels);

        const std::vector<uint8_t> aud = ReadBytes(PathOf(id, ".aud"));
        EXPECT_EQ(aud.size(), floatBytes.size());
        if (c.coding == kMp3) {
            // Two decoders agree to the rule, not to the bit; the peak
            // records are then those of the samples the cache holds.
            const std::vector<float> held = FloatsOf(aud);
            double sum = 0, worst = 0;
            for (size_t i = 0; i < std::min(held.size(), expected.size()); ++i) {
                const double d = double(held[i]) - double(expected[i]);
                sum += d * d;
                worst = std::max(worst, std::fabs(d));
            }
            EXPECT_LT(std::sqrt(sum / double(std::max<size_t>(1, held.size()))), 8.8099910e-6); // 2^-15 / sqrt(12)
            EXPECT_LE(worst, 6.1035156e-5);                                                       // 2^-14
            expected = held;
        } else {
            EXPECT_EQ(FirstDifference(aud, floatBytes), floatBytes.size()) << "as a sample index, / 4";
        }

        const std::vector<uint8_t> peaks = PeakRecords(expected, c.channels);
        const std::vector<uint8_t> grf = ReadBytes(PathOf(id, ".grf"));
        EXPECT_EQ(grf.size(), peaks.size());
        EXPECT_EQ(FirstDifference(grf, peaks), peaks.size()) << "as a record index, / " << 4 * c.channels;
        // Full scale was reached (the clipped noise), so the top codes were met.
        uint16_t loudest = 0;
        for (size_t i = 0; i + 1 < peaks.size(); i += 2)
            loudest = std::max<uint16_t>(loudest, uint16_t(peaks[i] | peaks[i + 1] << 8));
        EXPECT_GE(loudest, LevelCode(1.0f));
        EXPECT_TRUE(Exists(PathOf(id, ".audinfo")));
    }
}

// An open whose cache cannot be written (a file-size limit stands for a full
// disk) fails, one cancelled part way ends cancelled; neither leaves a file of
// its cache, and the next open of the same file, with room again, decodes it
// whole instead of taking what the first one left. The first open runs in a
// child, where the limit and the cancel stay.
TEST_F(OpenIntoCacheBytes, AFailedOrCancelledOpenLeavesNothingTheNextOpenTakes)
{
    const std::string source = root_ + "/thirty.wav";
    ASSERT_TRUE(RunShell("sox -n -r 44100 -c 2 -b 16 -e signed-integer '" + source +
                         "' synth 30 sine 440 whitenoise vol 0.5"));
    const std::vector<float> sox = SoxFloats(source);
    ASSERT_EQ(sox.size(), size_t(30 * 44100 * 2));
    std::vector<float> expected(sox.size());
    for (size_t i = 0; i < sox.size(); ++i)
        expected[i] = CacheValue(sox[i], 16);
    std::vector<uint8_t> floatBytes(expected.size() * sizeof(float));
    memcpy(floatBytes.data(), expected.data(), floatBytes.size());
    const std::vector<uint8_t> peaks = PeakRecords(expected, 2);

    struct Case
    {
        const char* name;
        rlim_t sizeLimit; // 0: none
        bool cancel;
        int status;
    } cases[] = {
        {"cache write fails in the third piece", 5000000, false, kLoadFailed},
        {"cache write fails at the first byte", 1, false, kLoadFailed},
        {"cancelled part way", 0, true, kLoadCancelled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int status = -1;
            {
                if (c.sizeLimit) {
                    signal(SIGXFSZ, SIG_IGN);
                    rlimit limit{c.sizeLimit, c.sizeLimit};
                    setrlimit(RLIMIT_FSIZE, &limit);
                }
                LCutListAudio sound;
                FileLoadRequest request;
                request.path = source;
                request.sound = &sound;
                LNullTaskContext plain;
                CancelPartWay cancel;
                status = LoadAudioFileIntoCutList(c.cancel ? static_cast<LTaskContext*>(&cancel) : &plain,
                                                  &request);
            } // the document's hold on its cache goes with it
            _exit(status);
        }
        int wstatus = 0;
        pid_t done = 0;
        for (int waited = 0; waited < 600 && (done = waitpid(child, &wstatus, WNOHANG)) == 0; ++waited)
            usleep(100000);
        if (done == 0) {
            kill(child, SIGKILL);
            waitpid(child, &wstatus, 0);
        }
        ASSERT_NE(done, 0) << "the open did not end";
        ASSERT_TRUE(WIFEXITED(wstatus));
        EXPECT_EQ(WEXITSTATUS(wstatus), c.status);
        EXPECT_EQ(CacheFilesIn(folder_), std::vector<std::string>());

        LCutListAudio sound;
        FileLoadRequest request;
        request.path = source;
        request.sound = &sound;
        LNullTaskContext task;
        ASSERT_EQ(LoadAudioFileIntoCutList(&task, &request), kLoadDone);
        ASSERT_EQ(sound.SegmentCount(), 1u);
        const uint16_t id = sound.GetSegments().front().id;
        EXPECT_EQ(sound.GetLength(), LSoundTime(sox.size() / 2));
        const std::vector<uint8_t> aud = ReadBytes(PathOf(id, ".aud"));
        EXPECT_EQ(aud.size(), floatBytes.size());
        EXPECT_EQ(FirstDifference(aud, floatBytes), floatBytes.size());
        const std::vector<uint8_t> grf = ReadBytes(PathOf(id, ".grf"));
        EXPECT_EQ(grf.size(), peaks.size());
        EXPECT_EQ(FirstDifference(grf, peaks), peaks.size());
        // The good cache goes before the next case, as a closed document's would.
        sound = LCutListAudio();
        DeleteCacheFiles(id);
    }
}

} // namespace
