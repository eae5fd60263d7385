// The fade and crossfade commands of the main window.

#include "app/mainwindow/commands/fade_commands.h"

#include "app/delegate/main_dialog.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/string_functions.h"
#include "core/text/time_text.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/window/dialogs/message_box.h"

#include <cstdio>
#include <cstring>

const char* ToggleFadePrompt(bool fadeIn)
{
    const char* key = fadeIn ? "FadeInPrompt" : "FadeOutPrompt";
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Effects", key, "", text);
    const char* value = (!text[0] || text[0] == '0') ? "1" : "0";
    WriteSettingString(kSettingsCurrentUser, "Effects", key, value);
    return value;
}

bool ApplyFadeShapeChoice(int32_t command)
{
    if (command < 4602 || command > 4609)
        return false;
    const bool fadeIn = command <= 4605;
    const int32_t shape = fadeIn ? command - 4602 : command - 4606;
    char text[16];
    snprintf(text, sizeof text, "%d", shape);
    WriteSettingString(kSettingsCurrentUser, "Effects", fadeIn ? "FadeInType" : "FadeOutType", text);
    WriteSettingString(kSettingsCurrentUser, "Effects", fadeIn ? "FadeInPrompt" : "FadeOutPrompt", "0");
    return true;
}

void PrepareCrossfadeLoop(const char* fileName, const LCutListAudio& sound, CrossfadeLoopRequest* request)
{
    char name[260];
    EllipsizeMiddle(name, fileName ? fileName : "", 85);
    request->name = name;
    const LSoundTime length = sound.GetLength();
    const LSoundTime half = length / 2;
    const int32_t rate = sound.GetRate() > 0 ? sound.GetRate() : 44100;
    auto rangeText = [&](LSoundTime from, LSoundTime to) {
        char a[64], b[64];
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

bool MainDialog::RunFadeStep(FadeStep, KRFileWindow*)
{
    // The frame's fade steps come with the fade operations: until then a
    // fade refuses rather than pretend it faded.
    return false;
}

bool MainDialog::RunCrossfadeLoopDialog(CrossfadeLoopRequest*)
{
    return false; // the dialog has not come yet: as dismissed
}

bool MainDialog::RequireFadeSelection()
{
    KRFileWindow* window = GetActiveFileWindow();
    if (window && window->Document() && window->Document()->IsSelectionValid())
        return true;
    ShowInfoMessage(view.get(), "Make a selection on the waveform to use Fade In & Out Selection",
                    "Fade In & Out");
    return false;
}

bool MainDialog::HandleFadeCommand(int command)
{
    switch (command) {
    case 4006:
    case 4007:
    case 4013:
    case 4022:
    case 4051:
    case 4052:
        // Whole commands of the fade operations; refused until they come.
        RequireOpenFile(true, -1);
        return true;
    case 4073:
    case 4074:
        ToggleFadePrompt(command == 4073);
        return true;
    case 4068:
    case 4069: {
        if (!RequireOpenFile(true, -1) || !RequireFadeSelection() || IsBlockedBySafeRecordMode())
            return true;
        KRFileWindow* window = GetActiveFileWindow();
        if (!IsUsableFileWindow(window))
            return true;
        if (command == 4068) {
            if (RunFadeStep(FadeStep::kFadeIn, window))
                RunFadeStep(FadeStep::kFadeOut, window);
        } else if (RunFadeStep(FadeStep::kFadeInAndTrim, window)) {
            RunFadeStep(FadeStep::kFadeOutAndTrim, window);
        }
        return true;
    }
    case 4070:
    case 4071:
    case 4072: {
        if (IsBlockedBySafeRecordMode())
            return true;
        KRFileWindow* window = GetActiveFileWindow();
        if (!IsUsableFileWindow(window))
            return true;
        const bool clip = !window->Document()->IsSelectionValid();
        if (command == 4070) {
            RunFadeStep(clip ? FadeStep::kFadeInClipStart : FadeStep::kFadeIn, window);
        } else if (command == 4071) {
            RunFadeStep(clip ? FadeStep::kFadeOutClipEnd : FadeStep::kFadeOut, window);
        } else if (clip) {
            if (RunFadeStep(FadeStep::kFadeInClipStart, window))
                RunFadeStep(FadeStep::kFadeOutClipEnd, window);
        } else if (RunFadeStep(FadeStep::kFadeIn, window)) {
            RunFadeStep(FadeStep::kFadeOut, window);
        }
        return true;
    }
    case 4056:
        CrossfadeLoopCommand();
        return true;
    // Crossfade to Other Clip.
    case 4050:
        CrossfadeToOtherClipCommand();
        return true;
    default:
        return ApplyFadeShapeChoice(command);
    }
}

void MainDialog::CrossfadeLoopCommand()
{
    if (!RequireOpenFile(true, -1) || IsBlockedBySafeRecordMode())
        return;
    KRFileWindow* window = GetActiveFileWindow();
    if (!IsUsableFileWindow(window))
        return;
    if (IsPlaying())
        StopTransport(false);
    KREditDocument& d = *window->Document();
    const char* slash = strrchr(d.Path(), '/');
    CrossfadeLoopRequest request;
    PrepareCrossfadeLoop(slash ? slash + 1 : d.Path(), d.sound, &request);
    if (!RunCrossfadeLoopDialog(&request))
        return;
    // The dialog computed the loop; without one there is nothing to put in.
    if (request.result.GetLength() <= 0)
        return;
    if (!CreateUndoPoint(window, "Crossfade Loop", true, true, nullptr))
        return;
    d.sound.DeleteRange(0, d.sound.GetLength());
    d.sound.Insert(0, request.result);
    window->SyncWithDocument();
    SelectionRange all;
    all.end = d.sound.GetLength();
    window->SetSelection(all, 4);
    if (!FinishEditAction(window, nullptr)) {
        RevertUncommittedEdit(window);
        return;
    }
    IncrementUsageCounter("CFadeLoop");
    RecordRecentEffect(4056);
}
