/*
 * Puts the effect commands' questions on screen behind the MainDialogEffectDialogs interface.
 * Surround sound runs in both directions: the facet's SurroundSoundEdit calls
 * RunSurroundSoundDialog on its dialogs, while RunSurroundSoundEdit here goes back to the facet.
 * Settings and answers travel through pointer parameters.
 */
#pragma once

// The main window's effect and whole-file dialogs as a person sees them:
// each opens over the main window, the previews playing on its player.

#include "app/mainwindow/commands/effect_commands_dialogs.h"

class LMainWindow;
class MainDialogEffectCommandsFacet;
class MainDialogEffectCommandsHost;

class ShownEffectDialogs : public MainDialogEffectDialogs
{
public:
    // The surround editor runs through the facet's own command.
    ShownEffectDialogs(LMainWindow& window, MainDialogEffectCommandsHost& host,
                       MainDialogEffectCommandsFacet& commands)
        : window_(window), host_(host), commands_(commands)
    {
    }

    bool RunAmplifyDialog(KRFileWindow* window, const LCutListAudio& selection,
                          AmplifySettings* settings) override;
    bool RunNormalizeDialog(KRFileWindow* window, const LCutListAudio& selection,
                            NormalizeSettings* settings) override;
    bool RunPitchDialog(KRFileWindow* window, const LCutListAudio& selection, double* factor, int mode,
                        const char* keyText) override;
    void RunNoiseRemovalWizard(KRFileWindow* window, NoiseWizardResult* result) override;
    bool RunReduceVocalsDialog(KRFileWindow* window, const LCutListAudio& preview,
                               ReduceVocalsAnswer* answer) override;
    bool RunReduceReverbDialog(KRFileWindow* window, const LCutListAudio& selection, int32_t* level) override;
    // Turns the plan into editor sources and, when the editor is confirmed, fills the output. A
    // null output is allowed and gives the yes or no alone.
    bool RunSurroundSoundDialog(const SurroundSourcePlan& plan, SurroundEditorOutput* output) override;
    bool RunSurroundSoundEdit() override;
    bool RunSaveAllDialog(const char* folder, const char* title) override;
    bool RunCdTrackDialog(int drives, std::vector<KRCdTrack>* tracks) override;
    bool RunTagEditor(KRFileWindow* window, const char* extension) override;
    bool RunKeyDetectorDialog(const char* key) override;
    bool RunBpmUpdatedPrompt(const char* value) override;

private:
    // All three are borrowed and must outlive this object.
    LMainWindow& window_;
    MainDialogEffectCommandsHost& host_;
    MainDialogEffectCommandsFacet& commands_;
};
