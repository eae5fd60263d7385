/*
 * Replaces the tag chunks of a WAV file in place, leaving its sound data where it is.
 * UpdateWavTags opens, locks and checks the file, and WavPatcher::Run does the rest: BuildChunks
 * makes the new chunks in memory, Clear turns the old ones into zeroed "JUNK", Merge joins
 * neighbouring "JUNK", Place fills it with new chunks and Append writes the others at the end. The
 * flags in pending_ tell these steps what is left to write, and size_ follows the file's length
 * until WriteRiffSize stores it. Checks that can refuse the file belong before Clear, after which
 * old tags are gone.
 */
#include "audio/meta/tags/file_tag_writer.h"
#include "audio/stream/sound_source.h"
#include "audio/meta/tags/id3v2_tag.h"
#include "audio/meta/tags/marker_tags.h"
#include "audio/meta/tags/tag_set.h"
#include "audio/meta/tags/wav_chunk_tags.h"
#include "core/files/app_folders.h"
#include "core/files/file_io.h"
#include "core/files/file_lock.h"
#include "core/formats/byte_order.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kCartRecord = 2048;
constexpr size_t kBextRecord = 602;
constexpr uint64_t kRiffSizeMax = 4294967294ull;

// The whole chunk: header, data and the pad byte after odd data.
std::string Chunk(const char* id, const std::string& data)
{
    // The stored size leaves out the pad byte: 5 data bytes give a size of 5 and 14 bytes in all.
    std::string out = std::string(id, 4) + Le32Bytes(uint32_t(data.size())) + data;
    if (data.size() & 1)
        out += '\0';
    return out;
}

// A key missing here goes into none of the INFO, DISP, cart and bext chunks, whatever the tables
// below say. It is still handed to WriteID3v2Tag with the whole set.
const char* const kAcceptedKeys[] = {
    "ALBUM",
    "ALBUMARTIST",
    "ARTIST",
    "CODINGHISTORY",
    "REFERENCE",
    "ORIGINATOR",
    "TIMEREFHIGH",
    "TIMEREFLOW",
    "UMID",
    "BWFVERSION",
    "CLASSIFICATION",
    "CLIENTID",
    "CUTID",
    "ENDDATE",
    "ENDTIME",
    "LEVELREFERENCE",
    "OUTCUE",
    "POSTTIMER1USAGE",
    "POSTTIMER2USAGE",
    "POSTTIMER3USAGE",
    "POSTTIMER4USAGE",
    "POSTTIMER5USAGE",
    "POSTTIMER6USAGE",
    "POSTTIMER7USAGE",
    "POSTTIMER8USAGE",
    "POSTTIMER1VALUE",
    "POSTTIMER2VALUE",
    "POSTTIMER3VALUE",
    "POSTTIMER4VALUE",
    "POSTTIMER5VALUE",
    "POSTTIMER6VALUE",
    "POSTTIMER7VALUE",
    "POSTTIMER8VALUE",
    "PRODUCERAPPVERSION",
    "TAGTEXT",
    "USERDEF",
    "CARTVERSION",
    "CATEGORY",
    "ISRC",
    "COMMENT",
    "COPYRIGHT",
    "DATE",
    "ENCODER",
    "GENRE",
    "ENCODEDBY",
    "TIME",
    "TITLE",
    "TRACKNUMBER",
    "URL",
};

struct KeyId
{
    const char* key;
    const char* id;
};

constexpr KeyId kInfoIds[] = {
    {"TITLE", "INAM"},     {"ARTIST", "IART"},     {"ALBUMARTIST", "ISTR"}, {"ALBUM", "IPRD"},
    {"DATE", "ICRD"},      {"COMMENT", "ICMT"},    {"TRACKNUMBER", "ITRK"}, {"GENRE", "IGNR"},
    {"COPYRIGHT", "ICOP"}, {"ISRC", "ISRC"},       {"ENCODEDBY", "CODE"},   {"ENCODER", "ISFT"},
    {"CATEGORY", "ISBJ"},  {"BWFVERSION", "bext"},
};

struct Field
{
    const char* key;
    uint32_t offset;
    uint32_t width;
};

constexpr Field kCartTexts[] = {
    {"CARTVERSION", 0, 4},       {"TITLE", 4, 64},
    {"ARTIST", 68, 64},          {"CUTID", 132, 64},
    {"CLIENTID", 196, 64},       {"CATEGORY", 260, 64},
    {"CLASSIFICATION", 324, 64}, {"OUTCUE", 388, 64},
    {"DATE", 452, 10},           {"TIME", 462, 8},
    {"ENDDATE", 470, 10},        {"ENDTIME", 480, 8},
    {"ENCODEDBY", 488, 64},      {"PRODUCERAPPVERSION", 552, 64},
    {"USERDEF", 616, 64},        {"URL", 1024, 1024},
};

constexpr Field kBextTexts[] = {
    {"COMMENT", 0, 256}, {"ORIGINATOR", 256, 32}, {"REFERENCE", 288, 32}, {"DATE", 320, 10}, {"TIME", 330, 8},
};

// One of these keys, or a post timer, makes BuildChunks write a cart chunk. Keys with other homes,
// such as TITLE, fill the record but do not call for it. kBextOnlyKeys does the same for bext.
const char* const kCartOnlyKeys[] = {"CARTVERSION", "CUTID",          "CLIENTID", "CLASSIFICATION",
                                     "OUTCUE",      "ENDDATE",        "ENDTIME",  "PRODUCERAPPVERSION",
                                     "USERDEF",     "LEVELREFERENCE", "TAGTEXT"};
const char* const kBextOnlyKeys[] = {"ORIGINATOR", "REFERENCE", "TIMEREFLOW",   "TIMEREFHIGH",
                                     "BWFVERSION", "UMID",      "CODINGHISTORY"};

bool IsIn(const char* key, const char* const* list, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (strcmp(key, list[i]) == 0)
            return true;
    return false;
}

bool IsPostTimerKey(const char* key)
{
    // The order of the tests matters: a key that ends early has its NUL at key[9], fails the digit
    // test, and key + 10 is not looked at.
    return strncmp(key, "POSTTIMER", 9) == 0 && key[9] >= '1' && key[9] <= '8' &&
           (strcmp(key + 10, "USAGE") == 0 || strcmp(key + 10, "VALUE") == 0);
}

// The first digits characters as a decimal number.
uint32_t LeadingNumber(const char* value, size_t digits)
{
    // A limit of 11 characters leaves room for "-2147483648". strtoul wraps a negative number, so
    // "-1" is stored as 0xFFFFFFFF, matching the signed form ReadBext prints; text without a
    // number gives 0.
    const std::string head(value, strnlen(value, digits));
    return uint32_t(strtoul(head.c_str(), nullptr, 10));
}

void CopyCut(uint8_t* record, const Field& f, const char* value)
{
    // Clearing first removes the rest of a longer value written before. A value as long as the
    // field leaves no NUL, and a longer one is cut.
    std::memset(record + f.offset, 0, f.width);
    std::memcpy(record + f.offset, value, std::min<size_t>(strlen(value), f.width));
}

// The new tag chunks of one tag set, each complete (header, data, pad).
struct NewChunks
{
    // Empty where nothing is to be written. cset, list and disp are filled for any tag set.
    std::string cset, list, disp, bext, cart, cue, id3;
};

// The UMID: blanks first skipped, then 64 comma-separated decimal bytes.
void ParseUmid(uint8_t* out, const char* value)
{
    const char* p = value;
    while (*p == ' ')
        ++p;
    for (int i = 0; i < 64 && *p; ++i) {
        out[i] = uint8_t(strtoul(p, nullptr, 10));
        const char* comma = strchr(p, ',');
        if (!comma)
            break;
        p = comma + 1;
    }
}

// The whole ID3v2 tag of the set, made in an unnamed file of the caches
// folder; empty when it cannot be made.
std::string Id3Chunk(const TagSet& tags)
{
    std::string caches;
    if (!GetCachesFolder(caches))
        return {};
    std::string path = caches + "/0XXXXXX";
    const int fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0)
        return {};
    // Without a name the file disappears when fd is closed, on whichever path.
    unlink(path.c_str());
    ID3v2HeaderInfo info;
    std::string bytes;
    if (WriteID3v2Tag(fd, &info, tags)) {
        const uint64_t size = uint64_t(info.headerLength) + info.tagSize;
        bytes.resize(size);
        if (lseek(fd, 0, SEEK_SET) != 0 || ReadFully(fd, bytes.data(), size) != size)
            bytes.clear();
    }
    close(fd);
    // Run counts an empty result as written, so that "LIST" does not wait for a chunk that will
    // not come.
    return bytes.empty() ? std::string() : Chunk("id3 ", bytes);
}

NewChunks BuildChunks(const TagSet& tags)
{
    NewChunks c;
    std::string info;
    std::string title;
    std::vector<uint8_t> cart(kCartRecord, 0), bext(kBextRecord, 0);
    std::string tagText, history;
    bool cartOnly = false, bextOnly = false, hasTagText = false, hasHistory = false;
    const LStringMap& map = tags.Map();
    for (LStringMapNode* node = map.First(); node; node = LStringMap::Next(node)) {
        const char* key = node->key.c_str();
        if (!*key || !node->value || node->value->empty())
            continue;
        if (!IsIn(key, kAcceptedKeys, std::size(kAcceptedKeys)))
            continue;
        const char* value = node->value->c_str();
        // An INFO text is one per key: a key held more than once joins its values.
        for (const KeyId& k : kInfoIds)
            if (strcmp(k.key, key) == 0) // newest first: the list ends up in descending key order
                info.insert(0, Chunk(k.id, tags.Joined(key, "/") + '\0'));
        if (strcmp(key, "TITLE") == 0)
            title = value;
        if (IsIn(key, kCartOnlyKeys, std::size(kCartOnlyKeys)) || IsPostTimerKey(key))
            cartOnly = true;
        if (IsIn(key, kBextOnlyKeys, std::size(kBextOnlyKeys)))
            bextOnly = true;
        // A key can stand in both tables: DATE goes to offset 452 of the cart record and 320 of
        // the bext record.
        for (const Field& f : kCartTexts)
            if (strcmp(f.key, key) == 0)
                CopyCut(cart.data(), f, value);
        for (const Field& f : kBextTexts)
            if (strcmp(f.key, key) == 0)
                CopyCut(bext.data(), f, value);
        if (strcmp(key, "LEVELREFERENCE") == 0)
            StoreLe32(cart.data() + 680, LeadingNumber(value, 11));
        if (IsPostTimerKey(key)) {
            // POSTTIMER3VALUE gives 684 + 8 * 2 = 700, with its number at 704 behind the 4-byte
            // usage.
            const uint32_t at = 684 + 8 * uint32_t(key[9] - '1');
            if (key[10] == 'U')
                CopyCut(cart.data(), Field{key, at, 4}, value);
            else
                StoreLe32(cart.data() + at + 4, LeadingNumber(value, 11));
        }
        if (strcmp(key, "TAGTEXT") == 0) {
            tagText = value;
            hasTagText = true;
        }
        if (strcmp(key, "TIMEREFLOW") == 0)
            StoreLe32(bext.data() + 338, LeadingNumber(value, 11));
        if (strcmp(key, "TIMEREFHIGH") == 0)
            StoreLe32(bext.data() + 342, LeadingNumber(value, 11));
        if (strcmp(key, "BWFVERSION") == 0) {
            const uint32_t v = LeadingNumber(value, 6);
            bext[346] = uint8_t(v);
            bext[347] = uint8_t(v >> 8);
        }
        if (strcmp(key, "UMID") == 0)
            ParseUmid(bext.data() + 348, value);
        if (strcmp(key, "CODINGHISTORY") == 0) {
            history = value;
            hasHistory = true;
        }
    }
    // Eight data bytes, the size the reader insists on: page 65001 (UTF-8), then four zeros.
    c.cset = Chunk("CSET", Le32Bytes(65001) + std::string(4, '\0'));
    c.list = Chunk("LIST", "INFO" + info);
    // A set without a title leaves just the four type bytes, which the reader passes over. The
    // title's NUL and any filler count in the size: "Song" gives 4 + 5, made 10.
    std::string disp = Le32Bytes(1);
    if (!title.empty()) {
        disp += title + '\0';
        if (disp.size() & 1)
            disp += '\0';
    }
    c.disp = Chunk("DISP", disp);
    if (cartOnly) {
        std::string data(reinterpret_cast<char*>(cart.data()), cart.size());
        if (hasTagText)
            data += tagText + '\0';
        c.cart = Chunk("cart", data);
    }
    if (bextOnly) {
        std::string data(reinterpret_cast<char*>(bext.data()), bext.size());
        if (hasHistory)
            data += history + '\0';
        c.bext = Chunk("bext", data);
    }
    const int32_t markers = MarkerTagCount(tags);
    if (markers > 0) {
        const int64_t rate = GetTagNumber(tags, "marker_samplerate");
        // The count is stated up front, so the loop writes a point for every marker counted, even
        // where GetMarkerTag fills nothing in.
        std::string cue = Le32Bytes(uint32_t(markers));
        for (int32_t i = 0; i < markers; ++i) {
            MarkerTag m;
            GetMarkerTag(tags, i, &m);
            // Each marker by its own kind: a list can hold frames and milliseconds.
            const uint32_t position = m.positionType != 0 ? uint32_t(m.position) : MarkerFrames(m.position, rate);
            char name[4] = {};
            std::memcpy(name, m.name.data(), std::min<size_t>(m.name.size(), 4));
            // 24 bytes: name, position, "data", two zero offsets, position again. ReadCue skips
            // points with other offsets.
            cue += std::string(name, 4) + Le32Bytes(position) + "data" + Le32Bytes(0) + Le32Bytes(0) + Le32Bytes(position);
        }
        c.cue = Chunk("cue ", cue);
    }
    c.id3 = Id3Chunk(tags);
    return c;
}

// A chunk header as the file states it. The size is not clamped, so comparing End() with the
// file's length shows a chunk that is cut short.
struct Header
{
    uint32_t id = 0;
    uint64_t size = 0; // as stored
    uint64_t position = 0;
    uint64_t Padded() const { return size + (size & 1); }
    uint64_t End() const { return position + 8 + Padded(); }
};

// Serves for one Run on a descriptor that the caller opens, locks and closes. Walks start at 12,
// behind "RIFF", the size and "WAVE", and end at the latest when ReadHeader finds no room for a
// header.
class WavPatcher
{
public:
    WavPatcher(int fd, uint64_t size) : fd_(fd), size_(size) {}

    bool Run(const TagSet& tags);

private:
    // bytes is a complete chunk with header and pad. written is also set from the start for a
    // chunk there is no need to write.
    struct Pending
    {
        uint32_t id;
        std::string bytes;
        bool written;
    };

    bool ReadHeader(uint64_t at, Header* h) const
    {
        uint8_t b[8];
        if (at + 8 > size_ || pread(fd_, b, 8, off_t(at)) != 8)
            return false;
        h->id = LoadLe32(b);
        h->size = LoadLe32(b + 4);
        h->position = at;
        return true;
    }
    bool WriteAt(uint64_t at, const void* data, uint64_t n)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        while (n) {
            const ssize_t w = pwrite(fd_, p, n, off_t(at));
            if (w <= 0)
                return false;
            p += w;
            at += uint64_t(w);
            n -= uint64_t(w);
        }
        return true;
    }
    bool WriteHeader(uint64_t at, const char* id, uint64_t size)
    {
        uint8_t b[8];
        std::memcpy(b, id, 4);
        StoreLe32(b + 4, uint32_t(size));
        return WriteAt(at, b, 8);
    }
    bool IsOldTagChunk(const Header& h) const;
    // The chunk may go now: "LIST" waits for "id3 ".
    bool Allowed(const Pending& p) const { return p.id != RiffId("LIST") || Written(RiffId("id3 ")); }
    bool Written(uint32_t id) const
    {
        for (const Pending& p : pending_)
            if (p.id == id)
                return p.written;
        return true;
    }
    bool AllWritten() const
    {
        for (const Pending& p : pending_)
            if (!p.written)
                return false;
        return true;
    }
    bool Reserve(uint64_t bytes);
    bool Clear();
    bool Merge();
    // Fills "JUNK" chunks; the start of a trailing one that took nothing, or 0.
    bool Place(uint64_t* trailing);
    bool Append(uint64_t from);
    bool CutTrailingJunk();
    bool WriteRiffSize();

    int fd_;
    uint64_t size_;
    // While this is off, old "cue " chunks stay as they are: a set without markers does not erase
    // the file's cue points.
    bool writeCue_ = false;
    std::vector<Pending> pending_;
};

bool WavPatcher::IsOldTagChunk(const Header& h) const
{
    if (h.id == RiffId("CSET") || h.id == RiffId("id3 ") || h.id == RiffId("cart") || h.id == RiffId("bext"))
        return true;
    if (h.id == RiffId("cue "))
        return writeCue_;
    if (h.id == RiffId("LIST") || h.id == RiffId("DISP")) {
        uint8_t type[4];
        if (h.size < 4 || pread(fd_, type, 4, off_t(h.position + 8)) != 4)
            return false;
        // Other kinds of "LIST" and "DISP" hold data that is not rebuilt here, so they are kept.
        return h.id == RiffId("LIST") ? std::memcmp(type, "INFO", 4) == 0 : LoadLe32(type) == 1;
    }
    return false;
}

// FALLOC_FL_KEEP_SIZE sets blocks aside past the end without changing the length, so size_ stays
// right.
bool WavPatcher::Reserve(uint64_t bytes)
{
    // Clearing the old chunks loses them: first make sure what may have to
    // be appended finds room.
    if (fallocate(fd_, FALLOC_FL_KEEP_SIZE, off_t(size_), off_t(bytes)) == 0)
        return true;
    // A file system without fallocate is no reason to give up: the free space is compared instead,
    // with 64 KiB to spare.
    if (errno != EOPNOTSUPP && errno != ENOSYS)
        return false;
    struct statvfs vfs;
    return fstatvfs(fd_, &vfs) == 0 && uint64_t(vfs.f_bavail) * vfs.f_frsize > bytes + 65536;
}

bool WavPatcher::Clear()
{
    std::vector<uint8_t> zeros(1024, 0);
    Header h;
    for (uint64_t at = 12; ReadHeader(at, &h); at = h.End()) {
        if (h.End() > size_)
            break; // a chunk cut short: nothing past it is ours to change
        if (!IsOldTagChunk(h))
            continue;
        // The size stays, so the following chunks keep their offsets and the walk can go on from
        // the header read before.
        if (!WriteHeader(at, "JUNK", h.size))
            return false;
        for (uint64_t done = 0; done < h.Padded();) {
            const uint64_t n = std::min<uint64_t>(zeros.size(), h.Padded() - done);
            if (!WriteAt(h.position + 8 + done, zeros.data(), n))
                return false;
            done += n;
        }
    }
    return true;
}

bool WavPatcher::Merge()
{
    // Larger free chunks take larger new ones. run is the first "JUNK" of a row and runSize its
    // data bytes so far.
    Header h, run;
    bool inRun = false;
    uint64_t runSize = 0;
    static const uint8_t kZeroHeader[8] = {};
    for (uint64_t at = 12; ReadHeader(at, &h); at = h.End()) {
        if (h.End() > size_)
            break;
        if (h.id != RiffId("JUNK")) {
            if (inRun && !WriteHeader(run.position, "JUNK", runSize))
                return false;
            inRun = false;
            continue;
        }
        if (!inRun) {
            run = h;
            runSize = h.Padded();
            inRun = true;
            continue;
        }
        // The inner header becomes plain data of the run. h was read already, so the walk can
        // still step on from it.
        if (!WriteAt(h.position, kZeroHeader, 8))
            return false;
        // Data of 100 and 50 bytes makes one chunk of 158: the second header's 8 bytes are gained
        // too.
        runSize += 8 + h.Padded();
    }
    return !inRun || WriteHeader(run.position, "JUNK", runSize);
}

bool WavPatcher::Place(uint64_t* trailing)
{
    *trailing = 0;
    Header h;
    uint64_t at = 12;
    while (!AllWritten() && ReadHeader(at, &h)) {
        if (h.id != RiffId("JUNK")) {
            if (h.End() > size_)
                return true;
            at = h.End();
            continue;
        }
        // A "JUNK" chunk at the end may lack its pad byte, so the room is cut to what the file
        // holds.
        uint64_t s = std::min(h.Padded(), size_ - at - 8);
        bool took = false;
        // Exact fits first, then fits that leave a "JUNK" chunk behind.
        for (int pass = 0; pass < 2 && !took; ++pass) {
            for (Pending& p : pending_) {
                if (p.written || !Allowed(p))
                    continue;
                if (p.bytes.empty()) { // a record without fields takes no room
                    p.written = true;
                    continue;
                }
                const uint64_t n = p.bytes.size() - 8;
                // With s = 100 the first pass takes n = 100, the second n up to 92: the 8 bytes
                // left over are the least a "JUNK" header needs, and its size is then 0.
                if (pass == 0 ? n != s : n + 8 > s)
                    continue;
                if (!WriteAt(at, p.bytes.data(), p.bytes.size()))
                    return false;
                p.written = true;
                took = true;
                if (pass == 1 && !WriteHeader(at + 8 + n, "JUNK", s - n - 8))
                    return false;
                at += 8 + n;
                break;
            }
        }
        if (took)
            continue; // at the remainder's header, or past the exact fit
        // This "JUNK" reaches the end of the file and took nothing, so Append may start over it
        // instead of behind it.
        if (at + 8 + s >= size_) {
            *trailing = at;
            return true;
        }
        at += 8 + s;
    }
    return true;
}

bool WavPatcher::Append(uint64_t from)
{
    uint64_t at = from;
    if (at == 0) {
        at = size_;
        if (at & 1) { // the last chunk's missing pad byte
            static const uint8_t kZero = 0;
            if (!WriteAt(at, &kZero, 1))
                return false;
            ++at;
        }
    }
    auto put = [&](uint32_t id) {
        for (Pending& p : pending_) {
            if (p.id != id || p.written || !Allowed(p))
                continue;
            if (!WriteAt(at, p.bytes.data(), p.bytes.size()))
                return false;
            at += p.bytes.size();
            p.written = true;
        }
        return true;
    };
    // "LIST" comes twice because Allowed holds it back until "id3 " is written. If that was placed
    // already it goes on the first try, otherwise on the second.
    for (const char* id : {"CSET", "LIST", "cue ", "id3 ", "LIST", "DISP", "bext", "cart"})
        if (!put(LoadLe32(reinterpret_cast<const uint8_t*>(id))))
            return false;
    // Less than the trailing "JUNK" chunk held: the rest of it goes.
    if (at < size_ && ftruncate(fd_, off_t(at)) != 0)
        return false;
    size_ = at;
    return true;
}

bool WavPatcher::CutTrailingJunk()
{
    Header h;
    for (uint64_t at = 12; ReadHeader(at, &h); at = h.End()) {
        if (h.id == RiffId("JUNK") && h.End() >= size_) {
            if (ftruncate(fd_, off_t(at)) != 0)
                return false;
            size_ = at;
            return true;
        }
        if (h.End() > size_)
            break;
    }
    return true;
}

bool WavPatcher::WriteRiffSize()
{
    // The form's size leaves out its own 8-byte header: a file of 1044 bytes stores 1036. A size
    // beyond the cap is stored as the cap, and from kLargeWaveFile on the reader goes by the
    // file's length.
    const uint64_t size = size_ - 8 < kRiffSizeMax ? size_ - 8 : kRiffSizeMax;
    uint8_t b[4];
    StoreLe32(b, uint32_t(size));
    return WriteAt(4, b, 4);
}

bool WavPatcher::Run(const TagSet& tags)
{
    // Has to be known before Clear, which asks IsOldTagChunk about "cue " chunks.
    writeCue_ = MarkerTagCount(tags) > 0;
    NewChunks c = BuildChunks(tags);
    // The order chunks are tried in for free space.
    pending_ = {{RiffId("cue "), c.cue, c.cue.empty()}, {RiffId("id3 "), c.id3, c.id3.empty()},
                {RiffId("cart"), c.cart, false},        {RiffId("bext"), c.bext, false},
                {RiffId("LIST"), c.list, false},        {RiffId("CSET"), c.cset, false},
                {RiffId("DISP"), c.disp, false}};
    // A chunk that claims more than the file holds (a stream written
    // without its sizes) would take in whatever is appended after it.
    Header h;
    uint64_t at = 12;
    // One byte past the end is let through: the pad byte missing after an odd last chunk, which
    // Append adds.
    for (; ReadHeader(at, &h); at = h.End())
        if (h.End() > size_ + 1)
            return false;
    if (at < size_)
        return false; // a few stray bytes where a chunk header should be
    // The 1 is for that pad byte. The sum assumes that every new chunk has to be appended.
    uint64_t total = 1;
    for (const Pending& p : pending_)
        total += p.bytes.size();
    // The order is needed: room is secured before old tags are wiped, and Merge follows Clear so
    // that it sees the chunks just turned into "JUNK".
    if (!Reserve(total) || !Clear() || !Merge())
        return false;
    uint64_t trailing = 0;
    if (!Place(&trailing))
        return false;
    if (AllWritten()) {
        if (!CutTrailingJunk())
            return false;
    } else if (!Append(trailing)) {
        return false;
    }
    // Comes last, when size_ is final. A failed fsync makes the whole update count as failed.
    return WriteRiffSize() && fsync(fd_) == 0;
}

} // namespace

uint32_t MarkerFrames(int64_t ms, int64_t rate)
{
    return rate > INT32_MAX ? 0 : uint32_t(MillisecondsToFrames(ms, int32_t(rate)));
}

bool UpdateWavTags(const TagSet& tags, const char* path)
{
    // An empty set is turned down before the file is opened; it does not wipe the tags there.
    if (tags.Empty())
        return false;
    const int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    uint8_t head[12];
    // The tests stop at the first failure, so the head is read only from a regular file whose lock
    // was obtained.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              LockFileWithRetry(fd, LOCK_EX, kLockTimeoutSmallFile) == 0 && pread(fd, head, 12, 0) == 12 &&
              std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
    if (ok) {
        WavPatcher patcher(fd, uint64_t(st.st_size));
        ok = patcher.Run(tags);
    }
    close(fd);
    return ok;
}
