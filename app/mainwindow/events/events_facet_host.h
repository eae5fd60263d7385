#pragma once

// What the posted events, the suggestion menus, the search results and the
// time displays need of the rest of the main window beyond the toolkit
// window, the editor frame and the documents: the transport and the
// recorder, the containers it closes, the view toggles, the commands of
// other groups the events run and the tool bar (the region, bookmark,
// notice and gesture events go to their facets).

#include "app/mainwindow/dispatch/command_table.h"

#include <cstdint>
#include <memory>
#include <vector>

class KRFileWindow;
class KRTabbedFileWindow;
struct LMenu;
class LSndSpectrumDisplay;
class LTabbedToolBarModel;
class LWindowDeleteChildSafeListItemBase;
struct CloseAnswers;
using LSoundTime = int64_t;

class MainDialogEventsHost
{
public:
    virtual ~MainDialogEventsHost() = default;

    // The transport, the recorder (1 waiting, 2 recording) and its standby.
    virtual int32_t RecorderState() = 0;
    virtual bool RecorderActive() = 0;
    virtual bool StopRecording(bool userRequest) = 0;
    virtual void Play(LSoundTime position) = 0;
    virtual void StopRecordStandby() = 0;
    virtual bool StartRecordStandby(bool force) = 0;

    // Containers and files: their closes and the files the events open or save.
    virtual bool CloseTabbedWindow(KRTabbedFileWindow* container) = 0;
    virtual bool CloseFileWindow(KRTabbedFileWindow* container, KRFileWindow* window,
                                 CloseAnswers* answers) = 0;
    virtual bool OpenFile(const char* path, bool promptSettings, bool newTabContainer, bool readOnly) = 0;
    virtual bool SaveAsCommand(const char* folder) = 0;
    virtual void DeferDeletion(LWindowDeleteChildSafeListItemBase* item) = 0;

    // The window's layout (the view toggles are the layout facet's).
    virtual void UpdateCommandBar() = 0;
    virtual void UpdateFileWindowLayout() = 0;

    // Commands of other groups the events run.
    virtual void ShowSplitMenu(LMenu* menu) = 0;
    virtual void JoinFiles() = 0;
    virtual void AudioEnhancerCommand() = 0;
    virtual const std::vector<KRContextMenuItem>& CommandTable() = 0;

    // The callouts.
    virtual void ShowToolbarButtonCallout(int command, int tab, const char* text) = 0;
};
