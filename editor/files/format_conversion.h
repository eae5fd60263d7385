#pragma once

// Changing the format of a document: the conversion task that renders the
// sound in a new rate or channel count, the positions that follow a rate
// change (bookmarks, view, beat marks, speech words, regions), the format a
// compressed save will have, and the probe of what the record device delivers
// for a document's format.

#include "audio/storage/cut_list.h"
#include "editor/filewindow/edit_document.h"
#include "playback/devices/audio_devices.h"
#include "toolkit/window/dialogs/progress_window.h"

#include <cstdint>

class KRFileWindow;

// The progress task whose run step is ConvertAudioFormat over the request.
class KRConvertFormatTask : public LTaskWorker
{
public:
    KRConvertFormatTask(LWindow* owner, const char* title, const LConvertAudioRequest& request)
        : LTaskWorker(owner, title, 0), request(request)
    {
    }
    void Run() override { status = ConvertAudioFormat(this, request); }

    LConvertAudioRequest request;
    int status = 2;
};

// A position at one rate to the same time at another, through whole
// milliseconds (0 for a rate below 1).
LSoundTime ConvertPositionThroughMs(LSoundTime frames, int32_t fromRate, int32_t toRate);

// The window's marks after its document went from oldRate to newRate:
// bookmarks, the visible range and the beat marks scale by new / old, the
// speech words go through milliseconds. Nothing when oldRate is 0.
void RescaleWindowMarksForRate(KRFileWindow* window, int32_t oldRate, int32_t newRate);

// A region measured at another rate takes the new rate, its frames
// recomputed from its stored milliseconds.
void RescaleRegionToRate(RegionNode* region, int32_t rate);

// The rate and channels a save under ext will have: the stream's (44100 and
// 1 without one); ".mp3" mono only when the encoder's channel mode is 3,
// ".ogg" "OggEncoder"/"Channels" (default 2).
void GetEncoderTargetFormat(const char* ext, const LCutListAudio* info, int32_t* rate, uint8_t* channels);

// What the record device delivers when asked for a document's format.
enum : int32_t
{
    kRecordProbeNone = 0,
    kRecordProbeFailed = 1,
    kRecordProbeMatches = 2,
    kRecordProbeDiffers = 3,
};
struct KRRecordProbe
{
    int32_t state = kRecordProbeNone;
    int32_t rate = 0;
    uint8_t channels = 0;
};
// Starts a recorder on the device into a sink that keeps nothing (activation
// at silence, a length limit of 216,000,000 ms), reads the format the device
// really works at and stops it again.
KRRecordProbe ProbeRecordFormat(const LSoundRecordDevice& device, int32_t rate, uint8_t channels);
