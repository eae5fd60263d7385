#pragma once

// Reverberation reduction over a whole sound. The sound is analysed twice
// (block levels, then spectra) to learn its noise floor and how fast strong
// bins and block levels decay; the processing pass then removes, per frame
// and bin, the share of the magnitude that the frames before it predict, and
// applies a slow gain per 256-frame block.

#include "audio/stream/fft_buffer.h"
#include "audio/stream/sound_sink.h"
#include "audio/stream/sound_source.h"
#include "audio/stream/spectral_frames.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class LTaskContext;

// Status of a pass.
enum : int
{
    kSTFTDone = 0,
    kSTFTCancelled = 1,
    kSTFTFailed = 2,
};

// Overlap-add of inverse transforms with the Hann window, normalised so that
// unchanged spectra give back their input; optional gains per 256-frame block.
class LSTFTStreamSynthesizer
{
public:
    using FrameGetter = std::function<LFFTBuffer*(uint8_t channel, uint64_t index)>;
    using FrameDone = std::function<void(uint8_t channel, uint64_t index)>;

    LSTFTStreamSynthesizer(LSoundSink* sink, uint8_t channels, uint64_t n, uint64_t hop, uint64_t frames,
                           FrameGetter get, FrameDone done,
                           const std::vector<std::vector<float>>* gains = nullptr);

    // Renders the next n frames (the first call starts at frame 0): 0, 1 when
    // cancelled, 2 for a missing frame.
    int Render(LTaskContext* task, uint64_t n);
    // Writes the tail so the output is `length` frames long in all.
    int Finish(uint64_t length);

    uint64_t Next() const { return next_; }

private:
    void WriteHop(uint64_t t);

    LSoundSink* sink_;
    uint8_t channels_;
    uint64_t n_, hop_, frames_;
    FrameGetter get_;
    FrameDone done_;
    const std::vector<std::vector<float>>* gains_;
    uint64_t next_ = 0;
    LFFT fft_;
    std::vector<float> w_, wsum_;
    // Per channel: the finished hop and the half-made one.
    std::vector<std::vector<float>> ring_;
    std::vector<std::vector<float>> out_;
    std::vector<float> interleaved_;
};

class LSTFTProcessor
{
public:
    static constexpr uint64_t kFrameLength = 2048;
    static constexpr uint64_t kHop = 1024;
    static constexpr uint64_t kLog2FrameLength = 11;

    // Both handles are the caller's and must outlive the processor.
    LSTFTProcessor(LSoundSource* input, LSoundSink* output) : input_(input), output_(output) {}
    LSTFTProcessor(const LSTFTProcessor&) = delete;
    LSTFTProcessor& operator=(const LSTFTProcessor&) = delete;
    virtual ~LSTFTProcessor() = default;

    // Analyses every frame into the frame arrays, then ProcessFrames and
    // Synthesize. 0 done, 1 cancelled, 2 failed.
    virtual int Run(LTaskContext* task);
    virtual int ProcessFrames(LTaskContext* task) = 0;
    // Overlap-adds the frame arrays into the output.
    virtual int Synthesize(LTaskContext* task);

    // Converts the input to the format when needed and sets the frame
    // figures; with allocate, one cleared frame array per channel (length 0
    // when refused).
    void Prepare(uint8_t channels, int32_t rate, bool allocate);

    uint64_t Length() const { return length_; }
    uint64_t FrameCount() const { return frame_count_; }
    uint8_t Channels() const { return channels_; }

protected:
    std::vector<std::vector<LFFTBuffer>> frames_;
    uint64_t length_ = 0;
    uint64_t frame_count_ = 0;
    uint64_t frame_length_ = kFrameLength;
    uint64_t hop_ = kHop;
    uint64_t log2_length_ = kLog2FrameLength;
    uint8_t channels_ = 0;
    LSoundSource* input_;
    LSoundSink* output_;
    LSoundSource source_; // the input, or its extension when short
    LSoundSource converted_;
};

class LSpectralDereverb : public LSTFTProcessor
{
public:
    static constexpr uint64_t kLags = 30;       // frame lags of the bin profile
    static constexpr uint64_t kBlockLags = 120; // block lags of the block profile
    static constexpr uint64_t kBlockLength = 512;
    static constexpr uint64_t kBlockHop = 256;

    LSpectralDereverb(LSoundSource* input, LSoundSink* output, float strength)
        : LSTFTProcessor(input, output), strength_(strength)
    {
    }

    int Run(LTaskContext* task) override;
    // Analyses, removes the predicted tails and overlap-adds as it goes: the
    // output is complete when it returns, so no separate synthesis follows.
    int ProcessFrames(LTaskContext* task) override;

    // 16-bit magnitude ratio to histogram index: 127 + the ratio in whole dB,
    // 0 at -127 dB and below.
    static void BuildRatioTable(uint8_t* table);

    uint64_t BlockCount() const { return block_count_; }
    const std::vector<double>& NoiseFloor(uint8_t c) const { return floor_[c]; }
    double BlockNoiseLevel(uint8_t c) const { return block_noise_[c]; }
    // Empty when no bin of that lag reached the percentile.
    const std::vector<float>& Profile(uint8_t c, uint64_t lag) const { return profile_[c][lag]; }
    const std::vector<float>& BlockGains(uint8_t c) const { return gains_[c]; }
    const LSTFTChannelState& ChannelState(uint8_t c) const { return *states_[c]; }

private:
    int NoiseFloorPass(LTaskContext* task);
    int ChannelStatistics(LTaskContext* task, uint8_t c, std::vector<float*>& magnitudes, uint64_t counted,
                          const std::vector<int32_t>& histogram);
    int BlockGainPass(LTaskContext* task);

    // Declared first so it goes last: the analysis states are torn down
    // after every array derived from them, then the base drops its streams
    // before its frame arrays.
    std::vector<std::unique_ptr<LSTFTChannelState>> states_;
    float strength_;
    float percentile_ = 0.05f;
    uint64_t block_count_ = 0;
    uint64_t bins_ = 0;
    std::vector<std::vector<double>> floor_;
    std::vector<double> block_noise_;
    std::vector<std::vector<std::vector<float>>> profile_;
    std::vector<std::vector<float>> levels_;
    std::vector<std::vector<float>> gains_;
    bool table_built_ = false;
    std::vector<uint8_t> ratio_table_;
};
