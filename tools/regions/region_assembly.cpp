/*
 * Joins regions into one sound and keeps the setting for the gap between them. AssembleRegionOrder
 * gets the region audio and the progress window through the caller's steps, so it needs nothing of
 * the dialog. The gap is stored in milliseconds and turned into frames at each join.
 */
#include "tools/regions/region_assembly.h"

#include "audio/stream/sound_source.h"
#include "core/settings/settings_store.h"
#include "editor/commands/edits/insert_repeat_trim_edit.h"

#include <algorithm>
#include <cstdio>

RegionAssemblyGap ReadRegionAssemblyGap()
{
    RegionAssemblyGap gap;
    char text[kSettingTextSize] = {};
    ReadSettingString(kSettingsCurrentUser, "Settings", "AutoGap", "1", text);
    gap.on = text[0] != '0';
    gap.milliseconds = ReadSettingInt("Settings", "AutoGapTime", 300);
    return gap;
}

void StoreRegionAssemblyGap(const RegionAssemblyGap& gap)
{
    WriteSettingString(kSettingsCurrentUser, "Settings", "AutoGap", gap.on ? "1" : "0");
    WriteSettingInt("Settings", "AutoGapTime", std::clamp(gap.milliseconds, 0, kRegionGapMaxMs));
}

LSoundTime RegionGapFrames(int32_t rate, int32_t milliseconds)
{
    if (rate < 1 || milliseconds <= 0)
        return 0;
    return MillisecondsToFrames(milliseconds, rate);
}

RegionAssemblyOutcome AssembleRegionOrder(const std::vector<uint32_t>& order, const RegionAssemblyGap& gap,
                                          const RegionAssemblySteps& steps, LCutListAudio* result)
{
    result->Clear();
    result->SetFormat(44100, 1);
    if (order.empty())
        return RegionAssemblyOutcome::kAssembled;
    if (!steps.regionAudio(order.front(), result))
        return RegionAssemblyOutcome::kFirstMissing;
    LCutListAudio piece;
    for (size_t i = 1; i < order.size(); ++i) {
        piece.Clear();
        piece.SetFormat(44100, 1);
        // The region is fetched before any silence goes in, so one that cannot be had leaves no
        // stray gap behind.
        if (!steps.regionAudio(order[i], &piece))
            continue;
        if (gap.on) {
            // The rate is read at every join because an earlier insert may have raised it: 300 ms
            // is 13,230 frames at 44,100 Hz but 14,400 at 48,000 Hz.
            const LSoundTime frames = RegionGapFrames(result->GetRate(), gap.milliseconds);
            if (frames > 0)
                result->InsertSilence(result->GetLength(), frames);
        }
        InsertSoundRequest insert;
        insert.document = result;
        insert.sound = &piece;
        insert.kind = kInsertAtEnd;
        LSoundTime at = 0, length = 0;
        const int status = steps.runInsert([&insert, &at, &length](LTaskContext* task) {
            return InsertSoundTask(task, insert, &at, &length);
        });
        // result then still holds whatever was joined before the failure.
        if (status != 0)
            return RegionAssemblyOutcome::kInsertFailed;
    }
    return RegionAssemblyOutcome::kAssembled;
}
