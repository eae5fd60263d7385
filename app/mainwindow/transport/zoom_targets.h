#pragma once

// Zoom In and Zoom Out around the cursor of the file the transport follows,
// as the View commands and, through the transport key targets, the arrow
// keys reach them. The play facet answers them.

class MainDialogZoomTargets
{
public:
    virtual ~MainDialogZoomTargets() = default;

    virtual void ZoomIn() = 0;
    virtual void ZoomOut() = 0;
};
