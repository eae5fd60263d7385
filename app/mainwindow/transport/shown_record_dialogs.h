#pragma once

// The record facet's modal runs as a person sees them, over the main window,
// and the take's real cache sink.

#include "app/mainwindow/transport/record_dialogs.h"

#include <memory>

class LMainWindow;
class LTaskWorker;
class MainDialogRecordFacet;

class ShownRecordDialogs : public MainDialogRecordDialogs
{
public:
    ShownRecordDialogs(LMainWindow& window, MainDialogRecordFacet& record);
    ~ShownRecordDialogs() override;
    ShownRecordDialogs(const ShownRecordDialogs&) = delete;
    ShownRecordDialogs& operator=(const ShownRecordDialogs&) = delete;

    void OpenInitializingRecorder() override;
    bool InitializingRecorderStep() override;
    void CloseInitializingRecorder() override;
    bool RunRecordFormatSearch(int32_t wantedRate, uint8_t wantedChannels, int32_t* rate,
                               uint8_t* channels) override;
    bool ShowNoAudioInputDialog(const char* deviceText) override;
    AudioCacheSink* MakeTakeSink(LCutListAudio* recorded) override;

    // The "Initializing Recorder" progress window while it is open.
    std::unique_ptr<LTaskWorker> initializingRecorder;

private:
    LMainWindow& window_;
    MainDialogRecordFacet& record_;
};
