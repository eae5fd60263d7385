// MainDialog: posted events, time displays and the magnifier.
// Part of the class body: included inside the class by
// app/mainwindow/main_dialog.h, never on its own.

    // Posted events, time displays and magnifier (main_dialog_events.cpp) ----
    // Every event posted to the main window, on the main thread; codes
    // without a handler are ignored. Pointer parameters are not kept.
    void OnEvent(int32_t code, int64_t p1, int64_t p2) override;
    static bool HandlesEvent(int32_t code);
    // Quick-action suggestions, tool-window notices and search results, codes
    // 800-849 and 902-911 (events/main_dialog_suggestions.cpp); false for a
    // code that is not theirs.
    bool OnSuggestionEvent(int32_t code, int64_t p1, int64_t p2);
    static bool HandlesSuggestionEvent(int32_t code);
    // The suggestion menus of codes 829, 833, 835, 836, 907 and 911; true
    // when code has one.
    bool BuildSuggestionMenu(int32_t code, LMenu* menu);
    // Shows a built menu at the mouse; the chosen item's command is dispatched.
    void TrackMenuAtMouse(LMenu* menu);
    // 902 with a result: its tab or menu path found, pointed at and run.
    void CarryOutSearchResult(const AppSearchItem& item);
    // 903: ends the search when the screen changed since the snapshot.
    void CheckSearchScreen();
    // The snapshot 903 compares with; false without a readable screen.
    bool TakeSearchSnapshot();
    // 822: activates the windows showing the file name, container by container.
    void ActivateFileByName(const char* name);
    // 844 (over the waveform) and 845 (left it).
    void UpdateMagnifierAudio(bool left);
    bool searchResultBusy = false;
    std::unique_ptr<LImageBuffer> searchSnapshot;
    // Names of the quick menu's recent effects and chosen commands.
    std::unique_ptr<QuickMenuCommandSource> quickMenuSource;
    void InstallQuickMenuCommandSource();
    // Detaches the tool window's view and hands the object to the deferred
    // deletion; the layout follows. An empty slot only marks the layout.
    void CloseToolWindow(std::unique_ptr<LWindow>& slot);
    // Plug-in windows whose view is gone go to the deferred deletion.
    void ReleaseClosedPluginWindows();
    void UpdateFileWindowLayout() override;
    // The tool window just made key becomes the last used one (cleared
    // when no tool window is open).
    void NoteActiveToolWindow(platform::Window* native) override;
    platform::Window* lastToolWindow = nullptr;
    // Texts, colours and the time pop-up of the displays (the constructor).
    void InitTimeDisplays();
    // Binds the displays and the magnifier to their host views.
    void AttachTimeDisplays();
    // Both time displays from the active file window.
    void UpdateSelectionStatus(bool refreshCommandBar) override;
    void UpdateFileLengthStatus() override;
    // Event 403: the times typed into the displays go to the active window.
    void ApplyEditedTimes(int64_t fieldChanged);
    KREditableSndTime timeDisplay;
    KREditableSndTimeQuad timeQuad;
    KRMagnifierTool magnifier;
    // The tool windows the main window owns (their classes come with them).
    std::unique_ptr<LWindow> bookmarkListWindow, regionListWindow, fftWindow, liveFftWindow,
        temporalFftWindow, effectChainWindow, speechWindow;
    std::unique_ptr<LWindow> pluginWindows[2];
    bool layoutRefreshPending = false;

    // Effect and fade commands (app/mainwindow/commands/).
    bool HandleEffectCommand(int command);
    bool HandleFadeCommand(int command);
    bool RunStandardEffect(const EffectCommandRow& row);
    // The selection through a stream as one undo step (transaction or point
    // form); false, and the document as it was, when it failed or was cancelled.
    bool ApplyStreamToSelection(KRFileWindow* window, const char* undoName, bool transaction,
                                const char* title,
                                const std::function<void(LSoundSource&, const LSoundSource&)>& build) override;
    bool RunEqualizerCommand();
    void StereoPanCommand();
    void StereoChannelCommand(int command);
    void GrabNoiseSampleCommand();
    void PluginWindowCommand(int command);
    void EffectChainCommand();
    // A new VST plug-in window (4021) or effect chain window (4028); null while absent.
    virtual std::unique_ptr<LWindow> CreateEffectToolWindow(int command);
    void AgcAdvancedCommand();
    void VoiceChangeCommand();
    void VocalAnonymizeCommand();
    void OneClickMasterCommand();
    void VoicePresetCommand(int command);
    void ShowEffectPopupMenu(int command);
    bool PrepareVoiceChange();
    void CrossfadeLoopCommand();
    bool RequireFadeSelection();
    bool IsBlockedBySafeRecordMode() override;
    // Modal effect dialogs over a parameter record: true when applied.
    virtual bool RunEffectDialog(KRFileWindow* window, EffectDialogRequest* request);
    // Runs one processing step under a progress window titled title.
    int RunEffectTask(const char* title, const std::function<int(LTaskContext*)>& run) override;
    bool ConvertChannelsTo(KRFileWindow* window, int channels) override;
    virtual bool RunFadeStep(FadeStep step, KRFileWindow* window);
    virtual bool RunCrossfadeLoopDialog(CrossfadeLoopRequest* request);
    virtual void ShowVoiceEffectsMenu(LMenu* menu, bool hasAudio, const char* variant, int flag);
    virtual void ShowSpeedPitchMenu(LMenu* menu);
    std::vector<EffectMenuItem> lastEffectMenu; // ids and states of the last effect pop-up
    // Split menu (app/mainwindow/main_dialog_split.cpp).
    void ShowSplitMenu(LMenu* menu);
    // Start screen launch and join menu (app/mainwindow/main_dialog_start_join.cpp).
    void ShowStartScreen() override;
    bool HasOpenWindows();
    void AddJoinMenuItems(LMenu* menu);
    // Builds the start screen's window over the document area.
    virtual void CreateStartScreenFrame(KRViewMDIStartScreen* screen);
    // Puts the start screen over the document area (after every layout).
    void LayoutStartScreen();
    std::unique_ptr<KRViewMDIStartScreen> startScreenView;
    std::list<KRFeaturedItem> featuredItems;
