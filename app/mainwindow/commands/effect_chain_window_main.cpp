/*
 * Hosts the effect chain panel in a pane over the main window and carries its events there. The
 * panel publishes its chain on construction and withdraws it on destruction, while the frame posts
 * the panel's messages on to its host. A "Configure Now" request takes a longer way: the panel
 * posts it as a command to the frame, whose command handler turns it into a host message.
 */
#include "app/mainwindow/commands/effect_chain_window_main.h"

#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/frames/pane_frame.h"

#include <cmath>

void EffectChainFrame::OnMessage(int32_t id, int64_t p1, int64_t p2)
{
    switch (id) {
    case kChainPanelRelaidOut: {
        int w = -1, h = -1;
        if (child)
            child->GetSize(&w, &h);
        // The first relayout differs from the initial -1 x -1 and goes on; a second one at the
        // same size, say 640 x 300, stops here. The size is stored before posting, so the answer
        // is compared with the new one.
        if (w == relaidWidth_ && h == relaidHeight_)
            return;
        relaidWidth_ = w;
        relaidHeight_ = h;
        PostMessageToHost(id, 0);
        return;
    }
    case kChainPanelEnded:
    case kChainPanelPlay:
    case kChainPanelApply:
    case kChainPanelChanged:
    case kChainPanelRemoving:
    case kChainPanelGrown:
        PostMessageToHost(id, 0);
        return;
    case kChainPanelActivated:
    case kChainPanelDeactivated:
        return;
    default:
        LMDIWindowDialog::OnMessage(id, p1, p2);
    }
}

bool EffectChainFrame::CanClose()
{
    if (child)
        child->EndDialog(kCmdCancel);
    // The answer is false even without a child, so the close box by itself closes nothing.
    return false;
}

void EffectChainFrame::OnCommand(int command, int extraDetail)
{
    if (command == kChainConfigureVST) {
        PostMessageToHost(kChainConfigureVST, 0);
        return;
    }
    LMDIWindowDialog::OnCommand(command, extraDetail);
}

MainEffectChainPanel::MainEffectChainPanel(const KRSoundProcessMulti** published)
    : EffectChainPanel(&ownChain), published_(published)
{
    if (published_)
        *published_ = &ownChain;
}

MainEffectChainPanel::~MainEffectChainPanel()
{
    // Cleared only while it still points at this chain: another panel may have published its own
    // in the meantime, and that must stay.
    if (published_ && *published_ == &ownChain)
        *published_ = nullptr;
}

void MainEffectChainPanel::Notify(int32_t id, int64_t, bool)
{
    if (id == kChainConfigureVST && frame && frame->view)
        PostCommandToView(frame->view.get(), kChainConfigureVST);
}

std::unique_ptr<LWindow> MakeEffectChainWindow(LWindow& w, const KRSoundProcessMulti** published)
{
    if (!w.view)
        return nullptr;
    auto panel = std::make_unique<MainEffectChainPanel>(published);
    // A tool window over the file, never a second document: docked, it
    // would float the file window out of the document area with it.
    panel->neverDocks = true;
    // The panel's own default size; it restores its placement when made.
    const int width = int(std::lround(137 * w.charWidthPixels));
    // Sizes are counted in characters and rounded to whole pixels: at 15 pixels a character, 24
    // rows give 360.
    const int height = int(std::lround(24 * w.charHeightPixels));
    if (!CreatePaneFrame(panel.get(), new EffectChainFrame, w.view.get(), width, height, "Effect Chain"))
        return nullptr;
    return panel;
}
