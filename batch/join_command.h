#pragma once

// What the Batch Join command gathers before its dialog: the open files (the
// saved ones by path, the others from their sound in memory, marked "*") and
// the project's regions of each file, in window order.

#include "batch/join_task.h"
#include "editor/filewindow/edit_document.h"

#include <list>
#include <string>
#include <vector>

// One open file as the command sees it.
struct BatchJoinDocument
{
    std::string path;
    bool modified = false;
    const LCutListAudio* sound = nullptr;
};

// Appends, per document with audio, its item and then one item per region
// whose file name is the document's (compared byte for byte), in the order
// of the region list. Ids come from the item counter.
void GatherBatchJoinCandidates(const std::vector<BatchJoinDocument>& documents, const RegionList& regions,
                               std::list<BatchJoinItem>* out);
