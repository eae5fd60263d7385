/*
 * Places single-line controls at a height taken from the window's character height, ignoring the
 * height the cell is given; the pair cell moves its first control only, but shows, hides and tests
 * both ids.
 */
#include "toolkit/paint/meters/line_cells.h"

#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"

#include <cmath>

namespace {

int32_t LineHeightTimes(const LWindow* window, double k)
{
    // Adding 0.5 before truncating rounds to the nearest pixel: 16 x 1.23 = 19.68 gives 20. A null
    // window gives 0.
    return int32_t(std::trunc(k * (window ? window->charHeightPixels : 0) + 0.5));
}

bool Shown(LWindow* window, int32_t id)
{
    platform::View* control = window && window->view ? LControl::Find(window->view.get(), id) : nullptr;
    return control && control->Superview() && !control->IsHiddenOrHasHiddenAncestor();
}

} // namespace

void LSingleLineControlCell::Layout(LWindow* window, int32_t x, int32_t y, int32_t width, int32_t)
{
    LWindow::MoveControl(window, controlId, x, y + 1, width, LineHeightTimes(window, 1.23));
}

void LControlPairCell::Layout(LWindow* window, int32_t x, int32_t y, int32_t width, int32_t)
{
    LWindow::MoveControl(window, controlId, x, y, width, LineHeightTimes(window, 1.29));
}

void LControlPairCell::Show(LWindow* window, bool show)
{
    LWindow::ShowControls(window, controlId, controlId + 1, show);
}

bool LControlPairCell::IsShown(LWindow* window)
{
    return Shown(window, controlId) && Shown(window, controlId + 1);
}
