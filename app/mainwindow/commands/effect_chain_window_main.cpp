#include "app/mainwindow/commands/effect_chain_window_main.h"

#include "app/mainwindow/main_dialog.h"
#include "effects/plugins/chain/effect_chain_tool_window.h"

#include <cmath>

std::unique_ptr<LWindow> MakeEffectChainWindow(MainDialog& w)
{
    if (!w.view)
        return nullptr;
    auto window = std::make_unique<EffectChainToolWindow>(w.view.get(), &w.effectChain);
    // The three columns (18, 18 and 32 characters by 10 lines) and the bar.
    const int width = int(std::lround((18 + 18 + 32) * w.charWidthPixels));
    const int height = int(std::lround((10 + 1.23 + 2 * 0.59) * w.charHeightPixels));
    window->CreateFrame(w.view.get(), width, height, "Effect Chain");
    if (window->frame)
        window->frame->SetMinimumSize(width / 2, height);
    return window;
}
