// MainDialog: the editor frame.
// Part of the class body: included inside the class by
// app/mainwindow/main_dialog.h, never on its own.

    // The editor frame (main_dialog_frame.cpp, main_dialog_undo.cpp,
    // main_dialog_transport.cpp) ---------------------------------------------
    void ShowHelp() override;
    // Which wizard or dialog runs; the help topic follows them.
    virtual bool IsBatchConverterRunning() { return runningBatchConverter != nullptr; }
    virtual bool IsNoiseRemovalWizardRunning() { return effectCommandsFacet.noiseWizardWindow != nullptr; }
    virtual bool IsRingtoneDialogRunning() { return ringtoneWizardRunning; }
    virtual bool IsVideoExportWizardRunning() { return videoExportRunning; }
    // The player panel's band at the window's bottom and its top line.
    void PaintBackground(LPaintContext& context);
    // The painter behind every other view of the window, made on the first
    // layout and kept as large as the window's content.
    void LayoutBackgroundPainter();
    void AutoTrim() override;
    void DisableAutoTrimRegions() override;
    void BookmarkInsertedFile(KRFileWindow* window, LSoundTime start, LSoundTime end) override;
    bool IsAllFilesSelected() override { return allFilesSelected; }
    bool ConformToSaveFormat(const char* path, LCutListAudio* sound) override;
    // The conversions ConformToSaveFormat makes, one undo step each.
    int MatchActiveToSaveFormat(const char* path, LCutListAudio* sound);
    int BuildSoundCacheForSave(const char* path, KRFileWindow* window, LCutListAudio* sound,
                               LMP3LosslessContext* context) override;
    // The editor shows the window's transcript anew.
    void NotifyTranscriptEditor(KRFileWindow* window) override;
    void RenameProjectFile(const char* newPath, const char* oldPath) override;
    // Regions of the file oldName (letter case ignored) move to newName.
    void RenameFileInRegions(const char* newName, const char* oldName);
    // Refills the region list window when it is open (it comes with its window).
    void RefreshRegionListDialog() override;
    int AutoSaveProject() override;
    KRProject* GetProject() override { return &project; }
    const KRProject* GetProject() const override { return &project; }
    bool StopTransport(bool userRequest) override;
    bool StopTransport() override { return StopTransport(true); }
    void PlayFromCursor() override { Play(-1); }
    bool IsPlaying() override;
    bool IsLoopPlay() override { return loopPlay; }
    void SetLoopPlay(bool on) override;
    bool IsRecording() override;
    void RefreshActiveFileState(KRFileWindow* window) override;
    void UpdateSelectionStatus() override { UpdateSelectionStatus(true); }
    void UpdatePlaySpeedChecks() override;
    // The overlays of every window and the region list, after an undo or redo.
    void RefreshRegions() override
    {
        furnitureFacet.RefreshRegionsInAllWindows();
        RefreshRegionListDialog();
    }
    bool SaveProject() override { return SaveOpenProject(); }
    bool SaveProjectToPath(const char* path) override { return SaveOpenProjectToPath(path); }
    bool SaveProjectAs() override;
    void ExportToVideo() override { ExportToVideo("", "", false); }
    // Empty texts mean "not given"; a given path only pre-fills the folder.
    void ExportToVideo(const char* fileName, const char* outputPath, bool fixedOutput);
    // The two-page wizard; false when it was cancelled.
    virtual bool RunVideoExportWizard(ExportVideoOptions* options, const char* folder);
    // While the wizard or the export's progress window runs.
    bool videoExportRunning = false;
    bool ShowNewFileWindow(std::unique_ptr<KRFileWindow> window) override;
    void NoteAction(uint32_t action) override { assistantActions.NoteAction(action); }
    void ShowLowDiskSpaceMessage() override;
    RegionList* ProjectRegions() override { return &project.regions; }
    // Shows a new file window: the open-file limit, the arrangement settings,
    // the file-dependent views and the silence suggestions.
    bool AddFileWindow(std::unique_ptr<KRFileWindow> window);
    void CascadeFileWindows() override { CascadeMDIChildren(); }
    // Undo (9401) and Redo (9402); false for other commands.
    bool HandleUndoRedoCommand(int command);
    void UndoCommand() override;
    void RedoCommand() override;
    // The message bar with one link, close command 11001, style 0.
    void ShowMessageBarNotice(const char* text, const char* link, int32_t command, int32_t kind) override;
    // The transport and the tool bar as the audio engine and the recorder
    // will answer them; until they land nothing plays or records.
    bool IsPlayerPlaying() override;
    virtual bool RecorderActive() { return RecorderState() == 1 || RecorderState() == 2; }
    bool StopRecording(bool userRequest) override;
    virtual void StopPlayback();
    void Play(LSoundTime position) override;
    // "Recorder"/"Mode" (default 3: playback goes on when a take stops).
    virtual int32_t RecordMode();
    // The running guided tutorial's step, 0 when none runs.
    virtual int32_t GuideStep();
    void ShowToolbarButtonCallout(int command, int tab, const char* text) override;
    // The auto-save's writer (edit lists of this machine's caches): 0 on
    // success, else an error number.
    virtual int WriteProjectFile(const char* path);
    // The idle caption of status-bar part 0.
    const char* IdleCaption() const { return "Klangor"; }

    // The editor frame's state.
    bool allFilesSelected = false;
    bool loopPlay = false;
    bool recordingInProgress = false;
    LAssistantBarActions assistantActions;
    KRAutoSave autoSave;
    std::vector<std::pair<int, std::string>> toolbarCallouts;
    std::unique_ptr<LPaintControlPrePaint> backgroundPainter;
