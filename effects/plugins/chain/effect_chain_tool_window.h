#pragma once

// The main window's effect chain window: the chain window with "Play With
// Effects..." and "Apply Effects..." on its bar, owning the chain it edits.
// What the chain window tells its owner becomes the main window's events:
// a changed chain replays what plays through it (208), the two actions
// preview (206) and apply (207) the chain, the VST folder request opens the
// settings on their plug-in page (2002), and closing asks the main window to
// take the window down (205). The chain is published through a pointer the
// main window reads while the window lives.

#include "effects/plugins/chain/effect_chain_dialog.h"
#include "effects/processors/sound_process_multi.h"

class EffectChainToolWindow : public EffectChainDialog
{
public:
    // hostView: the main window's view; published: set to the chain while
    // the window lives (may be null).
    EffectChainToolWindow(plat::View* hostView, const KRSoundProcessMulti** published);
    ~EffectChainToolWindow() override;

    void Create() override;
    void OnCommand(int command, int extraDetail) override;
    void RequestClose() override;
    // Help topic "effectchain".
    void ShowHelp() override;

    // The main window's event codes.
    static constexpr int32_t kEventClosed = 205;
    static constexpr int32_t kEventPreview = 206;
    static constexpr int32_t kEventApply = 207;
    static constexpr int32_t kEventReplay = 208;
    static constexpr int32_t kEventOpened = 217;
    static constexpr int32_t kEventConfigureVST = 2002;

    KRSoundProcessMulti ownChain;
    plat::View* hostView;

protected:
    std::unique_ptr<EffectChainButtonBar> MakeButtonBar() override;
    void Notify(int32_t id, int64_t p1, bool posted) override;

private:
    void ToHost(int32_t code);
    const KRSoundProcessMulti** published_;
};
