#pragma once

// The main window's transport, file and edit command groups, the cloud
// transfers and Select Specified Time. The commands edit through the editor
// frame, reach the window around a file through the file command window,
// find the open files through the documents, call the player, the recorder
// and the rest of the window through the host and hand their modal runs to
// the dialogs handed in (tests hand stand-ins).

#include "app/mainwindow/commands/command_groups_dialogs.h"
#include "app/mainwindow/commands/command_groups_facet_host.h"
#include "audio/storage/cut_list.h"
#include "editor/commands/editor_region_picker.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class KRCloudService;
class KREditorFrame;
class KRFileWindow;
class LDocumentHostMainWindow;
class LFileCommandWindow;
class MainDialogCreationFacet;
class MainDialogDispatchFacet;
class MainDialogActiveFileRefresh;
class MainDialogDocuments;
class MainDialogEffectCommandsFacet;
class MainDialogFilesFacet;
class MainDialogFrameFacet;
class MainDialogPlayFacet;
class MainDialogFileCommandsFacet;
class MainDialogMessageBarKind;
class MainDialogRefreshFacet;
class MainDialogRegionOverlays;
class MainDialogRegionsFacet;
class MainDialogSaveFacet;
class MainDialogWindowTabsFacet;

class MainDialogCommandGroupsFacet : public KREditorRegionPicker
{
public:
    // The effect commands check the playback device after a device came and
    // ask "BPM updated" (their dialogs); the frame facet shows the message
    // bar's notices.
    MainDialogCommandGroupsFacet(LDocumentHostMainWindow& window, KREditorFrame& frame, LFileCommandWindow& files,
                                 MainDialogCommandGroupsHost& host, MainDialogDocuments& documents,
                                 MainDialogCommandGroupsDialogs& dialogs, MainDialogWindowTabsFacet& windowTabs,
                                 MainDialogRefreshFacet& refresh, MainDialogEffectCommandsFacet& effectCommands,
                                 MainDialogFrameFacet& frameFacet, MainDialogPlayFacet& play,
                                 MainDialogFileCommandsFacet& fileCommands, MainDialogDispatchFacet& dispatch,
                                 MainDialogRegionsFacet& regions, MainDialogMessageBarKind& messageBar,
                                 MainDialogRegionOverlays& overlays, MainDialogActiveFileRefresh& activeFile,
                                 MainDialogCreationFacet& creation, MainDialogFilesFacet& opens,
                                 MainDialogSaveFacet& save)
        : window_(window), frame_(frame), files_(files), host_(host), documents_(documents),
          shownDialogs_(dialogs), dialogs_(&dialogs), windowTabs_(windowTabs), refresh_(refresh),
          effectCommands_(effectCommands), frameFacet_(frameFacet), play_(play), fileCommands_(fileCommands),
          dispatch_(dispatch), regions_(regions), messageBar_(messageBar), overlays_(overlays), activeFile_(activeFile),
          creation_(creation), opens_(opens), save_(save)
    {
    }
    MainDialogCommandGroupsFacet(const MainDialogCommandGroupsFacet&) = delete;
    MainDialogCommandGroupsFacet& operator=(const MainDialogCommandGroupsFacet&) = delete;

    // The modal runs from now on; null gives back the ones handed to the constructor.
    void SetDialogs(MainDialogCommandGroupsDialogs* dialogs) { dialogs_ = dialogs ? dialogs : &shownDialogs_; }
    MainDialogCommandGroupsDialogs& Dialogs() { return *dialogs_; }

    // Transport, file and edit command groups (commands/transport_commands.cpp,
    // file_commands.cpp, edit_commands.cpp) -------------------------------------
    bool HandleTransportCommand(int command);
    bool HandleRecordDeviceChoice(int command);
    bool HandleFileWindowCommand(int command);
    bool HandleEditCommand(int command);
    void PlayToggle();
    void PauseOrScrub();
    void GoToStartButton();
    void OverdubWarning();
    bool SaveActiveFileCommand();
    bool SendFileCommand();
    bool SaveWaveformImage();
    bool UpdateBpmCommand();
    void TrimCommand();
    void SilenceSelectionCommand();
    bool SaveSelectedRegionAs();
    void SplitIntoComponentChannels();
    bool RedactCommand();
    bool RevertToLastSave();
    void PeakLimiterCommand();
    // Uploads and downloads (1025, 1026, 1058-1061): service index, -1 download.
    bool RunCloudDialog(int32_t service);
    bool CheckMayEdit(bool tell)
    {
        (void)tell;
        return true;
    }
    // Stores the tempo of the active file and shows it.
    void SetBpm(double bpm) { activeBpm = bpm; }

    // Cloud transfers (commands/cloud_transfer_commands.cpp) ----------------
    // Downloads the items chosen in the cloud browser and opens them; true
    // when it ran to the end (also when nothing was chosen).
    bool OpenFromCloud(KRCloudService* client, const char* name, uint32_t scope);
    // Saves the active file (mode 0) or the open project (mode 1) and uploads
    // it under the name chosen in the cloud save dialog; true when uploaded.
    bool SaveToCloud(KRCloudService* client, uint32_t mode, const char* name);
    // The SoundCloud upload of the active file: sign-in, the SoundCloud save
    // dialog, a copy saved in the chosen format, the track upload. Records its
    // own usage and failure reasons; true when uploaded.
    bool UploadToSoundCloud();
    // The Google Drive upload of the active file (what 0) or the open project
    // (what 1): sign-in, the save dialog, a copy, the upload. Records its own
    // usage and failure reasons; true when uploaded.
    bool UploadToGoogleDrive(uint32_t what);
    // The transfer a Cloud Upload (701) or Cloud Download (702) choice asks
    // for: service index 0-3 (anything else does nothing), for an upload 0 the
    // active file or 1 the project. Records the service's usage code.
    bool RunCloudTransfer(bool upload, int32_t service, uint32_t what);
    // Saves a copy of the active file's sound to local (format settings asked
    // as the save prompt setting says) in a progress window titled title: the
    // save task's result.
    int SaveActiveSoundCopy(const char* title, const std::string& local);
    // The connecting step of both transfers: 0 connected, else the failure
    // was recorded under code and the command ends.
    int ConnectToCloud(KRCloudService* client, const char* title, const char* name, uint32_t scope,
                       bool opening, const char* code);

    // Select Specified Time (editing/main_dialog_select_time.cpp) -----------
    // The select-region dialog over the active file and its live events.
    bool RunSelectRegionDialog(KRFileWindow* window, const char* action) override;
    // Command 2014: OK keeps the typed range, Cancel puts the old one back.
    void SelectSpecifiedTimeCommand();
    // Event 400 (p1 -> SelectTimeRange, p2 = cursor) and 402 (p2 = play position).
    void ApplySelectTimeEvent(int32_t code, int64_t p1, int64_t p2);
    // Event 402's play position as the active file shows it; -1 before any.
    LSoundTime selectTimePreviewPosition = -1;

    // State of the command groups.
    bool recordingPaused = false;
    bool scrubbing = false;
    bool restartAfterScrub = false;
    bool keepStoppedAfterScrub = false;
    bool playRecordingFlag = false;
    bool countdownRunning = false;
    bool playbackDeviceFlags[2] = {false, false};
    uint64_t lastGoToStartPressMs = 0;
    bool goToStartPressed = false;
    bool projectOpenedOnce = false;
    std::string lastStatusText;
    std::vector<std::pair<std::string, std::string>> lastHint; // {text, where}
    std::string lastSendFolder;                                // the temporary folder handed to Send File
    double activeBpm = 0.0;

private:
    // Trim Start (start) or Trim End (commands/edit_commands.cpp).
    void TrimEdge(bool start);

    LDocumentHostMainWindow& window_;
    KREditorFrame& frame_;
    LFileCommandWindow& files_;
    MainDialogCommandGroupsHost& host_;
    MainDialogDocuments& documents_;
    MainDialogCommandGroupsDialogs& shownDialogs_;
    MainDialogCommandGroupsDialogs* dialogs_;
    // The scrub's position (the tab bar's), the player panel (the refresh facet's) and the
    // metronome's state (the play facet's).
    MainDialogWindowTabsFacet& windowTabs_;
    MainDialogRefreshFacet& refresh_;
    MainDialogEffectCommandsFacet& effectCommands_;
    MainDialogFrameFacet& frameFacet_;
    MainDialogPlayFacet& play_;
    MainDialogFileCommandsFacet& fileCommands_;
    MainDialogDispatchFacet& dispatch_;
    MainDialogRegionsFacet& regions_; // the bookmark list an edit refreshes
    MainDialogMessageBarKind& messageBar_; // the kind of a transfer's notice
    MainDialogRegionOverlays& overlays_;   // the overlays a region edit redraws
    MainDialogActiveFileRefresh& activeFile_; // the tempo tag
    // The information bar's suggestion, the opens, and the saves with their state and tasks.
    MainDialogCreationFacet& creation_;
    MainDialogFilesFacet& opens_;
    MainDialogSaveFacet& save_;
};
