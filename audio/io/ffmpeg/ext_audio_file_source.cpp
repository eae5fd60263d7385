#include "audio/io/ffmpeg/ext_audio_file_source.h"

#include "audio/io/open/cut_file_notice.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// FFmpeg's names of the containers the system's decoder handles.
const char* const kPlatformFormats[] = {"wav", "aiff", "caf",   "au",    "mp3", "mov,mp4,m4a,3gp,3g2,mj2",
                                        "aac", "amr",  "amrnb", "amrwb", "flac"};

bool IsPlatformFormat(const char* name)
{
    for (const char* f : kPlatformFormats)
        if (strcmp(name, f) == 0)
            return true;
    return false;
}

// A CAF's packet table counts every packet whole (FFmpeg's writer says so
// in its valid frame count too), while the last Apple Lossless frame states
// the fewer frames it holds. Its packets stand alone, so decoding the last
// one tells where the sound ends; -1 when that cannot be learnt.
int64_t CafDecodedEnd(const char* path, int stream, int rate)
{
    namespace media = platform::media;
    media::AudioDecoder d;
    int num = 0;
    int den = 0;
    if (!d.Open(path) || !d.OpenStream(stream, false) || !d.StreamTimeBase(stream, &num, &den) || num <= 0 ||
        den <= 0)
        return -1;
    media::DemuxPacket last;
    media::DemuxPacket packet;
    bool found = false;
    for (int again = 0;;) {
        const media::DemuxResult r = d.ReadContainerPacket(&packet);
        if (r == media::DemuxResult::kEnd)
            break;
        if (r == media::DemuxResult::kAgain) {
            if (++again > 100)
                return -1;
            continue;
        }
        if (packet.Stream() == stream) {
            last = packet.DeepCopy();
            found = true;
        }
    }
    if (!found || last.Pts() == media::kNoTime || last.Pts() < 0)
        return -1;
    std::vector<media::DecodedAudio> frames;
    if (!d.DecodePacket(&last, &frames))
        return -1;
    int64_t decoded = 0;
    for (;;) {
        for (const media::DecodedAudio& f : frames)
            decoded += f.frames;
        if (!d.DecodePacket(nullptr, &frames) || frames.empty())
            break;
    }
    return int64_t(__int128(last.Pts()) * num * rate / den) + decoded;
}

// The frames the stream decodes to, read through a decoder of its own; -1
// when it does not open.
int64_t DecodedFrames(const char* path, int stream)
{
    platform::media::AudioDecoder d;
    if (!d.Open(path) || !d.OpenStream(stream))
        return -1;
    const size_t channels = size_t(std::max(d.Channels(), 1));
    std::vector<float> block(size_t(kStreamBlockFrames) * channels);
    std::vector<float*> planes(channels);
    for (size_t c = 0; c < channels; c++)
        planes[c] = block.data() + c * size_t(kStreamBlockFrames);
    int64_t total = 0;
    for (;;) {
        const int64_t n = d.ReadPlanar(planes.data(), kStreamBlockFrames);
        if (n <= 0)
            break;
        total += n;
    }
    return total;
}

} // namespace

bool LExtAudioFileSource::Query(uint32_t code, void* data)
{
    if (code != kQueryDeclaredLength || declared_ < 0 || !data)
        return LSoundSourceBase::Query(code, data);
    static_cast<LDeclaredLength*>(data)->frames = declared_;
    static_cast<LDeclaredLength*>(data)->codecFrame = codecFrame_;
    return true;
}

LExtAudioFileSource::LExtAudioFileSource() : LSoundSourceBase(kDefaultSampleRate, 2, kPeakBoundUnknown) {}

void LExtAudioFileSource::Read(float* buffer, LSoundTime frames)
{
    const size_t channels = channels_;
    while (frames > 0) {
        const LSoundTime piece = std::min(frames, kStreamBlockFrames);
        std::fill_n(buffer, size_t(piece) * channels, 0.0f);
        if (lost_ || !planes_)
            return;
        // The decoder gives no more than the length it announced.
        LSoundTime want = std::clamp<LSoundTime>(length_ - decoderAt_, 0, piece);
        LSoundTime got = 0;
        while (got < want) {
            float* at[256];
            for (size_t c = 0; c < channels; c++)
                at[c] = planes_[c] + got;
            int64_t n = decoder_.ReadPlanar(at, want - got);
            if (n <= 0)
                break;
            got += n;
        }
        for (LSoundTime i = 0; i < got; i++)
            for (size_t c = 0; c < channels; c++)
                buffer[size_t(i) * channels + c] = planes_[c][i];
        decoderAt_ += got;
        position_ += piece;
        buffer += size_t(piece) * channels;
        frames -= piece;
    }
}

void LExtAudioFileSource::Seek(LSoundTime frame)
{
    position_ = frame;
    if (lost_ || !planes_)
        return;
    const LSoundTime target = std::clamp<LSoundTime>(frame, 0, length_);
    if (target == decoderAt_)
        return;
    if (!decoder_.Seek(target)) {
        lost_ = true;
        return;
    }
    decoderAt_ = target;
}

void CreateExtAudioFileSource(LSoundSource& out, const char* path)
{
    if (!path || !*path) {
        out = LSoundSource(new LNullSoundSource(kStreamEmpty));
        return;
    }
    auto* s = new LExtAudioFileSource;
    out = LSoundSource(s);
    platform::media::AudioDecoder& d = s->decoder_;
    if (!d.Open(path) || !IsPlatformFormat(d.FormatName())) {
        s->SetStatus(kStreamEmpty);
        return;
    }
    const int stream = d.FindAudioStream(-1, false);
    // An AMR-NB file goes on to its own stage, which decodes it without
    // FFmpeg, comfort-noise frames and all.
    if (stream < 0 ||
        (strcmp(d.FormatName(), "amr") == 0 && d.StreamCodec(stream) == platform::media::CodecId::kAmrNb)) {
        s->SetStatus(kStreamEmpty);
        return;
    }
    if (!d.OpenStream(stream)) {
        s->SetStatus(kStreamNoFormat);
        return;
    }
    if (!d.ConvertsToFloat()) {
        s->SetStatus(kStreamUnsupported);
        return;
    }
    s->rate_ = d.SampleRate();
    if (s->rate_ < 1) {
        s->rate_ = kDefaultSampleRate;
        s->SetStatus(kStreamBadFormat);
    }
    s->channels_ = uint8_t(d.Channels());
    if (s->channels_ == 0 || d.Channels() > 255) {
        // The decoder hands out its own channel count, which does not fit.
        s->channels_ = 1;
        s->SetStatus(kStreamBadFormat);
        return;
    }
    const size_t channels = s->channels_;
    s->planeStore_.reset(new (std::nothrow) float[channels * size_t(kStreamBlockFrames)]);
    s->planes_.reset(new (std::nothrow) float*[channels]);
    if (!s->planeStore_ || !s->planes_) {
        s->planes_.reset();
        s->SetStatus(kStreamOutOfMemory);
        return;
    }
    for (size_t c = 0; c < channels; c++)
        s->planes_[c] = s->planeStore_.get() + c * size_t(kStreamBlockFrames);
    // Containers without a frame count state a duration from the bit rate,
    // or one that includes the encoder's delay and padding: count instead.
    // A WAV reaching this stage holds a codec our reader lacks, whose stated
    // byte rate may be rounded (TrueSpeech: 1067 for 1066.7).
    int64_t length = -1;
    const std::string format = d.FormatName();
    if (format == "mp3" || format == "aac" || format == "wav" || format.compare(0, 3, "amr") == 0)
        length = d.CountFrames();
    if (length < 0)
        length = d.AnnouncedFrames();
    if (length < 0) {
        s->SetStatus(kStreamNoFormat);
        return;
    }
    if (format == "mov,mp4,m4a,3gp,3g2,mj2") {
        // A cut file delivers less than it declares: it opens at what it
        // holds, read whole once where its packets do not all come.
        const int64_t declared = length;
        const int64_t counted = d.CountFrames();
        if (counted < declared) {
            const int64_t decoded = DecodedFrames(path, stream);
            if (decoded >= 0 && decoded < length)
                length = decoded;
        }
        s->declared_ = declared;
        const int64_t packets = d.StreamFrameCount(stream);
        s->codecFrame_ = packets > 0 ? (declared + packets - 1) / packets : 1;
    }
    if (format == "caf") {
        const int64_t end = CafDecodedEnd(path, stream, s->rate_);
        if (end >= 0 && end < length)
            length = end;
    }
    s->length_ = length;
}
