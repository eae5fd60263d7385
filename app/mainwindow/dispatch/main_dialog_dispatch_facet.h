// MainDialog: the dispatcher's neighbours.
// Part of the class body: included inside the class by
// app/mainwindow/main_dialog.h, never on its own.

    // The dispatcher's neighbours ----------------------------------------
    int32_t effectChainTargetMode = 0;
    int32_t tabMenuWindowId = 0;
    // The entries of the last pop-up menu shown by the dispatcher.
    std::vector<std::pair<int32_t, std::string>> lastPopupMenu;
    // The user's answer when a command would leave separate-channel mode:
    // true for "Default Mode" (the window has left the mode).
    virtual bool ConfirmLeaveSeparateChannelMode(KRFileWindow* window, const char* title);
    void ShowOpenFileFirstPrompt(int command) override;
    virtual void ApplyEffectChainToFile(KRFileWindow* window);
    // Region-list actions (8011-8021 but 8019 and 8020).
    virtual void RegionListCommand(int action);
    std::string lastMessageBarText;
    virtual void PreviewEffectChainOnFile(KRFileWindow* window);
    virtual void ReloadRecentEffectItems();
    virtual void RefreshSelectionMenus();
    virtual bool ApplyVoicePreset(int32_t id, const std::string& path, const char* name);
    virtual void SetToolBarButtonChecked(int command, bool checked);
    virtual void TrackPopupMenu(const std::vector<std::pair<int32_t, std::string>>& entries);
    // Application activated (220), a disc came or went (222, 223): counted
    // here until their handlers land.
    std::vector<int> noticesReceived;
