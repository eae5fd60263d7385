#pragma once

// The main window's caption tool bar: a row of icon buttons in the window's
// title bar (and, later, the search box at its right end). The buttons send
// their command to the window as menu items do. The native side is a view
// that draws itself as the window's title-bar accessory (on GTK, in the
// window's header bar).

#include "toolkit/controls/caption/caption_search_box.h"
#include "toolkit/window/paint/paint_types.h"
#include "toolkit/window/transfer/image_states.h"

#include "platform/ui/view.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class LWindow;
class LCaptionToolbar;
class LPaintContext;
class LCocoaTooltipImpl;
struct LKeyToCommandMap;

class LCaptionToolbarButton
{
public:
    // Sized 20 x the backing scale of the window's view, in whole pixels.
    LCaptionToolbarButton(LWindow* window, int command, const char* tip);
    virtual ~LCaptionToolbarButton();
    LCaptionToolbarButton(const LCaptionToolbarButton&) = delete;
    LCaptionToolbarButton& operator=(const LCaptionToolbarButton&) = delete;

    bool Contains(int x, int y) const;

    LWindow* window;
    int command;
    const char* tip; // not copied
    bool hovered = false;
    bool pressed = false;
    bool enabled = true;
    LGuiImageStates icons; // the icon and its disabled, highlighted and pressed images
    int width;
    int height;
    LRectangle rect; // where it was last drawn, in view pixels
    LCaptionToolbar* owner = nullptr;
};

// The title-bar view of a tool bar: draws it and hands it the mouse in pixels.
class LCaptionToolbarCocoaView : public platform::View
{
public:
    // Makes the view the window's title-bar accessory and returns it; null
    // without a native window.
    static platform::Ref<LCaptionToolbarCocoaView> Add(LWindow* window);
    // The window's caption view, or null.
    static LCaptionToolbarCocoaView* ForWindow(LWindow* window);

    explicit LCaptionToolbarCocoaView(LWindow* window);
    ~LCaptionToolbarCocoaView() override;

    LCaptionToolbar* CaptionToolbar() const { return pCaptionToolbar; }
    void SetCaptionToolbar(LCaptionToolbar* toolbar) { pCaptionToolbar = toolbar; }
    // Spans the window's width (at least the buttons') and redraws. Where
    // the window system lays the title bar out (a GTK header bar puts the
    // view after the decoration layout's buttons), it sets the view's width.
    void UpdateTitlebarAccessoryLayout();

    bool DrawsItself() const override { return true; }
    void DrawRect(const platform::Rect& dirty, platform::Canvas* canvas) override;
    void MouseDown(const platform::Event& e) override;
    void MouseUp(const platform::Event& e) override;
    void MouseDragged(const platform::Event& e) override;
    void MouseMoved(const platform::Event& e) override;
    void MouseExited(const platform::Event& e) override;

    // An event's location in pixels of the view (top-down).
    void EventPixels(const platform::Event& e, int* x, int* y) const;
    double Scale() const;

    LWindow* window;

private:
    LCaptionToolbar* pCaptionToolbar = nullptr;
};

class LCaptionToolbar
{
public:
    LCaptionToolbar() = default;
    ~LCaptionToolbar();
    LCaptionToolbar(const LCaptionToolbar&) = delete;
    LCaptionToolbar& operator=(const LCaptionToolbar&) = delete;

    // Takes the window as host and puts the view into its title bar; false
    // without a native window.
    bool Create(LWindow* host);

    // Drawing in pixels of the view (width x height), scale s.
    void Paint(LPaintContext& context, int width, int height, double s);

    // The mouse, in pixels of the view.
    void OnMouseMove(int x, int y);
    void OnMouseDown(int x, int y);
    void OnMouseUp(int x, int y);
    void OnMouseLeave();
    // True on a button.
    bool HitTest(int x, int y) const;

    // The tip of the button under the pointer: its text, with " (" shortcut ")"
    // when the shortcut table has a key for its command; empty without one.
    std::string ButtonToolTip(const LCaptionToolbarButton& button) const;

    LCaptionSearchBox* searchBox = nullptr; // not owned
    // The main window's key table, for the shortcuts in the tool tips.
    const LKeyToCommandMap* shortcuts = nullptr;
    size_t shortcutCount = 0;
    // The tip window, made on first use; the button it shows for, or null.
    LCocoaTooltipImpl* toolTip = nullptr; // retained
    LCaptionToolbarButton* toolTipButton = nullptr;
    LRectangle titleRect{};  // where the title was last drawn, in view pixels
    std::string drawnTitle; // the text drawn there
    LWindow* window = nullptr;
    std::vector<std::unique_ptr<LCaptionToolbarButton>> buttons; // display order
    std::map<int, LCaptionToolbarButton*> buttonMap;             // by command id
    platform::Ref<LCaptionToolbarCocoaView> view;
    int redraws = 0; // times the view was marked for redraw
};

// Appends a button with the icon resource (341-354 ship with the program) and
// makes it the map's button for the command; nothing without a window.
void AddCaptionToolbarButton(LCaptionToolbar* toolbar, int iconId, int command, const char* tip);
// Redraws only when the flag changes; unknown ids are ignored.
void SetCaptionToolbarButtonEnabled(LCaptionToolbar* toolbar, int command, bool enabled);
// A click anywhere in the main window (screen pixels): ends an active search
// when the click is not the search box's.
void HandleCaptionToolbarClick(LCaptionToolbar* toolbar, int x, int y);
// Screen pixels to pixels of the tool bar's view (top-down).
void CaptionScreenToViewPixels(const LCaptionToolbar* toolbar, int x, int y, int* vx, int* vy);
