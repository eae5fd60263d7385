// Frequency Analysis (7001): the spectrum of 4096 frames at the cursor of the
// active file in the analysis pane, computed again when the cursor moves or
// the pane asks (401, a new window function).

#include "app/mainwindow/main_dialog.h"

#include "app/mainwindow/transport/record_aids.h"
#include "audio/storage/cache_streams.h"
#include "core/settings/usage_counter.h"
#include "editor/filewindow/file_window.h"
#include "tools/analysis/fft_window.h"

void MainDialog::ShowFrequencyAnalysis(bool create)
{
    auto* dialog = dynamic_cast<KRFFTDlg*>(eventsFacet.fftWindow.get());
    if (!create && !dialog)
        return;
    if (create && !creationFacet.RequireOpenFile(true, 7001))
        return;
    KRFileWindow* window = GetActiveFileWindow();
    if (!window || !window->Document())
        return;
    const KREditDocument& d = *window->Document();
    LSoundSource source;
    CreateCutListSource(source, d.sound);
    if (!source.IsEmpty())
        source->Seek(d.cursor);
    std::vector<SpectrumLevels> spectra;
    ComputeFftSpectrum("KRFFT", source, &spectra);
    const int32_t rate = d.sound.GetRate();
    if (!dialog) {
        if (!view)
            return;
        auto made = std::make_unique<KRFFTDlg>(rate, uint32_t(spectra.size()), spectra, d.Path());
        dialog = made.get();
        eventsFacet.fftWindow = std::move(made);
        dialog->CreateFrame(view.get(), 400, 400, dialog->WindowTitle());
        dialog->RestorePlacement();
        dialog->SetFileTitle(d.Path());
        SetFftTimeLabel(&dialog->panel, d.cursor, rate);
        activeRefreshFacet.AutoArrangeIfEnabled();
        dialog->ResetZoom();
        dialog->UpdateControls();
        IncrementUsageCounter("FFTAnalyze");
        UpdateFileWindowLayout();
        return;
    }
    dialog->panel.SetDimensions(rate, uint32_t(spectra.size()), spectra);
    dialog->SetFileTitle(d.Path());
    SetFftTimeLabel(&dialog->panel, d.cursor, rate);
    dialog->panel.Redraw();
    // Asked for again while open: forward, where it was last placed.
    if (create && dialog->frame) {
        dialog->Show();
        dialog->RestorePlacement();
    }
}

void MainDialog::RefreshFrequencyAnalysis()
{
    if (eventsFacet.fftWindow)
        ShowFrequencyAnalysis(false);
}
