/*
 * Edits a region's two ends either as times or as sample numbers. Create fills both sets of fields
 * from region_, and an edit in one set rewrites the other, with updating_ raised so that the
 * rewriting is not taken for a further edit. SetTimeMode decides which set is enabled, and OnOK
 * reads that set alone. The caller's region is written only after an OK that set changed.
 */
#include "editor/filewindow/select_region_range_dialog.h"

#include "audio/stream/stream_time.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/waveform_view.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/dialog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int32_t kStartTimeIds[4] = {kRegionStartHoursId, kRegionStartMinutesId, kRegionStartSecondsId,
                                      kRegionStartMillisecondsId};
constexpr int32_t kEndTimeIds[4] = {kRegionEndHoursId, kRegionEndMinutesId, kRegionEndSecondsId,
                                    kRegionEndMillisecondsId};

// Counts by dividing by ten until one digit is left, so 0 gives 1 and 44100 gives 5; a minus sign
// is not counted.
int DecimalDigits(LSoundTime v)
{
    int digits = 1;
    for (v = v < 0 ? -v : v; v >= 10; v /= 10)
        ++digits;
    return digits;
}

// Does nothing when the id has no number field or the field has no formatter.
void SetMaxLength(platform::View* view, int32_t id, int length)
{
    if (auto* u = dynamic_cast<LCocoaInputUpDownImpl*>(LControl::Find(view, id)))
        if (LNumberValueFormatter* f = u->formatter())
            f->setMaximumTextLength(uint64_t(length));
}

// The time fields edit both ids of their compound (the field and its text).
bool IsTimeField(int id)
{
    return (id >= kRegionStartHoursId && id <= kRegionStartMillisecondsId + 1) ||
           (id >= kRegionEndHoursId && id <= kRegionEndMillisecondsId + 1);
}

bool IsSampleField(int id)
{
    return id == kRegionStartSampleId || id == kRegionStartSampleId + 1 || id == kRegionEndSampleId ||
           id == kRegionEndSampleId + 1;
}

} // namespace

int64_t RegionFramesToMs(LSoundTime frames, int32_t rate)
{
    return FramesToMilliseconds(frames, rate);
}

LSoundTime RegionMsToFrames(int64_t ms, int32_t rate)
{
    return MillisecondsToFrames(ms, rate);
}

void LayoutSelectRegionRangeControls(LWindow* window, int x, int y, bool buttons)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    LButton::StartRadioGroup(window);
    LButton::CreateRadioButton(window, kRegionTimeModeId, "Time based (HH:MM:SS.sss):", x + 18, y + 14, 444,
                               21);
    LButton::CreateRadioButton(window, kRegionSampleModeId, "Sample based:", x + 18, y + 120, 444, 21);
    const LTextStaticStyle style;
    LTextStatic::CreateAt(window, kRegionStartTimeLabelId, "Start Time:", style, x + 38, y + 40, 104, 21);
    LTextStatic::CreateAt(window, kRegionEndTimeLabelId, "End Time:", style, x + 38, y + 72, 104, 21);
    static const int kColumns[4] = {148, 226, 304, 382};
    for (int i = 0; i < 4; ++i) {
        LInputUpDown::CreateAt(window, kStartTimeIds[i], 0, x + kColumns[i], y + 40, 72, 21);
        LInputUpDown::CreateAt(window, kEndTimeIds[i], 0, x + kColumns[i], y + 72, 72, 21);
    }
    LTextStatic::CreateAt(window, kRegionStartSampleLabelId, "Start Sample:", style, x + 38, y + 146, 104,
                          21);
    LInputUpDown::CreateAt(window, kRegionStartSampleId, 0, x + 148, y + 146, 144, 21);
    LTextStatic::CreateAt(window, kRegionEndSampleLabelId, "End Sample:", style, x + 38, y + 178, 104, 21);
    LInputUpDown::CreateAt(window, kRegionEndSampleId, 0, x + 148, y + 178, 144, 21);
    LSeparator::CreateAt(window, kDialogSeparatorId, x + 18, y + 210, 444);
    if (!buttons)
        return;
    LButton::CreatePushButtonAt(window, kCmdHelp, "", x + 18, y + 226, 21, 21);
    LButton::CreatePushButtonAt(window, kCmdOK, "Select", x + 362, y + 226, 100, 21);
    LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + 248, y + 226, 100, 21);
    if (window->view) {
        LButton::SetCancelKey(window->view.get());
        LButton::SetDefaultKey(window->view.get(), kCmdOK);
    }
}

SelectRegionRangeDialog::SelectRegionRangeDialog(KRWaveformView* view, const RegionRange& region)
    : view_(view), region_(region)
{
    result = region;
}

LSoundTime SelectRegionRangeDialog::SoundLength() const
{
    return view_ ? view_->cutList.GetLength() : 0;
}

void SelectRegionRangeDialog::Create()
{
    platform::View* v = view.get();
    if (!v)
        return;
    // Filling the fields below can report edits; with the flag up OnCommand drops them, so a
    // half-filled dialog is never converted from one set to the other.
    updating_ = true;
    startMs_ = RegionFramesToMs(region_.start, region_.rate);
    endMs_ = RegionFramesToMs(region_.end, region_.rate);
    const LSoundTime length = SoundLength();
    const int32_t soundRate = view_ && view_->cutList.GetRate() > 0 ? view_->cutList.GetRate() : 44100;
    soundMs_ = RegionFramesToMs(length, soundRate);
    // Whole hours only: a sound of 5400000 ms (an hour and a half) allows 0 to 1 in the hours
    // field.
    const double hours = double(soundMs_ / 3600000);
    for (const int32_t* ids : {kStartTimeIds, kEndTimeIds}) {
        LInputUpDown::SetRange(v, ids[0], 0, hours);
        LInputUpDown::SetRange(v, ids[1], 0, 59);
        LInputUpDown::SetRange(v, ids[2], 0, 59);
        // Only a sound shorter than a second narrows this field. In longer ones the four fields
        // together can still name a time past the end, which OnOK clamps.
        LInputUpDown::SetRange(v, ids[3], 0, soundMs_ < 1000 ? double(soundMs_) : 999);
        for (int i = 0; i < 4; ++i) {
            LInputUpDown::SetStep(v, ids[i], 1);
            SetMaxLength(v, ids[i], i == 3 ? 3 : 2);
        }
    }
    for (int32_t id : {kRegionStartSampleId, kRegionEndSampleId}) {
        LInputUpDown::SetRange(v, id, 0, double(length));
        LInputUpDown::SetStep(v, id, 1);
        // Room for every frame of the sound, not only as many digits as the
        // region's end has: a short region's fields could not be typed past it.
        SetMaxLength(v, id, DecimalDigits(std::max(region_.end, length)));
    }
    ShowTimes(region_.start, region_.end);
    LInputUpDown::SetValue(v, kRegionStartSampleId, double(region_.start));
    LInputUpDown::SetValue(v, kRegionEndSampleId, double(region_.end));
    char stored[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "StoredValues", "IsRegionSelectTimeBased", "1", stored);
    // Lowered before the mode is set, as the fields are complete now. Any stored text that does
    // not begin with 0 selects the time fields.
    updating_ = false;
    SetTimeMode(stored[0] != '0');
}

void SelectRegionRangeDialog::ShowTimes(LSoundTime startFrames, LSoundTime endFrames)
{
    platform::View* v = view.get();
    // Times follow the region's own rate, while soundMs_ was worked out with the sound's rate.
    const int64_t ms[2] = {RegionFramesToMs(startFrames, region_.rate),
                           RegionFramesToMs(endFrames, region_.rate)};
    const int32_t* ids[2] = {kStartTimeIds, kEndTimeIds};
    for (int k = 0; k < 2; ++k) {
        // Each field takes its unit and drops what the larger ones hold: 3723004 ms shows as 1
        // hour, 2 minutes, 3 seconds and 4 milliseconds. ReadMs puts the same parts together
        // again.
        LInputUpDown::SetValue(v, ids[k][0], double(ms[k] / 3600000));
        LInputUpDown::SetValue(v, ids[k][1], double(ms[k] / 60000 % 60));
        LInputUpDown::SetValue(v, ids[k][2], double(ms[k] / 1000 % 60));
        LInputUpDown::SetValue(v, ids[k][3], double(ms[k] % 1000));
    }
}

void SelectRegionRangeDialog::SetTimeMode(bool timeMode)
{
    platform::View* v = view.get();
    if (!v)
        return;
    timeMode_ = timeMode;
    // Units the sound is too short to need stay disabled even in time mode: a 90 second sound
    // offers minutes, seconds and milliseconds, but no hours.
    const bool fields[4] = {soundMs_ >= 3600000, soundMs_ >= 60000, soundMs_ >= 1000, true};
    for (const int32_t* ids : {kStartTimeIds, kEndTimeIds})
        for (int i = 0; i < 4; ++i)
            LInputUpDown::Enable(v, ids[i], timeMode && fields[i]);
    LControl::Enable(this, kRegionStartTimeLabelId, timeMode);
    LControl::Enable(this, kRegionEndTimeLabelId, timeMode);
    for (int32_t id : {kRegionStartSampleId, kRegionEndSampleId})
        LInputUpDown::Enable(v, id, !timeMode);
    LControl::Enable(this, kRegionStartSampleLabelId, !timeMode);
    LControl::Enable(this, kRegionEndSampleLabelId, !timeMode);
    LButton::SetState(v, kRegionTimeModeId, timeMode ? 1 : 0);
    LButton::SetState(v, kRegionSampleModeId, timeMode ? 0 : 1);
    // Stored at each switch and not on OK, so the choice of mode outlasts a cancelled dialog.
    WriteSettingString(kSettingsCurrentUser, "StoredValues", "IsRegionSelectTimeBased", timeMode ? "1" : "0");
}

int64_t SelectRegionRangeDialog::ReadMs(bool end) const
{
    platform::View* v = view.get();
    const int32_t* ids = end ? kEndTimeIds : kStartTimeIds;
    return int64_t(LInputUpDown::GetValue(v, ids[0])) * 3600000 +
           int64_t(LInputUpDown::GetValue(v, ids[1])) * 60000 +
           int64_t(LInputUpDown::GetValue(v, ids[2])) * 1000 + int64_t(LInputUpDown::GetValue(v, ids[3]));
}

LSoundTime SelectRegionRangeDialog::ReadFrames(int32_t id) const
{
    // Whole frames in 64 bits: a double holds every frame count below 2^53.
    return LSoundTime(std::llround(LInputUpDown::GetValueDouble(view.get(), id)));
}

// Both ends are rewritten even when one was edited, so the sample fields then hold whole
// milliseconds: at 44100 Hz a start of 100 frames reads as 2 ms and becomes 88.
void SelectRegionRangeDialog::TimeFieldsToSamples()
{
    updating_ = true;
    LInputUpDown::SetValue(view.get(), kRegionStartSampleId,
                           double(RegionMsToFrames(ReadMs(false), region_.rate)));
    LInputUpDown::SetValue(view.get(), kRegionEndSampleId,
                           double(RegionMsToFrames(ReadMs(true), region_.rate)));
    updating_ = false;
}

// The counterpart of TimeFieldsToSamples. The times are shown in whole milliseconds, while the
// sample fields keep the exact frames that OnOK reads in sample mode.
void SelectRegionRangeDialog::SamplesToTimeFields()
{
    updating_ = true;
    ShowTimes(ReadFrames(kRegionStartSampleId), ReadFrames(kRegionEndSampleId));
    updating_ = false;
}

void SelectRegionRangeDialog::OnCommand(int command, int extra)
{
    if (command == kRegionTimeModeId || command == kRegionSampleModeId) {
        SetTimeMode(command == kRegionTimeModeId);
        return;
    }
    // Edits arrive either as the general command or under the field's own id or the one after it,
    // which is the text inside the field.
    if (command == kRegionTimeEdited || (IsTimeField(command) && command != kRegionTimeEdited)) {
        if (!updating_)
            TimeFieldsToSamples();
        return;
    }
    if (command == kRegionSampleEdited || IsSampleField(command)) {
        if (!updating_)
            SamplesToTimeFields();
        return;
    }
    LWindow::OnCommand(command, extra);
}

bool SelectRegionRangeDialog::OnOK()
{
    LSoundTime start, end;
    if (timeMode_) {
        const int64_t s = ReadMs(false), e = ReadMs(true);
        // Untouched times keep the region exactly, also off whole milliseconds.
        if (s == startMs_ && e == endMs_) {
            // Returning true still closes the dialog; the cleared flag makes
            // RunSelectRegionRangeDialog report that there is nothing new.
            changed = false;
            return true;
        }
        start = RegionMsToFrames(s, region_.rate);
        end = RegionMsToFrames(e, region_.rate);
    } else {
        start = ReadFrames(kRegionStartSampleId);
        end = ReadFrames(kRegionEndSampleId);
    }
    const LSoundTime length = SoundLength();
    // Both ends are brought into the sound first and then put in order, so a typed start of 500
    // and end of 200 gives 200 to 500. Equal ends pass and give an empty region.
    start = std::clamp<LSoundTime>(start, 0, length);
    end = std::clamp<LSoundTime>(end, 0, length);
    if (end < start)
        std::swap(start, end);
    // Starts from the original so that the rate is carried over with the new ends.
    result = region_;
    result.start = start;
    result.end = end;
    changed = true;
    return true;
}

void SelectRegionRangeDialog::ShowHelp()
{
    OpenHelpTopic("bookmarks");
}

// region must not be null: it is read to set up the dialog. It stays untouched on cancel and on an
// OK without a change.
bool RunSelectRegionRangeDialog(platform::View* ownerView, KRWaveformView* view, RegionRange* region)
{
    LDialogGenData record;
    SetDialogGenData(&record, kSelectRegionRangeWidth, kSelectRegionRangeHeight, "Select Region Range", true,
                     LayoutSelectRegionRangeControls);
    SelectRegionRangeDialog dialog(view, *region);
    if (!dialog.RunDialog(ownerView, record) || !dialog.changed)
        return false;
    *region = dialog.result;
    return true;
}
