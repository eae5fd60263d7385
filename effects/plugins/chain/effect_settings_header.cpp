/*
 * Creates and places the title text of the settings pane. Layout and BlockHeight take their
 * numbers from the same two helpers, so the band the pane reserves matches the place the text
 * gets.
 */
#include "effects/plugins/chain/effect_settings_header.h"

#include "audio/stream/sound_process.h"
#include "core/formats/rounding.h"
#include "effects/plugins/chain/effect_settings_pane.h"
#include "platform/graphics/font.h"
#include "platform/ui/controls.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/window.h"

#include <algorithm>
#include <string>

namespace {

double TopMargin(double lineHeight)
{
    return 0.59 * lineHeight;
}

} // namespace

void EffectSettingsHeader::Create(LWindow* pane, const LSoundProcess* effect)
{
    LTextStaticStyle centred;
    centred.alignment = 1;
    const std::string name = effect ? SoundProcessName(effect) : std::string(kNoEffectSelected);
    LTextStatic::CreateStyled(pane, kSettingsHeaderId, name.c_str(), centred);
    // The font is set on the platform control after creation; if the lookup finds no text label,
    // the title simply keeps its plain font.
    if (auto* text = dynamic_cast<platform::TextLabel*>(LControl::Find(pane->view.get(), kSettingsHeaderId))) {
        text->bold = true;
        text->pointSize = 1.4 * platform::SystemFontSize();
        platform::ControlChanged(text);
    }
}

void EffectSettingsHeader::Layout(LWindow* pane, int width, double charWidth, double lineHeight) const
{
    const int side = RoundHalfAwayFromZero(1.25 * charWidth);
    const int top = RoundHalfAwayFromZero(TopMargin(lineHeight));
    LWindow::MoveControl(pane, kSettingsHeaderId, side, top, std::max(0, width - 2 * side),
                         TextHeight(lineHeight));
}

int EffectSettingsHeader::TextHeight(double lineHeight)
{
    // The 1.4 matches the font scale set in Create and must change with it. A line height of 20
    // gives 36.4, so 36 pixels.
    return RoundHalfAwayFromZero(1.4 * lineHeight * 1.3);
}

int EffectSettingsHeader::BlockHeight(double lineHeight)
{
    // The margin is rounded before doubling, as Layout rounds it: at line height 20 that is 2 x 12
    // + 36 = 60.
    return 2 * RoundHalfAwayFromZero(TopMargin(lineHeight)) + TextHeight(lineHeight);
}
