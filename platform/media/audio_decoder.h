#pragma once

// Audio decoding through the system's FFmpeg libraries (libavformat,
// libavcodec, libavutil), opened with dlopen by soname on first use and
// never linked, so the program runs where they are missing. No FFmpeg type
// crosses this header.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace media {

// Loads the libraries once per process; false when one that every operation
// needs is missing (codec_component.h tells which).
bool LoadCodecLibraries();

// Our codec ids; FFmpeg's are translated at this adapter's boundary.
enum class CodecId
{
    kNone,
    kPcmS16,
    kMp2,
    kMp3,
    kAac,
    kAc3,
    kAmrNb,
    kWmaV2,
    kVorbis,
    kOpus,
    kFlac,
    kAlac,
    kH264,
    kMpeg4,
    kAdpcmImaQt,
    kAdpcmImaAmv,
    kMpeg1Video,
    kMpeg2Video,
    kH263,
    kRv10,
    kRv20,
    kWmv2,
    kFlv1,
    kDvVideo,
    kHuffYuv,
    kTheora,
    kGif,
    kAmv,
    kVp8,
    kVp9,
    kHevc,
    kAv1,
    kPcmS8,
    kPcmU8,
    kPcmS32Le,
    kPcmS32Be,
    kPcmF64Le,
};

// Tests only: OpenStream refuses streams of this codec as if FFmpeg had no
// decoder for it (the road of the stream decoder programs); kNone clears.
void RefuseDecoderForTesting(CodecId id);

// Whether FFmpeg has an encoder for the id (false without the libraries).
bool IsEncoderAvailable(CodecId id);

// Decoders and encoders open through this adapter, process-wide. Raised when
// a codec opens and lowered only when closing it succeeds, under one mutex.
int FFmpegOpenCodecCount();

// A time stamp that is not set.
constexpr int64_t kNoTime = INT64_MIN;

// The packed (interleaved) form of a decoder's sample format.
enum class SampleFormat
{
    kNone,
    kU8,
    kS16,
    kS32,
    kFloat,
    kDouble,
    kS64,
};
int BytesPerSample(SampleFormat format);

// One packet read from a container; owns its data. Moves only.
class DemuxPacket
{
public:
    DemuxPacket();
    ~DemuxPacket();
    DemuxPacket(DemuxPacket&& other) noexcept;
    DemuxPacket& operator=(DemuxPacket&& other) noexcept;
    DemuxPacket(const DemuxPacket&) = delete;
    DemuxPacket& operator=(const DemuxPacket&) = delete;

    int Stream() const;
    int64_t Pts() const; // kNoTime when not set
    int64_t Dts() const;
    void SetPts(int64_t t);
    void SetDts(int64_t t);
    int Size() const;
    const uint8_t* Data() const;
    // Samples at the start of the packet that the decoder drops by itself
    // (the container's priming), 0 when none.
    int64_t LeadingSkip() const;
    // A copy of the bytes and times in a buffer of its own (a demuxer may
    // hand out data that its next read overwrites).
    DemuxPacket DeepCopy() const;

private:
    friend class AudioDecoder;
    void* packet_; // AVPacket
};

enum class DemuxResult
{
    kPacket,
    kAgain, // the demuxer wants to be asked again later
    kEnd,   // the end or an error
};

// Tests only: the next reads of ReadContainerPacket answer kAgain, as a
// demuxer waiting for data does.
void AnswerAgainForTesting(int reads);

// The frames one decoder call gave, interleaved in the packed form of the
// decoder's sample format.
struct DecodedAudio
{
    SampleFormat format = SampleFormat::kNone;
    bool planar = false; // the decoder's own format was planar
    int channels = 0;
    int rate = 0;
    int64_t frames = 0;
    int64_t time = kNoTime; // best-effort time stamp, stream time base
    std::vector<uint8_t> bytes;
};

enum class AudioCodecKind
{
    kOther,
    kMp3,
    kWmaV2,
};

class AudioDecoder
{
public:
    AudioDecoder();
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    // Opens the container and reads its stream information; false when the
    // libraries are missing or the file is no media file FFmpeg knows.
    bool Open(const char* path);
    bool IsOpen() const;

    // The stream to decode: wanted -1 asks FFmpeg for the best audio stream;
    // otherwise the audio stream with that container id, else the wanted-th
    // audio stream, else the first. With needParams only streams that state
    // bit rate, sample rate and channels count. -1 when there is none.
    int FindAudioStream(int wanted, bool needParams) const;
    // Opens the decoder of a stream FindAudioStream named. With probe it
    // decodes the first seconds to learn the widest layout and a change of
    // rate (SampleRate, Channels, RateChangedWhileOpening); the
    // packet road (ReadContainerPacket, DecodePacket) opens without.
    bool OpenStream(int index, bool probe = true);
    // The codec of a stream (kNone for an index that is no stream, kOther
    // ids as kNone too).
    CodecId StreamCodec(int index) const;
    // True while a decoder is open.
    bool IsStreamOpen() const;

    // A stream's rate and codec extra data as the container states them (0
    // and empty when it states none), for a decoder outside this process.
    int StreamSampleRate(int index) const;
    std::vector<uint8_t> StreamExtraData(int index) const;

    int SampleRate() const;
    int Channels() const;
    AudioCodecKind Codec() const;
    bool HasVideo() const;
    // True when the container told the decoder how many priming samples to
    // drop (FFmpeg then drops them itself).
    bool StartTrimmedByContainer() const;
    // The first seconds OpenStream decodes with probe changed their sample
    // rate (chained Ogg links, joined MP3s).
    bool RateChangedWhileOpening() const;
    // Frames the container announces for the stream; -1 when unknown.
    int64_t AnnouncedFrames() const;
    // FFmpeg's short name of the container format ("aiff", "mp3", "mov,mp4,m4a,3gp,3g2,mj2"); empty
    // before Open.
    const char* FormatName() const;
    // The packet road. Reads the container's next packet of any stream.
    DemuxResult ReadContainerPacket(DemuxPacket* out);
    // Decodes one packet of the open stream into the frames it gives (out
    // is emptied first); null or empty packets drain the decoder one frame
    // a call. False on a decoding error or a frame that does not convert.
    bool DecodePacket(const DemuxPacket* packet, std::vector<DecodedAudio>* out);
    // av_seek_frame on a stream with any frame allowed, landing at or before
    // target where the container can; the decoder's buffered frames are
    // dropped.
    bool SeekStream(int index, int64_t target);
    // The open decoder's sample format (packed form), rate and channels.
    SampleFormat DecoderFormat() const;
    // The depth the open decoder reports for a lossless or PCM stream (its
    // bits per raw sample, else its sample format's width) and whether its
    // samples are float; false for a lossy codec, which has no depth to keep.
    bool LosslessSampleDepth(int* bits, bool* isFloat) const;
    // A stream's time base; false for an index that is no stream.
    bool StreamTimeBase(int index, int* num, int* den) const;
    // The container's start time in microseconds; kNoTime when unknown.
    int64_t ContainerStartTime() const;

    // The container's best video stream as FFmpeg ranks it; -1 when none.
    int FindBestVideoStream() const;
    // The container's duration in microseconds (0 when it states none).
    int64_t ContainerDuration() const;
    // The container's own tags as its demuxer names them ("title",
    // "artist", an APEv2 item's own name), in their order; empty before Open.
    std::vector<std::pair<std::string, std::string>> ContainerTags() const;
    // The pictures the container attaches (cover art): the bytes, and the
    // picture's description as the demuxer gives it ("Cover (front)").
    struct AttachedPicture
    {
        std::vector<uint8_t> data;
        std::string description;
    };
    std::vector<AttachedPicture> AttachedPictures() const;
    void SetContainerDuration(int64_t microseconds);
    // Marks a video stream as one still picture lasting duration (in its
    // time base): one frame, and a one-entry key-frame index at 0 (kept
    // without the index when that cannot be allocated).
    void SetSingleFrameVideo(int index, int64_t duration);
    // A stream's duration (time base), frame count and index entries; 0 for
    // an index that is no stream.
    int64_t StreamDuration(int index) const;
    // A stream's start time (time base); kNoTime when unknown.
    int64_t StreamStartTime(int index) const;
    int64_t StreamFrameCount(int index) const;
    int StreamIndexEntries(int index) const;

private:
    struct State;
    std::unique_ptr<State> s_;
};

// The container's (else the first stream's) artist and title tags, names
// compared without regard to case; false when the file cannot be opened or
// holds neither. Only local files are read.
bool ReadArtistAndTitle(const char* path, std::string* artist, std::string* title);

} // namespace media
} // namespace platform
