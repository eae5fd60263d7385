#pragma once

// The set-up of an MPEG audio stream before any decoding: the first frame
// found by the sync search, the VBRI, Xing or Info header and the LAME tag
// read, and the frame count decided. The stream and the lossless side-file
// facts both start from it.

#include "audio/io/mp3/mp3_file_reader.h"
#include "audio/io/mp3/mpeg_frame_header.h"

#include <cstdint>

// What the encoder's LAME tag says.
struct LLameTagInfo
{
    bool present = false;
    uint8_t qualityDigits[2] = {0, 0}; // from 100 - the VBR quality byte
    int32_t qualityLevel = -1;         // from the preset number; -1 when none says
    uint8_t vbrMethod = 0;
    uint8_t lowpass = 0;
    uint8_t abrBitrate = 0; // the measured bit rate (at most 255) when the tag has none
    uint8_t stereoMode = 0;
    char version[10] = {}; // "LAME3.100" and the like
    uint32_t encoderDelay = 0;
    uint32_t padding = 0;
};

struct LMpegStreamInfo
{
    LMpegFrameHeader first;         // the header of the first frame found
    int64_t firstFrameOffset = -1;  // where it starts
    int64_t audioStart = -1;        // the first frame that is audio (after an information frame)
    int64_t tablePosition = 0;      // where the LAME tag would begin, 0 without a VBR header
    int64_t frameCount = -1;        // audio frames, counted header to header
    int64_t announcedFrames = -1;   // the count a Xing or VBRI header gives, when believed
    uint32_t freeFormatLength = 0;  // bytes of an unpadded free-format frame; 0 when not free format
    bool vbr = false;
    bool countFromHeader = false;
    bool paddedFrame = false;
    int32_t bitrate = 0; // measured, kbit/s
    int32_t sampleRate = 44100;
    uint8_t channels = 1;
    uint32_t samplesPerFrame = 1152;
    LLameTagInfo lame;
};

// How many frame-sync candidates the search tries before it gives up.
constexpr int kMpegSyncCandidates = 16;

// Fills info from the reader's data range; answers a stream status (0, or 3
// when no frame is found or the first frame is damaged, 4 without a descriptor).
uint8_t ScanMpegStream(MP3FileReader& reader, LMpegStreamInfo* info);

// The quality level a LAME preset number stands for; -1 for other numbers.
int32_t LamePresetQualityLevel(uint32_t preset);
