#pragma once

// What a take hands over to a person, and the disk it is written to: the
// "Initializing Recorder" wait while the cache scan runs, the record format
// search under its progress window, the no-input dialog, and the cache sink a
// take is written through. ShownRecordDialogs shows the real ones; tests hand
// the facet a stand-in (a person's answer, a disk that stalls).

#include <cstdint>

class AudioCacheSink;
class LCutListAudio;

class MainDialogRecordDialogs
{
public:
    virtual ~MainDialogRecordDialogs() = default;

    // The "Initializing Recorder" wait: opened, one modal step at a time
    // (true when the user closed the window), closed.
    virtual void OpenInitializingRecorder() = 0;
    virtual bool InitializingRecorderStep() = 0;
    virtual void CloseInitializingRecorder() = 0;
    // The search under "Check Recording Sample rate and Channels" on the
    // window's record device; false when nothing started or the window was closed.
    virtual bool RunRecordFormatSearch(int32_t wantedRate, uint8_t wantedChannels, int32_t* rate,
                                       uint8_t* channels) = 0;
    // KRNoAudioInputDlg with the quoted device name; true when it ended with OK.
    virtual bool ShowNoAudioInputDialog(const char* deviceText) = 0;
    // The sink that writes a take into recorded's cache file.
    virtual AudioCacheSink* MakeTakeSink(LCutListAudio* recorded) = 0;
};
