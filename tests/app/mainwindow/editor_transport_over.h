#pragma once

// The frame's transport behind a test's stop: a test that stands in for the
// window's stop (a refusal, a log) hands the editor frame this, so the stop
// an edit or a command asks of the frame reaches the same stand-in; every
// other step reaches the real transport (the frame facet).

#include "app/mainwindow/main_dialog.h"
#include "editor/commands/editor_transport.h"

class StopThroughWindow : public KREditorTransport
{
public:
    explicit StopThroughWindow(MainDialog& window) : window_(window) {}

    bool StopTransport(bool userRequest) override { return window_.StopTransport(userRequest); }
    void PlayFromCursor() override { window_.frameFacet.PlayFromCursor(); }
    bool IsPlaying() override { return window_.frameFacet.IsPlaying(); }
    bool IsLoopPlay() override { return window_.frameFacet.IsLoopPlay(); }
    void SetLoopPlay(bool on) override { window_.frameFacet.SetLoopPlay(on); }
    bool IsRecording() override { return window_.frameFacet.IsRecording(); }

private:
    MainDialog& window_;
};
