#pragma once

// The main window's side of the document panes: the list of frames, the
// host state, creating, showing, activating and closing panes, returning
// them all to floating, and arranging the floating frames (cascade, rows,
// columns, grid). The main window derives from LDocumentHost beside its
// window class and keeps `documentArea` up to date in its layout.

#include "platform/ui/screen.h"
#include "toolkit/window/base/window.h"

#include <cstdint>
#include <string>
#include <vector>

class LMDIWindow;
class LMDIWindowDialog;
class LResizable;

// Arrangement kinds as `arrangement` records them.
enum : int32_t
{
    kArrangementNone = 0,
    kArrangementCascade = 1,
    kArrangementColumns = 2, // also the grid
    kArrangementRows = 3,
};

class LDocumentHost
{
public:
    // The window object this host is (the main window passes itself).
    explicit LDocumentHost(LWindow* window) : hostWindow(window) {}
    // Frames that outlive the host forget it: an activation or command that
    // reaches one later must not follow a pointer to a freed window.
    virtual ~LDocumentHost();
    LDocumentHost(const LDocumentHost&) = delete;
    LDocumentHost& operator=(const LDocumentHost&) = delete;

    void ActivateMDIChild(platform::View* paneView);
    void CloseMDIChild(platform::View* paneView);
    void FloatAllMDIChildren();
    void CascadeMDIChildren();
    void TileMDIChildrenRows();
    void TileMDIChildrenColumns();
    void TileMDIChildrenGrid();
    void RearrangeMDIChildren();
    // Floating panes go back into the host: the frontmost one that may dock
    // is docked, the others wait in their hidden frames. Nothing while a
    // pane is docked already.
    void ReattachDocumentWindows();
    static void DockPaneInPlace(LMDIWindowDialog* frame);
    static void ShowFloatingFrame(LMDIWindowDialog* frame);

    // The document area in screen points (y up); empty without a window.
    platform::Rect DocumentAreaOnScreen() const;
    // Puts a docked pane's view over the document area.
    void PlaceInDocumentArea(LMDIWindow* pane) const;
    int FrameCount() const;
    // Every frame in the list forgets this host.
    void ReleaseFrames();
    // Files dropped on a frame; the concrete main window opens them.
    virtual void OnFilesDropped(const std::vector<std::string>&) {}

    LWindow* hostWindow;
    LList<LMDIWindowDialog> mdiFrames; // back to front
    int32_t mode = 0;                  // 1 panes float, 0 a pane is docked
    bool busy = false;
    LMDIWindow* currentPane = nullptr;
    platform::Rect documentArea; // in the host view's (flipped) points
    int32_t arrangement = kArrangementNone;
};

// The host a window object is, or null.
LDocumentHost* GetDocumentHost(LWindow* window);

// The content view of the key window when a toolkit window manager runs
// it; null otherwise.
platform::View* GetKeyWindowView();

// Placement of dialogs with a resize handler: the handler serves the
// dialog's window object, the window gets the minimum size, then the
// placement under the section is restored. Pixels, or character units.
void RestoreResizablePlacement(LWindow* dialog, LResizable* handler, const char* section, int defaultWidth,
                               int defaultHeight, int minWidth, int minHeight);
void RestoreResizablePlacementInCharacters(LWindow* dialog, LResizable* handler, const char* section,
                                           double defaultWidth, double defaultHeight, double minWidth,
                                           double minHeight);

// The arrangements' geometry over the document area A (screen points, y up).
// Rows and columns split A evenly; the grid uses k columns, k the largest
// with k x k <= n, the first n mod k columns one frame taller; frames go
// from the top down, columns from the left.
std::vector<platform::Rect> TileRowsRects(const platform::Rect& area, int count);
std::vector<platform::Rect> TileColumnsRects(const platform::Rect& area, int count);
std::vector<platform::Rect> TileGridRects(const platform::Rect& area, int count);
int GridColumnCount(int count);
// Cascade: the top-left corners, each step d right and down; a frame whose
// content would reach below A starts column k (from 1) at A.x + k x columnStart.
std::vector<platform::Point> CascadeTopLefts(const platform::Rect& area, int count, double contentHeight, double step,
                                         double columnStart);
