#pragma once

// The H.264 and HEVC encoder of the own-container exports (MP4, QuickTime,
// Matroska, AVI), on libx264 and libx265 through the codec component. Frames
// cross from the pipeline's thread to the encoder thread through two slots;
// packets come back length-prefixed with an "avcC"/"hvcC" record, or as a
// byte stream for AVI, in ms, as the writers expect them.

#include "core/threads/thread.h"
#include "image/processing/image_buffer.h"
#include "video/encode/nal_units.h"
#include "video/encode/video_encoder.h"
#include "video/encode/video_export_settings.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <vector>

namespace platform {
namespace media {
class VideoEncoder;
}
} // namespace platform

// The average bit rate (kbit/s) chosen for a picture size, frame rate and
// quality level 0 to 4 (5 and above count as 3).
uint32_t AutomaticVideoBitRate(int32_t width, int32_t height, double fps, uint32_t quality);
// The rate the encoder is given, in bit/s, for a bit rate in kbit/s.
uint32_t VideoBitRatePropertyValue(uint32_t kbps);

class LVideoToolboxEncoder : public LThread, public LVideoEncoder
{
public:
    static constexpr uint32_t kHandOverWaitMs = 300000;

    // Picks codec and options from the settings, opens the encoder and starts
    // the thread; on any failure Failed() answers true and nothing runs.
    LVideoToolboxEncoder(const VideoExportSettings& settings, const LImageFormat& format, double fps);
    ~LVideoToolboxEncoder() override;

    bool SubmitFrame(const LFrameRecord& frame) override;
    bool Finish() override;
    bool GetPacket(LMediaPacket& packet) override;

    // The "avcC"/"hvcC" record (empty until known, and always with the byte
    // stream of AVI).
    std::vector<uint8_t> GetCodecPrivateData();

    bool Failed() const { return failed_.load(); }
    bool IsHevc() const { return isHevc_; }
    bool LengthPrefixed() const { return lengthPrefixed_; }
    uint32_t AverageBitRate() const { return averageBitRate_; }
    uint32_t KeyFrameInterval() const { return keyFrameInterval_; }
    // The key-frame distance the encoder was given, in frames.
    int EncoderKeyInterval() const { return encoderKeyInterval_; }
    const LImageFormat& Format() const { return format_; }
    // Frames copied but not yet passed by the encoder's output.
    size_t PendingFrameCount();

protected:
    void Run() override;

private:
    struct FrameRecord;

    bool CreateSession();
    void DestroySession();
    bool EncodeRecord(FrameRecord* record);
    bool CollectOutput();
    void OnEncodedPacket(const uint8_t* data, size_t size, int64_t pts, int64_t dts, bool key);
    void FreePendingUpTo(int64_t time);
    bool PrepareCopy(const LFrameRecord& frame, FrameRecord* record);

    VideoExportSettings settings_;
    VideoEncoderParams options_;
    LImageFormat format_;
    double fps_ = 30.0;
    uint32_t codecType_ = 0;
    bool isHevc_ = false;
    bool lengthPrefixed_ = true;
    bool realTime_ = false;
    uint32_t averageBitRate_ = 0;
    uint32_t quality_ = 3;
    uint32_t keyFrameInterval_ = 0;
    int encoderKeyInterval_ = 0;
    int64_t lastSubmitted_ = INT64_MIN;
    int64_t lastOutput_ = INT64_MIN;
    int64_t lastEncoded_ = INT64_MIN;
    std::atomic<bool> failed_{false};

    std::unique_ptr<platform::media::VideoEncoder> session_;
    struct Pictures;
    std::unique_ptr<Pictures> pictures_;

    std::atomic<FrameRecord*> slotA_{nullptr};
    std::atomic<FrameRecord*> slotB_{nullptr};
    LSignalObject slotAFree_;
    LSignalObject slotBFree_;
    LSignalObject finishedSignal_;
    // Set by the producer after it stores a frame and by Finish, so the
    // thread sleeps while it has nothing to take.
    LSignalObject slotFilled_;
    bool nextSlotIsA_ = true;
    std::atomic<bool> endRequested_{false};
    std::atomic<bool> finishedOk_{false};

    LLockObject packetLock_;
    std::deque<LMediaPacket> packets_;
    std::vector<uint8_t> codecPrivateData_;
    LParameterSets parameterSets_;
    uint8_t nalLengthSize_ = 0;

    LLockObject pendingLock_;
    std::list<std::unique_ptr<FrameRecord>> pending_;
};
