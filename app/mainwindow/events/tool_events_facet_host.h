#pragma once

// What the tool-window events, the transcript edits, the analysis results,
// the start screen and the fade commands need of the rest of the main window
// beyond the editor frame: the projects it loads, the file windows it
// reaches, the notices and the commands of other groups it runs.

#include <cstdint>
#include <functional>
#include <memory>

class LTaskContext;

class MainDialogToolEventsHost
{
public:
    virtual ~MainDialogToolEventsHost() = default;

    // What the tool windows' events run.
    virtual void UpdateFileWindowLayout() = 0;
    virtual void ShowFrequencyAnalysis(bool create) = 0;
    virtual bool StartRecordStandby(bool force) = 0;

    // What shows an analysis' result.

    // Edit commands the transcript and fade commands run.
    virtual int RunEffectTask(const char* title, const std::function<int(LTaskContext*)>& run) = 0;
};
