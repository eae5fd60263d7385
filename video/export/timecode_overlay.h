#pragma once

// Pieces of an export's frame chain: the source that draws a running time
// code and a level meter over its input's frames, the filter that scales
// frames to its own size, and the display aspect of a picture format.

#include "audio/stream/sound_source.h"
#include "core/formats/fractions.h"
#include "platform/graphics/font.h"
#include "video/pipeline/frame_pipeline.h"

#include <vector>

struct LTimecodeOverlayOptions
{
    bool showTimeCode = true;
    bool showMeter = false;
    bool showScale = false;
    platform::FontRef timeCodeFont; // null: the system font at 24 points
    platform::FontRef scaleFont;    // null: the system font at 10 points
};

class LTimecodeOverlaySource : public LFrameSource
{
public:
    // sound may be empty (no meter level); lengthMs ends the stream.
    LTimecodeOverlaySource(const LFrameSourceRef& input, const LSoundSource& sound, int64_t lengthMs,
                           double rate, const LTimecodeOverlayOptions& options);

    bool ReadFrame(LTaskContext* task, LFrameRecord* frame, uint32_t flags) override;
    bool Seek(int64_t timeMs) override;

    // The last level drawn, in dB (-127 for silence), and the last text.
    int LastLevel() const { return lastLevel_; }
    const std::string& LastText() const { return lastText_; }

private:
    bool Paint(LImageBuffer* image);
    int MeterLevel();

    LFrameSourceRef input_;
    LSoundSource sound_;
    std::vector<float> buffer_;
    int64_t lengthMs_ = 0;
    int64_t currentMs_ = 0;
    int32_t counter_ = 0;
    int64_t meterPosition_ = 0;
    int64_t framesPerVideoFrame_ = 0;
    LTimecodeOverlayOptions options_;
    int lastLevel_ = -127;
    std::string lastText_;
};

// The text of the time code of a frame counter: "%02d:%02d:%02d.%02d".
std::string FormatTimeCode(int32_t counter, double rate);

// trunc(10 log10(2 x mean square)) within -127..127; -127 for silence.
int MeterLevelOf(float meanSquare);

// Scales every frame of its input to its own size (the input's pixel format,
// square pixels); equal sizes pass without a copy.
class LScaleFrameFilter : public LFrameFilter
{
public:
    LScaleFrameFilter(const LFrameSourceRef& input, int32_t width, int32_t height);
    bool ReadFrame(LTaskContext* task, LFrameRecord* frame, uint32_t flags) override;

private:
    LFrameRecord buffer_;
};

// The display aspect of a picture format: 0/0 without a size, w/h reduced
// when the pixel aspect has a 0 term, else (n x w)/(d x h) reduced to terms
// of at most 2^31 - 1.
void ComputeDisplayAspect(LRational& out, const LImageFormat& format);
