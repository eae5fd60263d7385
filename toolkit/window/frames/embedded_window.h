#pragma once

// A window object without a native window of its own: its content view lives
// inside a parent window's view, directly or as the document of a scroll
// view. Wizard and property pages, document panes and the panels placed in
// dialogs and the main window are embedded windows. Laying one out grows its
// scroll document (or, without scrolling, its view) to the room its content
// needs, leaving room for a scroller that the content makes appear.

#include "toolkit/window/frames/scroll_view.h"
#include "toolkit/window/base/window.h"

struct LDialogGenData;

class LEmbeddedWindow : public LLayoutWindow
{
public:
    LEmbeddedWindow();
    ~LEmbeddedWindow() override;

    // Subclasses build themselves here (an override hides the two-argument
    // Create below: call it through an LEmbeddedWindow pointer).
    void Create() override = 0;
    // Help goes to the enclosing dialog.
    void ShowHelp() override;
    void OnHorizontalScroll(int) override {}
    void OnVerticalScroll(int) override {}
    void OnLayout(int x, int y, int width, int height) override;
    // The outer view: the scroll view of a scrolling pane, else the content.
    virtual void SetEnabled(bool enabled);

    // Creates the pane inside the parent from the record: its controls, a
    // size of at least the record's (points) and what the layout needs,
    // the button area included. False when the parent has no view.
    bool Create(LWindow* parent, const LDialogGenData& record);
    // Builds the content view (inside a scroll view when the pane scrolls)
    // in the parent's view and binds the pane to it and to the parent's
    // window manager.
    void AttachToParent(LWindow* parent);
    // In place of a control of the parent with the id (taking its
    // rectangle), else simply inside the parent.
    void CreateAtPlaceholder(LWindow* parent, int32_t id);
    // Lays the pane out again in its current view size.
    void RelayoutToViewSize();
    // The scroll document's size for a scrolling pane, else the view's.
    void GetContentSize(int* width, int* height) const;
    // Pixels; 0 takes the owner window's size along that axis.
    void SetSize(int width, int height);
    // Pixels of the parent window.
    void SetRect(int x, int y, int width, int height);
    // The view's place in the parent in pixels, below the parent's tool bar (small_window_ops.cpp).
    void GetPosition(int* x, int* y) const;
    void DestroyWindow();

    bool Scrolls() const { return horizontalScrolling || verticalScrolling; }
    // The view placed in the parent: the scroll view or the content view.
    platform::View* OuterView() const;

    LWindow* parent = nullptr;
    LScrollView scrollState;
    bool horizontalScrolling = false;
    bool verticalScrolling = false;
    bool reservedFlagA = false, reservedFlagB = false, reservedFlagC = false;
    bool opaque = false;
    bool reservedFlagD = false;
    int32_t placeholderId = -1;
};

// Posts the command (deferred) to the window owning the view's owner view.
void PostCommandToOwner(platform::View* view, int32_t command);
