/*
 * Creates labels, progress bars, image views and the standard dialog buttons in a window, and
 * later finds them again by id to change their text, value, colour or state. Creation goes through
 * AddControlView or LButton, and the setters look the control up anew each time, so an unknown id
 * or a control of another type is skipped. Enabling passes through the disabled-pane check before
 * it touches the control. Positions and sizes are handled in points here, and the measuring
 * functions convert them to pixels with the backing scale.
 */
#include "toolkit/window/base/controls.h"

#include "core/formats/rounding.h"
#include "platform/graphics/font.h"
#include "platform/graphics/text_layout.h"
#include "platform/ui/controls.h"
#include "platform/ui/tab_view.h"
#include "toolkit/controls/dark/dark_theme.h"
#include "toolkit/controls/text_static.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/pane_enable.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/paint/gui_image.h"

#include <algorithm>
#include <cstdio>
#include <cmath>

namespace {

// Provisional y for new labels and progress bars, which keeps them away from the visible rows
// until they are given a real frame.
constexpr double kPlaceholderY = -300;

template <class T> T* FindControl(LWindow* window, int32_t id)
{
    if (!window || !window->view)
        return nullptr;
    // The cast gives null when the id belongs to another kind of control, so callers need only one
    // test.
    return dynamic_cast<T*>(LControl::Find(window->view.get(), id));
}

void AddControlView(LWindow* window, platform::View* control, int32_t id)
{
    // The tag is also the command id that PostControlAction sends, so a control's id and its
    // command are the same number.
    control->SetTag(id);
    window->view->AddSubview(control);
    platform::ControlChanged(control);
}

} // namespace

void LTextStatic::CreateStyled(LWindow* window, int32_t id, const char* text, const LTextStaticStyle& style)
{
    if (!window || !window->view)
        return;
    double scale = GetBackingScaleFactor(window->view.get());
    // The height is rounded in pixels and then turned into points, which keeps it on whole pixels:
    // a character height of 20 gives 24.6, rounded to 25, and at scale 2 that is 12.5 points.
    auto label = platform::MakeRef<LCocoaTextStaticImpl>(
        platform::Rect{0, kPlaceholderY, 8, RoundAddHalfTruncate(1.23 * window->charHeightPixels) / scale});
    label->text = text ? text : "";
    label->truncation = style.truncation;
    label->alignment = style.alignment;
    AddControlView(window, label.get(), id);
    if (window->darkTheme)
        EnableDarkTheme(label.get(), true);
}

void LTextStatic::SetText(LWindow* window, int32_t id, const char* text)
{
    // Null leaves the text as it is; an empty string clears it.
    if (!text)
        return;
    if (auto* label = FindControl<platform::TextLabel>(window, id)) {
        label->SetText(text);
        platform::ControlChanged(label);
    }
}

void LProgressBar::Create(LWindow* window, int32_t id)
{
    if (!window || !window->view)
        return;
    auto bar = platform::MakeRef<platform::ProgressIndicator>(platform::Rect{0, kPlaceholderY, 500, 30});
    // SetValue relies on this range when it turns a fraction into 0 to 100.
    bar->maxValue = 100;
    AddControlView(window, bar.get(), id);
}

void LProgressBar::SetValue(platform::View* view, int32_t id, double fraction)
{
    if (auto* bar = dynamic_cast<platform::ProgressIndicator*>(LControl::Find(view, id))) {
        // A fraction outside 0..1 (or NaN) would draw past the bar's ends.
        bar->SetValue(100 * std::clamp(std::isnan(fraction) ? 0.0 : fraction, 0.0, 1.0));
        platform::ControlChanged(bar);
    }
}

void LProgressBar::SetValue(LWindow* window, int32_t id, double fraction)
{
    if (window && window->view)
        SetValue(window->view.get(), id, fraction);
}

void LProgressBar::SetIndeterminate(platform::View* view, int32_t id)
{
    if (auto* bar = dynamic_cast<platform::ProgressIndicator*>(LControl::Find(view, id))) {
        bar->indeterminate = true;
        platform::ControlChanged(bar);
    }
}

void LProgressBar::SetDeterminate(platform::View* view, int32_t id)
{
    if (auto* bar = dynamic_cast<platform::ProgressIndicator*>(LControl::Find(view, id))) {
        bar->indeterminate = false;
        platform::ControlChanged(bar);
    }
}

void LProgressBar::SetIndeterminate(LWindow* window, int32_t id, bool indeterminate)
{
    if (!window || !window->view)
        return;
    if (indeterminate)
        SetIndeterminate(window->view.get(), id);
    else
        SetDeterminate(window->view.get(), id);
}

void LTextStatic::SetTextColor(platform::View* view, int32_t id, const LGuiColor& colour)
{
    if (auto* label = dynamic_cast<platform::TextLabel*>(LControl::Find(view, id))) {
        // Marks the colour as set explicitly. Components go from 0..255 to 0..1, so 51 becomes
        // 0.2, and alpha is not used.
        label->hasTextColor = true;
        label->textRed = colour.rgb.Red8() / 255.0;
        label->textGreen = colour.rgb.Green8() / 255.0;
        label->textBlue = colour.rgb.Blue8() / 255.0;
        label->SetNeedsDisplay();
        platform::ControlChanged(label);
    }
}

void LControl::EnableView(platform::View* control, bool enable)
{
    // True means the pane is off and has noted the enable for later. A disable inside such a pane
    // is noted too but still carried out below.
    if (DeferToDisabledPane(control, enable))
        return;
    // A static text shows its state by its colour.
    if (auto* label = dynamic_cast<platform::TextLabel*>(control); label && !dynamic_cast<platform::HyperLink*>(label)) {
        // Hyperlinks do not take this branch; they are switched like ordinary controls below.
        SetStaticTextEnabledDarkTheme(label, enable);
        return;
    }
    // Null gets this far because the pane check and the cast above both accept it.
    if (!control || !control->AnswersEnabled())
        return;
    control->SetEnabled(enable);
    control->SetNeedsDisplay();
    platform::ControlChanged(control);
}

int LControl::MeasureLabelTextWidth(const char* text)
{
    platform::TextLayout layout;
    platform::TextStyle style;
    style.font = platform::Font::Label(platform::SystemFontSize());
    layout.SetStyle(style);
    layout.SetParagraphBreak(platform::LineBreak::Clip);
    layout.SetText(text ? text : "");
    double s = 1.0;
    // Uses the main screen's scale, never below 1, and 1 when there is no screen.
    if (const platform::Screen* main = platform::Screen::Main())
        s = std::max(1.0, main->BackingScale());
    // Rounded up so that the text is not clipped: 40.2 points at scale 2 is 80.4, reported as 81
    // pixels.
    return int(std::ceil(layout.Measure().width * s));
}

void AddOkCancelHelpButtons(LWindow* window, const char* okText)
{
    if (!window || !window->view)
        return;
    LButtonStyle standard;
    LButton::Create(window, kCmdOK, okText, standard);
    // The button is addressed by view and id, so it has to be created first. The three ids are the
    // ones LWindow::OnCommand handles as OK, Cancel and Help.
    LButton::SetDefaultKey(window->view.get(), kCmdOK);
    LButton::Create(window, kCmdCancel, "Cancel", standard);
    LButton::SetCancelKey(window->view.get());
    LButton::Create(window, kCmdHelp, "", standard);
}

void GetDarkThemeBackgroundColour(LGuiColor* out)
{
    GetDarkBackgroundColour(out);
}

void EnableDarkThemeRecursive(platform::View* view, bool dark)
{
    ApplyDarkThemeToSubviews(view, dark);
}

void ApplyDarkTheme(LWindow* window)
{
    if (!window || !window->darkTheme || !window->view)
        return;
    // A pane follows its host: nothing when the host is light.
    if (!window->isTopLevel)
        if (LWindow* host = window->HostWindow(); host && host != window && !host->darkTheme)
            return;
    if (auto* content = dynamic_cast<LCocoaWindowContentView*>(window->view.get()))
        content->SetHasDarkBackground(true);
    // Only a top-level window changes its native style; a pane would otherwise restyle the window
    // it sits in.
    if (window->nsWindow && window->isTopLevel)
        window->nsWindow->SetStyle(window->nsWindow->Style() | platform::kStyleTextured);
    EnableDarkThemeRecursive(window->view.get(), true);
}

void AddImageControl(LWindow* window, int32_t id, int32_t imageId, int x, int y, int width, int height)
{
    if (!window || !window->view)
        return;
    auto image = platform::MakeRef<platform::ImageView>();
    image->resourceId = imageId;
    AddControlView(window, image.get(), id);
    window->PlaceSubview(image.get(), x, y, width, height);
    // An id below 1 still leaves a tagged and placed image view, just without a picture.
    if (imageId < 1)
        return;
    // A missing resource leaves the control empty.
    char name[16];
    // The resource name is the id in decimal; the longest, 2147483647, takes 11 bytes with its
    // terminator.
    std::snprintf(name, sizeof name, "%d", imageId);
    LGuiImage picture;
    if (picture.LoadResourceBitmap(name))
        image->SetImage(picture.Image());
}

void GetControlRect(LWindow* window, int32_t id, int* x, int* y, int* width, int* height)
{
    *x = *y = *width = *height = 0;
    // The results are already zero here, so a missing window or control reads as an empty
    // rectangle. All four pointers must be valid.
    if (!window || !window->view)
        return;
    platform::View* control = LControl::Find(window->view.get(), id);
    if (!control)
        return;
    // Frames are in points and the results in pixels: at scale 2 a frame of 10, 20.5, 100, 22
    // gives 20, 41, 200, 44. In a top-level window the toolbar height is added to y, so a toolbar
    // of 76 makes it 117.
    double s = GetBackingScaleFactor(window->view.get());
    platform::Rect f = control->Frame();
    *x = RoundAddHalfTruncate(f.x * s);
    *y = RoundAddHalfTruncate(f.y * s) + (window->isTopLevel ? GetToolbarHeight(window->view.get()) : 0);
    *width = RoundAddHalfTruncate(f.width * s);
    *height = RoundAddHalfTruncate(f.height * s);
}
