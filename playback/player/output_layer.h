#pragma once

// The low half of the player: one output unit, the ring of interleaved float
// samples between the feeder thread and the unit's render callback, the play
// volume, the level meters and the audible position.
//
// The ring is single producer (the feeder advances the write index) and
// single consumer (the render callback advances the read index); indices
// count floats. The wake-up pipes are drained before the indices are read.
// Only a reposition moves both, under the mutex the callback also takes.

#include "audio/stream/decibel.h"
#include "audio/stream/sound_source.h"
#include "core/threads/signal_object.h"
#include "core/threads/thread.h"
#include "platform/audio/audio_unit.h"
#include "playback/devices/audio_devices.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

using LPlayerLevels = LDBMultiChannel<LdB<signed char>>;

// The shared volume table: 10^(dB / 20) for -126..+127 dB.
float VolumeGain(int8_t db);

struct LCARingBuffer
{
    static constexpr uint64_t kSize = 262144;
    static constexpr uint64_t kBlockFrames = 8192;

    LCARingBuffer();

    uint64_t size = kSize;
    std::unique_ptr<float[]> data;
    std::atomic<uint64_t> readIndex{0};
    std::atomic<uint64_t> writeIndex{0};
    LSignalObject dataWritten;
    LSignalObject spaceFreed;
    std::vector<float> renderScratch;
    std::vector<float> feederScratch;
    uint8_t channels = 2;
    int64_t capacityFrames = int64_t(kSize / 2);
    uint64_t capacityFloats = kSize;
    int64_t repositionKeep = 0;
    uint64_t blockFrames = kBlockFrames;

    // write - read, plus size when negative.
    uint64_t FilledSamples() const;
    // read - write - 1, plus size when negative.
    uint64_t FreeSamples() const;
    // Copies samples in (out) at the write (read) index, in two parts at the
    // end of the ring, and moves the index.
    void Write(const float* samples, uint64_t count);
    void Read(float* samples, uint64_t count);

    // Render side: frames frames as int32 after the gain; levels per channel
    // of the last block, taken before the gain, as trunc(10 log10(2 x mean
    // square)) (the level of a full-scale sine is 0).
    void ReadOutput(uint8_t* out, uint32_t* byteSize, int64_t frames, LPlayerLevels& levels, float gain);
};

class LSoundPlayerLLCA
{
public:
    enum : uint16_t
    {
        kStateRunning = 1,
        kStatePrepared = 2,
    };
    static constexpr int32_t kErrorDeviceGone = 13;

    LSoundPlayerLLCA();
    ~LSoundPlayerLLCA();
    LSoundPlayerLLCA(const LSoundPlayerLLCA&) = delete;
    LSoundPlayerLLCA& operator=(const LSoundPlayerLLCA&) = delete;

    bool OpenDevice();
    void CloseDevice();
    void SetSource(const LSoundSource& stream);
    void SetStreamFormat();
    void SetChannelMap();
    // Waits up to 5000 ms for the first data, then starts the unit.
    void StartOutput();
    void Stop();
    void SetDevice(const LSoundPlayDevice& choice);
    void SetVolume(int8_t db);
    LSoundTime GetPosition();
    int64_t GetBufferedFrames();
    bool HasRoomForBlock();
    // The unit would not start, or its device went away while running: the
    // ring would never drain, so the feeder ends playback with error 13.
    bool OutputLost() const;
    void FillBuffer(LCARingBuffer& ring, LSoundSource& source, int64_t limit);
    // Locks the mutex; the caller unlocks it after EndReposition.
    void BeginReposition();
    LSoundTime EndReposition();
    // Frames of one feeder step: min(rate / 30, frames left, 8192).
    int64_t FeederStep();
    LPlayerLevels CopyLevels();

    static int RenderCallback(void* context, uint32_t frames, platform::audio::BufferList& list);

    LLockObject mutex;
    const LSignalObject* dataReady = nullptr;
    const LSignalObject* feederFinished = nullptr;
    std::unique_ptr<platform::audio::Unit> unit;
    LSoundSource source;
    LSoundPlayDevice device;
    std::atomic<uint32_t> deviceId{kNoAudioDeviceId};
    std::atomic<int32_t> error{0};
    std::atomic<bool> startFailed{false};
    LThread* owner = nullptr;
    std::atomic<uint16_t> state{0};
    std::atomic<LSoundTime> position{0};
    int32_t sampleRate = 44100;
    uint8_t outputChannels = 0;
    LCARingBuffer ring;
    LSignalObject meterSignal;
    LPlayerLevels levels;
    int8_t volume = 0;
    std::atomic<float> gain{1.0f};
    uint16_t playMode = 0;
    int64_t meterFrames = 0;
    int32_t meterCallbacks = 0;
    double meterSums[255] = {};
    bool flushPending = false;
    int64_t framesToKeep = 0;
};
