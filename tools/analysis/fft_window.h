#pragma once

// The "Frequency Analysis" pane: the spectrum at the cursor in a frequency
// graph, with zoom buttons, two scroll bars, the choice of window function
// and the graph's export. It tells the window hosting its frame what happens
// through inter-window messages; the host computes the spectra.

#include "tools/analysis/fft_panel.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/frames/mdi_window.h"

#include <cstdint>
#include <string>
#include <vector>

enum : int32_t
{
    kFftVZoomInId = 83,
    kFftVZoomOutId = 85,
    kFftHZoomOutId = 86,
    kFftHZoomInId = 88,
    kFftZoomDefaultId = 89,
    kFftExportId = 90,
    kFftHelpId = 95,
    kFftPanelId = 130,
    kFftVScrollId = 131,
    kFftHScrollId = 132,
    kFftHScrollCommand = 133,
    kFftVScrollCommand = 134,
    kFftWindowTypeLabelId = 160,
    kFftWindowTypeListId = 161,
    kFftWindowTypeChanged = 1000,
};

// Messages to the host.
enum : int32_t
{
    kFftPanelRightClick = 70, // from the panel to its own window: x, y
    kFftActivated = 80,
    kFftDeactivated = 81,
    kFftClosed = 89, // p1: 0 the static window, 1 the live one
    kFftLayout = 226,
    kFftRecompute = 401,
};

inline constexpr const char* kFftWindowTypeKey = "FFTWindowType";

// One control of the pane: id, image (0 none) and tool tip (null none).
struct FftControlInfo
{
    int32_t id;
    int32_t image;
    const char* toolTip;
};
const std::vector<FftControlInfo>& FftWindowControls();

class KRFFTDlg : public LMDIWindow, public LWindowEventHandler
{
public:
    KRFFTDlg(int32_t rate, uint32_t channels, const std::vector<std::vector<int8_t>>& spectra,
             const std::string& path);
    ~KRFFTDlg() override;

    // The settings section and placement key, and the title.
    virtual const char* WindowId() const { return "KRFFT"; }
    virtual const char* WindowTitle() const { return "Frequency Analysis"; }
    // 0 for this window, 1 for the live one (message 89).
    virtual int32_t CloseCode() const { return 0; }

    void Create() override;
    void OnDestroy() override;
    void OnSize(int width, int height) override;
    void OnCommand(int command, int extra) override;
    void UpdateControls() override;
    void OnActivate() override;
    void OnDeactivate() override;
    void RequestClose() override;
    void ShowHelp() override;
    // The panel's messages (70: a right click, which this window ignores).
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override;

    // Both zoom levels 0, all bins visible, both pages 100.
    void ResetZoom();
    // "%s - %s" with the title and the path's last part, or the title alone.
    virtual std::string FileTitle() const;
    void SetFileTitle(const std::string& shownPath);
    // The frame at its stored place, 150 x 50 character units by default.
    void RestorePlacement();
    // Sends to the window hosting the frame; nothing without frame or host.
    void Post(int32_t id, int64_t p1, int64_t p2);

    FftPanel panel;
    std::string path;

protected:
    // The live window hides some controls and adds its own menu.
    virtual void CreateExtraControls() {}
    // Help, the vertical bar and its zoom buttons down the right edge, a wide.
    void PlaceRightColumn(int width, int height, int a);
};
