/*
 * Shows and saves the FLAC options: compression level, sample rate, channels, bit depth and
 * dithering. The builder places the controls, Create fills them from the caller's record, and Save
 * reads them into a copy that goes to the "FlacEncoder" section and then back to the record. A
 * record value that a list doesn't offer is mostly left unselected instead of being replaced, and
 * Save keeps the record's value for a list without a selection.
 */
#include "editor/files/save_pages/flac_save_settings_page.h"

#include "editor/files/raw_settings_dialogs.h"
#include "editor/files/save_pages/save_page_controls.h"
#include "editor/files/save_pages/save_page_help.h"
#include "editor/files/save_pages/save_page_layout.h"
#include "editor/files/save_pages/save_page_lists.h"
#include "editor/files/save_pages/save_page_settings.h"
#include "toolkit/controls/combo_box.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/controls.h"

#include <cstdio>

using namespace formatpage;

// This page has its own rates instead of the shared raw list. The highest, 192000, is also the
// number Save passes to ReadSampleRate, so the two should be changed together.
const char* const kFlacRateItems[13] = {
    "Match Source", "6000 Hz",  "8000 Hz",  "16000 Hz",  "22050 Hz",  "24000 Hz", "32000 Hz",
    "44100 Hz",     "48000 Hz", "88200 Hz", "96000 Hz", "176400 Hz", "192000 Hz",
};

namespace {

// The position is the stored compression level, and the digit in each name repeats it.
const char* const kFlacLevels[5] = {"0 (Fastest)", "1", "2 (Balanced)", "3", "4 (Smallest)"};
const char* const kFlacDepths[2] = {"16 bits Integer", "24 bits Integer"};

void BuildFlacPage(LWindow* page, int x, int y, bool)
{
    if (!page)
        return;
    ApplyDarkTheme(page);
    ListRow(page, kFlacCompressionLabelId, "Encoder Compression Level:", kFlacCompressionListId, x, y + 14);
    ComboRow(page, kFlacRateLabelId, "Sample Rate:", kFlacRateComboId, x, y + 44);
    ListRow(page, kFlacChannelLabelId, "Channels:", kFlacChannelListId, x, y + 74);
    ListRow(page, kFlacDepthLabelId, "Bit Depth: ", kFlacDepthListId, x, y + 104);
    LButton::CreateCheckBox(page, kFlacDitherId, "Enable Shaped Dithering", x + 18, y + 136, 524, 21);
}

} // namespace

void FlacSaveSettingsPage::GetPanelSize(int32_t* width, int32_t* height) const
{
    *width = 560;
    *height = 178;
}

LDialogBuildFunction FlacSaveSettingsPage::BuildFunction() const
{
    return BuildFlacPage;
}

void FlacSaveSettingsPage::Create()
{
    platform::View* v = ViewOf(this);
    if (!v || !record)
        return;
    FillList(this, kFlacCompressionListId, kFlacLevels, 5);
    // A level above 4 selects nothing, and Save then writes the same level back.
    LPullDownList::SetSelectedIndex(v, kFlacCompressionListId, record->compression <= 4 ? record->compression : -1);
    for (const char* item : kFlacRateItems)
        LComboBox::AddItem(v, kFlacRateComboId, item);
    ShowSampleRate(this, kFlacRateComboId, record->matchSourceSampleRate, record->sampleRate);
    FillList(this, kFlacChannelListId, kRawChannelItems, 5);
    // Counts other than 1, 2, 6 and 8 have no entry, so they stay at -1 and aren't handed to
    // ChannelItemForCount. A record with 4 channels shows an empty choice and still has 4 after
    // saving.
    int channelItem = -1;
    if (record->matchSourceChannels)
        channelItem = 0;
    else if (record->channels == 1 || record->channels == 2 || record->channels == 6 || record->channels == 8)
        channelItem = ChannelItemForCount(record->channels, false);
    LPullDownList::SetSelectedIndex(v, kFlacChannelListId, channelItem);
    FillList(this, kFlacDepthListId, kFlacDepths, 2);
    char text[32];
    // The text is rebuilt to match kFlacDepths: 24 gives "24 bits Integer", while 20 would match
    // neither entry.
    snprintf(text, sizeof text, "%d bits Integer", record->bitDepth);
    LPullDownList::SelectItemWithText(v, kFlacDepthListId, text);
    Check(this, kFlacDitherId, record->dither != 0);
    const int32_t rows[4][2] = {{kFlacCompressionLabelId, kFlacCompressionListId},
                                {kFlacRateLabelId, kFlacRateComboId},
                                {kFlacChannelLabelId, kFlacChannelListId},
                                {kFlacDepthLabelId, kFlacDepthListId}};
    LayoutSaveFormatRows(this, rows, 4, 20, kFlacDitherId);
}

bool FlacSaveSettingsPage::Save()
{
    platform::View* v = ViewOf(this);
    if (!v || !record)
        return false;
    // Working on a copy keeps the record whole if the sample rate is refused below; the store
    // isn't touched by then either.
    FlacEncoderSettings s = *record;
    if (!ReadSampleRate(this, &bubbleTip, kFlacRateComboId, 192000, &s.sampleRate, &s.matchSourceSampleRate))
        return false;
    const int level = LPullDownList::GetSelectedIndex(v, kFlacCompressionListId);
    if (level >= 0)
        s.compression = uint8_t(level);
    const int channelItem = LPullDownList::GetSelectedIndex(v, kFlacChannelListId);
    // Three cases. Match source sets the flag and keeps the old count, so a record with 6 channels
    // stores 6 next to the flag. A fixed entry clears the flag and sets the count. No selection
    // keeps both as they were.
    if (channelItem == 0) {
        s.matchSourceChannels = 1;
    } else if (channelItem > 0) {
        s.matchSourceChannels = 0;
        s.channels = uint8_t(ChannelCountForItem(channelItem));
    }
    char text[260];
    const int32_t depth = ParseSampleSize(SelectedText(this, kFlacDepthListId, text));
    // A result of 0 or less means no usable depth was read, and the record's depth stays.
    if (depth > 0)
        s.bitDepth = uint8_t(depth);
    // FLAC has no format choice that rules dithering out, so the box is taken as it stands, unlike
    // on the AIFF page.
    s.dither = Checked(this, kFlacDitherId) ? 1 : 0;
    const char* k = "FlacEncoder";
    WriteSettingNumber(k, "Compression", s.compression);
    WriteSettingNumber(k, "Channels", s.channels);
    WriteSettingNumber(k, "SampleRate", int32_t(s.sampleRate));
    WriteSettingNumber(k, "BitDepth", s.bitDepth);
    WriteSettingFlag(k, "MatchSourceChannels", s.matchSourceChannels);
    WriteSettingFlag(k, "MatchSourceSampleRate", s.matchSourceSampleRate);
    WriteSettingFlag(k, "Dither", s.dither);
    *record = s;
    return true;
}

void FlacSaveSettingsPage::RestoreDefaults()
{
    platform::View* v = ViewOf(this);
    // Position 2 is "2 (Balanced)", and position 0 in the depth list below is 16 bits. Both rely
    // on the order of the arrays at the top.
    LPullDownList::SetSelectedIndex(v, kFlacCompressionListId, 2);
    ShowSampleRate(this, kFlacRateComboId, true, 0);
    LPullDownList::SetSelectedIndex(v, kFlacChannelListId, 0);
    LPullDownList::SetSelectedIndex(v, kFlacDepthListId, 0);
}

void FlacSaveSettingsPage::ShowHelp()
{
    OpenSaveFormatHelpArticle(10093);
}
