/*
 * Runs a clock in fractional milliseconds and paints one picture at each step, on a texture where
 * that works and in memory otherwise. Seek sets the clock and allows a single picture to be
 * delivered again.
 */
#include "video/pipeline/solid_color_frame_source.h"

#include "platform/gl/gl_context.h"

#include <cmath>

LSolidColorFrameSource::LSolidColorFrameSource(const LImageFormat& format, LSolidColor colour,
                                               int64_t durationMs, double intervalMs, bool singlePicture,
                                               int64_t timeOffsetMs)
    : colour_(colour), intervalMs_(intervalMs), singlePicture_(singlePicture), timeOffsetMs_(timeOffsetMs)
{
    format_.image = format;
    if (intervalMs > 0)
        format_.frameRate = 1000.0 / intervalMs;
    timeExtent_ = durationMs;
}

bool LSolidColorFrameSource::ReadFrame(LTaskContext*, LFrameRecord* frame, uint32_t)
{
    if (currentMs_ >= double(timeExtent_) || (singlePicture_ && delivered_))
        return false;
    delivered_ = true;
    frame->image.SetFormat(format_.image);
    // Only the stamp is truncated, not the clock, so fractions are not lost: an interval of 33.4
    // gives 0, 33, 66 and 100.
    frame->timeMs = int64_t(std::trunc(currentMs_));
    // The low byte of each channel is dropped and alpha is full: red 0xFF00, green 0x8000 and blue
    // 0 make 0xFFFF8000.
    const uint32_t argb = 0xFF000000u | uint32_t(colour_.red >> 8) << 16 | uint32_t(colour_.green >> 8) << 8 |
                          uint32_t(colour_.blue >> 8);

    bool drawn = false;
    const int32_t f = frame->image.format.pixelFormat;
    if ((f == kPixelFormatBGRA32 || f == kPixelFormatI420 || f == kPixelFormatNV12) &&
        LGLContext::DetectAccelerator()) {
        // A valid image from an earlier read is reused; if it lives in memory, the fill below
        // handles it.
        if (!frame->image.IsValid()) {
            LGLContext* slot = nullptr;
            frame->image.PrepareTextureTarget(&slot, format_.image);
        }
        if (frame->image.StoreKind() == LImageBufferStore::kTexture)
            drawn = frame->image.FillTexture(colour_.red, colour_.green, colour_.blue, 0xFFFF);
    }
    if (!drawn) {
        // The format is saved first because Release may reset the image, and Create needs it for
        // the memory buffer.
        const LImageFormat own = frame->image.format;
        if (frame->image.StoreKind() == LImageBufferStore::kTexture)
            frame->image.Release();
        if (frame->image.Create(own) && frame->image.IsValid())
            frame->image.FillRect(0, 0, own.width, own.height, argb);
    }
    currentMs_ += intervalMs_;
    return true;
}

bool LSolidColorFrameSource::Seek(int64_t timeMs)
{
    delivered_ = false;
    currentMs_ = double(timeMs + timeOffsetMs_);
    return true;
}
