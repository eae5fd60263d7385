/*
 * Builds, fills and saves the options page for AIFF files. BuildAiffPage places empty controls,
 * Create fills them from the caller's record, and Save reads them into a copy, writes that to the
 * settings store and then replaces the record. The format list drives the page: its selected item
 * decides which sample sizes and channel choices are offered and whether the dither box shows.
 * List positions and stored format numbers differ and must not be mixed: FillSizes and
 * FillChannels take positions, while the record and the store hold format numbers.
 */
#include "editor/files/save_pages/aiff_save_settings_page.h"

#include "core/settings/settings_store.h"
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

namespace {

constexpr const char* kAiffSection = "AIFFEncode";
const char* const kAiffFormats[6] = {"PCM Uncompressed",  "Uncompressed Little Endian", "Uncompressed Floating Point",
                                     "CCITT A-Law",       "CCITT U-Law",                "Apple's IMA 4:1 ADPCM"};
// Parallel to kAiffFormats: entry i is the number stored for the name at i. The numbers skip 3, so
// position and number part from the fourth item on: "CCITT A-Law" is item 3 but is stored as 4.
constexpr uint32_t kAiffFormatValues[6] = {0, 1, 2, 4, 5, 6};
// Positions in kAiffFormats, not stored numbers. If the list is reordered, these have to move with
// it, and so do the plain case numbers in FillSizes.
constexpr int32_t kAiffImaItem = 5, kAiffFloatItem = 2;
const char* const kAiffIntegerSizes[4] = {" 8 bits Integer", "16 bits Integer", "24 bits Integer", "32 bits Integer"};
const char* const kAiffFloatSizes[2] = {"32 bits Floating Point", "64 bits Floating Point"};
const char* const kAiffLittleSizes[1] = {"16 bits Integer"};
const char* const kAiffLawSizes[1] = {" 8 bits Integer"};

int32_t AiffItemForFormat(uint32_t format)
{
    for (int32_t i = 0; i < 6; ++i)
        if (kAiffFormatValues[i] == format)
            return i;
    return 0; // 3 and unknown values show as PCM
}

void BuildAiffPage(LWindow* page, int x, int y, bool)
{
    if (!page)
        return;
    ApplyDarkTheme(page);
    ListRow(page, kAiffFormatLabelId, "Format:", kAiffFormatListId, x, y + 14);
    ListRow(page, kAiffSizeLabelId, "Sample Size:", kAiffSizeListId, x, y + 44);
    ComboRow(page, kAiffRateLabelId, "Sample Rate:", kAiffRateComboId, x, y + 74);
    ListRow(page, kAiffChannelLabelId, "Channels:", kAiffChannelListId, x, y + 104);
    LButton::CreateCheckBox(page, kAiffDitherId, "Enable Shaped Dithering", x + 18, y + 136, 524, 21);
}

} // namespace

AiffSaveSettings LoadAiffSaveSettings(uint32_t rate, uint8_t channels)
{
    AiffSaveSettings s;
    const int32_t storedChannels = ReadSettingInt(kAiffSection, "Channels", channels);
    // A value that doesn't fit a byte, such as -1 or 300, becomes 255 instead of wrapping to a
    // plausible count (300 would wrap to 44).
    s.channels = storedChannels < 0 || storedChannels > 255 ? 255 : uint8_t(storedChannels);
    s.sampleRate = uint32_t(ReadSettingInt(kAiffSection, "SampleRate", int32_t(rate)));
    s.sampleSize = uint32_t(ReadSettingInt(kAiffSection, "SampleSize", 16));
    s.format = uint32_t(ReadSettingInt(kAiffSection, "Format", 0));
    s.matchSourceChannels = FlagOn(kAiffSection, "MatchSourceChannels", false);
    s.matchSourceSampleRate = FlagOn(kAiffSection, "MatchSourceSampleRate", false);
    s.dither = FlagOn(kAiffSection, "Dither", true);
    return s;
}

void AiffSaveSettingsPage::GetPanelSize(int32_t* width, int32_t* height) const
{
    *width = 560;
    *height = 178;
}

LDialogBuildFunction AiffSaveSettingsPage::BuildFunction() const
{
    return BuildAiffPage;
}

void AiffSaveSettingsPage::FillSizes(int32_t formatItem)
{
    // Little endian offers 16 bits alone and the two law formats 8 bits alone. PCM and IMA share
    // the default list of four integer sizes, which also serves -1, when no format is selected.
    switch (formatItem) {
    case 1:
        FillList(this, kAiffSizeListId, kAiffLittleSizes, 1);
        break;
    case kAiffFloatItem:
        FillList(this, kAiffSizeListId, kAiffFloatSizes, 2);
        break;
    case 3:
    case 4:
        FillList(this, kAiffSizeListId, kAiffLawSizes, 1);
        break;
    default:
        FillList(this, kAiffSizeListId, kAiffIntegerSizes, 4);
    }
}

void AiffSaveSettingsPage::FillChannels(int32_t formatItem)
{
    // IMA gets the first three channel items, other formats all five. Entries keep their positions
    // in the shorter list, so position 0 means match source in both.
    FillList(this, kAiffChannelListId, kRawChannelItems, formatItem == kAiffImaItem ? 3 : 5);
}

void AiffSaveSettingsPage::Create()
{
    platform::View* v = ViewOf(this);
    if (!v || !record)
        return;
    LPullDownList::SetSelectionChangeCommand(v, kAiffFormatListId, kAiffFormatChanged);
    LPullDownList::DeleteAllItems(v, kAiffFormatListId);
    for (int i = 0; i < 6; ++i)
        LPullDownList::AddItemWithData(v, kAiffFormatListId, kAiffFormats[i], kAiffFormatValues[i]);
    const int32_t item = AiffItemForFormat(record->format);
    LPullDownList::SetSelectedIndex(v, kAiffFormatListId, item);
    // The sizes for this format have to be in the list before one of them can be selected by text.
    FillSizes(item);
    char text[64];
    // The size is looked up by text rebuilt from the number: 32 with the float item gives "32 bits
    // Floating Point", 24 with PCM gives "24 bits Integer". A stored 0 is shown as 16.
    snprintf(text, sizeof text, "%u%s", record->sampleSize ? record->sampleSize : 16,
             item == kAiffFloatItem ? " bits Floating Point" : " bits Integer");
    LPullDownList::SelectItemWithText(v, kAiffSizeListId, text);
    for (const char* rate : kRawRateItems)
        LComboBox::AddItem(v, kAiffRateComboId, rate);
    ShowSampleRate(this, kAiffRateComboId, record->matchSourceSampleRate, record->sampleRate);
    FillChannels(item);
    LPullDownList::SetSelectedIndex(v, kAiffChannelListId,
                                    ChannelItemForCount(record->channels, record->matchSourceChannels));
    Check(this, kAiffDitherId, record->dither != 0);
    const int32_t rows[4][2] = {{kAiffFormatLabelId, kAiffFormatListId},
                                {kAiffSizeLabelId, kAiffSizeListId},
                                {kAiffRateLabelId, kAiffRateComboId},
                                {kAiffChannelLabelId, kAiffChannelListId}};
    LayoutSaveFormatRows(this, rows, 4, 20, kAiffDitherId);
}

void AiffSaveSettingsPage::UpdateControls()
{
    // Position 0 is PCM, the one format for which Save keeps the dither choice.
    ShowControl(this, kAiffDitherId, LPullDownList::GetSelectedIndex(ViewOf(this), kAiffFormatListId) == 0);
}

void AiffSaveSettingsPage::OnCommand(int command, int extraDetail)
{
    if (command != kAiffFormatChanged) {
        LSaveFormatPanel::OnCommand(command, extraDetail);
        return;
    }
    platform::View* v = ViewOf(this);
    const int32_t item = LPullDownList::GetSelectedIndex(v, kAiffFormatListId);
    // The old picks may not exist in the refilled lists, so both go back to their first entry:
    // changing from 24-bit PCM to float selects 32 bits and sets the channels to match source.
    FillSizes(item);
    LPullDownList::SetSelectedIndex(v, kAiffSizeListId, 0);
    FillChannels(item);
    LPullDownList::SetSelectedIndex(v, kAiffChannelListId, 0);
}

bool AiffSaveSettingsPage::Save()
{
    platform::View* v = ViewOf(this);
    if (!v || !record)
        return false;
    // Edits go to a copy, so a sample rate that is refused leaves the record and the store as they
    // were.
    AiffSaveSettings s = *record;
    if (!ReadSampleRate(this, &bubbleTip, kAiffRateComboId, 196000, &s.sampleRate, &s.matchSourceSampleRate))
        return false;
    // The format number comes from the item's data, since the position would be wrong for the last
    // three formats. With no selection the record's format stays.
    const int32_t item = LPullDownList::GetSelectedIndex(v, kAiffFormatListId);
    if (item >= 0)
        s.format = uint32_t(LPullDownList::GetItemData(v, kAiffFormatListId, item));
    char text[260];
    const int32_t size = ParseSampleSize(SelectedText(this, kAiffSizeListId, text));
    if (size > 0)
        s.sampleSize = uint32_t(size);
    ReadChannels(this, kAiffChannelListId, &s.channels, &s.matchSourceChannels);
    // Tests the format read above, so it has to come after that step. The box can still be checked
    // while hidden: checked with A-Law, it stores 0.
    s.dither = s.format == 0 && Checked(this, kAiffDitherId) ? 1 : 0;
    StoreRateAndChannels(kAiffSection, s.sampleRate, s.channels, s.matchSourceChannels, s.matchSourceSampleRate);
    WriteSettingNumber(kAiffSection, "SampleSize", int32_t(s.sampleSize));
    WriteSettingNumber(kAiffSection, "Format", int32_t(s.format));
    WriteSettingFlag(kAiffSection, "Dither", s.dither);
    *record = s;
    return true;
}

// Changes just the controls; the record and the store follow when Save runs.
void AiffSaveSettingsPage::RestoreDefaults()
{
    platform::View* v = ViewOf(this);
    // The list may hold float or law sizes at this point, so the PCM sizes go in before "16 bits
    // Integer" is looked up.
    FillSizes(0);
    LPullDownList::SetSelectedIndex(v, kAiffFormatListId, 0);
    LPullDownList::SelectItemWithText(v, kAiffSizeListId, "16 bits Integer");
    ShowSampleRate(this, kAiffRateComboId, true, 0);
    LPullDownList::SetSelectedIndex(v, kAiffChannelListId, 0);
}

void AiffSaveSettingsPage::ShowHelp()
{
    OpenSaveFormatHelpArticle(10090);
}
