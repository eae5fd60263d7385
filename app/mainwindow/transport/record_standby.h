#pragma once

// Input monitoring between takes: a recorder of the main window runs on the
// chosen input while nothing records or plays, and its reports drive the
// level meter, the spectrum display and the live analysis pane. The input
// goes into a private edit list over a cache file of its own.
//
// A cache file only ever grows, so emptying the edit list alone would free
// nothing: once the list holds more input than a live refresh takes, the
// handler starts over on an empty list and a new cache file, and the old
// file is deleted with its last reference. Standby never keeps more than a
// moment of microphone input on disk.

#include "audio/storage/cut_list.h"
#include "audio/stream/sound_sink.h"
#include "playback/recorder/recorder.h"

#include <cstdint>

class MainDialog;
class StandbyCacheSink;

class KRRecordingStandByHandler : public LSoundRecorderNotify
{
public:
    // The frames a live refresh analyses.
    static constexpr LSoundTime kLiveBlock = 6144;
    // What may wait for the live pane's next refresh (about a second).
    static constexpr LSoundTime kMostWaiting = 8 * kLiveBlock;

    KRRecordingStandByHandler();
    ~KRRecordingStandByHandler() override;
    KRRecordingStandByHandler(const KRRecordingStandByHandler&) = delete;
    KRRecordingStandByHandler& operator=(const KRRecordingStandByHandler&) = delete;

    // The recorder stopped; the buffer stays.
    void Stop();
    // The buffer emptied, the writer dropped, the sink a null one.
    void Clear();
    // A new writer over an empty buffer at the format; the recorder's sink.
    LSoundSink MakeWriter(int32_t rate, uint8_t channels);
    // The buffer takes what the writer has received (main thread).
    void Commit();
    // Starts over on an empty buffer and a new cache file, the recorder
    // writing on; the old file goes with its last reference.
    void Restart();
    // The writer's current cache file (kNoCacheId without one).
    uint16_t CacheId() const;

    // The recorder's reports, on the main thread.
    void OnRecordTime(const int64_t* milliseconds, int64_t context) override;
    void OnRecordLevels(const LRecorderLevels* levels, int64_t context) override;

    MainDialog* owner = nullptr;
    LSoundRecorder recorder;
    LCutListAudio buffer;
    LSoundSink sink; // what the recorder writes into (the writer, maybe behind the spectrum analyser)
    StandbyCacheSink* writer = nullptr;
};
