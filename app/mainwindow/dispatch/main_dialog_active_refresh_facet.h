// MainDialog: active-file refresh, status items and command bar states.
// Part of the class body: included inside the class by
// app/mainwindow/main_dialog.h, never on its own.

    // Active-file refresh, silence suggestions, status items and command bar
    // states (main_dialog_active_refresh.cpp, main_dialog_status.cpp) ------
    void RefreshActiveFileState(bool isNewFile, KRFileWindow* window) override;
    void AutoArrangeIfEnabled() override;
    void RunSilenceDetection() override;
    void RunTrimAnalysis() override;
    // The trim and (withMiddle) middle-silence suggestions of the window's
    // segments, then its overlays.
    void SuggestSilences(KRFileWindow* window, bool withMiddle);
    // "Settings"/"AutoTrimThreshold" (default -20) in dB as the trim reader takes it.
    static int8_t AutoTrimThresholdDb();
    // The silent head and tail of a cache id; the stored ranges of the trim analyzer.
    virtual bool ReadTrimSuggestionRanges(uint16_t id, int8_t thresholdDb, SilenceRangeList* ranges);
    bool ShowTrimSuggestions(KRProject* target, KRFileWindow* window, uint16_t id) override;
    bool ShowMiddleSilenceSuggestions(KRProject* target, KRFileWindow* window, uint16_t id) override;
    void AddSilenceSuggestion(KRProject* target, KREditDocument* document, LSoundTime start, LSoundTime end,
                              uint32_t kind);
    void RefreshBookmarkListDialog() override;
    // What a document that takes no suggestions does to the project's list.
    void DropSilenceSuggestions(KRProject* target);
    void UpdateFormatStatus() override;
    void UpdateKeyStatus(const char* keyText) override;
    void UpdateBpmStatus() override;
    void StoreBpmTag(double bpm);
    // Reads the tags of an audio file (the tag code installs it; none: no tags).
    static void (*readFileTagsSeam)(TagSet* tags, const char* path);
    void UpdateCommandBarStates() override;
    // What the command bar shows; the explorer bar installs itself here.
    virtual void SetCommandBarTopicHidden(int index, bool hide);
    virtual void SetCommandBarItemHidden(int command, bool hide);
    virtual void SuspendCommandBarLayout(bool suspend);
    virtual bool ClipboardCanPaste();
    virtual void EnableCaptionButton(int command, bool enabled);
    std::map<int, bool> captionButtonsEnabled;
    bool IsGuideRunning() override { return GuideStep() != 0 || (pasteCommandsFacet.assistantBar && pasteCommandsFacet.assistantBar->guideRunning); }
    LSoundTime activeFileLength = 0;
    std::map<int, bool> commandBarTopicsHidden, commandBarItemsHidden;
    bool commandBarLayoutSuspended = false;
    bool commandBarLayoutRequested = false;
    int commandBarLayouts = 0;
