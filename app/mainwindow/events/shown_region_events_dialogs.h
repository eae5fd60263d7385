#pragma once

// The region events' modal runs as a person sees them, over the main
// window (the rename prompt over the active file's waveform).

#include "app/mainwindow/events/region_events_dialogs.h"

#include <memory>

class LDocumentHostMainWindow;
class LTaskWorker;
class MainDialogWindowLayout;

class ShownRegionEventsDialogs : public MainDialogRegionEventsDialogs
{
public:
    ShownRegionEventsDialogs(LDocumentHostMainWindow& window, MainDialogWindowLayout& layout);
    ~ShownRegionEventsDialogs() override;

    bool AskRegionName(std::string* name) override;
    bool AskFilesForRegions(std::vector<std::string>* paths, std::string* folder) override;
    void OpenSilenceProgress() override;
    bool SilenceProgressCancelled() override;
    void SetSilenceProgress(const char* line, int32_t done, int32_t total) override;
    void CloseSilenceProgress() override;

    // The silence removal's progress window while it is open.
    std::unique_ptr<LTaskWorker> silenceProgress;

private:
    LDocumentHostMainWindow& window_;
    MainDialogWindowLayout& layout_;
};
