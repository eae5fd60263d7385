/*
 * Encodes interleaved float frames into an audio file whose container and codec come from
 * four-character codes in a settings record. CreateExtAudioFileSink corrects the record, turns it
 * into encoder settings, opens the encoder and only then gives the sink its feed and marks it
 * open. Write then passes frames to the feed, which cuts them into encoder calls, and Finish
 * drains the feed before it ends the encoder. The sink owns both objects, while the feed only
 * borrows the encoder.
 */
#include "audio/io/ffmpeg/ext_audio_file_sink.h"

#include "audio/io/save/sample_pack.h"
#include "core/files/replace_file.h"
#include "platform/media/audio_encoder.h"

#include <cerrno>

#include <algorithm>
#include <cstring>

using platform::media::AudioEncoder;
using platform::media::BitRateRange;
using platform::media::CodecId;
using platform::media::EncoderSettings;

// The encoder must already be open, since its frame size and channel count fix the size of a call
// here. The 24-bit path is taken only when the encoder reports 32-bit samples.
LEncoderFeed::LEncoderFeed(AudioEncoder* encoder, bool int24)
    : encoder_(encoder), int24_(int24 && encoder->BitsPerSample() == 32), channels_(encoder->Channels()),
      samplesPerCall_(size_t(encoder->FrameSize()) * size_t(encoder->Channels())), carry_(samplesPerCall_)
{
    if (int24_)
        codes_.resize(samplesPerCall_);
}

bool LEncoderFeed::Encode(const float* frames, int count)
{
    if (!int24_)
        return encoder_->EncodeFrames(frames, count);
    // Planes one after another for a planar format, interleaved otherwise.
    const bool planar = encoder_->IsPlanar();
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < channels_; ++c) {
            // A plane is count samples long, not a full call, so a short last call stays tightly
            // packed. With 2 channels and a count of 1024, channel 1 of frame 5 lands at 1029 when
            // planar and at 11 when interleaved.
            const size_t at =
                planar ? size_t(c) * size_t(count) + size_t(i) : size_t(i) * size_t(channels_) + size_t(c);
            // The shift is done unsigned because the code may be negative: -1 becomes 0xFFFFFF00,
            // with the low 8 bits zero.
            codes_[at] =
                int32_t(uint32_t(QuantiseInt24(frames[size_t(i) * size_t(channels_) + size_t(c)])) << 8);
        }
    return encoder_->EncodeConverted(codes_.data(), count);
}

bool LEncoderFeed::Write(const float* frames, LSoundTime n)
{
    bool ok = true;
    const float* in = frames;
    size_t remaining = size_t(n) * size_t(channels_);
    const int whole = encoder_->FrameSize();
    while (carried_ + remaining >= samplesPerCall_ && samplesPerCall_ > 0) {
        const size_t take = samplesPerCall_ - carried_;
        // Carried samples must go out first to keep the order. With calls of 2048 samples and 1200
        // carried, 3000 new ones fill the carry with 848, send 2048 straight from the input and
        // leave 104 to carry.
        if (carried_ > 0) {
            std::copy_n(in, take, carry_.data() + carried_);
            carried_ = 0;
            ok = Encode(carry_.data(), whole) && ok;
        } else {
            ok = Encode(in, whole) && ok;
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
    return Encode(carry_.data(), frames);
}

int64_t PickAacBitRate(int64_t wanted, const std::vector<BitRateRange>& ranges)
{
    if (ranges.empty())
        return wanted;
    // Relies on ranges in ascending order. With 64000 to 96000 and 128000 to 160000 offered,
    // 100000 gives 128000 and 200000 gives 160000.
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
    // Cleared first, so the destructor's call after an explicit Finish does nothing.
    open_ = false;
    bool ok = feed_->Flush();
    // The encoder is ended even when the flush failed.
    ok = encoder_->Finish() && ok;
    if (!ok)
        SetFailed();
}

bool OpenEncoderOutput(platform::media::AudioEncoder* encoder, const char* path,
                       const platform::media::EncoderSettings& settings)
{
    const int held = TakeHeldTemporary(path);
    // A descriptor has to be handed over before Open. Without one, only ENOENT lets the encoder
    // open path by name; another error refuses the file.
    if (held >= 0)
        encoder->WriteThrough(held);
    else if (errno != ENOENT)
        return false;
    return encoder->Open(path, settings);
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
    // The sink is placed in out before the encoder is opened, so the early return below still
    // leaves a writer there.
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
    // Indexed from 3 channels: 6 channels take entry 3, 0x03F, with one bit set per channel. Mono
    // and stereo leave the mask untouched.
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
    if (e.codec == CodecId::kNone || !e.container || e.channels == 0 ||
        !OpenEncoderOutput(sink->encoder_.get(), path, e)) {
        sink->SetFailed();
        return;
    }
    // 24-bit ALAC and PCM take 32-bit samples whose top 24 bits are coded.
    const bool int24 =
        (e.codec == CodecId::kAlac || e.codec == CodecId::kPcmS16) && !e.isFloat && e.bits == 24;
    sink->feed_.reset(new LEncoderFeed(sink->encoder_.get(), int24));
    sink->open_ = true;
}

void CreateExtAudioFileSinkFactory(LSoundSink* out, const char* path, const ExtAudioFileSinkFormat& format)
{
    // The called function writes its corrections into the record, so the registry's const one is
    // copied.
    ExtAudioFileSinkFormat copy = format;
    CreateExtAudioFileSink(out, path, &copy);
}
