/*
 * Drives key detection from the bottom up: window and loading, chroma folding, naming and scoring
 * on hand-made arrays, then DetectMusicalKey as a whole on generated audio. The whole runs go
 * through RunDetection, which hands over a source and a KeyProgressContext and gathers the outputs
 * in a KeyRun. The context counts progress reports; at 138 to a pass, that count tells how many
 * passes were made. Chroma arrays start at A with four bins to a semitone, so semitone n above A
 * is bin 4 * n.
 */
#include "audio/stream/fft_buffer.h"
#include "audio/stream/key_detection.h"
#include "test_sources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Counts the progress reports of the passes; cancels after `limit` questions.
class KeyProgressContext : public LTaskContext
{
public:
    explicit KeyProgressContext(int limit = -1) : limit_(limit) {}
    // A negative limit short-circuits the test, so asked_ stays 0 and the run is never cancelled.
    // With a limit of 10 the first ten questions get false and the eleventh gets true.
    bool IsCancelled() override { return limit_ >= 0 && ++asked_ > limit_; }
    int Sleep(uint32_t) override { return kWaitReady; }
    int Wait(const LSignalObject&, uint32_t) override { return kWaitReady; }
    int WaitAny(LPollSet*, uint32_t) override { return kWaitReady; }
    void SetProgress(double fraction) override
    {
        ++reports;
        last = fraction;
    }
    int reports = 0;
    double last = 0.0;

private:
    int limit_;
    int asked_ = 0;
};

std::vector<float> Tones(const std::vector<double>& hz, double seconds, int32_t rate)
{
    std::vector<float> s(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < s.size(); ++i) {
        double v = 0.0;
        for (double f : hz)
            v += std::sin(2.0 * M_PI * f * static_cast<double>(i) / rate);
        // Each tone adds a peak of 0.25, so up to four together stay within full scale.
        s[i] = static_cast<float>(0.25 * v);
    }
    return s;
}

std::vector<float> Noise(double seconds, int32_t rate)
{
    // The fixed seed repeats the same sequence on each call, which keeps the pass counts and
    // confidence bounds of the noise test from varying between runs.
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    std::vector<float> s(static_cast<size_t>(seconds * rate));
    for (float& v : s)
        v = dist(gen);
    return s;
}

struct KeyRun
{
    int result;
    std::string text;
    double tuning;
    double confidence;
};

KeyRun RunDetection(LSoundSource& source, LTaskContext* task)
{
    char text[260];
    // Filled without a terminator, so an empty text seen by a test is one the detection wrote. The
    // detection has to end the string on cancelled and failed runs too, because it is copied as a
    // C string below.
    std::memset(text, 'x', sizeof text);
    KeyRun run;
    run.result = DetectMusicalKey(task, text, &run.tuning, &run.confidence, source);
    run.text = text;
    return run;
}

} // namespace

TEST(KeyDetectionShape, ConstantsOfTheAnalysis)
{
    KeyAnalysisShape shape = GetKeyAnalysisShape();
    EXPECT_EQ(shape.lo, 9);
    EXPECT_EQ(shape.hi, 186);
    EXPECT_EQ(shape.lag, 170);
    // 1194 is 1024 + 170, a window length plus the lag. The pass test below counts on it as the
    // size of one read.
    EXPECT_EQ(shape.block, 1194);
}

TEST(KeyDetectionShape, HammingWindowIsPeriodic)
{
    std::vector<float> w = MakeHammingWindow(1024);
    ASSERT_EQ(w.size(), 1024u);
    // The values follow 0.54 - 0.46 * cos(2 * pi * n / 1024). Dividing by 1024 and not 1023 puts
    // the peak exactly on index 512 and pairs w[1] with w[1023], while w[0] has no partner.
    EXPECT_FLOAT_EQ(w[0], 0.08f);
    EXPECT_FLOAT_EQ(w[512], 1.0f);
    EXPECT_FLOAT_EQ(w[256], 0.54f);
    EXPECT_FLOAT_EQ(w[1], w[1023]);
}

TEST(KeyDetectionShape, LoadWindowedMultipliesAndClears)
{
    const float samples[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    const float window[4] = {0.5f, 0.25f, 2.0f, 0.0f};
    float re[4] = {9, 9, 9, 9}, im[4] = {9, 9, 9, 9};
    LFFTBuffer::LoadWindowed(re, im, samples, 4, window);
    EXPECT_EQ(re[0], 0.5f);
    EXPECT_EQ(re[1], 0.5f);
    EXPECT_EQ(re[2], 6.0f);
    EXPECT_EQ(re[3], 0.0f);
    for (float v : im)
        EXPECT_EQ(v, 0.0f);
    LFFTBuffer::LoadWindowed(nullptr, im, samples, 4, window); // nothing happens
}

TEST(KeyDetectionChroma, A440LandsInBinZeroFromEitherSide)
{
    // A frequency a hair below an A has an octave fraction just under a whole one. It must fold to
    // bin 0, not to the last bin or one past the array.
    const double cases[] = {440.0, 440.0 * (1 + 1e-9), 440.0 * (1 - 1e-9), 880.0 * (1 - 1e-9),
                            220.0, 110.0 * (1 - 1e-12)};
    for (double f : cases) {
        double acc[kKeyChromaBins] = {};
        AddKeyChroma(acc, f, 2.0);
        // The amount is halved and split into shares of 0.28, 0.44 and 0.28. Here all three meet
        // in one bin: 0.28 + 0.44 + 0.28 = 1.0.
        EXPECT_DOUBLE_EQ(acc[0], 2.0 * 0.5 * 0.28 * 2 + 2.0 * 0.5 * 0.44) << f;
        for (int b = 1; b < kKeyChromaBins; ++b)
            EXPECT_EQ(acc[b], 0.0) << f << " bin " << b;
    }
}

TEST(KeyDetectionChroma, SplitsBetweenNeighbouringBins)
{
    // c = 1.3 above A: bins 1, 1, 2.
    double acc[kKeyChromaBins] = {};
    AddKeyChroma(acc, 440.0 * std::pow(2.0, 1.3 / 48.0), 1.0);
    // The lower and middle shares fall in bin 1 and the upper one in bin 2: 0.36 and 0.14,
    // together half of the amount 1.0.
    EXPECT_DOUBLE_EQ(acc[1], 0.5 * 0.28 + 0.5 * 0.44);
    EXPECT_DOUBLE_EQ(acc[2], 0.5 * 0.28);
}

TEST(KeyDetectionNaming, StepsAndPreferences)
{
    struct Case
    {
        // tonic counts semitones up from A and step counts quarters of a semitone above that. Step
        // 3 takes the next name with a tuning of -0.25, and from tonic 11 this wraps round to A.
        // At step 2, midway, the preferred name decides the sign.
        int tonic, step, mode;
        const char* text;
        double tuning;
    } cases[] = {
        {0, 0, 0, "A Major", 0.0},
        {3, 2, 0, "C Major", 0.5},  // C preferred over C#
        {2, 2, 0, "C Major", -0.5}, // B less preferred than C
        {0, 1, 1, "A Minor (Natural)", 0.25},
        {11, 3, 0, "A Major", -0.25},
        {9, 2, 1, "F# Minor (Natural)", 0.5}, // 0.0344 > 0.0414 is false: G
    };
    // Sets what the last row expects: tonic 9 is F#, two quarters up is midway to G, and G is the
    // name taken, so the tuning is -0.5.
    cases[5].text = "G Minor (Natural)";
    cases[5].tuning = -0.5;
    for (const Case& c : cases) {
        KeyCandidate k;
        k.tonic = c.tonic;
        k.step = c.step;
        k.mode = c.mode;
        char text[260];
        double tuning = 9;
        NameKeyCandidate(k, text, &tuning);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(tuning, c.tuning);
    }
}

TEST(KeyDetectionScore, RelativeMinorExaminedFirstWinsATie)
{
    double acc[kKeyChromaBins] = {};
    for (int semitone : {0, 2, 3, 5, 7, 8, 10}) // A B C D E F G
        acc[4 * semitone] = 1.0;
    // A minor and C major hold the same seven notes and double the same one, G, so both score 6 *
    // 1 + 2 = 8. An equal score does not displace the candidate examined earlier.
    KeyCandidate k = ScoreKeyCandidates(acc);
    EXPECT_EQ(k.tonic, 0);
    EXPECT_EQ(k.step, 0);
    EXPECT_EQ(k.mode, 1);
    EXPECT_EQ(k.best, 8.0);
    // Every note contributes its weight for each candidate holding it.
    EXPECT_EQ(k.total, 7 * 16.0);
    // F raised to F#: G major's notes, whose relative minor E comes first.
    acc[4 * 8] = 0.0;
    acc[4 * 9] = 1.0;
    k = ScoreKeyCandidates(acc);
    EXPECT_EQ(k.tonic, 7);
    EXPECT_EQ(k.mode, 1);
}

TEST(KeyDetection, SilenceGivesAMajorWithoutConfidence)
{
    LSoundSource source(new TestBufferSource(kKeyDetectRate, 1, std::vector<float>(20 * kKeyDetectRate)));
    KeyProgressContext task;
    KeyRun run = RunDetection(source, &task);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.text, "A Major");
    EXPECT_EQ(run.tuning, 0.0);
    // Silence still succeeds and still gets a name; the confidence of 0 is what tells a caller
    // that the name carries no meaning.
    EXPECT_EQ(run.confidence, 0.0);
}

TEST(KeyDetection, PassesFollowLengthAndConfidence)
{
    struct Case
    {
        // A pass reads 138 * 1194 = 164772 frames, about 14.9 s at 11025 Hz, so 20 s has room for
        // one pass and 60 s for three.
        double seconds;
        int reports; // 138 blocks per pass
        LSoundTime first_position;
    } cases[] = {
        {20.0, 138, 0},               // about 5 s left after one pass
        {60.0, 3 * 138, 0},           // analysed from the start
        {100.0, 3 * 138, 15 * 11025}, // from second 15, at most three passes
    };
    for (const Case& c : cases) {
        auto* buffer = new TestBufferSource(kKeyDetectRate, 1, Noise(c.seconds, kKeyDetectRate));
        LSoundTime first = -1;
        buffer->on_read = [&](TestBufferSource& s) {
            // The hook sees the position after the read, so one block is taken off to find where
            // it began. Later reads are ignored, as first is no longer -1.
            if (first < 0)
                first = s.position - 1194;
        };
        LSoundSource source(buffer);
        KeyProgressContext task;
        KeyRun run = RunDetection(source, &task);
        EXPECT_EQ(run.result, 0) << c.seconds;
        EXPECT_EQ(task.reports, c.reports) << c.seconds;
        EXPECT_EQ(first, c.first_position) << c.seconds;
        EXPECT_GT(run.confidence, 0.0);
        EXPECT_LT(run.confidence, kKeyConfidenceEnough) << c.seconds;
        // The integer division comes first and gives the passes made, 1 or 3, so the last progress
        // is 1/3 or 1. A run of one pass is not topped up to 1.
        EXPECT_NEAR(task.last, c.reports / 138 / 3.0, 1e-12);
    }
}

TEST(KeyDetection, ConfidentToneStopsAfterOnePass)
{
    // The noise case shows that 60 s allows three passes, so 138 reports here mean that the
    // confidence ended the run.
    LSoundSource source(new TestBufferSource(kKeyDetectRate, 1, Tones({440.0}, 60.0, kKeyDetectRate)));
    KeyProgressContext task;
    KeyRun run = RunDetection(source, &task);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(task.reports, 138);
    // Only bin 0 holds energy: the best candidate doubles A (B minor's
    // seventh, examined before D major's fifth) out of 16 weights.
    EXPECT_EQ(run.text, "B Minor (Natural)");
    EXPECT_EQ(run.tuning, 0.0);
    EXPECT_NEAR(run.confidence, 2.0 / 16.0, 0.01);
}

TEST(KeyDetection, ScaleAndTuningFromRealAudio)
{
    auto hz = [](double semitonesAboveA, double cents) {
        // cents is a fraction of a semitone here, not a hundredth: 0.25 shifts a note by one
        // chroma bin.
        return 440.0 * std::pow(2.0, (semitonesAboveA + cents) / 12.0);
    };
    // A C-major scale played evenly at 44.1 kHz stereo: converted inside.
    const int scale[] = {3, 5, 7, 8, 10, 12, 14};
    auto playScale = [&](double cents, int32_t rate) {
        std::vector<float> s;
        for (int i = 0; i < 40; ++i) {
            std::vector<float> note = Tones({hz(scale[i % 7], cents)}, 0.5, rate);
            s.insert(s.end(), note.begin(), note.end());
        }
        return s;
    };
    std::vector<float> mono = playScale(0.0, 44100);
    std::vector<float> stereo(mono.size() * 2);
    for (size_t i = 0; i < mono.size(); ++i)
        stereo[2 * i] = stereo[2 * i + 1] = mono[i];
    LSoundSource source(new TestBufferSource(44100, 2, stereo));
    KeyProgressContext task;
    KeyRun run = RunDetection(source, &task);
    EXPECT_EQ(run.result, 0);
    // Both keys hold these seven notes, so either name is a correct answer.
    EXPECT_TRUE(run.text == "C Major" || run.text == "A Minor (Natural)") << run.text;
    EXPECT_EQ(run.tuning, 0.0);
    // The handle went in by reference and now leads to the converted stream, so the caller
    // continues with mono at the detection rate.
    EXPECT_EQ(source->GetRate(), kKeyDetectRate);
    EXPECT_EQ(source->GetChannels(), 1);

    // The same scale a quarter semitone sharp.
    LSoundSource tuned(new TestBufferSource(kKeyDetectRate, 1, playScale(0.25, kKeyDetectRate)));
    run = RunDetection(tuned, &task);
    EXPECT_TRUE(run.text == "C Major" || run.text == "A Minor (Natural)") << run.text;
    EXPECT_EQ(run.tuning, 0.25);
}

TEST(KeyDetection, CancelledInFirstPassLeavesOutputsEmpty)
{
    LSoundSource source(new TestBufferSource(kKeyDetectRate, 1, Noise(20.0, kKeyDetectRate)));
    KeyProgressContext task(10);
    KeyRun run = RunDetection(source, &task);
    // Result 1 means cancelled, as opposed to 0 for done and 2 for the invalid samples below. The
    // outputs are cleared even so, although RunDetection passed them in filled or unset.
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.text, "");
    EXPECT_EQ(run.tuning, 0.0);
    EXPECT_EQ(run.confidence, 0.0);
}

TEST(KeyDetection, InvalidSamplesFail)
{
    std::vector<float> s(20 * kKeyDetectRate, std::nanf(""));
    LSoundSource source(new TestBufferSource(kKeyDetectRate, 1, s));
    KeyProgressContext task;
    KeyRun run = RunDetection(source, &task);
    EXPECT_EQ(run.result, 2);
    EXPECT_EQ(run.text, "");
}
