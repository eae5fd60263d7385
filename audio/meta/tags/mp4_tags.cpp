/*
 * Reads MP4 tags into a tag set and turns a tag set back into atoms. Reading goes from "ftyp" to
 * "moov" to "udta" and hands the item list, the chapters and the Xtra entries to one reader each,
 * in that order, so that Xtra values fill gaps the items left. For writing, FillIlstFromTags loads
 * the item atoms, and SerializeAtom asks an atom for its size and lets it write itself into a
 * buffer of that length. PatchChunkOffsets serves files whose media data has moved: it shifts the
 * chunk tables once they have all been checked.
 */
#include "audio/meta/tags/mp4_tags.h"

#include "audio/meta/tags/marker_tags.h"
#include "audio/meta/tags/picture_recognizer.h"
#include "audio/meta/tags/picture_tags.h"
#include "audio/meta/tags/tag_set.h"
#include "audio/meta/tags/tag_vocabulary.h"
#include "core/files/file_io.h"
#include "core/files/file_lock.h"
#include "core/files/read_at.h"
#include "core/formats/byte_order.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

uint64_t FileSize(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 && st.st_size > 0 ? uint64_t(st.st_size) : 0;
}

// An empty value counts as none, so a later source may still fill the key.
bool HasValue(const TagSet& tags, const char* key)
{
    const char* v = tags.Get(key);
    return v && *v;
}

struct TextItem
{
    const char* atom;
    const char* key;
};

// Reading looks atoms up here; two atoms may lead to one key, as both "\xA9grp" and "catg" give
// CATEGORY. A literal is split after \xA9 where the next letter is a hex digit (A to F), since the
// escape would otherwise swallow it; "\xA9nam" needs no split.
constexpr TextItem kTextItems[] = {
    {"\xA9nam", "TITLE"},
    {"\xA9"
     "ART",
     "ARTIST"},
    {"aART", "ALBUMARTIST"},
    {"\xA9"
     "alb",
     "ALBUM"},
    {"\xA9wrt", "COMPOSER"},
    {"\xA9grp", "CATEGORY"},
    {"\xA9"
     "cmt",
     "COMMENT"},
    {"\xA9isr", "ISRC"},
    {"\xA9gen", "GENRE"},
    {"\xA9too", "ENCODER"},
    {"\xA9"
     "enc",
     "ENCODEDBY"},
    {"catg", "CATEGORY"},
    {"cprt", "COPYRIGHT"},
    {"\xA9lyr", "LYRICS"},
    {"soaa", "ALBUMARTISTSORT"},
    {"soar", "ARTISTSORT"},
    {"soal", "ALBUMSORT"},
    {"sonm", "TITLESORT"},
    {"soco", "COMPOSERSORT"},
};

void SetNumber(TagSet* tags, const char* key, int64_t value)
{
    tags->Set(key, std::to_string(value).c_str());
}

// One child atom of an item: its size and type, and the payload of a "data"
// atom (with its type indicator) or of a freeform item's "mean" and "name"
// (other children leave the payload empty); false when it is damaged (the
// items end there).
bool ReadItemChild(int fd, uint64_t at, uint64_t end, uint64_t* size, std::string* child, uint32_t* indicator,
                   std::vector<uint8_t>* payload)
{
    uint8_t h[16];
    if (at + 8 > end || !ReadFullyAt(fd, at, h, 8))
        return false;
    *size = LoadBe32(h);
    child->assign(reinterpret_cast<const char*>(h + 4), 4);
    payload->clear();
    if (*size < 8 || at + *size > end)
        return false;
    if (*child == "mean" || *child == "name") {
        if (*size < 12)
            return false;
        // One zero byte more than the content ends the payload, so it can be used as a C string;
        // *size does not count it. "mean" and "name" have 12 bytes before their text, "data" has
        // 16.
        payload->assign(*size - 12 + 1, 0);
        return ReadFullyAt(fd, at + 12, payload->data(), *size - 12);
    }
    if (*child != "data")
        return true;
    if (*size < 16 || !ReadFullyAt(fd, at + 8, h + 8, 8))
        return false;
    *indicator = LoadBe32(h + 8) & 0xFFFFFF;
    payload->assign(*size - 16 + 1, 0);
    return ReadFullyAt(fd, at + 16, payload->data(), *size - 16);
}

// The type indicator decides where it names a picture format; with other values the format is
// recognized from the bytes.
const char* CoverExtension(uint32_t indicator, const uint8_t* data, uint64_t size)
{
    if (indicator == 13)
        return ".jpg";
    if (indicator == 14)
        return ".png";
    if (indicator == 27)
        return ".bmp";
    return RecognizePicture(data, size);
}

// Walks the items by their sizes. A damaged size or child ends the whole walk, since the start of
// the next item can no longer be relied on; values set before that stay.
void ReadItems(TagSet* tags, int fd, uint64_t ilst, uint64_t ilstSize)
{
    const uint64_t end = ilst + ilstSize;
    for (uint64_t at = ilst + 8; at + 8 <= end;) {
        uint8_t h[8];
        if (!ReadFullyAt(fd, at, h, 8))
            return;
        const uint64_t itemSize = LoadBe32(h);
        const std::string type(reinterpret_cast<const char*>(h + 4), 4);
        if (itemSize < 8 || at + itemSize > end)
            return;
        // An item holds one data atom per value: two artists, two covers.
        uint64_t dataSize = 0;
        uint32_t indicator = 0;
        std::vector<uint8_t> payload;
        bool first = true;
        std::string child, mean, name;
        std::vector<std::string> freeform;
        uint64_t d = at + 8;
        // d moves by the size of the child just read. Only children that fill the item exactly
        // bring it to the item's end, which the check after the loop requires.
        for (; d < at + itemSize && ReadItemChild(fd, d, at + itemSize, &dataSize, &child, &indicator, &payload);
             d += dataSize) {
            const char* text = reinterpret_cast<const char*>(payload.data());
            if (child == "mean" || child == "name") {
                (child == "mean" ? mean : name) = text;
                continue;
            }
            if (child != "data")
                continue;
            // The text is collected first and stored after the loop, when "mean" and "name" are
            // both known, in whatever order the children come.
            if (type == "----") {
                if (indicator == 1 && text[0])
                    freeform.push_back(text);
                continue;
            }
            const bool later = !first;
            first = false;
            const uint64_t n = dataSize - 16;
            const uint8_t* p = payload.data();
            if (type == "covr") {
                AddPictureData(tags, p, n, CoverExtension(indicator, p, n), "", 0);
                continue;
            }
            // Further data atoms of an item are added to the key's values, not set, so the first
            // one survives. This applies to the text items of the table; other types keep their
            // first value.
            if (later) {
                for (const TextItem& t : kTextItems)
                    if (type == t.atom && p[0])
                        tags->Add(t.key, reinterpret_cast<const char*>(p));
                continue;
            }
            if (type == "trkn" || type == "disk") {
                // The number is in bytes 2 and 3 and the total in bytes 4 and 5: 00 00 00 03 00 0C
                // gives 3 of 12. The payload may end before the total, and a total of 0 means none
                // is known.
                if (n >= 4)
                    SetNumber(tags, type == "trkn" ? "TRACKNUMBER" : "DISKNUMBER", LoadBe16(p + 2));
                if (n >= 6 && LoadBe16(p + 4) != 0)
                    tags->SetGroupValue(type == "trkn" ? "TOTALTRACKS" : "TOTALDISCS",
                                        std::to_string(LoadBe16(p + 4)).c_str(), "M4A");
            } else if (type == "gnre") {
                if (n >= 2) {
                    // The stored genre counts from 1, the list of names from 0.
                    const int32_t g = int32_t(LoadBe16(p)) - 1;
                    if (const char* name = GenreName(g))
                        tags->Set("GENRE", name);
                }
            } else if (type == "tmpo") {
                if (n >= 2)
                    SetNumber(tags, "BPM", LoadBe16(p));
            } else if (type == "cpil") {
                if (n >= 1)
                    SetNumber(tags, "COMPILATION", p[0]);
            } else if (type == "rtng") {
                // A one-byte payload reads with the zero appended as its low byte.
                if (n >= 1)
                    SetNumber(tags, "RATING", LoadBe16(p));
            } else if (type == "\xA9"
                               "day") {
                // Kept whole: a year alone, or a year with its month and day.
                if (p[0])
                    tags->Set("DATE", reinterpret_cast<const char*>(p));
            } else if (type == "catg" && HasValue(*tags, "CATEGORY")) {
                // The grouping atom's content group wins over a podcast category.
            } else {
                for (const TextItem& t : kTextItems)
                    if (type == t.atom && p[0])
                        tags->Set(t.key, reinterpret_cast<const char*>(p));
            }
        }
        // A damaged data atom ends the items, as one past the item's end would.
        if (d != at + itemSize)
            return;
        // A freeform text item is kept whole for a save to MP4: its "mean"
        // and "name" make the key.
        if (!freeform.empty() && !mean.empty() && !name.empty() && !DescribesEncodedSound(name.c_str())) {
            // A "mean" of "a" and a "name" of "b" give the key "M4A/----:a:b", which
            // FillIlstFromTags takes apart again.
            const std::string key = "M4A/----:" + mean + ":" + name;
            for (size_t i = 0; i < freeform.size(); ++i)
                if (i == 0)
                    tags->Set(key.c_str(), freeform[i].c_str());
                else
                    tags->Add(key.c_str(), freeform[i].c_str());
        }
        at += itemSize;
    }
}

// The entries start at byte 17, behind 8 bytes of header, 4 of version and flags, 4 reserved and
// the count. Each has an 8-byte start, a length byte and the title.
void ReadChapters(TagSet* tags, int fd, uint64_t chpl, uint64_t size)
{
    tags->Set("marker_postype", "0");
    const uint64_t end = chpl + size;
    uint8_t count = 0;
    if (!ReadFullyAt(fd, chpl + 16, &count, 1))
        return;
    uint32_t k = 1;
    // k rises with every entry, so ids follow the position in the list even when AddMarkerTag
    // leaves out an equal marker.
    for (uint64_t at = chpl + 17; at + 9 <= end; ++k) {
        uint8_t h[9];
        if (!ReadFullyAt(fd, at, h, 9))
            return;
        const uint64_t start = uint64_t(LoadBe32(h)) << 32 | LoadBe32(h + 4);
        std::string title(h[8], '\0');
        if (!ReadFullyAt(fd, at + 9, title.data(), title.size()))
            return;
        MarkerTag marker;
        marker.id = k;
        marker.name = title.c_str();
        // From units of 100 ns to milliseconds: 15000000 becomes 1500. A chapter has no end of its
        // own, so the marker ends where it starts.
        marker.position = marker.end = int64_t(start / 10000);
        marker.positionType = 0;
        AddMarkerTag(tags, marker);
        at += 9 + h[8];
    }
}

void ReadXtra(TagSet* tags, int fd, uint64_t xtra, uint64_t size)
{
    const uint64_t end = xtra + size;
    for (uint64_t at = xtra + 8; at + 8 <= end;) {
        uint8_t b[4];
        if (!ReadFullyAt(fd, at + 4, b, 4))
            return;
        const uint32_t nameLength = LoadBe32(b);
        // The sum is in 64 bits and cannot wrap, and it is checked before the name is allocated.
        if (nameLength == 0xFFFFFFFF || at + 8 + nameLength > end)
            return;
        std::string name(nameLength, '\0');
        if (!ReadFullyAt(fd, at + 8, name.data(), nameLength))
            return;
        // The stored length may include a closing NUL, which would spoil the comparisons below.
        name.resize(strnlen(name.c_str(), name.size()));
        at += 8 + nameLength + 4; // the value count is skipped
        if (!ReadFullyAt(fd, at, b, 4))
            return;
        // The value size counts itself and the 16-bit value type.
        const uint32_t valueSize = LoadBe32(b);
        // Too small for both the size and the type, so there is no value. The step is at least 4
        // bytes, which keeps the loop moving.
        if (valueSize <= 5) {
            at += 4 + (valueSize == 5 ? 1 : 0);
            continue;
        }
        if (at + valueSize > end)
            return;
        std::string value(valueSize - 6, '\0');
        if (!ReadFullyAt(fd, at + 6, value.data(), value.size()))
            return;
        // The size includes its own 4 bytes, so this lands on the next entry. For a name of 11
        // bytes and a value size of 11, at goes from 0 to 23 and then to 34.
        at += valueSize;
        if (name == "WM/SharedUserRating") {
            // Items were read earlier, so a rating from "rtng" stays; the same holds for the keys
            // below.
            if (!HasValue(*tags, "RATING") && !value.empty())
                SetNumber(tags, "RATING", XtraRatingToRating(uint8_t(value[0])));
        } else if (name == "WM/Producer") {
            if (!HasValue(*tags, "PRODUCER"))
                tags->Set("PRODUCER", value.c_str());
        } else if (name == "WM/Publisher") {
            if (!HasValue(*tags, "ENCODEDBY"))
                tags->Set("ENCODEDBY", value.c_str());
        } else if (!name.empty()) {
            tags->SetGroupValue(name.c_str(), value.c_str(), "WinExp");
        }
    }
}

} // namespace

// *offset must be the start of an atom; sibling atoms are stepped over by their sizes. On success
// it is the found atom's start, and fd is positioned there too. On failure it may have moved, so
// callers start each search with a variable of their own.
bool FindAtomBefore(const char* type, int fd, uint64_t* offset, uint64_t* size, uint64_t limit)
{
    // A parent's recorded end may lie beyond the file, so the file's size bounds the search as
    // well.
    limit = std::min(limit, FileSize(fd));
    while (*offset < limit) {
        uint8_t h[12];
        if (!ReadFullyAt(fd, *offset, h, 12))
            return false;
        const uint64_t atomSize = LoadBe32(h);
        if (atomSize == 0 || atomSize >= limit)
            return false;
        if (memcmp(h + 4, type, 4) == 0) {
            *size = atomSize;
            lseek(fd, off_t(*offset), SEEK_SET);
            return true;
        }
        // Never backwards or in place: a size below 8 would loop.
        if (atomSize < 8)
            return false;
        *offset += atomSize;
    }
    return false;
}

bool FindAtom(const char* type, int fd, uint64_t* offset, uint64_t* size)
{
    return FindAtomBefore(type, fd, offset, size, FileSize(fd));
}

bool ReadMP4Tags(TagSet* tags, const char* path)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool read = false;
    uint8_t h[12];
    uint64_t moov = 0, moovSize = 0, udta = 0, udtaSize = 0;
    // The search for "moov" starts behind "ftyp", whose size is therefore checked first.
    if (ReadFullyAt(fd, 0, h, 12) && memcmp(h + 4, "ftyp", 4) == 0 && LoadBe32(h) >= 8) {
        moov = LoadBe32(h);
        if (FindAtom("moov", fd, &moov, &moovSize)) {
            udta = moov + 8;
            // "udta" alone decides the result: a file that has one counts as read even when none
            // of the three lists is in it.
            read = FindAtomBefore("udta", fd, &udta, &udtaSize, moov + moovSize);
        }
    }
    if (read) {
        const uint64_t udtaEnd = udta + udtaSize;
        uint64_t meta = udta + 8, metaSize = 0;
        if (FindAtomBefore("meta", fd, &meta, &metaSize, udtaEnd)) {
            // "meta" has 4 bytes of version and flags behind its header, so its children start at
            // 12 and not at 8.
            uint64_t ilst = meta + 12, ilstSize = 0;
            if (FindAtomBefore("ilst", fd, &ilst, &ilstSize, meta + metaSize))
                ReadItems(tags, fd, ilst, ilstSize);
        }
        uint64_t chpl = udta + 8, chplSize = 0;
        if (FindAtomBefore("chpl", fd, &chpl, &chplSize, udtaEnd))
            ReadChapters(tags, fd, chpl, chplSize);
        // Last on purpose: ReadXtra leaves RATING and ENCODEDBY alone when the items have set
        // them.
        uint64_t xtra = udta + 8, xtraSize = 0;
        if (FindAtomBefore("Xtra", fd, &xtra, &xtraSize, udtaEnd))
            ReadXtra(tags, fd, xtra, xtraSize);
    }
    close(fd);
    return read;
}

namespace {

// Writes the low bytes of value, highest first, and returns the place behind them, so calls can be
// chained. 258 in 4 bytes is 00 00 01 02; bits above the given width are dropped.
uint8_t* PutBE(uint8_t* out, uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        *out++ = uint8_t(value >> (8 * i));
    return out;
}

// The size test keeps memcpy from being called with the null pointer an empty vector may give.
uint8_t* PutBytes(uint8_t* out, const void* data, size_t size)
{
    if (size)
        std::memcpy(out, data, size);
    return out + size;
}

// Holds larger values at 65535 where a plain cast would wrap 65537 to 1.
uint16_t Clamp16(uint32_t v)
{
    return uint16_t(std::min<uint32_t>(v, 0xFFFF));
}

// A file that yields fewer bytes than its size promised is a failure.
bool ReadWholeFileBytes(const std::string& path, std::vector<uint8_t>* out)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const uint64_t size = FileSize(fd);
    out->resize(size);
    const bool ok = ReadFully(fd, out->data(), size) == size;
    close(fd);
    return ok;
}

struct SlotKey
{
    const char* item;
    uint32_t typeCode;
    const char* key; // null: kept as the writer filled it
};

// The index here is the index in Mp4IlstAtom::slots: the constructor and FillIlstFromTags both
// pair the two by position. The order is also the order of the items in the written list.
constexpr SlotKey kSlots[kIlstSlotCount] = {
    {"trkn", 0, "TRACKNUMBER"},
    {"disk", 0, "DISKNUMBER"},
    {"\xA9nam", 1, "TITLE"},
    {"\xA9"
     "alb",
     1, "ALBUM"},
    {"\xA9"
     "ART",
     1, "ARTIST"},
    {"aART", 1, "ALBUMARTIST"},
    {"\xA9gen", 1, "GENRE"},
    {"tmpo", 21, "BPM"},
    {"\xA9wrt", 1, "COMPOSER"},
    // The content group is the grouping atom, as ID3's TIT1 is; catg (a
    // podcast's category) is read when the file has no grouping.
    {"catg", 1, nullptr},
    {"\xA9"
     "day",
     1, "DATE"},
    {"rtng", 21, "RATING"},
    {"\xA9"
     "cmt",
     1, "COMMENT"},
    {"cprt", 1, "COPYRIGHT"},
    {"\xA9too", 1, "ENCODER"},
    {"\xA9"
     "enc",
     1, "ENCODEDBY"},
    {"desc", 1, nullptr},
    {"\xA9grp", 1, "CATEGORY"},
    {"keyw", 1, nullptr},
    {"tven", 1, nullptr},
    {"tvnn", 1, nullptr},
    {"tvsh", 1, nullptr},
    {"\xA9isr", 1, "ISRC"},
    {"\xA9lyr", 1, "LYRICS"},
    {"soaa", 1, "ALBUMARTISTSORT"},
    {"soar", 1, "ARTISTSORT"},
    {"soal", 1, "ALBUMSORT"},
    {"sonm", 1, "TITLESORT"},
    {"soco", 1, "COMPOSERSORT"},
    {"cpil", 21, "COMPILATION"},
    {"covr", 13, nullptr},
};

// Goes through unsigned bytes, because a signed char of 0xA9 would extend its sign over the higher
// bytes. "covr" gives 0x636F7672.
uint32_t TypeOf(const char* item)
{
    const uint8_t* b = reinterpret_cast<const uint8_t*>(item);
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

bool EndsWithIgnoringCase(const std::string& text, const char* end)
{
    const size_t n = strlen(end);
    return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, end) == 0;
}

} // namespace

// Write gets no bound, so Size must return exactly what Write puts out. The buffer starts as
// zeros, and some atoms step over reserved bytes instead of writing them.
std::vector<uint8_t> SerializeAtom(const Mp4Atom& atom)
{
    std::vector<uint8_t> out(atom.Size(), 0);
    if (!out.empty())
        atom.Write(out.data());
    return out;
}

uint8_t* Mp4PlainAtom::Write(uint8_t* out) const
{
    out = PutBE(out, size_, 4);
    return PutBE(out, type_, 4);
}

uint8_t* Mp4HdlrAtom::Write(uint8_t* out) const
{
    out = PutBE(out, Size(), 4);
    out = PutBE(out, Type(), 4);
    *out++ = version;
    out = PutBE(out, flags, 3);
    out = PutBE(out, 0, 4);
    out = PutBE(out, handlerType, 4);
    // Steps over bytes that SerializeAtom has already zeroed; a caller with a buffer of its own
    // must clear it first. The atom takes 33 bytes in all.
    return out + 13; // 12 reserved bytes and an empty name
}

uint8_t* Mp4StcoAtom::Write(uint8_t* out) const
{
    out = PutBE(out, Size(), 4);
    out = PutBE(out, Type(), 4);
    *out++ = version;
    out = PutBE(out, flags, 3);
    out = PutBE(out, offsets.size(), 4);
    for (uint32_t o : offsets)
        out = PutBE(out, o, 4);
    return out;
}

std::vector<uint8_t> Mp4DataAtom::Payload() const
{
    std::vector<uint8_t> p;
    switch (typeCode) {
    case 0:
        // Track 3 of 12 becomes 00 00 00 03 00 0C 00 00, a disc number the same without the last
        // two bytes. ReadItems takes the values from these places.
        if (itemName == Mp4Type("trkn") || itemName == Mp4Type("disk")) {
            // Numbers and totals as 16-bit values, so 300 stays 300.
            p.resize(itemName == Mp4Type("trkn") ? 8 : 6, 0);
            PutBE(p.data() + 2, Clamp16(number), 2);
            PutBE(p.data() + 4, Clamp16(secondNumber), 2);
        }
        break;
    case 1:
        p.assign(text.begin(), text.end());
        break;
    case 13:
    case 14:
        ReadWholeFileBytes(picturePath, &p);
        break;
    case 21:
        // A tempo is a 16-bit value on its own, as other readers take it;
        // a 4-byte payload would read to them as 65536 times the tempo.
        if (itemName == Mp4Type("cpil")) {
            p.assign(1, uint8_t(number != 0));
            break;
        }
        // The number goes into the first two bytes in both widths: a tempo of 120 is 00 78, a
        // rating of 80 is 00 50 00 00. ReadItems reads the rating back from the same two bytes.
        p.resize(itemName == Mp4Type("tmpo") ? 2 : 4, 0);
        PutBE(p.data(), Clamp16(number), 2);
        break;
    default:
        break;
    }
    return p;
}

// 16 bytes come before the payload: size, type, version with the type code, and 4 zero bytes.
// ReadItemChild expects the same layout.
uint8_t* Mp4DataAtom::Write(uint8_t* out) const
{
    const std::vector<uint8_t> p = Payload();
    out = PutBE(out, 16 + p.size(), 4);
    out = PutBE(out, Type(), 4);
    *out++ = version;
    out = PutBE(out, typeCode, 3);
    out = PutBE(out, 0, 4);
    return PutBytes(out, p.data(), p.size());
}

Mp4ItemAtom::Mp4ItemAtom(uint32_t name, uint32_t typeCode)
{
    data.itemName = name;
    data.typeCode = typeCode;
}

// Each further text is a data atom of its own with 16 bytes before it. Texts "A" and "BC" make 8 +
// 17 + 18 = 43.
uint32_t Mp4ItemAtom::Size() const
{
    uint32_t size = 8 + data.Size();
    for (const std::string& t : moreTexts)
        size += uint32_t(16 + t.size());
    return size;
}

uint8_t* Mp4ItemAtom::Write(uint8_t* out) const
{
    out = PutBE(out, Size(), 4);
    out = PutBE(out, Type(), 4);
    out = data.Write(out);
    for (const std::string& t : moreTexts) {
        // The copy keeps the item name and type code, so further values are written just like the
        // first. Only text items get further values.
        Mp4DataAtom more = data;
        more.text = t;
        out = more.Write(out);
    }
    return out;
}

Mp4IlstAtom::Mp4IlstAtom()
{
    for (int i = 0; i < kIlstSlotCount; ++i)
        slots[i] = Mp4ItemAtom(TypeOf(kSlots[i].item), kSlots[i].typeCode);
}

// Must pass over the same absent slots and pictures as Write, or the size in the header would not
// match the bytes that follow.
uint32_t Mp4IlstAtom::Size() const
{
    uint32_t size = 8;
    for (const Mp4ItemAtom& s : slots)
        if (s.present)
            size += s.Size();
    for (const Mp4ItemAtom& p : pictures)
        if (p.present)
            size += p.Size();
    for (const std::string& f : freeform)
        size += uint32_t(f.size());
    return size;
}

uint8_t* Mp4IlstAtom::Write(uint8_t* out) const
{
    out = PutBE(out, Size(), 4);
    out = PutBE(out, Type(), 4);
    for (const Mp4ItemAtom& s : slots)
        if (s.present)
            out = s.Write(out);
    for (const Mp4ItemAtom& p : pictures)
        if (p.present)
            out = p.Write(out);
    for (const std::string& f : freeform)
        out = PutBytes(out, f.data(), f.size());
    return out;
}

uint8_t* Mp4MetaAtom::Write(uint8_t* out) const
{
    out = PutBE(out, Size(), 4);
    out = PutBE(out, Type(), 4);
    *out++ = version;
    out = PutBE(out, flags, 3);
    out = hdlr.Write(out);
    return ilst.Write(out);
}

// Without chapters the size is 0 and Write puts nothing out, so "udta" has no empty chapter atom.
// One chapter "Intro" makes 17 + 9 + 5 = 31. Titles count up to 255 bytes, the most their length
// byte can say.
uint32_t Mp4ChplAtom::Size() const
{
    if (chapters.empty())
        return 0;
    uint32_t size = 17;
    for (const MarkerChapter& c : chapters)
        size += 9 + uint32_t(std::min<size_t>(c.title.size(), 255));
    return size;
}

uint8_t* Mp4ChplAtom::Write(uint8_t* out) const
{
    if (chapters.empty())
        return out;
    out = PutBE(out, Size(), 4);
    out = PutBE(out, Type(), 4);
    *out++ = version;
    out = PutBE(out, flags, 3);
    out = PutBE(out, 0, 4);
    *out++ = uint8_t(std::min<size_t>(chapters.size(), 255));
    for (const MarkerChapter& c : chapters) {
        const size_t n = std::min<size_t>(c.title.size(), 255);
        out = PutBE(out, c.start, 8);
        *out++ = uint8_t(n);
        out = PutBytes(out, c.title.data(), n);
    }
    return out;
}

// An entry is its size, the name's length, the name, a value count of 1, the value's size, its
// type and the value. A name of 11 bytes with a value of 5 makes 34 in all; the value's size field
// says 11, since it counts itself and the type. size_ grows along with the bytes, as it becomes
// the atom's size.
void Mp4XtraAtom::AddEntry(const std::string& name, uint16_t type, const std::string& value)
{
    std::string e;
    auto be = [&e](uint64_t v, int n) {
        for (int i = n - 1; i >= 0; --i)
            e += char(v >> (8 * i) & 0xFF);
    };
    const uint32_t size = uint32_t(4 + 4 + name.size() + 4 + 4 + 2 + value.size());
    be(size, 4);
    be(name.size(), 4);
    e += name;
    be(1, 4);
    be(6 + value.size(), 4);
    be(type, 2);
    e += value;
    entries_ += e;
    size_ += size;
}

void Mp4XtraAtom::AddRating(uint8_t rating)
{
    // The value is 8 bytes long with the rating in the first, which is the one ReadXtra takes.
    AddEntry("WM/SharedUserRating", 19, std::string(1, char(rating)) + std::string(7, '\0'));
}

void Mp4XtraAtom::AddText(const std::string& name, const std::string& value)
{
    AddEntry(name, 8, value + std::string(2, '\0'));
}

uint8_t* Mp4XtraAtom::Write(uint8_t* out) const
{
    if (Size() == 0)
        return out;
    out = PutBE(out, size_, 4);
    out = PutBE(out, Type(), 4);
    return PutBytes(out, entries_.data(), entries_.size());
}

// The order of children is fixed here. Empty chapter and Xtra atoms return out unchanged and leave
// no trace.
uint8_t* Mp4UdtaAtom::Write(uint8_t* out) const
{
    out = PutBE(out, Size(), 4);
    out = PutBE(out, Type(), 4);
    out = meta.Write(out);
    out = chpl.Write(out);
    return xtra.Write(out);
}

namespace {

// A track's (or disc's) count wherever the source kept it: our M4A group,
// a Vorbis TRACKTOTAL or TOTALTRACKS (DISCTOTAL, TOTALDISCS), or the
// "3/12" of an ID3 number; 0 when none holds one.
uint32_t TotalOf(const TagSet& tags, bool track, const std::string& number)
{
    const char* const keys[] = {track ? "M4A/TOTALTRACKS" : "M4A/TOTALDISCS", track ? "TRACKTOTAL" : "DISCTOTAL",
                                track ? "TOTALTRACKS" : "TOTALDISCS"};
    // The keys are tried in order, and one whose number is not above 0 gives way to the next. Only
    // when none helps is the text after a slash used: "3/12" gives 12.
    for (const char* key : keys) {
        const char* total = tags.Get(key);
        const long n = total ? strtol(total, nullptr, 10) : 0;
        if (n > 0)
            return uint32_t(n);
    }
    const size_t slash = number.find('/');
    const long n = slash == std::string::npos ? 0 : strtol(number.c_str() + slash + 1, nullptr, 10);
    return n > 0 ? uint32_t(n) : 0;
}

} // namespace

// Fills the atom's three parts in turn: the fixed slots, the freeform items kept from an earlier
// MP4 read, and the pictures. A slot without a value is not marked present and so is not written.
void FillIlstFromTags(Mp4IlstAtom* ilst, const TagSet& tags)
{
    for (int i = 0; i < kIlstSlotCount; ++i) {
        const SlotKey& slot = kSlots[i];
        if (!slot.key)
            continue;
        const char* value = tags.Get(slot.key);
        if (!value || !*value)
            continue;
        const std::string text = std::string(value).substr(0, 259);
        Mp4ItemAtom& item = ilst->slots[i];
        // Negative numbers and text without a leading number become 0; "3/12" gives 3, as strtol
        // stops at the slash.
        const uint32_t number = uint32_t(std::max(0L, strtol(text.c_str(), nullptr, 10)));
        if (strcmp(slot.key, "TRACKNUMBER") == 0 || strcmp(slot.key, "DISKNUMBER") == 0) {
            item.data.number = number;
            item.data.secondNumber = TotalOf(tags, strcmp(slot.key, "TRACKNUMBER") == 0, text);
        } else if (slot.typeCode == 21) {
            item.data.number = number;
        } else {
            item.data.text = text;
            // Value 0 is the text set above, so the further values start at 1. Empty ones would
            // make data atoms without text and are left out.
            const std::vector<std::string> values = tags.Values(slot.key);
            for (size_t v = 1; v < values.size(); ++v)
                if (!values[v].empty())
                    item.moreTexts.push_back(values[v].substr(0, 259));
        }
        item.present = true;
    }
    // Emptied first, so filling the same atom again does not repeat the items.
    ilst->freeform.clear();
    for (LStringMapNode* node = tags.Map().First(); node; node = LStringMap::Next(node)) {
        const std::string& key = node->key;
        if (key.compare(0, 9, "M4A/----:") != 0 || !node->value)
            continue;
        // The prefix has 9 characters, so the next colon ends the "mean" part; a name may have
        // colons of its own. Keys with either part empty are left out, as ReadItems does not make
        // them.
        const size_t colon = key.find(':', 9);
        if (colon == std::string::npos || colon == 9 || colon + 1 == key.size())
            continue;
        const std::string mean = key.substr(9, colon - 9), name = key.substr(colon + 1);
        std::string item;
        const auto atom = [](const char* type, const std::string& head, const std::string& body) {
            const uint32_t n = uint32_t(8 + head.size() + body.size());
            return std::string{char(n >> 24), char(n >> 16 & 0xFF), char(n >> 8 & 0xFF), char(n & 0xFF)} + type +
                   head + body;
        };
        std::string body = atom("mean", std::string(4, '\0'), mean) + atom("name", std::string(4, '\0'), name);
        bool any = false;
        for (const std::string& value : tags.Values(key.c_str()))
            if (!value.empty()) {
                // The length is given because the literal has NULs in it. Its 8 bytes are type
                // indicator 1, which ReadItems requires for freeform text, and 4 zero bytes.
                body += atom("data", std::string("\0\0\0\1\0\0\0\0", 8), value);
                any = true;
            }
        if (any)
            ilst->freeform.push_back(atom("----", "", body));
    }
    const int32_t count = GetImageCount(tags);
    if (count == 0)
        return;
    // Each picture gets an item of its own. Those without a usable path or with another extension
    // are not marked present, and both Size and Write pass over them.
    ilst->pictures.assign(size_t(std::max(count, 0)), Mp4ItemAtom(Mp4Type("covr"), 13));
    for (int32_t i = 0; i < count; ++i) {
        std::string path, description;
        uint8_t type = 0;
        if (!GetPicture(tags, uint32_t(i), &path, &description, &type))
            continue;
        Mp4ItemAtom& picture = ilst->pictures[size_t(i)];
        picture.data.picturePath = path;
        if (EndsWithIgnoringCase(path, ".jpg") || EndsWithIgnoringCase(path, ".jpeg")) {
            // The code is written as the type indicator and also tells Payload to take its bytes
            // from the picture's file.
            picture.data.typeCode = 13;
            picture.present = true;
        } else if (EndsWithIgnoringCase(path, ".png")) {
            picture.data.typeCode = 14;
            picture.present = true;
        }
    }
}

namespace {

struct StcoTable
{
    uint64_t offset = 0;
    std::vector<uint32_t> entries;
};

// The chunk offset tables below the container's children; false for a table
// or size this file's patching does not take.
bool CollectTables(int fd, uint64_t start, uint64_t end, int depth, std::vector<StcoTable>* tables)
{
    static const char* const kPath[] = {"trak", "mdia", "minf", "stbl"};
    for (uint64_t at = start; at + 8 <= end;) {
        uint8_t h[8];
        if (!ReadFullyAt(fd, at, h, 8))
            return false;
        const uint64_t size = LoadBe32(h);
        if (size == 1 || size < 8 || at + size > end)
            return false; // a 64-bit size, an atom to the end of the file or a broken one
        if (depth < 4 && memcmp(h + 4, kPath[depth], 4) == 0) {
            if (!CollectTables(fd, at + 8, at + size, depth + 1, tables))
                return false;
        } else if (depth == 4 && memcmp(h + 4, "co64", 4) == 0) {
            // This table has 64-bit offsets. Refusing it fails the whole patch before anything is
            // written.
            return false;
        } else if (depth == 4 && memcmp(h + 4, "stco", 4) == 0 && size > 11) {
            uint8_t c[8];
            if (!ReadFullyAt(fd, at + 8, c, 8))
                return false;
            const uint64_t count = LoadBe32(c + 4);
            // count comes from the file. It is checked in 64 bits against the atom's size before
            // memory is taken for it.
            if (16 + 4 * count > size)
                return false;
            StcoTable table;
            table.offset = at;
            std::vector<uint8_t> raw(4 * count);
            if (!ReadFullyAt(fd, at + 16, raw.data(), raw.size()))
                return false;
            for (uint64_t i = 0; i < count; ++i)
                table.entries.push_back(LoadBe32(raw.data() + 4 * i));
            tables->push_back(std::move(table));
        }
        at += size;
    }
    return true;
}

} // namespace

// Adds delta to each chunk offset of the file at path. Mp4Writer runs it on its temporary copy,
// after the sizes of the enclosing atoms were corrected, since the walk to the tables goes by
// those sizes. On false the copy is thrown away.
bool PatchChunkOffsets(const char* path, uint32_t delta)
{
    const int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = LockFileWithRetry(fd, LOCK_EX, kLockTimeoutSmallFile) == 0;
    uint8_t h[8];
    uint64_t moov = 0, moovSize = 0;
    ok = ok && ReadFullyAt(fd, 0, h, 8) && LoadBe32(h) >= 8;
    if (ok) {
        moov = LoadBe32(h);
        ok = FindAtom("moov", fd, &moov, &moovSize);
    }
    std::vector<StcoTable> tables;
    ok = ok && CollectTables(fd, moov + 8, moov + moovSize, 0, &tables);
    // The sum is taken in 64 bits so that it shows an overflow instead of wrapping: 4294967000 +
    // 500 is refused.
    for (const StcoTable& t : tables)
        for (uint32_t e : t.entries)
            ok = ok && uint64_t(e) + delta <= 0xFFFFFFFFull;
    // Every table is checked before the first is changed.
    for (size_t i = 0; ok && i < tables.size(); ++i) {
        std::vector<uint8_t> raw(4 * tables[i].entries.size());
        for (size_t k = 0; k < tables[i].entries.size(); ++k)
            PutBE(raw.data() + 4 * k, tables[i].entries[k] + delta, 4);
        // The entries start 16 bytes into the table's atom, behind the header, version and flags,
        // and the count. Their number stays the same, so the atom keeps its size.
        ok = pwrite(fd, raw.data(), raw.size(), off_t(tables[i].offset + 16)) == ssize_t(raw.size());
    }
    close(fd);
    return ok;
}
