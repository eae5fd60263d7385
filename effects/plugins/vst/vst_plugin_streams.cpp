/*
 * Turns a hosted plug-in into a pull-style sound source: two streams filter an input through it,
 * and a third plays a MIDI sequence into it. Their constructors settle rate and channels, size
 * planar buffers and restart the plug-in at that rate. Read then cuts a request into blocks, and
 * ReadBlock splits interleaved samples into one buffer per channel, calls the plug-in and weaves
 * its outputs back. The streams hold a counted pointer to an instance that others may hold too, so
 * creating a stream resets the processing state of that shared instance.
 */
#include "effects/plugins/vst/vst_plugin_streams.h"

#include "audio/stream/sound_source.h"
#include "audio/io/midi/midi_sequence.h"
#include "effects/plugins/vst/vst3_host.h"
#include "effects/plugins/vst/vst3_plugin_instance.h"
#include "effects/plugins/vst/vst_block.h"
#include "effects/plugins/vst/vst_plugin_instance.h"

#include <algorithm>
#include <cstring>

namespace {

// Also the block size announced to the plug-in and the length of each channel buffer, so no
// ReadBlock call may exceed it.
constexpr int32_t kBlock = kVSTHostBlockFrames;

// A format without rate or channels is replaced and marked.
void FormatChecks(int32_t& rate, uint8_t& channels, uint8_t& status)
{
    // Only an OK status is overwritten, so an error already present keeps its cause.
    if (rate < 1) {
        rate = kDefaultSampleRate;
        if (status == kStreamOk)
            status = kStreamBadFormat;
    }
    if (channels == 0) {
        channels = 1;
        if (status == kStreamOk)
            status = kStreamBadFormat;
    }
}

// The pointers aim into the inner vectors, so a buffer must not be resized afterwards without
// rebuilding them. A negative count gives no buffers.
void MakeBuffers(int32_t count, std::vector<std::vector<float>>& buffers, std::vector<float*>& pointers)
{
    buffers.assign(size_t(std::max(0, count)), std::vector<float>(kBlock, 0.0f));
    pointers.clear();
    for (auto& b : buffers)
        pointers.push_back(b.data());
}

} // namespace

void DeinterleaveChannel(const float* in, int32_t channels, int32_t c, float* out, int64_t frames)
{
    const float* p = in + c;
    int64_t i = 0;
    // Takes four frames per pass; the loop below finishes the rest. With 2 channels and c = 1 the
    // first pass reads in[1], in[3], in[5] and in[7], then p moves on 8 floats. For 6 frames, the
    // last two fall to the second loop.
    for (; i + 4 <= frames; i += 4, p += 4 * channels) {
        out[i] = p[0];
        out[i + 1] = p[channels];
        out[i + 2] = p[2 * channels];
        out[i + 3] = p[3 * channels];
    }
    for (; i < frames; ++i, p += channels)
        out[i] = *p;
}

void InterleaveChannel(const float* in, float* out, int32_t channels, int32_t c, int64_t frames)
{
    float* p = out + c;
    int64_t i = 0;
    // Writes only the slots of channel c; the other channels in out keep their values, so a frame
    // is completed by one call per channel.
    for (; i + 4 <= frames; i += 4, p += 4 * channels) {
        p[0] = in[i];
        p[channels] = in[i + 1];
        p[2 * channels] = in[i + 2];
        p[3 * channels] = in[i + 3];
    }
    for (; i < frames; ++i, p += channels)
        *p = in[i];
}

// Tells the plug-in where it is: the sample position and rate are real, while tempo and metre are
// fixed at 120 and 4/4. With flags at 0, no optional field is announced as valid.
void FillVSTTimeInfo(VstTimeInfo* t, int64_t position, int32_t rate)
{
    if (!t)
        return;
    std::memset(t, 0, sizeof *t);
    t->samplePos = double(position);
    t->sampleRate = double(rate);
    t->nanoSeconds = 0;
    t->ppqPos = 0;
    t->tempo = 120.0;
    t->barStartPos = 0;
    t->cycleStartPos = 0;
    t->cycleEndPos = 0;
    t->timeSigNumerator = 4;
    t->timeSigDenominator = 4;
    t->smpteOffset = 0;
    t->smpteFrameRate = 1;
    t->samplesToNextClock = 0;
    t->flags = 0;
}

// Rate and block size are set between Suspend and Resume, since a VST plug-in expects them to
// change only while it is not processing. The instance must not be null; the constructors check
// first.
void PrepareVSTForStream(VSTPluginInstance* instance, int32_t rate)
{
    instance->StopProcess();
    instance->Suspend();
    instance->SetSampleRate(rate);
    instance->SetBlockSize(kBlock);
    instance->Resume();
    instance->StartProcess();
}

VSTEffectStream::VSTEffectStream(const LSoundSource& input, const LCountedPtr<VSTPluginInstance>& instance,
                                 void* library)
    : LSoundFilterSource(input), instance_(instance), library_(library)
{
    uint8_t status = status_;
    // Must precede the restart and the buffer sizing below, which use the corrected rate_ and
    // channels_.
    FormatChecks(rate_, channels_, status);
    status_ = status;
    VSTPluginInstance* p = instance_.Get();
    host_ = p ? p->GetHostObject() : nullptr;
    if (p)
        PrepareVSTForStream(p, rate_);
    replacing_ = p && p->CanProcessReplacing();
    inputs_ = p ? std::max(0, p->GetInputCount()) : 0;
    outputs_ = p ? std::max(0, p->GetOutputCount()) : 0;
    scratch_.assign(size_t(channels_) * kBlock, 0.0f);
    MakeBuffers(inputs_, in_, inPtr_);
    MakeBuffers(outputs_, out_, outPtr_);
}

void VSTEffectStream::Read(float* buffer, LSoundTime frames)
{
    if (!instance_.Get())
        return;
    // A request of two and a half blocks makes three calls, the last with half a block. A failed
    // plug-in ends the loop, and later reads do not call it again.
    for (LSoundTime done = 0; done < frames && status_ != kStreamPluginFailed; done += kBlock)
        ReadBlock(buffer + done * channels_, std::min<LSoundTime>(kBlock, frames - done));
}

void VSTEffectStream::ReadBlock(float* buffer, LSoundTime frames)
{
    VSTPluginInstance* p = instance_.Get();
    // Fetched once more at the first block, so a host object attached after construction is still
    // found; later changes are not noticed.
    if (!hostLooked_) {
        host_ = p->GetHostObject();
        hostLooked_ = true;
    }
    // Taken before the input is read, because reading moves it on; the plug-in is told the frame
    // at which this block starts.
    const int64_t position = input_.IsEmpty() ? 0 : input_->GetPosition();
    if (host_)
        FillVSTTimeInfo(host_->HostTimeInfo(), position, rate_);
    const size_t samples = size_t(frames) * channels_;
    auto readInput = [&](float* to) {
        if (input_.IsEmpty())
            std::fill(to, to + samples, 0.0f);
        else
            input_->Read(to, frames);
    };
    // Without a library handle the input goes straight to the caller, unprocessed.
    if (!library_) {
        readInput(buffer);
        return;
    }
    readInput(scratch_.data());
    const int32_t ch = channels_;
    for (int32_t c = 0; c < std::min(ch, outputs_); ++c)
        std::fill(out_[size_t(c)].begin(), out_[size_t(c)].begin() + frames, 0.0f);
    // When the plug-in has more inputs than the stream has channels, the extra ones are not filled
    // here and start out as the zeros from MakeBuffers.
    for (int32_t c = 0; c < std::min(ch, inputs_); ++c)
        DeinterleaveChannel(scratch_.data(), ch, c, in_[size_t(c)].data(), frames);
    if (replacing_) {
        if (!p->ProcessReplacing(inPtr_.data(), outPtr_.data(), int32_t(frames))) {
            SetStatus(kStreamPluginFailed);
            return;
        }
    }
    for (int32_t c = 0; c < std::min(ch, outputs_); ++c)
        InterleaveChannel(out_[size_t(c)].data(), buffer, ch, c, frames);
}

VST3EffectStream::VST3EffectStream(const LSoundSource& input, const LCountedPtr<VSTPluginInstance>& instance)
    : LSoundFilterSource(input), instance_(instance)
{
    uint8_t status = status_;
    FormatChecks(rate_, channels_, status);
    status_ = status;
    VSTPluginInstance* p = instance_.Get();
    // The kind check is what makes the static_cast valid; for other kinds v3_ stays null and
    // ReadBlock yields silence.
    v3_ = p && p->GetKind() == 3 ? static_cast<VST3PluginInstance*>(p) : nullptr;
    if (p)
        PrepareVSTForStream(p, rate_);
    inputs_ = p ? std::max(0, p->GetInputCount()) : 0;
    outputs_ = p ? std::max(0, p->GetOutputCount()) : 0;
    try {
        scratch_.assign(size_t(channels_) * kBlock, 0.0f);
        MakeBuffers(inputs_, in_, inPtr_);
        MakeBuffers(outputs_, out_, outPtr_);
    } catch (const std::bad_alloc&) {
        // Any status other than OK keeps Read from touching buffers that were not fully built.
        SetStatus(kStreamInputMissing);
    }
}

void VST3EffectStream::Read(float* buffer, LSoundTime frames)
{
    // Stricter than VSTEffectStream: a replaced format also stops reading here, not just a failed
    // plug-in.
    for (LSoundTime done = 0; done < frames && status_ == kStreamOk; done += kBlock)
        ReadBlock(buffer + done * channels_, std::min<LSoundTime>(kBlock, frames - done));
}

void VST3EffectStream::ReadBlock(float* buffer, LSoundTime frames)
{
    const int32_t ch = channels_;
    if (input_.IsEmpty())
        std::fill(scratch_.begin(), scratch_.begin() + frames * ch, 0.0f);
    else
        input_->Read(scratch_.data(), frames);
    for (auto& b : in_)
        std::fill(b.begin(), b.begin() + frames, 0.0f);
    // Cleared first, so a failed call leaves silence, as do stream channels beyond the plug-in's
    // outputs.
    std::fill(buffer, buffer + frames * ch, 0.0f);
    for (int32_t c = 0; c < std::min(ch, inputs_); ++c)
        DeinterleaveChannel(scratch_.data(), ch, c, in_[size_t(c)].data(), frames);
    vst3::ClientBuffers b{inPtr_.data(), inputs_, outPtr_.data(), outputs_, int32_t(frames)};
    if (!v3_ || !v3_->ProcessClient(b, kBlock))
        return;
    for (int32_t c = 0; c < std::min(ch, outputs_); ++c)
        InterleaveChannel(out_[size_t(c)].data(), buffer, ch, c, frames);
}

int64_t VSTInstrumentStream::FramesToMs(int64_t frames, int32_t rate)
{
    if (rate <= 0)
        return 0;
    // Whole seconds are split off so that the multiplication by 1000 stays small for long
    // positions. 66150 frames at 44100 give 1 * 1000 + 22050 * 1000 / 44100 = 1500. Fractions of a
    // millisecond are dropped.
    return (frames / rate) * 1000 + ((frames % rate) * 1000) / rate;
}

int64_t VSTInstrumentStream::MsToFrames(int64_t ms, int32_t rate)
{
    return MillisecondsToFrames(ms, rate);
}

VSTInstrumentStream::VSTInstrumentStream(const MidiSequence* sequence, uint32_t track, int32_t rate,
                                         bool allTracks, bool allNotesOff,
                                         const LCountedPtr<VSTPluginInstance>& instance, void* library)
    : LSoundSourceBase(rate, 1, kPeakBoundUnknown), instance_(instance), allTracks_(allTracks)
{
    VSTPluginInstance* p = instance_.Get();
    if (rate_ < 1) {
        rate_ = kDefaultSampleRate;
        SetStatus(kStreamBadFormat);
    }
    outputs_ = p ? std::clamp(p->GetOutputCount(), 0, kMaxChannels) : 0;
    if (outputs_ == 0)
        SetStatus(kStreamBadFormat);
    // The channel count is a byte, so 256 outputs would wrap to 0; it stops at 255. A plug-in
    // without outputs still gets one channel.
    channels_ = uint8_t(std::clamp(outputs_, 1, 255));
    ready_ = p && (p->GetKind() == 3 ? p->IsLoaded() : library != nullptr);
    replacing_ = p && p->CanProcessReplacing();
    const int32_t inputs = p ? std::clamp(p->GetInputCount(), 0, kMaxChannels) : 0;
    // Buffers for the channels the plug-in has, not all 256.
    MakeBuffers(inputs, in_, inPtr_);
    MakeBuffers(outputs_, out_, outPtr_);
    // A private copy, because playing moves the track cursors; the caller's sequence is not
    // disturbed. track_ points into it and is valid only as long as copy_ is.
    copy_ = std::make_unique<MidiSequence>(sequence ? *sequence : MidiSequence());
    track_ = GetTrack(copy_.get(), allTracks_ ? 0 : track);
    events_.assign(kMaxEvents, VstMidiEvent{});
    for (VstMidiEvent& e : events_) {
        e.type = kVstMidiType;
        e.byteSize = int32_t(sizeof(VstMidiEvent));
    }
    // VstEvents ends in an array of pointers, so raw storage is sized for its header plus
    // kMaxEvents entries. The entries point into events_, which therefore must not be resized
    // later.
    list_.assign(offsetof(VstEvents, events) + sizeof(VstEvent*) * kMaxEvents, 0);
    auto* list = reinterpret_cast<VstEvents*>(list_.data());
    for (int32_t i = 0; i < kMaxEvents; ++i)
        list->events[i] = reinterpret_cast<VstEvent*>(&events_[size_t(i)]);
    if (p)
        PrepareVSTForStream(p, rate_);
    const int64_t ms = TickToMsWithTempo(LastTick(*copy_), copy_->division, copy_->tempos);
    length_ = MsToFrames(ms, rate_);
    // Sends controller 123, all notes off, on each of the 16 MIDI channels; c = 3 gives status
    // 0xB3. It comes after the restart, and ReadBlock reuses the same event slots.
    if (p && allNotesOff) {
        for (int32_t c = 0; c < 16; ++c) {
            VstMidiEvent& e = events_[size_t(c)];
            e.deltaFrames = 0;
            e.midiData[0] = char(0xB0 + c);
            e.midiData[1] = 123;
            e.midiData[2] = 0;
        }
        list->numEvents = 16;
        p->ProcessEvents(list);
    }
}

VSTInstrumentStream::~VSTInstrumentStream() = default;

void VSTInstrumentStream::Seek(LSoundTime frame)
{
    // ReadBlock counts on from rendered_. The sequence is moved as well because all-tracks mode
    // continues from the cursors, while single-track mode positions its track anew for each block.
    rendered_ = frame;
    if (copy_)
        copy_->Seek(FramesToMs(frame, rate_));
}

void VSTInstrumentStream::Read(float* buffer, LSoundTime frames)
{
    if (!instance_.Get())
        return;
    for (LSoundTime done = 0; done < frames && status_ != kStreamPluginFailed; done += kBlock)
        ReadBlock(buffer + done * channels_, std::min<LSoundTime>(kBlock, frames - done));
}

void VSTInstrumentStream::ReadBlock(float* buffer, LSoundTime frames)
{
    VSTPluginInstance* p = instance_.Get();
    if (!allTracks_ && !p->IsLoaded())
        return;
    if (!hostLooked_) {
        host_ = p->GetHostObject();
        hostLooked_ = true;
    }
    if (host_)
        FillVSTTimeInfo(host_->HostTimeInfo(), rendered_, rate_);
    if (!ready_)
        return;
    const uint32_t division = copy_->division;
    auto frameOf = [&](int32_t tick) {
        return MsToFrames(TickToMsWithTempo(tick, division, copy_->tempos), rate_);
    };
    // Ticks and frames do not line up: a block takes the events whose frame
    // falls inside it, so none is sent a block late or twice.
    const int64_t blockEnd = rendered_ + frames;
    if (!allTracks_ && track_) {
        int32_t startTick = MsToTickWithTempo(FramesToMs(rendered_, rate_), division, copy_->tempos);
        // Rounding down to milliseconds can land on a tick of the previous block. At 44100, frame
        // 1024 becomes 23 ms, which is about frame 1014; stepping on until the frame is at least
        // rendered_ keeps that event from being sent twice.
        while (division && frameOf(startTick) < rendered_)
            ++startTick;
        PositionTrack(track_, startTick);
    }
    if (allTracks_ && copy_->tracks.empty()) {
        std::fill(buffer, buffer + frames * channels_, 0.0f);
        return;
    }
    int32_t count = 0;
    auto collect = [&](MidiTrack& t, bool skipFlagged) {
        // An event exactly at blockEnd waits for the next block. In all-tracks mode, events that
        // find the list full also stay at the cursor for the next block.
        while (count < kMaxEvents && t.cursor < t.eventCount && frameOf(t.events[t.cursor].tick) < blockEnd) {
            const MidiTrackEvent& e = t.events[t.cursor++];
            // The cursor has already moved, so a flagged event is passed over for good.
            if (skipFlagged && e.skip)
                continue;
            // The offset within the block: an event at frame 4100 in a block starting at 4096 gets
            // 4. The clamps keep it inside the block, so a held-over event sounds at its start.
            int64_t delta = frameOf(e.tick) - rendered_;
            if (delta > frames - 1)
                delta = frames - 1;
            if (delta < 0)
                delta = 0;
            VstMidiEvent& m = events_[size_t(count++)];
            m.deltaFrames = int32_t(delta);
            m.midiData[0] = char(e.status);
            m.midiData[1] = char(e.data1);
            m.midiData[2] = char(e.data2);
        }
    };
    if (allTracks_) {
        for (MidiTrack& t : copy_->tracks)
            collect(t, true);
    } else if (track_) {
        collect(*track_, false);
    }
    auto* list = reinterpret_cast<VstEvents*>(list_.data());
    list->numEvents = count;
    // Events go in before the audio call because a VST plug-in applies them to the block it
    // renders next.
    p->ProcessEvents(list);
    // Advanced only after the offsets above were computed from the block's start.
    rendered_ += frames;
    for (int32_t c = 0; c < outputs_; ++c)
        std::fill(out_[size_t(c)].begin(), out_[size_t(c)].begin() + frames, 0.0f);
    if (replacing_) {
        if (!p->ProcessReplacing(inPtr_.data(), outPtr_.data(), int32_t(frames))) {
            SetStatus(kStreamPluginFailed);
            return;
        }
    }
    // channels_ may be smaller than outputs_ because of its cap at 255; outputs beyond it are
    // dropped.
    for (int32_t c = 0; c < std::min<int32_t>(outputs_, channels_); ++c)
        InterleaveChannel(out_[size_t(c)].data(), buffer, channels_, c, frames);
}
