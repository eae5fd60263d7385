// MainDialog: saving and closing files, New File and the Open File dialog.
// Part of the class body: included inside the class by
// app/mainwindow/main_dialog.h, never on its own.

    // Saving and closing files (main_dialog_save.cpp) ---------------------
    // Save (1004): the active file to its own file, else Save As.
    bool SaveCommand() override;
    // Save As (1005); a saved file is opened again in place of its window.
    bool SaveAsCommand(const char* folder) override;
    // One file window with its questions; false when the user cancelled.
    bool CloseFileWindow(KRTabbedFileWindow* container, KRFileWindow* window, CloseAnswers* answers) override;
    // Every file window of the container; false when one refused.
    bool CloseTabbedWindow(KRTabbedFileWindow* container) override;
    bool CloseAll() override;
    // Removes the container's windows without questions, then the container.
    void RemoveAllFileWindows(KRTabbedFileWindow* container);
    // False when the user cancelled.
    bool PromptSaveProject(bool onlyWithFile) override;
    void ShowPostSaveMessage();
    // 1004; false for other commands.
    bool HandleSaveCloseCommand(int command);
    // Saves one file window (the tab menu's Save File, event 143).
    bool SaveFileWindow(KRFileWindow* window) override;
    // Puts a window object on the deferred-deletion list, emptied by a post.
    void DeferDeletion(LWindowDeleteChildSafeListItemBase* item) override;
    // Neighbours that answer "nothing to do" until their parts land.
    virtual bool StopTransportForSave() { return StopTransport(true); }
    // The Save Project command: the project's own file, else Save Project As.
    virtual bool SaveOpenProject();
    // Writes the project to path in a progress window; false when the write
    // failed or was cancelled (the project then keeps its former file).
    virtual bool SaveOpenProjectToPath(const char* path);
    // The progress task of a full save (a test hands one that cancels).
    virtual std::unique_ptr<KRProjectSaveTask> MakeProjectSaveTask(const KRProjectSaveRequest& request);
    // The folder Save Project As opens in, made when the variant asks for a
    // sub-folder; name is the default file name.
    std::string ProjectSaveFolder(const std::string& name);
    // Load Project (main_dialog_project_load.cpp): closes the open project,
    // reads or imports the file by its extension and opens its windows; false
    // when nothing was loaded.
    bool LoadProject(const char* path) override;
    // The progress task of a load (a test hands one that cancels).
    virtual std::unique_ptr<KRProjectLoadTask> MakeProjectLoadTask(const ProjectLoadRequest& request);
    // The two imports: 0 imported, 1 cancelled, 2 failed; -1 when the
    // import-type dialog was cancelled.
    virtual int RunAudacityImport(const char* path);
    virtual int RunLayronImport(const char* path);
    bool projectLoading = false; // a second load meanwhile is refused
    KRSaveState saveState;
    int32_t messageBarKind = 0; // 16 higher-bit-rate notice, 7 share message
    std::unique_ptr<LSaveCommandHost> saveHost;
    std::shared_ptr<int> deletionToken = std::make_shared<int>(0);

    // New File and the Open File dialog (main_dialog_newfile.cpp) ----------
    bool NewFile(bool quiet) override;
    bool AskNewFileFormat();
    void NewFileInNewContainer();
    bool ShowOpenDialog(const char* title, bool projectsOnly, bool newTabContainer) override;
    void ShowDocumentArea() override;
    bool HasActiveContainer() override;
    bool AddNewFileWindow(std::unique_ptr<KRFileWindow> window, bool newContainer) override;
    void UpdateFileDependentViews(bool newFile) override;
    bool IsClosing() override;
    // The files the last use of the Open File dialog opened.
    std::vector<std::string> dialogOpenedFiles;
