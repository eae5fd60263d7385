/*
 * Edits a selection, and optionally a cursor, as rows of hour, minute, second and millisecond
 * fields, and can play the chosen range. Create fills the rows from the shared edit state and OnOK
 * writes them back after Validate. With live preview, changes also go to the owner window at once:
 * OnCommand maps a field to its row, RowChanged decides whether to act, and ApplyToOwner sends the
 * range. During playback the owner gets positions, and the range again when it stops. While
 * updating_ is set, field changes made by code are ignored.
 */
#include "editor/commands/dialogs/select_time_dialog.h"

#include "audio/storage/cache_streams.h"
#include "audio/storage/range_source.h"
#include "audio/stream/stream_time.h"
#include "core/text/time_text.h"
#include "editor/filewindow/edit_document.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Playing from Play on: the started report reaches the main thread later.
bool Playing(const LSoundPlayer& player)
{
    return player.IsPlaying() || player.output.state.load() != 0;
}

// These tables share one row order: cursor, start, end. OnCommand adds the row index to
// kSelTimeCursorChanged, so the order must also match the change codes.
constexpr int32_t kRowHours[3] = {kSelTimeCursorHoursId, kSelTimeStartHoursId, kSelTimeEndHoursId};
constexpr int32_t kRowLabels[3] = {kSelTimeCursorLabelId, kSelTimeStartLabelId, kSelTimeEndLabelId};
constexpr const char* kRowNames[3] = {"Cursor Position:", "Start Time:", "End Time:"};
constexpr const char* kRowTipEnds[3] = {"cursor position", "start time", "end time"};
constexpr const char* kFieldTipParts[4] = {"hour", "minute", "second", "millisecond"};
constexpr int kColumns[4] = {148, 226, 304, 382};
constexpr const char* kEndBeforeStart =
    "Please specify a valid selection range, selection end time cannot be "
    "earlier than its start time!";

void SetMaxLength(platform::View* view, int32_t id, int length)
{
    // A control of another type, or one without a formatter, is left without a limit.
    if (auto* u = dynamic_cast<LCocoaInputUpDownImpl*>(LControl::Find(view, id)))
        if (LNumberValueFormatter* f = u->formatter())
            f->setMaximumTextLength(uint64_t(length));
}

// The row a field id belongs to (0 cursor, 1 start, 2 end), or -1.
int RowOf(int id)
{
    // A row owns eight ids from its hours id on: the four fields at even offsets and the id after
    // each.
    for (int r = 0; r < 3; ++r)
        if (id >= kRowHours[r] && id <= kRowHours[r] + 7)
            return r;
    return -1;
}

// Writes up to 260 bytes, so out must be at least that large. 3725042 ms becomes "1:02:05.042".
void FormatFieldTime(int64_t ms, char* out)
{
    snprintf(out, 260, "%d:%.2d:%.2d.%.3d", int(ms / 3600000), int(ms / 60000 % 60), int(ms / 1000 % 60),
             int(ms % 1000));
}

// Rows from y; the cursor row only when shown.
void LayoutSelectTime(LWindow* window, int x, int y, bool buttons, bool cursorRow)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    const LTextStaticStyle style;
    LTextStatic::CreateAt(window, kSelTimeHeaderId, "", style, x + 18, y + 12, 124, 21);
    static const char* kHeads[4] = {" hr:", " min:", " sec:", " ms:"};
    for (int i = 0; i < 4; ++i)
        LTextStatic::CreateAt(window, 103 + i, kHeads[i], style, x + kColumns[i], y + 12, 72, 21);
    int rowY = y + 36;
    for (int r = 0; r < 3; ++r) {
        // The hidden cursor row keeps its ids but takes no room.
        const bool shown = r > 0 || cursorRow;
        // A hidden row is placed at the first row's spot and does not advance rowY, so the start
        // row lands there and no gap remains.
        const int top = shown ? rowY : y + 36;
        // Labels sit on the fields' text line.
        LTextStatic::CreateAt(window, kRowLabels[r], kRowNames[r], style, x + 18, top + 4, 124, 21);
        for (int i = 0; i < 4; ++i) {
            // The step of 2 leaves id + 1 free for the part of the field that carries the tool
            // tip.
            const int32_t id = kRowHours[r] + 2 * i;
            LInputUpDown::CreateAt(window, id, 0, x + kColumns[i], top, 72, 21);
            char tip[260];
            snprintf(tip, sizeof tip, "Please specify %s part of %s", kFieldTipParts[i], kRowTipEnds[r]);
            LControl::SetToolTip(window, id + 1, tip, nullptr, 0);
        }
        // Hides the id range from the cursor label to the last cursor field. The controls still
        // exist, so reading the row by id keeps working.
        if (!shown)
            LWindow::ShowControls(window, kSelTimeCursorLabelId, kSelTimeCursorMsId + 1, false);
        else
            rowY += kSelectTimeRowStep;
    }
    // Separator and buttons hang on rowY, so they move up by one row step when the cursor row is
    // hidden. RunSelectRegionDialog shortens the dialog by the same step.
    const int separatorY = rowY + 3;
    LSeparator::CreateAt(window, kDialogSeparatorId, x + 18, separatorY, 524);
    if (!buttons)
        return;
    const int buttonY = separatorY + 14;
    LButton::CreatePushButtonAt(window, kCmdHelp, "", x + 18, buttonY, 21, 21);
    LButton::CreatePushButtonAt(window, kSelTimePreviewId, kPreviewButtonText, x + 250, buttonY, 80, 21);
    LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + 340, buttonY, 100, 21);
    LButton::CreatePushButtonAt(window, kCmdOK, "Select", x + 442, buttonY, 100, 21);
    if (!window->view)
        return;
    LButton::SetCancelKey(window->view.get());
    LButton::SetDefaultKey(window->view.get(), kCmdOK);
}

// The standard row (bezel allowances included) ending at the millisecond
// column's right edge, Preview left of Cancel; kept at the row the window
// layer placed it in.
void LayoutButtonRow(LWindow* window)
{
    // A layout built without buttons has no OK button, and then there is no row to arrange.
    platform::View* ok = window && window->view ? LControl::Find(window->view.get(), kCmdOK) : nullptr;
    if (!ok)
        return;
    const double s = GetBackingScaleFactor(window->view.get());
    const double cw = window->charWidthPixels, lh = window->charHeightPixels;
    // The bottom is taken from where the OK button already stands, so the row keeps its height in
    // the window.
    const int bottom = int(ok->Frame().y + ok->Frame().height + 0.94 * lh + 0.5);
    // The right edge is that of the last column plus two character widths: at scale 1 with cw 8 it
    // is 382 + 72 + 16 = 470.
    const int right = int((kColumns[3] + 72) * s + 2 * cw + 0.5);
    LWindow::LayoutDialogButtonsWithExtra(window, kSelTimePreviewId, 0, 0, right, bottom);
}

// The dialog record takes a builder without a cursor row flag, so two thin functions fix it.
void LayoutWithCursorRow(LWindow* window, int x, int y, bool buttons)
{
    LayoutSelectTime(window, x, y, buttons, true);
}

void LayoutWithoutCursorRow(LWindow* window, int x, int y, bool buttons)
{
    LayoutSelectTime(window, x, y, buttons, false);
}

} // namespace

// This dialog and the jump dialog convert through this function and the next, so both round alike.
int64_t SelectTimeFramesToMs(LSoundTime frames, int32_t rate)
{
    return FramesToMilliseconds(frames, rate);
}

LSoundTime SelectTimeMsToFrames(int64_t ms, int32_t rate)
{
    return MillisecondsToFrames(ms, rate);
}

SelectSpecifiedTimeDlg::SelectSpecifiedTimeDlg(platform::View* owner, KREditState* state, int32_t rate,
                                               bool livePreview, bool showCursorRow, const char* action,
                                               bool allowEmpty)
    : owner_(owner), state_(state), rate_(rate), livePreview_(livePreview), showCursorRow_(showCursorRow),
      allowEmpty_(allowEmpty)
{
    // A null action leaves action_ as it is; a long one is cut to its size.
    if (action)
        snprintf(action_, sizeof action_, "%s", action);
    previewButtonId = kSelTimePreviewId;
    // This is the sound the preview plays. RunSelectRegionDialog may replace it after
    // construction.
    if (state_)
        sound = state_->sound;
}

// Measured on the state's sound, not on the member that the preview plays, so a replaced preview
// sound doesn't move the limits.
int64_t SelectSpecifiedTimeDlg::LengthMs() const
{
    return state_ ? SelectTimeFramesToMs(state_->sound.GetLength(), rate_) : 0;
}

void SelectSpecifiedTimeDlg::Create()
{
    platform::View* v = view.get();
    if (!v || !state_)
        return;
    // Held through the whole setup, since setting ranges and values can report changes that would
    // reach RowChanged with half-filled rows.
    updating_ = true;
    if (action_[0])
        LButton::SetText(v, kCmdOK, action_);
    for (int32_t hours : kRowHours) {
        // Limits for any time of day; live preview narrows them to the sound's length below.
        const double maxima[4] = {23, 59, 59, 999};
        for (int i = 0; i < 4; ++i) {
            LInputUpDown::SetRange(v, hours + 2 * i, 0, maxima[i]);
            LInputUpDown::SetStep(v, hours + 2 * i, 1);
            SetMaxLength(v, hours + 2 * i, i == 3 ? 3 : 2);
        }
    }
    // Only the largest unit the sound reaches gets a tighter range, and larger units are disabled.
    // For 5400000 ms hours run 0 to 1; for 90 s hours are off and minutes run 0 to 1; for 45 s
    // only seconds, 0 to 45, and milliseconds remain; for 800 ms only milliseconds, 0 to 800.
    // Fields together may still pass the end, such as 1 min 59 s in 90 s, which Validate and
    // ApplyToOwner catch.
    if (livePreview_) {
        const int64_t l = LengthMs();
        for (int32_t hours : kRowHours) {
            if (l >= 3600000) {
                LInputUpDown::SetRange(v, hours, 0, double(l / 3600000));
                continue;
            }
            LInputUpDown::Enable(v, hours, false);
            if (l < 60000) {
                LInputUpDown::Enable(v, hours + 2, false);
                if (l <= 999) {
                    LInputUpDown::Enable(v, hours + 4, false);
                    LInputUpDown::SetRange(v, hours + 6, 0, double(l));
                } else {
                    LInputUpDown::SetRange(v, hours + 4, 0, double(l / 1000));
                }
            } else {
                LInputUpDown::SetRange(v, hours + 2, 0, double(l / 60000));
            }
        }
    }
    // A hidden cursor row is not filled, so its value must not be used as the cursor without a
    // further check.
    if (showCursorRow_)
        ShowRow(kSelTimeCursorHoursId, SelectTimeFramesToMs(state_->cursor, rate_));
    ShowRow(kSelTimeStartHoursId, SelectTimeFramesToMs(state_->selectionStart, rate_));
    ShowRow(kSelTimeEndHoursId, SelectTimeFramesToMs(state_->selectionEnd, rate_));
    LayoutButtonRow(this);
    // Hidden only after the row was laid out, so the other buttons keep the same places with or
    // without it.
    if (!livePreview_)
        LWindow::ShowControls(this, kSelTimePreviewId, kSelTimePreviewId, false);
    updating_ = false;
}

void SelectSpecifiedTimeDlg::ShowRow(int32_t hoursId, int64_t ms)
{
    platform::View* v = view.get();
    // Restoring the earlier value instead of false keeps Create's guard up between its ShowRow
    // calls.
    const bool was = updating_;
    updating_ = true;
    // Splits the time over the four fields: 7384005 ms gives 2, 3, 4 and 5.
    LInputUpDown::SetValue(v, hoursId, double(ms / 3600000));
    LInputUpDown::SetValue(v, hoursId + 2, double(ms / 60000 % 60));
    LInputUpDown::SetValue(v, hoursId + 4, double(ms / 1000 % 60));
    LInputUpDown::SetValue(v, hoursId + 6, double(ms % 1000));
    updating_ = was;
}

int64_t SelectSpecifiedTimeDlg::ReadRowMs(int32_t hoursId) const
{
    platform::View* v = view.get();
    char text[260];
    // The fields are joined into the same text form that FormatFieldTime writes and then parsed as
    // one time.
    snprintf(text, sizeof text, "%d:%.2d:%.2d.%.3d", LInputUpDown::GetValue(v, hoursId),
             LInputUpDown::GetValue(v, hoursId + 2), LInputUpDown::GetValue(v, hoursId + 4),
             LInputUpDown::GetValue(v, hoursId + 6));
    // Starts at 0 so the result is defined even if the parser doesn't set it.
    int64_t ms = 0;
    ParseTimeMs(&ms, text);
    return ms;
}

void SelectSpecifiedTimeDlg::ShowBubble(int32_t id, const char* text)
{
    lastMessage = text;
    lastMessageTarget = id;
    LWindow::ShowControlBubbleTip(this, &bubbleTip, id, text);
}

// With showMessages false the same rules are tested silently, which RowChanged uses while the user
// is still typing.
bool SelectSpecifiedTimeDlg::Validate(bool showMessages)
{
    const int64_t start = ReadRowMs(kSelTimeStartHoursId), end = ReadRowMs(kSelTimeEndHoursId);
    // Without live preview, zero in both rows is accepted before the other rules, even if empty
    // selections are not allowed and wherever the cursor is.
    if (!livePreview_ && start == 0 && end == 0)
        return true;
    auto refuse = [&](int32_t id, const char* text) {
        if (showMessages)
            ShowBubble(id, text);
        return false;
    };
    if (start > end)
        return refuse(kSelTimeEndMsId, kEndBeforeStart);
    // The length is a limit only with live preview. The end may equal it: for 1500 ms, 1500 passes
    // and 1501 is refused with "0:00:01.500" in the text.
    if (livePreview_ && end > LengthMs()) {
        char length[260], text[520];
        FormatFieldTime(LengthMs(), length);
        snprintf(text, sizeof text,
                 "Please specify a valid selection range, selection end time can not be later than %s",
                 length);
        return refuse(kSelTimeEndMsId, text);
    }
    if (showCursorRow_) {
        const int64_t cursor = ReadRowMs(kSelTimeCursorHoursId);
        // Both ends of the selection count as inside.
        if (cursor < start || cursor > end)
            return refuse(kSelTimeCursorMsId, "Please input a cursor position within selection range!");
    }
    if (start == end && !allowEmpty_)
        return refuse(kSelTimeEndLabelId,
                      "Please specify a valid selection range. End Time cannot be equal to Start Time!");
    return true;
}

bool SelectSpecifiedTimeDlg::OnOK()
{
    // Nothing is written to the state before validation has passed, so a refused OK leaves it as
    // it was.
    if (!state_ || !Validate(true))
        return false;
    state_->selectionStart = SelectTimeMsToFrames(ReadRowMs(kSelTimeStartHoursId), rate_);
    state_->selectionEnd = SelectTimeMsToFrames(ReadRowMs(kSelTimeEndHoursId), rate_);
    if (showCursorRow_) {
        state_->cursor = SelectTimeMsToFrames(ReadRowMs(kSelTimeCursorHoursId), rate_);
        // An empty selection moves to the cursor. With both rows at 0, no live preview and the
        // cursor at 5 s, the state ends with cursor, start and end all at 5 s.
        if (state_->selectionStart == state_->selectionEnd)
            state_->selectionStart = state_->selectionEnd = state_->cursor;
    }
    return true;
}

void SelectSpecifiedTimeDlg::ApplyToOwner()
{
    const int64_t start = ReadRowMs(kSelTimeStartHoursId), end = ReadRowMs(kSelTimeEndHoursId);
    // Returning here also guarantees start <= end, which std::clamp needs below.
    if (end < start) {
        ShowBubble(kSelTimeEndMsId, kEndBeforeStart);
        return;
    }
    if (livePreview_ && end > LengthMs()) {
        ShowBubble(kSelTimeEndMsId, "Please specify a valid selection range, selection end time cannot be "
                                    "later than its duration!");
        return;
    }
    int64_t cursor = ReadRowMs(kSelTimeCursorHoursId);
    // Where Validate refuses a cursor outside the range, this moves it to the nearer end. It also
    // brings the unfilled value of a hidden cursor row into the range.
    const int64_t held = std::clamp(cursor, start, end);
    if (held != cursor && showCursorRow_)
        ShowRow(kSelTimeCursorHoursId, held);
    cursor = held;
    SelectTimeRange range;
    range.start = SelectTimeMsToFrames(start, rate_);
    range.end = SelectTimeMsToFrames(end, rate_);
    // The message carries the address of a local variable, valid only until this method returns,
    // so the receiver must copy what it wants to keep.
    if (owner_)
        SendInterWinMessage(owner_, kEventSelectTimeRange, int64_t(reinterpret_cast<intptr_t>(&range)),
                            SelectTimeMsToFrames(cursor, rate_));
}

void SelectSpecifiedTimeDlg::RowChanged(int command)
{
    if (command == kSelTimeCursorChanged) {
        // A cursor change is sent only when idle and when all rows are valid; otherwise it is
        // passed over without a bubble.
        if (livePreview_ && !Playing(player) && Validate(false))
            ApplyToOwner();
        return;
    }
    const int64_t start = ReadRowMs(kSelTimeStartHoursId), end = ReadRowMs(kSelTimeEndHoursId);
    // Only the row that changed is measured against the length here; ApplyToOwner tests the end
    // again.
    const int64_t moved = command == kSelTimeStartChanged ? start : end;
    if (start > end || !livePreview_ || moved > LengthMs())
        return;
    const LSoundTime s = SelectTimeMsToFrames(start, rate_), e = SelectTimeMsToFrames(end, rate_);
    // Compares frames with the last range handled, so repeated reports of the same values neither
    // send again nor stop playback.
    if (s == previewedStart_ && e == previewedEnd_)
        return;
    previewedStart_ = s;
    previewedEnd_ = e;
    // During playback the change only stops the player; sending the new range is left to
    // OnPlaybackStopped.
    if (Playing(player)) {
        player.Stop();
        return;
    }
    ApplyToOwner();
}

void SelectSpecifiedTimeDlg::OnCommand(int command, int extra)
{
    const int row = RowOf(command);
    // The row's label shares the id test but is not an input, so it is passed on.
    if (row >= 0 && command != kRowLabels[row]) {
        if (!updating_)
            RowChanged(kSelTimeCursorChanged + row);
        return;
    }
    if (command >= kSelTimeCursorChanged && command <= kSelTimeEndChanged) {
        RowChanged(command);
        return;
    }
    // The owner gets the current range before the base class handles the button, and a cursor
    // outside it is pulled in first. While playing, the button sends nothing here.
    if (command == kSelTimePreviewId && !Playing(player))
        ApplyToOwner();
    KRDevicePreviewDialog::OnCommand(command, extra);
}

bool SelectSpecifiedTimeDlg::CanStartPreview(int, int)
{
    // Compared in frames, the unit the preview is cut in, so a range of no frames can't start.
    // Without live preview nothing can.
    const LSoundTime start = SelectTimeMsToFrames(ReadRowMs(kSelTimeStartHoursId), rate_);
    const LSoundTime end = SelectTimeMsToFrames(ReadRowMs(kSelTimeEndHoursId), rate_);
    return livePreview_ && start < end;
}

void SelectSpecifiedTimeDlg::MakePreviewStream(LSoundSource& out, const LSoundSource& source)
{
    const LSoundTime length = sound.GetLength();
    // The typed end is cut to the length of the sound actually played, which may differ from the
    // state's.
    const LSoundTime end = std::min(SelectTimeMsToFrames(ReadRowMs(kSelTimeEndHoursId), rate_), length);
    LSoundTime from = SelectTimeMsToFrames(ReadRowMs(kSelTimeCursorHoursId), rate_);
    if (!showCursorRow_)
        from = SelectTimeMsToFrames(ReadRowMs(kSelTimeStartHoursId), rate_);
    // Keeps the length passed below from going negative when the cursor lies past the end.
    from = std::clamp<LSoundTime>(from, 0, end);
    // Remembered for OnPlayPosition, which counts from here. With the cursor at 2 s and the end at
    // 5 s, at 44100 the range starts at 88200 and is 132300 long.
    previewFrom_ = from;
    CreateRangeSource(out, source, from, end - from);
}

void SelectSpecifiedTimeDlg::OnPlayPosition(int64_t frames, int64_t)
{
    if (closing || !owner_)
        return;
    // The player counts from the start of the cut range, so its offset in the sound is added: one
    // second into that example gives 88200 + 44100 = 132300.
    SendInterWinMessage(owner_, kEventSelectTimePreviewPosition, 0, previewFrom_ + frames);
}

void SelectSpecifiedTimeDlg::OnPlaybackStopped()
{
    KRDevicePreviewDialog::OnPlaybackStopped();
    // Sends the range and cursor as typed, after the positions reported during playback. A closing
    // dialog sends nothing more.
    if (!closing)
        ApplyToOwner();
}

void SelectSpecifiedTimeDlg::ShowHelp()
{
    OpenHelpTopic("moveselect");
}

bool RunSelectRegionDialog(platform::View* owner, KREditState* state, int32_t rate, bool livePreview,
                           bool showCursorRow, const char* action, bool allowEmpty, const LCutListAudio* sound)
{
    if (!state)
        return false;
    char title[260];
    // An empty action gets the plain title, and Create then leaves the button's own text.
    if (action && action[0])
        snprintf(title, sizeof title, "Select Region to %s", action);
    else
        snprintf(title, sizeof title, "Select Specified Time");
    LDialogGenData record;
    SetDialogGenData(&record, kSelectTimeWidth,
                     showCursorRow ? kSelectTimeHeight : kSelectTimeHeight - kSelectTimeRowStep, title, false,
                     showCursorRow ? LayoutWithCursorRow : LayoutWithoutCursorRow);
    SelectSpecifiedTimeDlg dialog(owner, state, rate, livePreview, showCursorRow, action, allowEmpty);
    // Must come after construction, which sets sound from the state, and before the dialog runs.
    if (sound)
        dialog.sound = *sound;
    return dialog.RunDialog(owner, record);
}
