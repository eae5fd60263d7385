#pragma once

// One media file written through the codec component's libavformat and
// libavcodec: the WMV export's road. It owns the container, the video stream
// and its encoder and the audio stream and its encoder; frames arrive
// through the frame writer AddVideoStream hands back and sound through an
// LFfmpegAudioSink. Counted: the last release drains the encoders and
// completes the file.

#include "audio/io/ffmpeg/ffmpeg_audio_sink.h"
#include "core/files/replace_file.h"
#include "core/threads/thread.h"
#include "video/encode/video_export_settings.h"
#include "video/mux/media_muxer_output.h"
#include "video/pipeline/frame_pipeline.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
namespace media {
class AudioEncoder;
class MediaWriter;
class VideoEncoder;
class Picture;
} // namespace media
} // namespace platform

// What the output takes from the settings (bit rates kbit/s).
struct LFfmpegEncodingParams
{
    uint32_t videoCodec = 0;
    uint32_t audioCodec = 0;
    uint32_t qualityMode = 0; // 0 bit rate, 1 quality
    uint32_t videoBitRate = 0;
    uint32_t maxVideoBitRate = 0;
    uint32_t audioBitRate = 0;
    uint32_t sampleRate = 0; // 0: the source's
    uint8_t forcedChannels = 0;
    uint8_t channelLimit = 0;
    uint32_t videoQuality = 0;
    uint32_t audioQuality = 0xFFFFFFFF;
    uint8_t bitRateFromQuality = 0;
};

// The rate control a video stream gets (bits per second).
struct LFfmpegRateControl
{
    bool qualityMode = false;
    int64_t globalQuality = 0;
    int64_t bitRate = 0;
    int64_t maxRate = 0;
    int64_t bufferSize = 0;
    int64_t initialOccupancy = 0;
    int64_t tolerance = 0;
};
LFfmpegRateControl ComputeFfmpegRateControl(const LFfmpegEncodingParams& params, double fps);

// The coded picture size for a format name and codec: square pixels for
// "flv", "avi" and "amv", even sizes for H.264, an even width for WMV 8.
void ComputeFfmpegPictureSize(const char* formatName, uint32_t codec, LImageFormat* format);

// The codec time base (num / den of a second) for a frame rate: libavutil's
// nearest fraction of 1 / fps, replaced by the closest rate the encoder lists.
void ComputeFfmpegTimeBase(double fps, const std::vector<std::pair<int, int>>& listedRates, int* num, int* den);

class LFfmpegOutput;
bool SetUpFfmpegVideoStream(LFfmpegOutput* output, const VideoFrameFormat& format);
void ReleaseFfmpegOutput(LFfmpegOutput** handle);

class LFfmpegOutput : public LFfmpegAudioTarget
{
public:
    static constexpr uint64_t kMinimumFreeBytes = 102400;

    explicit LFfmpegOutput(const VideoExportSettings& settings);
    ~LFfmpegOutput() override;
    LFfmpegOutput(const LFfmpegOutput&) = delete;
    LFfmpegOutput& operator=(const LFfmpegOutput&) = delete;

    void AddRef() { refs_.fetch_add(1); }
    void AddTargetRef() override { AddRef(); }
    void ReleaseTargetRef() override;

    bool IsConfigured() const { return !notConfigured_; }
    const LFfmpegEncodingParams& Params() const { return params_; }

    // Guesses the container from the file name. The file appears under its
    // name only when it was completed; a handed temporary (a target with a
    // descriptor) is written through it and left to its owner to commit.
    bool OpenFormat(const LWriteTarget& path);
    // The audio stream and its encoder, by the encoding job, before WriteHeader:
    // the source's rate and channels unless the settings force them.
    bool AddAudioStream(uint32_t sourceRate, uint8_t sourceChannels);
    // Opens the file and writes the container header.
    bool WriteHeader();
    bool HeaderWritten() const { return headerWritten_; }

    // Cuts interleaved float samples into the audio encoder's blocks.
    void WriteAudio(const float* samples, int64_t frames) override;
    // Encodes one frame at t ms and writes its packets.
    bool EncodeVideoFrame(const LFrameRecord& frame, int64_t t);

    // For the tests and the job's report.
    const char* FormatName() const;
    const std::string& Path() const { return path_; }
    const VideoFrameFormat& FrameFormat() const { return frameFormat_; }
    const LFfmpegRateControl& RateControl() const { return rate_; }
    int TimeBaseNum() const { return timeBaseNum_; }
    int TimeBaseDen() const { return timeBaseDen_; }
    int64_t EncoderOption(const char* name) const;
    int64_t SamplesPerBlock() const { return samplesPerBlock_; }
    int64_t PendingSamples() const { return int64_t(pendingCount_); }
    int64_t SamplesEncoded() const { return samplesEncoded_; }
    uint32_t AudioRate() const { return audioRate_; }
    uint8_t AudioChannels() const { return audioChannels_; }
    // Packets the writes lost on a disk with room left.
    uint64_t LostPackets() const { return lostPackets_; }
    // Filled when the output is destroyed: whether the file was completed.
    std::shared_ptr<LMuxerOutputResult> Result() const { return result_; }

private:
    friend bool SetUpFfmpegVideoStream(LFfmpegOutput* output, const VideoFrameFormat& format);
    friend void ReleaseFfmpegOutput(LFfmpegOutput** handle);
    bool SetUpVideo(const VideoFrameFormat& format);
    bool EncodeAt(const LFrameRecord& frame, int64_t t);
    bool DrainVideo(bool ending);
    bool WriteVideoPacketsOut();
    void EncodeAudioBlock();
    bool DrainAudio();
    bool PacketWriteFailed();
    bool Interleaved() const;

    std::atomic<int32_t> refs_{1};
    VideoExportSettings settings_;
    LFfmpegEncodingParams params_;
    bool notConfigured_ = true;
    std::string path_;
    std::string temporaryPath_;
    uint64_t temporaryDevice_ = 0, temporaryInode_ = 0; // the file the descriptor was made with
    bool handed_ = false;                               // the owner's temporary: the owner commits it
    std::unique_ptr<platform::media::MediaWriter> writer_;
    bool headerWritten_ = false;
    VideoFrameFormat frameFormat_;
    LFfmpegRateControl rate_;
    int timeBaseNum_ = 1;
    int timeBaseDen_ = 30;

    std::unique_ptr<platform::media::VideoEncoder> video_;
    std::unique_ptr<platform::media::Picture> picture_;
    int videoStream_ = -1;
    bool firstFrameWritten_ = false;
    int64_t lastFrameMs_ = 0;
    int64_t lastPts_ = INT64_MIN;
    uint64_t lostPackets_ = 0;
    bool audioLost_ = false; // a sound packet lost on a full disk: the file is not kept

    std::unique_ptr<platform::media::AudioEncoder> audio_;
    int audioStream_ = -1;
    uint32_t audioRate_ = 0;
    uint8_t audioChannels_ = 0;
    int audioSampleFormat_ = -1;
    bool audioPlanar_ = false;
    int bytesPerSample_ = 2;
    int64_t samplesPerBlock_ = 0;
    int64_t samplesEncoded_ = 0;
    std::vector<uint8_t> codecInput_;
    std::vector<uint8_t> scratch_;
    std::vector<float> pending_;
    size_t pendingCount_ = 0;

    LLockObject writeLock_;
    std::shared_ptr<LMuxerOutputResult> result_ = std::make_shared<LMuxerOutputResult>();
};

// Drops one reference; the last destroys the output. The handle is cleared;
// a null handle is left alone.
void ReleaseFfmpegOutput(LFfmpegOutput** handle);

// A writer of status (2 for failure) with a count of 1 in the holder.
void MakeFailedFrameWriter(FrameWriterHolder* holder, uint8_t status);

// The frame writer of an output: WriteFrame encodes through it.
class LFfmpegFrameWriter : public LFrameWriter
{
public:
    LFfmpegFrameWriter(LFfmpegOutput* output, const VideoFrameFormat& format);
    ~LFfmpegFrameWriter() override;
    bool WriteFrame(const LFrameRecord* frame) override;
    LFfmpegOutput* Output() const { return output_; }

private:
    LFfmpegOutput* output_;
};

// Sets up the video stream of the output and fills the holder with its
// writer (frames of the adjusted format), or a failed writer of status 2.
void AddVideoStream(FrameWriterHolder* holder, LFfmpegOutput* output, const VideoFrameFormat& format);
