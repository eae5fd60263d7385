// Temporal Frequency Analysis (7005): a document pane holding a spectrogram
// of the selection.

#include "app/mainwindow/main_dialog.h"
#include "app/mainwindow/commands/tool_commands.h"

#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/spectrogram_view.h"
#include "toolkit/controls/control_support.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/frames/document_host.h"
#include "toolkit/window/frames/mdi_window.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t kTemporalSpectrogramId = 1;

class KRTemporalAnalysisWindow : public LMDIWindow
{
public:
    KRTemporalAnalysisWindow(const LCutListAudio& sound, bool fullZoom, int32_t verticalScroll)
        : sound_(sound), fullZoom_(fullZoom), verticalScroll_(verticalScroll)
    {
    }
    ~KRTemporalAnalysisWindow() override
    {
        spectrogram.Detach();
        // The frame is a window of its own: it goes with the pane, or it
        // would stay on screen pointing at a pane that is gone.
        if (frame && view) {
            if (LDocumentHost* host = frame->Host())
                host->CloseMDIChild(view.get());
        }
        if (LMDIWindowDialog* f = frame) {
            DetachMDIChildView(this);
            f->child = nullptr;
            f->LWindow::DestroyWindow();
            frame = nullptr;
            delete f;
        }
    }

    void Create() override
    {
        AddPaintControlHost(this, kTemporalSpectrogramId);
        spectrogram.Attach(this, kTemporalSpectrogramId);
        spectrogram.SetSound(sound_, true);
        // Full zoom shows the whole selection; otherwise its first ten seconds.
        const LSoundTime length = sound_.GetLength();
        const LSoundTime shown =
            fullZoom_ ? length : std::min<LSoundTime>(length, LSoundTime(std::max(1, sound_.GetRate())) * 10);
        spectrogram.SetVisibleRange(0, shown);
        spectrogram.SetShown(true);
    }
    void OnSize(int width, int height) override
    {
        MoveControl(this, kTemporalSpectrogramId, 0, 0, std::max(0, width), std::max(0, height));
    }

    int32_t VerticalScroll() const { return verticalScroll_; }
    KRSpectrogramView spectrogram;

private:
    LCutListAudio sound_;
    bool fullZoom_;
    int32_t verticalScroll_;
};

} // namespace

void MainDialog::TemporalFrequencyAnalysisCommand()
{
    if (!StopTransport(true) || !RequireOpenFile(true, 7005))
        return;
    KRFileWindow* window = GetActiveFileWindow();
    if (!IsUsableFileWindow(window))
        return;
    SelectAllIfEmpty(window);
    const KREditDocument& d = *window->Document();
    const LSoundTime start = std::min(d.selectionStart, d.selectionEnd);
    const LSoundTime end = std::min(std::max(d.selectionStart, d.selectionEnd), d.GetProcessEnd());
    if (end <= start)
        return;
    LCutListAudio selection;
    d.sound.CopyRangeTo(start, end, &selection);
    char zoom[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "TFFTFullZoomOn", "", zoom);
    auto pane = std::make_unique<KRTemporalAnalysisWindow>(selection, zoom[0] && zoom[0] != '0',
                                                           ReadSettingInt("Settings", "TFFTVScroll", 25));
    const int height = view ? std::max(200, int(view->Frame().height) / 2) : 300;
    // A pane already open gives way to the new one.
    if (temporalFftWindow && temporalFftWindow->view)
        CloseMDIChild(temporalFftWindow->view.get());
    CloseToolWindow(temporalFftWindow);
    KRTemporalAnalysisWindow* made = pane.get();
    temporalFftWindow = std::move(pane);
    // The frame comes back at the panes' shared placement: the analysis
    // pane has its own width.
    if (view &&
        made->CreateFrame(view.get(), kTemporalAnalysisWidth, height, "Temporal Frequency Analysis") &&
        made->frame) {
        int w = 0, h = 0;
        made->frame->GetSize(&w, &h);
        made->frame->SetSize(kTemporalAnalysisWidth, h);
    }
    AutoArrangeIfEnabled();
    UpdateFileWindowLayout();
    IncrementUsageCounter("TFFTAnlyz");
}
