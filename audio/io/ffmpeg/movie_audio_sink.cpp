#include "audio/io/ffmpeg/movie_audio_sink.h"

#include "audio/io/ffmpeg/ext_audio_file_sink.h"
#include "core/settings/settings_store.h"
#include "platform/media/audio_encoder.h"

#include <algorithm>

using platform::media::AudioEncoder;
using platform::media::CodecId;
using platform::media::EncoderSettings;

namespace {

bool ReadFlag(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "", value);
    return value[0] != '\0' && value[0] != '0';
}

// A track layout for 3 to 8 channels: FFmpeg's speaker bits and, for each
// channel in FFmpeg's order, the channel of ours that feeds it.
struct TrackLayout
{
    uint64_t mask;
    int order[8];
};

// PCM: ITU 2.1, quadraphonic, MPEG 5.0 B (L R Ls Rs C), MPEG 5.1 A,
// MPEG 6.1 A, MPEG 7.1 C (L R C LFE Ls Rs Rls Rrs).
const TrackLayout kPcmLayouts[6] = {
    {0x103, {0, 1, 2}},          {0x033, {0, 1, 2, 3}},          {0x037, {0, 1, 4, 2, 3}},
    {0x03F, {0, 1, 2, 3, 4, 5}}, {0x13F, {0, 1, 2, 3, 4, 5, 6}}, {0x63F, {0, 1, 2, 3, 6, 7, 4, 5}},
};
// AAC: MPEG 3.0 B (C L R), 4.0 B (C L R Cs), 5.0 D (C L R Ls Rs), 5.1 D
// (C L R Ls Rs LFE), AAC 6.1 (C L R Ls Rs Cs LFE), 7.1 B (C Lc Rc L R Ls Rs LFE).
// Apple Lossless stores only these layouts (its own channel orders), so it
// takes this table too rather than a PCM layout it cannot carry.
const TrackLayout kAacLayouts[6] = {
    {0x007, {1, 2, 0}},          {0x107, {1, 2, 0, 3}},          {0x037, {1, 2, 0, 3, 4}},
    {0x03F, {1, 2, 0, 5, 3, 4}}, {0x13F, {1, 2, 0, 6, 3, 4, 5}}, {0x0FF, {3, 4, 0, 7, 5, 6, 1, 2}},
};

} // namespace

void LoadMovEncoderSettings(MovEncoderSettings* out)
{
    out->profile = ReadSettingInt("AACEncoder", "Profile", 0);
    out->bitRateControlMode = ReadSettingInt("AACEncoder", "BitRateControlMode", 1);
    out->abrBitRate = ReadSettingInt("AACEncoder", "ABRBitRate", 128);
    out->vbrQuality = ReadSettingInt("AACEncoder", "VBRQuality", 100);
    out->codecType = ReadSettingInt("MovEncoder", "CodecType", 1);
    out->channels = ReadSettingInt("MovEncoder", "Channels", 2);
    out->sampleRate = ReadSettingInt("MovEncoder", "SampleRate", 44100);
    out->sampleSize = ReadSettingInt("MovEncoder", "SampleSize", 16);
    out->matchSourceChannels = ReadFlag("MovEncoder", "MatchSourceChannels");
    out->matchSourceSampleRate = ReadFlag("MovEncoder", "MatchSourceSampleRate");
}

LMovieAudioSink::LMovieAudioSink(int32_t rate, uint8_t channels)
    : LSoundSinkBase(rate, channels), encoder_(new AudioEncoder)
{
}

LMovieAudioSink::~LMovieAudioSink()
{
    Finish();
}

void LMovieAudioSink::Write(const float* frames, LSoundTime n)
{
    if (HasFailed() || status_ != kMovieWriting || !frames || n <= 0)
        return;
    const float* in = frames;
    if (!order_.empty()) {
        const size_t ch = channels_;
        reordered_.resize(size_t(n) * ch);
        for (LSoundTime i = 0; i < n; i++)
            for (size_t c = 0; c < ch; c++)
                reordered_[size_t(i) * ch + c] = frames[size_t(i) * ch + size_t(order_[c])];
        in = reordered_.data();
    }
    // A refused append fails the movie; the frames still count as written.
    if (!feed_->Write(in, n)) {
        SetFailed();
        status_ = kMovieFailed;
    }
    frames_written_ += n;
}

void LMovieAudioSink::Finish()
{
    if (status_ == kMovieCompleted || status_ == kMovieCancelled)
        return;
    if (HasFailed() || status_ == kMovieNotStarted || status_ == kMovieFailed) {
        encoder_->Cancel();
        status_ = kMovieCancelled;
        SetFailed();
        return;
    }
    bool ok = feed_->Flush();
    ok = encoder_->Finish() && ok;
    status_ = ok ? kMovieCompleted : kMovieFailed;
    if (!ok)
        SetFailed();
}

void CreateMovieAudioSink(LSoundSink* out, const char* path, const MovEncoderSettings& s, uint32_t rate,
                          uint8_t channels)
{
    uint32_t r = s.matchSourceSampleRate ? rate : uint32_t(std::max(0, s.sampleRate));
    int ch = s.matchSourceChannels ? channels : s.channels;
    EncoderSettings e;
    const TrackLayout* layouts = kPcmLayouts;
    bool refused = !path || !*path || ch <= 0 || ch > 8 || r == 0;
    switch (s.codecType) {
    case 0:
        e.codec = CodecId::kPcmS16;
        e.bits = s.sampleSize;
        break;
    case 1:
        e.codec = CodecId::kAac;
        r = std::min<uint32_t>(r, 48000);
        e.bitRate = int64_t(s.abrBitRate) / 2 * ch * 1000;
        layouts = kAacLayouts;
        // HE-AAC has no encoder here; AAC-LC never stands in for it.
        refused = refused || s.profile == 1 || s.profile == 2;
        break;
    case 2:
        e.codec = CodecId::kAlac;
        e.bits = s.sampleSize;
        layouts = kAacLayouts;
        break;
    default:
        refused = true;
        break;
    }
    auto* sink = new LMovieAudioSink(int32_t(r ? r : kDefaultSampleRate), uint8_t(std::clamp(ch, 1, 255)));
    *out = LSoundSink(sink);
    if (refused || (s.codecType == 0 && s.sampleSize != 8 && s.sampleSize != 16 && s.sampleSize != 24 &&
                    s.sampleSize != 32)) {
        sink->SetFailed();
        return;
    }
    e.rate = int(r);
    e.channels = ch;
    e.container = "mov";
    if (ch >= 3) {
        const TrackLayout& l = layouts[ch - 3];
        e.channelMask = l.mask;
        sink->order_.assign(l.order, l.order + ch);
        bool identity = true;
        for (int c = 0; c < ch; c++)
            identity = identity && sink->order_[size_t(c)] == c;
        if (identity)
            sink->order_.clear();
    }
    if (!OpenEncoderOutput(sink->encoder_.get(), path, e)) {
        sink->status_ = kMovieFailed;
        sink->SetFailed();
        return;
    }
    sink->feed_.reset(new LEncoderFeed(sink->encoder_.get()));
    sink->status_ = kMovieWriting; // started, the session at time zero
}

void CreateMovSink(LSoundSink* out, const char* path, uint32_t rate, uint8_t channels)
{
    MovEncoderSettings settings;
    LoadMovEncoderSettings(&settings);
    CreateMovieAudioSink(out, path, settings, rate, channels);
}
