/*
 * Edits the time range stored in a command and gives a placeholder sound some length to select in.
 * EditSelectTimeCommandData turns the stored milliseconds into frames at the sound's rate, lets
 * the dialog change the state, and converts the result back into the command's buffer.
 * InsertPlaceholderSilence uses the same conversion.
 */
#include "editor/commands/lists/command_list_steps.h"

#include "core/settings/settings_store.h"
#include "editor/commands/dialogs/select_time_dialog.h"
#include "editor/filewindow/edit_document.h"

bool EditSelectTimeCommandData(platform::View* editor, CommandDataItem* command, bool* changed,
                               KREditState* state)
{
    if (!command || !state)
        return false;
    SelectTimeCommandRecord record;
    record.startMs = ReadSettingInt64("StoredValues", "SelectSpecifiedTimeStart", 0);
    record.endMs = ReadSettingInt64("StoredValues", "SelectSpecifiedTimeEnd", 0);
    if (command->DataSize() >= sizeof record)
        std::memcpy(&record, command->Data(), sizeof record);
    const int32_t rate = state->sound.GetRate();
    state->selectionStart = SelectTimeMsToFrames(record.startMs, rate);
    state->selectionEnd = SelectTimeMsToFrames(record.endMs, rate);
    state->cursor = SelectTimeMsToFrames(record.cursorMs, rate);
    // An empty range moves to the cursor: start and end at 500 ms with the cursor at 2000 ms open
    // as a point at 2000 ms.
    if (state->selectionStart == state->selectionEnd)
        state->selectionStart = state->selectionEnd = state->cursor;
    // A refusal leaves the command and changed as they were, though state already holds the
    // converted range.
    if (!RunSelectRegionDialog(editor, state, rate, false, true, nullptr, true))
        return false;
    record.startMs = SelectTimeFramesToMs(state->selectionStart, rate);
    record.endMs = SelectTimeFramesToMs(state->selectionEnd, rate);
    record.cursorMs = SelectTimeFramesToMs(state->cursor, rate);
    command->AllocateData(sizeof record);
    std::memcpy(command->Data(), &record, sizeof record);
    if (changed)
        *changed = true;
    return true;
}

void InsertPlaceholderSilence(KREditState* state)
{
    if (!state)
        return;
    const int32_t r = state->sound.GetRate();
    if (r < 1)
        return;
    // The time 44,100 frames take at this rate: 1000 ms at 44,100 Hz, 5512 ms at 8000 Hz.
    const int64_t ms = int64_t(44100 / r) * 1000 + int64_t(44100 % r) * 1000 / r;
    const LSoundTime n = SelectTimeMsToFrames(ms, r);
    if (n > 0)
        state->sound.InsertSilence(0, n);
}
