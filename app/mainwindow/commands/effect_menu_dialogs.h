#pragma once

// What the effect and fade commands hand over to a person or to a neighbour
// that shows something: the modal effect dialogs over a parameter record, the
// crossfade loop's dialog, the plug-in and effect chain windows and the
// effect sub-menus the pop-ups and the menu bar carry.
// ShownEffectMenuDialogs shows the real ones; tests hand the facet a stand-in.

#include "app/mainwindow/commands/effect_commands.h"
#include "app/mainwindow/commands/fade_commands.h"

#include <memory>

class KRFileWindow;
class LWindow;
struct LMenu;

class MainDialogEffectMenuDialogs
{
public:
    virtual ~MainDialogEffectMenuDialogs() = default;

    // The row's dialog over the request's values: true when applied.
    virtual bool RunEffectDialog(KRFileWindow* window, EffectDialogRequest* request) = 0;
    // The crossfade-loop dialog; true with request->result set.
    virtual bool RunCrossfadeLoopDialog(CrossfadeLoopRequest* request) = 0;
    // A new VST plug-in window (4021) or effect chain window (4028); null while absent.
    virtual std::unique_ptr<LWindow> CreateEffectToolWindow(int command) = 0;
    // The effect sub-menus filled into menu.
    virtual void ShowVoiceEffectsMenu(LMenu* menu, bool hasAudio, const char* variant, int flag) = 0;
    virtual void ShowSpeedPitchMenu(LMenu* menu) = 0;
    virtual void ShowEffectsMenu(LMenu* menu) = 0;
};
