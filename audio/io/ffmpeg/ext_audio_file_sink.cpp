#include "audio/io/ffmpeg/ext_audio_file_sink.h"

#include "platform/media/audio_encoder.h"

#include <algorithm>
#include <cstring>

using platform::media::AudioEncoder;
using platform::media::BitRateRange;
using platform::media::CodecId;
using platform::media::EncoderSettings;

LEncoderFeed::LEncoderFeed(AudioEncoder* encoder)
    : encoder_(encoder), channels_(encoder->Channels()),
      samplesPerCall_(size_t(encoder->FrameSize()) * size_t(encoder->Channels())), carry_(samplesPerCall_)
{
}

bool LEncoderFeed::Write(const float* frames, LSoundTime n)
{
    bool ok = true;
    const float* in = frames;
    size_t remaining = size_t(n) * size_t(channels_);
    while (carried_ + remaining >= samplesPerCall_ && samplesPerCall_ > 0) {
        const size_t take = samplesPerCall_ - carried_;
        if (carried_ > 0) {
            std::copy_n(in, take, carry_.data() + carried_);
            carried_ = 0;
            ok = encoder_->EncodeFrame(carry_.data()) && ok;
        } else {
            ok = encoder_->EncodeFrame(in) && ok;
        }
        in += take;
        remaining -= take;
    }
    std::copy_n(in, remaining, carry_.data() + carried_);
    carried_ += remaining;
    return ok;
}

bool LEncoderFeed::Flush()
{
    if (carried_ == 0)
        return true;
    const int frames = int(carried_ / size_t(channels_));
    carried_ = 0;
    return encoder_->EncodeFrames(carry_.data(), frames);
}

int64_t PickAacBitRate(int64_t wanted, const std::vector<BitRateRange>& ranges)
{
    if (ranges.empty())
        return wanted;
    for (const BitRateRange& r : ranges) {
        if (wanted >= r.minimum && wanted <= r.maximum)
            return wanted;
        if (r.minimum > wanted)
            return r.minimum;
    }
    return ranges.back().maximum;
}

namespace {

const char* ContainerFor(uint32_t fileType)
{
    if (fileType == FourCC("WAVE"))
        return "wav";
    if (fileType == FourCC("AIFC"))
        return "aiff";
    if (fileType == FourCC("adts"))
        return "adts";
    if (fileType == FourCC("m4af"))
        return "ipod";
    if (fileType == FourCC("caff"))
        return "caf";
    return nullptr;
}

} // namespace

LExtAudioFileSink::LExtAudioFileSink(int32_t rate, uint8_t channels)
    : LSoundSinkBase(rate, channels), encoder_(new AudioEncoder)
{
}

LExtAudioFileSink::~LExtAudioFileSink()
{
    Finish();
}

void LExtAudioFileSink::Write(const float* frames, LSoundTime n)
{
    if (!open_ || HasFailed() || !frames || n <= 0)
        return;
    if (!feed_->Write(frames, n))
        SetFailed();
    frames_written_ += n;
}

void LExtAudioFileSink::Finish()
{
    if (!open_)
        return;
    open_ = false;
    bool ok = feed_->Flush();
    ok = encoder_->Finish() && ok;
    if (!ok)
        SetFailed();
}

void CreateExtAudioFileSink(LSoundSink* out, const char* path, ExtAudioFileSinkFormat* f)
{
    if (!path || !*path || !f) {
        *out = LSoundSink(new LNullSoundSink(kDefaultSampleRate, 1, true));
        return;
    }
    if (f->sampleRate < 8000)
        f->sampleRate = 8000;
    if (f->format == FourCC("aacp") && f->channels >= 3)
        f->channels = 2;
    auto* sink = new LExtAudioFileSink(int32_t(f->sampleRate), f->channels);
    *out = LSoundSink(sink);

    EncoderSettings e;
    e.rate = int(f->sampleRate);
    e.channels = f->channels;
    e.bits = f->bits;
    e.container = ContainerFor(f->fileType);
    // Our channels are in WAV order. FFmpeg's default for 3 channels is 2.1,
    // whose third channel AAC codes as band-limited low frequencies; these
    // are the layouts the AAC and ALAC encoders take, each in WAV order, so
    // every channel decodes back to its own place.
    static const uint64_t kLayouts[6] = {0x007, 0x107, 0x037, 0x03F, 0x13F, 0x0FF};
    if (e.channels >= 3 && e.channels <= 8)
        e.channelMask = kLayouts[e.channels - 3];
    const bool aac = f->format == FourCC("aac ");
    if (aac) {
        e.codec = CodecId::kAac;
        if (f->bitRateControlMode == 3) {
            e.vbrQuality = int(std::min<uint32_t>(f->vbrQuality, 127));
        } else {
            e.bitRate = PickAacBitRate(int64_t(f->bitRate) * 1000,
                                       platform::media::OfferedAacBitRates(e.rate, e.channels));
        }
    } else if (f->format == FourCC("alac")) {
        e.codec = CodecId::kAlac;
    } else if (f->format == FourCC("lpcm")) {
        e.codec = CodecId::kPcmS16;
        e.isFloat = f->isFloat != 0;
        e.bigEndian = f->bigEndian != 0;
    } else if (f->format == FourCC("ima4")) {
        e.codec = CodecId::kAdpcmImaQt;
    }
    // HE-AAC ('aach', 'aacp'), an unset or unknown format, ALAC at a depth
    // other than 16 or 24: no encoder, and nothing in their place.
    if (e.codec == CodecId::kNone || !e.container || e.channels == 0 || !sink->encoder_->Open(path, e)) {
        sink->SetFailed();
        return;
    }
    sink->feed_.reset(new LEncoderFeed(sink->encoder_.get()));
    sink->open_ = true;
}

void CreateExtAudioFileSinkFactory(LSoundSink* out, const char* path, const ExtAudioFileSinkFormat& format)
{
    ExtAudioFileSinkFormat copy = format;
    CreateExtAudioFileSink(out, path, &copy);
}
