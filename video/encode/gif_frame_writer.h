#pragma once

// The video export's animated GIF output: a frame writer over GifWriter.
// Each frame is held until the next one arrives, since a GIF frame carries
// its own display time; the last one is written when the writer goes.

#include "image/codecs/gif_writer.h"
#include "video/pipeline/frame_pipeline.h"

#include <memory>
#include <string>

// The loop count a "GIF_LoopTimes" setting stands for: 0 (endless) for 0 or
// less, -1 (no looping extension) above 0.
int32_t GifLoopCountForSetting(int32_t loopTimes);

class GifFrameWriter : public LFrameWriter
{
public:
    // Creates or truncates the file (read-write, close-on-exec); a file that
    // cannot be opened leaves the writer failed.
    GifFrameWriter(const std::string& path, int32_t width, int32_t height, double frameRate,
                   int32_t loopTimes);
    ~GifFrameWriter() override;

    // Writes the frame held so far, timed up to this one, and holds this one.
    bool WriteFrame(const LFrameRecord* frame) override;
    // Frames written to the file so far.
    uint64_t QueryWriter() override { return writer_ ? writer_->FrameCount() : 0; }
    // The time the last frame ends at (0: one frame period).
    void SetEndTime(int64_t timeMs) override { endTimeMs_ = timeMs; }

    bool IsOpen() const { return writer_ && writer_->IsOpen(); }

private:
    LFileOutputStream file_;
    std::unique_ptr<GifWriter> writer_;
    LImageBuffer held_;
    int64_t heldTimeMs_ = 0;
    bool holding_ = false;
    int64_t endTimeMs_ = 0;
};
