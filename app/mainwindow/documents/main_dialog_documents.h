#pragma once

// The main window's open documents as its facets see them: the containers,
// the active one, the file windows in them and the walk bracket that keeps
// the list still while a caller goes through it. One interface for the
// document list, so a facet that needs it is handed this and not the window;
// with the walk over it that the project writer is handed.

#include "editor/projects/project_save_request.h"

#include <cstdint>
#include <memory>
#include <vector>

class KRFileWindow;
class KRTabbedFileWindow;

class MainDialogDocuments
{
public:
    virtual ~MainDialogDocuments() = default;

    // The shown window of the active container, and the one edits act on.
    virtual KRFileWindow* GetActiveFileWindow() = 0;
    virtual KRFileWindow* GetCurrentFileWindow() = 0;
    // The walk bracket (see the creation facet): the release may take closed
    // windows out.
    virtual std::vector<KRTabbedFileWindow*>& LockFileWindowList() = 0;
    virtual void UnlockFileWindowList() = 0;
    // 0 none, 1 closing, 2 deferred.
    virtual int32_t GetCloseState() const = 0;
    virtual int GetOpenFileCount() const = 0;
    virtual bool CheckOpenFileLimit() = 0;
    virtual bool IsDocumentAreaHidden() = 0;
    virtual bool HasActiveAudioFile() = 0;
    // The open-a-file prompt for the command when no (audio) file is open.
    virtual bool RequireOpenFile(bool needAudio, int command) = 0;
    virtual void AttachFileWindow(std::unique_ptr<KRFileWindow> window) = 0;
    virtual void ActivateFileWindow(KRFileWindow* window) = 0;
    virtual void CloseFileWindow(KRFileWindow* window) = 0;
    // 200-207 tool windows, 400 + n the n-th open file window.
    virtual void ActivateDocumentAreaWindow(int id, int flag) = 0;
    // The containers as the walk sees them, and the active one.
    virtual const std::vector<KRTabbedFileWindow*>& ContainerList() = 0;
    virtual bool HasDocumentContainers() = 0;
    virtual KRTabbedFileWindow* ActiveContainer() = 0;
    virtual void SetActiveContainer(KRTabbedFileWindow* container) = 0;
};

// The containers as the project writer walks them, under the walk bracket:
// windows being closed answer no document (documents/main_dialog_project.cpp).
class KRContainerWalk : public KRProjectWindowWalk
{
public:
    explicit KRContainerWalk(MainDialogDocuments* window) : window_(window) {}
    void LockWindows() override;
    void UnlockWindows() override;
    size_t ContainerCount() override;
    size_t WindowCount(size_t container) override;
    KREditDocumentPtr DocumentAt(size_t container, size_t window) override;

private:
    MainDialogDocuments* window_;
};
