/*
 * Turns timed video frames into an animated GIF, running one frame behind its input. WriteFrame
 * writes the held copy once the next timestamp fixes its delay, then holds the new picture. The
 * destructor writes the last held copy and finishes the stream, so the file is complete only after
 * destruction.
 */
#include "video/encode/gif_frame_writer.h"

#include "core/threads/task_context.h"

#include <fcntl.h>

#include <algorithm>
#include <cmath>

int32_t GifLoopCountForSetting(int32_t loopTimes)
{
    return loopTimes <= 0 ? 0 : -1;
}

GifFrameWriter::GifFrameWriter(const std::string& path, int32_t width, int32_t height, double frameRate,
                               int32_t loopTimes)
    : file_(open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644))
{
    format_.image = LImageFormat::Make(kPixelFormatBGRA32, width, height);
    format_.frameRate = frameRate;
    // writer_ stays null here, so IsOpen is false and later WriteFrame calls fail.
    if (file_.fd < 0) {
        SetStatus(kNodeCannotWork);
        return;
    }
    writer_ = std::make_unique<GifWriter>(&file_);
    writer_->version = 2;
    // The fields are 16 bits wide; unclamped, a width of 65536 would wrap to 0.
    writer_->screen.width = uint16_t(std::clamp(width, 0, 65535));
    writer_->screen.height = uint16_t(std::clamp(height, 0, 65535));
    writer_->maxFrameWidth = writer_->screen.width;
    writer_->maxFrameHeight = writer_->screen.height;
    writer_->loopCount = GifLoopCountForSetting(loopTimes);
    writer_->dither = kDitherDiffusion;
    writer_->paletteMethod = kPaletteMedianCut;
}

bool GifFrameWriter::WriteFrame(const LFrameRecord* frame)
{
    if (!IsOpen() || !frame || !frame->IsValid()) {
        SetStatus(kNodeCannotWork);
        return false;
    }
    if (holding_) {
        LNullTaskContext ctx;
        // Frames at 0 and 40 ms give the first a delay of 40; a timestamp running backwards is
        // clamped to 0 instead of wrapping.
        const int64_t delay = frame->timeMs - heldTimeMs_;
        if (writer_->WriteFrame(&ctx, &held_, uint32_t(std::clamp<int64_t>(delay, 0, UINT32_MAX)), 2) != 0) {
            SetStatus(kNodeCannotWork);
            return false;
        }
        timeExtent_ = heldTimeMs_;
    }
    // The pipeline reuses its record: keep a copy of our own.
    if (!LImageBuffer::CopyFrom(&held_, &frame->image)) {
        // Keeps the destructor from writing a picture whose copy failed.
        holding_ = false;
        SetStatus(kNodeOutOfMemory);
        return false;
    }
    heldTimeMs_ = frame->timeMs;
    holding_ = true;
    return true;
}

GifFrameWriter::~GifFrameWriter()
{
    if (IsOpen()) {
        if (holding_ && held_.IsValid() && held_.Pixels()) {
            int64_t delay = 0;
            // A set end time takes precedence over the frame period, which at 25 fps is 40 ms. A
            // delay of 0 or less drops the last frame.
            if (endTimeMs_ > 0)
                delay = endTimeMs_ - heldTimeMs_;
            else if (std::fabs(format_.frameRate) > 2.220446049250313e-16)
                delay = int64_t(1000.0 / format_.frameRate);
            if (delay > 0) {
                LNullTaskContext ctx;
                writer_->WriteFrame(&ctx, &held_, uint32_t(std::min<int64_t>(delay, UINT32_MAX)), 2);
            }
        }
        writer_->Finish();
    }
    file_.Close();
}
