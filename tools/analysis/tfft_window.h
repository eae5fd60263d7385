#pragma once

// The "Temporal Frequency Analysis" pane: a spectrogram of the analysed
// region of a file with a column of buttons down its right edge (frequency
// zoom, brightness, grid lines, linear or logarithmic scale, export, and
// selecting the region again). It tells the window hosting its frame what
// happens through inter-window messages.

#include "audio/storage/cut_list.h"
#include "editor/commands/dialogs/graph_export.h"
#include "editor/filewindow/spectrogram_view.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/frames/mdi_window.h"
#include "platform/ui/cursor.h"
#include "toolkit/window/menus/status_bar.h"

#include <cstdint>
#include <string>
#include <vector>

enum : int32_t
{
    kTfftPanelId = 81,
    kTfftReselectId = 87,
    kTfftZoomInId = 88,
    kTfftFullViewId = 89,
    kTfftBrightnessId = 90,
    kTfftGridId = 97,
    kTfftExportId = 98,
    kTfftScaleId = 99,
    kTfftSpareViewId = 106,
    kTfftHelpId = 107,
};

// Messages: from the panel to its window, and from the window to its host.
enum : int32_t
{
    kTfftPanelPosition = 48, // p2: the clicked position
    kTfftClosed = 50,
    kTfftMoveCursor = 51, // p2: the position
    kTfftReselect = 52,
    kTfftActivated = 80,
    kTfftDeactivated = 81,
    kTfftLayout = 226,
};

// The picture's brightness offset for a track bar value: (100 - b) x 2.55,
// truncated, with 100 used as 99.
int32_t TfftBrightnessOffset(int32_t brightness);
// The colour gain of an offset: 191 (brightness 25) is the file panel's
// normal gain and every 64 steps halve or double it.
uint16_t TfftGainForOffset(int32_t offset);
// "%ds" below a minute, "%dm" on whole minutes, else "%dm%ds".
std::string TfftTimeLabel(int64_t seconds);

class TfftPanel : public KRSpectrogramView, public KRTfftGraph
{
public:
    TfftPanel();
    ~TfftPanel() override;

    void Attach(LWindow* target, int32_t id) override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    void OnLButtonDown(int x, int y) override;
    void PaintContent(LPaintContext& context) override;

    // Mode 0: halves the band around the clicked frequency; mode 2: sends
    // the clicked position to the window (message 48).
    void OnClick(int x, int y);
    // The sound and the analysed region [start, end), shown whole.
    void SetRegion(const LCutListAudio& sound, LSoundTime start, LSoundTime end);
    // Under the view's lock, then the render worker is woken.
    void SetBrightnessOffset(int32_t offset);
    int32_t BrightnessOffset();
    // The band, its scale and the highest bin as the view holds them.
    void GetBand(uint64_t* low, uint64_t* high, bool* log);
    // The top of the full band: half the transform, less one on the log scale.
    uint64_t FullBandHigh(bool log) const;
    void SetLogarithmic(bool log);

    bool CopyGraphImage(LImageBuffer* out) override;
    void DrawGridLabels(LPaintContext& context, int width, int height) override;

    int32_t mouseMode = 2;
    bool gridLines = true;
    LSoundTime regionStart = 0;
    LSoundTime regionLength = 0;
    platform::CustomCursor* ZoomCursor() const { return zoomCursor_.get(); }

    // Where the grid lines go in a picture of width x height and what their
    // labels read (an empty label: a line without one).
    struct GridMark
    {
        int position;
        std::string label;
    };
    std::vector<GridMark> TimeMarks(int width, double cw) const;
    std::vector<GridMark> FrequencyMarks(int height, double ch);

private:

    int32_t brightnessOffset_ = 191;
    platform::Ref<platform::CustomCursor> zoomCursor_;
};

// Off: mouse mode 2, the arrow cursor and the full band. On: the band from
// the bin of 1000 Hz up by the bin of 500 Hz, moved down below the top.
void SetTfftFrequencyZoom(TfftPanel& panel, bool on);

class LKRTFFTDlg : public LMDIWindow, public LWindowEventHandler
{
public:
    // The sound and the region [start, end) of the file it belongs to;
    // document identifies that file for the host and is never followed.
    LKRTFFTDlg(const LCutListAudio& sound, LSoundTime start, LSoundTime end, const void* document);
    ~LKRTFFTDlg() override;

    // The title for the frame, by the stored scale (the frame takes its
    // title after the pane is made).
    const char* WindowTitle() const;

    void Create() override;
    void OnDestroy() override;
    void OnSize(int width, int height) override;
    void OnCommand(int command, int extra) override;
    void UpdateControls() override;
    void OnActivate() override;
    void OnDeactivate() override;
    void RequestClose() override;
    void ShowHelp() override;
    // The panel's 48 goes on to the host as 51.
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override;

    // Title, the image of 99 and the panel's scale; then the frequency zoom
    // of "TFFTFullZoomOn".
    void ApplyView(bool logarithmic);
    // A new sound or region for the same pane.
    void SetRegion(const LCutListAudio& sound, LSoundTime start, LSoundTime end, const void* document);
    void SetZoomMode(bool zoom);
    void ApplyBrightness();
    std::string Title() const;
    // Sends to the window hosting the frame; nothing without frame or host.
    void Post(int32_t id, int64_t p1, int64_t p2);

    TfftPanel panel;
    LStatusBar statusBar;
    int32_t brightness = 25;
    bool logarithmic = false;
    const void* document = nullptr;

private:
    LCutListAudio sound_;
    LSoundTime start_ = 0, end_ = 0;
};
