#pragma once

// The transcript editor told that the window it shows was edited.

class KRFileWindow;

class KREditorTranscriptNotice
{
public:
    virtual ~KREditorTranscriptNotice() = default;

    // Refreshes the transcript editor when it shows the window.
    virtual void NotifyTranscriptEditor(KRFileWindow* window) = 0;
};
