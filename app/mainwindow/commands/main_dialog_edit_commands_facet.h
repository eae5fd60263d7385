// MainDialog: crossfades, inserts, trims, go-to, view speed and bookmark-list commands.
// Part of the class body: included inside the class by
// app/mainwindow/main_dialog.h, never on its own.

    // Crossfade Selection, Repeat Loop, Insert Silence and Insert File, the
    // trims and Recall Mark Selection (commands/crossfade_commands.cpp,
    // commands/insert_repeat_trim.cpp) ----------------------------------------
    // 4022: the file crossfaded with itself over the selection, one undo step.
    void CrossfadeSelectionCommand();
    // The editor with the caller's starts, modal in its 140 x 39.64 host;
    // true when it ended with OK.
    virtual bool RunCrossfadeSelectionEditor(CrossfadeEditorDialog* editor);
    // 2016: the selection (the whole file when none) repeated in place.
    void RepeatLoopCommand();
    // Kind 0 at the start, 1 at the cursor, 2 at the end.
    void InsertSilence(int32_t kind);
    void InsertFile(int32_t kind);
    // The active window when the disk has room and the transport stopped.
    KRFileWindow* InsertTargetWindow();
    // Kind 1 the start, 2 the end: the detected silence first, else the
    // threshold trim.
    void AutoTrimCommand(int32_t kind);
    void AutoTrimStartCommand();
    void AutoTrimEndCommand();
    void TrimSilencesCommand();
    // 2035: [first mark, second mark] selected, the cursor kept.
    void SelectMarkedRange();
    // The dialogs and panels these run (tests script them).
    virtual bool RunRepeatLoopPrompt(int32_t limit);
    virtual bool RunInsertSilencePrompt(int32_t* ms);
    virtual bool ChooseInsertFile(std::string* path, std::string* folder, const char* format);
    // The first project region of the active file (its name compared
    // ignoring case) of the kind (1 a detected leading silence, 2 trailing)
    // selected, the region deleted and the selection deleted; false when none.
    virtual bool TrimDetectedSilence(int32_t kind);
    // "Auto Trim" at "AutoTrimThreshold" of the start, the end or both, one
    // undo step that stays only when the trim ran to its end; false when not.
    virtual bool AutoTrimEdges(bool trimStart, bool trimEnd);
    // The Trim Silences sheet over the preview sound on the preview player;
    // true when accepted (the sheet has stored the settings then).
    virtual bool RunTrimSilencesDialog(AutoTrimSettings* settings, const LCutListAudio& preview);
    // The trimmed sound's bookmarks, regions, cursor and view; false when not applied.
    virtual bool ApplyTrimSilencesResult(KRFileWindow* window, const AutoTrimSettings& settings);

    // Go to start and end, play speeds, clip types, the Record Settings
    // window, bookmarks and the region list (commands/go_to_commands.cpp,
    // view_speed_commands.cpp, bookmark_list_commands.cpp) -----------------
    // Mode 0 to the usable selection's start, 1 to the file's start (the
    // selection dropped), 2 one of them as the cursor and selection decide.
    void GoToStartCommand(uint32_t mode);
    // Mode 0 to the processing end, 1 to the file's end, 2 as Go to Start's.
    void GoToEnd(int32_t mode);
    // Playback stops before a go-to command and plays on from the cursor after.
    void BeginGoToBracket();
    void EndGoToBracket();
    void SetPlaySpeedCommand(int32_t index);
    // The clip type of the segment under the cursor (1 voice, 2 music, 4 other, 6 percussion).
    void SetClipTypeCommand(uint32_t type);
    // The floating "Record Settings" window before a take, when wanted.
    void ShowRecordSettingsWindow();
    // The bookmark questions: 1, 2 or 3 for the button (tests answer them).
    virtual int AskBookmarkQuestion(const char* text, const char* title, const char* button1,
                                    const char* button2, const char* button3);
    RegionDlg* RegionListDialog();

    // Go-to, speed and region list commands: state.
    std::unique_ptr<LWindow> recordSettingsWindow;
