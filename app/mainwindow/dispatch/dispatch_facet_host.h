#pragma once

// What the dispatch facet needs of the rest of the main window: the file
// windows, the effect chain, what the region list's actions do while it is
// closed and the open-a-file callout.

#include "app/mainwindow/dispatch/command_table.h"

#include <cstdint>
#include <string>
#include <vector>

class KRFileWindow;
class KRTabbedFileWindow;

class MainDialogDispatchHost
{
public:
    virtual ~MainDialogDispatchHost() = default;

    virtual KRFileWindow* GetEditableFileWindow() = 0;

    virtual void ApplyEffectChain(KRFileWindow* window) = 0;
    virtual void PreviewEffectChain(KRFileWindow* window) = 0;
    virtual bool ApplyEffectChainPreset(int32_t command, const char* name, const std::string& path,
                                        const std::string& title) = 0;

    // What the region list's actions do while it is closed.
    virtual bool ShowRegionList() = 0;
    virtual void Play(int64_t position) = 0;
    virtual void ForwardCommandToFileWindow(int code) = 0;

    // The callout on the tool bar's Open button.
    virtual void ShowOpenFileCallout(int command) = 0;
};
