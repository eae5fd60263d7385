// Live FFT Display (7021): the spectrum of the recording input in the live
// analysis pane, fed by the standby recorder (transport/record_standby.cpp),
// which runs while the pane is open and nothing records or plays.

#include "app/mainwindow/main_dialog.h"

#include "app/mainwindow/commands/command_groups.h"
#include "app/mainwindow/transport/record_aids.h"
#include "app/mainwindow/transport/record_standby.h"
#include "audio/storage/cache_streams.h"
#include "core/settings/usage_counter.h"
#include "editor/filewindow/file_window.h"
#include "playback/devices/audio_devices.h"
#include "tools/analysis/fft_live_window.h"

// With open true the pane is created or brought forward; with false an existing pane is only fed
// the newest input.
void MainDialog::ShowLiveFft(bool open)
{
    // When standby can't start, an existing pane is left as it is, while a first request goes on
    // and builds the pane from an empty input.
    if (open && !StartRecordStandby(true) && eventsFacet.liveFftWindow)
        return;
    auto* pane = dynamic_cast<KRLiveFFTDlg*>(eventsFacet.liveFftWindow.get());
    const bool windowOpen = pane && pane->view;
    if (RecorderActive() || IsPlayerPlaying() || !(windowOpen || open)) {
        StopRecordStandby();
        return;
    }
    if (notificationsFacet.liveFftBusy)
        return;
    // New input arrives many times a second: every other report is enough.
    if (windowOpen && !open) {
        // The flag flips on each report: starting from false, the first is skipped, the second
        // drawn, the third skipped.
        notificationsFacet.liveFftSkip = !notificationsFacet.liveFftSkip;
        if (notificationsFacet.liveFftSkip)
            return;
    } else {
        notificationsFacet.liveFftSkip = false;
    }
    // Guards against a nested call while the pane is built or redrawn. It is cleared only on the
    // last line, so a return added in between would stop the display for good.
    notificationsFacet.liveFftBusy = true;
    // The newest block of the input; what came before it goes.
    constexpr LSoundTime kBlock = KRRecordingStandByHandler::kLiveBlock;
    LSoundSource input;
    LSoundTime held = 0;
    if (notificationsFacet.standby) {
        notificationsFacet.standby->Commit();
        CreateCutListSource(input, notificationsFacet.standby->buffer);
        held = input.IsEmpty() ? 0 : input->GetLength();
        // With kBlock + 300 frames held, reading starts at frame 300 and covers the last kBlock.
        if (held > kBlock)
            input->Seek(held - kBlock);
    }
    std::vector<SpectrumLevels> spectra;
    ComputeFftSpectrum("KRFFTLive", input, &spectra);
    // This waits until the spectrum is computed, because input reads from the standby buffer. held
    // stays 0 without a standby recorder, so the pointer is set here.
    if (held > kBlock)
        notificationsFacet.standby->Restart();
    KRRecordDeviceChoice choice;
    ReadRecordDeviceSetting(&choice);
    uint32_t id = 0;
    char uid[260], name[260];
    GetRecordDeviceInfo(choice.deviceIndex, &id, uid, name);
    if (windowOpen) {
        pane->panel.SetDimensions(notificationsFacet.standbyRate, uint32_t(spectra.size()), spectra);
        pane->SetFileTitle(name);
        pane->panel.Redraw();
        if (open && pane->frame) {
            pane->Show();
            pane->RestorePlacement();
        }
    } else if (view) {
        auto made = std::make_unique<KRLiveFFTDlg>(notificationsFacet.standbyRate, uint32_t(spectra.size()),
                                                   spectra, "");
        pane = made.get();
        eventsFacet.liveFftWindow = std::move(made);
        pane->CreateFrame(view.get(), 400, 400, "Frequency Analysis");
        pane->RestorePlacement();
        pane->SetFileTitle(name);
        activeRefreshFacet.AutoArrangeIfEnabled();
        UpdateFileDependentViews(false);
        pane->ResetZoom();
        pane->UpdateControls();
        IncrementUsageCounter("LiveFFT");
        UpdateFileWindowLayout();
    }
    notificationsFacet.liveFftBusy = false;
}
