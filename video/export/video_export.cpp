/*
 * Builds the picture stream of an export and writes it with the sound to a media file. A
 * background becomes a frame source, the chosen overlays wrap it one around the other, and the run
 * pulls frames through that chain into an encoder set up from the output's extension. The encoder
 * writes to a temporary, which takes the target's name only after the conversion is done and the
 * writer's result, if there is one, shows no error. The watermark source keeps a pointer to the
 * export options, so these must outlive the chain.
 */
#include "video/export/video_export.h"

#include "core/files/replace_file.h"
#include "core/text/paths.h"
#include "core/threads/task_context.h"
#include "image/codecs/image_files.h"
#include "image/processing/image_resize.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/text_layout.h"
#include "video/convert/video_conversion.h"
#include "video/encode/encoding_jobs.h"
#include "video/encode/ffmpeg_output.h"
#include "video/encode/video_export_settings.h"
#include "video/export/export_graph.h"
#include "video/export/timecode_overlay.h"
#include "video/mux/media_muxer_output.h"
#include "video/pipeline/solid_color_frame_source.h"
#include "video/pipeline/still_image_frame_source.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

constexpr double kNearZero = 2.2e-16;

// Falls back to the system font at the same pixel size when the family gives no font, so text
// stays near the size the layout counts on.
platform::FontRef FontOf(const char* family, double pixels)
{
    platform::FontRef font = platform::Font::FromFamily(family, false, false, 400, pixels);
    return font ? font : platform::Font::System(pixels);
}

platform::Size Measure(const char* text, const platform::FontRef& font, double width)
{
    platform::TextLayout layout;
    platform::TextStyle style;
    style.font = font;
    layout.SetStyle(style);
    layout.SetContainer(width, platform::TextLayout::kUnbounded);
    layout.SetText(text);
    return layout.Measure();
}

// Common start values for a video encoder block. FillVideoExportSettings applies them first and
// then overwrites bit rate or quality for some containers; applied later, they would undo those
// choices.
void StartBlocks(VideoEncoderParams& p)
{
    p.automaticBitRate = 1;
    p.qualityLevel = 3;
    p.bitRate = 0;
    p.keyFrameIntervalFlag = 1;
    p.keyFrameInterval = 300;
}

// Resolution 0 gives level 4 and 2 gives level 1, while 1 and unknown values share 3.
uint32_t QualityOfResolution(int32_t resolution)
{
    switch (resolution) {
    case 0:
        return 4;
    case 2:
        return 1;
    default:
        return 3;
    }
}

} // namespace

// Width and height are both input and output. True means a size was missing and a default was
// filled in; false means the given size was kept or adjusted, so it is no failure. Null options
// count as 16:9.
bool FitFrameToAspect(const ExportVideoOptions* options, int32_t* width, int32_t* height)
{
    const int32_t aspect = options ? options->aspectRatio : kExportAspect16x9;
    const bool zero = *width == 0 || *height == 0;
    // An unknown aspect value is treated like the original aspect: a given size stays untouched.
    if (aspect == kExportAspectOriginal || (aspect != kExportAspect16x9 && aspect != kExportAspect4x3)) {
        if (!zero)
            return false;
        *width = 1920;
        *height = 1080;
        return true;
    }
    if (zero) {
        *width = aspect == kExportAspect4x3 ? 1400 : 1920;
        *height = aspect == kExportAspect4x3 ? 1050 : 1080;
        return true;
    }
    // One side grows and the other stays, so no part of the given size is lost. For 16:9, 1920 x
    // 800 has ratio 2.4 and gets height 1080; 1440 x 1080 has ratio 1.33 and gets width 1920.
    const float ratio = aspect == kExportAspect4x3 ? 1.3333334f : 1.7777778f;
    const float r = float(*width) / float(*height);
    if (r > ratio)
        *height = int32_t(std::trunc(float(*width) / ratio));
    else if (r < ratio)
        *width = int32_t(std::trunc(float(*height) * ratio));
    return false;
}

// The comparison is exact, so the extension needs its dot and lower case: ".mp4" gives 4, ".MP4"
// gives -1. Null and extensions outside the table give -1 too.
int32_t ContainerTypeOfExtension(const char* extension)
{
    static const struct
    {
        char extension[12];
        int32_t type;
    } kTable[22] = {
        {".avi", 0},  {".wmv", 1},  {".asf", 1},   {".mpg", 2},  {".3gp", 3},   {".mp4", 4},
        {".m4v", 18}, {".mov", 5},  {".flv", 6},   {".dpg", 8},  {".swf", 9},   {".rm", 10},
        {".gif", 11}, {".dv", 12},  {".m2ts", 13}, {".mkv", 15}, {".divx", 19}, {".xvid", 20},
        {".apng", 22}, {".amv", 21}, {".ogv", 16}, {".webm", 17},
    };
    if (!extension)
        return -1;
    for (const auto& row : kTable)
        if (std::strcmp(row.extension, extension) == 0)
            return row.type;
    return -1;
}

// The characters are replaced in the whole path before the title is taken from it. A null path
// counts as empty.
std::string ExportFileNameOf(const char* documentPath)
{
    std::string path = documentPath ? documentPath : "";
    std::replace(path.begin(), path.end(), '@', '-');
    std::replace(path.begin(), path.end(), ':', '_');
    // Room for a title as long as the path plus its terminator; the string is cut to the real
    // length afterwards.
    std::string title(path.size() + 1, '\0');
    GetFileTitle(title.data(), path.c_str());
    title.resize(std::strlen(title.c_str()));
    return title;
}

// Resets the settings, fills in start values, then overwrites what the container needs, so the
// order of these steps matters. A type without a case, such as -1 for an unknown extension, keeps
// the start values.
void FillVideoExportSettings(VideoExportSettings* s, int32_t containerType, int32_t resolution)
{
    *s = VideoExportSettings{};
    StartBlocks(s->general.video);
    s->general.audio.automaticBitRate = 1;
    s->general.audio.qualityLevel = 3;
    s->general.audio.bitRate = 192;
    StartBlocks(s->avi.h264);
    StartBlocks(s->avi.mpeg4);
    StartBlocks(s->threeGp.mpeg4);
    StartBlocks(s->transport.video);
    s->realTime = 0;
    s->frames.resize = 0;
    s->frames.changeFrameRate = 0;
    s->frames.constantFrameRate = 0;
    s->frames.scalingMode = 0;
    s->frames.width = 768;
    s->frames.height = 576;
    s->frames.frameRate = 30.0;
    s->containerType = containerType;
    switch (containerType) {
    case kContainerMp4:
    case kContainerMov:
    case kContainerMatroska:
        s->general.videoCodec = kVideoCodecH264;
        s->general.video.automaticBitRate = 1;
        s->general.video.bitRate = 1024;
        s->general.audioCodec = kAudioCodecAac;
        s->general.audio.automaticBitRate = 1;
        s->general.audio.qualityLevel = 3;
        s->general.audio.bitRate = 192;
        s->general.keepSourceChannels = 1;
        s->general.channelLimit = 2;
        if (containerType == kContainerMp4) {
            s->mp4Psp = 0;
            s->mp4Ipod = 0;
        }
        s->general.video.qualityLevel = QualityOfResolution(resolution);
        break;
    case kContainerAvi:
        s->avi.externalCompressor = 0;
        s->avi.codecChoice = 2;
        s->avi.h264.bitRate = 8192;
        s->avi.mpeg4.qualityLevel = 3;
        s->avi.mpeg4.bitRate = 8192;
        s->avi.audioBitRate = 192;
        s->avi.sampleRate = 44100;
        s->avi.channels = 2;
        // Of the two AVI video blocks only the H.264 one follows the resolution; the MPEG-4 block
        // stays at level 3.
        s->avi.h264.qualityLevel = QualityOfResolution(resolution);
        break;
    case kContainerAsf:
        // These bit rates are fixed, so the resolution has no effect on this container.
        s->wmv.asf = 0;
        s->wmv.videoBitRate = 4096;
        s->wmv.maxVideoBitRate = 8192;
        s->wmv.audioBitRate = 128;
        break;
    default:
        break;
    }
}

// Whole seconds and the rest are converted apart, so the full frame count is not multiplied by
// 1000, which could overflow. 100000 frames at 44100 give 2 x 1000 + 11800 x 1000 / 44100 = 2267
// ms.
int64_t SoundDurationMs(int64_t frames, int32_t rate)
{
    if (rate <= 0)
        return 0;
    return frames / rate * 1000 + frames % rate * 1000 / rate;
}

// The smaller limit wins, which keeps the text in proportion in narrow pictures: 1920 x 1080 gives
// 1080 / 35 = 30.9, and 1080 x 1920 gives 1080 / 45 = 24.
double WatermarkFontPixels(int32_t width, int32_t height)
{
    return std::min(float(height) / 35.0f, float(width) / 45.0f);
}

// Takes format and time extent over from the input, since it changes pixels only. options may be
// null; otherwise it is read again at each drawn frame.
WatermarkFrameSource::WatermarkFrameSource(const LFrameSourceRef& input, const ExportVideoOptions* options,
                                           const char* text, double fontPixels)
    : input_(input), options_(options), font_(FontOf("Tahoma", fontPixels)), text_(text)
{
    format_ = input_->Format();
    timeExtent_ = input_->TimeExtent();
}

// Ends when its input does, unlike the time code overlay, which goes on drawing over the last
// picture.
bool WatermarkFrameSource::ReadFrame(LTaskContext* task, LFrameRecord* frame, uint32_t flags)
{
    if ((task && task->IsCancelled()) || !input_->ReadFrame(task, frame, flags))
        return false;
    LImageBuffer& image = frame->image;
    // The canvas draws on BGRA32 in memory; other formats go there and back.
    const LImageFormat own = image.format;
    LImageBuffer converted;
    LImageBuffer* target = &image;
    if (own.pixelFormat != kPixelFormatBGRA32) {
        converted.format = LImageFormat::Make(kPixelFormatBGRA32, own.width, own.height);
        if (!LImageBuffer::ConvertToFormat(&converted, &image))
            return false;
        target = &converted;
    }
    uint8_t* pixels = target->PrepareAndGetPixels();
    if (!pixels)
        return false;
    const int W = target->format.width, H = target->format.height;
    auto canvas = platform::Canvas::ForPixels(pixels, W, H, size_t(target->strides[0]),
                                              platform::PixelLayout::StraightBGRA());
    if (!canvas)
        return false;
    canvas->Translate(0, H);
    canvas->Scale(1, -1); // y down from the top row
    // Rounded up so that the layout box made from these sizes is not smaller than the text.
    const int tw = int(std::ceil(Measure(text_, font_, platform::TextLayout::kUnbounded).width));
    const int th = int(std::ceil(Measure(text_, font_, W).height));
    const int x = (W - tw) / 2;
    int y;
    // The text moves up when the time code or meter is drawn, as those take the bottom edge. With
    // H 1080 and th 40, y is 1080 - 260 = 820 on the default background, 920 on the others, and
    // 1020 without those overlays.
    if (options_ && (options_->includeVolumeVisualizer || options_->includeTimeVisualizer)) {
        const double f = options_->backgroundType == kExportBackgroundDefault ? 6.5 : 4.0;
        y = H - int(std::trunc(f * th));
    } else {
        y = H - int(std::trunc(1.5 * th));
    }
    platform::TextLayout layout;
    platform::TextStyle style;
    style.font = font_;
    style.colour = {200 / 255.0, 200 / 255.0, 200 / 255.0, 1.0};
    layout.SetStyle(style);
    layout.SetContainer(double(tw), double(th));
    layout.SetText(text_);
    layout.Draw(*canvas, {double(x), double(y)});
    canvas->Flush();
    canvas.reset(); // writes the pixels back
    lastX_ = x;
    lastY_ = y;
    lastHeight_ = th;
    // Has to follow the canvas's release, or the conversion would copy pixels that lack the text.
    if (target != &image) {
        LImageBuffer back;
        back.format = LImageFormat::Make(own.pixelFormat, own.width, own.height);
        if (!LImageBuffer::ConvertToFormat(&back, &converted))
            return false;
        image.MoveFrom(back);
    }
    return true;
}

// An empty reference means no background could be made. Check for it before AddExportOverlays,
// which calls through the reference at once.
LFrameSourceRef MakeStillBackground(const ExportVideoOptions& options, int64_t durationMs)
{
    switch (options.backgroundType) {
    case kExportBackgroundDefault: {
        LImageBuffer picture;
        // This picture goes into the source at its own size; the aspect option is not consulted.
        if (LoadResourceImage(&picture, kDefaultBackgroundPicture, 4) == 0 || !picture.IsValid())
            return LFrameSourceRef();
        return LFrameSourceRef(new LStillImageFrameSource(picture, durationMs, options.frameRate));
    }
    case kExportBackgroundImage: {
        int32_t w = 0, h = 0;
        // Zero sizes ask FitFrameToAspect for its defaults: 1400 x 1050 for 4:3, 1920 x 1080
        // otherwise.
        FitFrameToAspect(&options, &w, &h);
        if (!options.backgroundImage.IsValid())
            return LFrameSourceRef();
        LImageBuffer scaled;
        ResizeImage(const_cast<LImageBuffer&>(options.backgroundImage), scaled, w, h, 1);
        if (!scaled.IsValid())
            return LFrameSourceRef();
        return LFrameSourceRef(new LStillImageFrameSource(scaled, durationMs, options.frameRate));
    }
    case kExportBackgroundNone: {
        int32_t w = 0, h = 0;
        FitFrameToAspect(&options, &w, &h);
        // Milliseconds between frames, 40 for a rate of 25. A rate of zero gives 0 instead of a
        // division by zero.
        const double interval = std::fabs(options.frameRate) < kNearZero ? 0.0 : 1000.0 / options.frameRate;
        LImageFormat format = LImageFormat::Make(kPixelFormatBGRA32, w, h);
        auto* source = new LSolidColorFrameSource(format, LSolidColor{}, durationMs, interval, false, 0);
        LFrameSourceRef ref(source);
        return ref;
    }
    default:
        return LFrameSourceRef();
    }
}

// The time code and meter go on first and the watermark wraps them, so it is drawn last. With no
// overlay chosen, the background comes back as it is.
LFrameSourceRef AddExportOverlays(const LFrameSourceRef& background, const ExportVideoOptions& options,
                                  const LSoundSource& sound, int64_t durationMs)
{
    LFrameSourceRef frames = background;
    if (frames->IsFailed())
        return frames;
    const int32_t H = frames->Format().image.height;
    if (options.includeVolumeVisualizer || options.includeTimeVisualizer) {
        LTimecodeOverlayOptions overlay;
        overlay.showTimeCode = options.includeTimeVisualizer != 0;
        overlay.showMeter = options.includeVolumeVisualizer != 0;
        overlay.showScale = false;
        // Integer division gives whole pixel sizes: a height of 1080 gives 72 here and 21 for the
        // scale.
        overlay.timeCodeFont = FontOf("Tahoma", double(H / 15));
        overlay.scaleFont = FontOf("Arial", double(H / 50));
        // A usable sound sets the length at which the overlay stops giving frames; durationMs
        // applies when there is no sound or its status is not ok.
        const int64_t lengthMs = !sound.IsEmpty() && sound->GetStatus() == kStreamOk
                                     ? SoundDurationMs(sound->GetLength(), sound->GetRate())
                                     : durationMs;
        frames = LFrameSourceRef(new LTimecodeOverlaySource(frames, sound, lengthMs, options.frameRate, overlay));
    }
    if (options.includeWatermark) {
        const LImageFormat& f = frames->Format().image;
        frames = LFrameSourceRef(
            new WatermarkFrameSource(frames, &options, kWatermarkText, WatermarkFontPixels(f.width, f.height)));
    }
    return frames;
}

// frames and sound are taken by value so that they can be handed to the job and let go here. Once
// the temporary exists, this function owns its descriptor and closes it on the way out.
int RunVideoExport(LTaskContext* task, const ExportVideoOptions& options, LFrameSourceRef frames,
                   LSoundSource sound, const char* runTitle)
{
    char extension[260] = {};
    GetFileExtension(extension, options.outputPath.c_str());
    VideoExportSettings settings;
    FillVideoExportSettings(&settings, ContainerTypeOfExtension(extension), options.resolution);

    // One temporary of the same extension beside the target: the writers
    // write it through the descriptor it was made with, and it is committed
    // here once, only while its name still holds that file.
    int descriptor = -1;
    const std::string temp = MakeSiblingTempFile(options.outputPath.c_str(), &descriptor);
    if (temp.empty())
        return kVideoExportFailed;
    // For the paths that give up before the commit. It closes the descriptor, so it must not run
    // twice.
    const auto discard = [&] {
        // Whatever holds the name now goes; a link there is removed, never followed.
        unlink(temp.c_str());
        close(descriptor);
    };

    FrameWriterHolder writer;
    MakeFailedFrameWriter(&writer, kNodeCannotWork);
    LSoundSink sink;
    if (!LaunchVideoExport(task, frames, sound, LWriteTarget(temp.c_str(), descriptor), writer, sink,
                           settings, 0, 0, 0, -1)) {
        // Writer and sink are let go first, so neither is still held here when the temporary is
        // unlinked and its descriptor closed.
        writer = FrameWriterHolder();
        sink = LSoundSink();
        discard();
        return kVideoExportFailed;
    }
    // Fetched while the writer is still at hand; the shared result outlives it and is read once
    // the job is gone.
    std::shared_ptr<LMuxerOutputResult> result = MuxerOutputResultOf(writer.Get());
    int outcome;
    {
        LVideoConversionJob job;
        job.frames = frames;
        job.encoder = writer;
        job.sound = sound;
        job.audioSink = sink;
        job.stopAtEnd = true;
        // Leaves the job with the only references held in this function. A writer kept here would
        // live past the block, and the result would be read before the file was finished.
        frames = LFrameSourceRef();
        writer = FrameWriterHolder();
        sound = LSoundSource();
        sink = LSoundSink();
        outcome = RunVideoConversion(task, job, runTitle, 0);
        // The job's end releases the writer, which finishes and closes the file.
    }
    bool written = outcome == kConversionDone;
    // A finished conversion is not enough: the writer must also have completed without a write
    // error. Without a result object the outcome alone decides.
    if (written && result)
        written = result->completed && result->writeError == 0;
    // The target has not been touched yet, so a failed or cancelled run leaves an earlier file at
    // that path as it was.
    if (!written) {
        discard();
        return outcome == kConversionCancelled ? kVideoExportCancelled : kVideoExportFailed;
    }
    // The commit needs the descriptor to tell its own file from another under the same name, so
    // the close comes after it.
    const bool placed = CommitSiblingDescriptor(descriptor, temp.c_str(), options.outputPath.c_str());
    close(descriptor);
    return placed ? kVideoExportDone : kVideoExportFailed;
}
