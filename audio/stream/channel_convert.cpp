/*
 * Converts interleaved float audio from one channel count to another, for streams that are read
 * and for sinks that are written. ChannelConvertProcess::CreateStream looks at the input and
 * target counts and builds the matching converter, whose Read pulls a block of input into a
 * private buffer and passes it to Convert. The adapter sinks run the other way: Write converts the
 * caller's frames piece by piece and forwards them to the inner sink. Both directions share the
 * per-frame matrices for 6 and 8 channels to stereo, and DownmixToMono does the work of the mono
 * streams.
 */
#include "audio/stream/channel_convert.h"

#include <algorithm>

namespace {

constexpr float c = kMinus3dB;

// Channel 2 enters at 0.708, channels 0, 1 and 3 at 0.5, channels 4 and 5 at about 0.354. The
// weights are not normalised: six samples of 1.0 give 0.708 + (1.416 + 3) * 0.5, about 2.92, so
// the result can pass full scale and is not clipped here.
inline float Mono6(const float* f)
{
    return f[2] * c + ((f[4] + f[5]) * c + (f[0] + f[1] + f[3])) * 0.5f;
}

// As Mono6, with channels 6 and 7 averaged before the outer halving, so they enter at 0.25 each.
// Eight samples of 1.0 give about 3.42.
inline float Mono8(const float* f)
{
    return f[2] * c + ((f[4] + f[5]) * c + ((f[6] + f[7]) * 0.5f + (f[0] + f[1] + f[3]))) * 0.5f;
}

// Channels 2 and 3 go to both sides, channel 4 to the left alone and channel 5 to the right alone.
// Samples of 1.0 throughout give 0.5 + 1.416 + 1, about 2.92, on either side.
inline void Matrix6To2(const float* f, float* o)
{
    o[0] = f[3] * 0.5f + ((f[2] + f[4]) * c + f[0]);
    o[1] = f[3] * 0.5f + ((f[2] + f[5]) * c + f[1]);
}

inline void Matrix8To2(const float* f, float* o)
{
    // Channels 6 and 7 join their own side at half weight; the rest is weighted as in Matrix6To2.
    o[0] = ((f[2] + f[4]) * c + f[0]) + (f[6] + f[3]) * 0.5f;
    o[1] = ((f[2] + f[5]) * c + f[1]) + (f[7] + f[3]) * 0.5f;
}

} // namespace

void DownmixToMono(const float* in, int32_t channels, int64_t frames, float* out)
{
    if (frames < 1)
        return;
    // Just the low byte counts, so 258 is handled as 2 channels.
    const int ch = channels & 0xFF;
    switch (ch) {
    // The pair is summed without halving: 0.75 and 0.75 give 1.5.
    case 2: {
        int64_t i = 0;
        // Four frames per step.
        for (; i + 4 <= frames; i += 4) {
            out[i] = in[2 * i] + in[2 * i + 1];
            out[i + 1] = in[2 * i + 2] + in[2 * i + 3];
            out[i + 2] = in[2 * i + 4] + in[2 * i + 5];
            out[i + 3] = in[2 * i + 6] + in[2 * i + 7];
        }
        // Takes the frames left over by the steps of four: with 7 frames the loop above writes 0
        // to 3 and this one 4 to 6.
        for (; i < frames; ++i)
            out[i] = in[2 * i] + in[2 * i + 1];
        return;
    }
    case 6:
        for (int64_t i = 0; i < frames; ++i)
            out[i] = Mono6(in + 6 * i);
        return;
    case 8:
        for (int64_t i = 0; i < frames; ++i)
            out[i] = Mono8(in + 8 * i);
        return;
    // Other counts are a plain unweighted sum: four samples of 0.5 give 2.0, one channel is
    // copied, and a count of 0 writes silence because the inner loop never runs.
    default:
        for (int64_t i = 0; i < frames; ++i) {
            float sum = 0.0f;
            for (int k = 0; k < ch; ++k)
                sum += in[i * ch + k];
            out[i] = sum;
        }
    }
}

// --- process ---

void ChannelConvertProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    if (input.IsEmpty()) {
        out = LSoundSource();
        return;
    }
    const uint8_t n = input->GetChannels();
    const uint8_t m = target_;
    // Nothing to convert, or nothing that could be: the input itself is handed on, so a failed
    // input keeps its status visible to the caller.
    if (input->GetStatus() != kStreamOk || n == 0 || m == 0 || m == n) {
        out = input;
        return;
    }
    LSoundSourceBase* s = nullptr;
    // For six channels just the 8-channel input has a real fold-down. The others repeat their
    // channels in turn, so stereo becomes 0, 1, 0, 1, 0, 1.
    if (m == 6)
        s = n == 8 ? static_cast<LSoundSourceBase*>(new LDownmix8To6Source(input, m))
                   : new LChannelMapSource(input, m);
    else if (m == 2) {
        switch (n) {
        case 1:
            s = new LUpmix1To2Source(input, m);
            break;
        case 4:
            s = new LDownmix4To2Source(input, m);
            break;
        case 6:
            s = new LDownmix6To2Source(input, m);
            break;
        case 8:
            s = new LDownmix8To2Source(input, m);
            break;
        // The map keeps the first two channels here: from a 3-channel input, channel 2 is dropped.
        default:
            s = new LChannelMapSource(input, m);
        }
    } else if (m == 1) {
        switch (n) {
        case 8:
            s = new LDownmix8To1Source(input, m);
            break;
        case 6:
            s = new LDownmix6To1Source(input, m);
            break;
        case 2:
            s = new LDownmix2To1Source(input, m);
            break;
        // Counts without a weighted matrix, such as 4, end in the plain sum of DownmixToMono.
        default:
            s = new LDownmixToMonoSource(input, m);
        }
    } else
        s = new LChannelMapSource(input, m);
    // out is assigned last because it may be the same handle as input, as in
    // CreateMergeMonoSource; the converter has to be built from the input before the handle is
    // replaced.
    out = LSoundSource(s);
}

// --- converter streams ---

LChannelConvertSource::LChannelConvertSource(const LSoundSource& input, uint8_t target)
    : LSoundFilterSource(input), in_channels_(input.IsEmpty() ? 1 : input->GetChannels())
{
    // With no input channels the block would have no size and LChannelMapSource would divide by
    // zero in k % n; the status set here makes Read return before Convert.
    if (in_channels_ == 0) {
        SetStatus(kStreamNoChannels);
        return;
    }
    // From here on the stream reports the target count, while in_channels_ keeps the input's for
    // sizing and stepping through block_.
    channels_ = target;
    if (status_ == kStreamOk && !block_.TryAllocate(uint64_t(in_channels_) * kStreamBlockFrames))
        SetStatus(kStreamOutOfMemory);
}

// block_ holds kStreamBlockFrames frames, so a longer request is refused whole and the buffer
// stays untouched; a caller has to split it. After an input error the status is taken over and the
// block is not converted.
void LChannelConvertSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1 || frames > kStreamBlockFrames || status_ != kStreamOk)
        return;
    input_->Read(block_.Get(), frames);
    if (input_->GetStatus() != kStreamOk) {
        SetStatus(input_->GetStatus());
        return;
    }
    Convert(block_.Get(), buffer, frames);
}

// Output channel k takes input channel k % n: surplus outputs repeat the inputs from the start,
// surplus inputs are dropped.
void LChannelMapSource::Convert(const float* in, float* out, LSoundTime frames)
{
    const int n = in_channels_, m = channels_;
    for (LSoundTime f = 0; f < frames; ++f)
        for (int k = 0; k < m; ++k)
            out[f * m + k] = in[f * n + k % n];
}

// The first four channels pass unchanged; 6 folds into 4 and 7 into 5. Two samples of 0.5 give
// 0.708.
void LDownmix8To6Source::Convert(const float* in, float* out, LSoundTime frames)
{
    for (LSoundTime f = 0; f < frames; ++f, in += 8, out += 6) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        out[3] = in[3];
        out[4] = (in[4] + in[6]) * c;
        out[5] = (in[5] + in[7]) * c;
    }
}

// Averages channel 0 with 2 and channel 1 with 3, so inputs within full scale stay within it.
void LDownmix4To2Source::Convert(const float* in, float* out, LSoundTime frames)
{
    for (LSoundTime f = 0; f < frames; ++f, in += 4, out += 2) {
        out[0] = (in[0] + in[2]) * 0.5f;
        out[1] = (in[1] + in[3]) * 0.5f;
    }
}

void LDownmix6To2Source::Convert(const float* in, float* out, LSoundTime frames)
{
    for (LSoundTime f = 0; f < frames; ++f)
        Matrix6To2(in + 6 * f, out + 2 * f);
}

void LDownmix8To2Source::Convert(const float* in, float* out, LSoundTime frames)
{
    for (LSoundTime f = 0; f < frames; ++f)
        Matrix8To2(in + 8 * f, out + 2 * f);
}

void LUpmix1To2Source::Convert(const float* in, float* out, LSoundTime frames)
{
    for (LSoundTime f = 0; f < frames; ++f)
        out[2 * f] = out[2 * f + 1] = in[f];
}

// Passes the actual input count, which for the inputs CreateStream sends here leads to the plain
// sum.
void LDownmixToMonoSource::Convert(const float* in, float* out, LSoundTime frames)
{
    DownmixToMono(in, in_channels_, frames, out);
}

void LDownmix6To1Source::Convert(const float* in, float* out, LSoundTime frames)
{
    DownmixToMono(in, 6, frames, out);
}

void LDownmix8To1Source::Convert(const float* in, float* out, LSoundTime frames)
{
    DownmixToMono(in, 8, frames, out);
}

void LDownmix2To1Source::Convert(const float* in, float* out, LSoundTime frames)
{
    DownmixToMono(in, 2, frames, out);
}

// --- adapter sinks ---

LChannelAdapterSink::LChannelAdapterSink(LSoundSinkBase* inner, uint8_t accepts)
    : LSoundSinkBase(inner ? inner->GetRate() : kDefaultSampleRate, accepts), inner_(inner),
      out_channels_(inner ? inner->GetChannels() : 1)
{
    // The adapter holds this reference for its whole life; the destructor gives it back.
    AddSinkRef(inner_);
    // Without an inner sink the adapter still has a valid format, but it starts out failed, and
    // Write and Truncate return at once.
    if (!inner_)
        SetFailed();
    // Sized by the inner sink's channel count, since block_ receives converted frames, not the
    // caller's.
    block_.resize(size_t(out_channels_) * kStreamBlockFrames);
}

LChannelAdapterSink::~LChannelAdapterSink()
{
    ReleaseSinkRef(inner_);
}

void LChannelAdapterSink::Write(const float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1 || !inner_)
        return;
    // Devices deliver what they have: a longer write goes through in pieces
    // of one block buffer, so nothing is dropped.
    for (LSoundTime done = 0; done < frames;) {
        const LSoundTime n = std::min(kStreamBlockFrames, frames - done);
        frames_written_ += n;
        // The offset into the caller's buffer counts accepted channels: with 6 accepted and 100
        // frames done it starts at sample 600. block_ is refilled from its start for every piece.
        Convert(buffer + done * channels_, block_.data(), n);
        inner_->Write(block_.data(), n);
        done += n;
    }
    if (inner_->HasFailed())
        SetFailed();
}

void LChannelAdapterSink::Truncate(LSoundTime frames)
{
    if (!inner_)
        return;
    // The count is read back from the inner sink instead of being set to frames, so both agree
    // even if the inner sink keeps a different number.
    inner_->Truncate(frames);
    frames_written_ = inner_->GetFramesWritten();
}

LDownmix2To1Sink::LDownmix2To1Sink(LSoundSinkBase* inner) : LChannelAdapterSink(inner, 2) {}
// The half keeps samples within full scale inside it: 0.9 and 0.7 give 0.8.
void LDownmix2To1Sink::Convert(const float* in, float* out, LSoundTime frames)
{
    for (LSoundTime f = 0; f < frames; ++f)
        out[f] = (in[2 * f] + in[2 * f + 1]) * 0.5f;
}

LUpmix1To2Sink::LUpmix1To2Sink(LSoundSinkBase* inner) : LChannelAdapterSink(inner, 1) {}
void LUpmix1To2Sink::Convert(const float* in, float* out, LSoundTime frames)
{
    for (LSoundTime f = 0; f < frames; ++f)
        out[2 * f] = out[2 * f + 1] = in[f];
}

LUpmix2To6Sink::LUpmix2To6Sink(LSoundSinkBase* inner) : LChannelAdapterSink(inner, 2) {}
void LUpmix2To6Sink::Convert(const float* in, float* out, LSoundTime frames)
{
    for (LSoundTime f = 0; f < frames; ++f, in += 2, out += 6) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = out[3] = out[4] = out[5] = in[0];
    }
}

LDownmix4To2Sink::LDownmix4To2Sink(LSoundSinkBase* inner) : LChannelAdapterSink(inner, 4) {}
void LDownmix4To2Sink::Convert(const float* in, float* out, LSoundTime frames)
{
    for (LSoundTime f = 0; f < frames; ++f) {
        out[2 * f] = in[4 * f];
        out[2 * f + 1] = in[4 * f + 1];
    }
}

LDownmix8To2Sink::LDownmix8To2Sink(LSoundSinkBase* inner) : LChannelAdapterSink(inner, 8) {}
// Uses the same matrix as LDownmix8To2Source, so a change to Matrix8To2 alters reading and writing
// alike.
void LDownmix8To2Sink::Convert(const float* in, float* out, LSoundTime frames)
{
    for (LSoundTime f = 0; f < frames; ++f)
        Matrix8To2(in + 8 * f, out + 2 * f);
}

LDownmix6To2Sink::LDownmix6To2Sink(LSoundSinkBase* inner) : LChannelAdapterSink(inner, 6) {}
void LDownmix6To2Sink::Convert(const float* in, float* out, LSoundTime frames)
{
    for (LSoundTime f = 0; f < frames; ++f)
        Matrix6To2(in + 6 * f, out + 2 * f);
}
