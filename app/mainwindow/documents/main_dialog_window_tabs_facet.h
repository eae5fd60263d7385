// MainDialog: the window tab bar, scrub and cursor moves.
// Part of the class body: included inside the class by
// app/mainwindow/main_dialog.h, never on its own.

    // Window tab bar, scrub and cursor moves (main_dialog_window_tabs.cpp) ---
    std::unique_ptr<LWindow>* ToolWindowSlot(int32_t id);
    // The open tool windows' tab ids in the bar's order.
    std::vector<int32_t> OpenToolWindowTabs();
    int CountTabbedWindows();
    bool IsSingleEmptyWindow();
    // Tab titles and selection; lays the bar out when needed (true then).
    bool UpdateWindowTabs();
    void LayoutFileWindows();
    void SelectWindowTab(int32_t id, bool activate) override;
    void ToggleScrub(bool start);
    void OnCursorMoved(LSoundTime position, bool restart);
    // The main player is held: a live re-render holds its feeder, or the
    // play-position follower holds still.
    bool IsPlayerHeld();
    // The players as the audio engine answers them.
    virtual bool ScrubSourceCanDeliver();
    virtual bool IsScrubPlayerActive();
    virtual void StartScrub();
    virtual void StopScrubPlayer();
    virtual void SetScrubPosition(LSoundTime position);
    virtual void RefreshFrequencyAnalysis();
    // Tests: the key window's view (null: the toolkit's).
    static platform::View* (*keyWindowSeam)();
    std::unique_ptr<LWindow> historyWindow;
    bool scrubActive = false;
    LSoundTime scrubPosition = 0;
    // The bar's place, set by the layout; a width of 0 takes the document area's.
    int tabBarLeft = 0, tabBarTop = 0, tabBarWidth = 0;
    bool tabBarShown = false;
    WindowTabPlan windowTabPlan;
    std::map<int32_t, std::string> windowTabTitles;
