#pragma once

// The window's own views behind a stand-in: a test overrides the refresh it
// watches, every other one reaches the real views.

#include "editor/commands/editor_views.h"

class EditorViewsOver : public KREditorViews
{
public:
    explicit EditorViewsOver(KREditorViews& real) : real_(real) {}

    void UpdateFileDependentViews(bool newFile) override { real_.UpdateFileDependentViews(newFile); }
    void AddRecentFile(const char* path) override { real_.AddRecentFile(path); }
    void UpdateSelectionStatus() override { real_.UpdateSelectionStatus(); }
    bool IsAssistantBarActive() override { return real_.IsAssistantBarActive(); }

private:
    KREditorViews& real_;
};
