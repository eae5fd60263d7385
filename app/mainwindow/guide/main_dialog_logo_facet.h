// MainDialog: logo backgrounds of the empty document area.
// Part of the class body: included inside the class by
// app/mainwindow/main_dialog.h, never on its own.

    // Logo backgrounds of the empty document area (main_dialog_logo.cpp) ---
    // The run shows the QR background: at most one run in five, from the third.
    static bool ShowsQRBackgroundOnRun(int32_t run);
    // Creates view 11000 and binds it to the plain or the QR background.
    void CreateLogoBackgrounds();
    // Puts view 11000 over the document area, shown while no file is open.
    void LayoutLogoBackground();
    std::unique_ptr<LOrvoLogoBackgroundControl> logoBackground;
    std::unique_ptr<LOrvoLogoQRBackgroundControl> qrBackground;
