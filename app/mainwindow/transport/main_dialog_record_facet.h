// MainDialog: recording, its aids and splicing the take.
// Part of the class body: included inside the class by
// app/mainwindow/main_dialog.h, never on its own.

    // Recording: the record command, starting, pausing and stopping a take,
    // the pre-roll, the record button per mode and the spectrum of the input
    // (main_dialog_record.cpp, main_dialog_record_aids.cpp) -----------------
    bool CheckMicrophoneAccess();
    void OnMicrophoneAccessAnswer(bool granted);
    bool PrepareRecordTarget();
    bool PrepareRecordingSink();
    // The sink of a take over recorded; null when the user closed the wait
    // for the cache scan.
    virtual LSoundSinkBase* CreateRecordingSink(LCutListAudio* recorded);
    void StartRecording();
    void StartOverdub();
    bool ResumeRecording();
    void ContinueRecording();
    void EndRecording(bool clearSink, bool wasPaused);
    void SetFileWindowsRecording(bool on);
    void SetRecordMode(int32_t mode, bool stopFlag);
    void StartRecordingCommand();
    void StartPunchAndRoll();
    void UpdateRecordButtonForMode(bool recording);
    // The pause of a running take: the recorder and its timers stop, the
    // target and the recorded audio stay.
    void PauseRecorder();
    // Step 13's countdown on the target, count shown now.
    void StartRecordCountdown();
    void ShowRecordCountdown(int32_t n);
    void HideRecordCountdown();
    // The recorder stopped; "Recorder is Busy" when that takes over 2000 ms.
    void StopRecorderEngine();
    // A start the recorder refused: its undo point and every take member go.
    void FailedTakeStart(KRFileWindow* target);
    void ClearTakeMembers();
    void MarkTakeRunning(KRFileWindow* target);
    // Timer 10's tick.
    void OnRecordCountdownTick();
    // Where the take goes: after the selection or over it; false without a target.
    virtual bool ApplyWriteMode();
    // One splice of the take into the target document.
    virtual void MergeRecordedAudio();
    virtual void AddRecordingBookmarks();
    // Input monitoring between takes: stops the standby recorder; (re)starts
    // it, true when it runs (force: also without the live pane or the
    // "Recorder"/"Standby" setting).
    void StopRecordStandby() override;
    bool StartRecordStandby(bool force) override;
    // The "Opening Playlist Files" silence pass of "AutoRecSplit": true with
    // the silences of the recorded stretch [start, end).
    virtual bool DetectRecordedSilences(KRFileWindow* window, LSoundTime start, LSoundTime end,
                                        SilenceRangeList* out);
    // Tests: the microphone request's answer arrives here.
    static void MicrophoneAccessAnswered(bool granted, void* context);
    // The "Initializing Recorder" wait: one modal step; true when the user
    // closed the window.
    virtual bool InitializingRecorderStep();
    virtual void OpenInitializingRecorder();
    virtual void CloseInitializingRecorder();
    // The callout at a player-panel button (tests read it).
    void ShowPlayerButtonCallout(int32_t button, const char* title, const char* text) override;
    // The tip over the waveform at the cursor (style 4).
    virtual void ShowTipAtCursor(KRFileWindow* window, const char* text, int32_t style);

    // Recording: the take's state (main_dialog_record*.cpp).
    int64_t refreshInterval = 21; // the merge timer's ms
    bool microphoneAsked = false;
    float inputPeak = -127.0f;
    bool stoppingRecorder = false;
    bool beatMarksRequested = false;
    std::unique_ptr<LTaskWorker> initializingRecorder;
    std::vector<std::string> playerCallouts; // "button|title|text"
    BubbleTip playerCalloutTip;
    std::vector<std::string> cursorTips;
    std::map<int32_t, int32_t> panelButtonStates; // player-panel button id -> state
    int32_t recordButtonImage = 0;                // last sent to button 118
    std::string recordButtonTip;

    // Record device checks and start failures (main_dialog_record_devices.cpp) --
    // Starts the recorder into the sink for a take on the target; a window
    // whose format the device is not known to record is probed first, and a
    // format change may be offered. False when no take started.
    bool StartRecorder(KRFileWindow* target, int32_t mode, const LSoundSink& sink);
    // The format the device records for the target (the stored one unless
    // forced, else searched under a progress window); the same as the
    // document's sets started, another is offered as a conversion.
    bool CheckRecordFormat(int32_t mode, KRFileWindow* target, bool force, bool* started);
    // The device's rate for the target's document; a document holding audio
    // is converted only when the user agrees.
    bool CheckRecordSampleRate(bool* converted = nullptr);
    // Room for 100 seconds of the take's format in the working folder.
    bool CheckRecordDiskSpace();
    // The usage record, the offer of another device or the no-input dialog.
    void HandleRecordStartFailure(int32_t mode);
    // The main window's record device as the settings choose it.
    const LSoundRecordDevice& CurrentRecordDevice();
    // The search under "Check Recording Sample rate and Channels"; false
    // when nothing started or the window was closed.
    virtual bool RunRecordFormatSearch(int32_t wantedRate, uint8_t wantedChannels, int32_t* rate,
                                       uint8_t* channels);
    // The "Recorder Error" choice of another device; false when not offered.
    bool OfferOtherRecordDevice(int32_t mode, const char* failingUid, const char* failingName);
    // KRNoAudioInputDlg with the quoted device name; true when it ended with OK.
    virtual bool ShowNoAudioInputDialog(const char* deviceText);
    // The command reaches the dispatcher from the event loop, not at once.
    void PostRecordCommand(int32_t command);

    // Record device checks: state. Whether another device may be suggested
    // after a failure: -1 until decided (once per process).
    static int8_t suggestOtherRecordDevice;

    // Record modes, splicing the take into the document, punch and roll
    // (main_dialog_record_splice.cpp) ----------------------------------------
    // The take stopped in punch phase 2: the fill to the punch-out, then the
    // post-roll (phase 3) or phase 0.
    void EndPunchTake();
    void AddBookmarkAtSelectionEdge(bool atStart);
    static void WriteRecordModeSetting(int32_t mode);
    static void WriteRecordWriteModeSetting(int32_t mode);
