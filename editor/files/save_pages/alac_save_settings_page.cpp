/*
 * Loads, shows and saves the Apple Lossless options: sample rate, sample size and channels.
 * BuildAlacPage places the controls and Create fills them from the record, so the builder has to
 * run first. Save collects the three values in a copy, writes it to the store and replaces the
 * record last. The size list and the reading of the controls come from helpers in the QuickTime
 * page parts.
 */
#include "editor/files/save_pages/alac_save_settings_page.h"

#include "core/settings/settings_store.h"
#include "editor/files/save_pages/quick_time_page_parts.h"
#include "editor/files/save_pages/save_page_controls.h"
#include "editor/files/save_pages/save_page_help.h"
#include "editor/files/save_pages/save_page_lists.h"
#include "editor/files/save_pages/save_page_settings.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/controls.h"

using namespace formatpage;

AlacSaveSettings LoadAlacSaveSettings()
{
    AlacSaveSettings s;
    s.channels = StoredByte("ALACSettings", "NumChannels", 2);
    s.sampleRate = uint32_t(ReadSettingInt("ALACSettings", "SampleRate", 44100));
    s.bitDepth = StoredByte("ALACSettings", "BitDepth", 16);
    s.matchSourceChannels = FlagOn("ALACSettings", "MatchSourceChannels", false);
    s.matchSourceSampleRate = FlagOn("ALACSettings", "MatchSourceSampleRate", false);
    return s;
}

namespace {

void BuildAlacPage(LWindow* page, int x, int y, bool)
{
    if (!page)
        return;
    ApplyDarkTheme(page);
    ComboRow(page, kAlacRateLabelId, "Sample Rate:", kAlacRateComboId, x, y + 14);
    ListRow(page, kAlacSizeLabelId, "Sample Size:", kAlacSizeListId, x, y + 44);
    ListRow(page, kAlacChannelLabelId, "Channels:", kAlacChannelListId, x, y + 74);
}

} // namespace

void AlacSaveSettingsPage::GetPanelSize(int32_t* width, int32_t* height) const
{
    *width = 560;
    *height = 106;
}

LDialogBuildFunction AlacSaveSettingsPage::BuildFunction() const
{
    return BuildAlacPage;
}

void AlacSaveSettingsPage::Create()
{
    if (!view || !record)
        return;
    FillRateCombo(this, kAlacRateComboId);
    // The match flag travels with the rate, because the record keeps a number even when the page
    // is set to follow the source.
    ShowSampleRate(this, kAlacRateComboId, record->matchSourceSampleRate, record->sampleRate);
    ShowQuickTimeSize(this, kAlacSizeListId, record->bitDepth);
    ShowChannels(this, kAlacChannelListId, record->channels, record->matchSourceChannels);
}

bool AlacSaveSettingsPage::Save()
{
    if (!view || !record)
        return false;
    AlacSaveSettings s = *record;
    // One call reads all five fields and can refuse them. It fills the copy, so a refusal leaves
    // the record and the store untouched.
    if (!ReadPcmPart(this, kAlacRateComboId, kAlacSizeListId, kAlacChannelListId, &s.sampleRate,
                     &s.matchSourceSampleRate, &s.bitDepth, &s.channels, &s.matchSourceChannels))
        return false;
    const char* k = "ALACSettings";
    // These keys have to stay the same as the ones LoadAlacSaveSettings reads; a key changed on
    // one side alone would bring back the default at the next load.
    WriteSettingNumber(k, "NumChannels", s.channels);
    WriteSettingNumber(k, "SampleRate", int32_t(s.sampleRate));
    WriteSettingNumber(k, "BitDepth", s.bitDepth);
    WriteSettingFlag(k, "MatchSourceChannels", s.matchSourceChannels);
    WriteSettingFlag(k, "MatchSourceSampleRate", s.matchSourceSampleRate);
    *record = s;
    return true;
}

void AlacSaveSettingsPage::RestoreDefaults()
{
    // Selected by text, so this doesn't depend on the order in which the size list was filled. The
    // record keeps its values until Save.
    LPullDownList::SelectItemWithText(ViewOf(this), kAlacSizeListId, "16 bits Integer");
    ShowSampleRate(this, kAlacRateComboId, true, 0);
    LPullDownList::SetSelectedIndex(ViewOf(this), kAlacChannelListId, 0);
}

void AlacSaveSettingsPage::ShowHelp()
{
    OpenSaveFormatHelpArticle(10257);
}
