#pragma once

// What an edit refreshes around the document and where its messages and
// progress windows go: the status items, labels and command bars.

#include <cstdint>

class KREditorViews
{
public:
    virtual ~KREditorViews() = default;

    virtual void UpdateFileDependentViews(bool newFile) = 0;
    virtual void AddRecentFile(const char* path) = 0;
    virtual void UpdateSelectionStatus() = 0;
    // Whether the assistant bar is shown (Delete records its action only then).
    virtual bool IsAssistantBarActive() { return false; }
};
