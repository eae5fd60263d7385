// MainDialog: paste commands, the quick transport commands and the automatic split's search.
// Part of the class body: included inside the class by
// app/mainwindow/main_dialog.h, never on its own.

    // Paste, Paste Cycle, Paste as New, the quick transport commands
    // (commands/paste_commands.cpp) and the automatic split's search ----------
    // 2053: the clipboard's audio as a new file window; false when nothing was made.
    bool PasteAsNewCommand() override;
    // 3020: stops and plays again from where the last Play Again started.
    void PlayAgain();
    // Select to Start (toStart) or to End; false without an audio file.
    bool SelectToFileEnd(bool toStart);
    // Automatic splitting's point search under its progress window "Autosplit".
    virtual void RunAutoSplitSearch(KRSplitPointSearch* search);

    // Record modes and splicing: state.
    int64_t overwriteLength = 0;           // frames of the selection the take may overwrite; 0 inserts
    LSoundTime recordPosition = 0;         // where the take starts
    uint8_t clipFlag = 0;                  // the selection lies on clips of type 1 only
    uint8_t endBookmarkFlag = 0;           // a bookmark at the take's end when it stops
    AudioCacheSink* cutListSink = nullptr; // owns the take's cache file; the record sink holds it
    KROverdubSink* overdubSink = nullptr;
    bool punchOutSpliced = false; // punch mode 1: the take reached the punch-out
    LSoundTime splicedLength = 0; // frames of the take in the document after the last splice

    // Caption tool bar, feature search index, "keys.dat" macros and the saved-file
    // preview (main_dialog_caption.cpp, main_dialog_macros.cpp, main_dialog_preview_save.cpp).
    enum class MacroFileStatus
    {
        kNotOpened, // missing, unreadable or locked by a writer: no macros, no message
        kBadVersion,
        kRead,
    };
    // <application-support folder>/keys.dat; empty without the folder.
    static std::string MacroKeysFilePath();
    // Appends the file's macros in file order; a short tail keeps what was read.
    static MacroFileStatus ReadMacroKeysFile(const char* path, MacroKeysManager* manager);
    // Creation step 29: the file into macroKeys, a bad version told.
    void LoadMacroKeys();
    // Creation step 20: the title-bar buttons, the search field and its index.
    void BuildCaptionToolBar();
    // The view the preview's progress window and player run over.
    platform::View* PreviewOwnerView();

    // Caption tool bar and search field (main_dialog_caption.cpp).
    std::unique_ptr<LCaptionToolbar> captionToolbar;
    std::unique_ptr<LAppSearchBar> searchField;
    // Side bar, guides and help overlay: state.
    std::unique_ptr<LExplorerBar> sideBar;
    bool toolBarTabOrderApplied = false;
    // The Quick Start Wizard menu's ids as last built.
    std::vector<int32_t> lastWizardMenuRows;
    std::unique_ptr<LHelpOverlayWindow> helpOverlay;

    // Voice effect presets (commands/effect_chain_presets_main.cpp): the chain file
    // previewed and put in place of the selection; true when applied to the active file.
    bool ApplyEffectChainPreset(int32_t command, const char* name, const std::string& path,
                                const std::string& title) override;
    // The preview of the preset's processed selection, run modally; true on OK.
    virtual bool RunEffectChainPreview(EffectChainPreviewDialog& dialog);

    // Crash recovery, folder loading, Batch Convert and the assistant's guides
    // (main_dialog_recovery.cpp, main_dialog_batch.cpp, main_dialog_assistant.cpp) --
    // The project loader over `project` on an auto-save file, never
    // cancelled; false when the file could not be loaded.
    virtual bool LoadRecoveryProject(const char* path);
    // A file window for each document of the loaded project, a new container
    // whenever the window group changes, each with the "Load File" undo point.
    virtual void OpenProjectWindows();
    // The checks after a file window was opened: the inverted-channel notice
    // for an analysis that finished before the window was there.
    void RunPostOpenChecks(KRFileWindow* window);
    // Stops the transport, takes the pending files when asked, runs the
    // wizard with the analyzers off, then a quit asked meanwhile.
    void BatchConvertCommand(bool takePendingFiles);
    // Builds and runs the wizard modally (kept in runningBatchConverter).
    virtual void RunBatchWizard();
    // Starts the guide with the command id in the assistant bar.
    void StartAssistant(uint32_t id) override;
    LAssistantBar& GetAssistantBar() override;
    // The bar placed in the side strip, the window laid out and its controls refreshed.
    void RelayoutForAssistant() override;

    // Batch Convert and the assistant: state.
    OwnedWindowHolder<LAssistantBar> assistantBar;
    std::vector<std::string> pendingBatchFiles; // other commands leave paths for the batch here
    LWizard* runningBatchConverter = nullptr;
    bool quitAskedDuringBatch = false;
