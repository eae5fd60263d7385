#pragma once

// The toolkit's scroll view and the scroll state of a scrolling embedded
// pane. Sizes the toolkit computes with are pixels of the owner window's
// view; the native scroll view works in points.

#include "platform/ui/object.h"
#include "platform/ui/scroll_view.h"
#include "toolkit/controls/dark/dark_theme.h"

#include <cstdint>

class LWindow;
class LScrollView;

// The square between two visible scrollers: the window background, or dark
// grey (48) when dark.
class LScrollerCornerView : public platform::View, public LDarkThemeHooks
{
public:
    using platform::View::View;
    void DrawRect(const platform::Rect& dirty, platform::Canvas* canvas) override;
    // The fill as 0..255 components.
    void FillColour(uint8_t rgb[3]) const;
};

// The scroll view the toolkit creates: tagged with a control id, holding
// one document view, dark or light, with both scrollers (hidden while the
// document fits) and its own corner square.
class LCustomCocoaScrollView : public platform::ScrollView, public LDarkThemeHooks
{
public:
    LCustomCocoaScrollView(platform::Rect frame, int32_t controlId);
    ~LCustomCocoaScrollView() override;

    // Installs the document view.
    void SetSubView(platform::View* document);
    bool HasSubView() const { return hasSubView_; }
    // The background (55, 56, 64) when dark, else white; the corner follows.
    void EnableDarkTheme(bool dark);
    bool DarkTheme() const { return darkTheme_; }
    void GetBackground(uint8_t rgb[3]) const;
    void SetScrollState(LScrollView* state) { scrollState_ = state; }
    LScrollView* ScrollState() const { return scrollState_; }
    LScrollerCornerView* CornerView() const { return corner_.get(); }
    // The document (a list or tree) takes the visible size whenever the
    // scroll view is placed, as an autoresizing document does.
    void SetDocumentTracksClip(bool on);
    void SetFrame(const platform::Rect& frame) override;

    // Enabling goes to the document (as enabled, else as editable) and the
    // scrollers; a document that answers neither counts as enabled.
    void SetEnabled(bool enabled) override;
    bool IsEnabled() const override;

    // While ignored, the wheel goes on to the enclosing view.
    bool IsIgnoringScrollWheel() const { return ignoreScrollWheel_; }
    void SetIgnoreScrollWheel(bool ignore) { ignoreScrollWheel_ = ignore; }
    void ScrollWheel(const platform::Event& e) override;

    void EnableDarkThemeForView(bool on) override { EnableDarkTheme(on); }

protected:
    // The corner shows exactly when both scrollers do, in the square they leave.
    void DidTile() override;
    // The clip scrolled: the scroll state and a scrolling pane hear of it.
    void BoundsDidChange();

private:
    bool darkTheme_ = false;
    bool documentTracksClip_ = false;
    bool hasSubView_ = false;
    bool ignoreScrollWheel_ = false;
    LScrollView* scrollState_ = nullptr;
    platform::Ref<LScrollerCornerView> corner_;
    uint64_t boundsToken_ = 0;
};

// Whether the view is an LCustomCocoaScrollView, or its clip view.
bool IsInCustomScrollView(const platform::View* superview);

// The width in pixels of a scroller of the view's window.
int GetScrollerWidthPixels(const platform::View* view);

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
    // The document scrolled while a scroller shows.
    virtual void OnScroll() {}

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
    platform::Ref<LCustomCocoaScrollView> scrollView;
    platform::Ref<platform::View> documentView;
};
