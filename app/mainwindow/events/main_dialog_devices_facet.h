// MainDialog: devices and the clipboard.
// Part of the class body: included inside the class by
// app/mainwindow/main_dialog.h, never on its own.

    // Devices and the clipboard ------------------------------------------
    std::unique_ptr<platform::DeviceMonitor> deviceMonitor;
    // Disc media presence on the monitor's drive reports: commands 222 and 223.
    LDiscMediaObserver discObserver;
    std::unique_ptr<LCocoaPasteBoard> clipboardWatcher;
    int clipboardChanges = 0;
    // Device notices, from the monitor, on the main thread.
    void OnDeviceNotice(const platform::DeviceNotice& notice);
    // LMainWindow's spare operation: the clipboard changed.
    void ReservedE() override;
    // LClipboardDataProvider: data promised to other programs.
    void ProvideClipboardData(int index, const char* text) override;
    std::vector<int> clipboardRequests;
    // Posted events: analysis results (450) and the rest.
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override;
