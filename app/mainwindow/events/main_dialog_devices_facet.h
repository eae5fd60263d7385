#pragma once

// The main window's devices and the clipboard: the device monitor and the
// disc observer riding on it, the clipboard watcher and the data promised to
// other programs, and the window's posted events on their way to the
// dispatcher (main_dialog_dispatch.cpp).

#include "app/mainwindow/events/devices_facet_host.h"
#include "toolkit/controls/disc_media_observer.h"
#include "app/mainwindow/events/clipboard_promise.h"

#include <cstdint>
#include <memory>
#include <vector>

class LCocoaPasteBoard;
class LMainWindow;
class MainDialogCreationFacet;
namespace platform {
class DeviceMonitor;
struct DeviceNotice;
} // namespace platform

class MainDialogDevicesFacet
{
public:
    // The creation facet answers whether device notices are on yet.
    MainDialogDevicesFacet(LMainWindow& window, MainDialogDevicesHost& host, MainDialogCreationFacet& creation);
    ~MainDialogDevicesFacet();

    std::unique_ptr<platform::DeviceMonitor> deviceMonitor;
    // Disc media presence on the monitor's drive reports: commands 222 and 223.
    LDiscMediaObserver discObserver;
    std::unique_ptr<LCocoaPasteBoard> clipboardWatcher;
    int clipboardChanges = 0;
    // Device notices, from the monitor, on the main thread.
    void OnDeviceNotice(const platform::DeviceNotice& notice);
    // The clipboard changed (the clipboard watcher calls it).
    void ReservedE();
    // The data promised to other programs.
    MainWindowClipboardPromise clipboardPromise;
    // The window's posted events: analysis results (450) and the rest.
    void OnMessage(int32_t id, int64_t p1, int64_t p2);

private:
    LMainWindow& window_;
    MainDialogDevicesHost& host_;
    MainDialogCreationFacet& creation_;
};
