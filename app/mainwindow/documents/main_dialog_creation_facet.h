// MainDialog: creation and its steps, the document containers.
// Part of the class body: included inside the class by
// app/mainwindow/main_dialog.h, never on its own.

    // Creation -----------------------------------------------------------
    // The steps of Create in their order; each names what it builds.
    struct CreationStep
    {
        int number;
        const char* name;
        void (MainDialog::*run)();
    };
    static const CreationStep kCreationSteps[44];
    // Numbers of the steps run, in the order they ran.
    std::vector<int> creationTrace;
    // Later groups hook the steps they own (tool bar, status bar, player
    // panel, logo backgrounds ...); called with the step number.
    static void (*creationStepHook)(MainDialog* window, int step);
    // Step 7's folder; empty takes the shared folder's "en/presets".
    std::string presetFolder;

    // The command table and voice presets.
    std::vector<KRContextMenuItem> commandTable;
    std::vector<bool> selectionMenuFlags;
    VoicePresetLists voicePresets;
    int32_t infoBarSuggestion = 0;
    bool speechFeature = false;
    std::vector<std::string> recentFiles;
    std::vector<int32_t> removedMenuItems;
    uint64_t menuItemCount = 0; // the menu bar's items
    bool assistantBarAttached = false;
    platform::Ref<LMainMenuDelegate> menuDelegate;
    // Help links: {title, page}; count 0 until a help menu lists them.
    std::vector<std::pair<std::string, std::string>> helpLinks;
    int helpLinkCount = 0;
    bool audioDeviceNotices = false; // from step 35 on
    int32_t activationCommand = 0;   // 220 from step 41 on
    void OnActivate() override;
    // Another window takes the keyboard: the waveform's quick menu goes.
    void OnDeactivate() override;
    // What the bars leave is the document area; docked containers fill it.
    void OnLayout(int x, int y, int width, int height) override;
    // Ids of the tabbed tool bar's tab tables (the epilogue counts their use).
    std::vector<int32_t> toolBarCommandIds;

    // The document containers and the list lock ---------------------------
    KRFileWindow* GetActiveFileWindow() override;
    KRFileWindow* GetCurrentFileWindow() override;
    // The walk bracket: raises the use count; the release lowers it and, at
    // 0 with a deferred removal, takes closed windows out.
    std::vector<KRTabbedFileWindow*>& LockFileWindowList() override;
    void UnlockFileWindowList() override;
    int32_t GetCloseState() const override { return closeState; }
    int GetOpenFileCount() const override;
    bool CheckOpenFileLimit() override;
    bool IsDocumentAreaHidden() override;
    bool HasActiveAudioFile() override;
    bool RequireOpenFile(bool needAudio, int command) override;
    // Takes the window over into the active container (a new one when none).
    void AttachFileWindow(std::unique_ptr<KRFileWindow> window) override;
    // Makes the window current in its container and that container active.
    void ActivateFileWindow(KRFileWindow* window) override;
    // Marks the window closing; it leaves its container now or, inside a
    // locked walk, when the list is released.
    void CloseFileWindow(KRFileWindow* window) override;
    // 200-207 tool windows, 400 + n the n-th open file window.
    void ActivateDocumentAreaWindow(int id, int flag) override;

    std::vector<std::unique_ptr<KRTabbedFileWindow>> containers;
    std::vector<KRTabbedFileWindow*> containerList; // what the walk sees
    KRTabbedFileWindow* activeContainer = nullptr;
    uint64_t listUseCount = 0;
    int32_t closeState = 0; // 0 none, 1 closing, 2 deferred
    bool activeWindowAlive = false;
    int32_t activeWindowLookup = 0;
