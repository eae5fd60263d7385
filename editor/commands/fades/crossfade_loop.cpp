#include "editor/commands/fades/crossfade_loop.h"

#include "audio/stream/sound_source.h"
#include "audio/stream/stream_time.h"
#include "core/settings/settings_store.h"
#include "core/text/time_text.h"
#include "editor/commands/fades/crossfade/crossfade_editor.h"
#include "editor/commands/fades/crossfade_dialog.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/dialogs/progress_window.h"

#include <algorithm>

namespace {

void LayoutCrossfadeLoopControls(LWindow* window, int x, int y, bool buttons)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    LTextStatic::CreateAt(window, kCrossfadeLoopLabelId, "Loop count:", LTextStaticStyle{}, x + 18, y + 14, 146,
                          21);
    LInputUpDown::CreateAt(window, kCrossfadeLoopCountId, 0, x + 18 + 172, y + 14, 154, 21);
    LButton::CreatePushButtonAt(window, kCrossfadeLoopSettingsId, "Crossfade Settings", x + 18, y + 46, 308, 21);
    if (!buttons)
        return;
    LButton::CreatePushButtonAt(window, kCmdHelp, "Help", x + 18, y + 80, 100, 21);
    LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + 122, y + 80, 100, 21);
    LButton::CreatePushButtonAt(window, kCmdOK, "OK", x + 226, y + 80, 100, 21);
    if (window->view) {
        LButton::SetCancelKey(window->view.get());
        LButton::SetDefaultKey(window->view.get(), kCmdOK);
    }
}

void WriteTimeText(const char* key, int64_t ms)
{
    char text[64];
    FormatTimeMs(ms, text);
    WriteSettingString(kSettingsCurrentUser, kCrossfadeLoopSection, key, text);
}

} // namespace

void WriteCrossfadeLoopDefaults(const LCutListAudio& source, const LCutListAudio& startPiece)
{
    const int64_t length = FramesToMilliseconds(source.GetLength(), source.GetRate());
    const int64_t fadeOutStart = std::max<int64_t>(0, length - 1000);
    WriteTimeText("FadeOutStart", fadeOutStart);
    WriteFadeOutTimeSetting(int32_t(length - fadeOutStart), kCrossfadeLoopSection);
    WriteTimeText("FadeInStart", 0);
    const int64_t startMs = FramesToMilliseconds(startPiece.GetLength(), startPiece.GetRate());
    WriteFadeInTimeSetting(int32_t(std::min<int64_t>(startMs, 1000)), kCrossfadeLoopSection);
}

bool CutCrossfadeLoopPieces(const LCutListAudio& crossfade, LSoundTime fadeOutStart, LSoundTime sourceLength,
                            CrossfadeLoopPieces* pieces)
{
    const LSoundTime total = crossfade.GetLength();
    const LSoundTime start = std::clamp<LSoundTime>(fadeOutStart, 0, sourceLength);
    const LSoundTime end = sourceLength - start;
    if (!pieces || total < start + end)
        return false;
    // The crossfade runs the source into itself: its last frames are the
    // source's own end, untouched by the fade.
    crossfade.CopyRangeTo(0, start, &pieces->start);
    crossfade.CopyRangeTo(start, total - end, &pieces->body);
    crossfade.CopyRangeTo(total - end, total, &pieces->end);
    for (LCutListAudio* piece : {&pieces->start, &pieces->body, &pieces->end})
        piece->SetFormat(crossfade.GetRate(), crossfade.GetChannels());
    return true;
}

void JoinCrossfadeLoop(const CrossfadeLoopPieces& pieces, int32_t count, LCutListAudio* result)
{
    result->Clear();
    result->KeptChunks().clear();
    result->SetFormat(pieces.start.GetRate(), pieces.start.GetChannels());
    // Inserted at 0 in reverse, so the list reads start, bodies, end.
    result->Insert(0, pieces.end);
    for (int32_t i = 1; i < count; ++i)
        result->Insert(0, pieces.body);
    result->Insert(0, pieces.start);
}

CrossfadeLoopDialog::CrossfadeLoopDialog(const LCutListAudio* source, const char* name, LSoundPlayer* player)
    : source(source), name(name ? name : ""), player(player)
{
}

void CrossfadeLoopDialog::Create()
{
    CenterOnOwner();
    platform::View* v = view.get();
    LInputUpDown::SetRange(v, kCrossfadeLoopCountId, kCrossfadeLoopMinCount, kCrossfadeLoopMaxCount);
    LInputUpDown::SetStep(v, kCrossfadeLoopCountId, 1);
    LInputUpDown::SetValue(v, kCrossfadeLoopCountId,
                           std::clamp(ReadSettingInt("CrossFade", "Loop", kCrossfadeLoopMinCount),
                                      kCrossfadeLoopMinCount, kCrossfadeLoopMaxCount));
}

bool CrossfadeLoopDialog::RunCrossfadeSettings()
{
    if (!source)
        return false;
    // The command counts each loop under this key: its absence means a first loop.
    char key[kSettingKeySize];
    MakeSettingKey(key, "UsageStats", "CFadeLoop");
    if (!SettingExists(kSettingsCurrentUser, key))
        WriteCrossfadeLoopDefaults(*source, pieces.start);
    LCutListAudio crossfade;
    if (!RunCrossfadeTask(this, &crossfade, source, name, source, name, source->GetRate(), source->GetChannels(),
                          player, kCrossfadeLoopSection))
        return false;
    const CrossfadeValues values = ReadCrossfadeValues(kCrossfadeLoopSection);
    const LSoundTime fadeOutStart = MillisecondsToFrames(values.fadeOutStartMs, source->GetRate());
    if (!CutCrossfadeLoopPieces(crossfade, fadeOutStart, source->GetLength(), &pieces))
        return false;
    confirmed = true;
    return true;
}

bool CrossfadeLoopDialog::OnOK()
{
    if (!confirmed && !RunCrossfadeSettings())
        return false;
    const int32_t n = std::clamp(LInputUpDown::GetValue(view.get(), kCrossfadeLoopCountId), kCrossfadeLoopMinCount,
                                 kCrossfadeLoopMaxCount);
    WriteSettingInt("CrossFade", "Loop", n);
    RunFunctionWithProgress(
        this, view.get(), "Processing Crossfade",
        [this, n](LTaskContext*) {
            JoinCrossfadeLoop(pieces, n, &result);
            return 0;
        },
        0);
    return true;
}

void CrossfadeLoopDialog::OnCommand(int command, int extraDetail)
{
    if (command == kCrossfadeLoopSettingsId) {
        RunCrossfadeSettings();
        return;
    }
    LLayoutWindow::OnCommand(command, extraDetail);
}

void CrossfadeLoopDialog::ShowHelp()
{
    OpenHelpTopic("crossfade");
}

bool RunCrossfadeLoopDialog(platform::View* owner, CrossfadeLoopDialog& dialog)
{
    LDialogGenData record;
    SetDialogGenData(&record, kCrossfadeLoopWidth, kCrossfadeLoopHeight, "Crossfade Loop", true,
                     LayoutCrossfadeLoopControls);
    return dialog.RunDialog(owner, record);
}
