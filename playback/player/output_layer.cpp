/*
 * Plays a sound source through the platform's audio unit by way of a ring of interleaved float
 * samples. The feeding side reads the source into the ring with FillBuffer, and the unit's render
 * callback takes frames out, meters them, applies the gain and hands over 32-bit integers. The
 * write index marks what has been filled and the read index what has been played, so the audible
 * position is the source's position less what still waits in the ring. The callback holds the
 * mutex for its whole run, and the methods that swap the source, the unit pointer or the levels
 * take it too. The stream format and channel map follow the source and are set only while the unit
 * is uninitialized.
 */
#include "playback/player/output_layer.h"

#include "audio/stream/sample_convert.h"
#include "platform/audio/unit_start_status.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>

namespace pa = platform::audio;

namespace {

// The player's error codes for a device another program holds alone and for
// a rate the device does not take; the callers that play explain them.
constexpr int32_t kErrorExclusiveDevice = 11;
constexpr int32_t kErrorRateUnsupported = 1;

// Starts the unit; a refusal the device explained becomes the player's error
// (the first error stays).
bool StartUnit(LSoundPlayerLLCA& output)
{
    const int status = output.unit->Start();
    const int32_t code = status == pa::kUnitDeviceBusy       ? kErrorExclusiveDevice
                         : status == pa::kUnitRateUnsupported ? kErrorRateUnsupported
                                                              : 0;
    // Other failed statuses leave the error alone and show only in the false result. The exchange
    // succeeds only while the error is still 0.
    if (code != 0) {
        int32_t none = 0;
        output.error.compare_exchange_strong(none, code);
    }
    return status == pa::kUnitOk;
}

} // namespace

float VolumeGain(int8_t db)
{
    if (db < -126)
        return 0.0f;
    // The table is indexed from -128, so -126 dB reads entry 2 and +127 dB reads entry 255.
    return DecibelAmplitudeTable()[db + 128];
}

// Ring ---------------------------------------------------------------------------

LCARingBuffer::LCARingBuffer() : data(new float[kSize]()), renderScratch(16384), feederScratch(16384) {}

// Samples, not frames, waiting to be read. With a size of 8, write at 2 and read at 6, the
// difference is -4 and wraps to 4.
uint64_t LCARingBuffer::FilledSamples() const
{
    int64_t d = int64_t(writeIndex.load(std::memory_order_acquire)) - int64_t(readIndex.load(std::memory_order_acquire));
    return uint64_t(d < 0 ? d + int64_t(size) : d);
}

uint64_t LCARingBuffer::FreeSamples() const
{
    // One slot always stays unused, because equal indices mean empty and a full ring would look
    // the same. In the 8-slot case with write at 2 and read at 6 this gives 3, which with the 4
    // filled makes 7.
    int64_t d =
        int64_t(readIndex.load(std::memory_order_acquire)) - int64_t(writeIndex.load(std::memory_order_acquire)) - 1;
    return uint64_t(d < 0 ? d + int64_t(size) : d);
}

// Does not check for room: the caller must know that count samples are free, or unread ones are
// overwritten.
void LCARingBuffer::Write(const float* samples, uint64_t count)
{
    uint64_t w = writeIndex.load(std::memory_order_relaxed);
    // Splits the copy where the ring ends: size 8, index 6 and count 3 put two samples at the end
    // and one at the start, and the index becomes 1.
    uint64_t first = std::min(count, size - w);
    std::memcpy(data.get() + w, samples, first * sizeof(float));
    std::memcpy(data.get(), samples + first, (count - first) * sizeof(float));
    // Stored with release after the copies, so a reader that sees the new index also sees the
    // samples behind it.
    writeIndex.store((w + count) % size, std::memory_order_release);
}

// The mirror of Write, equally unchecked: RenderCallback limits its request to the filled frames
// beforehand.
void LCARingBuffer::Read(float* samples, uint64_t count)
{
    uint64_t r = readIndex.load(std::memory_order_relaxed);
    uint64_t first = std::min(count, size - r);
    std::memcpy(samples, data.get() + r, first * sizeof(float));
    std::memcpy(samples + first, data.get(), (count - first) * sizeof(float));
    readIndex.store((r + count) % size, std::memory_order_release);
}

// Sets byteSize to the bytes produced, 4 per sample, and uses it as the write offset while it
// loops.
void LCARingBuffer::ReadOutput(uint8_t* out, uint32_t* byteSize, int64_t frames, LPlayerLevels& levels, float gain)
{
    *byteSize = 0;
    int64_t done = 0;
    while (done < frames) {
        int64_t block = std::min<int64_t>(frames - done, int64_t(blockFrames));
        uint64_t count = uint64_t(block) * channels;
        Read(renderScratch.data(), count);
        spaceFreed.Signal();
        for (int c = 0; c < channels; ++c) {
            double sum = 0;
            for (int64_t f = 0; f < block; ++f) {
                double x = renderScratch[size_t(f) * channels + size_t(c)];
                sum += x * x;
            }
            double meanSquare = sum / double(block);
            int level = -127;
            if (meanSquare > 0) {
                // Doubling the mean square makes a full-scale sine, whose mean square is 0.5, read
                // 0 dB. Truncation goes towards zero, so -6.7 becomes -6.
                double db = std::trunc(10.0 * std::log10(2.0 * meanSquare));
                level = db < -126 ? -127 : int(std::min(db, 127.0));
            }
            levels.levels[c] = LdB<signed char>(static_cast<signed char>(level));
        }
        // The gain comes after metering, so the levels show the source's loudness whatever the
        // volume is.
        for (uint64_t i = 0; i < count; ++i)
            renderScratch[i] *= gain;
        ConvertFloatToInt32(reinterpret_cast<int32_t*>(out + *byteSize), renderScratch.data(), int64_t(count));
        *byteSize += uint32_t(count * 4);
        done += block;
    }
}

// Output layer -------------------------------------------------------------------

LSoundPlayerLLCA::LSoundPlayerLLCA()
{
    device.deviceIndex = GetPlaybackDeviceIdByIndex(0) != 0 ? 0 : -1;
    levels.count = 0;
}

LSoundPlayerLLCA::~LSoundPlayerLLCA()
{
    CloseDevice();
}

bool LSoundPlayerLLCA::OpenDevice()
{
    // An open unit is kept and only reset; a changed device choice has to go through CloseDevice
    // first, as SetDevice does.
    if (unit) {
        unit->Reset(pa::Scope::kOutput, 0);
        return true;
    }
    // Index 0 follows the system's default output; another index needs a unit tied to that
    // particular device.
    auto kind = device.deviceIndex != 0 ? pa::Unit::Kind::kHalOutput : pa::Unit::Kind::kDefaultOutput;
    std::unique_ptr<pa::Unit> made = pa::Unit::Create(kind);
    if (!made)
        return false;
    if (device.deviceIndex != 0 &&
        made->SetCurrentDevice(GetPlaybackDeviceIdByIndex(uint32_t(device.deviceIndex))) != pa::kUnitOk)
        return false;
    LLockGuard hold(mutex);
    unit = std::move(made);
    if (source->GetStatus() == kStreamOk) {
        SetStreamFormat();
        SetChannelMap();
    }
    // The stretch that BeginReposition keeps playing: 2048 frames when a slice is at most 512.
    ring.repositionKeep = 4 * int64_t(unit->MaxFramesPerSlice());
    unit->SetRenderCallback(&LSoundPlayerLLCA::RenderCallback, this);
    if (unit->Initialize() != pa::kUnitOk) {
        unit.reset();
        return false;
    }
    return true;
}

// The pointer is cleared under the mutex, so it cannot vanish while a render callback is inside
// its locked body.
void LSoundPlayerLLCA::CloseDevice()
{
    if (!unit)
        return;
    unit->Stop();
    unit->Uninitialize();
    LLockGuard hold(mutex);
    unit.reset();
}

void LSoundPlayerLLCA::SetStreamFormat()
{
    // Starts from the unit's output format and overrides the fields that describe our data, then
    // sets it on the input side, which the callback supplies. A stereo source gives 2 x 4 = 8
    // bytes per frame; without a usable source it is mono at 44100.
    pa::Format f;
    unit->GetStreamFormat(pa::Scope::kOutput, 0, f);
    bool has = source->GetStatus() == kStreamOk;
    f.rate = has ? source->GetRate() : 44100;
    f.formatId = pa::FourCC("lpcm");
    f.flags = pa::kFormatSignedInteger | pa::kFormatPacked;
    f.framesPerPacket = 1;
    f.channels = has ? source->GetChannels() : 1;
    f.bytesPerFrame = f.bytesPerPacket = f.channels * 4;
    f.bits = 32;
    unit->SetStreamFormat(pa::Scope::kInput, 0, f);
}

void LSoundPlayerLLCA::SetChannelMap()
{
    std::vector<int32_t> map;
    if (unit->GetChannelMap(pa::Scope::kInput, 0, map) != pa::kUnitOk || map.empty())
        return;
    int32_t first = device.firstChannel;
    int32_t second = device.secondChannel;
    bool mono = source->GetChannels() < 2;
    // A stereo source needs two different device channels, so a clash moves the second: 0 and 0
    // become 0 and 1, 3 and 3 become 3 and 2. Mono uses the first channel only. The result is
    // written back to the device choice.
    if (map.size() >= 2) {
        if (mono)
            second = first;
        else if (second == first)
            second = first == 0 ? 1 : first - 1;
        device.secondChannel = second;
    }
    // The unit's map names, per device channel, the source channel it plays:
    // the first source channel goes to the first device channel and the
    // second to the second; every other device channel stays silent.
    std::fill(map.begin(), map.end(), -1);
    // On a four-channel device, first 2 and second 3 give the map -1, -1, 0, 1.
    if (first >= 0 && size_t(first) < map.size())
        map[size_t(first)] = 0;
    if (map.size() >= 2 && second >= 0 && size_t(second) < map.size())
        map[size_t(second)] = mono ? 0 : 1;
    unit->SetChannelMap(pa::Scope::kInput, 0, map);
}

// Frames to read in one go: about a thirtieth of a second (1470 at 44100), or less when the source
// is nearly over or the ring's block is smaller. At the end it is 0 and FillBuffer does nothing.
int64_t LSoundPlayerLLCA::FeederStep()
{
    int64_t left = source->GetLength() - source->GetPosition();
    return std::min<int64_t>(sampleRate / 30, std::min<int64_t>(left, int64_t(ring.blockFrames)));
}

void LSoundPlayerLLCA::SetSource(const LSoundSource& stream)
{
    // An unusable stream is ignored and the present source stays.
    if (stream.IsEmpty() || stream->GetStatus() != kStreamOk)
        return;
    LLockGuard hold(mutex);
    bool sameFormat = !source.IsEmpty() && source->GetChannels() == stream->GetChannels() &&
                      source->GetRate() == stream->GetRate() && source->GetStatus() == kStreamOk;
    bool unitMatches = true;
    if (unit) {
        pa::Format f;
        unit->GetStreamFormat(pa::Scope::kInput, 0, f);
        unitMatches = f.rate == stream->GetRate() && f.channels == stream->GetChannels();
    }
    // With an unchanged format only the source is swapped: the unit keeps running and frames
    // already in the ring still play.
    if (sameFormat && unitMatches) {
        source = stream;
        sampleRate = source->GetRate();
        outputChannels = source->GetChannels();
        return;
    }
    // From here the frame size changes, so the ring's frame capacity and both scratch buffers are
    // recomputed for the new channel count.
    uint8_t channels = std::max<uint8_t>(1, stream->GetChannels());
    ring.channels = channels;
    ring.capacityFrames = int64_t(ring.capacityFloats / channels);
    ring.renderScratch.assign(size_t(8192) * channels, 0.0f);
    ring.feederScratch.assign(size_t(8192) * channels, 0.0f);
    levels.count = channels;
    source = stream;
    sampleRate = source->GetRate();
    outputChannels = channels;
    if (!unit)
        return;
    unit->Stop();
    unit->Uninitialize();
    SetStreamFormat();
    SetChannelMap();
    ring.repositionKeep = 4 * int64_t(unit->MaxFramesPerSlice());
    unit->Initialize();
    unit->Reset(pa::Scope::kOutput, 0);
    unit->Reset(pa::Scope::kGlobal, 0);
    // One step is put in the ring before the restart, so that the first callback has something to
    // play.
    if (HasRoomForBlock()) {
        FillBuffer(ring, source, FeederStep());
        position = GetPosition();
    }
    if (state == kStateRunning)
        startFailed = !StartUnit(*this);
}

void LSoundPlayerLLCA::StartOutput()
{
    if (unit) {
        ring.dataWritten.Drain();
        // With less than one whole frame buffered, waits up to five seconds for data or for the
        // feeder to finish. poll skips a negative descriptor, so a missing event is simply not
        // watched.
        if (ring.FilledSamples() < ring.channels) {
            pollfd fds[2] = {{dataReady ? dataReady->ReadFd() : -1, POLLIN, 0},
                             {feederFinished ? feederFinished->ReadFd() : -1, POLLIN, 0}};
            int ready = ::poll(fds, 2, 5000);
            if (ready == 0)
                errno = ENOMEM; // started anyway: silence plays until data comes
            // A feeder that has finished ends the start here: the state becomes running but the
            // unit is not started.
            if (feederFinished && feederFinished->IsSet()) {
                state = kStateRunning;
                return;
            }
        }
        unit->Reset(pa::Scope::kGlobal, 0);
        unit->Reset(pa::Scope::kOutput, 0);
        startFailed = !StartUnit(*this);
    }
    state = kStateRunning;
}

bool LSoundPlayerLLCA::OutputLost() const
{
    if (!(state & kStateRunning))
        return false;
    // An id of 0 or kNoAudioDeviceId names no device, so only a failed start counts then.
    uint32_t id = deviceId;
    return startFailed || (id != 0 && id != kNoAudioDeviceId && pa::IsDeviceGone(id));
}

void LSoundPlayerLLCA::Stop()
{
    if (unit)
        unit->Stop();
    startFailed = false;
    LLockGuard hold(mutex);
    // Emptying the ring by moving the read index up to the write index keeps leftovers from
    // sounding at the next start.
    ring.readIndex.store(ring.writeIndex.load());
    state = 0;
    source.Reset();
    // An error already recorded explains the stop, so the device list is searched only when there
    // is none.
    if (error != 0) {
        deviceId = kNoAudioDeviceId;
        return;
    }
    uint32_t id = deviceId;
    if (id != 0 && id != kNoAudioDeviceId) {
        std::vector<LAudioDeviceRecord> list;
        EnumeratePlaybackDevices(list);
        bool found = false;
        for (const auto& r : list)
            if (r.uid[0] && r.deviceId == id)
                found = true;
        if (!found) {
            int32_t none = 0;
            error.compare_exchange_strong(none, kErrorDeviceGone);
        }
    }
    deviceId = kNoAudioDeviceId;
}

// New channels on the same device only need a new map; another device closes the unit and opens a
// new one. Neither path starts the unit.
void LSoundPlayerLLCA::SetDevice(const LSoundPlayDevice& choice)
{
    if (choice.deviceIndex == device.deviceIndex) {
        if (choice.firstChannel == device.firstChannel && choice.secondChannel == device.secondChannel)
            return;
        device = choice;
        if (unit) {
            unit->Uninitialize();
            if (source->GetStatus() == kStreamOk)
                SetChannelMap();
            unit->Initialize();
        }
        return;
    }
    device = choice;
    CloseDevice();
    if (source->GetStatus() == kStreamOk && OpenDevice()) {
        unit->Uninitialize();
        SetChannelMap();
        unit->Initialize();
    }
}

void LSoundPlayerLLCA::SetVolume(int8_t db)
{
    volume = db;
    // Everything from -48 dB down is silence, a higher cut-off than VolumeGain's own.
    gain = db < -47 ? 0.0f : VolumeGain(db);
}

// Whole frames read from the source but not yet taken by the callback; 0 when stopped.
int64_t LSoundPlayerLLCA::GetBufferedFrames()
{
    if (state == 0)
        return 0;
    ring.dataWritten.Drain();
    return int64_t(ring.FilledSamples() / ring.channels);
}

LSoundTime LSoundPlayerLLCA::GetPosition()
{
    LSoundTime pos = source.IsEmpty() ? 0 : source->GetPosition();
    int64_t buffered = GetBufferedFrames();
    if (source.IsEmpty())
        return pos - buffered;
    // The source converts the step back itself. Where its offsets map one to one, a read position
    // of 10000 with 1470 frames buffered gives 8530.
    return pos + source->MapOffset(-buffered, pos);
}

bool LSoundPlayerLLCA::HasRoomForBlock()
{
    ring.spaceFreed.Drain();
    // True from 8192 free frames up. In stereo 16384 free samples pass, while 16383 divide down to
    // 8191 and do not.
    return ring.FreeSamples() / ring.channels > 8191;
}

// Moves at most limit frames from the source to the ring, block by block, and signals after each.
// It does not test for free space, so room must be made or checked beforehand.
void LSoundPlayerLLCA::FillBuffer(LCARingBuffer& r, LSoundSource& from, int64_t limit)
{
    LSoundTime length = from.IsEmpty() ? 0 : from->GetLength();
    LSoundTime pos = from.IsEmpty() ? 0 : from->GetPosition();
    // With a negative position, length - pos could exceed the 64-bit range, so the remainder is
    // held at INT64_MAX.
    int64_t left = (pos < 0 && length > INT64_MAX + pos) ? INT64_MAX : length - pos;
    int64_t n = std::min(left, limit);
    while (n >= 1) {
        int64_t block = std::min<int64_t>(n, int64_t(r.blockFrames));
        uint64_t count = uint64_t(block) * r.channels;
        if (r.feederScratch.size() < count)
            r.feederScratch.resize(count);
        if (from.IsEmpty())
            std::fill(r.feederScratch.begin(), r.feederScratch.begin() + int64_t(count), 0.0f);
        else
            from->Read(r.feederScratch.data(), block);
        r.Write(r.feederScratch.data(), count);
        r.dataWritten.Signal();
        n -= block;
    }
}

// Returns with the mutex locked. Chooses how many buffered frames survive the jump, so that sound
// continues while the source moves: with 8000 buffered and a keep of 2048, 2048 stay.
void LSoundPlayerLLCA::BeginReposition()
{
    mutex.Lock();
    flushPending = true;
    ring.dataWritten.Drain();
    framesToKeep = std::min<int64_t>(ring.repositionKeep, int64_t(ring.FilledSamples() / ring.channels));
}

LSoundTime LSoundPlayerLLCA::EndReposition()
{
    position = std::max<LSoundTime>(0, source->GetPosition());
    // Cuts the ring off behind the kept frames, dropping the old audio after them. The callback
    // lowers framesToKeep by what it plays meanwhile: after 512 of 2048 frames the read index is
    // 512 further and 1536 remain, so the cut falls at the same place.
    ring.writeIndex.store((ring.readIndex.load() + uint64_t(ring.channels) * uint64_t(framesToKeep)) % ring.capacityFloats,
                          std::memory_order_release);
    flushPending = false;
    FillBuffer(ring, source, FeederStep());
    position = GetPosition();
    return position;
}

LPlayerLevels LSoundPlayerLLCA::CopyLevels()
{
    LLockGuard hold(mutex);
    return levels;
}

// Runs on the unit's request for frames. It never waits for data: it plays what the ring holds, or
// silence when that is less than one frame.
int LSoundPlayerLLCA::RenderCallback(void* context, uint32_t frames, pa::BufferList& list)
{
    auto* self = static_cast<LSoundPlayerLLCA*>(context);
    LCARingBuffer& ring = self->ring;
    LLockGuard hold(self->mutex);
    ring.dataWritten.Drain();
    int64_t available = int64_t(ring.FilledSamples() / ring.channels);
    int64_t n = std::min<int64_t>(frames, available);
    LPlayerLevels block;
    block.count = self->outputChannels;
    pa::BufferList::Buffer& out = list.buffers[0];
    bool full = true;
    if (n > 0) {
        ring.ReadOutput(static_cast<uint8_t*>(out.data), &out.byteSize, n, block, self->gain);
        if (self->flushPending)
            self->framesToKeep = std::max<int64_t>(0, self->framesToKeep - n);
        full = n >= int64_t(frames);
    } else {
        std::memset(out.data, 0, out.byteSize);
        for (int c = 0; c < block.count; ++c)
            block.levels[c] = LdB<signed char>(LdB<signed char>::kSilence);
    }
    self->meterFrames += frames;
    self->meterCallbacks += 1;
    // Levels are averaged as amplitudes, not as decibels: 0 dB and -20 dB give (1 + 0.1) / 2 =
    // 0.55, which is about -5 dB.
    for (int c = 0; c < block.count && c < 255; ++c)
        self->meterSums[c] += std::pow(10.0, block.levels[c].value / 20.0);
    // Publishes about thirty times a second: at 44100 the limit is 1470 frames, so callbacks of
    // 512 publish on the third, at 1536. A partly filled block publishes at once.
    if (self->meterFrames < self->sampleRate / 30 && full)
        return 0;
    self->levels.count = block.count;
    for (int c = 0; c < block.count && c < 255; ++c) {
        double avg = self->meterSums[c] / self->meterCallbacks;
        int level = -127;
        if (avg > 0) {
            double db = 20.0 * std::log10(avg);
            // Rounds to the nearest whole decibel with halves away from zero: -5.2 becomes -5 and
            // -5.5 becomes -6.
            double rounded = db < 0 ? std::ceil(db - 0.5) : std::floor(db + 0.5);
            level = rounded < -126 ? -127 : int(std::min(rounded, 127.0));
        }
        self->levels.levels[c] = LdB<signed char>(static_cast<signed char>(level));
    }
    self->meterSignal.Signal();
    self->meterFrames = 0;
    self->meterCallbacks = 0;
    std::fill(std::begin(self->meterSums), std::end(self->meterSums), 0.0);
    return 0;
}
