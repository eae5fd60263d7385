#pragma once

// The ".orvomp3" side file (a byte copy of the MP3 file a cache was decoded
// from) and the MPEG frame information every edit-list segment carries.

#include <cstdint>

struct LCutListSegment;

// What the MP3 reader reports about a file.
struct LMP3FileFacts
{
    bool mpeg1 = false; // otherwise MPEG-2 or 2.5
    uint64_t frameCount = 0;
    uint64_t firstAudioFrame = 0; // an encoder-information frame before it is not audio
    uint64_t samplesPerFrame = 0;
    uint64_t encoderDelay = 0;
    uint64_t padding = 0;
};

// The MP3 reader of the file-input layer, installed by it at start-up. False
// (facts all zero) when the file cannot be read or no reader is installed.
using LMP3FactsReader = bool (*)(const char* path, LMP3FileFacts* out);
void SetMP3FactsReader(LMP3FactsReader reader);

// False for the silence id; otherwise whether the id's ".orvomp3" exists.
bool HasLosslessSideFile(uint16_t id);
// Fills the segment's frame info from its side file; 1152-sample frames and
// no delay or padding without one.
void LoadSegmentLosslessInfo(LCutListSegment* segment);
// Copies path to the id's ".orvomp3".
void CopyLosslessSideFile(uint16_t id, const char* path);
