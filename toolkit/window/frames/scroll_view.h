#pragma once

// The toolkit's scroll view and the scroll state of a scrolling embedded
// pane. Sizes the toolkit computes with are pixels of the owner window's
// view; the native scroll view works in points.

#include "platform/ui/scroll_view.h"

#include <cstdint>

class LWindow;
class LScrollView;

// The scroll view the toolkit creates: tagged with a control id, holding
// one document view, dark or light.
class LCustomCocoaScrollView : public plat::ScrollView
{
public:
    LCustomCocoaScrollView(plat::Rect frame, int32_t controlId);

    // Installs the document view.
    void SetSubView(plat::View* document) { SetDocumentView(document); }
    void EnableDarkTheme(bool dark) { darkTheme_ = dark; }
    bool DarkTheme() const { return darkTheme_; }
    void SetScrollState(LScrollView* state) { scrollState_ = state; }
    LScrollView* ScrollState() const { return scrollState_; }
    // The document (a list or tree) takes the visible size whenever the
    // scroll view is placed, as an autoresizing document does.
    void SetDocumentTracksClip(bool on);
    void SetFrame(const plat::Rect& frame) override;

private:
    bool darkTheme_ = false;
    bool documentTracksClip_ = false;
    LScrollView* scrollState_ = nullptr;
};

// Whether the view is an LCustomCocoaScrollView, or its clip view.
bool IsInCustomScrollView(const plat::View* superview);

// The width in pixels of a scroller of the view's window.
int GetScrollerWidthPixels(const plat::View* view);

class LScrollView
{
public:
    LScrollView() = default;
    LScrollView(const LScrollView&) = delete;
    LScrollView& operator=(const LScrollView&) = delete;
    virtual ~LScrollView() = default;

    // Places the scroll view in the owner (pixels) and sizes the document
    // to at least that size.
    virtual void SetRect(int x, int y, int width, int height);
    virtual void Reserved() {}

    // The scroll view's frame in pixels; all 0 without a scroll view;
    // untouched without an owner. Under a top-level owner y counts from
    // the top of its tool bar.
    void GetFrame(int* x, int* y, int* width, int* height) const;
    // The clip's size in pixels; 0 without an owner.
    int GetContentWidth() const;
    int GetContentHeight() const;
    // The size of the scroll document in pixels: the document view grows to
    // at least the clip's size.
    void SetContentSize(int width, int height);
    bool HasVisibleVerticalScroller() const;
    bool HasVisibleHorizontalScroller() const;
    void Redraw();
    // Scrolls the document to (0, y pixels); nothing while unbound.
    void ScrollToY(int y);
    // Forgets the native views (the pane is being destroyed).
    void Unbind();

    LWindow* owner = nullptr;
    int32_t contentWidth = 0, contentHeight = 0;
    bool reservedFlags[3] = {true, true, true};
    plat::Ref<LCustomCocoaScrollView> scrollView;
    plat::Ref<plat::View> documentView;
};
