// Temporal Frequency Analysis (7005): a document pane holding a spectrogram
// of the selection, and what the pane asks of the main window.

#include "app/mainwindow/commands/main_dialog_effect_commands_facet.h"
#include "app/mainwindow/commands/main_dialog_tool_commands_facet.h"
#include "app/mainwindow/commands/tool_commands.h"
#include "app/mainwindow/events/tool_windows.h"
#include "app/mainwindow/dispatch/active_file_refresh.h"
#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "app/mainwindow/events/tool_windows.h"

#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "editor/commands/editor_frame.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/spectrogram_view.h"
#include "toolkit/controls/control_support.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/frames/document_host.h"
#include "toolkit/window/frames/main_window.h"
#include "toolkit/window/frames/mdi_window.h"
#include "tools/analysis/tfft_window.h"

#include <algorithm>
#include <cstring>

void MainDialogToolCommandsFacet::TemporalFrequencyAnalysisCommand()
{
    if (!frame_.StopTransport(true) || !documents_.RequireOpenFile(true, 7005))
        return;
    KRFileWindow* window = documents_.GetActiveFileWindow();
    if (!IsUsableFileWindow(window))
        return;
    SelectAllIfEmpty(window);
    const KREditDocument& d = *window->Document();
    const LSoundTime start = std::min(d.selectionStart, d.selectionEnd);
    const LSoundTime end = std::min(std::max(d.selectionStart, d.selectionEnd), d.GetProcessEnd());
    if (end <= start)
        return;
    auto pane = std::make_unique<LKRTFFTDlg>(d.sound, start, end, &d);
    platform::View* owner = window_.view.get();
    const int height = owner ? std::max(200, int(owner->Frame().height) / 2) : 300;
    // A pane already open gives way to the new one.
    std::unique_ptr<LWindow>& temporalFftWindow = facets_.toolWindows.TemporalFftWindowHolder();
    if (temporalFftWindow && temporalFftWindow->view)
        window_.CloseMDIChild(temporalFftWindow->view.get());
    facets_.toolWindows.CloseToolWindow(temporalFftWindow);
    LKRTFFTDlg* made = pane.get();
    // Over the file, like the frequency analysis: the file window stays docked.
    made->neverDocks = true;
    temporalFftWindow = std::move(pane);
    // The frame comes back at the panes' shared placement: the analysis
    // pane has its own width.
    if (owner &&
        made->CreateFrame(owner, kTemporalAnalysisWidth, height, made->WindowTitle()) &&
        made->frame) {
        int w = 0, h = 0;
        made->frame->GetSize(&w, &h);
        made->frame->SetSize(kTemporalAnalysisWidth, h);
    }
    facets_.activeFile.AutoArrangeIfEnabled();
    host_.UpdateFileWindowLayout();
    IncrementUsageCounter("TFFTAnlyz");
}

void MainDialogEffectCommandsFacet::SetTemporalFftView(bool logarithmic)
{
    auto* pane = dynamic_cast<LKRTFFTDlg*>(toolWindows_.TemporalFftWindow());
    if (!pane)
        return;
    // The pane follows its file's current sound and selection; an empty
    // selection keeps the analysed region.
    for (KRTabbedFileWindow* container : documents_.ContainerList())
        for (const auto& window : container->windows) {
            KREditDocument* d = window && !window->closing ? window->Document() : nullptr;
            if (!d || d != pane->document)
                continue;
            LSoundTime start = std::min(d->selectionStart, d->selectionEnd);
            LSoundTime end = std::min(std::max(d->selectionStart, d->selectionEnd), d->GetProcessEnd());
            if (end <= start) {
                start = std::min(pane->panel.regionStart, d->sound.GetLength());
                end = std::min(pane->panel.regionStart + pane->panel.regionLength, d->sound.GetLength());
            }
            pane->SetRegion(d->sound, start, end, d);
        }
    pane->ApplyView(logarithmic);
}

void MainDialogEffectCommandsFacet::ReselectTemporalRegion()
{
    auto* pane = dynamic_cast<LKRTFFTDlg*>(toolWindows_.TemporalFftWindow());
    if (!pane || !frame_.StopTransport(true))
        return;
    for (KRTabbedFileWindow* container : documents_.ContainerList())
        for (const auto& window : container->windows) {
            if (!window || window->closing || window->Document() != pane->document)
                continue;
            documents_.ActivateFileWindow(window.get());
            const LSoundTime length = window->Document()->sound.GetLength();
            SelectionRange range;
            range.start = std::min(pane->panel.regionStart, length);
            range.end = std::min(pane->panel.regionStart + pane->panel.regionLength, length);
            window->SetSelection(range, kSourceOther);
            IncrementUsageCounter("EvTFFTSel");
            window_.UpdateControls();
            return;
        }
}
