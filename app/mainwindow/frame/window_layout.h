#pragma once

// The main window's layout as the facets that change what it shows ask for
// it: the command bar placed again, the active waveform redrawn, its beat
// marks and the containers' arrangement (the layout facet answers).

class KRFileWindow;

class MainDialogWindowLayout
{
public:
    virtual ~MainDialogWindowLayout() = default;

    // The active file window unless it records.
    virtual KRFileWindow* ActiveAudioFileWindow() = 0;
    virtual void LayoutCommandBar() = 0;
    // The window laid out again after the command bar came or went.
    virtual void RelayoutForCommandBar() = 0;
    virtual void RedrawActiveWaveform() = 0;
    // The active window's beat marks shown (true) or hidden.
    virtual void SetBeatMarks(bool on) = 0;
    // The containers are arranged again at the next layout.
    virtual void RequestArrange() = 0;
};
