#pragma once

// The main window's logo backgrounds of the empty document area: view 11000
// with the plain logo, or on some runs the QR card (main_dialog_logo.cpp).

#include "app/mainwindow/documents/main_dialog_documents.h"

#include <cstdint>
#include <memory>

class LDocumentHostMainWindow;
class LImageBuffer;
class LOrvoLogoBackgroundControl;
class LOrvoLogoQRBackgroundControl;
class MainDialogRefreshFacet;

// The main window's logo: with the variant "FSwb" the vector logo drawn at
// 350 x 350, else the bitmap logo tinted into the dark two-tone palette.
// Empty when neither can be loaded.
void MakeLogoBackgroundImage(LImageBuffer* image);

class MainDialogLogoFacet
{
public:
    // The refresh facet answers whether the start screen takes the document area.
    MainDialogLogoFacet(LDocumentHostMainWindow& window, MainDialogRefreshFacet& refresh, MainDialogDocuments& documents);
    ~MainDialogLogoFacet();

    // The run shows the QR background: at most one run in five, from the third.
    static bool ShowsQRBackgroundOnRun(int32_t run);
    // Creates view 11000 and binds it to the plain or the QR background.
    void CreateLogoBackgrounds();
    // Puts view 11000 over the document area, shown while no file is open.
    void LayoutLogoBackground();

    std::unique_ptr<LOrvoLogoBackgroundControl> logoBackground;
    std::unique_ptr<LOrvoLogoQRBackgroundControl> qrBackground;

private:
    LDocumentHostMainWindow& window_;
    MainDialogRefreshFacet& refresh_;
    MainDialogDocuments& documents_;
};
