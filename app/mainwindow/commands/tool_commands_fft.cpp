// Frequency Analysis (7001): the spectrum of 4096 frames at the cursor of the
// active file in the analysis pane, computed again when the cursor moves or
// the pane asks (401, a new window function).

#include "app/mainwindow/commands/main_dialog_tool_commands_facet.h"

#include "app/mainwindow/dispatch/active_file_refresh.h"
#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/events/tool_windows.h"
#include "app/mainwindow/transport/record_aids.h"
#include "audio/storage/cache_streams.h"
#include "core/settings/usage_counter.h"
#include "editor/filewindow/file_window.h"
#include "tools/analysis/fft_window.h"
#include "toolkit/window/frames/main_window.h"

void MainDialogToolCommandsFacet::ShowFrequencyAnalysis(bool create)
{
    auto* dialog = dynamic_cast<KRFFTDlg*>(facets_.toolWindows.FftWindow());
    if (!create && !dialog)
        return;
    if (create && !documents_.RequireOpenFile(true, 7001))
        return;
    KRFileWindow* window = documents_.GetActiveFileWindow();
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
        if (!window_.view)
            return;
        auto made = std::make_unique<KRFFTDlg>(rate, uint32_t(spectra.size()), spectra, d.Path());
        dialog = made.get();
        // A tool window over the file, never a second document: docked, it
        // would float the file window out of the document area with it.
        dialog->neverDocks = true;
        facets_.toolWindows.FftWindowHolder() = std::move(made);
        dialog->CreateFrame(window_.view.get(), 400, 400, dialog->WindowTitle());
        dialog->RestorePlacement();
        // Its stored size, in the middle of the main window (at the stored
        // corner it ran over the transport row).
        if (dialog->frame)
            dialog->frame->CenterOnOwner();
        dialog->SetFileTitle(d.Path());
        SetFftTimeLabel(&dialog->panel, d.cursor, rate);
        facets_.activeFile.AutoArrangeIfEnabled();
        dialog->ResetZoom();
        dialog->UpdateControls();
        IncrementUsageCounter("FFTAnalyze");
        host_.UpdateFileWindowLayout();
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

void MainDialogToolCommandsFacet::RefreshFrequencyAnalysis()
{
    // Through the window, whose pane a test may stand in for.
    if (facets_.toolWindows.FftWindow())
        host_.ShowFrequencyAnalysis(false);
}
