/*
 * Lets a WAV save be set up by preset or by separate encoding, channels, rate and size lists, and
 * keeps the two in agreement. A preset choice goes through ApplyPreset, which sets the lists; a
 * change in a list goes through DetectPreset, which finds the preset that fits. ChangeEncoding
 * refills the lists with what an encoding offers. The members encoding and preset remember the
 * last state applied, so a repeated choice does nothing. The preset list must show the new choice
 * before ApplyPreset runs, since refilling the lists reads it.
 */
#include "editor/files/save_pages/wave_save_settings_page.h"

#include "audio/io/wave/wave_file.h"
#include "core/settings/settings_store.h"
#include "editor/files/raw_settings_dialogs.h"
#include "editor/files/save_pages/save_page_controls.h"
#include "editor/files/save_pages/save_page_help.h"
#include "editor/files/save_pages/save_page_layout.h"
#include "editor/files/save_pages/save_page_settings.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/controls.h"

#include <cstdio>

using namespace formatpage;

// In the order of WavePreset, as a list index is used directly as a preset.
const char* const kWavePresetNames[5] = {
    "Auto (Preserves Original Format)", "Custom", "High Quality (CD/DVD Quality)",
    "Medium Quality (AM Radio Quality)", "Low Quality (Telephone Quality)",
};

namespace {

constexpr const char* kWaveSection = "WavSettings";
const char* const kWaveEncodings[4] = {"PCM", "GSM", "A-LAW", "MU-LAW"};
// In step with kWaveEncodings: entry 2, "A-LAW", is saved with tag 6.
constexpr uint16_t kWaveFormatTags[4] = {1, 49, 6, 7};
constexpr uint32_t kWaveRates[12] = {6000, 8000, 11025, 16000, 22050, 32000, 44100, 48000, 64000, 88200, 96000, 192000};
constexpr int32_t kWaveSizes[4] = {8, 16, 24, 32};

enum : int32_t
{
    kWavePresetChanged = 1001,
    kWaveEncodingChanged = 1002,
    kWaveChannelsChanged = 1003,
    kWaveRateChanged = 1004,
    kWaveSizeChanged = 1005,
};

struct PresetValues
{
    int32_t channels;
    uint32_t rate;
    int32_t bits;
};

// High, Medium, Low.
constexpr PresetValues kPresetValues[3] = {{2, 44100, 16}, {2, 22050, 16}, {1, 8000, 8}};

// The texts must equal the channel list's entries, which are selected by text; a count with no
// name, such as 3, falls back to "Match Source".
const char* ChannelName(int32_t count)
{
    switch (count) {
    case 1:
        return "Mono";
    case 2:
        return "Stereo";
    case 6:
        return "5.1";
    case 8:
        return "7.1";
    default:
        return "Match Source";
    }
}

void BuildWavePage(LWindow* page, int x, int y, bool)
{
    if (!page)
        return;
    ApplyDarkTheme(page);
    ListRow(page, kWavePresetLabelId, "Settings:", kWavePresetListId, x, y + 14);
    ListRow(page, kWaveEncodingLabelId, "Encoding:", kWaveEncodingListId, x, y + 44);
    ListRow(page, kWaveChannelLabelId, "Channels:", kWaveChannelListId, x, y + 74);
    ListRow(page, kWaveRateLabelId, "Sample rate:", kWaveRateListId, x, y + 104);
    ListRow(page, kWaveSizeLabelId, "Sample size:", kWaveSizeListId, x, y + 134);
    LButton::CreateCheckBox(page, kWaveDitherId, "Enable Shaped Dithering", x + 18, y + 166, 524, 21);
}

} // namespace

WaveSaveSettingsPage::WaveSaveSettingsPage(WaveSaveFormat* record, const WaveSaveFormat* automatic) : record(record)
{
    // Float is told from 32-bit integer by its data, 0x100 | 32 = 288 against 32. Without
    // automatic the member's default of 16 stays.
    if (automatic)
        autoSize = automatic->formatTag == kWaveTagFloat ? kWaveFloatSizeData : automatic->bitsPerSample;
}

void WaveSaveSettingsPage::GetPanelSize(int32_t* width, int32_t* height) const
{
    *width = 560;
    *height = 206;
}

LDialogBuildFunction WaveSaveSettingsPage::BuildFunction() const
{
    return BuildWavePage;
}

// No selection reads as 0, so GetItemData is not called with a negative index.
uint64_t WaveSaveSettingsPage::SelectedData(int32_t id) const
{
    platform::View* v = ViewOf(this);
    int item = LPullDownList::GetSelectedIndex(v, id);
    return item < 0 ? 0 : LPullDownList::GetItemData(v, id, item);
}

// Refills the channel, rate and size lists in full, then selects by the preset list: Auto takes
// the "Match Source" entries and autoSize, the others the record's values where the list has them.
void WaveSaveSettingsPage::FillStandardLists()
{
    platform::View* v = ViewOf(this);
    LPullDownList::DeleteAllItems(v, kWaveChannelListId);
    LPullDownList::DeleteAllItems(v, kWaveRateListId);
    LPullDownList::DeleteAllItems(v, kWaveSizeListId);
    // "Match Source" carries a real count, 2, and below a real rate, 44100, so reading its data
    // still gives usable numbers. Only its index, 0, tells it from "Stereo" or "44100 Hz".
    const int32_t channelData[5] = {2, 1, 2, 6, 8};
    for (int i = 0; i < 5; ++i)
        LPullDownList::AddItemWithData(v, kWaveChannelListId, kRawChannelItems[i], channelData[i]);
    LPullDownList::SetSelectedIndex(v, kWaveChannelListId, 0);
    LPullDownList::AddItemWithData(v, kWaveRateListId, "Match Source", 44100);
    for (uint32_t rate : kWaveRates) {
        char text[32];
        snprintf(text, sizeof text, "%u%s", rate, " Hz");
        LPullDownList::AddItemWithData(v, kWaveRateListId, text, rate);
    }
    LPullDownList::SetSelectedIndex(v, kWaveRateListId, 0);
    for (int32_t bits : kWaveSizes) {
        char text[32];
        snprintf(text, sizeof text, "%d%s", bits, " bits Integer");
        LPullDownList::AddItemWithData(v, kWaveSizeListId, text, uint64_t(bits));
    }
    // A float sound keeps float under Auto, so the list can say so.
    if (autoSize == kWaveFloatSizeData)
        LPullDownList::AddItemWithData(v, kWaveSizeListId, "32 bits Float", kWaveFloatSizeData);
    LPullDownList::SetSelectedIndex(v, kWaveSizeListId, 0);

    if (LPullDownList::GetSelectedIndex(v, kWavePresetListId) == kWavePresetAuto) {
        SelectAutoSize();
        return;
    }
    // A stored flag of 1 keeps "Match Source" selected instead of the record's rate.
    if (ReadSettingInt(kWaveSection, "SampleRateAuto", 0) != 1)
        LPullDownList::SetSelectedIndex(v, kWaveRateListId,
                                        LPullDownList::FindItemWithData(v, kWaveRateListId, record->sampleRate));
    if (ReadSettingInt(kWaveSection, "BPSAuto", 0) != 1) {
        const uint64_t size = record->formatTag == kWaveTagFloat ? kWaveFloatSizeData : record->bitsPerSample;
        int item = LPullDownList::FindItemWithData(v, kWaveSizeListId, size);
        // A size not listed, such as float when autoSize is an integer size, leaves the first
        // entry selected.
        if (item >= 0)
            LPullDownList::SetSelectedIndex(v, kWaveSizeListId, item);
    }
    LPullDownList::SelectItemWithText(v, kWaveChannelListId, ChannelName(record->channels));
}

// An autoSize with no entry, such as 12, shows the first one.
void WaveSaveSettingsPage::SelectAutoSize()
{
    platform::View* v = ViewOf(this);
    const int item = LPullDownList::FindItemWithData(v, kWaveSizeListId, autoSize);
    LPullDownList::SetSelectedIndex(v, kWaveSizeListId, item < 0 ? 0 : item);
}

void WaveSaveSettingsPage::ChangeEncoding(int32_t chosen)
{
    // Refilling would discard the selections, so an unchanged encoding is left alone; Create sets
    // encoding to -1 to get past this.
    if (chosen == encoding)
        return;
    platform::View* v = ViewOf(this);
    // GSM offers one rate and one channel count. The size list keeps whatever it held, as
    // UpdateControls hides it and Save does not read it for GSM.
    if (chosen == 1) {
        LPullDownList::DeleteAllItems(v, kWaveRateListId);
        LPullDownList::AddItemWithData(v, kWaveRateListId, "8000 Hz", 8000);
        LPullDownList::SetSelectedIndex(v, kWaveRateListId, 0);
        LPullDownList::DeleteAllItems(v, kWaveChannelListId);
        LPullDownList::AddItemWithData(v, kWaveChannelListId, "Mono", 1);
        LPullDownList::SetSelectedIndex(v, kWaveChannelListId, 0);
    } else {
        FillStandardLists();
        // The size list is narrowed after FillStandardLists, which would otherwise put all the
        // sizes back.
        if (chosen == 2 || chosen == 3) {
            LPullDownList::DeleteAllItems(v, kWaveSizeListId);
            LPullDownList::AddItemWithData(v, kWaveSizeListId, "8 bits Integer", 8);
            LPullDownList::SetSelectedIndex(v, kWaveSizeListId, 0);
        }
    }
    encoding = chosen;
}

// loading matters only to Custom: when set, the stored encoding is brought back; when the user
// picks Custom, the lists stay as they are, to be edited from there.
void WaveSaveSettingsPage::ApplyPreset(int32_t chosen, bool loading)
{
    if (chosen == preset)
        return;
    platform::View* v = ViewOf(this);
    if (chosen == kWavePresetAuto) {
        LPullDownList::SetSelectedIndex(v, kWaveEncodingListId, 0);
        ChangeEncoding(0);
        // ChangeEncoding returns early if PCM was already chosen, so the entries are selected here
        // as well.
        if (autoSelectsFirst) {
            LPullDownList::SetSelectedIndex(v, kWaveChannelListId, 0);
            LPullDownList::SetSelectedIndex(v, kWaveRateListId, 0);
            // The size a save under Auto writes, not the list's first.
            SelectAutoSize();
        }
    } else if (chosen == kWavePresetCustom) {
        if (loading) {
            int32_t codec = ReadSettingInt(kWaveSection, "CodecIndex", -1);
            // A record without a usable encoding shows PCM rather than
            // empty lists that OK could not read.
            if (codec < 0 || codec > 3)
                codec = 0;
            LPullDownList::SetSelectedIndex(v, kWaveEncodingListId, codec);
            ChangeEncoding(codec);
        }
    } else if (chosen >= kWavePresetHigh && chosen <= kWavePresetLow) {
        // Medium is 3, so 3 - 2 = index 1: stereo, 22050 Hz, 16 bits.
        const PresetValues& p = kPresetValues[chosen - kWavePresetHigh];
        LPullDownList::SetSelectedIndex(v, kWaveEncodingListId, 0);
        ChangeEncoding(0);
        char text[32];
        LPullDownList::SelectItemWithText(v, kWaveChannelListId, ChannelName(p.channels));
        snprintf(text, sizeof text, "%u Hz", p.rate);
        // Selected by text because the data 44100 also belongs to "Match Source".
        LPullDownList::SelectItemWithText(v, kWaveRateListId, text);
        snprintf(text, sizeof text, "%d bits Integer", p.bits);
        LPullDownList::SelectItemWithText(v, kWaveSizeListId, text);
    } else {
        // Any other value, such as -1 for no selection, changes nothing.
        return;
    }
    preset = chosen;
    UpdateControls();
}

// Finds the preset that the lists now amount to and shows it. Stereo, 44100 Hz and 16 bits give
// High; changing the size to 24 gives Custom, as does any encoding but PCM.
void WaveSaveSettingsPage::DetectPreset()
{
    platform::View* v = ViewOf(this);
    int32_t found = kWavePresetCustom;
    if (encoding == 0) {
        const int channelItem = LPullDownList::GetSelectedIndex(v, kWaveChannelListId);
        const int rateItem = LPullDownList::GetSelectedIndex(v, kWaveRateListId);
        const uint64_t bits = SelectedData(kWaveSizeListId);
        // Auto needs both "Match Source" entries and the size it would write. With just one of the
        // two on "Match Source" neither branch runs and Custom stands.
        if (channelItem == 0 && rateItem == 0) {
            found = bits == autoSize ? kWavePresetAuto : kWavePresetCustom;
        } else if (channelItem != 0 && rateItem != 0) {
            const uint64_t channels = SelectedData(kWaveChannelListId), rate = SelectedData(kWaveRateListId);
            for (int i = 0; i < 3; ++i)
                if (channels == uint64_t(kPresetValues[i].channels) && rate == kPresetValues[i].rate &&
                    bits == uint64_t(kPresetValues[i].bits))
                    found = kWavePresetHigh + i;
        }
    }
    preset = found;
    LPullDownList::SetSelectedIndex(v, kWavePresetListId, found);
}

void WaveSaveSettingsPage::Create()
{
    platform::View* v = ViewOf(this);
    if (!v || !record)
        return;
    FillList(this, kWavePresetListId, kWavePresetNames, 5);
    int32_t stored = ReadSettingInt(kWaveSection, "Preset", 0);
    // An unknown stored preset becomes Auto.
    if (stored < 0 || stored > 4)
        stored = 0;
    LPullDownList::SetSelectedIndex(v, kWavePresetListId, stored);
    // The -1 values make the first ApplyPreset and ChangeEncoding run in full, as no choice loaded
    // here equals them.
    encoding = -1;
    preset = -1;
    FillList(this, kWaveEncodingListId, kWaveEncodings, 4);
    ApplyPreset(stored, true);
    LPullDownList::SetSelectionChangeCommand(v, kWavePresetListId, kWavePresetChanged);
    LPullDownList::SetSelectionChangeCommand(v, kWaveEncodingListId, kWaveEncodingChanged);
    LPullDownList::SetSelectionChangeCommand(v, kWaveChannelListId, kWaveChannelsChanged);
    LPullDownList::SetSelectionChangeCommand(v, kWaveRateListId, kWaveRateChanged);
    LPullDownList::SetSelectionChangeCommand(v, kWaveSizeListId, kWaveSizeChanged);
    Check(this, kWaveDitherId, record->dither != 0);
    const int32_t rows[5][2] = {{kWavePresetLabelId, kWavePresetListId},
                                {kWaveEncodingLabelId, kWaveEncodingListId},
                                {kWaveChannelLabelId, kWaveChannelListId},
                                {kWaveRateLabelId, kWaveRateListId},
                                {kWaveSizeLabelId, kWaveSizeListId}};
    LayoutSaveFormatRows(this, rows, 5, 20, kWaveDitherId);
}

// GSM has no size to choose, and dithering is offered for PCM only.
void WaveSaveSettingsPage::UpdateControls()
{
    ShowControl(this, kWaveSizeListId, encoding != 1);
    ShowControl(this, kWaveSizeLabelId, encoding != 1);
    ShowControl(this, kWaveDitherId, encoding == 0);
}

void WaveSaveSettingsPage::OnCommand(int command, int extraDetail)
{
    platform::View* v = ViewOf(this);
    switch (command) {
    case kWavePresetChanged:
        ApplyPreset(LPullDownList::GetSelectedIndex(v, kWavePresetListId), false);
        return;
    case kWaveEncodingChanged:
        // The encoding comes first: DetectPreset reads it and the lists it refills.
        ChangeEncoding(LPullDownList::GetSelectedIndex(v, kWaveEncodingListId));
        DetectPreset();
        return;
    case kWaveChannelsChanged:
    case kWaveRateChanged:
    case kWaveSizeChanged:
        DetectPreset();
        return;
    default:
        LSaveFormatPanel::OnCommand(command, extraDetail);
    }
}

bool WaveSaveSettingsPage::Save()
{
    platform::View* v = ViewOf(this);
    if (!v || !record)
        return false;
    const int32_t chosen = LPullDownList::GetSelectedIndex(v, kWavePresetListId);
    WriteSettingNumber(kWaveSection, "Preset", chosen);
    // Stored under Auto too, before the early return below.
    record->dither = encoding == 0 && Checked(this, kWaveDitherId) ? 1 : 0;
    const bool automatic = chosen == kWavePresetAuto;
    WriteSettingFlag(kWaveSection, "FormatAuto", automatic);
    WriteSettingFlag(kWaveSection, "SampleRateAuto", automatic);
    WriteSettingFlag(kWaveSection, "ChansAuto", automatic);
    // Auto stores no format: each save takes its sound's (the writer reads
    // "FormatAuto").
    if (automatic)
        return true;
    const int channelItem = LPullDownList::GetSelectedIndex(v, kWaveChannelListId);
    const int rateItem = LPullDownList::GetSelectedIndex(v, kWaveRateListId);
    if (chosen == kWavePresetCustom && encoding == 0) {
        // The flags were cleared above, so Custom can follow the source in channels, rate or both.
        // This is done for PCM only; under GSM entry 0 is "Mono" or "8000 Hz".
        if (channelItem == 0)
            WriteSettingFlag(kWaveSection, "ChansAuto", true);
        if (rateItem == 0)
            WriteSettingFlag(kWaveSection, "SampleRateAuto", true);
    }
    const int32_t codec = encoding < 0 || encoding > 3 ? 0 : encoding;
    // GSM takes 0, as whatever its hidden size list holds was left by an earlier encoding.
    const uint64_t size = codec == 1 ? 0 : SelectedData(kWaveSizeListId);
    record->formatTag = size == kWaveFloatSizeData ? kWaveTagFloat : kWaveFormatTags[codec];
    if (rateItem >= 0)
        record->sampleRate = uint32_t(SelectedData(kWaveRateListId));
    if (channelItem >= 0)
        record->channels = uint16_t(SelectedData(kWaveChannelListId));
    // The float entry's data is 288, so the true width is written in its place.
    record->bitsPerSample = size == kWaveFloatSizeData ? 32 : uint16_t(size);
    WriteSettingNumber(kWaveSection, "CodecIndex", codec);
    return true;
}

// Changes the controls only; the record and the store wait for Save.
void WaveSaveSettingsPage::RestoreDefaults()
{
    LPullDownList::SetSelectedIndex(ViewOf(this), kWavePresetListId, kWavePresetAuto);
    ApplyPreset(kWavePresetAuto, true);
}

void WaveSaveSettingsPage::ShowHelp()
{
    OpenSaveFormatHelpArticle(10097);
}
