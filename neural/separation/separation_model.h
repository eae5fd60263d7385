#pragma once

// The separation models: one network that looks at 128 magnitude frames of
// one channel and answers a gain per bin and frame (the mask of what is kept
// when the target is reduced; its complement is the target), and the worker
// that runs it over a batch. The sink (separation_sink.h) owns the model,
// fills the spectra and applies the masks.
//
// Mask layout: an array of N = 2048 entries; bin k (k < 1024) is stored at
// entry k and again at entry 2047 - k (not 2048 - k). Every writer keeps it,
// and the sink applies entry j to spectrum bin j for all 2048 entries.

#include "audio/stream/fft.h"
#include "audio/stream/sound_sink.h"
#include "neural/runtime/neural_math.h"
#include "neural/runtime/neural_network.h"

#include <cstdint>
#include <memory>
#include <vector>

class LTaskContext;

constexpr uint32_t kSeparationHop = 1024;
constexpr uint32_t kSeparationFftSize = 2048;
constexpr uint64_t kSeparationBins = kSeparationFftSize / 2;
// Frames one network pass looks at.
constexpr uint64_t kSeparationBatchFrames = 128;

// Modes: what the separation keeps.
constexpr uint32_t kSeparationReduce = 0;  // the rest (mask A)
constexpr uint32_t kSeparationIsolate = 1; // the target only (mask B)
constexpr uint32_t kSeparationSplit = 2;   // both

// The component names of the three models; the network file is "<name>.nn".
constexpr const char* kVocalSeparationComponent = "VocalSeparation";
constexpr const char* kDrumSeparationComponent = "DrumSeparation";
constexpr const char* kNoisyVoiceComponent = "NoisyVoiceCleaning";

// F frames of N complex bins: frame f's real part at Re(f), its imaginary
// part at Im(f), each N floats.
struct KRSeparationSpectrogram
{
    bool Allocate(uint64_t frames, uint64_t n);
    bool IsAllocated() const { return re.Get() && im.Get(); }
    float* Re(uint64_t f) const { return re.Get() ? re.Get() + f * size : nullptr; }
    float* Im(uint64_t f) const { return im.Get() ? im.Get() + f * size : nullptr; }

    NeuralArray re, im;
    uint64_t frames = 0;
    uint64_t size = 0;
};

// F mask arrays of N floats.
struct KRSeparationMasks
{
    // Filled with 1.0.
    bool Allocate(uint64_t frames, uint64_t n);
    float* Frame(uint64_t f) const { return values.Get() ? values.Get() + f * size : nullptr; }

    NeuralArray values;
    uint64_t frames = 0;
    uint64_t size = 0;
};

struct KRSeparationChannel
{
    uint64_t samplesPerBatch = 0; // F x H, bounds the overlap-add
    KRSeparationSpectrogram spectrogramA, spectrogramB;
    KRSeparationMasks maskA, maskB;
    NeuralArray outputA, outputB; // L floats each
    NeuralArray windowSum;        // L floats: the squared windows over each sample
    // The last N - H samples of the batch before, still waiting for the
    // frames that follow: its outputs and window sum, added into the next.
    NeuralArray tailA, tailB, tailSum;
    // Bins x 128 magnitudes, bin-major; the worker allocates it on first use.
    NeuralArray history;
};

// Runs the network over one channel's batch and writes its masks.
class KRSeparationWorker
{
public:
    KRSeparationWorker(std::unique_ptr<NeuralNetwork> network, uint64_t bins, uint64_t first, uint64_t last,
                       uint32_t mode);

    // Points the worker at a channel: the spectrogram it reads (B in mode 1,
    // else A), both masks and the channel's history.
    void Point(KRSeparationChannel* channel);

    // 0 done, 1 cancelled, 2 failure (no history, spectrogram, masks or
    // network; a history that cannot be allocated).
    uint32_t Run(LTaskContext* task);

    const KRSeparationSpectrogram* spectrogram = nullptr;
    KRSeparationMasks* maskA = nullptr;
    KRSeparationMasks* maskB = nullptr;
    uint64_t bins;
    uint64_t firstFrame;
    uint64_t lastFrame;
    NeuralArray tensor;
    std::unique_ptr<NeuralNetwork> network;
    uint32_t mode;
    double progress = 0;
    NeuralArray* history = nullptr;
};

class KRSeparationModel
{
public:
    KRSeparationModel(uint8_t channelCount, uint32_t mode, const char* component);
    virtual ~KRSeparationModel();
    KRSeparationModel(const KRSeparationModel&) = delete;
    KRSeparationModel& operator=(const KRSeparationModel&) = delete;

    virtual void GetFrameSizes(uint32_t* hop, uint32_t* fftSize) const;
    // 0 done, 1 cancelled.
    virtual uint32_t PostProcessMasks(LTaskContext*, uint8_t /*channel*/) { return 0; }
    // Installs the component, loads its network; null (and the
    // component-unavailable flag when it could not be installed) on failure.
    virtual std::unique_ptr<KRSeparationWorker> CreateWorker(LTaskContext* task, uint64_t bins, uint64_t first,
                                                             uint64_t last, uint32_t mode);

    LSoundSink outputA;
    LSoundSink outputB;
    std::unique_ptr<KRSeparationWorker> worker;
    uint64_t frameReduction = 0;
    uint8_t channelCount;
    bool reallocate = false;
    uint64_t bins = kSeparationBins;
    uint64_t framesPerBatch = kSeparationBatchFrames;
    uint32_t fftSize = kSeparationFftSize;
    uint32_t mode;
    uint64_t hop = kSeparationHop;
    std::vector<float> scale;
    uint64_t fftOrder = 11;
    uint32_t blockCount = 1;
    uint32_t outputLength = 0;
    std::vector<KRSeparationChannel> channels;
    bool componentUnavailable = false;
    // Shared by every channel, made on first use.
    std::vector<float> window;
    LFFT fft;

protected:
    const char* component_;
    // The drum model also gives up when the task is cancelled around loading.
    bool stopsWhenCancelled_ = false;
};

class KRVocalSeparationModel : public KRSeparationModel
{
public:
    KRVocalSeparationModel(uint8_t channelCount, uint32_t mode);
    // Strength 0 softens (0.8), 2 strengthens (1.2); 1 changes nothing.
    uint32_t PostProcessMasks(LTaskContext* task, uint8_t channel) override;

    uint32_t strength = 1;
};

class KRDrumSeparationModel : public KRSeparationModel
{
public:
    KRDrumSeparationModel(uint8_t channelCount, uint32_t mode);
};

class KRVoiceCleaningModel : public KRSeparationModel
{
public:
    KRVoiceCleaningModel(uint8_t channelCount, uint32_t mode);
};

// The harmonic enhancement over the masks' frames with factor g: bins with
// gain >= 0.95 and the neighbourhoods of their octaves are scaled by g (at
// most 1), then entries 0..1023 of all frames are stretched to [0, 1] unless
// they are all the same. 0 done, 1 cancelled.
uint32_t EnhanceMasks(LTaskContext* task, KRSeparationMasks& masks, uint64_t frames, float g);
