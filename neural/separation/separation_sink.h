#pragma once

// The separation sink: audio written into it is cut into frames of 2048
// samples every 1024 (two blocks), transformed, collected 128 frames to a
// batch, masked by the model and turned back into audio by overlap-add into
// the I/O record's outputs: A the audio without the target (modes 0, 2), B
// the target alone (modes 1, 2). Frames run on across batches (a batch's
// last N - H samples wait for the next one's frames), and the input is led
// and followed by H samples of silence, so every sample lies under two
// frames and comes out divided by their windows' squares: unity gain at
// every frame. Output lags input by a batch; the destructor flushes what is
// left so every written frame comes out.

#include "audio/storage/neural_separation_io.h"
#include "audio/stream/sample_array.h"
#include "audio/stream/sound_sink.h"
#include "neural/separation/separation_model.h"

#include <cstdint>
#include <deque>
#include <memory>

class LTaskContext;

class KRSeparationSink : public LSoundSinkBase
{
public:
    // Takes the model over. The outputs come from io, which must outlive the
    // sink. A sink without model, buffers or worker has its failed flag set
    // and ignores writes.
    KRSeparationSink(KRNeuralSeparationIO* io, LTaskContext* task, KRSeparationModel* model);
    ~KRSeparationSink() override;

    // Null samples only process what is pending.
    void Write(const float* samples, LSoundTime frames) override;
    // Flushes the last batch now, so HasFailed tells whether everything came
    // out; nothing is taken afterwards. The destructor does it otherwise.
    void Finish() override;

    KRSeparationModel* Model() const { return model_.get(); }
    // 0, or 2 after a failed step (an emitted batch clears it).
    uint32_t Status() const { return status_; }
    // Seconds spent in the network passes so far, for measurements.
    double NetworkSeconds() const { return networkSeconds_; }

private:
    struct Chunk
    {
        LSampleArray samples; // interleaved, the model's channel count
        uint64_t frames = 0;
        uint64_t remaining = 0;
        uint64_t offset = 0;
    };

    bool Allocate();
    void Consume(LSoundTime frames);
    void MakeFrame();
    bool ProcessBatch(LSoundTime frames);
    void Normalize(uint8_t channel);
    void ApplyMasks(uint8_t channel);
    bool PrepareOutputs(uint8_t channel);
    void OverlapAdd(uint8_t channel);
    uint32_t DivideByWindowSum(uint8_t channel);
    // Hands on `total` samples of the outputs from `first` on.
    void Emit(LSoundTime frames, uint64_t first, uint64_t total);
    void Flush();

    std::unique_ptr<KRSeparationModel> model_;
    KRNeuralSeparationIO* io_;
    std::deque<std::unique_ptr<Chunk>> pending_;
    uint64_t fill_ = 0;
    uint64_t frameIndex_ = 0;
    LSampleArray frameBuffer_;
    uint32_t status_ = 0;
    // Samples of the leading silence still to leave out of the outputs.
    uint64_t delay_ = 0;
    // The newest full blocks (at most two), oldest first, and the block being filled.
    std::deque<std::unique_ptr<LSampleArray>> blocks_;
    std::unique_ptr<LSampleArray> current_;
    std::unique_ptr<LSampleArray> spare_; // the block let go, filled next
    LSampleArray piece_;                  // one emitted piece, the sink's channels
    bool finished_ = false;
    double networkSeconds_ = 0;
    // Frames taken in and frames handed on, for the flush.
    uint64_t taken_ = 0;
    uint64_t emitted_ = 0;
};

// The vocal model over io's channels (one mono separation unless io's
// per-channel flag is set), io's mode and strength, and a sink over it; the
// handle holds the one reference.
void CreateVocalSeparationStream(LSoundSink& out, KRNeuralSeparationIO* io, LTaskContext* task);
