#pragma once

// What Send File hands to its dialog, and the short preview it plays.

#include "audio/io/save/encoder_settings.h"
#include "audio/storage/cut_list.h"

#include <cstdint>
#include <string>

class LTaskContext;

// The preview: at most this many frames from the start of the file.
constexpr LSoundTime kSendPreviewFrames = 50000;
constexpr int32_t kSendPreviewRate = 44100;

struct KRSendFileRequest
{
    std::string path;       // the document's file
    LCutListAudio sound;    // a copy of its edit list
    LCutListAudio preview;  // 44100 Hz mono, from the file's start
    MP3EncoderSettings mp3; // the stored encoder settings
    int32_t rate = 0;
    int32_t channels = 0;
    std::string tempFolder;  // private, made for this send
    double previewRatio = 0; // 50000.0 / the file's length
};

// The first 50000 frames (fewer for a shorter sound) as a 44100 Hz mono
// list in a new cache. 0 done, 1 cancelled, 2 failed; an empty sound gives
// an empty preview.
int MakeSendFilePreview(LTaskContext* task, const LCutListAudio& sound, LCutListAudio* preview);

// The spectrum display's lowest level for 1084-1087 (-45, -60, -90, -120 dB).
int32_t SpectrumRangeCommandDb(int32_t command);
// Writes "FreqSpectrum"/"MinDB" = "%d".
void WriteSpectrumMinDbSetting(int32_t db);
