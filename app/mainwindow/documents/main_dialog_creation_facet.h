#pragma once

// The main window's document containers and the list lock
// (main_dialog_containers.cpp), which are also the editing code's
// documents, and the state its creation steps fill in
// (main_dialog_create.cpp): the command table, the voice presets, the menu
// bar's counts, the help links and the recent files.

#include "app/mainwindow/dispatch/command_table.h"
#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "editor/commands/editor_documents.h"
#include "toolkit/window/menus/menu.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class KREditorProject;
class KRFileWindow;
class LDocumentHostMainWindow;
class MainDialogDispatchFacet;
class MainDialogEventsFacet;
class MainDialogFilesFacet;
class MainDialogLifeFacet;
class MainDialogLogoFacet;
class MainDialogSaveFacet;
class MainDialogToolEventsFacet;

class MainDialogCreationFacet : public MainDialogDocuments, public KREditorDocuments
{
public:
    // The logo follows the containers; the life facet hears an attached
    // window's document; the files facet makes a container when none is
    // active; the save facet defers the deletion of closed windows; the
    // events and tool events facets close and forget the windows about the
    // files (all built later: only kept here).
    // The project is the one whose documents a closed window leaves.
    MainDialogCreationFacet(LDocumentHostMainWindow& window, MainDialogLogoFacet& logo,
                            MainDialogLifeFacet& life, MainDialogDispatchFacet& dispatch, KREditorProject& project,
                            MainDialogFilesFacet& files, MainDialogSaveFacet& save, MainDialogEventsFacet& events,
                            MainDialogToolEventsFacet& toolEvents);
    ~MainDialogCreationFacet() override;

    // Step 7's folder; empty takes the shared folder's "en/presets".
    std::string presetFolder;
    // The command table and voice presets.
    std::vector<KRContextMenuItem> commandTable;
    std::vector<bool> selectionMenuFlags;
    VoicePresetLists voicePresets;
    int32_t infoBarSuggestion = 0;
    bool speechFeature = false;
    std::vector<std::string> recentFiles;
    // Numbers of the creation steps run, in the order they ran.
    std::vector<int> creationTrace;
    // The recent files read again from the settings and their menus rebuilt
    // (creation step 40, and the file commands' refresh).
    void ReloadRecentFiles();
    std::vector<int32_t> removedMenuItems;
    uint64_t menuItemCount = 0; // the menu bar's items
    bool assistantBarAttached = false;
    platform::Ref<LMainMenuDelegate> menuDelegate;
    // Help links: {title, page}; count 0 until a help menu lists them.
    std::vector<std::pair<std::string, std::string>> helpLinks;
    int helpLinkCount = 0;
    bool audioDeviceNotices = false; // from step 35 on
    int32_t activationCommand = 0;   // 220 from step 41 on
    // Ids of the tabbed tool bar's tab tables (the epilogue counts their use).
    std::vector<int32_t> toolBarCommandIds;

    // The document containers and the list lock ---------------------------
    KRFileWindow* GetActiveFileWindow() override;
    KRFileWindow* GetCurrentFileWindow() override;
    // The walk bracket: raises the use count; the release lowers it and, at
    // 0 with a deferred removal, takes closed windows out.
    std::vector<KRTabbedFileWindow*>& LockFileWindowList() override;
    // The open file windows of each container, closing ones left out.
    std::vector<std::vector<KRFileWindow*>> FileWindowsByContainer() override;
    void UnlockFileWindowList() override;
    int32_t GetCloseState() const override { return closeState; }
    int GetOpenFileCount() const override;
    bool CheckOpenFileLimit() override;
    bool IsDocumentAreaHidden() override;
    bool HasActiveAudioFile() override;
    bool RequireOpenFile(bool needAudio, int command) override;
    // Takes the window over into the active container (a new one when none).
    void AttachFileWindow(std::unique_ptr<KRFileWindow> window) override;
    // Makes the window current in its container and that container active.
    void ActivateFileWindow(KRFileWindow* window) override;
    // Marks the window closing; it leaves its container now or, inside a
    // locked walk, when the list is released.
    void CloseFileWindow(KRFileWindow* window) override;
    // 200-207 tool windows, 400 + n the n-th open file window.
    void ActivateDocumentAreaWindow(int id, int flag) override;
    const std::vector<KRTabbedFileWindow*>& ContainerList() override { return containerList; }
    bool HasDocumentContainers() override { return !containerList.empty(); }
    KRTabbedFileWindow* ActiveContainer() override { return activeContainer; }
    void SetActiveContainer(KRTabbedFileWindow* container) override { activeContainer = container; }
    // Keeps a new container and lists it last; answers it.
    KRTabbedFileWindow* AdoptContainer(std::unique_ptr<KRTabbedFileWindow> container);
    // Takes the container's windows and pane out of the document host.
    void ReleaseContainer(KRTabbedFileWindow* container);
    // Closes a container left without tabs and queues it for deletion; then
    // activates another container's shown file window or, when no file is
    // left open, closes the tool windows that follow the files.
    void CloseDocumentContainer(KRTabbedFileWindow* container);

    std::vector<std::unique_ptr<KRTabbedFileWindow>> containers;
    std::vector<KRTabbedFileWindow*> containerList; // what the walk sees
    KRTabbedFileWindow* activeContainer = nullptr;
    uint64_t listUseCount = 0;
    int32_t closeState = 0; // 0 none, 1 closing, 2 deferred
    bool activeWindowAlive = false;
    int32_t activeWindowLookup = 0;

private:
    LDocumentHostMainWindow& window_;
    MainDialogLogoFacet& logo_;
    MainDialogLifeFacet& life_;
    MainDialogDispatchFacet& dispatch_;
    KREditorProject& project_;
    MainDialogFilesFacet& files_;
    MainDialogSaveFacet& save_;
    MainDialogEventsFacet& events_;
    MainDialogToolEventsFacet& toolEvents_;
};
