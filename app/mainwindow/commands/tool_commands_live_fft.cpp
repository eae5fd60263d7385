// Live FFT Display (7021): the spectrum of the recording input in the live
// analysis pane. The pane has an input recorder of its own (never the take's
// recorder) that runs while the pane is open and nothing records or plays.

#include "app/mainwindow/main_dialog.h"

#include "app/mainwindow/commands/command_groups.h"
#include "app/mainwindow/transport/record_aids.h"
#include "core/settings/usage_counter.h"
#include "editor/filewindow/file_window.h"
#include "playback/devices/audio_devices.h"
#include "tools/analysis/fft_live_window.h"

bool MainDialog::StartLiveInput()
{
    StopLiveInput();
    KRRecordDeviceChoice choice;
    ReadRecordDeviceSetting(&choice);
    if (choice.deviceIndex < 0 || uint32_t(choice.deviceIndex) >= GetRecordDeviceCount() || RecorderActive() ||
        IsPlayerPlaying())
        return false;
    // The active file's format, else CD quality stereo.
    liveInputRate = 44100;
    liveInputChannels = 2;
    if (KRFileWindow* window = GetActiveFileWindow(); window && window->Document()) {
        const LCutListAudio& sound = window->Document()->sound;
        if (sound.GetRate() > 0 && sound.GetChannels() > 0) {
            liveInputRate = sound.GetRate();
            liveInputChannels = uint8_t(sound.GetChannels());
        }
    }
    if (!liveInput) {
        liveInput = std::make_unique<LSoundRecorder>();
        liveInput->listener = &liveInputReports;
    }
    auto* buffer = new LiveInputBuffer(liveInputRate, liveInputChannels);
    liveInputSink = LSoundSink(buffer);
    liveInput->input.SetDevice(CurrentRecordDevice());
    if (!liveInput->Start(liveInputSink, 0, -127.0f, 0, LSoundRecorder::kFlagRecordNow)) {
        StopLiveInput();
        return false;
    }
    liveInputBuffer = buffer;
    return true;
}

void MainDialog::StopLiveInput()
{
    if (liveInput)
        liveInput->Stop();
    liveInputBuffer = nullptr;
    liveInputSink = LSoundSink();
}

void MainDialog::ShowLiveFft(bool open)
{
    if (open && !StartLiveInput() && liveFftWindow)
        return;
    auto* pane = dynamic_cast<KRLiveFFTDlg*>(liveFftWindow.get());
    const bool windowOpen = pane && pane->view;
    if (RecorderActive() || IsPlayerPlaying() || !(windowOpen || open)) {
        StopLiveInput();
        return;
    }
    if (liveFftBusy)
        return;
    // New input arrives many times a second: every other report is enough.
    if (windowOpen && !open) {
        liveFftSkip = !liveFftSkip;
        if (liveFftSkip)
            return;
    } else {
        liveFftSkip = false;
    }
    liveFftBusy = true;
    LSoundSource input;
    if (liveInputBuffer)
        input = liveInputBuffer->TakeNewest();
    std::vector<SpectrumLevels> spectra;
    ComputeFftSpectrum("KRFFTLive", input, &spectra);
    KRRecordDeviceChoice choice;
    ReadRecordDeviceSetting(&choice);
    uint32_t id = 0;
    char uid[260], name[260];
    GetRecordDeviceInfo(choice.deviceIndex, &id, uid, name);
    if (windowOpen) {
        pane->panel.SetDimensions(liveInputRate, uint32_t(spectra.size()), spectra);
        pane->SetFileTitle(name);
        pane->panel.Redraw();
        if (open && pane->frame) {
            pane->Show();
            pane->RestorePlacement();
        }
    } else if (view) {
        auto made = std::make_unique<KRLiveFFTDlg>(liveInputRate, uint32_t(spectra.size()), spectra, "");
        pane = made.get();
        liveFftWindow = std::move(made);
        pane->CreateFrame(view.get(), 400, 400, "Frequency Analysis");
        pane->RestorePlacement();
        pane->SetFileTitle(name);
        AutoArrangeIfEnabled();
        UpdateFileDependentViews(false);
        pane->ResetZoom();
        pane->UpdateControls();
        IncrementUsageCounter("LiveFFT");
        UpdateFileWindowLayout();
    }
    liveFftBusy = false;
}
