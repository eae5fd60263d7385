/*
 * Saves generated sounds through the MP3, Ogg, Musepack, Speex and podcast writers and judges the
 * results with independent tools. The fixture empties the encoder settings and installs the writer
 * factories, which SaveSourceToFile then uses to build a sink for the path. Other tests build a
 * sink directly to feed it exact samples or a chosen program or library. Failure cases look at
 * what remains in the folder: old files must be unchanged and no temporary may be left.
 */
#include "audio/io/save/lame_library.h"
#include "audio/io/save/mp3_file_sink.h"
#include "audio/io/save/pipe_encoder_sink.h"
#include "audio/io/save/rss_podcast_sink.h"
#include "audio/io/save/save_registry.h"
#include "audio/io/save/save_to_file.h"
#include "audio/io/save/speex_file_sink.h"
#include "core/files/app_folders.h"

#include "audio/io/reference_tools_helper.h"
#include "audio/io/sink_test_helper.h"
#include "audio/io/wave_test_helper.h"
#include "audio/stream/test_sources.h"
#include "core/settings/settings_sections.h"
#include "core/settings/settings_store.h"
#include "core/settings/unattended_run.h"
#include "file_mode_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sorting is needed because readdir promises no order, and the callers compare whole lists. Only
// the two dot entries are skipped, so a hidden temporary file would show up too.
std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* d = opendir(folder.c_str());
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..")
            names.push_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

LSoundSource Signal(int64_t frames, int32_t rate = 44100, int channels = 2)
{
    return LSoundSource(new TestBufferSource(rate, uint8_t(channels), TestSignal(frames, channels, rate, 0.5f)));
}

// ffprobe's answer for the first audio stream's field.
std::string Probe(const std::string& path, const char* field)
{
    std::string out;
    // The output options strip the section wrapper and the key, leaving the bare value. The result
    // of the run is not checked: a failed probe normally prints nothing, and the caller's
    // comparison then fails on the empty text.
    RunReferenceTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                      std::string("stream=") + field, "-of", "default=nw=1:nk=1", path},
                     &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

class EncoderWriters : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* s : {"MP3Encoder", "OggEncoder", "MPCEncoder", "RSSEncode"})
            DeleteSettingsSection(kSettingsCurrentUser, s);
        LSaveWriterFactories f;
        // Programs are looked up in /usr/bin only, whatever PATH says. The path is filled in even
        // when the answer is false.
        f.findProgram = [](const char* component, std::string& out) {
            out = std::string("/usr/bin/") + component;
            return access(out.c_str(), X_OK) == 0;
        };
        f.pipeEncoder = CreatePipeEncoderSink;
        f.mp3 = CreateMP3FileSinkFromSettings;
        f.rss = CreateRssPodcastSink;
        SetSaveWriterFactories(f);
    }
    void TearDown() override
    {
        // The factories are shared by the whole process, so an empty set is put back after each
        // test.
        SetSaveWriterFactories(LSaveWriterFactories());
        for (const char* s : {"MP3Encoder", "OggEncoder", "MPCEncoder", "RSSEncode"})
            DeleteSettingsSection(kSettingsCurrentUser, s);
    }

    IoTestFolder dir_;
    LNullTaskContext task_;
};

// The program gets the name as one argument: quotes and "$(...)" stay text.
TEST_F(EncoderWriters, EncoderProgramsWriteFilesWhateverTheirName)
{
    struct Case
    {
        const char* extension;
        const char* codec;
    };
    // The extension alone selects the encoder, and the codec that ffprobe finds shows which one
    // ran.
    const Case cases[] = {{".ogg", "vorbis"}, {".mpc", "musepack8"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        IoTestFolder folder;
        std::string path = folder.File(std::string("a \"b\" $(touch x)") + c.extension);
        LSoundSource source = Signal(44100);
        ASSERT_EQ(SaveSourceToFile(&task_, source.Get(), path.c_str()), kSaveDone);
        EXPECT_EQ(Probe(path, "codec_name"), c.codec);
        EXPECT_EQ(Probe(path, "channels"), "2");
        // The path is cut down to its file name, folder and slash removed. A single entry means
        // that no temporary was left beside the saved file.
        EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{path.substr(folder.Path().size() + 1)});
    }
}

TEST_F(EncoderWriters, AFailingProgramFailsTheSaveAndKeepsTheOldFile)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> argv;
    };
    // The failures come at different moments: before any input is read, only in the exit status
    // after all input was taken, by a signal in the middle of the stream, and when the program is
    // started.
    const Case cases[] = {
        {"exits 1 at once", {"/bin/false"}},
        {"exits 3 after reading", {"/bin/sh", "-c", "cat >/dev/null; exit 3"}},
        {"killed", {"/bin/sh", "-c", "head -c 1000 >/dev/null; kill -9 $$"}},
        {"cannot start", {"/no/such/encoder"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir_.Write("old.ogg", "old contents\n");
        LSaveOptions options;
        // The program is given the temporary name and not the final path, which is why the old
        // file can survive a failure.
        options.makeSink = [&](LSoundSink* out, const char* temp) {
            CreatePipeEncoderSink(out, c.argv, temp, false, 44100, 2, "");
        };
        // 100000 stereo frames of 16 bits are 400000 bytes, far more than a pipe normally buffers.
        // The sink is therefore still writing when a program quits early.
        LSoundSource source = Signal(100000);
        EXPECT_NE(SaveSourceToFile(&task_, source.Get(), path.c_str(), options), kSaveDone);
        EXPECT_EQ(ReadFileBytes(path), "old contents\n");
        EXPECT_EQ(FolderEntries(dir_.Path()), std::vector<std::string>{"old.ogg"});
    }
}

// In a child process marked unattended: a save of 40,000 frames through the
// script; the status says whether the sink failed.
[[noreturn]] void EncodeUnattended(const char* script)
{
    MarkUnattendedRun(true);
    // This name is the one that appears in the expected failure line.
    LUnattendedSubject subject("/out/x.mpc");
    LPipeEncoderSink sink({"/bin/sh", "-c", script}, "/dev/null", false, 8000, 1);
    std::vector<float> frames(40000, 0.25f);
    sink.Write(frames.data(), LSoundTime(frames.size()));
    // The scripts read until their input ends, so they reach their exit only after Finish has
    // closed the pipe. HasFailed is asked after that for the same reason.
    sink.Finish();
    // Leaving with _exit skips destructors and exit handlers, so nothing more is written to the
    // standard error being judged.
    _exit(sink.HasFailed() ? 1 : 0);
}

// What the program writes on its standard error is not ours: dropped when it
// succeeds; when it fails, an unattended run's one failure line carries its
// last line without the terminal's escapes. Each case runs in a child
// process, which marks itself unattended; its standard error is what is judged.
TEST(PipeEncoderErrors, TheProgramsStandardErrorStaysOffOursButForItsLastLineOnFailure)
{
    // In this style the test program is started afresh for each child, and the child doesn't
    // inherit a copy of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct
    {
        const char* what;
        const char* script;
        const char* stderrPattern; // whole standard error of the run
    } cases[] = {
        {"a banner, then success",
         "printf '\\r\\033[1m\\rEncoder 1.0 (C) them\\n\\033[0m\\r     \\r' >&2; cat >/dev/null", "^$"},
        {"a complaint, then failure",
         "cat >/dev/null; printf 'reading\\n\\033[31mdisk full\\033[0m\\r\\n' >&2; exit 2",
         "^klangor: /out/x\\.mpc: not written: the encoder \"/bin/sh\" failed: disk full\n$"},
        {"silent failure", "cat >/dev/null; exit 1",
         "^klangor: /out/x\\.mpc: not written: the encoder \"/bin/sh\" failed\n$"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The expected status follows from the pattern: an empty standard error goes with success,
        // and any other text with 1. That 1 comes from EncodeUnattended, so the script's own exit
        // 2 doesn't appear here.
        EXPECT_EXIT(EncodeUnattended(c.script),
                    testing::ExitedWithCode(std::string(c.stderrPattern) == "^$" ? 0 : 1), c.stderrPattern);
    }
}

// The preamble first, then 16-bit little-endian codes R(x * 32767), clamped.
TEST_F(EncoderWriters, PipeCarriesThePreambleAndRoundedSamples)
{
    std::string out = dir_.File("pcm.raw");
    {
        // dd copies its input unchanged, so the file holds exactly the bytes that the sink sent.
        // The inner block destroys the sink before the file is read.
        LPipeEncoderSink sink({"/bin/dd", "status=none"}, out.c_str(), false, 8000, 2, "HDR");
        const float frames[] = {0.5f, -1.0f, 1.5f, -0.25f, 0.0f, 3e-5f};
        sink.Write(frames, 3);
        sink.Finish();
        EXPECT_FALSE(sink.HasFailed());
        EXPECT_EQ(sink.GetFramesWritten(), 3);
    }
    std::string bytes = ReadFileBytes(out);
    // Three bytes of preamble, then 3 frames of 2 channels at 2 bytes each.
    ASSERT_EQ(bytes.size(), 3u + 12u);
    EXPECT_EQ(bytes.substr(0, 3), "HDR");
    // 0.5 gives 16383.5 and rounds to 16384, -0.25 gives -8191.75 and rounds to -8192, and 3e-5
    // gives about 0.98 and becomes 1. Full scale down is -32767, not -32768, and 1.5 is clamped.
    const int16_t expected[] = {16384, -32767, 32767, -8192, 0, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(int16_t(LoadLE16At(bytes, 3 + 2 * i)), expected[i]) << i;
}

// The same record is loaded three times on purpose: pointers bound by an earlier load must be gone
// after a later one fails. A library that opens but lacks the names keeps its handle, while one
// that can't be opened leaves it null.
TEST_F(EncoderWriters, LameBindingNeedsEveryFunction)
{
    LameLibrary lame;
    LoadLameLibrary(&lame);
    EXPECT_TRUE(lame.available);
    EXPECT_NE(lame.lame_encode_buffer_interleaved_ieee_float, nullptr);
    EXPECT_STRNE(lame.get_lame_short_version(), "");
    // A library without the encoder's names: nothing bound, nothing works.
    LoadLameLibrary(&lame, "libz.so.1");
    EXPECT_FALSE(lame.available);
    EXPECT_NE(lame.handle, nullptr);
    EXPECT_EQ(lame.lame_init, nullptr);
    LoadLameLibrary(&lame, "libno-such-encoder.so.0");
    EXPECT_FALSE(lame.available);
    EXPECT_EQ(lame.handle, nullptr);

    std::string path = dir_.File("none.mp3");
    // A sink without a usable library must report failure right after construction, before
    // anything is written.
    LMP3FileSink sink(path.c_str(), nullptr, 44100, 2, "libz.so.1");
    EXPECT_TRUE(sink.HasFailed());
}

TEST_F(EncoderWriters, MP3RateFollowsTheBitRates)
{
    struct Case
    {
        uint32_t rate;
        bool cbr;
        int low, high; // CBR rate in low for constant
        uint32_t expected;
    };
    // The bit rate can move the sample rate either way. A constant 224 lifts 22050 to 44100,
    // because the lower rates stop at 160, and a variable floor of 8 takes 44100 down to 22050. At
    // 12000 a rate of 64 gives 11025, but 128 needs 22050. Where the bit rate fits, a close
    // supported rate is taken, as with 46000 and 44100.
    const Case cases[] = {
        {22050, true, 224, 224, 44100}, {96000, true, 128, 128, 48000}, {46000, true, 128, 128, 44100},
        {44100, false, 8, 160, 22050},  {30000, true, 96, 96, 32000},   {23000, true, 96, 96, 22050},
        {12000, true, 64, 64, 11025},   {12000, true, 128, 128, 22050}, {9000, false, 32, 64, 11025},
        {5000, true, 32, 32, 8000},     {16000, false, 32, 160, 16000}, {32000, true, 320, 320, 32000},
    };
    for (const Case& c : cases) {
        MP3EncoderSettings s;
        s.constantBitRate = c.cbr;
        // The constant rate and the variable floor get the same number, so constantBitRate alone
        // decides which one counts.
        s.cbrBitRate = uint16_t(c.low);
        s.vbrMinBitRate = uint16_t(c.low);
        s.vbrMaxBitRate = uint16_t(c.high);
        EXPECT_EQ(MP3OutputRate(c.rate, s), c.expected) << c.rate << " " << c.low << "-" << c.high;
    }
}

TEST_F(EncoderWriters, MP3SavesDecodeCleanlyToTheirExactLength)
{
    struct Case
    {
        const char* name;
        int32_t rate;
        int channels;
        const char* cbr; // "MP3Encoder" values
        const char* bitRate;
        const char* channelMode;
        const char* expectRate;
        const char* expectChannels;
        const char* expectBitRate; // "" for VBR
    };
    const Case cases[] = {
        {"cbr.mp3", 44100, 2, "1", "128", "1", "44100", "2", "128000"},
        {"vbr.mp3", 48000, 2, "0", "128", "4", "48000", "2", ""},
        {"mono.mp3", 44100, 1, "1", "64", "4", "44100", "1", "64000"},
        {"six.mp3", 44100, 6, "1", "192", "0", "44100", "2", "192000"},
        {"low.mp3", 16000, 1, "1", "48", "4", "16000", "1", "48000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case writes all three keys, so none inherits a value from the case before.
        WriteSettingString(kSettingsCurrentUser, "MP3Encoder", "ConstantBitRate", c.cbr);
        WriteSettingString(kSettingsCurrentUser, "MP3Encoder", "CBRBitRate", c.bitRate);
        WriteSettingString(kSettingsCurrentUser, "MP3Encoder", "ChannelMode", c.channelMode);
        std::string path = dir_.File(c.name);
        // One and a half seconds, 66150 frames at 44100. No case changes the sample rate, so the
        // decoded length can be compared exactly; six.mp3 is mixed down to two channels and must
        // give 132300 samples.
        const int64_t frames = c.rate * 3 / 2;
        LSoundSource source = Signal(frames, c.rate, c.channels);
        ASSERT_EQ(SaveSourceToFile(&task_, source.Get(), path.c_str()), kSaveDone);
        EXPECT_EQ(Probe(path, "codec_name"), "mp3");
        EXPECT_EQ(Probe(path, "sample_rate"), c.expectRate);
        EXPECT_EQ(Probe(path, "channels"), c.expectChannels);
        if (c.expectBitRate[0]) {
            EXPECT_EQ(Probe(path, "bit_rate"), c.expectBitRate);
        }
        EXPECT_EQ(DecodeErrorsOf(path), "");
        // The information frame's delay and padding trim the decode to the sound.
        EXPECT_EQ(DecodeWithFfmpeg(path).size(), size_t(frames) * std::stoul(c.expectChannels));
    }
}

class PodcastFeed : public EncoderWriters
{
protected:
    // Holds the descriptor that keeps the feed locked until the save has returned, or -1 when
    // there is no lock.
    int lockedFd_ = -1;
};

TEST_F(PodcastFeed, FeedNamesTheMP3WithItsSizeAndEscapesText)
{
    // With or without the final slash, the enclosure address must come out the same, while the
    // link element repeats the root as it was stored.
    const char* roots[] = {"http://example.test/pod/", "http://example.test/pod"};
    for (const char* root : roots) {
        SCOPED_TRACE(root);
        IoTestFolder folder;
        WriteSettingString(kSettingsCurrentUser, "RSSEncode", "RootURL", root);
        std::string feed = folder.File("Tom & Jerry <1>.rss");
        LSoundSource source = Signal(44100);
        ASSERT_EQ(SaveSourceToFile(&task_, source.Get(), feed.c_str()), kSaveDone);
        std::string mp3 = folder.File("Tom & Jerry <1>.mp3");
        // The size on disk is what the feed's length attribute must state, so the MP3 has to be
        // complete before the feed is written.
        struct stat st;
        ASSERT_EQ(stat(mp3.c_str(), &st), 0);
        EXPECT_EQ(Probe(mp3, "codec_name"), "mp3");
        EXPECT_EQ(FolderEntries(folder.Path()),
                  (std::vector<std::string>{"Tom & Jerry <1>.mp3", "Tom & Jerry <1>.rss"}));
        const std::string t = "Tom &amp; Jerry &lt;1&gt;";
        const std::string expected = "<?xml version=\"1.0\" ?>\r\n"
                                     "<rss version=\"2.0\">\r\n"
                                     "  <channel>\r\n"
                                     "      <title>" + t + "</title>\r\n"
                                     "      <description>" + t + "</description>\r\n"
                                     "      <link>" + std::string(root) + "</link>\r\n"
                                     "      <item>\r\n"
                                     "         <title>" + t + "</title>\r\n"
                                     "         <description>" + t + "</description>\r\n"
                                     "         <enclosure url=\"http://example.test/pod/" + t +
                                     ".mp3\" length=\"" + std::to_string(st.st_size) +
                                     "\" type=\"audio/mpeg\" />\r\n"
                                     "      </item>\r\n"
                                     "  </channel>\r\n"
                                     "</rss>\r\n";
        EXPECT_EQ(ReadFileBytes(feed), expected);
        // An independent parser confirms that the escaped text leaves the feed well formed.
        EXPECT_TRUE(RunReferenceTool({"xmllint", "--noout", feed}));
    }
}

// Reports cancellation from the first time it is asked.
class CancelledTask : public LNullTaskContext
{
public:
    bool IsCancelled() override { return true; }
};

// Cancelled, or failing because the feed cannot be written: the feed writer
// has already finished its MP3 by then, and neither old file may change.
// The feed's MP3 is the user's file like any other save.
TEST_F(PodcastFeed, TheMP3FollowsTheFileModeRule)
{
    IoTestFolder folder;
    // The three functions name the n-th feed, save it, and turn the feed's path into that of the
    // file to check: show1.rss loses its last four characters and becomes show1.mp3.
    ExpectFileModeRule([&](int n) { return folder.File("show" + std::to_string(n) + ".rss"); },
                       [&](const std::string& feed) {
                           LSoundSource source = Signal(8000);
                           return SaveSourceToFile(&task_, source.Get(), feed.c_str()) == kSaveDone;
                       },
                       [](const std::string& feed) { return feed.substr(0, feed.size() - 4) + ".mp3"; });
}

TEST_F(PodcastFeed, AFailedOrCancelledFeedSaveKeepsBothOldFiles)
{
    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "failed");
        IoTestFolder folder;
        std::string feed = folder.Write("show.rss", "old feed\n");
        std::string mp3 = folder.Write("show.mp3", "old mp3\n");
        CancelledTask cancelled;
        LSaveOptions options;
        if (!cancel) {
            // The feed is locked by someone else while the writer finishes.
            options.makeSink = [&](LSoundSink* out, const char* temp) {
                CreateRssPodcastSink(out, temp, 44100, 2);
                // A flock belongs to the open file, not to the process, so this second descriptor
                // conflicts with the writer's even within one process. Close-on-exec keeps started
                // programs from inheriting the lock and holding it longer.
                int fd = open(temp, O_RDONLY | O_CLOEXEC);
                flock(fd, LOCK_EX);
                lockedFd_ = fd;
            };
        }
        LSoundSource source = Signal(44100);
        LSaveResult r = SaveSourceToFile(cancel ? static_cast<LTaskContext*>(&cancelled) : &task_, source.Get(),
                                         feed.c_str(), options);
        // The lock may be released only now, after the save has met it. Resetting the field keeps
        // the next round from closing the descriptor twice.
        if (lockedFd_ >= 0)
            close(lockedFd_);
        lockedFd_ = -1;
        EXPECT_EQ(r, cancel ? kSaveCancelled : kSaveWriteFailed);
        EXPECT_TRUE(ReadFileBytes(feed) == "old feed\n");
        EXPECT_TRUE(ReadFileBytes(mp3) == "old mp3\n");
        // Exactly the two old files remain, so the temporaries of both the feed and the MP3 are
        // gone.
        EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"show.mp3", "show.rss"}));
    }
}

} // namespace

namespace {

// The component is expected beside the test program, so the working directory doesn't matter.
// readlink adds no terminator, hence the byte kept free for it.
std::string SpeexComponent()
{
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    self[n > 0 ? n : 0] = 0;
    std::string s = self;
    return s.substr(0, s.rfind('/')) + "/libklangor-speex.so";
}

TEST(SpeexWriter, CommandFollowsTheSettings)
{
    struct Case
    {
        uint32_t rate;
        uint8_t channels;
        int option;
        bool agc, denoise;
        const char* expected;
    };
    // The rate goes to the nearest of 8000, 16000 and 32000, and the middle goes down: 12000 gives
    // 8000, but 24001, just past 24000, gives 32000. The switches -n, -w and -u follow that rate.
    // Stored bit rates are in thousands, so "24" becomes 24000. Option 9 is not a known choice and
    // adds no quality switch.
    const Case cases[] = {
        {16000, 1, 1, false, false, " --rate 16000 --quality 8 -w"},
        {8000, 2, 2, false, false, " --rate 8000 --stereo --bitrate 24000 -n"},
        {44100, 1, 3, true, false, " --rate 32000 --vbr --vbr-max-bitrate 32000 -u --agc"},
        {22050, 1, 4, false, true, " --rate 16000 --abr 16000 -w --denoise"},
        {12000, 1, 9, true, true, " --rate 8000 -n --agc --denoise"},
        {24001, 1, 1, false, false, " --rate 32000 --quality 8 -u"},
    };
    for (const Case& c : cases) {
        SpeexEncoderSettings s;
        s.qualityOption = c.option;
        snprintf(s.cbrBitrate, sizeof s.cbrBitrate, "24");
        snprintf(s.vbrBitrate, sizeof s.vbrBitrate, "32");
        snprintf(s.abrBitrate, sizeof s.abrBitrate, "16");
        s.applyAgc = c.agc;
        s.applyDenoise = c.denoise;
        EXPECT_EQ(BuildSpeexCommand(c.rate, c.channels, s), c.expected);
    }
    // Tabs and line ends separate words as well, and quotes have no special meaning: they stay
    // part of the word.
    EXPECT_EQ(SplitCommandAtBlanks(" --rate\t16000  \"q\" -w\n"),
              (std::vector<std::string>{"--rate", "16000", "\"q\"", "-w"}));
}

TEST(SpeexWriter, EncodesThroughTheComponentAndDeletesItsWave)
{
    IoTestFolder dir;
    // This must come before GetCachesFolder and the sinks, so that the temporary wave lands in a
    // folder the test can list.
    setenv("XDG_CACHE_HOME", (dir.Path() + "/cache").c_str(), 1);
    std::string caches;
    GetCachesFolder(caches);
    struct Case
    {
        const char* name;
        uint32_t rate;
        uint8_t channels;
        const char* library; // "" the real component
        bool fails;
    };
    // The two failing cases differ: one library can't be opened, while the other opens but has no
    // Speex entry points.
    const Case cases[] = {
        {"a \"b\" $(touch x).spx", 16000, 1, "", false},
        {"stereo.spx", 44100, 2, "", false},
        {"missing.spx", 16000, 1, "/no/such/libspeex-component.so", true},
        {"wrong.spx", 16000, 1, "libz.so.1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.name);
        SpeexEncoderSettings settings;
        const std::string library = c.library[0] ? c.library : SpeexComponent();
        {
            LSpeexFileSink sink(library.c_str(), path.c_str(), c.rate, c.channels, settings);
            EXPECT_EQ(sink.GetRate(), int32_t(SpeexRate(c.rate)));
            // The sink expects samples at its own rate, not the source's. For stereo.spx that is
            // 32000 instead of 44100, and 32000 frames make one second.
            std::vector<float> samples = TestSignal(sink.GetRate(), c.channels, sink.GetRate(), 0.5f);
            sink.Write(samples.data(), sink.GetRate());
            sink.Finish();
            EXPECT_EQ(sink.HasFailed(), c.fails);
        }
        // The temporary WAV never stays behind.
        EXPECT_EQ(FolderEntries(caches), std::vector<std::string>{});
        if (c.fails) {
            // A failed encode must not leave an output file, not even an empty one.
            EXPECT_NE(access(path.c_str(), F_OK), 0);
            continue;
        }
        EXPECT_EQ(Probe(path, "codec_name"), "speex");
        EXPECT_EQ(Probe(path, "sample_rate"), std::to_string(SpeexRate(c.rate)));
        EXPECT_EQ(Probe(path, "channels"), std::to_string(c.channels));
        // Debian's decoder reads it to about a second.
        const std::string wav = dir.File("decoded.wav");
        ASSERT_TRUE(RunReferenceTool({"speexdec", "--quiet", path, wav}));
        // The decoded samples are interleaved, so they are divided by the channels before the
        // rate. Speex works in frames of 20 ms, so the length is allowed to differ slightly from
        // one second.
        const double seconds = double(DecodeWithSox(wav).size()) / c.channels / SpeexRate(c.rate);
        EXPECT_NEAR(seconds, 1.0, 0.05);
    }
    // The two failing names are absent. The cache folder is listed because it was placed inside
    // this one, and decoded.wav was rewritten by each successful case.
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"a \"b\" $(touch x).spx", "cache", "decoded.wav",
                                                                    "stereo.spx"}));
    unsetenv("XDG_CACHE_HOME");
}

// Our decoder reads what Debian's encoder wrote.
TEST(SpeexWriter, TheComponentDecodesDebiansFiles)
{
    IoTestFolder dir;
    const std::string wav = dir.File("in.wav"), spx = dir.File("in.spx"), out = dir.File("out.wav");
    ASSERT_TRUE(RunReferenceTool({"sox", "-n", "-r", "16000", "-c", "1", "-b", "16", wav, "synth", "1", "sine", "440"}));
    ASSERT_TRUE(RunReferenceTool({"speexenc", "--quiet", wav, spx}));
    // The arguments are laid out like a command line, with the program's name first.
    ASSERT_TRUE(CallSpeexComponent(SpeexComponent().c_str(), "DecodeSpeex", {"speexdec", spx, out}));
    EXPECT_EQ(Probe(out, "sample_rate"), "16000");
    const double seconds = double(DecodeWithSox(out).size()) / 16000.0;
    EXPECT_NEAR(seconds, 1.0, 0.05);
    // A wave file is not Speex data and must be refused. This comes last because it names the same
    // output file that the checks above read.
    EXPECT_FALSE(CallSpeexComponent(SpeexComponent().c_str(), "DecodeSpeex", {"speexdec", wav, out}));
}

} // namespace
