/*
 * Turns a sound source into text with time-stamped phrases. Recognize converts the source to 16
 * kHz mono and then repeats one cycle: ComputeWindow fills melInput, RunEncoder turns that into
 * encoder output, DecodeWindow picks tokens through RunDecoder, and DecodeTokens appends text and
 * segments and moves the position on. The window position, not a fixed step, drives the loop, so a
 * window starts where the last timestamp of the previous one ended. The level histogram, silence
 * threshold and log-mel floor carry over from window to window, as do the sample cache and the
 * index of the token table. Steps that return an int share one code: 0 done, 1 cancelled, 2
 * failed.
 */
#include "neural/speech/neural_speech_model.h"

#include "audio/stream/resample.h"
#include "core/settings/settings_store.h"
#include "core/text/paths.h"
#include "core/threads/process_lock.h"
#include "core/threads/task_context.h"
#include "neural/runtime/model_component.h"
#include "neural/speech/speech_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <sys/file.h>

namespace {

constexpr uint64_t kVocabulary = kNeuralVocabulary;
constexpr uint64_t kCacheSamples = 8192;
constexpr uint64_t kQueueFrames = 17; // held back while skipping, plus the current one
// Frames in a row that must exceed the silence threshold before a window starts, 50 ms in all.
// With a full queue of 18 frames, 13 frames (130 ms) from before the first loud one are kept, so a
// soft onset is not cut off.
constexpr int kLoudRun = 5;
constexpr float kSuppressed = kNeuralMostNegative;

// Never chosen while decoding.
constexpr int32_t kSuppressedTokens[] = {
    1,     2,     7,     8,     9,     10,    14,    25,    26,    27,    28,    29,    31,    58,    59,
    60,    61,    62,    63,    90,    91,    92,    93,    359,   503,   522,   542,   873,   893,   902,
    918,   922,   931,   1350,  1853,  1982,  2460,  2627,  3246,  3253,  3268,  3536,  3846,  3961,  4183,
    4667,  6585,  6647,  7273,  9061,  9383,  10428, 10929, 11938, 12033, 12331, 12562, 13793, 14157, 14635,
    15265, 15618, 16553, 16604, 18362, 18956, 20075, 21675, 22520, 26130, 26161, 26435, 28279, 29464, 31650,
    32302, 32470, 36865, 42863, 47425, 49870, 50254, 50258, 50360, 50361, 50362};
static_assert(sizeof(kSuppressedTokens) / sizeof(kSuppressedTokens[0]) == 86);

bool Cancelled(LTaskContext* task)
{
    return task && task->IsCancelled();
}

bool IsTimestamp(int32_t t)
{
    return t >= kSpeechTokenTimestamp;
}

// Log-softmax of the row into out, in double.
void LogSoftmax(const std::vector<float>& row, std::vector<double>* out)
{
    // Subtracting the maximum first keeps each exponential at 1 or below, so large scores cannot
    // overflow. The largest entry contributes exactly 1, which keeps the logarithm of the sum
    // finite.
    double m = -HUGE_VAL;
    for (float v : row)
        m = std::max(m, double(v));
    double sum = 0.0;
    for (float v : row)
        sum += std::exp(double(v) - m);
    const double lse = m + std::log(sum);
    out->resize(row.size());
    for (size_t i = 0; i < row.size(); ++i)
        (*out)[i] = double(row[i]) - lse;
}

// Bytes of one line from the file's position; false at the end of the file
// before any byte or line end. Lines end with LF, CR or CR LF.
bool ReadLine(FILE* f, std::string* line, size_t limit)
{
    line->clear();
    int c = getc(f);
    if (c == EOF)
        return false;
    while (c != EOF && c != '\n' && c != '\r') {
        // Bytes beyond the limit are dropped but still consumed, so the file ends up at the start
        // of the next line. A limit of 0 therefore skips a line without storing it, which
        // TokenText relies on.
        if (line->size() < limit)
            line->push_back(char(c));
        c = getc(f);
    }
    if (c == '\r') {
        // A CR may be the whole line end or half of a CR LF, so one byte is read ahead. Any other
        // byte belongs to the next line and is put back.
        const int n = getc(f);
        if (n != '\n' && n != EOF)
            ungetc(n, f);
    }
    return true;
}

} // namespace

std::string SpeechComponentPath(LTaskContext* task, const char* name)
{
    std::string folder;
    if (!InstallModelComponent(task, name, folder))
        return std::string();
    return JoinPath(folder.c_str(), name, ".nn");
}

int InstallSpeechComponents(LTaskContext* task)
{
    // One installer at a time across the user's processes; the wait gives
    // the user a chance to cancel every 300 ms.
    LProcessLock lock(kSpeechComponentsLockKey, UserComponentsLockFile);
    if (lock.Acquire(task) == 1)
        return 1;
    if (task)
        task->SetStatusText("Downloading Speech Components", 0);
    LNullTaskContext none;
    LTaskContext* parent = task ? task : &none;
    const char* const names[] = {kEncoderComponentName, kDecoderComponentName, kTokenTableComponentName,
                                 kMelFilterComponentName};
    for (int i = 0; i < 4; ++i) {
        if (task)
            task->SetStatusText(names[i], 1);
        LSubTaskContext quarter(parent, 0.25 * i, 0.25);
        std::string folder;
        if (!InstallModelComponent(&quarter, names[i], folder))
            return Cancelled(task) ? 1 : 2;
    }
    return 0;
}

LNeuralSpeechModel::LNeuralSpeechModel(const LSoundSource& input) : source(input)
{
    melInput.assign(kSpeechMelBands * kSpeechMelFrames, 0.0f);
}

LNeuralSpeechModel::~LNeuralSpeechModel()
{
    if (tokenFile_)
        fclose(tokenFile_);
}

void LNeuralSpeechModel::GetText(LStringLongTemplate<char>& out)
{
    out.Clear();
    out.AppendBytes(text.Text(), text.Length());
}

// ---- front end ---------------------------------------------------------

bool LNeuralSpeechModel::EnsureFft()
{
    if (fft_)
        return true;
    // fft_ is set last and doubles as the "ready" flag: after a failed Init it stays null, and the
    // next call starts over.
    auto fft = std::make_unique<LFFT>();
    if (!fft->Init(9))
        return false;
    window_.resize(kSpeechFrameSamples);
    // A Hann window of period 512: it is 0 at sample 0 and 1 at sample 256, and the divisor is the
    // length itself, not the length minus one.
    for (uint64_t i = 0; i < kSpeechFrameSamples; ++i)
        window_[i] = float((1.0 - std::cos(2.0 * M_PI * double(i) / double(kSpeechFrameSamples))) / 2.0);
    re_.resize(kSpeechFrameSamples);
    im_.resize(kSpeechFrameSamples);
    fft_ = std::move(fft);
    return true;
}

// Serves frames from a sliding cache of 8192 samples. The returned pointer holds until the next
// call, which may move or overwrite the cache.
const float* LNeuralSpeechModel::ReadFrame(uint64_t samplePosition)
{
    if (cache_.empty())
        cache_.assign(kCacheSamples, 0.0f);
    if (samplePosition >= cacheStart_ && samplePosition + kSpeechFrameSamples <= cacheEnd_)
        return cache_.data() + (samplePosition - cacheStart_);
    // Keep what overlaps, then read on from its end.
    uint64_t kept = 0;
    // Consecutive frames overlap by 352 samples, so the tail of the cache is needed again.
    // Example: with samples 0 to 8191 cached, frame 49 starts at 7840 and needs samples up to
    // 8351; the last 352 samples move to the front and reading goes on at 8192. A jump back before
    // cacheStart_, as when a new window starts at an earlier timestamp, keeps nothing and reads
    // afresh.
    if (samplePosition >= cacheStart_ && samplePosition < cacheEnd_) {
        kept = cacheEnd_ - samplePosition;
        memmove(cache_.data(), cache_.data() + (samplePosition - cacheStart_), kept * sizeof(float));
    }
    cacheStart_ = samplePosition;
    cacheEnd_ = samplePosition + kCacheSamples;
    const uint64_t from = samplePosition + kept;
    // Past the end of the source the cache holds zeros, never an earlier read.
    const uint64_t available = from < totalSamples ? std::min<uint64_t>(totalSamples - from, kCacheSamples - kept) : 0;
    if (available > 0) {
        // Sequential reads continue where the source stands; a seek is made just when the position
        // differs.
        if (uint64_t(source->GetPosition()) != from)
            source->Seek(LSoundTime(from));
        source->Read(cache_.data() + kept, LSoundTime(available));
    }
    std::fill(cache_.begin() + long(kept + available), cache_.end(), 0.0f);
    return cache_.data();
}

// Needs EnsureFft to have succeeded, which ComputeWindow sees to before any frame is read. The
// level sums the power of all 512 bins, while only the first 200 are handed on for the filters.
void LNeuralSpeechModel::Spectrum(uint64_t frame, float* power, float* level)
{
    const float* s = ReadFrame(frame * kSpeechHop);
    for (uint64_t i = 0; i < kSpeechFrameSamples; ++i) {
        re_[i] = s[i] * window_[i];
        im_[i] = 0.0f;
    }
    fft_->Forward(re_.data(), im_.data());
    double total = 0.0;
    for (uint64_t k = 0; k < kSpeechFrameSamples; ++k) {
        const float p = re_[k] * re_[k] + im_[k] * im_[k];
        if (k < kSpeechPowerBins)
            power[k] = p;
        total += p;
    }
    *level = float(std::sqrt(total));
}

bool LNeuralSpeechModel::OpenMelFilters(LTaskContext* task)
{
    if (!filters_.empty())
        return true;
    if (filtersTried_)
        return false;
    // Set before the path is looked up, so there is one attempt per model object: after any
    // failure, a cancelled install included, later calls return false at once.
    filtersTried_ = true;
    const std::string path = SpeechComponentPath(task, kMelFilterComponentName);
    if (path.empty())
        return false;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    flock(fileno(f), LOCK_SH | LOCK_NB);
    std::vector<float> bank(kSpeechMelBands * kSpeechPowerBins);
    const size_t got = fread(bank.data(), sizeof(float), bank.size(), f);
    fclose(f);
    // A short bank would weigh the upper bands with nothing.
    if (got != bank.size())
        return false;
    filters_ = std::move(bank);
    return true;
}

// Runs in two passes over the same formula: LookAhead first calls it with maxOnly to find the
// peak, with out null, and ComputeWindow later calls it to write values scaled against the
// resulting floor. Output is band-major, so one frame fills a column with stride between its
// bands.
int LNeuralSpeechModel::ComputeLogMel(LTaskContext* task, const float* power, uint64_t frames, bool maxOnly,
                                      float* out, uint64_t stride)
{
    if (!OpenMelFilters(task))
        return 2;
    for (uint64_t b = 0; b < kSpeechMelBands; ++b) {
        if (Cancelled(task))
            return 1;
        const float* w = filters_.data() + b * kSpeechPowerBins;
        for (uint64_t e = 0; e < frames; ++e) {
            const float* p = power + e * kSpeechPowerBins;
            float energy = 0.0f;
            for (uint64_t k = 0; k < kSpeechPowerBins; ++k)
                energy += w[k] * p[k];
            // The lower limit turns digital silence into -10 instead of minus infinity.
            const float l = std::log10(std::max(1e-10f, energy));
            if (maxOnly) {
                if (l > logMelFloor)
                    logMelFloor = l;
            } else {
                // The floor lies 8 below the highest log-mel value seen so far. Example: with a
                // peak of 1 the floor is -7, and the output runs from (-7 + 4) / 4 = -0.75 to (1 +
                // 4) / 4 = 1.25.
                out[b * stride + e] = (std::max(l, logMelFloor) + 4.0f) / 4.0f;
            }
        }
    }
    return 0;
}

// Puts the silence threshold 20 dB below the level that about 99% of the analysed frames stay
// under. Example: of 1000 frames the target is 990; if the running count reaches it in the bin of
// -30 dB, p is -29, db is -49 and the threshold is 0.5 · 10^(-2.45), about 0.00177.
void LNeuralSpeechModel::UpdateThreshold()
{
    uint64_t n = 0;
    for (uint32_t c : histogram)
        n += c;
    const uint64_t target = uint64_t(std::floor(float(n) * 99.0f / 100.0f));
    int p = -127;
    // With no frame or a single one the target rounds down to 0, and the threshold stays at its
    // lowest value.
    if (target > 0) {
        uint64_t running = 0;
        int last = 0;
        for (int bin = 0; bin < 256 && running < target; ++bin) {
            if (histogram[size_t(bin)] == 0)
                continue;
            running += histogram[size_t(bin)];
            last = bin - 128;
        }
        p = std::clamp(last + 1, -127, 127);
    }
    const int db = std::clamp(p - 20, -127, 127);
    // The factor 0.5 undoes the doubling of the level in LookAhead's decibel formula, so the
    // result compares directly with the level from Spectrum.
    silenceThreshold = float(0.5 * std::pow(10.0, double(db) / 20.0));
}

void LNeuralSpeechModel::LookAhead(LTaskContext* task)
{
    if (histogram.empty())
        histogram.assign(256, 0);
    // Between calls logMelFloor holds the maximum minus 8. The 8 is added back so that new frames
    // are compared with the maximum itself, and taken off again at the end. On the first call
    // there is no earlier maximum to restore.
    if (lookAheadPosition != 0)
        logMelFloor += 8.0f;
    // Starting at lookAheadPosition keeps a frame from being counted twice in the histogram when a
    // new window goes back over analysed audio.
    const uint64_t from = std::max(lookAheadPosition, readPosition);
    const uint64_t to = std::min(frameCount, readPosition + kSpeechWindowFrames);
    constexpr uint64_t kBatch = 64;
    std::vector<float> power(kBatch * kSpeechPowerBins);
    for (uint64_t f = from; f < to; f += kBatch) {
        const uint64_t n = std::min(kBatch, to - f);
        for (uint64_t i = 0; i < n; ++i) {
            float level;
            Spectrum(f + i, power.data() + i * kSpeechPowerBins, &level);
            // A level of 0 has no logarithm and gets the lowest value. Levels end up in -127 to
            // 127, thus in bins 1 to 255; a level of 0.5 is 0 dB and falls in bin 128.
            long db = level > 0.0f ? std::lround(20.0 * std::log10(2.0 * double(level))) : -127;
            db = std::clamp(db, -127L, 127L);
            ++histogram[size_t(db + 128)];
        }
        // The floor only follows the analysed frames; a missing bank shows
        // when the frames are converted.
        if (ComputeLogMel(task, power.data(), n, true, nullptr, 0) != 0)
            break;
    }
    logMelFloor -= 8.0f;
    lookAheadPosition = std::max(lookAheadPosition, to);
    UpdateThreshold();
}

// Works in two phases: while skipping, frames are queued until a loud run shows up; from then on
// each frame is converted directly. Skipped silence does not count towards count, so one call can
// pass over more than 30 s of it. Columns not reached stay 0. Until the audio ends in silence,
// readPosition equals the start plus the skipped, queued and emitted frames.
int LNeuralSpeechModel::ComputeWindow(LTaskContext* task, uint64_t count)
{
    std::fill(melInput.begin(), melInput.end(), 0.0f);
    if (!EnsureFft())
        return 2;
    count = std::min(count, kSpeechWindowFrames);
    std::vector<float> queue; // held-back power spectra, oldest first
    queue.reserve((kQueueFrames + 1) * kSpeechPowerBins);
    std::vector<float> power(kSpeechPowerBins);
    uint64_t emitted = 0;
    bool skipping = true;
    int loudRun = 0;
    while (emitted < count) {
        if (readPosition >= frameCount) {
            // The audio ended while skipping: the held frames were silence too.
            if (skipping)
                skippedFrames += queue.size() / kSpeechPowerBins;
            break;
        }
        // Both names are used as frame counts here: analysis is renewed when it reaches at most
        // 160 frames (1.6 s) past the reading point. Example: after frames 0 to 2999 are analysed,
        // reading frame 2840 triggers the next stretch, from 3000 up to 5839 or the end of the
        // audio.
        if (lookAheadPosition < frameCount && lookAheadPosition <= readPosition + kSpeechHop)
            LookAhead(task);
        float level;
        Spectrum(readPosition, power.data(), &level);
        ++readPosition;
        if (!skipping) {
            const int r = ComputeLogMel(task, power.data(), 1, false, melInput.data() + emitted, kSpeechMelFrames);
            if (r != 0)
                return r;
            ++emitted;
            continue;
        }
        // A single frame at or below the threshold restarts the run, so short clicks do not end
        // the skipping.
        loudRun = level > silenceThreshold ? loudRun + 1 : 0;
        queue.insert(queue.end(), power.begin(), power.end());
        if (loudRun >= kLoudRun) {
            const uint64_t n = std::min<uint64_t>(queue.size() / kSpeechPowerBins, count - emitted);
            const int r = ComputeLogMel(task, queue.data(), n, false, melInput.data() + emitted, kSpeechMelFrames);
            if (r != 0)
                return r;
            emitted += n;
            queue.clear();
            skipping = false;
        } else if (queue.size() / kSpeechPowerBins > kQueueFrames) {
            // The oldest held frame is given up as silence. It is counted because Recognize must
            // move the window start to the first frame that was really emitted.
            queue.erase(queue.begin(), queue.begin() + long(kSpeechPowerBins));
            ++skippedFrames;
        }
    }
    return 0;
}

// ---- decoding ----------------------------------------------------------

int LNeuralSpeechModel::RunEncoder(LTaskContext* task, const float* mel, float* encoderOutput)
{
    // The encoder lives for this one call, so its weights are loaded for each window and released
    // before decoding starts.
    auto encoder = std::make_unique<LSpeechEncoder>(const_cast<float*>(mel));
    if (!encoder->IsComplete())
        return 2;
    const std::string path = SpeechComponentPath(task, kEncoderComponentName);
    if (path.empty())
        return 2;
    const int loaded = encoder->LoadFromFile(task, path.c_str());
    if (loaded != 0)
        return loaded;
    return encoder->Forward(task, encoderOutput);
}

int LNeuralSpeechModel::RunDecoder(LTaskContext* task, std::vector<float>& scores, float* tokenValues,
                                   float* encoderOutput, uint8_t mode, int32_t token, uint64_t offset,
                                   float* const selfKey[4], float* const selfValue[4], float* const crossKey[4],
                                   float* const crossValue[4])
{
    try {
        scores.assign(mode == 0 ? 3 * kVocabulary : kVocabulary, 0.0f);
    } catch (const std::bad_alloc&) {
        return 2;
    }
    const uint64_t rows = mode == 0 ? 3 : 1;
    // Within one window this builds two decoders: a three-row one for the prompt at step 0 and a
    // one-row one at step 1, which the later steps reuse. Mode 0 rebuilds even if the row count
    // matches, since it begins a new window.
    if (!decoder || decoderRows != rows || mode == 0) {
        decoder = std::make_unique<NeuralTextDecoder>(tokenValues, encoderOutput, rows, selfKey, selfValue, crossKey,
                                                      crossValue);
        decoderRows = rows;
        if (mode == 1)
            for (auto& block : decoder->blocks) {
                // The one-row decoder shares the caller's key and value arrays with the three-row
                // one before it. These counts tell it that the three prompt rows and the encoder's
                // rows are already in them.
                block->selfAttention->cachedRows = 3;
                block->crossAttention->cachedRows = kNeuralEncoderRows;
            }
        const int loaded = decoder->Load(task);
        if (loaded != 0) {
            // A decoder that failed to load must not stay, or the next mode 1 call would take it
            // for a ready one.
            decoder.reset();
            return loaded;
        }
    }
    // The decoder was built on this buffer, so storing the id here is how the new token reaches
    // it. Ids of this size are exact in a float.
    if (mode == 1)
        tokenValues[0] = float(token);
    decoder->Forward(task, scores.data(), offset);
    return 0;
}

int LNeuralSpeechModel::DecodeWindow(LTaskContext* task, const int32_t prompt[3], float* encoderOutput,
                                     float* const selfKey[4], float* const selfValue[4], float* const crossKey[4],
                                     float* const crossValue[4], LSpeechDecodeResult* result)
{
    result->tokens.assign(prompt, prompt + 3);
    result->logProbabilitySum = 0.0;
    result->noSpeechScore = 0.0f;
    float tokenValues[3] = {float(prompt[0]), float(prompt[1]), float(prompt[2])};
    std::vector<float> scores;
    std::vector<float> row(kVocabulary);
    std::vector<double> logp;
    for (uint64_t step = 0; step < kSpeechMaxSteps; ++step) {
        const int32_t last = result->tokens.back();
        // The prompt takes offsets 0 to 2, so step 1 feeds the first chosen token at offset 3,
        // step 2 the second at 4, and so on.
        const int r = step == 0 ? RunDecoder(task, scores, tokenValues, encoderOutput, 0, 0, 0, selfKey, selfValue,
                                             crossKey, crossValue)
                                : RunDecoder(task, scores, tokenValues, encoderOutput, 1, last, 3 + step - 1,
                                             selfKey, selfValue, crossKey, crossValue);
        if (r != 0)
            return r;
        const uint64_t need = step == 0 ? 3 * kVocabulary : kVocabulary;
        if (scores.size() < need)
            return 2;
        // The no-speech score comes from the row of the first prompt token, whereas the next token
        // is chosen from the third row, that of the last one.
        if (step == 0)
            result->noSpeechScore = scores[kSpeechTokenNoSpeech];
        const float* source = scores.data() + (step == 0 ? 2 * kVocabulary : 0);
        std::copy(source, source + kVocabulary, row.begin());

        if (step == 0) {
            row[kSpeechTokenBlank] = kSuppressed;
            row[kSpeechTokenEndOfText] = kSuppressed;
        }
        for (int32_t t : kSuppressedTokens)
            row[size_t(t)] = kSuppressed;
        row[kSpeechTokenNoTimestamps] = kSuppressed;

        const size_t count = result->tokens.size();
        auto suppressRange = [&](int32_t from, int32_t to) { // [from, to]
            for (int32_t t = from; t <= to; ++t)
                row[size_t(t)] = kSuppressed;
        };
        if (count == 3) {
            // The first token is a timestamp of at most 1.00 s.
            suppressRange(0, kSpeechTokenTimestamp - 1);
            suppressRange(kSpeechTokenTimestamp + 51, kSpeechTokenLastTimestamp);
        } else if (IsTimestamp(last)) {
            // Timestamps come in pairs, one closing a phrase and one opening the next. Example:
            // after 0.00 as the first token, timestamps are barred, so text can follow; after text
            // and 2.00, text is barred, so a second timestamp or the end can follow; after that
            // second one, timestamps are barred again.
            const bool twoDecoded = count - 3 >= 2;
            if (twoDecoded && !IsTimestamp(result->tokens[count - 2]))
                suppressRange(0, kSpeechTokenTextEnd);
            else
                suppressRange(kSpeechTokenTimestamp, kSpeechTokenLastTimestamp);
        }
        LogSoftmax(row, &logp);
        double best = -HUGE_VAL;
        for (double v : logp)
            best = std::max(best, v);
        double tsMax = -HUGE_VAL;
        for (int32_t t = kSpeechTokenTimestamp; t <= kSpeechTokenLastTimestamp; ++t)
            tsMax = std::max(tsMax, logp[size_t(t)]);
        double tsSum = 0.0;
        for (int32_t t = kSpeechTokenTimestamp; t <= kSpeechTokenLastTimestamp; ++t)
            tsSum += std::exp(logp[size_t(t)] - tsMax);
        const double tsLog = tsMax + std::log(tsSum);
        // Timestamps win when their joint probability exceeds that of the best single token.
        // Example: four timestamps of 0.1 each make 0.4 and beat a word of 0.3, although no single
        // one does. The scores are then normalised over what is left, so the chosen one counts as
        // 0.25 in the sum.
        if (tsLog > best) {
            suppressRange(0, kSpeechTokenTimestamp - 1);
            LogSoftmax(row, &logp);
        }
        // First index on ties; the runner-up for the end-of-text rule.
        size_t chosen = 0;
        for (size_t i = 1; i < logp.size(); ++i)
            if (logp[i] > logp[chosen])
                chosen = i;
        double second = -HUGE_VAL;
        for (size_t i = 0; i < logp.size(); ++i)
            if (i != chosen && logp[i] > second)
                second = logp[i];
        const int32_t token = int32_t(chosen);
        // End-of-text is scored with the runner-up's log probability instead of its own.
        result->logProbabilitySum += token == kSpeechTokenEndOfText ? second : logp[chosen];
        result->tokens.push_back(token);
        if (Cancelled(task))
            return 1;
        // Decoding can also end here or at the step limit without an end-of-text token, so readers
        // of the tokens must stop at the end of the list too.
        if (token == kSpeechTokenEndOfText || result->tokens.size() > kNeuralContext)
            break;
    }
    return 0;
}

bool LNeuralSpeechModel::OpenTokenTable(LTaskContext* task)
{
    if (tokenFile_)
        return true;
    if (tokenTried_)
        return false;
    const std::string path = SpeechComponentPath(task, kTokenTableComponentName);
    if (path.empty())
        return false; // tried again at the next token: a cancelled install may come back
    tokenTried_ = true;
    tokenFile_ = fopen(path.c_str(), "rb");
    if (!tokenFile_)
        return false;
    flock(fileno(tokenFile_), LOCK_SH | LOCK_NB);
    tokenIndex_[0] = 0;
    return true;
}

bool LNeuralSpeechModel::TokenText(LTaskContext* task, int32_t token, LStringLongTemplate<char>* out)
{
    out->Clear();
    if (token < 0 || token >= kSpeechTokenTextEnd || !OpenTokenTable(task))
        return false;
    // The index grows as the file is read: the search starts at the nearest known line at or
    // before the token and records each line start it passes. Example: after token 500, token 700
    // skips 200 lines, while token 300 is found with a single seek.
    auto at = tokenIndex_.upper_bound(token);
    --at; // id 0 is always there
    int32_t id = at->first;
    if (fseek(tokenFile_, at->second, SEEK_SET) != 0)
        return false;
    std::string line;
    while (id < token) {
        if (Cancelled(task) || !ReadLine(tokenFile_, &line, 0))
            return false;
        ++id;
        if (id >= kSpeechTokenTextEnd)
            return false;
        tokenIndex_.emplace(id, ftell(tokenFile_));
    }
    if (!ReadLine(tokenFile_, &line, 259))
        return false;
    out->AppendBytes(line.data(), line.size());
    return true;
}

// Times are in milliseconds, position in 10 ms frames. Example: with position 500, the tokens
// timestamp 0, text, timestamp 100 give a segment from 5000 to 7000 and leave position at 700.
// Text with no closing timestamp is dropped; position stays at the last timestamp, so the next
// window hears that audio again.
int LNeuralSpeechModel::DecodeTokens(LTaskContext* task, const int32_t* tokens, uint64_t first, uint64_t end,
                                     uint64_t& position)
{
    const int64_t base = int64_t(position) * 10;
    int64_t start = base;
    LStringLongTemplate<char> pending, piece;
    bool handledText = false;
    for (uint64_t i = first; i < end; ++i) {
        if (Cancelled(task)) {
            if (listener)
                listener->OnCancelled();
            return 1;
        }
        const int32_t t = tokens[i];
        if (t == kSpeechTokenEndOfText)
            break;
        if (t >= kSpeechTokenTextEnd && t <= kSpeechTokenNoTimestamps)
            continue;
        if (t >= 0 && t < kSpeechTokenTextEnd) {
            handledText = true;
            if (TokenText(task, t, &piece))
                pending.AppendBytes(piece.Text(), piece.Length());
            continue;
        }
        if (!IsTimestamp(t) || t > kSpeechTokenLastTimestamp)
            continue;
        const int64_t stamp = base + 20 * int64_t(t - kSpeechTokenTimestamp);
        if (!pending.IsEmpty()) {
            const uint64_t offset = text.Length();
            text.AppendBytes(pending.Text(), pending.Length());
            AppendSegment(offset, pending.Length(), start, stamp);
            pending.Clear();
            position = uint64_t(stamp / 10);
            start = stamp;
        } else {
            // Without pending text a timestamp can move the start forward but not back, so the
            // second stamp of a pair such as 2.00, 2.00 changes nothing.
            if (stamp > start)
                position = uint64_t(stamp / 10);
            start = std::max(start, stamp);
        }
    }
    if (handledText && listener)
        listener->OnTextDecoded();
    return 0;
}

// ---- recognition -------------------------------------------------------

int LNeuralSpeechModel::Recognize(LTaskContext* task)
{
    if (source.IsEmpty() || source->GetStatus() != kStreamOk)
        return 2;
    if (task) {
        task->SetProgress(0.0);
        task->SetStatusText("Loading neural networks", 0);
    }
    // The conversion replaces source, so its status is checked again before the length is taken.
    ConvertSourceFormat(16000, 1, source);
    if (source.IsEmpty() || source->GetStatus() != kStreamOk)
        return 2;
    totalSamples = uint64_t(std::max<LSoundTime>(0, source->GetLength()));
    frameCount = totalSamples / kSpeechHop;
    // Less than one whole frame is a success with empty text.
    if (totalSamples < kSpeechHop)
        return 0;
    if (task)
        task->SetStatusText("Pre-processing data", 0);
    if (Cancelled(task))
        return 1;
    language = ReadSettingInt("TranscriptDialog", "SpchRecLang", 0);
    if (task) {
        task->SetStatusText("Applying neural networks", 0);
        task->SetProgress(0.0);
    }

    // The caches and the encoder output are allocated once and reused for each window. The plain
    // pointers below stay valid as long as these arrays do.
    NeuralArray selfKeys[4], selfValues[4], crossKeys[4], crossValues[4], encoded;
    float *sk[4], *sv[4], *ck[4], *cv[4];
    for (int b = 0; b < 4; ++b) {
        if (!selfKeys[b].Allocate(kNeuralSelfCacheRows * kNeuralWidth) ||
            !selfValues[b].Allocate(kNeuralSelfCacheRows * kNeuralWidth) ||
            !crossKeys[b].Allocate(kNeuralEncoderRows * kNeuralWidth) ||
            !crossValues[b].Allocate(kNeuralEncoderRows * kNeuralWidth))
            return 2;
        sk[b] = selfKeys[b].Get();
        sv[b] = selfValues[b].Get();
        ck[b] = crossKeys[b].Get();
        cv[b] = crossValues[b].Get();
    }
    if (!encoded.Allocate(kNeuralEncoderRows * kNeuralWidth))
        return 2;

    uint64_t position = 0;
    LSpeechDecodeResult decoded;
    while (position < frameCount) {
        progress = double(position) / double(frameCount);
        if (task)
            task->SetProgress(progress);
        readPosition = position;
        int r = ComputeWindow(task, std::min(frameCount - position, kSpeechWindowFrames));
        if (r != 0)
            return r;
        // Timestamps count from the first emitted frame, so the skipped silence is added before
        // decoding. Example: with 400 frames skipped at the start, timestamp 0 means 4.00 s. The
        // count is cleared for the next window.
        position += skippedFrames;
        skippedFrames = 0;
        if (position >= frameCount)
            return 0;
        if (Cancelled(task))
            return 1;
        const int32_t prompt[3] = {kSpeechTokenStart, kSpeechTokenLanguage + language, kSpeechTokenTranscribe};
        r = RunEncoder(task, melInput.data(), encoded.Get());
        if (r != 0)
            return r;
        r = DecodeWindow(task, prompt, encoded.Get(), sk, sv, ck, cv, &decoded);
        // The decoder holds pointers into DecodeWindow's local token buffer, so it must go before
        // anything could use it again.
        decoder.reset();
        if (r != 0)
            return r;
        const double count = double(decoded.tokens.size());
        // A window is passed over as non-speech when the no-speech score is high and the choices
        // were unsure on average. The divisor is the number of chosen tokens plus one: seven
        // tokens with the prompt and a sum of -6 give -6 / 5 = -1.2, which qualifies.
        if (decoded.noSpeechScore > 0.8f && decoded.logProbabilitySum / (count - 2.0) <= -1.0) {
            position += kSpeechWindowFrames;
            continue;
        }
        const uint64_t before = position;
        r = DecodeTokens(task, decoded.tokens.data(), 3, decoded.tokens.size(), position);
        if (r != 0)
            return r;
        // When decoding did not move the position, the loop goes on after the last frame read;
        // otherwise it would decode the same window forever.
        if (position == before)
            position = readPosition;
        // A rest of fewer than 160 frames (1.6 s) after a decoded window is not decoded: with 5000
        // frames, position 4850 ends the run.
        if (frameCount < position + kSpeechHop)
            return 0;
        if (task)
            task->SetProgress(double(position) / double(frameCount));
        if (Cancelled(task))
            return 1;
    }
    return 0;
}
