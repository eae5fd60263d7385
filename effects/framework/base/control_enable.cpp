/*
 * Picks the way to enable a control from the class of its view, with plain enabling by id as the
 * fallback.
 */
#include "effects/framework/base/control_enable.h"

#include "platform/ui/controls.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"

void EnableEffectControl(LWindow* w, int32_t id, bool on)
{
    platform::View* v = w && w->view ? LControl::Find(w->view.get(), id) : nullptr;
    // A null view fails both casts and ends in the fallback too.
    if (auto* host = dynamic_cast<LCocoaPaintControlImpl*>(v)) {
        host->SetEnabled(on);
        host->SetNeedsDisplay();
    } else if (dynamic_cast<platform::TextLabel*>(v)) {
        LControl::EnableView(v, on);
    } else {
        LControl::Enable(w, id, on);
    }
}
