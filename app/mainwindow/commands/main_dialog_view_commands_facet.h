#pragma once

// The main window's View menu, window arrangement, channel mutes, closing a
// document-area window, mixing an open file into the active one, Select All,
// the recent-files list, the sound settings, the selection menu's commands
// and the Peak Finder (commands/view_commands.cpp, view_commands_ops.cpp,
// peak_finder_command.cpp). The commands act on the active file window
// through the editor frame and the documents, set the views through the
// layout facet, reach the rest of the window through the host and hand their
// modal runs to the dialogs handed in (tests hand stand-ins).

#include "app/mainwindow/commands/view_commands_dialogs.h"
#include "app/mainwindow/commands/view_commands_facet_host.h"

#include <cstdint>
#include <vector>

class KREditorFrame;
class LDocumentHostMainWindow;
class MainDialogActiveFileRefresh;
class MainDialogClipboardFacet;
class MainDialogCreationFacet;
class MainDialogDispatchFacet;
class MainDialogFileCommandsFacet;
class MainDialogLayoutFacet;
class MainDialogMessageBarKind;
class MainDialogNotificationsFacet;
class MainDialogPasteMixFacet;
class MainDialogPlayFacet;
class MainDialogQuickActionCommandsFacet;
class MainDialogRegionsFacet;
class MainDialogRefreshFacet;
class MainDialogSaveFacet;
class MainDialogToolCommandsFacet;
class MainDialogToolWindows;
class MainDialogTransportCalls;
class MainDialogZoomTargets;
class MainDialogWindowTabsFacet;

class MainDialogViewCommandsFacet
{
public:
    // The creation facet is the documents, with the command table and the
    // selection menu's flags; the play facet zooms around the play position,
    // the notifications facet hides the message bar.
    MainDialogViewCommandsFacet(LDocumentHostMainWindow& window, KREditorFrame& frame,
                                MainDialogViewCommandsHost& host, MainDialogCreationFacet& creation,
                                MainDialogLayoutFacet& layout, MainDialogDispatchFacet& dispatch,
                                MainDialogClipboardFacet& clipboard, MainDialogWindowTabsFacet& windowTabs,
                                MainDialogPlayFacet& play, MainDialogNotificationsFacet& notifications,
                                MainDialogViewDialogs& dialogs, MainDialogToolCommandsFacet& toolCommands,
                                MainDialogFileCommandsFacet& fileCommands, MainDialogQuickActionCommandsFacet& quickActions,
                                MainDialogRegionsFacet& regions, MainDialogPasteMixFacet& pasteMix,
                                MainDialogMessageBarKind& messageBar, MainDialogToolWindows& toolWindows,
                                MainDialogZoomTargets& zoom, MainDialogActiveFileRefresh& activeFile,
                                MainDialogRefreshFacet& refresh, MainDialogTransportCalls& transport,
                                MainDialogSaveFacet& save)
        : window_(window), frame_(frame), host_(host), creation_(creation), layout_(layout), dispatch_(dispatch),
          clipboard_(clipboard), windowTabs_(windowTabs), play_(play), notifications_(notifications),
          shownDialogs_(dialogs), activeFile_(activeFile), refresh_(refresh), dialogs_(&dialogs),
          toolCommands_(toolCommands), fileCommands_(fileCommands), quickActions_(quickActions), regions_(regions),
          pasteMix_(pasteMix), messageBar_(messageBar), toolWindows_(toolWindows), zoom_(zoom), transport_(transport),
          save_(save)
    {
    }
    MainDialogViewCommandsFacet(const MainDialogViewCommandsFacet&) = delete;
    MainDialogViewCommandsFacet& operator=(const MainDialogViewCommandsFacet&) = delete;

    // The modal runs from now on; null gives back the ones handed to the constructor.
    void SetDialogs(MainDialogViewDialogs* dialogs) { dialogs_ = dialogs ? dialogs : &shownDialogs_; }
    MainDialogViewDialogs& Dialogs() { return *dialogs_; }

    // The View menu's commands and the window's; false for other ids.
    bool HandleViewCommand(int command);
    // Writes "Settings"/"AutoArrangeWindows" and tiles when on.
    void SetAutoArrange(bool on);
    // The document panes one above the other, or side by side.
    void TileHorizontally();
    void TileVertically();
    void ZoomFull();
    // 10007: beat marks for a music or percussion clip under the cursor,
    // else a message bar that asks to classify it so.
    void DetectBeatsForClip();
    // Default zoom, whole file, channels in one view.
    void RestoreDefaultView();
    // Toggles one channel's mute flag; true when the file has the channel.
    bool SetChannelMuted(uint8_t channel);
    bool UnmuteAllChannels();
    void RefreshAfterChannelMute();
    void ToggleClipTypeColoringSetting();
    // 6022: a tool window (200-207) or the container at id - 400.
    void CloseDocumentAreaWindow(int32_t id);
    // 4651-4700: the n-th file window (from 1) of the active container mixed into the active one.
    void MixOpenFileIntoActive(int n);
    // 5023: every container's file windows become tabs of the first one.
    void MoveFilesToTabs();
    void SelectAllCommand();
    void ClearRecentFilesList();
    // The sound settings program, or a message that none is installed.
    void OpenSoundSettings();
    // 5028: the chosen rows' ids as "%d," items, at most three in the selection menu.
    void StoreSelectionMenuCommands(const std::vector<const KRContextMenuItem*>& chosen);
    // The Peak Finder dialog and its scan over the active file; false when
    // the dialog was cancelled.
    bool RunPeakFinderDialog();

    // While 10001 turns the command bar over.
    bool commandBarBusy = false;

private:
    LDocumentHostMainWindow& window_;
    KREditorFrame& frame_;
    MainDialogViewCommandsHost& host_;
    MainDialogCreationFacet& creation_;
    MainDialogLayoutFacet& layout_;
    MainDialogDispatchFacet& dispatch_;
    MainDialogClipboardFacet& clipboard_;
    MainDialogWindowTabsFacet& windowTabs_;
    MainDialogPlayFacet& play_;
    MainDialogNotificationsFacet& notifications_;
    MainDialogViewDialogs& shownDialogs_;
    MainDialogActiveFileRefresh& activeFile_; // the arrangement after windows move
    MainDialogRefreshFacet& refresh_;         // the tool bar
    MainDialogViewDialogs* dialogs_;
    MainDialogToolCommandsFacet& toolCommands_; // the frequency analysis a view change refreshes
    MainDialogFileCommandsFacet& fileCommands_;
    MainDialogQuickActionCommandsFacet& quickActions_;
    MainDialogRegionsFacet& regions_;   // the bookmark list the peak finder fills
    MainDialogPasteMixFacet& pasteMix_; // Mix with File
    MainDialogMessageBarKind& messageBar_;
    MainDialogToolWindows& toolWindows_; // the windows Close Tool Windows closes
    MainDialogZoomTargets& zoom_;        // Zoom In and Zoom Out
    MainDialogTransportCalls& transport_; // the Settings dialog's pages
    // The document area window's close.
    MainDialogSaveFacet& save_;
};
