#pragma once

// The effect and fade branch of the main window's dispatcher: the standard
// effect routine over the command table, the equaliser, stereo, noise-sample,
// plug-in, voice and mastering commands, the effect pop-up menus, the fade
// and crossfade-loop commands and the Option-key fades. The dialogs, fade
// steps, tool windows and sub-menus go through the interface handed in
// (tests hand a stand-in); the editor effect commands' undo steps and the
// frame's fades are their facets'.

#include "app/mainwindow/commands/effect_commands.h"
#include "app/mainwindow/commands/effect_menu_dialogs.h"
#include "app/mainwindow/commands/effect_menu_facet_host.h"
#include "app/mainwindow/commands/effect_tool_commands.h"
#include "app/mainwindow/commands/fade_commands.h"
#include "app/mainwindow/dispatch/fade_key_targets.h"

#include <functional>
#include <vector>

class KREditorFrame;
class KRFileWindow;
class LMainWindow;
class LSoundSource;
class LTaskContext;
class MainDialogConversionFacet;
class MainDialogCreationFacet;
class MainDialogDispatchFacet;
class MainDialogDocuments;
class MainDialogEditCommandsFacet;
class MainDialogEffectCommandsFacet;
class MainDialogEventsFacet;
class MainDialogNotificationsFacet;
class MainDialogSafeRecordGuard;
class MainDialogToolCommandsFacet;
class MainDialogToolEventsFacet;

class MainDialogEffectMenuFacet : public MainDialogFadeKeyTargets, public MainDialogEffectToolCommands
{
public:
    // The facets the commands call (built in the window's member order: only
    // kept here, never used while the window is being built).
    struct Neighbours
    {
        MainDialogCreationFacet& creation; // the information bar's suggestion
        MainDialogDispatchFacet& dispatch;
        MainDialogEditCommandsFacet& editCommands;
        MainDialogEffectCommandsFacet& effectCommands;
        MainDialogEventsFacet& events;
        MainDialogNotificationsFacet& notifications; // the main timers
        MainDialogToolEventsFacet& toolEvents;
        MainDialogConversionFacet& conversion;     // mono to stereo before a stereo effect
        MainDialogToolCommandsFacet& toolCommands; // the pop-ups under the tool bar's buttons
        MainDialogSafeRecordGuard& safeRecord;
    };

    MainDialogEffectMenuFacet(LMainWindow& window, KREditorFrame& frame, MainDialogEffectMenuHost& host,
                              MainDialogDocuments& documents, MainDialogEffectMenuDialogs& dialogs,
                              Neighbours neighbours)
        : window_(window), frame_(frame), host_(host), documents_(documents), shownDialogs_(dialogs),
          dialogs_(&dialogs), facets_(neighbours)
    {
    }
    MainDialogEffectMenuFacet(const MainDialogEffectMenuFacet&) = delete;
    MainDialogEffectMenuFacet& operator=(const MainDialogEffectMenuFacet&) = delete;

    // The dialogs the commands use from now on; null gives back the ones
    // handed to the constructor.
    void SetDialogs(MainDialogEffectMenuDialogs* dialogs) { dialogs_ = dialogs ? dialogs : &shownDialogs_; }
    MainDialogEffectMenuDialogs& Dialogs() { return *dialogs_; }

    // The dispatcher's effect and fade ids; false for the ones not claimed.
    bool HandleEffectCommand(int command);
    bool HandleFadeCommand(int command);
    bool RunStandardEffect(const EffectCommandRow& row);
    // The selection through a stream as one undo step (transaction or point
    // form); false, and the document as it was, when it failed or was cancelled.
    bool ApplyStreamToSelection(KRFileWindow* window, const char* undoName, bool transaction,
                                const char* title,
                                const std::function<void(LSoundSource&, const LSoundSource&)>& build);
    // Runs one processing step under a progress window titled title.
    int RunEffectTask(const char* title, const std::function<int(LTaskContext*)>& run);
    bool RunEqualizerCommand();
    void StereoPanCommand();
    void StereoChannelCommand(int command);
    void GrabNoiseSampleCommand();
    void PluginWindowCommand(int command);
    void EffectChainCommand();
    void AgcAdvancedCommand();
    void VoiceChangeCommand();
    void VocalAnonymizeCommand();
    void OneClickMasterCommand();
    void VoicePresetCommand(int command);
    void ShowEffectPopupMenu(int command);
    bool PrepareVoiceChange();
    void CrossfadeLoopCommand();
    bool RequireFadeSelection();
    // One fade of a composed fade command, its own undo step; false when it
    // did nothing (a prompt declined, a task cancelled), so the next one waits.
    bool RunFadeStep(FadeStep step);
    // 4447: Remove noise on the editable file window.
    void AutoRemoveNoise();
    // 4610: the Audio Enhancer over the selection as one undo step.
    void AudioEnhancerCommand() override;
    // The effect commands facet's surround mix.
    void SurroundSoundCommand(bool needAudio) override;
    // An enhancer chain can run: the voice cleaner is installed, or online
    // separation is allowed.
    bool IsAudioEnhancerAvailable();

    // The Option keys: the same commands as their menu items.
    void AutoFade() override;
    void CrossFade() override;
    void FadeIn() override;
    void FadeOut() override;
    void FadeInAndTrim() override;
    void FadeOutAndTrim() override;
    void CrossFadeToClip() override;

    std::vector<EffectMenuItem> lastEffectMenu; // ids and states of the last effect pop-up

private:
    LMainWindow& window_;
    KREditorFrame& frame_;
    MainDialogEffectMenuHost& host_;
    MainDialogDocuments& documents_;
    MainDialogEffectMenuDialogs& shownDialogs_;
    MainDialogEffectMenuDialogs* dialogs_;
    Neighbours facets_;
};
