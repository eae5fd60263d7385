// Placement of native controls in window pixels: the bezel allowances of
// MoveControl, the dialog and wizard button rows, and wrapped-text heights.

#include "platform/graphics/font.h"
#include "platform/graphics/text_layout.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/combo_box.h"
#include "toolkit/controls/command_keys.h"
#include "toolkit/controls/control_support.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/window.h"

#include <algorithm>
#include <cmath>

using namespace controls_detail;

namespace {

const int32_t kCmdFinish = FourCharCode("fin!");
const int32_t kCmdBack = FourCharCode("Back");

struct Allowance
{
    double x = 0, y = 0, w = 0, h = 0; // points, except where pixels below
};

bool IsDark(plat::View* v)
{
    if (auto* b = dynamic_cast<LCocoaButtonImpl*>(v))
        return b->darkTheme;
    if (auto* p = dynamic_cast<LCocoaPullDownListImpl*>(v))
        return p->darkTheme;
    if (auto* c = dynamic_cast<LCocoaComboBoxImpl*>(v))
        return c->darkTheme;
    return false;
}

bool Present(LWindow* window, int32_t id)
{
    return LControl::Find(window->view.get(), id) != nullptr;
}

} // namespace

void LWindow::MoveControl(LWindow* window, int32_t id, int x, int y, int width, int height)
{
    if (!window || !window->view)
        return;
    plat::View* control = LControl::Find(window->view.get(), id);
    if (!control)
        return;
    double scale = GetBackingScaleFactor(window->view.get());
    auto px = [scale](double points) { return int(std::trunc(scale * points)); };
    if (!IsDark(control)) {
        if (auto* b = dynamic_cast<plat::Button*>(control)) {
            auto* cocoa = dynamic_cast<LCocoaButtonImpl*>(b);
            bool custom = cocoa && cocoa->isCustomDraw();
            bool exact = custom || b->buttonType == 4 || b->bezel == 6; // radio, shadowless square
            if (!exact) {
                // Horizontal and vertical allowances of the bezel's shadow.
                int a = 12, v = 3;
                if (b->buttonType == 7)
                    a = 4, v = 4;
                else if (b->buttonType == 1 || b->buttonType == 3)
                    a = 4;
                x -= px(a / 2);
                y -= px(v / 2);
                width += px(a);
                height += px(v);
            }
        } else if (dynamic_cast<plat::ComboBox*>(control)) {
            width += px(3);
            height += px(3);
        } else if (dynamic_cast<plat::PopUpButton*>(control)) {
            x -= px(3);
            width += px(6);
            height += px(3);
        }
    }
    window->PlaceSubview(control, x, y, width, height);
    plat::ControlChanged(control);
}

void LWindow::LayoutDialogButtons(LWindow* window, int w, int h)
{
    if (!window || !window->view)
        return;
    double U = window->charWidthPixels, V = window->charHeightPixels;
    double scale = GetBackingScaleFactor(window->view.get());
    int bh = Nearest(1.23 * V);
    int rowY = h - bh - Nearest(0.94 * V);
    int m = Nearest(2 * U);
    if (Present(window, kControlIdSeparator))
        MoveControl(window, kControlIdSeparator, m, rowY - Nearest(V), w - 2 * m, Nearest(2 * scale));
    if (Present(window, kCmdHelp))
        MoveControl(window, kCmdHelp, m, rowY, bh, bh);
    int right = w - m;
    int minWidth = int(96 * scale);
    if (Present(window, kCmdOK)) {
        int bw = std::max(LButton::GetIdealWidth(window, kCmdOK), minWidth);
        right = right - 4 - bw;
        MoveControl(window, kCmdOK, right, rowY, bw, bh);
        right -= Nearest(1.25 * U);
    }
    if (Present(window, kCmdCancel)) {
        int bw = std::max(LButton::GetIdealWidth(window, kCmdCancel), minWidth);
        MoveControl(window, kCmdCancel, right - 4 - bw, rowY, bw, bh);
    }
}

void LWindow::LayoutWizardButtons(LWindow* wizard, int w, int h)
{
    if (!wizard || !wizard->view)
        return;
    double U = wizard->charWidthPixels, V = wizard->charHeightPixels;
    double scale = GetBackingScaleFactor(wizard->view.get());
    int bh = Nearest(1.23 * V);
    int rowY = h - bh - Nearest(0.94 * V);
    int m = Nearest(2 * U);
    int right = w - m;
    if (Present(wizard, kCmdHelp))
        MoveControl(wizard, kCmdHelp, m, rowY, bh, bh);
    int minW = Nearest(12 * U);
    int bw =
        std::max({LButton::GetIdealWidth(wizard, kCmdOK), LButton::GetIdealWidth(wizard, kCmdFinish), minW});
    int slot = right - bw;
    if (Present(wizard, kCmdOK))
        MoveControl(wizard, kCmdOK, slot, rowY, bw, bh);
    if (Present(wizard, kCmdFinish))
        MoveControl(wizard, kCmdFinish, slot, rowY, bw, bh);
    int gap = Nearest(1.25 * U);
    int backW = std::max(LButton::GetIdealWidth(wizard, kCmdBack), minW);
    int backX = slot - gap - backW;
    if (Present(wizard, kCmdBack))
        MoveControl(wizard, kCmdBack, backX, rowY, backW, bh);
    int cancelW = std::max(LButton::GetIdealWidth(wizard, kCmdCancel), int(96 * scale));
    if (Present(wizard, kCmdCancel))
        MoveControl(wizard, kCmdCancel, backX - gap - cancelW, rowY, cancelW, bh);
}

int LWindow::MeasureWrappedTextHeight(LWindow* window, double pointSize, const char* text, int width)
{
    if (!text || !*text || pointSize <= 0)
        return 0;
    double scale = window && window->view ? GetBackingScaleFactor(window->view.get()) : 1.0;
    platform::TextLayout layout;
    platform::TextStyle style;
    style.font = platform::Font::System(pointSize);
    layout.SetStyle(style);
    layout.SetParagraphBreak(platform::LineBreak::WordWrap);
    layout.SetContainer(std::max(1.0, width / scale), platform::TextLayout::kUnbounded);
    layout.SetText(text);
    int n = layout.LineCount();
    if (n <= 0)
        return 0;
    double s = std::floor(pointSize / 3);
    double height = n * pointSize + (n + 1) * s;
    return int(std::trunc(std::ceil(scale * height)));
}

int LWindow::MeasureTextHeight(LWindow* window, int32_t id, const char* text, int width)
{
    if (!window || !window->view)
        return 0;
    if (id > 0 && !LControl::Find(window->view.get(), id))
        return 0;
    // Controls use the label font of the system size.
    return MeasureWrappedTextHeight(window, platform::SystemFontSize(), text, width);
}
