#pragma once

// The main window's one effect chain panel: made on the first Effect Chain
// command and reused while it lives; its chain is the main window's
// `effectChain` for previewing, playing and applying while the panel lives.
//
// The panel tells the frame that hosts it what happens in it; the main
// window's frame passes that on to the main window's events.

#include "effects/framework/dialogs/chains/effect_chain_panel.h"
#include "effects/processors/sound_process_multi.h"
#include "toolkit/window/frames/mdi_window.h"

#include <cstdint>
#include <memory>

class LWindow;

// The frame of the main window's chain panel. What the panel tells it goes
// on to the main window, posted: the main window may close the panel in its
// answer. A relayout goes on only when the panel's size changed since the
// last one that went on, so a main window that lays the panel out again in
// its answer is not told again. Activation (80, 81) stays here: the main
// window has nothing to do for it.
class EffectChainFrame : public LMDIWindowDialog
{
public:
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override;
    // The close box ends the panel as its Cancel does (205 to the main window).
    bool CanClose() override;
    // Commands from the panel: "Configure Now" (2002) becomes the main
    // window's settings event; the rest go to the main window as usual.
    void OnCommand(int command, int extraDetail) override;

private:
    int relaidWidth_ = -1, relaidHeight_ = -1;
};

// The chain is a base made before the panel and destroyed after it, so the
// panel never outlives what it edits.
struct MainChainStore
{
    KRSoundProcessMulti ownChain;
};

class MainEffectChainPanel : private MainChainStore, public EffectChainPanel
{
public:
    // published: set to the chain while the panel lives (may be null).
    explicit MainEffectChainPanel(const KRSoundProcessMulti** published);
    ~MainEffectChainPanel() override;

    const KRSoundProcessMulti& Chain() const { return ownChain; }

protected:
    // The chain window's own requests: only the VST folder setup ("Configure
    // Now") leaves the panel, as command 2002 to its frame.
    void Notify(int32_t id, int64_t p1, bool posted) override;

private:
    const KRSoundProcessMulti** published_;
};

// The panel in its frame over the main window (docked or floating as the
// main window's panes are), its chain published to *published while it
// lives; null when the frame could not be made.
std::unique_ptr<LWindow> MakeEffectChainWindow(LWindow& w, const KRSoundProcessMulti** published);
