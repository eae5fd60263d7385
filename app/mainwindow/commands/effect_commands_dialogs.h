#pragma once

// The dialogs and the wizard the effect and whole-file commands of the main
// window open: each answers as a person did (false: not confirmed).
// ShownEffectDialogs shows them; tests hand the facet a stand-in.

#include "app/mainwindow/commands/effect_commands_editor.h"

#include <cstdint>
#include <vector>

class KRFileWindow;
class LCutListAudio;
struct KRCdTrack;
struct NormalizeSettings;
struct SurroundSourcePlan;

class MainDialogEffectDialogs
{
public:
    virtual ~MainDialogEffectDialogs() = default;

    virtual bool RunAmplifyDialog(KRFileWindow* window, const LCutListAudio& selection,
                                  AmplifySettings* settings) = 0;
    // The Normalize dialog previewing on the main player.
    virtual bool RunNormalizeDialog(KRFileWindow* window, const LCutListAudio& selection,
                                    NormalizeSettings* settings) = 0;
    // The Pitch Change dialog over the selection (mode 0: Key Change, showing
    // keyText); factor is the percentage in and out.
    virtual bool RunPitchDialog(KRFileWindow* window, const LCutListAudio& selection, double* factor,
                                int mode, const char* keyText) = 0;
    virtual void RunNoiseRemovalWizard(KRFileWindow* window, NoiseWizardResult* result) = 0;
    // The Reduce Vocals dialog over the preview range; it stores "RemVocal".
    virtual bool RunReduceVocalsDialog(KRFileWindow* window, const LCutListAudio& preview,
                                       ReduceVocalsAnswer* answer) = 0;
    // The Reduce Reverb dialog, editing the level in place.
    virtual bool RunReduceReverbDialog(KRFileWindow* window, const LCutListAudio& selection,
                                       int32_t* level) = 0;
    // The Surround Sound Editor over the plan's sources; true after OK with a speaker.
    virtual bool RunSurroundSoundDialog(const SurroundSourcePlan& plan, SurroundEditorOutput* output) = 0;
    // The surround editor on the open files; true when a mix was made.
    virtual bool RunSurroundSoundEdit() = 0;
    // The Save All dialog over the first changed file's folder and title.
    virtual bool RunSaveAllDialog(const char* folder, const char* title) = 0;
    // "Load Audio CD Track(s)" for the drives found: the tracks read.
    virtual bool RunCdTrackDialog(int drives, std::vector<KRCdTrack>* tracks) = 0;
    // "Audio Tag Editor" over the window's tags ("Tags", "Custom", "Lyrics").
    virtual bool RunTagEditor(KRFileWindow* window, const char* extension) = 0;
    virtual bool RunKeyDetectorDialog(const char* key) = 0;
    virtual bool RunBpmUpdatedPrompt(const char* value) = 0;
};
