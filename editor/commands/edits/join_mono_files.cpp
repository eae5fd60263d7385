/*
 * Plays two mono cut lists through a merging stream and renders that stream into the result, at
 * the rate the result already has.
 */
#include "editor/commands/edits/join_mono_files.h"

#include "audio/storage/cache_streams.h"
#include "audio/stream/channel_pair.h"

int JoinMonoFiles(LTaskContext* task, const JoinMonoFilesRequest& request)
{
    // Missing lists and inputs that are not mono end here, before a stream is made.
    if (!request.left || !request.right || !request.result || request.left->GetChannels() != 1 ||
        request.right->GetChannels() != 1)
        return 2;
    LSoundSource left, right, joined;
    CreateCutListSource(left, *request.left);
    CreateCutListSource(right, *request.right);
    CreateMergeMonoSource(joined, left, right, request.result->GetRate());
    return RenderStreamToAudio(task, {request.result, joined.Get()});
}
