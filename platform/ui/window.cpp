/*
 * Keeps the state of a top-level window: frame, style, content view, tool bar, children, focus and
 * visibility. Frame, style and tool bar changes run LayoutContent to refit the content view and
 * ModelChanged to announce them. Ordering and key status are passed on to the shared Application.
 * A full-screen switch is finished later, in a closure posted to the run loop. Parent and child
 * links are plain pointers, so both ends must be cleared together, which RemoveChildWindow does
 * and the destructor relies on.
 */
#include "platform/ui/window.h"

#include "platform/runloop/run_loop.h"
#include "platform/ui/application.h"

#include <algorithm>

namespace platform {
namespace {
int gNextWindowNumber = 1;
} // namespace

Window::Window(Rect contentRect, uint32_t style, bool panel)
    : number_(gNextWindowNumber++), style_(style), panel_(panel)
{
    // The frame depends on style_ and the scale on the screen under the frame, so style_, frame_
    // and lastScale_ must be set in this order.
    frame_ = FrameForContentRect(contentRect);
    lastScale_ = BackingScale();
    content_ = MakeRef<View>();
    content_->SetWindow(this);
    LayoutContent();
    Application::Shared().WindowCreated(this);
}

Window::~Window()
{
    // Walks a copy, since RemoveChildWindow erases from children_ and would invalidate the loop's
    // iterators.
    for (Window* child : std::vector<Window*>(children_))
        RemoveChildWindow(child);
    if (parent_)
        parent_->RemoveChildWindow(this);
    if (content_)
        content_->SetWindow(nullptr);
    if (toolbar_)
        toolbar_->window_ = nullptr;
    Application::Shared().WindowDestroyed(this);
    ModelChanged();
}

void Window::SetStyle(uint32_t style)
{
    // The content rectangle must be measured under the old style: it stays fixed while the frame
    // grows or shrinks. With no client title bar, a borderless 400 by 300 window made titled gets
    // a 328 high frame.
    Rect content = ContentRectForFrame(frame_);
    style_ = style;
    frame_ = FrameForContentRect(content);
    LayoutContent();
    ModelChanged();
}

double Window::TitleBarHeight() const
{
    return kTitleBarHeight + clientTitleBar_;
}

void Window::SetClientTitleBarHeight(double height)
{
    height = std::max(0.0, height);
    if (height == clientTitleBar_)
        return;
    clientTitleBar_ = height;
    LayoutContent();
    ModelChanged();
    if (delegate_)
        delegate_->DidResize(this);
}

Rect Window::ContentRectForFrame(const Rect& frame) const
{
    // A full-screen window has no title bar even when titled. With y growing up the bar sits on
    // top, so frame and content share x and y; a frame lower than the bar gives height 0, not a
    // negative one.
    double title = (style_ & kStyleTitled) && !(style_ & kStyleFullScreen) ? TitleBarHeight() : 0;
    return {frame.x, frame.y, frame.width, std::max(0.0, frame.height - title)};
}

Rect Window::FrameForContentRect(const Rect& content) const
{
    double title = (style_ & kStyleTitled) && !(style_ & kStyleFullScreen) ? TitleBarHeight() : 0;
    return {content.x, content.y, content.width, content.height + title};
}

void Window::LayoutContent()
{
    if (!content_)
        return;
    Rect c = ContentRectForFrame(frame_);
    double bar = toolbar_ && toolbar_->IsVisible() ? toolbar_->Height() : 0;
    content_->SetFrame({0, 0, c.width, std::max(0.0, c.height - bar)});
}

void Window::SetFrame(const Rect& frame, bool)
{
    Rect old = frame_;
    frame_ = frame;
    if (old != frame)
        ModelChanged();
    for (Window* child : children_) {
        Rect f = child->Frame();
        // Children shift by how far the parent's origin moved and keep their size: a parent going
        // from x 100 to 150 takes a child at 120 to 170. The call recurses, so grandchildren
        // follow too.
        child->SetFrame({f.x + frame.x - old.x, f.y + frame.y - old.y, f.width, f.height});
    }
    LayoutContent();
    if ((old.width != frame.width || old.height != frame.height) && delegate_)
        delegate_->DidResize(this);
    BackingPropertiesMayHaveChanged();
}

void Window::SetContentSize(Size s)
{
    Rect c = ContentRectForFrame(frame_);
    // The top edge stays where it is.
    Rect f = FrameForContentRect({c.x, c.MaxY() - s.height, s.width, s.height});
    SetFrame(f);
}

Rect Window::ConvertRectToScreen(const Rect& r) const
{
    return {r.x + frame_.x, r.y + frame_.y, r.width, r.height};
}

Rect Window::ConvertRectFromScreen(const Rect& r) const
{
    return {r.x - frame_.x, r.y - frame_.y, r.width, r.height};
}

Point Window::ConvertPointToScreen(Point p) const
{
    return {p.x + frame_.x, p.y + frame_.y};
}

Point Window::ConvertPointFromScreen(Point p) const
{
    return {p.x - frame_.x, p.y - frame_.y};
}

const Screen* Window::GetScreen() const
{
    return Screen::ForRect(frame_);
}

double Window::BackingScale() const
{
    if (const Screen* s = GetScreen())
        return s->BackingScale();
    const auto& all = Screen::All();
    return all.empty() ? 1.0 : all[0].BackingScale();
}

void Window::BackingPropertiesMayHaveChanged()
{
    double scale = BackingScale();
    if (scale == lastScale_)
        return;
    double old = lastScale_;
    // Stored before anyone is told, so a callback that gets here again finds no change and the
    // report is not repeated.
    lastScale_ = scale;
    if (delegate_)
        delegate_->DidChangeBackingProperties(this, old);
    NotificationCenter::Default().Post({notify::kWindowDidChangeBacking, this, old});
}

void Window::SetContentView(View* view)
{
    if (content_ == view)
        return;
    if (content_) {
        content_->WillMoveToWindow(nullptr);
        content_->SetWindow(nullptr);
    }
    content_ = view;
    if (content_) {
        // content_ already holds the view here, so leaving its superview cannot drop the last
        // reference.
        content_->RemoveFromSuperview();
        content_->WillMoveToWindow(this);
        content_->SetWindow(this);
        LayoutContent();
    }
    ModelChanged();
}

void Window::SetToolbar(Toolbar* toolbar)
{
    if (toolbar_)
        toolbar_->window_ = nullptr;
    toolbar_ = toolbar;
    if (toolbar_)
        toolbar_->window_ = this;
    LayoutContent();
    ModelChanged();
}

bool Window::IsKeyWindow() const
{
    return Application::Shared().KeyWindow() == this;
}

bool Window::IsMainWindow() const
{
    return Application::Shared().MainWindow() == this;
}

void Window::MakeKeyAndOrderFront()
{
    if (miniaturized_) {
        Deminiaturize(); // comes back through here
        return;
    }
    OrderFront();
    MakeKey();
}

void Window::MakeKey()
{
    if (CanBecomeKey())
        Application::Shared().MakeKeyWindow(this);
}

void Window::OrderFront()
{
    visible_ = true;
    ModelChanged();
    Application::Shared().WindowOrderedFront(this);
    // Raised after the parent so that they end up above it; a child that is hidden stays hidden.
    for (Window* child : children_)
        if (child->visible_)
            Application::Shared().WindowOrderedFront(child);
}

void Window::OrderOut()
{
    for (Window* child : children_)
        child->OrderOut();
    if (!visible_ && !miniaturized_)
        return;
    visible_ = false;
    ModelChanged();
    Application::Shared().WindowOrderedOut(this);
}

void Window::Close()
{
    // A delegate or observer may release the window during these calls; this reference keeps it
    // alive until OrderOut has run.
    Ref<Window> keep(this);
    if (delegate_)
        delegate_->WillClose(this);
    NotificationCenter::Default().Post({notify::kWindowWillClose, this, 0});
    OrderOut();
}

void Window::PerformClose()
{
    if (delegate_ && !delegate_->ShouldClose(this))
        return;
    Close();
}

void Window::Miniaturize()
{
    if (miniaturized_)
        return;
    NotificationCenter::Default().Post({notify::kWindowWillMiniaturize, this, 0});
    if (delegate_)
        delegate_->WillMiniaturize(this);
    miniaturized_ = true;
    visible_ = false;
    ModelChanged();
    Application::Shared().WindowOrderedOut(this);
    if (delegate_)
        delegate_->DidMiniaturize(this);
}

void Window::Deminiaturize()
{
    if (!miniaturized_)
        return;
    // Cleared before MakeKeyAndOrderFront, which tests it; otherwise the two methods would call
    // each other without end.
    miniaturized_ = false;
    ModelChanged();
    MakeKeyAndOrderFront();
    if (delegate_)
        delegate_->DidDeminiaturize(this);
    NotificationCenter::Default().Post({notify::kWindowDidDeminiaturize, this, 0});
}

void Window::PerformZoom()
{
    const Screen* screen = GetScreen();
    if (!screen && !Screen::All().empty())
        screen = &Screen::All()[0];
    Rect target = zoomed_ ? unzoomedFrame_ : (screen ? screen->VisibleFrame() : frame_);
    if (delegate_ && !delegate_->ShouldZoom(this, target))
        return;
    // Saved only once the delegate has agreed, and only on the way in: zooming back must find the
    // earlier frame, not the screen's work area.
    if (!zoomed_)
        unzoomedFrame_ = frame_;
    zoomed_ = !zoomed_;
    SetFrame(target);
}

void Window::ToggleFullScreen()
{
    if (transition_)
        return;
    transition_ = true;
    bool entering = !IsInFullScreen();
    if (delegate_) {
        if (entering)
            delegate_->WillEnterFullScreen(this);
        else
            delegate_->WillExitFullScreen(this);
    }
    // The reference keeps the window alive until the closure runs. The direction is captured with
    // it, so a SetStyle call in between cannot turn the switch around.
    Ref<Window> keep(this);
    platform::RunLoop::Post([keep, entering] {
        Window* w = keep.get();
        w->transition_ = false;
        if (entering) {
            // The frame is saved now rather than at the toggle, so moves made in between count.
            // The style bit must change before SetFrame, whose layout reads it to leave out the
            // title bar.
            w->frameBeforeFullScreen_ = w->frame_;
            const Screen* screen = w->GetScreen();
            w->style_ |= kStyleFullScreen;
            ModelChanged();
            w->SetFrame(screen ? screen->Frame() : w->frame_);
            if (w->delegate_)
                w->delegate_->DidEnterFullScreen(w);
        } else {
            w->style_ &= ~uint32_t(kStyleFullScreen);
            ModelChanged();
            w->SetFrame(w->frameBeforeFullScreen_);
            if (w->delegate_)
                w->delegate_->DidExitFullScreen(w);
        }
    });
}

void Window::LiveResize(const Rect& frame)
{
    NotificationCenter::Default().Post({notify::kWindowWillStartLiveResize, this, 0});
    Size size{frame.width, frame.height};
    if (delegate_)
        size = delegate_->WillResize(this, size);
    SetFrame({frame.x, frame.y, size.width, size.height});
}

void Window::SetOcclusionVisible(bool visible)
{
    if (occlusionVisible_ == visible)
        return;
    occlusionVisible_ = visible;
    if (delegate_)
        delegate_->DidChangeOcclusionState(this);
}

void Window::AddChildWindow(Window* child)
{
    if (!child || child == this || child->parent_ == this)
        return;
    // A window sits in one children_ list at most. The old parent is left first, since
    // RemoveChildWindow clears parent_ and would wipe the new link.
    if (child->parent_)
        child->parent_->RemoveChildWindow(child);
    child->parent_ = this;
    children_.push_back(child);
    ModelChanged();
    if (child->visible_)
        Application::Shared().WindowOrderedFront(child);
}

void Window::RemoveChildWindow(Window* child)
{
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end())
        return;
    children_.erase(it);
    child->parent_ = nullptr;
    ModelChanged();
}

bool Window::MakeFirstResponder(View* view)
{
    if (view == firstResponder_)
        return true;
    if (view && (view->GetWindow() != this || !view->AcceptsFirstResponder()))
        return false;
    if (View* old = firstResponder_) {
        if (!old->ResignFirstResponder())
            return false;
        firstResponder_ = nullptr;
    }
    // The view is asked while nobody has the focus. If it declines, the focus stays empty and the
    // result is still true, so only FirstResponder tells whether the view got it.
    if (view && view->BecomeFirstResponder())
        firstResponder_ = view;
    ModelChanged();
    return true;
}

namespace {

// A bare F1 that no responder took (none may have the focus): the content
// view has it once, so a window whose content answers help shows it. The
// content view hands keys it leaves back here, hence the guard.
void OfferHelpKeyToContent(Window* window, const Event& e)
{
    static bool offering = false;
    View* content = window->ContentView();
    if (offering || !content)
        return;
    offering = true;
    Ref<View> keep(content);
    content->KeyDown(e);
    offering = false;
}

} // namespace

void Window::KeyDown(const Event& e)
{
    // Nobody took the key.
    if (e.keyCode == kKeyEscape && delegate_)
        delegate_->Cancel(this);
    else if (e.keyCode == kKeyF1 && !(e.modifierFlags & (kFlagCommand | kFlagControl | kFlagOption | kFlagShift)))
        OfferHelpKeyToContent(this, e);
    else if (e.keyCode == kKeyTab && !(e.modifierFlags & (kFlagCommand | kFlagControl | kFlagOption)))
        (e.modifierFlags & kFlagShift) ? SelectPreviousKeyView() : SelectNextKeyView();
}

namespace {

void CollectKeyViews(View* v, std::vector<View*>& out)
{
    // A hidden view drops its whole subtree, even subviews not hidden themselves.
    if (v->IsHidden())
        return;
    if (v->CanBecomeKeyView())
        out.push_back(v);
    for (auto& sub : v->Subviews())
        CollectKeyViews(sub.get(), out);
}

} // namespace

std::vector<View*> Window::KeyViewLoop() const
{
    std::vector<View*> views;
    if (content_)
        CollectKeyViews(content_.get(), views);
    // Window space makes views from different superviews comparable. Tops are compared exactly: a
    // view with its top at 301 and x 200 comes before one at 300 and x 10. The stable sort leaves
    // views with equal top and x in tree order.
    std::stable_sort(views.begin(), views.end(), [](View* a, View* b) {
        Rect ra = a->ConvertRectToWindow(a->Bounds()), rb = b->ConvertRectToWindow(b->Bounds());
        // Window base space grows up: a higher top edge comes first.
        double ta = ra.MaxY(), tb = rb.MaxY();
        if (ta != tb)
            return ta > tb;
        return ra.x < rb.x;
    });
    return views;
}

void Window::SelectKeyViewFollowing(View* view)
{
    std::vector<View*> loop = KeyViewLoop();
    if (loop.empty())
        return;
    auto it = std::find(loop.begin(), loop.end(), view);
    // A view outside the loop, or null, leads to the first entry. In a loop of 3, index 2 gives 3
    // % 3 = 0, the first again.
    size_t next = it == loop.end() ? 0 : size_t(it - loop.begin() + 1) % loop.size();
    MakeFirstResponder(loop[next]);
}

void Window::SelectKeyViewPreceding(View* view)
{
    std::vector<View*> loop = KeyViewLoop();
    if (loop.empty())
        return;
    auto it = std::find(loop.begin(), loop.end(), view);
    // The size is added before 1 is taken off so the unsigned value cannot pass below zero: index
    // 0 of 3 gives (0 + 3 - 1) % 3 = 2. An unknown or null view leads to the last entry.
    size_t prev =
        it == loop.end() ? loop.size() - 1 : size_t(it - loop.begin() + loop.size() - 1) % loop.size();
    MakeFirstResponder(loop[prev]);
}

void Window::SelectNextKeyView()
{
    SelectKeyViewFollowing(firstResponder_);
}

void Window::SelectPreviousKeyView()
{
    SelectKeyViewPreceding(firstResponder_);
}

bool Window::PerformKeyEquivalent(const Event& e)
{
    return content_ && content_->PerformKeyEquivalent(e);
}

} // namespace platform
