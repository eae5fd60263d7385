#include "toolkit/window/menus/info_bar.h"

#include "platform/ui/controls.h"
#include "platform/ui/view.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/base/window_manager.h"

#include <cmath>

namespace {

constexpr double kTextInsetPoints = 8;

} // namespace

LInfoBarBase::~LInfoBarBase()
{
    Destroy();
}

void LInfoBarBase::Create(LWindow* owner)
{
    if (!owner || !owner->view || bar_)
        return;
    window = owner;
    bar_ = plat::MakeRef<plat::View>(plat::Rect{0, -300, 8, 8});
    bar_->SetTag(kInfoBarControlId);
    bar_->SetHidden(true);
    label_ = plat::MakeRef<plat::TextLabel>();
    label_->darkTheme = owner->darkTheme;
    label_->truncation = 2;
    bar_->AddSubview(label_.get());
    owner->view->AddSubview(bar_.get());
    shown = false;
}

void LInfoBarBase::Destroy()
{
    if (bar_)
        bar_->RemoveFromSuperview();
    bar_ = nullptr;
    label_ = nullptr;
    shown = false;
}

int LInfoBarBase::Height() const
{
    if (!window)
        return 0;
    return int(std::trunc(window->charHeightPixels * 2.375 + 0.5));
}

void LInfoBarBase::Position(int left, int* bottom, int width)
{
    if (!shown || !bar_ || !window)
        return;
    int h = Height();
    window->PlaceSubview(bar_.get(), left, *bottom - h, width, h);
    plat::Rect f = bar_->Frame();
    label_->SetFrame({kTextInsetPoints, 0, std::max(0.0, f.width - 2 * kTextInsetPoints), f.height});
    plat::ControlChanged(label_.get());
    *bottom -= h;
}

void LInfoBarBase::ShowMessage(const char* text)
{
    if (!bar_)
        return;
    text_ = text ? text : "";
    label_->SetText(text_);
    plat::ControlChanged(label_.get());
    bool was = shown;
    shown = true;
    bar_->SetHidden(false);
    if (!was)
        Relayout();
}

void LInfoBarBase::Hide()
{
    if (!bar_ || !shown)
        return;
    shown = false;
    bar_->SetHidden(true);
    Relayout();
}

void LInfoBarBase::Relayout()
{
    if (LMacWindowManager* manager = GetWindowManager(window))
        manager->RelayoutControls();
}
