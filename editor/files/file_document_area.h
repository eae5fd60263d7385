#pragma once

// The document area as the file commands see it: hidden or shown, its
// active container, and the arrangement of its windows.

class LFileDocumentArea
{
public:
    virtual ~LFileDocumentArea() = default;

    // The document area is hidden (the one container is not shown); showing it.
    virtual bool IsDocumentAreaHidden() { return false; }
    virtual void ShowDocumentArea() {}
    virtual bool HasActiveContainer() { return true; }
    // The active container's frame is resizable and zoomed.
    virtual bool IsActiveFrameZoomed() { return false; }
    virtual void CascadeWindows() {}
    virtual void TileHorizontally() {}
};
