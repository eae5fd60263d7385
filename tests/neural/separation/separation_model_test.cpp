/*
 * Tests the worker that turns a batch of spectra into masks, the vocal model's strength step that
 * reshapes those masks, and the way models create workers. Point ties a worker to one channel
 * record, and Run takes magnitudes from its spectrogram, puts them behind the context kept in the
 * record's history, runs the network and writes the masks of the mode. Most worker tests use an
 * affine network, output = gain × input + bias, so the expected masks can be worked out by hand.
 * Run and PostProcessMasks return 0 when done and 1 when cancelled; Run returns 2 when something
 * it needs is absent.
 */
#include "neural/separation/separation_model.h"

#include "neural/separation/separation_test_helper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace {

// The distance between frames in the mask arrays. A frame has 2048 entries: bin k is at entry k
// and again at 2047 - k.
constexpr uint64_t kN = kSeparationFftSize;
constexpr uint64_t kBins = kSeparationBins;
constexpr float kUntouched = 7.0f;

// One channel record with spectra and masks for `frames` frames; masks hold
// a value no writer produces, so untouched entries show.
struct Channel
{
    // A constructor can't use ASSERT, so a failed allocation is reported with EXPECT.
    explicit Channel(uint64_t frames = kSeparationBatchFrames)
    {
        EXPECT_TRUE(record.spectrogramA.Allocate(frames, kN));
        EXPECT_TRUE(record.spectrogramB.Allocate(frames, kN));
        EXPECT_TRUE(record.maskA.Allocate(frames, kN));
        EXPECT_TRUE(record.maskB.Allocate(frames, kN));
        std::fill(record.maskA.values.Get(), record.maskA.values.Get() + frames * kN, kUntouched);
        std::fill(record.maskB.values.Get(), record.maskB.values.Get() + frames * kN, kUntouched);
    }
    // Bin b of frame f gets magnitude value(f, b) (real part, or imaginary
    // part on odd bins so both take part).
    template <class F> void Fill(KRSeparationSpectrogram& s, uint64_t frames, F value)
    {
        for (uint64_t f = 0; f < frames; ++f)
            for (uint64_t b = 0; b < kBins; ++b) {
                const float v = value(f, b);
                // One part is zero, so the magnitude is exactly v. The minus sign on even bins
                // shows up a reader that takes the real part instead of the magnitude.
                s.Re(f)[b] = b % 2 ? 0.0f : -v;
                s.Im(f)[b] = b % 2 ? v : 0.0f;
            }
    }
    KRSeparationChannel record;
};

float Magnitude(uint64_t f, uint64_t b)
{
    // Neighbouring bins differ by 1/1024 and neighbouring frames by 2/1024, so a shift by one bin
    // or one frame changes the value. It is never zero and is exact in a float: frame 1, bin 0
    // gives 3/1024.
    return float(b + 1) / 1024.0f + float(f) / 512.0f;
}

KRSeparationWorker Worker(float gain, float bias, uint32_t mode, uint64_t last = kSeparationBatchFrames - 1)
{
    // last is inclusive: 127 means a full batch of 128 frames and 9 means 10 frames.
    return KRSeparationWorker(septest::AffineNetwork(gain, bias), kBins, 0, last, mode);
}

TEST(SeparationWorker, MasksTakeEachBinFromItsColumnAtEntriesKAnd2047MinusK)
{
    // Output = input: the mask of bin b in frame f is that bin's magnitude.
    for (uint32_t mode : {kSeparationReduce, kSeparationIsolate, kSeparationSplit}) {
        SCOPED_TRACE(mode);
        Channel ch;
        // Isolate reads spectrogram B; the other two modes read A.
        ch.Fill(mode == kSeparationIsolate ? ch.record.spectrogramB : ch.record.spectrogramA, 128, Magnitude);
        KRSeparationWorker worker = Worker(1, 0, mode);
        worker.Point(&ch.record);
        LNullTaskContext task;
        ASSERT_EQ(worker.Run(&task), 0u);
        for (uint64_t f : {0u, 1u, 77u, 127u})
            for (uint64_t b : {0u, 1u, 2u, 500u, 1022u, 1023u}) {
                const float v = Magnitude(f, b);
                const float* a = ch.record.maskA.Frame(f);
                const float* m = ch.record.maskB.Frame(f);
                if (mode == kSeparationIsolate) {
                    EXPECT_EQ(a[b], kUntouched);
                    // Isolate maps the output v to 1 - (v + 1)/2, while split gives mask B as 1 -
                    // v. For frame 0, bin 500, v = 501/1024 ≈ 0.489, so isolate gives about 0.255
                    // and split about 0.511.
                    EXPECT_FLOAT_EQ(m[b], 1.0f - (v + 1.0f) * 0.5f);
                    EXPECT_FLOAT_EQ(m[2047 - b], m[b]);
                    continue;
                }
                EXPECT_FLOAT_EQ(a[b], v) << f << " " << b;
                EXPECT_FLOAT_EQ(a[2047 - b], v);
                // For b = 0 the index would be 2048, which is already outside the frame.
                if (b > 0) // 2048 - b holds bin b - 1, another value
                    EXPECT_FLOAT_EQ(a[2048 - b], Magnitude(f, b - 1));
                if (mode == kSeparationReduce)
                    EXPECT_EQ(m[b], kUntouched);
                else
                    EXPECT_FLOAT_EQ(m[2047 - b], 1.0f - v);
            }
    }
}

TEST(SeparationWorker, OutputsOfMinusOneAndOneGiveTheMasksOfTheirMode)
{
    struct Case
    {
        uint32_t mode;
        float output;
        float maskA, maskB;
    } cases[] = {
        {kSeparationIsolate, -1, kUntouched, 1},
        {kSeparationIsolate, 1, kUntouched, 0},
        {kSeparationSplit, -1, -1, 2},
        {kSeparationSplit, 1, 1, 0},
        {kSeparationReduce, -1, -1, kUntouched},
        {kSeparationReduce, 1, 1, kUntouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " output " << c.output);
        Channel ch;
        // With gain 0 the output is the bias everywhere, whatever the spectra hold, so Channel
        // needs no Fill here.
        KRSeparationWorker worker = Worker(0, c.output, c.mode);
        worker.Point(&ch.record);
        LNullTaskContext task;
        ASSERT_EQ(worker.Run(&task), 0u);
        for (uint64_t f : {0u, 127u})
            for (uint64_t j : {0u, 1023u, 1024u, 2047u}) {
                // The masks aren't clamped: in split mode an output of -1 gives A = -1 and B = 1 -
                // (-1) = 2. The four entries are the two ends of each half of the frame.
                EXPECT_EQ(ch.record.maskA.Frame(f)[j], c.maskA);
                EXPECT_EQ(ch.record.maskB.Frame(f)[j], c.maskB);
            }
    }
}

TEST(SeparationWorker, ShortBatchUsesTheLastColumnsAndThePreviousFramesAsContext)
{
    Channel ch;
    // A full batch first, then one of 10 frames with other magnitudes.
    ch.Fill(ch.record.spectrogramA, 128, Magnitude);
    KRSeparationWorker worker = Worker(1, 0, kSeparationSplit);
    worker.Point(&ch.record);
    LNullTaskContext task;
    ASSERT_EQ(worker.Run(&task), 0u);
    // Starts at 3, above the largest value of Magnitude (about 1.25), so old and new frames can't
    // be mistaken for each other.
    auto later = [](uint64_t f, uint64_t b) { return 3.0f + float(b) / 2048.0f + float(f) / 16.0f; };
    ch.Fill(ch.record.spectrogramA, 10, later);
    // The full batch wrote all 128 mask frames. Without this reset its values would hide whether
    // the short batch stays within its 10 frames.
    std::fill(ch.record.maskA.values.Get(), ch.record.maskA.values.Get() + 128 * kN, kUntouched);
    // Only the frame count changes. The worker still points at the same record, whose history now
    // holds the full batch.
    worker.lastFrame = 9;
    ASSERT_EQ(worker.Run(&task), 0u);

    const float* history = ch.record.history.Get();
    // Both arrays have one row of 128 columns per bin, so entry b * 128 + c is bin b at column c,
    // with the newest frame in column 127.
    const float* tensor = worker.tensor.Get();
    for (uint64_t b : {0u, 513u, 1023u}) {
        // Columns 0..117: frames 10..127 of the full batch, in time order.
        for (uint64_t c : {0u, 1u, 60u, 117u}) {
            EXPECT_FLOAT_EQ(history[b * 128 + c], Magnitude(c + 10, b)) << b << " " << c;
            EXPECT_FLOAT_EQ(tensor[b * 128 + c], Magnitude(c + 10, b));
        }
        // Columns 118..127: the new frames, and the masks come from them only.
        for (uint64_t f = 0; f < 10; ++f) {
            EXPECT_FLOAT_EQ(tensor[b * 128 + 118 + f], later(f, b));
            EXPECT_FLOAT_EQ(ch.record.maskA.Frame(f)[b], later(f, b));
            EXPECT_FLOAT_EQ(ch.record.maskA.Frame(f)[2047 - b], later(f, b));
        }
        EXPECT_EQ(ch.record.maskA.Frame(10)[b], kUntouched);
        EXPECT_EQ(ch.record.maskA.Frame(127)[b], kUntouched);
    }

    // A new history gives zeros as context.
    Channel fresh;
    fresh.Fill(fresh.record.spectrogramA, 10, later);
    KRSeparationWorker first = Worker(1, 0, kSeparationReduce, 9);
    first.Point(&fresh.record);
    ASSERT_EQ(first.Run(&task), 0u);
    // Ten new frames fill columns 118 to 127, so column 117 is the last one of context. The
    // history belongs to the channel record, which is why a new record starts without any.
    EXPECT_EQ(first.tensor.Get()[5 * 128 + 117], 0.0f);
    EXPECT_FLOAT_EQ(first.tensor.Get()[5 * 128 + 118], later(0, 5));
    EXPECT_FLOAT_EQ(fresh.record.maskA.Frame(9)[5], later(9, 5));
}

TEST(SeparationWorker, FailsWithoutHistorySpectrogramMasksOrNetwork)
{
    enum What
    {
        kHistory,
        kSpectrogram,
        kMaskA,
        kMaskB,
        kNetwork
    };
    for (What missing : {kHistory, kSpectrogram, kMaskA, kMaskB, kNetwork}) {
        SCOPED_TRACE(int(missing));
        Channel ch;
        // Split is the mode that writes both masks, so each of the five parts is needed here.
        KRSeparationWorker worker = Worker(0, 1, kSeparationSplit);
        worker.Point(&ch.record);
        if (missing == kHistory)
            worker.history = nullptr;
        if (missing == kSpectrogram)
            worker.spectrogram = nullptr;
        if (missing == kMaskA)
            worker.maskA = nullptr;
        if (missing == kMaskB)
            worker.maskB = nullptr;
        if (missing == kNetwork)
            worker.network.reset();
        LNullTaskContext task;
        EXPECT_EQ(worker.Run(&task), 2u);
        // Mask A must be untouched even when only mask B is absent, so the worker has to check all
        // its parts before it writes.
        EXPECT_EQ(ch.record.maskA.Frame(0)[0], kUntouched);
    }
}

TEST(SeparationWorker, CancellationIsAskedAtTheBlockBinRowAndTensorPoints)
{
    // A full batch asks before the block, at every 16th bin row while
    // filling, after the network, at every 16th tensor index and at the end;
    // a short batch also at every 16th row while carrying the context.
    const int full = 1 + 1024 / 16 + 1 + 131072 / 16 + 1;
    // full is 1 + 64 + 1 + 8192 + 1 = 8259 questions, and a short batch adds 64 more.
    // CancelAfterTask says yes from question allowed + 1 on, so the smallest allowed count that
    // gives 0 is exactly the number of questions asked. A question added to or taken from Run
    // changes these numbers.
    struct Case
    {
        uint64_t last;
        int allowed;
        uint32_t result;
        bool masksWritten;
    } cases[] = {
        {127, 0, 1, false},
        {127, 1 + 1024 / 16, 1, false}, // cancelled right after the network
        {127, full - 1, 1, true},       // only the final question
        {127, full, 0, true},
        {9, full + 1024 / 16 - 1, 1, true},
        {9, full + 1024 / 16, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "last " << c.last << " allowed " << c.allowed);
        Channel ch;
        KRSeparationWorker worker = Worker(0, 0.25f, kSeparationReduce, c.last);
        worker.Point(&ch.record);
        CancelAfterTask task(c.allowed);
        EXPECT_EQ(worker.Run(&task), c.result);
        // The network's output is a constant 0.25, so one entry shows whether the masks were
        // written. Result 1 doesn't mean untouched masks: a yes to the last question comes after
        // the writing.
        EXPECT_EQ(ch.record.maskA.Frame(0)[3] == 0.25f, c.masksWritten);
    }
}

// Vocal strength ---------------------------------------------------------

// Every gain 0.5 except bin 200 at 0.96 (both entries).
void FillPattern(KRSeparationMasks& masks, uint64_t frames)
{
    // Only frame 0 gets the strong bin; its second entry is 2047 - 200 = 1847.
    std::fill(masks.values.Get(), masks.values.Get() + frames * kN, 0.5f);
    masks.Frame(0)[200] = 0.96f;
    masks.Frame(0)[2047 - 200] = 0.96f;
}

// Bin 200 marks the neighbourhoods of 400 and 800; 399, 400 and 401 are
// marked inside the loop and mark 797..803 in turn.
const std::set<uint64_t> kMarked = {200, 399, 400, 401, 797, 798, 799, 800, 801, 802, 803};

// Checks which gains the strength step changes, and by how much. A strong bin k marks the bins
// around 2k and 4k, each with its two neighbours: 200 gives 399 to 401 and 799 to 801, then 399
// gives 797 to 799 and 401 gives 801 to 803. Bin 600 isn't marked. The strong bin is scaled along
// with the marked ones, and only the lower half is then stretched to the range 0 to 1.
TEST(VocalStrength, MarkedHarmonicsScaleAndTheLowerHalfIsRescaled)
{
    struct Case
    {
        uint32_t strength;
        uint32_t mode;
        // Expected values: lower half unmarked, marked, bin 200; upper half likewise.
        float low[3], high[3];
    } cases[] = {
        // 0.8: marked 0.4, bin 200 0.768; rescaled over [0.4, 0.768].
        {0, kSeparationIsolate, {0.1f / 0.368f, 0.0f, 1.0f}, {0.5f, 0.4f, 0.768f}},
        // 1.2: marked 0.6, bin 200 1 (at most 1); rescaled over [0.5, 1].
        {2, kSeparationIsolate, {0.0f, 0.2f, 1.0f}, {0.5f, 0.6f, 1.0f}},
    };
    for (const Case& c : cases)
        for (uint32_t mode : {c.mode, kSeparationReduce, kSeparationSplit}) {
            SCOPED_TRACE(testing::Message() << "strength " << c.strength << " mode " << mode);
            KRVocalSeparationModel model(1, mode);
            model.strength = c.strength;
            KRSeparationChannel& ch = model.channels[0];
            ASSERT_TRUE(ch.maskA.Allocate(128, kN));
            ASSERT_TRUE(ch.maskB.Allocate(128, kN));
            FillPattern(ch.maskB, 128);
            // Mask A is the complement: the enhancement works on 1 - A.
            FillPattern(ch.maskA, 128);
            // This gives 0.5 everywhere except 1 - 0.96 at bin 200, so working on 1 - A meets the
            // same gains as in mask B and ends with the complement of the same results.
            for (uint64_t i = 0; i < 128 * kN; ++i)
                ch.maskA.values.Get()[i] = 1.0f - ch.maskA.values.Get()[i];
            LNullTaskContext task;
            // The range for the rescale is taken over the whole batch, not for each frame. Frame
            // 127 holds only 0.5 and has no range of its own, yet at strength 0 its bin 300 must
            // become (0.5 - 0.4) / 0.368 ≈ 0.272.
            ASSERT_EQ(model.PostProcessMasks(&task, 0), 0u);
            for (uint64_t k = 1; k < kBins; ++k) {
                const int kind = k == 200 ? 2 : kMarked.count(k) ? 1 : 0;
                const float* b = ch.maskB.Frame(0);
                const float* a = ch.maskA.Frame(0);
                // Reduce works on mask A only, isolate on mask B only and split on both. The mask
                // that the mode doesn't use must keep its values exactly.
                if (mode != kSeparationReduce) {
                    ASSERT_NEAR(b[k], c.low[kind], 1e-5) << k;
                    ASSERT_NEAR(b[2047 - k], c.high[kind], 1e-6) << k;
                } else {
                    ASSERT_EQ(b[k], k == 200 ? 0.96f : 0.5f);
                }
                if (mode != kSeparationIsolate) {
                    ASSERT_NEAR(a[k], 1.0f - c.low[kind], 1e-5) << k;
                    ASSERT_NEAR(a[2047 - k], 1.0f - c.high[kind], 1e-6) << k;
                } else {
                    ASSERT_EQ(a[k], k == 200 ? 1.0f - 0.96f : 0.5f);
                }
            }
            // Later frames hold only unmarked gains.
            if (mode != kSeparationReduce)
                EXPECT_NEAR(ch.maskB.Frame(127)[300], c.low[0], 1e-5);
        }
}

TEST(VocalStrength, StrengthOneAndUniformMasksChangeNothing)
{
    struct Case
    {
        uint32_t strength;
        float value;
        float other; // one entry of frame 5
    } cases[] = {
        {1, 0.97f, 0.2f},         // strength 1: no enhancement at all
        {0, 0.5f, 0.5f},          // nothing marked, max = min: no rescale
        {2, 0.5f, 0.5f + 1e-7f},  // a range within 1.1920929e-7: no rescale
    };
    // The 0.97 of the first case is above the 0.96 that counts as strong in FillPattern, and 0.2
    // gives a wide range, so only strength 1 can leave both as they are. In the last case floats
    // near 0.5 lie about 5.96e-8 apart, so adding 1e-7 rounds to two steps, 1.1920929e-7: the
    // range sits right on the limit and still isn't rescaled.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strength);
        KRVocalSeparationModel model(1, kSeparationSplit);
        model.strength = c.strength;
        KRSeparationChannel& ch = model.channels[0];
        ASSERT_TRUE(ch.maskA.Allocate(128, kN));
        ASSERT_TRUE(ch.maskB.Allocate(128, kN));
        for (KRSeparationMasks* m : {&ch.maskA, &ch.maskB}) {
            std::fill(m->values.Get(), m->values.Get() + 128 * kN, c.value);
            m->Frame(5)[7] = c.other;
        }
        LNullTaskContext task;
        ASSERT_EQ(model.PostProcessMasks(&task, 0), 0u);
        for (KRSeparationMasks* m : {&ch.maskA, &ch.maskB}) {
            // Compared exactly, for mask A as well, so turning it into 1 - A and back must not
            // alter a value here.
            EXPECT_EQ(m->Frame(0)[3], c.value);
            EXPECT_EQ(m->Frame(5)[7], c.other);
            EXPECT_EQ(m->Frame(127)[2000], c.value);
        }
    }
}

TEST(VocalStrength, CancellationBeforeAFrameEndsWithOne)
{
    KRVocalSeparationModel model(1, kSeparationIsolate);
    model.strength = 0;
    KRSeparationChannel& ch = model.channels[0];
    ASSERT_TRUE(ch.maskA.Allocate(128, kN));
    ASSERT_TRUE(ch.maskB.Allocate(128, kN));
    FillPattern(ch.maskB, 128);
    // The very first question is answered with yes. Had frame 0 been processed, strength 0 would
    // have changed the marked bin 400 from 0.5.
    CancelAfterTask task(0);
    EXPECT_EQ(model.PostProcessMasks(&task, 0), 1u);
    EXPECT_EQ(ch.maskB.Frame(0)[400], 0.5f);
}

TEST(SeparationModels, DrumAndVoiceModelsLeaveMasksAlone)
{
    KRDrumSeparationModel drums(2, kSeparationSplit);
    KRVoiceCleaningModel voice(1, kSeparationReduce);
    // The casts give both pointers the base type, which the initializer list needs, and the calls
    // go through that base. Only mask B is allocated, so the step must get by without mask A.
    for (KRSeparationModel* model : {static_cast<KRSeparationModel*>(&drums), static_cast<KRSeparationModel*>(&voice)}) {
        KRSeparationChannel& ch = model->channels[0];
        ASSERT_TRUE(ch.maskB.Allocate(128, kN));
        FillPattern(ch.maskB, 128);
        LNullTaskContext task;
        EXPECT_EQ(model->PostProcessMasks(&task, 0), 0u);
        // Bin 400 is one that the vocal model would mark after this same pattern.
        EXPECT_EQ(ch.maskB.Frame(0)[400], 0.5f);
        uint32_t hop = 0, size = 0;
        model->GetFrameSizes(&hop, &size);
        EXPECT_EQ(hop, 1024u);
        EXPECT_EQ(size, 2048u);
    }
}

TEST(SeparationModels, WorkerComesFromTheInstalledComponent)
{
    LNullTaskContext task;
    {
        // No component: null, and the model says so.
        KRVocalSeparationModel model(1, kSeparationSplit);
        // The caller tells the two kinds of null apart by componentUnavailable: true when there is
        // no component, false when its file is there but can't be loaded.
        EXPECT_EQ(model.CreateWorker(&task, kBins, 0, 127, kSeparationSplit), nullptr);
        EXPECT_TRUE(model.componentUnavailable);
    }
    NeuralTempDir broken;
    {
        // A component whose file is not a network: null, but it was there.
        std::ofstream(broken.File(std::string(kDrumSeparationComponent) + ".nn")) << "not a model";
        // The temporary stream above closes at the end of its statement, so the file is complete
        // by now. broken is declared outside this block and therefore outlives the installation
        // that uses its folder.
        septest::InstalledComponents installed(broken.Path());
        KRDrumSeparationModel model(1, kSeparationSplit);
        EXPECT_EQ(model.CreateWorker(&task, kBins, 0, 127, kSeparationSplit), nullptr);
        EXPECT_FALSE(model.componentUnavailable);
    }
    // Stays in place to the end of the test, for the cancelled drum model and the voice model
    // alike.
    septest::InstalledComponents installed(septest::ComponentsEnvironment::ZeroFolder());
    {
        // The drum model gives up when the task is cancelled.
        KRDrumSeparationModel model(1, kSeparationSplit);
        CancelAfterTask cancelled(0);
        EXPECT_EQ(model.CreateWorker(&cancelled, kBins, 0, 127, kSeparationSplit), nullptr);
    }
    KRVoiceCleaningModel model(1, kSeparationReduce);
    auto worker = model.CreateWorker(&task, kBins, 0, 127, kSeparationReduce);
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->lastFrame, 127u);
    EXPECT_EQ(worker->mode, kSeparationReduce);
    // The zero network: every mask exactly 0.5.
    Channel ch;
    ch.Fill(ch.record.spectrogramA, 128, Magnitude);
    worker->Point(&ch.record);
    ASSERT_EQ(worker->Run(&task), 0u);
    EXPECT_EQ(ch.record.maskA.Frame(0)[0], 0.5f);
    // Entry 1500 lies in the upper half and belongs to bin 2047 - 1500 = 547.
    EXPECT_EQ(ch.record.maskA.Frame(127)[1500], 0.5f);
}

} // namespace
