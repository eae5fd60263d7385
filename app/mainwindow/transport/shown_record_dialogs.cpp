// The record facet's modal runs over the main window: the "Initializing
// Recorder" wait, the record format search under its progress window and the
// no-input dialog; and the take's cache sink.

#include "app/mainwindow/transport/shown_record_dialogs.h"

#include "app/mainwindow/transport/main_dialog_record_facet.h"
#include "app/mainwindow/transport/no_audio_input_dlg.h"
#include "app/mainwindow/transport/record_device_checks.h"
#include "audio/storage/cache_writer.h"
#include "toolkit/window/dialogs/progress_window.h"
#include "toolkit/window/frames/main_window.h"

#include <unistd.h>

namespace {

// The format search in its progress window.
class KRRecordFormatSearchTask : public LTaskWorker
{
public:
    // The device is copied into the task, so the search does not depend on the caller's reference
    // while it runs.
    KRRecordFormatSearchTask(LWindow* owner, const LSoundRecordDevice& device, int32_t rate, uint8_t channels)
        : LTaskWorker(owner, "Check Recording Sample rate and Channels", 0), device_(device),
          wantedRate_(rate), wantedChannels_(channels)
    {
    }
    void Run() override
    {
        SetStatusText("Initializing", 0);
        SetStatusText("Please wait...", 1);
        const LSoundRecordDevice device = device_;
        // The task passes itself as the context, which is how progress and cancelling reach the
        // search. The results go into the public members and count only when found is true.
        found = SearchRecordFormat(
            this, device_, wantedRate_, wantedChannels_,
            [device](int32_t r, uint8_t c, int32_t* gotRate, uint8_t* gotChannels) {
                return TryRecordFormat(device, r, c, gotRate, gotChannels);
            },
            &rate, &channels);
    }

    bool found = false;
    int32_t rate = 0;
    uint8_t channels = 0;

private:
    LSoundRecordDevice device_;
    int32_t wantedRate_;
    uint8_t wantedChannels_;
};

} // namespace

ShownRecordDialogs::ShownRecordDialogs(LMainWindow& window, MainDialogRecordFacet& record)
    : window_(window), record_(record)
{
}

// Defined here because the header only forward-declares LTaskWorker, and the unique_ptr needs the
// complete type to delete it.
ShownRecordDialogs::~ShownRecordDialogs() = default;

void ShownRecordDialogs::OpenInitializingRecorder()
{
    // The worker is kept even when there is no view or the progress window could not be created;
    // the steps then still work as plain waits.
    auto worker = std::make_unique<LTaskWorker>(&window_, "Klangor Audio Editor", 0);
    if (window_.view && worker->CreateProgressWindow(window_.view.get())) {
        worker->SetStatusText("Initializing Recorder", 0);
        worker->SetStatusText("Please wait...", 1);
    }
    initializingRecorder = std::move(worker);
}

bool ShownRecordDialogs::InitializingRecorderStep()
{
    // A cancel is reported at once, without the sleep. Otherwise each step waits 5 ms, so a caller
    // looping on it polls at most about 200 times a second.
    if (initializingRecorder && initializingRecorder->IsCancelled())
        return true;
    usleep(5000);
    return false;
}

void ShownRecordDialogs::CloseInitializingRecorder()
{
    // Closing comes before the worker is destroyed. A call with nothing open does nothing.
    if (initializingRecorder)
        initializingRecorder->Close();
    initializingRecorder.reset();
}

bool ShownRecordDialogs::RunRecordFormatSearch(int32_t wantedRate, uint8_t wantedChannels, int32_t* rate,
                                               uint8_t* channels)
{
    // The task lives on this stack frame, and its results are read right after RunWithProgress
    // returns. On failure rate and channels are left untouched, so the caller must test the return
    // value first.
    KRRecordFormatSearchTask task(&window_, record_.CurrentRecordDevice(), wantedRate, wantedChannels);
    task.RunWithProgress(window_.view.get());
    if (!task.found)
        return false;
    *rate = task.rate;
    *channels = task.channels;
    return true;
}

bool ShownRecordDialogs::ShowNoAudioInputDialog(const char* deviceText)
{
    return RunNoAudioInputDialog(window_.view.get(), deviceText);
}

AudioCacheSink* ShownRecordDialogs::MakeTakeSink(LCutListAudio* recorded)
{
    // The format is taken from the list, so recorded must be non-null and have its rate and
    // channels set beforehand. The caller takes over the new sink and must keep recorded alive as
    // long as it.
    return new AudioCacheSink(recorded, recorded->GetRate(), recorded->GetChannels());
}
