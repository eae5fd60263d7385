/*
 * Keeps a sound as a list of segments that point into cache files, so cutting, inserting and
 * cropping change offsets and lengths while the samples stay where they are. Positions are not
 * stored: an edit walks the list from the front, adding up lengths until it reaches the segment a
 * position falls in, and splits that segment if needed. InsertCopy and Erase tie a list node to a
 * reference on its cache id, and most edits go through them. The free functions at the end render
 * a stream into a new cache file and make it a list's only segment, which is how a format
 * conversion replaces the contents.
 */
#include "audio/storage/cut_list.h"

#include "audio/analysis/analysis_readers.h"
#include "audio/storage/audinfo.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "audio/storage/cache_writer.h"
#include "audio/storage/lossless_mp3.h"
#include "audio/stream/resample.h"
#include "audio/stream/sound_source.h"
#include "core/files/file_io.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>
#include <vector>

LCutListAudio::LCutListAudio() = default;

// The flag starts at 0 here but takes part in operator==, so a copy of a list with a nonzero flag
// compares unequal to its source.
LCutListAudio::LCutListAudio(const LCutListAudio& other)
    : LMP3LosslessModeListener(), kept_(other.kept_), rate_(other.rate_), channels_(other.channels_), flag_(0)
{
    SetContext(other.context_);
    for (const LCutListSegment& segment : other.segments_)
        InsertCopy(segments_.end(), segment);
}

LCutListAudio& LCutListAudio::operator=(const LCutListAudio& other)
{
    if (this == &other)
        return *this;
    SetContext(other.context_);
    rate_ = other.rate_;
    channels_ = other.channels_;
    flag_ = other.flag_;
    // Copy first: other may share cache ids whose last reference is ours.
    Segments copies;
    for (const LCutListSegment& segment : other.segments_) {
        AddCacheFileRef(segment.id);
        copies.push_back(segment);
    }
    Clear();
    // Clear has just emptied segments_, so after the swap copies holds no nodes and its
    // destruction cannot drop one that still carries a reference.
    segments_.swap(copies);
    kept_ = other.kept_;
    return *this;
}

LCutListAudio::~LCutListAudio()
{
    // Destroying the std::list alone would free the nodes but leave their cache references
    // counted.
    Clear();
    kept_.clear();
}

bool LCutListAudio::operator==(const LCutListAudio& other) const
{
    if (rate_ != other.rate_ || channels_ != other.channels_ || flag_ != other.flag_ ||
        segments_.size() != other.segments_.size())
        return false;
    auto b = other.segments_.begin();
    for (const LCutListSegment& a : segments_) {
        // A NaN gain, which ReadBinary can build from raw bits, makes a list unequal even to
        // itself.
        if (a.id != b->id || a.offset != b->offset || a.length != b->length || !(a.gain == b->gain))
            return false;
        ++b;
    }
    return true;
}

LSoundTime LCutListAudio::GetLength() const
{
    LSoundTime total = 0;
    for (const LCutListSegment& segment : segments_)
        total += segment.length;
    return total;
}

// Takes the reference for the new node and returns its position. Inserting into a std::list leaves
// other iterators valid, and the splitting code in InsertSilence and Insert relies on that.
LCutListAudio::Segments::iterator LCutListAudio::InsertCopy(Segments::iterator before,
                                                            const LCutListSegment& segment)
{
    AddCacheFileRef(segment.id);
    return segments_.insert(before, segment);
}

LCutListAudio::Segments::iterator LCutListAudio::Erase(Segments::iterator it)
{
    // The id has to be read before erase destroys the node it lives in.
    uint16_t id = it->id;
    auto next = segments_.erase(it);
    ReleaseCacheFileRef(id);
    return next;
}

LCutListSegment LCutListAudio::MakeSilence(LSoundTime length)
{
    LCutListSegment silence;
    silence.id = kSilenceCacheId;
    silence.length = length;
    return silence;
}

void LCutListAudio::Clear()
{
    while (!segments_.empty())
        Erase(segments_.begin());
}

void LCutListAudio::SetSingleSegment(const LCutListSegment& segment, int32_t rate, uint8_t channels)
{
    AddCacheFileRef(segment.id); // before the old ones go: segment may be one of them
    // segment may refer to a node that Clear is about to destroy, so its value is saved as well as
    // its reference.
    LCutListSegment copy = segment;
    Clear();
    // This is push_back and not InsertCopy because the reference was taken at the top; a second
    // one would outlive the node.
    segments_.push_back(std::move(copy));
    rate_ = rate;
    channels_ = channels;
}

void LCutListAudio::AppendSegment(const LCutListSegment& segment)
{
    InsertCopy(segments_.end(), segment);
}

void LCutListAudio::TakeSegments(LCutListAudio* from)
{
    // splice relinks the nodes, so the reference counts don't change. Splicing a whole list into
    // itself is undefined, hence the second test. The rate, channels and flag of both lists stay
    // as they were.
    if (from && from != this)
        segments_.splice(segments_.end(), from->segments_);
}

namespace {

// Builds a number from n little-endian bytes, highest byte first: 44 AC 00 00 (hex) with n = 4
// gives 0xAC44, which is 44100. n must not exceed 8, or the upper bytes are shifted out.
uint64_t LE(const uint8_t* p, int n)
{
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

} // namespace

// The header is 10 bytes: rate 4, channels 1, flag 1, count 4. Each record is 22 bytes: id 2,
// length 8, gain 4, offset 8. Rate, channels and flag are overwritten as soon as the header is in,
// so they change even when a later record fails. A count of zero or less reads no records and
// succeeds.
bool LCutListAudio::ReadBinary(int fd)
{
    uint8_t head[10];
    if (ReadFully(fd, head, sizeof head) != sizeof head)
        return false;
    rate_ = static_cast<int32_t>(LE(head, 4));
    channels_ = head[4];
    flag_ = head[5];
    int32_t count = static_cast<int32_t>(LE(head + 6, 4));
    // Records are appended, so the overflow check has to start from the length the list already
    // has.
    LSoundTime total = GetLength();
    for (int32_t i = 0; i < count; ++i) {
        uint8_t record[22];
        if (ReadFully(fd, record, sizeof record) != sizeof record)
            return false;
        LCutListSegment segment;
        segment.id = static_cast<uint16_t>(LE(record, 2));
        segment.length = static_cast<LSoundTime>(LE(record + 2, 8));
        uint32_t bits = static_cast<uint32_t>(LE(record + 10, 4));
        memcpy(&segment.gain, &bits, 4);
        segment.offset = static_cast<LSoundTime>(LE(record + 14, 8));
        // A damaged record: positions within the list and the file must stay
        // 64-bit numbers for every edit and reader.
        if (segment.length < 0 || segment.length > INT64_MAX - total)
            return false;
        // Subtracting keeps the check itself from overflowing, and it needs the length to have
        // been found non-negative first. A length of 100 allows offsets from -(INT64_MAX - 100) to
        // INT64_MAX - 100.
        const LSoundTime room = INT64_MAX - segment.length;
        if (segment.offset > room || segment.offset < -room)
            return false;
        total += segment.length;
        InsertCopy(segments_.end(), segment);
    }
    return true;
}

// Removes [start, end) in one walk. Once a segment is shortened or erased, end shrinks by the
// amount removed and pos moves to s, so both are positions in the shortened list. With two
// segments of 100, DeleteRange(50, 150) cuts the first to 50 and sets end to 100 and pos to 50;
// the second then loses its first 50 frames.
void LCutListAudio::DeleteRange(LSoundTime start, LSoundTime end)
{
    LSoundTime s = start > 0 ? start : 0;
    if (start > end || end < 0 || s == end)
        return;
    LSoundTime pos = 0;
    auto it = segments_.begin();
    while (it != segments_.end()) {
        LSoundTime segEnd = pos + it->length;
        // A cut that starts exactly on a segment's end belongs to the next segment, so this one is
        // left whole.
        if (s >= segEnd) {
            pos = segEnd;
            ++it;
            continue;
        }
        if (end < segEnd) {
            LSoundTime d = end - pos;
            if (s <= pos) {
                it->offset += d;
                it->length -= d;
            } else {
                // The range lies inside one segment, which becomes two nodes on the same cache
                // file, and the tail needs a reference of its own. Deleting 30 to 60 from a
                // segment of 100 at offset 0 leaves a head of 30 and a tail of 40 at offset 60.
                LCutListSegment tail = *it;
                tail.offset += d;
                tail.length = segEnd - end;
                it->length = s - pos;
                InsertCopy(std::next(it), tail);
            }
            return;
        }
        if (s > pos) {
            it->length = s - pos;
            ++it;
        } else {
            it = Erase(it);
        }
        end -= segEnd - s;
        pos = s;
    }
}

void LCutListAudio::InsertSilence(LSoundTime at, LSoundTime length)
{
    if (at < 0) {
        if (-at > length)
            return;
        // Only the part from position 0 on is inserted: 100 frames at -30 become 70 frames at 0.
        length += at;
        at = 0;
    }
    LCutListSegment silence = MakeSilence(length);
    if (segments_.empty()) {
        // With nothing in the list, the gap before at is silence too, so one segment covers both.
        silence.length = length + at;
        segments_.push_back(silence);
        return;
    }
    LSoundTime r = at;
    auto it = segments_.begin();
    while (r >= 1) {
        if (r < it->length) {
            LCutListSegment tail = *it;
            tail.offset += r;
            tail.length -= r;
            it->length = r;
            // next stays valid across both insertions, so the silence and then the tail land in
            // front of it in that order.
            auto next = std::next(it);
            segments_.insert(next, silence);
            InsertCopy(next, tail);
            return;
        }
        r -= it->length;
        ++it;
        if (it == segments_.end()) {
            // r is now the distance past the old end, and the silence grows to fill it: 20 frames
            // at 130 in a list of 100 become one segment of 50.
            silence.length += r;
            segments_.push_back(silence);
            return;
        }
    }
    segments_.insert(it, silence);
}

void LCutListAudio::Insert(LSoundTime at, const LCutListAudio& other)
{
    // A snapshot, so that inserting a list into itself copies the old state.
    std::vector<LCutListSegment> copies(other.segments_.begin(), other.segments_.end());
    // Each copy goes directly in front of the same fixed position, behind the one before it, so
    // the order is kept.
    auto insertAll = [&](Segments::iterator before) {
        for (const LCutListSegment& segment : copies)
            InsertCopy(before, segment);
    };
    LSoundTime gap = at;
    if (!segments_.empty()) {
        LSoundTime r = at;
        auto it = segments_.begin();
        for (;;) {
            if (r < 1) {
                if (copies.empty())
                    return;
                insertAll(it);
                // A negative at puts the copies first, then -at frames of silence, then the old
                // contents.
                if (at < 0)
                    segments_.insert(it, MakeSilence(-at));
                return;
            }
            if (r < it->length) {
                LCutListSegment tail = *it;
                tail.offset += r;
                tail.length -= r;
                it->length = r;
                auto tailIt = InsertCopy(std::next(it), tail);
                insertAll(tailIt);
                return;
            }
            r -= it->length;
            ++it;
            if (it == segments_.end()) {
                gap = r;
                break;
            }
        }
    }
    // gap is how far at lies past the end of the list, or at itself for an empty list. Filling it
    // makes the inserted segments begin exactly at at.
    if (gap > 0)
        segments_.push_back(MakeSilence(gap));
    insertAll(segments_.end());
}

// Cutting the front moves the rest left by shift, so end moves by the same amount before the tail
// is cut. Crop(20, 80) on 100 frames first leaves 80, then deletes 60 to 80 and leaves 60.
void LCutListAudio::Crop(LSoundTime start, LSoundTime end)
{
    LSoundTime shift = start >= 1 ? start : 0;
    if (start >= 1)
        DeleteRange(0, start);
    DeleteRange(end - shift, GetLength());
}

// The result is exactly end - start frames long, with silence wherever the range reaches outside
// the list. For 100 frames and the range -10 to 120, 10 frames go in front, and 20 more are added
// because 130 are wanted and 110 are there. The work is done on a local copy, so out may be this
// list.
void LCutListAudio::CopyRangeTo(LSoundTime start, LSoundTime end, LCutListAudio* out) const
{
    if (end < start || !out)
        return;
    LCutListAudio copy;
    // Assignment carries the flag over, which the copy constructor would reset to 0.
    copy = *this;
    if (start >= 1)
        copy.DeleteRange(0, start);
    if (start < 0)
        copy.InsertSilence(0, -start);
    LSoundTime want = end - start;
    LSoundTime total = copy.GetLength();
    if (want < total)
        copy.DeleteRange(want, total);
    else if (want > total)
        copy.InsertSilence(total, want - total);
    *out = copy;
}

void LCutListAudio::ScaleGain(float factor)
{
    if (factor == 1.0f)
        return;
    for (LCutListSegment& segment : segments_)
        segment.gain *= factor;
}

bool LCutListAudio::HasLosslessSegments() const
{
    for (const LCutListSegment& segment : segments_) {
        if (HasLosslessSideFile(segment.id))
            return true;
    }
    return false;
}

void LCutListAudio::GetBeatPositions(std::vector<LSoundTime>* out) const
{
    std::vector<LSoundTime> beats;
    LSoundTime start = 0;
    for (const LCutListSegment& segment : segments_) {
        const LSoundTime segmentStart = start;
        start += segment.length;
        if (segment.id == kSilenceCacheId || !AudInfoHasChunk(segment.id, kAudInfoBeats))
            continue;
        BeatInfo info;
        if (!ReadBeatInfo(segment.id, &info) || info.quality < 2)
            continue;
        for (int64_t beat : info.positions) {
            if (beat < segment.offset)
                continue;
            // Stopping here relies on the positions of a cache file being in ascending order.
            if (beat > segment.offset + segment.length)
                break;
            // A beat at 500 in the file, in a segment with offset 200 that starts at 1000 in the
            // list, lands at 1300.
            beats.push_back(segmentStart + (beat - segment.offset));
        }
    }
    // Duplicates stay: where one recording was split exactly on a beat, both halves report it.
    std::sort(beats.begin(), beats.end());
    *out = std::move(beats);
}

// Frame borders count from the start of the cache file, so the segment's offset enters the
// remainder. nearest has an effect only together with down; without down the result goes up. With
// offset 100, frames of 1152 and p = 1500 in the first segment, r is 1600 % 1152 = 448; that is
// below 576, so nearest gives 1052, while up gives 2204. A p at or past the end of the list comes
// back unchanged.
void LCutListAudio::SnapToMP3Frame(LSoundTime p, bool down, bool nearest, LSoundTime* out)
{
    *out = p;
    LSoundTime start = 0;
    for (LCutListSegment& segment : segments_) {
        if (start + segment.length > p) {
            if (segment.mp3.frameSamples == 0)
                LoadSegmentLosslessInfo(&segment);
            LSoundTime frame = static_cast<LSoundTime>(segment.mp3.frameSamples);
            // Without a frame length the remainder below would divide by zero, so p is kept.
            if (frame <= 0)
                return;
            LSoundTime r = (p - start + segment.offset) % frame;
            bool roundDown = down && nearest ? r < frame / 2 : down;
            *out = roundDown ? p - r : p - r + frame;
            return;
        }
        start += segment.length;
    }
}

LSoundTime LCutListAudio::LosslessFrameLength()
{
    for (LCutListSegment& segment : segments_) {
        if (!HasLosslessSideFile(segment.id))
            continue;
        if (segment.mp3.frameSamples == 0)
            LoadSegmentLosslessInfo(&segment);
        return segment.mp3.frameSamples > 0 ? LSoundTime(segment.mp3.frameSamples) : 1152;
    }
    return 1152;
}

// Turning the mode on widens the two ends of the list over the encoder delay and padding; turning
// it off trims them again, so the list's length changes. With delay 1105, valid length 100000 and
// padding 500, a single segment at offset 1105 of length 100000 becomes offset 0, length 101605,
// and then goes back. first and last may be the same node, so the front is handled before
// last.offset is used.
void LCutListAudio::OnLosslessModeChanged(bool on)
{
    if (segments_.empty())
        return;
    LCutListSegment& first = segments_.front();
    LCutListSegment& last = segments_.back();
    if (on) {
        if (first.mp3.frameSamples == 0)
            LoadSegmentLosslessInfo(&first);
        LSoundTime delay = static_cast<LSoundTime>(first.mp3.encoderDelay);
        // Only a segment starting exactly where the delay ends is widened; one cut elsewhere keeps
        // its start.
        if (first.offset == delay) {
            first.offset = 0;
            first.length += delay;
        }
        if (HasLosslessSideFile(last.id)) {
            if (last.mp3.frameSamples == 0)
                LoadSegmentLosslessInfo(&last);
            LSoundTime validEnd = static_cast<LSoundTime>(last.mp3.encoderDelay + last.mp3.validLength);
            // Reaching validEnd exactly is enough to gain the padding, while the trim below needs
            // to lie beyond it.
            if (last.offset + last.length >= validEnd)
                last.length = validEnd + static_cast<LSoundTime>(last.mp3.padding) - last.offset;
        }
    } else {
        if (first.offset == 0) {
            if (first.mp3.frameSamples == 0)
                LoadSegmentLosslessInfo(&first);
            LSoundTime delay = static_cast<LSoundTime>(first.mp3.encoderDelay);
            first.offset += delay;
            first.length -= delay;
        }
        if (HasLosslessSideFile(last.id)) {
            if (last.mp3.frameSamples == 0)
                LoadSegmentLosslessInfo(&last);
            LSoundTime validEnd = static_cast<LSoundTime>(last.mp3.encoderDelay + last.mp3.validLength);
            if (last.offset + last.length > validEnd)
                last.length = validEnd - last.offset;
        }
    }
}

void MakeCacheFileCutList(uint16_t id, LCutListAudio* out)
{
    uint32_t rate = 0;
    uint8_t channels = 0;
    LSoundTime frames = 0;
    if (!GetCacheAudioInfo(id, &rate, &channels, &frames) || rate == 0)
        return;
    LCutListSegment segment;
    segment.id = id;
    segment.length = frames;
    out->SetSingleSegment(segment, static_cast<int32_t>(rate), channels);
}

int RenderStreamToAudio(LTaskContext* task, const LRenderToAudioRequest& request)
{
    if (!request.target)
        return 2;
    uint16_t id = AllocateCacheFileId();
    if (id == kNoCacheId)
        return 2;
    AddCacheFileRef(id);
    LCutListSegment segment;
    segment.id = id;
    LSoundTime frames = 0;
    int status = RenderStreamIntoCacheId(task, request.source, segment, &frames);
    ReleaseCacheFileRef(id);
    if (status == 0) {
        // The length is known only once the whole stream has been rendered.
        segment.length = frames;
        int32_t rate = request.source ? request.source->GetRate() : 44100;
        uint8_t channels = request.source ? request.source->GetChannels() : 1;
        // The target must keep its old segments until the render is over, because
        // ConvertAudioFormat passes a source made from this same list.
        request.target->SetSingleSegment(segment, rate, channels);
        if (request.target->SegmentCount() == 0)
            status = 2;
    }
    // SetSingleSegment has taken the target's own reference by now, so on success this release
    // leaves the new cache file in use.
    ReleaseCacheFileRef(id);
    return status;
}

int ConvertAudioFormat(LTaskContext* task, const LConvertAudioRequest& request)
{
    LCutListAudio* list = request.list;
    if (!list || (list->GetRate() == request.rate && list->GetChannels() == request.channels))
        return 0;
    if (list->SegmentCount() > 0 && list->GetLength() > 0) {
        LSoundSource source;
        CreateCutListSource(source, *list);
        ConvertSourceFormat(request.rate, request.channels, source);
        return RenderStreamToAudio(task, {list, source.Get()});
    }
    // A list without any length has nothing to render, so only its format numbers change.
    list->SetFormat(request.rate, request.channels);
    return 0;
}
