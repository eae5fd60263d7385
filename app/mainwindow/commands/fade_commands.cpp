// The fade and crossfade commands of the main window.

#include "app/mainwindow/commands/fade_commands.h"

#include "app/mainwindow/commands/fade_prompt.h"
#include "app/mainwindow/commands/main_dialog_edit_commands_facet.h"
#include "app/mainwindow/commands/main_dialog_effect_commands_facet.h"
#include "app/mainwindow/commands/main_dialog_effect_menu_facet.h"
#include "app/mainwindow/commands/main_dialog_tool_commands_facet.h"
#include "app/mainwindow/commands/shown_effect_menu_dialogs.h"
#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/events/main_dialog_notifications_facet.h"
#include "app/mainwindow/events/main_dialog_tool_events_facet.h"
#include "app/mainwindow/transport/safe_record_guard.h"
#include "audio/stream/stream_time.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/string_functions.h"
#include "core/text/time_text.h"
#include "editor/commands/clipboard/background_clip.h"
#include "editor/commands/editor_frame.h"
#include "editor/commands/effects/normalize_command.h"
#include "editor/commands/effects/stream/envelope_operation.h"
#include "editor/commands/fades/crossfade_loop.h"
#include "editor/commands/fades/fade_dialogs.h"
#include "editor/commands/undo/undo_transaction.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/frames/main_window.h"
#include "toolkit/window/menus/menu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Flips the stored prompt setting: text that is empty or starts with 0 becomes "1", anything else
// becomes "0". The returned pointer is to a string literal, so the caller has nothing to free.
const char* ToggleFadePrompt(bool fadeIn)
{
    const char* key = fadeIn ? "FadeInPrompt" : "FadeOutPrompt";
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Effects", key, "", text);
    const char* value = (!text[0] || text[0] == '0') ? "1" : "0";
    WriteSettingString(kSettingsCurrentUser, "Effects", key, value);
    return value;
}

// Returns false for ids outside 4602 to 4609, which lets the command handler report them as not
// its own. The first four ids belong to the fade in and the last four to the fade out: 4607 stores
// shape 1 in "FadeOutType".
bool ApplyFadeShapeChoice(int32_t command)
{
    if (command < 4602 || command > 4609)
        return false;
    const bool fadeIn = command <= 4605;
    const int32_t shape = fadeIn ? command - 4602 : command - 4606;
    char text[16];
    snprintf(text, sizeof text, "%d", shape);
    WriteSettingString(kSettingsCurrentUser, "Effects", fadeIn ? "FadeInType" : "FadeOutType", text);
    // Picking a shape also switches the prompt off. The menu checks a curve only while the prompt
    // is off, so without this the choice would not show there.
    WriteSettingString(kSettingsCurrentUser, "Effects", fadeIn ? "FadeInPrompt" : "FadeOutPrompt", "0");
    return true;
}

// Fills the names, range texts and two halves of the request from the whole sound. The source
// range is left to the caller, which knows the selection.
void PrepareCrossfadeLoop(const char* fileName, const LCutListAudio& sound, CrossfadeLoopRequest* request)
{
    char name[260];
    EllipsizeMiddle(name, fileName ? fileName : "", 85);
    request->name = name;
    const LSoundTime length = sound.GetLength();
    // Integer division gives the odd frame to the second half: 5 frames split into 0 to 2 and 2 to
    // 5.
    const LSoundTime half = length / 2;
    // A rate of zero or less would break the divisions below, so 44100 stands in for it.
    const int32_t rate = sound.GetRate() > 0 ? sound.GetRate() : 44100;
    auto rangeText = [&](LSoundTime from, LSoundTime to) {
        char a[64], b[64];
        // Multiplying before dividing keeps the milliseconds: frame 66150 at 44100 gives 1500,
        // where dividing first would give 1000.
        FormatTimeMs(from * 1000 / rate, a);
        FormatTimeMs(to * 1000 / rate, b);
        char text[400];
        snprintf(text, sizeof text, "%s (%s to %s)", name, a, b);
        return std::string(text);
    };
    request->firstText = rangeText(0, half);
    request->secondText = rangeText(half, length);
    sound.CopyRangeTo(0, half, &request->first);
    sound.CopyRangeTo(half, length, &request->second);
}

// The result tells whether the step was carried out. Callers that pair two steps use it to skip
// the second fade when the first was cancelled or failed.
bool MainDialogEffectMenuFacet::RunFadeStep(FadeStep step)
{
    switch (step) {
    case FadeStep::kFadeIn:
        return facets_.toolEvents.FrameFadeIn("Fade In");
    case FadeStep::kFadeOut:
        return facets_.toolEvents.FrameFadeOut();
    case FadeStep::kFadeInAndTrim:
        return facets_.toolEvents.FrameFadeInAndTrim();
    case FadeStep::kFadeOutAndTrim:
        return facets_.toolEvents.FrameFadeOutAndTrim();
    case FadeStep::kFadeInClipStart:
        return facets_.toolEvents.FadeClipEdge(true);
    case FadeStep::kFadeOutClipEnd:
        return facets_.toolEvents.FadeClipEdge(false);
    }
    return false;
}

// The dialog works on pointers into the request, so the request must outlive it. The result is
// copied over only when the dialog is accepted.
bool ShownEffectMenuDialogs::RunCrossfadeLoopDialog(CrossfadeLoopRequest* request)
{
    CrossfadeLoopDialog dialog(&request->source, request->name.c_str(), &host_.Player());
    // The leading :: picks the free function; without it the name would resolve to this method.
    if (!::RunCrossfadeLoopDialog(window_.view.get(), dialog))
        return false;
    request->result = dialog.result;
    return true;
}

// Returns true only for a valid selection. A missing window or document fails silently, while a
// missing selection also shows the tip.
bool MainDialogEffectMenuFacet::RequireFadeSelection()
{
    KRFileWindow* window = frame_.EditorDocuments().GetActiveFileWindow();
    if (!window || !window->Document())
        return false;
    if (window->Document()->IsSelectionValid())
        return true;
    // A tip at the middle of the file window, gone after five seconds (timer 15).
    facets_.toolEvents.fadeSelectionTip = MainDialogToolEventsFacet::kFadeSelectionTip;
    if (window->view) {
        int x = 0, y = 0, width = 0, height = 0;
        window->GetViewScreenPosition(window->view.get(), &x, &y);
        // The tip is placed in screen coordinates: a view starting at x 200 in a window 800 wide
        // puts it at x 600.
        window->GetSize(&width, &height);
        LWindow::ShowBubbleTipAt(window, MainDialogToolEventsFacet::kFadeSelectionTip, x + width / 2,
                                 y + height / 2);
    }
    facets_.notifications.timers.SetTimer(MainDialogToolEventsFacet::kFadeSelectionTipTimer,
                                          MainDialogToolEventsFacet::kFadeSelectionTipMs);
    return false;
}

void MainDialogToolEventsFacet::HideFadeSelectionTip()
{
    // The text is cleared even when no file window is active, so the stored tip can't outlast its
    // time.
    fadeSelectionTip.clear();
    if (KRFileWindow* window = frame_.EditorDocuments().GetActiveFileWindow())
        LWindow::HideBubbleTip(window, &window->bubbleTip);
}

// True means the command was recognised, not that a fade took place: a refused guard or a
// cancelled dialog still returns true. False comes only from the shape choice in the default case.
bool MainDialogEffectMenuFacet::HandleFadeCommand(int command)
{
    switch (command) {
    case 4006:
        facets_.toolEvents.FadeInCommand();
        return true;
    case 4007:
        facets_.toolEvents.FadeOutCommand();
        return true;
    case 4051:
        facets_.toolEvents.FadeInAndTrimCommand();
        return true;
    case 4013:
        facets_.toolEvents.FadeOutAndTrimCommand();
        return true;
    case 4052:
        facets_.toolEvents.FadeAutoCommand();
        return true;
    case 4073:
    case 4074:
        ToggleFadePrompt(command == 4073);
        return true;
    case 4068:
    case 4069: {
        // These two commands work on an existing selection and don't ask for a length. The checks
        // run in this order, so the selection tip appears only once a file is open.
        if (!documents_.RequireOpenFile(true, -1) || !RequireFadeSelection() ||
            facets_.safeRecord.IsBlockedBySafeRecordMode())
            return true;
        KRFileWindow* window = frame_.EditorDocuments().GetActiveFileWindow();
        if (!IsUsableFileWindow(window))
            return true;
        if (command == 4068) {
            if (RunFadeStep(FadeStep::kFadeIn))
                RunFadeStep(FadeStep::kFadeOut);
        } else if (RunFadeStep(FadeStep::kFadeInAndTrim)) {
            // The second step reads the selection afresh, since the first has moved it. With 300
            // to 500 selected in 1000 frames, trimming the front leaves 0 to 200 selected, and the
            // second step then cuts the file to 200 frames.
            RunFadeStep(FadeStep::kFadeOutAndTrim);
        }
        return true;
    }
    case 4070:
    case 4071:
    case 4072: {
        if (facets_.safeRecord.IsBlockedBySafeRecordMode())
            return true;
        KRFileWindow* window = frame_.EditorDocuments().GetActiveFileWindow();
        if (!IsUsableFileWindow(window))
            return true;
        // Read once, before any step runs. The clip start fade leaves its own range selected, so
        // testing again between the two steps of 4072 would send the second one down the selection
        // path.
        const bool clip = !window->Document()->IsSelectionValid();
        if (command == 4070) {
            RunFadeStep(clip ? FadeStep::kFadeInClipStart : FadeStep::kFadeIn);
        } else if (command == 4071) {
            RunFadeStep(clip ? FadeStep::kFadeOutClipEnd : FadeStep::kFadeOut);
        } else if (clip) {
            if (RunFadeStep(FadeStep::kFadeInClipStart))
                RunFadeStep(FadeStep::kFadeOutClipEnd);
        } else if (RunFadeStep(FadeStep::kFadeIn)) {
            RunFadeStep(FadeStep::kFadeOut);
        }
        return true;
    }
    case 4056:
        CrossfadeLoopCommand();
        return true;
    // Crossfade to Other Clip.
    case 4050:
        facets_.effectCommands.CrossfadeToOtherClipCommand();
        return true;
    default:
        return ApplyFadeShapeChoice(command);
    }
}

void MainDialogEffectMenuFacet::CrossfadeLoopCommand()
{
    if (!documents_.RequireOpenFile(true, -1) || facets_.safeRecord.IsBlockedBySafeRecordMode())
        return;
    KRFileWindow* window = frame_.EditorDocuments().GetActiveFileWindow();
    if (!IsUsableFileWindow(window))
        return;
    // Playback is stopped before the document's sound is read and later changed.
    if (frame_.EditorTransport().IsPlaying())
        frame_.StopTransport(false);
    KREditDocument& d = *window->Document();
    // The dialog shows the part after the last slash, or the whole path when it has none.
    const char* slash = strrchr(d.Path(), '/');
    CrossfadeLoopRequest request;
    PrepareCrossfadeLoop(slash ? slash + 1 : d.Path(), d.sound, &request);
    // The selection, or the whole file when nothing is selected.
    LSoundTime start = std::min(d.selectionStart, d.selectionEnd);
    LSoundTime end = std::max(d.selectionStart, d.selectionEnd);
    if (start == end) {
        start = 0;
        end = d.sound.GetLength();
    }
    d.sound.CopyRangeTo(start, end, &request.source);
    // Gives the copied range the document's rate and channel count, as the dialog works from this
    // copy and not from the document.
    request.source.SetFormat(d.sound.GetRate(), d.sound.GetChannels());
    if (!Dialogs().RunCrossfadeLoopDialog(&request))
        return;
    // The dialog computed the loop; without one there is nothing to put in.
    if (request.result.GetLength() <= 0)
        return;
    // Nothing in the document has changed up to here, so all the earlier returns, and this one,
    // can leave without restoring anything.
    if (!frame_.CreateUndoPoint(window, "Crossfade Loop", true, true, nullptr))
        return;
    // The loop replaces the range and may differ from it in length. With 1000 to 5000 selected and
    // a loop of 3000 frames, the file gets 1000 frames shorter and 1000 to 4000 ends up selected.
    d.sound.DeleteRange(start, end);
    d.sound.Insert(start, request.result);
    window->SyncWithDocument();
    SelectionRange loop;
    loop.start = start;
    loop.end = start + request.result.GetLength();
    window->SetSelection(loop, 4);
    // By now the sound has already been changed, so a failed finish has to be reverted. The usage
    // count and the recent effect are left for a finished edit.
    if (!frame_.FinishEditAction(window, nullptr)) {
        frame_.RevertUncommittedEdit(window);
        return;
    }
    IncrementUsageCounter("CFadeLoop");
    RecordRecentEffect(4056);
}

// Fade Auto and the fade menu's states -----------------------------------------

int64_t FadeAutoLengthMs(LSoundTime length, int32_t rate)
{
    const int64_t ms = FramesToMilliseconds(length, rate);
    // Half the file, but at most 20 seconds: 30000 ms gives 15000. At 40000 ms both branches give
    // 20000, so the length doesn't jump there.
    return ms < 40000 ? ms / 2 : 20000;
}

FadeAutoPick PickAutoFade(LSoundTime length, int32_t rate, bool selection, LSoundTime start, LSoundTime end,
                          LSoundTime cursor)
{
    const int64_t f = FadeAutoLengthMs(length, rate);
    const LSoundTime n = MillisecondsToFrames(f, rate);
    // A selection is judged by its end for the opening zone and by its start for the closing zone,
    // so it must lie wholly inside a zone to be picked. A bare cursor serves as both.
    const LSoundTime first = selection ? end : cursor;
    const LSoundTime last = selection ? start : cursor;
    // In a 60 second file at 44100 the zone is 882000 frames. A cursor at 10 seconds (441000)
    // falls in the opening zone, one at 45 seconds (1984500) is past 1764000 and fades out, and
    // one at 30 seconds brings up the menu.
    if (n > first)
        return FadeAutoPick::kFadeInAndTrim;
    // The opening zone is tested first. In a file under 40 seconds the two zones meet near the
    // middle, and a cursor exactly on the border, such as 661500 in 1323000 frames, goes to the
    // fade out.
    if (last >= length - n)
        return FadeAutoPick::kFadeOutAndTrim;
    return FadeAutoPick::kMenu;
}

// Works out which of the three clip rows can be used. With the whole file selected outside channel
// mode only the row for both edges is on; with a selection from 0 to 400 of 1000 frames the start
// row is on and the row for both is off.
FadeMenuStates ComputeFadeMenuStates(const KREditDocument& d)
{
    FadeMenuStates states;
    const LSoundTime length = d.sound.GetLength();
    const bool usable = d.IsSelectionValid();
    const LSoundTime start = std::min(d.selectionStart, d.selectionEnd);
    const LSoundTime end = std::max(d.selectionStart, d.selectionEnd);
    // A whole-file selection counts as one only outside channel mode.
    const bool whole = usable && start == 0 && end == length && !d.channelMode;
    // Without a valid selection the start row is on, since the command then asks for its own
    // duration.
    states.clipStart = !usable || (start == 0 && !whole);
    states.clipEnd = d.GetProcessEnd() == length && !whole;
    states.clipBoth = !usable || whole;
    return states;
}

// Builds the menu from the current document and settings each time it opens. The ids given to the
// rows are those that HandleFadeCommand switches on, so the two must be changed together.
void MainDialogToolCommandsFacet::ShowFadeMenu(LMenu* menu)
{
    if (!documents_.RequireOpenFile(true, 4052) || !menu)
        return;
    const bool audio = documents_.HasActiveAudioFile();
    KRFileWindow* window = documents_.GetActiveFileWindow();
    FadeMenuStates states;
    // Without usable audio the states stay at their defaults; the clip rows also test the audio
    // flag, so they are disabled whatever those defaults are.
    if (audio && IsUsableFileWindow(window))
        states = ComputeFadeMenuStates(*window->Document());
    auto row = [menu](int32_t id, const char* title, bool enabled, bool checked) {
        platform::MenuItem* item = LMenu::AddCommand(menu, id, title);
        if (item) {
            item->SetEnabled(enabled);
            item->SetChecked(checked);
        }
    };
    row(4006, "Fade In", audio, false);
    row(4007, "Fade Out", audio, false);
    row(4051, "Fade In and Trim", audio, false);
    row(4013, "Fade Out and Trim", audio, false);
    row(4068, "Fade In && Out Selection", audio, false);
    row(4069, "Fade In && Out and Trim Selection", audio, false);
    row(4070, "Fade In Clip Start", audio && states.clipStart, false);
    row(4071, "Fade Out Clip End", audio && states.clipEnd, false);
    row(4072, "Fade In && Out Clip", audio && states.clipBoth, false);
    if (IsFeatureVariantOn("U41j"))
        row(4076, "Fade Advanced", audio, false);
    LCocoaMenuImpl::AddSeparator(menu->menu);
    static const char* const kCurves[4] = {"Linear", "Logarithmic", "Exponential", "Sinusoidal"};
    for (const bool fadeIn : {true, false}) {
        // Kinds 0 and 3 are the ones RunFadeOperation reads its curve from, so the checked row
        // matches the curve a fade will use.
        const int32_t kind = fadeIn ? 0 : 3;
        const bool prompt = IsFadePromptOn(kind);
        const int32_t type = StoredFadeType(kind);
        const int32_t first = fadeIn ? 4602 : 4606;
        const char* title = fadeIn ? "Fade In Type" : "Fade Out Type";
        platform::Ref<platform::Menu> sub = LCocoaMenuImpl::CreateMenu(title);
        // A short-lived wrapper around the submenu, so that the rows can be added with the same
        // helper as in the outer menu.
        LMenu inner;
        inner.menu = sub.get();
        inner.window = menu->window;
        for (int32_t i = 0; i < 4; ++i) {
            // The order of the curve names is part of the stored format: row i has id first + i,
            // and ApplyFadeShapeChoice subtracts the same base to save i. Reordering the names
            // would change the meaning of saved settings.
            platform::MenuItem* item = LMenu::AddCommand(&inner, first + i, kCurves[i]);
            if (item)
                item->SetChecked(!prompt && type == i);
        }
        LCocoaMenuImpl::AddSeparator(sub.get());
        platform::MenuItem* item = LMenu::AddCommand(
            &inner, fadeIn ? 4073 : 4074, fadeIn ? "Prompt for Fade In Type" : "Prompt for Fade Out Type");
        if (item)
            item->SetChecked(prompt);
        LCocoaMenuImpl::AddSubmenu(menu->menu, title, sub.get());
    }
    LCocoaMenuImpl::AddSeparator(menu->menu);
    row(4022, "Crossfade Selection...", audio, false);
    row(4050, "Crossfade to Other Clip...", audio, false);
    row(4056, "Crossfade Loop...", audio, false);
}

// The fade operation ------------------------------------------------------------

int MainDialogToolEventsFacet::RunFadeOperation(KRFileWindow* window, bool fadeIn)
{
    // Callers must pass a usable window with the range to fade already selected, and must have
    // opened an undo step, as this changes the document and undoes nothing itself.
    KREditDocument& d = *window->Document();
    EnvelopeOperation operation;
    TakeSelection(&operation, d);
    const LSoundTime length = operation.selectionEnd - operation.selectionStart;
    operation.process.curve = uint32_t(StoredFadeType(fadeIn ? 0 : 3));
    // Point positions count from the start of the selection, not of the file: for 2000 to 5000
    // they are 0 and 3000. Gain runs from 0 to 1 for a fade in and from 1 to 0 for a fade out.
    operation.process.points = {{0, fadeIn ? 0.0f : 1.0f}, {length, fadeIn ? 1.0f : 0.0f}};
    // The end is saved across the task and put back on success, because the trimming that follows
    // reads the selection to find where to cut.
    const LSoundTime end = d.selectionEnd;
    // The operation is captured by reference, which relies on the task being over when this call
    // returns.
    const int status = host_.RunEffectTask(fadeIn ? "Fade In" : "Fade Out", [&operation](LTaskContext* task) {
        return operation.ApplyToSelection(task);
    });
    if (status == kEffectDone) {
        d.selectionEnd = end;
        window->SyncWithDocument();
    }
    return status;
}

// Fades the current selection as one undo step. The order matters: begin, fade, commit, and only
// then the usage count and the recent effect, so a cancelled fade leaves no trace in them.
bool MainDialogToolEventsFacet::ApplyFadeAsUndoStep(KRFileWindow* window, bool fadeIn)
{
    UndoTransaction undo(&frame_, window);
    if (!undo.Begin(fadeIn ? "Fade In" : "Fade Out"))
        return false;
    // A failed or cancelled fade: the transaction's end puts the document back.
    if (RunFadeOperation(window, fadeIn) != kEffectDone || !undo.Commit())
        return false;
    frame_.EditorWindowNotes().NoteAction(16384);
    IncrementUsageCounter(fadeIn ? "CmFadeIn" : "CmFadeOut");
    RecordRecentEffect(fadeIn ? 4006 : 4007);
    undo.End();
    return true;
}

// Removes what lies before the faded range and selects the range at its new place: start 300 and
// length 200 become 0 to 200. This is an undo step of its own, separate from the fade before it.
void MainDialogToolEventsFacet::TrimBeforeFadeIn(KRFileWindow* window, LSoundTime start, LSoundTime length)
{
    // A range that begins at frame 0 has nothing before it, so no empty undo step is made.
    if (start <= 0 || !IsUsableFileWindow(window))
        return;
    UndoTransaction undo(&frame_, window);
    if (!undo.Begin("Fade In and Trim"))
        return;
    frame_.DeleteFromStart(window, start);
    frame_.SetActiveSelection(window, 0, length, window->Document()->cursor);
    undo.Commit();
    undo.End();
}

// True means the fade may go on: either a valid selection was there already or the length prompt
// was accepted. Callers still look the window up again through FadeTarget.
bool MainDialogToolEventsFacet::PromptFadeLengthIfNoSelection(uint32_t mode, const char* title)
{
    KRFileWindow* window = frame_.EditorDocuments().GetActiveFileWindow();
    if (!IsUsableFileWindow(window))
        return false;
    if (window->Document()->IsSelectionValid())
        return true;
    if (!FileWindowHasAudio(window) || !CheckDiskSpaceForEdit(window))
        return false;
    return RunFadeLengthPrompt(window_.view.get(), mode, title);
}

// The frame's fades ---------------------------------------------------------------

namespace {

// The active window after a prompt, when it has something to fade.
KRFileWindow* FadeTarget(KREditorFrame& frame)
{
    // Looked up afresh because the active window or its selection may have changed while the
    // prompt was open.
    KRFileWindow* window = frame.EditorDocuments().GetActiveFileWindow();
    if (!IsUsableFileWindow(window) || !window->Document()->IsSelectionValid())
        return nullptr;
    return window;
}

} // namespace

// All questions come before the undo step: first the length, if nothing is selected, then the
// shape, if its prompt is on. Cancelling either one leaves the sound untouched. The title lets the
// trimming variant show its own name in both dialogs.
bool MainDialogToolEventsFacet::FrameFadeIn(const char* title)
{
    if (!PromptFadeLengthIfNoSelection(kFadeLengthIn, title))
        return false;
    KRFileWindow* window = FadeTarget(frame_);
    if (!window)
        return false;
    if (IsFadePromptOn(0) && !RunFadeTypeDialog(window_.view.get(), 0, title))
        return false;
    return ApplyFadeAsUndoStep(window, true);
}

bool MainDialogToolEventsFacet::FrameFadeOut()
{
    if (!PromptFadeLengthIfNoSelection(kFadeLengthOut, "Fade Out"))
        return false;
    KRFileWindow* window = FadeTarget(frame_);
    if (!window)
        return false;
    // The shape dialog opens only when its prompt is on; otherwise the stored shape is used
    // without asking.
    if (IsFadePromptOn(3) && !RunFadeTypeDialog(window_.view.get(), 3, "Fade Out"))
        return false;
    return ApplyFadeAsUndoStep(window, false);
}

bool MainDialogToolEventsFacet::FrameFadeInAndTrim()
{
    // The fade is committed on its own before the trim, so it is also counted and recorded as a
    // plain fade in; the trim's own records follow below.
    if (!FrameFadeIn("Fade In and Trim"))
        return false;
    KRFileWindow* window = frame_.EditorDocuments().GetActiveFileWindow();
    if (IsUsableFileWindow(window)) {
        const KREditDocument& d = *window->Document();
        const LSoundTime start = std::min(d.selectionStart, d.selectionEnd);
        const LSoundTime end = std::max(d.selectionStart, d.selectionEnd);
        TrimBeforeFadeIn(window, start, end - start);
    }
    // Reached even when nothing was cut because the selection began at frame 0.
    IncrementUsageCounter("FadInTrim");
    RecordRecentEffect(4051);
    return true;
}

// Unlike the fade in variant, the fade and the cut share one transaction, so a single undo brings
// both back.
bool MainDialogToolEventsFacet::FrameFadeOutAndTrim()
{
    if (!PromptFadeLengthIfNoSelection(kFadeLengthOut, "Fade Out and Trim"))
        return false;
    KRFileWindow* window = FadeTarget(frame_);
    if (!window)
        return false;
    if (IsFadePromptOn(4) && !RunFadeTypeDialog(window_.view.get(), 4, "Fade Out and Trim"))
        return false;
    UndoTransaction undo(&frame_, window);
    if (!undo.Begin("Fade Out and Trim"))
        return false;
    // Leaving here without a commit makes the end of the transaction restore the document.
    if (RunFadeOperation(window, false) != kEffectDone)
        return false;
    const KREditDocument& d = *window->Document();
    // The selection's end, which the fade has preserved, is where the file will now end.
    frame_.DeleteToEnd(window, std::max(d.selectionStart, d.selectionEnd));
    if (!undo.Commit())
        return false;
    IncrementUsageCounter("FadOutTrim");
    RecordRecentEffect(4013);
    undo.End();
    return true;
}

// The commands ------------------------------------------------------------------------

bool MainDialogToolEventsFacet::SelectFadeDuration(KRFileWindow* window, int32_t kind, int64_t* startFrame,
                                                   int64_t* durationFrames)
{
    // The callers here pass kind 0 for fade in, 1 for fade in and trim, 2 for clip start, 3 for
    // fade out, 4 for fade out and trim and 5 for clip end. Both outputs are in frames.
    KREditDocument& d = *window->Document();
    const int32_t rate = d.sound.GetRate();
    const LSoundTime length = d.sound.GetLength();
    int64_t startMs = 0, durationMs = 0;
    if (!RunFadePromptDialog(window_.view.get(), kind, MsFromFrames(length, rate), &startMs, &durationMs))
        return false;
    // A zero duration gets a message and counts as a refusal, so callers stop without changing the
    // selection.
    if (durationMs < 1) {
        ShowCriticalMessage(window_.view.get(), "Fade duration should not be 0.", FadePromptTitle(kind));
        return false;
    }
    // Whole frames per millisecond, as the fade commands have always counted.
    const LSoundTime k = FadeFramesPerMs(rate);
    *startFrame = std::max<int64_t>(startMs, 0) * k;
    *durationFrames = durationMs * k;
    // The outputs are set only on this path. At 44 frames per millisecond a duration of 500 ms
    // becomes 22000 frames, and a negative start has been raised to 0.
    return true;
}

namespace {

// [start, end] within the file, the channel range cleared.
void SelectForFade(KREditorFrame& frame, KRFileWindow* window, LSoundTime start, LSoundTime end)
{
    KREditDocument& d = *window->Document();
    const LSoundTime length = d.sound.GetLength();
    d.channelMode = 0;
    // Clamping here lets callers pass ranges that overrun the file: a fade out of 1500 frames in a
    // file of 1000 arrives as -500 to 1000 and selects 0 to 1000.
    frame.SetActiveSelection(window, std::clamp<LSoundTime>(start, 0, length),
                             std::clamp<LSoundTime>(end, 0, length), d.cursor);
}

// The opening the four fade commands share: an open audio file (command
// names the file prompt's id, -1 none), no take in safe record mode, and the
// active window with a document.
KRFileWindow* FadeCommandWindow(KREditorFrame& frame, MainDialogSafeRecordGuard& safeRecord,
                                MainDialogDocuments& documents, int command)
{
    // The file prompt comes first, since it may open the file that the later lookup returns. A
    // null result means the command should simply stop.
    if (!documents.RequireOpenFile(true, command) || safeRecord.IsBlockedBySafeRecordMode())
        return nullptr;
    KRFileWindow* window = frame.EditorDocuments().GetActiveFileWindow();
    return IsUsableFileWindow(window) ? window : nullptr;
}

} // namespace

// Fades the start or the end of the file whatever is selected, and leaves the faded range
// selected. The start position from the dialog is not used, as the edge decides it.
bool MainDialogToolEventsFacet::FadeClipEdge(bool fadeIn)
{
    KRFileWindow* window = frame_.EditorDocuments().GetActiveFileWindow();
    if (!IsUsableFileWindow(window))
        return false;
    int64_t start = 0, n = 0;
    if (!SelectFadeDuration(window, fadeIn ? 2 : 5, &start, &n))
        return false;
    // A fade longer than the file covers it from its first frame.
    const LSoundTime length = window->Document()->sound.GetLength();
    if (fadeIn)
        SelectForFade(frame_, window, 0, n);
    else
        SelectForFade(frame_, window, std::max<LSoundTime>(0, length - n), length);
    UndoTransaction undo(&frame_, window);
    if (!undo.Begin(fadeIn ? "Fade In" : "Fade Out"))
        return false;
    // A failed or cancelled fade: the transaction's end puts the document back.
    if (RunFadeOperation(window, fadeIn) != kEffectDone || !undo.Commit())
        return false;
    // Counted under the clip edge names and ids, which is why this doesn't go through
    // ApplyFadeAsUndoStep.
    IncrementUsageCounter(fadeIn ? "FaInClStrt" : "FaOutClEnd");
    RecordRecentEffect(fadeIn ? 4070 : 4071);
    undo.End();
    return true;
}

void MainDialogToolEventsFacet::FadeInCommand()
{
    KRFileWindow* window = FadeCommandWindow(frame_, facets_.safeRecord, documents_, 4006);
    if (!window)
        return;
    // An existing selection sets the length, so only the shape may be asked for. Without one, the
    // duration dialog supplies the range instead.
    if (window->Document()->IsSelectionValid()) {
        FrameFadeIn("Fade In");
        return;
    }
    int64_t start = 0, n = 0;
    if (!SelectFadeDuration(window, 0, &start, &n))
        return;
    SelectForFade(frame_, window, start, start + n);
    ApplyFadeAsUndoStep(window, true);
}

void MainDialogToolEventsFacet::FadeOutCommand()
{
    KRFileWindow* window = FadeCommandWindow(frame_, facets_.safeRecord, documents_, 4007);
    if (!window)
        return;
    if (window->Document()->IsSelectionValid()) {
        FrameFadeOut();
        return;
    }
    int64_t start = 0, n = 0;
    if (!SelectFadeDuration(window, 3, &start, &n))
        return;
    const LSoundTime length = window->Document()->sound.GetLength();
    // The fade is anchored to the end of the file, so the start from the dialog is ignored. A
    // duration beyond the file's length gives a negative start, which the clamp turns into 0.
    SelectForFade(frame_, window, length - n, length);
    ApplyFadeAsUndoStep(window, false);
}

void MainDialogToolEventsFacet::FadeInAndTrimCommand()
{
    KRFileWindow* window = FadeCommandWindow(frame_, facets_.safeRecord, documents_, -1);
    if (!window)
        return;
    if (window->Document()->IsSelectionValid()) {
        FrameFadeInAndTrim();
        return;
    }
    int64_t start = 0, n = 0;
    if (!SelectFadeDuration(window, 1, &start, &n))
        return;
    SelectForFade(frame_, window, start, start + n);
    if (!ApplyFadeAsUndoStep(window, true))
        return;
    // The range is read back from the document, not taken from start and n, because the selection
    // was clamped to the file.
    const KREditDocument& d = *window->Document();
    const LSoundTime from = std::min(d.selectionStart, d.selectionEnd);
    TrimBeforeFadeIn(window, from, std::max(d.selectionStart, d.selectionEnd) - from);
    IncrementUsageCounter("FadInTrim");
    RecordRecentEffect(4051);
}

void MainDialogToolEventsFacet::FadeOutAndTrimCommand()
{
    KRFileWindow* window = FadeCommandWindow(frame_, facets_.safeRecord, documents_, -1);
    if (!window)
        return;
    if (window->Document()->IsSelectionValid()) {
        FrameFadeOutAndTrim();
        return;
    }
    int64_t start = 0, n = 0;
    if (!SelectFadeDuration(window, 4, &start, &n))
        return;
    // Here the chosen start counts, since the fade need not touch the end of the file: start 30 s
    // and duration 5 s fade 30 to 35 s, and everything after 35 s is then deleted.
    SelectForFade(frame_, window, start, start + n);
    UndoTransaction undo(&frame_, window);
    if (!undo.Begin("Fade Out and Trim"))
        return;
    if (RunFadeOperation(window, false) != kEffectDone)
        return;
    const KREditDocument& d = *window->Document();
    frame_.DeleteToEnd(window, std::max(d.selectionStart, d.selectionEnd));
    if (!undo.Commit())
        return;
    IncrementUsageCounter("FadOutTrim");
    RecordRecentEffect(4013);
    undo.End();
}

void MainDialogToolEventsFacet::FadeAutoCommand()
{
    if (!documents_.RequireOpenFile(true, 4052))
        return;
    KRFileWindow* window = frame_.EditorDocuments().GetActiveFileWindow();
    if (!IsUsableFileWindow(window))
        return;
    const KREditDocument& d = *window->Document();
    const FadeAutoPick pick = PickAutoFade(d.sound.GetLength(), d.sound.GetRate(), d.IsSelectionValid(),
                                           std::min(d.selectionStart, d.selectionEnd),
                                           std::max(d.selectionStart, d.selectionEnd), d.cursor);
    // Opening the menu changes nothing, so it comes before the safe record check; the two direct
    // fades below need that check.
    if (pick == FadeAutoPick::kMenu) {
        facets_.toolCommands.ShowDropDownMenu(2112);
        return;
    }
    if (facets_.safeRecord.IsBlockedBySafeRecordMode())
        return;
    if (pick == FadeAutoPick::kFadeInAndTrim)
        FrameFadeInAndTrim();
    else
        FrameFadeOutAndTrim();
}

// The Option keys: the same commands as their menu items.
void MainDialogEffectMenuFacet::AutoFade()
{
    facets_.toolEvents.FadeAutoCommand();
}

// The selection crossfade belongs to the edit commands; it is the one action among these keys that
// HandleFadeCommand has no case for.
void MainDialogEffectMenuFacet::CrossFade()
{
    facets_.editCommands.CrossfadeSelectionCommand();
}

void MainDialogEffectMenuFacet::FadeIn()
{
    facets_.toolEvents.FadeInCommand();
}

void MainDialogEffectMenuFacet::FadeOut()
{
    facets_.toolEvents.FadeOutCommand();
}

void MainDialogEffectMenuFacet::FadeInAndTrim()
{
    facets_.toolEvents.FadeInAndTrimCommand();
}

void MainDialogEffectMenuFacet::FadeOutAndTrim()
{
    facets_.toolEvents.FadeOutAndTrimCommand();
}

// Takes the same call as command 4050, with no checks of its own here.
void MainDialogEffectMenuFacet::CrossFadeToClip()
{
    facets_.effectCommands.CrossfadeToOtherClipCommand();
}
