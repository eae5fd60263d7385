// MainDialog: channel and sample-rate conversion, Normalize, region events, notices, gestures and bookmarks.
// Part of the class body: included inside the class by
// app/mainwindow/main_dialog.h, never on its own.

    // Channel and sample-rate conversion, Normalize (main_dialog_conversion.cpp,
    // main_dialog_normalize.cpp) ----------------------------------------------
    // channels -1 toggles mono and stereo; without a file the default changes.
    bool ConvertChannels(int channels);
    bool ConvertSampleRate(int32_t rate, bool confirm);
    bool ConvertSampleRateOf(KRFileWindow* window, int32_t rate, bool confirm);
    // The project's regions of the window's file follow a new rate.
    void RescaleRegionsForRate(KRFileWindow* window, int32_t rate);
    // The record device probed again for the active file.
    void ApplyRecordSettings() override;
    bool ApplyRecordVolumeSetting(KRFileWindow* window);
    void ApplyRecordRate(KRFileWindow* window);
    // The conversion task in its progress window: 0 done, 1 cancelled, 2 failed.
    virtual int RunConversionTask(const char* title, LCutListAudio* sound, int32_t rate, uint8_t channels);
    // "Confirm Sample Rate Conversion": true for "Convert to %d".
    virtual bool ConfirmSampleRateConversion(KRFileWindow* window, int32_t newRate);
    std::vector<std::vector<KRFileWindow*>> FileWindowsByContainer() override;
    struct AutoNormalizeMenuItem
    {
        int32_t id; // 0 a separator
        const char* title;
        bool enabled;
        bool checked;
    };
    std::vector<AutoNormalizeMenuItem> AutoNormalizeMenuItems(bool fromSuggestion);
    void ShowAutoNormalizeMenu(bool fromSuggestion);
    std::vector<AutoNormalizeMenuItem> autoNormalizeMenu; // the last one shown

    // Region and bookmark events, message-bar notices, playback gestures and
    // typed-length selections (main_dialog_region_events.cpp,
    // main_dialog_notices.cpp, main_dialog_gestures.cpp) ---------------------
    void OnRegionEvent(int32_t code, int64_t p1, int64_t p2);
    void OnBookmarkEvent(int32_t code, int64_t p1, int64_t p2);
    void OnNoticeEvent(int32_t code, int64_t p1, int64_t p2) override;
    void OnGestureEvent(int32_t code, int64_t p1, int64_t p2);
    // 601 fade in, 602 fade out, 603 crossfade: ms of the file selected and shown.
    void SelectTypedLength(int32_t code, int64_t ms);
    // Event 82/124: name null asks; a given name of 1 to 259 bytes is taken as it is.
    void RenameRegion(uint32_t id, const char* name);
    // Event 97: the regions at the indexes (user regions, in list order) go to chosen files.
    void ApplyRegionsToOtherFiles(const std::vector<int32_t>& indexes);
    // Event 180 (deleteAudio) and 181 over the active file's trim suggestions.
    void RemoveSilences(bool deleteAudio);
    void StartScrubAtPosition(LSoundTime position);
    // The project's user regions (the silence suggestions are its trim list).
    RegionNode* FindUserRegion(uint32_t id);
    RegionNode* UserRegionAt(int64_t index);
    RegionNode* FindTrimRegion(uint32_t id);
    // The message bar with up to two links, style 0.
    void ShowEventNotice(const char* text, const char* link1, int32_t command1, const char* link2,
                         int32_t command2, int32_t closeCommand) override;
    // The bookmark list window's rows (list 101): refill one, select one, the first selected.
    virtual void FillBookmarkRow(int32_t row, const BookmarkNode& bookmark);
    virtual void SelectBookmarkRow(int32_t row);
    virtual int32_t FirstSelectedBookmarkRow();
    virtual void RefillBookmarkList(int32_t row);
    // The rename prompt ("Enter Region Name"); false when cancelled.
    virtual bool AskRegionName(std::string* name);
    // The open-files dialog of event 97; false when cancelled.
    virtual bool AskFilesForRegions(std::vector<std::string>* paths, std::string* folder);
    // The silence removal's progress window: opened, one step pumped (true
    // when the user cancelled), the texts and bar, closed.
    virtual void OpenSilenceProgress();
    virtual bool SilenceProgressCancelled();
    virtual void SetSilenceProgress(const char* line, int32_t done, int32_t total);
    virtual void CloseSilenceProgress();
    // Event 109's readings: the user's Trash folder and the mount table.
    virtual std::string TrashFolder();
    virtual bool ReadMountTable(std::string* text);

    // Region events, gestures and notices: the gesture flags, the assistant
    // bar's cursor-moved mark, the files event 97 still has to open.
    bool gestureWasPlaying = false;
    bool gestureScrubActive = false;
    bool assistantCursorMoved = false;
    std::vector<std::string> pendingRegionOpens;
    std::unique_ptr<LTaskWorker> silenceProgress;

    // Metronome: the click track Play sounds during a take, and the mixer that
    // carries it beside the document in overdub (playback/metronome).
    KRMetronome metronome;
    LAudioMixer audioMixer;

    // Bookmark list and region commands (main_dialog_bookmarks.cpp) --------------
    // 8003: the bookmark list window over every open file's bookmarks.
    void ShowBookmarkList() override;
    // The list window, null while it is not open.
    BookmarkDlg* BookmarkListDialog();
    void AddRegion(bool quiet, bool pastedClip) override;
    // Events 57 (one id) and 98 (a list of count ids).
    virtual void DeleteRegions(uint32_t id, const uint32_t* ids, int32_t count);
    virtual bool SaveRegionAs(uint32_t id);
    virtual void CopyRegionToNewFile(uint32_t id);
    virtual void SelectRegion(const RegionNode& region);
    // The bookmark's position; 0 when no open file holds it or nothing was done.
    virtual LSoundTime GoToBookmark(const char* name, bool selectOnly, bool honourPlaySetting);
    void DeleteAllBookmarks();
    bool GetRegionAudio(const RegionNode& region, LCutListAudio* out);
    void OpenSoundAsNewFile(const LCutListAudio& sound, const char* name) override;
    void RefreshRegionOverlays(uint32_t id);
    void StopCommand() override;
    // The main window as the region and bookmark commands see it.
    KRBookmarkRegionHost& RegionCommandHost();
    std::unique_ptr<KRBookmarkRegionHost> regionCommandHost;

    // Paste Mix and Mix with File (main_dialog_paste_mix.cpp): 2009, 2118 and
    // 2066 mix the clipboard's audio, 2044 and 2068 a chosen file; 2039 and
    // 2040 take the bed mode when "PasteMix"/"Mode" is 1.
    void PasteMix(bool background);
    void MixWithFile(bool background);
    // Mix File: loads the file and mixes it into the active file; false when
    // nothing was mixed (a file that cannot be read is reported).
    bool MixFile(const char* path, bool background);
    // Loads a file for an edit under "Loading Audio File Source", asking for
    // the settings a raw or text file needs; the loader's status.
    int LoadAudioFileForEdit(const char* path, LCutListAudio* sound) override;
    // The clip in the document's format over the selection (cursor to end
    // without one) through the mode dialog, under one undo point that every
    // failure takes back with what it changed; exactly the mixed stretch is
    // selected afterwards. -1 stopped before the dialog, 0 mixed, 1 the
    // dialog was cancelled or a task stopped, 2 a task failed.
    int MixClipIntoFile(KRFileWindow* window, LCutListAudio* clip, bool background, const char* undoName);
    // The bubble tip at the waveform's cursor (tests read the text).
    void ShowPasteMixTip(KRFileWindow* window, const char* text) override;
    std::string lastPasteMixTip;
