// MainDialog: title, status line and lookups over the open file windows.
// Part of the class body: included inside the class by
// app/mainwindow/main_dialog.h, never on its own.

    // Title, status line, lookups over the open file windows and the sibling
    // program's suggestion (main_dialog_services.cpp) -----------------------
    // The project file's title (no folder, no extension); empty without one.
    static std::string WindowTitleOf(const KRProject& project);
    // Status-bar part 0: the product, " v ", the version and the owner notice.
    static std::string ProductStatusLine();
    // The window's title from the project (the program's name without one),
    // the status line, and the start screen fitted when it shows.
    void SetWindowTitle();
    // The speech overlays of the open windows whose sound starts in the cache
    // file; the number refreshed.
    int RefreshSpeechOverlays(uint16_t cacheId) override;
    // The first open window whose sound is the whole cache file: one segment
    // at offset 0; null when none is.
    KRFileWindow* FindFileWindowByCacheId(uint16_t cacheId) override;
    // Whether this run is one the multitrack program is suggested on
    // ("Settings"/"Runs", absent 0); nothing is shown (no Linux form).
    bool ShowSiblingProductSuggestion();

    // View, window and selection commands; quick-action and information-bar
    // commands (commands/view_commands*.cpp, commands/quick_action_commands*.cpp).
    bool HandleViewCommand(int command);
    bool HandleQuickActionCommand(int command);
    // Writes "Settings"/"AutoArrangeWindows" and tiles when on.
    void SetAutoArrange(bool on);
    // The document panes one above the other, or side by side.
    void TileHorizontally() override;
    void TileVertically();
    void ZoomFull();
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
    void SelectAllCommand();
    void ClearRecentFilesList();
    void ShowSettingsDialog(int page) override { CallTransport(TransportCall::kShowSettingsDialog, page); }
    // "Klangor Settings" on the start page (0-7); true when confirmed
    // (commands/settings_command.cpp). False without anything shown when
    // the transport refuses to stop.
    bool SettingsCommand(int startPage);
    // The Keys page over a copy of the macros, the 112 built-in shortcuts
    // and "keys.dat".
    std::unique_ptr<KRKeysOptionsPage> MakeKeysPage();
    // Runs the built sheet over the main window (tests script it here).
    virtual bool RunOptionsSheet(KROptionsSheet& sheet, int startPage);
    // What a confirmed dialog pushes into the running editor; arrangeBefore
    // is the first character "AutoArrangeWindows" had before the dialog.
    void ApplyConfirmedSettings(char arrangeBefore);
    // The player moved to the stored "Player"/"Device" and its volume set again.
    void ApplyPlaybackDeviceSetting();
    // Set by a confirmed Settings dialog for the next command-state refresh.
    bool settingsConfirmed = false;
    // The sound settings program, or a message that none is installed.
    void OpenSoundSettings();
    // 5028: the chosen rows' ids as "%d," items, at most three in the selection menu.
    void StoreSelectionMenuCommands(const std::vector<const KRContextMenuItem*>& chosen);
    // The multiple-files highlight of the active window, or of every window.
    void ClearActiveWindowHighlight();
    void ClearAllWindowHighlights();
    // 11100: the slider's level as the player's volume.
    void ApplyVolumeSliderLevel(int level);
    // dB for a slider level 0-100; the minimum itself is silence (-127).
    static int VolumeDbForLevel(int level, int minimum, int maximum);
    // 11102's rows: {id, title, ticked}; id 0 a separator, -1 opens and -2
    // closes the "Set dB Range" submenu.
    static std::vector<std::tuple<int32_t, std::string, bool>> SpectrumPanelMenuRows(int32_t minDb);
    // 11008: the exported video in its default application; false when the path is no file URL.
    bool OpenExportedVideo();
    // Section B of the quick actions: the open panel, then the tool's command.
    void OpenFileThenRun(int toolCommand);
    // Dialogs and operations whose owners have not landed: each refuses
    // (returns false or does nothing) until they do.
    virtual bool RunSelectionCommandsDialog(std::vector<const KRContextMenuItem*>* chosen);
    virtual bool RunContextMenuCommandsDialog(std::vector<KRContextMenuItem>* rows);
    // The Peak Finder dialog and its scan over the active file; false when
    // the dialog was cancelled (commands/peak_finder_command.cpp).
    virtual bool RunPeakFinderDialog();
    virtual void DetectBeatsForClip();
    // 5023: every container's file windows become tabs of the first one.
    virtual void MoveFilesToTabs();
    // 4447: Remove noise on the editable file window.
    virtual void AutoRemoveNoise();
    // The Auto Normalize Settings dialog over the file window; true on OK.
    virtual bool RunAutoNormalizeSettings(KRFileWindow* window);
    virtual void ShowNoSoundSettingsMessage();
    // The region list's view while it is open (message 122 goes there).
    virtual platform::View* RegionListView() { return regionListWindow ? regionListWindow->view.get() : nullptr; }

    // View, quick-action and information-bar state.
    bool commandBarBusy = false;
    std::string exportedVideoPath;
    std::vector<std::string> batchConverterSuggestionFiles;
    std::vector<std::tuple<int32_t, std::string, bool>> lastSpectrumMenu;
