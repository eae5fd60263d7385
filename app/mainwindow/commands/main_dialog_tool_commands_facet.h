// MainDialog: tool and AI commands, drop-down rows.
// Part of the class body: included inside the class by
// app/mainwindow/main_dialog.h, never on its own.

    // Tool and AI commands (app/mainwindow/commands/tool_commands*.cpp) ------
    bool HandleToolCommand(int command);
    // The neural tools: analyzers suspended around the run, one undo step
    // kept on success; false when nothing changed.
    bool RunNeuralTool(int command);
    bool RunNeuralToolSteps(const NeuralToolRow& row);
    void TextToSpeechCommand();
    void TemporalFrequencyAnalysisCommand();
    void StockSoundCommand(int command);
    void ClickPopRemovalCommand(int command, bool parametric);
    void ToneGeneratorCommand();
    void LosslessMp3Command();
    void SpeechPhrasesCommand();
    void PlaylistCommand();
    void RingtoneCommand();
    // 7039 (drum tools) and 4077 (AI Tools) at the mouse.
    void AiToolsMenuCommand(int command);
    void AutoNormalizeIfFlagged();
    // The Isolate Vocals or Amplify Vocals dialog over the preview range;
    // each stores its own keys on OK.
    virtual bool RunVocalToolDialog(VocalToolDialogRequest* request);
    // The Synthesize Speech dialog over the text; true when it made a file,
    // which SynthesizeSpeechToFile then hands over.
    bool RunTextToSpeechDialog(std::string* text) override;
    // The sound library window over the main player (stock_sound_dialog.cpp):
    // 0 nothing chosen, 1 a clip downloaded (its path), 2 the catalogue
    // could not be had.
    virtual int RunStockSoundDialog(int command, std::string* clip);
    // The Parametric Click/Pop Removal dialog over the stored values; the
    // values it stored come back in the vector.
    virtual bool RunClickPopDialog(std::vector<std::string>* values);
    // The Tone Generator dialog over the new file; on OK the request holds
    // the tone at the request's rate (commands/tone_generator_command.cpp).
    virtual bool RunToneGeneratorDialog(KRFileWindow* window, ToneGeneratorRequest* request);
    virtual bool RunPlaylistDialog(const std::vector<std::string>& paths);
    // False when the wizard did not run; the place a file was sent to, if any.
    // The ringtone wizards over the selection (commands/ringtone_command.cpp);
    // true when a ringtone was made and delivered.
    virtual bool RunRingtoneWizard(KRFileWindow* window, const LCutListAudio& sound, std::string* sentTo);
    bool ringtoneWizardRunning = false;
    // The "Speech Recognition Settings" dialog over the main window; true on OK.
    virtual bool RunSpeechRecognitionSettings();
    // Opens the analysis pane (true) or refreshes the open one (false).
    void ShowFrequencyAnalysis(bool create) override;
    virtual void BatchConverterCommand(int mode) { OpenBatchConverter(mode); }
    virtual void SurroundSoundCommand(bool needAudio) { effectCommandsFacet.SurroundSoundEdit(needAudio); }
    // Opens the live analysis pane and its input (true) or feeds it the
    // newest input (false, every other call).
    virtual void ShowLiveFft(bool open);
    // 7025 and 7037: the transcript editor for the active file window.
    virtual void TranscriptEditCommand() { OpenTranscriptEditor(); }
    // Components first (a failed download ends it quietly), then the
    // window's transcript made current and the editor shown anew.
    void OpenTranscriptEditor();
    // Sends the command to the active file window's view (event 905).
    void ForwardCommandToActiveFile(int commandId);
    // The active file window's wave redrawn when new speech words wait for it
    // (its pending flag, cleared here); nothing otherwise.
    void RedrawActiveFileIfPending();
    void RemoveFillerWordsCommand() override;
    // Navigate Speech and the speech overlay (speech/main_dialog_speech_navigator.cpp).
    virtual void ShowSpeechNavigator();
    void CloseSpeechNavigator() override;
    virtual void ToggleSpeechAnalysis(bool shown);
    // 7011 (Navigate Speech) and 7016 (the overlay; extra: turn it over
    // without the tip).
    void OnSpeechNavigatorCommand(int commandId, bool extra);
    void SetSpeechAnalysisShown(bool shown);
    // Recognition again in the Navigate Speech window when it shows the active window.
    void RestartSpeechNavigator(bool showInWave);
    KRSpeechToTextDlg* SpeechNavigator();
    // "Speech Analysis" progress over DownloadSpeechComponents; its result.
    virtual int DownloadSpeechComponentsWithProgress();
    // Event 55: the window's selection in frames on the file window it shows.
    void ApplySpeechSelection(int64_t start, int64_t end);
    // 55, 810, 814, 815, 908 and 909; false for other codes.
    bool OnSpeechWindowEvent(int32_t code, int64_t p1, int64_t p2);
    // The speech settings dialog the Navigate Speech window opens; unset
    // until that dialog exists, and the window's "Settings..." stays off.
    std::function<bool(KRSpeechToTextDlg&)> runSpeechSettingsDialog;
    // The active window's speech strip analysed again.
    virtual void RefreshSpeechPhrases();
    // The window's speech strip drops its phrases and reads them again.
    virtual void RefreshSpeechPanel(KRFileWindow* window);
    void RemoveRepeatedPhrasesCommand() override;
    // From the transcript editor (1) or the menu (0): asks for the minimum
    // length, then cuts the pauses in the editor's transcript, the Navigate
    // Speech phrases or a fresh recognition (the editor's request: only its
    // own transcript).
    void RemoveLongSilencesCommand(int fromTranscriptEditor) override;
    // The number dialog with a slider over the main window; false unless it
    // ended with OK.
    virtual bool RunNumberPrompt(const char* label, const char* title, double minimum, double maximum,
                                 double* value);
    // 4610: the Audio Enhancer over the selection as one undo step.
    virtual void AudioEnhancerCommand();
    // An enhancer chain can run: the voice cleaner is installed, or online
    // separation is allowed.
    virtual bool IsAudioEnhancerAvailable();
    // The editor's decision (the feature and its variant pair), once per process.
    virtual bool IsSpeechVoiceOverlayOn();
    // Classifies the clip under the active window's cursor (its side file and its colours).
    virtual void SetClipTypeAtCursor(uint32_t type);
    // Turns lossless MP3 editing over; the new state.
    bool ToggleLosslessMp3Editing();
    // The window's main view would offer automatic normalisation: detection
    // on, its widget not closed, one stretch of sound whose peak lies above 0
    // and at most "AutoNormalize"/"iDetectPercent" of full scale.
    bool WantsAutoNormalize(KRFileWindow* window);

    // Tool bar drop-down menus and tool bar adjustments; bookmark and region
    // commands (main_dialog_dropdowns*.cpp, commands/bookmark_region_commands.cpp).
    // 210 and 2104-2160; false for other commands.
    bool HandleDropDownCommand(int command);
    // Fills the holder with the drop-down's rows for the present state; false
    // when no menu is to show (the open-a-file prompt or a callout was shown).
    bool BuildDropDownMenu(int command, LMenu* holder);
    // Builds the drop-down and shows it at the mouse.
    void ShowDropDownMenu(int command) override;
    // A menu the tool bar asked for with one of the commands drops under the
    // pressed button; any other pops at the pointer.
    void PopUpUnderBarButton(LMenu* holder, std::initializer_list<int> commands) override;
    // 2104, 2138 and 2148: the buttons hidden by the feature flags, once per process.
    void AdjustToolBarOnce(int command);
    void ShowSaveMenu(LMenu* menu, int kind);
    void ShowFadeMenu(LMenu* menu);
    void AddNoiseReductionMenu(LMenu* menu);
    // The "Color" rows 8040-8046, the region's colour (135-141) ticked.
    void AddRegionColorMenu(LMenu* menu, int32_t colour, bool enabled);
    void AddVoicePresetMenu(LMenu* menu);
    void AddVoicePresetGroupMenu(LMenu* menu, const char* title, int group, bool enabled);
    // 8000-8047 but the region-list actions of the fall-through; false for others.
    bool HandleBookmarkRegionCommand(int command);
    // The region list window; false until it exists.
    bool ShowRegionList() override;
    // The region assembly dialog; true when regions were assembled.
    virtual bool AssembleRegions();
    // 0 go to, 1 rename, 2 delete the bookmark chosen in the open list.
    void BookmarkListCommand(int action);
    // A bookmark at the cursor; quick takes the proposed name without asking.
    void SetBookmarkCommand(bool quick);
    // The code to the active file window when it is there and not loading.
    void ForwardCommandToFileWindow(int code) override;
    // The bookmark name prompt ("Enter Bookmark Name"); false when cancelled.
    virtual bool AskBookmarkName(std::string* name);
    // The region under the cursor of the window's main view, null when none.
    static const WaveformRegion* CurrentRegionOf(KRFileWindow* window);

    // Tool bar drop-down menus: the rows of the last one built ("title@id",
    // "-" disabled, "*" ticked, "---" separator, submenu rows indented).
    std::vector<std::string> lastDropDownRows;
    int32_t lastDropDownCommand = 0;

    // Undo history window, chain target menu, file-modified alert, context menu.
    std::vector<std::string> historyFileNames;
    std::vector<std::pair<int32_t, std::string>> chainTargetMenu;
    std::vector<KRMenuNode> lastEditContextMenu;
