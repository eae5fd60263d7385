/*
 * Zooms a file window vertically as the user picks from one or two pull-down lists, without
 * waiting for OK. RunZoomDbRangeDialog chooses the form and its layout function; Create fills the
 * lists, puts the main view back to its whole range and shows the dB lines. A changed list reaches
 * OnCommand and ends in ApplySelection, which passes range and channel to the window, so OK has
 * nothing left to apply. Whether the lines were on is read before the dialog is built, because
 * both Create and the clean-up after the dialog depend on it.
 */
#include "editor/commands/dialogs/zoom_db_dialog.h"

#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/dialog.h"

#include <cstdio>

namespace {

// The OK-only button row: the separator 16 points above it, the height its
// bottom plus 16.
void CreateOkRow(LWindow* window, int x, int y, int rowY, int width)
{
    LSeparator::CreateAt(window, kDialogSeparatorId, x + 18, y + rowY - 16, width - 36);
    LButton::CreatePushButtonAt(window, kCmdOK, "OK", x + width - 118, y + rowY, 100, 21);
    if (!window->view)
        return;
    // No Cancel button, but Escape still closes the dialog as a non-OK end.
    LButton::SetCancelKey(window->view.get());
    LButton::SetDefaultKey(window->view.get(), kCmdOK);
    const double s = GetBackingScaleFactor(window->view.get());
    // The row is placed in unscaled units but this call gets scaled ones, with 0.5 added to round
    // to the nearest: 360 by 97 at a factor of 2 becomes 720 by 194.
    LWindow::LayoutDialogButtons(window, int(width * s + 0.5), int((rowY + 21 + 16) * s + 0.5));
}

void LayoutZoomSimple(LWindow* window, int x, int y, bool buttons)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    LTextStatic::CreateAt(window, kZoomRangeLabelId, "Zoom to:", LTextStaticStyle{}, x + 18, y + 14, 162, 21);
    LPullDownList::CreateAt(window, kZoomRangeListId, x + 180, y + 14, 162);
    if (buttons)
        CreateOkRow(window, x, y, 60, 360);
}

void LayoutZoomChannel(LWindow* window, int x, int y, bool buttons)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    LTextStatic::CreateAt(window, kZoomRangeLabelId, "Zoom to:", LTextStaticStyle{}, x + 18, y + 14, 162, 21);
    LPullDownList::CreateAt(window, kZoomRangeListId, x + 180, y + 14, 162);
    LTextStatic::CreateAt(window, kZoomChannelLabelId, "Center to:", LTextStaticStyle{}, x + 18, y + 44, 162,
                          21);
    LPullDownList::CreateAt(window, kZoomChannelListId, x + 180, y + 44, 162);
    if (buttons)
        CreateOkRow(window, x, y, 90, 360);
}

} // namespace

int32_t ZoomDbChannelCount(const KRFileWindow& window)
{
    const KREditDocument* d = window.Document();
    const int32_t channels = d ? d->sound.GetChannels() : 0;
    if (channels <= 1)
        return 1;
    // A stereo file counts as two channels in mode 2 but as one in mode 1, so mode 1 gives it the
    // simple form; a six-channel file counts as six in both.
    switch (window.mainView.channelDisplayMode) {
    case 2:
        return channels;
    case 1:
        return channels >= 3 ? channels : 1;
    default:
        return 1;
    }
}

bool UseZoomDbChannelForm(const KRFileWindow& window)
{
    if (ZoomDbChannelCount(window) < 2)
        return false;
    if (window.separateChannelView && window.Document() && window.Document()->channelEditMode == 2)
        return false;
    return ChooseFeatureVariant("KLANGORZoomchnnlon", "KLANGORZoomchnnloff");
}

void SetDbLinesSetting(KRFileWindow* window, bool on)
{
    // Written before the null test, so the stored setting changes even without a window to redraw.
    WriteSettingString(kSettingsCurrentUser, "Settings", "ShowDBLines", on ? "1" : "0");
    if (!window)
        return;
    for (KRWaveformView* v : {&window->mainView, &window->overviewView}) {
        v->showDbLines = on;
        v->InvalidatePixels(0, 0, v->width, v->height);
    }
    window->ruler.UpdateViewButtons();
}

void ZoomDbRangeDlg::Create()
{
    platform::View* v = view.get();
    if (window_) {
        if (!dbLinesWereOn_)
            SetDbLinesSetting(window_, true);
        // Back to the whole range before the first choice.
        KRWaveformView& main = window_->mainView;
        main.zoomLimits.Reset();
        main.RescaleVerticalScroll();
        window_->overviewView.RescaleVerticalScroll();
        window_->UpdateAmplitudeZoomSlider();
    }
    LPullDownList::DeleteAllItems(v, kZoomRangeListId);
    for (const ZoomDbRange& r : kZoomDbRanges)
        LPullDownList::AddItemWithData(v, kZoomRangeListId, r.text, uint64_t(r.value));
    // The list shows 0 dB while appliedRange is still -1, so a first choice is applied even when
    // it is 0 dB.
    LPullDownList::SetSelectedIndex(v, kZoomRangeListId, 0);
    const int32_t command = channelForm_ ? kZoomRangeOrChannelChanged : kZoomRangeChanged;
    LPullDownList::SetSelectionChangeCommand(v, kZoomRangeListId, command);
    if (!channelForm_)
        return;
    // Without a window the list falls back to the two stereo names. Other counts are numbered from
    // zero, so three channels read "Channel 0" to "Channel 2", and the item data is that same
    // index.
    const int32_t channels = window_ ? ZoomDbChannelCount(*window_) : 2;
    LPullDownList::DeleteAllItems(v, kZoomChannelListId);
    for (int32_t c = 0; c < channels; ++c) {
        char text[64];
        if (channels == 2)
            snprintf(text, sizeof text, "%s", c == 0 ? "Left Channel" : "Right Channel");
        else
            snprintf(text, sizeof text, "Channel %d", c);
        LPullDownList::AddItemWithData(v, kZoomChannelListId, text, uint64_t(c));
    }
    LPullDownList::SetSelectedIndex(v, kZoomChannelListId, 0);
    LPullDownList::SetSelectionChangeCommand(v, kZoomChannelListId, kZoomRangeOrChannelChanged);
    // Starts disabled to match the initial 0 dB; ApplySelection enables it once a nonzero range is
    // chosen.
    LControl::Enable(this, kZoomChannelListId, false);
}

void ZoomDbRangeDlg::OnCommand(int command, int extra)
{
    // Some of these values coincide: kZoomRangeOrChannelChanged and kZoomRangeListId are both 101.
    // That does no harm here, because ApplySelection reads the lists afresh and need not know
    // which one changed.
    const bool listChanged = command == kZoomRangeChanged || command == kZoomRangeOrChannelChanged ||
                             command == kZoomRangeListId || command == kZoomChannelListId;
    if (!listChanged) {
        KRSmallParamDialog::OnCommand(command, extra);
        return;
    }
    ApplySelection();
}

void ZoomDbRangeDlg::ApplySelection()
{
    platform::View* v = view.get();
    const int index = LPullDownList::GetSelectedIndex(v, kZoomRangeListId);
    if (index < 0)
        return;
    const int32_t range = int32_t(LPullDownList::GetItemData(v, kZoomRangeListId, index));
    int32_t channel = 0;
    if (channelForm_) {
        const int c = LPullDownList::GetSelectedIndex(v, kZoomChannelListId);
        channel = c < 0 ? 0 : int32_t(LPullDownList::GetItemData(v, kZoomChannelListId, c));
        // Both values must match to skip the work: going from 45 on channel 0 to 45 on channel 1
        // still zooms again. Returning before the Enable call is fine, since the list's state
        // depends on the range alone.
        if (range == appliedRange && channel == appliedChannel)
            return;
        // A channel to centre on means something only when zoomed in.
        LControl::Enable(this, kZoomChannelListId, range != 0);
    } else if (range == appliedRange) {
        return;
    }
    if (window_)
        window_->SetVerticalZoom(true, range, true, channel);
    appliedRange = range;
    appliedChannel = channel;
}

bool RunZoomDbRangeDialog(platform::View* owner, KRFileWindow* window)
{
    if (!window || !window->Document())
        return false;
    // Must be read before the dialog runs, because Create turns the lines on and a later read
    // would no longer tell how they were.
    const bool wereOn = window->mainView.showDbLines;
    const bool channelForm = UseZoomDbChannelForm(*window);
    ZoomDbRangeDlg dialog(window, channelForm, wereOn);
    // The heights below follow from the OK row: 60 + 21 + 16 = 97 for one list and 90 + 21 + 16 =
    // 127 for two. Moving a row in a layout function means changing its height here too.
    LDialogGenData record;
    if (channelForm)
        SetDialogGenData(&record, 360, 127, "Zoom to dB Range", false, LayoutZoomChannel);
    else
        SetDialogGenData(&record, 360, 97, "Zoom to dB Range", false, LayoutZoomSimple);
    const bool ok = dialog.RunDialog(owner, record);
    if (!wereOn && !ok)
        SetDbLinesSetting(window, false);
    return ok;
}
