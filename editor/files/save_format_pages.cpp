#include "editor/files/save_format_pages.h"

#include "core/formats/rounding.h"
#include "editor/files/lossy_save_pages.h"

#include "audio/io/wave/wave_file.h"
#include "core/settings/maker_hosts.h"
#include "core/settings/settings_store.h"
#include "toolkit/controls/combo_box.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/paint/dialogs/list_layout_cells.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/layout/layout_cells.h"
#include "toolkit/window/layout/native_rows.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <initializer_list>

namespace {

bool (*gLinkOpener)(const char* url) = nullptr;

plat::View* ViewOf(const LWindow* page)
{
    return page ? page->view.get() : nullptr;
}

void ShowControl(LWindow* page, int32_t id, bool show)
{
    LControl::ShowView(LControl::Find(ViewOf(page), id), show);
}

void Label(LWindow* page, int32_t id, const char* text, int x, int y, int width = 250)
{
    LTextStatic::CreateAt(page, id, text, LTextStaticStyle{}, x, y, width, 21);
}

// A label at the left and its list at the right, on one row of the builder;
// rows inside a group box (x moved in by 12) end at the box's inner edge.
void ListRow(LWindow* page, int32_t labelId, const char* label, int32_t listId, int x, int y, bool inGroup = false)
{
    Label(page, labelId, label, x + 18, y + 2);
    LPullDownList::CreateAt(page, listId, x + 280, y, inGroup ? 238 : 262);
}

void ComboRow(LWindow* page, int32_t labelId, const char* label, int32_t comboId, int x, int y, bool inGroup = false)
{
    Label(page, labelId, label, x + 18, y + 2);
    LComboBox::CreateAt(page, comboId, x + 280, y, inGroup ? 238 : 262);
}

void FillList(LWindow* page, int32_t id, const char* const* items, int count)
{
    plat::View* v = ViewOf(page);
    LPullDownList::DeleteAllItems(v, id);
    for (int i = 0; i < count; ++i)
        LPullDownList::AddItem(v, id, items[i]);
}

char* SelectedText(LWindow* page, int32_t id, char text[260])
{
    text[0] = 0;
    int item = LPullDownList::GetSelectedIndex(ViewOf(page), id);
    if (item >= 0)
        LPullDownList::GetItemText(ViewOf(page), id, item, text);
    return text;
}

bool Checked(LWindow* page, int32_t id)
{
    return LButton::GetState(ViewOf(page), id) == 1;
}

void Check(LWindow* page, int32_t id, bool on)
{
    LButton::SetState(ViewOf(page), id, on ? 1 : 0);
}

} // namespace

// ---- shared lists

int32_t ChannelCountForItem(int32_t item)
{
    switch (item) {
    case 1:
        return 1;
    case 3:
        return 6;
    case 4:
        return 8;
    default:
        return 2;
    }
}

int32_t ChannelItemForCount(int32_t count, bool matchSource)
{
    if (matchSource)
        return 0;
    switch (count) {
    case 1:
        return 1;
    case 6:
        return 3;
    case 8:
        return 4;
    default:
        return 2;
    }
}

void ShowSampleRate(LWindow* page, int32_t comboId, bool matchSource, uint32_t rate)
{
    if (matchSource || rate == 0) {
        LComboBox::SetSelectedIndex(ViewOf(page), comboId, 0);
        LComboBox::SetText(page, comboId, kRawRateItems[0]);
        return;
    }
    char text[32];
    snprintf(text, sizeof text, "%d Hz", int32_t(rate));
    LComboBox::SetText(page, comboId, text);
}

bool ReadSampleRate(LWindow* page, BubbleTip* tip, int32_t comboId, int32_t maxRate, uint32_t* rate,
                    uint8_t* matchSource)
{
    char text[260];
    LComboBox::GetText(ViewOf(page), comboId, text);
    const int item = LComboBox::GetSelectedIndex(ViewOf(page), comboId);
    int32_t value = 0;
    if (item != 0 && strcmp(text, kRawRateItems[0]) != 0) {
        if (char* hz = strstr(text, " Hz"))
            *hz = 0;
        value = int32_t(strtol(text, nullptr, 10));
    }
    if (value == 0) {
        *matchSource = 1;
        return true;
    }
    if (value < 6000 || value > maxRate) {
        char message[128];
        snprintf(message, sizeof message, "Please select a sample rate between 6000 and %d.", maxRate);
        LWindow::ShowControlBubbleTip(page, tip, comboId, message);
        return false;
    }
    *matchSource = 0;
    *rate = uint32_t(value);
    return true;
}

int32_t ParseSampleSize(const char* text)
{
    char copy[260];
    snprintf(copy, sizeof copy, "%s", text ? text : "");
    for (const char* tail : {" bits Integer", " bits Floating Point"})
        if (char* at = strstr(copy, tail))
            *at = 0;
    return int32_t(strtol(copy, nullptr, 10));
}

void WriteSettingNumber(const char* section, const char* name, int32_t value)
{
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    WriteSettingString(kSettingsCurrentUser, section, name, text);
}

void WriteSettingFlag(const char* section, const char* name, bool on)
{
    WriteSettingString(kSettingsCurrentUser, section, name, on ? "1" : "0");
}

void SetSaveFormatLinkOpener(bool (*opener)(const char* url))
{
    gLinkOpener = opener;
}

void OpenSaveFormatHelpArticle(int32_t article)
{
    char host[260];
    GetMakerHost(MakerHost::kHelpSite, host);
    char url[2048];
    snprintf(url, sizeof url, "https://%s/kb/%d.html", host, article);
    if (gLinkOpener)
        gLinkOpener(url);
}

void LayoutSaveFormatRows(LLayoutWindow* page, const int32_t (*rows)[2], int32_t count, double labelColumns,
                          int32_t trailingId, double rowWeight)
{
    if (!page || !page->view)
        return;
    const double cw = page->charWidthPixels, line = page->charHeightPixels;
    const int32_t lineHeight = RoundAddHalfTruncate(1.23 * line), gap = RoundAddHalfTruncate(0.59 * line);
    page->rootTable.DeleteRows();
    page->rootTable.Reset(page);
    LGUILayoutTable* table =
        page->rootTable.AddMarginTable(RoundAddHalfTruncate(2 * cw), RoundAddHalfTruncate(0.94 * line),
                                       RoundAddHalfTruncate(2 * cw), RoundAddHalfTruncate(0.94 * line));
    LGUILayoutCellSizes label;
    label.minWidth = RoundAddHalfTruncate(labelColumns * cw);
    label.minHeight = lineHeight;
    LGUILayoutCellSizes value;
    value.minHeight = lineHeight;
    value.widthPercent = 100;
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0) {
            table->BeginRow();
            table->AddCell(new LGUILayoutCell(0, gap, 100, 0));
            table->EndRow();
        }
        LGUILayoutTable* row = table;
        if (rowWeight > 0)
            row = AddWeightedNestedTable(table, page, rowWeight);
        AddLabelControlRow(row, rows[i][0], label, rows[i][1], value, true, false);
        table->EndRow();
    }
    if (trailingId > 0) {
        table->BeginRow();
        table->AddCell(new LGUILayoutCell(0, gap, 100, 0));
        table->EndRow();
        table->BeginRow();
        auto* cell = new LGUILayoutControlCell(trailingId, 0, lineHeight, 100, 0, 0, 1);
        cell->columnSpan = 3;
        table->AddCell(cell);
        table->EndRow();
    }
    page->rootTable.AddFillerRow();
}

namespace {

// The rows of a page's group box, each in a nested table of weight 0.3: a
// label `labelColumns` average character widths wide and its list over the
// rest, as tall as the list draws itself when that is more than a line.
// Answers the group, still open for rows of the caller's.
LGroupBoxTable* AddGroupRows(LLayoutWindow* page, LGUILayoutTable* table, int32_t groupId,
                             const int32_t (*rows)[2], int32_t count, double labelColumns)
{
    const double cw = page->charWidthPixels, line = page->charHeightPixels;
    const int32_t lineHeight = RoundAddHalfTruncate(1.23 * line), gap = RoundAddHalfTruncate(0.59 * line);
    LGroupBoxTable* group = AddSubTableRow(table, groupId);
    group->Begin(page);
    LGUILayoutCellSizes label;
    label.minWidth = RoundAddHalfTruncate(labelColumns * cw);
    label.minHeight = lineHeight;
    label.verticalAlignment = 1;
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0) {
            group->BeginRow();
            group->AddCell(new LGUILayoutCell(0, gap, 100, 0));
            group->EndRow();
        }
        LGUILayoutCellSizes value;
        value.minWidth = WidestNativeControl(page, rows[i][1]);
        value.minHeight = std::max(lineHeight, TallestNativeControl(page, rows[i][1]));
        value.widthPercent = 100;
        group->BeginRow();
        AddLabelControlRow(AddWeightedNestedTable(group, page, 0.3), rows[i][0], label, rows[i][1], value, true,
                           false);
        group->EndRow();
    }
    return group;
}

} // namespace

// ---- WAV

const char* const kWavePresetNames[5] = {
    "Auto (Preserves Original Format)", "Custom", "High Quality (CD/DVD Quality)",
    "Medium Quality (AM Radio Quality)", "Low Quality (Telephone Quality)",
};

namespace {

constexpr const char* kWaveSection = "WavSettings";
const char* const kWaveEncodings[4] = {"PCM", "GSM", "A-LAW", "MU-LAW"};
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

uint64_t WaveSaveSettingsPage::SelectedData(int32_t id) const
{
    plat::View* v = ViewOf(this);
    int item = LPullDownList::GetSelectedIndex(v, id);
    return item < 0 ? 0 : LPullDownList::GetItemData(v, id, item);
}

void WaveSaveSettingsPage::FillStandardLists()
{
    plat::View* v = ViewOf(this);
    LPullDownList::DeleteAllItems(v, kWaveChannelListId);
    LPullDownList::DeleteAllItems(v, kWaveRateListId);
    LPullDownList::DeleteAllItems(v, kWaveSizeListId);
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
    if (ReadSettingInt(kWaveSection, "SampleRateAuto", 0) != 1)
        LPullDownList::SetSelectedIndex(v, kWaveRateListId,
                                        LPullDownList::FindItemWithData(v, kWaveRateListId, record->sampleRate));
    if (ReadSettingInt(kWaveSection, "BPSAuto", 0) != 1) {
        const uint64_t size = record->formatTag == kWaveTagFloat ? kWaveFloatSizeData : record->bitsPerSample;
        int item = LPullDownList::FindItemWithData(v, kWaveSizeListId, size);
        if (item >= 0)
            LPullDownList::SetSelectedIndex(v, kWaveSizeListId, item);
    }
    LPullDownList::SelectItemWithText(v, kWaveChannelListId, ChannelName(record->channels));
}

void WaveSaveSettingsPage::SelectAutoSize()
{
    plat::View* v = ViewOf(this);
    const int item = LPullDownList::FindItemWithData(v, kWaveSizeListId, autoSize);
    LPullDownList::SetSelectedIndex(v, kWaveSizeListId, item < 0 ? 0 : item);
}

void WaveSaveSettingsPage::ChangeEncoding(int32_t chosen)
{
    if (chosen == encoding)
        return;
    plat::View* v = ViewOf(this);
    if (chosen == 1) {
        LPullDownList::DeleteAllItems(v, kWaveRateListId);
        LPullDownList::AddItemWithData(v, kWaveRateListId, "8000 Hz", 8000);
        LPullDownList::SetSelectedIndex(v, kWaveRateListId, 0);
        LPullDownList::DeleteAllItems(v, kWaveChannelListId);
        LPullDownList::AddItemWithData(v, kWaveChannelListId, "Mono", 1);
        LPullDownList::SetSelectedIndex(v, kWaveChannelListId, 0);
    } else {
        FillStandardLists();
        if (chosen == 2 || chosen == 3) {
            LPullDownList::DeleteAllItems(v, kWaveSizeListId);
            LPullDownList::AddItemWithData(v, kWaveSizeListId, "8 bits Integer", 8);
            LPullDownList::SetSelectedIndex(v, kWaveSizeListId, 0);
        }
    }
    encoding = chosen;
}

void WaveSaveSettingsPage::ApplyPreset(int32_t chosen, bool loading)
{
    if (chosen == preset)
        return;
    plat::View* v = ViewOf(this);
    if (chosen == kWavePresetAuto) {
        LPullDownList::SetSelectedIndex(v, kWaveEncodingListId, 0);
        ChangeEncoding(0);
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
        const PresetValues& p = kPresetValues[chosen - kWavePresetHigh];
        LPullDownList::SetSelectedIndex(v, kWaveEncodingListId, 0);
        ChangeEncoding(0);
        char text[32];
        LPullDownList::SelectItemWithText(v, kWaveChannelListId, ChannelName(p.channels));
        snprintf(text, sizeof text, "%u Hz", p.rate);
        LPullDownList::SelectItemWithText(v, kWaveRateListId, text);
        snprintf(text, sizeof text, "%d bits Integer", p.bits);
        LPullDownList::SelectItemWithText(v, kWaveSizeListId, text);
    } else {
        return;
    }
    preset = chosen;
    UpdateControls();
}

void WaveSaveSettingsPage::DetectPreset()
{
    plat::View* v = ViewOf(this);
    int32_t found = kWavePresetCustom;
    if (encoding == 0) {
        const int channelItem = LPullDownList::GetSelectedIndex(v, kWaveChannelListId);
        const int rateItem = LPullDownList::GetSelectedIndex(v, kWaveRateListId);
        const uint64_t bits = SelectedData(kWaveSizeListId);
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
    plat::View* v = ViewOf(this);
    if (!v || !record)
        return;
    FillList(this, kWavePresetListId, kWavePresetNames, 5);
    int32_t stored = ReadSettingInt(kWaveSection, "Preset", 0);
    if (stored < 0 || stored > 4)
        stored = 0;
    LPullDownList::SetSelectedIndex(v, kWavePresetListId, stored);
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

void WaveSaveSettingsPage::UpdateControls()
{
    ShowControl(this, kWaveSizeListId, encoding != 1);
    ShowControl(this, kWaveSizeLabelId, encoding != 1);
    ShowControl(this, kWaveDitherId, encoding == 0);
}

void WaveSaveSettingsPage::OnCommand(int command, int extraDetail)
{
    plat::View* v = ViewOf(this);
    switch (command) {
    case kWavePresetChanged:
        ApplyPreset(LPullDownList::GetSelectedIndex(v, kWavePresetListId), false);
        return;
    case kWaveEncodingChanged:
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
    plat::View* v = ViewOf(this);
    if (!v || !record)
        return false;
    const int32_t chosen = LPullDownList::GetSelectedIndex(v, kWavePresetListId);
    WriteSettingNumber(kWaveSection, "Preset", chosen);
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
        if (channelItem == 0)
            WriteSettingFlag(kWaveSection, "ChansAuto", true);
        if (rateItem == 0)
            WriteSettingFlag(kWaveSection, "SampleRateAuto", true);
    }
    const int32_t codec = encoding < 0 || encoding > 3 ? 0 : encoding;
    const uint64_t size = codec == 1 ? 0 : SelectedData(kWaveSizeListId);
    record->formatTag = size == kWaveFloatSizeData ? kWaveTagFloat : kWaveFormatTags[codec];
    if (rateItem >= 0)
        record->sampleRate = uint32_t(SelectedData(kWaveRateListId));
    if (channelItem >= 0)
        record->channels = uint16_t(SelectedData(kWaveChannelListId));
    record->bitsPerSample = size == kWaveFloatSizeData ? 32 : uint16_t(size);
    WriteSettingNumber(kWaveSection, "CodecIndex", codec);
    return true;
}

void WaveSaveSettingsPage::RestoreDefaults()
{
    LPullDownList::SetSelectedIndex(ViewOf(this), kWavePresetListId, kWavePresetAuto);
    ApplyPreset(kWavePresetAuto, true);
}

void WaveSaveSettingsPage::ShowHelp()
{
    OpenSaveFormatHelpArticle(10097);
}

// ---- FLAC

const char* const kFlacRateItems[13] = {
    "Match Source", "6000 Hz",  "8000 Hz",  "16000 Hz",  "22050 Hz",  "24000 Hz", "32000 Hz",
    "44100 Hz",     "48000 Hz", "88200 Hz", "96000 Hz", "176400 Hz", "192000 Hz",
};

namespace {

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
    plat::View* v = ViewOf(this);
    if (!v || !record)
        return;
    FillList(this, kFlacCompressionListId, kFlacLevels, 5);
    LPullDownList::SetSelectedIndex(v, kFlacCompressionListId, record->compression <= 4 ? record->compression : -1);
    for (const char* item : kFlacRateItems)
        LComboBox::AddItem(v, kFlacRateComboId, item);
    ShowSampleRate(this, kFlacRateComboId, record->matchSourceSampleRate, record->sampleRate);
    FillList(this, kFlacChannelListId, kRawChannelItems, 5);
    int channelItem = -1;
    if (record->matchSourceChannels)
        channelItem = 0;
    else if (record->channels == 1 || record->channels == 2 || record->channels == 6 || record->channels == 8)
        channelItem = ChannelItemForCount(record->channels, false);
    LPullDownList::SetSelectedIndex(v, kFlacChannelListId, channelItem);
    FillList(this, kFlacDepthListId, kFlacDepths, 2);
    char text[32];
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
    plat::View* v = ViewOf(this);
    if (!v || !record)
        return false;
    FlacEncoderSettings s = *record;
    if (!ReadSampleRate(this, &bubbleTip, kFlacRateComboId, 192000, &s.sampleRate, &s.matchSourceSampleRate))
        return false;
    const int level = LPullDownList::GetSelectedIndex(v, kFlacCompressionListId);
    if (level >= 0)
        s.compression = uint8_t(level);
    const int channelItem = LPullDownList::GetSelectedIndex(v, kFlacChannelListId);
    if (channelItem == 0) {
        s.matchSourceChannels = 1;
    } else if (channelItem > 0) {
        s.matchSourceChannels = 0;
        s.channels = uint8_t(ChannelCountForItem(channelItem));
    }
    char text[260];
    const int32_t depth = ParseSampleSize(SelectedText(this, kFlacDepthListId, text));
    if (depth > 0)
        s.bitDepth = uint8_t(depth);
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
    plat::View* v = ViewOf(this);
    LPullDownList::SetSelectedIndex(v, kFlacCompressionListId, 2);
    ShowSampleRate(this, kFlacRateComboId, true, 0);
    LPullDownList::SetSelectedIndex(v, kFlacChannelListId, 0);
    LPullDownList::SetSelectedIndex(v, kFlacDepthListId, 0);
}

void FlacSaveSettingsPage::ShowHelp()
{
    OpenSaveFormatHelpArticle(10093);
}

// ---- Opus

namespace {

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
    plat::View* v = ViewOf(this);
    if (!v || !record)
        return;
    LInputUpDown::SetRange(v, kOpusBitrateInputId, kOpusMinKbps, kOpusMaxKbps);
    LInputUpDown::SetStep(v, kOpusBitrateInputId, 1);
    LInputUpDown::SetValue(v, kOpusBitrateInputId, record->bitrate);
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
    plat::View* v = ViewOf(this);
    if (!v || !record)
        return false;
    uint32_t type = 0;
    for (uint32_t i = 1; i < 4; ++i)
        if (Checked(this, kOpusRadios[i]))
            type = i;
    if (Checked(this, kOpusDefaultRadioId))
        type = 0;
    uint16_t bitrate = record->bitrate;
    if (type != 0) {
        const int value = LInputUpDown::GetRawValue(v, kOpusBitrateInputId);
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

// ---- AIFF

namespace {

constexpr const char* kAiffSection = "AIFFEncode";
const char* const kAiffFormats[6] = {"PCM Uncompressed",  "Uncompressed Little Endian", "Uncompressed Floating Point",
                                     "CCITT A-Law",       "CCITT U-Law",                "Apple's IMA 4:1 ADPCM"};
constexpr uint32_t kAiffFormatValues[6] = {0, 1, 2, 4, 5, 6};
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

// The sample rate and channels of a record, as the store holds them.
void StoreRateAndChannels(const char* section, uint32_t rate, uint8_t channels, bool matchChannels, bool matchRate)
{
    WriteSettingNumber(section, "Channels", channels);
    WriteSettingNumber(section, "SampleRate", int32_t(rate));
    WriteSettingFlag(section, "MatchSourceChannels", matchChannels);
    WriteSettingFlag(section, "MatchSourceSampleRate", matchRate);
}

// Entry 0 sets the flag; any other entry gives its count.
void ReadChannels(LWindow* page, int32_t id, uint8_t* channels, uint8_t* match)
{
    const int item = LPullDownList::GetSelectedIndex(ViewOf(page), id);
    if (item == 0) {
        *match = 1;
    } else if (item > 0) {
        *match = 0;
        *channels = uint8_t(ChannelCountForItem(item));
    }
}

bool FlagOn(const char* section, const char* name, bool absent)
{
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "", text);
    return text[0] ? text[0] != '0' : absent;
}

} // namespace

AiffSaveSettings LoadAiffSaveSettings(uint32_t rate, uint8_t channels)
{
    AiffSaveSettings s;
    const int32_t storedChannels = ReadSettingInt(kAiffSection, "Channels", channels);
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
    FillList(this, kAiffChannelListId, kRawChannelItems, formatItem == kAiffImaItem ? 3 : 5);
}

void AiffSaveSettingsPage::Create()
{
    plat::View* v = ViewOf(this);
    if (!v || !record)
        return;
    LPullDownList::SetSelectionChangeCommand(v, kAiffFormatListId, kAiffFormatChanged);
    LPullDownList::DeleteAllItems(v, kAiffFormatListId);
    for (int i = 0; i < 6; ++i)
        LPullDownList::AddItemWithData(v, kAiffFormatListId, kAiffFormats[i], kAiffFormatValues[i]);
    const int32_t item = AiffItemForFormat(record->format);
    LPullDownList::SetSelectedIndex(v, kAiffFormatListId, item);
    FillSizes(item);
    char text[64];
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
    ShowControl(this, kAiffDitherId, LPullDownList::GetSelectedIndex(ViewOf(this), kAiffFormatListId) == 0);
}

void AiffSaveSettingsPage::OnCommand(int command, int extraDetail)
{
    if (command != kAiffFormatChanged) {
        LSaveFormatPanel::OnCommand(command, extraDetail);
        return;
    }
    plat::View* v = ViewOf(this);
    const int32_t item = LPullDownList::GetSelectedIndex(v, kAiffFormatListId);
    FillSizes(item);
    LPullDownList::SetSelectedIndex(v, kAiffSizeListId, 0);
    FillChannels(item);
    LPullDownList::SetSelectedIndex(v, kAiffChannelListId, 0);
}

bool AiffSaveSettingsPage::Save()
{
    plat::View* v = ViewOf(this);
    if (!v || !record)
        return false;
    AiffSaveSettings s = *record;
    if (!ReadSampleRate(this, &bubbleTip, kAiffRateComboId, 196000, &s.sampleRate, &s.matchSourceSampleRate))
        return false;
    const int32_t item = LPullDownList::GetSelectedIndex(v, kAiffFormatListId);
    if (item >= 0)
        s.format = uint32_t(LPullDownList::GetItemData(v, kAiffFormatListId, item));
    char text[260];
    const int32_t size = ParseSampleSize(SelectedText(this, kAiffSizeListId, text));
    if (size > 0)
        s.sampleSize = uint32_t(size);
    ReadChannels(this, kAiffChannelListId, &s.channels, &s.matchSourceChannels);
    s.dither = s.format == 0 && Checked(this, kAiffDitherId) ? 1 : 0;
    StoreRateAndChannels(kAiffSection, s.sampleRate, s.channels, s.matchSourceChannels, s.matchSourceSampleRate);
    WriteSettingNumber(kAiffSection, "SampleSize", int32_t(s.sampleSize));
    WriteSettingNumber(kAiffSection, "Format", int32_t(s.format));
    WriteSettingFlag(kAiffSection, "Dither", s.dither);
    *record = s;
    return true;
}

void AiffSaveSettingsPage::RestoreDefaults()
{
    plat::View* v = ViewOf(this);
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

// ---- AU

namespace {

constexpr const char* kAuSection = "AuEncoder";
const char* const kAuCodecs[6] = {"PCM 16 bit", "PCM 8 bit", "aLaw", "uLaw", "PCM 24 bit", "32-bit Float"};

void BuildAuPage(LWindow* page, int x, int y, bool)
{
    if (!page)
        return;
    ApplyDarkTheme(page);
    ListRow(page, kAuCodecLabelId, "Codec:", kAuCodecListId, x, y + 14);
    ComboRow(page, kAuRateLabelId, "Sample Rate:", kAuRateComboId, x, y + 44);
    ListRow(page, kAuChannelLabelId, "Channels:", kAuChannelListId, x, y + 74);
}

} // namespace

AuSaveSettings LoadAuSaveSettings()
{
    AuSaveSettings s;
    s.codecIndex = uint32_t(ReadSettingInt(kAuSection, "CodecIndex", 0));
    s.sampleRate = uint32_t(ReadSettingInt(kAuSection, "SampleRate", 44100));
    const int32_t channels = ReadSettingInt(kAuSection, "Channels", 2);
    s.channels = channels < 0 || channels > 255 ? 255 : uint8_t(channels);
    s.matchSourceChannels = FlagOn(kAuSection, "MatchSourceChannels", false);
    s.matchSourceSampleRate = FlagOn(kAuSection, "MatchSourceSampleRate", false);
    return s;
}

void AuSaveSettingsPage::GetPanelSize(int32_t* width, int32_t* height) const
{
    *width = 560;
    *height = 106;
}

LDialogBuildFunction AuSaveSettingsPage::BuildFunction() const
{
    return BuildAuPage;
}

void AuSaveSettingsPage::Create()
{
    plat::View* v = ViewOf(this);
    if (!v || !record)
        return;
    FillList(this, kAuCodecListId, kAuCodecs, 6);
    LPullDownList::SetSelectedIndex(v, kAuCodecListId, record->codecIndex < 6 ? int(record->codecIndex) : 0);
    for (const char* rate : kRawRateItems)
        LComboBox::AddItem(v, kAuRateComboId, rate);
    ShowSampleRate(this, kAuRateComboId, record->matchSourceSampleRate, record->sampleRate);
    FillList(this, kAuChannelListId, kRawChannelItems, 5);
    LPullDownList::SetSelectedIndex(v, kAuChannelListId,
                                    ChannelItemForCount(record->channels, record->matchSourceChannels));
    const int32_t rows[3][2] = {{kAuCodecLabelId, kAuCodecListId},
                                {kAuRateLabelId, kAuRateComboId},
                                {kAuChannelLabelId, kAuChannelListId}};
    LayoutSaveFormatRows(this, rows, 3, 20, 0);
}

bool AuSaveSettingsPage::Save()
{
    plat::View* v = ViewOf(this);
    if (!v || !record)
        return false;
    AuSaveSettings s = *record;
    if (!ReadSampleRate(this, &bubbleTip, kAuRateComboId, 196000, &s.sampleRate, &s.matchSourceSampleRate))
        return false;
    const int codec = LPullDownList::GetSelectedIndex(v, kAuCodecListId);
    if (codec >= 0)
        s.codecIndex = uint32_t(codec);
    ReadChannels(this, kAuChannelListId, &s.channels, &s.matchSourceChannels);
    WriteSettingNumber(kAuSection, "CodecIndex", int32_t(s.codecIndex));
    StoreRateAndChannels(kAuSection, s.sampleRate, s.channels, s.matchSourceChannels, s.matchSourceSampleRate);
    *record = s;
    return true;
}

void AuSaveSettingsPage::RestoreDefaults()
{
    LPullDownList::SetSelectedIndex(ViewOf(this), kAuCodecListId, 0);
    ShowSampleRate(this, kAuRateComboId, true, 0);
    LPullDownList::SetSelectedIndex(ViewOf(this), kAuChannelListId, 0);
}

void AuSaveSettingsPage::ShowHelp()
{
    OpenSaveFormatHelpArticle(10092);
}

// ---- Speex

namespace {

constexpr const char* kSpeexSection = "SPXEncoder";
constexpr int32_t kSpeexRadios[4] = {kSpeexPresetRadioId, kSpeexCbrRadioId, kSpeexVbrRadioId, kSpeexAbrRadioId};
constexpr int32_t kSpeexLists[4] = {kSpeexPresetListId, kSpeexCbrListId, kSpeexVbrListId, kSpeexAbrListId};
constexpr int32_t kSpeexLabels[4] = {kSpeexPresetLabelId, kSpeexCbrLabelId, kSpeexVbrLabelId, kSpeexAbrLabelId};
const char* const kSpeexPresets[11] = {"0 (Lowest)", "1", "2", "3", "4", "5", "6", "7", "8 (Default)", "9",
                                       "10 (Highest)"};

void FillSpeexBitrates(LWindow* page, int32_t id)
{
    plat::View* v = ViewOf(page);
    LPullDownList::DeleteAllItems(v, id);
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
    plat::View* v = ViewOf(this);
    if (!v || !record)
        return;
    FillList(this, kSpeexPresetListId, kSpeexPresets, 11);
    for (int i = 1; i < 4; ++i)
        FillSpeexBitrates(this, kSpeexLists[i]);
    LPullDownList::SetSelectedIndex(v, kSpeexPresetListId,
                                    record->qualityPreset >= 0 && record->qualityPreset <= 10 ? record->qualityPreset
                                                                                               : -1);
    LPullDownList::SelectItemWithText(v, kSpeexCbrListId, record->cbrBitrate);
    LPullDownList::SelectItemWithText(v, kSpeexVbrListId, record->vbrBitrate);
    LPullDownList::SelectItemWithText(v, kSpeexAbrListId, record->abrBitrate);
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
    plat::View* v = ViewOf(this);
    if (!v || !record)
        return false;
    SpeexEncoderSettings s = *record;
    s.qualityPreset = LPullDownList::GetSelectedIndex(v, kSpeexPresetListId);
    WriteSettingNumber(kSpeexSection, "QualityPreset", s.qualityPreset);
    char text[260];
    char* rates[3] = {s.cbrBitrate, s.vbrBitrate, s.abrBitrate};
    const char* keys[3] = {"CBRBitrate", "VBRBitrate", "ABRBitrate"};
    for (int i = 0; i < 3; ++i) {
        snprintf(rates[i], 260, "%s", SelectedText(this, kSpeexLists[i + 1], text));
        WriteSettingString(kSettingsCurrentUser, kSpeexSection, keys[i], rates[i]);
    }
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

void SpeexSaveSettingsPage::RestoreDefaults()
{
    plat::View* v = ViewOf(this);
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

// ---- DCT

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
    plat::View* v = ViewOf(this);
    if (!v || !record)
        return;
    LPullDownList::DeleteAllItems(v, kDctChannelListId);
    const uint64_t channelData[5] = {2, 1, 2, 6, 8};
    int channelItem = -1;
    for (int i = 0; i < 5; ++i) {
        LPullDownList::AddItemWithData(v, kDctChannelListId, kRawChannelItems[i], channelData[i]);
        // The later of the two entries holding 2 wins: "Stereo".
        if (channelData[i] == record->channels)
            channelItem = i;
    }
    LPullDownList::SetSelectedIndex(v, kDctChannelListId, record->matchSourceChannels ? 0 : channelItem);
    LPullDownList::DeleteAllItems(v, kDctRateListId);
    for (uint32_t rate : kDctRates) {
        char text[32];
        snprintf(text, sizeof text, "%d Hz", int32_t(rate));
        LPullDownList::AddItemWithData(v, kDctRateListId, text, rate);
    }
    LPullDownList::SetSelectedIndex(v, kDctRateListId, LPullDownList::FindItemWithData(v, kDctRateListId, record->sampleRate));
}

bool DctSaveSettingsPage::Save()
{
    plat::View* v = ViewOf(this);
    if (!v || !record)
        return false;
    const int rateItem = LPullDownList::GetSelectedIndex(v, kDctRateListId);
    if (rateItem >= 0)
        record->sampleRate = uint32_t(LPullDownList::GetItemData(v, kDctRateListId, rateItem));
    const int channelItem = LPullDownList::GetSelectedIndex(v, kDctChannelListId);
    if (channelItem >= 0)
        record->channels = uint8_t(LPullDownList::GetItemData(v, kDctChannelListId, channelItem));
    record->matchSourceChannels = channelItem == 0;
    WriteSettingNumber(kDctSection, "SampleRate", int32_t(record->sampleRate));
    WriteSettingNumber(kDctSection, "Channels", record->channels);
    WriteSettingFlag(kDctSection, "MatchSourceChannels", record->matchSourceChannels);
    return true;
}

void DctSaveSettingsPage::RestoreDefaults()
{
    LPullDownList::SetSelectedIndex(ViewOf(this), kDctChannelListId, 0);
    LPullDownList::SelectItemWithText(ViewOf(this), kDctRateListId, "22050 Hz");
}

void DctSaveSettingsPage::ShowHelp()
{
    OpenSaveFormatHelpArticle(10293);
}

// ---- AMR

const char* const kAmrBitrates[8] = {"4.75", "5.15", "5.9", "6.7", "7.4", "7.95", "10.2", "12.2"};

namespace {

void BuildAmrPage(LWindow* page, int x, int y, bool)
{
    if (!page)
        return;
    ApplyDarkTheme(page);
    Label(page, kAmrBitrateLabelId, "Encoding Bitrate (kbps):", x + 18, y + 14, 260);
    LPullDownList::CreateAt(page, kAmrBitrateListId, x + 296, y + 12, 262);
}

} // namespace

void AmrSaveSettingsPage::GetPanelSize(int32_t* width, int32_t* height) const
{
    *width = 576;
    *height = 44;
}

LDialogBuildFunction AmrSaveSettingsPage::BuildFunction() const
{
    return BuildAmrPage;
}

void AmrSaveSettingsPage::Create()
{
    FillList(this, kAmrBitrateListId, kAmrBitrates, 8);
    const int32_t stored = ReadSettingInt("AMREncoder", "ModeRateSelection", 4);
    LPullDownList::SetSelectedIndex(ViewOf(this), kAmrBitrateListId, stored >= 0 && stored < 8 ? stored : -1);
}

bool AmrSaveSettingsPage::Save()
{
    const int item = LPullDownList::GetSelectedIndex(ViewOf(this), kAmrBitrateListId);
    if (item < 0)
        return true; // nothing chosen: the stored value stays
    WriteSettingNumber("AMREncoder", "ModeRateSelection", item);
    return true;
}

void AmrSaveSettingsPage::RestoreDefaults()
{
    LPullDownList::SetSelectedIndex(ViewOf(this), kAmrBitrateListId, 4);
}

void AmrSaveSettingsPage::ShowHelp()
{
    OpenSaveFormatHelpArticle(10091);
}

// ---- AAC

namespace {

constexpr const char* kAacSection = "AACEncoder";
const char* const kAacProfiles[3] = {"AAC-LC", "HE-AAC", "HE-AAC V2"};
const char* const kAacModes[4] = {"Constant Bitrate (CBR)", "Average Bitrate (ABR)",
                                  "Constrained Variable Bitrate (CVBR)", "True Variable Bitrate (VBR)"};
const std::vector<int> kAacBitrates[3] = {
    {32, 40, 48, 56, 64, 72, 80, 96, 112, 128, 144, 160, 192, 224, 256, 320, 384, 448, 512, 576, 640, 768, 960},
    {16, 24, 28, 32, 40, 48, 56, 64, 72, 80, 96, 112, 128, 144, 160, 192, 224, 256},
    {16, 24, 28, 32, 40, 48},
};
const char* const kAacDefaultBitrates[3] = {"128", "80", "48"};
constexpr int32_t kAacTrueVbr = 3;
const char* const kQuickTimeSizes[3] = {"16 bits Integer", "24 bits Integer", "32 bits Integer"};

void BuildAacPage(LWindow* page, int x, int y, bool)
{
    if (!page)
        return;
    ApplyDarkTheme(page);
    LGroup::CreateAt(page, kAacGroupId, "AAC Settings", x + 18, y + 10, 524, 180);
    ListRow(page, kAacProfileLabelId, "Profile:", kAacProfileListId, x + 12, y + 34, true);
    ListRow(page, kAacModeLabelId, "Bitrate Control Mode:", kAacModeListId, x + 12, y + 64, true);
    ListRow(page, kAacBitrateLabelId, "Bitrate (kbps):", kAacBitrateListId, x + 12, y + 94, true);
    ListRow(page, kAacQualityLabelId, "VBR Quality:", kAacQualityListId, x + 12, y + 124, true);
    Label(page, kAacNoteId, " (Higher quality = Larger file)", x + 292, y + 152, 240);
}

// The AAC page's rows in its group, the note under the quality list.
void LayoutAacPage(LLayoutWindow* page)
{
    if (!page->view)
        return;
    const double cw = page->charWidthPixels, line = page->charHeightPixels;
    const double labelColumns = 26;
    page->rootTable.DeleteRows();
    page->rootTable.Reset(page);
    LGUILayoutTable* table =
        page->rootTable.AddMarginTable(RoundAddHalfTruncate(2 * cw), RoundAddHalfTruncate(0.94 * line),
                                       RoundAddHalfTruncate(2 * cw), RoundAddHalfTruncate(0.94 * line));
    const int32_t rows[4][2] = {{kAacProfileLabelId, kAacProfileListId},
                                {kAacModeLabelId, kAacModeListId},
                                {kAacBitrateLabelId, kAacBitrateListId},
                                {kAacQualityLabelId, kAacQualityListId}};
    LGroupBoxTable* group = AddGroupRows(page, table, kAacGroupId, rows, 4, labelColumns);
    group->BeginRow();
    group->AddCell(new LGUILayoutCell(0, RoundAddHalfTruncate(0.59 * line), 100, 0));
    group->EndRow();
    group->BeginRow();
    LGUILayoutTable* note = AddWeightedNestedTable(group, page, 0.3);
    note->AddCell(new LGUILayoutCell(RoundAddHalfTruncate(labelColumns * cw), 0, 0, 0));
    note->AddCell(new LGUILayoutCell(RoundAddHalfTruncate(1.25 * cw), 0, 0, 0));
    note->AddCell(new LGUILayoutControlCell(kAacNoteId, WidestNativeControl(page, kAacNoteId),
                                            RoundAddHalfTruncate(1.23 * line), 100, 0, 0, 1));
    group->End();
    page->rootTable.AddFillerRow();
}

// The sizes list of the QuickTime pages: the record's size, 16 when 0.
void ShowQuickTimeSize(LWindow* page, int32_t id, uint8_t size)
{
    FillList(page, id, kQuickTimeSizes, 3);
    char text[32];
    snprintf(text, sizeof text, "%d bits Integer", size ? size : 16);
    LPullDownList::SelectItemWithText(ViewOf(page), id, text);
}

void FillRateCombo(LWindow* page, int32_t id)
{
    for (const char* rate : kRawRateItems)
        LComboBox::AddItem(ViewOf(page), id, rate);
}

void ShowChannels(LWindow* page, int32_t id, uint8_t channels, bool match)
{
    FillList(page, id, kRawChannelItems, 5);
    LPullDownList::SetSelectedIndex(ViewOf(page), id, ChannelItemForCount(channels, match));
}

// Creates a page inside another at the point (in points) given.
void CreateInside(LSaveFormatPanel& inner, LWindow* outer, int x, int y)
{
    int32_t w = 0, h = 0;
    inner.GetPanelSize(&w, &h);
    LDialogGenData record;
    SetDialogGenData(&record, w, h, "", false, inner.BuildFunction());
    static_cast<LEmbeddedWindow&>(inner).Create(outer, record);
    const double s = outer->view ? GetBackingScaleFactor(outer->view.get()) : 1.0;
    inner.SetRect(RoundAddHalfTruncate(x * s), RoundAddHalfTruncate(y * s), RoundAddHalfTruncate(w * s),
                  RoundAddHalfTruncate(h * s));
}

void WriteQuickTimeRecord(const char* section, const QuickTimeSaveSettings& s)
{
    WriteSettingNumber(section, "CodecType", int32_t(s.codecType));
    WriteSettingNumber(section, "Channels", s.channels);
    WriteSettingNumber(section, "SampleRate", int32_t(s.sampleRate));
    WriteSettingNumber(section, "SampleSize", s.sampleSize);
    WriteSettingFlag(section, "MatchSourceChannels", s.matchSourceChannels);
    WriteSettingFlag(section, "MatchSourceSampleRate", s.matchSourceSampleRate);
}

void WriteAacRecord(const AacSaveSettings& a)
{
    WriteSettingNumber(kAacSection, "Profile", a.profile);
    WriteSettingNumber(kAacSection, "BitRateControlMode", a.bitRateControlMode);
    WriteSettingNumber(kAacSection, "ABRBitRate", a.bitRate);
    WriteSettingNumber(kAacSection, "VBRQuality", a.vbrQuality);
}

uint8_t StoredByte(const char* section, const char* name, int32_t fallback)
{
    const int32_t v = ReadSettingInt(section, name, fallback);
    return v < 0 || v > 255 ? 255 : uint8_t(v);
}

// Rate, size and channels of a QuickTime record's PCM or ALAC part; false
// when the typed rate is refused.
bool ReadPcmPart(LWindow* page, int32_t rateId, int32_t sizeId, int32_t channelId, uint32_t* rate,
                 uint8_t* matchRate, uint8_t* size, uint8_t* channels, uint8_t* matchChannels)
{
    if (!ReadSampleRate(page, &page->bubbleTip, rateId, 196000, rate, matchRate))
        return false;
    char text[260];
    const int32_t bits = ParseSampleSize(SelectedText(page, sizeId, text));
    if (bits > 0)
        *size = uint8_t(bits);
    ReadChannels(page, channelId, channels, matchChannels);
    return true;
}

} // namespace

AacSaveSettings LoadAacSaveSettings()
{
    AacSaveSettings a;
    a.profile = StoredByte(kAacSection, "Profile", 0);
    a.bitRateControlMode = StoredByte(kAacSection, "BitRateControlMode", 1);
    a.bitRate = uint16_t(ReadSettingInt(kAacSection, "ABRBitRate", 128));
    a.vbrQuality = uint16_t(ReadSettingInt(kAacSection, "VBRQuality", 100));
    return a;
}

QuickTimeSaveSettings LoadQuickTimeSaveSettings(const char* section)
{
    QuickTimeSaveSettings s;
    const bool mov = strcmp(section, "MovEncoder") == 0;
    s.codecType = uint32_t(ReadSettingInt(section, "CodecType", mov ? 1 : 0));
    s.channels = StoredByte(section, "Channels", 2);
    s.sampleRate = uint32_t(ReadSettingInt(section, "SampleRate", 44100));
    s.sampleSize = StoredByte(section, "SampleSize", 16);
    s.aac = LoadAacSaveSettings();
    s.matchSourceChannels = FlagOn(section, "MatchSourceChannels", false);
    s.matchSourceSampleRate = FlagOn(section, "MatchSourceSampleRate", false);
    return s;
}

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

void AacSaveSettingsPage::GetPanelSize(int32_t* width, int32_t* height) const
{
    *width = 560;
    *height = 200;
}

LDialogBuildFunction AacSaveSettingsPage::BuildFunction() const
{
    return BuildAacPage;
}

void AacSaveSettingsPage::FillBitrates(int32_t profile)
{
    if (profile < 0 || profile > 2)
        profile = 0;
    plat::View* v = ViewOf(this);
    char kept[260];
    SelectedText(this, kAacBitrateListId, kept);
    LPullDownList::DeleteAllItems(v, kAacBitrateListId);
    for (int kbps : kAacBitrates[profile])
        LPullDownList::AddItem(v, kAacBitrateListId, std::to_string(kbps).c_str());
    const int found = kept[0] ? LPullDownList::FindItem(v, kAacBitrateListId, kept) : -1;
    if (found >= 0)
        LPullDownList::SetSelectedIndex(v, kAacBitrateListId, found);
    else
        LPullDownList::SelectItemWithText(v, kAacBitrateListId, kAacDefaultBitrates[profile]);
}

void AacSaveSettingsPage::Create()
{
    plat::View* v = ViewOf(this);
    if (!v || !record)
        return;
    FillList(this, kAacProfileListId, kAacProfiles, 3);
    LPullDownList::SetSelectedIndex(v, kAacProfileListId, record->profile <= 2 ? record->profile : 0);
    FillList(this, kAacModeListId, kAacModes, 4);
    LPullDownList::SetSelectedIndex(v, kAacModeListId, record->bitRateControlMode <= 3 ? record->bitRateControlMode : 1);
    FillBitrates(LPullDownList::GetSelectedIndex(v, kAacProfileListId));
    const int stored = LPullDownList::FindItem(v, kAacBitrateListId, std::to_string(record->bitRate).c_str());
    if (stored >= 0)
        LPullDownList::SetSelectedIndex(v, kAacBitrateListId, stored);
    LPullDownList::DeleteAllItems(v, kAacQualityListId);
    for (int q = 0; q <= 100; q += 10)
        LPullDownList::AddItem(v, kAacQualityListId, std::to_string(q).c_str());
    LPullDownList::SelectItemWithText(v, kAacQualityListId, std::to_string(record->vbrQuality).c_str());
    LPullDownList::SetSelectionChangeCommand(v, kAacProfileListId, kAacProfileChanged);
    LPullDownList::SetSelectionChangeCommand(v, kAacModeListId, kAacModeChanged);
    if (laysOutRows)
        LayoutAacPage(this);
}

void AacSaveSettingsPage::UpdateControls()
{
    const bool trueVbr = LPullDownList::GetSelectedIndex(ViewOf(this), kAacModeListId) == kAacTrueVbr;
    LControl::Enable(this, kAacBitrateListId, !trueVbr);
    LControl::Enable(this, kAacQualityListId, trueVbr);
}

void AacSaveSettingsPage::EnableLists(bool enable)
{
    for (int32_t id : {kAacProfileListId, kAacModeListId, kAacBitrateListId, kAacQualityListId})
        LControl::Enable(this, id, enable);
}

void AacSaveSettingsPage::OnCommand(int command, int extraDetail)
{
    if (command == kAacProfileChanged) {
        FillBitrates(LPullDownList::GetSelectedIndex(ViewOf(this), kAacProfileListId));
        return;
    }
    if (command == kAacModeChanged)
        return; // UpdateControls follows every command
    LSaveFormatPanel::OnCommand(command, extraDetail);
}

bool AacSaveSettingsPage::Save()
{
    plat::View* v = ViewOf(this);
    if (!v || !record)
        return false;
    AacSaveSettings a = *record;
    const int profile = LPullDownList::GetSelectedIndex(v, kAacProfileListId);
    const int mode = LPullDownList::GetSelectedIndex(v, kAacModeListId);
    if (profile >= 0)
        a.profile = uint8_t(profile);
    if (mode >= 0)
        a.bitRateControlMode = uint8_t(mode);
    char text[260];
    if (*SelectedText(this, kAacBitrateListId, text))
        a.bitRate = uint16_t(strtol(text, nullptr, 10));
    if (*SelectedText(this, kAacQualityListId, text))
        a.vbrQuality = uint16_t(strtol(text, nullptr, 10));
    WriteAacRecord(a);
    *record = a;
    return true;
}

void AacSaveSettingsPage::RestoreDefaults()
{
    plat::View* v = ViewOf(this);
    LPullDownList::SetSelectedIndex(v, kAacProfileListId, 0);
    LPullDownList::SetSelectedIndex(v, kAacModeListId, 1);
    FillBitrates(0);
    LPullDownList::SelectItemWithText(v, kAacBitrateListId, "128");
    LPullDownList::SelectItemWithText(v, kAacQualityListId, "50");
}

void AacSaveSettingsPage::ShowHelp()
{
    OpenSaveFormatHelpArticle(10089);
}

// ---- QuickTime

namespace {

const char* const kMovCodecs[3] = {"PCM Uncompressed", "Advanced Audio Coding (AAC)", "Apple Lossless (ALAC)"};
constexpr int32_t kMovAac = 1;
constexpr int32_t kMovPcmIds[7] = {kMovPcmGroupId,  kMovRateComboId,    kMovRateLabelId, kMovSizeListId,
                                   kMovSizeLabelId, kMovChannelListId, kMovChannelLabelId};
constexpr int kMovPcmTop = 74; // the "PCM Settings" group, where the AAC page goes

void BuildQuickTimePage(LWindow* page, int x, int y, bool)
{
    if (!page)
        return;
    ApplyDarkTheme(page);
    LGroup::CreateAt(page, kMovCodecGroupId, "Codec", x + 18, y + 10, 524, 56);
    Label(page, kMovCodecLabelId, "Codec", x + 30, y + 34, 200);
    LPullDownList::CreateAt(page, kMovCodecListId, x + 280, y + 32, 250);
    LGroup::CreateAt(page, kMovPcmGroupId, "PCM Settings", x + 18, y + kMovPcmTop, 524, 120);
    ComboRow(page, kMovRateLabelId, "Sample Rate:", kMovRateComboId, x + 12, y + kMovPcmTop + 24, true);
    ListRow(page, kMovSizeLabelId, "Sample Size:", kMovSizeListId, x + 12, y + kMovPcmTop + 54, true);
    ListRow(page, kMovChannelLabelId, "Channels:", kMovChannelListId, x + 12, y + kMovPcmTop + 84, true);
}

} // namespace

void QuickTimeSaveSettingsPage::GetPanelSize(int32_t* width, int32_t* height) const
{
    *width = 560;
    *height = 288;
}

LDialogBuildFunction QuickTimeSaveSettingsPage::BuildFunction() const
{
    return BuildQuickTimePage;
}

void QuickTimeSaveSettingsPage::ShowForCodec()
{
    const bool isAac = LPullDownList::GetSelectedIndex(ViewOf(this), kMovCodecListId) == kMovAac;
    if (aac.view)
        LWindow::Show(&aac, isAac);
    for (int32_t id : kMovPcmIds)
        ShowControl(this, id, !isAac);
}

void QuickTimeSaveSettingsPage::Create()
{
    plat::View* v = ViewOf(this);
    if (!v || !record)
        return;
    FillList(this, kMovCodecListId, kMovCodecs, 3);
    LPullDownList::SetSelectedIndex(v, kMovCodecListId, record->codecType <= 2 ? int(record->codecType) : kMovAac);
    FillRateCombo(this, kMovRateComboId);
    ShowSampleRate(this, kMovRateComboId, record->matchSourceSampleRate, record->sampleRate);
    ShowQuickTimeSize(this, kMovSizeListId, record->sampleSize);
    ShowChannels(this, kMovChannelListId, record->channels, record->matchSourceChannels);
    aac.laysOutRows = false;
    CreateInside(aac, this, 0, kMovPcmTop - 10);
    ShowForCodec();
    LPullDownList::SetSelectionChangeCommand(v, kMovCodecListId, kMovCodecChanged);
}

void QuickTimeSaveSettingsPage::OnDestroy()
{
    aac.DestroyWindow();
}

void QuickTimeSaveSettingsPage::UpdateControls()
{
    const bool pcm = LPullDownList::GetSelectedIndex(ViewOf(this), kMovCodecListId) != kMovAac;
    for (int32_t id : {kMovRateComboId, kMovSizeListId, kMovChannelListId})
        LControl::Enable(this, id, pcm);
    if (aac.view)
        aac.UpdateControls();
}

void QuickTimeSaveSettingsPage::OnCommand(int command, int extraDetail)
{
    if (command == kMovCodecChanged) {
        ShowForCodec();
        return;
    }
    LSaveFormatPanel::OnCommand(command, extraDetail);
}

bool QuickTimeSaveSettingsPage::Save()
{
    plat::View* v = ViewOf(this);
    if (!v || !record)
        return false;
    QuickTimeSaveSettings s = *record;
    const int codec = LPullDownList::GetSelectedIndex(v, kMovCodecListId);
    s.codecType = codec >= 0 ? uint32_t(codec) : s.codecType;
    if (s.codecType != uint32_t(kMovAac)) {
        if (!ReadPcmPart(this, kMovRateComboId, kMovSizeListId, kMovChannelListId, &s.sampleRate,
                         &s.matchSourceSampleRate, &s.sampleSize, &s.channels, &s.matchSourceChannels))
            return false;
        WriteQuickTimeRecord("MovEncoder", s);
        *record = s;
        return true;
    }
    // AAC takes the sound's channels and rate.
    aac.Save();
    s.aac = record->aac;
    s.matchSourceChannels = s.matchSourceSampleRate = 1;
    WriteSettingNumber("MovEncoder", "CodecType", int32_t(s.codecType));
    WriteAacRecord(s.aac);
    WriteSettingFlag("MovEncoder", "MatchSourceChannels", true);
    WriteSettingFlag("MovEncoder", "MatchSourceSampleRate", true);
    *record = s;
    return true;
}

void QuickTimeSaveSettingsPage::RestoreDefaults()
{
    plat::View* v = ViewOf(this);
    LPullDownList::SetSelectedIndex(v, kMovCodecListId, kMovAac);
    ShowSampleRate(this, kMovRateComboId, true, 0);
    LPullDownList::SelectItemWithText(v, kMovSizeListId, "24 bits Integer");
    LPullDownList::SetSelectedIndex(v, kMovChannelListId, 0);
    if (aac.view)
        aac.RestoreDefaults();
    ShowForCodec();
}

void QuickTimeSaveSettingsPage::ShowHelp()
{
    OpenSaveFormatHelpArticle(10089);
}

// ---- M4A

namespace {

constexpr int kM4aAlacTop = 70, kM4aAacTop = 200;

void BuildM4aPage(LWindow* page, int x, int y, bool)
{
    if (!page)
        return;
    ApplyDarkTheme(page);
    LGroup::CreateAt(page, kM4aCodecGroupId, "Codec", x + 18, y + 10, 524, 52);
    LButton::StartRadioGroup(page);
    LButton::CreateRadioButton(page, kM4aAacRadioId, "Advanced Audio Coding (AAC)", x + 30, y + 32, 250, 21);
    LButton::CreateRadioButton(page, kM4aAlacRadioId, "Apple Lossless (ALAC)", x + 290, y + 32, 240, 21);
    LGroup::CreateAt(page, kM4aAlacGroupId, "ALAC Settings", x + 18, y + kM4aAlacTop, 524, 120);
    ComboRow(page, kM4aRateLabelId, "Sample Rate:", kM4aRateComboId, x + 12, y + kM4aAlacTop + 24, true);
    ListRow(page, kM4aSizeLabelId, "Sample Size:", kM4aSizeListId, x + 12, y + kM4aAlacTop + 54, true);
    ListRow(page, kM4aChannelLabelId, "Channels:", kM4aChannelListId, x + 12, y + kM4aAlacTop + 84, true);
}

// The codec choice and the ALAC rows in their groups, then the AAC page,
// whose own margins part it from the groups above.
void LayoutM4aPage(LLayoutWindow* page, LEmbeddedWindow* aac)
{
    if (!page->view)
        return;
    const double cw = page->charWidthPixels, line = page->charHeightPixels;
    const int32_t lineHeight = RoundAddHalfTruncate(1.23 * line);
    page->rootTable.DeleteRows();
    page->rootTable.Reset(page);
    LGUILayoutTable* table = page->rootTable.AddMarginTable(
        RoundAddHalfTruncate(2 * cw), RoundAddHalfTruncate(0.94 * line), RoundAddHalfTruncate(2 * cw), 0);
    LGroupBoxTable* codec = AddSubTableRow(table, kM4aCodecGroupId);
    codec->Begin(page);
    codec->BeginRow();
    LGUILayoutTable* radios = AddWeightedNestedTable(codec, page, 0.3);
    for (int32_t id : {kM4aAacRadioId, kM4aAlacRadioId}) {
        if (id != kM4aAacRadioId)
            radios->AddCell(new LGUILayoutCell(RoundAddHalfTruncate(1.25 * cw), 0, 0, 0));
        radios->AddCell(new LGUILayoutControlCell(id,
                                                  std::max(LButton::GetCheckBoxIdealWidth(page, id),
                                                           WidestNativeControl(page, id)),
                                                  std::max(lineHeight, TallestNativeControl(page, id)), 50, 0, 0,
                                                  1));
    }
    codec->End();
    table->BeginRow();
    table->AddCell(new LGUILayoutCell(0, RoundAddHalfTruncate(0.59 * line), 100, 0));
    table->EndRow();
    const int32_t rows[3][2] = {{kM4aRateLabelId, kM4aRateComboId},
                                {kM4aSizeLabelId, kM4aSizeListId},
                                {kM4aChannelLabelId, kM4aChannelListId}};
    AddGroupRows(page, table, kM4aAlacGroupId, rows, 3, 20)->End();
    page->rootTable.BeginRow();
    auto* inner = new LGUILayoutWindowCell(aac, 0, 0, 100, 0);
    inner->sizeFromChild = true;
    page->rootTable.AddCell(inner);
    page->rootTable.EndRow();
    page->rootTable.AddFillerRow();
}

} // namespace

void M4aSaveSettingsPage::GetPanelSize(int32_t* width, int32_t* height) const
{
    *width = 560;
    *height = 412;
}

LDialogBuildFunction M4aSaveSettingsPage::BuildFunction() const
{
    return BuildM4aPage;
}

void M4aSaveSettingsPage::Create()
{
    plat::View* v = ViewOf(this);
    if (!v || !record)
        return;
    Check(this, kM4aAacRadioId, record->codecType == 0);
    Check(this, kM4aAlacRadioId, record->codecType != 0);
    FillRateCombo(this, kM4aRateComboId);
    ShowSampleRate(this, kM4aRateComboId, record->matchSourceSampleRate, record->sampleRate);
    ShowQuickTimeSize(this, kM4aSizeListId, record->sampleSize);
    ShowChannels(this, kM4aChannelListId, record->channels, record->matchSourceChannels);
    CreateInside(aac, this, 0, kM4aAacTop);
    LayoutM4aPage(this, &aac);
}

void M4aSaveSettingsPage::OnDestroy()
{
    aac.DestroyWindow();
}

void M4aSaveSettingsPage::UpdateControls()
{
    const bool alac = Checked(this, kM4aAlacRadioId);
    for (int32_t id : {kM4aRateComboId, kM4aSizeListId, kM4aChannelListId})
        LControl::Enable(this, id, alac);
    if (!aac.view)
        return;
    aac.EnableLists(!alac);
    // The AAC page's own rule applies only while AAC is chosen: otherwise it
    // would enable a list of the codec not in use.
    if (!alac)
        aac.UpdateControls();
}

bool M4aSaveSettingsPage::Save()
{
    if (!view || !record)
        return false;
    QuickTimeSaveSettings s = *record;
    if (!ReadPcmPart(this, kM4aRateComboId, kM4aSizeListId, kM4aChannelListId, &s.sampleRate,
                     &s.matchSourceSampleRate, &s.sampleSize, &s.channels, &s.matchSourceChannels))
        return false;
    s.codecType = Checked(this, kM4aAlacRadioId) ? 1 : 0;
    aac.Save();
    s.aac = record->aac;
    WriteAacRecord(s.aac);
    WriteQuickTimeRecord("M4AEncoder", s);
    *record = s;
    return true;
}

void M4aSaveSettingsPage::RestoreDefaults()
{
    plat::View* v = ViewOf(this);
    Check(this, kM4aAacRadioId, true);
    Check(this, kM4aAlacRadioId, false);
    ShowSampleRate(this, kM4aRateComboId, true, 0);
    LPullDownList::SelectItemWithText(v, kM4aSizeListId, "16 bits Integer");
    LPullDownList::SetSelectedIndex(v, kM4aChannelListId, 0);
    if (aac.view)
        aac.RestoreDefaults();
}

void M4aSaveSettingsPage::ShowHelp()
{
    OpenSaveFormatHelpArticle(10089);
}

// ---- ALAC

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
    ShowSampleRate(this, kAlacRateComboId, record->matchSourceSampleRate, record->sampleRate);
    ShowQuickTimeSize(this, kAlacSizeListId, record->bitDepth);
    ShowChannels(this, kAlacChannelListId, record->channels, record->matchSourceChannels);
}

bool AlacSaveSettingsPage::Save()
{
    if (!view || !record)
        return false;
    AlacSaveSettings s = *record;
    if (!ReadPcmPart(this, kAlacRateComboId, kAlacSizeListId, kAlacChannelListId, &s.sampleRate,
                     &s.matchSourceSampleRate, &s.bitDepth, &s.channels, &s.matchSourceChannels))
        return false;
    const char* k = "ALACSettings";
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
    LPullDownList::SelectItemWithText(ViewOf(this), kAlacSizeListId, "16 bits Integer");
    ShowSampleRate(this, kAlacRateComboId, true, 0);
    LPullDownList::SetSelectedIndex(ViewOf(this), kAlacChannelListId, 0);
}

void AlacSaveSettingsPage::ShowHelp()
{
    OpenSaveFormatHelpArticle(10257);
}

// ---- the maker

namespace {

// A page holding the record the maker loaded for it.
template <class Page, class Record> class PageWithRecord : public Page
{
public:
    explicit PageWithRecord(const Record& loaded) : Page(&held), held(loaded) {}
    Record held;
};

template <class Page, class Record> std::unique_ptr<LSaveFormatPanel> HoldingPage(const Record& loaded)
{
    return std::make_unique<PageWithRecord<Page, Record>>(loaded);
}

bool Is(const char* extension, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        if (strcasecmp(extension, key) == 0)
            return true;
    return false;
}

} // namespace

std::unique_ptr<LSaveFormatPanel> MakeSaveFormatPanel(const SaveFormatPanelContext& context)
{
    const char* e = context.extension ? context.extension : "";
    if (Is(e, {".aiff", ".aif", ".aifc"}))
        return HoldingPage<AiffSaveSettingsPage>(LoadAiffSaveSettings(context.rate, context.channels));
    if (Is(e, {".au"}))
        return HoldingPage<AuSaveSettingsPage>(LoadAuSaveSettings());
    if (Is(e, {".mov"}))
        return HoldingPage<QuickTimeSaveSettingsPage>(LoadQuickTimeSaveSettings("MovEncoder"));
    if (Is(e, {".m4a", ".m4r", ".m4b"}))
        return HoldingPage<M4aSaveSettingsPage>(LoadQuickTimeSaveSettings("M4AEncoder"));
    if (Is(e, {".aac", ".adts"}))
        return HoldingPage<AacSaveSettingsPage>(LoadAacSaveSettings());
    if (Is(e, {".caf"}))
        return HoldingPage<AlacSaveSettingsPage>(LoadAlacSaveSettings());
    if (Is(e, {".spx"}) && context.speex)
        return std::make_unique<SpeexSaveSettingsPage>(context.speex);
    if (Is(e, {".dct"}))
        return HoldingPage<DctSaveSettingsPage>(LoadDctSaveSettings(context.rate, context.channels));
    if (Is(e, {".amr"}))
        return std::make_unique<AmrSaveSettingsPage>();
    if (strcasecmp(e, ".wav") == 0 && context.waveFormat)
        return std::make_unique<WaveSaveSettingsPage>(context.waveFormat, context.waveAuto);
    if (strcasecmp(e, ".flac") == 0 && context.flac)
        return std::make_unique<FlacSaveSettingsPage>(context.flac);
    if (strcasecmp(e, ".opus") == 0 && context.opus)
        return std::make_unique<OpusSaveSettingsPage>(context.opus);
    if (strcasecmp(e, ".ogg") == 0 && context.ogg)
        return std::make_unique<OggEncoderPage>(context.ogg);
    if (Is(e, {".mpc"}))
        return std::make_unique<MPCEncoderPage>();
    if (Is(e, {".wma"}))
        return HoldingPage<WMAEncoderPage>(LoadWMAEncoderSettings());
    return nullptr;
}
