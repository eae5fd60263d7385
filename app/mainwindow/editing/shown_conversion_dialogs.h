#pragma once

// The conversion facet's modal runs as a person sees them, over the main
// window; the surround editor is the effect commands' dialog.

#include "app/mainwindow/editing/conversion_dialogs.h"

class LDocumentHostMainWindow;
class MainDialogDocuments;
class MainDialogEffectCommandsFacet;

class ShownConversionDialogs : public MainDialogConversionDialogs
{
public:
    ShownConversionDialogs(LDocumentHostMainWindow& window, MainDialogDocuments& documents,
                           MainDialogEffectCommandsFacet& effects)
        : window_(window), documents_(documents), effects_(effects)
    {
    }

    int RunConversionTask(const char* title, LCutListAudio* sound, int32_t rate, uint8_t channels) override;
    bool ConfirmSampleRateConversion(KRFileWindow* window, int32_t newRate) override;
    bool AskSampleRate(int32_t* rate) override;
    bool AskNewFileDefaults() override;
    bool RunConvertChannelsDialog(int* channels) override;
    bool RunSurroundEditor(int channels) override;

private:
    LDocumentHostMainWindow& window_;
    MainDialogDocuments& documents_;
    MainDialogEffectCommandsFacet& effects_;
};
