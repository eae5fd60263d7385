#pragma once

// The "Live Frequency Analysis" pane: the frequency analysis pane over the
// recording input, with its own settings, only the graph until the user
// zooms, and a context menu on the graph that chooses the input device and
// input, opens the record settings, exports, zooms and picks the window
// function.

#include "tools/analysis/fft_window.h"
#include "platform/ui/menu.h"

#include <cstdint>
#include <string>
#include <vector>

// Context-menu commands.
enum : int32_t
{
    kLiveFftRecordSettings = 91,
    kLiveFftHamming = 92,
    kLiveFftHanning = 93,
    kLiveFftZoom = 94,
    kLiveFftFirstDevice = 100,
    kLiveFftFirstInput = 130,
};

// Messages to the host.
enum : int32_t
{
    kLiveFftOpenRecordSettings = 404,
    kLiveFftInputChanged = 405, // the host restarts the input monitoring
};

class KRLiveFFTDlg : public KRFFTDlg
{
public:
    KRLiveFFTDlg(int32_t rate, uint32_t channels, const std::vector<std::vector<int8_t>>& spectra,
                 const std::string& deviceName);

    const char* WindowId() const override { return "KRFFTLive"; }
    const char* WindowTitle() const override { return "Live Frequency Analysis"; }
    int32_t CloseCode() const override { return 1; }

    void OnSize(int width, int height) override;
    void OnCommand(int command, int extra) override;
    // 70 (a right click on the graph at x, y): the context menu there.
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override;
    // "%s - %s" with the title and the device name, the name kept whole.
    std::string FileTitle() const override;

    // The menu as the right click shows it, built afresh from the devices.
    platform::Ref<platform::Menu> BuildContextMenu() const;

protected:
    void CreateExtraControls() override;

private:
    // A device (input -1) or an input of the current device (device -1)
    // chosen from the menu: stored and announced only when it differs from
    // the stored one.
    void ChooseInput(int32_t device, int32_t input);
    void ChooseWindowType(int32_t type);
    void Relayout();
    bool ShowsZoomControls() const { return panel.zoomX != 0 || panel.zoomY != 0; }
};
