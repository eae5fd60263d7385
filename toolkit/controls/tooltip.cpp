#include "toolkit/controls/tooltip.h"

#include "platform/graphics/font.h"
#include "platform/graphics/text_layout.h"
#include "platform/ui/application.h"
#include "toolkit/window/base/geometry.h"

#include <cmath>

namespace {

constexpr float kBubbleArrow = 7, kBubbleMargin = 5, kBubbleRadius = 3;
constexpr float kPlainMargin = 2;
constexpr double kTextContainerHeight = 1000;

platform::TextLayout* TipLayout(platform::TextLayout* layout, const std::string& text, double fontSize,
                                double width)
{
    platform::TextStyle style;
    style.font = platform::Font::System(fontSize);
    style.colour = {0, 0, 0, 1};
    layout->SetStyle(style);
    layout->SetContainer(width, kTextContainerHeight);
    layout->SetText(text);
    return layout;
}

} // namespace

void LTooltipTextView::DrawRect(const plat::Rect&, platform::Canvas* canvas)
{
    if (!canvas || text.empty())
        return;
    platform::TextLayout layout;
    TipLayout(&layout, text, fontSize, wrapWidth)->Draw(*canvas, {0, 0});
}

LCocoaTooltipView::LCocoaTooltipView(plat::Rect frame, const std::string& text, bool bubble)
    : plat::View(frame), arrowSide(bubble ? 1 : 0), nszText(text), bBubbletip(bubble),
      fArrowSize(bubble ? kBubbleArrow : 0), fTextMargin(bubble ? kBubbleMargin : kPlainMargin),
      fCornerRadius(bubble ? kBubbleRadius : 0), fontSize(platform::SmallSystemFontSize())
{
    textView = plat::MakeRef<LTooltipTextView>(frame);
    textView->text = text;
    textView->fontSize = fontSize;
    AddSubview(textView.get());
}

void LCocoaTooltipView::setText(const std::string& text)
{
    if (text == nszText)
        return;
    nszText = text;
    textView->text = text;
    textView->SetNeedsDisplay();
}

void LCocoaTooltipView::setMaxWidthPts(float v)
{
    if (v > 2 * fTextMargin)
        fMaxTextWidthPts = v - 2 * fTextMargin;
}

void LCocoaTooltipView::setFontSizePts(float v)
{
    if (v <= 0)
        return;
    // v is the wanted line height; pango lines are 1.2 em high.
    fontSize = std::trunc(v) / 1.2;
}

plat::Size LCocoaTooltipView::sizeText() const
{
    if (nszText.empty())
        return {};
    platform::TextLayout layout;
    platform::Size s = TipLayout(&layout, nszText, fontSize, fMaxTextWidthPts)->Measure();
    return {std::ceil(s.width), std::ceil(s.height)};
}

plat::Size LCocoaTooltipView::sizeTextContainer() const
{
    plat::Size t = sizeText();
    if (nszText.empty())
        return {};
    return {t.width + 2 * fTextMargin, t.height + 2 * fTextMargin};
}

plat::Size LCocoaTooltipView::getSizeWithArrow(int side) const
{
    plat::Size t = sizeTextContainer();
    double a = fArrowSize;
    switch (side) {
    case 1:
    case 4:
        return {t.width, t.height + a};
    case 2:
    case 3:
    case 5:
    case 6:
        return {t.width + a, t.height + a};
    case 7:
    case 8:
        return {t.width + a, t.height};
    default:
        return t;
    }
}

void LCocoaTooltipView::relayout()
{
    if (nszText.empty())
        return;
    SetFrameSize(getSize());
    plat::Size t = sizeTextContainer();
    double a = fArrowSize;
    plat::Point origin{0, 0};
    switch (arrowSide) {
    case 1:
    case 2:
        origin = {0, a};
        break;
    case 3:
        origin = {a, a};
        break;
    case 6:
    case 7:
        origin = {a, 0};
        break;
    default:
        break;
    }
    // The label sits inside the margins.
    textView->fontSize = fontSize;
    textView->wrapWidth = fMaxTextWidthPts;
    textView->SetFrame({origin.x + fTextMargin, origin.y + fTextMargin, t.width - 2 * fTextMargin,
                        t.height - 2 * fTextMargin});
    textView->SetNeedsDisplay();
}

LCocoaTooltipImpl::LCocoaTooltipImpl(const std::string& text, bool bubble)
    : plat::Window({0, 0, 0, 0}, plat::kStyleBorderless, true), nszText(text), bBubbletip(bubble)
{
    SetIgnoresMouseEvents(true);
    SetLevel(plat::kLevelFloating);
    tooltipView = plat::MakeRef<LCocoaTooltipView>(plat::Rect{0, 0, 1, 1}, text, bubble);
    SetContentView(tooltipView.get());
    if (!text.empty()) {
        plat::Size s = tooltipView->getSize();
        SetContentSize(s);
    }
}

LCocoaTooltipImpl::~LCocoaTooltipImpl()
{
    invalidateTimer();
    if (localMonitor_)
        plat::Application::Shared().RemoveMonitor(localMonitor_);
    if (parentObserver_)
        plat::NotificationCenter::Default().RemoveObserver(parentObserver_);
}

void LCocoaTooltipImpl::setText(const std::string& text)
{
    if (text == nszText)
        return;
    nszText = text;
    tooltipView->setText(text);
    plat::Size s{tooltipView->Frame().width, tooltipView->Frame().height};
    if (s.width >= 1 && s.height >= 1)
        updateTooltip();
}

int LCocoaTooltipImpl::getArrowSideFor(int place)
{
    static constexpr int kSides[8] = {3, 1, 2, 6, 4, 5, 7, 8};
    return place >= 0 && place < 8 ? kSides[place] : 0;
}

plat::Rect LCocoaTooltipImpl::offsetTooltipRect(plat::Rect r) const
{
    double w = r.width, h = r.height;
    switch (tooltipPlace) {
    case 0:
        r.y -= h;
        break;
    case 1:
        r.x -= w / 2;
        r.y -= h;
        break;
    case 2:
        r.x -= w;
        r.y -= h;
        break;
    case 3:
        break;
    case 4:
        r.x -= w / 2;
        break;
    case 5:
        r.x -= w;
        break;
    case 6:
        r.y -= h / 2;
        break;
    case 7:
        r.x -= w;
        r.y -= h / 2;
        break;
    default:
        break;
    }
    return r;
}

bool LCocoaTooltipImpl::isTooltipFit() const
{
    const plat::Screen* screen = plat::Screen::Main();
    if (!screen)
        return false;
    plat::Size s = tooltipView->getSizeWithArrow(getArrowSideFor(tooltipPlace));
    plat::Rect r = offsetTooltipRect({nsPoint.x, nsPoint.y, s.width, s.height});
    return screen->Frame().Contains(r);
}

void LCocoaTooltipImpl::moveToScreenPoint(plat::Point p)
{
    if (nszText.empty())
        return;
    nsPoint = p;
    if (!isTooltipFit()) {
        int current = tooltipPlace;
        bool found = false;
        for (int place = 0; place <= 5 && !found; ++place) {
            if (place == current)
                continue;
            tooltipPlace = place;
            found = isTooltipFit();
        }
        if (!found)
            tooltipPlace = 0;
    }
    updateTooltip();
}

void LCocoaTooltipImpl::moveToScreenPixel(int x, int y)
{
    plat::Rect r = ConvertPixelsToScreenRect(LRectangle{x, y, x + 1, y + 1});
    moveToScreenPoint({r.x, r.y});
}

void LCocoaTooltipImpl::moveToControl(plat::View* control)
{
    if (nszText.empty() || !control || !control->GetWindow())
        return;
    hwndControl = control;
    plat::Rect r = control->GetWindow()->ConvertRectToScreen(control->ConvertRectToWindow(control->Bounds()));
    const struct
    {
        int place;
        plat::Point anchor;
    } tries[] = {
        {1, {r.x + r.width / 2, r.y}},
        {4, {r.x + r.width / 2, r.y + r.height}},
        {7, {r.x, r.y + r.height / 2}},
        {6, {r.x + r.width, r.y + r.height / 2}},
    };
    for (const auto& t : tries) {
        tooltipPlace = t.place;
        nsPoint = t.anchor;
        if (isTooltipFit()) {
            updateTooltip();
            return;
        }
    }
    moveToScreenPoint({r.x + r.width / 2, r.y + r.height / 2});
}

void LCocoaTooltipImpl::moveToPoint(plat::Point p, plat::View* control)
{
    if (!control || !control->GetWindow())
        return;
    hwndControl = control;
    moveToScreenPoint(control->GetWindow()->ConvertPointToScreen(control->ConvertPointToWindow(p)));
}

void LCocoaTooltipImpl::updateTooltip()
{
    tooltipView->setArrowSide(getArrowSideFor(tooltipPlace));
    tooltipView->relayout();
    plat::Size s = tooltipView->getSize();
    plat::Rect r = offsetTooltipRect({nsPoint.x, nsPoint.y, s.width, s.height});
    SetFrame(r, false);
    tooltipView->SetFrame({0, 0, s.width, s.height});
    tooltipView->SetNeedsDisplay();
}

void LCocoaTooltipImpl::show()
{
    plat::Window* parent = Parent();
    if (!parent || !parent->IsVisible())
        return;
    plat::Window* modal = plat::Application::Shared().ModalWindow();
    if (!(parent->IsPanel() && parent->Level() == plat::kLevelFloating) && modal && modal != parent)
        return;
    invalidateTimer();
    plat::Ref<plat::Window> keep(this);
    timer_ = platform::RunLoop::AddTimer(kAutoHideMs, [this] {
        timer_ = 0;
        hide();
    });
    if (!localMonitor_) {
        uint64_t mask = plat::EventMask(plat::EventType::LeftMouseDown) |
                        plat::EventMask(plat::EventType::RightMouseDown) |
                        plat::EventMask(plat::EventType::OtherMouseDown);
        localMonitor_ = plat::Application::Shared().AddLocalMonitor(mask, [this](const plat::Event& e) {
            hide();
            return std::optional<plat::Event>(e);
        });
    }
    SetLevel(plat::kLevelPopUpMenu);
    OrderFront();
    bIsShown = true;
}

void LCocoaTooltipImpl::hide()
{
    bIsShown = false;
    invalidateTimer();
    OrderOut();
    if (localMonitor_) {
        uint64_t token = localMonitor_;
        localMonitor_ = 0;
        plat::Application::Shared().RemoveMonitor(token);
    }
}

void LCocoaTooltipImpl::invalidateTimer()
{
    if (timer_) {
        platform::RunLoop::Cancel(timer_);
        timer_ = 0;
    }
}

void LCocoaTooltipImpl::setParentWindow(plat::Window* parent)
{
    if (parentObserver_) {
        plat::NotificationCenter::Default().RemoveObserver(parentObserver_);
        parentObserver_ = 0;
    }
    if (Parent() && Parent() != parent)
        Parent()->RemoveChildWindow(this);
    if (!parent)
        return;
    if (Parent() != parent)
        parent->AddChildWindow(this);
    parentObserver_ = plat::NotificationCenter::Default().AddObserver(
        plat::notify::kWindowDidResignKey, parent, [this](const plat::Notification&) { hide(); });
}

LBubbleTipObject::LBubbleTipObject(bool bubble) : tip(plat::MakeRef<LCocoaTooltipImpl>(std::string(), bubble))
{
    tip->bIsShown = false;
}

LBubbleTipObject::~LBubbleTipObject()
{
    if (destroyToken)
        plat::NotificationCenter::Default().RemoveObserver(destroyToken);
    tip->setParentWindow(nullptr);
    tip->hide();
    tip->Close();
}

LCocoaTooltipImpl* GetTipWindow(const BubbleTip* holder)
{
    auto* obj = holder ? dynamic_cast<LBubbleTipObject*>(holder->tip.get()) : nullptr;
    return obj ? obj->tip.get() : nullptr;
}

// Window operations.

namespace {

LCocoaTooltipImpl* EnsureTip(LWindow* window, BubbleTip* holder, bool bubble)
{
    if (!holder->tip) {
        auto obj = plat::MakeRef<LBubbleTipObject>(bubble);
        // The tip goes with the window.
        obj->destroyToken = plat::NotificationCenter::Default().AddObserver(
            kLMacWindowDestroyNotification, window->view.get(), [holder](const plat::Notification&) {
                plat::Ref<LTipObject> keep = holder->tip;
                holder->tip = plat::Ref<LTipObject>();
                holder->control = plat::Ref<plat::Object>();
            });
        holder->tip = obj.get();
    }
    return GetTipWindow(holder);
}

plat::Window* NativeWindowOf(LWindow* window)
{
    return window && window->view ? window->view->GetWindow() : nullptr;
}

} // namespace

void LWindow::SetBubbleTipText(LWindow* window, BubbleTip* holder, const char* text)
{
    if (!window || !window->IsAlive() || !holder)
        return;
    LCocoaTooltipImpl* tip = EnsureTip(window, holder, true);
    if (!tip)
        return;
    if (plat::Window* native = NativeWindowOf(window))
        tip->setParentWindow(native);
    tip->setText(text ? text : "");
}

void LWindow::ShowControlBubbleTip(LWindow* window, BubbleTip* holder, int32_t id, const char* text)
{
    if (!window || !window->IsAlive() || !holder)
        return;
    EnsureTip(window, holder, true);
    LWindow::HideBubbleTip(window, holder);
    plat::View* control = LControl::Find(window->view.get(), id);
    if (!control)
        return;
    holder->control = control;
    SetBubbleTipText(window, holder, text);
    LCocoaTooltipImpl* tip = GetTipWindow(holder);
    if (!window->IsAlive() || !tip || !control->GetWindow())
        return;
    tip->setParentWindow(NativeWindowOf(window));
    if (window->IsShown()) {
        tip->moveToControl(control);
        tip->show();
    } else {
        LWindow::HideBubbleTip(window, holder);
    }
}

void LWindow::ShowBubbleTipAt(LWindow* window, const char* text, int x, int y)
{
    if (!window || !window->IsAlive())
        return;
    BubbleTip* holder = &window->bubbleTip;
    LCocoaTooltipImpl* tip = EnsureTip(window, holder, true);
    tip->hide();
    tip->setText(text ? text : "");
    tip->setParentWindow(NativeWindowOf(window));
    if (window->IsShown()) {
        tip->moveToScreenPixel(x, y);
        tip->show();
    } else {
        tip->hide();
    }
}

void LWindow::ShowToolTipAt(LWindow* window, BubbleTip* holder, const char* text, int x, int y)
{
    if (!window || !window->IsAlive() || !holder)
        return;
    LCocoaTooltipImpl* tip = EnsureTip(window, holder, false);
    tip->setText(text ? text : "");
    tip->setParentWindow(NativeWindowOf(window));
    if (window->IsShown()) {
        tip->moveToScreenPixel(x, y);
        tip->show();
    } else {
        tip->hide();
    }
}
