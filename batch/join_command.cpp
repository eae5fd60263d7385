/*
 * Turns the open documents and the project's regions into one flat list of join candidates, each
 * region item following its document's item and sharing its sound pointer.
 */
#include "batch/join_command.h"

#include "core/text/paths.h"

#include <cstring>

namespace {

bool HasAudio(const LCutListAudio* sound)
{
    return sound && sound->SegmentCount() > 0 && sound->GetLength() > 0;
}

} // namespace

void GatherBatchJoinCandidates(const std::vector<BatchJoinDocument>& documents, const RegionList& regions,
                               std::list<BatchJoinItem>* out)
{
    if (!out)
        return;
    for (const BatchJoinDocument& document : documents) {
        // A document with a null or empty sound is left out together with its regions.
        if (!HasAudio(document.sound))
            continue;
        BatchJoinItem item;
        item.sound = document.sound;
        item.id = NextBatchJoinItemId();
        // An unmodified document whose file is gone takes the other branch too: "/a/b.wav" is then
        // listed as "/a/b.wav*".
        if (!document.modified && FileExists(document.path.c_str())) {
            item.kind = kJoinItemSavedFile;
            item.name = document.path;
        } else {
            item.kind = kJoinItemModifiedFile;
            item.name = document.path + "*";
        }
        out->push_back(std::move(item));
        // Only the last path part is compared, so documents of the same file name in different
        // folders get the same regions.
        const char* fileName = GetFileNamePart(document.path.c_str());
        for (const RegionNode& region : regions) {
            if (region.fileName != fileName)
                continue;
            BatchJoinItem piece;
            piece.kind = kJoinItemRegion;
            piece.name = region.name;
            piece.start = region.start;
            piece.end = region.end;
            piece.sound = document.sound;
            piece.id = NextBatchJoinItemId();
            out->push_back(std::move(piece));
        }
    }
}
