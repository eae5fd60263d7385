/*
 * Gathers float samples into fixed-size encoder calls for an audio file, or passes an export's
 * sound on to its output. The constructor chosen settles the path: one opens an encoder, the other
 * only takes a reference on the target and leaves the encoder null. Write tests for that and
 * either forwards its block or works through the carry, and Finish sends the padded rest.
 * ConvertFloatSamples stands apart from the sink and converts plain sample buffers.
 */
#include "audio/io/ffmpeg/ffmpeg_audio_sink.h"

#include "audio/stream/sample_convert.h"
#include "core/files/replace_file.h"
#include "core/settings/settings_store.h"
#include "platform/media/audio_encoder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

LFfmpegAudioSink::LFfmpegAudioSink(const char* path, platform::media::CodecId codec, int32_t rate,
                                   uint8_t channels, int64_t bitRate)
    : LSoundSinkBase(rate, channels), encoder_(new platform::media::AudioEncoder)
{
    // A temporary its save holds is written through its descriptor, never the name.
    const int held = TakeHeldTemporary(path);
    // errno counts only when no descriptor came back; ENOENT then leads to opening by name, while
    // another error skips Open and fails the sink.
    const bool reached = held >= 0 || errno == ENOENT;
    if (held >= 0)
        encoder_->WriteThrough(held);
    open_ = reached && encoder_->Open(path, codec, rate, channels, bitRate);
    if (!open_) {
        SetFailed();
        return;
    }
    samplesPerCall_ = int64_t(encoder_->FrameSize()) * channels;
    carry_.assign(size_t(samplesPerCall_), 0.0f);
}

LFfmpegAudioSink::LFfmpegAudioSink(LFfmpegAudioTarget* output, int32_t rate, uint8_t channels)
    : LSoundSinkBase(rate, channels), output_(output)
{
    if (output_)
        output_->AddTargetRef();
}

LFfmpegAudioSink::~LFfmpegAudioSink()
{
    // Does nothing for an export's sink, whose open_ stays false; there only the reference is
    // given back.
    Finish();
    if (output_)
        output_->ReleaseTargetRef();
}

void LFfmpegAudioSink::Encode(const float* call)
{
    // A failed call would leave a gap in the file: the save must not pass.
    if (!encoder_->EncodeFrame(call))
        SetFailed();
    samplesWritten_ += samplesPerCall_;
}

void LFfmpegAudioSink::Write(const float* frames, LSoundTime n)
{
    if (output_ || !encoder_) {
        // The export's sink: the output's blocks, counted even when nothing is encoded.
        if (HasFailed() || !output_ || !frames || n <= 0)
            return;
        frames_written_ += n;
        output_->WriteAudio(frames, n);
        return;
    }
    if (!open_ || !frames || n <= 0)
        return;
    const float* in = frames;
    size_t remaining = size_t(n) * channels_;
    const size_t call = size_t(samplesPerCall_);
    // Full calls go straight from the input once the carry is empty. With calls of 4096 samples
    // and 1000 carried, 8000 new ones give two calls and leave 808.
    while (carried_ + remaining >= call) {
        const size_t take = call - carried_;
        if (carried_ > 0) {
            std::copy_n(in, take, carry_.data() + carried_);
            carried_ = 0;
            Encode(carry_.data());
        } else {
            Encode(in);
        }
        in += take;
        remaining -= take;
    }
    std::copy_n(in, remaining, carry_.data() + carried_);
    carried_ += remaining;
    frames_written_ += n;
}

void LFfmpegAudioSink::Finish()
{
    if (!open_)
        return;
    open_ = false;
    if (flush_ && carried_ > 0) {
        // Samples of earlier calls may still lie behind the carried ones, so the tail is zeroed:
        // 808 carried in a call of 4096 get 3288 zeros.
        std::fill(carry_.begin() + ptrdiff_t(carried_), carry_.end(), 0.0f);
        carried_ = 0;
        Encode(carry_.data());
    }
    if (!encoder_->Finish())
        SetFailed();
}

void CreateWmaSink(LSoundSink* out, const char* path, uint32_t rate, uint8_t channels)
{
    // The whole stream's rate in kbit/s, as the WMA options store it.
    int32_t kbps = ReadSettingInt("WMAEncoder", "BitRate", 128);
    // A stored value out of range falls back to 128 instead of the nearest limit, so 400 gives 128
    // and not 320.
    if (kbps < 8 || kbps > 320)
        kbps = 128;
    *out = LSoundSink(
        new LFfmpegAudioSink(path, platform::media::CodecId::kWmaV2, int32_t(rate), channels, kbps * 1000));
}

int64_t ConvertFloatSamples(void* out, const float* in, int64_t count, int32_t sampleFormat)
{
    // libavutil's numbering: u8, s16, s32, flt, dbl, then the same planar.
    enum { kU8 = 0, kS16 = 1, kS32 = 2, kFlt = 3, kU8p = 5, kDblp = 9 };
    // Planar 8 becomes 3 and is copied as float; 9 becomes 4, double, which ends in the default
    // case with 0.
    if (sampleFormat >= kU8p && sampleFormat <= kDblp)
        sampleFormat -= kU8p;
    if (!out || !in || count <= 0)
        return 0;
    switch (sampleFormat) {
    case kU8:
        return FloatToU8Samples(static_cast<uint8_t*>(out), in, count);
    case kS16:
        return ConvertFloatToInt16(static_cast<int16_t*>(out), in, count);
    case kS32:
        // Full scale, as the 32-bit readers divide by 2,147,483,647.
        ConvertFloatToInt32(static_cast<int32_t*>(out), in, count);
        return count;
    case kFlt:
        return CopySamples32(static_cast<uint32_t*>(out), reinterpret_cast<const uint32_t*>(in), count);
    default:
        return 0;
    }
}
