#pragma once

// A command that needs an audio file and found none points the user at the
// Open button. The dispatch facet shows the callout itself; a test that
// checks which commands ask hands the facet a stand-in.

class MainDialogOpenFilePrompt
{
public:
    virtual ~MainDialogOpenFilePrompt() = default;

    virtual void ShowOpenFileFirstPrompt(int command) = 0;
};
