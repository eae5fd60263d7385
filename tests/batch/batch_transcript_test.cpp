#include "batch/batch_engine.h"

#include "audio/analysis/speech_engines.h"
#include "neural/speech/speech_analysis_jobs.h"
#include "neural/speech/system_speech_recognizer.h"
#include "tests/batch/batch_test_helper.h"
#include "tests/neural/speech/scripted_recognizer.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <fstream>
#include <sstream>

using batchtest::CountingTask;
using batchtest::Set;
using batchtest::Shell;

namespace {

// Installs nothing: it reports success and gives the path of the library that the fixture also
// opens.
bool InstallScripted(LTaskContext*, std::string& path)
{
    path = KLANGOR_SCRIPTED_RECOGNIZER;
    return true;
}

// A missing file gives an empty string, so the comparison with the expected transcript fails
// instead of stopping the test.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Copies the segments in order into the fixed storage of the minute; the caller must not pass more
// than fit there.
ScriptedMinute Minute(const char* text, std::vector<LSystemRecognizerSegment> segments)
{
    ScriptedMinute m;
    m.text = text;
    for (const LSystemRecognizerSegment& s : segments)
        m.segments[m.segmentCount++] = s;
    return m;
}

// The neural stand-in: it listens to the stream and reports every burst of
// sound above a tenth of full scale as the word "tone" with its times.
int gDownloads = 0;
// What the preparation step returns: 0 lets the run go on, while the last test uses 2 to make it
// fail.
int gDownloadAnswer = 0;
int CountingDownload(LTaskContext*)
{
    ++gDownloads;
    return gDownloadAnswer;
}

// Tracks one burst at a time. It starts at the first loud sample and ends just after the last loud
// one, once more than 10 ms have passed without another. That gap is needed because a sine passes
// through zero twice per cycle and would otherwise break into many words.
int BurstRecognizer(LNeuralTranscriptionJob* job, LTaskContext*)
{
    LSoundSourceBase* s = job->stream.Get();
    if (!s)
        return 2;
    const int32_t rate = s->GetRate();
    const int channels = s->GetChannels();
    std::vector<float> block(size_t(4096) * size_t(channels));
    std::vector<std::pair<int64_t, int64_t>> bursts;
    bool loud = false;
    int64_t frame = 0, start = 0, quietSince = 0;
    // Reads at most 4096 frames at a time; the last block may be shorter. The state of the current
    // burst lives outside the loop, so a burst can cross block borders.
    for (LSoundTime left = s->GetLength(); left > 0;) {
        const LSoundTime n = std::min<LSoundTime>(left, 4096);
        s->Read(block.data(), n);
        for (LSoundTime i = 0; i < n; ++i, ++frame) {
            // Samples are interleaved, and only the first channel of each frame is looked at.
            const bool high = std::fabs(block[size_t(i) * size_t(channels)]) > 0.1f;
            if (high && !loud) {
                loud = true;
                start = frame;
            }
            if (high)
                quietSince = frame + 1;
            else if (loud && frame - quietSince > rate / 100) {
                // The burst is stored with quietSince as its end, not the current frame, so the
                // silence waited through does not lengthen it. At 8000 Hz the wait is 80 frames.
                loud = false;
                bursts.emplace_back(start, quietSince);
            }
        }
        left -= n;
    }
    // A tone that lasts to the end of the stream has no silence after it to close it, so it is
    // stored here.
    if (loud)
        bursts.emplace_back(start, quietSince);
    std::vector<LRecognizedWord> words;
    // Adding half the rate rounds instead of cutting off. At 8000 Hz, frame 2001 gives (200100 +
    // 4000) / 8000 = 25, times 10 is 250 ms. This absorbs the few quiet samples at the start of a
    // sine.
    for (auto [a, b] : bursts)
        // Times to the nearest 10 ms, as a recogniser's frames give them.
        words.push_back({"tone", (a * 100 + rate / 2) / rate * 10, ((b - a) * 100 + rate / 2) / rate * 10});
    job->DeliverGroup(words.data(), words.size());
    return 0;
}

} // namespace

class BatchTranscripts : public BatchFixture
{
protected:
    void SetUp() override
    {
        BatchFixture::SetUp();
        // Loading one library file twice in a process gives the same copy, so a script set through
        // this handle is seen by a recognizer loaded from the same path.
        handle_ = dlopen(KLANGOR_SCRIPTED_RECOGNIZER, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
        set_ = reinterpret_cast<SetScriptedRecognizerFn>(dlsym(handle_, "SetScriptedRecognizer"));
        ASSERT_NE(set_, nullptr);
        SetSystemRecognizerInstaller(InstallScripted);
        InstallSpeechEngines();
        // "0" selects the system recognizer; the neural test sets it to an empty string instead.
        Set("SpeechCommand", "EngineML", "0");
    }
    void TearDown() override
    {
        // The hooks are cleared before the library is closed, so none of them refers to it
        // afterwards. The handle is null if set-up stopped at dlopen.
        SetSpeechEngines(LSpeechEngines());
        SetSystemRecognizerInstaller(nullptr);
        if (handle_)
            dlclose(handle_);
        BatchFixture::TearDown();
    }
    void Script(std::vector<ScriptedMinute> minutes)
    {
        ScriptedRecognizerScript script;
        for (const ScriptedMinute& m : minutes)
            script.minutes[script.minuteCount++] = m;
        set_(&script);
    }

    void* handle_ = nullptr;
    SetScriptedRecognizerFn set_ = nullptr;
};

TEST_F(BatchTranscripts, SystemRecognizerMinutesBecomeSrtEntries)
{
    // Each segment gives the position and length of a word in the text, then its start and
    // duration in seconds within its minute. The 70-second tone needs two minutes, and times in
    // the second are moved by 60 s: 2.0 becomes 00:01:02,000. The odd 0.004 checks that single
    // milliseconds survive, as 1.0 + 0.004 gives 1,004.
    Script({Minute("hello world", {{0, 5, 0.25, 0.5}, {6, 5, 1.0, 0.004}}),
            Minute("second minute", {{0, 6, 2.0, 1.0}, {7, 6, 3.0, 0.5}})});
    KRBatchStateData state;
    state.files = {Tone("talk.wav", 70.0, 1)};
    OutputFormat(24);
    CountingTask task;
    BatchRunReport report;
    ASSERT_EQ(BatchEngine(&task, &state, &report), kBatchDone);
    const std::string out = out_ + "/talk.srt";
    ASSERT_EQ(report.written, std::vector<std::string>{out});
    // Each minute spans its first word's start to its last word's end.
    EXPECT_EQ(Slurp(out), "1\n00:00:00,250 --> 00:00:01,004\nhello world\n\n"
                          "2\n00:01:02,000 --> 00:01:03,500\nsecond minute\n\n");
    EXPECT_NE(std::find(task.status0.begin(), task.status0.end(), "Speech Analysis"), task.status0.end());
    EXPECT_EQ(gDownloads, 0);
}

TEST_F(BatchTranscripts, TextOutputCarriesTheEncodingAttribute)
{
    Script({Minute("hello world", {{0, 5, 0.25, 0.5}, {6, 5, 1.0, 0.25}})});
    KRBatchStateData state;
    state.files = {Tone("talk.wav", 2.0, 1)};
    // Index 23 gives plain text without times, where 24 gives the timed .srt form.
    OutputFormat(23);
    CountingTask task;
    ASSERT_EQ(BatchEngine(&task, &state, nullptr), kBatchDone);
    const std::string out = out_ + "/talk.txt";
    EXPECT_EQ(Slurp(out), "hello world");
    EXPECT_EQ(Shell("getfattr --only-values -n user.com.apple.TextEncoding '" + out + "'"),
              "utf-8;134217984");
}

TEST_F(BatchTranscripts, FailuresAndEmptyTranscriptsEndTheRun)
{
    KRBatchStateData state;
    state.files = {Tone("talk.wav", 2.0, 1)};
    OutputFormat(24);
    // Has both text and a word, so if the error were ignored a transcript would be written and the
    // check for a missing file would fail.
    ScriptedMinute failing = Minute("never", {{0, 5, 0.0, 0.5}});
    failing.errorCode = 7;
    failing.errorsLeft = 5;
    const struct
    {
        const char* what;
        std::vector<ScriptedMinute> minutes;
    } cases[] = {
        {"the recognizer fails", {failing}},
        {"nothing was recognised", {Minute("", {})}},
    };
    // Both cases share the state and the output path. Neither may leave a file, so the second
    // check is not disturbed by the first.
    for (const auto& c : cases) {
        Script(c.minutes);
        CountingTask task;
        EXPECT_EQ(BatchEngine(&task, &state, nullptr), kBatchFailed) << c.what;
        EXPECT_FALSE(Exists(out_ + "/talk.srt")) << c.what;
    }
}

// The neural path prepares its components once per run; a failed
// preparation ends the run.
TEST_F(BatchTranscripts, NeuralComponentsArePreparedOncePerRun)
{
    // Replaces the engines that set-up installed with just these two functions; tear-down resets
    // them.
    LSpeechEngines engines;
    engines.downloadComponents = CountingDownload;
    engines.runNeural = BurstRecognizer;
    SetSpeechEngines(engines);
    Set("SpeechCommand", "EngineML", "");
    gDownloads = 0;
    gDownloadAnswer = 0;
    // Two bursts: 0.5 s of tone at 0.25 s and 0.25 s at 1.5 s.
    const std::string a = in_ + "/a.wav";
    // The colon joins two effect chains into one file. The first lasts 0.25 + 0.5 + 0.75 = 1.5 s,
    // which is why the second tone starts at 1.5 s. Both pauses are far longer than the 10 ms that
    // end a burst.
    ASSERT_EQ(system(("sox -V1 -n -r 8000 -c 1 -b 16 '" + a +
                      "' synth 0.5 sine 440 vol 0.5 pad 0.25 0.75 : synth 0.25 sine 440 vol 0.5 pad 0 0.25 "
                      "2>/dev/null")
                         .c_str()),
              0);
    KRBatchStateData state;
    state.files = {a, Tone("b.wav", 1.0, 1, "0.5")};
    OutputFormat(24);
    CountingTask task;
    ASSERT_EQ(BatchEngine(&task, &state, nullptr), kBatchDone);
    // Two files are transcribed, yet the preparation and its status text occur once.
    EXPECT_EQ(gDownloads, 1);
    EXPECT_EQ(std::count(task.status0.begin(), task.status0.end(), "Preparing Speech Components"), 1);
    EXPECT_EQ(Slurp(out_ + "/a.srt"), "1\n00:00:00,250 --> 00:00:00,750\ntone\n\n"
                                      "2\n00:00:01,500 --> 00:00:01,750\ntone\n\n");
    // The tone fills the whole file, so its burst is closed by the end of the stream rather than
    // by silence.
    EXPECT_EQ(Slurp(out_ + "/b.srt"), "1\n00:00:00,000 --> 00:00:01,000\ntone\n\n");

    gDownloadAnswer = 2;
    // The first run left this file behind; without removing it the last check could not show that
    // the failed run wrote nothing.
    unlink((out_ + "/a.srt").c_str());
    EXPECT_EQ(BatchEngine(&task, &state, nullptr), kBatchFailed);
    EXPECT_FALSE(Exists(out_ + "/a.srt"));
}
