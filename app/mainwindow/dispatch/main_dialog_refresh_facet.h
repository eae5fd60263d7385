// MainDialog: command-state refresh.
// Part of the class body: included inside the class by
// app/mainwindow/main_dialog.h, never on its own.

    // Command-state refresh ------------------------------------------------
    // What UpdateControls asks of its neighbours. Each answers "nothing
    // there" until the part of the window it stands for lands.
    bool HasStartScreenWindow() override;
    // Hides the start screen the first time; false when already hidden.
    virtual bool HideStartScreenOnce();
    // A document container, a tool window or a side panel is open.
    virtual bool HasOpenContent();
    int32_t RecorderState() override { return recorder ? recorder->State() : 0; } // 1 waiting, 2 recording
    void UpdatePauseScrubButton() override;
    virtual void ShowEffectsMenu(LMenu* menu);
    // The Undo and Redo rows and tool-bar tips name the step they take.
    void UpdateUndoRedoLabels() override;
    virtual void UpdateCommandBar() { UpdateCommandBarStates(); }
    // The side bar's topic (creation order); nothing before the bar is built.
    void SetSideBarTopicHidden(int topic, bool hidden);
    void RefreshAssistantBar() override;
    virtual bool IsBookmarkListOpen();
    // Some open document holds a bookmark.
    virtual bool ProjectHasBookmarks();
    virtual bool ProjectHasRegions();
    virtual bool HasCurrentRegion(KRFileWindow* window);
    virtual bool HasCapturedNoiseSample();
    // Whether scrubbing is on; a stopped player clears the scrub state here.
    virtual bool UpdateScrubState();
    // The tabbed tool bar's visible tab, -1 without one.
    virtual int VisibleToolBarTab();
    // The install theme "transcript" with the variant "Q9vi".
    virtual bool IsTranscriptThemeVariant();
    // The analysis class of the segment under the cursor (4 when none).
    virtual uint32_t ClipTypeAtCursor(KRFileWindow* window);
    // "Unmute All" (4401), then one item per channel (4402 + n), ticked when muted.
    virtual void BuildMuteChannelMenu(LMenu* menu, KRFileWindow* window);
    // The Navigate Speech window is open; the speech overlay's own answer.
    virtual bool IsSpeechNavigationOpen();
    virtual bool IsSpeechAnalysisShown();
    // The window's speech strip shows at least two phrases with words while
    // the voice overlay is on and the window is not yet treated as voice.
    virtual bool SpeechPhrasesSuggestVoice(KRFileWindow* window);
    virtual void ShowFileWindowTip(KRFileWindow* window, int32_t control, const char* text);
    bool AnyFileHasAudio() override;
    std::vector<LKeyToCommandMap> menuShortcutKeys; // what fresh submenus show

    // Furniture: tool bar contents, status bar, window controls, player panel.
    void BuildTabbedToolBar();      // creation step 16
    void BuildStatusBarAndPanel();  // 17
    void BuildPlayerPanelButtons(); // 19
    void BuildTabButtons();         // 23
    void ApplyStoredVolume();       // 24
    void FinishToolBarTabs();       // 42: tab order, starting tab, Join image
    // The sound settings button (11101); false for other commands.
    bool HandleFurnitureCommand(int command);
    // Places the bottom band's controls and sets the status bar's part edges.
    void PlaceBottomBand(const MainLayoutResult& layout);
    // The slider level 0..100 of a volume: (dB - minimum) x 100 / span.
    static int VolumeSliderLevel(int db, int minimum, int maximum);
    // The player's volume in dB; the audio engine installs it.
    static void (*playerVolumeSeam)(MainDialog* window, int8_t db);
    std::unique_ptr<LTabbedToolBarModel> toolBarModel;
    std::unique_ptr<LSndSpectrumDisplay> spectrumDisplay;
    std::unique_ptr<LDBDisplayHorizontal> levelMeter;
    std::unique_ptr<KRPlayerPanel> playerPanel;
    int8_t volumeMinimumDb = -48, volumeMaximumDb = 0;
    int8_t playerVolumeDb = 0;
