/*
 * Reads an MP4 or QuickTime file's box tree into sample tables and hands out one track's samples
 * as time-stamped packets. ReadBoxes walks the top-level boxes after Open; the movie box goes
 * through ParseMovie, AddTrack and the parsers below them, and FinishTrack derives chunk and delay
 * values once a track's boxes are read. ReadSample then turns the track's current sample number
 * into a byte range and times, using running cursors kept in the track. SeekToTime changes only
 * that number. The length, seek and codec queries work on the same selected track.
 */
#include "audio/io/mp4/mp4_reader.h"

#include "audio/io/mp4/sample_format_adaptors.h"
#include "core/files/read_at.h"
#include "core/formats/rescale.h"
#include "core/threads/task_context.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

// Packs four letters in the byte order Be32 gives, so a type read from the file compares directly:
// "moov" is 0x6D6F6F76. The parameter takes exactly four letters and the terminator, and being
// constexpr it can serve as a case label.
constexpr uint32_t Tag(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
           uint32_t(uint8_t(s[3]));
}

uint16_t Be16(const uint8_t* p)
{
    return uint16_t(p[0] << 8 | p[1]);
}

uint32_t Be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

uint64_t Be64(const uint8_t* p)
{
    return uint64_t(Be32(p)) << 32 | Be32(p + 4);
}

// A table of count entries of entrySize bytes after a header of head bytes:
// the product is taken in 64 bits before it meets the box size.
bool TableFits(uint64_t payload, uint64_t head, uint64_t count, uint64_t entrySize)
{
    // The first test keeps payload - head from wrapping. Dividing instead of multiplying rounds
    // down to whole entries: 40 bytes with a head of 8 and entries of 12 hold two, so a count of 3
    // is refused. entrySize must not be 0.
    return payload >= head && count <= (payload - head) / entrySize;
}

const uint32_t kAacRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                              22050, 16000, 12000, 11025, 8000,  7350};

// Descriptor length: up to four bytes of seven bits.
bool ReadDescriptor(const uint8_t*& p, const uint8_t* end, uint8_t* tag, uint64_t* length)
{
    if (p >= end)
        return false;
    *tag = *p++;
    uint64_t len = 0;
    for (int i = 0; i < 4; i++) {
        if (p >= end)
            return false;
        uint8_t b = *p++;
        // The high bit says that another length byte follows: 0x81 0x05 gives 1 x 128 + 5 = 133. A
        // fourth byte ends the length whatever its high bit.
        len = len << 7 | (b & 0x7F);
        if (!(b & 0x80))
            break;
    }
    if (len > uint64_t(end - p))
        return false;
    *length = len;
    return true;
}

// Reads bits from the high end of each byte. A read past the end gives 0 and clears ok for good,
// so a caller can take several fields and test ok once afterwards.
struct BitReader
{
    const uint8_t* p;
    uint64_t bits;
    uint64_t at = 0;
    bool ok = true;
    uint32_t Read(int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; i++) {
            if (at >= bits) {
                ok = false;
                return 0;
            }
            v = v << 1 | ((p[at >> 3] >> (7 - (at & 7))) & 1);
            at++;
        }
        return v;
    }
};

// Table sums from a file may overflow; they wrap instead of being undefined.
int64_t AddWrapping(int64_t a, int64_t b)
{
    return int64_t(uint64_t(a) + uint64_t(b));
}

} // namespace

// Describes the box at data and leaves stepping to the caller, who adds boxSize to reach the next
// one. False covers the plain end of the data as well as a malformed box, so a caller that needs
// to tell them apart compares where its walk stopped with the end.
bool NextMp4Box(const uint8_t* data, uint64_t size, LMP4Box* box)
{
    if (size < 8)
        return false;
    uint64_t boxSize = Be32(data);
    uint32_t type = Be32(data + 4);
    uint64_t header = 8;
    // A size of 1 means the real size follows the type in 64 bits. A size of 0, which runs to the
    // end of the file, is accepted by ReadBoxes for top-level boxes but refused here.
    if (boxSize == 1) {
        if (size < 16)
            return false;
        boxSize = Be64(data + 8);
        header = 16;
    } else if (boxSize == 0) {
        return false;
    }
    if (type == Tag("uuid"))
        header += 16;
    // With boxSize at least header, payloadSize cannot wrap and a loop stepping by boxSize moves
    // on by 8 bytes or more.
    if (boxSize < header || boxSize > size)
        return false;
    box->type = type;
    box->payload = data + header;
    box->payloadSize = boxSize - header;
    box->boxSize = boxSize;
    return true;
}

// Checks structure without keeping anything: there must be an mfhd, a tfhd in every traf, room for
// the fields the flags announce, and boxes that fill their parent to the last byte. A walk that
// stops early at a bad box shows up when its stopping point is compared with the end.
bool IsWellFormedMp4Fragment(const uint8_t* data, uint64_t size)
{
    bool header = false;
    LMP4Box box;
    const uint8_t* p = data;
    for (; NextMp4Box(p, size - uint64_t(p - data), &box); p += box.boxSize) {
        if (box.type == Tag("mfhd")) {
            if (box.payloadSize < 8)
                return false;
            header = true;
        } else if (box.type == Tag("traf")) {
            bool trackHeader = false;
            LMP4Box t;
            const uint8_t* q = box.payload;
            for (; NextMp4Box(q, box.payloadSize - uint64_t(q - box.payload), &t); q += t.boxSize) {
                if (t.payloadSize < 8 && (t.type == Tag("tfhd") || t.type == Tag("trun")))
                    return false;
                const uint32_t flags = Be32(t.payload) & 0xFFFFFF;
                if (t.type == Tag("tfhd")) {
                    // Base data offset, description index, default duration, size, flags.
                    const uint64_t need = 8 + (flags & 0x1 ? 8 : 0) + (flags & 0x2 ? 4 : 0) +
                                          (flags & 0x8 ? 4 : 0) + (flags & 0x10 ? 4 : 0) +
                                          (flags & 0x20 ? 4 : 0);
                    if (t.payloadSize < need)
                        return false;
                    trackHeader = true;
                } else if (t.type == Tag("trun")) {
                    const uint64_t count = Be32(t.payload + 4);
                    // Flags 0x301 announce a data offset, durations and sizes: the head is 8 + 4 =
                    // 12 bytes and an entry 8, so 10 samples need 92 bytes.
                    const uint64_t head = 8 + (flags & 0x1 ? 4 : 0) + (flags & 0x4 ? 4 : 0);
                    // Duration, size, flags and composition offset per sample.
                    const uint64_t entry = 4 * uint64_t((flags & 0x100 ? 1 : 0) + (flags & 0x200 ? 1 : 0) +
                                                        (flags & 0x400 ? 1 : 0) + (flags & 0x800 ? 1 : 0));
                    // With no per-sample field flagged entry is 0: nothing follows the head, the
                    // count is not limited by the box, and TableFits must not divide by it.
                    if (t.payloadSize < head || (entry && !TableFits(t.payloadSize, head, count, entry)))
                        return false;
                }
            }
            if (q != box.payload + box.payloadSize || !trackHeader)
                return false;
        }
    }
    return header && p == data + size;
}

uint64_t LMP4SegmentIndex::Duration() const
{
    uint64_t d = 0;
    for (const LMP4SegmentReference& r : references)
        d += r.duration;
    return d;
}

uint64_t LMP4Track::TotalSamples() const
{
    uint64_t n = 0;
    for (const LMP4TimeEntry& e : times)
        n += e.count;
    return n;
}

uint64_t LMP4Track::TotalDuration() const
{
    uint64_t d = 0;
    for (const LMP4TimeEntry& e : times)
        d += uint64_t(e.count) * e.delta;
    return d;
}

// The cursors are running sums over the tables that let sequential reads go on without starting
// over. They only move forward, so reading an earlier sample needs this reset. current is left
// alone, and sizeChunk gets a value no chunk index has, which makes the next read of a
// variable-size sample start its offset anew.
void LMP4Track::ResetCursors()
{
    cursorPos = samplesBeforeChunk = chunkIndex = 0;
    timeSampleBase = timeBase = timeIndex = 0;
    syncIndex = compositionIndex = compositionSampleBase = 0;
    sizeChunk = UINT64_MAX;
    sizeSample = sizeOffset = 0;
}

// Moves current to the sample to read for time t in track ticks. With sync samples it takes one at
// exactly t, or else the one before the first that is later than t; a t ahead of them all gives
// the first. Without them it takes the sample holding t. The cursors are not touched here:
// ReadSample resets them when it finds current behind them.
void LMP4Track::SeekToTime(int64_t t)
{
    if (t < 0)
        t = 0;
    if (!syncSamples.empty()) {
        // Presentation times of the sync samples, the time table walked once.
        uint64_t idx = 0, sampleBase = 0, time = 0;
        uint64_t previous = syncSamples[0] - 1;
        for (size_t i = 0; i < syncSamples.size(); i++) {
            // Sync numbers count from 1 and sample indexes from 0. The table position carries over
            // between entries, which relies on the numbers ascending.
            uint64_t s = uint64_t(syncSamples[i]) - 1;
            while (idx < times.size() && sampleBase + times[idx].count <= s) {
                sampleBase += times[idx].count;
                time += uint64_t(times[idx].count) * times[idx].delta;
                idx++;
            }
            // With 10 samples of 100 ticks and then 5 of 200, sync number 13 is index 12: 1000
            // ticks before its entry plus 2 x 200 gives 1400.
            int64_t pts = int64_t(time + (idx < times.size() ? (s - sampleBase) * times[idx].delta : 0));
            uint64_t base = 0;
            for (const LMP4OffsetEntry& e : compositions) {
                if (s < base + e.count) {
                    pts += e.offset;
                    break;
                }
                base += e.count;
            }
            if (pts == t) {
                current = s;
                return;
            }
            if (pts > t) {
                current = i == 0 ? s : previous;
                return;
            }
            previous = s;
        }
        current = previous;
        return;
    }
    uint64_t samples = 0, time = 0;
    for (const LMP4TimeEntry& e : times) {
        uint64_t span = uint64_t(e.count) * e.delta;
        if (time + span > uint64_t(t)) {
            current = samples + (e.delta ? (uint64_t(t) - time) / e.delta : 0);
            return;
        }
        samples += e.count;
        time += span;
    }
    current = samples;
}

LMP4Reader::LMP4Reader(uint32_t wantedKind, uint32_t wantedTrackId)
    : wantedKind_(wantedKind), wantedTrackId_(wantedTrackId)
{
}

LMP4Reader::~LMP4Reader()
{
    if (fd_ >= 0)
        close(fd_);
}

bool LMP4Reader::Open(const char* path)
{
    // Without O_NONBLOCK, opening a named pipe could wait for a writer; the regular-file test
    // below then turns such a path away.
    fd_ = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        return false;
    // A writer's exclusive lock does not keep us out; the lock only says we read.
    (void)flock(fd_, LOCK_SH | LOCK_NB);
    struct stat st;
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd_);
        fd_ = -1;
        return false;
    }
    fileSize_ = uint64_t(st.st_size);
    return true;
}

bool LMP4Reader::ReadAt(uint64_t offset, void* out, uint64_t size)
{
    // The size is compared with what is left after offset, because offset + size could wrap for
    // values taken from the file.
    if (fd_ < 0 || offset > fileSize_ || size > fileSize_ - offset)
        return false;
    return ReadFullyAt(fd_, offset, out, size);
}

// Walks the file's top-level boxes, loading movie, index and fragment boxes into memory and
// passing over the others by size, so media data is not read here. A box that is damaged or runs
// past the file ends the walk without undoing what came before; the answer is still true if a
// movie box was seen and gave a time scale. Cancelling answers false.
bool LMP4Reader::ReadBoxes(LTaskContext* ctx)
{
    uint64_t pos = 0;
    while (!stopWalk_) {
        if (ctx && ctx->IsCancelled())
            return false;
        uint8_t head[32];
        if (!ReadAt(pos, head, 8))
            break;
        uint64_t size = Be32(head);
        uint32_t type = Be32(head + 4);
        uint64_t header = 8;
        if (size == 1) {
            if (!ReadAt(pos + 8, head + 8, 8))
                break;
            size = Be64(head + 8);
            header = 16;
        } else if (size == 0) {
            size = fileSize_ - pos;
        }
        if (type == Tag("uuid"))
            header += 16;
        if (size < header || size > fileSize_ - pos)
            break;
        uint64_t payload = size - header;
        if (type == Tag("moov") && !moovSeen_) {
            moovSeen_ = true;
            std::vector<uint8_t> body(payload);
            if (!ReadAt(pos + header, body.data(), payload))
                break;
            ParseMovie(body.data(), payload);
        } else if (type == Tag("sidx") && !sidxSeen_) {
            if (payload < 12)
                break;
            std::vector<uint8_t> body(payload);
            if (!ReadAt(pos + header, body.data(), payload) || !ParseSegmentIndex(body.data(), payload))
                break;
        } else if (type == Tag("moof") && soundFound_) {
            std::vector<uint8_t> body(payload);
            if (!ReadAt(pos + header, body.data(), payload) || !IsWellFormedMp4Fragment(body.data(), payload))
                break;
            // Fragments are checked and counted, not kept. The first malformed one breaks the
            // walk, so the count covers the unbroken run up to it.
            validFragments_++;
        }
        pos += size;
    }
    // Without a movie timescale no edit or duration can be placed in time.
    if (moovSeen_ && movieTimescale_ == 0) {
        reading_ = -1;
        return false;
    }
    return moovSeen_;
}

// Takes the movie header, the tracks and the fragment marker in file order. The header is expected
// before the tracks, since FinishTrack works out delays only when movieTimescale_ is set.
void LMP4Reader::ParseMovie(const uint8_t* data, uint64_t size)
{
    LMP4Box box;
    while (!stopWalk_ && NextMp4Box(data, size, &box)) {
        const uint8_t* p = box.payload;
        if (box.type == Tag("mvhd") && box.payloadSize >= 4) {
            const uint8_t* matrix = nullptr;
            // Version 1 stores its times in 64 bits, which moves the time scale from byte 12 to 20
            // and the matrix from 36 to 48. A header too short for its version leaves the fields
            // as they were.
            if (p[0] == 1 && box.payloadSize >= 112) {
                movieTimescale_ = Be32(p + 20);
                movieDuration_ = Be64(p + 24);
                matrix = p + 48;
            } else if (p[0] == 0 && box.payloadSize >= 100) {
                movieTimescale_ = Be32(p + 12);
                movieDuration_ = Be32(p + 16);
                matrix = p + 36;
            }
            for (int i = 0; matrix && i < 9; i++)
                movieMatrix_[i] = int32_t(Be32(matrix + 4 * i));
        } else if (box.type == Tag("trak")) {
            if (!AddTrack(p, box.payloadSize)) {
                stopWalk_ = true;
                break;
            }
        } else if (box.type == Tag("mvex")) {
            fragmented_ = true;
            movieDuration_ = 0;
        }
        data += box.boxSize;
        size -= box.boxSize;
    }
}

bool LMP4Reader::ParseSegmentIndex(const uint8_t* data, uint64_t size)
{
    LMP4SegmentIndex index;
    index.version = data[0];
    index.referenceId = Be32(data + 4);
    index.timescale = Be32(data + 8);
    if (index.timescale == 0)
        return false;
    const uint64_t times = index.version == 0 ? 8 : 16;
    if (size < 12 + times + 4)
        return false;
    const uint8_t* p = data + 12;
    if (index.version == 0) {
        index.earliestTime = Be32(p);
        index.firstOffset = Be32(p + 4);
    } else {
        index.earliestTime = Be64(p);
        index.firstOffset = Be64(p + 8);
    }
    p += times;
    const uint16_t count = Be16(p + 2); // after 16 reserved bits
    p += 4;
    const uint64_t head = uint64_t(p - data);
    if (!TableFits(size, head, count, 12))
        return false;
    for (uint16_t i = 0; i < count; i++, p += 12) {
        LMP4SegmentReference r;
        r.toIndex = p[0] & 0x80;
        r.size = Be32(p) & 0x7FFFFFFF;
        r.duration = Be32(p + 4);
        r.sapWord = Be32(p + 8);
        index.references.push_back(r);
    }
    segmentIndex_ = std::move(index);
    sidxSeen_ = true;
    // The movie's own duration is cleared by "mvex"; the index gives it
    // back, kept in movie units like the header's.
    const uint64_t d = segmentIndex_.Duration();
    // 480000 ticks at 48000 a second become 10000 in a movie of 1000 ticks a second. With no movie
    // time scale the sum stays in index ticks.
    movieDuration_ =
        movieTimescale_
            ? uint64_t(RescaleRounded(int64_t(d), movieTimescale_, segmentIndex_.timescale, kRoundNearest))
            : d;
    return true;
}

// Parses one track, notes it in the summaries while nothing is selected yet, and makes the first
// one that matches the wish the reading track. AC-3 sound gives up the whole movie: lists and
// selection are emptied and false makes ParseMovie stop. Any other track answers true.
bool LMP4Reader::AddTrack(const uint8_t* data, uint64_t size)
{
    LMP4Track track;
    ParseTrackBox(track, data, size);
    if (track.handler == kMp4Sound && track.codec == kMp4CodecAc3) {
        tracks_.clear();
        soundSummaries_.clear();
        videoSummaries_.clear();
        reading_ = -1;
        return false;
    }
    // Done before the early return below, so startOffsetMs_ and soundFound_ cover the tracks after
    // the selected one as well.
    uint64_t start = track.mediaStartMs;
    startOffsetMs_ = std::max(startOffsetMs_, start);
    if (track.handler == kMp4Sound)
        soundFound_ = true;
    if (reading_ >= 0)
        return true; // every track after the selection is dropped
    bool select = false;
    if (track.handler == kMp4Video) {
        videoSummaries_.push_back({track.width, track.height});
        select = wantedKind_ == kMp4Video;
    } else if (track.handler == kMp4Sound) {
        LMP4SoundSummary summary;
        summary.channels = track.channels;
        summary.sampleRate = track.sampleRate;
        summary.trackId = track.id;
        memcpy(summary.language, track.language, sizeof summary.language);
        soundSummaries_.push_back(summary);
        select = (wantedTrackId_ != 0 && track.id == wantedTrackId_) || wantedKind_ == kMp4Sound;
    }
    if (select) {
        tracks_.push_back(std::move(track));
        reading_ = int(tracks_.size()) - 1;
    }
    return true;
}

void LMP4Reader::ParseTrackBox(LMP4Track& track, const uint8_t* data, uint64_t size)
{
    // The handler first: it decides which descriptions are taken.
    LMP4Box box;
    for (const uint8_t* p = data; NextMp4Box(p, size - uint64_t(p - data), &box); p += box.boxSize) {
        if (box.type != Tag("mdia"))
            continue;
        LMP4Box inner;
        const uint8_t* q = box.payload;
        for (; NextMp4Box(q, box.payloadSize - uint64_t(q - box.payload), &inner); q += inner.boxSize)
            if (inner.type == Tag("hdlr") && inner.payloadSize >= 12)
                track.handler = Be32(inner.payload + 8);
    }
    for (const uint8_t* p = data; NextMp4Box(p, size - uint64_t(p - data), &box); p += box.boxSize) {
        const uint8_t* b = box.payload;
        uint64_t n = box.payloadSize;
        if (box.type == Tag("tkhd") && n >= 4) {
            const bool v1 = b[0] == 1;
            if (n < (v1 ? 96u : 84u))
                continue;
            const uint8_t* f = b + 4;
            if (v1) {
                track.id = Be32(f + 16);
                track.tkhdDuration = Be64(f + 24);
                f += 32;
            } else {
                track.id = Be32(f + 8);
                track.tkhdDuration = Be32(f + 16);
                f += 20;
            }
            f += 8; // reserved
            track.layer = int16_t(Be16(f));
            f += 8; // layer, group, volume, reserved
            for (int i = 0; i < 9; i++)
                track.matrix[i] = int32_t(Be32(f + 4 * i));
            // Sizes are 16.16 fixed point: 0x07800000 is 1920. The width and height of a video
            // description, when taken later, replace them.
            track.width = Be32(f + 36) >> 16;
            track.height = Be32(f + 40) >> 16;
        } else if (box.type == Tag("edts")) {
            LMP4Box e;
            for (const uint8_t* q = b; NextMp4Box(q, n - uint64_t(q - b), &e); q += e.boxSize) {
                if (e.type != Tag("elst") || e.payloadSize < 8)
                    continue;
                const bool v1 = e.payload[0] == 1;
                int32_t count = int32_t(Be32(e.payload + 4));
                const uint64_t entry = v1 ? 20 : 12;
                if (count < 0 || !TableFits(e.payloadSize, 8, uint64_t(count), entry))
                    break;
                const uint8_t* r = e.payload + 8;
                for (int32_t i = 0; i < count; i++, r += entry) {
                    LMP4EditEntry edit;
                    if (v1) {
                        edit.duration = Be64(r);
                        edit.mediaTime = int64_t(Be64(r + 8));
                    } else {
                        edit.duration = Be32(r);
                        // The signed cast turns 0xFFFFFFFF into -1 on widening, so an empty edit
                        // compares equal to -1 in both versions.
                        edit.mediaTime = int32_t(Be32(r + 4));
                    }
                    edit.rate = Be16(r + entry - 4);
                    edit.rateFraction = Be16(r + entry - 2);
                    track.edits.push_back(edit);
                }
            }
        } else if (box.type == Tag("mdia")) {
            ParseMedia(track, b, n);
        }
    }
    FinishTrack(track);
}

void LMP4Reader::ParseMedia(LMP4Track& track, const uint8_t* data, uint64_t size)
{
    LMP4Box box;
    for (const uint8_t* p = data; NextMp4Box(p, size - uint64_t(p - data), &box); p += box.boxSize) {
        const uint8_t* b = box.payload;
        if (box.type == Tag("mdhd") && box.payloadSize >= 4) {
            const bool v1 = b[0] == 1;
            if (box.payloadSize < (v1 ? 36u : 24u))
                continue;
            const uint8_t* f = b + 4 + (v1 ? 16 : 8);
            track.timescale = Be32(f);
            track.mediaDuration = v1 ? Be64(f + 4) : Be32(f + 4);
            track.packedLanguage = Be16(f + (v1 ? 12 : 8));
            // Three letters of five bits, each stored as its offset from 0x60: 0x15C7 splits into
            // 5, 14 and 7, which is "eng".
            for (int i = 0; i < 3; i++)
                track.language[i] = char(((track.packedLanguage >> (10 - 5 * i)) & 0x1F) + 0x60);
        } else if (box.type == Tag("minf")) {
            LMP4Box m;
            for (const uint8_t* q = b; NextMp4Box(q, box.payloadSize - uint64_t(q - b), &m); q += m.boxSize)
                if (m.type == Tag("stbl"))
                    ParseSampleTable(track, m.payload, m.payloadSize);
        }
    }
}

// Copies the tables that locate, size and time the samples. Each is checked against its box before
// its vector is resized, so memory use is bounded by the bytes present rather than by the count a
// file claims. An early return keeps the tables read so far.
void LMP4Reader::ParseSampleTable(LMP4Track& track, const uint8_t* data, uint64_t size)
{
    LMP4Box box;
    for (const uint8_t* p = data; NextMp4Box(p, size - uint64_t(p - data), &box); p += box.boxSize) {
        const uint8_t* b = box.payload;
        const uint64_t n = box.payloadSize;
        if (box.type == Tag("stsd")) {
            ParseSampleDescriptions(track, b, n);
            continue;
        }
        const bool sizeTable = box.type == Tag("stsz") || box.type == Tag("stz2");
        const uint64_t head = sizeTable ? 12 : 8;
        if (box.type != Tag("stts") && box.type != Tag("ctts") && box.type != Tag("stsc") &&
            box.type != Tag("stss") && box.type != Tag("stco") && box.type != Tag("co64") && !sizeTable)
            continue;
        if (n < head)
            return;
        const uint32_t count = Be32(b + head - 4);
        const uint8_t* r = b + head;
        // A table that does not fit its box stops the walk of the tables.
        auto fits = [&](uint64_t entry) { return TableFits(n, head, count, entry); };
        if (box.type == Tag("stts")) {
            if (!fits(8))
                return;
            track.times.resize(count);
            for (uint32_t i = 0; i < count; i++)
                track.times[i] = {Be32(r + 8 * i), Be32(r + 8 * i + 4)};
        } else if (box.type == Tag("ctts")) {
            if (!fits(8))
                return;
            track.compositions.resize(count);
            for (uint32_t i = 0; i < count; i++)
                track.compositions[i] = {Be32(r + 8 * i), int32_t(Be32(r + 8 * i + 4))};
        } else if (box.type == Tag("stsc")) {
            if (!fits(12))
                return;
            track.chunks.resize(count);
            for (uint32_t i = 0; i < count; i++)
                track.chunks[i] = {Be32(r + 12 * i), Be32(r + 12 * i + 4), Be32(r + 12 * i + 8)};
        } else if (box.type == Tag("stss")) {
            if (!fits(4))
                return;
            track.syncSamples.resize(count);
            for (uint32_t i = 0; i < count; i++)
                track.syncSamples[i] = Be32(r + 4 * i);
        } else if (box.type == Tag("stco") || box.type == Tag("co64")) {
            const uint64_t entry = box.type == Tag("co64") ? 8 : 4;
            if (!fits(entry))
                return;
            track.chunkOffsets.resize(count);
            for (uint32_t i = 0; i < count; i++)
                track.chunkOffsets[i] = entry == 8 ? Be64(r + 8 * i) : Be32(r + 4 * i);
        } else if (box.type == Tag("stsz")) {
            // A nonzero constant size means that no size table follows; sizes stays empty and
            // readers test constantSize first.
            track.constantSize = Be32(b + 4);
            track.sampleCount = count;
            if (track.constantSize == 0) {
                if (!fits(4))
                    return;
                track.sizes.resize(count);
                for (uint32_t i = 0; i < count; i++)
                    track.sizes[i] = Be32(r + 4 * i);
            }
        } else { // stz2
            const uint8_t field = b[7];
            if (field != 4 && field != 8 && field != 16)
                return;
            // Compared in bits, since 4-bit sizes share bytes: three of them need 12 bits, which
            // two bytes hold.
            if (uint64_t(count) * field > (n - head) * 8)
                return;
            track.constantSize = 0;
            track.sampleCount = count;
            track.sizes.resize(count);
            for (uint32_t i = 0; i < count; i++) {
                // The first of a pair sits in the high half: 0x5A gives 5, then 10.
                if (field == 4)
                    track.sizes[i] = (r[i / 2] >> (i % 2 ? 0 : 4)) & 0x0F;
                else if (field == 8)
                    track.sizes[i] = r[i];
                else
                    track.sizes[i] = Be16(r + 2 * i);
            }
        }
    }
}

// Notes the codec of a sound or video description, but fills the format details only for a track
// that may be read (take). The first details taken stand; later descriptions do not replace them.
// The entry count in the first 8 bytes is not used, as the boxes themselves end the loop.
void LMP4Reader::ParseSampleDescriptions(LMP4Track& track, const uint8_t* data, uint64_t size)
{
    if (size < 8)
        return;
    const uint8_t* p = data + 8;
    uint64_t left = size - 8;
    LMP4Box entry;
    LMP4Track* selected = ReadingTrack();
    const bool take = (wantedTrackId_ != 0 && track.id == wantedTrackId_) || wantedKind_ == 0 ||
                      (track.handler == wantedKind_ && !selected);
    for (; NextMp4Box(p, left, &entry); p += entry.boxSize, left -= entry.boxSize) {
        const uint32_t format = entry.type;
        const uint8_t* e = entry.payload;
        const uint64_t n = entry.payloadSize;
        if (track.handler == kMp4Video) {
            switch (format) {
            case Tag("avc1"):
                track.videoCodec = 1;
                break;
            case Tag("jpeg"):
            case Tag("mjpa"):
            case Tag("mjpb"):
                track.videoCodec = 9;
                break;
            case Tag("mp4v"):
                track.videoCodec = 11;
                break;
            case Tag("hvc1"):
            case Tag("hev1"):
                track.videoCodec = 20;
                break;
            case Tag("vp09"):
                track.videoCodec = 22;
                break;
            case Tag("av01"):
                track.videoCodec = 23;
                break;
            case Tag("s263"):
                track.videoCodec = 24;
                break;
            case Tag("ap4h"):
            case Tag("ap4x"):
            case Tag("apch"):
            case Tag("apcn"):
            case Tag("apco"):
            case Tag("apcs"):
                track.videoCodec = 26;
                break;
            default:
                break;
            }
            if (take && n >= 36 && !track.descriptionTaken) {
                track.width = Be16(e + 24);
                track.height = Be16(e + 26);
                track.descriptionTaken = true;
            }
            continue;
        }
        if (track.handler != kMp4Sound || track.descriptionTaken)
            continue;
        // bits and big hold what the format name itself fixes; bits of 0 means that the entry's
        // own field is used.
        uint32_t codec = 0, bits = 0;
        bool big = false;
        switch (format) {
        case Tag(".mp3"):
            codec = kMp4CodecMp3;
            break;
        case Tag("mp4a"):
            codec = kMp4CodecAac;
            break;
        case Tag("lpcm"):
        case Tag("sowt"):
        case Tag("NONE"):
            codec = kMp4CodecPcm;
            break;
        case Tag("raw "):
            codec = kMp4CodecPcm;
            bits = 8;
            break;
        case Tag("twos"):
            codec = kMp4CodecPcm;
            big = true;
            break;
        case Tag("in24"):
            codec = kMp4CodecPcm;
            bits = 24;
            big = true;
            break;
        case Tag("in32"):
            codec = kMp4CodecPcm;
            bits = 32;
            big = true;
            break;
        case Tag("ac-3"):
        case Tag("ec-3"):
            codec = kMp4CodecAc3;
            break;
        case Tag("samr"):
            codec = kMp4CodecAmrNb;
            break;
        case Tag("fl32"):
            codec = kMp4CodecFloat32;
            bits = 32;
            big = true;
            break;
        case Tag("fl64"):
            codec = kMp4CodecFloat64;
            bits = 64;
            big = true;
            break;
        case Tag("ulaw"):
            codec = kMp4CodecMuLaw;
            bits = 8;
            break;
        case Tag("alaw"):
            codec = kMp4CodecALaw;
            bits = 8;
            break;
        default:
            break;
        }
        // Set even when the details are not taken, because AddTrack looks for AC-3 on every track.
        track.codec = codec;
        if (!take)
            continue;
        // reserved(6) dref(2), then the sound part.
        if (n < 28)
            break;
        const uint8_t* s = e + 8;
        const uint16_t version = Be16(s);
        // Children start after the 8 shared bytes and 20 of sound fields; version 1 adds 16 bytes,
        // giving 44, and version 2 has a longer layout ending at 64.
        uint64_t childrenAt = 28;
        if (version == 2) {
            if (n <= 28 || n < 64)
                break;
            double rate;
            uint64_t rbits = Be64(s + 24);
            memcpy(&rate, &rbits, 8);
            // The bounds keep the conversion inside 32 bits; a NaN fails the comparisons and gives
            // 0 like any other unusable rate.
            track.sampleRate = rate > 0 && rate < 4.0e9 ? uint32_t(rate) : 0;
            track.channels = uint8_t(std::min<uint32_t>(Be32(s + 32), 255));
            track.bitsPerSample = Be32(s + 40);
            const uint32_t flags = Be32(s + 44);
            track.isFloat = flags & 1;
            track.bigEndian = flags & 2;
            track.isSigned = flags & 4;
            if (codec == kMp4CodecFloat32 || codec == kMp4CodecFloat64)
                track.isFloat = true;
            childrenAt = 64;
        } else {
            track.channels = uint8_t(std::min<uint32_t>(Be16(s + 8), 255));
            track.bitsPerSample = bits ? bits : Be16(s + 10);
            track.sampleRate = Be32(s + 16) >> 16;
            track.bigEndian = big;
            track.isFloat = codec == kMp4CodecFloat32 || codec == kMp4CodecFloat64;
            track.isSigned = codec == kMp4CodecPcm && track.bitsPerSample > 8;
            if (version == 1) {
                if (n <= 28)
                    break;
                if (n < 44)
                    break;
                childrenAt = 44;
            }
        }
        track.descriptionTaken = true;
        // Runs after the fixed fields are set, since the child boxes may correct codec, byte
        // order, rate and channels.
        ParseSoundChildren(track, e + childrenAt, n - childrenAt);
        if (track.codec == kMp4CodecAc3)
            break;
    }
}

// Reads the boxes that refine a sound description. A QuickTime "wave" box wraps the same kinds of
// boxes and is handled by recursion, which ends because a payload is at least 8 bytes smaller than
// its box.
void LMP4Reader::ParseSoundChildren(LMP4Track& track, const uint8_t* data, uint64_t size)
{
    LMP4Box box;
    for (const uint8_t* p = data; NextMp4Box(p, size - uint64_t(p - data), &box); p += box.boxSize) {
        const uint8_t* b = box.payload;
        const uint64_t n = box.payloadSize;
        if (box.type == Tag("esds") || box.type == Tag("m4ds")) {
            ParseEsds(track, b, n);
        } else if (box.type == Tag("wave")) {
            ParseSoundChildren(track, b, n);
        } else if (box.type == Tag("enda") && n >= 2) {
            // QuickTime's byte order note for in24, in32, fl32 and fl64.
            track.bigEndian = Be16(b) == 0;
        } else if (box.type == Tag("dac3") && n >= 3) {
            static const uint32_t rates[] = {48000, 44100, 32000};
            static const uint8_t acmodChannels[] = {2, 1, 2, 3, 3, 4, 4, 5};
            const uint32_t fscod = b[0] >> 6;
            if (fscod < 3)
                track.sampleRate = rates[fscod];
            // A second byte of 0x3C has mode 7 and the low-frequency bit set: 5 + 1 = 6 channels.
            const uint32_t acmod = (b[1] >> 3) & 7, lfe = (b[1] >> 2) & 1;
            track.channels = uint8_t(acmodChannels[acmod] + lfe);
            SetTrackCodecConfig(track, b, 3);
        } else if (box.type == Tag("dec3")) {
            SetTrackCodecConfig(track, b, n);
        } else if (box.type == Tag("damr")) {
            track.channels = 1;
        }
    }
}

// Keeps a copy of its own, as data may point into a box body that ReadBoxes frees after parsing.
// Empty input leaves an earlier configuration in place.
void SetTrackCodecConfig(LMP4Track& track, const uint8_t* data, uint64_t size)
{
    if (!data || size == 0)
        return;
    track.config.assign(data, data + size);
}

// Unwraps three nested descriptors: the stream (tag 3), its decoder configuration (tag 4) and the
// decoder's own bytes (tag 5). Leaving early keeps what was set so far, so a track can have its
// codec corrected without gaining a configuration.
void LMP4Reader::ParseEsds(LMP4Track& track, const uint8_t* data, uint64_t size)
{
    if (size < 4)
        return;
    const uint8_t* p = data + 4; // version and flags
    const uint8_t* end = data + size;
    uint8_t tag;
    uint64_t len;
    if (!ReadDescriptor(p, end, &tag, &len) || tag != 3 || len < 3)
        return;
    end = p + len;
    // A two-byte id comes before the flags. The flags announce optional fields that must be
    // stepped over to reach the next descriptor: two bytes, a string with its length byte, and two
    // bytes.
    const uint8_t flags = p[2];
    p += 3;
    if (flags & 0x80)
        p += 2;
    if ((flags & 0x40) && p < end)
        p += 1 + *p;
    if (flags & 0x20)
        p += 2;
    if (p >= end || !ReadDescriptor(p, end, &tag, &len) || tag != 4 || len < 13)
        return;
    const uint8_t* decoderEnd = p + len;
    const uint8_t objectType = p[0];
    // MPEG audio of both kinds gets a provisional codec here; GetAudioCodec looks into a sample to
    // tell the layers apart.
    if (objectType == 0x40)
        track.codec = kMp4CodecAac;
    else if (objectType == 0x69 || objectType == 0x6B)
        track.codec = kMp4CodecMpegAudio;
    p += 13;
    if (p >= decoderEnd || !ReadDescriptor(p, decoderEnd, &tag, &len) || tag != 5)
        return;
    SetTrackCodecConfig(track, p, len);
    if (objectType != 0x40)
        return;
    // Bytes 0x12 0x10 read as 5 bits = 2, 4 bits = 4 and 4 bits = 2: object type 2, 44100 Hz from
    // the table and two channels.
    BitReader bits{p, len * 8};
    uint32_t aot = bits.Read(5);
    if (aot == 31)
        aot = 32 + bits.Read(6);
    const uint32_t index = bits.Read(4);
    uint32_t rate = index == 15 ? bits.Read(24) : index < 13 ? kAacRates[index] : 0;
    const uint32_t layout = bits.Read(4);
    if (!bits.ok)
        return;
    if (track.sampleRate == 0)
        track.sampleRate = rate;
    // MP4 writers put 2 in an AAC entry whatever it holds; the decoder's
    // configuration is what the decoder plays.
    if (layout >= 1 && layout <= 7)
        track.channels = uint8_t(layout == 7 ? 8 : layout);
}

// Runs once a track's boxes are read. Expands the run-length chunk table to one entry per chunk,
// which ReadSample and GetDeliveredAudioLength rely on, then turns the edit list into millisecond
// delays.
void LMP4Reader::FinishTrack(LMP4Track& track)
{
    // One chunk entry per chunk; the offsets read bound the expansion, so a
    // huge first-chunk number costs nothing.
    const uint64_t chunkCount = track.chunkOffsets.size();
    if (track.chunks.size() < chunkCount) {
        std::vector<LMP4ChunkEntry> expanded;
        expanded.reserve(chunkCount);
        for (size_t i = 0; i < track.chunks.size() && expanded.size() < chunkCount; i++) {
            const LMP4ChunkEntry& e = track.chunks[i];
            if (e.firstChunk == 0 || e.firstChunk <= expanded.size())
                continue;
            // An entry holds until the next one's first chunk. Entries (chunk 1, 10 samples) and
            // (chunk 3, 4 samples) with five offsets become 10, 10, 4, 4, 4.
            uint64_t last =
                i + 1 < track.chunks.size() ? uint64_t(track.chunks[i + 1].firstChunk) - 1 : chunkCount;
            last = std::min(last, chunkCount);
            // Chunks an entry skips over take the samples of the entry before.
            while (expanded.size() + 1 < e.firstChunk && expanded.size() < chunkCount && !expanded.empty()) {
                LMP4ChunkEntry fill = expanded.back();
                fill.firstChunk = uint32_t(expanded.size() + 1);
                expanded.push_back(fill);
            }
            for (uint64_t c = expanded.size() + 1; c <= last; c++)
                expanded.push_back({uint32_t(c), e.samplesPerChunk, e.descriptionIndex});
        }
        track.chunks = std::move(expanded);
    }
    // Start delay and media start in milliseconds.
    if (movieTimescale_ != 0) {
        if (track.edits.empty()) {
            const uint64_t trackDuration = track.tkhdDuration;
            track.startDelayMs = movieDuration_ > trackDuration
                                     ? uint64_t(RescaleRounded(int64_t(movieDuration_ - trackDuration), 1000,
                                                               movieTimescale_, kRoundNearest))
                                     : 0;
            track.mediaStartMs = 0;
        } else {
            // An edit with media time -1 is empty: as the first edit it only delays the track. 300
            // ticks in a movie of 600 a second give 500 ms.
            const LMP4EditEntry& first = track.edits.front();
            track.startDelayMs =
                first.mediaTime == -1
                    ? uint64_t(RescaleRounded(int64_t(first.duration), 1000, movieTimescale_, kRoundNearest))
                    : 0;
            track.mediaStartMs = 0;
            for (const LMP4EditEntry& e : track.edits)
                if (e.mediaTime != -1) {
                    track.mediaStartMs =
                        e.mediaTime > 0
                            ? uint64_t(RescaleRounded(e.mediaTime, 1000, track.timescale, kRoundNearest))
                            : 0;
                    break;
                }
        }
    }
}

// Delivers the current sample, or for raw audio a run of samples from the same chunk, and moves
// current past it. The steps are chunk, byte range, file read, decode and presentation time,
// key-frame flag and edit shift. current and cursorPos change together at the end, so a failed
// read leaves the place where it was.
bool LMP4Reader::ReadSample(LMediaPacket& packet)
{
    LMP4Track* t = ReadingTrack();
    if (!t)
        return false;
    const uint64_t c = t->current;
    if (c < t->cursorPos)
        t->ResetCursors();
    // The chunk.
    while (t->chunkIndex < t->chunks.size() &&
           t->samplesBeforeChunk + t->chunks[t->chunkIndex].samplesPerChunk <= c) {
        // Adds one chunk per entry, which holds because FinishTrack expanded the table. After the
        // loop samplesBeforeChunk is the index of the chunk's first sample.
        t->samplesBeforeChunk += t->chunks[t->chunkIndex].samplesPerChunk;
        t->chunkIndex++;
    }
    if (t->chunkIndex >= t->chunks.size())
        return false;
    const LMP4ChunkEntry& chunk = t->chunks[t->chunkIndex];
    if (chunk.firstChunk == 0 || chunk.firstChunk > t->chunkOffsets.size() || chunk.descriptionIndex == 0)
        return false;
    const uint64_t chunkOffset = t->chunkOffsets[chunk.firstChunk - 1];
    const uint64_t inChunk = c - t->samplesBeforeChunk;
    uint64_t offset = 0, size = 0, next = c + 1;
    const bool raw = t->handler == kMp4Sound && (t->codec == kMp4CodecPcm ||
                                                 (t->codec >= kMp4CodecFloat32 && t->codec <= kMp4CodecALaw));
    if (chunkOffset > fileSize_)
        return false;
    if (t->constantSize != 0) {
        uint64_t unit = t->constantSize;
        if (raw) {
            // Raw samples are read on to the chunk's end, at most
            // kRawPacketSamples at a time; QuickTime's old entries give a
            // size per sample below the frame's.
            const uint64_t frame = uint64_t(t->channels) * t->bitsPerSample / 8;
            // 16-bit stereo takes 2 x 16 / 8 = 4 bytes a frame, so an entry size of 1 or 2 is
            // raised to 4.
            unit = std::max<uint64_t>(unit, frame);
            next = std::min<uint64_t>(t->samplesBeforeChunk + chunk.samplesPerChunk, c + kRawPacketSamples);
        }
        // 128 bits, because the product of file-given numbers could wrap in 64 and pass the
        // comparison with the file size.
        unsigned __int128 end =
            chunkOffset + (unsigned __int128)(inChunk)*unit + (unsigned __int128)(unit) * (next - c);
        if (end > fileSize_ && raw) {
            // A file cut inside the chunk: the whole frames it still holds.
            const unsigned __int128 start = chunkOffset + (unsigned __int128)(inChunk)*unit;
            const uint64_t fit = start < fileSize_ ? uint64_t((fileSize_ - start) / unit) : 0;
            if (fit == 0)
                return false;
            next = c + fit;
            end = start + (unsigned __int128)(unit)*fit;
        }
        if (end > fileSize_)
            return false;
        offset = chunkOffset + inChunk * unit;
        size = unit * (next - c);
    } else {
        if (c >= t->sizes.size())
            return false;
        // sizeOffset is the sum of the sizes between the chunk's start and sizeSample. It is
        // rebuilt for a new chunk or when it stands past the wanted sample; otherwise sequential
        // reads just add on.
        if (t->sizeChunk != t->chunkIndex || t->sizeSample > c) {
            t->sizeChunk = t->chunkIndex;
            t->sizeSample = t->samplesBeforeChunk;
            t->sizeOffset = 0;
        }
        // The sum stops growing once it exceeds the file, so damaged sizes cannot wrap it; the
        // range test below then ends the read.
        for (; t->sizeSample < c && t->sizeOffset <= fileSize_; t->sizeSample++)
            t->sizeOffset += t->sizes[t->sizeSample];
        offset = chunkOffset + t->sizeOffset;
        if (offset == 0)
            return false;
        size = t->sizes[c];
        if (raw) {
            // Raw samples lie back to back: on to the chunk's end in one read,
            // at most kRawPacketSamples; the running offset finds the next.
            next = std::min<uint64_t>({t->samplesBeforeChunk + chunk.samplesPerChunk, t->sizes.size(),
                                       c + kRawPacketSamples});
            for (uint64_t s = c + 1; s < next && size <= fileSize_; s++) {
                if (offset + size + t->sizes[s] > fileSize_) {
                    next = s; // cut inside the chunk: what the file holds
                    break;
                }
                size += t->sizes[s];
            }
        }
    }
    if (offset > fileSize_ || size > fileSize_ - offset)
        return false; // past the file: the track's packets end here
    // The range test has already bounded size by the file, so a damaged table cannot ask for more
    // memory than that. A sample of size 0 gives an empty packet and still counts as read.
    packet.data.resize(size);
    if (size > 0 && !ReadAt(offset, packet.data.data(), size))
        return false;

    // Decode time.
    while (t->timeIndex < t->times.size() && t->timeSampleBase + t->times[t->timeIndex].count <= c) {
        // timeBase holds the ticks before the entry: with 10 samples of 1024 and then 5 of 512,
        // sample 12 decodes at 10240 + 2 x 512 = 11264.
        t->timeBase += uint64_t(t->times[t->timeIndex].count) * t->times[t->timeIndex].delta;
        t->timeSampleBase += t->times[t->timeIndex].count;
        t->timeIndex++;
    }
    int64_t dts = int64_t(t->timeBase);
    if (t->timeIndex < t->times.size())
        dts = AddWrapping(dts, int64_t((c - t->timeSampleBase) * t->times[t->timeIndex].delta));
    int64_t pts = dts;
    if (!t->compositions.empty()) {
        while (t->compositionIndex < t->compositions.size() &&
               t->compositionSampleBase + t->compositions[t->compositionIndex].count <= c) {
            t->compositionSampleBase += t->compositions[t->compositionIndex].count;
            t->compositionIndex++;
        }
        if (t->compositionIndex < t->compositions.size())
            pts = AddWrapping(pts, t->compositions[t->compositionIndex].offset);
    }
    packet.flags = 0;
    if (t->syncSamples.empty()) {
        packet.flags = kPacketKeyFrame;
    } else {
        while (t->syncIndex < t->syncSamples.size() && t->syncSamples[t->syncIndex] < c + 1)
            t->syncIndex++;
        if (t->syncIndex < t->syncSamples.size() && t->syncSamples[t->syncIndex] == c + 1)
            packet.flags = kPacketKeyFrame;
    }
    // The edit list shifts the media onto the movie's time line.
    if (!t->edits.empty()) {
        // sum is the end of the edits so far in media ticks, and the first edit whose end reaches
        // pts shifts it. With 48000 ticks a second, an empty edit of 500 ms and then a long one
        // from media time 1024, a sound sample at 1024 moves by 24000 - 1024 to 24000.
        int64_t sum = 0;
        for (const LMP4EditEntry& e : t->edits) {
            if (e.mediaTime == -1)
                continue;
            sum = AddWrapping(
                sum, RescaleRounded(int64_t(e.duration), t->timescale, movieTimescale_, kRoundNearest));
            if (pts <= sum) {
                const int64_t shift = AddWrapping(RescaleRounded(int64_t(t->startDelayMs + SharedStartMs(*t)),
                                                                 t->timescale, 1000, kRoundNearest),
                                                  int64_t(0 - uint64_t(e.mediaTime)));
                pts = AddWrapping(pts, shift);
                dts = AddWrapping(dts, shift);
                break;
            }
        }
    }
    t->current = next;
    t->cursorPos = next;
    if (pts < 0) {
        if (dts >= 0)
            pts = dts;
        else if (!t->times.empty())
            pts = int64_t(c * t->times[0].delta);
    }
    packet.pts = pts;
    packet.dts = dts;
    packet.timeNum = 1;
    packet.timeDen = int32_t(t->timescale == 0 ? 1000 : std::min<uint32_t>(t->timescale, INT32_MAX));
    return true;
}

// Answers the codec, and for MPEG audio reads one sample to find the layer. That read moves the
// track, so current is put back and the cursors reset afterwards.
uint32_t LMP4Reader::GetAudioCodec()
{
    LMP4Track* t = ReadingTrack();
    if (!t || t->handler != kMp4Sound)
        return 0;
    if (t->codec != kMp4CodecMpegAudio)
        return t->codec;
    struct
    {
        uint64_t current;
    } saved{t->current};
    LMediaPacket probe;
    uint32_t codec = kMp4CodecMp3;
    if (ReadSample(probe) && probe.data.size() >= 2) {
        // The two layer bits of a frame header run backwards: 3 is Layer I, 2 is Layer II and 1 is
        // Layer III. A second byte of 0xFB gives 1, 0xFD gives 2.
        const int layer = (probe.data[1] >> 1) & 3;
        if (layer == 3 || layer == 2)
            codec = kMp4CodecMpegLayer12;
    }
    t->current = saved.current;
    t->ResetCursors();
    return codec;
}

uint64_t LMP4Reader::SharedStartMs(const LMP4Track& t) const
{
    // Sound stands on its own edit list, as its own time line has it; the
    // largest start of all tracks would move it by the picture's delay.
    return t.handler == kMp4Sound ? 0 : startOffsetMs_;
}

int64_t LMP4Reader::SoundStartDelay(const LMP4Track& t) const
{
    // Only an edit list places sound: a track shorter than the movie is not late.
    if (t.handler != kMp4Sound || t.edits.empty() || t.startDelayMs == 0 || t.timescale == 0)
        return 0;
    return RescaleRounded(int64_t(t.startDelayMs), t.timescale, 1000, kRoundNearest);
}

// Turns an audio frame into track ticks and leaves the choice of sample to SeekToTime. A position
// inside the initial delay comes out negative, which SeekToTime raises to 0.
bool LMP4Reader::SeekAudio(int64_t frame)
{
    LMP4Track* t = ReadingTrack();
    if (!t)
        return false;
    const uint32_t rate = GetAudioRate();
    int64_t units =
        rate && t->timescale && rate != t->timescale ? int64_t(__int128(frame) * t->timescale / rate) : frame;
    // The sound's empty first edit holds no samples: its media starts after it.
    units -= SoundStartDelay(*t);
    t->SeekToTime(units);
    return true;
}

int64_t LMP4Reader::GetAudioLength()
{
    LMP4Track* t = ReadingTrack();
    if (!t)
        return 0;
    // The sound's own start delay is part of its time line.
    const uint64_t duration = t->TotalDuration() + uint64_t(std::max<int64_t>(0, SoundStartDelay(*t)));
    const uint32_t rate = GetAudioRate();
    if (t->timescale == 0 || rate == t->timescale)
        return int64_t(duration);
    // 240000 ticks at 24000 a second and a rate of 48000 make 480000 frames.
    return int64_t(__int128(duration) * rate / t->timescale);
}

// Works out the length that the file can really deliver. It checks each sample's byte range
// against the file size without reading, stops at the first chunk that is cut, and sums the time
// of the samples before the cut; with nothing cut it answers as GetAudioLength does.
int64_t LMP4Reader::GetDeliveredAudioLength()
{
    LMP4Track* t = ReadingTrack();
    if (!t)
        return 0;
    const uint64_t total = t->TotalSamples();
    const bool raw = t->codec == kMp4CodecPcm || (t->codec >= kMp4CodecFloat32 && t->codec <= kMp4CodecALaw);
    // The same frame size as in ReadSample, so both see the same bytes.
    uint64_t unit = t->constantSize;
    if (raw && unit != 0)
        unit = std::max<uint64_t>(unit, uint64_t(t->channels) * t->bitsPerSample / 8);
    // The samples whose bytes lie in the file, chunk by chunk up to the
    // first that does not.
    uint64_t held = 0;
    bool cut = false;
    for (const LMP4ChunkEntry& chunk : t->chunks) {
        if (held >= total || chunk.firstChunk == 0 || chunk.firstChunk > t->chunkOffsets.size())
            break;
        uint64_t at = t->chunkOffsets[chunk.firstChunk - 1];
        uint64_t n = 0;
        for (; n < chunk.samplesPerChunk && held + n < total; n++) {
            uint64_t size = unit;
            if (unit == 0) {
                if (held + n >= t->sizes.size())
                    break;
                size = t->sizes[held + n];
            }
            if (at > fileSize_ || size > fileSize_ - at)
                break;
            at += size;
        }
        held += n;
        // A chunk that ended early with samples still due marks the cut; running out of timed
        // samples does not.
        if (n < chunk.samplesPerChunk && held < total) {
            cut = true;
            break;
        }
    }
    if (!cut)
        return GetAudioLength();
    uint64_t duration = 0, left = held;
    for (const LMP4TimeEntry& e : t->times) {
        // With 60 samples held of an entry of 100 at 1024 ticks, n is 60 and the duration 61440.
        const uint64_t n = std::min<uint64_t>(left, e.count);
        duration += n * e.delta;
        left -= n;
        if (left == 0)
            break;
    }
    duration += uint64_t(std::max<int64_t>(0, SoundStartDelay(*t)));
    const uint32_t rate = GetAudioRate();
    if (t->timescale == 0 || rate == t->timescale)
        return int64_t(duration);
    return int64_t(__int128(duration) * rate / t->timescale);
}

uint32_t LMP4Reader::GetAudioRate()
{
    LMP4Track* t = ReadingTrack();
    return t ? t->sampleRate : 0;
}

uint8_t LMP4Reader::GetAudioChannels()
{
    LMP4Track* t = ReadingTrack();
    return t ? t->channels : 0;
}
