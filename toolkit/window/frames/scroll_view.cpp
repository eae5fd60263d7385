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

void LScrollerCornerView::DrawRect(const platform::Rect&, platform::Canvas* canvas)
{
    if (!canvas)
        return;
    uint8_t rgb[3];
    FillColour(rgb);
    canvas->SetFillColour({rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0, 1});
    canvas->FillRect(Bounds());
}

LCustomCocoaScrollView::LCustomCocoaScrollView(platform::Rect frame, int32_t controlId) : platform::ScrollView(frame)
{
    SetTag(controlId);
    SetHasScrollers(true, true);
    corner_ = platform::MakeRef<LScrollerCornerView>(platform::Rect{});
    corner_->SetTag(-1);
    corner_->SetHidden(true);
    AddSubview(corner_.get());
    boundsToken_ = platform::NotificationCenter::Default().AddObserver(
        platform::notify::kClipBoundsChanged, Clip(), [this](const platform::Notification&) { BoundsDidChange(); });
    DidTile();
}

LCustomCocoaScrollView::~LCustomCocoaScrollView()
{
    platform::NotificationCenter::Default().RemoveObserver(boundsToken_);
}

void LCustomCocoaScrollView::SetSubView(platform::View* document)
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
    auto fresh = [dark]() -> platform::Ref<platform::Scroller> {
        if (!dark)
            return platform::MakeRef<platform::Scroller>(platform::Rect{});
        auto bar = platform::MakeRef<LCocoaScrollBarImpl>(platform::Rect{}, nullptr);
        ::EnableDarkTheme(bar.get(), true);
        return bar;
    };
    if (HasVerticalScroller())
        SetVerticalScroller(fresh().get());
    if (HasHorizontalScroller())
        SetHorizontalScroller(fresh().get());
    SetNeedsDisplay();
    platform::ControlChanged(this);
}

void LCustomCocoaScrollView::GetBackground(uint8_t rgb[3]) const
{
    for (int i = 0; i < 3; ++i)
        rgb[i] = darkTheme_ ? dark::kBackground[i] : 255;
}

void LCustomCocoaScrollView::SetEnabled(bool enabled)
{
    platform::View* doc = DocumentView();
    if (doc && doc->AnswersEnabled()) {
        doc->SetEnabled(enabled);
        doc->SetNeedsDisplay();
    } else if (auto* text = dynamic_cast<platform::TextView*>(doc)) {
        text->editable = enabled;
    }
    platform::ScrollView::SetEnabled(enabled); // the scrollers
}

bool LCustomCocoaScrollView::IsEnabled() const
{
    platform::View* doc = DocumentView();
    if (doc && doc->AnswersEnabled())
        return doc->IsEnabled();
    if (auto* text = dynamic_cast<platform::TextView*>(doc))
        return text->editable;
    return true;
}

void LCustomCocoaScrollView::ScrollWheel(const platform::Event& e)
{
    if (ignoreScrollWheel_) {
        if (platform::View* next = Superview())
            next->ScrollWheel(e);
        return;
    }
    // Deltas grow away from the user, in lines of the wheel; an axis whose
    // scroller does not show leaves its delta to the enclosing view.
    constexpr double kLine = 10;
    bool h = e.scrollingDeltaX != 0 && ScrollerVisible(Axis::Horizontal);
    bool v = e.scrollingDeltaY != 0 && ScrollerVisible(Axis::Vertical);
    if (!h && !v) {
        platform::ScrollView::ScrollWheel(e);
        return;
    }
    platform::Point p = ScrollPosition();
    ScrollPoint({h ? p.x - e.scrollingDeltaX * kLine : p.x, v ? p.y - e.scrollingDeltaY * kLine : p.y});
}

void LCustomCocoaScrollView::DidTile()
{
    if (!corner_)
        return;
    const double w = kScrollerWidth;
    platform::Rect f = Frame();
    platform::Rect square{f.width - w, f.height - w, w, w};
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
    platform::Ref<platform::View> document = state->documentView;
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

void LCustomCocoaScrollView::SetFrame(const platform::Rect& frame)
{
    platform::ScrollView::SetFrame(frame);
    platform::View* document = documentTracksClip_ ? DocumentView() : nullptr;
    if (!document)
        return;
    platform::Size content = ContentSize();
    platform::Rect want{0, 0, content.width, content.height};
    if (document->Frame() != want)
        document->SetFrame(want);
}

bool IsInCustomScrollView(const platform::View* superview)
{
    if (!superview)
        return false;
    if (dynamic_cast<const LCustomCocoaScrollView*>(superview))
        return true;
    return dynamic_cast<const platform::ClipView*>(superview) &&
           dynamic_cast<const LCustomCocoaScrollView*>(superview->Superview());
}

int GetScrollerWidthPixels(const platform::View* view)
{
    return int(platform::ScrollView::kScrollerWidth * GetBackingScaleFactor(view));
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
    platform::Rect f = scrollView->Frame();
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
    platform::Rect f = scrollView->Frame();
    int frameW = int(f.width * s + 0.5), frameH = int(f.height * s + 0.5);
    documentView->SetFrameSize({std::max(width, frameW) / s, std::max(height, frameH) / s});
    scrollView->Tile();
    Redraw();
}

bool LScrollView::HasVisibleVerticalScroller() const
{
    return scrollView && scrollView->ScrollerVisible(platform::ScrollView::Axis::Vertical);
}

bool LScrollView::HasVisibleHorizontalScroller() const
{
    return scrollView && scrollView->ScrollerVisible(platform::ScrollView::Axis::Horizontal);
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
    scrollView = platform::Ref<LCustomCocoaScrollView>();
    documentView = platform::Ref<platform::View>();
}
