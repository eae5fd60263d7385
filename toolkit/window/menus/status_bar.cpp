#include "toolkit/window/menus/status_bar.h"

#include "platform/ui/controls.h"
#include "platform/ui/view.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

const char kStatusBarKey = 0;

// Part texts sit inset from their part's edges.
constexpr double kTextInsetPoints = 6;

} // namespace

LStatusBar* GetStatusBarOfView(const plat::View* view)
{
    if (!view)
        return nullptr;
    return reinterpret_cast<LStatusBar*>(uintptr_t(LAssociatedData::GetData(view, &kStatusBarKey)));
}

LStatusBar::~LStatusBar()
{
    Destroy();
}

int LStatusBar::HeightPixels(const plat::View* view)
{
    return int(kStatusBarHeightPoints * GetBackingScaleFactor(view));
}

void LStatusBar::GetClientSize(LWindow* window, int* width, int* height)
{
    *width = *height = 0;
    if (!window || !window->view)
        return;
    plat::View* v = window->view.get();
    double s = GetBackingScaleFactor(v);
    *width = int(std::lround(v->Frame().width * s));
    *height = int(std::lround(v->Frame().height * s));
    if (LControl::Find(v, kStatusBarControlId))
        *height -= HeightPixels(v);
}

void LStatusBar::PositionInWindow(plat::View* windowView, int* clientWidth, int* clientHeight)
{
    plat::View* bar = LControl::Find(windowView, kStatusBarControlId);
    if (!bar)
        return;
    int h = HeightPixels(windowView);
    LWindow* window = GetBoundWindow(windowView);
    if (window)
        window->PlaceSubview(bar, 0, *clientHeight - h, *clientWidth, h);
    if (LStatusBar* owner = GetStatusBarOfView(windowView); owner && owner->bar_.get() == bar)
        owner->LayoutParts();
    if (!bar->IsHidden())
        *clientHeight -= h;
}

void LStatusBar::Create(plat::View* view)
{
    LWindow* window = GetBoundWindow(view);
    if (!window || bar_)
        return;
    bar_ = plat::MakeRef<plat::View>(plat::Rect{0, -300, 8, kStatusBarHeightPoints});
    bar_->SetTag(kStatusBarControlId);
    // A line along the top edge parts the bar from the content above it.
    auto line = plat::MakeRef<plat::Separator>(plat::Rect{0, 0, 8, 1});
    line->darkTheme = window->darkTheme;
    bar_->AddSubview(line.get());
    view->AddSubview(bar_.get());
    rememberedView_ = view;
    int w, h;
    GetClientSize(window, &w, &h);
    parts_.assign(1, LStatusBarPart{});
    parts_[0].rightEdge = w;
    LAssociatedData::SetData(view, uint64_t(uintptr_t(this)), &kStatusBarKey);
    // The bar's place comes from the window's client size in its own pixels.
    int cw, ch;
    window->GetSize(&cw, &ch);
    PositionInWindow(view, &cw, &ch);
}

void LStatusBar::Destroy()
{
    if (!bar_)
        return;
    // The window's view may be gone already (a destroyed window releases it
    // before its members go); a view that dies lets go of the bar, so the bar
    // still sitting in it tells that the view is alive.
    if (rememberedView_ && bar_->Superview() == rememberedView_ && GetStatusBarOfView(rememberedView_) == this)
        LAssociatedData::SetData(rememberedView_, 0, &kStatusBarKey);
    bar_->RemoveFromSuperview();
    bar_ = nullptr;
    labels_.clear();
    rememberedView_ = nullptr;
}

void LStatusBar::SetParts(int count, const int* rightEdges)
{
    count = std::clamp(count, 0, kMaxParts);
    std::vector<LStatusBarPart> parts(size_t(std::max(count, 1)));
    for (int i = 0; i < count; ++i)
        parts[size_t(i)].rightEdge = rightEdges ? rightEdges[i] : -1;
    // Texts stay with their part index.
    for (size_t i = 0; i < parts.size() && i < parts_.size(); ++i)
        parts[i].text = parts_[i].text;
    parts_ = std::move(parts);
    LayoutParts();
}

void LStatusBar::SetText(int part, const char* text)
{
    if (part < 0 || part >= PartCount())
        return;
    parts_[size_t(part)].text = text ? text : "";
    LayoutParts();
}

const char* LStatusBar::GetText(int part) const
{
    if (part < 0 || part >= PartCount())
        return "";
    return parts_[size_t(part)].text.c_str();
}

void LStatusBar::Show(bool show)
{
    if (bar_)
        bar_->SetHidden(!show);
}

bool LStatusBar::IsShown() const
{
    return bar_ && !bar_->IsHidden();
}

void LStatusBar::LayoutParts()
{
    if (!bar_)
        return;
    double s = GetBackingScaleFactor(bar_.get());
    plat::Rect frame = bar_->Frame();
    if (!bar_->Subviews().empty())
        bar_->Subviews()[0]->SetFrame({0, 0, frame.width, 1});
    while (labels_.size() < parts_.size()) {
        auto label = plat::MakeRef<plat::TextLabel>();
        LWindow* window = GetBoundWindow(rememberedView_);
        label->darkTheme = window ? window->darkTheme : true;
        label->truncation = 2;
        bar_->AddSubview(label.get());
        labels_.push_back(label);
    }
    while (labels_.size() > parts_.size()) {
        labels_.back()->RemoveFromSuperview();
        labels_.pop_back();
    }
    double left = 0;
    for (size_t i = 0; i < parts_.size(); ++i) {
        double right = parts_[i].rightEdge < 0 ? frame.width : std::min(frame.width, parts_[i].rightEdge / s);
        right = std::max(right, left);
        double x = left + kTextInsetPoints, w = std::max(0.0, right - left - 2 * kTextInsetPoints);
        labels_[i]->SetFrame({x, 1, w, frame.height - 1});
        labels_[i]->SetText(parts_[i].text);
        labels_[i]->SetHidden(parts_[i].text.empty());
        plat::ControlChanged(labels_[i].get());
        left = right;
    }
}
