// MainDialog: opening files, file windows and tab containers.
// Part of the class body: included inside the class by
// app/mainwindow/main_dialog.h, never on its own.

    // File commands: opening files, file windows and tab containers --------
    bool OpenFile(const char* path, bool promptSettings = false, bool newTabContainer = false,
                  bool readOnly = false) override;
    bool OpenPlaylist(const char* path, bool promptSettings, bool separately);
    bool LoadAudioFile(const char* path, bool promptSettings, bool newTabContainer, bool readOnly);
    // A new active container in the document area (event 73).
    KRTabbedFileWindow* CreateTabContainer() override;
    // Puts the document into the active window when that is empty and untouched.
    bool ReuseEmptyActiveWindow(const KREditDocumentPtr& document);
    bool MakeUniqueFileName(std::string* out, const char* name, bool wholeName) override;
    // A window for a sound without a file (new file, paste to new ...).
    void NewFileWindowForSound(const LCutListAudio& sound) override;
    KRFileWindow* FindWindowByFileName(const char* name) override;
    void OnFilesDropped(const std::vector<std::string>& files) override;
    // Files dropped on the window open through OpenFile.
    void InstallFileDrop();
    // Commands and events of the containers (72 and the events they report).
    bool HandleContainerCommand(int command, int64_t value);
    void OnContainerEvent(int32_t event, KRTabbedFileWindow* container, KRFileWindow* window) override;
    void OnContainerCommand(int32_t command) override;
    // The commands' view of the main window.
    platform::View* CommandView() override;
    LWindow* CommandWindow() override;
    bool CanLoadFiles() override;
    bool ShowLoadedDocument(const KREditDocumentPtr& document, bool newTabContainer, bool readOnly) override;
    std::vector<std::vector<KRFileWindow*>> OpenFileWindows() override;
    void BeginWindowWalk() override;
    void EndWindowWalk() override;
    KRFileWindow* ActiveFileWindow() override;
    void BringFileWindowForward(KRFileWindow* window) override;
    void RefreshTabTitle(KRFileWindow* window) override;
    int CountOpenFiles() override;
    bool AllowAnotherFile() override;
    void AddRecentFile(const char* path) override;
    void ShowWrongExtensionNotice(const char* fileName, const char* brand) override;
    void ShowOpenNotice(const char* text) override { clipboardFacet.ShowPlainMessageBar(text, 0); }
    LOpenFileCommand openCommand;
    KRProject project;
    std::unique_ptr<LDragDropHandler> fileDropHandler;
