#pragma once

// Document panes and their frames. A pane (LMDIWindow) lives either in a
// frame window of its own (LMDIWindowDialog, a panel that is a child window
// of the main window: "floating") or inside the main window's document area
// ("docked"). A floating pane docks when the user presses its frame's zoom
// button or resizes the frame to within six average characters of the
// document area on every edge.

#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/frames/embedded_window.h"
#include "toolkit/window/dialogs/modeless_dialog.h"
#include "toolkit/window/paint/paint_types.h"
#include "toolkit/window/base/window_manager.h"

#include <string>
#include <vector>

class LDocumentHost;
class LMDIWindow;

inline constexpr int32_t kMDISizingMessage = 100;
inline constexpr int32_t kMDIDockCommand = 12000;
inline constexpr const char* kMDIFrameSection = "LMDIWindowDialog";

// The frame window of a pane.
class LMDIWindowDialog : public LModelessKeyDialog, public LResizable, public LWindowEventHandler
{
public:
    LMDIWindowDialog();
    ~LMDIWindowDialog() override;

    void Create() override;
    void OnDestroy() override;
    // The pane decides how to close: never closes by itself.
    bool CanClose() override;
    void OnCommand(int command, int extraDetail) override;
    void OnActivate() override;
    void OnDeactivate() override;
    // The resize handler's size: the floating pane fills the frame.
    void OnSize(int32_t clientWidth, int32_t clientHeight) override;

    // The native window (pixels) in the host view's screen, shown
    // modelessly over the host.
    virtual bool CreateFrameWindow(platform::View* hostView);
    virtual bool CreateFrameWindowSized(platform::View* hostView, int width, int height);
    virtual void SetChildSize(int width, int height);
    virtual void ForwardToHost(const std::vector<std::string>& files);
    // The sizing message of a live resize: docks when the frame covers the
    // document area within the snap distance.
    virtual void OnFrameMoved(int32_t id, int32_t edge, LRectangle* rect);
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override;
    void PostMessageToHost(int32_t id, int64_t value);

    LDocumentHost* Host() const;
    bool PaneMayDock() const;

    LMDIWindowDialog* registration = nullptr; // this once registered
    LMDIWindowDialog* next = nullptr;
    LWindow* host = nullptr;
    LMDIWindow* child = nullptr;
    int32_t floating = 1;
    platform::Rect savedFrame;
};

// A document pane; subclasses supply Create and OnSize.
class LMDIWindow : public LEmbeddedWindow
{
public:
    LMDIWindow();
    // A frame left behind must not reach a deleted pane.
    ~LMDIWindow() override;

    void EndDialog(int code) override;
    void OnActivate() override {}
    void OnDeactivate() override {}
    void OnLayout(int x, int y, int width, int height) override;
    virtual void RequestClose() {}
    virtual void ReservedPaneOperation() {}
    virtual void OnSize(int width, int height) = 0;

    // Makes the pane's frame in the host (the window bound to the host
    // view) and docks or floats the pane as the host's mode says.
    bool CreateFrame(platform::View* hostView, int width, int height, const char* title);
    // Show or hide the frame (floating mode) and the pane.
    using LWindow::Show;
    void Show();
    void Hide();
    void RestoreFramePlacement(const char* section, int defaultWidth, int defaultHeight);

    int32_t floating = 0;
    LMDIWindowDialog* frame = nullptr;
    bool detached = false;
    bool neverDocks = false;
};

// The window manager of a frame window: it leaves and rejoins its host
// around miniaturising.
class LMacWindowManagerMDI : public LMacWindowManager
{
public:
    using LMacWindowManager::LMacWindowManager;
    void WillMiniaturize(platform::Window* window) override;
    void DidDeminiaturize(platform::Window* window) override;

    platform::Window* parentWindow = nullptr;
};

// Deletes a frame with the pane it belonged to.
class LDeleteFrameItem : public LWindowDeleteChildSafeListItemBase
{
public:
    explicit LDeleteFrameItem(LMDIWindowDialog* f) : frame(f) {}
    ~LDeleteFrameItem() override { delete frame; }
    LMDIWindowDialog* frame;
};

void DockMDIWindow(LDocumentHost* host, LMDIWindowDialog* frame);
// Back to front by on-screen order; frames not on screen count as backmost.
void SortMDIFramesByZOrder(LDocumentHost* host);
// Takes the pane's view out of its window, keeping it for re-attachment.
void DetachMDIChildView(LMDIWindow* pane);
void AttachMDIChildView(LMDIWindow* pane, LWindow* newParent);
