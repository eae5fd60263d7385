#pragma once

// What the document containers need of the rest of the main window: a new
// container, the deferred deletion of closed windows, the project's list of
// documents, the open-a-file prompt, and the windows that follow the files.

class KRFileWindow;
class KRProject;
class KRTabbedFileWindow;
class LWindowDeleteChildSafeListItemBase;

class MainDialogCreationHost
{
public:
    virtual ~MainDialogCreationHost() = default;
    // A new container, made the active one.
    virtual KRTabbedFileWindow* CreateTabContainer() = 0;
    virtual void DeferDeletion(LWindowDeleteChildSafeListItemBase* item) = 0;
    // The transcript dialog lets go of a window that is closing.
    virtual void ForgetTranscriptWindow(KRFileWindow* window) = 0;
    // The last file went: the windows about the files close with it.
    virtual void CloseFileToolWindows() = 0;
};
