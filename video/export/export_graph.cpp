/*
 * Turns a frame source and a sound into what an opened writer and sink accept, by wrapping each
 * handle in further nodes. LaunchVideoExport is the outermost step: it has BuildVideoExportGraph
 * open the output and complete the picture chain, then adapts the sound to the sink. The output is
 * opened midway, because its format depends on the square-pixel frames and every later filter
 * depends on the format the writer reports. The builders are called with one handle as both input
 * and output, so each must finish with the input before it assigns the result.
 */
#include "video/export/export_graph.h"

#include "audio/stream/channel_convert.h"
#include "audio/stream/peak_limiter.h"
#include "audio/stream/resample.h"
#include "core/threads/task_context.h"
#include "platform/media/codec_component.h"
#include "video/encode/channel_remix_source.h"
#include "video/encode/encoding_jobs.h"
#include "video/encode/video_export_settings.h"
#include "video/export/timecode_overlay.h"
#include "video/pipeline/frame_filters.h"
#include "video/pipeline/look_ahead_frame_source.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// A position in this table is the layout index that ChannelLayoutProcess and LaunchVideoExport
// pass around, so reordering entries changes what a given index means. The set bits of a mask give
// its channel count.
constexpr int64_t kLayoutMasks[kChannelLayoutCount] = {
    0x4,   0x3,   0xB,   0x103, 0x7,   0xF,   0x107, 0x10F, 0x603, 0x33,  0x607, 0x60F, 0x37, 0x3F,
    0x707, 0x6C3, 0x137, 0x70F, 0x13F, 0x6CB, 0x637, 0x6C7, 0x63F, 0x6CF, 0xFF,  0x737, 0x60000000};

// The level above which the export's sound goes through a limiter: the
// single-precision value 0x3F7FFE00.
float LimiterThreshold()
{
    // The bits are copied rather than written as a decimal so that the value is exact: 512 steps
    // of 2^-24 below 1.0, which is 32767/32768 or about 0.99997.
    const uint32_t bits = 0x3F7FFE00u;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool CodecComponentPresent()
{
    return platform::media::GetCodecComponentState().resolved;
}

int ChannelsOfMask(int64_t mask)
{
    return std::popcount(uint64_t(mask));
}

// Every node of the chain holds its input; the handle takes the new node.
void Replace(LFrameSourceRef& handle, LFrameSource* node)
{
    handle = LFrameSourceRef(node);
}

} // namespace

int64_t ChannelLayoutMask(int index)
{
    return index >= 0 && index < kChannelLayoutCount ? kLayoutMasks[index] : 0;
}

// Mask 0 is not in the table, so a channel count without a default layout also ends in 0xFFFFFFFF,
// which LaunchVideoExport sees as -1 after its cast to int32_t.
uint32_t ChannelLayoutIndex(int64_t mask)
{
    for (int i = 0; i < kChannelLayoutCount; ++i)
        if (kLayoutMasks[i] == mask)
            return uint32_t(i);
    return 0xFFFFFFFFu;
}

int64_t DefaultChannelLayout(int channels)
{
    // The codec component's defaults for one to eight channels.
    static const int64_t kDefaults[9] = {0, 0x4, 0x3, 0x7, 0x107, 0x37, 0x3F, 0x13F, 0x63F};
    return channels >= 1 && channels <= 8 ? kDefaults[channels] : 0;
}

void ChannelLayoutProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    // An empty or failed input is handed on as it is, so the caller still finds the original
    // status.
    if (input.IsEmpty() || input->GetStatus() != kStreamOk) {
        out = input;
        return;
    }
    // The channel count changes only when both indices are in the table and the source layout has
    // as many channels as the input really delivers. With source 1 (0x3), target 13 (0x3F) and
    // two-channel input the result is 6; with a six-channel input the same pair leaves 6
    // untouched.
    uint8_t outChannels = input->GetChannels();
    if (source_ >= 0 && source_ < kChannelLayoutCount && target_ >= 0 && target_ < kChannelLayoutCount &&
        kLayoutMasks[source_] != 0 && ChannelsOfMask(kLayoutMasks[source_]) == input->GetChannels())
        outChannels = uint8_t(ChannelsOfMask(kLayoutMasks[target_]));
    // The remix stream is not ready (silence, its own status) when the
    // resampler cannot be made; the export goes on with its pictures.
    LSoundSource remixed(new LChannelRemixSource(input, outChannels));
    // LaunchVideoExport passes the same object as out and input, so the new stream is complete
    // before out is overwritten.
    out = remixed;
}

uint64_t ScaledRowStride(int32_t pixelFormat, int32_t width)
{
    static const int kBytes[] = {4, 3, 2, 2, 2, 4, 3, 4, 2};
    int bytes = 0;
    if (pixelFormat >= 0 && pixelFormat <= 8)
        bytes = kBytes[pixelFormat];
    else if (pixelFormat == kPixelFormatIndexed4 || pixelFormat == kPixelFormatIndexed8)
        bytes = 1;
    else
        return 0;
    // Three bytes by 101 pixels is 303, which becomes 304. The product is formed in 64 bits, and a
    // negative width counts as 0.
    return (uint64_t(bytes) * uint64_t(width < 0 ? 0 : width) + 15) / 16 * 16;
}

void FitExportFrame(int32_t w, int32_t h, int32_t W, int32_t H, int32_t* outW, int32_t* outH)
{
    int32_t fw = W, fh = H;
    // A source without a usable size gets the full writer size.
    if (w > 0 && h > 0) {
        // The largest w:h box inside W x H.
        if (int64_t(W) * h <= int64_t(H) * w) {
            fw = W;
            fh = int32_t(int64_t(W) * h / w);
        } else {
            fh = H;
            fw = int32_t(int64_t(H) * w / h);
        }
        // The division truncates, which can leave a side one pixel short. For 1366x768 in 1280x720
        // the height comes to 983040 / 1366 = 719 and is snapped to 720, so no one-pixel strip is
        // left for padding.
        if (std::abs(fw - W) == 1)
            fw = W;
        if (std::abs(fh - H) == 1)
            fh = H;
    }
    *outW = fw;
    *outH = fh;
}

void MakeSquarePixelSource(LFrameSourceRef* out, const LFrameSourceRef& input, LRational aspect)
{
    if (input->IsFailed()) {
        *out = LFrameSourceRef();
        return;
    }
    const LImageFormat& f = input->Format().image;
    // A zero in the given aspect means it is worked out from the image format; if that gives a
    // zero too, out becomes the null source, which also keeps the divisions below from dividing by
    // zero.
    if (aspect.num == 0 || aspect.den == 0) {
        ComputeDisplayAspect(aspect, f);
        if (aspect.num == 0 || aspect.den == 0) {
            *out = LFrameSourceRef();
            return;
        }
    }
    // The sign of a stored size is dropped here, so only its magnitude counts. The values are
    // copied before out is assigned, since f refers into the input's format.
    const int64_t w = std::llabs(int64_t(f.width)), h = std::llabs(int64_t(f.height));
    int64_t nw = h * aspect.num / aspect.den;
    if (nw < 0)
        nw = 0;
    int64_t nh = h;
    // One side is stretched and neither is shrunk. 720x576 at 16:9 gives 1024x576, because 1024 is
    // wider than 720; 720x480 at 4:3 would give only 640, so the width stays 720 and the height
    // grows to 540.
    if (nw <= w) {
        nw = w;
        nh = int64_t(aspect.den) * w / aspect.num;
    }
    nw += nw & 1;
    nh += nh & 1;
    // The scale filter gives square pixels; at an unchanged size it passes
    // the frames through without a copy.
    ScaleFrameSource(out, input, int32_t(nw), int32_t(nh));
}

void ScaleFrameSource(LFrameSourceRef* out, const LFrameSourceRef& input, int32_t width, int32_t height)
{
    if (input->IsFailed()) {
        *out = LFrameSourceRef();
        return;
    }
    int32_t format = input->Format().image.pixelFormat;
    // These YUV formats share chroma samples between neighbouring pixels, so odd sizes are rounded
    // up to even. The range test depends on the enum keeping them next to each other.
    if (format >= kPixelFormatYUY2 && format <= kPixelFormatNV12) {
        width += width & 1;
        height += height & 1;
    }
    // The result is a real node rather than the null source, so a caller can read kNodeZeroSize
    // from it.
    if (width == 0 || height == 0) {
        // A node that reports the zero size as its status.
        class ZeroSizeSource : public LFrameSource
        {
        public:
            ZeroSizeSource() { Fail(kNodeZeroSize); }
            bool ReadFrame(LTaskContext*, LFrameRecord*, uint32_t) override { return false; }
            bool Seek(int64_t) override { return false; }
        };
        *out = LFrameSourceRef(new ZeroSizeSource);
        return;
    }
    // Working on a copy keeps the input intact when out is the same handle, and lets a conversion
    // be put in front of the scaler.
    LFrameSourceRef source = input;
    if (format == kPixelFormatYUY2) {
        ConvertFramePixelsSource(&source, source, kPixelFormatI420);
        format = kPixelFormatI420;
    } else if (format == kPixelFormatRGBA32) {
        ConvertFramePixelsSource(&source, source, kPixelFormatBGRA32);
        format = kPixelFormatBGRA32;
    }
    *out = LFrameSourceRef(new LScaleFrameFilter(source, width, height));
}

void ConvertFramePixelsSource(LFrameSourceRef* out, const LFrameSourceRef& input, int32_t pixelFormat)
{
    if (input->IsFailed()) {
        *out = LFrameSourceRef();
        return;
    }
    *out = LFrameSourceRef(new LPixelFormatFilter(input, pixelFormat));
}

void PadFrameSource(LFrameSourceRef* out, const LFrameSourceRef& input, int32_t width, int32_t height)
{
    if (input->IsFailed()) {
        *out = LFrameSourceRef();
        return;
    }
    LFrameSourceRef source = input;
    // Formats from kPixelFormatIndexed4 upwards are turned into BGRA32 first, so the centring
    // filter does not receive them.
    if (source->Format().image.pixelFormat >= kPixelFormatIndexed4) {
        ConvertFramePixelsSource(&source, source, kPixelFormatBGRA32);
        if (source->IsFailed()) {
            *out = LFrameSourceRef();
            return;
        }
    }
    *out = LFrameSourceRef(new LCentreFilter(source, width, height));
}

void FrameRateSource(LFrameSourceRef* out, const LFrameSourceRef& input, double rate)
{
    if (input->IsFailed()) {
        *out = LFrameSourceRef();
        return;
    }
    LFrameSourceRef ahead;
    MakeLookAheadFrameSource(&ahead, input);
    *out = LFrameSourceRef(new LMinIntervalFilter(ahead, rate));
}

const char* VideoWriterFailureText(uint8_t status)
{
    switch (status) {
    case kNodeNoCodec:
        // This text holds a %s, so it must be shown through a formatting call that supplies the
        // component's name; the other texts are plain.
        return "Codec component is corrupted, missing or inaccessible. Please delete the component %s and retry.";
    case kNodeOutOfMemory:
        return "Ran out of memory. Please close some other apps and retry.";
    default:
        return "Unknown error.";
    }
}

bool OpenVideoExportOutput(LTaskContext* task, const VideoFrameFormat& format, int32_t rate, uint8_t channels,
                           const LWriteTarget& path, FrameWriterHolder& writer, LSoundSink& sink,
                           const VideoExportSettings& settings, uint64_t extra1, uint64_t extra2)
{
    VideoFrameFormat wanted = format;
    if (wanted.frameRate == 0)
        wanted.frameRate = 30.0;
    // Both values must be nonzero for a sound track; LaunchVideoExport passes 0 and 0 when there
    // is no usable sound.
    const bool withAudio = rate != 0 && channels != 0;
    switch (settings.containerType) {
    case kContainerAvi:
        // AVI takes its sound rate and channel count from the settings instead of the arguments,
        // so the sink may differ from the source. LaunchVideoExport closes that gap afterwards.
        if (withAudio) {
            writer = FrameWriterHolder();
            sink = LSoundSink();
            CreateVideoAudioOutput(task, path, wanted, settings.avi.sampleRate, settings.avi.channels, settings,
                                   &writer, &sink);
        } else {
            CreateVideoOutput(&writer, task, path, wanted, settings);
        }
        break;
    case kContainerMp4:
    case kContainerMov:
    case kContainerMatroska:
    case kContainerAsf:
        if (withAudio)
            CreateVideoAudioOutput(task, path, wanted, uint32_t(rate), channels, settings, &writer, &sink, extra1,
                                   extra2);
        else
            CreateVideoOutput(&writer, task, path, wanted, settings, extra1, extra2);
        break;
    default:
        SetResultFailed(writer);
        break;
    }
    if (writer && !writer->IsFailed())
        return true;
    // A missing writer is treated as kNodeCannotWork, which ends in the "Unknown error." text.
    // Without a task nothing is shown, but the result is still false.
    const uint8_t status = writer ? writer->GetStatus() : uint8_t(kNodeCannotWork);
    if (task) {
        if (status == kNodeNoCodec)
            ShowMessageFormatted(task, VideoWriterFailureText(status), "libavcodec");
        else
            task->ShowMessage(VideoWriterFailureText(status));
    }
    return false;
}

bool BuildVideoExportGraph(LTaskContext* task, LFrameSourceRef& frames, int32_t rate, uint8_t channels,
                           const LWriteTarget& path, FrameWriterHolder& writer, LSoundSink& sink,
                           const VideoExportSettings& settings, uint64_t extra1, uint64_t extra2, uint8_t)
{
    if (frames->IsFailed())
        return false;
    LRational aspect;
    ComputeDisplayAspect(aspect, frames->Format().image);
    if (aspect.num == 0 || aspect.den == 0) {
        frames = LFrameSourceRef();
        return false;
    }
    // Squaring comes before opening the output, because the writer is created from the format the
    // frames have at that point.
    const LImageFormat& source0 = frames->Format().image;
    if (source0.aspectNumerator != source0.aspectDenominator)
        MakeSquarePixelSource(&frames, frames, aspect);
    if (!OpenVideoExportOutput(task, frames->Format(), rate, channels, path, writer, sink, settings, extra1,
                               extra2))
        return false;
    // From here on the writer's own format is the target, not the one that was asked for.
    const VideoFrameFormat W = writer->Format();
    if (frames->IsFailed()) {
        frames = LFrameSourceRef();
        return false;
    }
    const LImageFormat& s = frames->Format().image;
    if (s.aspectNumerator != s.aspectDenominator) {
        LRational writerAspect;
        ComputeDisplayAspect(writerAspect, W.image);
        MakeSquarePixelSource(&frames, frames, writerAspect);
    }
    // The format is fetched again because the previous step may have replaced the node it belonged
    // to.
    const LImageFormat& in = frames->Format().image;
    if (!(in.width == W.image.width && in.height == W.image.height && DisplayAspectRatiosEqual(in, W.image))) {
        int32_t tw = W.image.width, th = W.image.height;
        // For 640x480 frames and a 1280x720 writer this gives 960x720, and the padding step below
        // supplies the other 320 columns.
        if (in.pixelFormat != kPixelFormatNone && in.width > 0 && in.height > 0)
            FitExportFrame(in.width, in.height, W.image.width, W.image.height, &tw, &th);
        ScaleFrameSource(&frames, frames, tw, th);
    }
    // Alpha is flattened before the conversion, since the writer's pixel format may have no alpha
    // to carry. Padding comes last and brings the frames to the writer's exact size.
    Replace(frames, new LFlattenAlphaFilter(frames));
    ConvertFramePixelsSource(&frames, frames, W.image.pixelFormat);
    PadFrameSource(&frames, frames, W.image.width, W.image.height);
    if (!settings.frames.changeFrameRate && IsH264VideoExport(settings))
        FrameRateSource(&frames, frames, W.frameRate);
    return true;
}

bool LaunchVideoExport(LTaskContext* task, LFrameSourceRef& frames, LSoundSource& sound,
                       const LWriteTarget& path, FrameWriterHolder& writer, LSoundSink& sink,
                       const VideoExportSettings& settings, uint64_t extra1, uint64_t extra2, uint8_t flag,
                       int32_t layoutIndex, LExportAudioSteps* steps)
{
    LExportAudioSteps local;
    // The steps are recorded in a local when the caller passes null, so the code below can write
    // them without checks.
    LExportAudioSteps& done = steps ? *steps : local;
    const bool hasSound = !sound.IsEmpty() && sound->GetStatus() == kStreamOk;
    if (!hasSound)
        return BuildVideoExportGraph(task, frames, 0, 0, path, writer, sink, settings, extra1, extra2, flag);
    if (!BuildVideoExportGraph(task, frames, sound->GetRate(), sound->GetChannels(), path, writer, sink, settings,
                               extra1, extra2, flag))
        return false;
    // Without a working sink the pictures can still be exported, so this counts as success and the
    // sound is left as it was.
    if (sink.IsEmpty() || sink->HasFailed())
        return true;
    const int32_t sourceRate = sound->GetRate();
    const int32_t sinkRate = sink->GetRate() > 0 ? sink->GetRate() : 44100;
    if (sourceRate != sink->GetRate()) {
        ResampleProcess(sinkRate, 0).CreateStream(sound, sound);
        done.resampled = true;
        done.resampleRate = sinkRate;
    }
    const int sourceChannels = sound->GetChannels();
    if (CodecComponentPresent()) {
        int32_t from = layoutIndex;
        // A layout index of -1 stands for the default of the channel count: two channels give mask
        // 0x3 and index 1. With a six-channel sink the target is 0x3F, index 13, so the remix runs
        // from 1 to 13.
        if (from == -1)
            from = int32_t(ChannelLayoutIndex(DefaultChannelLayout(sourceChannels)));
        if (sink->GetChannels() != sourceChannels) {
            const int32_t to = int32_t(ChannelLayoutIndex(DefaultChannelLayout(sink->GetChannels())));
            if (from != to) {
                ChannelLayoutProcess(from, to).CreateStream(sound, sound);
                done.layoutRemixed = true;
                done.layoutFrom = from;
                done.layoutTo = to;
            }
        }
    } else if (sink->GetChannels() != sourceChannels) {
        ChannelConvertProcess(sink->GetChannels()).CreateStream(sound, sound);
        done.channelsConverted = true;
    }
    // The limiter is the last step because resampling and remixing can both raise peaks; placed
    // earlier, it could not bound what reaches the sink.
    const float threshold = LimiterThreshold();
    if (sound->GetPeakBound() > threshold) {
        PeakLimiterProcess(threshold).CreateStream(sound, sound);
        done.limited = true;
    }
    return true;
}
