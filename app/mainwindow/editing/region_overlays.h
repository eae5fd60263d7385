#pragma once

// The project's regions and the file's suggestions drawn again as a file
// window's overlays. The clipboard facet answers; a test hands the tool
// events a stand-in to hear an analysis result redraw them.

class KRFileWindow;

class MainDialogRegionOverlays
{
public:
    virtual ~MainDialogRegionOverlays() = default;

    virtual void SyncRegionOverlays(KRFileWindow* window) = 0;
};
