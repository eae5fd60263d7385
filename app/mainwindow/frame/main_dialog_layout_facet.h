// MainDialog: view toggles, the window's layout and its keys.
// Part of the class body: included inside the class by
// app/mainwindow/main_dialog.h, never on its own.

    // View toggles, the window's layout and its keys (main_dialog_view_toggles.cpp,
    // main_dialog_layout.cpp, main_dialog_keys.cpp) ----------------------------
    // The View menu's checks for the command bar, channel mode and spectrogram.
    void LayoutCommandBar() override;
    void ToggleCommandBar();
    void ApplyDbLinesSetting();
    void ToggleBeatMarks();
    bool ClearAllChannelMutes();
    void RedrawActiveWaveform() override;
    bool ToggleChannelMute(uint8_t channel);
    // Event 145: unmutes one channel (both of a stereo file).
    bool UnmuteChannel(uint8_t channel);
    void ToggleMulticolorMode();
    void ToggleClipTypeColouring();
    void ApplyEditMarkersSetting();
    void SetFileTabModified(KRFileWindow* window, bool modified);
    // Every file window of every container that is not recording.
    std::vector<KRFileWindow*> ViewableFileWindows();
    // The active file window unless it records.
    KRFileWindow* ActiveAudioFileWindow() override;
    // While playing: stop the player and play again from the cursor, so a
    // changed mute or solo is heard.
    void RestartPlayback() override;
    void RelayoutForCommandBar() override;
    void SetBeatMarks(bool on) override;
    // The layout's neighbours: the start screen, the assistant bar, the
    // command bar's view and topics.
    virtual bool IsStartScreenOnly();
    bool IsAssistantBarShown() override { return pasteCommandsFacet.assistantBar && pasteCommandsFacet.assistantBar->shown; }
    // The command bar's view exists (made with the window's view).
    bool IsCommandBarAlive() override;
    // The side bar's topic (creation order) is shown unfolded.
    bool IsCommandBarTopicExpanded(int topic);
    // The key window is zoomed: the arrangement leaves its size alone.
    virtual bool IsKeyWindowZoomed();
    void RequestArrange() override { arrangePending = true; }
    // The layout's figures for the client width and the height left between
    // top and the status bar; then the side bar and the arrangement after
    // the document area was placed.
    void ComputeLayout(int top, int width, int height, MainLayoutResult* out);
    void FinishLayout(const MainLayoutResult& layout, int width, int height);
    MainLayoutResult lastLayout;
    int32_t arrangedContainers = -1;
    bool commandBarDocked = false;
    bool arrangePending = false;
    int32_t commandBarWidth = 0;
    int32_t sideStripWidth = 0;
    int32_t sideStripLeft = 0;
    int32_t bandX = 0, bandTop = 0;
    int32_t fileAreaLeft = 0, fileAreaWidth = 0, fileAreaHeight = 0;
    int32_t fileWindowsBottom = 0;
    bool documentTabStrip = false;
    double fileAreaPoints[4] = {};
    // Keys: the search field, shortcuts, macros and the active file's keys.
    bool OnCharacter(uint16_t character);
    bool OnKeyDown(LKey key);
    bool OnKeyRepeat(LKey key);
    bool OnKeyUp(LKey key);
    // Installs the key handler in front of the window's views.
    void InstallKeyHandler();
    using MacroKey = LKRMacroKeys;
    using MacroKeysManager = KRMacroKeysManager;
    MacroKeysManager macroKeys;
    LAppSearchBar* searchBar = nullptr;
    LSoundTime selectionAnchor = 0;
    enum class KeyWindowKind
    {
        Main,
        FileWindow,
        BookmarkList,
        RegionList,
        Speech,
        Fft,
        TemporalFft,
        Other
    };
    virtual KeyWindowKind ActiveKeyWindowKind();
    // One of the tool windows has the keyboard: the bookmark list or the
    // speech window as the key window itself, a pane (region list, history,
    // file and temporal analysis, effect chain) as the key window's view.
    bool IsToolWindowKey();
    // The tool window that is the key window (or holds the key view), in the
    // order Close looks at them; null when none is.
    std::unique_ptr<LWindow>* KeyToolWindow();
    // Closes the key tool window as its close box does and counts
    // "ClsToolWin"; false when no tool window is key.
    bool CloseKeyToolWindow();
    virtual bool RegionListHasKeyFocus() { return ActiveKeyWindowKind() == KeyWindowKind::RegionList; }
    virtual bool FocusIsTextField() { return IsEditingText(); }
    // The key targets: transport, navigation, fades and selection.
    // Command-J: Batch Join, as command 2041 (main_dialog_batch.cpp).
    virtual void JoinFiles() { BatchJoin(); }
    virtual void BatchJoin();
    virtual void PasteMixCommand();          // Paste Mix direct (main_dialog_paste_mix.cpp)
    virtual void PasteCycleCommand();        // commands/paste_commands.cpp
    virtual bool MayStartRecordingFromKey(); // commands/paste_commands.cpp
    void SelectNone() override;               // commands/go_to_commands.cpp
    virtual bool SelectToStart();            // commands/paste_commands.cpp
    virtual bool SelectToEnd();
    // Shuttle playback from the cursor at rate (negative: backwards).
    virtual void PlayFromCursorAtRate(double rate);
    // Stops, then plays again from where the last playback started.
    virtual void ReplayFromLastStart();
    // The Option-key fades and crossfades run their commands
    // (commands/fade_commands.cpp).
    virtual void AutoFade();
    virtual void CrossFade();
    virtual void FadeIn();
    virtual void FadeOut();
    virtual void FadeInAndTrim();
    virtual void FadeOutAndTrim();
    virtual void CrossFadeToClip();
    virtual void ZoomIn();
    virtual void ZoomOut();
    // F2 in the region list: the list asks to rename its selected region.
    virtual void BeginRegionRename();
    virtual void BeginBookmarkRename();
    virtual bool SearchBarKey(LKey key);
    // The speech window and the bookmark list take keys first when key.
    virtual bool SpeechWindowKey(LKey key);
    virtual bool BookmarkListKey(LKey key);
    virtual void ReleasePlayerButton(int32_t id);
    uint64_t keyMonitor = 0;
    std::unique_ptr<LKeyHandler> keyHandler;

    // Split commands: 2022, 2023, 2050, 2052 and the split menu of 2108 and 2151
    // (app/mainwindow/editing/main_dialog_split_command.cpp).
    void SplitCommand(uint32_t kind);
    void SplitAtSilences(KRFileWindow* window, KRSplitRequest* request);
    void SplitIntoIntervals(KRFileWindow* window, KRSplitRequest* request);
    void SplitByPartLength(KRFileWindow* window, KRSplitRequest* request, LSoundTime partLength,
                           bool roundUp);
    // The wanted count's part length; more parts than frames are refused with a message.
    void SplitIntoEqualParts(KRFileWindow* window, KRSplitRequest* request);
    void SplitAutomatically(KRFileWindow* window, KRSplitRequest* request);
    // The split menu at the mouse; its entries are kept in dispatchFacet.lastPopupMenu.
    void ShowSplitMenuAtMouse();
    // The split dialog over the request; true on "Split".
    virtual bool RunSplitFileDialog(KRFileWindow* window, KRSplitRequest* request);
    // The engine in a progress window titled title, its failure told; the
    // engine's status.
    int RunSplitToFiles(const char* title, KRSplitRequest* request);
    // A new window per range [start, end) of the source, named with the
    // suffixes; false when the window limit refused them (told).
    bool OpenSplitPartWindows(KRFileWindow* source,
                              const std::vector<std::pair<LSoundTime, LSoundTime>>& parts,
                              const std::vector<std::string>& suffixes, const char* undoName,
                              const char* lastUndoName);

    // File and window commands, split markers, Send File's question and
    // preview (app/mainwindow/commands/file_window_commands_b.cpp).
    bool HandleFileWindowCommandB(int command);
    void CloseAllCommand();
    bool NewFileInNewWindowCommand();
    // 1084-1087: the spectrum display's lowest level, stored.
    void SetSpectrumRange(int32_t db);
    // 1029: nothing without a previous save; a missing file is reported.
    bool PreviewPreviousSave();
    // The key of the active file into its document and the status bar.
    bool DetectKey(int flag) override;
    // Re-reads the recent files and their menu (1062); not re-entered.
    void RefreshRecentFiles();
    bool recentFilesRefreshing = false;
    // 2080: the shown markers accepted and set aside with the pending ones.
    void AcceptPendingMarkers();
    // 2081: "AutoRecSplit" inverted, the markers redrawn.
    void ToggleAutoRecordSplit();
    // "Save changes to ...?" for one window; false when cancelled or the save failed.
    bool ConfirmSaveChanges(KRFileWindow* window);
    // What Send File hands its dialog; false when the preview could not be made (it is empty then).
    bool PrepareSendFileRequest(KRFileWindow* window, const std::string& folder, KRSendFileRequest* request);

    // File and window commands A: notices 220 and 222, new, open, close, save
    // as, projects, conversions, tags and CD (commands/file_window_commands_a.cpp)
    bool HandleFileWindowCommandA(int command);
    // 220: the changed-on-disk check of the active file, then the recent files.
    void ApplicationActivated();
    // 222: offers to import from new media ("WarnWhenCdIsLoaded").
    void NewMediaConnected();
    void CloseFileCommand();
    void ConvertSampleRateCommand();
    // Asks to reload the active file when another program changed it.
    void CheckFileModifiedOnDisk();
    virtual bool IsMainWindowKey();
    // "Settings"/"DefaultSurroundChannels" for a new file.
    void ApplyDefaultSurroundChannels();
    // Surround targets: the channels dialog, the surround editor upward,
    // ConvertChannels otherwise.
    bool ConvertSurroundChannels(bool ask, int channels);
    bool CloseProject();
    void UpdateProjectTitle();
    // The dialogs these run; tests answer them.
    virtual bool AskSampleRate(int32_t* rate);
    virtual bool AskNewFileDefaults();
    // Save All, CD tracks, Copy to CD and tags (commands/file_level_commands.cpp);
    // the channels dialog and the surround editor's settings.
    virtual bool SaveAllFiles();
    virtual bool LoadCdTracks();
    virtual bool CopyFilesToCd(bool dataDisc);
    virtual bool EditTags();
    virtual bool RunConvertChannelsDialog(int* channels);
    virtual bool RunSurroundEditor(int channels);
    // File and window commands A: state.
    bool fileModCheckRunning = false;

    // Command line, open requests, drops and recent files (main_dialog_cmdline.cpp) --
    // The open-documents request of the desktop, one path at a time.
    void OnOpenDocumentEvent(const char* path);
    void OpenRecentFile(const char* path) override;
    // The "Preview" link after a save: the preview player on the last saved file.
    void PreviewSavedFile() override;
    // De-miniaturises the program's windows, orders this one front, activates the program.
    virtual void BringForward();
    // A folder's projects and audio files, in name order, while the limit allows.
    virtual void LoadFolderOfFiles(const char* folder);
    void AddBatchFile(const char* path) override;
    // Saves the window to path without the format settings; true when saved.
    bool SaveFileWindowAs(KRFileWindow* window, const char* path, bool showSettings = false) override;
    // The run (by "Settings"/"KlangorRuns" before it) that offers the sibling
    // multitrack program: n = runs + 1 is 7 x 2^k.
    static bool IsMultitrackOfferRun(int32_t runs);
    // What the requests call whose owners have not landed: each refuses
    // (nothing recovered, no converter, no player) rather than pretend.
    void OfferCrashRecovery() override;
    virtual void OpenBatchConverter(int);
    virtual bool OpenPreviewPlayer(const char* path);
    virtual void RecordCommand();
    virtual void MoveToStart(int mode) { CallTransport(TransportCall::kGoToStart, mode); }
    // The main window is the key window (a batch script opens only then).
    virtual bool IsActiveWindow();
    // A later start's line waits while a modal window or loop runs (inside
    // one "-exit" would be refused) and behind the lines held before it.
    bool MustHoldLaterCommandLine();
    void HoldLaterCommandLine(const SingleInstanceMessage& message);
