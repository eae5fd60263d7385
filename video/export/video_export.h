#pragma once

// Export to Video without its windows: the options both wizard pages edit,
// the frame size rule, the container of an extension, the settings record
// of an export, the still and black backgrounds with their overlays, and the
// run that writes the file.

#include "audio/stream/sound_source.h"
#include "image/processing/image_buffer.h"
#include "platform/graphics/font.h"
#include "video/pipeline/frame_pipeline.h"

#include <cstdint>
#include <string>

class LTaskContext;
struct VideoExportSettings;

enum : int32_t
{
    kExportBackgroundDefault = 1,
    kExportBackgroundImage = 2,
    kExportBackgroundWaveform = 3,
    kExportBackgroundSpectrum = 4,
    kExportBackgroundNone = 5,
};

enum : int32_t
{
    kExportAspect16x9 = 0,
    kExportAspect4x3 = 1,
    kExportAspectOriginal = 2,
};

struct ExportVideoOptions
{
    int32_t backgroundType = kExportBackgroundDefault;
    int32_t frameWidthIndex = 1;
    LImageBuffer backgroundImage;
    uint8_t includeWatermark = 1;
    uint8_t includeVolumeVisualizer = 1;
    uint8_t includeTimeVisualizer = 1;
    uint8_t fixedOutput = 0;
    std::string fileName;
    std::string outputPath;
    double frameRate = 30.0;
    int32_t resolution = 0; // 0 High, 1 Medium, 2 Low
    int32_t aspectRatio = kExportAspect16x9;
};

// The picture the default background shows.
constexpr int32_t kDefaultBackgroundPicture = 677;
// The picture the background page checks it can load.
constexpr int32_t kDefaultBackgroundPagePicture = 2144;
constexpr const char* kWatermarkText = "Created with Klangor \xC2\xA9 Orvo Software.";

// The frame size for the aspect choice: a 0 side gives the default size of
// the choice and true; otherwise the size is cut to the ratio (or kept for
// "Original") and the answer is false.
bool FitFrameToAspect(const ExportVideoOptions* options, int32_t* width, int32_t* height);

// The container type of an extension with its dot (case matters), -1 for
// none.
int32_t ContainerTypeOfExtension(const char* extension);

// The document's file name as the proposed base name: "@" -> "-",
// ":" -> "_", then without folder and extension.
std::string ExportFileNameOf(const char* documentPath);

// The settings record of an export into a container, quality by resolution.
void FillVideoExportSettings(VideoExportSettings* settings, int32_t containerType, int32_t resolution);

// Export duration in ms of frames at rate (44100 for rate 0 without a
// source is the caller's business); 0 when the rate is not positive.
int64_t SoundDurationMs(int64_t frames, int32_t rate);

// The credit line over its input's frames.
class WatermarkFrameSource : public LFrameSource
{
public:
    WatermarkFrameSource(const LFrameSourceRef& input, const ExportVideoOptions* options, const char* text,
                         double fontPixels);
    bool ReadFrame(LTaskContext* task, LFrameRecord* frame, uint32_t flags) override;
    bool Seek(int64_t timeMs) override { return input_->Seek(timeMs); }

    // The box the text took in the last frame.
    int32_t LastX() const { return lastX_; }
    int32_t LastY() const { return lastY_; }
    int32_t LastTextHeight() const { return lastHeight_; }

private:
    LFrameSourceRef input_;
    const ExportVideoOptions* options_;
    platform::FontRef font_;
    const char* text_;
    int32_t lastX_ = 0, lastY_ = 0, lastHeight_ = 0;
};

// The font size of the credit line over a frame of W x H.
double WatermarkFontPixels(int32_t width, int32_t height);

// The frame source of background types 1, 2 and 5 (the null source for
// others or when the picture is missing).
LFrameSourceRef MakeStillBackground(const ExportVideoOptions& options, int64_t durationMs);

// The level meter and time stamp, then the credit line, over a background.
LFrameSourceRef AddExportOverlays(const LFrameSourceRef& background, const ExportVideoOptions& options,
                                  const LSoundSource& sound, int64_t durationMs);

enum : int
{
    kVideoExportDone = 0,
    kVideoExportCancelled = 1,
    kVideoExportFailed = 2,
};

// Builds the settings, launches the graph and runs the conversion into
// options.outputPath. The file is written under a temporary name beside the
// target and renamed over it only when the run is done and the writer
// reports no error, so a cancel or failure leaves an existing file as it was.
// frames is the background with its overlays; sound may be empty.
int RunVideoExport(LTaskContext* task, const ExportVideoOptions& options, LFrameSourceRef frames,
                   LSoundSource sound, const char* runTitle);
