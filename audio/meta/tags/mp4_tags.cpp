#include "audio/meta/tags/mp4_tags.h"

#include "audio/meta/tags/marker_tags.h"
#include "audio/meta/tags/picture_tags.h"
#include "audio/meta/tags/tag_set.h"
#include "audio/meta/tags/tag_vocabulary.h"
#include "core/files/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

uint32_t Be32(const uint8_t* b)
{
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

uint16_t Be16(const uint8_t* b)
{
    return uint16_t(b[0] << 8 | b[1]);
}

uint64_t FileSize(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 && st.st_size > 0 ? uint64_t(st.st_size) : 0;
}

bool HasValue(const TagSet& tags, const char* key)
{
    const char* v = tags.Get(key);
    return v && *v;
}

bool ReadAt(int fd, uint64_t at, void* out, uint64_t size)
{
    return pread(fd, out, size, off_t(at)) == ssize_t(size);
}

struct TextItem
{
    const char* atom;
    const char* key;
};

constexpr TextItem kTextItems[] = {
    {"\xA9nam", "TITLE"},     {"\xA9" "ART", "ARTIST"},  {"aART", "ALBUMARTIST"}, {"\xA9" "alb", "ALBUM"},
    {"\xA9wrt", "COMPOSER"},  {"\xA9grp", "CATEGORY"},   {"\xA9" "cmt", "COMMENT"}, {"\xA9isr", "ISRC"},
    {"\xA9gen", "GENRE"},     {"\xA9too", "ENCODER"},    {"\xA9" "enc", "ENCODEDBY"}, {"catg", "CATEGORY"},
    {"cprt", "COPYRIGHT"},
};

void SetNumber(TagSet* tags, const char* key, int64_t value)
{
    tags->Set(key, std::to_string(value).c_str());
}

void ReadItems(TagSet* tags, int fd, uint64_t ilst, uint64_t ilstSize)
{
    const uint64_t end = ilst + ilstSize;
    for (uint64_t at = ilst + 8; at + 8 <= end;) {
        uint8_t h[12];
        if (!ReadAt(fd, at, h, 12))
            return;
        const uint64_t itemSize = Be32(h);
        const std::string type(reinterpret_cast<const char*>(h + 4), 4);
        const uint64_t dataSize = Be32(h + 8);
        if (dataSize < 16 || itemSize < 8 || at + 8 + dataSize > end)
            return;
        uint8_t d[8];
        if (!ReadAt(fd, at + 16, d, 8))
            return;
        const uint32_t indicator = Be32(d);
        std::vector<uint8_t> payload(dataSize - 16 + 1, 0);
        if (!ReadAt(fd, at + 24, payload.data(), dataSize - 16))
            return;
        const uint64_t n = dataSize - 16;
        const uint8_t* p = payload.data();
        if (type == "trkn" || type == "disk") {
            if (n >= 4)
                SetNumber(tags, type == "trkn" ? "TRACKNUMBER" : "DISKNUMBER", Be16(p + 2));
            if (n >= 6 && Be16(p + 4) != 0)
                tags->SetGroupValue(type == "trkn" ? "TOTALTRACKS" : "TOTALDISCS", std::to_string(Be16(p + 4)).c_str(),
                                    "M4A");
        } else if (type == "gnre") {
            if (n >= 2) {
                const int32_t g = int32_t(Be16(p)) - 1;
                if (const char* name = GenreName(g))
                    tags->Set("GENRE", name);
            }
        } else if (type == "tmpo") {
            if (n >= 2)
                SetNumber(tags, "BPM", Be16(p));
        } else if (type == "rtng") {
            // A one-byte payload reads with the zero appended as its low byte.
            if (n >= 1)
                SetNumber(tags, "RATING", Be16(p));
        } else if (type == "covr") {
            AddPictureData(tags, p, n, indicator == 13 ? ".jpg" : ".png", "", 0);
        } else if (type == "\xA9" "day") {
            SetDateYear(tags, reinterpret_cast<const char*>(p));
        } else {
            for (const TextItem& t : kTextItems)
                if (type == t.atom && p[0])
                    tags->Set(t.key, reinterpret_cast<const char*>(p));
        }
        at += itemSize;
    }
}

void ReadChapters(TagSet* tags, int fd, uint64_t chpl, uint64_t size)
{
    tags->Set("marker_postype", "0");
    const uint64_t end = chpl + size;
    uint8_t count = 0;
    if (!ReadAt(fd, chpl + 16, &count, 1))
        return;
    uint32_t k = 1;
    for (uint64_t at = chpl + 17; at + 9 <= end; ++k) {
        uint8_t h[9];
        if (!ReadAt(fd, at, h, 9))
            return;
        const uint64_t start = uint64_t(Be32(h)) << 32 | Be32(h + 4);
        std::string title(h[8], '\0');
        if (!ReadAt(fd, at + 9, title.data(), title.size()))
            return;
        MarkerTag marker;
        marker.id = k;
        marker.name = title.c_str();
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
        if (!ReadAt(fd, at + 4, b, 4))
            return;
        const uint32_t nameLength = Be32(b);
        if (nameLength == 0xFFFFFFFF || at + 8 + nameLength > end)
            return;
        std::string name(nameLength, '\0');
        if (!ReadAt(fd, at + 8, name.data(), nameLength))
            return;
        name.resize(strnlen(name.c_str(), name.size()));
        at += 8 + nameLength + 4; // the value count is skipped
        if (!ReadAt(fd, at, b, 4))
            return;
        const uint32_t valueSize = Be32(b);
        at += 4;
        if (valueSize <= 5) {
            if (valueSize == 5)
                at += 1;
            continue;
        }
        if (at + valueSize > end)
            return;
        std::string value(valueSize - 6, '\0');
        if (!ReadAt(fd, at + 2, value.data(), value.size()))
            return;
        at += valueSize;
        if (name == "WM/SharedUserRating") {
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

bool FindAtomBefore(const char* type, int fd, uint64_t* offset, uint64_t* size, uint64_t limit)
{
    limit = std::min(limit, FileSize(fd));
    while (*offset < limit) {
        uint8_t h[12];
        if (!ReadAt(fd, *offset, h, 12))
            return false;
        const uint64_t atomSize = Be32(h);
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
    if (ReadAt(fd, 0, h, 12) && memcmp(h + 4, "ftyp", 4) == 0 && Be32(h) >= 8) {
        moov = Be32(h);
        if (FindAtom("moov", fd, &moov, &moovSize)) {
            udta = moov + 8;
            read = FindAtomBefore("udta", fd, &udta, &udtaSize, moov + moovSize);
        }
    }
    if (read) {
        const uint64_t udtaEnd = udta + udtaSize;
        uint64_t meta = udta + 8, metaSize = 0;
        if (FindAtomBefore("meta", fd, &meta, &metaSize, udtaEnd)) {
            uint64_t ilst = meta + 12, ilstSize = 0;
            if (FindAtomBefore("ilst", fd, &ilst, &ilstSize, meta + metaSize))
                ReadItems(tags, fd, ilst, ilstSize);
        }
        uint64_t chpl = udta + 8, chplSize = 0;
        if (FindAtomBefore("chpl", fd, &chpl, &chplSize, udtaEnd))
            ReadChapters(tags, fd, chpl, chplSize);
        uint64_t xtra = udta + 8, xtraSize = 0;
        if (FindAtomBefore("Xtra", fd, &xtra, &xtraSize, udtaEnd))
            ReadXtra(tags, fd, xtra, xtraSize);
    }
    close(fd);
    return read;
}
