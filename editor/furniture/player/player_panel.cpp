#include "editor/furniture/player/player_panel.h"

#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "toolkit/controls/button.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/paint/gui_image.h"
#include "toolkit/window/paint/paint_context.h"
#include "toolkit/window/paint/picture_ids.h"

#include <cmath>
#include <cstring>

int32_t GetPlayerButtonImageId(int32_t buttonId, int state)
{
    if (buttonId < 111 || buttonId > 130)
        return 0;
    // Two images per button from the first on: normal, then pressed or active.
    return pictures::kFirstPlayerButton + (buttonId - 111) * 2 + (state ? 1 : 0);
}

void KRPlayerPanel::Create(LWindow* owner, int32_t id)
{
    if (!owner || !owner->view)
        return;
    if (!LControl::Find(owner->view.get(), id))
        AddPaintControlHost(owner, id);
    Attach(owner, id);
    if (view && view->GetWindow())
        view->GetWindow()->MakeFirstResponder(view.get());
}

KRPlayerButtonInfo& KRPlayerPanel::Record(int32_t id)
{
    for (KRPlayerButtonInfo& info : buttons)
        if (info.id == id)
            return info;
    buttons.emplace_front();
    buttons.front().id = id;
    return buttons.front();
}

void KRPlayerPanel::SetButtonInfo(int32_t id, const char* toolTip, int32_t secondId)
{
    KRPlayerButtonInfo& info = Record(id);
    info.toolTip = toolTip ? toolTip : "";
    info.image = GetPlayerButtonImageId(id, 0);
    info.secondId = secondId;
    info.hold = false;
}

void KRPlayerPanel::SetHoldButtonInfo(int32_t id, int32_t pressCommand, int32_t releaseCommand,
                                      const char* toolTip)
{
    KRPlayerButtonInfo& info = Record(id);
    info.toolTip = toolTip ? toolTip : "";
    info.image = GetPlayerButtonImageId(id, 0);
    info.hold = true;
    info.pressCommand = pressCommand;
    info.releaseCommand = releaseCommand;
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
        if (info.id == id)
            info.toolTip = toolTip ? toolTip : "";
}

void KRPlayerPanel::SetButtonTexts(int32_t id, const char* text, const char* compactText)
{
    for (KRPlayerButtonInfo& info : buttons)
        if (info.id == id) {
            info.toolTip = text ? text : "";
            info.compactText = compactText ? compactText : "";
        }
    if (!window || !window->view)
        return;
    if (auto* button = dynamic_cast<LCocoaButtonImpl*>(LControl::Find(window->view.get(), id))) {
        button->SetToolTip(text ? text : "");
        button->setText(compactText ? compactText : "");
        button->setTextBelowImage();
    }
}

bool KRPlayerPanel::SetButtonImage(int32_t id, int32_t image)
{
    for (KRPlayerButtonInfo& info : buttons)
        if (info.id == id) {
            if (info.image == image)
                return false;
            info.image = image;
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
        }
}

void KRPlayerPanel::CreateButtons()
{
    if (!window || !window->view || !view)
        return;
    for (const KRPlayerButtonInfo& info : buttons) {
        if (LControl::Find(window->view.get(), info.id))
            continue;
        auto button = LCocoaButtonImpl::CoolButton(info.id, window);
        button->setImageWithResourceID(info.image);
        LGuiImage probe;
        if (!probe.LoadResourceById(info.image, 16, 16)) {
            // Without its picture the button names itself.
            std::string text = info.toolTip.substr(0, info.toolTip.find(" ("));
            button->setText(text.c_str());
        }
        if (info.hold) {
            button->setCommandDown(info.pressCommand);
            button->setCommandUp(info.releaseCommand);
        }
        button->SetToolTip(info.toolTip.c_str());
        // Beside the panel's view, over it: a self-drawn view keeps no controls.
        window->view->AddSubview(button.get());
        created.push_back(info.id);
    }
    LayoutButtons();
}

void KRPlayerPanel::OnSize()
{
    LayoutButtons();
}

// Square buttons of the panel's height, 4 points apart, over the panel.
void KRPlayerPanel::LayoutButtons()
{
    if (!view || !window || !window->view)
        return;
    const plat::Rect panel = view->Frame();
    const double h = panel.height;
    const double gap = 4;
    double x = panel.x;
    for (int32_t id : created) {
        if (plat::View* b = LControl::Find(window->view.get(), id)) {
            b->SetFrame({x, panel.y, h, h});
            b->SetHidden(view->IsHidden());
            x += h + gap;
        }
    }
}

void KRPlayerPanel::Paint(LPaintContext& context)
{
    context.FillRectRGBA(55 * 256, 56 * 256, 64 * 256, 255, 0, 0, float(width), float(height));
}
