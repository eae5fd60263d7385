/*
 * Shows and saves the sample rate and channels for the DCT encoder, which offers four fixed rates.
 * Loading brings any stored rate to one of these, and this is what lets Create find the rate in
 * its list by value. Both lists carry their numbers as item data, so Save reads numbers back
 * instead of parsing text.
 */
#include "editor/files/save_pages/dct_save_settings_page.h"

#include "core/settings/settings_store.h"
#include "editor/files/raw_settings_dialogs.h"
#include "editor/files/save_pages/save_page_controls.h"
#include "editor/files/save_pages/save_page_help.h"
#include "editor/files/save_pages/save_page_settings.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/controls.h"

#include <cstdio>

using namespace formatpage;

namespace {

constexpr const char* kDctSection = "DCTEncoder";
constexpr uint32_t kDctRates[4] = {8000, 11025, 16000, 22050};

void BuildDctPage(LWindow* page, int x, int y, bool)
{
    if (!page)
        return;
    ApplyDarkTheme(page);
    ListRow(page, kDctChannelLabelId, "Channels:", kDctChannelListId, x, y + 14);
    ListRow(page, kDctRateLabelId, "Sample rate:", kDctRateListId, x, y + 44);
}

} // namespace

// Takes the lowest offered rate that is not below the input, and 22050 for anything higher. So
// 8000 stays, 8001 gives 11025, 12000 gives 16000 and 44100 gives 22050; zero and negative values
// give 8000.
uint32_t NearestDctRate(int64_t rate)
{
    if (rate > 16000)
        return 22050;
    if (rate > 11025)
        return 16000;
    if (rate > 8000)
        return 11025;
    return 8000;
}

DctSaveSettings LoadDctSaveSettings(uint32_t rate, uint8_t channels)
{
    DctSaveSettings s;
    s.sampleRate = NearestDctRate(ReadSettingInt(kDctSection, "SampleRate", int32_t(rate)));
    const int32_t stored = ReadSettingInt(kDctSection, "Channels", channels);
    // A count that doesn't fit a byte becomes stereo. Other odd counts pass through, and Create
    // then finds no item for them.
    s.channels = stored < 0 || stored > 255 ? 2 : uint8_t(stored);
    s.matchSourceChannels = FlagOn(kDctSection, "MatchSourceChannels", false);
    return s;
}

void DctSaveSettingsPage::GetPanelSize(int32_t* width, int32_t* height) const
{
    *width = 560;
    *height = 74;
}

LDialogBuildFunction DctSaveSettingsPage::BuildFunction() const
{
    return BuildDctPage;
}

void DctSaveSettingsPage::Create()
{
    platform::View* v = ViewOf(this);
    if (!v || !record)
        return;
    LPullDownList::DeleteAllItems(v, kDctChannelListId);
    // Lines up with kRawChannelItems. Item 0, match source, carries 2 as its count, so saving that
    // choice stores Channels 2 with the match flag set.
    const uint64_t channelData[5] = {2, 1, 2, 6, 8};
    int channelItem = -1;
    for (int i = 0; i < 5; ++i) {
        LPullDownList::AddItemWithData(v, kDctChannelListId, kRawChannelItems[i], channelData[i]);
        // The later of the two entries holding 2 wins: "Stereo".
        if (channelData[i] == record->channels)
            channelItem = i;
    }
    // The flag outranks the count. A count that isn't offered, such as 4, leaves -1 and so no
    // selection.
    LPullDownList::SetSelectedIndex(v, kDctChannelListId, record->matchSourceChannels ? 0 : channelItem);
    LPullDownList::DeleteAllItems(v, kDctRateListId);
    for (uint32_t rate : kDctRates) {
        char text[32];
        snprintf(text, sizeof text, "%d Hz", int32_t(rate));
        LPullDownList::AddItemWithData(v, kDctRateListId, text, rate);
    }
    // Looks for the exact rate, so a record that didn't come through NearestDctRate may match no
    // entry.
    LPullDownList::SetSelectedIndex(v, kDctRateListId, LPullDownList::FindItemWithData(v, kDctRateListId, record->sampleRate));
}

bool DctSaveSettingsPage::Save()
{
    platform::View* v = ViewOf(this);
    if (!v || !record)
        return false;
    // Unlike pages with a typed sample rate, nothing past this point can refuse the input, so the
    // record is changed directly. A list without a selection keeps the record's value.
    const int rateItem = LPullDownList::GetSelectedIndex(v, kDctRateListId);
    if (rateItem >= 0)
        record->sampleRate = uint32_t(LPullDownList::GetItemData(v, kDctRateListId, rateItem));
    const int channelItem = LPullDownList::GetSelectedIndex(v, kDctChannelListId);
    if (channelItem >= 0)
        record->channels = uint8_t(LPullDownList::GetItemData(v, kDctChannelListId, channelItem));
    // Item 0 alone means match source; "Stereo" has the same count of 2, so the position has to
    // decide. No selection clears the flag.
    record->matchSourceChannels = channelItem == 0;
    WriteSettingNumber(kDctSection, "SampleRate", int32_t(record->sampleRate));
    WriteSettingNumber(kDctSection, "Channels", record->channels);
    WriteSettingFlag(kDctSection, "MatchSourceChannels", record->matchSourceChannels);
    return true;
}

void DctSaveSettingsPage::RestoreDefaults()
{
    LPullDownList::SetSelectedIndex(ViewOf(this), kDctChannelListId, 0);
    // The text has to agree with the "%d Hz" format Create uses for the entries.
    LPullDownList::SelectItemWithText(ViewOf(this), kDctRateListId, "22050 Hz");
}

void DctSaveSettingsPage::ShowHelp()
{
    OpenSaveFormatHelpArticle(10293);
}
