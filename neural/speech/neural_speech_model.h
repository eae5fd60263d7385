#pragma once

// The neural speech engine: 16 kHz mono, windows of up to 3000 frames of
// 10 ms, leading silence skipped per window, an 80-band log-mel spectrogram,
// the audio encoder once per window and greedy decoding under the token
// set's timestamp rules; DecodeTokens turns the chosen tokens into phrases
// between timestamps. The four components ("<name>.nn" of the components
// folder): encoder and decoder model files, the token table (one line per
// token id) and the mel filter bank (80 × 200 float32, filter by filter).

#include "audio/stream/fft.h"
#include "neural/runtime/neural_attention.h"
#include "neural/speech/speech_encoder.h"
#include "neural/speech/speech_recognizer.h"

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

constexpr const char* kTokenTableComponentName = "SpeechTokens";
constexpr const char* kMelFilterComponentName = "SpeechMelFilters";

// Token ids of the model's vocabulary.
enum : int32_t
{
    kSpeechTokenBlank = 220,
    kSpeechTokenTextEnd = 50256, // the first id that is not text
    kSpeechTokenEndOfText = 50257,
    kSpeechTokenStart = 50258,
    kSpeechTokenLanguage = 50259, // + the language index
    kSpeechTokenTranscribe = 50359,
    kSpeechTokenNoSpeech = 50362,
    kSpeechTokenNoTimestamps = 50363,
    kSpeechTokenTimestamp = 50364, // + k: k × 20 ms
    kSpeechTokenLastTimestamp = 51864,
};

constexpr uint64_t kSpeechHop = 160;           // samples per 10 ms frame at 16 kHz
constexpr uint64_t kSpeechFrameSamples = 512;  // FFT size
constexpr uint64_t kSpeechPowerBins = 200;     // power bins the filters weigh
constexpr uint64_t kSpeechMaxSteps = 224;      // decoding steps per window
constexpr uint64_t kSpeechWindowFrames = 3000; // 30 s

// Told about a recognizer's decoding.
class SpeechModelListener
{
public:
    virtual ~SpeechModelListener() = default;
    // After a DecodeTokens run that handled text tokens.
    virtual void OnTextDecoded() = 0;
    // When DecodeTokens was cancelled.
    virtual void OnCancelled() = 0;
};

// What the decoding of one window chose.
struct LSpeechDecodeResult
{
    std::vector<int32_t> tokens; // prompt included
    double logProbabilitySum = 0.0;
    float noSpeechScore = 0.0f;
};

class LNeuralSpeechModel : public LSpeechRecognizer
{
public:
    explicit LNeuralSpeechModel(const LSoundSource& source);
    ~LNeuralSpeechModel() override;

    int Recognize(LTaskContext* task) override;
    void GetText(LStringLongTemplate<char>& out) override;

    // tokens[first, end): phrases into the text and the segment list.
    // position: the window start in 10 ms frames on entry, the last
    // timestamp reached on return. 0, or 1 when cancelled.
    virtual int DecodeTokens(LTaskContext* task, const int32_t* tokens, uint64_t first, uint64_t end,
                             uint64_t& position);
    // Mel input of 80 × 3000 floats to 1500 × 384; 0, 1 cancelled, 2 failed.
    virtual int RunEncoder(LTaskContext* task, const float* mel, float* encoderOutput);
    // Mode 0: the three prompt tokens at offset 0, 3 × 51865 scores; mode 1:
    // the one token at offset, 51865 scores. 0, or the failure.
    virtual int RunDecoder(LTaskContext* task, std::vector<float>& scores, float* tokenValues, float* encoderOutput,
                           uint8_t mode, int32_t token, uint64_t offset, float* const selfKey[4],
                           float* const selfValue[4], float* const crossKey[4], float* const crossValue[4]);

    // Greedy decoding of one window under the timestamp rules, at most 224
    // steps. 0, 1 cancelled, or the decoder's failure.
    int DecodeWindow(LTaskContext* task, const int32_t prompt[3], float* encoderOutput, float* const selfKey[4],
                     float* const selfValue[4], float* const crossKey[4], float* const crossValue[4],
                     LSpeechDecodeResult* result);

    // frames power spectra of 200 values: with maxOnly the log-mel maximum
    // (the floor + 8) is raised; otherwise out[b · stride + f] receives
    // (max(l, floor) + 4) / 4. 0, 1 cancelled, 2 no filter bank.
    int ComputeLogMel(LTaskContext* task, const float* power, uint64_t frames, bool maxOnly, float* out,
                      uint64_t stride);
    // 512 samples from samplePosition on; past the end of the source zeros.
    const float* ReadFrame(uint64_t samplePosition);
    // The mel frames of the window starting at readPosition into melInput;
    // the frames skipped as leading silence are counted in skippedFrames.
    int ComputeWindow(LTaskContext* task, uint64_t count);

    // Text of a token from the table (empty when missing).
    bool TokenText(LTaskContext* task, int32_t token, LStringLongTemplate<char>* out);

    SpeechModelListener* listener = nullptr;
    int32_t language = 0;

    LSoundSource source;
    LStringLongTemplate<char> text;
    uint64_t totalSamples = 0;
    uint64_t frameCount = 0;
    std::vector<float> melInput; // 80 × 3000, band-major
    std::unique_ptr<NeuralTextDecoder> decoder;
    uint64_t decoderRows = 0;

    // Look-ahead level analysis.
    std::vector<uint32_t> histogram; // 256 bins of whole decibels
    float silenceThreshold = 0.0f;
    float logMelFloor = -3.4028235e38f;
    uint64_t lookAheadPosition = 0;
    uint64_t readPosition = 0;
    uint64_t skippedFrames = 0;
    double progress = 0.0;

private:
    bool EnsureFft();
    // Power bins of one frame and its level.
    void Spectrum(uint64_t frame, float* power, float* level);
    void LookAhead(LTaskContext* task);
    void UpdateThreshold();
    bool OpenMelFilters(LTaskContext* task);
    bool OpenTokenTable(LTaskContext* task);

    std::vector<float> window_;
    std::unique_ptr<LFFT> fft_;
    std::vector<float> re_, im_;
    std::vector<float> filters_; // 80 × 200, read once
    bool filtersTried_ = false;
    FILE* tokenFile_ = nullptr;
    bool tokenTried_ = false;
    std::map<int32_t, long> tokenIndex_; // id → byte offset of its line
    std::vector<float> cache_;           // 8192 samples
    uint64_t cacheStart_ = 0;
    uint64_t cacheEnd_ = 0;
};

// The speech commands' neural recognizer (a plain model with its own buffer).
class LNeuralSpeechRecognizer : public LNeuralSpeechModel
{
public:
    using LNeuralSpeechModel::LNeuralSpeechModel;
};

// The key of the speech components' cross-process lock; every process that
// installs them uses it.
constexpr int32_t kSpeechComponentsLockKey = int32_t(0xB517C884u);

// Installs the encoder, the decoder, the token table and the mel filter bank
// in this order under the speech components' lock, each in its quarter of
// the progress with its name on status line 1: 0 all present, 1 cancelled
// (also while waiting for the lock), 2 failed (the first failure stops; what
// was installed stays).
int InstallSpeechComponents(LTaskContext* task);
// "<folder>/<name>.nn" of an installed component, empty when it is missing.
std::string SpeechComponentPath(LTaskContext* task, const char* name);
