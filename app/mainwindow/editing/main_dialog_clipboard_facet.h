// MainDialog: clipboard edits.
// Part of the class body: included inside the class by
// app/mainwindow/main_dialog.h, never on its own.

    // Clipboard edits: Copy, Cut, Paste, Delete, Split at Cursor, region
    // upkeep (main_dialog_clipboard.cpp) ---------------------------------
    void CopyCommand();
    void CutCommand();
    void PasteCommand();
    void DeleteCommand() override;
    // A valid selection, or the select-region dialog for the action; a
    // dismissed dialog leaves an empty selection at the cursor.
    bool EnsureSelectionForEdit(const char* actionName);
    void SplitAtCursor(bool twoNewFiles) override;
    void SplitAtPosition(LSoundTime position);
    // A copy of source as a new window of the active container; the suffix
    // goes between the file title and its extension.
    KRFileWindow* CreateFileWindowFrom(KRFileWindow* source, const char* suffix);
    // 2008: a copy of source as a new file "<title>_1<ext>" (none past the
    // open-file limit), with beat marks on when source shows them.
    void DuplicateFileWindow(KRFileWindow* source);
    // 2007: the selection (asked for when there is none) as a new file.
    void CopySelectionToNewFile();
    void DeleteRegion(uint32_t id, bool recordUndo) override;
    // With no file window left: a quiet New File, its container hidden.
    void NewFileIfNoneOpen() override;
    void DeleteRegionsInRange(LSoundTime start, LSoundTime end) override;
    void ShiftProjectRegions(LSoundTime at, int64_t delta) override;
    void ShiftBookmarksOfActiveFile(LSoundTime at, int64_t delta);
    void CloseFFTWindow(platform::View* host);
    // The commands above; false for other commands.
    bool HandleClipboardCommand(int command);
    platform::View* ProgressOwnerView() override { return view.get(); }
    LWindow* ProgressOwnerWindow() override { return this; }
    bool IsAssistantBarActive() override { return assistantBarAttached; }
    // Text to speech (app/mainwindow/speech/main_dialog_text_to_speech.cpp):
    // the file a Synthesize Speech dialog made for this text, else the
    // dialog over the text, as 16-bit WAV at path.
    bool SynthesizeSpeechToFile(const char* text, const char* path) override;
    // Re-synchronises the window's overlays with the project's regions.
    void SyncRegionOverlays(KRFileWindow* window) override;
    // The message bar with plain text, no links, close command 11001.
    virtual void ShowPlainMessageBar(const char* text, int32_t style);
    // The position command 2082 splits at.
    LSoundTime storedSplitPosition = 0;
