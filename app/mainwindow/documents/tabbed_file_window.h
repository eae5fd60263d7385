#pragma once

// A document container: one pane of the main window's document host holding
// file windows, one of them current, with a tab bar on top (one tab per file
// window, close buttons, a new-tab button and a context menu).

#include "editor/furniture/tabstrip/document_tab_strip.h"
#include "toolkit/window/frames/mdi_window.h"

#include <memory>
#include <string>
#include <vector>

class KRFileWindow;
class KRTabbedFileWindow;
struct LMenuRecord;

// The tab strip and the commands it sends to its container.
enum : int32_t
{
    kTabStripId = 10666,
    kTabSelectedCommand = 10667,
    kTabCloseButtonCommand = 10668,
    kTabNewButtonCommand = 10669,
    kTabRightClickCommand = 10670,
    kTabMenuNewFile = 10671,
    kTabMenuCloseFile = 10672,
    kTabMenuReveal = 10673,
    kTabDragStarted = 10674,
    kTabDragEnded = 10675,
    kTabMenuCloseOthers = 10676,
    kTabMenuCopyAudio = 10677,
    kTabMenuTileHorizontal = 10678,
    kTabMenuTileVertical = 10679,
    kTabMenuSaveFile = 10680,
};

// Events a container reports to the main window.
enum : int32_t
{
    kContainerCloseEvent = 72,
    kContainerCreatedEvent = 73,
    kContainerActivatedEvent = 75,
    kContainerDeactivatedEvent = 76,
    kTabCloseFileEvent = 107,
    kTabSelectedEvent = 108,
    kContainerTitleEvent = 125,
    kCloseOtherTabsEvent = 139,
    kCopyTabAudioEvent = 140,
    kTileTabsHorizontalEvent = 141,
    kTileTabsVerticalEvent = 142,
    kSaveTabFileEvent = 143,
    kContainerResizedEvent = 226,
};

// The main window's side of a container.
class KRTabContainerOwner
{
public:
    virtual ~KRTabContainerOwner() = default;
    virtual void OnContainerEvent(int32_t event, KRTabbedFileWindow* container, KRFileWindow* window) = 0;
    // Commands the container passes on (New File, the drag end's 1057 ...).
    virtual void OnContainerCommand(int32_t command) = 0;
};

class KRTabbedFileWindow : public LMDIWindow
{
public:
    KRTabbedFileWindow();
    ~KRTabbedFileWindow() override;

    // The tab bar (id 10666) and its tool tips.
    void Create() override;
    void OnSize(int width, int height) override;
    void OnCommand(int command, int extraDetail) override;
    void OnActivate() override;
    void OnDeactivate() override;

    // Appends the window (taking it over) with a tab for the file name and
    // makes it current.
    void Append(std::unique_ptr<KRFileWindow> window);
    // Hides the old current window and shows the new one.
    void SetCurrentFileWindow(KRFileWindow* window);
    // Takes out every window that is being closed (clearing the current one
    // when it is among them); the count taken out.
    int RemoveClosedWindows();
    bool Contains(const KRFileWindow* window) const;
    size_t TabCount() const { return tabs.size(); }
    // The tab's title becomes the document's file name ("*" in front when
    // modified); false when the window has no tab.
    bool SetTabTitle(KRFileWindow* window, bool modified);
    // The frame's title from the current document; event 125.
    void RefreshTitle();
    // More than one tab: event 107 for its window; else the whole container
    // closes (72 to the host).
    void CloseTabFile(int tab);
    // The context menu of a tab, in its order, enabled as the tab allows.
    void BuildTabMenu(int tab, LMenuRecord* menu) const;
    int TabIndexOf(const KRFileWindow* window) const;
    // The open window a strip tab stands for; null when none.
    KRFileWindow* WindowOfTab(const DocumentTab* tab) const;
    // Lays the bar and the current window out over width x height pixels.
    void Layout(int width, int height);
    int TabBarHeight() const;

    // The container's size in its character unit: 128 x 17.6 cells, fitted
    // into the document area (a 1024-pixel screen is narrower than 128 cells
    // at 8 pixels and a frame).
    static void FittedSize(double charWidth, double charHeight, int areaWidth, int areaHeight, int* width,
                           int* height);

    struct TabRecord
    {
        std::string fileName;
        std::string toolTip; // the full path
        KRFileWindow* window = nullptr;
        bool made = true;
    };
    std::vector<std::unique_ptr<KRFileWindow>> windows; // in tab order
    std::vector<TabRecord> tabs;
    KRFileWindow* current = nullptr;
    // Windows already taken out, destroyed on the next pass of the loop.
    std::vector<std::unique_ptr<KRFileWindow>> safeDelete;
    DocumentTabStrip tabStrip;
    bool stripAttached = false;
    KRTabContainerOwner* owner = nullptr;
    int32_t serial = 0; // names the container in posted messages
    // Events seen when there is no owner (tests).
    std::vector<int32_t> events;

private:
    void Report(int32_t event, KRFileWindow* window);
};

// "Reveal in Finder" for a path: the file manager, else its folder.
using LRevealFunction = bool (*)(const char* path);
void SetRevealFunction(LRevealFunction reveal);
// Shows the path through the function set above.
bool RevealPath(const char* path);
