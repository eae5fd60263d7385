/*
 * Passes captured audio from the capture thread to a reader through a mutex-guarded ring.
 * captureOutput copies each slice in at writeIndex; Read takes whole frames out at readIndex and
 * fills the rest of the request with silence. The two atomic counters are kept in frames, while
 * the ring counts samples.
 */
#include "playback/capture/capture_source.h"

#include <algorithm>
#include <cstring>

// The ring needs at least two samples, as one always stays free.
LAVCaptureSoundSource::LAVCaptureSoundSource(int32_t rate, uint8_t channels, uint64_t ringSamples)
    : LSoundSourceBase(rate, channels, 1.0f), deviceBuffer(std::max<uint64_t>(ringSamples, 2))
{
}

void LAVCaptureSoundSource::Read(float* buffer, LSoundTime frames)
{
    if (frames <= 0)
        return;
    const uint64_t channels = std::max<uint8_t>(channels_, 1);
    const uint64_t wanted = uint64_t(frames) * channels;
    uint64_t taken = 0;
    {
        // For 4 stereo frames with 5 samples waiting, 5 / 2 * 2 = 4 samples are taken and 4 zeros
        // follow.
        std::lock_guard<std::mutex> hold(deviceBuffer.mutex);
        LRingBufferThreadUnsafe<float>& ring = deviceBuffer.ring;
        // Whole frames only.
        taken = std::min(wanted, ring.Filled() / channels * channels);
        const uint64_t first = std::min(taken, ring.size - ring.readIndex);
        memcpy(buffer, ring.data.get() + ring.readIndex, first * sizeof(float));
        memcpy(buffer + first, ring.data.get(), (taken - first) * sizeof(float));
        ring.readIndex = (ring.readIndex + taken) % ring.size;
    }
    std::fill(buffer + taken, buffer + wanted, 0.0f);
    baseCount += int64_t(taken / channels);
}

void LAVCaptureAudioDelegate::captureOutput(uint32_t settingsChannels, const LCapturedSlice& slice)
{
    LAVCaptureSoundSource* source = source_;
    if (!source || !slice.hasBlockBuffer)
        return;
    const uint64_t channels = settingsChannels ? settingsChannels : source->GetChannels();
    uint64_t filled;
    {
        LAVCaptureDeviceSoundBuffer& device = source->deviceBuffer;
        std::lock_guard<std::mutex> hold(device.mutex);
        LRingBufferThreadUnsafe<float>& ring = device.ring;
        // A slice without data still refreshes the total below. Samples that do not fit in the
        // ring are dropped.
        if (slice.data) {
            const uint64_t count =
                std::min(std::min<uint64_t>(slice.frames, kMaxSliceFrames) * channels, ring.Free());
            // Two parts when the copy runs past the ring's end.
            const uint64_t first = std::min(count, ring.size - ring.writeIndex);
            memcpy(ring.data.get() + ring.writeIndex, slice.data, first * sizeof(float));
            memcpy(ring.data.get(), slice.data + first, (count - first) * sizeof(float));
            ring.writeIndex = (ring.writeIndex + count) % ring.size;
        }
        filled = ring.Filled();
    }
    // With 960 stereo samples waiting and 1000 frames already read, the total is 480 + 1000 =
    // 1480.
    if (filled > 0)
        source->totalCount.store(int64_t(filled / std::max<uint64_t>(channels, 1)) +
                                 source->baseCount.load());
}
