/*
 * Loads, shows and saves the options for AU files: codec, sample rate and channels.
 * LoadAuSaveSettings turns the stored section into a record, the builder places the controls, and
 * Create fills them from that record. Save goes the other way through a copy, and updates the
 * store and the record once the sample rate has been accepted.
 */
#include "editor/files/save_pages/au_save_settings_page.h"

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

using namespace formatpage;

namespace {

constexpr const char* kAuSection = "AuEncoder";
// The position in this list is what CodecIndex stores, so new codecs belong at the end. An entry
// inserted earlier would make saved settings select a different codec.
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
    // A negative stored value turns into a very large unsigned one, so the single upper bound test
    // in Create catches it too.
    s.codecIndex = uint32_t(ReadSettingInt(kAuSection, "CodecIndex", 0));
    s.sampleRate = uint32_t(ReadSettingInt(kAuSection, "SampleRate", 44100));
    const int32_t channels = ReadSettingInt(kAuSection, "Channels", 2);
    // Counts outside a byte's range become 255, so 258 can't wrap around to 2 and pass for stereo.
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
    platform::View* v = ViewOf(this);
    if (!v || !record)
        return;
    FillList(this, kAuCodecListId, kAuCodecs, 6);
    // An index past the list falls back to "PCM 16 bit": a stored -1 arrives as 4294967295, fails
    // the test and shows item 0. Saving the page then stores 0.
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
    // The last argument is 0 because this page has no dither box below its rows; the AIFF and FLAC
    // pages pass theirs.
    LayoutSaveFormatRows(this, rows, 3, 20, 0);
}

bool AuSaveSettingsPage::Save()
{
    platform::View* v = ViewOf(this);
    if (!v || !record)
        return false;
    AuSaveSettings s = *record;
    // The one step that can refuse input, so it runs before anything is written. On failure the
    // copy is dropped and the record keeps its old values.
    if (!ReadSampleRate(this, &bubbleTip, kAuRateComboId, 196000, &s.sampleRate, &s.matchSourceSampleRate))
        return false;
    const int codec = LPullDownList::GetSelectedIndex(v, kAuCodecListId);
    // With nothing selected the index from the record is written back unchanged.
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
    // Sets the controls to 16-bit PCM with rate and channels following the source. The record and
    // the store don't change until Save.
    LPullDownList::SetSelectedIndex(ViewOf(this), kAuCodecListId, 0);
    ShowSampleRate(this, kAuRateComboId, true, 0);
    LPullDownList::SetSelectedIndex(ViewOf(this), kAuChannelListId, 0);
}

void AuSaveSettingsPage::ShowHelp()
{
    OpenSaveFormatHelpArticle(10092);
}
