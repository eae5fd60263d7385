#pragma once

// The effect and fade commands' dialogs, tool windows and effect sub-menus as
// a person sees them: each dialog opens over the main window, its previews
// playing on the window's players.

#include "app/mainwindow/commands/effect_menu_dialogs.h"

class LMainWindow;
class MainDialogCreationFacet;
class MainDialogDocuments;
class MainDialogEffectMenuHost;
class MainDialogPlayFacet;
class MainDialogRefreshFacet;

class ShownEffectMenuDialogs : public MainDialogEffectMenuDialogs
{
public:
    // The effect chain window publishes its chain to play's facet; the
    // refresh facet answers whether a noise sample was captured, the creation
    // facet holds the voice presets.
    ShownEffectMenuDialogs(LMainWindow& window, MainDialogEffectMenuHost& host,
                           MainDialogDocuments& documents, MainDialogPlayFacet& play,
                           MainDialogRefreshFacet& refresh, MainDialogCreationFacet& creation)
        : window_(window), host_(host), documents_(documents), play_(play), refresh_(refresh), creation_(creation)
    {
    }

    bool RunEffectDialog(KRFileWindow* window, EffectDialogRequest* request) override;
    bool RunCrossfadeLoopDialog(CrossfadeLoopRequest* request) override;
    std::unique_ptr<LWindow> CreateEffectToolWindow(int command) override;
    void ShowVoiceEffectsMenu(LMenu* menu, bool hasAudio, const char* variant, int flag) override;
    void ShowSpeedPitchMenu(LMenu* menu) override;
    void ShowEffectsMenu(LMenu* menu) override;

private:
    LMainWindow& window_;
    MainDialogEffectMenuHost& host_;
    MainDialogDocuments& documents_;
    MainDialogPlayFacet& play_;
    MainDialogRefreshFacet& refresh_;
    MainDialogCreationFacet& creation_; // the voice presets
};
