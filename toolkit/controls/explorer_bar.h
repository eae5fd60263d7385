#pragma once

// The side-bar panel: a scrollable column of groups, each a header control
// with item controls shown as rows or as three-column tiles, on a horizontal
// two-colour gradient, with a small close button in the top-right corner.
// Every command it receives goes on to its owner window.

#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/frames/scroll_view.h"
#include "toolkit/window/paint/background_painter.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/gui_image.h"

#include <string>

class LExplorerBar;

struct LExplorerBarItem
{
    LExplorerBarItem* next = nullptr;
    int32_t id = 0;
    bool visible = true;
    // Set by Initialize: the command a click posts, the text, tool tip and icon.
    int32_t command = 0;
    std::string text;
    std::string toolTip;
    int32_t image = 0;
    bool imageItem = false;
};

// One row of a topic table; a null title ends the table. Style 1: the
// topic's items show an image; 0: text items.
struct ExplorerBarTopicDef
{
    const char* title;
    uint8_t itemStyle;
};

// One row of an item table: the topic index, the command posted on a click
// (also the key items are found by), name, tool tip and image. A null name
// ends the table.
struct ExplorerBarItemDef
{
    int32_t topic;
    int32_t command;
    const char* name;
    const char* description;
    int32_t image;
};

struct LExplorerBarGroup
{
    virtual ~LExplorerBarGroup();
    LExplorerBarGroup* next = nullptr;
    LList<LExplorerBarItem> items; // owned, in display order
    int32_t headerId = 0;
    bool visible = true;
    bool grid = false;
    bool collapsed = false;
    LWindow* headerWindow = nullptr; // its vertical unit sizes the header
    std::string title;

    // Appends an item at the end.
    LExplorerBarItem* AddItem(int32_t id, bool visible = true);
};

// The close button: a background brush and two pictures, one while the pointer is over it.
class LExplorerBarButton : public LPaintControl
{
public:
    explicit LExplorerBarButton(LExplorerBar* bar) : bar(bar) { mouseHandler.hoverEnabled = false; }
    ~LExplorerBarButton() override;

    void OnMouseEnter() override;
    void OnMouseLeave() override;
    // Hides the panel in its owner and tells the owner with message 23.
    void OnLButtonDown(int x, int y) override;
    void OnMouseWheel(int x, int y, int delta) override;
    void Paint(LPaintContext& context) override;

    bool hover = false;
    LGuiJPG normalPicture;
    LGuiJPG hoverPicture;
    LGuiSolidBrush background;
    LExplorerBar* bar;
};

inline constexpr int32_t kExplorerBarCloseButtonId = 5902;
inline constexpr int32_t kExplorerBarClosedMessage = 23;

class LExplorerBar : public LLayoutWindow
{
public:
    LExplorerBar();
    ~LExplorerBar() override;

    // Attaches the panel's mouse handler and adds the close button's view.
    void Create() override;
    void OnCommand(int command, int extraDetail) override;
    using LLayoutWindow::OnLayout;
    // Places the close button, the headers and the items from y0 down; stores the content size.
    void OnLayout(int y0, int width);
    // Scrolls the content up by delta pixels (down for a negative delta).
    void ScrollBy(int delta);
    // Lays the bar out again after a topic folded or other changes, then fits
    // its view (or its scroll document) to the content. While updates are
    // suspended it only notes that one is pending.
    void UpdateLayout();

    // Appends a group at the end.
    LExplorerBarGroup* AddGroup(int32_t headerId, LWindow* headerWindow);

    // Builds one topic per row of the topic table and appends every item row
    // to the topic of its index (rows naming no topic are skipped), reads each
    // topic's collapse flag from "ExplorerBar<panel id>"/"Topic<index>" and
    // lays the bar out.
    void Initialize(LWindow* ownerWindow, const ExplorerBarTopicDef* topics, const ExplorerBarItemDef* items);
    // Appends a text item posting the command to topic i (creation order), with
    // its painted control when the bar has a view; null past the last topic.
    LExplorerBarItem* AddTopicItem(int topic, int32_t command, const std::string& text, const std::string& toolTip);
    // The first item with the command, topics and items in order; null when none.
    LExplorerBarItem* FindItem(int32_t command);
    // Hides or shows that item; a change asks for a layout.
    void SetItemHidden(int32_t command, bool hidden);
    // SetItemHidden for each id of a list ending in 0 (the first item of each
    // command), with one layout at the end when any item changed.
    void SetItemsHidden(const int32_t* commands, bool hidden);
    // Replaces its text (cut at 259 characters) and asks for a layout.
    void SetItemText(int32_t command, const char* text);
    // Hides or shows topic i (creation order); a change asks for a layout.
    // An index past the last topic does nothing.
    void SetTopicHidden(int topic, bool hidden);
    // False for an index past the last topic.
    bool IsTopicVisible(int topic) const;
    // While suspended a layout only becomes pending; resuming runs one then.
    void SuspendLayout() { layoutSuspended = true; }
    void ResumeLayout();

    // The gradient background.
    class Painter : public LBackgroundPainter
    {
    public:
        explicit Painter(LExplorerBar* bar) : bar(bar) {}
        void Paint(LPaintContext& context) override;
        LExplorerBar* bar;
    };

    LWindow* owner = nullptr;
    LScrollView scroll; // bound by the builder once the scroller exists
    Painter painter{this};
    LMouseHandler mouse;
    LList<LExplorerBarGroup> groups;
    LGuiColor gradientLeft;
    LGuiColor gradientRight;
    int32_t panelId = 0;
    int32_t contentWidth = 0;
    int32_t contentHeight = 0;
    LExplorerBarButton closeButton{this};
    bool layoutSuspended = false;
    bool layoutPending = false;
    int32_t layoutRuns = 0; // layouts that ran, not merely pending
    // Set: the owner sizes the view, so a scroll document takes the content size.
    bool fixedWidth = false, fixedHeight = false;
};
