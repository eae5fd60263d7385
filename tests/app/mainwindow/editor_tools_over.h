#pragma once

// The window's own trims and analyses behind a stand-in: a test overrides the
// step it watches or skips, every other one reaches the real tools.

#include "editor/commands/editor_tools.h"

class EditorToolsOver : public KREditorTools
{
public:
    explicit EditorToolsOver(KREditorTools& real) : real_(real) {}

    void AutoTrim() override { real_.AutoTrim(); }
    void DisableAutoTrimRegions() override { real_.DisableAutoTrimRegions(); }
    void BookmarkInsertedFile(KRFileWindow* window, LSoundTime start, LSoundTime end) override
    {
        real_.BookmarkInsertedFile(window, start, end);
    }
    void RunSilenceDetection() override { real_.RunSilenceDetection(); }
    void RunTrimAnalysis() override { real_.RunTrimAnalysis(); }

private:
    KREditorTools& real_;
};
