// MainDialog: editor effect commands, the surround mix and Crossfade to Other Clip.
// Part of the class body: included inside the class by
// app/mainwindow/main_dialog.h, never on its own.

    // Editor effect commands and the surround mix (commands/effect_commands_editor.cpp,
    // commands/surround_command.cpp) -------------------------------------------------
    // 4001/4801, 4450, 4017/10012, 4046/4079/4081/4443, 4029/4030/4066/7031, 4061/4078.
    void AmplifyCommand();
    void RemoveClippingCommand();
    void PitchChangeCommand(int mode);
    void NoiseRemovalWizardCommand(int command);
    void ReduceVocalsCommand(int command);
    void ReduceReverbCommand(int command);
    // 7007 and 7028 (audio required); true when a mix was made and opened.
    bool SurroundSoundEdit(bool needAudio);
    // One operation over the window's selection as one undo step (a transaction
    // or a point) in a progress window titled title; false, the document as it
    // was, when it failed or was cancelled.
    bool ApplyOperationAsUndoStep(KRFileWindow* window, KREffectOperation& operation, const char* undoName,
                                  bool transaction, const char* title);
    // The feature code, while the assistant bar is shown.
    void NoteEffectFeature(uint32_t code) override;
    // The dialogs, wizard and engines the commands run; each not confirmed (or
    // failed) until its part comes.
    virtual bool RunAmplifyDialog(KRFileWindow* window, const LCutListAudio& selection,
                                  AmplifySettings* settings);
    // The Normalize dialog previewing on the main player.
    bool RunNormalizeDialog(KRFileWindow* window, const LCutListAudio& selection,
                            NormalizeSettings* settings) override;
    // The Pitch Change dialog over the selection (mode 0: Key Change, showing
    // keyText); factor is the percentage in and out.
    virtual bool RunPitchDialog(KRFileWindow* window, const LCutListAudio& selection, double* factor,
                                int mode, const char* keyText);
    virtual void RunNoiseRemovalWizard(KRFileWindow* window, NoiseWizardResult* result);
    // The Reduce Vocals dialog over the preview range; it stores "RemVocal".
    virtual bool RunReduceVocalsDialog(KRFileWindow* window, const LCutListAudio& preview,
                                       ReduceVocalsAnswer* answer);
    // The AI separation of the selection's copy (online first with level 3):
    // 0 done with sound replaced, 1 cancelled, 2 failed, 3 its component failed to install.
    virtual int SeparateVocals(LTaskContext* task, int32_t level, LCutListAudio* sound);
    // The Reduce Reverb dialog, editing the level in place.
    virtual bool RunReduceReverbDialog(KRFileWindow* window, const LCutListAudio& selection, int32_t* level);
    // The dereverberation of the selection's copy with the gain: 0, 1 or 2.
    virtual int DereverbAudio(LTaskContext* task, float gain, LCutListAudio* sound);
    // The Surround Sound Editor over the plan's sources; true after OK with a speaker.
    virtual bool RunSurroundSoundDialog(const SurroundSourcePlan& plan, SurroundEditorOutput* output);
    // Renders the mix of the sources onto the editor's outputs: 0, 1 or 2.
    virtual int GenerateSurroundMix(LTaskContext* task, const SurroundSourcePlan& plan,
                                    const SurroundEditorOutput& output, LCutListAudio* result);

    // Editor effect commands: the running noise removal wizard's window.
    KRFileWindow* noiseWizardWindow = nullptr;

    // Crossfade to Other Clip (crossfade_to_clip_command.cpp) --------------
    // 4050: the clip the crossfade-to-clip dialog joined replaces the active
    // file's sound as one undo step; a dialog left to pick a stretch or a
    // cursor leaves the message bar that brings it back.
    void CrossfadeToOtherClipCommand();
    // Normalize over the active file after the crossfade.
    void NormalizeAfterCrossfade();

    // Whole-file commands: Save All, CD tracks, Copy to CD, tags, the surround
    // conversion's settings, the key and BPM prompts (commands/file_level_commands.cpp).
    // The dialogs and engines of other parts; until they land each refuses.
    // The Save All dialog over the first changed file's folder and title.
    virtual bool RunSaveAllDialog(const char* folder, const char* title);
    // "Load Audio CD Track(s)" for the drives found: the tracks read.
    virtual bool RunCdTrackDialog(int drives, std::vector<KRCdTrack>* tracks);
    // "Audio Tag Editor" over the window's tags ("Tags", "Custom", "Lyrics").
    virtual bool RunTagEditor(KRFileWindow* window, const char* extension);
    // The surround editor on the open files; true when a mix was made.
    virtual bool RunSurroundSoundEdit();
    // The optical drives (libcdio).
    virtual int CountDiscDrives();
    // Starts the disc burner with its argument vector; false when it did not start.
    virtual bool StartDiscBurner(const std::string& program, const std::vector<std::string>& arguments);
    virtual bool RunKeyDetectorDialog(const char* key);
    // The file window's audio handed to the sibling mixer: its own ".wav"
    // when it has one on disk, else a 16-bit export in the caches folder.
    // The launcher's answer (0 started, 1 cancelled, 2 failed or not
    // installed, which is shown); -1 when there was nothing to send.
    virtual int SendToTrackwell(KRFileWindow* window);
    virtual bool RunBpmUpdatedPrompt(const char* value);
    // 3200: the playback device setting applied again unless its device is still there.
    void CheckPlaybackDevice();
    // The changed file windows in list order.
    std::vector<KRFileWindow*> ChangedFileWindows();
    bool SaveAllAutomatically(const std::vector<KRFileWindow*>& windows);
    bool SaveAllInPlace(const std::vector<KRFileWindow*>& windows);
    // 2135: the temporal analysis pane's graph saved as a PNG picture.
    bool ExportTemporalGraph();
    // The temporal analysis pane: its scale and its file's current region;
    // the analysed region selected again in its file (message 52).
    void SetTemporalFftView(bool logarithmic);
    void ReselectTemporalRegion();
    // Whole-file commands: state (the list file of the last Copy to CD, the last drive count).
    std::string lastBurnListPath;
    int lastDiscDriveCount = -1;
    // The command-table rows of "RecentEffect0" and "RecentEffect1"; all zero when unset or unknown.
    KRContextMenuItem recentEffectSlots[2];
