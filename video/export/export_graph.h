#pragma once

// The graph of an export: opens the output for the settings' container and
// puts filters before the frame source and processes before the sound so
// that both arrive as the writer and the sink want them.

#include "audio/stream/sound_process.h"
#include "audio/stream/sound_sink.h"
#include "audio/stream/sound_source.h"
#include "core/files/replace_file.h"
#include "core/formats/fractions.h"
#include "video/pipeline/frame_pipeline.h"

#include <cstdint>

class LTaskContext;
struct VideoExportSettings;

// The standard channel layouts by index (the codec component's list).
constexpr int kChannelLayoutCount = 27;
int64_t ChannelLayoutMask(int index); // 0 outside the list
// The index of a mask in the list, 0xFFFFFFFF for any other mask.
uint32_t ChannelLayoutIndex(int64_t mask);
// The codec component's default layout of a channel count (0 when none).
int64_t DefaultChannelLayout(int channels);

// The sound remixed from one standard layout to another through the codec
// component's resampler.
class ChannelLayoutProcess : public LSoundProcess
{
public:
    ChannelLayoutProcess(int32_t sourceIndex, int32_t targetIndex) : source_(sourceIndex), target_(targetIndex) {}
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    int32_t SourceIndex() const { return source_; }
    int32_t TargetIndex() const { return target_; }

private:
    int32_t source_;
    int32_t target_;
};

// What the graph put before the sound, for the callers that report it.
struct LExportAudioSteps
{
    bool resampled = false;
    int32_t resampleRate = 0;
    bool layoutRemixed = false;
    int32_t layoutFrom = -1, layoutTo = -1;
    bool channelsConverted = false;
    bool limited = false;
};

// Frame-source builders: out receives the new node (or the null source for
// a failed input).
void MakeSquarePixelSource(LFrameSourceRef* out, const LFrameSourceRef& input, LRational aspect);
void ScaleFrameSource(LFrameSourceRef* out, const LFrameSourceRef& input, int32_t width, int32_t height);
void ConvertFramePixelsSource(LFrameSourceRef* out, const LFrameSourceRef& input, int32_t pixelFormat);
void PadFrameSource(LFrameSourceRef* out, const LFrameSourceRef& input, int32_t width, int32_t height);
void FrameRateSource(LFrameSourceRef* out, const LFrameSourceRef& input, double rate);

// The row stride a scaled frame gets: packed rows rounded up to 16 bytes.
uint64_t ScaledRowStride(int32_t pixelFormat, int32_t width);

// The size a w x h source is scaled to inside a W x H writer; a fitted side
// one pixel short of the writer's is snapped to it.
void FitExportFrame(int32_t w, int32_t h, int32_t W, int32_t H, int32_t* outW, int32_t* outH);

bool OpenVideoExportOutput(LTaskContext* task, const VideoFrameFormat& format, int32_t rate, uint8_t channels,
                           const LWriteTarget& path, FrameWriterHolder& writer, LSoundSink& sink,
                           const VideoExportSettings& settings, uint64_t extra1, uint64_t extra2);
bool BuildVideoExportGraph(LTaskContext* task, LFrameSourceRef& frames, int32_t rate, uint8_t channels,
                           const LWriteTarget& path, FrameWriterHolder& writer, LSoundSink& sink,
                           const VideoExportSettings& settings, uint64_t extra1, uint64_t extra2,
                           uint8_t flag);
// steps may be null.
bool LaunchVideoExport(LTaskContext* task, LFrameSourceRef& frames, LSoundSource& sound,
                       const LWriteTarget& path, FrameWriterHolder& writer, LSoundSink& sink,
                       const VideoExportSettings& settings, uint64_t extra1, uint64_t extra2, uint8_t flag,
                       int32_t layoutIndex, LExportAudioSteps* steps = nullptr);

// The writer status texts shown before the launch fails.
const char* VideoWriterFailureText(uint8_t status);
