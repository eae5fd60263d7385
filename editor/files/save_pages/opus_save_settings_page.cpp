/*
 * Builds the Opus panel: four bitrate modes as radio buttons and one number input for the bitrate.
 * Create shows the record, UpdateControls enables the input for the modes other than the default
 * one, and Save checks the number before anything is changed or stored. A button's position in
 * kOpusRadios is the mode's number throughout.
 */
#include "editor/files/save_pages/opus_save_settings_page.h"

#include "editor/files/save_pages/save_page_controls.h"
#include "editor/files/save_pages/save_page_settings.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"

#include <cstdio>

using namespace formatpage;

namespace {

// The index is the stored bitrate type, so reordering would change what saved settings mean. Index
// 2, for example, is the constrained mode.
constexpr int32_t kOpusRadios[4] = {kOpusDefaultRadioId, kOpusVariableRadioId, kOpusConstrainedRadioId,
                                    kOpusConstantRadioId};
constexpr int32_t kOpusMinKbps = 6, kOpusMaxKbps = 256;

void BuildOpusPage(LWindow* page, int x, int y, bool)
{
    if (!page)
        return;
    ApplyDarkTheme(page);
    LGroup::CreateAt(page, kOpusGroupId, "Bitrate", x + 18, y + 14, 524, 200);
    const char* texts[4] = {"Use default bitrate encoding", "Use variable bitrate encoding",
                            "Use constrained variable bitrate encoding", "Use hard constant bitrate encoding"};
    LButton::StartRadioGroup(page);
    // The buttons step by 28 points, with tops at 36, 64, 92 and 120. The last ends at 141, clear
    // of the bitrate input at 150.
    for (int i = 0; i < 4; ++i)
        LButton::CreateRadioButton(page, kOpusRadios[i], texts[i], x + 30, y + 36 + 28 * i, 498, 21);
    Label(page, kOpusBitrateLabelId, "Bitrate (kbps):", x + 30, y + 152, 200);
    LInputUpDown::CreateAt(page, kOpusBitrateInputId, 0, x + 240, y + 150, 100, 21);
    Label(page, kOpusBitrateNoteId, "Target bitrate in kbit/sec per channel, between (6-256)", x + 30, y + 180, 498);
}

} // namespace

void OpusSaveSettingsPage::GetPanelSize(int32_t* width, int32_t* height) const
{
    *width = 560;
    *height = 232;
}

LDialogBuildFunction OpusSaveSettingsPage::BuildFunction() const
{
    return BuildOpusPage;
}

void OpusSaveSettingsPage::Create()
{
    platform::View* v = ViewOf(this);
    if (!v || !record)
        return;
    LInputUpDown::SetRange(v, kOpusBitrateInputId, kOpusMinKbps, kOpusMaxKbps);
    LInputUpDown::SetStep(v, kOpusBitrateInputId, 1);
    LInputUpDown::SetValue(v, kOpusBitrateInputId, record->bitrate);
    // A type outside 0 to 3 falls back to the default mode: a stored 7 ticks button 0.
    const uint32_t type = record->bitrateType < 4 ? record->bitrateType : 0;
    for (uint32_t i = 0; i < 4; ++i)
        Check(this, kOpusRadios[i], i == type);
}

void OpusSaveSettingsPage::UpdateControls()
{
    const bool custom = !Checked(this, kOpusDefaultRadioId);
    LInputUpDown::Enable(ViewOf(this), kOpusBitrateInputId, custom);
    LControl::Enable(this, kOpusBitrateLabelId, custom);
}

bool OpusSaveSettingsPage::Save()
{
    platform::View* v = ViewOf(this);
    if (!v || !record)
        return false;
    uint32_t type = 0;
    for (uint32_t i = 1; i < 4; ++i)
        if (Checked(this, kOpusRadios[i]))
            type = i;
    if (Checked(this, kOpusDefaultRadioId))
        type = 0;
    // The default mode skips the number check and keeps the record's bitrate, so a wrong number in
    // the disabled input cannot block saving.
    uint16_t bitrate = record->bitrate;
    if (type != 0) {
        const int value = LInputUpDown::GetRawValue(v, kOpusBitrateInputId);
        // With 300 typed, the tip appears at the input and false is returned, with the record and
        // the stored settings unchanged. A value that passes is at most 256, so the cast below
        // loses nothing.
        if (value < kOpusMinKbps || value > kOpusMaxKbps) {
            char message[128];
            snprintf(message, sizeof message, kOpusBitrateMessage, kOpusMinKbps, kOpusMaxKbps);
            LWindow::ShowControlBubbleTip(this, &bubbleTip, kOpusBitrateInputId, message);
            return false;
        }
        bitrate = uint16_t(value);
    }
    record->bitrateType = type;
    record->bitrate = bitrate;
    WriteSettingNumber("OPUSEncoder", "OpusBitrateType", int32_t(type));
    WriteSettingNumber("OPUSEncoder", "Biterate", bitrate);
    return true;
}

void OpusSaveSettingsPage::RestoreDefaults()
{
    for (int i = 0; i < 4; ++i)
        Check(this, kOpusRadios[i], i == 0);
    LInputUpDown::SetValue(ViewOf(this), kOpusBitrateInputId, 64);
}

void OpusSaveSettingsPage::ShowHelp()
{
    OpenHelpTopic("opusencode");
}
