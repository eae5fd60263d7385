// MainDialog: post-creation, close query and shut-down, tab and plug-in events.
// Part of the class body: included inside the class by
// app/mainwindow/main_dialog.h, never on its own.

    // Post-creation, close query and shut-down (main_dialog_life*.cpp) -----
    // Once after the window was created and shown ('wrdy').
    void OnReady() override;
    // Asks about the project, then every file; false when the user cancelled.
    bool CanClose() override;
    // The end of the window's life: the clipboard kept, threads stopped and
    // joined, the volume saved. Runs once, from OnDestroy or, when the window
    // is deleted without being closed (a termination signal), the destructor.
    void RunShutdown();
    // The four featured items a new window starts with, in fallback order.
    static std::list<KRFeaturedItem> DefaultFeaturedItems();
    // +1 per keyword field found in kw (a negative score is first set to 0),
    // one cancellation test every 17 fields, then highest score first. False
    // when the task was cancelled (the list is sorted all the same).
    static bool RankFeaturedItems(std::list<KRFeaturedItem>* items, const char* kw, LTaskContext* task);
    // The "Player"/"Volume" value of slider level 0..100.
    static int VolumeSettingForLevel(int level, int minimum, int maximum, int range);
    // The ranking under its "Initializing features" progress window.
    virtual void RankFeaturedItemsWithProgress();
    // The first-run help overlay over the window's frame; true when it is
    // shown (and so held). Without its picture, or on a window of another
    // shape, nothing is shown.
    virtual bool ShowHelpOverlay(int width, int height, int x, int y);
    // The first-run callout on the tutorial button 1092.
    void ShowTutorialCallout();
    // The volume slider's level 0..100.
    virtual int VolumeSliderPosition();
    // A project file is open (its question comes first at a close).
    virtual bool IsProjectOpen() { return !project.path.empty(); }

    // Post-creation and shut-down state.
    bool workRestored = false; // the crash-recovery offer restored work
    bool helpOverlayHeld = false;
    static bool helpOverlayTried; // once per process
    bool shutdownDone = false;
    KRInitScanCacheThread scanCacheThread;
    // Tests: receives the steps of OnReady and RunShutdown in their order.
    static std::vector<std::string>* lifeTrace;

    // File tab and window events, plug-in and effect-chain events, lossless MP3
    // mode, automatic trim and inserted-file bookmarks (main_dialog_tab_events.cpp,
    // main_dialog_plugin_events.cpp, main_dialog_lossless.cpp) -------------------
    // Events 75, 76, 78, 139-143, 146, 152 and 223.
    void OnTabEvent(int32_t code, int64_t p1, int64_t p2);
    // Events 201, 202, 206-208, 216 and 217.
    void OnPluginEvent(int32_t code, int64_t p1, int64_t p2);
    // Command states, status fields, layout, the changed-on-disk check and the
    // cursor's views after another container or window became active.
    // Event 143: the tab menu's Save File; false when nothing was saved.
    bool SaveTabFile(KRTabbedFileWindow* container, KRFileWindow* window);
    // Event 202: the plug-in of the window over the active file's selection.
    void ApplyPluginEffect(KRVSTWindow* window);
    // The plug-in names "VSTSuppress" lists (missing keys read as empty).
    static std::vector<std::string> SuppressedPluginNames();
    static void AddSuppressedPluginName(const char* name);
    // The lossless MP3 editing mode of every open document; command 7013.
    void SetLosslessMP3Mode(bool on);
    bool IsLosslessMP3Mode() const { return furnitureFacet.losslessContext.IsLossless(); }
    // The document's edit list follows the main window's mode.
    void RegisterLosslessListener(KREditDocument* document);
    // The inserted-file bookmark offer's variant, decided once per process.
    static bool IsInsertNewFileBookmarkOn();
