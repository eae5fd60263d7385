#pragma once

// Audio captured from a device for the video import and export side: the
// capture delegate copies each delivered slice into the capture stream's
// ring under the ring's mutex, and publishes how many frames the stream
// holds in all (read ones plus waiting ones) as an atomic total.

#include "audio/stream/sound_source.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// A ring of samples whose indices the owner guards.
template <class T> struct LRingBufferThreadUnsafe
{
    explicit LRingBufferThreadUnsafe(uint64_t samples) : size(samples), data(new T[samples]()) {}

    // One sample stays free, so equal indices mean empty.
    uint64_t Free() const
    {
        return readIndex > writeIndex ? readIndex - writeIndex - 1 : size - (writeIndex - readIndex) - 1;
    }
    uint64_t Filled() const
    {
        return writeIndex >= readIndex ? writeIndex - readIndex : writeIndex + size - readIndex;
    }

    uint64_t size;
    std::unique_ptr<T[]> data;
    uint64_t readIndex = 0;
    uint64_t writeIndex = 0;
};

struct LAVCaptureDeviceSoundBuffer
{
    explicit LAVCaptureDeviceSoundBuffer(uint64_t samples) : ring(samples) {}

    LRingBufferThreadUnsafe<float> ring;
    std::mutex mutex;
};

class LAVCaptureSoundSource : public LSoundSourceBase
{
public:
    static constexpr uint64_t kRingSamples = 65536;

    LAVCaptureSoundSource(int32_t rate, uint8_t channels, uint64_t ringSamples = kRingSamples);

    // Takes what has arrived; the rest of the request reads as silence.
    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override { return baseCount.load(); }
    // Frames read plus frames waiting in the ring.
    LSoundTime GetLength() override { return totalCount.load(); }
    bool IsGrowing() override { return true; }

    LAVCaptureDeviceSoundBuffer deviceBuffer;
    std::vector<float> workBuffer;
    std::atomic<int64_t> baseCount{0};  // frames taken by the reader
    std::atomic<int64_t> totalCount{0}; // published by the delegate
};

// One slice the capture output delivered.
struct LCapturedSlice
{
    bool hasBlockBuffer = true;  // false: its data pointer could not be had
    const float* data = nullptr; // interleaved; null: a slice without data
    uint64_t frames = 0;
};

class LAVCaptureAudioDelegate
{
public:
    static constexpr uint64_t kMaxSliceFrames = 8192;

    LAVCaptureSoundSource* pCaptureSource() const { return source_; }
    void setPCaptureSource(LAVCaptureSoundSource* source) { source_ = source; }

    // On the capture thread. settingsChannels: the output's audio settings'
    // channel count, 0 when they name none (the stream's count is used).
    void captureOutput(uint32_t settingsChannels, const LCapturedSlice& slice);

private:
    LAVCaptureSoundSource* source_ = nullptr;
};
