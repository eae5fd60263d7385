/*
 * Turns an export's settings record into codec choices, quality values and a file extension, and
 * checks that the components for them are there. GetVideoStreamSettings is the central mapping
 * from container type to codecs; CheckVideoExportComponents runs it to learn which audio encoder
 * to look for. Components are found through a callback that must be installed with
 * SetVideoComponentFinder before the check can succeed for exports that need one. That pointer is
 * the only shared state and is atomic; the rest works on its arguments alone.
 */
#include "video/encode/video_export_settings.h"

#include "audio/io/save/save_registry.h"
#include "core/threads/task_context.h"
#include "platform/media/audio_decoder.h"

#include <atomic>
#include <numeric>

namespace {

// Null until a finder is set, and then every lookup fails.
std::atomic<LVideoComponentFinder> gComponentFinder{nullptr};

bool FindOrInstall(LTaskContext* task, const char* component)
{
    std::string path;
    // Loaded once, so the pointer tested is the pointer called even if another thread replaces it.
    // The path found is dropped; only success matters here.
    LVideoComponentFinder finder = gComponentFinder.load();
    return finder && finder(task, component, path);
}

// Levels 0 to 4 pass; 5 and above become 3, not 4. This also keeps the index inside the five-entry
// tables of GetCodecQualityValue.
uint32_t CapLevel(uint32_t level)
{
    return level >= 5 ? 3 : level;
}

// Only the three codecs that have a separate encoder component as a fallback are looked up; any
// other id gives false without asking.
bool HasFfmpegEncoder(uint32_t codec)
{
    using platform::media::CodecId;
    CodecId id = CodecId::kNone;
    switch (codec) {
    case kAudioCodecMp3:
        id = CodecId::kMp3;
        break;
    case kAudioCodecAc3:
        id = CodecId::kAc3;
        break;
    case kAudioCodecAmrNb:
        id = CodecId::kAmrNb;
        break;
    default:
        return false;
    }
    return platform::media::IsEncoderAvailable(id);
}

bool IsCancelled(LTaskContext* task)
{
    // Without a task there is nothing to cancel.
    return task && task->IsCancelled();
}

} // namespace

void SetVideoComponentFinder(LVideoComponentFinder finder)
{
    gComponentFinder.store(finder);
}

// Works in two passes. The first copies the shared general block for the container types that use
// it; the second sets or overrides what the container dictates. The MP4, FLV and M4V cases below
// read out->videoCodec and so depend on the first pass.
bool GetVideoStreamSettings(const VideoExportSettings& settings, VideoStreamSettings* out)
{
    *out = VideoStreamSettings();
    const int32_t type = settings.containerType;
    switch (type) {
    case 4:
    case 5:
    case 6:
    case 9:
    case 10:
    case 15:
    case 16:
    case 17:
    case 18:
        out->videoCodec = settings.general.videoCodec;
        out->audioCodec = settings.general.audioCodec;
        out->video = settings.general.video;
        out->video.qualityLevel = CapLevel(out->video.qualityLevel);
        out->audio.automaticBitRate = settings.general.audio.automaticBitRate;
        out->audio.qualityLevel = CapLevel(settings.general.audio.qualityLevel);
        out->audio.bitRate = settings.general.audio.bitRate;
        // 0 stands for no limit, so keeping the source's channels wins over a limit that is still
        // set.
        out->channelLimit = settings.general.keepSourceChannels ? 0 : settings.general.channelLimit;
        break;
    default:
        break;
    }
    switch (type) {
    case kContainerAvi:
        // The record stays cleared, with codec ids of 0, yet the call succeeds.
        if (settings.avi.externalCompressor)
            return true;
        if (settings.avi.codecChoice == 2) {
            out->videoCodec = kVideoCodecH264;
            out->video = settings.avi.h264;
        } else if (settings.avi.codecChoice == 1) {
            out->videoCodec = kVideoCodecHuffYuv;
        } else if (settings.avi.codecChoice == 0) {
            out->videoCodec = kVideoCodecMpeg4;
            out->video = settings.avi.mpeg4;
        }
        out->audioCodec = kAudioCodecMp3;
        out->audioBitRate = settings.avi.audioBitRate;
        // Scales the rate to a channel pair, dividing first in whole numbers: 128 stays 128 for
        // stereo and becomes 256 for mono. The test keeps a channel count of 0 from dividing.
        if (settings.avi.channels)
            out->audioBitRate = settings.avi.audioBitRate / settings.avi.channels * 2;
        out->sampleRate = settings.avi.sampleRate;
        out->channels = settings.avi.channels;
        return true;
    case kContainerAsf:
        out->videoCodec = kVideoCodecWmv2;
        out->audioCodec = kAudioCodecWmaV2;
        out->audioBitRate = settings.wmv.audioBitRate;
        out->sampleRate = 48000;
        out->channels = 2;
        return true;
    case kContainerMpeg:
        out->videoCodec = settings.mpeg.videoCodec;
        out->audioCodec = kAudioCodecMp2;
        return true;
    case kContainer3gp:
        out->videoCodec = settings.threeGp.videoCodec;
        out->audioCodec = settings.threeGp.audioCodec;
        return true;
    case kContainerMp4:
        // The fixed rate applies to the codecs other than H.264; with H.264 the sample rate stays
        // 0, the source's.
        if (settings.mp4Psp && out->videoCodec != kVideoCodecH264)
            out->sampleRate = 24000;
        out->containerFlags[0] = out->containerFlags[1] = 1;
        return true;
    case kContainerMov:
    case kContainerMatroska:
        out->containerFlags[0] = out->containerFlags[1] = 1;
        return true;
    case kContainerFlv:
        // The sample rate follows the video codec: 44100 with H.264, 22050 mono with FLV1. Any
        // other codec leaves the source's format.
        if (out->videoCodec == kVideoCodecH264) {
            out->sampleRate = 44100;
        } else if (out->videoCodec == kVideoCodecFlv1) {
            out->sampleRate = 22050;
            out->channels = 1;
        }
        out->containerFlags[1] = 1;
        return true;
    case kContainerSwf:
    case kContainerRealMedia:
    case kContainerOgg:
    case kContainerWebm:
        return true;
    case kContainerGif:
        out->videoCodec = kVideoCodecGif;
        return true;
    case kContainerDv:
        out->videoCodec = kVideoCodecDv;
        out->audioCodec = kAudioCodecPcmS16;
        return true;
    case kContainerTransportStream:
        // This container has its own block and is not in the first pass, so its quality level
        // arrives uncapped.
        out->video = settings.transport.video;
        out->videoCodec = settings.transport.videoCodec;
        out->audioCodec = settings.transport.audioCodec;
        out->sampleRate = 96000;
        out->channels = 2;
        return true;
    case kContainerCustom:
        out->videoCodec = settings.custom.videoCodec;
        out->audioCodec = settings.custom.audioCodec;
        out->sampleRate = settings.custom.sampleRate;
        return true;
    case kContainerM4v:
        out->containerFlags[0] = out->containerFlags[1] = 1;
        if (settings.m4vPsp && out->videoCodec != kVideoCodecH264)
            out->sampleRate = 24000;
        return true;
    case kContainerDivx:
    case kContainerXvid:
        out->videoCodec = kVideoCodecMpeg4;
        out->audioCodec = kAudioCodecAc3;
        return true;
    case kContainerAmv:
        out->videoCodec = kVideoCodecAmv;
        out->audioCodec = kAudioCodecAdpcmAmv;
        return true;
    case kContainerNone:
        return true;
    default:
        // 7, 8 and anything past the table name no codecs.
        return false;
    }
}

// Maps a level to the number an encoder understands. The first four tables fall as the level
// rises, since a lower quantizer means better quality, while kScale rises. H.264 at level 2 gives
// 28; level 7 is capped to 3 and gives 23.
uint32_t GetCodecQualityValue(int32_t codec, uint32_t level)
{
    static const uint32_t kMpeg4[] = {16, 11, 8, 5, 2};
    static const uint32_t kH264[] = {50, 37, 28, 23, 17};
    static const uint32_t kHevc[] = {50, 42, 35, 28, 24};
    static const uint32_t kVpx[] = {45, 30, 20, 10, 4};
    static const uint32_t kScale[] = {0, 3, 6, 8, 10};
    level = CapLevel(level);
    switch (uint32_t(codec)) {
    case kVideoCodecMpeg4:
        return kMpeg4[level];
    case kVideoCodecH264:
        return kH264[level];
    case kVideoCodecHevc:
        return kHevc[level];
    case kVideoCodecVp8:
    case kVideoCodecVp9:
        return kVpx[level];
    case kVideoCodecTheora:
    case kAudioCodecVorbis:
        return kScale[level];
    default:
        return 0xFFFFFFFF;
    }
}

// Returns string literals, so the caller neither frees nor copies them. The type numbers are the
// kContainer values.
const char* GetVideoExportExtension(const VideoExportSettings& settings)
{
    switch (settings.containerType) {
    case -1:
        return "";
    case 1:
        return settings.wmv.asf == 1 ? ".asf" : ".wmv";
    case 2:
        return ".mpg";
    case 3:
        return ".3gp";
    case 4:
        return ".mp4";
    case 5:
        return ".mov";
    case 6:
        return ".flv";
    case 9:
        return ".swf";
    case 10:
        return ".rm";
    case 11:
        return ".gif";
    case 12:
        return ".dv";
    case 13:
        return ".m2ts";
    case 15:
        return ".mkv";
    case 16:
        return ".ogv";
    case 17:
        return ".webm";
    case 18:
        return ".m4v";
    case 19:
        return ".divx";
    case 20:
        return ".xvid";
    case 21:
        return ".amv";
    case 22:
        return ".apng";
    default:
        return ".avi"; // 0, 7, 8, 14 and unknown types
    }
}

// Looks at the block that GetVideoStreamSettings would take the codec from, so the two need to
// change together. For AVI an external compressor rules H.264 out whatever codecChoice says.
bool IsH264VideoExport(const VideoExportSettings& settings)
{
    switch (settings.containerType) {
    case 4:
    case 5:
    case 6:
    case 15:
    case 18:
        return settings.general.videoCodec == kVideoCodecH264;
    case 13:
        return settings.transport.videoCodec == kVideoCodecH264;
    case 0:
        return settings.avi.externalCompressor == 0 && settings.avi.codecChoice == 2;
    default:
        return false;
    }
}

namespace {

struct DisplayRatio
{
    uint32_t num, den;
};

// Width to height times the pixel aspect, in lowest terms. 720x576 with 16:15 pixels gives
// 11520:8640, which the divisor 2880 reduces to 4:3. A zero in either aspect term counts as square
// pixels.
DisplayRatio DisplayRatioOf(const LImageFormat& f)
{
    // 64 bits, because the product of two 32-bit terms does not fit in 32.
    uint64_t num = uint32_t(f.width), den = uint32_t(f.height);
    if (f.aspectNumerator != 0 && f.aspectDenominator != 0) {
        num *= uint32_t(f.aspectNumerator);
        den *= uint32_t(f.aspectDenominator);
    }
    const uint64_t g = std::gcd(num, den);
    // The divisor is 0 only when both terms are 0.
    if (g) {
        num /= g;
        den /= g;
    }
    // The pixel-aspect form is kept to terms below 2^31.
    while (num >= (uint64_t(1) << 31) || den >= (uint64_t(1) << 31)) {
        // Halving both terms together keeps the ratio, apart from the bits shifted out.
        num >>= 1;
        den >>= 1;
    }
    return {uint32_t(num), uint32_t(den)};
}

} // namespace

// Compares shapes, not sizes: 1920x1080 and 1280x720 both reduce to 16:9. A ratio with a zero term
// never equals a valid one.
bool DisplayAspectRatiosEqual(const LImageFormat& a, const LImageFormat& b)
{
    const DisplayRatio ra = DisplayRatioOf(a), rb = DisplayRatioOf(b);
    const bool validA = ra.num && ra.den, validB = rb.num && rb.den;
    if (validA != validB)
        return false;
    // 32-bit products, as the ratios were always compared.
    return uint32_t(ra.num * rb.den) == uint32_t(rb.num * ra.den);
}

// Stops at the first missing component. Cancellation is tested before any lookup, and
// request.settings must not be null, as it is dereferenced right after.
int32_t CheckVideoExportComponents(LTaskContext* task, const ExportComponentRequest& request)
{
    if (IsCancelled(task))
        return 1;
    const VideoExportSettings& settings = *request.settings;
    if (settings.containerType == kContainerNone)
        return 0;
    const bool needsAudio = (request.needs & kExportNeedsAudioEncoders) != 0;
    if (settings.containerType == kContainerAvi) {
        if (settings.avi.externalCompressor)
            return 0;
        // For the choices other than H.264 the codec component must be present, and its own MP3
        // encoder is enough. Otherwise, and for H.264, the separate MP3 component is asked for.
        if (settings.avi.codecChoice != 2 && needsAudio) {
            if (!FindOrInstall(task, kVideoComponentCodecs))
                return 2;
            if (HasFfmpegEncoder(kAudioCodecMp3))
                return 0;
        }
        if (needsAudio && !FindOrInstall(task, kComponentMp3EncoderName))
            return 2;
        return 0;
    }
    if (request.needs & kExportNeedsCodecComponent) {
        if (!FindOrInstall(task, kVideoComponentCodecs))
            return 2;
        // The lookup may have installed something, so a cancel that arrived meanwhile is reported
        // as 1 here.
        if (IsCancelled(task))
            return 1;
    }
    VideoStreamSettings stream;
    const bool derived = GetVideoStreamSettings(settings, &stream);
    // A container that names no codecs counts as missing, even when no audio is needed.
    if (!needsAudio || !derived)
        return derived ? 0 : 2;
    const char* component = nullptr;
    switch (stream.audioCodec) {
    case kAudioCodecAc3:
        component = kVideoComponentAc3Encoder;
        break;
    case kAudioCodecMp3:
        component = kComponentMp3EncoderName;
        break;
    case kAudioCodecAmrNb:
        component = kComponentAmrEncoder;
        break;
    default:
        // Other audio codecs have no separate component to ask for.
        return 0;
    }
    // The codec component's own encoder comes first; the separate one is looked for only when that
    // is absent.
    if (HasFfmpegEncoder(stream.audioCodec))
        return 0;
    return FindOrInstall(task, component) ? 0 : 2;
}
