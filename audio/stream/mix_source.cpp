/*
 * Combines several streams into one, either summed or played one after another, at a single rate
 * and channel count. A mix converts its inputs when they are added, a sequence when their turn
 * comes. Both keep a frame position of their own, which Read and Seek move together with those of
 * the inputs. An unusable input adds nothing to a mix, while in a sequence it stands for silence
 * of a given duration.
 */
#include "audio/stream/mix_source.h"

#include "audio/stream/resample.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsUsable(const LSoundSource& s)
{
    return !s.IsEmpty() && s->GetStatus() == kStreamOk;
}

void Clear(float* buffer, LSoundTime frames, int channels)
{
    std::memset(buffer, 0, static_cast<size_t>(frames) * channels * sizeof(float));
}

} // namespace

LMixSource::LMixSource(int32_t rate, uint8_t channels, size_t capacity)
    : LSoundSourceBase(rate, channels, kPeakBoundUnknown), inputs_(capacity), lengths_(capacity, 0)
{
}

bool LMixSource::AddInput(const LSoundSource& input)
{
    // An unusable input still takes a slot, with length 0. A full mix returns false and changes
    // nothing.
    const size_t slot = static_cast<size_t>(last_input_ + 1);
    if (slot >= inputs_.size())
        return false;
    inputs_[slot] = input;
    if (inputs_[slot].IsEmpty())
        inputs_[slot].Reset();
    if (IsUsable(inputs_[slot]))
        ConvertSourceFormat(rate_, channels_, inputs_[slot]);
    // Taken after the conversion, so that it counts frames at the mix's rate. Read goes by this
    // stored figure to decide when the input has ended.
    lengths_[slot] = IsUsable(inputs_[slot]) ? inputs_[slot]->GetLength() : 0;
    length_ = std::max(length_, lengths_[slot]);
    last_input_ = static_cast<int32_t>(slot);
    return true;
}

void LMixSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    const int ch = channels_;
    Clear(buffer, frames, ch);
    const LSoundTime piece = PieceFrames();
    for (LSoundTime done = 0; done < frames; done += piece) {
        const LSoundTime want = std::min(piece, frames - done);
        float* out = buffer + done * ch;
        for (int32_t i = 0; i <= last_input_; ++i) {
            // Inputs that have ended are not read again; empty ones add silence.
            const LSoundTime left = lengths_[i] - (position_ + done);
            if (left <= 0 || !IsUsable(inputs_[i]))
                continue;
            const LSoundTime k = std::min(want, left);
            inputs_[i]->Read(mix_, k);
            // Plain addition without scaling: two inputs at 0.8 give 1.6.
            for (LSoundTime s = 0; s < k * ch; ++s)
                out[s] += mix_[s];
        }
    }
    position_ += frames;
}

void LMixSource::Seek(LSoundTime frame)
{
    for (int32_t i = 0; i <= last_input_; ++i)
        inputs_[i]->Seek(frame);
    position_ = frame;
}

// --- sequence ---

LSequenceSource::LSequenceSource(int32_t rate, uint8_t channels, std::vector<LSequenceItem> items)
    : LSoundSourceBase(rate, channels, kPeakBoundPcm), items_(std::move(items))
{
    for (auto& item : items_) {
        if (item.stream.IsEmpty())
            item.stream.Reset();
        if (IsUsable(item.stream))
            peak_bound_ = std::max(peak_bound_, item.stream->GetPeakBound());
    }
    Advance();
}

bool LSequenceSource::CurrentUsable() const
{
    return IsUsable(current_);
}

LSoundTime LSequenceSource::ItemFrames(const LSequenceItem& item) const
{
    if (!IsUsable(item.stream))
        return MillisecondsToFrames(item.duration_ms, rate_);
    const LSoundTime n = item.stream->GetLength();
    // Whole seconds and the remainder are scaled apart, which keeps the products small. 100000
    // frames from 44100 to 48000 Hz give 96000 + 12843 = 108843.
    const int64_t in = item.stream->GetRate();
    if (in == rate_)
        return n;
    // The resampler's length: the input length scaled by out/in, rounded down.
    return (n / in) * rate_ + ((n % in) * rate_) / in;
}

// Rewinds the counters only; current_ still holds the old item until Advance runs.
void LSequenceSource::Restart()
{
    next_ = 0;
    position_ = 0;
    beyond_ = 0;
}

void LSequenceSource::Advance()
{
    current_.Reset();
    silence_left_ = 0;
    if (next_ >= items_.size())
        return;
    const LSequenceItem& item = items_[next_];
    if (IsUsable(item.stream)) {
        // The conversion works on a second handle, so items_ keeps the stream whose own rate
        // ItemFrames reads. The rewind makes a stream that was played before start over.
        current_ = item.stream;
        current_->Seek(0);
        ConvertSourceFormat(rate_, channels_, current_);
    } else {
        silence_left_ = MillisecondsToFrames(item.duration_ms, rate_);
    }
    ++next_;
}

void LSequenceSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    const int ch = channels_;
    if (position_ < 0) {
        const LSoundTime n = std::min(-position_, frames);
        Clear(buffer, n, ch);
        position_ += n;
        buffer += n * ch;
        frames -= n;
        if (frames == 0)
            return;
    }
    while (true) {
        LSoundTime n;
        if (CurrentUsable()) {
            // A finished item gives n = 0 and leads on to Advance. So does a stream that turns
            // unusable midway, since silence_left_ is 0 for it.
            n = std::max<LSoundTime>(0, std::min(frames, current_->GetLength() - current_->GetPosition()));
            if (n > 0)
                current_->Read(buffer, n);
        } else {
            n = std::max<LSoundTime>(0, std::min(frames, silence_left_));
            Clear(buffer, n, ch);
            silence_left_ -= n;
        }
        position_ += n;
        frames -= n;
        if (frames == 0)
            return;
        buffer += n * ch;
        // With 100 frames of audio and 50 of silence, a read of 200 from the start ends with 50
        // zeros from here: position_ is 200, beyond_ 50, and the length still 150.
        if (next_ >= items_.size()) {
            Clear(buffer, frames, ch);
            position_ += frames;
            beyond_ += frames;
            return;
        }
        Advance();
    }
}

LSoundTime LSequenceSource::GetLength()
{
    // Silence read past the end does not lengthen the sequence: a reader that
    // reads ahead (the render's limiter) would otherwise never reach the end.
    LSoundTime length = position_ - beyond_;
    if (CurrentUsable())
        length += current_->GetLength() - current_->GetPosition();
    else
        length += silence_left_;
    for (size_t i = next_; i < items_.size(); ++i)
        length += ItemFrames(items_[i]);
    return length;
}

void LSequenceSource::Seek(LSoundTime frame)
{
    Restart();
    if (frame < 0) {
        // The leading silence is Read's to deliver; the first item starts at 0.
        Advance();
        position_ = frame;
        return;
    }
    // Walks the items from the first, adding up lengths. Over items of 100 and 50 frames, 120
    // lands 20 frames into the second. A target right at an item's end stays in that item, and the
    // next Read moves on.
    while (next_ < items_.size()) {
        Advance();
        const LSoundTime d = frame - position_;
        const LSoundTime len = CurrentUsable() ? current_->GetLength() : silence_left_;
        if (d <= len) {
            if (CurrentUsable())
                current_->Seek(d);
            else
                silence_left_ -= d;
            position_ = frame;
            return;
        }
        position_ += len;
    }
    current_.Reset();
    silence_left_ = 0;
    // Seeking to 400 over 150 frames sets beyond_ to 250, so GetLength still gives 150.
    beyond_ = frame - position_;
    position_ = frame;
}

bool LSequenceSource::IsGrowing()
{
    if (CurrentUsable() && current_->IsGrowing())
        return true;
    // Items already played are not asked; next_ is the one after the current.
    for (size_t i = next_; i < items_.size(); ++i)
        if (IsUsable(items_[i].stream) && items_[i].stream->IsGrowing())
            return true;
    return false;
}

void LSequenceSource::WaitForData(uint32_t ms)
{
    if (CurrentUsable())
        current_->WaitForData(ms);
    // Just the first usable item still to come is waited for, with the full ms again.
    for (size_t i = next_; i < items_.size(); ++i) {
        if (IsUsable(items_[i].stream)) {
            items_[i].stream->WaitForData(ms);
            break;
        }
    }
}

void CreateSequenceSource(LSoundSource& out, std::vector<LSequenceItem> items)
{
    int32_t rate = 0;
    uint8_t channels = 0;
    for (const auto& item : items) {
        if (!IsUsable(item.stream))
            continue;
        // The highest of each wins: 44100 Hz stereo and 48000 Hz mono give 48000 Hz stereo.
        rate = std::max(rate, item.stream->GetRate());
        channels = std::max(channels, item.stream->GetChannels());
    }
    // With no usable item nothing sets a format, so the silences are made at 8000 Hz mono.
    if (rate == 0) {
        rate = 8000;
        channels = 1;
    }
    CreateSequenceSource(out, std::move(items), rate, channels);
}

void CreateSequenceSource(LSoundSource& out, std::vector<LSequenceItem> items, int32_t rate, uint8_t channels)
{
    out = LSoundSource(new LSequenceSource(rate, channels, std::move(items)));
}

void AppendSourceToList(std::vector<LSequenceItem>& list, const LSoundSource& source)
{
    // Duration 0, so a source that is unusable takes no time in the sequence.
    list.push_back(LSequenceItem{source, 0});
}
