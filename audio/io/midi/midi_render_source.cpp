#include "audio/io/midi/midi_render_source.h"

#include <algorithm>

LMidiRenderSource::LMidiRenderSource(const std::vector<MidiEventList>& lists,
                                     std::unique_ptr<platform::media::SynthGraph> synth, int32_t rate,
                                     uint8_t channels, uint32_t /*flags*/, LSoundTime length)
    : LSoundSourceBase(rate, channels, kPeakBoundUnknown), synth_(std::move(synth)),
      length_(std::max<LSoundTime>(0, length))
{
    if (!synth_) {
        SetStatus(kStreamEmpty);
        return;
    }
    if (channels_ != 2 || rate_ != synth_->Rate()) {
        SetStatus(kStreamBadFormat);
        return;
    }
    size_t total = 0;
    for (const MidiEventList& list : lists)
        total += list.events.size();
    events_.reserve(total);
    for (const MidiEventList& list : lists)
        events_.insert(events_.end(), list.events.begin(), list.events.end());
    // Lists in order, events of one frame in list order.
    std::stable_sort(events_.begin(), events_.end(),
                     [](const MidiEvent& a, const MidiEvent& b) { return a.frame < b.frame; });
}

// Renders from rendered_ on, sending each event at its frame.
void LMidiRenderSource::RenderTo(float* out, LSoundTime frames)
{
    const LSoundTime end = rendered_ + frames;
    while (rendered_ < end) {
        LSoundTime stop = end;
        while (next_ < events_.size() && events_[next_].frame <= rendered_) {
            const MidiEvent& e = events_[next_++];
            synth_->SendMidi(e.status, e.data1, e.data2);
        }
        if (next_ < events_.size())
            stop = std::min(stop, events_[next_].frame);
        const LSoundTime n = stop - rendered_;
        synth_->Render(out, int(n));
        out += n * 2;
        rendered_ = stop;
    }
}

void LMidiRenderSource::Read(float* buffer, LSoundTime frames)
{
    if (frames <= 0)
        return;
    std::fill_n(buffer, size_t(frames) * channels_, 0.0f);
    if (GetStatus() != kStreamOk) {
        position_ += frames;
        return;
    }
    // Only [0, length) sounds; before and after it is silence.
    const LSoundTime from = std::max<LSoundTime>(position_, 0);
    const LSoundTime to = std::min<LSoundTime>(position_ + frames, length_);
    if (from < to) {
        if (from != rendered_)
            MoveInstrument(from);
        RenderTo(buffer + size_t(from - position_) * channels_, to - from);
    }
    position_ += frames;
}

void LMidiRenderSource::Seek(LSoundTime frame)
{
    position_ = frame;
    if (GetStatus() == kStreamOk)
        MoveInstrument(std::clamp<LSoundTime>(frame, 0, length_));
}

void LMidiRenderSource::MoveInstrument(LSoundTime target)
{
    if (target == rendered_)
        return;
    synth_->Reset();
    next_ = 0;
    for (; next_ < events_.size() && events_[next_].frame < target; next_++) {
        const MidiEvent& e = events_[next_];
        const uint8_t kind = e.status & 0xF0;
        if (kind != 0x80 && kind != 0x90 && kind != 0xA0)
            synth_->SendMidi(e.status, e.data1, e.data2);
    }
    rendered_ = target;
}
