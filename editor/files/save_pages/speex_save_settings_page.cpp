/*
 * Shows and saves the Speex encoder options: one of four quality modes, each with a radio button,
 * a label and a list, and two processing check boxes. The builder creates the controls, then
 * Create fills the lists and loads the record into them. UpdateControls leaves just the checked
 * mode's list usable. Save reads the controls into a copy of the record, writes the settings store
 * as it goes and assigns the copy last.
 */
#include "editor/files/save_pages/speex_save_settings_page.h"

#include "core/settings/settings_store.h"
#include "editor/files/save_pages/save_page_controls.h"
#include "editor/files/save_pages/save_page_help.h"
#include "editor/files/save_pages/save_page_settings.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <cstdio>
#include <string>

using namespace formatpage;

namespace {

constexpr const char* kSpeexSection = "SPXEncoder";
// The three id arrays run in step: index i is one mode, held in the record as qualityOption i + 1,
// so variable bitrate (index 2) is 3. Index 0 is the preset list; 1 to 3 are the bitrate lists,
// which is why their loops start at 1.
constexpr int32_t kSpeexRadios[4] = {kSpeexPresetRadioId, kSpeexCbrRadioId, kSpeexVbrRadioId, kSpeexAbrRadioId};
constexpr int32_t kSpeexLists[4] = {kSpeexPresetListId, kSpeexCbrListId, kSpeexVbrListId, kSpeexAbrListId};
constexpr int32_t kSpeexLabels[4] = {kSpeexPresetLabelId, kSpeexCbrLabelId, kSpeexVbrLabelId, kSpeexAbrLabelId};
const char* const kSpeexPresets[11] = {"0 (Lowest)", "1", "2", "3", "4", "5", "6", "7", "8 (Default)", "9",
                                       "10 (Highest)"};

void FillSpeexBitrates(LWindow* page, int32_t id)
{
    platform::View* v = ViewOf(page);
    LPullDownList::DeleteAllItems(v, id);
    // The entries are bare numbers, 27 of them from "32" to "240". The record's bitrates are texts
    // too and must match one of these to be selected.
    for (int kbps = 32; kbps <= 240; kbps += 8)
        LPullDownList::AddItem(v, id, std::to_string(kbps).c_str());
}

void BuildSpeexPage(LWindow* page, int x, int y, bool)
{
    if (!page)
        return;
    ApplyDarkTheme(page);
    LGroup::CreateAt(page, kSpeexGroupId, "Quality Options", x + 18, y + 14, 524, 240);
    const char* radios[4] = {"Use Quality Preset", "Enable Constant Bitrate (CBR)", "Enable Variable Bitrate (VBR)",
                             "Enable Average Bitrate (ABR)"};
    const char* labels[4] = {"Quality preset:", "Bitrate:", "Maximum Bitrate:", "Average Bitrate:"};
    LButton::StartRadioGroup(page);
    for (int i = 0; i < 4; ++i) {
        // Each mode takes 54 units: the radios stand at y + 38, 92, 146 and 200, with label and
        // list just below.
        const int row = y + 38 + 54 * i;
        LButton::CreateRadioButton(page, kSpeexRadios[i], radios[i], x + 30, row, 498, 21);
        Label(page, kSpeexLabels[i], labels[i], x + 50, row + 26, 220);
        LPullDownList::CreateAt(page, kSpeexLists[i], x + 280, row + 24, 250);
    }
    LGroup::CreateAt(page, kSpeexExtraGroupId, "Extra Processing Options", x + 18, y + 264, 524, 92);
    LButton::CreateCheckBox(page, kSpeexAgcId, "Apply adaptive gain control", x + 30, y + 290, 498, 21);
    LButton::CreateCheckBox(page, kSpeexDenoiseId, "Denoise input before encoding", x + 30, y + 320, 498, 21);
}

} // namespace

// With the origin at 0 the lower group ends at 264 + 92 = 356, so the height leaves 14 below it,
// as much as above the first group.
void SpeexSaveSettingsPage::GetPanelSize(int32_t* width, int32_t* height) const
{
    *width = 560;
    *height = 370;
}

LDialogBuildFunction SpeexSaveSettingsPage::BuildFunction() const
{
    return BuildSpeexPage;
}

void SpeexSaveSettingsPage::Create()
{
    platform::View* v = ViewOf(this);
    if (!v || !record)
        return;
    FillList(this, kSpeexPresetListId, kSpeexPresets, 11);
    for (int i = 1; i < 4; ++i)
        FillSpeexBitrates(this, kSpeexLists[i]);
    // A preset outside 0..10 passes -1 rather than an index the list does not have.
    LPullDownList::SetSelectedIndex(v, kSpeexPresetListId,
                                    record->qualityPreset >= 0 && record->qualityPreset <= 10 ? record->qualityPreset
                                                                                               : -1);
    LPullDownList::SelectItemWithText(v, kSpeexCbrListId, record->cbrBitrate);
    LPullDownList::SelectItemWithText(v, kSpeexVbrListId, record->vbrBitrate);
    LPullDownList::SelectItemWithText(v, kSpeexAbrListId, record->abrBitrate);
    // A qualityOption outside 1..4 leaves all four radios unchecked.
    for (int i = 0; i < 4; ++i)
        Check(this, kSpeexRadios[i], record->qualityOption == i + 1);
    Check(this, kSpeexAgcId, record->applyAgc != 0);
    Check(this, kSpeexDenoiseId, record->applyDenoise != 0);
    LControl::SetFocus(parent, kCmdOK);
}

void SpeexSaveSettingsPage::UpdateControls()
{
    for (int i = 0; i < 4; ++i) {
        const bool on = Checked(this, kSpeexRadios[i]);
        LControl::Enable(this, kSpeexLists[i], on);
        LControl::Enable(this, kSpeexLabels[i], on);
    }
}

bool SpeexSaveSettingsPage::Save()
{
    platform::View* v = ViewOf(this);
    if (!v || !record)
        return false;
    SpeexEncoderSettings s = *record;
    s.qualityPreset = LPullDownList::GetSelectedIndex(v, kSpeexPresetListId);
    WriteSettingNumber(kSpeexSection, "QualityPreset", s.qualityPreset);
    char text[260];
    // The pointers lead into the copy s, so the loop fills its three bitrate texts; each must have
    // room for the 260 bytes given to snprintf.
    char* rates[3] = {s.cbrBitrate, s.vbrBitrate, s.abrBitrate};
    const char* keys[3] = {"CBRBitrate", "VBRBitrate", "ABRBitrate"};
    for (int i = 0; i < 3; ++i) {
        snprintf(rates[i], 260, "%s", SelectedText(this, kSpeexLists[i + 1], text));
        WriteSettingString(kSettingsCurrentUser, kSpeexSection, keys[i], rates[i]);
    }
    // With no radio checked the record's earlier qualityOption stays.
    for (int i = 0; i < 4; ++i)
        if (Checked(this, kSpeexRadios[i]))
            s.qualityOption = i + 1;
    s.applyAgc = Checked(this, kSpeexAgcId) ? 1 : 0;
    s.applyDenoise = Checked(this, kSpeexDenoiseId) ? 1 : 0;
    WriteSettingNumber(kSpeexSection, "QualityOption", s.qualityOption);
    WriteSettingFlag(kSpeexSection, "ApplyAGC", s.applyAgc);
    WriteSettingFlag(kSpeexSection, "ApplyDenoise", s.applyDenoise);
    *record = s;
    return true;
}

// Sets the controls only; the record and the store change when Save runs. The result is preset
// mode at entry 8, with "192" in the three bitrate lists.
void SpeexSaveSettingsPage::RestoreDefaults()
{
    platform::View* v = ViewOf(this);
    LPullDownList::SetSelectedIndex(v, kSpeexPresetListId, 8);
    for (int i = 1; i < 4; ++i)
        LPullDownList::SelectItemWithText(v, kSpeexLists[i], "192");
    for (int i = 0; i < 4; ++i)
        Check(this, kSpeexRadios[i], i == 0);
    Check(this, kSpeexAgcId, false);
    Check(this, kSpeexDenoiseId, false);
}

void SpeexSaveSettingsPage::ShowHelp()
{
    OpenSaveFormatHelpArticle(10139);
}
