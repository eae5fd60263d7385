/*
 * Pulls a frame from the input with ReadThrough, then alters it, replaces its pixels or holds it
 * back, while the time stamp and companion value travel along. The pixel format filter is the one
 * that records a failure of its own through Fail; the others just return false, so IsFailed then
 * reflects their input. The interval filter also carries state from read to read, which Seek
 * resets.
 */
#include "video/pipeline/frame_filters.h"

#include "core/threads/task_context.h"
#include "image/processing/crop_rotate.h"
#include "image/processing/frame_image.h"
#include "image/processing/pixel_conversion.h"

#include <algorithm>
#include <cmath>

bool LFlattenAlphaFilter::ReadFrame(LTaskContext* task, LFrameRecord* frame, uint32_t flags)
{
    if (!ReadThrough(this, task, frame, flags))
        return false;
    return FlattenAlpha(&frame->image) == 0;
}

LPixelFormatFilter::LPixelFormatFilter(const LFrameSourceRef& input, int32_t pixelFormat)
    : LFrameFilter(input)
{
    format_.image.pixelFormat = pixelFormat;
    // The base constructor copied the input's format, so the stride has to be worked out again for
    // the new pixel format.
    format_.image.ComputeStride();
}

bool LPixelFormatFilter::ReadFrame(LTaskContext* task, LFrameRecord* frame, uint32_t flags)
{
    if (status_ != kNodeOk || !ReadThrough(this, task, frame, flags))
        return false;
    const int32_t wanted = format_.image.pixelFormat;
    if (frame->image.format.pixelFormat == wanted)
        return true;
    // A target without alpha gets the frame flattened onto black first.
    if (!FormatHasAlpha(wanted) && FormatHasAlpha(frame->image.format.pixelFormat) &&
        FlattenAlpha(&frame->image) != 0) {
        Fail(kNodeCannotWork);
        return false;
    }
    LImageBuffer converted;
    converted.format = LImageFormat::Make(wanted, frame->image.format.width, frame->image.format.height);
    // A conversion that reports success but yields another pixel format or size counts as a
    // failure too. The frame is replaced only after these checks, and its time stamp is left
    // alone.
    if (!LImageBuffer::ConvertToFormat(&converted, &frame->image) || converted.format.pixelFormat != wanted ||
        converted.format.width != frame->image.format.width ||
        converted.format.height != frame->image.format.height) {
        Fail(kNodeUnsupportedPixels);
        return false;
    }
    frame->image.MoveFrom(converted);
    return true;
}

LCentreFilter::LCentreFilter(const LFrameSourceRef& input, int32_t width, int32_t height)
    : LFrameFilter(input)
{
    format_.image.width = width;
    format_.image.height = height;
    format_.image.ComputeStride();
}

bool LCentreFilter::ReadFrame(LTaskContext* task, LFrameRecord* frame, uint32_t flags)
{
    // The input goes into a member record, so the caller's image can be created at the output size
    // while the source pixels are still needed.
    if (!ReadThrough(this, task, &input_frame_, flags))
        return false;
    const int32_t W = format_.image.width, H = format_.image.height;
    const int32_t w = input_frame_.image.format.width, h = input_frame_.image.format.height;
    if (w == W && h == H) {
        frame->image.MoveFrom(input_frame_.image);
        frame->timeMs = input_frame_.timeMs;
        frame->companion = input_frame_.companion;
        return true;
    }
    frame->timeMs = input_frame_.timeMs;
    frame->companion = input_frame_.companion;
    // With a zero side there are no pixels to make: the record carries just the format. The read
    // succeeds here, but a filter pulling it with ReadThrough sees an invalid frame and returns
    // false.
    if (W == 0 || H == 0) {
        frame->image.Release();
        frame->image.format = format_.image;
        return true;
    }
    // Truncating halves: a larger input is cut, a smaller one bordered.
    LImageRotateSpec window;
    // From 1920 to 1280 wide, left is 320 and right 1600. From 640 to 1280, left is -320 and right
    // 960, which leaves 320 columns of border on both sides. An odd surplus of 5 gives left 2, so
    // three columns go on the right.
    window.left = (w - W) / 2;
    window.right = window.left + W;
    window.top = (h - H) / 2;
    window.bottom = window.top + H;
    if (window.left > window.right)
        std::swap(window.left, window.right);
    if (window.top > window.bottom)
        std::swap(window.top, window.bottom);

    const LImageBuffer* source = &input_frame_.image;
    LImageBuffer planar;
    int32_t pixelFormat = source->format.pixelFormat;
    // YUY2 is turned into I420 so that the planar routine can crop it, and the result goes out as
    // I420. A YUY2 frame already of the right size has been moved on unchanged above.
    if (pixelFormat == kPixelFormatYUY2) {
        if (!planar.Create(LImageFormat::Make(kPixelFormatI420, w, h)) || !ConvertImage(&planar, source))
            return false;
        source = &planar;
        pixelFormat = kPixelFormatI420;
    }
    LImageFormat out = LImageFormat::Make(pixelFormat, W, H);
    if (!frame->image.Create(out))
        return false;
    if (pixelFormat == kPixelFormatI420 || pixelFormat == kPixelFormatJ420)
        return CropRotatePlanarImage(&window, &frame->image, source) == 0;
    return CropRotateImage(&window, &frame->image, source) == 0;
}

LMinIntervalFilter::LMinIntervalFilter(const LFrameSourceRef& input, double rate) : LFrameFilter(input)
{
    if (rate == 0.0)
        rate = 30.0;
    rate = std::min(rate, 1000000.0);
    // A rate of 30 gives 33 ms and 60 gives 17; above 2000 the interval rounds to 0. Rates next to
    // zero are caught first, as their quotient could exceed 64 bits.
    interval_ = std::fabs(rate) < 2.2e-16 ? 0 : int64_t(std::floor(1000.0 / rate + 0.5));
    format_.frameRate = rate;
}

bool LMinIntervalFilter::ReadFrame(LTaskContext* task, LFrameRecord* frame, uint32_t flags)
{
    // The first frame after construction or a seek keeps its own stamp and leaves last_ as it was.
    if (passNext_) {
        passNext_ = false;
        return ReadThrough(this, task, frame, flags);
    }
    LFrameRecord next;
    for (;;) {
        if (task && task->IsCancelled())
            return false;
        if (!ReadThrough(this, task, &next, flags))
            return false;
        frame->image.MoveFrom(next.image);
        frame->timeMs = next.timeMs;
        frame->companion = next.companion;
        LFrameQuery query;
        query.task = task;
        query.flags = flags;
        const int64_t extent = input_->TimeExtent();
        // Reading goes on while the following frame is still within the interval, each new picture
        // replacing the one before. With last_ 0, an interval of 33 and input at 10, 20, 30 and
        // 40, the frame at 30 is kept because 40 lies beyond 33. An input that cannot tell its
        // next time yields the extent, which ends the loop after one frame.
        const int64_t n = input_->GetInfo(kFrameInfoNextTime, &query) ? query.value : extent;
        if (n > last_ + interval_ || n == extent)
            break;
    }
    // A frame that comes too early is moved up to the earliest allowed stamp: the one at 30 above
    // leaves as 33.
    if (frame->timeMs >= last_ + interval_)
        last_ = frame->timeMs;
    else
        frame->timeMs = last_ = last_ + interval_;
    return true;
}

bool LMinIntervalFilter::Seek(int64_t timeMs)
{
    passNext_ = true;
    last_ = timeMs;
    return input_->Seek(timeMs);
}

bool LMinIntervalFilter::GetInfo(uint32_t id, LFrameQuery* query)
{
    if (id != kFrameInfoNextTime)
        return input_->GetInfo(id, query);
    if (!query || !input_->GetInfo(id, query))
        return false;
    query->value = std::max(query->value, last_ + interval_);
    return true;
}
