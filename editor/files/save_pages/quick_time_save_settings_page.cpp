/*
 * Loads, shows and stores the settings for QuickTime saving, and holds the record loading and
 * writing shared with M4A. The page has one codec list: AAC shows the embedded AAC page, while PCM
 * and Apple Lossless show the PCM rows in the same area. Create fills everything and then attaches
 * the change command, which leads through OnCommand to ShowForCodec. Save has one path for the PCM
 * rows and another for AAC, and both end by replacing the record.
 */
#include "editor/files/save_pages/quick_time_save_settings_page.h"

#include "core/settings/settings_store.h"
#include "editor/files/save_pages/quick_time_page_parts.h"
#include "editor/files/save_pages/save_page_controls.h"
#include "editor/files/save_pages/save_page_help.h"
#include "editor/files/save_pages/save_page_lists.h"
#include "editor/files/save_pages/save_page_settings.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <cstring>

using namespace formatpage;

namespace formatpage {

// The aac part is not written here; a caller that needs it stored calls WriteAacRecord as well.
void WriteQuickTimeRecord(const char* section, const QuickTimeSaveSettings& s)
{
    WriteSettingNumber(section, "CodecType", int32_t(s.codecType));
    WriteSettingNumber(section, "Channels", s.channels);
    WriteSettingNumber(section, "SampleRate", int32_t(s.sampleRate));
    WriteSettingNumber(section, "SampleSize", s.sampleSize);
    WriteSettingFlag(section, "MatchSourceChannels", s.matchSourceChannels);
    WriteSettingFlag(section, "MatchSourceSampleRate", s.matchSourceSampleRate);
}

} // namespace formatpage

QuickTimeSaveSettings LoadQuickTimeSaveSettings(const char* section)
{
    QuickTimeSaveSettings s;
    const bool mov = strcmp(section, "MovEncoder") == 0;
    // The same codec has different numbers in the two sections: AAC is 1 for .mov and 0 for M4A,
    // so both defaults mean AAC.
    s.codecType = uint32_t(ReadSettingInt(section, "CodecType", mov ? 1 : 0));
    s.channels = StoredByte(section, "Channels", 2);
    s.sampleRate = uint32_t(ReadSettingInt(section, "SampleRate", 44100));
    s.sampleSize = StoredByte(section, "SampleSize", 16);
    // Takes no section, so .mov and M4A records start from the same AAC settings.
    s.aac = LoadAacSaveSettings();
    s.matchSourceChannels = FlagOn(section, "MatchSourceChannels", false);
    s.matchSourceSampleRate = FlagOn(section, "MatchSourceSampleRate", false);
    return s;
}

namespace {

// The position in this list is the stored codec type, so the order must stay in step with kMovAac
// and with saved settings.
const char* const kMovCodecs[3] = {"PCM Uncompressed", "Advanced Audio Coding (AAC)", "Apple Lossless (ALAC)"};
constexpr int32_t kMovAac = 1;
// The whole group, box and labels included, since all of it has to vanish when the AAC page takes
// its place.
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
    platform::View* v = ViewOf(this);
    if (!v || !record)
        return;
    FillList(this, kMovCodecListId, kMovCodecs, 3);
    // A type above 2 has no entry in the list and is shown as AAC.
    LPullDownList::SetSelectedIndex(v, kMovCodecListId, record->codecType <= 2 ? int(record->codecType) : kMovAac);
    FillRateCombo(this, kMovRateComboId);
    ShowSampleRate(this, kMovRateComboId, record->matchSourceSampleRate, record->sampleRate);
    ShowQuickTimeSize(this, kMovSizeListId, record->sampleSize);
    ShowChannels(this, kMovChannelListId, record->channels, record->matchSourceChannels);
    // Set before the page is created, so that it already holds when the page's own Create runs.
    aac.laysOutRows = false;
    CreateInside(aac, this, 0, kMovPcmTop - 10);
    ShowForCodec();
    // Attached last, so that a change of codec arrives when the rows and the AAC page are in
    // place.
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
    platform::View* v = ViewOf(this);
    if (!v || !record)
        return false;
    QuickTimeSaveSettings s = *record;
    const int codec = LPullDownList::GetSelectedIndex(v, kMovCodecListId);
    // An index below 0 means no selection, and the record's codec is kept.
    s.codecType = codec >= 0 ? uint32_t(codec) : s.codecType;
    // The rows are read only for PCM and Apple Lossless. A refused rate returns before the record
    // or the settings change.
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
    // The copy was taken before the AAC page saved, so it needs the current AAC part before it
    // replaces the record.
    s.aac = record->aac;
    s.matchSourceChannels = s.matchSourceSampleRate = 1;
    // In the .mov section only the codec and the two match flags are stored on this path, so the
    // rate, size and channel count there keep their earlier values.
    WriteSettingNumber("MovEncoder", "CodecType", int32_t(s.codecType));
    WriteAacRecord(s.aac);
    WriteSettingFlag("MovEncoder", "MatchSourceChannels", true);
    WriteSettingFlag("MovEncoder", "MatchSourceSampleRate", true);
    *record = s;
    return true;
}

void QuickTimeSaveSettingsPage::RestoreDefaults()
{
    platform::View* v = ViewOf(this);
    LPullDownList::SetSelectedIndex(v, kMovCodecListId, kMovAac);
    ShowSampleRate(this, kMovRateComboId, true, 0);
    LPullDownList::SelectItemWithText(v, kMovSizeListId, "24 bits Integer");
    LPullDownList::SetSelectedIndex(v, kMovChannelListId, 0);
    if (aac.view)
        aac.RestoreDefaults();
    // Called directly, so the visible part follows the codec just selected without relying on the
    // change command.
    ShowForCodec();
}

void QuickTimeSaveSettingsPage::ShowHelp()
{
    OpenSaveFormatHelpArticle(10089);
}
