/*
 * Runs audio units on a PortAudio stream or on a simulated device. Start builds a Runtime with two
 * sides: for output, the io thread calls the render callback and queues slices that the device
 * side takes; for input, the device side queues samples and the io thread calls the input
 * callback, which fetches them with Render. Runtime::m guards the queues and State().lock the
 * process-wide test settings. Set a unit up, then call Initialize, then Start; format and channel
 * map are refused once it is initialised. Under the manual clock a simulated unit has no threads
 * and moves only in testing::Pump.
 */
#include "platform/audio/audio_unit.h"

#include "platform/audio/device_scan.h"
#include "platform/audio/unit_start_status.h"
#include "platform/system/signal_stack.h"

#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace platform::audio {

namespace {

// Everything except pumping is guarded by lock.
struct Shared
{
    std::mutex lock;
    testing::Clock clock = testing::Clock::kRealTime;
    double factor = 1.0;
    std::map<uint32_t, testing::Tap> taps;
    std::map<uint32_t, testing::InputScript> scripts;
    std::map<uint32_t, uint64_t> dropped;
    // One-shot, like failStart: the call that fails because of it clears it.
    bool failCreate = false;
    int failStart = 0;
    // Raw pointers, entered by Start and taken out by StopAll before the runtime is freed.
    std::set<Unit::Runtime*> running;
    // Held through a Pump: a unit stopped on another thread meanwhile waits
    // until the pumped callbacks have returned.
    std::recursive_mutex pumping;
};

Shared& State()
{
    static Shared* s = new Shared; // lives past static destruction of users
    return *s;
}

int32_t ToInt32(float x)
{
    double v = std::clamp(double(x), -1.0, 1.0) * 2147483647.0;
    return int32_t(v >= 0 ? v + 0.5 : v - 0.5);
}

// PortAudio's devices carry its host API in their UID; their ids are its
// device indices + 100.
bool IsPortAudioDevice(const Device& d)
{
    return d.id >= 100 && (d.uid.rfind("alsa:", 0) == 0 || d.uid.rfind("jack:", 0) == 0);
}

} // namespace

// One run of a unit, from Start to Stop. Device, format, slice and channel map are copied in at
// Start, so a later SetBufferFrames acts only from the next Start.
struct Unit::Runtime
{
    Unit* unit = nullptr;
    uint32_t device = kNoDevice;
    int deviceChannels = 2;
    int clientChannels = 2;
    bool floatClient = false;
    double rate = 44100;
    uint32_t slice = 512;
    // For output, entry d names the client channel that device channel d plays; for input, entry c
    // names the device channel that client channel c receives. An entry out of range means
    // silence, a missing one the same number.
    std::vector<int32_t> map;
    bool portaudio = false;
    PaStream* stream = nullptr;

    // Guards out and in. It is never held during a client callback.
    std::mutex m;
    std::condition_variable cv;
    std::atomic<bool> stop{false};
    // The device has gone. Both loops end, but the runtime stays until Stop joins the threads.
    std::atomic<bool> lost{false};
    // Output: slices of device-channel int32 frames and what was delivered.
    struct Slice
    {
        std::vector<int32_t> samples;
        uint32_t frames = 0;
    };
    std::deque<Slice> out;
    // Input: device-channel int32 samples, at most one second.
    std::deque<int32_t> in;
    // The script's time position; it also advances over frames that Append drops.
    int64_t inputFrame = 0;
    std::vector<uint8_t> scratch;
    std::thread io, deviceThread;

    bool Output() const { return unit->kind_ != Kind::kHalInput; }

    // Output side: one render call, its answer mapped to device channels.
    bool RenderSlice(Slice& s)
    {
        // A sample takes 4 bytes in either format, so stereo has 8 bytes per frame and a slice of
        // 512 frames needs 4,096.
        uint32_t bpf = uint32_t(clientChannels) * 4;
        // Zeroed so that whatever the callback leaves unwritten plays as silence.
        scratch.assign(size_t(slice) * bpf, 0);
        BufferList list;
        list.buffers.push_back({uint32_t(clientChannels), uint32_t(scratch.size()), scratch.data()});
        s.samples.assign(size_t(slice) * deviceChannels, 0);
        s.frames = 0;
        if (!unit->render_ || unit->render_(unit->context_, slice, list) != 0)
            return false;
        // The callback may lower byteSize to deliver less: 2,048 bytes of stereo are 256 frames. A
        // larger value is cut to the slice.
        uint32_t frames = std::min<uint32_t>(slice, list.buffers[0].byteSize / bpf);
        for (uint32_t f = 0; f < frames; ++f)
            for (int d = 0; d < deviceChannels; ++d) {
                // Without a map, mono on a stereo device plays on the left channel only, as d = 1
                // becomes -1. A map of {0, 0} plays it on both.
                int32_t c = d < int(map.size()) ? map[size_t(d)] : (d < clientChannels ? d : -1);
                if (c < 0 || c >= clientChannels)
                    continue;
                // Read from scratch, not from the list's pointer, so the callback has to fill the
                // memory it was given.
                const uint8_t* p = scratch.data() + (size_t(f) * clientChannels + size_t(c)) * 4;
                int32_t v;
                if (floatClient) {
                    float x;
                    std::memcpy(&x, p, 4);
                    v = ToInt32(x);
                } else {
                    std::memcpy(&v, p, 4);
                }
                s.samples[size_t(f) * deviceChannels + size_t(d)] = v;
            }
        s.frames = frames;
        return true;
    }

    void Underrun()
    {
        std::lock_guard<std::mutex> hold(State().lock);
        testing::Tap& tap = State().taps[device];
        tap.sliceFrames = slice;
        ++tap.underruns;
    }

    // What the device was handed (it plays it unless stopped first).
    void Received(const Slice& slice_)
    {
        const Slice* s = &slice_;
        std::lock_guard<std::mutex> hold(State().lock);
        testing::Tap& tap = State().taps[device];
        tap.sliceFrames = slice;
        // An empty slice leaves no samples and does not count as a callback.
        if (s->frames == 0)
            return;
        tap.channels.resize(size_t(deviceChannels));
        ++tap.callbacks;
        // A real device's samples are not kept: an hour of playback would
        // hold more than a gigabyte. A null device keeps the first ones.
        if (portaudio)
            return;
        const size_t kept = tap.channels.empty() ? 0 : tap.channels[0].size();
        // Once a channel holds kTapFramesKept frames nothing more is kept, though callbacks goes
        // on counting.
        const uint32_t room = kept >= testing::kTapFramesKept ? 0 : uint32_t(testing::kTapFramesKept - kept);
        for (uint32_t f = 0; f < std::min(s->frames, room); ++f)
            for (int d = 0; d < deviceChannels; ++d)
                tap.channels[size_t(d)].push_back(s->samples[size_t(f) * deviceChannels + size_t(d)]);
    }

    void Capture(uint32_t frames)
    {
        // Copied under the lock and called outside it, so a script may itself use the testing
        // functions.
        testing::InputScript script;
        {
            std::lock_guard<std::mutex> hold(State().lock);
            auto it = State().scripts.find(device);
            if (it != State().scripts.end())
                script = it->second;
        }
        std::vector<int32_t> block(size_t(frames) * deviceChannels, 0);
        if (script)
            for (uint32_t f = 0; f < frames; ++f)
                for (int c = 0; c < deviceChannels; ++c)
                    block[size_t(f) * deviceChannels + size_t(c)] = ToInt32(script(inputFrame + f, c));
        inputFrame += frames;
        Append(block.data(), frames);
    }

    void Append(const int32_t* samples, uint32_t frames)
    {
        uint64_t droppedFrames = 0;
        {
            std::lock_guard<std::mutex> hold(m);
            size_t cap = size_t(rate) * deviceChannels;
            for (uint32_t f = 0; f < frames; ++f) {
                // Whole frames are dropped, so in always holds a multiple of deviceChannels. At
                // 44,100 Hz stereo the limit is 88,200 samples; the oldest are kept and the new
                // ones turned away.
                if (in.size() + deviceChannels > cap) {
                    ++droppedFrames;
                    continue;
                }
                in.insert(in.end(), samples + size_t(f) * deviceChannels, samples + size_t(f + 1) * deviceChannels);
            }
        }
        cv.notify_all();
        // Counted after m is released, so the two locks are not nested.
        if (droppedFrames) {
            std::lock_guard<std::mutex> hold(State().lock);
            State().dropped[device] += droppedFrames;
        }
    }

    // Passes only a frame count. The callback has to take the samples with Render, otherwise the
    // queue stays full enough for IoLoop to call again at once.
    void DeliverInput()
    {
        if (unit->input_)
            unit->input_(unit->context_, slice);
    }

    uint32_t InputQueued()
    {
        std::lock_guard<std::mutex> hold(m);
        return uint32_t(in.size() / size_t(deviceChannels));
    }

    void IoLoop()
    {
        while (!stop && !lost) {
            if (Output()) {
                {
                    std::unique_lock<std::mutex> hold(m);
                    // Keeps at most two slices ready: one for the device to take while the next is
                    // rendered.
                    cv.wait(hold, [&] { return stop || lost || out.size() < 2; });
                    if (stop || lost)
                        break;
                }
                Slice s;
                // A refused render is queued all the same, as silence, so the device finds a slice
                // and no underrun is counted.
                if (!RenderSlice(s))
                    s.frames = 0;
                Received(s);
                std::lock_guard<std::mutex> hold(m);
                out.push_back(std::move(s));
            } else {
                {
                    std::unique_lock<std::mutex> hold(m);
                    cv.wait(hold, [&] { return stop || lost || in.size() >= size_t(slice) * deviceChannels; });
                    if (stop || lost)
                        break;
                }
                DeliverInput();
            }
        }
    }

    double Period()
    {
        std::lock_guard<std::mutex> hold(State().lock);
        // Read anew for each period, so SetClock acts on running units. The lower bound keeps a
        // factor of 0 from dividing by zero. 512 frames at 44,100 Hz last 11.6 ms, or 1.16 ms at
        // factor 10.
        double f = State().clock == testing::Clock::kAccelerated ? std::max(State().factor, 1e-3) : 1.0;
        return double(slice) / rate / f;
    }

    void DeviceLoop()
    {
        auto next = std::chrono::steady_clock::now();
        while (!stop) {
            // Counted from the last deadline, not from now, so delays do not add up and a late
            // loop catches up.
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(Period()));
            {
                std::unique_lock<std::mutex> hold(m);
                if (cv.wait_until(hold, next, [&] { return bool(stop); }))
                    break;
            }
            if (IsDeviceGone(device)) {
                // Also wakes the io thread, which ends on lost just as it does on stop.
                SetUnderLock(lost);
                break;
            }
            DeviceStep();
        }
    }

    // One device period: play a slice or capture one.
    void DeviceStep()
    {
        if (Output()) {
            Slice s;
            bool have = false;
            {
                std::lock_guard<std::mutex> hold(m);
                if (!out.empty()) {
                    s = std::move(out.front());
                    out.pop_front();
                    have = true;
                }
            }
            // The slice taken leaves room, or the queue was empty; either way IoLoop may render
            // again. The samples themselves were recorded by Received when they were queued.
            cv.notify_all();
            if (!have)
                Underrun();
        } else {
            Capture(slice);
        }
    }

    static int PaCallback(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                          PaStreamCallbackFlags, void* self)
    {
        // The driver's own thread: it gets the stack on its first callback.
        EnsureThreadSignalStack();
        auto* rt = static_cast<Runtime*>(self);
        if (rt->Output()) {
            auto* o = static_cast<int32_t*>(output);
            // Silence first, so a missing or short slice leaves no old data in the driver's
            // buffer.
            std::memset(o, 0, frames * size_t(rt->deviceChannels) * 4);
            // On output the driver's thread never waits for m. If the lock is taken, this period
            // plays silence and the slice stays queued for the next.
            std::unique_lock<std::mutex> hold(rt->m, std::try_to_lock);
            if (hold.owns_lock() && !rt->out.empty()) {
                Slice& s = rt->out.front();
                std::memcpy(o, s.samples.data(), std::min<size_t>(frames, s.frames) * rt->deviceChannels * 4);
                rt->out.pop_front();
            }
            rt->cv.notify_all();
        } else if (input) {
            rt->Append(static_cast<const int32_t*>(input), uint32_t(frames));
        }
        return rt->stop ? paComplete : paContinue;
    }

    static void PaFinished(void* self)
    {
        auto* rt = static_cast<Runtime*>(self);
        if (!rt->stop) {
            // An unexpected end is a lost device.
            rt->SetUnderLock(rt->lost);
            // Lets the IsDeviceGone tests elsewhere see the loss, such as the one in Render.
            MarkDeviceGone(rt->device);
        }
    }

    // Opens and starts the stream under the lock that StopAll also takes. Each successful
    // Pa_Initialize is paired with one Pa_Terminate, here on failure or in StopAll.
    int StartPortAudio()
    {
        std::lock_guard<std::mutex> pa(PortAudioLock());
        if (Pa_Initialize() != paNoError)
            return kUnitUnavailable;
        PaStreamParameters p{};
        p.device = PaDeviceIndex(device - 100);
        p.channelCount = deviceChannels;
        p.sampleFormat = paInt32;
        const PaDeviceInfo* info = Pa_GetDeviceInfo(p.device);
        p.suggestedLatency = info ? (Output() ? info->defaultLowOutputLatency : info->defaultLowInputLatency) : 0.05;
        // Only one direction gets parameters, so a stream either plays or records.
        PaError e = Pa_OpenStream(&stream, Output() ? nullptr : &p, Output() ? &p : nullptr, rate, slice, paNoFlag,
                                  &Runtime::PaCallback, this);
        if (e == paNoError) {
            // Set before the start so that a stream ending right away is still noticed.
            Pa_SetStreamFinishedCallback(stream, &Runtime::PaFinished);
            e = Pa_StartStream(stream);
        }
        if (e != paNoError) {
            if (stream)
                Pa_CloseStream(stream);
            // With stream null, the StopAll that Start calls on failure skips its PortAudio part
            // and does not terminate twice.
            stream = nullptr;
            Pa_Terminate();
            return UnitStatusForPortAudioError(e);
        }
        return kUnitOk;
    }

    // A waiter checks the flag and sleeps under m: setting it under m too
    // means the wake-up cannot fall between the two.
    void SetUnderLock(std::atomic<bool>& flag)
    {
        {
            std::lock_guard<std::mutex> hold(m);
            flag = true;
        }
        cv.notify_all();
    }

    // Ends the run; afterwards the runtime may be freed. It joins the io thread, and a thread
    // cannot join itself, so Stop must not be called from a callback running there.
    void StopAll()
    {
        // Comes first: PaFinished reads stop to tell a wanted end from a lost device.
        SetUnderLock(stop);
        if (stream) {
            std::lock_guard<std::mutex> pa(PortAudioLock());
            Pa_StopStream(stream);
            Pa_CloseStream(stream);
            stream = nullptr;
            Pa_Terminate();
        }
        if (deviceThread.joinable())
            deviceThread.join();
        if (io.joinable())
            io.join();
        // A Pump on another thread may still be using this runtime's raw pointer. Waiting for it
        // and then leaving running means no Pump can reach the runtime once it is freed. Pump
        // takes the two locks in the same order.
        std::lock_guard<std::recursive_mutex> pumped(State().pumping);
        std::lock_guard<std::mutex> hold(State().lock);
        State().running.erase(this);
    }
};

Unit::Unit(Kind kind) : kind_(kind)
{
    if (kind == Kind::kHalInput) {
        inputEnabled_ = true;
        outputEnabled_ = false;
    }
}

Unit::~Unit()
{
    Stop();
}

std::unique_ptr<Unit> Unit::Create(Kind kind, int* status)
{
    {
        std::lock_guard<std::mutex> hold(State().lock);
        if (State().failCreate) {
            State().failCreate = false;
            if (status)
                *status = kUnitUnavailable;
            return nullptr;
        }
    }
    if (status)
        *status = kUnitOk;
    return std::unique_ptr<Unit>(new Unit(kind));
}

int Unit::SetCurrentDevice(uint32_t id)
{
    // The default output unit follows the system's choice and takes no device of its own.
    if (kind_ == Kind::kDefaultOutput)
        return kUnitBadParam;
    Device d;
    if (!FindDevice(id, d))
        return kUnitDeviceGone;
    device_ = id;
    return kUnitOk;
}

uint32_t Unit::ResolvedDevice() const
{
    if (kind_ != Kind::kDefaultOutput)
        return device_;
    // Asked anew on each call, so a changed default is picked up at the next Start.
    uint32_t id = kNoDevice;
    DefaultDevice(Scope::kOutput, id);
    return id;
}

int Unit::EnableIO(Scope scope, uint32_t element, bool on)
{
    if (initialized_)
        return kUnitInitialized;
    // Input is element 1 and output element 0; any other pair is refused.
    if (scope == Scope::kInput && element == 1)
        inputEnabled_ = on;
    else if (scope == Scope::kOutput && element == 0)
        outputEnabled_ = on;
    else
        return kUnitBadParam;
    return kUnitOk;
}

int Unit::GetStreamFormat(Scope, uint32_t, Format& out) const
{
    out = client_;
    return kUnitOk;
}

int Unit::SetStreamFormat(Scope, uint32_t, const Format& f)
{
    if (initialized_)
        return kUnitInitialized;
    // Only interleaved 32-bit linear PCM passes, float or signed integer. RenderSlice and Render
    // rely on this when they count 4 bytes per sample.
    bool isFloat = (f.flags & kFormatFloat) != 0;
    if (f.formatId != FourCC("lpcm") || f.bits != 32 || f.channels < 1 || f.rate <= 0 ||
        (f.flags & kFormatNonInterleaved) || (!isFloat && !(f.flags & kFormatSignedInteger)))
        return kUnitBadParam;
    client_ = f;
    return kUnitOk;
}

int Unit::GetChannelMap(Scope, uint32_t, std::vector<int32_t>& map) const
{
    // A map that was set is returned as it is. Otherwise the answer is 0, 1, 2 and so on, one per
    // client channel for input and one per device channel for output.
    if (!map_.empty()) {
        map = map_;
        return kUnitOk;
    }
    Device d;
    map.clear();
    if (IsInput()) {
        for (uint32_t c = 0; c < client_.channels; ++c)
            map.push_back(int32_t(c));
        return kUnitOk;
    }
    if (!FindDevice(ResolvedDevice(), d))
        return kUnitDeviceGone;
    for (int c = 0; c < d.outputChannels; ++c)
        map.push_back(c);
    return kUnitOk;
}

int Unit::SetChannelMap(Scope, uint32_t, const std::vector<int32_t>& map)
{
    if (initialized_)
        return kUnitInitialized;
    map_ = map;
    return kUnitOk;
}

int Unit::SetMaxFramesPerSlice(uint32_t frames)
{
    if (initialized_ || frames == 0)
        return initialized_ ? kUnitInitialized : kUnitBadParam;
    maxFrames_ = frames;
    return kUnitOk;
}

int Unit::SetBufferFrames(uint32_t frames)
{
    Device d;
    if (!FindDevice(ResolvedDevice(), d))
        return kUnitDeviceGone;
    // A value outside the device's range is moved to the nearest limit and still reported as
    // kUnitOk; BufferFrames tells what was kept.
    bufferFrames_ = std::clamp(frames, d.bufferFramesMin, d.bufferFramesMax);
    return kUnitOk;
}

uint32_t Unit::BufferFrames() const
{
    if (bufferFrames_)
        return bufferFrames_;
    Device d;
    return FindDevice(ResolvedDevice(), d) ? d.bufferFrames : 0;
}

int Unit::SetRenderCallback(RenderCallback fn, void* context)
{
    render_ = fn;
    // The input callback shares this context, so the setter called last decides it for both.
    context_ = context;
    return kUnitOk;
}

int Unit::SetInputCallback(InputCallback fn, void* context)
{
    input_ = fn;
    context_ = context;
    return kUnitOk;
}

int Unit::Initialize()
{
    Device d;
    uint32_t id = ResolvedDevice();
    if (!FindDevice(id, d))
        return kUnitDeviceGone;
    if (IsInput()) {
        if (!inputEnabled_ || d.inputBuffers.empty() || d.inputBuffers[0].channels < 1)
            return kUnitBadParam;
        // The input side never resamples.
        if (client_.rate != d.nominalRate)
            return kUnitBadParam;
    } else if (d.outputChannels < 1) {
        return kUnitBadParam;
    }
    initialized_ = true;
    return kUnitOk;
}

int Unit::Uninitialize()
{
    // Clearing initialized_ opens the setters again, so the unit must not be running by then.
    Stop();
    initialized_ = false;
    return kUnitOk;
}

int UnitStatusForPortAudioError(int paError)
{
    switch (paError) {
    case paNoError:
        return kUnitOk;
    case paDeviceUnavailable:
        return kUnitDeviceBusy;
    case paInvalidSampleRate:
        return kUnitRateUnsupported;
    default:
        return kUnitUnavailable;
    }
}

int Unit::Start()
{
    if (!initialized_)
        return kUnitNotInitialized;
    // A unit whose device was lost still has its runtime, so it needs a Stop before Start can
    // build a new one.
    if (runtime_)
        return kUnitOk;
    // Input units neither fail by failStart nor use it up.
    if (!IsInput()) {
        std::lock_guard<std::mutex> hold(State().lock);
        if (int status = State().failStart) {
            State().failStart = 0;
            return status;
        }
    }
    Device d;
    uint32_t id = ResolvedDevice();
    if (!FindDevice(id, d))
        return kUnitDeviceGone;
    auto rt = std::make_unique<Runtime>();
    rt->unit = this;
    rt->device = id;
    rt->deviceChannels = IsInput() ? d.inputBuffers[0].channels : d.outputChannels;
    rt->clientChannels = int(client_.channels);
    rt->floatClient = (client_.flags & kFormatFloat) != 0;
    rt->rate = client_.rate;
    uint32_t period = bufferFrames_ ? bufferFrames_ : d.bufferFrames;
    // Output is also capped by maxFrames_: a period of 1,024 with a maximum of 512 gives 512. It
    // is at least 1, since Pump advances by slice and would never finish with 0.
    rt->slice = std::max<uint32_t>(1, IsInput() ? period : std::min(period, maxFrames_));
    rt->map = map_;
    rt->portaudio = IsPortAudioDevice(d);
    Runtime* r = rt.get();
    // In place before any thread starts, because an input callback calls Render, which needs
    // runtime_.
    runtime_ = std::move(rt);
    testing::Clock clock;
    {
        std::lock_guard<std::mutex> hold(State().lock);
        clock = State().clock;
        State().running.insert(r);
    }
    if (r->portaudio) {
        if (int e = r->StartPortAudio()) {
            // Takes the runtime out of running again before it is freed.
            runtime_->StopAll();
            runtime_.reset();
            return e;
        }
    } else if (clock != testing::Clock::kManual) {
        r->deviceThread = platform::StartThread([r] { r->DeviceLoop(); });
    }
    // A PortAudio unit needs its io thread under any clock, as the driver keeps its own time.
    if (clock != testing::Clock::kManual || r->portaudio)
        r->io = platform::StartThread([r] { r->IoLoop(); });
    return kUnitOk;
}

int Unit::Stop()
{
    if (runtime_) {
        runtime_->StopAll();
        runtime_.reset();
    }
    return kUnitOk;
}

bool Unit::IsRunning() const
{
    // False once the device is lost, even though Stop has not been called yet.
    return runtime_ && !runtime_->lost;
}

int Unit::Reset(Scope, uint32_t)
{
    if (runtime_) {
        std::lock_guard<std::mutex> hold(runtime_->m);
        // Drops only output not yet taken; queued input stays.
        runtime_->out.clear();
    }
    return kUnitOk;
}

// Moves queued input into the first buffer of list, as client channels and in the client's format.
// It may deliver fewer frames than asked, even none, and still return kUnitOk, so the caller has
// to read byteSize.
int Unit::Render(uint32_t frames, BufferList& list)
{
    if (!IsInput() || !runtime_ || list.buffers.empty())
        return kUnitBadParam;
    Runtime& rt = *runtime_;
    if (rt.lost || IsDeviceGone(rt.device))
        return kUnitDeviceGone;
    BufferList::Buffer& b = list.buffers[0];
    uint32_t ch = client_.channels;
    uint32_t room = b.byteSize / (ch * 4);
    std::lock_guard<std::mutex> hold(rt.m);
    uint32_t have = uint32_t(rt.in.size() / size_t(rt.deviceChannels));
    // With 512 frames asked, room for 256 and 300 queued, 256 are delivered and 44 stay.
    uint32_t n = std::min({frames, room, have});
    auto* o = static_cast<int32_t*>(b.data);
    for (uint32_t f = 0; f < n; ++f) {
        for (uint32_t c = 0; c < ch; ++c) {
            int32_t d = c < rt.map.size() ? rt.map[c] : int32_t(c);
            int32_t v = 0;
            if (d >= 0 && d < rt.deviceChannels)
                v = rt.in[size_t(d)];
            if (client_.flags & kFormatFloat) {
                float x = float(v / 2147483647.0);
                std::memcpy(&o[size_t(f) * ch + c], &x, 4);
            } else {
                o[size_t(f) * ch + c] = v;
            }
        }
        // Removed only after every client channel has read it, so in[d] above is always a sample
        // of the oldest frame.
        rt.in.erase(rt.in.begin(), rt.in.begin() + rt.deviceChannels);
    }
    b.byteSize = n * ch * 4;
    return kUnitOk;
}

namespace testing {

void SetClock(Clock clock, double factor)
{
    std::lock_guard<std::mutex> hold(State().lock);
    State().clock = clock;
    State().factor = factor;
}

void Pump(uint32_t frames)
{
    std::lock_guard<std::recursive_mutex> pumped(State().pumping);
    // A copy, so that State().lock is free during the callbacks; Received and Capture take it
    // themselves and it is not recursive.
    std::vector<Unit::Runtime*> units;
    {
        std::lock_guard<std::mutex> hold(State().lock);
        units.assign(State().running.begin(), State().running.end());
    }
    for (Unit::Runtime* rt : units) {
        if (rt->portaudio)
            continue;
        // Runs whole slices: 1,000 frames with a slice of 512 make two rounds, 1,024 frames. One
        // unit finishes before the next begins.
        for (uint32_t done = 0; done < frames; done += rt->slice) {
            if (IsDeviceGone(rt->device)) {
                rt->lost = true;
                break;
            }
            if (rt->Output()) {
                Unit::Runtime::Slice s;
                if (rt->RenderSlice(s))
                    rt->Received(s);
            } else {
                rt->Capture(rt->slice);
                rt->DeliverInput();
            }
        }
    }
}

Tap GetTap(uint32_t deviceId)
{
    std::lock_guard<std::mutex> hold(State().lock);
    auto it = State().taps.find(deviceId);
    return it == State().taps.end() ? Tap{} : it->second;
}

void ClearTaps()
{
    std::lock_guard<std::mutex> hold(State().lock);
    State().taps.clear();
}

void SetInputScript(uint32_t deviceId, InputScript script)
{
    std::lock_guard<std::mutex> hold(State().lock);
    State().scripts[deviceId] = std::move(script);
}

uint64_t DroppedInputFrames(uint32_t deviceId)
{
    std::lock_guard<std::mutex> hold(State().lock);
    // A device with no drops gets an entry of 0 here.
    return State().dropped[deviceId];
}

uint64_t UnderrunFrames(uint32_t deviceId)
{
    std::lock_guard<std::mutex> hold(State().lock);
    auto t = State().taps.find(deviceId);
    // Three underruns with slices of 512 frames make 1,536. The slice size is the latest one
    // recorded for the device.
    return t == State().taps.end() ? 0 : t->second.underruns * t->second.sliceFrames;
}

void FailNextCreate(bool fail)
{
    std::lock_guard<std::mutex> hold(State().lock);
    State().failCreate = fail;
}

void FailNextStart(int status)
{
    std::lock_guard<std::mutex> hold(State().lock);
    State().failStart = status;
}

// Puts the test settings and records back to their defaults. Running units are not stopped and
// stay registered.
void ResetAll()
{
    {
        std::lock_guard<std::mutex> hold(State().lock);
        State().failStart = 0;
        State().clock = Clock::kRealTime;
        State().factor = 1.0;
        State().taps.clear();
        State().scripts.clear();
        State().dropped.clear();
        State().failCreate = false;
    }
    ResetDeviceState();
}

} // namespace testing

} // namespace platform::audio
