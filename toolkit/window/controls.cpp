/*
 * Creates native controls in a window's content view and later reaches them by id alone, since the
 * id is stored as the view's tag and no control pointers are kept. A new label, button or progress
 * bar waits at a placeholder frame until MoveControl or LayoutDialogButtons gives it its real
 * place. Callers work in window pixels while native frames are in points, so the backing scale
 * converts between the two.
 */
#include "toolkit/window/controls.h"

#include "platform/ui/controls.h"
#include "toolkit/window/command_routing.h"
#include "toolkit/window/geometry.h"
#include "toolkit/window/window.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPlaceholderY = -300;
constexpr int32_t kSeparatorId = 9501;

int Round(double v)
{
    return int(v + 0.5);
}

// Null when the id is missing or belongs to a control of another type, so a progress call aimed at
// a button's id does nothing.
template <class T> T* FindControl(LWindow* window, int32_t id)
{
    if (!window || !window->view)
        return nullptr;
    return dynamic_cast<T*>(LControl::Find(window->view.get(), id));
}

void AddControlView(LWindow* window, plat::View* control, int32_t id)
{
    // LButton::Create looks the button up by id right after this, so the tag and the place in the
    // view tree must both be set here.
    control->SetTag(id);
    window->view->AddSubview(control);
    plat::ControlChanged(control);
}

} // namespace

void LTextStatic::CreateStyled(LWindow* window, int32_t id, const char* text, const LTextStaticStyle& style)
{
    if (!window || !window->view)
        return;
    double scale = GetBackingScaleFactor(window->view.get());
    // The height is rounded in whole pixels and then divided back to points: with charHeightPixels
    // 34 at scale 2, 41.82 becomes 42 pixels, or 21 points.
    auto label = plat::MakeRef<plat::TextLabel>(
        plat::Rect{0, kPlaceholderY, 8, Round(1.23 * window->charHeightPixels) / scale});
    label->text = text ? text : "";
    label->truncation = style.truncation;
    label->alignment = style.alignment;
    label->darkTheme = window->darkTheme;
    AddControlView(window, label.get(), id);
}

void LTextStatic::SetText(LWindow* window, int32_t id, const char* text)
{
    if (auto* label = FindControl<plat::TextLabel>(window, id)) {
        label->SetText(text ? text : "");
        plat::ControlChanged(label);
    }
}

void LButton::Create(LWindow* window, int32_t id, const char* text, const LButtonStyle& style)
{
    if (!window || !window->view)
        return;
    auto button = plat::MakeRef<plat::Button>(plat::Rect{0, kPlaceholderY, 96, 21});
    button->title = text ? text : "";
    // The handler captures nothing: the id comes from the sender's tag and the window is looked up
    // at click time, so the button holds no window pointer that could go stale.
    button->action = [](plat::Button* sender) {
        // The id goes as a command to the nearest window object, after the click.
        for (plat::View* v = sender; v; v = v->Superview())
            if (LWindow* window = GetBoundWindow(v)) {
                PostCommandToWindowView(v, sender->Tag(), 0, window);
                return;
            }
    };
    AddControlView(window, button.get(), id);
    if (style.isDefault)
        SetDefaultKey(window->view.get(), id);
}

void LButton::SetCancelKey(plat::View* windowView)
{
    if (auto* button = dynamic_cast<plat::Button*>(LControl::Find(windowView, kCmdCancel))) {
        button->keyEquivalent = "\x1b";
        button->pushType = true;
        plat::ControlChanged(button);
    }
}

void LButton::SetDefaultKey(plat::View* windowView, int32_t id)
{
    if (auto* button = dynamic_cast<plat::Button*>(LControl::Find(windowView, id))) {
        button->keyEquivalent = "\r";
        button->pushType = true;
        plat::ControlChanged(button);
    }
}

void LProgressBar::Create(LWindow* window, int32_t id)
{
    if (!window || !window->view)
        return;
    auto bar = plat::MakeRef<plat::ProgressIndicator>(plat::Rect{0, kPlaceholderY, 500, 30});
    AddControlView(window, bar.get(), id);
}

void LProgressBar::SetValue(LWindow* window, int32_t id, double fraction)
{
    if (auto* bar = FindControl<plat::ProgressIndicator>(window, id)) {
        // NaN is replaced first because clamp would hand it through: its comparisons with NaN are
        // false.
        bar->SetValue(std::clamp(std::isnan(fraction) ? 0.0 : fraction, 0.0, 1.0));
        plat::ControlChanged(bar);
    }
}

void LProgressBar::SetIndeterminate(LWindow* window, int32_t id, bool indeterminate)
{
    if (auto* bar = FindControl<plat::ProgressIndicator>(window, id)) {
        bar->indeterminate = indeterminate;
        plat::ControlChanged(bar);
    }
}

void AddImageControl(LWindow* window, int32_t id, int32_t imageId, int x, int y, int width, int height)
{
    if (!window || !window->view)
        return;
    auto image = plat::MakeRef<plat::ImageView>();
    image->resourceId = imageId;
    AddControlView(window, image.get(), id);
    window->PlaceSubview(image.get(), x, y, width, height);
}

void MoveControl(LWindow* window, int32_t id, int x, int y, int width, int height)
{
    if (!window || !window->view)
        return;
    if (plat::View* control = LControl::Find(window->view.get(), id)) {
        window->PlaceSubview(control, x, y, width, height);
        plat::ControlChanged(control);
    }
}

void GetControlRect(LWindow* window, int32_t id, int* x, int* y, int* width, int* height)
{
    *x = *y = *width = *height = 0;
    if (!window || !window->view)
        return;
    plat::View* control = LControl::Find(window->view.get(), id);
    if (!control)
        return;
    double s = GetBackingScaleFactor(window->view.get());
    // Points are scaled back to pixels, and only a top-level window's y gains the tool bar height.
    // At scale 2 without a tool bar, a frame at 10, 20 of 96 by 21 gives 20, 40, 192 and 42.
    plat::Rect f = control->Frame();
    *x = Round(f.x * s);
    *y = Round(f.y * s) + (window->isTopLevel ? GetToolbarHeight(window->view.get()) : 0);
    *width = Round(f.width * s);
    *height = Round(f.height * s);
}

void LayoutDialogButtons(LWindow* window, int clientWidth, int clientHeight)
{
    if (!window || !window->view)
        return;
    // Worked example at scale 1 with an 8 by 17 cell and a 500 by 300 client area: margin 16,
    // bottom 16, gap 10, buttons 96 by 21, so the row starts at y 263 and the separator lies at
    // 247.
    double a = window->charWidthPixels, l = window->charHeightPixels;
    double scale = GetBackingScaleFactor(window->view.get());
    int margin = Round(2 * a), bottom = Round(0.94 * l), gap = Round(1.25 * a);
    int height = Round(1.23 * l);
    int y = clientHeight - bottom - height;
    int width = std::max(Round(96 * scale), Round(12 * a));
    plat::View* root = window->view.get();
    if (LControl::Find(root, kSeparatorId))
        MoveControl(window, kSeparatorId, 0, y - bottom, clientWidth, 1);
    // The right edge moves left only when OK exists. In the example OK gets x 388 and Cancel x
    // 282; without OK, Cancel takes 388 itself.
    int right = clientWidth - margin;
    if (LControl::Find(root, kCmdOK)) {
        MoveControl(window, kCmdOK, right - width, y, width, height);
        right -= width + gap;
    }
    if (LControl::Find(root, kCmdCancel))
        MoveControl(window, kCmdCancel, right - width, y, width, height);
    if (LControl::Find(root, kCmdHelp))
        MoveControl(window, kCmdHelp, margin, y, height, height);
}
