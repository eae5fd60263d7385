// The system speech recognizer component: a library the program loads at run
// time and asks for its recognizer class (GetSystemRecognizerClass). It
// recognises US English with pocketsphinx and the model Debian installs. Each
// minute of audio is taken as float samples at any rate, mixed to mono and
// brought to 16 kHz; asking to finish starts the recognition on a thread of
// its own, and the state says when the words are ready.

#include "platform/speech/system_recognizer_api.h"

#include <pocketsphinx.h>
#include <err.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kModelFolder = "/usr/share/pocketsphinx/model/en-us";
constexpr int32_t kRecognizerRate = 16000;

struct Recognizer
{
    ps_decoder_t* decoder = nullptr;
    std::vector<int16_t> samples; // 16 kHz mono
    double resamplePhase = 0.0;
    float lastSample = 0.0f;
    std::atomic<int32_t> state{kRecognizerStarting};
    std::thread worker;
    std::mutex lock; // text and segments
    std::string text;
    std::vector<LSystemRecognizerSegment> segments;
    std::string shown; // what formattedString answered last
};

bool ModelPresent()
{
    return access((std::string(kModelFolder) + "/en-us/mdef").c_str(), R_OK) == 0 &&
           access((std::string(kModelFolder) + "/en-us.lm.bin").c_str(), R_OK) == 0 &&
           access((std::string(kModelFolder) + "/cmudict-en-us.dict").c_str(), R_OK) == 0;
}

// Dictionary words carry "(2)" for their other pronunciations; fillers and
// sentence marks are no words.
bool WordOf(const char* raw, std::string* word)
{
    if (!raw || !*raw || raw[0] == '<' || raw[0] == '[')
        return false;
    word->assign(raw);
    const size_t paren = word->find('(');
    if (paren != std::string::npos && paren > 0)
        word->resize(paren);
    return !word->empty();
}

// The words of the utterance just ended, its frames counted from `startFrame`.
void CollectWords(ps_decoder_t* decoder, int startFrame, std::string* text,
                  std::vector<LSystemRecognizerSegment>* segments)
{
    std::string word;
    for (ps_seg_t* seg = ps_seg_iter(decoder); seg; seg = ps_seg_next(seg)) {
        if (!WordOf(ps_seg_word(seg), &word))
            continue;
        int sf = 0, ef = 0;
        ps_seg_frames(seg, &sf, &ef);
        if (!text->empty())
            *text += ' ';
        // Words are ASCII: characters and bytes agree.
        segments->push_back(
            {uint64_t(text->size()), uint64_t(word.size()), (startFrame + sf) / 100.0, (ef - sf + 1) / 100.0});
        *text += word;
    }
}

// As the engine's own continuous decoder reads a file: pieces of 2,048
// samples, a new utterance after each stretch of speech its voice detector
// found. One utterance over a whole minute lost most words.
void Recognise(Recognizer* r)
{
    std::string text;
    std::vector<LSystemRecognizerSegment> segments;
    constexpr size_t kPiece = 2048;
    constexpr size_t kSamplesPerFrame = kRecognizerRate / 100;
    if (ps_start_utt(r->decoder) == 0) {
        size_t uttStart = 0;
        bool started = false, open = true;
        for (size_t at = 0; at < r->samples.size(); at += kPiece) {
            if (r->state.load() == kRecognizerCancelling)
                break;
            const size_t n = std::min(kPiece, r->samples.size() - at);
            ps_process_raw(r->decoder, r->samples.data() + at, n, FALSE, FALSE);
            const bool inSpeech = ps_get_in_speech(r->decoder) != 0;
            if (inSpeech)
                started = true;
            if (!inSpeech && started) {
                ps_end_utt(r->decoder);
                CollectWords(r->decoder, int(uttStart / kSamplesPerFrame), &text, &segments);
                uttStart = at + n;
                started = false;
                open = ps_start_utt(r->decoder) == 0;
                if (!open)
                    break;
            }
        }
        if (open) {
            ps_end_utt(r->decoder);
            if (started)
                CollectWords(r->decoder, int(uttStart / kSamplesPerFrame), &text, &segments);
        }
    }
    {
        std::lock_guard<std::mutex> guard(r->lock);
        r->text = text;
        r->segments = segments;
    }
    r->state.store(kRecognizerCompleted);
}

void Join(Recognizer* r)
{
    if (r->worker.joinable())
        r->worker.join();
}

int32_t SupportedLocaleCount()
{
    return 1;
}

const char* SupportedLocale(int32_t index)
{
    return index == 0 ? "en-US" : nullptr;
}

const char* LocalizedString(const char*, const char* identifier)
{
    return identifier && strcmp(identifier, "en-US") == 0 ? "English (United States)" : nullptr;
}

int32_t AuthorizationStatus()
{
    return kRecognizerAuthorized;
}

void RequestAuthorization()
{
}

void* InitWithLocale(const char* locale, const char*)
{
    if (!locale || strcmp(locale, "en-US") != 0 || !ModelPresent())
        return nullptr;
    err_set_logfp(nullptr);
    const std::string hmm = std::string(kModelFolder) + "/en-us";
    const std::string lm = std::string(kModelFolder) + "/en-us.lm.bin";
    const std::string dict = std::string(kModelFolder) + "/cmudict-en-us.dict";
    // The engine's own dither: without it digital silence and undithered
    // samples threw its words about (a one-code change of the samples moved
    // half of them).
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-lm", lm.c_str(), "-dict",
                                   dict.c_str(), "-dither", "yes", "-logfn", "/dev/null", nullptr);
    if (!config)
        return nullptr;
    ps_decoder_t* decoder = ps_init(config);
    cmd_ln_free_r(config);
    if (!decoder)
        return nullptr;
    auto* r = new Recognizer;
    r->decoder = decoder;
    return r;
}

void Release(void* p)
{
    auto* r = static_cast<Recognizer*>(p);
    if (!r)
        return;
    r->state.store(kRecognizerCancelling);
    Join(r);
    ps_free(r->decoder);
    delete r;
}

bool IsAvailable(void* p)
{
    return p && ModelPresent();
}

bool SupportsOnDevice(void*)
{
    return true;
}

bool StartProcessing(void* p)
{
    auto* r = static_cast<Recognizer*>(p);
    Join(r);
    r->samples.clear();
    r->resamplePhase = 0.0;
    r->lastSample = 0.0f;
    r->state.store(kRecognizerStarting);
    std::lock_guard<std::mutex> guard(r->lock);
    r->text.clear();
    r->segments.clear();
    return true;
}

bool AppendSamples(void* p, const float* samples, int64_t frames, int32_t rate, bool stereo, bool isFloat)
{
    auto* r = static_cast<Recognizer*>(p);
    const int32_t state = r->state.load();
    if (!samples || frames < 0 || rate <= 0 || !isFloat || state > kRecognizerRunning)
        return false;
    r->state.store(kRecognizerRunning);
    const int channels = stereo ? 2 : 1;
    if (rate == kRecognizerRate) {
        // The program hands its audio over at the engine's rate: taken as it is.
        for (int64_t f = 0; f < frames; ++f) {
            float s = samples[f * channels];
            if (stereo)
                s = 0.5f * (s + samples[f * channels + 1]);
            r->samples.push_back(int16_t(std::lrint(std::fmax(-1.0f, std::fmin(1.0f, s)) * 32767.0f)));
        }
        return true;
    }
    // Linear interpolation between neighbouring mono samples.
    const double step = double(rate) / double(kRecognizerRate);
    for (int64_t f = 0; f < frames; ++f) {
        float s = samples[f * channels];
        if (stereo)
            s = 0.5f * (s + samples[f * channels + 1]);
        while (r->resamplePhase < 1.0) {
            const float v = r->lastSample + float(r->resamplePhase) * (s - r->lastSample);
            r->samples.push_back(int16_t(std::lrint(std::fmax(-1.0f, std::fmin(1.0f, v)) * 32767.0f)));
            r->resamplePhase += step;
        }
        r->resamplePhase -= 1.0;
        r->lastSample = s;
    }
    return true;
}

void StopProcessing(void* p, bool abandon)
{
    auto* r = static_cast<Recognizer*>(p);
    if (abandon) {
        r->state.store(kRecognizerCancelling);
        Join(r);
        return;
    }
    int32_t expected = r->state.load();
    if (expected > kRecognizerRunning)
        return;
    r->state.store(kRecognizerFinishing);
    r->worker = std::thread(Recognise, r);
}

int32_t TaskState(void* p)
{
    return static_cast<Recognizer*>(p)->state.load();
}

bool IsProcessingDone(void* p)
{
    return static_cast<Recognizer*>(p)->state.load() == kRecognizerCompleted;
}

bool TaskError(void*, LSystemRecognizerError*)
{
    return false;
}

const char* FormattedString(void* p)
{
    auto* r = static_cast<Recognizer*>(p);
    std::lock_guard<std::mutex> guard(r->lock);
    r->shown = r->text;
    return r->shown.c_str();
}

int64_t CopySegments(void* p, LSystemRecognizerSegment* out, int64_t capacity)
{
    auto* r = static_cast<Recognizer*>(p);
    std::lock_guard<std::mutex> guard(r->lock);
    const int64_t n = int64_t(r->segments.size());
    for (int64_t i = 0; out && i < std::min(n, capacity); ++i)
        out[i] = r->segments[size_t(i)];
    return n;
}

void Reset(void* p)
{
    auto* r = static_cast<Recognizer*>(p);
    if (r->state.load() == kRecognizerFinishing)
        r->state.store(kRecognizerCancelling);
    Join(r);
    r->state.store(kRecognizerStarting);
}

const LSystemRecognizerClass kClass = {
    SupportedLocaleCount, SupportedLocale, LocalizedString, AuthorizationStatus, RequestAuthorization,
    InitWithLocale,       Release,         IsAvailable,     SupportsOnDevice,    StartProcessing,
    AppendSamples,        StopProcessing,  TaskState,       IsProcessingDone,    TaskError,
    FormattedString,      CopySegments,    Reset,
};

} // namespace

extern "C" __attribute__((visibility("default"))) const LSystemRecognizerClass* GetSystemRecognizerClass()
{
    return &kClass;
}
