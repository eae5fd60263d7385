#pragma once

// Top-level windows and panels. Frames are in screen points (y up); the
// content view fills the content rectangle below the tool bar.

#include "platform/ui/object.h"
#include "platform/ui/screen.h"
#include "platform/ui/tool_bar.h"
#include "platform/ui/view.h"

#include <string>
#include <vector>

namespace platform {

class Window;

// Style bits.
enum : uint32_t
{
    kStyleBorderless = 0,
    kStyleTitled = 1,
    kStyleClosable = 2,
    kStyleMiniaturizable = 4,
    kStyleResizable = 8,
    kStyleTextured = 0x100,
    kStyleFullScreen = 0x4000,
};

// Levels.
enum : int
{
    kLevelNormal = 0,
    kLevelFloating = 3,
    kLevelModalPanel = 8,
    kLevelPopUpMenu = 101,
};

class WindowDelegate
{
public:
    virtual ~WindowDelegate() = default;
    virtual bool ShouldClose(Window*) { return true; }
    virtual void WillClose(Window*) {}
    virtual void DidBecomeKey(Window*) {}
    virtual void DidResignKey(Window*) {}
    virtual void WillMiniaturize(Window*) {}
    virtual void DidMiniaturize(Window*) {}
    virtual void DidDeminiaturize(Window*) {}
    virtual void DidResize(Window*) {}
    virtual void DidChangeBackingProperties(Window*, double /*oldScale*/) {}
    // A live resize by the user: the delegate may limit the proposed size.
    virtual Size WillResize(Window*, Size proposed) { return proposed; }
    // The zoom button; false keeps the window as it is.
    virtual bool ShouldZoom(Window*, const Rect& /*newFrame*/) { return true; }
    virtual void DidChangeOcclusionState(Window*) {}
    virtual void WillEnterFullScreen(Window*) {}
    virtual void DidEnterFullScreen(Window*) {}
    virtual void WillExitFullScreen(Window*) {}
    virtual void DidExitFullScreen(Window*) {}
    // Escape not taken by any responder.
    virtual void Cancel(Window*) {}
    // A bare space bar press reaching the window's key equivalents.
    virtual bool SpaceKeyDown(Window*, const Event&) { return false; }
};

class Window : public Object
{
public:
    static constexpr double kTitleBarHeight = 28; // headless window manager

    Window(Rect contentRect, uint32_t style, bool panel = false);
    ~Window() override;

    int WindowNumber() const { return number_; }
    bool IsPanel() const { return panel_; }
    uint32_t Style() const { return style_; }
    void SetStyle(uint32_t style);

    // Geometry.
    Rect Frame() const { return frame_; }
    void SetFrame(const Rect& frame, bool display = true);
    void SetFrameOrigin(Point p) { SetFrame({p.x, p.y, frame_.width, frame_.height}); }
    void SetContentSize(Size s);
    // The title bar's height: the model's own, plus a title bar the window
    // draws inside itself (a header bar), which takes room from the content.
    double TitleBarHeight() const;
    void SetClientTitleBarHeight(double height);
    Rect ContentRectForFrame(const Rect& frame) const;
    Rect FrameForContentRect(const Rect& content) const;
    Rect ConvertRectToScreen(const Rect& r) const;
    Rect ConvertRectFromScreen(const Rect& r) const;
    Point ConvertPointToScreen(Point p) const;
    Point ConvertPointFromScreen(Point p) const;
    const Screen* GetScreen() const; // the screen holding most of the frame
    double BackingScale() const;
    Size MinSize() const { return minSize_; }
    void SetMinSize(Size s) { minSize_ = s; }
    Size MaxSize() const { return maxSize_; }
    void SetMaxSize(Size s) { maxSize_ = s; }

    // Content and tool bar.
    View* ContentView() const { return content_.get(); }
    void SetContentView(View* view);
    Toolbar* GetToolbar() const { return toolbar_.get(); }
    void SetToolbar(Toolbar* toolbar);
    // Title-bar accessory (0 or 1 view) that draws itself in the title bar,
    // left of the title; its frame's size is the room it takes. Set it before
    // the window first shows (the GTK mirror gives the window a header bar
    // for it then). It gets its mouse events in window base space with the
    // frame's top edge as the title bar's top (y = frame height - its own
    // top-down y).
    View* TitlebarAccessory() const { return accessory_.get(); }
    void AddTitlebarAccessory(View* view)
    {
        accessory_ = view;
        ModelChanged();
    }

    // State.
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title)
    {
        if (title_ == title)
            return;
        title_ = title;
        ModelChanged();
    }
    int Level() const { return level_; }
    void SetLevel(int level)
    {
        level_ = level;
        ModelChanged();
    }
    bool IsVisible() const { return visible_; }
    bool IsMiniaturized() const { return miniaturized_; }
    bool IsKeyWindow() const;
    bool IsMainWindow() const;
    bool IsEnabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    // A background colour of 0..1 components; unset keeps the theme's.
    bool HasBackgroundColour() const { return hasBackground_; }
    void SetBackgroundColour(double r, double g, double b)
    {
        hasBackground_ = true;
        background_[0] = r, background_[1] = g, background_[2] = b;
        ModelChanged();
    }
    const double* BackgroundColour() const { return background_; }
    bool IgnoresMouseEvents() const { return ignoresMouse_; }
    void SetIgnoresMouseEvents(bool ignores) { ignoresMouse_ = ignores; }
    WindowDelegate* Delegate() const { return delegate_; }
    void SetDelegate(WindowDelegate* delegate) { delegate_ = delegate; }

    // Hooks.
    virtual bool CanBecomeKey() const { return (style_ & kStyleTitled) != 0 || panel_; }
    virtual bool CanBecomeMain() const { return !panel_ && (style_ & kStyleTitled) != 0; }
    virtual bool WorksWhenModal() const { return false; }

    // Ordering.
    void MakeKeyAndOrderFront();
    void MakeKey();
    void OrderFront();
    void OrderOut();
    // From code: WillClose only. PerformClose is the close button.
    void Close();
    void PerformClose();
    void Miniaturize();
    void Deminiaturize();
    // The zoom button: asks the delegate, then toggles between the work area
    // and the frame before zooming.
    void PerformZoom();
    bool IsZoomed() const { return zoomed_; }
    // Full screen is a transition: the Will call comes at once, the change
    // and the Did call on a later turn of the run loop. A toggle while one
    // runs is ignored.
    void ToggleFullScreen();
    bool IsInFullScreen() const { return (style_ & kStyleFullScreen) != 0; }
    bool IsInFullScreenTransition() const { return transition_; }
    // Occlusion: whether any part of the window is visible on screen.
    bool IsOcclusionVisible() const { return occlusionVisible_; }

    // Children stay above the parent, move and hide with it.
    void AddChildWindow(Window* child);
    void RemoveChildWindow(Window* child);
    Window* Parent() const { return parent_; }
    const std::vector<Window*>& Children() const { return children_; }

    // Responders.
    View* FirstResponder() const { return firstResponder_; }
    // The old responder may refuse to resign; then nothing changes.
    bool MakeFirstResponder(View* view);
    // The key-view loop: views that can become key views, top to bottom,
    // then left to right, wrapping around.
    std::vector<View*> KeyViewLoop() const;
    void SelectNextKeyView();
    void SelectPreviousKeyView();
    void SelectKeyViewFollowing(View* view);
    void SelectKeyViewPreceding(View* view);

    // Input reaching the window (the end of every responder chain).
    virtual void KeyDown(const Event& e);
    virtual void KeyUp(const Event&) {}
    virtual void FlagsChanged(const Event&) {}
    // The window, then its views, in tree order.
    virtual bool PerformKeyEquivalent(const Event& e);

    // Backend entries.
    void BackingPropertiesMayHaveChanged();
    // The user drags an edge or corner to the frame (screen points).
    void LiveResize(const Rect& frame);
    void SetOcclusionVisible(bool visible);

private:
    friend class Toolbar;
    friend class View;
    void LayoutContent();

    int number_;
    uint32_t style_;
    bool panel_;
    Rect frame_;
    std::string title_;
    double clientTitleBar_ = 0;
    int level_ = kLevelNormal;
    bool visible_ = false;
    bool miniaturized_ = false;
    bool enabled_ = true;
    bool ignoresMouse_ = false;
    bool zoomed_ = false;
    bool hasBackground_ = false;
    double background_[3] = {0, 0, 0};
    bool transition_ = false;
    bool occlusionVisible_ = true;
    Rect unzoomedFrame_, frameBeforeFullScreen_;
    double lastScale_ = 1;
    Size minSize_, maxSize_{1e6, 1e6};
    Ref<View> content_;
    Ref<Toolbar> toolbar_;
    Ref<View> accessory_;
    View* firstResponder_ = nullptr;
    WindowDelegate* delegate_ = nullptr;
    Window* parent_ = nullptr;
    std::vector<Window*> children_;
};

} // namespace platform
