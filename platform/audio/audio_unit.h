#pragma once

// Output and input units over the audio devices. The sound server never waits
// on the program: an output unit's IO thread calls the render callback to keep
// a FIFO of two slices filled and the device side only reads that FIFO (an
// empty FIFO plays silence); an input unit's device side appends to a FIFO of
// one second (overflow is dropped and counted) and the IO thread hands what
// arrived to the input callback, which takes it with Render. So callbacks may
// block (the player holds its lock through a reposition, the recorder waits up
// to 3 s for a free buffer) without stalling the device.
//
// Two device sides: the built-in null devices (a clock thread at real pace,
// accelerated, or driven by testing::Pump) and PortAudio streams.

#include "platform/audio/device_table.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform::audio {

enum : int
{
    kUnitOk = 0,
    kUnitUnavailable = 1,
    kUnitBadParam = 2,
    kUnitInitialized = 3, // refused while initialised
    kUnitNotInitialized = 4,
    kUnitDeviceGone = 5,
};

// Format flags as the stored records use them.
enum : uint32_t
{
    kFormatFloat = 1,
    kFormatBigEndian = 2,
    kFormatSignedInteger = 4,
    kFormatPacked = 8,
    kFormatNonInterleaved = 32,
};

constexpr uint32_t FourCC(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
           uint32_t(uint8_t(s[3]));
}

struct Format
{
    double rate = 44100;
    uint32_t formatId = FourCC("lpcm");
    uint32_t flags = kFormatSignedInteger | kFormatPacked;
    uint32_t bytesPerPacket = 8;
    uint32_t framesPerPacket = 1;
    uint32_t bytesPerFrame = 8;
    uint32_t channels = 2;
    uint32_t bits = 32;
};

struct BufferList
{
    struct Buffer
    {
        uint32_t channels = 0;
        uint32_t byteSize = 0; // a callee may shorten it
        void* data = nullptr;
    };
    std::vector<Buffer> buffers;
};

// Output: fill list (one interleaved buffer) with up to frames frames and
// shorten its byte size when fewer are there. Non-zero: nothing delivered.
using RenderCallback = int (*)(void* context, uint32_t frames, BufferList& list);
// Input: frames were captured since the last call; take them with Render.
using InputCallback = int (*)(void* context, uint32_t frames);

class Unit
{
public:
    enum class Kind
    {
        kHalOutput,     // a chosen output device
        kDefaultOutput, // the default output device
        kHalInput,      // a chosen input device (enable input on element 1)
    };

    // Null (with status) when no backend is available or a test refuses it.
    static std::unique_ptr<Unit> Create(Kind kind, int* status = nullptr);
    virtual ~Unit();

    Kind GetKind() const { return kind_; }
    int SetCurrentDevice(uint32_t id);
    uint32_t CurrentDevice() const { return device_; }
    int EnableIO(Scope scope, uint32_t element, bool on);
    // Client side: input scope 0 (output kinds), output scope 1 (input kind).
    int GetStreamFormat(Scope scope, uint32_t element, Format& out) const;
    int SetStreamFormat(Scope scope, uint32_t element, const Format& format);
    // Output kinds: one entry per device channel naming the client channel
    // that feeds it (-1 or a missing channel is silence). Input kind: one
    // entry per client channel naming a device channel (-1 gives zeros).
    int GetChannelMap(Scope scope, uint32_t element, std::vector<int32_t>& map) const;
    int SetChannelMap(Scope scope, uint32_t element, const std::vector<int32_t>& map);
    uint32_t MaxFramesPerSlice() const { return maxFrames_; }
    int SetMaxFramesPerSlice(uint32_t frames);
    // Frames per device period ('fsiz'), limited to the device's range; 0
    // answers the device's own size.
    int SetBufferFrames(uint32_t frames);
    uint32_t BufferFrames() const;
    int SetRenderCallback(RenderCallback fn, void* context);
    int SetInputCallback(InputCallback fn, void* context);
    int Initialize();
    int Uninitialize();
    bool IsInitialized() const { return initialized_; }
    int Start();
    // Returns after the last callback has returned.
    int Stop();
    bool IsRunning() const;
    // Drops queued audio.
    int Reset(Scope scope, uint32_t element);
    // Input kind, inside the input callback: up to frames captured frames in
    // the client format after the map; fails once the device is lost.
    int Render(uint32_t frames, BufferList& list);

    struct Runtime;

protected:
    explicit Unit(Kind kind);

private:
    bool IsInput() const { return kind_ == Kind::kHalInput; }
    uint32_t ResolvedDevice() const;

    Kind kind_;
    uint32_t device_ = kNoDevice;
    bool inputEnabled_ = false, outputEnabled_ = true;
    Format client_;
    std::vector<int32_t> map_;
    uint32_t maxFrames_ = 1024;
    uint32_t bufferFrames_ = 0;
    RenderCallback render_ = nullptr;
    InputCallback input_ = nullptr;
    void* context_ = nullptr;
    bool initialized_ = false;
    std::unique_ptr<Runtime> runtime_;
};

// Hooks of the null devices for tests.
namespace testing {

enum class Clock
{
    kRealTime,    // absolute sleeps per slice
    kAccelerated, // x factor
    kManual,      // only Pump moves the device side
};
void SetClock(Clock clock, double factor = 1.0);

// Manual clock: moves every running null unit by frames (callbacks on the
// calling thread).
void Pump(uint32_t frames);

// The frames a null device's tap keeps (a minute and a half at 44.1 kHz);
// later ones are counted only. A sound-card device keeps none.
constexpr size_t kTapFramesKept = size_t(1) << 22;

struct Tap
{
    // Per device channel: the int32 samples the device was handed after the
    // map (the render answers, as they enter its FIFO), up to kTapFramesKept.
    std::vector<std::vector<int32_t>> channels;
    uint64_t callbacks = 0; // render calls that delivered something
    uint64_t underruns = 0; // device periods that found the FIFO empty
    uint32_t sliceFrames = 0;
};
Tap GetTap(uint32_t deviceId);
void ClearTaps();

// Scripted input of a null device: sample of a device channel at a frame.
using InputScript = std::function<float(int64_t frame, int channel)>;
void SetInputScript(uint32_t deviceId, InputScript script);
uint64_t DroppedInputFrames(uint32_t deviceId);
// The frames of silence a null output device played for an empty FIFO (the
// tap's underruns in frames), read without copying the tap.
uint64_t UnderrunFrames(uint32_t deviceId);

void FailNextCreate(bool fail);
// Clock back to real time, scripts, taps, failures and device state cleared.
void ResetAll();

} // namespace testing

} // namespace platform::audio
