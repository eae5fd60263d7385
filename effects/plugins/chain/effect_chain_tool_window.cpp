/*
 * Routes the base dialog's notifications, its two extra bar commands and its closing request into
 * ToHost, which posts a code to the host view. Editing stays in the base class, which works on
 * ownChain from the constructor onwards. Whoever reads the published pointer must expect null once
 * the window is gone.
 */
#include "effects/plugins/chain/effect_chain_tool_window.h"

#include "effects/plugins/host/vst_search.h"
#include "toolkit/window/base/command_routing.h"

EffectChainToolWindow::EffectChainToolWindow(plat::View* host, const KRSoundProcessMulti** published)
    : hostView(host), published_(published)
{
    chain = &ownChain;
    GetVSTSearchPaths(effectList.vstFolders);
    if (published_)
        *published_ = &ownChain;
}

EffectChainToolWindow::~EffectChainToolWindow()
{
    // The window must go down here: ownChain is destroyed before the base destructor runs, and the
    // base still points at it.
    if (IsAlive())
        DestroyWindow();
    // Cleared only while it still names this chain, so a chain published there since by another
    // window stays.
    if (published_ && *published_ == &ownChain)
        *published_ = nullptr;
}

std::unique_ptr<EffectChainButtonBar> EffectChainToolWindow::MakeButtonBar()
{
    return std::make_unique<EffectChainActionBar>();
}

void EffectChainToolWindow::Create()
{
    EffectChainDialog::Create();
    ToHost(kEventOpened);
}

void EffectChainToolWindow::ToHost(int32_t code)
{
    // Posted: the main window may close this window in its answer.
    if (hostView)
        PostCommandToViewWindow(hostView, code, 0, 0);
}

void EffectChainToolWindow::Notify(int32_t id, int64_t, bool)
{
    switch (id) {
    case kChainChanged:
    case kChainReordered:
    case kChainAdded:
        ToHost(kEventReplay);
        return;
    case kChainConfigureVST:
        ToHost(kEventConfigureVST);
        return;
    default: // 2004 comes with a 2000
        return;
    }
}

void EffectChainToolWindow::OnCommand(int command, int extraDetail)
{
    if (command == kChainPlayId) {
        ToHost(kEventPreview);
        return;
    }
    if (command == kChainApplyId) {
        ToHost(kEventApply);
        return;
    }
    EffectChainDialog::OnCommand(command, extraDetail);
}

void EffectChainToolWindow::RequestClose()
{
    ToHost(kEventClosed);
}

void EffectChainToolWindow::ShowHelp()
{
    OpenHelpTopic("effectchain");
}
