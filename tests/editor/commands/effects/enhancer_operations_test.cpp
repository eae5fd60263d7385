// The chained operations over sox-made sounds in real caches: the dereverb
// in 30 s chunks checked against the real job over each chunk's context, a
// cancel in the second chunk, the enhancer's offline and online chains with
// the online service and the voice cleaner scripted and the reachability
// probe pointed at a closed port on 127.0.0.1, and AI Noise Reduction's host
// rule.

#include "editor/commands/effects/enhancer_operations.h"

#include "audio/storage/range_source.h"
#include "core/net/tcp.h"
#include "core/settings/settings_store.h"
#include "core/threads/task_context.h"
#include "effects/processors/spectral_dereverb.h"
#include "tests/audio/stream/test_sources.h"
#include "tests/editor/commands/effects/operation_test_helper.h"
#include "tests/editor/commands/sox_sound_fixture.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Cancels once progress has passed a mark.
struct CancelPastProgress : LNullTaskContext
{
    explicit CancelPastProgress(double mark) : mark(mark) {}
    // The comparison is strict, so a mark above 1 never cancels as long as reports stay within 0
    // to 1. Such a task only records.
    bool IsCancelled() override { return last > mark; }
    void SetProgress(double f) override
    {
        // Keeping the highest value makes the cancel stick: once past the mark, a later lower
        // report can't take it back. The raw values go into seen, so a range check still sees each
        // one as it was reported.
        last = std::max(last, f);
        seen.push_back(f);
    }
    double mark;
    double last = 0;
    std::vector<double> seen;
};

// A port on 127.0.0.1 that nothing listens on.
uint16_t ClosedPort()
{
    // The address is zeroed, so its port is 0 and bind lets the kernel pick a free one. The socket
    // never listens, and after the close a connection to that port is refused at once instead of
    // waiting for a timeout.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    // Only the kernel knows which port it picked, so the address is read back before the socket is
    // closed. The port comes in network byte order, hence the ntohs on return.
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    close(fd);
    return ntohs(a.sin_port);
}

class EnhancerOperations : public SoxSoundFixture
{
protected:
    void TearDown() override
    {
        // The installed callbacks point into a ScriptedServices on the test's stack. They are
        // replaced here so that no later test calls into an object that is gone.
        SetEnhancerServices({});
        SoxSoundFixture::TearDown();
    }
    // Selects the whole sound and runs the operation on it in place. The tests read the result as
    // 0 for done, 1 for cancelled and 2 for failed or refused.
    static int Apply(KREffectOperation& op, LCutListAudio* sound, LTaskContext* task)
    {
        op.sound = sound;
        op.selectionStart = 0;
        op.selectionEnd = sound->GetLength();
        return op.ApplyToSelection(task);
    }
    // The samples [from, to) of a sound.
    static std::vector<float> Stretch(const LCutListAudio& sound, LSoundTime from, LSoundTime to)
    {
        // The samples are interleaved, so a frame position is multiplied by the channel count:
        // with two channels, frames [2, 5) are the values [4, 10).
        const std::vector<float> all = operationtest::Samples(sound);
        const size_t ch = sound.GetChannels();
        return std::vector<float>(all.begin() + from * ch, all.begin() + to * ch);
    }
    // The real job over [from, to) of sound, what it wrote.
    static std::vector<float> JobOver(const LCutListAudio& sound, LSoundTime from, LSoundTime to, float level)
    {
        LSoundSource whole, range;
        CreateCutListSource(whole, sound);
        // The last argument is a length, not an end: for [15, 70) s the range starts at 15 s and
        // runs for 55 s. The job sees nothing outside it, just as a chunk sees only its own
        // context.
        CreateRangeSource(range, whole, from, to - from);
        range->Seek(0);
        auto* sink = new TestVectorSink(sound.GetRate(), sound.GetChannels());
        LSoundSink out(sink);
        // The job is given the address of out and could reset it. The second reference keeps the
        // sink alive until its samples have been copied into the return value.
        LSoundSink keep = out;
        LSpectralDereverb job(&range, &out, level);
        EXPECT_EQ(job.Run(nullptr), 0);
        return sink->samples;
    }
    // A voice-like sound: bursts of filtered noise with a room's reverb.
    void Reverberant(const char* rate, const char* seconds, LCutListAudio* out)
    {
        // Each burst is 0.2 s of noise and 0.8 s of silence, and 99 repeats make 100 s, so seconds
        // can be at most 100. The reverb comes after the repeats, which lets its tails ring into
        // the gaps between bursts.
        MakeSound(std::string("-r ") + rate + " -c 1",
                  std::string("synth 0.2 pinknoise vol 0.6 pad 0 0.8 repeat 99 reverb 80 trim 0 ") + seconds, out,
                  "reverberant");
    }
};

TEST_F(EnhancerOperations, DereverbPlansThirtySecondChunksWithFifteenOfContext)
{
    const int rate = 8000;
    // Converts seconds to frames, so that the table below can be read in seconds: s(45) is 360000
    // at this rate.
    const auto s = [rate](int seconds) { return LSoundTime(seconds) * rate; };
    // A chunk reads [from, to) and keeps [keepFrom, keepTo). The context is 15 s on both sides,
    // cut off at the ends of the sound: for 70 s the second chunk keeps [30, 60) and would read up
    // to 75, so it stops at 70. At 31 s the last chunk keeps a single second but still reads the
    // 15 s before it. An empty sound gives no chunks.
    struct Case
    {
        LSoundTime total;
        std::vector<DereverbChunk> chunks;
    } cases[] = {
        {s(70), {{0, s(45), 0, s(30)}, {s(15), s(70), s(30), s(60)}, {s(45), s(70), s(60), s(70)}}},
        {s(30), {{0, s(30), 0, s(30)}}},
        {s(31), {{0, s(31), 0, s(30)}, {s(15), s(31), s(30), s(31)}}},
        {0, {}},
    };
    for (const Case& c : cases) {
        const std::vector<DereverbChunk> plan = PlanDereverbChunks(c.total, rate);
        // Fatal, because the loop below indexes the expected chunks by the size of the plan.
        ASSERT_EQ(plan.size(), c.chunks.size()) << c.total;
        for (size_t i = 0; i < plan.size(); ++i) {
            EXPECT_EQ(plan[i].from, c.chunks[i].from) << c.total << " " << i;
            EXPECT_EQ(plan[i].to, c.chunks[i].to) << c.total << " " << i;
            EXPECT_EQ(plan[i].keepFrom, c.chunks[i].keepFrom) << c.total << " " << i;
            EXPECT_EQ(plan[i].keepTo, c.chunks[i].keepTo) << c.total << " " << i;
        }
    }
}

// 70 s at 8000 Hz: each kept stretch is what the real job makes of its
// chunk's context, [0, 45), [15, 70) and [45, 70) s.
TEST_F(EnhancerOperations, DereverbKeepsEachChunkOfItsOwnContext)
{
    LCutListAudio sound;
    Reverberant("8000", "70", &sound);
    ASSERT_EQ(sound.GetLength(), 70 * 8000);
    // The operation changes sound in place, while the comparison runs below need the unprocessed
    // audio.
    const LCutListAudio original = sound;
    const std::vector<float> before = operationtest::Samples(sound);

    DereverbOperation op;
    EXPECT_STREQ(op.GetName(), "Dereverb");
    op.level = 0.398107f;
    // No progress report can pass 2.0, so this task never cancels and only collects the reports.
    CancelPastProgress progress(2.0);
    ASSERT_EQ(Apply(op, &sound, &progress), 0);
    ASSERT_EQ(sound.GetLength(), 70 * 8000);
    EXPECT_NE(operationtest::Samples(sound), before);
    for (double p : progress.seen)
        ASSERT_TRUE(p >= 0.0 && p <= 1.0) << p;

    const LSoundTime s = 8000;
    // What the job writes is counted from the start of its chunk. This chunk starts at 0, so the
    // kept 30 s are simply the first 30 of the 45 written. The vectors are compared value for
    // value, so the kept stretches must meet without a crossfade or a change of gain at the seams.
    const std::vector<float> first = JobOver(original, 0, 45 * s, op.level);
    EXPECT_EQ(Stretch(sound, 0, 30 * s), std::vector<float>(first.begin(), first.begin() + 30 * s));
    // The chunk starts at 15 s, so second 30 of the sound is second 15 of the output and the kept
    // stretch is [15, 45) there.
    const std::vector<float> second = JobOver(original, 15 * s, 70 * s, op.level);
    EXPECT_EQ(Stretch(sound, 30 * s, 60 * s), std::vector<float>(second.begin() + 15 * s, second.begin() + 45 * s));
    // The chunk starts at 45 s, so the kept part again begins 15 s in. Taking it up to end() also
    // requires the job to write exactly 25 s, neither losing nor adding a tail.
    const std::vector<float> third = JobOver(original, 45 * s, 70 * s, op.level);
    EXPECT_EQ(Stretch(sound, 60 * s, 70 * s), std::vector<float>(third.begin() + 15 * s, third.end()));
}

TEST_F(EnhancerOperations, DereverbCancelledOrFailingInAChunkChangesNothing)
{
    LCutListAudio sound;
    Reverberant("8000", "70", &sound);
    // Taken before the run, since the chunk finished before the cancel must not show up in the
    // sound either.
    const std::vector<float> before = operationtest::Samples(sound);

    // Past half the progress is inside the second chunk ([30, 60) of 70 s).
    CancelPastProgress cancel(0.5);
    DereverbOperation op;
    EXPECT_EQ(Apply(op, &sound, &cancel), 1);
    // Progress counts over the whole sound, so the bounds are about 0.43 and 0.86. They show that
    // one chunk was complete and the second still under way when the cancel took hold.
    EXPECT_GT(cancel.last, 30.0 / 70.0);
    EXPECT_LT(cancel.last, 60.0 / 70.0);
    EXPECT_EQ(sound.GetLength(), 70 * 8000);
    EXPECT_EQ(operationtest::Samples(sound), before);

    // A sound too short for the job (1 s at 8000 Hz is under 31 frames of
    // 1024 even with the job's 600 ms of silence) fails and stays; an empty
    // one is refused.
    LCutListAudio tooShort;
    // One second is 8000 frames and 600 ms adds 4800, together 12800, while 31 frames of 1024 need
    // 31744.
    MakeSound("-r 8000 -c 1", "synth 1 pinknoise vol 0.3", &tooShort, "short");
    const std::vector<float> shortBefore = operationtest::Samples(tooShort);
    DereverbOperation fails;
    EXPECT_EQ(fails.Process(nullptr, &tooShort), 2);
    EXPECT_EQ(operationtest::Samples(tooShort), shortBefore);
    LCutListAudio empty;
    // The empty sound gets a rate and a channel count, so that its length is the only thing left
    // to refuse it for.
    empty.SetFormat(8000, 1);
    EXPECT_EQ(fails.Process(nullptr, &empty), 2);
    EXPECT_EQ(empty.GetLength(), 0);
}

TEST_F(EnhancerOperations, DereverbWhenTheEstimateReachesPointEightFive)
{
    // The limit itself counts as reverberant. 0.85 and 0.8499 pin it from both sides.
    const std::pair<float, bool> cases[] = {
        {0.85f, true}, {0.9f, true}, {1.0f, true}, {0.8499f, false}, {0.0f, false},
    };
    for (const auto& [amount, wanted] : cases)
        EXPECT_EQ(IsReverberantEnough(amount), wanted) << amount;
}

struct ScriptedServices
{
    int probes = 0, separations = 0, cleans = 0;
    int separationStatus = 0, cleanStatus = 0;
    bool reachable = true;
    uint16_t probePort = 0; // non-zero: a real connection to 127.0.0.1:port

    EnhancerServices Make()
    {
        EnhancerServices s;
        s.isInternetReachable = [this] {
            ++probes;
            if (probePort == 0)
                return reachable;
            // Stays at -1 unless ConnectTcp opens a socket, so the close below is skipped when
            // there is nothing to close.
            int fd = -1;
            LNullTaskContext task;
            const std::string host = "127.0.0.1:" + std::to_string(probePort);
            const bool ok = ConnectTcp(&task, &fd, host.c_str(), 750) == 0;
            if (fd >= 0)
                close(fd);
            return ok;
        };
        // Online: the service hands back its input at half the level.
        s.separateAudioOnline = [this](LTaskContext*, SeparationRequest* r) {
            // Counted before the status is looked at, so failed and cancelled calls show up in the
            // counter too.
            ++separations;
            if (separationStatus != 0)
                return separationStatus;
            // The buffer is sized in samples, frames times channels, while Read below is given
            // frames.
            std::vector<float> x(size_t(r->input->GetLength()) * r->input->GetChannels());
            r->input->Read(x.data(), r->input->GetLength());
            for (float& v : x)
                v *= 0.5f;
            LSoundSource half(new TestBufferSource(r->input->GetRate(), r->input->GetChannels(), x));
            // The result is filled in only on this path. With a scripted failure the request goes
            // back without one.
            return RenderStreamToNewCache(nullptr, half.Get(), &r->result);
        };
        // The voice cleaner keeps its input.
        s.cleanNoisyVoice = [this](LTaskContext*, CleanVoiceRequest* r) {
            ++cleans;
            if (cleanStatus != 0)
                return cleanStatus;
            *r->output = *r->input;
            return 0;
        };
        return s;
    }
};

TEST_F(EnhancerOperations, EnhancerGoesOfflineWithoutAHostOrWithTheProbeAtAClosedPort)
{
    LCutListAudio sound;
    MakeSound("-r 22050 -c 1", "synth 3 sine 300 vol 0.05 synth 3 whitenoise mix vol 0.5", &sound, "speech");
    const LSoundTime length = sound.GetLength();

    // Both cases must end in the same offline chain. They differ in the number of probes, which
    // tells a missing host from an unreachable service.
    struct Case
    {
        const char* name;
        const char* host;
        bool closedPort;
        int probes;
    } cases[] = {
        {"no host: no probe at all", "", false, 0},
        {"a host, the probe at a closed port", "separation.invalid", true, 1},
    };
    for (const Case& c : cases) {
        // Names under .invalid are reserved and never resolve, so the setting counts as filled in
        // without naming a real host.
        WriteSettingString(kSettingsCurrentUser, "Settings", "SeparationHost", c.host);
        ScriptedServices scripted;
        if (c.closedPort)
            scripted.probePort = ClosedPort();
        SetEnhancerServices(scripted.Make());
        // A fresh copy for each case, as the operation changes the sound it is given.
        LCutListAudio copy = sound;
        AudioEnhancerOperation op;
        EXPECT_STREQ(op.GetName(), "Audio Enhancer");
        LNullTaskContext task;
        ASSERT_EQ(Apply(op, &copy, &task), 0) << c.name;
        EXPECT_EQ(scripted.probes, c.probes) << c.name;
        EXPECT_EQ(scripted.separations, 0) << c.name;
        EXPECT_EQ(scripted.cleans, 1) << c.name;
        EXPECT_FALSE(op.usedOnline) << c.name;
        EXPECT_EQ(copy.GetLength(), length) << c.name;
        // Loud and limited: the peak reaches up to the limiter's ceiling.
        const std::string wav = Save(copy, "enhanced");
        const double peak = soxsound::MaximumAmplitude("'" + wav + "'");
        // The small tolerance allows for rounding in the saved file and in the measured value. The
        // lower bound catches a chain that hands back silence or next to nothing.
        EXPECT_LE(peak, 0.99997 + 1e-6) << c.name;
        EXPECT_GT(peak, 0.2) << c.name;
    }
}

TEST_F(EnhancerOperations, FailingOrCancelledStagesLeaveTheSelection)
{
    LCutListAudio sound;
    MakeSound("-r 22050 -c 1", "synth 2 sine 300 vol 0.1", &sound, "speech");
    const std::vector<float> before = operationtest::Samples(sound);
    // Without a host the chain goes straight to the offline stages, where the scripted voice
    // cleaner is the one that fails.
    WriteSettingString(kSettingsCurrentUser, "Settings", "SeparationHost", "");

    ScriptedServices scripted;
    scripted.cleanStatus = 2;
    SetEnhancerServices(scripted.Make());
    AudioEnhancerOperation op;
    LNullTaskContext task;
    EXPECT_EQ(Apply(op, &sound, &task), 2);
    EXPECT_EQ(scripted.cleans, 1);
    EXPECT_EQ(operationtest::Samples(sound), before);

    // Without a voice cleaner installed the offline stage fails the same way.
    SetEnhancerServices({});
    // The same operation object runs again after its failure, which works because the failed run
    // left the sound and the selection as they were.
    EXPECT_EQ(Apply(op, &sound, &task), 2);
    EXPECT_EQ(operationtest::Samples(sound), before);

    ScriptedServices fine;
    SetEnhancerServices(fine.Make());
    // The different counts make the cancel land at different points of the chain. Wherever it
    // lands, the status must be 1 and no half-processed audio may reach the sound.
    for (int check : {1, 3, 8}) {
        CancelAtCheck cancel(check);
        AudioEnhancerOperation cancelled;
        EXPECT_EQ(Apply(cancelled, &sound, &cancel), 1) << check;
        EXPECT_EQ(operationtest::Samples(sound), before) << check;
    }
}

TEST_F(EnhancerOperations, OnlineChainWhenAllowedAndReachableFallingBackOnFailure)
{
    LCutListAudio sound;
    MakeSound("-r 44100 -c 1", "synth 2 sine 440 vol 0.1", &sound, "speech");
    WriteSettingString(kSettingsCurrentUser, "Settings", "SeparationHost", "separation.invalid");

    ScriptedServices online;
    // With probePort left at 0 the probe answers true from the field and makes no connection.
    SetEnhancerServices(online.Make());
    LCutListAudio copy = sound;
    AudioEnhancerOperation op;
    LNullTaskContext task;
    ASSERT_EQ(Apply(op, &copy, &task), 0);
    EXPECT_TRUE(op.usedOnline);
    EXPECT_EQ(online.separations, 1);
    // The online chain doesn't go through the voice cleaner. That one belongs to the offline chain
    // only.
    EXPECT_EQ(online.cleans, 0);
    EXPECT_EQ(copy.GetLength(), sound.GetLength());

    // The service failing (2) moves on to the offline chain.
    ScriptedServices failing;
    failing.separationStatus = 2;
    SetEnhancerServices(failing.Make());
    copy = sound;
    ASSERT_EQ(Apply(op, &copy, &task), 0);
    // The operation object is the one from the successful run, so this also shows that each run
    // sets usedOnline anew.
    EXPECT_FALSE(op.usedOnline);
    EXPECT_EQ(failing.separations, 1);
    EXPECT_EQ(failing.cleans, 1);

    // Cancelled in the service: the chain ends there.
    ScriptedServices cancelled;
    // Status 1 means cancelled and, unlike a failure, must not start the offline chain: a user who
    // stops the work doesn't want it begun again another way.
    cancelled.separationStatus = 1;
    SetEnhancerServices(cancelled.Make());
    copy = sound;
    EXPECT_EQ(Apply(op, &copy, &task), 1);
    EXPECT_EQ(cancelled.cleans, 0);
    EXPECT_EQ(operationtest::Samples(copy), operationtest::Samples(sound));
}

TEST_F(EnhancerOperations, AINoiseReductionOnlyWithAHost)
{
    LCutListAudio sound;
    MakeSound("-r 44100 -c 1", "synth 1 sine 440 vol 0.4", &sound, "speech");
    const std::vector<float> before = operationtest::Samples(sound);
    AINoiseReductionOperation op;
    EXPECT_STREQ(op.GetName(), "AI Noise Reduction");
    LNullTaskContext task;

    ScriptedServices scripted;
    SetEnhancerServices(scripted.Make());
    WriteSettingString(kSettingsCurrentUser, "Settings", "SeparationHost", "");
    // The refusal comes before the service is called, and there is no offline chain to take over
    // as there is in the enhancer.
    EXPECT_EQ(Apply(op, &sound, &task), 2);
    EXPECT_EQ(scripted.separations, 0);
    EXPECT_EQ(operationtest::Samples(sound), before);

    WriteSettingString(kSettingsCurrentUser, "Settings", "SeparationHost", "separation.invalid");
    // Takes effect without installing the services again, because the callbacks read the field at
    // each call.
    scripted.separationStatus = 2;
    EXPECT_EQ(Apply(op, &sound, &task), 2);
    EXPECT_EQ(operationtest::Samples(sound), before);

    scripted.separationStatus = 0;
    ASSERT_EQ(Apply(op, &sound, &task), 0);
    // The failed call and this one. The refused run without a host added nothing.
    EXPECT_EQ(scripted.separations, 2);
    const std::vector<float> after = operationtest::Samples(sound);
    ASSERT_EQ(after.size(), before.size());
    // Every 97th sample is enough, about 455 of the 44100. Exactly half the input means that
    // nothing after the service changes the level, and the size check above keeps the index in
    // range.
    for (size_t i = 0; i < after.size(); i += 97)
        ASSERT_FLOAT_EQ(after[i], before[i] * 0.5f) << i;
}

} // namespace
