#pragma once

// Who shows the first-run help overlay a person clicks away: the furniture
// facet, or a stand-in that notes the request.

class MainDialogHelpOverlay
{
public:
    virtual ~MainDialogHelpOverlay() = default;
    // The overlay over the window's frame; true when it is shown (and so
    // held). Without its picture, or on a window of another shape, nothing
    // is shown.
    virtual bool ShowHelpOverlay(int width, int height, int x, int y) = 0;
};
