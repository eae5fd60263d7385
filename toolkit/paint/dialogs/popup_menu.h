#pragma once

// Dark custom-drawn context menus with right-hand texts and submenus. The
// top level is a view dialog in a borderless host window; each open submenu
// is a popup view window. Hovering a submenu row opens it after a short
// delay, releasing on a command chooses it (its id is posted to the owner
// window), and a press outside every level posts the menu's cancel id.

#include "toolkit/paint/dialogs/view_dialog.h"
#include "toolkit/paint/widgets/control_views.h"
#include "toolkit/paint/widgets/popup_window.h"

#include <vector>

struct LMenuRecord;

enum : int32_t
{
    kMenuItemCommand = 0,
    kMenuItemSeparator = 1,
    kMenuItemSubmenu = 2,
};

struct LMenuItemRecord
{
    LMenuItemRecord* next = nullptr;
    int32_t kind = kMenuItemCommand;
    int32_t command = 0;
    char text[260] = {};
    char rightText[260] = {}; // a shortcut; empty = none
    bool enabled = true;
    LMenuRecord* submenu = nullptr; // owned, for submenu items
};

// A menu: its items (owned) and the id posted when it is dismissed by a
// press outside (0 = none); the ids in `disabled` are added disabled.
struct LMenuRecord
{
    LMenuRecord() = default;
    ~LMenuRecord();
    LMenuRecord(const LMenuRecord&) = delete;
    LMenuRecord& operator=(const LMenuRecord&) = delete;

    LMenuItemRecord* first = nullptr;
    int32_t cancelCommand = 0;
    std::vector<int32_t> disabled;
};

// Appends a command item (enabled unless its id is in the menu's disabled
// list); the item for setting a right-hand text.
LMenuItemRecord* AddMenuItem(LMenuRecord* menu, int32_t command, const char* text);
LMenuItemRecord* AddMenuSeparator(LMenuRecord* menu);
// Appends a submenu item; the new (empty) submenu to fill.
LMenuRecord* AddSubmenu(LMenuRecord* menu, const char* text, bool enabled = true);

namespace viewmsg {
constexpr uint32_t kSetMenu = 0x12000401;          // the menu record (pointer), size of the record
constexpr uint32_t kGetChosenCommand = 0x0C000401; // into an i32; not handled when none
} // namespace viewmsg

// The menu list view (view id 100).
class PopupMenuListView : public LViewTextControl
{
public:
    static constexpr int32_t kViewId = 100;
    static constexpr uint32_t kHoverTimer = 1000;
    static constexpr uint32_t kHoverMs = 200;

    struct Node
    {
        LMenuItemRecord* item;
        LViewBox rect;
    };

    PopupMenuListView(LViewContainer* parent, int32_t id, const LViewBox& rect);
    ~PopupMenuListView() override;

    void OnCreate() override;
    void OnDestroy() override;
    void Paint(LPaintContext& context) override;
    uint32_t HandleEvent(LTypedValue& m) override;
    uint32_t OnInput(LTypedValue& m) override;

    void SetMenu(LMenuRecord* menu);
    // The measured width and the bottom of the last row.
    float MenuWidth() const { return width; }
    LViewBox PreferredSize() const;
    // The node whose rectangle holds the point (edges included); -1 for none.
    int NodeAt(float x, float y) const;
    // The run loop's id of the armed hover timer; 0 when it is stopped.
    platform::RunLoop::Id HoverTimerSource() const { return timer.TimerSource(kHoverTimer); }

    std::vector<Node> nodes;
    int hovered = -1;
    int chosen = -1;
    float width = 0;
    LGuiColor hoverColour = viewcolours::Rgb(77, 80, 90);
    LGuiColor frameColour = viewcolours::Rgb(94, 96, 108);

private:
    class HoverTimer : public LEventTimerOwner
    {
    public:
        explicit HoverTimer(PopupMenuListView* list) : list(list) {}
        void OnTimer(uint32_t id) override;
        PopupMenuListView* list;
    } timer{this};
    void SetHovered(int node);
};

class PopupSubmenuWindow;

// What the levels share: an open child submenu, and routing of the mouse
// by screen rectangles.
class PopupMenuLevel
{
public:
    virtual ~PopupMenuLevel();
    // Opens the hovered submenu of the list (closing the open one first).
    void OpenSubmenu(LViewWindow* self, PopupMenuListView* list);
    void CloseSubmenu();
    // The chosen command id down the chain (own list first); 0 for none.
    int32_t ChosenCommand(PopupMenuListView* list);
    // Handled when this level or one below it claims the point.
    uint32_t Route(LViewWindow* self, LTypedValue& m);

    PopupSubmenuWindow* submenu = nullptr; // owned
};

class PopupMenuDialog : public LViewDialog, public PopupMenuLevel
{
public:
    // The requested top-left corner in screen pixels.
    PopupMenuDialog(float left, float top, LMenuRecord* menu);
    ~PopupMenuDialog() override;

    void BuildLayout() override;
    void FitToContent() override;
    void OnChildCommand(int32_t childId, uint64_t extra) override;
    uint32_t OnInput(LTypedValue& m) override;
    // The dialog keeps the capture to itself while it runs.
    bool SetCapture(LHandle handle) override;
    bool ReleaseCapture() override;

    float left, top;
    LMenuRecord* menu;
    PopupMenuListView* list = nullptr;
    bool running = false;
};

class PopupSubmenuWindow : public LViewPopupWindow, public PopupMenuLevel
{
public:
    explicit PopupSubmenuWindow(LMenuRecord* menu);
    ~PopupSubmenuWindow() override;

    // Opens at the screen-relative point of the owner view, sized to the
    // menu and clamped into the work area of its screen.
    void OpenAt(LHandle ownerView, float x, float y);
    void OnChildCommand(int32_t childId, uint64_t extra) override;
    uint32_t OnInput(LTypedValue& m) override;

    LMenuRecord* menu;
    PopupMenuListView* list = nullptr;
};

// Shows the menu with its top-left corner at the screen pixel (x, y) over
// the owner window and runs the run loop until it closes: the chosen id,
// or the cancel id after a press outside, is posted to the owner.
void RunPopupMenu(LWindow* owner, LMenuRecord* menu, int x, int y);
