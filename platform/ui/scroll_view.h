#pragma once

// A scroll view: a clip view showing part of a document view, with a
// scroller per axis. Scrollers are overlay scrollers, 15 points wide, drawn
// over the clip's edge: they take no room from it, so content that must not
// sit under one leaves their width free. One shows when the scroll view has
// it and the document is larger than the clip along its axis.
//
// Each scroller is an object of its own (a subview above the clip) that may
// be swapped for another, as a control that draws its own scrollers does.

#include "platform/ui/controls.h"
#include "platform/ui/view.h"

namespace platform {

namespace notify {
// Posted with the clip view when the scroll position changed.
inline constexpr const char* kClipBoundsChanged = "plat.clipBoundsChanged";
} // namespace notify

class ClipView : public View
{
public:
    using View::View;
};

class ScrollView : public View
{
public:
    static constexpr double kScrollerWidth = 15;

    explicit ScrollView(Rect frame = {});

    void SetFrame(const Rect& frame) override;

    // The document becomes the clip view's only subview (null removes it).
    void SetDocumentView(View* document);
    View* DocumentView() const;
    ClipView* Clip() const { return clip_.get(); }

    ~ScrollView() override;

    // An axis turned on without a scroller object gets a plain one.
    void SetHasScrollers(bool horizontal, bool vertical);
    bool HasHorizontalScroller() const { return hasH_; }
    bool HasVerticalScroller() const { return hasV_; }
    void SetScrollersHidden(bool hidden)
    {
        scrollersHidden_ = hidden;
        UpdateScrollers();
    }
    bool ScrollersHidden() const { return scrollersHidden_; }
    enum class Axis
    {
        Horizontal,
        Vertical,
    };
    bool ScrollerVisible(Axis axis) const;

    // The scroller objects (null until an axis is turned on). Setting one
    // removes and releases the previous; the new one follows the document
    // and scrolls it when moved.
    Scroller* VerticalScroller() const { return vScroller_.get(); }
    Scroller* HorizontalScroller() const { return hScroller_.get(); }
    void SetVerticalScroller(Scroller* scroller);
    void SetHorizontalScroller(Scroller* scroller);
    bool IsOwnScroller(const View* view) const;

    // The clip's size (the frame's: scrollers overlay it).
    Size ContentSize() const;
    // Scrolls the document so the point is at the clip's top-left, kept
    // within the document.
    void ScrollPoint(Point p);
    Point ScrollPosition() const;
    // Fits the clip to the frame and the scrollers after the document's
    // size changed.
    void Tile();
    // After every tiling: subclasses place what they lay over the scrollers.
    virtual void DidTile() {}

    // Scroll views answer the enabled query.
    bool AnswersEnabled() const override { return true; }
    bool IsEnabled() const override { return enabled_; }
    // Enabling reaches the scrollers.
    void SetEnabled(bool enabled) override;

private:
    void InstallScroller(Ref<Scroller>& slot, Scroller* scroller, bool vertical);
    // Places, shows and sets the scrollers from the document and the clip.
    void UpdateScrollers();

    Ref<ClipView> clip_;
    Ref<Scroller> vScroller_, hScroller_;
    bool hasH_ = false, hasV_ = false;
    bool scrollersHidden_ = false;
    bool enabled_ = true;
};

} // namespace platform
