#include "editor/files/raw_settings_dialogs.h"

#include "core/formats/rounding.h"
#include "editor/files/save_pages/save_page_layout.h"
#include "editor/files/save_pages/save_page_lists.h"

#include "toolkit/controls/combo_box.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/layout/layout_cells.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char* const kRawFormatNames[9] = {
    "Dialogic ADPCM",       "G711 uLaw",
    "G711 aLaw",            "16 bit PCM (Intel Endian)",
    "8 bit unsigned",       "8 bit signed",
    "16 bit PCM (Big Endian)", "32 bit float (Intel Endian)",
    "32 bit float (Big Endian)",
};

const char* const kRawRateItems[15] = {
    "Match Source", "6000 Hz",  "8000 Hz",  "11025 Hz", "16000 Hz", "22050 Hz",  "24000 Hz",  "32000 Hz",
    "44100 Hz",     "48000 Hz", "64000 Hz", "88200 Hz", "96000 Hz", "176400 Hz", "192000 Hz",
};

const char* const kRawChannelItems[5] = {"Match Source", "Mono", "Stereo", "5.1", "7.1"};

namespace {

constexpr int32_t kPanelWidth = 560, kPanelHeight = 106;
constexpr int32_t kEncoderFormHeight = 171, kOpenFormHeight = 203;
constexpr const char* kRawHelpTopic = "rawaudio";

// The rate a record keeps while it follows the source: its own when usable,
// else the variant's default, so an open never gets a rate of 0.
int32_t FallbackRate(int32_t stored, bool vox)
{
    return IsRawSampleRateValid(stored) ? stored : (vox ? 8000 : 44100);
}

void LayoutFormButtons(LWindow* window, int x, int y, bool buttons, bool openForm)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    const int row = openForm ? 166 : 134;
    if (openForm) {
        LButton::CreatePushButtonAt(window, kRawRestoreDefaultsId, "Restore Defaults", x + 18, y + 118, 157, 21);
        LSeparator::CreateAt(window, kDialogSeparatorId, x + 18, y + 150, 524);
        LButton::CreateCheckBox(window, kRawRememberId, "Remember for next files", x + 132, y + 166, 184, 21);
    } else {
        LButton::CreatePushButtonAt(window, kRawRestoreDefaultsId, "Restore Defaults", x + 140, y + 134, 176, 21);
        LSeparator::CreateAt(window, kDialogSeparatorId, x + 18, y + 118, 524);
    }
    if (buttons) {
        LButton::CreatePushButtonAt(window, kCmdHelp, "", x + 18, y + row, 21, 21);
        LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + 330, y + row, 100, 21);
        LButton::CreatePushButtonAt(window, kCmdOK, "OK", x + 444, y + row, 100, 21);
        if (window->view) {
            LButton::SetCancelKey(window->view.get());
            LButton::SetDefaultKey(window->view.get(), kCmdOK);
        }
    }
    if (!window->view)
        return;
    double s = GetBackingScaleFactor(window->view.get());
    const double lh = window->charHeightPoints;
    int height = row + RoundAddHalfTruncate(1.23 * lh) + RoundAddHalfTruncate(0.94 * lh);
    LWindow::LayoutDialogButtonsWithExtra(window, openForm ? kRawRememberId : kRawRestoreDefaultsId, 0, 0,
                                          RoundAddHalfTruncate(560 * s), RoundAddHalfTruncate(height * s));
}

LDialogGenData FormRecord(const char* title, bool openForm)
{
    LDialogGenData record;
    SetDialogGenData(&record, 560, openForm ? kOpenFormHeight : kEncoderFormHeight, title, true,
                     openForm ? LayoutOpenSettingsButtons : LayoutEncoderOptionsButtons);
    return record;
}

} // namespace

bool IsRawSampleRateValid(int32_t rate)
{
    return rate >= 6000 && rate <= 196000;
}

void LayoutRawFormatControls(LWindow* panel, int x, int y, bool)
{
    if (!panel)
        return;
    ApplyDarkTheme(panel);
    LPullDownList::CreateAt(panel, kRawFormatListId, x + 280, y + 14, 262);
    LTextStatic::CreateAt(panel, kRawFormatLabelId, "Format:", LTextStaticStyle{}, x + 18, y + 16, 261, 21);
    LTextStatic::CreateAt(panel, kRawRateLabelId, "Sample rate:", LTextStaticStyle{}, x + 18, y + 46, 262, 21);
    LComboBox::CreateAt(panel, kRawRateComboId, x + 280, y + 44, 262);
    LPullDownList::CreateAt(panel, kRawChannelsListId, x + 280, y + 76, 262);
    LTextStatic::CreateAt(panel, kRawChannelsLabelId, "Channels:", LTextStaticStyle{}, x + 18, y + 78, 261, 21);
}

void LayoutEncoderOptionsButtons(LWindow* window, int x, int y, bool buttons)
{
    LayoutFormButtons(window, x, y, buttons, false);
}

void LayoutOpenSettingsButtons(LWindow* window, int x, int y, bool buttons)
{
    LayoutFormButtons(window, x, y, buttons, true);
}

// ---- the panel

RawFormatSettingsPanel::RawFormatSettingsPanel(RawAudioSettings* settings, const char* section, bool vox)
    : settings_(settings), section_(section), vox_(vox)
{
}

void RawFormatSettingsPanel::SelectRate(bool match, int32_t rate)
{
    ShowSampleRate(this, kRawRateComboId, match, uint32_t(rate));
}

void RawFormatSettingsPanel::Create()
{
    platform::View* v = view.get();
    if (!v || !settings_)
        return;
    LPullDownList::DeleteAllItems(v, kRawFormatListId);
    for (const char* name : kRawFormatNames)
        LPullDownList::AddItem(v, kRawFormatListId, name);
    int32_t codec = settings_->codec;
    // A stored number the list does not hold shows the variant's default.
    if (codec < 0 || codec > 8)
        codec = vox_ ? 0 : 3;
    LPullDownList::SetSelectedIndex(v, kRawFormatListId, codec);

    for (const char* item : kRawRateItems)
        LComboBox::AddItem(v, kRawRateComboId, item);
    SelectRate(settings_->matchSourceSampleRate, settings_->sampleRate);

    LPullDownList::DeleteAllItems(v, kRawChannelsListId);
    for (const char* item : kRawChannelItems)
        LPullDownList::AddItem(v, kRawChannelsListId, item);
    LPullDownList::SetSelectedIndex(v, kRawChannelsListId,
                                    settings_->matchSourceChannels ? 0 : ChannelItemForCount(settings_->channels, false));

    // Each label-and-control row in a nested table of weight 0.3.
    const int32_t rows[3][2] = {
        {kRawFormatLabelId, kRawFormatListId},
        {kRawRateLabelId, kRawRateComboId},
        {kRawChannelsLabelId, kRawChannelsListId},
    };
    LayoutSaveFormatRows(this, rows, 3, 20, 0, 0.3);
}

void RawFormatSettingsPanel::ShowHelp()
{
    OpenHelpTopic(kRawHelpTopic);
}

bool RawFormatSettingsPanel::Save()
{
    platform::View* v = view.get();
    if (!v || !settings_)
        return false;
    RawAudioSettings s = *settings_;
    int codec = LPullDownList::GetSelectedIndex(v, kRawFormatListId);
    if (codec >= 0 && codec <= 8)
        s.codec = codec;

    char text[260];
    LComboBox::GetText(v, kRawRateComboId, text);
    int rateItem = LComboBox::GetSelectedIndex(v, kRawRateComboId);
    int32_t rate = 0;
    if (rateItem != 0 && strcmp(text, kRawRateItems[0]) != 0) {
        if (char* hz = strstr(text, " Hz"))
            *hz = 0;
        rate = int32_t(strtol(text, nullptr, 10));
    }
    if (rate == 0) {
        s.matchSourceSampleRate = true;
        s.sampleRate = FallbackRate(s.sampleRate, vox_);
    } else if (!IsRawSampleRateValid(rate)) {
        LWindow::ShowControlBubbleTip(this, &bubbleTip, kRawRateComboId, kRawRateMessage);
        return false;
    } else {
        s.matchSourceSampleRate = false;
        s.sampleRate = rate;
    }

    int channelItem = LPullDownList::GetSelectedIndex(v, kRawChannelsListId);
    if (channelItem <= 0) {
        s.matchSourceChannels = true;
    } else {
        s.matchSourceChannels = false;
        s.channels = uint8_t(ChannelCountForItem(channelItem));
    }
    *settings_ = s;
    WriteRawAudioSettings(s, section_);
    return true;
}

void RawFormatSettingsPanel::RestoreDefaults()
{
    platform::View* v = view.get();
    if (!v)
        return;
    LPullDownList::SetSelectedIndex(v, kRawFormatListId, vox_ ? 0 : 3);
    SelectRate(true, 0);
    LPullDownList::SetSelectedIndex(v, kRawChannelsListId, 0);
}

// ---- the dialogs

void KROkCaptionDialog::Create()
{
    if (view)
        LButton::SetText(view.get(), kCmdOK, okLabel[0] ? okLabel : "OK");
}

RawAudioSettingsDialog::RawAudioSettingsDialog(RawAudioSettings* settings, const char* section)
    : RawAudioSettingsDialog(settings, section, false)
{
}

RawAudioSettingsDialog::RawAudioSettingsDialog(RawAudioSettings* settings, const char* section, bool vox)
    : panel(settings, section, vox)
{
}

void RawAudioSettingsDialog::BuildLayout()
{
    double s = view ? GetBackingScaleFactor(view.get()) : 1.0;
    rootTable.DeleteRows();
    rootTable.Reset(this);
    rootTable.BeginRow();
    // The panel's size, or more when its rows need it.
    auto* cell = new LGUILayoutWindowCell(&panel, RoundAddHalfTruncate(kPanelWidth * s),
                                          RoundAddHalfTruncate(kPanelHeight * s), 100, 0);
    cell->sizeFromChild = true;
    rootTable.AddCell(cell);
    rootTable.EndRow();
    rootTable.AddFillerRow();
}

void RawAudioSettingsDialog::Create()
{
    KROkCaptionDialog::Create();
    LDialogGenData record;
    SetDialogGenData(&record, kPanelWidth, kPanelHeight, "", false, LayoutRawFormatControls);
    static_cast<LEmbeddedWindow&>(panel).Create(this, record);
    LControl::SetFocus(this, kCmdOK);
    BuildLayout();
    int width = 0, height = 0;
    GetSize(&width, &height);
    OnLayout(0, 0, width, height);
}

void RawAudioSettingsDialog::OnDestroy()
{
    panel.DestroyWindow();
}

bool RawAudioSettingsDialog::OnOK()
{
    return panel.Save();
}

void RawAudioSettingsDialog::OnCommand(int command, int extraDetail)
{
    if (command == kRawRestoreDefaultsId) {
        panel.RestoreDefaults();
        return;
    }
    LWindow::OnCommand(command, extraDetail);
}

void RawAudioSettingsDialog::OnLayout(int x, int y, int width, int height)
{
    LLayoutWindow::OnLayout(x, y, width, height);
    if (!view)
        return;
    // The panel on top, then the bottom row; the open-time form keeps
    // Restore Defaults on a row of its own above the separator.
    int32_t extra = ExtraButtonId();
    if (extra == kRawRememberId) {
        const double cw = charWidthPixels, lh = charHeightPixels;
        int bh = RoundAddHalfTruncate(1.23 * lh);
        int top = height - bh - RoundAddHalfTruncate(0.94 * lh);
        int w = std::max(LButton::GetIdealWidth(this, kRawRestoreDefaultsId), RoundAddHalfTruncate(20 * cw));
        MoveControl(this, kRawRestoreDefaultsId, RoundAddHalfTruncate(2 * cw),
                    top - RoundAddHalfTruncate(lh) - RoundAddHalfTruncate(0.94 * lh) - bh, w, bh);
    }
    LayoutDialogButtonsWithExtra(this, extra == 0 ? kRawRestoreDefaultsId : extra, 0, 0, width, height);
}

void RawAudioSettingsDialog::ShowHelp()
{
    panel.ShowHelp();
}

VoxEncoderOptionsDialog::VoxEncoderOptionsDialog(RawAudioSettings* settings, const char* section)
    : RawAudioSettingsDialog(settings, section, true)
{
}

void VoxEncoderOptionsDialog::Create()
{
    RawAudioSettingsDialog::Create();
    SetTitle(kVoxEncoderOptionsTitle);
}

RawOpenSettingsDialog::RawOpenSettingsDialog(RawAudioSettings* settings, const char* section, bool* remember)
    : RawAudioSettingsDialog(settings, section), remember_(remember)
{
}

int32_t RawOpenSettingsDialog::ExtraButtonId() const
{
    return kRawRememberId;
}

void RawOpenSettingsDialog::Create()
{
    RawAudioSettingsDialog::Create();
    SetTitle(kRawOpenSettingsTitle);
}

bool RawOpenSettingsDialog::OnOK()
{
    if (remember_ && view)
        *remember_ = LButton::GetState(view.get(), kRawRememberId) == 1;
    return RawAudioSettingsDialog::OnOK();
}

VoxOpenSettingsDialog::VoxOpenSettingsDialog(RawAudioSettings* settings, const char* section, bool* remember)
    : VoxEncoderOptionsDialog(settings, section), remember_(remember)
{
}

int32_t VoxOpenSettingsDialog::ExtraButtonId() const
{
    return kRawRememberId;
}

void VoxOpenSettingsDialog::Create()
{
    VoxEncoderOptionsDialog::Create();
    SetTitle(kVoxOpenSettingsTitle);
}

bool VoxOpenSettingsDialog::OnOK()
{
    if (remember_ && view)
        *remember_ = LButton::GetState(view.get(), kRawRememberId) == 1;
    return VoxEncoderOptionsDialog::OnOK();
}

// ---- creators

namespace {

void SetOkLabel(KROkCaptionDialog& dialog, const char* label)
{
    snprintf(dialog.okLabel, sizeof dialog.okLabel, "%s", label && *label ? label : "OK");
}

} // namespace

bool RunRawEncoderOptionsDialog(platform::View* ownerView, RawAudioSettings* settings, const char* section, bool vox,
                                const char* okLabel)
{
    // Both start with the raw title; the VOX dialog puts its own in place.
    LDialogGenData record = FormRecord(kRawEncoderOptionsTitle, false);
    if (vox) {
        VoxEncoderOptionsDialog dialog(settings, section);
        SetOkLabel(dialog, okLabel);
        return dialog.RunDialog(ownerView, record);
    }
    RawAudioSettingsDialog dialog(settings, section);
    SetOkLabel(dialog, okLabel);
    return dialog.RunDialog(ownerView, record);
}

bool RunRawOpenSettingsDialog(platform::View* ownerView, RawAudioSettings* settings, const char* section, bool vox,
                              bool* remember)
{
    LDialogGenData record = FormRecord(vox ? kVoxOpenSettingsTitle : kRawOpenSettingsTitle, true);
    if (vox) {
        VoxOpenSettingsDialog dialog(settings, section, remember);
        return dialog.RunDialog(ownerView, record);
    }
    RawOpenSettingsDialog dialog(settings, section, remember);
    return dialog.RunDialog(ownerView, record);
}

bool AskRawOpenSettings(LWindow* owner, RawAudioSettings* settings, const char* section, bool vox)
{
    platform::View* ownerView = owner && owner->IsAlive() ? owner->view.get() : nullptr;
    return RunRawEncoderOptionsDialog(ownerView, settings, section, vox, nullptr);
}
