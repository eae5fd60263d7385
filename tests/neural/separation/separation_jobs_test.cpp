/*
 * Runs the vocal, drum and voice jobs from start to end on generated noise and reads back the
 * sounds they make. The fixture writes the noise to the audio cache as a cut list, a request
 * points at that list, and a Run function fills the request's outputs; it returns 0, 1 when
 * cancelled or 2 when the model is missing. The fixture installs a zero network whose masks are
 * 0.5, so a stem should be half the input, and a difference points at framing, batching, rate
 * conversion or channel handling.
 */
#include "neural/separation/separation_jobs.h"

#include "audio/storage/cache_streams.h"
#include "audio/storage/cache_writer.h"
#include "audio/storage/storage_fixture.h"
#include "neural/separation/separation_test_helper.h"
#include "run_tool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// Records what a job shows and answers a cancellation when asked to.
class RecordingTask : public LNullTaskContext
{
public:
    bool IsCancelled() override { return cancel; }
    void SetStatusText(const char* text, int line) override { lines[line == 0 ? 0 : 1].push_back(text); }
    void SetProgress(double fraction) override { progress.push_back(fraction); }

    bool cancel = false;
    std::vector<std::string> lines[2];
    std::vector<double> progress;
};

class SeparationJobs : public StorageFixture
{
protected:
    // A cache-backed sound of noise; leftSilent clears channel 0.
    LCutListAudio Sound(int32_t rate, uint8_t channels, uint64_t frames, bool leftSilent = false)
    {
        // The seed depends on the arguments, so the same rate and channel count repeat the same
        // noise.
        std::mt19937 rng(rate + channels);
        std::uniform_real_distribution<float> d(-0.4f, 0.4f);
        // Samples are interleaved, so i % channels == 0 picks channel 0. With one channel,
        // leftSilent would silence the whole sound.
        std::vector<float> samples(frames * channels);
        for (uint64_t i = 0; i < samples.size(); ++i)
            samples[i] = leftSilent && i % channels == 0 ? 0.0f : d(rng);
        LCutListAudio list;
        LSoundSink sink;
        CreateAudioCacheSink(sink, &list, rate, channels);
        // The loop counts frames, hence the factor channels in the offset. 9600 frames go out as
        // blocks of 8192 and 1408.
        for (uint64_t at = 0; at < frames; at += 8192)
            sink->Write(samples.data() + at * channels, LSoundTime(std::min<uint64_t>(8192, frames - at)));
        sink->Finish();
        return list;
    }

    static std::vector<float> Samples(const LCutListAudio& list)
    {
        LSoundSource source;
        CreateCutListSource(source, list);
        // GetLength and Read count frames, while the vector holds frames × channels floats. An
        // empty output, as a mode or a failed job leaves it, gives an empty vector and no read.
        std::vector<float> v(uint64_t(list.GetLength()) * list.GetChannels());
        if (!v.empty())
            source->Read(v.data(), list.GetLength());
        return v;
    }

    // A sound of sox's white noise, read from the raw floats sox writes.
    LCutListAudio SoxNoise(uint8_t channels, uint64_t frames, std::vector<float>* samples)
    {
        const std::string path = root_ + "/noise.f32";
        // The "s" after the length makes sox count samples per channel instead of seconds, so the
        // file should hold exactly frames × channels floats.
        if (!RunTool({"sox", "-r", "44100", "-c", std::to_string(channels), "-n", "-e", "floating-point", "-b", "32",
                      "-t", "raw", path, "synth", std::to_string(frames) + "s", "whitenoise", "vol", "0.5"})) {
            // ASSERT macros return without a value and can't be used in a function that returns a
            // list. The empty list makes the caller's length check stop the test instead.
            ADD_FAILURE() << "sox did not make the noise";
            return {};
        }
        // The caller compares against these floats, the very ones written to the sink, not against
        // a second read through the cache. After a short read the rest stays zero, and the count
        // check below reports it.
        samples->assign(frames * channels, 0.0f);
        FILE* f = fopen(path.c_str(), "rb");
        const size_t got = f ? fread(samples->data(), sizeof(float), samples->size(), f) : 0;
        if (f)
            fclose(f);
        EXPECT_EQ(got, samples->size());
        LCutListAudio list;
        LSoundSink sink;
        CreateAudioCacheSink(sink, &list, 44100, channels);
        for (uint64_t at = 0; at < frames; at += 8192)
            sink->Write(samples->data() + at * channels, LSoundTime(std::min<uint64_t>(8192, frames - at)));
        sink->Finish();
        return list;
    }

    // Built anew with the fixture for each test, before the test body runs.
    septest::InstalledComponents installed_{septest::ComponentsEnvironment::ZeroFolder()};
};

TEST_F(SeparationJobs, WorkingRateAndConversionBack)
{
    struct Case
    {
        int32_t rate;
        uint64_t frames;
        bool converted;
    } cases[] = {{48000, 4800, false}, {22050, 4410, true}, {96000, 9600, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        // 48000 is separated at its own rate; 22050 and 96000 both go to 44100 and back, one from
        // below and one from above.
        EXPECT_EQ(SeparationWorkingRate(c.rate), c.converted ? 44100 : 48000);
        LCutListAudio input = Sound(c.rate, 1, c.frames);
        // The mode is left at its default, which has to fill both outputs for the checks below.
        VocalSeparationRequest request;
        request.input = &input;
        RecordingTask task;
        ASSERT_EQ(RunVocalSeparation(&task, &request), 0);
        for (LCutListAudio* out : {&request.outputA, &request.outputB}) {
            // Whatever the working rate, the outputs come back at the input's rate and exact
            // length: 4410 frames at 22050 stay 4410 frames.
            EXPECT_EQ(out->GetRate(), c.rate);
            EXPECT_EQ(out->GetLength(), LSoundTime(c.frames));
            EXPECT_EQ(out->GetChannels(), 1);
        }
        const std::vector<float> in = Samples(input), a = Samples(request.outputA), b = Samples(request.outputB);
        // Sample values are compared only without conversion, since resampling changes them.
        if (!c.converted) {
            // Separated at its own rate: the zero network's halves, exactly
            // placed, first and last frames included.
            for (uint64_t p = 0; p < c.frames; ++p) {
                ASSERT_NEAR(a[p], 0.5f * in[p], 1e-4) << p;
                ASSERT_NEAR(b[p], 0.5f * in[p], 1e-4) << p;
            }
        }
        // Progress: separation up to 0.75, then A to 0.90 and B to 1.
        double most = 0;
        bool middle = false, last = false;
        for (double f : task.progress) {
            EXPECT_GE(f, 0.0);
            EXPECT_LE(f, 1.0);
            most = std::max(most, f);
            // Exactly 0.75 counts as neither middle nor last, because separation itself may end
            // there. Without conversion both flags must stay false; with it both output
            // conversions must have reported.
            middle |= f > 0.75 && f <= 0.9;
            last |= f > 0.9;
        }
        EXPECT_EQ(middle, c.converted);
        EXPECT_EQ(last, c.converted);
        if (!c.converted)
            EXPECT_LE(most, 0.75);
    }
}

TEST_F(SeparationJobs, SplitHalvesAreTheInputsHalfAtEveryFrameAcrossBatchEdges)
{
    // Three batches and 500 frames more: batch edges at 131,072, 262,144 and
    // 393,216, and a part block after the last full batch.
    const uint64_t frames = 3 * 131072 + 500;
    for (uint8_t channels : {uint8_t(1), uint8_t(2)}) {
        SCOPED_TRACE(int(channels));
        std::vector<float> in;
        LCutListAudio input = SoxNoise(channels, frames, &in);
        ASSERT_EQ(input.GetLength(), LSoundTime(frames));
        LNullTaskContext task;
        VocalSeparationRequest vocal;
        DrumSeparationRequest drum;
        LCutListAudio *a = &vocal.outputA, *b = &vocal.outputB;
        // Mono goes through the vocal job and stereo through the drum job. Stereo vocals come out
        // with the same samples in both channels, so they couldn't be compared with each input
        // channel; drums keep the channels apart.
        if (channels == 1) {
            vocal.input = &input;
            ASSERT_EQ(RunVocalSeparation(&task, &vocal), 0);
        } else {
            drum.input = &input;
            ASSERT_EQ(RunDrumSeparation(&task, &drum), 0);
            a = &drum.outputA;
            b = &drum.outputB;
        }
        const std::vector<float> va = Samples(*a), vb = Samples(*b);
        // The sizes are checked first because the loop indexes both outputs by the input's sample
        // count. In stereo, sample 262,145 is reported as frame 131,072, the first after a batch
        // edge.
        ASSERT_EQ(va.size(), in.size());
        ASSERT_EQ(vb.size(), in.size());
        for (uint64_t i = 0; i < in.size(); ++i) {
            ASSERT_NEAR(va[i], 0.5f * in[i], 1e-4) << "frame " << i / channels;
            ASSERT_NEAR(vb[i], 0.5f * in[i], 1e-4) << "frame " << i / channels;
        }
    }
}

TEST_F(SeparationJobs, ModesFillTheirOutputsAndShowTheirTitles)
{
    struct Case
    {
        bool drums;
        uint32_t mode;
        const char* title;
        // Whether output A and output B are filled: mode 0 writes A, mode 1 writes B and mode 2
        // writes both.
        bool a, b;
    } cases[] = {
        {false, 0, "Reducing Vocals", true, false},
        {false, 1, "Isolating Vocals", false, true},
        {false, 2, "Splitting Vocals and Music", true, true},
        {true, 0, "Reducing Drums", true, false},
        {true, 1, "Isolating Drums", false, true},
        {true, 2, "Splitting Drums and Other Instruments", true, true},
    };
    LCutListAudio input = Sound(44100, 1, 3000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        RecordingTask task;
        // These point into the request of the chosen job; both requests live until the end of the
        // pass, so the pointers stay valid for the checks.
        LCutListAudio *a, *b;
        int result;
        VocalSeparationRequest vocal;
        DrumSeparationRequest drum;
        if (c.drums) {
            drum.mode = c.mode;
            drum.input = &input;
            result = RunDrumSeparation(&task, &drum);
            a = &drum.outputA;
            b = &drum.outputB;
        } else {
            vocal.mode = c.mode;
            vocal.input = &input;
            result = RunVocalSeparation(&task, &vocal);
            a = &vocal.outputA;
            b = &vocal.outputB;
        }
        ASSERT_EQ(result, 0);
        // An output that the mode doesn't ask for stays an empty list.
        EXPECT_EQ(a->GetLength(), c.a ? 3000 : 0);
        EXPECT_EQ(b->GetLength(), c.b ? 3000 : 0);
        ASSERT_FALSE(task.lines[0].empty());
        // Only the first text of each line is compared, so a job may show further texts later.
        EXPECT_EQ(task.lines[0].front(), c.title);
        ASSERT_FALSE(task.lines[1].empty());
        EXPECT_EQ(task.lines[1].front(), "Please wait...");
    }
    VoiceCleaningRequest voice;
    voice.input = &input;
    RecordingTask task;
    ASSERT_EQ(RunVoiceCleaning(&task, &voice), 0);
    EXPECT_EQ(voice.output.GetLength(), 3000);
    EXPECT_EQ(task.lines[0].front(), "Cleaning Noisy Voice");
}

TEST_F(SeparationJobs, StereoVocalsShareOneSeparationDrumsAndVoiceKeepTheirChannels)
{
    const uint64_t frames = 5000;
    // Left is silent and right is noise, so sound in a left output channel can only come from
    // mixing the channels.
    LCutListAudio input = Sound(44100, 2, frames, true);
    VocalSeparationRequest vocal;
    vocal.input = &input;
    DrumSeparationRequest drum;
    drum.input = &input;
    VoiceCleaningRequest voice;
    voice.input = &input;
    LNullTaskContext task;
    ASSERT_EQ(RunVocalSeparation(&task, &vocal), 0);
    ASSERT_EQ(RunDrumSeparation(&task, &drum), 0);
    ASSERT_EQ(RunVoiceCleaning(&task, &voice), 0);

    for (const LCutListAudio* out : {&vocal.outputA, &vocal.outputB}) {
        const std::vector<float> v = Samples(*out);
        ASSERT_EQ(v.size(), 2 * frames);
        float right = 0;
        for (uint64_t i = 0; i < frames; ++i) {
            // Compared exactly: both channels must carry the same separated sound, although the
            // left input was silent.
            ASSERT_EQ(v[2 * i], v[2 * i + 1]) << i;
            right = std::max(right, std::fabs(v[2 * i + 1]));
        }
        EXPECT_GT(right, 0.01f);
    }
    for (const LCutListAudio* out : {&drum.outputA, &drum.outputB, &voice.output}) {
        const std::vector<float> v = Samples(*out);
        ASSERT_EQ(v.size(), 2 * frames);
        float left = 0, right = 0;
        for (uint64_t i = 0; i < frames; ++i) {
            left = std::max(left, std::fabs(v[2 * i]));
            right = std::max(right, std::fabs(v[2 * i + 1]));
        }
        // Each channel is separated by itself, so silence must stay exactly zero, with nothing
        // leaking from the right. The check on the right rules out an output that is silent
        // altogether.
        EXPECT_EQ(left, 0.0f);
        EXPECT_GT(right, 0.01f);
    }
}

TEST_F(SeparationJobs, MissingModelFailsUnlessCancelled)
{
    // This undoes the installation made by installed_, so no model can be found from here on.
    SetModelComponentInstaller(nullptr);
    LCutListAudio input = Sound(44100, 1, 3000);
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel);
        RecordingTask task;
        task.cancel = cancel;
        VocalSeparationRequest vocal;
        vocal.input = &input;
        // Cancellation wins over the missing model: a cancelled job returns 1 and doesn't set
        // componentUnavailable, so a caller can tell a user's choice from a failure.
        EXPECT_EQ(RunVocalSeparation(&task, &vocal), cancel ? 1 : 2);
        EXPECT_EQ(vocal.componentUnavailable, !cancel);
        EXPECT_EQ(vocal.outputA.GetLength(), 0);
        DrumSeparationRequest drum;
        drum.input = &input;
        EXPECT_EQ(RunDrumSeparation(&task, &drum), cancel ? 1 : 2);
        VoiceCleaningRequest voice;
        voice.input = &input;
        EXPECT_EQ(RunVoiceCleaning(&task, &voice), cancel ? 1 : 2);
        EXPECT_EQ(voice.output.GetLength(), 0);
    }
}

TEST_F(SeparationJobs, CancelledDrumJobWritesNothing)
{
    LCutListAudio input = Sound(44100, 1, 3000);
    // Cancelled once the model is there: 1 before any writing.
    class CancelAfterLoad : public RecordingTask
    {
    public:
        // The first two questions get no and the third gets yes. The count is tied to how often
        // the job asks before and during loading, so a question added there moves the point of
        // cancellation.
        bool IsCancelled() override { return asked++ >= 2; }
        int asked = 0;
    } task;
    DrumSeparationRequest drum;
    drum.input = &input;
    EXPECT_EQ(RunDrumSeparation(&task, &drum), 1);
    EXPECT_EQ(drum.outputA.GetLength(), 0);
    EXPECT_EQ(drum.outputB.GetLength(), 0);
}

TEST_F(SeparationJobs, StemPreviewMixesTheTwoStemsItOwns)
{
    const uint64_t frames = 6000;
    LCutListAudio input = Sound(44100, 1, frames);
    VocalSeparationRequest request;
    request.input = &input;
    LNullTaskContext task;
    ASSERT_EQ(RunVocalSeparation(&task, &request), 0);
    // The copies pass to the mix source, which takes over their ownership; nothing here deletes
    // them. They are on the heap because the sources a and b read from them for as long as the mix
    // plays.
    auto* music = new LCutListAudio(request.outputA);
    auto* vocals = new LCutListAudio(request.outputB);
    LSoundSource a, b;
    CreateCutListSource(a, *music);
    CreateCutListSource(b, *vocals);
    auto* mix = new KRStemPreviewMixSource(44100, 1, music, vocals);
    LSoundSource preview(mix);
    ASSERT_TRUE(mix->AddInput(a));
    ASSERT_TRUE(mix->AddInput(b));
    // The test lets go of its own handles, so the reads below work only if the mix keeps its
    // inputs alive.
    a.Release();
    b.Release();
    ASSERT_EQ(preview->GetLength(), LSoundTime(frames));
    std::vector<float> sum(frames);
    for (uint64_t at = 0; at < frames; at += 4096)
        preview->Read(sum.data() + at, LSoundTime(std::min<uint64_t>(4096, frames - at)));
    // With 6000 frames the comparison covers frames 2048 to 3951. The mix itself is read in two
    // blocks, of 4096 and 1904 frames.
    const std::vector<float> in = Samples(input);
    // The halves add up to the input away from the batch's ramps.
    for (uint64_t p = 2048; p + 2048 < frames; ++p)
        ASSERT_NEAR(sum[p], in[p], 1e-4) << p;
}

} // namespace
