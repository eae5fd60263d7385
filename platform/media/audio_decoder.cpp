/*
 * Opens media containers through FFmpeg, describes and decodes their audio, and encodes float or
 * ready-made samples into a file or into loose packets. A decoder opens the container first and
 * then one stream; after that the caller reads packets, may edit or copy them, and hands them in
 * for decoding, while seeking resets the same decoder. An encoder is opened for a file or for
 * packets, takes frames no longer than its frame size, and must then be finished or told that the
 * input has ended. Both sides keep their FFmpeg objects in a State that also cleans up after a
 * half-done open. FFmpeg is reached through the function tables gAv and gResample, so the calls
 * that can come first run LoadCodecLibraries before touching them.
 */
#include "platform/media/audio_decoder.h"
#include "platform/media/audio_encoder.h"

#include "platform/media/ffmpeg_functions.h"

#include <cstring>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
namespace media {

namespace {

// How much a stream decodes while it opens to learn its widest layout.
constexpr double kLayoutProbeSeconds = 5.0;

using ffmpeg::CloseCodecCounted;
using ffmpeg::FromFfmpeg;
using ffmpeg::gAv;
using ffmpeg::gResample;
using ffmpeg::OpenCodecCounted;
using ffmpeg::ToFfmpeg;

// The codec that OpenStream must turn down in each decoder of the process; kNone refuses nothing.
std::atomic<CodecId> gRefused{CodecId::kNone};

} // namespace

namespace ffmpeg {

// One decoded sample of any FFmpeg sample format as float. Integers are
// scaled as the program's readers and writers scale them (127, 32767,
// 2^31 - 1), not as FFmpeg's own conversion does (128, 32768, 2^31): a
// 16-bit file then saves back to 16 bits unchanged.
float SampleAt(const AVFrame* f, int format, int channel, int index, int channels)
{
    // In FFmpeg's enum the planar formats run from U8P to DBLP, but S64P stands outside that run
    // and needs its own test.
    bool planar =
        (format >= AV_SAMPLE_FMT_U8P && format <= AV_SAMPLE_FMT_DBLP) || format == AV_SAMPLE_FMT_S64P;
    const uint8_t* base = f->extended_data[planar ? channel : 0];
    // Sample 3 of channel 1 in packed stereo is element 3 * 2 + 1 = 7 of the one shared plane; in
    // planar stereo it is element 3 of plane 1.
    size_t at = planar ? size_t(index) : size_t(index) * size_t(channels) + size_t(channel);
    switch (format) {
    case AV_SAMPLE_FMT_U8:
    case AV_SAMPLE_FMT_U8P:
        // Unsigned bytes rest at 128: 255 gives 127 / 127 = 1.0, while 0 gives -128 / 127, a
        // little below -1.
        return float(int(base[at]) - 128) / 127.0f;
    case AV_SAMPLE_FMT_S16:
    case AV_SAMPLE_FMT_S16P:
        return float(reinterpret_cast<const int16_t*>(base)[at]) / 32767.0f;
    case AV_SAMPLE_FMT_S32:
    case AV_SAMPLE_FMT_S32P:
        // The division runs in double because a float cannot hold 2147483647 exactly; only the
        // result is narrowed.
        return float(double(reinterpret_cast<const int32_t*>(base)[at]) / 2147483647.0);
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_FLTP:
        return reinterpret_cast<const float*>(base)[at];
    case AV_SAMPLE_FMT_DBL:
    case AV_SAMPLE_FMT_DBLP:
        return float(reinterpret_cast<const double*>(base)[at]);
    case AV_SAMPLE_FMT_S64:
    case AV_SAMPLE_FMT_S64P:
        // A double cannot hold 2^63 - 1 either, so the divisor here is 2^63 itself.
        return float(double(reinterpret_cast<const int64_t*>(base)[at]) / 9223372036854775808.0);
    default:
        // An unknown format reads as silence; the caller gets no error.
        return 0.0f;
    }
}

} // namespace ffmpeg

namespace {

using ffmpeg::SampleAt;

} // namespace

// Owns the container and, apart from it, the one open stream. The container outlives the stream,
// so another stream can be opened without opening the file again.
struct AudioDecoder::State
{
    std::string path;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    // Remembers whether OpenCodecCounted succeeded, because CloseCodecCounted is told so when the
    // context goes.
    bool codecOpen = false;
    int stream = -1;
    int rate = 0;
    int channels = 0;
    AudioCodecKind kind = AudioCodecKind::kOther;
    // Only the first packet of the chosen stream is asked for a trim, so this flag stops later
    // packets from overwriting the answer.
    bool firstPacketSeen = false;
    bool trimmedByContainer = false;
    // The container can end while the decoder still holds delayed frames, so the end of reading
    // and the end of decoding are kept apart.
    bool demuxEnd = false;
    bool decodeEnd = false;
    bool drainSent = false; // the packet road's empty packet went to the decoder
    // While the stream opens with the probe, decoded frames wait here in
    // their own layout until the widest layout of the first seconds is known.
    struct HeldFrames
    {
        int channels = 0;
        int rate = 0;
        int64_t frames = 0;
        // Interleaved, frames * channels values.
        std::vector<float> samples;
    };
    bool probing = false;
    bool rateChanged = false; // the first seconds changed their rate
    std::vector<HeldFrames> held;
    // Sum of the held frames' lengths; the probe stops once it reaches kLayoutProbeSeconds.
    double heldSeconds = 0;

    ~State() { Close(); }

    // Drops the codec side and leaves the container open. It also cleans up after a failed
    // OpenStream, so any of the pointers may still be null here.
    void CloseStream()
    {
        if (frame)
            gAv.frameFree(&frame);
        if (packet)
            gAv.packetFree(&packet);
        CloseCodecCounted(&codec, codecOpen);
        codecOpen = false;
        stream = -1;
        firstPacketSeen = trimmedByContainer = demuxEnd = decodeEnd = drainSent = false;
        probing = false;
        held.clear();
        heldSeconds = 0;
    }

    void Close()
    {
        // The codec side goes first, then the container its stream belongs to.
        CloseStream();
        if (format)
            gAv.closeInput(&format);
    }

    // Keeps a frame as interleaved floats in its own layout, since channel count and rate may
    // differ from one frame to the next. Frames without samples or channels are ignored.
    void Append(const AVFrame* f)
    {
        int frameChannels = f->ch_layout.nb_channels;
        int n = f->nb_samples;
        if (n <= 0 || frameChannels <= 0 || !f->extended_data)
            return;
        HeldFrames& h = held.emplace_back();
        h.channels = frameChannels;
        // A frame that names no rate takes the stream's, which may itself still be 0.
        h.rate = f->sample_rate > 0 ? f->sample_rate : rate;
        h.frames = n;
        h.samples.resize(size_t(n) * size_t(frameChannels));
        for (int i = 0; i < n; i++)
            for (int c = 0; c < frameChannels; c++)
                h.samples[size_t(i) * size_t(frameChannels) + size_t(c)] =
                    SampleAt(f, f->format, c, i, frameChannels);
        heldSeconds += double(n) / (h.rate > 0 ? h.rate : 8000);
    }

    // Decodes the next frame into held; false at the end of the stream.
    bool DecodeMore()
    {
        // The decoder is asked for a frame before it is given a packet. A new packet goes in only
        // after it had no frame to give, so one packet that yields several frames is emptied
        // first.
        while (!decodeEnd) {
            int r = gAv.receiveFrame(codec, frame);
            if (r == 0) {
                Append(frame);
                gAv.frameUnref(frame);
                return true;
            }
            // Before the container ends, a decoding error only leads on to the next packet. After
            // it there is nothing left to feed, so any error ends the stream and the loop cannot
            // spin.
            if (r == AVERROR_EOF || (r != AVERROR(EAGAIN) && demuxEnd)) {
                decodeEnd = true;
                break;
            }
            // Reached only when the decoder asks for more input and the container has none.
            if (demuxEnd) {
                decodeEnd = true;
                break;
            }
            r = gAv.readFrame(format, packet);
            // Any read error counts as the end, not just a proper end of file. The loop then goes
            // back to receiveFrame to collect the delayed frames.
            if (r < 0) {
                demuxEnd = true;
                gAv.sendPacket(codec, nullptr); // drain what the decoder still holds
                continue;
            }
            // The demuxer hands out packets of all streams in turn; video and other audio are
            // passed over.
            if (packet->stream_index != stream) {
                gAv.packetUnref(packet);
                continue;
            }
            if (!firstPacketSeen) {
                firstPacketSeen = true;
                size_t size = 0;
                // The first four bytes of this side data are a little-endian count of samples to
                // drop at the start. Shorter data or a count of 0 means the container trims
                // nothing.
                const uint8_t* skip = gAv.packetSideData(packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
                trimmedByContainer = skip && size >= 4 && AV_RL32(skip) > 0;
            }
            // A damaged packet is skipped, as FFmpeg's own tools do.
            gAv.sendPacket(codec, packet);
            // The packet object is used again for the next read, so its data is released whether
            // or not the decoder took it.
            gAv.packetUnref(packet);
        }
        return false;
    }

    // Opens the decoder for one stream by its index in the container. The previous stream is
    // closed first, even when the new index turns out to be bad; on failure the container stays
    // open and another index can be tried.
    bool OpenStream(int index, bool probe = true)
    {
        CloseStream();
        if (!format || index < 0 || unsigned(index) >= format->nb_streams)
            return false;
        const AVCodecParameters* par = format->streams[index]->codecpar;
        if (par->codec_type != AVMEDIA_TYPE_AUDIO)
            return false;
        const AVCodec* decoder = gAv.findDecoder(par->codec_id);
        // A codec refused for a test fails just like one that FFmpeg has no decoder for.
        if (!decoder || (gRefused.load() != CodecId::kNone && FromFfmpeg(par->codec_id) == gRefused.load()))
            return false;
        codec = gAv.allocContext(decoder);
        packet = gAv.packetAlloc();
        frame = gAv.frameAlloc();
        // The stream's parameters, with the codec's setup data, have to be in the context before
        // it is opened.
        if (!codec || !packet || !frame || gAv.parametersToContext(codec, par) < 0) {
            CloseStream();
            return false;
        }
        // With the packets' time base the decoder moves a frame's time on by
        // the priming it drops, as ffmpeg's own decode does.
        codec->pkt_timebase = format->streams[index]->time_base;
        if (OpenCodecCounted(codec, decoder) < 0) {
            CloseStream();
            return false;
        }
        codecOpen = true;
        stream = index;
        kind = par->codec_id == AV_CODEC_ID_MP3     ? AudioCodecKind::kMp3
               : par->codec_id == AV_CODEC_ID_WMAV2 ? AudioCodecKind::kWmaV2
                                                    : AudioCodecKind::kOther;
        rate = codec->sample_rate;
        channels = codec->ch_layout.nb_channels;
        // A half-known description is thrown away whole, so that the probe takes both figures from
        // real frames. Without the probe the stream still opens, and both getters report 0.
        if (rate <= 0 || channels <= 0)
            rate = channels = 0;
        // Leaving here takes no packet out of the container, so a caller reading with
        // ReadContainerPacket gets the stream from its first packet. The probe below reads from
        // that same position and moves it on.
        if (!probe)
            return true;
        // Primes the decoder, learns whether the container trims the start
        // and finds the widest layout the first seconds show.
        probing = true;
        // At 48 kHz with 1024 samples a frame the five seconds are reached after 235 frames; a
        // shorter stream ends the loop through DecodeMore.
        while (heldSeconds < kLayoutProbeSeconds && DecodeMore()) {
        }
        probing = false;
        rateChanged = false;
        // A stream announced as stereo whose frames go from 2 to 6 channels is reported with 6.
        // Rates are compared with the first held frame, not with the announced rate.
        for (const HeldFrames& h : held) {
            rateChanged = rateChanged || h.rate != held.front().rate;
            channels = std::max(channels, h.channels);
            if (rate <= 0)
                rate = h.rate;
        }
        // Only the figures learned from the frames are kept; their samples go.
        held.clear();
        // Neither the header nor the first seconds gave a usable rate and layout, so nothing could
        // be played from this stream.
        if (rate <= 0 || channels <= 0) {
            CloseStream();
            return false;
        }
        return true;
    }

    // Opens the container at path and gathers its stream descriptions; on failure format is null
    // again, which is what IsOpen tests.
    bool OpenFile()
    {
        // A path is a file, never a protocol ("concat:", "http:"), and nothing
        // inside the file (a playlist, a reference) may reach anything but
        // local files: opening must not touch the network.
        std::string url = "file:" + path;
        AVDictionary* options = nullptr;
        gAv.dictSet(&options, "protocol_whitelist", "file", 0);
        int r = gAv.openInput(&format, url.c_str(), nullptr, &options);
        // FFmpeg leaves the options it did not use in the dictionary, so it is freed after success
        // and failure alike.
        gAv.dictFree(&options);
        if (r < 0) {
            format = nullptr;
            return false;
        }
        // Some formats describe their streams only in the packets. This reads ahead to fill in the
        // parameters, and FFmpeg still delivers the packets it buffered to later reads.
        if (gAv.findStreamInfo(format, nullptr) < 0) {
            gAv.closeInput(&format);
            return false;
        }
        return true;
    }
};

AudioDecoder::AudioDecoder() : s_(new State) {}
AudioDecoder::~AudioDecoder() = default;

// Opens the container only; samples need OpenStream afterwards. A null path or absent libraries
// return before Close, so a file opened earlier stays open in that case; any later failure leaves
// nothing open.
bool AudioDecoder::Open(const char* path)
{
    if (!LoadCodecLibraries() || !path)
        return false;
    s_->Close();
    s_->path = path;
    return s_->OpenFile();
}

bool AudioDecoder::IsOpen() const
{
    return s_->format != nullptr;
}

// Chooses a stream index for OpenStream, or -1 when there is no audio. A wanted value of -1 asks
// for the best stream; any other value is tried as a stream id first, then as a position among the
// eligible streams. If neither fits, the first eligible stream is taken, and failing that the
// first audio stream.
int AudioDecoder::FindAudioStream(int wanted, bool needParams) const
{
    AVFormatContext* f = s_->format;
    if (!f)
        return -1;
    if (wanted == -1) {
        int r = gAv.findBestStream(f, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (r < 0)
            return -1;
        // The audio streams of an ASF file are versions of one sound at
        // several bit rates; unless one is marked as the default, the
        // richest plays: the highest bit rate, then the highest rate.
        if (f->iformat && f->iformat->name && strcmp(f->iformat->name, "asf") == 0 &&
            !(f->streams[r]->disposition & AV_DISPOSITION_DEFAULT)) {
            for (unsigned i = 0; i < f->nb_streams; i++) {
                const AVCodecParameters* par = f->streams[i]->codecpar;
                // Looked up anew each turn because r moves to each richer stream. With equal bit
                // rate and sample rate the stream found so far stays.
                const AVCodecParameters* best = f->streams[r]->codecpar;
                if (par->codec_type != AVMEDIA_TYPE_AUDIO || int(i) == r)
                    continue;
                if (par->bit_rate > best->bit_rate ||
                    (par->bit_rate == best->bit_rate && par->sample_rate > best->sample_rate))
                    r = int(i);
            }
        }
        return r;
    }
    std::vector<int> eligible;
    int firstAudio = -1;
    for (unsigned i = 0; i < f->nb_streams; i++) {
        const AVCodecParameters* par = f->streams[i]->codecpar;
        if (par->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        // Remembered before the parameter test, so a file whose streams all lack figures still
        // yields one.
        if (firstAudio < 0)
            firstAudio = int(i);
        if (!needParams || (par->bit_rate && par->sample_rate && par->ch_layout.nb_channels))
            eligible.push_back(int(i));
    }
    // With audio at indexes 1 and 2 carrying ids 257 and 258, a wanted 258 matches an id and gives
    // 2; a wanted 1 matches none and is read as a position, which also gives index 2.
    for (int i : eligible)
        if (f->streams[i]->id == wanted)
            return i;
    if (wanted >= 0 && size_t(wanted) < eligible.size())
        return eligible[size_t(wanted)];
    if (!eligible.empty())
        return eligible[0];
    return firstAudio;
}

bool AudioDecoder::OpenStream(int index, bool probe)
{
    return s_->OpenStream(index, probe);
}

// Answers from the container's description, so the stream need not be open.
CodecId AudioDecoder::StreamCodec(int index) const
{
    if (!s_->format || index < 0 || unsigned(index) >= s_->format->nb_streams)
        return CodecId::kNone;
    return FromFfmpeg(s_->format->streams[index]->codecpar->codec_id);
}

bool AudioDecoder::IsStreamOpen() const
{
    return s_->codecOpen;
}

// Takes effect at the next OpenStream of any decoder; streams already open go on. Passing kNone
// lifts the refusal.
void RefuseDecoderForTesting(CodecId id)
{
    gRefused.store(id);
}

// The rate the container announces, which can differ from SampleRate after a probe. An unknown
// index or a negative rate gives 0.
int AudioDecoder::StreamSampleRate(int index) const
{
    if (!s_->format || index < 0 || unsigned(index) >= s_->format->nb_streams)
        return 0;
    return std::max(0, s_->format->streams[index]->codecpar->sample_rate);
}

// Returns a copy, so the bytes stay valid after the container closes.
std::vector<uint8_t> AudioDecoder::StreamExtraData(int index) const
{
    if (!s_->format || index < 0 || unsigned(index) >= s_->format->nb_streams)
        return {};
    const AVCodecParameters* par = s_->format->streams[index]->codecpar;
    if (!par->extradata || par->extradata_size <= 0)
        return {};
    return std::vector<uint8_t>(par->extradata, par->extradata + par->extradata_size);
}

int AudioDecoder::SampleRate() const
{
    return s_->rate;
}

// With the probe this is the widest layout of the first seconds, so single frames may carry fewer
// channels.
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

// Learned from the first packet that DecodeMore reads, so it can be true only after OpenStream ran
// with the probe. On the packet road DemuxPacket::LeadingSkip gives the same information.
bool AudioDecoder::StartTrimmedByContainer() const
{
    return s_->trimmedByContainer;
}

bool AudioDecoder::RateChangedWhileOpening() const
{
    return s_->rateChanged;
}

// Gives an empty string rather than null when nothing is open. FFmpeg may name a family of formats
// in one comma-separated string, such as mov,mp4,m4a,3gp,3g2,mj2.
const char* AudioDecoder::FormatName() const
{
    return s_->format && s_->format->iformat && s_->format->iformat->name ? s_->format->iformat->name : "";
}

// Leaves the choice to FFmpeg and, unlike HasVideo, does not filter out cover art itself.
int AudioDecoder::FindBestVideoStream() const
{
    if (!s_->format)
        return -1;
    int r = gAv.findBestStream(s_->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    return r < 0 ? -1 : r;
}

// In microseconds, FFmpeg's unit for whole containers; 0 stands for unknown.
int64_t AudioDecoder::ContainerDuration() const
{
    return s_->format && s_->format->duration != AV_NOPTS_VALUE ? s_->format->duration : 0;
}

std::vector<std::pair<std::string, std::string>> AudioDecoder::ContainerTags() const
{
    std::vector<std::pair<std::string, std::string>> out;
    if (!s_->format)
        return out;
    const AVDictionaryEntry* entry = nullptr;
    // Handing the previous entry back makes the lookup go on behind it, and null starts it.
    // Entries that share a key come out as separate pairs.
    while ((entry = gAv.dictGet(s_->format->metadata, "", entry, AV_DICT_IGNORE_SUFFIX)))
        if (entry->key && entry->value)
            out.emplace_back(entry->key, entry->value);
    return out;
}

std::vector<AudioDecoder::AttachedPicture> AudioDecoder::AttachedPictures() const
{
    std::vector<AttachedPicture> out;
    if (!s_->format)
        return out;
    for (unsigned i = 0; i < s_->format->nb_streams; i++) {
        const AVStream* stream = s_->format->streams[i];
        if (!(stream->disposition & AV_DISPOSITION_ATTACHED_PIC) || !stream->attached_pic.data ||
            stream->attached_pic.size <= 0)
            continue;
        AttachedPicture picture;
        // The bytes are copied, because the stream owns its picture only until the container
        // closes.
        picture.data.assign(stream->attached_pic.data, stream->attached_pic.data + stream->attached_pic.size);
        const AVDictionaryEntry* comment = gAv.dictGet(stream->metadata, "comment", nullptr, 0);
        if (comment && comment->value)
            picture.description = comment->value;
        out.push_back(std::move(picture));
    }
    return out;
}

// Changes the value in memory, not the file. ContainerDuration returns it from then on, and
// AnnouncedFrames uses it when the stream has no duration of its own.
void AudioDecoder::SetContainerDuration(int64_t microseconds)
{
    if (s_->format)
        s_->format->duration = microseconds;
}

namespace {

// One bounds check for the stream getters: no container, a negative index and one past the end all
// come back as null.
AVStream* StreamAt(AVFormatContext* f, int index)
{
    return f && index >= 0 && unsigned(index) < f->nb_streams ? f->streams[index] : nullptr;
}

} // namespace

// Makes a video stream look like a single picture: one frame, the given duration in the stream's
// own time base, and one key frame entry at time 0.
void AudioDecoder::SetSingleFrameVideo(int index, int64_t duration)
{
    AVStream* st = StreamAt(s_->format, index);
    if (!st)
        return;
    st->duration = duration;
    st->nb_frames = 1;
    // A failed allocation leaves the stream without an index; it still reads.
    gAv.addIndexEntry(st, 0, 0, 0, 0, AVINDEX_KEYFRAME);
}

// Counted in the stream's time base, not in microseconds as ContainerDuration is; StreamTimeBase
// gives the factor.
int64_t AudioDecoder::StreamDuration(int index) const
{
    AVStream* st = StreamAt(s_->format, index);
    return st && st->duration != AV_NOPTS_VALUE ? st->duration : 0;
}

// An unknown start is kNoTime and not 0, because 0 is a proper start time.
int64_t AudioDecoder::StreamStartTime(int index) const
{
    AVStream* st = StreamAt(s_->format, index);
    return st && st->start_time != AV_NOPTS_VALUE ? st->start_time : kNoTime;
}

int64_t AudioDecoder::StreamFrameCount(int index) const
{
    AVStream* st = StreamAt(s_->format, index);
    return st ? st->nb_frames : 0;
}

int AudioDecoder::StreamIndexEntries(int index) const
{
    AVStream* st = StreamAt(s_->format, index);
    return st ? gAv.indexEntriesCount(st) : 0;
}

// Estimates the samples per channel of the open stream from the durations in the file; -1 when no
// stream is open or nothing is announced.
int64_t AudioDecoder::AnnouncedFrames() const
{
    if (!s_->format || s_->stream < 0 || s_->rate <= 0)
        return -1;
    const AVStream* st = s_->format->streams[s_->stream];
    // A duration of 900000 in a time base of 1/90000 is 10 s, at 44100 Hz 441000 frames. The added
    // half rounds to the nearest frame.
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0 && st->time_base.den > 0)
        return int64_t(double(st->duration) * st->time_base.num * s_->rate / st->time_base.den + 0.5);
    // The container counts in microseconds: 2500000 at 48000 Hz gives 120000 frames.
    if (s_->format->duration != AV_NOPTS_VALUE && s_->format->duration > 0)
        return int64_t(double(s_->format->duration) * s_->rate / AV_TIME_BASE + 0.5);
    return -1;
}

// The 0 for kNone doubles as the mark of an unusable format, which ConvertDecodedFrame tests for.
int BytesPerSample(SampleFormat format)
{
    switch (format) {
    case SampleFormat::kU8:
        return 1;
    case SampleFormat::kS16:
        return 2;
    case SampleFormat::kS32:
    case SampleFormat::kFloat:
        return 4;
    case SampleFormat::kDouble:
    case SampleFormat::kS64:
        return 8;
    case SampleFormat::kNone:
        break;
    }
    return 0;
}

namespace {

// How many coming ReadContainerPacket calls, over all decoders, answer kAgain without reading.
std::atomic<int> gAgainReads{0};

AVPacket* AsPacket(void* p)
{
    return static_cast<AVPacket*>(p);
}

// Planar and packed forms of a type map to one value, since decoded blocks are handed out
// interleaved; DecodedAudio::planar records what the decoder produced.
SampleFormat PackedFormatOf(int format)
{
    switch (format) {
    case AV_SAMPLE_FMT_U8:
    case AV_SAMPLE_FMT_U8P:
        return SampleFormat::kU8;
    case AV_SAMPLE_FMT_S16:
    case AV_SAMPLE_FMT_S16P:
        return SampleFormat::kS16;
    case AV_SAMPLE_FMT_S32:
    case AV_SAMPLE_FMT_S32P:
        return SampleFormat::kS32;
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_FLTP:
        return SampleFormat::kFloat;
    case AV_SAMPLE_FMT_DBL:
    case AV_SAMPLE_FMT_DBLP:
        return SampleFormat::kDouble;
    case AV_SAMPLE_FMT_S64:
    case AV_SAMPLE_FMT_S64P:
        return SampleFormat::kS64;
    default:
        return SampleFormat::kNone;
    }
}

AVSampleFormat ToPackedFfmpeg(SampleFormat f)
{
    switch (f) {
    case SampleFormat::kU8:
        return AV_SAMPLE_FMT_U8;
    case SampleFormat::kS16:
        return AV_SAMPLE_FMT_S16;
    case SampleFormat::kS32:
        return AV_SAMPLE_FMT_S32;
    case SampleFormat::kFloat:
        return AV_SAMPLE_FMT_FLT;
    case SampleFormat::kDouble:
        return AV_SAMPLE_FMT_DBL;
    case SampleFormat::kS64:
        return AV_SAMPLE_FMT_S64;
    case SampleFormat::kNone:
        break;
    }
    return AV_SAMPLE_FMT_NONE;
}

bool IsPlanar(int format)
{
    return (format >= AV_SAMPLE_FMT_U8P && format <= AV_SAMPLE_FMT_DBLP) || format == AV_SAMPLE_FMT_S64P;
}

// The frame's samples, interleaved, into out: packed frames are copied,
// planar ones go through a resampling context made for this frame alone.
bool ConvertDecodedFrame(const AVFrame* f, DecodedAudio* out)
{
    // The description is filled in before anything can fail, so after false the block is only half
    // valid; DecodePacket removes it.
    out->format = PackedFormatOf(f->format);
    out->planar = IsPlanar(f->format);
    out->channels = f->ch_layout.nb_channels;
    out->rate = f->sample_rate;
    out->frames = f->nb_samples;
    out->time = f->best_effort_timestamp == AV_NOPTS_VALUE ? kNoTime : f->best_effort_timestamp;
    const int bps = BytesPerSample(out->format);
    if (bps == 0 || out->channels <= 0 || out->frames <= 0 || !f->extended_data)
        return false;
    // 1024 stereo frames of 16-bit samples take 1024 * 2 * 2 = 4096 bytes.
    const size_t bytes = size_t(out->frames) * size_t(out->channels) * size_t(bps);
    out->bytes.resize(bytes);
    if (!out->planar) {
        // A packed frame has all its channels in the first plane, already in the order wanted.
        memcpy(out->bytes.data(), f->extended_data[0], bytes);
        return true;
    }
    // Only planar frames need the resampling functions; packed ones decode without them.
    if (!gResample.convert)
        return false;
    // The resampler needs a known layout, so a frame that gives only a channel count gets the
    // default for that count. Otherwise the layout is borrowed from the frame, which outlives this
    // call, and is therefore not released here.
    AVChannelLayout layout{};
    if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || f->ch_layout.nb_channels == 0)
        gAv.channelLayoutDefault(&layout, out->channels);
    else
        layout = f->ch_layout;
    SwrContext* swr = nullptr;
    const AVSampleFormat packed = ToPackedFfmpeg(out->format);
    // Rate, layout and sample type are the same on both sides, so only the arrangement changes.
    // Nothing is held back for rate conversion, and exactly as many frames must come out as went
    // in.
    bool ok = gResample.allocSetOpts(&swr, &layout, packed, out->rate, &layout, AVSampleFormat(f->format),
                                     out->rate, 0, nullptr) >= 0 &&
              gResample.init(swr) >= 0;
    if (ok) {
        uint8_t* planes[1] = {out->bytes.data()};
        ok = gResample.convert(swr, planes, int(out->frames), const_cast<const uint8_t**>(f->extended_data),
                               int(out->frames)) == int(out->frames);
    }
    // Runs after a failed setup as well; FFmpeg accepts a context that was not made.
    gResample.free(&swr);
    return ok;
}

} // namespace

// A count of 2 makes the next two reads answer kAgain and the third read the file; 0 switches this
// off.
void AnswerAgainForTesting(int reads)
{
    gAgainReads.store(reads);
}

// Without the libraries or the memory packet_ stays null. The accessors then answer with their
// empty values, and ReadContainerPacket reports the end.
DemuxPacket::DemuxPacket() : packet_(LoadCodecLibraries() ? gAv.packetAlloc() : nullptr) {}

DemuxPacket::~DemuxPacket()
{
    if (packet_) {
        AVPacket* p = AsPacket(packet_);
        gAv.packetFree(&p);
    }
}

DemuxPacket::DemuxPacket(DemuxPacket&& other) noexcept : packet_(other.packet_)
{
    // The source must give up the packet, or both destructors would free it.
    other.packet_ = nullptr;
}

DemuxPacket& DemuxPacket::operator=(DemuxPacket&& other) noexcept
{
    // The old packet moves into other and is freed with it, and assigning an object to itself does
    // no harm.
    std::swap(packet_, other.packet_);
    return *this;
}

int DemuxPacket::Stream() const
{
    return packet_ ? AsPacket(packet_)->stream_index : -1;
}

// FFmpeg's mark for a missing time is turned into kNoTime here and turned back in the setters, so
// callers need not know it.
int64_t DemuxPacket::Pts() const
{
    return packet_ && AsPacket(packet_)->pts != AV_NOPTS_VALUE ? AsPacket(packet_)->pts : kNoTime;
}

int64_t DemuxPacket::Dts() const
{
    return packet_ && AsPacket(packet_)->dts != AV_NOPTS_VALUE ? AsPacket(packet_)->dts : kNoTime;
}

void DemuxPacket::SetPts(int64_t t)
{
    if (packet_)
        AsPacket(packet_)->pts = t == kNoTime ? AV_NOPTS_VALUE : t;
}

void DemuxPacket::SetDts(int64_t t)
{
    if (packet_)
        AsPacket(packet_)->dts = t == kNoTime ? AV_NOPTS_VALUE : t;
}

int DemuxPacket::Size() const
{
    return packet_ ? AsPacket(packet_)->size : 0;
}

const uint8_t* DemuxPacket::Data() const
{
    return packet_ ? AsPacket(packet_)->data : nullptr;
}

// How many samples at the start of this packet the container wants dropped, 0 when it says
// nothing.
int64_t DemuxPacket::LeadingSkip() const
{
    if (!packet_)
        return 0;
    size_t size = 0;
    const uint8_t* skip = gAv.packetSideData(AsPacket(packet_), AV_PKT_DATA_SKIP_SAMPLES, &size);
    // The bytes 0x51 0x04 0x00 0x00 read as 1105 samples.
    return skip && size >= 4 ? int64_t(AV_RL32(skip)) : 0;
}

// The copy has its own buffer and so outlives the next read into the original packet. Side data is
// not carried over: LeadingSkip gives 0 on a copy.
DemuxPacket DemuxPacket::DeepCopy() const
{
    DemuxPacket copy;
    if (!packet_ || !copy.packet_)
        return copy;
    const AVPacket* from = AsPacket(packet_);
    AVPacket* to = AsPacket(copy.packet_);
    // FFmpeg resets a packet's fields when it allocates the buffer, so times, stream and flags
    // have to be set afterwards.
    if (from->size > 0 && gAv.newPacket(to, from->size) < 0)
        return DemuxPacket();
    if (from->size > 0)
        memcpy(to->data, from->data, size_t(from->size));
    to->pts = from->pts;
    to->dts = from->dts;
    to->stream_index = from->stream_index;
    to->flags = from->flags;
    to->duration = from->duration;
    to->pos = from->pos;
    return copy;
}

// Reads the next packet of any stream into out, whose old contents are released; the caller sorts
// them by Stream. It shares the container's read position with the probe and with SeekStream.
DemuxResult AudioDecoder::ReadContainerPacket(DemuxPacket* out)
{
    if (!s_->format || !out || !out->packet_)
        return DemuxResult::kEnd;
    int again = gAgainReads.load();
    // Takes one from the counter only while it is positive. A lost race reloads the value into
    // again, so two threads cannot use the same count or push it below zero.
    while (again > 0 && !gAgainReads.compare_exchange_weak(again, again - 1)) {
    }
    if (again > 0)
        return DemuxResult::kAgain;
    AVPacket* p = AsPacket(out->packet_);
    gAv.packetUnref(p);
    const int r = gAv.readFrame(s_->format, p);
    if (r == AVERROR(EAGAIN))
        return DemuxResult::kAgain;
    // A damaged file and a proper end look the same to the caller.
    return r < 0 ? DemuxResult::kEnd : DemuxResult::kPacket;
}

// Sends one packet and collects the frames it yields, which may be none while the decoder still
// gathers input. A null or empty packet drains instead, one frame a call; true with nothing in out
// then means that the decoder is empty.
bool AudioDecoder::DecodePacket(const DemuxPacket* packet, std::vector<DecodedAudio>* out)
{
    State& s = *s_;
    out->clear();
    if (!s.codec || !s.frame)
        return false;
    const bool drain = !packet || !packet->packet_ || packet->Size() == 0;
    if (drain) {
        // The decoder takes the end mark once; later drain calls only fetch frames, until
        // SeekStream clears the flag.
        if (!s.drainSent)
            gAv.sendPacket(s.codec, nullptr);
        s.drainSent = true;
    } else if (gAv.sendPacket(s.codec, AsPacket(packet->packet_)) < 0) {
        return false;
    }
    for (;;) {
        const int r = gAv.receiveFrame(s.codec, s.frame);
        // Wanting more input and being fully drained are the normal ways out; any other code is a
        // failure, with the frames decoded so far left in out.
        if (r < 0)
            return r == AVERROR(EAGAIN) || r == AVERROR_EOF;
        out->emplace_back();
        const bool ok = ConvertDecodedFrame(s.frame, &out->back());
        gAv.frameUnref(s.frame);
        if (!ok) {
            out->pop_back();
            return false;
        }
        if (drain)
            return true; // one frame a drain call
    }
}

// The target is in the time base of the stream named by index. The container can be sought without
// an open decoder.
bool AudioDecoder::SeekStream(int index, int64_t target)
{
    State& s = *s_;
    if (!s.format || !StreamAt(s.format, index))
        return false;
    // Without BACKWARD some demuxers land on the packet after the target,
    // whose gap would read as silence; the skip trims a landing before it.
    if (gAv.seekFrame(s.format, index, target, AVSEEK_FLAG_ANY | AVSEEK_FLAG_BACKWARD) < 0 &&
        gAv.seekFrame(s.format, index, target, AVSEEK_FLAG_ANY) < 0)
        return false;
    // Frames from before the jump must not come out after it, and a drained decoder takes packets
    // again only after a flush.
    if (s.codec)
        gAv.flushBuffers(s.codec);
    s.drainSent = false;
    return true;
}

SampleFormat AudioDecoder::DecoderFormat() const
{
    return s_->codec ? PackedFormatOf(s_->codec->sample_fmt) : SampleFormat::kNone;
}

// Tells a writer which depth keeps the open stream's samples in full; false for lossy codecs or
// when the depth is unknown. Both results are cleared first, so they are defined after false too.
bool AudioDecoder::LosslessSampleDepth(int* bits, bool* isFloat) const
{
    *bits = 0;
    *isFloat = false;
    const AVCodecContext* c = s_->codec;
    if (!c)
        return false;
    const AVCodecID id = c->codec_id;
    // Companded and ADPCM codes are no depth a writer could keep.
    const bool pcm = id >= AV_CODEC_ID_PCM_S16LE && id < AV_CODEC_ID_ADPCM_IMA_QT && id != AV_CODEC_ID_PCM_ALAW &&
                     id != AV_CODEC_ID_PCM_MULAW && id != AV_CODEC_ID_PCM_VIDC;
    const bool lossless = pcm || id == AV_CODEC_ID_FLAC || id == AV_CODEC_ID_ALAC || id == AV_CODEC_ID_WAVPACK ||
                          id == AV_CODEC_ID_TTA || id == AV_CODEC_ID_APE || id == AV_CODEC_ID_TAK ||
                          id == AV_CODEC_ID_MLP || id == AV_CODEC_ID_TRUEHD || id == AV_CODEC_ID_SHORTEN;
    if (!lossless)
        return false;
    const SampleFormat packed = PackedFormatOf(c->sample_fmt);
    *isFloat = packed == SampleFormat::kFloat || packed == SampleFormat::kDouble;
    // 24-bit FLAC decodes into 32-bit samples, and only this field says that 24 of them count.
    // Where it is unset, and for floating point, the width of the sample type is used.
    int depth = c->bits_per_raw_sample;
    if (depth <= 0 || *isFloat)
        depth = BytesPerSample(packed) * 8;
    *bits = depth > 0 && depth <= 64 ? depth : 0;
    return *bits != 0;
}

bool AudioDecoder::StreamTimeBase(int index, int* num, int* den) const
{
    AVStream* st = StreamAt(s_->format, index);
    // A denominator of 0 or less is refused so that callers can divide by it; num and den stay
    // untouched then.
    if (!st || st->time_base.den <= 0)
        return false;
    *num = st->time_base.num;
    *den = st->time_base.den;
    return true;
}

int64_t AudioDecoder::ContainerStartTime() const
{
    return s_->format && s_->format->start_time != AV_NOPTS_VALUE ? s_->format->start_time : kNoTime;
}

// Serves two ways of working: into a container with a file behind it, or with packetsOnly set and
// no container at all, so output and stream are used only in the first.
struct AudioEncoder::State
{
    std::string path;
    int descriptor = -1; // the file's, when it is written through one
    AVFormatContext* output = nullptr;
    AVStream* stream = nullptr;
    AVCodecContext* codec = nullptr;
    bool codecOpen = false;
    bool fileOpen = false;
    // The gate for frames: set as the last step of either open, and cleared by Close and
    // EndOfInput.
    bool headerWritten = false;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    // Samples per channel in a full frame, the most that one encode call accepts.
    int frameSize = 0;
    int channels = 0;
    bool planar = false;
    int64_t samplesSent = 0; // per channel, the next frame's time stamp
    bool padLast = false;    // the encoder takes whole frames only
    std::vector<float> padded;
    bool packetsOnly = false; // no container: packets wait in ready
    // Close leaves this queue alone; OpenForPackets empties it.
    std::deque<AudioEncoder::Packet> ready;
    // Packet writes go through one lock: a video stream of the same output
    // writes from another thread.
    std::mutex writeLock;

    ~State()
    {
        Close();
        // The descriptor is closed here and not in Close, because each open begins with Close and
        // would otherwise lose the file it is about to write.
        if (descriptor >= 0)
            close(descriptor);
    }

    // Releases everything without writing a trailer; Finish does that before it comes here. After
    // a failed open some of the pointers may still be null.
    void Close()
    {
        packetsOnly = false;
        if (frame)
            gAv.frameFree(&frame);
        if (packet)
            gAv.packetFree(&packet);
        CloseCodecCounted(&codec, codecOpen);
        codecOpen = false;
        if (output) {
            // The file hangs on the container context, so it is closed before that context is
            // freed.
            if (fileOpen)
                gAv.ioClose(&output->pb);
            gAv.freeFormatContext(output);
            output = nullptr;
        }
        fileOpen = headerWritten = false;
    }

    // Moves every packet the encoder has ready into the file.
    bool Drain()
    {
        for (;;) {
            int r = gAv.receivePacket(codec, packet);
            // The encoder either wants more samples or has given its last packet; both mean that
            // nothing is left to fetch now.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return true;
            if (r < 0)
                return false;
            if (packetsOnly) {
                AudioEncoder::Packet out;
                // The bytes are copied because packet is released and filled again in the next
                // turn.
                out.data.assign(packet->data, packet->data + packet->size);
                out.pts = packet->pts;
                out.key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
                ready.push_back(std::move(out));
                gAv.packetUnref(packet);
                continue;
            }
            // Writing the header may give the stream another time base than the codec's. With
            // 1/48000 in the codec and 1/1000 in the stream, a time of 48000 becomes 1000.
            gAv.packetRescaleTs(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            std::lock_guard<std::mutex> lock(writeLock);
            r = gAv.writeFrame(output, packet); // takes the packet's reference
            if (r < 0)
                return false;
        }
    }

    // Spreads interleaved floats over the frame's planes in the encoder's sample type, the
    // counterpart of SampleAt. The frame must be writable and hold at least that many samples.
    void Store(const float* in, int frames)
    {
        const int format = codec->sample_fmt;
        for (int c = 0; c < channels; c++) {
            uint8_t* plane = frame->extended_data[planar ? c : 0];
            for (int i = 0; i < frames; i++) {
                const size_t at = planar ? size_t(i) : size_t(i) * size_t(channels) + size_t(c);
                const float x = in[size_t(i) * size_t(channels) + size_t(c)];
                // NaN is the only value unequal to itself and becomes silence. The clamp keeps the
                // integer casts in range: 1.5 is stored as 32767 in 16 bits.
                const float clamped = x != x ? 0.0f : std::max(-1.0f, std::min(1.0f, x));
                switch (format) {
                case AV_SAMPLE_FMT_S16:
                case AV_SAMPLE_FMT_S16P:
                    reinterpret_cast<int16_t*>(plane)[at] = int16_t(std::lround(clamped * 32767.0f));
                    break;
                case AV_SAMPLE_FMT_S32:
                case AV_SAMPLE_FMT_S32P:
                    reinterpret_cast<int32_t*>(plane)[at] =
                        int32_t(std::lround(double(clamped) * 2147483647.0));
                    break;
                case AV_SAMPLE_FMT_FLT:
                case AV_SAMPLE_FMT_FLTP:
                    // Floating point formats take the sample as it came, overshoot included; only
                    // the integer formats are clamped.
                    reinterpret_cast<float*>(plane)[at] = x;
                    break;
                case AV_SAMPLE_FMT_DBL:
                case AV_SAMPLE_FMT_DBLP:
                    reinterpret_cast<double*>(plane)[at] = x;
                    break;
                case AV_SAMPLE_FMT_U8:
                case AV_SAMPLE_FMT_U8P:
                    // The scale is 127 around 128, so -1 becomes 1 and +1 becomes 255.
                    plane[at] = uint8_t(128 + std::lround(clamped * 127.0f));
                    break;
                default:
                    break;
                }
            }
        }
    }
};

AudioEncoder::AudioEncoder() : s_(new State) {}

// A file that was opened but never finished still gets its last packets and trailer. After Finish
// or Cancel headerWritten is false and nothing happens here.
AudioEncoder::~AudioEncoder()
{
    if (s_->headerWritten && !s_->packetsOnly)
        Finish();
}

bool AudioEncoder::Open(const char* path, CodecId id, int rate, int channels, int64_t bitRate)
{
    EncoderSettings settings;
    settings.codec = id;
    settings.rate = rate;
    settings.channels = channels;
    settings.bitRate = bitRate;
    // The codec component's writers keep the rate pinned where they can.
    return OpenWith(path, settings, true);
}

// Unlike the overload above, this one honours the settings' PCM depth, number kind and byte order
// and the ALAC depth, and it does not pin the rate.
bool AudioEncoder::Open(const char* path, const EncoderSettings& settings)
{
    return OpenWith(path, settings, false);
}

namespace {

// The FFmpeg PCM codec for a depth, number kind and byte order; 8-bit
// samples are unsigned in WAV and movies, signed elsewhere.
AVCodecID PcmCodec(const EncoderSettings& e)
{
    // AV_CODEC_ID_NONE marks a depth without a codec and makes OpenWith fail before it creates
    // anything.
    if (e.isFloat) {
        if (e.bits == 32)
            return e.bigEndian ? AV_CODEC_ID_PCM_F32BE : AV_CODEC_ID_PCM_F32LE;
        if (e.bits == 64)
            return e.bigEndian ? AV_CODEC_ID_PCM_F64BE : AV_CODEC_ID_PCM_F64LE;
        return AV_CODEC_ID_NONE;
    }
    switch (e.bits) {
    case 8: {
        const bool unsignedBytes =
            e.container && (std::string(e.container) == "wav" || std::string(e.container) == "mov");
        return unsignedBytes ? AV_CODEC_ID_PCM_U8 : AV_CODEC_ID_PCM_S8;
    }
    case 16:
        return e.bigEndian ? AV_CODEC_ID_PCM_S16BE : AV_CODEC_ID_PCM_S16LE;
    case 24:
        return e.bigEndian ? AV_CODEC_ID_PCM_S24BE : AV_CODEC_ID_PCM_S24LE;
    case 32:
        return e.bigEndian ? AV_CODEC_ID_PCM_S32BE : AV_CODEC_ID_PCM_S32LE;
    default:
        return AV_CODEC_ID_NONE;
    }
}

// The sample format to feed: S32 planes for 24-bit ALAC (the encoder then
// codes 24 bits), else 16-bit where offered, else the encoder's first.
AVSampleFormat PickSampleFormat(const AVCodec* encoder, const EncoderSettings& e, bool general)
{
    // An encoder that lists no formats is turned away by the callers, which test for NONE.
    if (!encoder->sample_fmts)
        return AV_SAMPLE_FMT_NONE;
    AVSampleFormat want = AV_SAMPLE_FMT_NONE;
    // ALAC must get exactly this format. If it is not offered the result is NONE, not some other
    // format that would change the depth unnoticed.
    if (!general && e.codec == CodecId::kAlac)
        want = e.bits == 24 ? AV_SAMPLE_FMT_S32P : AV_SAMPLE_FMT_S16P;
    for (const AVSampleFormat* f = encoder->sample_fmts; *f != AV_SAMPLE_FMT_NONE; f++) {
        if (want != AV_SAMPLE_FMT_NONE) {
            if (*f == want)
                return *f;
        } else if (*f == AV_SAMPLE_FMT_S16 || *f == AV_SAMPLE_FMT_S16P) {
            return *f;
        }
    }
    return want != AV_SAMPLE_FMT_NONE ? AV_SAMPLE_FMT_NONE : encoder->sample_fmts[0];
}

} // namespace

// Sets up the encoder completely, then creates the file and writes the header, so settings the
// encoder rejects leave no file behind. A descriptor must be given to WriteThrough before this
// runs.
bool AudioEncoder::OpenWith(const char* path, const EncoderSettings& e, bool pinRate)
{
    State& s = *s_;
    s.Close();
    if (!path || !LoadCodecLibraries() || e.rate <= 0 || e.channels <= 0)
        return false;
    // On the settings road kPcmS16 stands for PCM of any depth: 24 bits in little-endian order
    // become PCM_S24LE.
    AVCodecID ffmpegId = ToFfmpeg(e.codec);
    if (!pinRate && e.codec == CodecId::kPcmS16)
        ffmpegId = PcmCodec(e);
    // ALAC codes 16 and 24 bits here; other depths have no encoder.
    if (!pinRate && e.codec == CodecId::kAlac && e.bits != 16 && e.bits != 24)
        return false;
    if (ffmpegId == AV_CODEC_ID_NONE)
        return false;
    s.path = path;
    const AVCodec* encoder = gAv.findEncoder(ffmpegId);
    // Without a container name FFmpeg picks the format from the path's extension.
    if (!encoder || gAv.allocOutputContext(&s.output, nullptr, e.container, path) < 0 || !s.output)
        return false;
    s.codec = gAv.allocContext(encoder);
    s.stream = gAv.newStream(s.output, nullptr);
    s.frame = gAv.frameAlloc();
    s.packet = gAv.packetAlloc();
    if (!s.codec || !s.stream || !s.frame || !s.packet) {
        s.Close();
        return false;
    }
    AVCodecContext* c = s.codec;
    c->sample_rate = e.rate;
    AVChannelLayout layout{};
    if (e.channelMask) {
        // The mask must name as many speakers as there are channels: 0x3F has six bits set and
        // fits only 6 channels.
        if (gAv.channelLayoutFromMask(&layout, e.channelMask) < 0 || layout.nb_channels != e.channels) {
            s.Close();
            return false;
        }
    } else {
        gAv.channelLayoutDefault(&layout, e.channels);
    }
    c->ch_layout = layout;
    if (e.bitRate > 0)
        c->bit_rate = e.bitRate;
    // Equal lower and upper limits hold the encoder to one bit rate.
    if (pinRate)
        c->rc_min_rate = c->rc_max_rate = e.bitRate;
    if (e.vbrQuality >= 0) {
        // The native AAC encoder's quality scale runs about 0.1 to 2.
        c->flags |= AV_CODEC_FLAG_QSCALE;
        // Quality 0 gives 0.1 * 118, rounded to 12, and 127 gives 2 * 118 = 236; larger values
        // count as 127 and negative ones leave this mode off.
        c->global_quality =
            int(std::lround((0.1 + 1.9 * std::min(e.vbrQuality, 127) / 127.0) * FF_QP2LAMBDA));
    }
    if (!pinRate && e.codec == CodecId::kAlac)
        c->bits_per_raw_sample = e.bits;
    // One tick per sample, so samplesSent can serve directly as the time stamp.
    c->time_base = AVRational{1, e.rate};
    c->sample_fmt = PickSampleFormat(encoder, e, pinRate);
    // Such containers keep the codec's setup data in their header, and the encoder has to know
    // that before it is opened.
    if (s.output->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // The encoder refuses what it cannot take (a rate above 48 kHz for WMA,
    // more channels than it codes) before any file exists.
    if (c->sample_fmt == AV_SAMPLE_FMT_NONE || OpenCodecCounted(c, encoder) < 0) {
        s.Close();
        return false;
    }
    s.codecOpen = true;
    s.channels = e.channels;
    s.planar = gAv.sampleFmtIsPlanar(c->sample_fmt) != 0;
    // Encoders that take any length, such as PCM, report 0; 1024 is then the block size used here.
    s.frameSize = c->frame_size > 0 ? c->frame_size : 1024;
    s.padLast = !(encoder->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE));
    s.stream->time_base = c->time_base;
    s.frame->format = c->sample_fmt;
    // The buffer allocated below is sized from these fields, so it is made for a full frame and
    // shorter ones fit too.
    s.frame->nb_samples = s.frameSize;
    s.frame->sample_rate = e.rate;
    s.frame->ch_layout = c->ch_layout;
    if (gAv.parametersFromContext(s.stream->codecpar, c) < 0 || gAv.frameGetBuffer(s.frame, 0) < 0) {
        s.Close();
        return false;
    }
    // Formats with this flag do their own input and output and get no file from here.
    if (!(s.output->oformat->flags & AVFMT_NOFILE)) {
        // "file:" keeps the name a local file whatever it looks like; a
        // descriptor's own entry is the file it was opened on, whatever
        // now has its name.
        std::string url =
            s.descriptor >= 0 ? "file:/proc/self/fd/" + std::to_string(s.descriptor) : "file:" + s.path;
        if (gAv.ioOpen(&s.output->pb, url.c_str(), AVIO_FLAG_WRITE) < 0) {
            s.Close();
            return false;
        }
        s.fileOpen = true;
    }
    if (gAv.writeHeader(s.output, nullptr) < 0) {
        // Only a file created by name is removed again, not one behind a descriptor. The answer is
        // taken first because Close clears fileOpen.
        bool made = s.fileOpen && s.descriptor < 0;
        s.Close();
        if (made)
            unlink(s.path.c_str());
        return false;
    }
    s.headerWritten = true;
    s.samplesSent = 0;
    return true;
}

int AudioEncoder::FrameSize() const
{
    return s_->codecOpen ? s_->frameSize : 0;
}

int AudioEncoder::Channels() const
{
    return s_->channels;
}

bool AudioEncoder::IsPlanar() const
{
    return s_->planar;
}

// The width of the samples fed in, not the coded depth: 24-bit ALAC is fed 32-bit samples and
// gives 32.
int AudioEncoder::BitsPerSample() const
{
    return s_->codecOpen ? gAv.bytesPerSample(s_->codec->sample_fmt) * 8 : 0;
}

// The block must hold FrameSize() samples for each channel; a shorter end goes through
// EncodeFrames.
bool AudioEncoder::EncodeFrame(const float* interleaved)
{
    return EncodeFrames(interleaved, s_->frameSize);
}

bool AudioEncoder::EncodeFrames(const float* interleaved, int frames)
{
    State& s = *s_;
    // The encoder may still hold the buffer of the previous frame. Making it writable gives a
    // private copy then, so that queued samples are not overwritten.
    if (!s.headerWritten || !interleaved || frames <= 0 || frames > s.frameSize ||
        gAv.frameMakeWritable(s.frame) < 0)
        return false;
    // With a frame size of 1024 and 300 samples left, 724 samples of silence follow. A short block
    // therefore belongs only at the end of the sound.
    if (frames < s.frameSize && s.padLast) {
        // Whole frames only: the end is padded with silence.
        s.padded.assign(size_t(s.frameSize) * size_t(s.channels), 0.0f);
        std::copy_n(interleaved, size_t(frames) * size_t(s.channels), s.padded.begin());
        interleaved = s.padded.data();
        frames = s.frameSize;
    }
    s.frame->nb_samples = frames;
    s.Store(interleaved, frames);
    s.frame->pts = s.samplesSent;
    // Padding counts as sent, so the time stamps match what the encoder received.
    s.samplesSent += frames;
    if (gAv.sendFrame(s.codec, s.frame) < 0)
        return false;
    return s.Drain();
}

// Ends the file: a null frame makes the encoder give up its delayed packets, then the trailer is
// written and the file closed. Only a true result means that the whole file was written; a second
// call returns false.
bool AudioEncoder::Finish()
{
    State& s = *s_;
    if (!s.headerWritten || s.packetsOnly)
        return false;
    bool ok = gAv.sendFrame(s.codec, nullptr) >= 0 && s.Drain();
    {
        std::lock_guard<std::mutex> lock(s.writeLock);
        // The call stands before ok so that the trailer is written even after an earlier failure,
        // which the result still reports.
        ok = gAv.writeTrailer(s.output) >= 0 && ok;
        // Bytes still buffered reach the file only here; a full disk or a
        // size limit shows up in the close.
        if (s.fileOpen) {
            ok = gAv.ioClose(&s.output->pb) >= 0 && ok;
            s.fileOpen = false;
        }
    }
    s.Close();
    return ok;
}

namespace {
// While set, OpenForPackets fails for every encoder.
std::atomic<bool> gRefusePacketEncoders{false};
} // namespace

void AudioEncoder::RefuseOpenForPacketsForTesting(bool refuse)
{
    gRefusePacketEncoders = refuse;
}

// Opens the encoder without a container: Drain queues the packets and ReceivePacket hands them
// out. The caller does its own muxing, with GlobalHeader, InitialPadding and StreamParameters to
// describe the stream.
bool AudioEncoder::OpenForPackets(const EncoderSettings& e)
{
    State& s = *s_;
    s.Close();
    s.ready.clear();
    if (gRefusePacketEncoders || !LoadCodecLibraries() || e.rate <= 0 || e.channels <= 0)
        return false;
    const AVCodecID ffmpegId = ToFfmpeg(e.codec);
    const AVCodec* encoder = ffmpegId == AV_CODEC_ID_NONE ? nullptr : gAv.findEncoder(ffmpegId);
    if (!encoder)
        return false;
    s.codec = gAv.allocContext(encoder);
    s.frame = gAv.frameAlloc();
    s.packet = gAv.packetAlloc();
    if (!s.codec || !s.frame || !s.packet) {
        s.Close();
        return false;
    }
    AVCodecContext* c = s.codec;
    c->sample_rate = e.rate;
    AVChannelLayout layout{};
    gAv.channelLayoutDefault(&layout, e.channels);
    c->ch_layout = layout;
    if (e.bitRate > 0)
        c->bit_rate = e.bitRate;
    c->time_base = AVRational{1, e.rate};
    c->sample_fmt = PickSampleFormat(encoder, e, false);
    // The containers carry the configuration once, not in every packet.
    c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (c->sample_fmt == AV_SAMPLE_FMT_NONE || OpenCodecCounted(c, encoder) < 0) {
        s.Close();
        return false;
    }
    s.codecOpen = true;
    s.channels = e.channels;
    s.planar = gAv.sampleFmtIsPlanar(c->sample_fmt) != 0;
    s.frameSize = c->frame_size > 0 ? c->frame_size : 1024;
    s.padLast = !(encoder->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE));
    s.frame->format = c->sample_fmt;
    s.frame->nb_samples = s.frameSize;
    s.frame->sample_rate = e.rate;
    s.frame->ch_layout = c->ch_layout;
    if (gAv.frameGetBuffer(s.frame, 0) < 0) {
        s.Close();
        return false;
    }
    s.packetsOnly = true;
    s.headerWritten = true; // open for frames
    s.samplesSent = 0;
    return true;
}

// The number of FFmpeg's own sample format, which EncodeConverted expects its block to have; -1
// when no encoder is open.
int AudioEncoder::SampleFormat() const
{
    const State& s = *s_;
    return s.codec && s.codecOpen ? int(s.codec->sample_fmt) : -1;
}

// Takes samples already in the encoder's format, so no scaling or clamping happens. For planar
// formats the channels lie one after the other in block, each frames long.
bool AudioEncoder::EncodeConverted(const void* block, int frames)
{
    State& s = *s_;
    if (!s.headerWritten || !block || frames <= 0 || frames > s.frameSize || gAv.frameMakeWritable(s.frame) < 0)
        return false;
    const size_t bytes = size_t(gAv.bytesPerSample(s.codec->sample_fmt));
    const uint8_t* in = static_cast<const uint8_t*>(block);
    if (s.planar) {
        for (int c = 0; c < s.channels; c++) {
            std::memset(s.frame->extended_data[c], 0, bytes * size_t(s.frameSize));
            // With 1000 stereo frames of 4-byte samples, channel 1 starts at byte 4000 of the
            // block. Clearing the whole plane first leaves silence behind a short block.
            std::memcpy(s.frame->extended_data[c], in + bytes * size_t(frames) * size_t(c), bytes * size_t(frames));
        }
    } else {
        std::memset(s.frame->extended_data[0], 0, bytes * size_t(s.frameSize) * size_t(s.channels));
        std::memcpy(s.frame->extended_data[0], in, bytes * size_t(frames) * size_t(s.channels));
    }
    // Whole frames only where the encoder wants them: the rest is silence.
    s.frame->nb_samples = s.padLast ? s.frameSize : frames;
    s.frame->pts = s.samplesSent;
    s.samplesSent += s.frame->nb_samples;
    if (gAv.sendFrame(s.codec, s.frame) < 0)
        return false;
    return s.Drain();
}

// codecParameters must point to an AVCodecParameters, passed untyped. The time base is the one the
// packet times are counted in.
bool AudioEncoder::StreamParameters(void* codecParameters, int* timeBaseNum, int* timeBaseDen) const
{
    const State& s = *s_;
    if (!s.codec || !s.codecOpen || !codecParameters ||
        gAv.parametersFromContext(static_cast<AVCodecParameters*>(codecParameters), s.codec) < 0)
        return false;
    *timeBaseNum = s.codec->time_base.num;
    *timeBaseDen = s.codec->time_base.den;
    return true;
}

// Flushes the delayed packets into the queue, where ReceivePacket still finds them; further frames
// are refused until the next open.
bool AudioEncoder::EndOfInput()
{
    State& s = *s_;
    if (!s.headerWritten || !s.packetsOnly)
        return false;
    s.headerWritten = false; // no frames after the end
    return gAv.sendFrame(s.codec, nullptr) >= 0 && s.Drain();
}

// False means that no packet waits right now, which is normal while the encoder is still gathering
// samples.
bool AudioEncoder::ReceivePacket(Packet* out)
{
    State& s = *s_;
    if (s.ready.empty() || !out)
        return false;
    *out = std::move(s.ready.front());
    s.ready.pop_front();
    return true;
}

// The codec's setup data, present once the encoder is open and gone after Close, so it must be
// fetched in between.
std::vector<uint8_t> AudioEncoder::GlobalHeader() const
{
    const AVCodecContext* c = s_->codec;
    if (!c || !c->extradata || c->extradata_size <= 0)
        return {};
    return std::vector<uint8_t>(c->extradata, c->extradata + c->extradata_size);
}

// Samples the encoder puts before the real sound, for the muxer to have trimmed on playback.
int AudioEncoder::InitialPadding() const
{
    const State& s = *s_;
    return s.codec && s.codecOpen ? std::max(s.codec->initial_padding, 0) : 0;
}

// Takes over the descriptor and closes the one held before. It is used by the next open; a
// negative value goes back to opening by path.
void AudioEncoder::WriteThrough(int descriptor)
{
    if (s_->descriptor >= 0)
        close(s_->descriptor);
    s_->descriptor = descriptor;
}

// Drops an unfinished file: no trailer is written, and a file created by name is deleted. A
// descriptor's file stays for its owner to deal with.
void AudioEncoder::Cancel()
{
    State& s = *s_;
    const bool made = s.fileOpen && s.descriptor < 0;
    s.Close();
    if (made)
        unlink(s.path.c_str());
}

std::vector<BitRateRange> OfferedAacBitRates(int rate, int channels)
{
    static const int64_t kStereoKbps[] = {64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    std::vector<BitRateRange> out;
    if (rate <= 0 || channels <= 0)
        return out;
    for (int64_t kbps : kStereoKbps) {
        // The table is for two channels, so mono gets half: 128 gives 64000 bits per second.
        int64_t bits = kbps * 1000 * channels / 2;
        // Below 32 kHz the rate shrinks in proportion and is cut to whole thousands: 128 in stereo
        // at 22050 Hz gives 88200 and then 88000.
        if (rate < 32000)
            bits = bits * rate / 32000 / 1000 * 1000;
        out.push_back({bits, bits});
    }
    return out;
}

// Opens the container just for its tags, without probing the streams or opening a decoder. Both
// strings are cleared first, and one tag found is enough for true.
bool ReadArtistAndTitle(const char* path, std::string* artist, std::string* title)
{
    artist->clear();
    title->clear();
    if (!path || !*path || !LoadCodecLibraries())
        return false;
    AVFormatContext* format = nullptr;
    AVDictionary* options = nullptr;
    gAv.dictSet(&options, "protocol_whitelist", "file", 0);
    const std::string url = std::string("file:") + path;
    const int r = gAv.openInput(&format, url.c_str(), nullptr, &options);
    gAv.dictFree(&options);
    if (r < 0)
        return false;
    // Fills a string only while it is empty, so the container's tags win over those of the first
    // stream.
    auto take = [](const AVDictionary* tags, const char* key, std::string* out) {
        if (!out->empty() || !tags)
            return;
        if (const AVDictionaryEntry* e = gAv.dictGet(tags, key, nullptr, 0))
            if (e->value)
                *out = e->value;
    };
    take(format->metadata, "artist", artist);
    take(format->metadata, "title", title);
    // Some containers (Ogg, FLAC in Matroska) keep the tags on the stream.
    if (format->nb_streams > 0 && format->streams[0]) {
        take(format->streams[0]->metadata, "artist", artist);
        take(format->streams[0]->metadata, "title", title);
    }
    gAv.closeInput(&format);
    return !artist->empty() || !title->empty();
}

} // namespace media
} // namespace platform
