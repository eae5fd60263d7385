#pragma once

// The dispatcher's neighbours: what the main window's commands hand on (the
// effect chain over one file, voice presets, the region list's actions, the
// recent effects), the question before leaving separate-channel mode, the
// pop-up menus it shows and the state its commands leave behind.

#include "app/mainwindow/dispatch/dispatch_facet_host.h"
#include "app/mainwindow/dispatch/dispatch_neighbours.h"
#include "app/mainwindow/dispatch/open_file_first_prompt.h"
#include "app/mainwindow/documents/main_dialog_documents.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class KREditorFrame;
class KRFileWindow;
class LDocumentHostMainWindow;
class MainDialogCreationFacet;
class MainDialogEditCommandsFacet;
class MainDialogEffectCommandsFacet;
class MainDialogPasteCommandsFacet;
class MainDialogPlayFacet;
class MainDialogToolCommandsFacet;

class MainDialogDispatchFacet : public MainDialogDispatchNeighbours, public MainDialogOpenFilePrompt
{
public:
    // The facets that do what the commands hand on (all built after this
    // facet: only kept here).
    struct Facets
    {
        MainDialogCreationFacet& creation;             // the command table
        MainDialogEffectCommandsFacet& effectCommands; // the recent-effect rows
        MainDialogEditCommandsFacet& editCommands;     // the region list
        MainDialogPasteCommandsFacet& pasteCommands;   // the voice presets' chains
        MainDialogPlayFacet& play;                     // the effect chain over a file
        MainDialogToolCommandsFacet& toolCommands;     // the region list opened, commands to the file
    };
    // The frame picks the window an edit may act on.
    MainDialogDispatchFacet(LDocumentHostMainWindow& window, KREditorFrame& frame, MainDialogDispatchHost& host,
                            MainDialogDocuments& documents, Facets facets)
        : mainWindow(window), frame(frame), host(host), documents(documents), facets(facets)
    {
    }
    MainDialogDispatchFacet(const MainDialogDispatchFacet&) = delete;
    MainDialogDispatchFacet& operator=(const MainDialogDispatchFacet&) = delete;

    int32_t effectChainTargetMode = 0;
    int32_t tabMenuWindowId = 0;
    // The entries of the last pop-up menu shown by the dispatcher.
    std::vector<std::pair<int32_t, std::string>> lastPopupMenu;
    std::string lastMessageBarText;
    // Application activated (220), a disc came or went (222, 223): counted
    // here until their handlers land.
    std::vector<int> noticesReceived;

    // The user's answer when a command would leave separate-channel mode:
    // true for "Default Mode" (the window has left the mode).
    bool ConfirmLeaveSeparateChannelMode(KRFileWindow* window, const char* title);
    void SetToolBarButtonChecked(int command, bool checked);
    void TrackPopupMenu(const std::vector<std::pair<int32_t, std::string>>& entries);

    // Who does the neighbours' work and who shows the open-a-file callout:
    // this facet, unless a stand-in was handed over (null gives it back).
    // Every caller goes through these, so a stand-in sees every request.
    MainDialogDispatchNeighbours& Neighbours() { return *neighbours; }
    MainDialogOpenFilePrompt& OpenFilePrompt() { return *openFilePrompt; }
    void SetNeighbours(MainDialogDispatchNeighbours* standIn) { neighbours = standIn ? standIn : this; }
    void SetOpenFilePrompt(MainDialogOpenFilePrompt* standIn) { openFilePrompt = standIn ? standIn : this; }

private:
    void ShowOpenFileFirstPrompt(int command) override;
    void ApplyEffectChainToFile(KRFileWindow* window) override;
    void RegionListCommand(int action) override;
    void PreviewEffectChainOnFile(KRFileWindow* window) override;
    void ReloadRecentEffectItems() override;
    void RefreshSelectionMenus() override;
    bool ApplyVoicePreset(int32_t id, const std::string& path, const char* name) override;

    LDocumentHostMainWindow& mainWindow;
    KREditorFrame& frame;
    MainDialogDispatchHost& host;
    MainDialogDocuments& documents;
    Facets facets;
    MainDialogDispatchNeighbours* neighbours = this;
    MainDialogOpenFilePrompt* openFilePrompt = this;
};
