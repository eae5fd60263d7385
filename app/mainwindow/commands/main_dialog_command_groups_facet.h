// MainDialog: the transport, file and edit command groups, cloud transfers.
// Part of the class body: included inside the class by
// app/mainwindow/main_dialog.h, never on its own.

    // Transport, file and edit command groups (app/mainwindow/commands/) ---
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
    // The player and recorder as the transport commands call them. Until
    // playback and recording land each does nothing: the command is refused.
    enum class TransportCall
    {
        kStopCommand,
        kRewind,
        kFastForward,
        kRewindOrForward,
        kPageForward,
        kPageBack,
        kInchForward,
        kInchBack,
        kStepForwardFine,
        kStepBackFine,
        kNextCutPoint,
        kPreviousCutPoint,
        kNextBookmark,
        kPreviousBookmark,
        kGoToStart,
        kGoToEnd,
        kPlayAgain,
        kRecordCommand,
        kSetRecordMode,
        kRecordButtonPressed,
        kShowRecordSettingsIfWanted,
        kSetPlaySpeed,
        kStartPunchAndRoll,
        kUpdateRecordButtonForMode,
        kUpdateRecordModeUi,
        kSetScrubbing,
        kStopRecorder,
        kStartRecordStandby,
        kApplyPlaybackDeviceSetting,
        kApplyRecordDeviceChange,
        kShowSettingsDialog,
        kListenWhileRecording,
        kPunchAndRollSettings,
        kMetronomeSettings,
        kTimer11,
        kResetLoopButton,
        // Reached from the player and recorder reports and the timers
        // (kMoveCursorTo: to the punch-in, punchPositions[2]).
        kStartRecording,
        kAdvancePlayCursor,
        kScrubForward,
        kScrubBack,
        kMoveCursorTo
    };
    virtual void CallTransport(TransportCall call, int value);
    bool IsScrubPlayerRunning() override;
    // The metronome plays: "Settings"/"MetronomeEnabled" on and the record
    // mode not 1; whileRecording: and a take runs (recorder states 1 and 2).
    bool IsMetronomeOn(bool whileRecording);
    virtual uint32_t RecordDeviceCount();
    virtual uint32_t RecordDeviceChannelCount(int32_t device);
    // The one-line text dialog ("Update BPM ..."); false when cancelled.
    virtual bool AskLineOfText(const char* prompt, std::string* text);
    // Uploads and downloads (1025, 1026, 1058-1061): service index, -1 download.
    virtual bool RunCloudDialog(int32_t service);

    // Cloud transfers (commands/cloud_transfer_commands.cpp) ----------------
    // Downloads the items chosen in the cloud browser and opens them; true
    // when it ran to the end (also when nothing was chosen).
    bool OpenFromCloud(KRCloudService* client, const char* name, uint32_t scope);
    // Saves the active file (mode 0) or the open project (mode 1) and uploads
    // it under the name chosen in the cloud save dialog; true when uploaded.
    bool SaveToCloud(KRCloudService* client, uint32_t mode, const char* name);
    // The cloud browser in open mode from folder: the entries it listed
    // (handed to the caller, who frees them) and the serials chosen, in the
    // dialog's order. False when it ended without a choice or cannot be shown.
    virtual bool RunCloudBrowserDialog(KRCloudService* client, const char* title, const char* folder,
                                       CloudFileEntry** listed, std::vector<uint32_t>* chosen);
    // The cloud save dialog offering the file types: the remote path chosen.
    virtual bool RunCloudSaveDialog(KRCloudService* client, const char* title,
                                    const std::vector<const char*>& types, const char* defaultName,
                                    std::string* remotePath);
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
    // The SoundCloud save dialog: the remote name and the track's public and
    // downloadable options (both start on). False when cancelled or not shown.
    virtual bool RunSoundCloudSaveDialog(KRCloudService* client, const char* title,
                                         const std::vector<const char*>& types, const char* defaultName,
                                         std::string* remotePath, bool* isPublic, bool* downloadable);
    // Saves a copy of the active file's sound to local (format settings asked
    // as the save prompt setting says) in a progress window titled title: the
    // save task's result.
    int SaveActiveSoundCopy(const char* title, const std::string& local);
    // The client of a service index of the transfer dialogs (0 Dropbox,
    // 1 SoundCloud, 2 Google Drive, 3 OneDrive); null for one not built in.
    virtual std::unique_ptr<KRCloudService> MakeCloudClient(int32_t service);
    // The Cloud Upload or Cloud Download dialog: the service index chosen and,
    // for an upload, 0 the active file or 1 the project. False when cancelled.
    virtual bool RunCloudTransferDialog(bool upload, int32_t* service, uint32_t* what);
    // The connecting step of both transfers: 0 connected, else the failure
    // was recorded under code and the command ends.
    int ConnectToCloud(KRCloudService* client, const char* title, const char* name, uint32_t scope,
                       bool opening, const char* code);
    // After a browser sign-in: the windows back and the main window in front.
    virtual void BringForwardAfterSignIn();
    // The Send File dialog (commands/send_file_dialog.cpp); false when not sent.
    virtual bool RunSendFileDialog(const KRSendFileRequest& request);
    virtual bool CheckMayEdit(bool tell)
    {
        (void)tell;
        return true;
    }
    // The Peak Limiter dialog with the level in percent; false when not confirmed.
    virtual bool RunPeakLimiterDialog(KRFileWindow* window, double* percent);
    // Stores the tempo of the active file and shows it.
    virtual void SetBpm(double bpm) { activeBpm = bpm; }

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

    // Select Specified Time: the select-region dialog over the active file and its live events.
    bool RunSelectRegionDialog(KRFileWindow* window, const char* action) override;
    // Command 2014: OK keeps the typed range, Cancel puts the old one back.
    void SelectSpecifiedTimeCommand();
    // Event 400 (p1 -> SelectTimeRange, p2 = cursor) and 402 (p2 = play position).
    void ApplySelectTimeEvent(int32_t code, int64_t p1, int64_t p2);
    // Event 402's play position as the active file shows it; -1 before any.
    LSoundTime selectTimePreviewPosition = -1;
