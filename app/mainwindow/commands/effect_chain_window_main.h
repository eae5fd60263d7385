#pragma once

// The main window's one effect chain window: made on the first Effect Chain
// command and reused while it lives; its chain is the main window's
// `effectChain` for previewing, playing and applying.

#include <memory>

class LWindow;
class MainDialog;

std::unique_ptr<LWindow> MakeEffectChainWindow(MainDialog& w);
