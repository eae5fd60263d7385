#pragma once

// Frames of the video frame pipeline are kept alive by holders that name
// their kind and their owner, so a pipeline stage finds the frames it put
// there. A decoded frame's pixel buffer is shared (counted): the holder
// keeps one reference and lets go of it when destroyed.

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
namespace media {

// The pixels of one decoded frame.
struct PixelBuffer
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pixelFormat = 0; // four-character code
    std::vector<uint8_t> data;
};

class VideoFrameHolder
{
public:
    VideoFrameHolder(uint64_t ownerKey, uint32_t kind) : ownerKey_(ownerKey), kind_(kind) {}
    virtual ~VideoFrameHolder() = default;
    VideoFrameHolder(const VideoFrameHolder&) = delete;
    VideoFrameHolder& operator=(const VideoFrameHolder&) = delete;

    virtual bool Match(uint32_t kind, uint64_t ownerKey) const
    {
        return kind == kind_ && ownerKey == ownerKey_;
    }

    uint64_t OwnerKey() const { return ownerKey_; }
    uint32_t Kind() const { return kind_; }
    uint8_t Flag() const { return flag_; }

private:
    uint64_t ownerKey_;
    uint32_t kind_;
    uint8_t flag_ = 0;
};

// Holds a decoded frame's pixel buffer (kind 9).
class PixelBufferFrameHolder : public VideoFrameHolder
{
public:
    static constexpr uint32_t kKind = 9;

    PixelBufferFrameHolder(uint64_t ownerKey, std::shared_ptr<PixelBuffer> buffer)
        : VideoFrameHolder(ownerKey, kKind), buffer_(std::move(buffer))
    {
    }

    const std::shared_ptr<PixelBuffer>& Buffer() const { return buffer_; }

private:
    std::shared_ptr<PixelBuffer> buffer_;
};

} // namespace media
} // namespace platform
