#pragma once

// What the nodes of a video chain share: the picture a frame carries (a
// plain pixel record: callers convert from and to the toolkit's image
// buffer), the frame source that is pulled and the frame writer that is
// pushed, and the packet source and container writer of a lossless copy.

#include "audio/io/mp4/media_packet.h"

#include <cstdint>
#include <memory>
#include <vector>

class LTaskContext;

enum class LVideoPixelFormat : int
{
    kNone = -1,
    kBgra = 0,  // 4 bytes a pixel, blue first
    kRgb24 = 1, // 3 bytes a pixel
};

int BytesPerVideoPixel(LVideoPixelFormat format);

struct LVideoPicture
{
    LVideoPixelFormat format = LVideoPixelFormat::kNone;
    int width = 0;
    int height = 0;
    int stride = 0; // bytes a row
    std::vector<uint8_t> pixels;

    // Pixels, a known format, width and height of at least 1, rows that fit.
    bool IsValid() const;
};

// Converts between the formats above; false for a pair it does not know or
// an invalid picture.
bool ConvertVideoPicture(const LVideoPicture& in, LVideoPixelFormat format, LVideoPicture* out);

struct LFrameRecord
{
    LVideoPicture image;
    int64_t timeMs = 0;
    uint32_t companion = 0; // carried along with the time, never read here
};

// Node status codes.
enum : uint8_t
{
    kNodeOk = 0,
    kNodeEmpty = 1,
    kNodeCannotWork = 2,
    kNodeUnsupportedPixels = 7,
};

// A frame source's length that is not known yet.
constexpr int64_t kOpenEndedDurationMs = 2147483647;

class LFrameSource
{
public:
    virtual ~LFrameSource() = default;
    bool IsFailed() const { return status_ != kNodeOk; }
    uint8_t GetStatus() const { return status_; }
    double FrameRate() const { return frameRate_; }
    // Milliseconds; 0 until known, kOpenEndedDurationMs for an open end.
    int64_t DurationMs() const { return durationMs_; }

    // The next frame; false at the end, on cancellation or failure (IsFailed
    // tells failure from the end).
    virtual bool ReadFrame(LTaskContext* task, LFrameRecord* frame, uint32_t flags) = 0;
    // The next read delivers the frame at or after the time.
    virtual bool Seek(int64_t timeMs) = 0;

protected:
    uint8_t status_ = kNodeOk;
    double frameRate_ = 30.0;
    int64_t durationMs_ = 0;
};

// The shared empty source: status 1, no frames.
std::shared_ptr<LFrameSource> GetNullFrameSource();

class LFrameWriter
{
public:
    virtual ~LFrameWriter() = default;
    bool IsFailed() const { return status_ != kNodeOk; }
    uint8_t GetStatus() const { return status_; }
    // The pixel format frames are handed in.
    virtual LVideoPixelFormat PixelFormat() const = 0;
    // False on failure; LastError tells why (8: the encoder refused the frame's parameters).
    virtual bool WriteFrame(const LFrameRecord& frame) = 0;
    virtual int LastError() const { return 0; }
    // What the writer reports when the job ends (bytes, frames; writer's own).
    virtual int64_t Result() const { return 0; }
    virtual void SetEndTime(int64_t) {}

protected:
    uint8_t status_ = kNodeOk;
};

// Compressed packets of every stream of an input, for a lossless copy.
class LPacketSource
{
public:
    virtual ~LPacketSource() = default;
    // The next packet of any stream; false at the end.
    virtual bool NextPacket(LMediaPacket& packet, int* stream) = 0;
};

// The output container of a lossless copy.
class LContainerWriter
{
public:
    virtual ~LContainerWriter() = default;
    // The output stream an input stream goes to, -1 when it is not copied;
    // timeBase receives that output stream's time base.
    virtual int OutputStream(int inputStream, int32_t* timeNum, int32_t* timeDen) = 0;
    virtual bool WritePacket(int outputStream, const LMediaPacket& packet) = 0;
};

// a x (bq) / (cq) as FFmpeg's av_rescale_q: to the nearest, halves away
// from zero; kNoPacketTime stays kNoPacketTime.
int64_t RescaleTimeStamp(int64_t a, int32_t bNum, int32_t bDen, int32_t cNum, int32_t cDen);
