/*
 * Keeps a strip of up to eight parts at the bottom of a window and lays other controls into it.
 * Create binds the strip to a view and stores the owner's address with that view, so the static
 * functions, which know only the view, can find the object again. Changes to the edges or to the
 * part of an embedded control run the layout, which derives the widths first and then the frames.
 * Part widths are in pixels and frames in points, so the layout divides by the backing scale.
 */
#include "toolkit/window/menus/status_bar.h"

#include "platform/ui/controls.h"
#include "platform/ui/view.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Only the address of this constant matters: it is the key of the associated data.
const char kStatusBarKey = 0;

constexpr size_t kMaxTextBytes = 259;

// Null becomes an empty string. If a two-byte character lies at bytes 258 and 259, s[259] is a
// continuation byte, so n falls to 258 and the whole character is dropped.
std::string Cut(const char* text)
{
    std::string s = text ? text : "";
    if (s.size() > kMaxTextBytes) {
        size_t n = kMaxTextBytes;
        // Never end inside a UTF-8 sequence.
        while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
            --n;
        s.resize(n);
    }
    return s;
}

// A view of another type has no minimum, and 0 lets it show at any width that is not negative.
int MinimumWidthPoints(platform::View* slider)
{
    if (auto* volume = dynamic_cast<LCocoaVolumeSliderImpl*>(slider))
        return volume->minimumWidthPoints();
    return 0;
}

} // namespace

// The pointer is stored as an integer and is valid only while the object lives, so Destroy sets
// the entry to 0 while the view is still there.
LStatusBar* GetStatusBarOfView(const platform::View* view)
{
    if (!view)
        return nullptr;
    return reinterpret_cast<LStatusBar*>(uintptr_t(LAssociatedData::GetData(view, &kStatusBarKey)));
}

LStatusBar::LStatusBar() = default;

LStatusBar::~LStatusBar()
{
    statusIcon_.Release();
    for (int i = kMaxParts - 1; i >= 0; --i) {
        parts_[size_t(i)].image.Release();
        parts_[size_t(i)].icon.Release();
    }
    // Does nothing when the bar was never created or has been removed already.
    Destroy();
}

LWindow* LStatusBar::Window() const
{
    return painter_.window;
}

// At a backing scale of 2 the 30 points give 60 pixels.
int LStatusBar::HeightPixels(const platform::View* view)
{
    return int(kStatusBarHeightPoints * GetBackingScaleFactor(view));
}

void LStatusBar::GetClientSize(LWindow* window, int* width, int* height)
{
    *width = *height = 0;
    if (!window || !window->view)
        return;
    platform::View* v = window->view.get();
    double s = GetBackingScaleFactor(v);
    *width = int(std::lround(v->Frame().width * s));
    *height = int(std::lround(v->Frame().height * s));
    // The bar's presence alone counts here; whether it is hidden is not asked, unlike in
    // PositionInWindow.
    if (LControl::Find(v, kStatusBarControlId))
        *height -= HeightPixels(v);
}

// With a client height of 800 pixels and a bar of 60, the bar goes to y 740 and the caller gets
// 740 back, so what is placed next ends above it.
void LStatusBar::PositionInWindow(platform::View* windowView, int* clientWidth, int* clientHeight)
{
    platform::View* bar = LControl::Find(windowView, kStatusBarControlId);
    if (!bar)
        return;
    int h = HeightPixels(windowView);
    LWindow* window = GetBoundWindow(windowView);
    if (window)
        window->PlaceSubview(bar, 0, *clientHeight - h, *clientWidth, h);
    LStatusBar* owner = GetStatusBarOfView(windowView);
    if (!bar->IsHidden())
        *clientHeight -= h;
    // The embedded controls take their y from the bar's frame, so they follow only after the bar
    // has been placed.
    if (owner && owner->bar_.get() == bar)
        owner->LayoutEmbeddedControls();
}

void LStatusBar::Create(platform::View* view)
{
    LWindow* window = GetBoundWindow(view);
    if (!window || bar_)
        return;
    // This frame is provisional; PositionInWindow below asks for the real place.
    auto host = platform::MakeRef<LCocoaPaintControlImpl>(platform::Rect{0, -300, 8, kStatusBarHeightPoints},
                                                       kStatusBarControlId, window);
    bar_ = host;
    view->AddSubview(bar_.get());
    rememberedView_ = view;
    painter_.Attach(window, kStatusBarControlId);
    for (auto& p : parts_)
        p.rightEdge = -1;
    partCount_ = 1;
    // Must precede PositionInWindow, which finds the owner through this entry to lay out the
    // parts.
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
    painter_.Detach();
    bar_->RemoveFromSuperview();
    bar_ = nullptr;
    rememberedView_ = nullptr;
    toolTipShown = false;
}

// Walks from the left with the pixels used and the pixels left. In a bar of 1000 pixels the edges
// 200, 500 and -1 give the widths 200, 300 and 500; a second -1 would find nothing left and get 0.
void LStatusBar::ComputeWidths()
{
    LWindow* window = Window();
    if (!window || !window->view)
        return;
    double s = GetBackingScaleFactor(window->view.get());
    int remainder = int(window->view->Frame().width * s);
    int sum = 0;
    for (int i = 0; i < partCount_; ++i) {
        LStatusBarPart& p = parts_[size_t(i)];
        int w = p.rightEdge == -1 ? remainder : std::max(p.rightEdge - sum, 0);
        p.width = w;
        sum += w;
        remainder -= w;
    }
}

void LStatusBar::SetParts(int count, const int* rightEdges)
{
    count = std::clamp(count, 0, kMaxParts);
    // Records past the count go back to -1, as do all of them when no edges are given; texts,
    // images and commands stay.
    for (int i = 0; i < kMaxParts; ++i)
        parts_[size_t(i)].rightEdge = (i < count && rightEdges) ? rightEdges[i] : -1;
    partCount_ = std::max(count, 1);
    LayoutEmbeddedControls();
    Redraw();
}

void LStatusBar::SetText(int part, const char* text)
{
    if (part < 0 || part >= partCount_)
        return;
    SetPartText(text, part);
}

void LStatusBar::SetPartText(const char* text, int part)
{
    // Null leaves the old text in place; an empty string clears it.
    if (!text || part < 0 || part >= kMaxParts)
        return;
    parts_[size_t(part)].text = Cut(text);
    // Added parts keep their stored edge, -1 by default. As the first -1 part takes all the width
    // left, such parts are 0 wide until SetParts gives them edges.
    if (partCount_ < part + 1) {
        partCount_ = part + 1;
        ComputeWidths();
    }
    Redraw();
}

// The pointer belongs to the part's string and holds only until that text changes.
const char* LStatusBar::GetText(int part) const
{
    if (part < 0 || part >= partCount_)
        return "";
    return parts_[size_t(part)].text.c_str();
}

// Reaches all eight records, also those past the part count, so tips, images and icons can be set
// before a part is in use.
const LStatusBarPart* LStatusBar::Part(int index) const
{
    return index >= 0 && index < kMaxParts ? &parts_[size_t(index)] : nullptr;
}

LStatusBarPart* LStatusBar::Part(int index)
{
    return index >= 0 && index < kMaxParts ? &parts_[size_t(index)] : nullptr;
}

int LStatusBar::PartWidth(int index) const
{
    return index >= 0 && index < partCount_ ? parts_[size_t(index)].width : 0;
}

// With widths of 200 and 300, x 199 is in part 0 and x 200 in part 1. A part of width 0 leaves the
// total unchanged, so from x 0 on it is never hit.
int LStatusBar::PartAt(int x) const
{
    int total = 0;
    for (int i = 0; i < partCount_; ++i) {
        total += parts_[size_t(i)].width;
        if (x < total)
            return i;
    }
    return -1;
}

void LStatusBar::SetPartToolTip(int part, const char* tip)
{
    if (LStatusBarPart* p = Part(part))
        p->toolTip = Cut(tip);
}

void LStatusBar::SetPartImage(int part, const LGuiImage& image)
{
    if (LStatusBarPart* p = Part(part)) {
        p->image = image;
        Redraw();
    }
}

void LStatusBar::SetPartIcon(int part, const LGuiIcon& icon, int32_t command, int32_t iconX, platform::View* partView)
{
    if (LStatusBarPart* p = Part(part)) {
        p->icon = icon;
        p->iconCommand = command;
        // The next layout overwrites this if the part holds the volume slider and the icon has an
        // image.
        p->iconX = iconX;
        p->view = partView;
        Redraw();
    }
}

void LStatusBar::SetPartCommand(int part, int32_t command)
{
    // Without a status icon the call has no effect, so SetStatusIcon has to come first.
    if (statusIcon_.IsEmpty() || part < 0 || part >= partCount_)
        return;
    parts_[size_t(part)].image = statusIcon_;
    Redraw();
    parts_[size_t(part)].command = command;
}

void LStatusBar::Show(bool show)
{
    if (!bar_)
        return;
    bar_->SetHidden(!show);
    if (volumeSlider_)
        volumeSlider_->SetHidden(!show);
}

bool LStatusBar::IsShown() const
{
    return bar_ && !bar_->IsHidden();
}

void LStatusBar::SetIndicatorAfter(int n)
{
    indicatorAfter_ = std::clamp(n, 0, kMaxParts);
    LayoutEmbeddedControls();
}

void LStatusBar::SetProgressPart(int part, int maxWidth)
{
    // Part 8 and above become 0, meaning none. Negative values are kept but count as none too,
    // since the later tests ask for more than 0.
    progressPart_ = part < kMaxParts ? part : 0;
    progressWidth_ = maxWidth;
    LWindow* window = Window();
    if (progressPart_ > 0 && window && window->view && !LControl::Find(window->view.get(), kStatusBarProgressId)) {
        LProgressBar::Create(window, kStatusBarProgressId);
        if (platform::View* bar = LControl::Find(window->view.get(), kStatusBarProgressId))
            bar->SetHidden(true);
    }
    LayoutEmbeddedControls();
}

void LStatusBar::ShowProgress(bool show)
{
    LWindow* window = Window();
    if (!window || !window->view)
        return;
    if (platform::View* bar = LControl::Find(window->view.get(), kStatusBarProgressId))
        bar->SetHidden(!show);
    if (!show)
        Redraw();
}

void LStatusBar::SetProgress(double fraction)
{
    LWindow* window = Window();
    if (!window || !window->view)
        return;
    LProgressBar::SetValue(window->view.get(), kStatusBarProgressId, fraction);
    ShowProgress(fraction < 1.0);
}

void LStatusBar::SetVolumeSlider(platform::View* slider, int part)
{
    // Held as a plain pointer: the caller keeps the slider alive and passes null here before it
    // goes.
    volumeSlider_ = slider;
    volumeSliderPart_ = part < kMaxParts ? part : 0;
    LayoutEmbeddedControls();
}

void LStatusBar::Redraw()
{
    if (Window())
        painter_.Redraw();
}

void LStatusBar::LayoutEmbeddedControls()
{
    LWindow* window = Window();
    if (!window || !window->view || !bar_ || !window->IsAlive())
        return;
    ComputeWidths();
    platform::View* root = window->view.get();
    const double s = GetBackingScaleFactor(root);
    const int m = int(window->charWidthPixels * 1.25 + 0.5);
    const platform::Rect strip = bar_->Frame();
    auto sumBefore = [&](int n) {
        int sum = 0;
        for (int i = 0; i < n && i < partCount_; ++i)
            sum += parts_[size_t(i)].width;
        return sum;
    };

    // With 300 pixels of parts before it and a scale of 2, x is (300 + 10) / 2 = 155 points.
    if (indicatorAfter_ > 0)
        if (platform::View* indicator = LControl::Find(root, kStatusBarIndicatorId))
            indicator->SetFrame({(sumBefore(indicatorAfter_) + 10) / s, strip.y + 12, 12 / s, 12});

    if (progressPart_ > 0)
        if (platform::View* progress = LControl::Find(root, kStatusBarProgressId)) {
            int available = PartWidth(progressPart_) - 2 * m - 7;
            // A bar narrower than the room is pushed to the right. With 357 pixels available and a
            // maximum of 100, the width is 100 and the push 257; a maximum above 357 is ignored.
            int width = available, push = 0;
            if (progressWidth_ != -1 && progressWidth_ != available && progressWidth_ <= available) {
                width = progressWidth_;
                push = available - progressWidth_;
            }
            progress->SetFrame({(sumBefore(progressPart_) + push + m) / s,
                                strip.y + double((int(strip.height) - 6) / 2), width / s, 6});
        }

    if (volumeSliderPart_ > 0 && volumeSlider_) {
        const int q = volumeSliderPart_;
        const int before = sumBefore(q);
        int width = PartWidth(q);
        if (width <= 0)
            width = painter_.width - before;
        int available = width - int(7 * s) - 2 * m;
        LStatusBarPart& part = parts_[size_t(q)];
        // The icon takes 16 pixels and one margin from the slider and sits to its right. With a
        // part of 400, a scale of 2 and m of 18, available falls from 350 to 316.
        if (!part.icon.image.IsEmpty()) {
            available -= 16 + m;
            part.iconX = before + 2 * m + available;
        }
        // The minimum is in points, so the pixels are divided by the scale before the comparison.
        if (IsShown() && available / s >= MinimumWidthPoints(volumeSlider_)) {
            double h = std::lround(window->charHeightPixels * 1.29) / s;
            volumeSlider_->SetFrame({(before + 10) / s, strip.y + (strip.height - h) / 2, available / s, h});
            volumeSlider_->SetHidden(false);
        } else {
            volumeSlider_->SetHidden(true);
        }
    }
}
