#include "editor/furniture/player/player_panel.h"
#include "editor/furniture/player/player_button_widths.h"

#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/button_label.h"
#include "toolkit/controls/dark/dark_theme.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/paint/gui_image.h"
#include "toolkit/window/paint/paint_context.h"
#include "toolkit/window/paint/picture_ids.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Points each side of a button's label.
constexpr double kLabelMargin = 8;

// The word a button without its picture shows; its tip keeps the long text.
const char* ShortLabel(int32_t id)
{
    switch (id) {
    case 111:
        return "Play";
    case 112:
        return "Scrub";
    case 113:
        return "Stop";
    case 114:
        return "Start";
    case 115:
        return "Rewind";
    case 116:
        return "Forward";
    case 117:
        return "End";
    case 118:
        return "Record";
    case 119:
        return "Loop";
    default:
        return nullptr;
    }
}

} // namespace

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
            const char* word = ShortLabel(info.id);
            std::string text = word ? word : info.toolTip.substr(0, info.toolTip.find(" ("));
            button->setText(text.c_str());
        }
        if (info.hold) {
            button->setCommandDown(info.pressCommand);
            button->setCommandUp(info.releaseCommand);
        }
        button->SetToolTip(info.toolTip.c_str());
        // Beside the panel's view, over it: a self-drawn view keeps no controls.
        window->view->AddSubview(button.get());
        // Drawn as the window's other cool buttons, so the label's width is
        // the one the toolkit measures.
        EnableDarkThemeForControl(window, info.id);
        created.push_back(info.id);
    }
    LayoutButtons();
}

void KRPlayerPanel::OnSize()
{
    LayoutButtons();
}

std::vector<int32_t> PlayerButtonMinWidths(const KRPlayerPanel& panel)
{
    std::vector<int32_t> widths;
    const LWindow* window = panel.window;
    for (int32_t id : panel.created) {
        const auto* b = window && window->view
                            ? dynamic_cast<const LCocoaButtonImpl*>(LControl::Find(window->view.get(), id))
                            : nullptr;
        const double label = CoolButtonLabelWidth(b);
        widths.push_back(label > 0 ? int32_t(std::ceil(label + 2 * kLabelMargin)) : 0);
    }
    return widths;
}

// Buttons of the panel's height, square or as wide as their labels, 4 points
// apart, over the panel.
void KRPlayerPanel::LayoutButtons()
{
    if (!view || !window || !window->view)
        return;
    const plat::Rect panel = view->Frame();
    const double h = panel.height;
    const double gap = 4;
    const std::vector<int32_t> least = PlayerButtonMinWidths(*this);
    double x = panel.x;
    size_t i = 0;
    for (int32_t id : created) {
        const double w = std::max(h, double(least[i++]));
        if (plat::View* b = LControl::Find(window->view.get(), id)) {
            b->SetFrame({x, panel.y, w, h});
            b->SetHidden(view->IsHidden());
            x += w + gap;
        }
    }
}

void KRPlayerPanel::Paint(LPaintContext& context)
{
    context.FillRectRGBA(55 * 256, 56 * 256, 64 * 256, 255, 0, 0, float(width), float(height));
}
