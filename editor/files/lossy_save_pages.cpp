/*
 * Shows and stores the encoder options for Musepack, WMA and Ogg Vorbis saves. For each format a
 * build function places the controls, Create fills them, Save writes the choices to the settings
 * store, and RestoreDefaults changes only the controls, so defaults last only if Save follows. The
 * Musepack page reads and writes the store directly, while the WMA and Ogg pages start from the
 * record they point to and update it on saving, doing nothing without one. The Ogg page also keeps
 * channel count and maximum bitrate compatible while the user works, going back to remembered
 * selections when a question is declined.
 */
#include "editor/files/lossy_save_pages.h"

#include "editor/files/save_pages/save_page_help.h"
#include "editor/files/save_pages/save_page_layout.h"
#include "editor/files/save_pages/save_page_lists.h"
#include "editor/files/save_pages/save_page_settings.h"

#include "core/settings/settings_store.h"
#include "toolkit/controls/command_keys.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/message_box.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>

namespace {

platform::View* ViewOf(const LWindow* page)
{
    return page ? page->view.get() : nullptr;
}

void Label(LWindow* page, int32_t id, const char* text, int x, int y, int width)
{
    LTextStatic::CreateAt(page, id, text, LTextStaticStyle{}, x, y, width, 21);
}

// Old entries go first, so filling a list twice gives no duplicates. Entries keep the array's
// order, which matters because much of the code below works with list positions rather than texts.
void Fill(LWindow* page, int32_t id, const char* const* items, int count)
{
    platform::View* v = ViewOf(page);
    LPullDownList::DeleteAllItems(v, id);
    for (int i = 0; i < count; ++i)
        LPullDownList::AddItem(v, id, items[i]);
}

// Callers take a negative result as nothing selected.
int Selected(const LWindow* page, int32_t id)
{
    return LPullDownList::GetSelectedIndex(ViewOf(page), id);
}

void Select(LWindow* page, int32_t id, int index)
{
    LPullDownList::SetSelectedIndex(ViewOf(page), id, index);
}

// The selected entry's leading number; false when nothing is selected or the
// text starts with none.
bool SelectedNumber(const LWindow* page, int32_t id, long* value)
{
    const int item = Selected(page, id);
    if (item < 0)
        return false;
    // Starts as an empty text, which parses as no number.
    char text[260] = "";
    LPullDownList::GetItemText(ViewOf(page), id, item, text);
    char* end = nullptr;
    *value = strtol(text, &end, 10);
    // strtol leaves end at the start when it finds no digits. "44100 Hz" gives 44100 and true;
    // "Match Source" gives false, with value set to 0, so callers must use the number only on
    // true.
    return end != text;
}

bool Checked(const LWindow* page, int32_t id)
{
    return LButton::GetState(ViewOf(page), id) == 1;
}

void Check(LWindow* page, int32_t id, bool on)
{
    LButton::SetState(ViewOf(page), id, on ? 1 : 0);
}

// The flag is judged by its first character: a missing or empty setting and one starting with '0'
// are off, anything else is on.
bool FlagSet(const char* section, const char* name)
{
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "", text);
    return text[0] && text[0] != '0';
}

} // namespace

// ---- Musepack

const char* const kMpcQualityItems[5] = {"Thumb (low/medium quality)", "Radio (medium quality)",
                                         "Standard (high quality)", "Extreme (excellent quality)",
                                         "Insane (for archiving)"};

namespace {

constexpr const char* kMpcSection = "MPCEncoder";

void BuildMpcPage(LWindow* page, int x, int y, bool)
{
    if (!page)
        return;
    ApplyDarkTheme(page);
    LPullDownList::CreateAt(page, kMpcQualityListId, x + 280, y + 14, 262);
    Label(page, kMpcQualityLabelId, "Quality preset:", x + 18, y + 16, 261);
}

} // namespace

// The list ends at 280 + 262 = 542, which leaves the same margin of 18 on the right as the label
// has on the left. The height is 14 plus 30 for the single row.
void MPCEncoderPage::GetPanelSize(int32_t* width, int32_t* height) const
{
    *width = 560;
    *height = 44;
}

LDialogBuildFunction MPCEncoderPage::BuildFunction() const
{
    return BuildMpcPage;
}

void MPCEncoderPage::Create()
{
    Fill(this, kMpcQualityListId, kMpcQualityItems, 5);
    const int32_t quality = ReadSettingInt(kMpcSection, "Quality", 5);
    // Stored qualities 3 to 7 are list positions 0 to 4, so the default 5 shows "Standard". Any
    // other stored value selects nothing instead of being shown as a preset it is not.
    Select(this, kMpcQualityListId, quality >= 3 && quality <= 7 ? quality - 3 : -1);
    const int32_t rows[1][2] = {{kMpcQualityLabelId, kMpcQualityListId}};
    LayoutSaveFormatRows(this, rows, 1, 20, 0);
}

bool MPCEncoderPage::Save()
{
    const int item = Selected(this, kMpcQualityListId);
    // With nothing selected the stored quality stays as it was. Otherwise the offset of 3 from
    // Create is added back: "Extreme" at position 3 is stored as 6.
    if (item >= 0)
        WriteSettingNumber(kMpcSection, "Quality", item + 3);
    return true;
}

void MPCEncoderPage::RestoreDefaults()
{
    // Position 2 is stored as 5, the value Create falls back on when there is no setting.
    Select(this, kMpcQualityListId, 2);
}

void MPCEncoderPage::ShowHelp()
{
    OpenSaveFormatHelpArticle(10138);
}

// ---- WMA

namespace {

constexpr const char* kWmaSection = "WMAEncoder";
// Apart from the first entry, each text must be the rate followed by " Hz": Create finds an entry
// by that exact text and Save reads the number back from its start.
const char* const kWmaRates[8] = {"Match Source", "8000 Hz",  "11025 Hz", "16000 Hz",
                                  "22050 Hz",     "32000 Hz", "44100 Hz", "48000 Hz"};
// The position is the channel count, with 0 for "Match Source"; Save relies on this order.
const char* const kWmaChannels[3] = {"Match Source", "Mono", "Stereo"};
const char* const kWmaBitRates[10] = {"32", "48", "64", "80", "96", "128", "160", "192", "256", "320"};

void BuildWmaPage(LWindow* page, int x, int y, bool)
{
    if (!page)
        return;
    ApplyDarkTheme(page);
    const struct
    {
        int32_t list, label;
        const char* text;
    } rows[3] = {{kWmaRateListId, kWmaRateLabelId, "Sample Rate:"},
                 {kWmaChannelListId, kWmaChannelLabelId, "Channels:"},
                 {kWmaBitRateListId, kWmaBitRateLabelId, "BitRate:"}};
    // Rows are 30 apart, so the lists sit at 14, 44 and 74, each label 2 lower. A further row
    // would also need 30 more in GetPanelSize, whose 104 is 14 + 3 * 30.
    for (int i = 0; i < 3; ++i) {
        LPullDownList::CreateAt(page, rows[i].list, x + 222, y + 14 + 30 * i, 280);
        Label(page, rows[i].label, rows[i].text, x + 18, y + 16 + 30 * i, 203);
    }
}

} // namespace

// Numbers that do not fit their field are replaced before they are narrowed, so a damaged setting
// cannot wrap into another value.
WMAEncoderSettings LoadWMAEncoderSettings()
{
    WMAEncoderSettings s;
    const int32_t rate = ReadSettingInt(kWmaSection, "SampleRate", 44100);
    // A negative rate becomes 0, which the page shows as "Match Source".
    s.sampleRate = rate < 0 ? 0 : uint32_t(rate);
    const int32_t channels = ReadSettingInt(kWmaSection, "Channels", 2);
    // The range is tested on the wide value: 257 would otherwise turn into 1 and pass for mono. 0
    // is let through, since that is what Save stores for "Match Source".
    s.channels = channels < 0 || channels > 255 ? 2 : uint8_t(channels);
    const int32_t bitRate = ReadSettingInt(kWmaSection, "BitRate", 128);
    s.bitRate = bitRate < 0 ? 128 : uint32_t(bitRate);
    s.matchSourceSampleRate = FlagSet(kWmaSection, "MatchSourceSampleRate");
    s.matchSourceChannels = FlagSet(kWmaSection, "MatchSourceChannels");
    return s;
}

void WMAEncoderPage::GetPanelSize(int32_t* width, int32_t* height) const
{
    *width = 520;
    *height = 104;
}

LDialogBuildFunction WMAEncoderPage::BuildFunction() const
{
    return BuildWmaPage;
}

void WMAEncoderPage::Create()
{
    platform::View* v = ViewOf(this);
    if (!v || !record)
        return;
    Fill(this, kWmaRateListId, kWmaRates, 8);
    // Either sign is enough: a rate of 0 has no entry of its own, and a set flag wins over
    // whatever rate is stored beside it.
    if (record->sampleRate == 0 || record->matchSourceSampleRate) {
        Select(this, kWmaRateListId, 0);
    } else {
        char text[64];
        snprintf(text, sizeof text, "%d%s", int(record->sampleRate), " Hz");
        LPullDownList::SelectItemWithText(v, kWmaRateListId, text);
    }
    Fill(this, kWmaChannelListId, kWmaChannels, 3);
    // Any count other than 0 and 1 is shown as "Stereo", so a stored 6 appears as two channels and
    // is saved as 2.
    if (record->channels == 0 || record->matchSourceChannels)
        Select(this, kWmaChannelListId, 0);
    else
        Select(this, kWmaChannelListId, record->channels == 1 ? 1 : 2);
    Fill(this, kWmaBitRateListId, kWmaBitRates, 10);
    LPullDownList::SelectItemWithText(v, kWmaBitRateListId, std::to_string(record->bitRate).c_str());
}

bool WMAEncoderPage::Save()
{
    if (!record)
        return true;
    // The choices are gathered in a copy that begins with the present record, so a list with
    // nothing selected keeps its former value.
    WMAEncoderSettings s = *record;
    const int rateItem = Selected(this, kWmaRateListId);
    long number = 0;
    // "Match Source" has no leading number and has to be handled before the text is parsed. Rate
    // and flag change together, so that Create finds them in agreement next time.
    if (rateItem == 0) {
        s.sampleRate = 0;
        s.matchSourceSampleRate = 1;
    } else if (SelectedNumber(this, kWmaRateListId, &number)) {
        s.sampleRate = uint32_t(number);
        s.matchSourceSampleRate = 0;
    }
    const int channelItem = Selected(this, kWmaChannelListId);
    if (channelItem >= 0) {
        // Position and channel count are the same number here: "Mono" is 1, "Stereo" is 2, and
        // "Match Source" stores 0 along with its flag.
        s.channels = uint8_t(channelItem);
        s.matchSourceChannels = channelItem == 0;
    }
    if (SelectedNumber(this, kWmaBitRateListId, &number))
        s.bitRate = uint32_t(number);
    WriteSettingNumber(kWmaSection, "SampleRate", int32_t(s.sampleRate));
    WriteSettingNumber(kWmaSection, "Channels", s.channels);
    WriteSettingNumber(kWmaSection, "BitRate", int32_t(s.bitRate));
    WriteSettingFlag(kWmaSection, "MatchSourceSampleRate", s.matchSourceSampleRate);
    WriteSettingFlag(kWmaSection, "MatchSourceChannels", s.matchSourceChannels);
    *record = s;
    return true;
}

// Picks the same values that LoadWMAEncoderSettings uses for missing settings: 44100, two channels
// and 128.
void WMAEncoderPage::RestoreDefaults()
{
    platform::View* v = ViewOf(this);
    LPullDownList::SelectItemWithText(v, kWmaRateListId, "44100 Hz");
    LPullDownList::SelectItemWithText(v, kWmaChannelListId, "Stereo");
    LPullDownList::SelectItemWithText(v, kWmaBitRateListId, "128");
}

void WMAEncoderPage::ShowHelp()
{
    OpenSaveFormatHelpArticle(10098);
}

// ---- Ogg Vorbis

const char* const kOggBitrates[13] = {"32", "40", "48", "56", "64", "80", "96", "112", "128", "144", "160", "192", "224"};

namespace {

constexpr const char* kOggSection = "OggEncoder";
const char* const kOggQualities[11] = {"0 (Lowest)", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10 (Highest)"};
// Unlike the WMA list, the position is not the channel count from "5.1" on; ChannelItemForCount
// and ChannelCountForItem translate between the two.
const char* const kOggChannels[5] = {"Match Source", "Mono", "Stereo", "5.1", "7.1"};
// The lists' positions that matter to the encoder.
constexpr int32_t kStereo = 2, kSurround51 = 3, kSurround71 = 4;
// The last position in kOggBitrates. The tests for a maximum of 11 or less below mean every entry
// under 224, and also no selection, so all of them must change if a bitrate is added.
constexpr int32_t kMax224 = 12;

constexpr const char* kMaxTooLowTitle = "Maximum bitrate too low";
constexpr const char* kVbr71Title = "Variable Bitrate with 7.1 Channels";

void BuildOggPage(LWindow* page, int x, int y, bool)
{
    if (!page)
        return;
    ApplyDarkTheme(page);
    LGroup::CreateAt(page, kOggBitrateGroupId, "Bitrate", x + 18, y + 14, 524, 214);
    LButton::StartRadioGroup(page);
    LButton::CreateRadioButton(page, kOggQualityRadioId, "Quality", x + 30, y + 40, 498, 21);
    Label(page, kOggQualityLabelId, "Quality:", x + 54, y + 66, 234);
    LPullDownList::CreateAt(page, kOggQualityListId, x + 294, y + 66, 117);
    Label(page, kOggQualityNoteId, "Higher Quality = Larger File", x + 54, y + 96, 474);
    LButton::CreateRadioButton(page, kOggVbrRadioId, "Variable Bitrate (VBR)", x + 30, y + 138, 498, 21);
    Label(page, kOggMinLabelId, "Minimum Bitrate (kbps):", x + 54, y + 164, 234);
    LPullDownList::CreateAt(page, kOggMinListId, x + 294, y + 164, 117);
    Label(page, kOggMaxLabelId, "Maximum Bitrate (kbps):", x + 54, y + 194, 234);
    LPullDownList::CreateAt(page, kOggMaxListId, x + 294, y + 194, 117);
    LGroup::CreateAt(page, kOggOtherGroupId, "Other", x + 18, y + 238, 524, 86);
    LPullDownList::CreateAt(page, kOggChannelListId, x + 279, y + 264, 249);
    Label(page, kOggChannelLabelId, "Channels:", x + 30, y + 266, 248);
    LButton::CreateCheckBox(page, kOggDiscardCommentsId, "Discard Comments", x + 30, y + 294, 498, 21);
}

// 1 when the user chose "Continue".
bool AskToContinue(LWindow* page, const char* title, const char* text)
{
    LMessageBox box(ViewOf(page), text, title);
    snprintf(box.button1, sizeof box.button1, "%s", "Continue");
    snprintf(box.button2, sizeof box.button2, "%s", "Cancel");
    // Only the first button counts as consent; any other result makes the callers put the earlier
    // choice back.
    return box.Show() == 1;
}

} // namespace

void OggEncoderPage::GetPanelSize(int32_t* width, int32_t* height) const
{
    *width = 560;
    *height = 334;
}

LDialogBuildFunction OggEncoderPage::BuildFunction() const
{
    return BuildOggPage;
}

void OggEncoderPage::Create()
{
    platform::View* v = ViewOf(this);
    if (!v || !record)
        return;
    const bool quality = record->qualityMode != 0;
    Check(this, kOggQualityRadioId, quality);
    Check(this, kOggVbrRadioId, !quality);
    Fill(this, kOggQualityListId, kOggQualities, 11);
    // Quality and list position are the same number, 0 to 10; a larger stored value selects
    // nothing, and Save then leaves it alone.
    Select(this, kOggQualityListId, record->vbrQuality <= 10 ? record->vbrQuality : -1);
    Fill(this, kOggMinListId, kOggBitrates, 13);
    Fill(this, kOggMaxListId, kOggBitrates, 13);
    LPullDownList::SelectItemWithText(v, kOggMinListId, std::to_string(record->vbrMinBitRate).c_str());
    LPullDownList::SelectItemWithText(v, kOggMaxListId, std::to_string(record->vbrMaxBitRate).c_str());
    Fill(this, kOggChannelListId, kOggChannels, 5);
    int32_t channel = ChannelItemForCount(record->channels, record->matchSourceChannels != 0);
    if (!quality) {
        // The encoder makes no 7.1 in range mode, and no 5.1 under 224 kbit/s.
        if (channel == kSurround71)
            channel = kSurround51;
        // Tested separately rather than as an else, so that a stored 7.1 just lowered to 5.1 also
        // gets its maximum raised to 224. Only the controls change here; the record follows on
        // Save.
        if (channel == kSurround51)
            Select(this, kOggMaxListId, kMax224);
    }
    Select(this, kOggChannelListId, channel);
    // Taken after the corrections above, so declining a question before either menu was opened
    // still returns to a permitted pair.
    rememberedChannel = channel;
    rememberedMaximum = Selected(this, kOggMaxListId);
    // Each list gets two commands: one for its menu opening, when the old selection can still be
    // noted, and one for a changed selection, when it is already gone.
    for (auto [list, open, changed] : {std::tuple{kOggChannelListId, kOggChannelMenuOpen, kOggChannelChanged},
                                       std::tuple{kOggMaxListId, kOggMaxMenuOpen, kOggMaxChanged}}) {
        LPullDownList::SetSelectionChangeCommand(v, list, changed);
        if (platform::View* control = LControl::Find(v, list))
            SetCommandId(control, open, &kCommandKeyMenuOpen);
    }
    Check(this, kOggDiscardCommentsId, record->stripComments != 0);
    // Reads the radio buttons, so it has to come after they are set.
    UpdateControls();
}

// Makes the quality controls usable in quality mode and the bitrate lists in range mode. It does
// not run by itself: code that switches the radio buttons has to call it afterwards.
void OggEncoderPage::UpdateControls()
{
    const bool quality = Checked(this, kOggQualityRadioId);
    const bool range = Checked(this, kOggVbrRadioId);
    for (int32_t id : {kOggQualityListId, kOggQualityNoteId})
        LControl::Enable(this, id, quality);
    for (int32_t id : {kOggMinLabelId, kOggMinListId, kOggMaxLabelId, kOggMaxListId})
        LControl::Enable(this, id, range);
}

// Applies the channel and bitrate limits as the user clicks. Each conflict is settled at once,
// either by adjusting the other control or by undoing the click, so range mode is not left with
// 7.1, or with 5.1 under 224.
void OggEncoderPage::OnCommand(int command, int extraDetail)
{
    // Both are read on entry. For a change command they already hold the new choice, and the old
    // one is found only in the remembered fields.
    const int32_t channel = Selected(this, kOggChannelListId);
    const int32_t maximum = Selected(this, kOggMaxListId);
    switch (command) {
    case kOggChannelMenuOpen:
        rememberedChannel = channel;
        return;
    case kOggMaxMenuOpen:
        rememberedMaximum = maximum;
        return;
    case kOggChannelChanged:
        // The limits concern range mode only; in quality mode every channel choice stands.
        if (!Checked(this, kOggVbrRadioId))
            return;
        // With "128" (position 8) as maximum, choosing "5.1" asks: continuing moves the maximum to
        // 224, cancelling brings back the channels noted when the menu opened.
        if (channel == kSurround51 && maximum <= 11) {
            if (AskToContinue(this, kMaxTooLowTitle,
                              "Maximum bitrate too low for 5.1 Channels. If you wish to continue, Maximum bitrate "
                              "will be changed to 224."))
                Select(this, kOggMaxListId, kMax224);
            else
                Select(this, kOggChannelListId, rememberedChannel);
        } else if (channel == kSurround71) {
            // No bitrate would help with 7.1, so continuing gives up range mode instead and keeps
            // the channels.
            if (AskToContinue(this, kVbr71Title,
                              "OGG Encoder cannot encode Variable Bitrate (VBR) with 7.1 Channels.If you wish to "
                              "continue, VBR will be changed to constant bitrate")) {
                Check(this, kOggQualityRadioId, true);
                Check(this, kOggVbrRadioId, false);
            } else {
                Select(this, kOggChannelListId, rememberedChannel);
            }
        }
        // Needed because accepting the 7.1 question has switched the mode.
        UpdateControls();
        return;
    case kOggMaxChanged:
        // The opposite case to the one above: here the maximum was the last thing changed, so
        // continuing gives up the channels and cancelling restores the maximum. No mode test is
        // needed, as the list is enabled only in range mode.
        if (channel >= kSurround51 && maximum <= 11) {
            if (AskToContinue(this, kMaxTooLowTitle,
                              "Maximum bitrate too low for 5.1 Channels. If you wish to continue, Channels will be "
                              "changed to Stereo."))
                Select(this, kOggChannelListId, kStereo);
            else
                Select(this, kOggMaxListId, rememberedMaximum);
        }
        return;
    case kOggVbrRadioId:
        // Both buttons are set explicitly before any question, so cancelling has to set both back.
        Check(this, kOggQualityRadioId, false);
        Check(this, kOggVbrRadioId, true);
        // Unlike in the list commands, the maximum is raised without asking, because the user has
        // not just picked a bitrate.
        if (channel == kSurround51) {
            Select(this, kOggMaxListId, kMax224);
        } else if (channel == kSurround71) {
            if (AskToContinue(this, kVbr71Title,
                              "OGG Encoder cannot encode Variable Bitrate (VBR) with 7.1 Channels.If you wish to "
                              "continue, Channels will be changed to 5.1")) {
                // Both steps belong together: 5.1 in range mode is accepted only with a maximum of
                // 224.
                Select(this, kOggChannelListId, kSurround51);
                Select(this, kOggMaxListId, kMax224);
            } else {
                Check(this, kOggQualityRadioId, true);
                Check(this, kOggVbrRadioId, false);
            }
        }
        UpdateControls();
        return;
    case kOggQualityRadioId:
        Check(this, kOggQualityRadioId, true);
        Check(this, kOggVbrRadioId, false);
        UpdateControls();
        return;
    default:
        LSaveFormatPanel::OnCommand(command, extraDetail);
    }
}

// Returns false when the bitrate range is reversed and true otherwise, also when there is no
// record to fill.
bool OggEncoderPage::Save()
{
    if (!record)
        return true;
    OggEncoderSettings& s = *record;
    s.qualityMode = Checked(this, kOggQualityRadioId) ? 1 : 0;
    const int quality = Selected(this, kOggQualityListId);
    if (quality >= 0)
        s.vbrQuality = uint8_t(quality);
    long number = 0;
    if (SelectedNumber(this, kOggMinListId, &number))
        s.vbrMinBitRate = uint16_t(number);
    if (SelectedNumber(this, kOggMaxListId, &number))
        s.vbrMaxBitRate = uint16_t(number);
    const int32_t channel = Selected(this, kOggChannelListId);
    // Set from position 0 alone; the flag, not a count of 0, marks "Match Source" here.
    s.matchSourceChannels = channel == 0;
    // "Match Source" keeps the count stored before.
    if (channel != 0)
        s.channels = uint8_t(ChannelCountForItem(channel));
    s.stripComments = Checked(this, kOggDiscardCommentsId) ? 1 : 0;
    // Checked before the first write, so a refused save leaves the settings store as it was. Equal
    // limits pass, while a minimum of 128 with a maximum of 96 is refused. In quality mode the two
    // bitrates are not compared.
    if (!s.qualityMode && s.vbrMaxBitRate < s.vbrMinBitRate) {
        LWindow::ShowControlBubbleTip(this, &bubbleTip, kOggMaxListId,
                                      "Your VBR maximum bitrate cannot be smaller than the minimum bitrate.");
        return false;
    }
    WriteSettingFlag(kOggSection, "Quality", s.qualityMode);
    WriteSettingNumber(kOggSection, "VBRQuality", s.vbrQuality);
    WriteSettingNumber(kOggSection, "VBRMinBitRate", s.vbrMinBitRate);
    WriteSettingNumber(kOggSection, "VBRMaxBitRate", s.vbrMaxBitRate);
    WriteSettingNumber(kOggSection, "Channels", s.channels);
    WriteSettingFlag(kOggSection, "StripComments", s.stripComments);
    WriteSettingFlag(kOggSection, "MatchSourceChannels", s.matchSourceChannels);
    return true;
}

// Selects quality mode with quality 4 and "Match Source". The bitrates are reset too, although
// their lists are disabled in this mode, so a later switch to range mode starts from 96 to 128.
void OggEncoderPage::RestoreDefaults()
{
    platform::View* v = ViewOf(this);
    Check(this, kOggQualityRadioId, true);
    Check(this, kOggVbrRadioId, false);
    Select(this, kOggQualityListId, 4);
    LPullDownList::SelectItemWithText(v, kOggMinListId, "96");
    LPullDownList::SelectItemWithText(v, kOggMaxListId, "128");
    Select(this, kOggChannelListId, 0);
    Check(this, kOggDiscardCommentsId, false);
    // Comes last because it enables the controls according to the mode chosen above.
    UpdateControls();
}

void OggEncoderPage::ShowHelp()
{
    OpenSaveFormatHelpArticle(10096);
}
