/*
 * Estimates the musical key of a sound, its tuning offset and a confidence. Each block is
 * transformed twice, a short lag apart, and the phase change between the two spectra refines the
 * frequency of each bin. AddKeyChroma folds those frequencies into one octave of quarter-semitone
 * bins, ScoreKeyCandidates matches the bins against the major and minor profiles at every tonic
 * and tuning step, and NameKeyCandidate words the winner. DetectMusicalKey drives up to three
 * passes over successive stretches of the sound, all adding to one accumulator, and stops early
 * once the confidence suffices. It returns 0 when done, 1 when cancelled and 2 on failure.
 */
#include "audio/stream/key_detection.h"

#include "audio/stream/fft.h"
#include "audio/stream/fft_buffer.h"
#include "audio/stream/resample.h"
#include "core/text/formatter.h"
#include "core/threads/task_context.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

// Degrees are semitones above the tonic, with 12 standing for the tonic itself. Both weight rows
// sum to 8, so the two modes compare on equal terms.
const KeyProfile kKeyProfiles[2] = {
    {"Major", 7, {2, 4, 5, 7, 9, 11, 12}, {1, 1, 1, 2, 1, 1, 1}},
    {"Minor (Natural)", 7, {2, 3, 5, 7, 8, 10, 12}, {1, 1, 1, 1, 1, 2, 1}},
};

// The list starts at A because chroma bin 0 is 440 Hz; the order must follow the bins.
const char* const kKeyNoteNames[12] = {"A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#"};

const double KeyPreferenceTable[2][12] = {
    {0.065, 0.0399, 0.0311, 0.108, 0.0321, 0.0803, 0.0481, 0.0611, 0.057, 0.0315, 0.0755, 0.0295},
    {0.0572, 0.0245, 0.0388, 0.0549, 0.0296, 0.0501, 0.0289, 0.0544, 0.0329, 0.0344, 0.0414, 0.0227},
};

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kQuarterSemitoneLog = 0.01444056626166563; // ln 2 / 48

int64_t DurationMs(LSoundTime frames, int32_t rate)
{
    if (rate <= 0)
        return 0;
    // Whole seconds and the remainder are converted apart, so the product with 1000 stays small
    // even for huge frame counts.
    return (frames / rate) * 1000 + (frames % rate) * 1000 / rate;
}

} // namespace

KeyAnalysisShape GetKeyAnalysisShape()
{
    const float n = static_cast<float>(1u << kKeyFFTOrder);
    const float rate = static_cast<float>(kKeyDetectRate);
    KeyAnalysisShape shape;
    shape.lo = static_cast<int>(n * 100.0f / rate + 0.5f);
    shape.hi = static_cast<int>(n * 2000.0f / rate + 0.5f);
    // This reduces to a sixth of the transform size, rounded down: 4096 points would give 682. The
    // block is longer by that lag so that the second window fits.
    shape.lag =
        static_cast<int>((1.0 / (kKeyDetectRate / static_cast<double>(n) * 3.0)) * 0.5 * kKeyDetectRate);
    shape.block = static_cast<int>(n) + shape.lag;
    return shape;
}

void AddKeyChroma(double accumulator[kKeyChromaBins], double f, double a)
{
    // f must be positive and finite, or these loops would not end. Afterwards it lies in [440,
    // 880).
    while (f >= 880.0)
        f *= 0.5;
    while (f < 440.0)
        f *= 2.0;
    const double c = std::log(f / 440.0) / kQuarterSemitoneLog;
    // The offsets are the single-precision constants, widened.
    const double near = static_cast<double>(0.1f);
    const double far = static_cast<double>(0.9f);
    // The three shares sum to 1 and soften the bin borders: c = 10.3 puts 0.72 of the halved
    // amplitude in bin 10 and 0.28 in bin 11. The modulo wraps the top of the octave to bin 0.
    accumulator[static_cast<int64_t>(c + near) % kKeyChromaBins] += a * 0.5 * 0.28;
    accumulator[static_cast<int64_t>(c + 0.5) % kKeyChromaBins] += a * 0.5 * 0.44;
    accumulator[static_cast<int64_t>(c + far) % kKeyChromaBins] += a * 0.5 * 0.28;
}

KeyCandidate ScoreKeyCandidates(const double accumulator[kKeyChromaBins])
{
    KeyCandidate result;
    bool have = false;
    for (int t = 0; t < 12; ++t) {
        for (int q = 0; q < 4; ++q) {
            for (int m = 0; m < 2; ++m) {
                const KeyProfile& profile = kKeyProfiles[m];
                double score = 0.0;
                for (uint32_t j = 0; j < profile.count; ++j)
                    score +=
                        profile.weights[j] * accumulator[(q + 4 * (profile.degrees[j] + t)) % kKeyChromaBins];
                // The first candidate is taken whatever its score, and a tie keeps the earlier
                // one.
                if (!have || score > result.best) {
                    result.tonic = t;
                    result.step = q;
                    result.mode = m;
                    result.best = score;
                    have = true;
                }
                result.total += score;
            }
        }
    }
    return result;
}

void NameKeyCandidate(const KeyCandidate& candidate, char text[260], double* tuning)
{
    // A step is a quarter semitone above the tonic, so step 3 reads better as the next note, 0.25
    // flat. Step 2 is equally far from both notes and the preference table decides: between B and
    // C major, 0.0311 against 0.108 picks C at -0.5.
    const int t = candidate.tonic;
    const int m = candidate.mode;
    const int next = (t + 1) % 12;
    int note = t;
    double offset = 0.0;
    switch (candidate.step) {
    case 1:
        offset = 0.25;
        break;
    case 2:
        if (KeyPreferenceTable[m][t] > KeyPreferenceTable[m][next]) {
            offset = 0.5;
        } else {
            note = next;
            offset = -0.5;
        }
        break;
    case 3:
        note = next;
        offset = -0.25;
        break;
    default:
        break;
    }
    FormatToBuffer(text, 260, "%s %s", kKeyNoteNames[note], kKeyProfiles[m].name);
    *tuning = offset;
}

int DetectMusicalKey(LTaskContext* task, char keyText[260], double* tuning, double* confidence,
                     LSoundSource& source)
{
    // The results are cleared first, so a failure before the first pass ends leaves them empty.
    keyText[0] = '\0';
    *tuning = 0.0;
    *confidence = 0.0;

    ConvertSourceFormat(kKeyDetectRate, 1, source);
    const int32_t rate = kKeyDetectRate;
    const LSoundTime length = source->GetLength();
    LSoundTime position = 0;
    if (DurationMs(length, rate) >= 91000)
        position = 15 * static_cast<LSoundTime>(rate); // skip the intro of longer pieces
    source->Seek(position);

    double accumulator[kKeyChromaBins] = {};
    const KeyAnalysisShape shape = GetKeyAnalysisShape();
    const uint64_t n = 1u << kKeyFFTOrder;
    const double lag = shape.lag;

    LFFT fft;
    if (!fft.Init(kKeyFFTOrder))
        return 2;
    const std::vector<float> window = MakeHammingWindow(n);
    std::vector<float> re1(n), im1(n), re2(n), im2(n);
    std::vector<float> block(static_cast<size_t>(shape.block));

    for (int pass = 0; pass < 3; ++pass) {
        LSubTaskContext passContext(task, pass / 3.0, 1.0 / 3.0);
        LSoundTime frames = length - position;
        if (frames > kKeyPassFrames)
            frames = kKeyPassFrames;
        // A stretch shorter than one block still gets one block.
        LSoundTime blocks = frames / shape.block;
        if (blocks < 1)
            blocks = 1;

        for (LSoundTime b = 1; b <= blocks; ++b) {
            passContext.SetProgress(static_cast<double>(b) / static_cast<double>(blocks));
            if (passContext.IsCancelled())
                return 1;
            source->Read(block.data(), shape.block);
            position += shape.block;

            LFFTBuffer::LoadWindowed(re1.data(), im1.data(), block.data(), n, window.data());
            LFFTBuffer::LoadWindowed(re2.data(), im2.data(), block.data() + shape.lag, n, window.data());
            fft.Forward(re1.data(), im1.data());
            fft.Forward(re2.data(), im2.data());

            for (int k = shape.lo; k <= shape.hi; ++k) {
                const float a1 = std::sqrt(re1[k] * re1[k] + im1[k] * im1[k]);
                const float a2 = std::sqrt(re2[k] * re2[k] + im2[k] * im2[k]);
                const double phi1 = std::atan2(static_cast<double>(im1[k]), static_cast<double>(re1[k]));
                const double phi2 = std::atan2(static_cast<double>(im2[k]), static_cast<double>(re2[k]));
                // The phase a tone at the exact centre of bin k would gain over the lag. The
                // measured gain is known only up to whole turns, so its deviation is wrapped to
                // within half a turn, which with this lag covers about three bins either way.
                const double e = kTwoPi * (k * static_cast<double>(rate) / static_cast<double>(n)) *
                                 (lag / static_cast<double>(rate));
                double d = phi2 - (phi1 + e);
                while (d > M_PI)
                    d -= kTwoPi;
                while (d < -M_PI)
                    d += kTwoPi;
                const double f = (e + d) / (kTwoPi * lag / static_cast<double>(rate));
                // Written as a negation so that NaN is caught as well; AddKeyChroma relies on
                // this.
                if (!(f > 0.0))
                    return 2;
                const double a = static_cast<double>(a1 + a2);
                AddKeyChroma(accumulator, f, a);
            }
        }

        // Scored over everything heard so far, so a later cancellation leaves the last finished
        // pass's answer in place. Confidence is the winner's share of all 96 scores, and 0 for a
        // total of practically nothing.
        const KeyCandidate best = ScoreKeyCandidates(accumulator);
        NameKeyCandidate(best, keyText, tuning);
        *confidence = std::fabs(best.total) <= DBL_EPSILON ? 0.0 : best.best / best.total;

        if (*confidence >= kKeyConfidenceEnough)
            return 0;
        // With under 15 seconds left, another pass is not started and the present answer stands.
        if (DurationMs(length, rate) - DurationMs(position, rate) < 15000)
            return 0;
    }
    return 0;
}
