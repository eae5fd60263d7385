// MainDialog: guide progress and hints.
// Part of the class body: included inside the class by
// app/mainwindow/main_dialog.h, never on its own.

    // Guide progress and hints (main_dialog_guide_progress.cpp,
    // main_dialog_guide_hints.cpp) ------------------------------------------
    // 410-431; false for other codes.
    bool OnGuideEvent(int32_t code, int64_t p1, int64_t p2);
    static bool HandlesGuideEvent(int32_t code);
    // The delete guide's step actions: open, play, save as, delete.
    void RunGuideStepAction(int32_t guide, int32_t step);
    // Stops the transport, forgets the guide's actions and once-flags and
    // evaluates it again from its start.
    void RestartGuide();
    // The step's hint, only for the running guide; automatic hints respect
    // the suppression flags.
    virtual void ShowGuideStepHint(int32_t guide, int32_t step, bool automatic);
    // Stops the running guide, forgets its actions and flags, hides the bar.
    virtual void EndGuide();
    // The hint of the step itself, past the gates.
    virtual void ShowGuideHint(int32_t guide, int32_t step, bool automatic);
    // The play guide's step hints.
    virtual void ShowPlayGuideHint(int32_t step);
    // The check-levels bubble at the level meter's -3 dB mark.
    void ShowLevelsHint();
    // A bubble on a control of the effect chain window, when it shows one.
    void ShowEffectChainHint(int32_t control, const char* text);
    // The active audio file: [0, ms] selected; the selection cleared and the
    // cursor at ms; a bubble at the cursor (mode 0 first moves the cursor to
    // the middle of the file) or at the selection's edge.
    void SelectFirstMilliseconds(int64_t ms);
    void PlaceCursorAtTime(int64_t ms);
    void PointHintAtCursor(const char* text, int32_t mode);
    void ShowSelectionEdgeBubble(const char* text);
    // The main window's, the player callout's or the guide's bubble shows.
    virtual bool IsGuideBubbleShown();
    virtual bool IsMainWindowMiniaturized();
    // Guide progress and hints: state.
    BubbleTip guideTip;
    // With the variant "QT0d", automatic hints are not shown again.
    bool guideHintsAutoSuppressed = false;
    std::vector<std::string> guideBubbles; // "where|text" of the bubbles asked for
