#pragma once

// Short-time frames of a stream: guarded arrays for spectral work, producers
// that cut a stream into overlapping frames of L frames every H frames and
// hand each to a per-channel operation, and per-channel lists of transformed
// frames that are made on demand and freed as soon as a pass has used them.

#include "audio/stream/fft.h"
#include "audio/stream/fft_buffer.h"
#include "audio/stream/sound_source.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class LTaskContext;

// The memory rule of AllocateSampleArray for a request of `bytes`: up to
// 1,000,000 bytes always, above only within half of the available memory.
bool IsGuardedAllocationAllowed(uint64_t bytes);

// Replaces the array by count empty buffers; false (and an empty array) when
// refused by the memory rule or when memory runs out.
bool AllocateFFTBufferArray(std::vector<LFFTBuffer>& array, uint64_t count);
// Frees every array the pointers hold (FreeSampleArray) and replaces them by
// count null pointers; false (and no pointers) when refused.
bool AllocatePointerArray(std::vector<float*>& array, uint64_t count);
// Frees every array the pointers hold and empties the list.
void FreePointerArray(std::vector<float*>& array);
// A new uncleared array of count 8-byte values, or null when refused. Free
// with FreeU64Array.
uint64_t* AllocateU64Array(uint64_t count);
// Frees the old array first, then allocates as AllocateU64Array.
uint64_t* ReallocateU64Array(uint64_t*& array, uint64_t count);
void FreeU64Array(uint64_t* array);
void FillWithOnes(float* values, uint64_t n);

class LFrameProducer
{
public:
    // Seeks the input to 0 and preloads the first `length` frames. count is
    // the number of frames to make; hop is at most length.
    LFrameProducer(const LSoundSource& input, uint64_t count, uint64_t length, uint64_t hop);
    LFrameProducer(const LFrameProducer&) = delete;
    LFrameProducer& operator=(const LFrameProducer&) = delete;
    virtual ~LFrameProducer() = default;

    // Makes up to n more frames (fewer when the count is reached): 0 when
    // done, 1 when the task was cancelled (asked every 30 frames).
    int Advance(LTaskContext* task, uint64_t n);

    uint64_t NextIndex() const { return next_; }
    uint64_t Count() const { return count_; }
    uint64_t Length() const { return length_; }
    uint64_t Hop() const { return hop_; }
    uint8_t Channels() const { return channels_; }
    // The current frame: Length() interleaved frames.
    const float* Frame() const { return frame_.data(); }

protected:
    virtual bool ProcessChannel(uint8_t channel) = 0;

private:
    void Stage();

    LSoundSource input_;
    uint8_t channels_;
    uint64_t next_ = 0;
    uint64_t count_;
    uint64_t length_;
    uint64_t hop_;
    // Input frames [f H, f H + L + H) while frame f is made.
    std::vector<float> window_;
    std::vector<float> frame_;
    std::vector<float> staging_;
    uint64_t staged_ = 0;
    uint64_t consumed_ = 0;
};

// One transformed frame of one channel. Frames are counted while they live,
// so the passes' owners can show that tearing down frees every one.
struct LSTFTFrame
{
    LSTFTFrame();
    LSTFTFrame(const LSTFTFrame&) = delete;
    LSTFTFrame& operator=(const LSTFTFrame&) = delete;
    ~LSTFTFrame();

    LFFTBuffer buffer;
    uint64_t index = 0;
    uint64_t length = 0;

    void Init(uint64_t n, uint64_t frame_index);
};

// Frames alive in the process.
uint64_t LiveSTFTFrames();

class LSTFTFrameProducer;

// The frames of one channel, sorted by index, and the producer that makes
// them. Frames are counted so a pass can prove how many it holds at once.
class LSTFTChannelState
{
public:
    LSTFTChannelState() = default;
    LSTFTChannelState(const LSTFTChannelState&) = delete;
    LSTFTChannelState& operator=(const LSTFTChannelState&) = delete;

    // The frame with that index, made first when the producer has not got
    // there yet; the silent frame of the frame length when it does not
    // exist. Never null.
    LSTFTFrame* GetFrame(uint64_t index);
    // Null when the frame is not held; makes nothing.
    LSTFTFrame* FindFrame(uint64_t index);
    void RemoveFrames(uint64_t first, uint64_t last);
    void ClearFrames();

    uint64_t LiveFrames() const { return frames_.size(); }
    uint64_t PeakLiveFrames() const { return peak_live_; }
    uint64_t LastProduced() const { return last_produced_; }
    uint64_t FrameCount() const { return frame_count_; }
    uint64_t FrameLength() const { return frame_length_; }

private:
    friend class LSTFTFrameProducer;

    std::map<uint64_t, std::unique_ptr<LSTFTFrame>> frames_;
    uint64_t frame_count_ = 0;
    uint64_t frame_length_ = 0;
    uint64_t last_produced_ = 0;
    uint64_t peak_live_ = 0;
    std::unique_ptr<LSTFTFrame> silent_;
    LSTFTFrameProducer* producer_ = nullptr;
    LTaskContext* task_ = nullptr;
};

// Hann-windowed forward transforms of every channel. The producer replaces
// the owner's states by one fresh state per channel and detaches them when
// it goes.
class LSTFTFrameProducer : public LFrameProducer
{
public:
    LSTFTFrameProducer(std::vector<std::unique_ptr<LSTFTChannelState>>& states, LTaskContext* task,
                       const LSoundSource& input, uint64_t count, uint64_t length, uint64_t hop,
                       uint64_t log2_length);
    ~LSTFTFrameProducer() override;

protected:
    bool ProcessChannel(uint8_t channel) override;

private:
    std::vector<std::unique_ptr<LSTFTChannelState>>& states_;
    LFFT fft_;
    std::vector<float> window_;
};

// The mean square of every channel over each frame, at the frame's index of
// the owner's per-channel arrays.
class LBlockLevelProducer : public LFrameProducer
{
public:
    LBlockLevelProducer(std::vector<std::vector<float>>& levels, const LSoundSource& input, uint64_t count,
                        uint64_t length, uint64_t hop)
        : LFrameProducer(input, count, length, hop), levels_(levels)
    {
    }

protected:
    bool ProcessChannel(uint8_t channel) override;

private:
    std::vector<std::vector<float>>& levels_;
};
