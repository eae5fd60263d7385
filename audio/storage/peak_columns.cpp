/*
 * Turns an edit list's peak records into screen columns, a bounded number of records per call.
 * SetList, SetColumns and Seek prepare a pass; each Read then walks on from the saved segment and
 * offset. FetchRecord supplies the record under the current frame, Fold spreads it over the
 * columns and NextColumn writes out each finished one. The column in progress is kept between
 * calls, so one Read can complete what an earlier one began.
 */
#include "audio/storage/peak_columns.h"

#include "audio/storage/cache_ids.h"
#include "audio/storage/cut_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

namespace {

// Counts entries, not records: with two channels the read-ahead holds at most 4096 records.
constexpr int64_t kScratchEntries = 8192;

// The maximum suits both fields, because negative stores the negated minimum.
void FoldMax(LPeakEntry* into, const LPeakEntry* from, int count)
{
    for (int i = 0; i < count; ++i) {
        into[i].positive = std::max(into[i].positive, from[i].positive);
        into[i].negative = std::max(into[i].negative, from[i].negative);
    }
}

} // namespace

void LPeakRecordFile::Close()
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
}

int64_t LPeakRecordFile::Read(uint16_t id, int channels, int64_t first, LPeakEntry* out, int64_t count)
{
    channels = std::max(channels, 1);
    if (count < channels || first < 0)
        return 0;
    // After a failed open fd_ stays -1, so the next call tries the file again.
    if (fd_ < 0 || id_ != id) {
        Close();
        const std::string path = GetCacheFilePath(id, ".grf");
        fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0)
            return 0;
        id_ = id;
    }
    // Rounds down to whole records: room for 7 entries at two channels asks for 6.
    const size_t bytes = static_cast<size_t>(count / channels * channels) * sizeof(LPeakEntry);
    ssize_t n;
    do {
        n = pread(fd_, out, bytes, static_cast<off_t>(first * static_cast<int64_t>(sizeof(LPeakEntry))));
    } while (n < 0 && errno == EINTR);
    if (n <= 0)
        return 0;
    // A record cut by the file's end is not a record.
    return n / (channels * static_cast<int64_t>(sizeof(LPeakEntry))) * channels;
}

LPeakColumnReader::~LPeakColumnReader()
{
    CloseFile();
}

void LPeakColumnReader::CloseFile()
{
    file_.Close();
    // An empty range makes the next FetchRecord go to the file.
    scratch_first_ = -1;
    scratch_records_ = 0;
}

void LPeakColumnReader::SetList(const LCutListAudio* list)
{
    // The column counts are left alone, so a new pass also needs SetColumns.
    list_ = list;
    CloseFile();
    segment_index_ = 0;
    segment_start_ = 0;
    consumed_ = 0;
}

int LPeakColumnReader::EntriesPerColumn() const
{
    if (merge_channels_ || !list_)
        return 1;
    return std::max<int>(1, list_->GetChannels());
}

void LPeakColumnReader::SetColumns(LSoundTime frames, int64_t columns)
{
    frames_left_ = std::max<LSoundTime>(frames, 0);
    columns_left_ = std::max<int64_t>(columns, 0);
    column_width_ = 0;
    column_folded_ = 0;
    columns_produced_ = 0;
    column_.assign(static_cast<size_t>(EntriesPerColumn()), LPeakEntry());
}

void LPeakColumnReader::Seek(LSoundTime position)
{
    if (!list_)
        return;
    // segment_start_ is the sum of the lengths before segment_index_. A forward seek goes on from
    // there; a position before it starts again at the first segment.
    if (position < segment_start_) {
        segment_index_ = 0;
        segment_start_ = 0;
    }
    const auto& segments = list_->GetSegments();
    auto it = segments.begin();
    std::advance(it, static_cast<std::ptrdiff_t>(std::min(segment_index_, segments.size())));
    // A boundary belongs to the later segment: with lengths 100 and 50, position 100 gives index 1
    // and consumed_ 0.
    while (it != segments.end() && position >= segment_start_ + it->length) {
        segment_start_ += it->length;
        ++segment_index_;
        ++it;
    }
    consumed_ = std::max<LSoundTime>(position - segment_start_, 0);
}

bool LPeakColumnReader::FetchRecord(const LCutListSegment& segment, int64_t fileFrame, LPeakEntry* entries)
{
    const int channels = std::max<int>(1, list_->GetChannels());
    const int64_t record = fileFrame / kPeakBlockFrames;
    if (record < scratch_first_ || record >= scratch_first_ + scratch_records_) {
        // Whole records, as many as the per-call limit and the scratch area allow.
        const int64_t records = std::max<int64_t>(1, std::min(record_limit_, kScratchEntries / channels));
        scratch_.resize(static_cast<size_t>(records * channels));
        const int64_t n = file_.Read(segment.id, channels, record * channels, scratch_.data(),
                                     static_cast<int64_t>(scratch_.size()));
        scratch_first_ = record;
        scratch_records_ = n / channels;
        if (scratch_records_ < 1)
            return false;
    }
    const LPeakEntry* src = scratch_.data() + (record - scratch_first_) * channels;
    // Gains are applied to a copy, so the records read ahead stay unscaled for later use.
    LPeakEntry scaled[255];
    std::copy(src, src + channels, scaled);
    if (apply_gains_ && segment.gain != 1.0f) {
        for (int c = 0; c < channels; ++c)
            RescalePeakEntry(&scaled[c], segment.gain);
    }
    if (merge_channels_)
        MergePeakChannels(scaled, static_cast<uint8_t>(channels), 1, entries);
    else
        std::copy(scaled, scaled + channels, entries);
    return true;
}

void LPeakColumnReader::NextColumn(LPeakEntry*& out)
{
    std::copy(column_.begin(), column_.end(), out);
    out += column_.size();
    // A width is at least 1 even when no frames are left, hence the floor of 0.
    frames_left_ = std::max<LSoundTime>(frames_left_ - column_width_, 0);
    --columns_left_;
    ++columns_produced_;
    ++columns_last_read_;
    column_width_ = 0;
}

void LPeakColumnReader::Fold(const LPeakEntry* entries, LSoundTime frames, LPeakEntry*& out)
{
    const int count = EntriesPerColumn();
    while (frames > 0 && columns_left_ > 0) {
        // Dividing afresh for each column spreads the remainder: 10 frames over 4 columns give
        // widths 2, 2, 3 and 3.
        if (column_width_ == 0) {
            // With no more frames than columns every record is a column.
            column_width_ = std::max<LSoundTime>(frames_left_ / columns_left_, 1);
            column_folded_ = 0;
            std::fill(column_.begin(), column_.end(), LPeakEntry());
        }
        FoldMax(column_.data(), entries, count);
        // With a width of 300, a first record of 256 frames leaves 44 to take from the second,
        // whose other 212 go to the next column.
        const LSoundTime take = std::min(frames, column_width_ - column_folded_);
        column_folded_ += take;
        frames -= take;
        if (column_folded_ < column_width_)
            return;
        NextColumn(out);
        if (frames_left_ / std::max<int64_t>(columns_left_, 1) < 1 && frames > 0)
            return; // the rest of a record never makes a column of its own
    }
}

int64_t LPeakColumnReader::Read(LPeakEntry* out)
{
    columns_last_read_ = 0;
    if (!list_ || columns_left_ <= 0)
        return 0;
    const int count = EntriesPerColumn();
    // The entry count changes if merging or the list was changed after SetColumns.
    if (column_.size() != static_cast<size_t>(count))
        column_.assign(static_cast<size_t>(count), LPeakEntry());
    const auto& segments = list_->GetSegments();
    auto it = segments.begin();
    std::advance(it, static_cast<std::ptrdiff_t>(std::min(segment_index_, segments.size())));
    std::vector<LPeakEntry> entries(static_cast<size_t>(count));
    const std::vector<LPeakEntry> silent(static_cast<size_t>(count));
    int64_t records = 0;
    // Silence does not count towards the record limit, so one call can cross any length of it.
    while (columns_left_ > 0 && records < record_limit_ && it != segments.end()) {
        const LCutListSegment& segment = *it;
        const LSoundTime available = segment.length - consumed_;
        if (available <= 0) {
            // Start, index and offset move together, which keeps them valid for Seek and the next
            // Read.
            segment_start_ += segment.length;
            ++segment_index_;
            consumed_ = 0;
            ++it;
            continue;
        }
        const int64_t fileFrame = segment.offset + consumed_;
        LSoundTime step;
        if (segment.id == kSilenceCacheId || fileFrame < 0) {
            // Silence, or the stretch before the file's start: zero columns.
            step = segment.id == kSilenceCacheId ? available : std::min(available, -fileFrame);
            // The floor of 1 keeps the loop moving when no frames are left but columns are; a step
            // of 0 would never end.
            step = std::min(step, std::max<LSoundTime>(frames_left_, 1));
            Fold(silent.data(), step, out);
        } else {
            // Stops at the record's end: file frame 600 lies 88 frames into its record, so the
            // step is at most 168.
            step = std::min(available, kPeakBlockFrames - fileFrame % kPeakBlockFrames);
            if (!FetchRecord(segment, fileFrame, entries.data())) {
                // This also skips the tail step below, so a column begun but not filled is not
                // written.
                columns_left_ = 0; // the view draws what it got
                break;
            }
            Fold(entries.data(), step, out);
            ++records;
        }
        consumed_ += step;
    }
    // The list ended before the frames did: the started column is the last.
    if (it == segments.end() && columns_left_ > 0) {
        if (column_width_ != 0 && column_folded_ > 0)
            NextColumn(out);
        columns_left_ = 0;
    }
    // Can be 0 although silence filled columns; ColumnsInLastRead tells how many were written.
    return records;
}
