#include "audio/meta/tags/ogg_pages.h"

#include "core/files/file_io.h"
#include "core/formats/byte_order.h"

#include <strings.h>
#include <unistd.h>

#include <cstring>

namespace {

struct CrcTable
{
    uint32_t t[256];
    CrcTable()
    {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int b = 0; b < 8; ++b)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
    }
};

} // namespace

bool ReadOggPage(OggPage* page, int fd, uint64_t* offset)
{
    // Byte by byte to the capture pattern: whatever lies before a page is passed over.
    const off_t start = lseek(fd, 0, SEEK_CUR);
    if (start < 0)
        return false;
    uint64_t at = uint64_t(start);
    const char* pattern = "OggS";
    int matched = 0;
    uint8_t c;
    while (matched < 4) {
        if (read(fd, &c, 1) != 1)
            return false;
        ++at;
        if (c == uint8_t(pattern[matched]))
            ++matched;
        else
            matched = c == 'O' ? 1 : 0;
    }
    *offset = at - 4;
    uint8_t h[27];
    std::memcpy(h, "OggS", 4);
    if (ReadFully(fd, h + 4, 23) != 23)
        return false;
    page->capture = LoadLe32(h);
    page->version = h[4];
    page->headerType = h[5];
    page->granule = uint64_t(LoadLe32(h + 6)) | uint64_t(LoadLe32(h + 10)) << 32;
    page->serial = LoadLe32(h + 14);
    page->sequence = LoadLe32(h + 18);
    page->checksum = LoadLe32(h + 22);
    page->segments.resize(h[26]);
    if (ReadFully(fd, page->segments.data(), page->segments.size()) != page->segments.size())
        return false;
    uint64_t length = 0;
    for (uint8_t v : page->segments)
        length += v;
    page->body.resize(length);
    return ReadFully(fd, page->body.data(), length) == length;
}

bool FindVorbisCommentPage(OggPage* page, int fd, uint64_t* offset)
{
    while (ReadOggPage(page, fd, offset)) {
        const std::vector<uint8_t>& b = page->body;
        for (size_t i = 0; i < page->segments.size() && i + 7 <= b.size(); ++i)
            if (b[i] == 3 && strncasecmp(reinterpret_cast<const char*>(&b[i + 1]), "vorbis", 6) == 0)
                return true;
    }
    return false;
}

std::string FormatVorbisComment(const char* key, const char* value)
{
    return std::string(key) + "=" + value;
}

bool CopyFileBytes(int destination, int source, uint64_t count)
{
    uint8_t buffer[2048];
    while (count) {
        const uint64_t want = count < sizeof buffer ? count : sizeof buffer;
        const uint64_t got = ReadFully(source, buffer, want);
        if (got == 0 || !WriteFully(destination, buffer, got))
            return false;
        count -= got;
        if (got < want)
            return count == 0;
    }
    return true;
}

namespace {

// Calls put for each lacing value; the count of values.
template <class Put> uint64_t Lace(uint64_t first, uint64_t total, uint32_t tail, Put put)
{
    uint64_t n = 0;
    if (first) {
        for (uint64_t left = first;; left -= 255) {
            ++n;
            if (left < 255) {
                put(uint8_t(left));
                break;
            }
            put(uint8_t(255));
        }
    }
    uint64_t rest = total >= first + tail ? total - first - tail : 0;
    while (rest > 255) {
        put(uint8_t(255));
        ++n;
        rest -= 255;
    }
    if (rest) {
        put(uint8_t(rest));
        ++n;
    }
    return n;
}

} // namespace

uint32_t CountLacingValues(uint64_t first, uint64_t total, uint32_t tail)
{
    const uint64_t n = Lace(first, total, tail, [](uint8_t) {});
    return n > 255 ? 0 : uint32_t(n);
}

void WriteLacingValues(uint64_t first, uint64_t total, uint32_t tail, uint8_t* out)
{
    if (CountLacingValues(first, total, tail) == 0)
        return;
    Lace(first, total, tail, [&out](uint8_t v) { *out++ = v; });
}

uint32_t OggPageChecksum(const uint8_t* page, uint64_t size)
{
    static const CrcTable table;
    uint32_t crc = 0;
    for (uint64_t i = 0; i < size; ++i) {
        const uint8_t b = (i >= 22 && i < 26) ? 0 : page[i];
        crc = (crc << 8) ^ table.t[((crc >> 24) ^ b) & 0xFF];
    }
    return crc;
}

std::vector<uint8_t> SerializeOggPage(const OggPage& page)
{
    std::vector<uint8_t> out(27 + page.segments.size() + page.body.size());
    StoreLe32(&out[0], page.capture);
    out[4] = page.version;
    out[5] = page.headerType;
    StoreLe32(&out[6], uint32_t(page.granule));
    StoreLe32(&out[10], uint32_t(page.granule >> 32));
    StoreLe32(&out[14], page.serial);
    StoreLe32(&out[18], page.sequence);
    StoreLe32(&out[22], 0);
    out[26] = uint8_t(page.segments.size());
    std::memcpy(&out[27], page.segments.data(), page.segments.size());
    if (!page.body.empty())
        std::memcpy(&out[27 + page.segments.size()], page.body.data(), page.body.size());
    StoreLe32(&out[22], OggPageChecksum(out.data(), out.size()));
    return out;
}
