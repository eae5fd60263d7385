#pragma once

// The codec component's loader state and the video-side operations of the
// FFmpeg adapter: pictures, coded packets, a video encoder and decoder on the
// send/receive API, the scaler and the resampler. No FFmpeg type crosses
// this header; the libraries are those LoadCodecLibraries opens.

#include "platform/media/audio_decoder.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace platform {
namespace media {

// What the one load of the process found. libavutil, libswscale,
// libswresample, libavcodec and libavformat are opened in that order; the
// load stops at a missing libavformat, and nothing is resolved when
// libavformat, libavcodec, libavutil or libswscale is missing. A missing
// libswresample costs only the resampling operations.
struct CodecComponentState
{
    bool avutil = false;
    bool swscale = false;
    bool swresample = false;
    bool avcodec = false;
    bool avformat = false;
    bool resolved = false;   // every operation but resampling works
    bool resampling = false; // the resampling operations work too
    // FFmpeg 5.1 has neither a format registration call nor a lock manager
    // hook; both stay false there.
    bool formatsRegistered = false;
    bool lockManagerInstalled = false;
};
CodecComponentState GetCodecComponentState();

// Tests only, before the first load of the process: the libraries are taken
// from this folder (by their sonames) instead of the system's search path;
// a file that is not there counts as a missing library.
void SetCodecComponentFolderForTesting(const char* folder);

// The lock manager callback FFmpeg once took: op 0 creates a recursive mutex
// into *mutex, 1 locks it, 2 unlocks it, 3 destroys it (a null one is left
// alone); any other op does nothing. Always answers 0.
int FFmpegLockManager(void** mutex, int op);

// Codec numbers as stored settings and the video export name them
// (libavcodec 55's numbering; HEVC and AV1 as the tags 'H265' and 'AV01').
CodecId CodecIdFromLegacyNumber(uint32_t number);
uint32_t LegacyNumberOf(CodecId id);
// FFmpeg's short name of the codec ("h264"); "" without the libraries or for kNone.
const char* CodecName(CodecId id);

enum class PixelFormat
{
    kNone,
    kYuv420p,
    kRgb24,
    kBgra,
};

// A picture's planes: either its own, or laid over a caller's contiguous
// buffer as FFmpeg lays a picture out with no row padding.
class Picture
{
public:
    Picture() = default;
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // Bytes one contiguous picture takes; -1 for a format or size FFmpeg refuses.
    static int BufferSize(PixelFormat format, int width, int height);
    // Own planes, zeroed.
    bool Allocate(PixelFormat format, int width, int height);
    // Planes over buffer (BufferSize bytes, kept by the caller).
    bool Fill(uint8_t* buffer, PixelFormat format, int width, int height);
    // Copies the pixels of a picture of the same format and size.
    bool CopyFrom(const Picture& other);

    PixelFormat Format() const { return format_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    uint8_t* Plane(int i) const { return data_[i]; }
    int Stride(int i) const { return stride_[i]; }

private:
    PixelFormat format_ = PixelFormat::kNone;
    int width_ = 0;
    int height_ = 0;
    uint8_t* data_[4] = {};
    int stride_[4] = {};
    std::vector<uint8_t> own_;
};

// One coded packet. A copy shares the bytes by reference count, so it stays
// valid after its source (and the encoder that made it) is gone.
class MediaPacket
{
public:
    MediaPacket();
    ~MediaPacket();
    MediaPacket(const MediaPacket& other);
    MediaPacket& operator=(const MediaPacket& other);

    const uint8_t* Data() const;
    int Size() const;
    int64_t Pts() const;
    int64_t Dts() const;
    bool IsKey() const;
    // Drops the bytes; the packet is empty after.
    void Clear();

private:
    friend class VideoEncoder;
    friend class MediaWriter;
    void* packet_; // AVPacket
};

struct VideoEncoderSettings
{
    CodecId codec = CodecId::kNone;
    int width = 0;
    int height = 0;
    int rateNum = 25; // frames per second as a fraction
    int rateDen = 1;
    int64_t bitRate = 0;       // 0 leaves the encoder's own
    int keyInterval = 0;       // 0 leaves the encoder's own
    PixelFormat format = PixelFormat::kNone; // kNone: the encoder's first
    int timeScale = 0;         // non-zero: time stamps count 1 / timeScale s
    bool globalHeader = false; // parameter sets in Extradata, not in the stream
};

class VideoEncoder
{
public:
    VideoEncoder();
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // Makes the encoder's context; options may be set before Open.
    bool Prepare(const VideoEncoderSettings& settings);
    // An integer option of the context or its encoder ("bf", "g", ...);
    // false for a name neither knows.
    bool SetOption(const char* name, int64_t value);
    // An integer option's value ("maxrate", "bufsize", ...); -1 when unknown.
    int64_t GetOption(const char* name) const;
    // A string option ("profile", "preset", ...), the same way.
    bool SetStringOption(const char* name, const char* value);
    bool Open();
    // The codec configuration the open encoder made (empty when none): for
    // H.264 and HEVC the parameter sets, each behind a start code.
    std::vector<uint8_t> Extradata() const;
    PixelFormat InputFormat() const;

    // Sends one picture of InputFormat at pts (in frames); null drains the
    // encoder. False when the encoder refuses it.
    bool Send(const Picture* picture, int64_t pts);
    // Takes the next coded packet, pts and dts in frames; false when none is
    // ready yet or the encoder is drained.
    bool Receive(MediaPacket* out);
    bool Drained() const;

private:
    friend class MediaWriter;
    struct State;
    std::unique_ptr<State> s_;
};

// Tests only: while set, every video encoder refuses its flush (Send of no
// picture), as an encoder failing on its last frames does.
void FailVideoEncoderFlushForTesting(bool fail);

// The frame rates an encoder is limited to, in its own order; empty when
// it takes any.
std::vector<std::pair<int, int>> EncoderFrameRates(CodecId codec);

// libavutil's nearest fraction of value with terms up to max.
bool DoubleToRational(double value, int max, int* num, int* den);

// Tests only: while set, every MediaWriter::WriteData (the coded sound's
// road) is refused, as a write that lost its packet.
void RefuseMediaWriterDataForTesting(bool refuse);

class AudioEncoder;

// A container file written stream by stream: each stream takes the codec
// parameters and time base of the encoder that codes it.
class MediaWriter
{
public:
    MediaWriter();
    // Removes a file whose trailer was never written.
    ~MediaWriter();
    MediaWriter(const MediaWriter&) = delete;
    MediaWriter& operator=(const MediaWriter&) = delete;

    // The container is named or guessed from the path; nothing is written yet.
    bool Open(const char* path, const char* container = nullptr);
    // The same for a file already open for writing: the writer takes the
    // descriptor (closed with the writer, also on failure) and writes
    // through it, never opening the path, which only names the format.
    bool Open(int descriptor, const char* path, const char* container = nullptr);
    // A stream for an opened encoder, before WriteHeader; its index or -1.
    int AddStream(const VideoEncoder& encoder);
    // Creates the file and writes the header.
    bool WriteHeader();
    // A stream for an audio encoder opened for packets (OpenForPackets).
    int AddStream(const AudioEncoder& encoder);
    // Whether the container carries codec configurations in its header.
    bool WantsGlobalHeader() const;
    // The container's short name ("asf", "avi"); "" before Open.
    const char* FormatName() const;
    // The codec tag a stream is written with (before WriteHeader).
    void SetCodecTag(int stream, uint32_t tag);
    // Writes a copy of the packet into the stream, its times moved from the
    // encoder's time base to the stream's; interleaved lets the muxer order
    // the streams' packets by time, else the packet goes out as it comes.
    bool Write(int stream, const MediaPacket& packet, bool interleaved = true);
    // The same for bytes coded elsewhere, pts in the stream's encoder time base.
    bool WriteData(int stream, const uint8_t* data, int size, int64_t pts, bool key, bool interleaved = true);
    // Writes the trailer and closes the file; false when any of it failed.
    bool Finish();

private:
    struct State;
    std::unique_ptr<State> s_;
};

// The first video stream of a media file, decoded to pictures.
class VideoDecoder
{
public:
    VideoDecoder();
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    bool Open(const char* path);
    int Width() const;
    int Height() const;
    PixelFormat Format() const;
    // The stream's time base as a fraction of a second.
    int TimeBaseNum() const;
    int TimeBaseDen() const;
    // The stream's sample aspect ratio, else the codec's, reduced; false
    // when neither states one.
    bool SampleAspect(int* num, int* den) const;
    // The stream's average frame rate, else its base rate; false when unknown.
    bool FrameRate(int* num, int* den) const;

    // Decodes the next picture into out (allocated to the stream's format and
    // size) and gives its best-effort time in the stream's time base; false
    // at the end, when the stream's format is none of PixelFormat's, when a
    // line of the picture is shorter than its width needs, or on an error.
    bool Read(Picture* out, int64_t* time);
    // Goes to the key frame at or before time (stream time base) and drops
    // what the decoder still holds.
    bool Seek(int64_t time);

private:
    struct State;
    std::unique_ptr<State> s_;
};

// Picture scaling and format conversion (bilinear).
class Scaler
{
public:
    Scaler();
    ~Scaler();
    Scaler(const Scaler&) = delete;
    Scaler& operator=(const Scaler&) = delete;

    // Scales src into dst (both allocated); the context is kept while the
    // formats and sizes stay.
    bool Scale(const Picture& src, Picture& dst);

private:
    struct State;
    std::unique_ptr<State> s_;
};

// Planes of a video frame for the per-call scaler: up to three plane
// addresses with their row bytes.
enum class FramePlaneFormat
{
    kYuyv422,
    kYuv420p,
    kYuvj420p,
    kNv12,
};
struct FramePlanes
{
    uint8_t* planes[3] = {};
    int strides[3] = {};
    int width = 0;
    int height = 0;
};
// Scales source into destination of the same format with a scaling context
// made and freed within the call; flags are libswscale's (2 bilinear, 4
// bicubic). sws_getContext and sws_freeContext are looked up by name on each
// call. False without libswscale, those names or the scale entry, or when
// libswscale refuses.
bool ScaleFramePlanes(FramePlaneFormat format, int flags, const FramePlanes& source, FramePlanes& destination);

// One audio codec fed packet by packet, without a container.
class PacketDecoder
{
public:
    PacketDecoder();
    ~PacketDecoder();
    PacketDecoder(const PacketDecoder&) = delete;
    PacketDecoder& operator=(const PacketDecoder&) = delete;

    // rate and channels may be 0 where the codec learns them from the
    // stream; extra is the codec configuration (may be empty).
    bool Open(CodecId codec, int rate, int channels, const std::vector<uint8_t>& extra);
    // Decodes one packet (empty drains) and appends its interleaved float
    // frames to out; false when the decoder refused the packet.
    bool Decode(const uint8_t* data, int size, std::vector<float>* out);
    // Of the frames decoded last; 0 before any.
    int Rate() const;
    int Channels() const;

private:
    struct State;
    std::unique_ptr<State> s_;
};

// Interleaved float resampling and channel remixing. Fails to open when
// libswresample is missing.
class Resampler
{
public:
    Resampler();
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    bool Open(int inRate, int inChannels, int outRate, int outChannels);
    // Converts frames input frames into out (room for capacity frames);
    // null in drains what is held. Answers frames written, -1 on failure.
    int Convert(const float* in, int frames, float* out, int capacity);

private:
    struct State;
    std::unique_ptr<State> s_;
};

} // namespace media
} // namespace platform
