#pragma once

// One peak entry per screen column of an edit list, read from the ".grf"
// files of its segments: a column holds the maximum of every 256-frame record
// that covers it (a record straddling two columns counts in both).

#include "audio/storage/peak_file.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class LCutListAudio;
struct LCutListSegment;

// The records of cache ids' ".grf" files, read with pread in bounded pieces;
// the last file stays open while consecutive reads use it.
class LPeakRecordFile
{
public:
    LPeakRecordFile() = default;
    ~LPeakRecordFile() { Close(); }
    LPeakRecordFile(const LPeakRecordFile&) = delete;
    LPeakRecordFile& operator=(const LPeakRecordFile&) = delete;

    // Reads up to count entries (whole records of channels entries) from
    // entry index first; the entries read, 0 when the file is missing or ends.
    int64_t Read(uint16_t id, int channels, int64_t first, LPeakEntry* out, int64_t count);
    void Close();

private:
    int fd_ = -1;
    uint16_t id_ = 0;
};

class LPeakColumnReader
{
public:
    LPeakColumnReader() = default;
    ~LPeakColumnReader();
    LPeakColumnReader(const LPeakColumnReader&) = delete;
    LPeakColumnReader& operator=(const LPeakColumnReader&) = delete;

    // The list must outlive the reads.
    void SetList(const LCutListAudio* list);
    // Rescale entries by each segment's gain.
    void SetApplyGains(bool apply) { apply_gains_ = apply; }
    // One entry per column (the maximum over the channels) instead of one
    // per channel.
    void SetMergeChannels(bool merge) { merge_channels_ = merge; }
    // The most records one Read takes (at least 1).
    void SetRecordLimit(int64_t records) { record_limit_ = records < 1 ? 1 : records; }
    // The frames from the seek position to share out among columns; the
    // remainder of the division goes to the last columns.
    void SetColumns(LSoundTime frames, int64_t columns);

    void Seek(LSoundTime position);
    // Writes the columns it completes to out (EntriesPerColumn entries each,
    // room for ColumnsLeft() columns); the records consumed. A missing or
    // short peak file ends the reading early.
    int64_t Read(LPeakEntry* out);

    int EntriesPerColumn() const;
    int64_t ColumnsLeft() const { return columns_left_; }
    int64_t ColumnsProduced() const { return columns_produced_; }
    int64_t ColumnsInLastRead() const { return columns_last_read_; }

private:
    // The record of the segment's cache file holding file frame fileFrame;
    // false when it cannot be read.
    bool FetchRecord(const LCutListSegment& segment, int64_t fileFrame, LPeakEntry* entries);
    // Folds frames covered by entries into the columns, writing the ones it
    // completes to out.
    void Fold(const LPeakEntry* entries, LSoundTime frames, LPeakEntry*& out);
    void NextColumn(LPeakEntry*& out);
    void CloseFile();

    const LCutListAudio* list_ = nullptr;
    bool apply_gains_ = false;
    bool merge_channels_ = false;
    int64_t record_limit_ = 8192;

    size_t segment_index_ = 0;
    LSoundTime segment_start_ = 0;
    LSoundTime consumed_ = 0; // frames already read inside the current segment

    LPeakRecordFile file_;
    std::vector<LPeakEntry> scratch_; // records read ahead from the open file
    int64_t scratch_first_ = -1;      // record index of scratch_[0]
    int64_t scratch_records_ = 0;

    LSoundTime frames_left_ = 0; // still to turn into columns
    int64_t columns_left_ = 0;
    LSoundTime column_width_ = 0; // 0: the next column computes its own
    LSoundTime column_folded_ = 0;
    std::vector<LPeakEntry> column_;
    int64_t columns_produced_ = 0;
    int64_t columns_last_read_ = 0;
};
