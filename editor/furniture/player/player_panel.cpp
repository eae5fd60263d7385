/*
 * Keeps a list of button records, makes a child view for each, places them side by side and routes
 * their clicks to commands. The text, image and colour setters write the record and then message
 * the view if there is one, so they work before and after CreateButtons, which sends the recorded
 * values to the views. The head of the list is the right end of the bar, and both CreateButtons
 * and Layout rely on that. On a click OnChildNotification combines the record with the view's
 * answers to pick the command for Send.
 */
#include "editor/furniture/player/player_panel.h"

#include "editor/furniture/player/player_button_views.h"
#include "toolkit/paint/widgets/control_views.h"
#include "toolkit/paint/views/view_sends.h"
#include "toolkit/paint/widgets/widget_paint.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"
#include "toolkit/window/paint/picture_ids.h"

#include <cmath>

using namespace viewmsg;

namespace {

void SendActiveFill(LView* v, LRGBColor colour)
{
    if (!v)
        return;
    // The payload is three 16-bit channels in the order red, green, blue. It lives on this stack
    // frame, so it is valid only during the HandleEvent call.
    const uint16_t rgb[3] = {colour.red, colour.green, colour.blue};
    LTypedValue m = LTypedValue::Record(kSetActiveFill, rgb, sizeof rgb);
    v->HandleEvent(m);
}

} // namespace

// Ids outside 111 to 130 give 0. For button 118 the offset from the first image is 7 * 2 = 14 in
// the normal state and 15 for any other state.
int32_t GetPlayerButtonImageId(int32_t buttonId, int state)
{
    if (buttonId < 111 || buttonId > 130)
        return 0;
    // Two images per button from the first on: normal, then pressed or active.
    return pictures::kFirstPlayerButton + (buttonId - 111) * 2 + (state ? 1 : 0);
}

KRPlayerPanel::KRPlayerPanel() : LViewWindow(0) {}

KRPlayerPanel::~KRPlayerPanel()
{
    if (!buttons.empty()) {
        // The panel leaves its host while the records still exist, and with the callback emptied
        // Send can no longer call into whoever supplied it.
        DetachFromHost();
        sendCommand = nullptr;
    }
    buttons.clear();
    created.clear();
}

// Needs an owner whose view already exists; otherwise it returns without attaching. A control that
// already has this id is used as the host instead of adding a second one.
void KRPlayerPanel::Create(LWindow* owner, int32_t id)
{
    if (!owner || !owner->view)
        return;
    if (!LControl::Find(owner->view.get(), id))
        AddPaintControlHost(owner, id);
    AttachToHost(owner, id);
}

void KRPlayerPanel::UpdateFromHost()
{
    if (!adapter.view)
        return;
    adapter.UpdateSizeFromView();
    adapter.OnSize();
}

// Finds the record or makes an empty one at the head. The reference stays valid while more buttons
// are added, because a std::list does not move its elements.
KRPlayerButtonInfo& KRPlayerPanel::Record(int32_t id)
{
    for (KRPlayerButtonInfo& info : buttons)
        if (info.id == id)
            return info;
    buttons.emplace_front();
    buttons.front().id = id;
    return buttons.front();
}

LView* KRPlayerPanel::ButtonView(int32_t id) const
{
    for (LView* child : children)
        if (child->id == id)
            return child;
    return nullptr;
}

void KRPlayerPanel::SetButtonPressed(int32_t id, bool pressed)
{
    if (LView* v = ButtonView(id)) {
        // The pressed and enabled states are not kept in the record, so setting them before the
        // view is made has no effect.
        LTypedValue m(viewmsg::kSetToggled, pressed ? 1 : 0, 0);
        v->HandleEvent(m);
    }
}

void KRPlayerPanel::SetButtonEnabled(int32_t id, bool enabled)
{
    if (LView* v = ButtonView(id)) {
        LTypedValue m(viewmsg::kSetEnabled, enabled ? 1 : 0, 0);
        v->HandleEvent(m);
    }
}

void KRPlayerPanel::SetButtonInfo(int32_t id, const char* toolTip, int32_t secondId)
{
    // A button that was a hold button before becomes a plain one in the record. The kind of an
    // existing view does not change, since CreateButtons keeps the views it finds.
    KRPlayerButtonInfo& info = Record(id);
    info.hold = false;
    info.pressCommand = info.releaseCommand = 0;
    info.secondId = secondId;
    info.image = GetPlayerButtonImageId(id, 0);
    info.toolTip = toolTip ? toolTip : "";
    if (LView* v = ButtonView(id)) {
        // The message carries a pointer into the record's own string, so the record must be
        // updated before it is sent.
        LTypedValue tip(kSetToolTip, uint64_t(reinterpret_cast<uintptr_t>(info.toolTip.c_str())),
                        info.toolTip.size());
        v->HandleEvent(tip);
    }
}

void KRPlayerPanel::SetHoldButtonInfo(int32_t id, int32_t pressCommand, int32_t releaseCommand,
                                      const char* toolTip)
{
    KRPlayerButtonInfo& info = Record(id);
    info.hold = true;
    info.pressCommand = pressCommand;
    info.releaseCommand = releaseCommand;
    info.secondId = 0;
    info.image = GetPlayerButtonImageId(id, 0);
    info.toolTip = toolTip ? toolTip : "";
}

const KRPlayerButtonInfo* KRPlayerPanel::FindInfo(int32_t id) const
{
    for (const KRPlayerButtonInfo& info : buttons)
        if (info.id == id)
            return &info;
    return nullptr;
}

void KRPlayerPanel::SetButtonToolTip(int32_t id, const char* toolTip)
{
    for (KRPlayerButtonInfo& info : buttons)
        if (info.id == id) {
            info.toolTip = toolTip ? toolTip : "";
            if (LView* v = ButtonView(id)) {
                LTypedValue tip(kSetToolTip, uint64_t(reinterpret_cast<uintptr_t>(info.toolTip.c_str())),
                                info.toolTip.size());
                v->HandleEvent(tip);
            }
        }
}

void KRPlayerPanel::SetButtonTexts(int32_t id, const char* text, const char* compactText)
{
    for (KRPlayerButtonInfo& info : buttons)
        if (info.id == id) {
            info.toolTip = text ? text : "";
            info.compactText = compactText ? compactText : "";
            if (LView* v = ButtonView(id)) {
                LTypedValue tip(kSetToolTip, uint64_t(reinterpret_cast<uintptr_t>(info.toolTip.c_str())),
                                info.toolTip.size());
                v->HandleEvent(tip);
                SendViewText(v, kSetCaption, info.compactText.c_str());
            }
        }
}

// The return value tells whether the record changed. It is true even without a view, in which case
// CreateButtons sends the image later; an unknown id or the same image gives false.
bool KRPlayerPanel::SetButtonImage(int32_t id, int32_t image)
{
    for (KRPlayerButtonInfo& info : buttons)
        if (info.id == id) {
            if (info.image == image)
                return false;
            info.image = image;
            if (LView* v = ButtonView(id)) {
                LTypedValue m(kSetImageResource, uint64_t(image), 0);
                v->HandleEvent(m);
            }
            ++imagesSent;
            return true;
        }
    return false;
}

void KRPlayerPanel::SetButtonColour(int32_t id, LRGBColor colour)
{
    for (KRPlayerButtonInfo& info : buttons)
        if (info.id == id) {
            info.hasColour = true;
            info.colour = colour;
            SendActiveFill(ButtonView(id), colour);
        }
}

void KRPlayerPanel::CreateButtons()
{
    const LViewBox none{0, 0, 0, 0};
    const size_t n = buttons.size();
    size_t i = 0;
    // The head is the rightmost: the last segment.
    for (const KRPlayerButtonInfo& info : buttons) {
        LView* v = ButtonView(info.id);
        // A view that already exists is kept and only sent its values again, so a repeated call
        // makes no duplicates.
        if (!v) {
            if (info.hold)
                v = AddChild<KRPlayerHoldButton>(info.id, none);
            else
                v = AddChild<KRPlayerButtonView>(info.id, none);
        }
        // Adding A, B, C gives the list C, B, A, so C becomes the last segment (2), B a middle one
        // (1) and A the first (0). A lone button counts as a middle segment with square corners.
        const int32_t segment = n == 1 ? 1 : i == 0 ? 2 : i + 1 == n ? 0 : 1;
        LTypedValue seg(kSetSegment, uint64_t(segment), 0);
        v->HandleEvent(seg);
        LTypedValue image(kSetImageResource, uint64_t(info.image), 0);
        v->HandleEvent(image);
        LTypedValue tip(kSetToolTip, uint64_t(reinterpret_cast<uintptr_t>(info.toolTip.c_str())),
                        info.toolTip.size());
        v->HandleEvent(tip);
        if (!info.compactText.empty())
            SendViewText(v, kSetCaption, info.compactText.c_str());
        if (info.hasColour)
            SendActiveFill(v, info.colour);
        // Only button 118 with a second command gets the drop-down part; Layout and
        // OnChildNotification use the same condition and must agree with this one.
        if (info.id == 118 && info.secondId) {
            LTypedValue drop(kSetDropDown, 1, 0);
            v->HandleEvent(drop);
        }
        ++i;
    }
    // Made in the screen's order, left to right.
    created.clear();
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it)
        created.push_back(it->id);
    Layout();
}

// Shares the width among the records, giving a record button with a second command 1.3 times an
// even share. For 9 buttons in a panel 902 wide, W is 900, that button gets 130 and the other
// eight trunc(770 / 8) = 96 each. The 2 pixels lost to rounding stay free at the left.
void KRPlayerPanel::Layout()
{
    const int32_t n = int32_t(buttons.size());
    if (n == 0)
        return;
    const double W = double(bounds.x2 - bounds.x1 - 2);
    int32_t k = 0;
    for (const KRPlayerButtonInfo& info : buttons)
        if (info.id == 118 && info.secondId)
            ++k;
    const int32_t wide = int32_t(std::trunc(1.3 * W / n));
    // When every button is a wide one, n - k is 0, so the division is skipped.
    const int32_t normal = n > k ? int32_t(std::trunc((W - double(wide) * k) / (n - k))) : 0;
    double x = W;
    const float height = bounds.Height();
    for (const KRPlayerButtonInfo& info : buttons) {
        const int32_t width = info.id == 118 && info.secondId ? wide : normal;
        x -= width;
        // Each view is one pixel wider than its share and overlaps its right neighbour by that
        // pixel, while the segment painter fills only the width less one.
        if (LView* child = ButtonView(info.id))
            PlaceView(child, float(x), 0, float(x + width + 1), height);
    }
}

void KRPlayerPanel::Paint(LPaintContext& c)
{
    // Antialiasing is off for the plain fill to keep its edges sharp, and must be on again before
    // the children draw their rounded corners.
    widgetpaint::SetAntialias(c, false);
    c.FillRect(LGuiSolidBrush(LGuiColorAlpha{backgroundColour, 255}), bounds.x1, bounds.y1, bounds.Width(),
               bounds.Height());
    widgetpaint::SetAntialias(c, true);
    // The children alone: the view window's own pass would paint over the fill.
    LViewContainer::Paint(c);
}

// The callback takes precedence over the host window; with neither in place the command is
// dropped.
void KRPlayerPanel::Send(int32_t command)
{
    if (sendCommand)
        sendCommand(command);
    else if (host && host->view)
        SendCommandToView(host->view.get(), command);
}

void KRPlayerPanel::OnChildCommand(int32_t childId, uint64_t)
{
    OnChildNotification(childId, 0);
}

// The tests run from special to general: a secondary press, a hold button, the drop-down part,
// then the plain click.
void KRPlayerPanel::OnChildNotification(int32_t c, uint32_t message)
{
    const KRPlayerButtonInfo* info = FindInfo(c);
    const bool recordWithSecond = info && info->id == 118 && info->secondId;
    LView* child = ButtonView(c);
    // Asks the view a yes or no question by passing the address of a local byte. A missing view,
    // or one that does not fill the byte in, counts as no.
    auto ask = [&](uint32_t code) {
        uint8_t answer = 0;
        if (!child)
            return false;
        LTypedValue q(code, uint64_t(reinterpret_cast<uintptr_t>(&answer)), 1);
        child->HandleEvent(q);
        return answer != 0;
    };
    // A secondary press sends the second command wherever it lands on the record button, and does
    // nothing on the other buttons.
    if (message == kSecondaryPress) {
        if (recordWithSecond)
            Send(info->secondId);
        return;
    }
    if (info && info->hold) {
        // The view changes its checked state before it reports, so yes means the press has just
        // begun and no means it has just ended.
        Send(ask(kGetToggled) ? info->pressCommand : info->releaseCommand);
        return;
    }
    if (recordWithSecond && ask(kGetDropDownHit)) {
        Send(info->secondId);
        return;
    }
    // A plain button's id is itself the command, so a click on button 112 sends 112. This also
    // covers a child that has no record.
    Send(c & 0xFFFF);
}
