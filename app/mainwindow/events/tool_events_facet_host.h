#pragma once

// What the tool-window events, the transcript edits, the analysis results,
// the start screen and the fade commands need of the rest of the main window
// beyond the editor frame: the file windows it opens and reaches, the
// start screen, the notices and the commands of other groups it runs.

#include <cstdint>
#include <functional>
#include <memory>

class KRFileWindow;
class KRProject;
class KRViewMDIStartScreen;
class LTaskContext;
class LWindowDeleteChildSafeListItemBase;

class MainDialogToolEventsHost
{
public:
    virtual ~MainDialogToolEventsHost() = default;

    // Files and their windows.
    virtual bool OpenFile(const char* path, bool promptSettings, bool newTabContainer, bool readOnly) = 0;
    virtual bool LoadProject(const char* path) = 0;
    virtual bool ShowOpenDialog(const char* title, bool projectsOnly, bool newTabContainer) = 0;
    virtual void DeferDeletion(LWindowDeleteChildSafeListItemBase* item) = 0;

    // What the tool windows' events run.
    virtual void UpdateFileWindowLayout() = 0;
    virtual void ShowFrequencyAnalysis(bool create) = 0;
    virtual bool StartRecordStandby(bool force) = 0;

    // The start screen while it is shown; taking it leaves none.
    virtual KRViewMDIStartScreen* StartScreen() = 0;
    virtual std::unique_ptr<KRViewMDIStartScreen> TakeStartScreen() = 0;

    // What shows an analysis' result.

    // Edit commands the transcript and fade commands run.
    virtual int RunEffectTask(const char* title, const std::function<int(LTaskContext*)>& run) = 0;
};
