/*
 * Spreads, places, sums, picks and remaps channels of interleaved float audio, as streams that
 * pull from other streams inside Read. A process object's CreateStream wraps the input in a source
 * whose constructor fixes the channel count and status. Read then works in blocks of at most
 * kStreamBlockFrames, so the scratch buffers are sized once. The panner, placer, extractor and sum
 * answer a bad status with silence. The panner, placer and router continue from wherever the input
 * stands, while the extractor seeks it before each block and the sum counts on its streams staying
 * in step with its own position.
 */
#include "audio/stream/surround.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The empty test must come first, because the status call goes through the handle.
bool IsUsable(const LSoundSource& s)
{
    return !s.IsEmpty() && s->GetStatus() == kStreamOk;
}

void Clear(float* buffer, LSoundTime frames, int channels)
{
    std::memset(buffer, 0, static_cast<size_t>(frames) * channels * sizeof(float));
}

// Turns a graph value into a coordinate: 0 gives +1, the middle 0, the full height -1. With height
// 200 and points (0, 50) and (10, 150), t = 2 interpolates to 70 and returns (100 - 70) / 100 =
// 0.3.
double ValueAt(const SurroundPointList& list, double t, int32_t height)
{
    if (list.count < 1)
        return 0.0;
    const int32_t h = height / 2;
    // A height of 0 or 1 halves to 0 and returns the centre instead of dividing by zero. A single
    // point has no segment, so its value holds at any t.
    if (list.count == 1 || h == 0)
        return h == 0 ? 0.0 : (h - static_cast<double>(list.points[0].value)) / h;
    const int count = std::min(list.count, SurroundPointList::kMaxPoints);
    int seg = 0;
    for (int i = 0; i + 1 < count; ++i) {
        // The intervals are half-open: a t exactly on an inner point belongs to the segment that
        // starts there, and two points with the same time form an empty interval that never
        // matches.
        if (list.points[i].time <= t && t < list.points[i + 1].time) {
            seg = i;
            break;
        }
    }
    const SurroundPathPoint& a = list.points[seg];
    const SurroundPathPoint& b = list.points[seg + 1];
    double value = a.value;
    if (b.time != a.time)
        value = a.value + (static_cast<double>(b.value) - a.value) * (t - a.time) /
                              (static_cast<double>(b.time) - a.time);
    return (h - value) / h;
}

} // namespace

// Divides each w / d by the root of the sum of their squares, which makes the squared gains add up
// to 1. Two speakers of weight 1 at distances 1 and 2 give sum 1.25 and gains of about 0.894 and
// 0.447, with squares 0.8 and 0.2. With a null pointer or a count below 1, gains is left
// untouched.
void ComputeSpeakerGains(double x, double y, const SpeakerPosition* speakers, int count, double* gains,
                         double height)
{
    if (!speakers || !gains || count < 1)
        return;
    std::vector<double> d(count);
    double sum = 0.0;
    int onSpeaker = -1;
    for (int i = 0; i < count; ++i) {
        const double dx = speakers[i].x - x, dy = speakers[i].y - y;
        d[i] = std::sqrt(dx * dx + dy * dy + height * height);
        const double w = speakers[i].gain;
        // A speaker of weight 0 (or less) takes no part; 0/0 must not reach the sum.
        if (speakers[i].excluded || !(w > 0.0))
            continue;
        // A distance of 0 cannot be divided by, so the speaker is remembered and left out of the
        // sum. A height other than 0 normally keeps d above 0 and this case away.
        if (d[i] == 0.0) {
            if (onSpeaker < 0)
                onSpeaker = i;
            continue;
        }
        sum += w * w / (d[i] * d[i]);
    }
    const double root = std::sqrt(sum);
    // The sum is 0 when no speaker adds to it and can overflow to infinity at tiny distances; both
    // would spoil the division below.
    const bool usable = std::isfinite(root) && root > 0.0;
    for (int i = 0; i < count; ++i) {
        const double w = speakers[i].gain;
        if (onSpeaker >= 0)
            // Standing on a speaker: the first such in channel order plays alone.
            gains[i] = i == onSpeaker ? 1.0 : 0.0;
        else if (speakers[i].excluded || !(w > 0.0) || !usable)
            gains[i] = 0.0;
        else
            gains[i] = w / (d[i] * root);
    }
}

void SurroundPath::PositionAt(double t, double* out_x, double* out_y) const
{
    if (out_x)
        *out_x = ValueAt(x, t, height);
    if (out_y)
        *out_y = ValueAt(y, t, height);
}

// --- panner ---

void SurroundPannerProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    out = LSoundSource(new LSurroundPannerSource(input, *this));
}

// Speakers and path are copied, so the process and its speaker array need not outlive the stream.
// The gains computed here stay in force unless Read moves the point. in_ has room for one sample
// per frame, so the input must be mono.
LSurroundPannerSource::LSurroundPannerSource(const LSoundSource& input, const SurroundPannerProcess& process)
    : LSoundFilterSource(input), in_(kStreamBlockFrames, 0.0f), path_(process.path), moving_(process.moving),
      height_(process.height)
{
    const int count = process.speakers ? std::max<int>(0, process.speaker_count) : 0;
    if (count == 0) {
        // One channel remains even without speakers, so Read still has a width to clear.
        channels_ = 1;
        SetStatus(kStreamBadFormat);
    } else {
        channels_ = static_cast<uint8_t>(count);
        speakers_.assign(process.speakers, process.speakers + count);
    }
    gains_.assign(std::max(count, 1), 0.0);
    if (count > 0)
        ComputeSpeakerGains(process.x, process.y, speakers_.data(), count, gains_.data(), height_);
}

void LSurroundPannerSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    const int ch = channels_;
    if (speakers_.empty() || GetStatus() != kStreamOk) {
        Clear(buffer, frames, ch);
        return;
    }
    for (LSoundTime done = 0; done < frames;) {
        const LSoundTime n = std::min(frames - done, kStreamBlockFrames);
        // Taken before the read moves the input on, so that pos belongs to the block's first
        // frame.
        LSoundTime pos = input_->GetPosition();
        input_->Read(in_.data(), n);
        const double length = static_cast<double>(input_->GetLength());
        float* out = buffer + done * ch;
        for (LSoundTime j = 0; j < n; ++j) {
            if (moving_ && length > 0) {
                // Scales the sound position to graph time and cuts it to a whole unit. A width of
                // 600 over 48000 frames turns pos 100 into 1.25 and then 1, so the gains change in
                // steps of 80 frames.
                const double t = std::trunc(path_.width / length * static_cast<double>(pos));
                double px = 0, py = 0;
                path_.PositionAt(t, &px, &py);
                ComputeSpeakerGains(px, py, speakers_.data(), ch, gains_.data(), height_);
            }
            for (int c = 0; c < ch; ++c)
                out[j * ch + c] = static_cast<float>(in_[j] * gains_[c]);
            ++pos;
        }
        done += n;
    }
}

// --- place ---

void ChannelPlaceProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    out = LSoundSource(new LChannelPlaceSource(input, channel_, count_));
}

LChannelPlaceSource::LChannelPlaceSource(const LSoundSource& input, uint8_t channel, uint8_t channel_count)
    : LSoundFilterSource(input), channel_(channel)
{
    if (channel_count == 0) {
        channels_ = 1;
        SetStatus(kStreamBadFormat);
    } else {
        channels_ = channel_count;
    }
}

// Writes the mono input into one slot of each cleared output frame. A channel_ beyond the output
// leaves silence but still reads the input; a bad status returns before any read.
void LChannelPlaceSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    const int ch = channels_;
    Clear(buffer, frames, ch);
    if (GetStatus() != kStreamOk)
        return;
    for (LSoundTime done = 0; done < frames;) {
        const LSoundTime n = std::min(frames - done, kStreamBlockFrames);
        input_->Read(in_, n);
        if (channel_ < ch)
            for (LSoundTime j = 0; j < n; ++j)
                buffer[(done + j) * ch + channel_] = in_[j];
        done += n;
    }
}

// --- extract ---

void ChannelExtractProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    out = LSoundSource(new LChannelExtractSource(input, channel_));
}

// An error status that is already set is kept, not replaced by the format error. An empty input
// counts as one channel, so the scratch buffer still gets a size.
LChannelExtractSource::LChannelExtractSource(const LSoundSource& input, uint8_t channel)
    : LSoundFilterSource(input), channel_(channel), in_channels_(input.IsEmpty() ? 1 : input->GetChannels())
{
    channels_ = 1;
    // A channel the input does not have reads as silence; say so.
    if (GetStatus() == kStreamOk && channel_ >= in_channels_)
        SetStatus(kStreamBadFormat);
    in_.assign(static_cast<size_t>(in_channels_) * kStreamBlockFrames, 0.0f);
}

void LChannelExtractSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    if (GetStatus() != kStreamOk || channel_ >= in_channels_) {
        Clear(buffer, frames, 1);
        position_ += frames;
        return;
    }
    for (LSoundTime done = 0; done < frames;) {
        const LSoundTime n = std::min(frames - done, kStreamBlockFrames);
        // Another extractor on the same input may have moved it since the last block.
        input_->Seek(position_);
        input_->Read(in_.data(), n);
        // With 6 input channels and channel 2, frame 3 comes from in_[3 * 6 + 2], that is in_[20].
        for (LSoundTime j = 0; j < n; ++j)
            buffer[done + j] = in_[j * in_channels_ + channel_];
        position_ += n;
        done += n;
    }
}

void LChannelExtractSource::Seek(LSoundTime frame)
{
    input_->Seek(frame);
    position_ = frame;
}

// --- sum ---

namespace {

LSoundSourceBase* FirstOf(const SourceArray& array)
{
    return array.streams && array.count > 0 ? array.streams[0].Get() : nullptr;
}

} // namespace

// Rate and width come from the first stream, the length from the longest. The streams are rewound
// because Read expects them to stand at position_, which starts at 0.
LSumSource::LSumSource(const SourceArray& array)
    : LSoundSourceBase(FirstOf(array) ? FirstOf(array)->GetRate() : kDefaultSampleRate,
                       FirstOf(array) ? FirstOf(array)->GetChannels() : 1, kPeakBoundUnknown)
{
    const int count = array.streams ? std::max<int>(0, array.count) : 0;
    for (int i = 0; i < count; ++i) {
        LSoundSource s = array.streams[i];
        // The calls below go through the handle unchecked, so an empty one is Reset first.
        if (s.IsEmpty())
            s.Reset();
        // Streams of another width would be summed out of step.
        if (s->GetChannels() != channels_)
            SetStatus(kStreamBadFormat);
        s->Seek(0);
        length_ = std::max(length_, s->GetLength());
        streams_.push_back(std::move(s));
    }
    block_.assign(static_cast<size_t>(channels_) * kStreamBlockFrames, 0.0f);
}

void LSumSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    const int ch = channels_;
    Clear(buffer, frames, ch);
    if (GetStatus() != kStreamOk)
        return;
    for (LSoundTime done = 0; done < frames;) {
        const LSoundTime n = std::min(frames - done, kStreamBlockFrames);
        const LSoundTime at = position_ + done;
        for (LSoundSource& s : streams_) {
            const LSoundTime length = s->GetLength();
            // A stream that has ended adds nothing, and one that ends inside the block adds only
            // its rest: length 1000 at position 900 with n = 512 adds 100 frames.
            if (length <= at)
                continue;
            const LSoundTime k = std::min(length - at, n);
            s->Read(block_.data(), k);
            float* out = buffer + done * ch;
            for (LSoundTime i = 0; i < k * ch; ++i)
                out[i] += block_[i];
        }
        done += n;
    }
    // The position runs on past the longest stream, where the output is silence.
    position_ += frames;
}

// Read does not seek the streams, so they have to move together with position_ here, and nothing
// else may move them between reads.
void LSumSource::Seek(LSoundTime frame)
{
    for (LSoundSource& s : streams_)
        s->Seek(frame);
    position_ = frame;
}

void CreateSumSource(LSoundSource& out, const SourceArray& streams)
{
    out = LSoundSource(new LSumSource(streams));
}

// --- route ---

LChannelRouteSource::LChannelRouteSource(const LSoundSource& input, uint8_t channels, const int32_t* map,
                                         int map_count)
    : LSoundSourceBase(input.IsEmpty() ? kDefaultSampleRate : input->GetRate(), channels, kPeakBoundUnknown),
      input_(input)
{
    if (input_.IsEmpty())
        input_.Reset();
    if (!IsUsable(input_))
        SetStatus(kStreamInputMissing);
    // Entries the caller does not supply are dropped, not passed straight through.
    for (int c = 0; c < kMapSize; ++c)
        map_[c] = map && c < map_count ? map[c] : kDrop;
    block_.assign(static_cast<size_t>(input_->GetChannels()) * kStreamBlockFrames, 0.0f);
}

// Samples are added, so several input channels mapped to one output channel are mixed; the output
// has to be cleared first for that.
void LChannelRouteSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    const int ch = channels_;
    const int in_ch = input_->GetChannels();
    Clear(buffer, frames, ch);
    for (LSoundTime done = 0; done < frames;) {
        const LSoundTime n = std::min(frames - done, kStreamBlockFrames);
        input_->Read(block_.data(), n);
        for (LSoundTime f = 0; f < n; ++f) {
            for (int c = 0; c < in_ch; ++c) {
                const int32_t o = map_[c];
                // A map entry beyond the output's channels is dropped too.
                if (o >= 0 && o < ch)
                    buffer[(done + f) * ch + o] += block_[f * in_ch + c];
            }
        }
        // If the input writes less than was asked next time, the rest is silence and not a repeat
        // of this block.
        std::fill(block_.begin(), block_.end(), 0.0f);
        done += n;
    }
}

// Keeps the channel count and drops only the muted entries: 6 channels with just flag 3 set give
// the map 0, 1, 2, -1, 4, 5. Channels without a flag stay audible, and flags beyond the channels
// are ignored.
void CreateMutedChannelsSource(LSoundSource& out, const LSoundSource& input, const std::vector<bool>& muted)
{
    const int ch = input.IsEmpty() ? 0 : input->GetChannels();
    bool any = false;
    int32_t map[LChannelRouteSource::kMapSize];
    for (int c = 0; c < LChannelRouteSource::kMapSize; ++c) {
        const bool mute = c < ch && c < static_cast<int>(muted.size()) && muted[c];
        any = any || mute;
        map[c] = mute ? LChannelRouteSource::kDrop : c;
    }
    if (ch < 2 || !any) {
        out = input;
        return;
    }
    out = LSoundSource(new LChannelRouteSource(input, static_cast<uint8_t>(ch), map, ch));
}
