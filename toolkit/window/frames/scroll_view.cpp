#include "toolkit/window/frames/scroll_view.h"

#include "platform/graphics/canvas.h"
#include "platform/graphics/colour.h"
#include "platform/ui/controls.h"
#include "platform/ui/text_view.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/frames/embedded_window.h"

#include <algorithm>

void LScrollerCornerView::FillColour(uint8_t rgb[3]) const
{
    if (IsDarkThemeEnabled(this)) {
        rgb[0] = rgb[1] = rgb[2] = dark::kCorner;
        return;
    }
    platform::Colour c = platform::GetSystemColour(platform::SystemColour::WindowBackground);
    rgb[0] = uint8_t(c.r * 255 + 0.5);
    rgb[1] = uint8_t(c.g * 255 + 0.5);
    rgb[2] = uint8_t(c.b * 255 + 0.5);
}

void LScrollerCornerView::DrawRect(const plat::Rect&, platform::Canvas* canvas)
{
    if (!canvas)
        return;
    uint8_t rgb[3];
    FillColour(rgb);
    canvas->SetFillColour({rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0, 1});
    canvas->FillRect(Bounds());
}

LCustomCocoaScrollView::LCustomCocoaScrollView(plat::Rect frame, int32_t controlId) : plat::ScrollView(frame)
{
    SetTag(controlId);
    SetHasScrollers(true, true);
    corner_ = plat::MakeRef<LScrollerCornerView>(plat::Rect{});
    corner_->SetTag(-1);
    corner_->SetHidden(true);
    AddSubview(corner_.get());
    boundsToken_ = plat::NotificationCenter::Default().AddObserver(
        plat::notify::kClipBoundsChanged, Clip(), [this](const plat::Notification&) { BoundsDidChange(); });
    DidTile();
}

LCustomCocoaScrollView::~LCustomCocoaScrollView()
{
    plat::NotificationCenter::Default().RemoveObserver(boundsToken_);
}

void LCustomCocoaScrollView::SetSubView(plat::View* document)
{
    SetDocumentView(document);
    hasSubView_ = document != nullptr;
}

void LCustomCocoaScrollView::EnableDarkTheme(bool dark)
{
    darkTheme_ = dark;
    if (corner_)
        ::EnableDarkTheme(corner_.get(), dark);
    // New scrollers for the look: the toolkit's scroll bar (made with no
    // window, then turned dark) or a plain one; the old ones are released.
    auto fresh = [dark]() -> plat::Ref<plat::Scroller> {
        if (!dark)
            return plat::MakeRef<plat::Scroller>(plat::Rect{});
        auto bar = plat::MakeRef<LCocoaScrollBarImpl>(plat::Rect{}, nullptr);
        ::EnableDarkTheme(bar.get(), true);
        return bar;
    };
    if (HasVerticalScroller())
        SetVerticalScroller(fresh().get());
    if (HasHorizontalScroller())
        SetHorizontalScroller(fresh().get());
    SetNeedsDisplay();
    plat::ControlChanged(this);
}

void LCustomCocoaScrollView::GetBackground(uint8_t rgb[3]) const
{
    for (int i = 0; i < 3; ++i)
        rgb[i] = darkTheme_ ? dark::kBackground[i] : 255;
}

void LCustomCocoaScrollView::SetEnabled(bool enabled)
{
    plat::View* doc = DocumentView();
    if (doc && doc->AnswersEnabled()) {
        doc->SetEnabled(enabled);
        doc->SetNeedsDisplay();
    } else if (auto* text = dynamic_cast<plat::TextView*>(doc)) {
        text->editable = enabled;
    }
    plat::ScrollView::SetEnabled(enabled); // the scrollers
}

bool LCustomCocoaScrollView::IsEnabled() const
{
    plat::View* doc = DocumentView();
    if (doc && doc->AnswersEnabled())
        return doc->IsEnabled();
    if (auto* text = dynamic_cast<plat::TextView*>(doc))
        return text->editable;
    return true;
}

void LCustomCocoaScrollView::ScrollWheel(const plat::Event& e)
{
    if (ignoreScrollWheel_) {
        if (plat::View* next = Superview())
            next->ScrollWheel(e);
        return;
    }
    // Deltas grow away from the user, in lines of the wheel; an axis whose
    // scroller does not show leaves its delta to the enclosing view.
    constexpr double kLine = 10;
    bool h = e.scrollingDeltaX != 0 && ScrollerVisible(Axis::Horizontal);
    bool v = e.scrollingDeltaY != 0 && ScrollerVisible(Axis::Vertical);
    if (!h && !v) {
        plat::ScrollView::ScrollWheel(e);
        return;
    }
    plat::Point p = ScrollPosition();
    ScrollPoint({h ? p.x - e.scrollingDeltaX * kLine : p.x, v ? p.y - e.scrollingDeltaY * kLine : p.y});
}

void LCustomCocoaScrollView::DidTile()
{
    if (!corner_)
        return;
    const double w = kScrollerWidth;
    plat::Rect f = Frame();
    plat::Rect square{f.width - w, f.height - w, w, w};
    if (corner_->Frame() != square)
        corner_->SetFrame(square);
    bool both = ScrollerVisible(Axis::Vertical) && ScrollerVisible(Axis::Horizontal);
    if (corner_->IsHidden() == both)
        corner_->SetHidden(!both);
}

void LCustomCocoaScrollView::BoundsDidChange()
{
    DidTile();
    LScrollView* state = scrollState_;
    if (!state || !state->scrollView || !state->documentView)
        return;
    if (!ScrollerVisible(Axis::Vertical) && !ScrollerVisible(Axis::Horizontal))
        return;
    plat::Ref<plat::View> document = state->documentView;
    state->OnScroll();
    // An embedded scrolling pane bound to the document hears it too.
    LWindow* pane = GetBoundWindow(document.get());
    auto* embedded = dynamic_cast<LEmbeddedWindow*>(pane);
    if (embedded && embedded->IsAlive() && !embedded->isTopLevel && embedded->scrollView) {
        if (embedded->horizontalScrolling)
            embedded->OnHorizontalScroll(0);
        if (embedded->verticalScrolling)
            embedded->OnVerticalScroll(0);
    }
    if (pane && pane->IsAlive() && pane->view.get() == document.get())
        LWindow::HideBubbleTip(pane, &pane->bubbleTip);
}

void LCustomCocoaScrollView::SetDocumentTracksClip(bool on)
{
    documentTracksClip_ = on;
    SetFrame(Frame());
}

void LCustomCocoaScrollView::SetFrame(const plat::Rect& frame)
{
    plat::ScrollView::SetFrame(frame);
    plat::View* document = documentTracksClip_ ? DocumentView() : nullptr;
    if (!document)
        return;
    plat::Size content = ContentSize();
    plat::Rect want{0, 0, content.width, content.height};
    if (document->Frame() != want)
        document->SetFrame(want);
}

bool IsInCustomScrollView(const plat::View* superview)
{
    if (!superview)
        return false;
    if (dynamic_cast<const LCustomCocoaScrollView*>(superview))
        return true;
    return dynamic_cast<const plat::ClipView*>(superview) &&
           dynamic_cast<const LCustomCocoaScrollView*>(superview->Superview());
}

int GetScrollerWidthPixels(const plat::View* view)
{
    return int(plat::ScrollView::kScrollerWidth * GetBackingScaleFactor(view));
}

namespace {

double OwnerScale(const LWindow* owner)
{
    return GetBackingScaleFactor(owner ? owner->view.get() : nullptr);
}

} // namespace

void LScrollView::SetRect(int x, int y, int width, int height)
{
    if (!owner || !scrollView)
        return;
    owner->PlaceSubview(scrollView.get(), x, y, width, height);
    if (documentView) {
        double s = OwnerScale(owner);
        documentView->SetFrameSize({std::max(contentWidth, width) / s, std::max(contentHeight, height) / s});
        scrollView->Tile();
    }
    Redraw();
}

void LScrollView::GetFrame(int* x, int* y, int* width, int* height) const
{
    if (!owner)
        return;
    if (!scrollView) {
        *x = *y = *width = *height = 0;
        return;
    }
    double s = OwnerScale(owner);
    plat::Rect f = scrollView->Frame();
    *x = int(f.x * s + 0.5);
    *y = int(f.y * s + 0.5);
    *width = int(f.width * s + 0.5);
    *height = int(f.height * s + 0.5);
    if (owner->isTopLevel)
        *y += GetToolbarHeight(owner->view.get());
}

int LScrollView::GetContentWidth() const
{
    if (!owner || !scrollView)
        return 0;
    return int(scrollView->ContentSize().width * OwnerScale(owner));
}

int LScrollView::GetContentHeight() const
{
    if (!owner || !scrollView)
        return 0;
    return int(scrollView->ContentSize().height * OwnerScale(owner));
}

void LScrollView::SetContentSize(int width, int height)
{
    contentWidth = width;
    contentHeight = height;
    if (!scrollView || !documentView)
        return;
    double s = OwnerScale(owner);
    plat::Rect f = scrollView->Frame();
    int frameW = int(f.width * s + 0.5), frameH = int(f.height * s + 0.5);
    documentView->SetFrameSize({std::max(width, frameW) / s, std::max(height, frameH) / s});
    scrollView->Tile();
    Redraw();
}

bool LScrollView::HasVisibleVerticalScroller() const
{
    return scrollView && scrollView->ScrollerVisible(plat::ScrollView::Axis::Vertical);
}

bool LScrollView::HasVisibleHorizontalScroller() const
{
    return scrollView && scrollView->ScrollerVisible(plat::ScrollView::Axis::Horizontal);
}

void LScrollView::Redraw()
{
    if (scrollView)
        scrollView->SetNeedsDisplay();
    if (documentView)
        documentView->SetNeedsDisplay();
}

void LScrollView::ScrollToY(int y)
{
    if (!owner || !scrollView)
        return;
    scrollView->ScrollPoint({0, y / OwnerScale(owner)});
}

void LScrollView::Unbind()
{
    if (scrollView)
        scrollView->SetScrollState(nullptr);
    owner = nullptr;
    scrollView = plat::Ref<LCustomCocoaScrollView>();
    documentView = plat::Ref<plat::View>();
}
