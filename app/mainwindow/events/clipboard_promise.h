#pragma once

// What the main window promised other programs through the clipboard. The
// clipboard asks it from below when another program pastes; a class of its
// own, it needs nothing of the window but the window the copy's progress
// shows over.

#include "toolkit/window/transfer/clipboard.h"

#include <vector>

class LMainWindow;

class MainWindowClipboardPromise : public LClipboardDataProvider
{
public:
    explicit MainWindowClipboardPromise(LMainWindow& window) : window_(window) {}
    // Another program pastes the audio copied here: it gets a WAV file's bytes.
    void ProvideClipboardData(int index, const char* text) override;
    // The flavour groups asked for, in order.
    std::vector<int> requests;

private:
    LMainWindow& window_;
};
