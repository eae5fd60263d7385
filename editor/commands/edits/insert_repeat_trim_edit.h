#pragma once

// The sound-level steps of Repeat Loop, Insert Silence and Insert File: how
// many repeats fit, the insert of a file's sound in the larger of the two
// formats, and cursor and selection moving past an insert.

#include "audio/storage/cut_list.h"

#include <cstdint>

class KREditDocument;
class LTaskContext;

// Where Insert Silence and Insert File put their audio.
enum InsertPositionKind : int32_t
{
    kInsertAtStart = 0,
    kInsertAtCursor = 1,
    kInsertAtEnd = 2,
};

// The frame of a position kind in the document (frames at its own rate).
LSoundTime InsertPositionFor(const KREditDocument& document, int32_t kind);

// Repeats of the loop [processEnd - n, processEnd) at channels that fit:
// the smaller of the length limit ((2^63 - 1 - processEnd) / n / channels, at
// most 10000) and the disk limit (freeBytes / (4 x channels) / n - 1). A loop
// of no frames allows none (below 1).
int64_t RepeatLoopLimit(LSoundTime processEnd, LSoundTime n, uint32_t channels, uint64_t freeBytes);

// The insert task: the document's list and the inserted sound both go to the
// larger rate and the larger channel count (ConvertAudioFormat), then the
// sound goes in at kind's place (the cursor's position, converted through
// milliseconds when the rate rose). 0 done, 1 cancelled, other values failed;
// at and length receive where the audio went and how long it is.
struct InsertSoundRequest
{
    LCutListAudio* document = nullptr;
    LCutListAudio* sound = nullptr;
    int32_t kind = kInsertAtStart;
    LSoundTime position = 0; // frames at the document's rate before the task
};
int InsertSoundTask(LTaskContext* task, const InsertSoundRequest& request, LSoundTime* at,
                    LSoundTime* length);

