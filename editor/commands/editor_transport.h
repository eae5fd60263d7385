#pragma once

// Playback and recording as the editing code sees them: an edit stops the
// transport first, a few commands start playback, look at it or at a take,
// and toggle loop play.

class KREditorTransport
{
public:
    virtual ~KREditorTransport() = default;

    // Stops recording and playback; false while recording goes on.
    virtual bool StopTransport(bool userRequest) = 0;
    virtual void PlayFromCursor() = 0;
    virtual bool IsPlaying() = 0;
    virtual bool IsLoopPlay() = 0;
    virtual void SetLoopPlay(bool on) = 0;
    virtual bool IsRecording() = 0;
};
