#pragma once

// The settings record of one video export and the pure functions that turn
// it into codec choices, quality values and the file extension, plus the
// check that the components an export needs are present.

#include "image/processing/image_buffer.h"

#include <cstdint>
#include <string>

class LTaskContext;

// Codec ids: the codec component's (libavcodec 55) numbers; HEVC and AV1,
// which that library lacks, as four-character values.
enum : uint32_t
{
    kVideoCodecMpeg1 = 1,
    kVideoCodecMpeg2 = 2,
    kVideoCodecMpeg4 = 13,
    kVideoCodecWmv2 = 19,
    kVideoCodecFlv1 = 22,
    kVideoCodecDv = 25,
    kVideoCodecHuffYuv = 26,
    kVideoCodecH264 = 28,
    kVideoCodecTheora = 31,
    kVideoCodecGif = 98,
    kVideoCodecAmv = 108,
    kVideoCodecVp8 = 141,
    kVideoCodecVp9 = 169,
    kVideoCodecHevc = 0x48323635, // 'H265'
    kVideoCodecAv1 = 0x41563031,  // 'AV01'
    kAudioCodecPcmS16 = 0x10000,
    kAudioCodecAdpcmAmv = 0x11013,
    kAudioCodecAmrNb = 0x12000,
    kAudioCodecMp2 = 0x15000,
    kAudioCodecMp3 = 0x15001,
    kAudioCodecAac = 0x15002,
    kAudioCodecAc3 = 0x15003,
    kAudioCodecVorbis = 0x15005,
    kAudioCodecWmaV2 = 0x15008,
};

// Container types of an export.
enum : int32_t
{
    kContainerNone = -1,
    kContainerAvi = 0,
    kContainerAsf = 1,
    kContainerMpeg = 2,
    kContainer3gp = 3,
    kContainerMp4 = 4,
    kContainerMov = 5,
    kContainerFlv = 6,
    kContainerSwf = 9,
    kContainerRealMedia = 10,
    kContainerGif = 11,
    kContainerDv = 12,
    kContainerTransportStream = 13,
    kContainerCustom = 14,
    kContainerMatroska = 15,
    kContainerOgg = 16,
    kContainerWebm = 17,
    kContainerM4v = 18,
    kContainerDivx = 19,
    kContainerXvid = 20,
    kContainerAmv = 21,
    kContainerApng = 22,
};

// An encoder's options; quality levels run 0 (lowest) to 4, bit rates kbit/s.
struct VideoEncoderParams
{
    uint8_t automaticBitRate = 0; // non-zero: encode to the quality level
    uint32_t qualityLevel = 0;
    uint32_t bitRate = 0;
    uint8_t keyFrameIntervalFlag = 0;
    uint32_t keyFrameInterval = 0;
};

struct AudioEncoderParams
{
    uint8_t automaticBitRate = 0;
    uint32_t qualityLevel = 0;
    uint32_t bitRate = 0;
};

struct VideoExportSettings
{
    uint8_t realTime = 0;
    // The block of MP4, QuickTime, Flash, Matroska, Ogg, WebM and M4V.
    struct
    {
        uint32_t videoCodec = 0;
        VideoEncoderParams video;
        uint32_t audioCodec = 0;
        AudioEncoderParams audio;
        uint8_t keepSourceChannels = 0;
        uint8_t channelLimit = 0;
    } general;
    struct
    {
        uint8_t resize = 0;
        uint8_t changeFrameRate = 0;
        uint8_t constantFrameRate = 0;
        uint32_t scalingMode = 0;
        uint32_t width = 0;
        uint32_t height = 0;
        double frameRate = 30.0;
    } frames;
    struct
    {
        int32_t profile = 0;
        uint32_t audioBitRate = 0;
    } divx, xvid;
    struct
    {
        uint32_t externalCompressor = 0; // non-zero: the record names no codecs
        uint32_t codecChoice = 0;        // 0 MPEG-4 part 2, 1 HuffYUV, 2 H.264
        VideoEncoderParams h264;
        VideoEncoderParams mpeg4;
        uint32_t audioBitRate = 0;
        uint32_t sampleRate = 0;
        uint8_t channels = 0;
    } avi;
    struct
    {
        uint32_t asf = 0;
        uint32_t videoBitRate = 0;
        uint32_t maxVideoBitRate = 0;
        uint32_t audioBitRate = 0;
    } wmv;
    struct
    {
        uint32_t videoCodec = 0;
        uint32_t videoBitRate = 0;
        uint32_t maxVideoBitRate = 0;
        uint32_t audioBitRate = 0;
        uint32_t sampleRate = 0;
    } mpeg;
    struct
    {
        uint32_t videoCodec = 0;
        uint8_t fixedH263BitRate = 0;
        VideoEncoderParams mpeg4;
        uint32_t h263BitRate = 0;
        uint32_t h263MaxBitRate = 0;
        uint32_t h263Width = 0;
        uint32_t h263Height = 0;
        uint32_t audioCodec = 0;
        uint32_t audioBitRate = 0;
    } threeGp;
    uint8_t mp4Psp = 0;
    uint8_t mp4Ipod = 0;
    uint8_t m4vPsp = 0;
    uint8_t m4vIpod = 0;
    struct
    {
        uint8_t pal = 0;
        uint8_t wide = 0;
    } dv;
    struct
    {
        uint8_t bluRay = 0;
        VideoEncoderParams video;
        uint8_t wide = 0;
        uint32_t videoCodec = 0;
        uint32_t audioCodec = 0;
    } transport;
    struct
    {
        uint32_t videoCodec = 0;
        uint32_t audioCodec = 0;
        uint32_t sampleRate = 0;
        uint32_t amvWidth = 0;
        uint32_t amvHeight = 0;
        uint32_t amvFrameRate = 0;
    } custom;
    int32_t containerType = kContainerNone;
};

// The codec choice of one export.
struct VideoStreamSettings
{
    uint32_t videoCodec = 0;
    uint32_t audioCodec = 0;
    VideoEncoderParams video;
    VideoEncoderParams audio; // only the first three fields are copied
    uint32_t audioBitRate = 0;
    uint32_t sampleRate = 0; // 0: the source's
    uint8_t channels = 0;    // 0: the source's
    uint8_t channelLimit = 0;
    uint8_t containerFlags[2] = {0, 0};
};

// False for container types 7, 8 and above 21 (the out-record is cleared).
bool GetVideoStreamSettings(const VideoExportSettings& settings, VideoStreamSettings* out);
// The encoder's quality value for a level (5 and above count as 3);
// 0xFFFFFFFF when the codec has none.
uint32_t GetCodecQualityValue(int32_t codec, uint32_t level);
const char* GetVideoExportExtension(const VideoExportSettings& settings);
bool IsH264VideoExport(const VideoExportSettings& settings);
bool DisplayAspectRatiosEqual(const LImageFormat& a, const LImageFormat& b);

// Needs: 4 the codec component, 2 the audio's encoders. An export with audio
// passes 7, one without 1.
struct ExportComponentRequest
{
    const VideoExportSettings* settings = nullptr;
    uint8_t needs = 0;
};

enum : uint8_t
{
    kExportNeedsCodecComponent = 4,
    kExportNeedsAudioEncoders = 2,
};

// 0 every needed component present, 1 cancelled, 2 one missing.
int32_t CheckVideoExportComponents(LTaskContext* task, const ExportComponentRequest& request);

// Finds (or installs) a named component; the shell installs it, since the
// component store lives above this library. Without one every component is
// missing.
using LVideoComponentFinder = bool (*)(LTaskContext* task, const char* component, std::string& out);
void SetVideoComponentFinder(LVideoComponentFinder finder);

// Component names the check asks for beside the audio encoders' own.
constexpr const char* kVideoComponentCodecs = "ffmpeg";
constexpr const char* kVideoComponentAc3Encoder = "ac3enc";
