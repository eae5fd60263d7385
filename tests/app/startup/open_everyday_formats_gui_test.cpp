// Everyday files through the real program as a new user opens them:
// `klangor IN -saveas OUT.wav -exit` under X with new settings, data and
// caches. The files are made here from one sox-made source by the Debian
// tools; what OUT must hold comes from ffmpeg's decode of IN. The cache
// folder is watched from outside while the program runs: a row whose ".aud"
// files pass 50 MB is killed, so a decode that runs away fails at once
// instead of filling the disk.

#include "tests/app/klangor_binary_helper.h"
#include "tests/app/media_tools_helper.h"
#include "tests/app/startup/save_format_table_helper.h"
#include "tests/audio/io/mp4/mp4_box_builder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr uint64_t kKillAtCacheBytes = 50ull << 20;
constexpr double kRowLimitSeconds = 30.0;
constexpr int64_t kBlockFrames = 8192;

// The bytes of all ".aud" files under folder (the program's cache).
uint64_t AudBytes(const std::string& folder)
{
    uint64_t total = 0;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return 0;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            total += AudBytes(path);
        else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".aud") == 0)
            total += uint64_t(st.st_size);
    }
    closedir(dir);
    return total;
}

struct RunResult
{
    int status = -1; // exit status; -1 stopped or killed
    double seconds = 0;          // wall clock, for the guard against a run that never ends
    double processorSeconds = 0; // the program's and its decoders': a busy machine leaves it as it is
    uint64_t largestAud = 0; // the most the cache held at once
    bool killedForCache = false;
    std::string errors; // what the program wrote to its standard error
};

// Starts the program with HOME and the XDG homes under root and watches
// root's data folder while it runs.
RunResult RunProgram(const std::string& root, std::vector<std::string> args)
{
    RunResult run;
    savetable::UseNewUserFolders(root);
    std::string binary = KlangorBinary();
    std::vector<char*> argv{binary.data()};
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string errorsPath = root + "/stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    struct rusage usage{};
    for (;;) {
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (done == pid) {
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            run.processorSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
            break;
        }
        run.largestAud = std::max(run.largestAud, AudBytes(root));
        if (run.largestAud > kKillAtCacheBytes || run.seconds > kRowLimitSeconds) {
            run.killedForCache = run.largestAud > kKillAtCacheBytes;
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10)); // fixed wait: poll step watching the exit and the cache
    }
    run.largestAud = std::max(run.largestAud, AudBytes(root));
    std::ifstream errors(errorsPath, std::ios::binary);
    run.errors.assign(std::istreambuf_iterator<char>(errors), std::istreambuf_iterator<char>());
    return run;
}

// The lines of text that hold what.
std::vector<std::string> LinesWith(const std::string& text, const std::string& what)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        if (line.find(what) != std::string::npos)
            lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// "m:ss.mmm" of a time in milliseconds.
std::string ClockText(int64_t ms)
{
    char text[32];
    snprintf(text, sizeof text, "%lld:%02lld.%03lld", (long long)(ms / 60000), (long long)(ms / 1000 % 60),
             (long long)(ms % 1000));
    return text;
}

struct Stream
{
    int rate = 0;
    int channels = 0;
};

Stream ProbeRateAndChannels(const std::string& path)
{
    Stream s;
    const std::string probe = ProbeAudioStream(path, "sample_rate,channels");
    sscanf(probe.c_str(), "%d,%d", &s.rate, &s.channels);
    return s;
}

// ffmpeg's decode of the file at its own rate and channels; padded, the
// sound placed on the file's time line from 0, as a late start leaves it.
std::vector<float> ReferenceDecode(const std::string& path, bool padded)
{
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:a:0"};
    if (padded)
        argv.insert(argv.end(), {"-af", "aresample=async=1:first_pts=0"});
    argv.insert(argv.end(), {"-f", "f32le", "-"});
    std::string raw;
    EXPECT_TRUE(RunMediaTool(argv, &raw)) << path;
    std::vector<float> v(raw.size() / 4);
    memcpy(v.data(), raw.data(), v.size() * 4);
    return v;
}

// sox's decode of the file as floats.
std::vector<float> SoxDecode(const std::string& path)
{
    std::string raw;
    EXPECT_TRUE(RunMediaTool({"sox", "-V1", path, "-t", "f32", "-"}, &raw)) << path;
    std::vector<float> v(raw.size() / 4);
    memcpy(v.data(), raw.data(), v.size() * 4);
    return v;
}

double Rms(const std::vector<float>& v, size_t from, size_t count)
{
    double sum = 0;
    for (size_t i = from; i < from + count && i < v.size(); i++)
        sum += double(v[i]) * v[i];
    return count ? std::sqrt(sum / double(count)) : 0.0;
}

double CorrelationAtLagZero(const std::vector<float>& a, const std::vector<float>& b)
{
    const size_t n = std::min(a.size(), b.size());
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; i++) {
        ab += double(a[i]) * b[i];
        aa += double(a[i]) * a[i];
        bb += double(b[i]) * b[i];
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

// A QuickTime movie of 16-bit stereo PCM in one chunk whose size table lists
// every sample: 16 MB.
bool WriteSizeTableMovie(const std::string& path, const std::vector<float>& source)
{
    using namespace mp4test;
    const uint32_t frames = 4000000;
    TrackSpec t;
    t.channels = 2;
    t.rate = 44100;
    t.timescale = 44100;
    t.samples = frames;
    std::string sizes;
    Be32(sizes, 0);
    Be32(sizes, frames);
    for (uint32_t i = 0; i < frames; i++)
        Be32(sizes, 4);
    t.sizeTable = FullBox("stsz", 0, sizes);
    std::string data;
    data.reserve(size_t(frames) * 4);
    const size_t n = source.size();
    for (size_t i = 0; i < size_t(frames) * 2; i++) {
        const int16_t v = int16_t(std::lround(std::clamp(source[i % n], -1.0f, 1.0f) * 32767.0f));
        data += char(uint16_t(v) & 0xFF);
        data += char(uint16_t(v) >> 8);
    }
    const std::string ftyp = Box("ftyp", std::string("qt  ") + std::string(4, '\0') + "qt  ");
    auto moov = [&](uint64_t at) {
        return Box("moov", MovieHeader(1000, uint32_t(uint64_t(frames) * 1000 / 44100)) + SoundTrack(t, at));
    };
    const uint64_t moovSize = moov(0).size();
    std::ofstream out(path, std::ios::binary);
    out << ftyp << moov(ftyp.size() + moovSize + 8) << Box("mdat", data);
    return bool(out);
}

struct Row
{
    const char* name;
    // The maker's arguments; "SRC" is the source WAV, "OUT" the file made.
    std::vector<std::string> make;
    int64_t frameSlack; // one codec frame; 0: PCM and FLAC, equal samples
    // Frames the sound starts late on the file's time line (0: at its start):
    // silence, and the rest against ffmpeg's padded decode.
    int64_t late;
    bool sweepOnly = false; // made from the sweep without the noise
    // The bytes of the file an earlier row made, under this row's name, which
    // then saves the samples that row saved; or cut to their first half
    // where cut says so.
    const char* copyOf = nullptr;
    bool cut = false;
    // sox's decode is what OUT must hold, not ffmpeg's (AMR-NB, whose
    // comfort-noise frames ffmpeg drops).
    bool soxDecode = false;
    // The same bytes open alike under every name: OUT's length is exactly
    // ffmpeg's decode, or (declared) ffprobe's duration of the track, the
    // edit list's end without the encoder's padding.
    bool exact = false;
    bool declared = false;
};

const std::vector<std::string> kPicture = {"-f", "lavfi", "-i", "testsrc=s=64x48:r=25:d=10"};

std::vector<std::string> Ffmpeg(std::vector<std::string> video, std::vector<std::string> beforeSound,
                                std::vector<std::string> codecs)
{
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
    argv.insert(argv.end(), video.begin(), video.end());
    argv.insert(argv.end(), beforeSound.begin(), beforeSound.end());
    argv.insert(argv.end(), {"-i", "SRC"});
    argv.insert(argv.end(), codecs.begin(), codecs.end());
    argv.push_back("OUT");
    return argv;
}

std::vector<Row> Rows()
{
    const std::vector<std::string> none;
    const std::vector<std::string> h264 = {"-c:v", "libx264"};
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    return {
        {"vorbis.ogg", {"oggenc", "-Q", "-o", "OUT", "SRC"}, 2048, 0},
        {"vorbis.oga", {"oggenc", "-Q", "-o", "OUT", "SRC"}, 2048, 0},
        {"opus.opus", {"opusenc", "--quiet", "SRC", "OUT"}, 960, 0},
        {"aac.mp4", Ffmpeg(none, none, {"-c:a", "aac"}), 1024, 0},
        {"aac-h264.mp4", Ffmpeg(kPicture, none, with(h264, {"-c:a", "aac"})), 1024, 0},
        {"aac.m4a", Ffmpeg(none, none, {"-c:a", "aac"}), 1024, 0},
        {"aac.m4b", Ffmpeg(none, none, {"-c:a", "aac", "-f", "ipod"}), 1024, 0},
        {"aac.mov", Ffmpeg(kPicture, none, with(h264, {"-c:a", "aac"})), 1024, 0},
        {"pcm.mov", Ffmpeg(kPicture, none, with(h264, {"-c:a", "pcm_s16le"})), 0, 0},
        {"alac.mov", Ffmpeg(kPicture, none, with(h264, {"-c:a", "alac"})), 4096, 0},
        {"pcm-late.mov", Ffmpeg(kPicture, {"-itsoffset", "0.5"}, with(h264, {"-c:a", "pcm_s16le"})), 0, 22050},
        // Vorbis 2 s after the picture's start, in Matroska named both ways.
        {"late.mkv", Ffmpeg(kPicture, {"-itsoffset", "2"}, with(h264, {"-c:a", "libvorbis"})), 2048, 88200},
        {"late.mka", Ffmpeg(kPicture, {"-itsoffset", "2"}, with(h264, {"-c:a", "libvorbis", "-f", "matroska"})),
         2048, 88200},
        {"vorbis.mkv", Ffmpeg(kPicture, none, with(h264, {"-c:a", "libvorbis"})), 2048, 0},
        {"opus.mkv", Ffmpeg(kPicture, none, with(h264, {"-c:a", "libopus"})), 960, 0},
        {"aac.mkv", Ffmpeg(kPicture, none, with(h264, {"-c:a", "aac"})), 1024, 0},
        {"flac.mkv", Ffmpeg(kPicture, none, with(h264, {"-c:a", "flac"})), 0, 0},
        {"pcm.mkv", Ffmpeg(kPicture, none, with(h264, {"-c:a", "pcm_s16le"})), 0, 0},
        {"vorbis.webm", Ffmpeg(kPicture, none, {"-c:v", "libvpx", "-c:a", "libvorbis"}), 2048, 0},
        {"opus.webm", Ffmpeg(kPicture, none, {"-c:v", "libvpx", "-c:a", "libopus"}), 960, 0},
        {"pcm.avi", Ffmpeg(kPicture, none, {"-c:v", "mpeg4", "-c:a", "pcm_s16le"}), 0, 0},
        // No LAME tag in AVI: the encoder's delay stays, where ffmpeg keeps it.
        {"mp3.avi", Ffmpeg(kPicture, none, {"-c:v", "mpeg4", "-c:a", "libmp3lame"}), 1152, 0},
        {"wmav2.wma", Ffmpeg(none, none, {"-c:a", "wmav2"}), 2048, 0, false, nullptr, false, false, true},
        {"ac3.ac3", Ffmpeg(none, none, {"-c:a", "ac3"}), 1536, 0},
        {"pcm.caf", Ffmpeg(none, none, {"-c:a", "pcm_s16be"}), 0, 0},
        {"pcm.aiff", {"sox", "-V1", "SRC", "OUT"}, 0, 0},
        {"pcm.au", {"sox", "-V1", "SRC", "OUT"}, 0, 0},
        {"sizes.mov", {}, 0, 0}, // written here: a size for every sample
        // WMA under its other names keeps its start as ffmpeg does: the
        // same bytes as .asf, and beside a picture as .wmv.
        {"wmav2.asf", {}, 2048, 0, false, "wmav2.wma", false, false, true},
        {"wmav2.wmv", {}, 2048, 0, false, "wmav2.wma", false, false, true},
        // One AAC file under the four names of MP4 and QuickTime.
        {"copy.m4a", Ffmpeg(none, none, {"-c:a", "aac"}), 1024, 0, false, nullptr, false, false, false, true},
        {"copy.mp4", {}, 1024, 0, false, "copy.m4a", false, false, false, true},
        {"copy.m4b", {}, 1024, 0, false, "copy.m4a", false, false, false, true},
        {"copy.mov", {}, 1024, 0, false, "copy.m4a", false, false, false, true},
        {"wmv2.wmv", Ffmpeg(kPicture, none, {"-c:v", "wmv2", "-c:a", "wmav2"}), 2048, 0},
        // Files with their index first, whole and cut at half: a cut file
        // opens at what it holds and says so.
        {"fast.m4a", Ffmpeg(none, none, {"-c:a", "aac", "-movflags", "+faststart"}), 1024, 0},
        {"fast-cut.m4a", {}, 1024, 0, false, "fast.m4a", true},
        {"fast.m4b", Ffmpeg(none, none, {"-c:a", "aac", "-movflags", "+faststart", "-f", "ipod"}), 1024, 0},
        {"fast-cut.m4b", {}, 1024, 0, false, "fast.m4b", true},
        {"fast.mp4", Ffmpeg(none, none, {"-c:a", "aac", "-movflags", "+faststart"}), 1024, 0},
        {"fast-cut.mp4", {}, 1024, 0, false, "fast.mp4", true},
        {"fast-pcm.mov", Ffmpeg(kPicture, none, with(h264, {"-c:a", "pcm_s16le", "-movflags", "+faststart"})),
         0, 0},
        {"fast-pcm-cut.mov", {}, 0, 0, false, "fast-pcm.mov", true},
        // Opus 1 s after the picture's start: Matroska names its pre-skip
        // as the track's codec delay, not on the packets. (WebM takes no
        // H.264: VP8 there.)
        {"opus-late.webm", Ffmpeg(kPicture, {"-itsoffset", "1"}, {"-c:v", "libvpx", "-c:a", "libopus"}), 960,
         44100},
        {"opus-late.mkv", Ffmpeg(kPicture, {"-itsoffset", "1"}, with(h264, {"-c:a", "libopus"})), 960, 44100},
        // AMR-NB as sox decodes it, the comfort-noise frames the encoder
        // makes of noise too (ffmpeg's decoder drops those).
        {"sweep.amr",
         {"sox", "-V1", "SRC", "-r", "8000", "-c", "1", "-t", "amr-nb", "OUT"},
         160,
         0,
         true,
         nullptr,
         false,
         true},
        {"noise.amr",
         {"sox", "-V1", "SRC", "-r", "8000", "-c", "1", "-t", "amr-nb", "OUT"},
         160,
         0,
         false,
         nullptr,
         false,
         true},
    };
}

class OpenEverydayFormatsGui : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
            GTEST_SKIP() << "no X display";
        ASSERT_EQ(access(KlangorBinary().c_str(), X_OK), 0) << KlangorBinary();
        source_ = files_.File("source.wav");
        sweep_ = files_.File("sweep.wav");
        // Within the band AMR-NB keeps: above it the encoder sends frames of
        // comfort noise, which ffmpeg does not decode.
        ASSERT_TRUE(RunMediaTool({"sox", "-V1", "-n", "-r", "44100", "-c", "2", "-b", "16", sweep_, "synth", "10",
                                  "sine", "50-3000", "vol", "0.4"}));
        // A sweep over pink noise, 44.1 kHz stereo, 16 bits.
        ASSERT_TRUE(RunMediaTool({"sox", "-V1", "-n", "-r", "44100", "-c", "2", "-b", "16", source_, "synth",
                                  "10", "pinknoise", "synth", "10", "sine", "mix", "50-8000", "vol", "0.4"}));
    }

    MediaTestFolder files_, users_, out_;
    std::string source_, sweep_;
};

} // namespace

TEST_F(OpenEverydayFormatsGui, EachFileOpensOnItsOwnTimeLineAndNoneFillsTheCache)
{
    const std::vector<float> sourceSamples = ReferenceDecode(source_, false);
    ASSERT_EQ(sourceSamples.size(), 441000u * 2);
    int n = 0;
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        const std::string in = files_.File(row.name);
        if (row.copyOf) {
            std::ifstream from(files_.File(row.copyOf), std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(from)), std::istreambuf_iterator<char>());
            ASSERT_GT(bytes.size(), 0u) << row.copyOf;
            if (row.cut)
                bytes.resize(bytes.size() / 2);
            std::ofstream(in, std::ios::binary) << bytes;
        } else if (row.make.empty()) {
            ASSERT_TRUE(WriteSizeTableMovie(in, sourceSamples));
        } else {
            std::vector<std::string> argv = row.make;
            for (std::string& a : argv)
                a = a == "SRC" ? (row.sweepOnly ? sweep_ : source_) : a == "OUT" ? in : a;
            ASSERT_TRUE(RunMediaTool(argv)) << argv[0];
        }
        const Stream file = ProbeRateAndChannels(in);
        ASSERT_GT(file.rate, 0);
        const std::vector<float> want = row.soxDecode ? SoxDecode(in) : ReferenceDecode(in, row.late > 0);
        ASSERT_GT(want.size(), 0u);
        const int64_t wantFrames = int64_t(want.size()) / file.channels;

        const std::string root = users_.File("user" + std::to_string(n++));
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        const std::string outPath = out_.File(std::string(row.name) + ".wav");
        const RunResult run = RunProgram(root, {in, "-saveas", outPath, "-exit"});
        EXPECT_FALSE(run.killedForCache) << "the cache passed 50 MB";
        ASSERT_EQ(run.status, 0) << "after " << run.seconds << " s";
        EXPECT_LT(run.processorSeconds, SaveRunProcessorBudget()) << run.seconds << " s on the clock";
        const uint64_t audioBytes = uint64_t(wantFrames + kBlockFrames) * uint64_t(file.channels) * 4;
        EXPECT_LE(run.largestAud, audioBytes) << "the cache outgrew the file's audio";

        const Stream saved = ProbeRateAndChannels(outPath);
        EXPECT_EQ(saved.rate, file.rate);
        ASSERT_EQ(saved.channels, file.channels);
        const std::vector<float> got = ReferenceDecode(outPath, false);
        const int64_t gotFrames = int64_t(got.size()) / file.channels;
        if (row.frameSlack == 0) {
            ASSERT_EQ(gotFrames, wantFrames);
            // The saved 16 bits are the file's own: a decoder's integers read
            // as the program's writers scale them back.
            size_t bad = 0;
            for (size_t i = 0; i < got.size() && bad < 5; i++)
                if (got[i] != want[i]) {
                    ADD_FAILURE() << "sample " << i << ": " << got[i] << " against " << want[i];
                    bad++;
                }
        } else if (std::string(row.name) == "noise.amr") {
            // Comfort noise is noise: each 20 ms at sox's level, none silent.
            ASSERT_EQ(gotFrames, wantFrames);
            int off = 0;
            for (size_t at = 0; at + 160 <= want.size() && off < 5; at += 160) {
                const double ours = Rms(got, at, 160), theirs = Rms(want, at, 160);
                if (!(ours > 1e-5 && std::fabs(20 * std::log10(ours / theirs)) <= 1.0)) {
                    ADD_FAILURE() << "20 ms at frame " << at << ": rms " << ours << " against sox's "
                                  << theirs;
                    off++;
                }
            }
        } else {
            if (row.soxDecode || row.cut || row.exact)
                EXPECT_EQ(gotFrames, wantFrames);
            if (row.declared) {
                int64_t ticks = 0, num = 0, den = 0;
                sscanf(ProbeAudioStream(in, "duration_ts").c_str(), "%lld", (long long*)&ticks);
                sscanf(ProbeAudioStream(in, "time_base").c_str(), "%lld/%lld", (long long*)&num, (long long*)&den);
                ASSERT_GT(den, 0);
                EXPECT_EQ(gotFrames, ticks * num * file.rate / den) << "the track's declared length";
            }
            EXPECT_NEAR(double(gotFrames), double(wantFrames), double(row.frameSlack));
            EXPECT_GE(CorrelationAtLagZero(got, want), 0.999);
        }
        // The same bytes under another name open alike, sample for sample:
        // one road, whatever the name.
        if (row.copyOf && !row.cut) {
            const std::vector<float> first =
                ReferenceDecode(out_.File(std::string(row.copyOf) + ".wav"), false);
            EXPECT_TRUE(got == first) << "saved otherwise than as " << row.copyOf;
        }
        // A cut file says so in one line naming it; a whole one says nothing of it.
        const std::vector<std::string> cutLines = LinesWith(run.errors, "The file ends early");
        if (row.cut) {
            double declared = 0;
            sscanf(ProbeAudioStream(in, "duration").c_str(), "%lf", &declared);
            const std::string line = "klangor: " + in + ": The file ends early: only " +
                                     ClockText(wantFrames * 1000 / file.rate) + " of its " +
                                     ClockText(std::llround(declared * 1000)) + " could be read.";
            EXPECT_EQ(cutLines, std::vector<std::string>{line}) << run.errors;
        } else {
            EXPECT_TRUE(cutLines.empty()) << run.errors;
        }
        if (row.late > 0) {
            // The late start is silence, not sound moved forward.
            float peak = 0;
            for (size_t i = 0; i < size_t(row.late) * size_t(file.channels) && i < got.size(); i++)
                peak = std::max(peak, std::fabs(got[i]));
            EXPECT_LT(peak, 3.2e-5f); // -90 dBFS
        }
    }
}

// The ".amr" stage's decoder program on its own: AMR-NB without FFmpeg,
// sample for sample as sox decodes it (the same Debian decoder), comfort
// noise included; nothing of libavcodec linked, imported or loaded.
TEST_F(OpenEverydayFormatsGui, TheAmrStageDecodesAsSoxWithoutFfmpeg)
{
    const std::string program = KlangorBinary() + "-audiodec";
    ASSERT_EQ(access(program.c_str(), X_OK), 0) << program;
    std::string linked, imported;
    ASSERT_TRUE(RunMediaTool({"ldd", program}, &linked));
    EXPECT_EQ(linked.find("libavcodec"), std::string::npos) << linked;
    ASSERT_TRUE(RunMediaTool({"nm", "-D", "--undefined-only", program}, &imported));
    for (const std::string& line : LinesWith(imported, " av"))
        ADD_FAILURE() << "imports " << line;
    for (const std::string& from : {sweep_, source_}) {
        SCOPED_TRACE(from);
        const std::string amr = files_.File(from == sweep_ ? "alone-sweep.amr" : "alone-noise.amr");
        ASSERT_TRUE(RunMediaTool({"sox", "-V1", from, "-r", "8000", "-c", "1", "-t", "amr-nb", amr}));
        const std::string pcm = amr + ".raw";
        std::string loaded;
        ASSERT_TRUE(RunMediaTool({"sh", "-c", "LD_DEBUG=libs \"$0\" \"$1\" \"$2\" 2>&1", program, amr, pcm},
                                 &loaded));
        EXPECT_TRUE(LinesWith(loaded, "libavcodec").empty()) << "the decode loaded FFmpeg";
        std::string ours, theirs;
        std::ifstream in(pcm, std::ios::binary);
        ours.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_TRUE(RunMediaTool({"sox", "-V1", amr, "-t", "s16", "-L", "-"}, &theirs));
        ASSERT_EQ(ours.size(), theirs.size());
        EXPECT_TRUE(ours == theirs) << "the samples differ from sox's";
    }
}

TEST_F(OpenEverydayFormatsGui, ACacheFileTheProgramWroteOpensAgainAsItsSource)
{
    // The program decodes a sox-made file into its cache; the pair it wrote,
    // copied elsewhere, opens and saves as the source's own frames.
    const std::string wav = files_.File("clip.wav");
    ASSERT_TRUE(RunMediaTool({"sox", "-V1", "-n", "-r", "32000", "-c", "2", "-b", "16", wav, "synth", "3",
                              "pinknoise", "vol", "0.3"}));
    // An interactive run keeps its caches in the working folder: the file
    // opened, the set it wrote (sound, side file, waveform) is copied once it
    // holds still, while the program runs. (On the way out the program may
    // drop the set: it writes the tempo it found into the source's tags, so
    // the source no longer matches the set's record.)
    const std::string first = users_.File("first");
    ASSERT_EQ(mkdir(first.c_str(), 0700), 0);
    savetable::UseNewUserFolders(first);
    std::string binary = KlangorBinary(), file = wav;
    char* argv[] = {binary.data(), file.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, binary.c_str(), nullptr, nullptr, argv, environ), 0);
    std::string last;
    bool written = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!written && std::chrono::steady_clock::now() < end) {
        std::string found;
        RunMediaTool({"find", first, "(", "-name", "*.aud*", "-o", "-name", "*.grf", ")", "-printf", "%p %s\n"},
                     &found);
        written = found.find(".aud ") != std::string::npos && found.find(".audinfo ") != std::string::npos &&
                  found.find(".grf ") != std::string::npos && found == last;
        last = found;
        if (!written)
            std::this_thread::sleep_for(std::chrono::milliseconds(500)); // fixed wait: two looks apart
    }
    std::string aud;
    const std::string copy = files_.File("copied.aud");
    if (written && RunMediaTool({"find", first, "-name", "*.aud"}, &aud)) {
        aud = aud.substr(0, aud.find('\n'));
        // The side file is appended under a lock; a copy holds what it committed.
        written = !aud.empty() && RunMediaTool({"cp", aud, copy}) && RunMediaTool({"cp", aud + "info", copy + "info"});
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(written) << "the program wrote no cache set: " << last;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    const std::string second = users_.File("second");
    ASSERT_EQ(mkdir(second.c_str(), 0700), 0);
    const std::string saved = out_.File("copied.wav");
    const RunResult run = RunProgram(second, {copy, "-saveas", saved, "-exit"});
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(ProbeRateAndChannels(saved).rate, 32000);
    const std::vector<float> want = ReferenceDecode(wav, false), got = ReferenceDecode(saved, false);
    ASSERT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want) << "the copied cache gives the source's frames";
}

namespace {

// A Standard MIDI File written byte by byte: the header, then each track's
// events, every event's delta time as a variable-length number.
struct MidiEvent
{
    uint32_t delta;
    std::string bytes;
};

std::string VariableLength(uint32_t n)
{
    std::string out(1, char(n & 0x7F));
    while (n >>= 7)
        out.insert(out.begin(), char((n & 0x7F) | 0x80));
    return out;
}

std::string Be(uint32_t v, int bytes)
{
    std::string out;
    for (int i = bytes - 1; i >= 0; --i)
        out += char((v >> (8 * i)) & 0xFF);
    return out;
}

std::string Tempo(uint32_t microsecondsPerBeat)
{
    return std::string("\xFF\x51\x03", 3) + Be(microsecondsPerBeat, 3);
}

std::string MidiFile(uint16_t format, uint16_t ticksPerBeat, const std::vector<std::vector<MidiEvent>>& tracks)
{
    std::string file = "MThd" + Be(6, 4) + Be(format, 2) + Be(uint32_t(tracks.size()), 2) + Be(ticksPerBeat, 2);
    for (const std::vector<MidiEvent>& track : tracks) {
        std::string body;
        for (const MidiEvent& e : track)
            body += VariableLength(e.delta) + e.bytes;
        body += VariableLength(0) + std::string("\xFF\x2F\x00", 3);
        file += "MTrk" + Be(uint32_t(body.size()), 4) + body;
    }
    return file;
}

std::string Bytes(std::initializer_list<int> b)
{
    std::string out;
    for (int v : b)
        out += char(v);
    return out;
}

} // namespace

// A MIDI file made here opens through the program's own stages as a new user
// would: rendered by the synthesizer to the song's end plus one second of
// release, with sound where the notes are. The length comes from the file's
// ticks and tempo map, worked out here; sox reads the saved file.
TEST_F(OpenEverydayFormatsGui, AMidiFileOpensAsItsSongRenderedToItsEndAndARelease)
{
    struct Song
    {
        const char* name;
        std::string bytes;
        double endSeconds; // the last event, by the file's own tempo map
        double noteFrom, noteTo; // a stretch where a note sounds
    };
    const Song songs[] = {
        // No tempo: 120 beats a minute. A4 for two beats of 480 ticks.
        {"plain.mid",
         MidiFile(0, 480, {{{0, Bytes({0xC0, 0})}, {0, Bytes({0x90, 69, 100})}, {960, Bytes({0x80, 69, 0})}}}),
         1.0, 0.1, 0.9},
        // Two tracks: 60 beats a minute, then 240 after one beat of 96 ticks;
        // the note (running status, off by velocity 0) lasts one beat at 60
        // and four at 240: 1 s + 1 s, then half a beat of rest (0.125 s).
        {"tempo.midi",
         MidiFile(1, 96,
                  {{{0, Tempo(1000000)}, {96, Tempo(250000)}},
                   {{0, Bytes({0xC0, 24})},
                    {0, Bytes({0x90, 57, 110})},
                    {480, Bytes({57, 0})},
                    {48, Bytes({0xB0, 7, 100})}}}),
         2.125, 0.2, 1.8},
    };
    int n = 0;
    for (const Song& song : songs) {
        SCOPED_TRACE(song.name);
        const std::string in = files_.File(song.name);
        std::ofstream(in, std::ios::binary) << song.bytes;
        const std::string root = users_.File("midi" + std::to_string(n++));
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        const std::string outPath = out_.File(std::string(song.name) + ".wav");
        const RunResult run = RunProgram(root, {in, "-saveas", outPath, "-exit"});
        ASSERT_EQ(run.status, 0) << "after " << run.seconds << " s";

        std::string frames, rate;
        ASSERT_TRUE(RunMediaTool({"soxi", "-s", outPath}, &frames));
        ASSERT_TRUE(RunMediaTool({"soxi", "-r", outPath}, &rate));
        EXPECT_EQ(atoi(rate.c_str()), 44100);
        const double wantFrames = std::round(song.endSeconds * 44100) + 44100;
        EXPECT_NEAR(atof(frames.c_str()), wantFrames, 2.0) << "the song's end and one second";

        // Sound while the note is held: its RMS well above 16 bits' silence
        // (-60 dBFS; the synthesizer's piano at this velocity is near -45).
        std::string stat;
        ASSERT_TRUE(RunMediaTool({"sh", "-c",
                                  "sox '" + outPath + "' -n trim " + std::to_string(song.noteFrom) + " =" +
                                      std::to_string(song.noteTo) + " stat 2>&1"},
                                 &stat));
        const size_t at = stat.find("RMS     amplitude:");
        ASSERT_NE(at, std::string::npos) << stat;
        EXPECT_GT(atof(stat.c_str() + at + 18), 0.001) << stat;
    }
}
