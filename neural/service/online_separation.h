#pragma once

// Audio sent to the maker's AI service and brought back: stem separation
// (kinds 0 to 3) or noise removal (kind 4). The upload is a 16-bit FLAC
// file, the answer a FLAC file decoded back to the input's rate and
// channels. Temporary files are private to the user and go on every path.

#include "audio/storage/cut_list.h"

#include <cstdint>

class LTaskContext;

enum : uint32_t
{
    kOnlineKindNoise = 4,
};

enum : uint32_t
{
    kOnlineErrorNone = 0,
    kOnlineErrorNoMemory = 2,
    kOnlineErrorEncoding = 4,
    kOnlineErrorTooLong = 5,
    kOnlineErrorKind = 7,
    kOnlineErrorService = 8,
};

struct KROnlineSeparationRequest
{
    const LCutListAudio* input = nullptr; // null: nothing (1 channel, 44,100 Hz, length 0)
    uint32_t kind = 0;
    LCutListAudio output;
    uint32_t errorCode = 0;
};

// The service's operation of a stem kind: 0 -> 1, 1 -> 0, 2 -> 2, 3 -> 5.
int OnlineStemOperation(uint32_t kind);

struct OnlineUploadFormat
{
    int32_t rate = 44100;
    uint8_t channels = 1;
};
OnlineUploadFormat OnlineUploadFormatFor(uint32_t kind, int32_t rate, uint8_t channels);
// The length limit: frames at the upload rate at most 57,600,000 / channels.
bool OnlineUploadFits(int64_t frames, int32_t inputRate, const OnlineUploadFormat& upload);
// The result is long enough when tolerance + result >= input, tolerance
// max(input / 50, rate / 10).
bool OnlineResultLongEnough(int64_t inputFrames, int32_t inputRate, int64_t resultFrames);

constexpr uint64_t kDenoiseFileLimit = 62914560;

// 0 done, 1 cancelled, 2 failed (the error code says why).
int SeparateAudioOnline(LTaskContext* task, KROnlineSeparationRequest* request);
