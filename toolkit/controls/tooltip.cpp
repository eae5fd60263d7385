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

void LTooltipTextView::DrawRect(const platform::Rect&, platform::Canvas* canvas)
{
    if (!canvas || text.empty())
        return;
    platform::TextLayout layout;
    TipLayout(&layout, text, fontSize, wrapWidth)->Draw(*canvas, {0, 0});
}

LCocoaTooltipView::LCocoaTooltipView(platform::Rect frame, const std::string& text, bool bubble)
    : platform::View(frame), arrowSide(bubble ? 1 : 0), nszText(text), bBubbletip(bubble),
      fArrowSize(bubble ? kBubbleArrow : 0), fTextMargin(bubble ? kBubbleMargin : kPlainMargin),
      fCornerRadius(bubble ? kBubbleRadius : 0), fontSize(platform::SmallSystemFontSize())
{
    textView = platform::MakeRef<LTooltipTextView>(frame);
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

platform::Size LCocoaTooltipView::sizeText() const
{
    if (nszText.empty())
        return {};
    platform::TextLayout layout;
    platform::Size s = TipLayout(&layout, nszText, fontSize, fMaxTextWidthPts)->Measure();
    return {std::ceil(s.width), std::ceil(s.height)};
}

platform::Size LCocoaTooltipView::sizeTextContainer() const
{
    platform::Size t = sizeText();
    if (nszText.empty())
        return {};
    return {t.width + 2 * fTextMargin, t.height + 2 * fTextMargin};
}

platform::Size LCocoaTooltipView::getSizeWithArrow(int side) const
{
    platform::Size t = sizeTextContainer();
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
    platform::Size t = sizeTextContainer();
    double a = fArrowSize;
    platform::Point origin{0, 0};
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
    : platform::Window({0, 0, 0, 0}, platform::kStyleBorderless, true), nszText(text), bBubbletip(bubble)
{
    SetIgnoresMouseEvents(true);
    SetLevel(platform::kLevelFloating);
    tooltipView = platform::MakeRef<LCocoaTooltipView>(platform::Rect{0, 0, 1, 1}, text, bubble);
    SetContentView(tooltipView.get());
    if (!text.empty()) {
        platform::Size s = tooltipView->getSize();
        SetContentSize(s);
    }
}

LCocoaTooltipImpl::~LCocoaTooltipImpl()
{
    invalidateTimer();
    if (localMonitor_)
        platform::Application::Shared().RemoveMonitor(localMonitor_);
    if (parentObserver_)
        platform::NotificationCenter::Default().RemoveObserver(parentObserver_);
}

void LCocoaTooltipImpl::setText(const std::string& text)
{
    if (text == nszText)
        return;
    nszText = text;
    tooltipView->setText(text);
    platform::Size s{tooltipView->Frame().width, tooltipView->Frame().height};
    if (s.width >= 1 && s.height >= 1)
        updateTooltip();
}

int LCocoaTooltipImpl::getArrowSideFor(int place)
{
    static constexpr int kSides[8] = {3, 1, 2, 6, 4, 5, 7, 8};
    return place >= 0 && place < 8 ? kSides[place] : 0;
}

platform::Rect LCocoaTooltipImpl::offsetTooltipRect(platform::Rect r) const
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
    const platform::Screen* screen = platform::Screen::Main();
    if (!screen)
        return false;
    platform::Size s = tooltipView->getSizeWithArrow(getArrowSideFor(tooltipPlace));
    platform::Rect r = offsetTooltipRect({nsPoint.x, nsPoint.y, s.width, s.height});
    return screen->Frame().Contains(r);
}

void LCocoaTooltipImpl::moveToScreenPoint(platform::Point p)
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
    platform::Rect r = ConvertPixelsToScreenRect(LRectangle{x, y, x + 1, y + 1});
    moveToScreenPoint({r.x, r.y});
}

void LCocoaTooltipImpl::moveToControl(platform::View* control)
{
    if (nszText.empty() || !control || !control->GetWindow())
        return;
    hwndControl = control;
    platform::Rect r = control->GetWindow()->ConvertRectToScreen(control->ConvertRectToWindow(control->Bounds()));
    const struct
    {
        int place;
        platform::Point anchor;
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

void LCocoaTooltipImpl::moveToPoint(platform::Point p, platform::View* control)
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
    platform::Size s = tooltipView->getSize();
    platform::Rect r = offsetTooltipRect({nsPoint.x, nsPoint.y, s.width, s.height});
    SetFrame(r, false);
    tooltipView->SetFrame({0, 0, s.width, s.height});
    tooltipView->SetNeedsDisplay();
}

void LCocoaTooltipImpl::show()
{
    platform::Window* parent = Parent();
    if (!parent || !parent->IsVisible())
        return;
    platform::Window* modal = platform::Application::Shared().ModalWindow();
    if (!(parent->IsPanel() && parent->Level() == platform::kLevelFloating) && modal && modal != parent)
        return;
    invalidateTimer();
    platform::Ref<platform::Window> keep(this);
    timer_ = platform::RunLoop::AddTimer(kAutoHideMs, [this] {
        timer_ = 0;
        hide();
    });
    if (!localMonitor_) {
        uint64_t mask = platform::EventMask(platform::EventType::LeftMouseDown) |
                        platform::EventMask(platform::EventType::RightMouseDown) |
                        platform::EventMask(platform::EventType::OtherMouseDown);
        localMonitor_ = platform::Application::Shared().AddLocalMonitor(mask, [this](const platform::Event& e) {
            hide();
            return std::optional<platform::Event>(e);
        });
    }
    SetLevel(platform::kLevelPopUpMenu);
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
        platform::Application::Shared().RemoveMonitor(token);
    }
}

void LCocoaTooltipImpl::invalidateTimer()
{
    if (timer_) {
        platform::RunLoop::Cancel(timer_);
        timer_ = 0;
    }
}

void LCocoaTooltipImpl::setParentWindow(platform::Window* parent)
{
    if (parentObserver_) {
        platform::NotificationCenter::Default().RemoveObserver(parentObserver_);
        parentObserver_ = 0;
    }
    if (Parent() && Parent() != parent)
        Parent()->RemoveChildWindow(this);
    if (!parent)
        return;
    if (Parent() != parent)
        parent->AddChildWindow(this);
    parentObserver_ = platform::NotificationCenter::Default().AddObserver(
        platform::notify::kWindowDidResignKey, parent, [this](const platform::Notification&) { hide(); });
}

LBubbleTipObject::LBubbleTipObject(bool bubble) : tip(platform::MakeRef<LCocoaTooltipImpl>(std::string(), bubble))
{
    tip->bIsShown = false;
}

LBubbleTipObject::~LBubbleTipObject()
{
    if (destroyToken)
        platform::NotificationCenter::Default().RemoveObserver(destroyToken);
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
        auto obj = platform::MakeRef<LBubbleTipObject>(bubble);
        // The tip goes with the window.
        obj->destroyToken = platform::NotificationCenter::Default().AddObserver(
            kLMacWindowDestroyNotification, window->view.get(), [holder](const platform::Notification&) {
                platform::Ref<LTipObject> keep = holder->tip;
                holder->tip = platform::Ref<LTipObject>();
                holder->control = platform::Ref<platform::Object>();
            });
        holder->tip = obj.get();
    }
    return GetTipWindow(holder);
}

platform::Window* NativeWindowOf(LWindow* window)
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
    if (platform::Window* native = NativeWindowOf(window))
        tip->setParentWindow(native);
    tip->setText(text ? text : "");
}

void LWindow::ShowControlBubbleTip(LWindow* window, BubbleTip* holder, int32_t id, const char* text)
{
    if (!window || !window->IsAlive() || !holder)
        return;
    EnsureTip(window, holder, true);
    LWindow::HideBubbleTip(window, holder);
    platform::View* control = LControl::Find(window->view.get(), id);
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
