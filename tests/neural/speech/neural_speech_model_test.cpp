/*
 * Tests the speech model's token choice, text assembly and audio front end with its two networks
 * replaced by a script. ScriptedModel answers decoder calls from prepared score rows and records
 * what it was called with, while the choosing, timing and windowing code of the base class runs
 * unchanged. Some tests enter at one stage, through DecodeWindow, DecodeTokens, ReadFrame or
 * ComputeLogMel; others run Recognize from samples to segments. The token table and the mel filter
 * bank are files that a test or its fixture writes before it creates the model.
 */
#include "neural/speech/neural_speech_model.h"

#include "core/settings/settings_store.h"
#include "neural/speech/speech_test_helper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Finite, so arithmetic on it gives no NaN, yet so low that its exponential is 0: tokens a step
// does not name add nothing to a probability sum.
constexpr float kUnlikely = -1e30f;
// Length of one score row, with one entry for each token.
constexpr uint64_t kV = 51865;

using Row = std::vector<std::pair<int32_t, float>>;

// The encoder does nothing and the decoder answers scripted rows: every
// token kUnlikely but the ones a step names (step 0 is the prompt's last row).
class ScriptedModel : public LNeuralSpeechModel
{
public:
    using LNeuralSpeechModel::LNeuralSpeechModel;

    // Leaves the output untouched, as the scripted decoder does not read it. The mel window is
    // copied so that a test can look at it after the call.
    int RunEncoder(LTaskContext*, const float* mel, float*) override
    {
        ++encoderRuns;
        lastMel.assign(mel, mel + kSpeechMelBands * kSpeechMelFrames);
        return 0;
    }
    // Mode 0 is the prompt pass and returns three rows, one for each prompt token; other modes
    // return one row for the single token passed in.
    int RunDecoder(LTaskContext*, std::vector<float>& scores, float*, float*, uint8_t mode, int32_t token,
                   uint64_t offset, float* const*, float* const*, float* const*, float* const*) override
    {
        // The prompt pass restarts the script, so each window of a longer recording replays the
        // same steps.
        step = mode == 0 ? 0 : step + 1;
        calls.push_back({mode, token, offset});
        scores.assign(mode == 0 ? 3 * kV : kV, kUnlikely);
        // The third row scores the token that follows the whole prompt, and that is the one step 0
        // scripts.
        float* row = scores.data() + (mode == 0 ? 2 * kV : 0);
        // Past the end of the script its last row repeats, which lets two rows describe an endless
        // decode. The size is tested first because size() - 1 would wrap around on an empty
        // script.
        const Row& r = steps.empty() ? Row() : steps[std::min<size_t>(step, steps.size() - 1)];
        for (auto [t, v] : r)
            row[t] = v;
        // The no-speech score sits in the first row, apart from the step 0 scores in the third.
        if (mode == 0)
            scores[kSpeechTokenNoSpeech] = noSpeech;
        return 0;
    }
    int DecodeTokens(LTaskContext* task, const int32_t* tokens, uint64_t first, uint64_t end,
                     uint64_t& position) override
    {
        // Recorded before the base method moves the position on, so each entry is the frame at
        // which a window's tokens began.
        decodeEntries.push_back(position);
        return LNeuralSpeechModel::DecodeTokens(task, tokens, first, end, position);
    }

    struct Call
    {
        uint8_t mode;
        int32_t token;
        uint64_t offset;
    };
    // One row for each decoder call of a window, counting the prompt pass as the first.
    std::vector<Row> steps;
    float noSpeech = 0.0f;
    size_t step = 0;
    int encoderRuns = 0;
    std::vector<Call> calls;
    std::vector<uint64_t> decodeEntries;
    std::vector<float> lastMel;
};

// Runs one window without encoder output or caches; the null pointers are harmless because
// RunDecoder ignores them.
LSpeechDecodeResult Decode(ScriptedModel& model)
{
    float* none[4] = {};
    const int32_t prompt[3] = {kSpeechTokenStart, kSpeechTokenLanguage, kSpeechTokenTranscribe};
    LSpeechDecodeResult result;
    EXPECT_EQ(model.DecodeWindow(nullptr, prompt, nullptr, none, none, none, none, &result), 0);
    return result;
}

// Drops the three prompt tokens that the result carries in front of the chosen ones.
std::vector<int32_t> Decoded(const LSpeechDecodeResult& r)
{
    return std::vector<int32_t>(r.tokens.begin() + 3, r.tokens.end());
}

// Timestamps count in steps of 20 ms, so Ts(50) stands for 1.00 s.
constexpr int32_t Ts(int k)
{
    return kSpeechTokenTimestamp + k;
}

// A segment holds only an offset and a length into the text of its model, so it can be read only
// while that model lives.
std::string SegmentText(const LNeuralSpeechModel& m, const LSpeechSegment* s)
{
    return std::string(m.text.Text() + s->textOffset, s->textLength);
}

} // namespace

class NeuralSpeechDecoding : public SpeechSandbox
{
protected:
    // The constructor needs a source; tests that enter at DecodeWindow or DecodeTokens take
    // nothing from its content.
    LSoundSource silence_ = MakeSpeechSource(16000, 1, std::vector<float>(16000, 0.0f));
};

TEST_F(NeuralSpeechDecoding, TimestampRulesChooseTheTokens)
{
    // In the second case, step 1 must give text after the lone Ts(0), so 500 wins with 1 against
    // 9. Ts(36) then follows text and has to be paired, which rules out 500 at step 3; after the
    // pair, timestamps are out and 500 wins. In the last two cases the summed probabilities
    // decide: ten timestamps at 0.5 weigh 10 · e^0.5 = 16.5 against e^2 = 7.4, but nine weigh
    // 14.84 against e^2.7 = 14.88.
    struct Case
    {
        const char* what;
        std::vector<Row> steps;
        std::vector<int32_t> expected;
    } cases[] = {
        {"the first token is a timestamp of at most 1.00 s; blank and end of text are out at step 0",
         {{{100, 10}, {kSpeechTokenBlank, 20}, {kSpeechTokenEndOfText, 20}, {Ts(60), 9}, {Ts(50), 1}},
          {{kSpeechTokenEndOfText, 0}}},
         {Ts(50), kSpeechTokenEndOfText}},
        {"suppressed tokens never win; text after a lone timestamp, then the pair rule both ways",
         {{{Ts(0), 0}},
          {{1, 10}, {kSpeechTokenNoTimestamps, 10}, {50361, 10}, {500, 1}, {Ts(3), 9}},
          {{500, 5}, {Ts(36), 6}},
          {{500, 9}, {Ts(46), 8}, {kSpeechTokenEndOfText, 7}},
          {{500, 9}, {Ts(50), 8}, {kSpeechTokenEndOfText, 7}},
          {{kSpeechTokenEndOfText, 3}, {500, 1}}},
         {Ts(0), 500, Ts(36), Ts(46), 500, kSpeechTokenEndOfText}},
        {"timestamps together likelier than the best token: text is suppressed, first index on ties",
         {{{Ts(0), 0}},
          {{100, 1}},
          {{100, 2.0f}, {Ts(6), 0.5f}, {Ts(7), 0.5f}, {Ts(8), 0.5f}, {Ts(9), 0.5f}, {Ts(10), 0.5f}, {Ts(11), 0.5f},
           {Ts(12), 0.5f}, {Ts(13), 0.5f}, {Ts(14), 0.5f}, {Ts(15), 0.5f}},
          {{kSpeechTokenEndOfText, 1}}},
         {Ts(0), 100, Ts(6), kSpeechTokenEndOfText}},
        {"nine timestamps are not enough against one text token of 2.7",
         {{{Ts(0), 0}},
          {{100, 1}},
          {{100, 2.7f}, {Ts(6), 0.5f}, {Ts(7), 0.5f}, {Ts(8), 0.5f}, {Ts(9), 0.5f}, {Ts(10), 0.5f}, {Ts(11), 0.5f},
           {Ts(12), 0.5f}, {Ts(13), 0.5f}, {Ts(14), 0.5f}},
          {{kSpeechTokenEndOfText, 1}}},
         {Ts(0), 100, 100, kSpeechTokenEndOfText}},
    };
    // A fresh model for each case starts with an empty call log.
    for (const Case& c : cases) {
        ScriptedModel model(silence_);
        model.steps = c.steps;
        EXPECT_EQ(Decoded(Decode(model)), c.expected) << c.what;
        // The prompt pass first, then one token per step at offsets 3, 4, ...
        ASSERT_EQ(model.calls.size(), c.expected.size()) << c.what;
        EXPECT_EQ(model.calls[0].mode, 0);
        // Each call gets the token chosen by the one before. The last token is not fed back, so
        // four expected tokens mean a prompt pass and three single steps.
        for (size_t i = 1; i < model.calls.size(); ++i) {
            EXPECT_EQ(model.calls[i].mode, 1);
            EXPECT_EQ(model.calls[i].offset, 2 + i);
            EXPECT_EQ(model.calls[i].token, c.expected[i - 1]);
        }
    }
}

TEST_F(NeuralSpeechDecoding, LogProbabilitySumTakesTheRunnerUpForEndOfText)
{
    ScriptedModel model(silence_);
    // Two equal timestamps: ln ½. End of text beside a token three times less
    // likely: the runner-up's ln ¼ counts, not end of text's ln ¾.
    model.steps = {{{Ts(0), 0}, {Ts(1), 0}}, {{kSpeechTokenEndOfText, 0}, {100, -std::log(3.0f)}}};
    const LSpeechDecodeResult r = Decode(model);
    EXPECT_EQ(Decoded(r), (std::vector<int32_t>{Ts(0), kSpeechTokenEndOfText}));
    // ln ½ + ln ¼ = ln ⅛, which is -ln 8.
    EXPECT_NEAR(r.logProbabilitySum, -std::log(8.0), 1e-5);
}

TEST_F(NeuralSpeechDecoding, StopsAfter224StepsWithoutEndOfText)
{
    ScriptedModel model(silence_);
    // The second row repeats for the rest of the window, so end of text never becomes likely.
    model.steps = {{{Ts(0), 0}}, {{100, 5}}};
    const LSpeechDecodeResult r = Decode(model);
    EXPECT_EQ(r.tokens.size(), 3u + 224u);
    // The prompt pass already yields the first token, so 224 tokens take 224 calls, 223 of them
    // with a single token.
    EXPECT_EQ(model.calls.size(), 224u);
}

// Adds a token table in which the line index is the token id: id 300 reads " tok300", with the
// leading space as part of the text.
class NeuralSpeechTokens : public NeuralSpeechDecoding
{
protected:
    void SetUp() override
    {
        NeuralSpeechDecoding::SetUp();
        // Lines end in LF, CR and CR LF; some texts are not ASCII.
        std::string table;
        for (int i = 0; i < 600; ++i) {
            table += i == 7 ? std::string(" grüße") : " tok" + std::to_string(i);
            // i % 3 picks the line end, so neighbouring lines differ. A reader that took CR LF for
            // two line ends would shift the ids that follow.
            table += i % 3 == 0 ? "\n" : i % 3 == 1 ? "\r" : "\r\n";
        }
        // Binary mode keeps the mixed line ends as written. The temporary stream closes at the end
        // of the statement, so the file is complete before a model opens it.
        std::ofstream(Component(kTokenTableComponentName), std::ios::binary) << table;
    }
};

TEST_F(NeuralSpeechTokens, PhrasesBetweenTimestamps)
{
    // Positions count 10 ms frames and a timestamp step covers two of them. In the first case,
    // frame 300 gives 3,000 ms, Ts(50) adds 1,000 ms, and the position moves on by 100 to 400. In
    // the second, Ts(10) closes one phrase and opens the next, and nothing after end of text
    // counts, so the position ends at 2 · 20 = 40.
    struct Case
    {
        const char* what;
        std::vector<int32_t> tokens;
        uint64_t position;
        std::vector<std::tuple<std::string, int64_t, int64_t>> segments;
        uint64_t after;
    } cases[] = {
        {"one phrase in a window at frame 300", {Ts(0), 300, Ts(50)}, 300, {{" tok300", 3000, 4000}}, 400},
        {"two phrases; end of text stops; special tokens are skipped",
         {Ts(0), 301, 50300, 7, Ts(10), 8, Ts(20), kSpeechTokenEndOfText, 9, Ts(30)},
         0,
         {{" tok301 grüße", 0, 200}, {" tok8", 200, 400}},
         40},
        {"text without a closing timestamp is dropped", {Ts(0), 5}, 100, {}, 100},
        {"timestamps alone move the position", {Ts(0), Ts(25)}, 10, {}, 60},
        {"a later id after an earlier one, and back", {Ts(0), 599, 2, Ts(1)}, 0, {{" tok599 tok2", 0, 20}}, 2},
    };
    for (const Case& c : cases) {
        ScriptedModel model(silence_);
        // DecodeTokens changes its position argument, so it gets a copy and the table stays
        // constant.
        uint64_t position = c.position;
        EXPECT_EQ(model.DecodeTokens(nullptr, c.tokens.data(), 0, c.tokens.size(), position), 0) << c.what;
        EXPECT_EQ(position, c.after) << c.what;
        std::vector<std::tuple<std::string, int64_t, int64_t>> got;
        for (const LSpeechSegment* s = model.segments; s; s = s->next)
            got.emplace_back(SegmentText(model, s), s->startMs, s->endMs);
        EXPECT_EQ(got, c.segments) << c.what;
    }
}

// A missing table is not an error: the call returns 0 and leaves no segments.
TEST_F(NeuralSpeechTokens, MissingTableGivesNoText)
{
    std::remove(Component(kTokenTableComponentName).c_str());
    ScriptedModel model(silence_);
    const int32_t tokens[] = {Ts(0), 300, Ts(50)};
    uint64_t position = 0;
    EXPECT_EQ(model.DecodeTokens(nullptr, tokens, 0, 3, position), 0);
    EXPECT_EQ(model.segments, nullptr);
    EXPECT_TRUE(model.text.IsEmpty());
}

class NeuralSpeechFrontEnd : public NeuralSpeechDecoding
{
protected:
    // Writes a bank of random weights, one row of kSpeechPowerBins for each filter, and keeps it
    // in bank_ so that a test can compute expected energies. The fixed seed makes runs repeatable;
    // a smaller count gives a file that is too short.
    void WriteBank(size_t filters = kSpeechMelBands)
    {
        bank_.resize(filters * kSpeechPowerBins);
        std::mt19937 rng(3);
        FillUniform(rng, bank_.data(), bank_.size(), 0.0f, 0.01f);
        WriteFloatFile(Component(kMelFilterComponentName), bank_.data(), bank_.size());
    }
    std::vector<float> bank_;
};

TEST_F(NeuralSpeechFrontEnd, FramesPastTheEndReadZeros)
{
    std::vector<float> ramp(10000);
    // Each sample holds its index plus one, so a value tells where it came from and 0 can only be
    // padding.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i + 1);
    ScriptedModel model(MakeSpeechSource(16000, 1, ramp));
    // Set by hand, because ReadFrame is called here without Recognize.
    model.totalSamples = ramp.size();
    const float* first = model.ReadFrame(0);
    EXPECT_EQ(first[511], 512.0f);
    // A refill near the end: what lies past the source is silence, not the
    // samples of the earlier read.
    const float* last = model.ReadFrame(9800);
    // ReadFrame takes a sample offset, so 200 of the 10,000 samples remain from 9,800 on and the
    // other 312 have to be zero.
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(last[i], i < 200 ? float(9801 + i) : 0.0f) << i;
    // Overlapping frames keep their samples.
    const float* near = model.ReadFrame(9760);
    EXPECT_EQ(near[0], 9761.0f);
    EXPECT_EQ(near[239], 10000.0f);
    EXPECT_EQ(near[240], 0.0f);
}

// Compares both modes of ComputeLogMel with the formula worked out directly in double precision.
TEST_F(NeuralSpeechFrontEnd, LogMelFormulaAndShortBank)
{
    WriteBank();
    ScriptedModel model(silence_);
    const uint64_t frames = 4;
    std::vector<float> power(frames * kSpeechPowerBins);
    std::mt19937 rng(5);
    FillUniform(rng, power.data(), power.size(), 0.0f, 1.0f);
    std::fill(power.begin() + kSpeechPowerBins, power.begin() + 2 * kSpeechPowerBins, 0.0f); // silent frame
    // Max-only raises the floor to the highest log energy.
    model.logMelFloor = -1e30f;
    // In this mode only the floor is updated, so no output buffer is passed.
    ASSERT_EQ(model.ComputeLogMel(nullptr, power.data(), frames, true, nullptr, 0), 0);
    double highest = -1e300;
    std::vector<double> expected(kSpeechMelBands * frames);
    for (uint64_t b = 0; b < kSpeechMelBands; ++b)
        for (uint64_t f = 0; f < frames; ++f) {
            double e = 0;
            for (uint64_t k = 0; k < kSpeechPowerBins; ++k)
                e += double(bank_[b * kSpeechPowerBins + k]) * power[f * kSpeechPowerBins + k];
            // Clamping the energy at 1e-10 keeps the logarithm finite: the silent frame gives -10.
            expected[b * frames + f] = std::log10(std::max(1e-10, e));
            highest = std::max(highest, expected[b * frames + f]);
        }
    EXPECT_NEAR(model.logMelFloor, highest, 1e-5);
    // A floor just below the maximum makes the clamp take effect, for the silent frame above all.
    model.logMelFloor = float(highest - 0.5);
    // Rows are 10 wide for 4 frames, so a wrong row stride or a write too far shows up against the
    // -99 filling.
    std::vector<float> out(kSpeechMelBands * 10, -99.0f);
    ASSERT_EQ(model.ComputeLogMel(nullptr, power.data(), frames, false, out.data(), 10), 0);
    for (uint64_t b = 0; b < kSpeechMelBands; ++b)
        for (uint64_t f = 0; f < frames; ++f)
            ASSERT_NEAR(out[b * 10 + f], (std::max(expected[b * frames + f], highest - 0.5) + 4) / 4, 1e-5) << b;
    EXPECT_EQ(out[4], -99.0f); // only the frames asked for

    // One row fewer than the 80 bands the model reads has to fail instead of using incomplete
    // weights.
    WriteBank(79);
    ScriptedModel shortBank(silence_);
    EXPECT_EQ(shortBank.ComputeLogMel(nullptr, power.data(), frames, false, out.data(), 10), 2);
}

TEST_F(NeuralSpeechFrontEnd, ShortSourceAndSilenceEndAtOnce)
{
    WriteBank();
    // At 160 samples for each 10 ms frame, 159 samples do not fill one. The scripted decoder would
    // answer if asked, so zero encoder runs show that recognition ended before the first window.
    struct Case
    {
        const char* what;
        std::vector<float> samples;
    } cases[] = {
        {"159 samples", std::vector<float>(159, 0.5f)},
        {"five seconds of silence", std::vector<float>(80000, 0.0f)},
    };
    for (const Case& c : cases) {
        ScriptedModel model(MakeSpeechSource(16000, 1, c.samples));
        model.steps = {{{Ts(0), 0}}, {{kSpeechTokenEndOfText, 0}}};
        EXPECT_EQ(model.Recognize(nullptr), 0) << c.what;
        EXPECT_EQ(model.encoderRuns, 0) << c.what;
        EXPECT_TRUE(model.text.IsEmpty()) << c.what;
        EXPECT_EQ(model.segments, nullptr) << c.what;
    }
}

TEST_F(NeuralSpeechFrontEnd, LeadingSilenceIsSkippedToSeventeenFramesBeforeTheSpeech)
{
    WriteBank();
    // 2 s of silence, then noise at 44.1 kHz stereo: converted to 16 kHz mono.
    std::vector<float> mono = NoiseAfterSilence(88200, 441000, 0.5f);
    std::vector<float> stereo(mono.size() * 2);
    // Both channels carry the same signal, so mixing down to mono gives the noise back unchanged.
    for (size_t i = 0; i < mono.size(); ++i)
        stereo[2 * i] = stereo[2 * i + 1] = mono[i];
    ScriptedModel model(MakeSpeechSource(44100, 2, stereo));
    model.steps = {{{Ts(0), 0}}, {{kSpeechTokenEndOfText, 0}}};
    EXPECT_EQ(model.Recognize(nullptr), 0);
    ASSERT_GE(model.decodeEntries.size(), 1u);
    // The noise starts in frame 200 (its first 512 samples reach back to
    // frame 197); the fifth loud frame releases it with 17 frames before it.
    EXPECT_GE(model.decodeEntries[0], 200u - 3 - 13);
    EXPECT_LE(model.decodeEntries[0], 200u - 13);
    // The window's first frames are filled, the floor 8 below its loudest.
    float hi = -1e30f, lo = 1e30f;
    for (uint64_t b = 0; b < kSpeechMelBands; ++b)
        for (uint64_t f = 0; f < 2000; ++f) {
            hi = std::max(hi, model.lastMel[b * kSpeechMelFrames + f]);
            lo = std::min(lo, model.lastMel[b * kSpeechMelFrames + f]);
        }
    // Rules out a window of one constant value, which would pass the next check as well.
    EXPECT_GT(hi, lo);
    // The output is (x + 4) / 4, so a range of 8 in log energy becomes 2.
    EXPECT_LE(hi - lo, 2.0f + 1e-5f);
}

// A window is dropped only if both signs agree, a high no-speech score and a low average; the
// second and third cases each fail one of them.
TEST_F(NeuralSpeechFrontEnd, NoSpeechWindowsAreDropped)
{
    WriteBank();
    struct Case
    {
        float noSpeech;
        double average;
        bool dropped;
    } cases[] = {{0.9f, -1.2, true}, {0.9f, -0.9, false}, {0.7f, -1.2, false}, {0.81f, -1.05, true}};
    for (const Case& c : cases) {
        // Tokens: prompt, a timestamp (ln ½), end of text, whose runner-up y
        // gives the wanted average over count − 2 = 3 tokens.
        const double runnerUp = 3 * c.average + std::log(2.0);
        // Solves for the score that gives token 100 the probability e^runnerUp beside end of text
        // at 0. For an average of -1.2, runnerUp is -3.6 + 0.693 = -2.907, so y = -ln(18.3 - 1) =
        // -2.85; the probability is then 1 / 18.3.
        const float y = float(-std::log(std::exp(-runnerUp) - 1.0));
        ScriptedModel model(MakeSpeechSource(16000, 1, NoiseAfterSilence(0, 16000 * 35, 0.5f)));
        model.noSpeech = c.noSpeech;
        model.steps = {{{Ts(0), 0}, {Ts(1), 0}}, {{kSpeechTokenEndOfText, 0}, {100, y}}};
        EXPECT_EQ(model.Recognize(nullptr), 0);
        // 35 s of noise take two windows in each case, so recognition goes on after a dropped one.
        EXPECT_EQ(model.encoderRuns, 2) << c.noSpeech << " " << c.average;
        // A dropped window does not reach DecodeTokens and so leaves no entry.
        EXPECT_EQ(model.decodeEntries.size(), c.dropped ? 0u : 2u) << c.noSpeech << " " << c.average;
    }
}
