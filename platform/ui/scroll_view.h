#pragma once

// A scroll view: a clip view showing part of a document view, with a
// scroller per axis. Scrollers are overlay scrollers, 15 points wide, drawn
// over the clip's edge: they take no room from it, so content that must not
// sit under one leaves their width free. One shows when the scroll view has
// it and the document is larger than the clip along its axis.

#include "platform/ui/view.h"

namespace plat {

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

    void SetHasScrollers(bool horizontal, bool vertical);
    bool HasHorizontalScroller() const { return hasH_; }
    bool HasVerticalScroller() const { return hasV_; }
    void SetScrollersHidden(bool hidden) { scrollersHidden_ = hidden; }
    bool ScrollersHidden() const { return scrollersHidden_; }
    enum class Axis
    {
        Horizontal,
        Vertical,
    };
    bool ScrollerVisible(Axis axis) const;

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
    void SetEnabled(bool enabled) override { enabled_ = enabled; }

private:
    Ref<ClipView> clip_;
    bool hasH_ = false, hasV_ = false;
    bool scrollersHidden_ = false;
    bool enabled_ = true;
};

} // namespace plat
