/*
 * Checks the ticked sources, builds one mixing stream over them and renders it into out. out is
 * emptied before the checks, so an early return never leaves old audio in it.
 */
#include "tools/surround/surround_generate.h"

#include "audio/storage/cache_writer.h"
#include "audio/storage/cut_list.h"
#include "core/threads/task_context.h"
#include "effects/framework/dialogs/surround/surround_sound_dialog.h"

#include <cstdio>

int GenerateSurroundToCache(LTaskContext* task, const SurroundEditorResult& placed, LCutListAudio* out)
{
    if (!out)
        return 2;
    out->Clear();
    if (task)
        task->SetStatusText("Saving...", 1);
    int32_t ticked = 0;
    // A ticked source without a stream counts for nothing, here and in the rewind below.
    for (const KRSurroundSource& s : placed.sources)
        if (s.selected && !s.stream.IsEmpty())
            ++ticked;
    if (placed.speakers.empty() || ticked == 0)
        return 0;
    if (ticked > kMaxSurroundMixSources) {
        if (task) {
            char text[160];
            std::snprintf(text, sizeof text, "At most %d sources can be mixed at once; %d are ticked.",
                          int(kMaxSurroundMixSources), int(ticked));
            task->ShowMessage(text);
        }
        return 2;
    }
    // The mix reads the sources' own streams, so each is taken back to its start, wherever an
    // earlier reader left it.
    for (const KRSurroundSource& s : placed.sources)
        if (s.selected && !s.stream.IsEmpty())
            s.stream->Seek(0);
    LSoundSource mix;
    CreateSurroundMix(placed, mix);
    if (mix.IsEmpty())
        return 0;
    if (mix->GetStatus() != kStreamOk)
        return 2;
    const int result = RenderStreamToNewCache(task, mix.Get(), out);
    // The mix has to live until the render has read it through.
    mix.Release();
    return result;
}
