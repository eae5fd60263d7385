#include "platform/media/audio_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/dict.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/log.h>
}

#include <dlfcn.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
namespace media {

namespace {

// The sonames of Debian 12's FFmpeg 5.1; libavcodec brings libswresample itself.
constexpr const char* kAvUtil = "libavutil.so.57";
constexpr const char* kAvCodec = "libavcodec.so.59";
constexpr const char* kAvFormat = "libavformat.so.59";

struct Functions
{
    decltype(&avformat_open_input) openInput = nullptr;
    decltype(&avformat_find_stream_info) findStreamInfo = nullptr;
    decltype(&av_find_best_stream) findBestStream = nullptr;
    decltype(&av_read_frame) readFrame = nullptr;
    decltype(&avformat_close_input) closeInput = nullptr;
    decltype(&avcodec_find_decoder) findDecoder = nullptr;
    decltype(&avcodec_alloc_context3) allocContext = nullptr;
    decltype(&avcodec_parameters_to_context) parametersToContext = nullptr;
    decltype(&avcodec_open2) open2 = nullptr;
    decltype(&avcodec_free_context) freeContext = nullptr;
    decltype(&avcodec_send_packet) sendPacket = nullptr;
    decltype(&avcodec_receive_frame) receiveFrame = nullptr;
    decltype(&av_packet_alloc) packetAlloc = nullptr;
    decltype(&av_packet_free) packetFree = nullptr;
    decltype(&av_packet_unref) packetUnref = nullptr;
    decltype(&av_packet_get_side_data) packetSideData = nullptr;
    decltype(&av_frame_alloc) frameAlloc = nullptr;
    decltype(&av_frame_free) frameFree = nullptr;
    decltype(&av_frame_unref) frameUnref = nullptr;
    decltype(&av_log_set_level) logSetLevel = nullptr;
    decltype(&av_dict_set) dictSet = nullptr;
    decltype(&av_dict_free) dictFree = nullptr;
};

Functions gAv;
bool gLoaded = false;
std::once_flag gLoadOnce;

template <typename T> bool Find(void* lib, const char* name, T& slot)
{
    slot = reinterpret_cast<T>(dlsym(lib, name));
    return slot != nullptr;
}

void LoadOnce()
{
    void* util = dlopen(kAvUtil, RTLD_NOW | RTLD_LOCAL);
    void* codec = util ? dlopen(kAvCodec, RTLD_NOW | RTLD_LOCAL) : nullptr;
    void* format = codec ? dlopen(kAvFormat, RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (!format)
        return; // the handles that did open stay open: unloading FFmpeg is not safe
    Functions f;
    bool ok = Find(format, "avformat_open_input", f.openInput) &&
              Find(format, "avformat_find_stream_info", f.findStreamInfo) &&
              Find(format, "av_find_best_stream", f.findBestStream) &&
              Find(format, "av_read_frame", f.readFrame) &&
              Find(format, "avformat_close_input", f.closeInput) &&
              Find(codec, "avcodec_find_decoder", f.findDecoder) &&
              Find(codec, "avcodec_alloc_context3", f.allocContext) &&
              Find(codec, "avcodec_parameters_to_context", f.parametersToContext) &&
              Find(codec, "avcodec_open2", f.open2) && Find(codec, "avcodec_free_context", f.freeContext) &&
              Find(codec, "avcodec_send_packet", f.sendPacket) &&
              Find(codec, "avcodec_receive_frame", f.receiveFrame) &&
              Find(codec, "av_packet_alloc", f.packetAlloc) && Find(codec, "av_packet_free", f.packetFree) &&
              Find(codec, "av_packet_unref", f.packetUnref) &&
              Find(codec, "av_packet_get_side_data", f.packetSideData) &&
              Find(util, "av_frame_alloc", f.frameAlloc) && Find(util, "av_frame_free", f.frameFree) &&
              Find(util, "av_frame_unref", f.frameUnref) && Find(util, "av_log_set_level", f.logSetLevel) &&
              Find(util, "av_dict_set", f.dictSet) && Find(util, "av_dict_free", f.dictFree);
    if (!ok)
        return;
    // The library's own diagnostics would go to our standard error.
    f.logSetLevel(AV_LOG_QUIET);
    gAv = f;
    gLoaded = true;
}

// One decoded sample of any FFmpeg sample format as float, scaled as
// FFmpeg's own conversion to float scales it.
float SampleAt(const AVFrame* f, int format, int channel, int index, int channels)
{
    bool planar =
        (format >= AV_SAMPLE_FMT_U8P && format <= AV_SAMPLE_FMT_DBLP) || format == AV_SAMPLE_FMT_S64P;
    const uint8_t* base = f->extended_data[planar ? channel : 0];
    size_t at = planar ? size_t(index) : size_t(index) * size_t(channels) + size_t(channel);
    switch (format) {
    case AV_SAMPLE_FMT_U8:
    case AV_SAMPLE_FMT_U8P:
        return float(int(base[at]) - 128) / 128.0f;
    case AV_SAMPLE_FMT_S16:
    case AV_SAMPLE_FMT_S16P:
        return float(reinterpret_cast<const int16_t*>(base)[at]) / 32768.0f;
    case AV_SAMPLE_FMT_S32:
    case AV_SAMPLE_FMT_S32P:
        return float(double(reinterpret_cast<const int32_t*>(base)[at]) / 2147483648.0);
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_FLTP:
        return reinterpret_cast<const float*>(base)[at];
    case AV_SAMPLE_FMT_DBL:
    case AV_SAMPLE_FMT_DBLP:
        return float(reinterpret_cast<const double*>(base)[at]);
    case AV_SAMPLE_FMT_S64:
    case AV_SAMPLE_FMT_S64P:
        return float(double(reinterpret_cast<const int64_t*>(base)[at]) / 9223372036854775808.0);
    default:
        return 0.0f;
    }
}

} // namespace

bool LoadCodecLibraries()
{
    std::call_once(gLoadOnce, LoadOnce);
    return gLoaded;
}

struct AudioDecoder::State
{
    std::string path;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    int rate = 0;
    int channels = 0;
    AudioCodecKind kind = AudioCodecKind::kOther;
    bool firstPacketSeen = false;
    bool trimmedByContainer = false;
    bool demuxEnd = false;
    bool decodeEnd = false;
    std::vector<float> pending; // decoded frames not handed out yet
    size_t pendingAt = 0;       // in samples
    // Runs of pending frames by their sample rate, oldest first: {rate, frames}.
    std::deque<std::pair<int, int64_t>> runs;
    int64_t position = 0;

    ~State() { Close(); }

    void CloseStream()
    {
        if (frame)
            gAv.frameFree(&frame);
        if (packet)
            gAv.packetFree(&packet);
        if (codec)
            gAv.freeContext(&codec);
        stream = -1;
        firstPacketSeen = trimmedByContainer = demuxEnd = decodeEnd = false;
        pending.clear();
        pendingAt = 0;
        runs.clear();
        position = 0;
    }

    void Close()
    {
        CloseStream();
        if (format)
            gAv.closeInput(&format);
    }

    void Append(const AVFrame* f)
    {
        int frameChannels = f->ch_layout.nb_channels;
        int n = f->nb_samples;
        if (n <= 0 || frameChannels <= 0 || !f->extended_data)
            return;
        if (channels <= 0 || rate <= 0) {
            // Decoders that learn the format from the stream tell it with the first frame.
            channels = frameChannels;
            rate = f->sample_rate;
        }
        size_t base = pending.size();
        pending.resize(base + size_t(n) * size_t(channels), 0.0f);
        float* out = pending.data() + base;
        // A stream whose layout changes (chained Ogg links, joined MP3s) keeps
        // the first one: channel c takes the frame's channel c mod its count,
        // so a mono frame reaches every channel and extra channels are dropped.
        for (int i = 0; i < n; i++)
            for (int c = 0; c < channels; c++)
                out[size_t(i) * size_t(channels) + size_t(c)] =
                    SampleAt(f, f->format, c % frameChannels, i, frameChannels);
        // A rate change is told with the frames; the caller resamples them.
        int frameRate = f->sample_rate > 0 ? f->sample_rate : rate;
        if (!runs.empty() && runs.back().first == frameRate)
            runs.back().second += n;
        else
            runs.emplace_back(frameRate, n);
    }

    // Decodes the next frame into pending; false at the end of the stream.
    bool DecodeMore()
    {
        while (!decodeEnd) {
            int r = gAv.receiveFrame(codec, frame);
            if (r == 0) {
                Append(frame);
                gAv.frameUnref(frame);
                return true;
            }
            if (r == AVERROR_EOF || (r != AVERROR(EAGAIN) && demuxEnd)) {
                decodeEnd = true;
                break;
            }
            if (demuxEnd) {
                decodeEnd = true;
                break;
            }
            r = gAv.readFrame(format, packet);
            if (r < 0) {
                demuxEnd = true;
                gAv.sendPacket(codec, nullptr); // drain what the decoder still holds
                continue;
            }
            if (packet->stream_index != stream) {
                gAv.packetUnref(packet);
                continue;
            }
            if (!firstPacketSeen) {
                firstPacketSeen = true;
                size_t size = 0;
                const uint8_t* skip = gAv.packetSideData(packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
                trimmedByContainer = skip && size >= 4 && AV_RL32(skip) > 0;
            }
            // A damaged packet is skipped, as FFmpeg's own tools do.
            gAv.sendPacket(codec, packet);
            gAv.packetUnref(packet);
        }
        return false;
    }

    bool OpenStream(int index)
    {
        CloseStream();
        if (!format || index < 0 || unsigned(index) >= format->nb_streams)
            return false;
        const AVCodecParameters* par = format->streams[index]->codecpar;
        if (par->codec_type != AVMEDIA_TYPE_AUDIO)
            return false;
        const AVCodec* decoder = gAv.findDecoder(par->codec_id);
        if (!decoder)
            return false;
        codec = gAv.allocContext(decoder);
        packet = gAv.packetAlloc();
        frame = gAv.frameAlloc();
        if (!codec || !packet || !frame || gAv.parametersToContext(codec, par) < 0 ||
            gAv.open2(codec, decoder, nullptr) < 0) {
            CloseStream();
            return false;
        }
        stream = index;
        kind = par->codec_id == AV_CODEC_ID_MP3     ? AudioCodecKind::kMp3
               : par->codec_id == AV_CODEC_ID_WMAV2 ? AudioCodecKind::kWmaV2
                                                    : AudioCodecKind::kOther;
        rate = codec->sample_rate;
        channels = codec->ch_layout.nb_channels;
        if (rate <= 0 || channels <= 0)
            rate = channels = 0;
        DecodeMore(); // primes the decoder and learns whether the container trims the start
        if (rate <= 0 || channels <= 0) {
            CloseStream();
            return false;
        }
        return true;
    }

    // Hands up to frames pending frames of the first run's rate to put(from, n).
    template <typename Put> int64_t Take(int64_t frames, Put put)
    {
        if (!codec || frames <= 0)
            return 0;
        size_t want = size_t(frames) * size_t(channels);
        // Decode until enough is pending or a run of another rate follows the first.
        while (pending.size() - pendingAt < want && runs.size() < 2 && DecodeMore()) {
        }
        if (runs.empty())
            return 0;
        int64_t give = std::min(frames, runs.front().second);
        put(pending.data() + pendingAt, give);
        pendingAt += size_t(give) * size_t(channels);
        if ((runs.front().second -= give) == 0)
            runs.pop_front();
        if (pendingAt * 2 > pending.size()) {
            pending.erase(pending.begin(), pending.begin() + ptrdiff_t(pendingAt));
            pendingAt = 0;
        }
        position += give;
        return give;
    }

    // Starts again from the beginning of the file with the stream's known format.
    bool Reopen(int index)
    {
        int keepRate = rate, keepChannels = channels;
        Close();
        if (!OpenFile())
            return false;
        if (!OpenStream(index))
            return false;
        return rate == keepRate && channels == keepChannels;
    }

    bool OpenFile()
    {
        // A path is a file, never a protocol ("concat:", "http:"), and nothing
        // inside the file (a playlist, a reference) may reach anything but
        // local files: opening must not touch the network.
        std::string url = "file:" + path;
        AVDictionary* options = nullptr;
        gAv.dictSet(&options, "protocol_whitelist", "file", 0);
        int r = gAv.openInput(&format, url.c_str(), nullptr, &options);
        gAv.dictFree(&options);
        if (r < 0) {
            format = nullptr;
            return false;
        }
        if (gAv.findStreamInfo(format, nullptr) < 0) {
            gAv.closeInput(&format);
            return false;
        }
        return true;
    }
};

AudioDecoder::AudioDecoder() : s_(new State) {}
AudioDecoder::~AudioDecoder() = default;

bool AudioDecoder::Open(const char* path)
{
    if (!LoadCodecLibraries() || !path)
        return false;
    s_->Close();
    s_->path = path;
    return s_->OpenFile();
}

int AudioDecoder::FindAudioStream(int wanted, bool needParams) const
{
    AVFormatContext* f = s_->format;
    if (!f)
        return -1;
    if (wanted == -1) {
        int r = gAv.findBestStream(f, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        return r < 0 ? -1 : r;
    }
    std::vector<int> eligible;
    int firstAudio = -1;
    for (unsigned i = 0; i < f->nb_streams; i++) {
        const AVCodecParameters* par = f->streams[i]->codecpar;
        if (par->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        if (firstAudio < 0)
            firstAudio = int(i);
        if (!needParams || (par->bit_rate && par->sample_rate && par->ch_layout.nb_channels))
            eligible.push_back(int(i));
    }
    for (int i : eligible)
        if (f->streams[i]->id == wanted)
            return i;
    if (wanted >= 0 && size_t(wanted) < eligible.size())
        return eligible[size_t(wanted)];
    if (!eligible.empty())
        return eligible[0];
    return firstAudio;
}

bool AudioDecoder::OpenStream(int index)
{
    return s_->OpenStream(index);
}

int AudioDecoder::SampleRate() const
{
    return s_->rate;
}

int AudioDecoder::Channels() const
{
    return s_->channels;
}

AudioCodecKind AudioDecoder::Codec() const
{
    return s_->kind;
}

bool AudioDecoder::HasVideo() const
{
    if (!s_->format)
        return false;
    for (unsigned i = 0; i < s_->format->nb_streams; i++) {
        const AVStream* st = s_->format->streams[i];
        // Cover art comes as a one-picture video stream; it is no video.
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            !(st->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return true;
    }
    return false;
}

bool AudioDecoder::StartTrimmedByContainer() const
{
    return s_->trimmedByContainer;
}

int64_t AudioDecoder::CountFrames() const
{
    const State& s = *s_;
    if (!s.format || s.stream < 0 || s.rate <= 0)
        return -1;
    State counter;
    counter.path = s.path;
    if (!counter.OpenFile() || unsigned(s.stream) >= counter.format->nb_streams)
        return -1;
    AVPacket* packet = gAv.packetAlloc();
    if (!packet)
        return -1;
    const AVRational tb = counter.format->streams[s.stream]->time_base;
    __int128 ticks = 0;
    int64_t dropped = 0;
    bool known = tb.den > 0;
    while (known && gAv.readFrame(counter.format, packet) >= 0) {
        if (packet->stream_index == s.stream) {
            known = packet->duration > 0;
            ticks += packet->duration;
            size_t size = 0;
            const uint8_t* skip = gAv.packetSideData(packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
            if (skip && size >= 8)
                dropped += int64_t(AV_RL32(skip)) + int64_t(AV_RL32(skip + 4));
        }
        gAv.packetUnref(packet);
    }
    gAv.packetFree(&packet);
    if (!known)
        return -1;
    const int64_t frames = int64_t(ticks * tb.num * s.rate / tb.den);
    return std::max<int64_t>(0, frames - dropped);
}

const char* AudioDecoder::FormatName() const
{
    return s_->format && s_->format->iformat && s_->format->iformat->name ? s_->format->iformat->name : "";
}

bool AudioDecoder::ConvertsToFloat() const
{
    if (!s_->codec)
        return false;
    switch (s_->codec->sample_fmt) {
    case AV_SAMPLE_FMT_U8:
    case AV_SAMPLE_FMT_U8P:
    case AV_SAMPLE_FMT_S16:
    case AV_SAMPLE_FMT_S16P:
    case AV_SAMPLE_FMT_S32:
    case AV_SAMPLE_FMT_S32P:
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_FLTP:
    case AV_SAMPLE_FMT_DBL:
    case AV_SAMPLE_FMT_DBLP:
    case AV_SAMPLE_FMT_S64:
    case AV_SAMPLE_FMT_S64P:
        return true;
    default:
        return false;
    }
}

int64_t AudioDecoder::AnnouncedFrames() const
{
    if (!s_->format || s_->stream < 0 || s_->rate <= 0)
        return -1;
    const AVStream* st = s_->format->streams[s_->stream];
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0 && st->time_base.den > 0)
        return int64_t(double(st->duration) * st->time_base.num * s_->rate / st->time_base.den + 0.5);
    if (s_->format->duration != AV_NOPTS_VALUE && s_->format->duration > 0)
        return int64_t(double(s_->format->duration) * s_->rate / AV_TIME_BASE + 0.5);
    return -1;
}

int64_t AudioDecoder::Read(float* out, int64_t frames)
{
    const size_t channels = size_t(s_->channels);
    return s_->Take(frames,
                    [&](const float* from, int64_t n) { std::copy_n(from, size_t(n) * channels, out); });
}

int64_t AudioDecoder::ReadPlanar(float* const* planes, int64_t frames)
{
    const size_t channels = size_t(s_->channels);
    return s_->Take(frames, [&](const float* from, int64_t n) {
        for (size_t i = 0; i < size_t(n); i++)
            for (size_t c = 0; c < channels; c++)
                planes[c][i] = from[i * channels + c];
    });
}

int AudioDecoder::NextRate()
{
    State& s = *s_;
    if (!s.codec)
        return 0;
    while (s.runs.empty() && s.DecodeMore()) {
    }
    return s.runs.empty() ? 0 : s.runs.front().first;
}

bool AudioDecoder::AtEnd() const
{
    return !s_->codec || (s_->decodeEnd && s_->pendingAt == s_->pending.size());
}

int64_t AudioDecoder::Position() const
{
    return s_->position;
}

bool AudioDecoder::Seek(int64_t frame)
{
    State& s = *s_;
    if (s.stream < 0)
        return false;
    if (frame < s.position && !s.Reopen(s.stream))
        return false;
    std::vector<float> scratch(size_t(4096) * size_t(s.channels));
    while (s.position < frame) {
        int64_t n = std::min<int64_t>(4096, frame - s.position);
        if (Read(scratch.data(), n) == 0)
            break;
    }
    return true;
}

} // namespace media
} // namespace platform
