#pragma once

// Batch Join: pieces of open files, their regions and files on disk put one
// after the other into one new sound. The join command, its two dialogs and
// the task share the items, the parameter record and the loader here.

#include "audio/storage/cut_list.h"
#include "toolkit/window/dialogs/progress_window.h"

#include <cstdint>
#include <list>
#include <string>

class LMP3LosslessContext;
class LTaskContext;
class LWindow;

// What a join item stands for.
enum : uint32_t
{
    kJoinItemRegion = 0,       // a region of an open file
    kJoinItemDiskFile = 1,     // a file on disk, not open
    kJoinItemSavedFile = 2,    // an open file, saved and unmodified
    kJoinItemModifiedFile = 3, // an open file, modified or never saved
};

struct BatchJoinItem
{
    // Disk and open files: the whole path (modified files add "*");
    // regions: the region's name.
    std::string name;
    LSoundTime start = 0; // regions only: the first frame
    LSoundTime end = 0;   // regions only: the frame after the region
    // Open files and regions: the document's sound, read only, never owned.
    const LCutListAudio* sound = nullptr;
    uint32_t kind = kJoinItemDiskFile;
    // From the item counter; copies of an item keep it.
    uint64_t id = 0;
};

// The process-wide item counter: the join command resets it, every new item
// takes the next number.
void ResetBatchJoinItemCounter();
uint64_t NextBatchJoinItemId();

// Silence length the dialogs' input allows, in milliseconds.
constexpr int64_t kMaxJoinSilenceMs = 100000;

struct BatchJoinParameters
{
    // The candidates, then (after the dialog's OK) the pieces in joining order.
    std::list<BatchJoinItem> items;
    bool insertSilence = false;
    int64_t silenceMs = 300;
    LCutListAudio result; // the joined sound; empty, 44100 Hz, 1 channel until joined
    bool normalize = false;
    bool autoChannels = true;
    bool autoSampleRate = true;
    int32_t sampleRate = 44100; // used when autoSampleRate is off
    uint8_t channels = 2;       // used when autoChannels is off
};

// "BatchJoin": "Normalize", "AutoChannels", "AutoSampleRate", "SampleRate",
// "Channels" (the command reads these; the dialogs write them).
void ReadBatchJoinSettings(BatchJoinParameters* parameters);
void WriteBatchJoinSettings(const BatchJoinParameters& parameters);
// "Settings": "BatchJoinSilence", "BatchJoinSilenceTime" (the dialogs').
void ReadBatchJoinSilenceSettings(BatchJoinParameters* parameters);
void WriteBatchJoinSilenceSettings(const BatchJoinParameters& parameters);

// Total weight per value; among equal totals the value whose first weight
// came latest wins.
class BatchJoinTally
{
public:
    void Add(uint32_t value, int64_t weight);
    // 0 when nothing was added.
    uint32_t Heaviest() const;

private:
    struct Entry
    {
        uint32_t value;
        int64_t total;
    };
    std::list<Entry> entries_; // newest value first
};

// Duration in whole milliseconds, truncated; 0 for a rate below 1.
int64_t JoinFramesToMs(LSoundTime frames, int32_t rate);
// Frames in ms at rate, truncated; 0 for a rate below 1.
LSoundTime JoinMsToFrames(int64_t ms, int32_t rate);

// One piece into out: 0 loaded, 1 cancelled, 2 cannot be loaded. A disk
// file's sound leaves its own lossless-MP3 context for sharedContext (none
// when null). The preview of the join window uses it too.
int LoadBatchJoinItem(const BatchJoinItem& item, LCutListAudio* out, LTaskContext* task,
                      LMP3LosslessContext* sharedContext = nullptr);

// The join itself into parameters->result: 0 joined, 1 cancelled (result
// emptied). Pieces that cannot be loaded or converted are left out.
int JoinBatchItems(LTaskContext* task, BatchJoinParameters* parameters,
                   LMP3LosslessContext* sharedContext = nullptr);

// The join in a progress window titled "Batch Join".
class BatchJoinTask : public LTaskWorker
{
public:
    BatchJoinTask(LWindow* owner, BatchJoinParameters* parameters,
                  LMP3LosslessContext* sharedContext = nullptr);

    void Run() override;

    BatchJoinParameters* parameters;
    LMP3LosslessContext* sharedContext;
    int status = 2; // 0 joined, 1 cancelled once Run has run
};
