#pragma once

// Playback and recording as the editing code sees them: a few commands start
// playback, look at it or at a take, and toggle loop play. The stop before
// an edit is the frame's own (KREditorFrame::StopTransport).

class KREditorTransport
{
public:
    virtual ~KREditorTransport() = default;

    virtual void PlayFromCursor() = 0;
    virtual bool IsPlaying() = 0;
    virtual bool IsLoopPlay() = 0;
    virtual void SetLoopPlay(bool on) = 0;
    virtual bool IsRecording() = 0;
};
