// Prints the chunk tree of an SDF file (see sdf_dump.h).

#include "devtools/sdfdump/sdf_dump.h"

#include "core/files/buffered_file.h"
#include "core/files/file_handle.h"
#include "core/files/sdf_reader.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {


// Checks a file's magic bytes, opens it through LSDFReader and prints the chunk tree depth first,
// one line per chunk with a short preview of its data. DumpLevel calls itself for containers and
// returns nothing, so a failed read is passed on through the state of the shared reader: Usable()
// is tested after each chunk and again by DumpSdfFile once the walk has ended. Output is written
// as the walk goes, so a damaged file can leave a partial tree on out before the message on err.
constexpr size_t kPreviewBytes = 16;
// Counts bytes of the text, not printed characters: an escaped byte takes four characters but
// counts once.
constexpr size_t kPreviewText = 60;

const char* TypeName(uint16_t type)
{
    switch (type) {
    case kSDFContainer:
        return "container";
    case kSDFByte:
        return "byte";
    case kSDFUInt32:
        return "u32";
    case kSDFUInt64:
        return "u64";
    case kSDFFloat:
        return "float";
    case kSDFText:
        return "text";
    case kSDFRaw:
        return "raw";
    case kSDFEightBytes:
        return "8 bytes";
    default:
        return "type?";
    }
}

// Puts together an integer stored lowest byte first, starting from the highest: bytes 2c 01 00 00
// with n = 4 give 0x12c, or 300. d must hold at least n bytes, and n must not exceed 8.
uint64_t LE(const std::vector<uint8_t>& d, size_t n)
{
    uint64_t v = 0;
    for (size_t i = n; i > 0; --i)
        v = (v << 8) | d[i - 1];
    return v;
}

// A number is decoded only when the data has exactly the size its type needs; with another size it
// falls through to the hex form at the end.
std::string Preview(uint16_t type, const std::vector<uint8_t>& d)
{
    char buf[64];
    if (type == kSDFByte && d.size() == 1) {
        snprintf(buf, sizeof buf, "%u", d[0]);
        return buf;
    }
    if (type == kSDFUInt32 && d.size() == 4) {
        snprintf(buf, sizeof buf, "%llu", (unsigned long long)LE(d, 4));
        return buf;
    }
    if ((type == kSDFUInt64 || type == kSDFEightBytes) && d.size() == 8) {
        snprintf(buf, sizeof buf, "%llu (0x%016llx)", (unsigned long long)LE(d, 8),
                 (unsigned long long)LE(d, 8));
        return buf;
    }
    if (type == kSDFFloat && d.size() == 4) {
        uint32_t bits = static_cast<uint32_t>(LE(d, 4));
        float f;
        memcpy(&f, &bits, 4);
        snprintf(buf, sizeof buf, "%g", f);
        return buf;
    }
    if (type == kSDFText) {
        std::string s = "\"";
        for (size_t i = 0; i < d.size() && d[i] != 0; ++i) {
            // Reached only if a 61st byte exists and is not zero, so a text of exactly 60 bytes
            // gets no dots.
            if (i == kPreviewText) {
                s += "...";
                break;
            }
            unsigned char c = d[i];
            // Escaping control characters keeps each chunk on one line, and escaping quotes and
            // backslashes keeps the end of the text clear. Bytes from 0x80 up pass unchanged, so
            // UTF-8 stays readable.
            if (c < 0x20 || c == '"' || c == '\\') {
                snprintf(buf, sizeof buf, "\\x%02x", c);
                s += buf;
            } else {
                s += static_cast<char>(c);
            }
        }
        return s + "\"";
    }
    std::string s;
    for (size_t i = 0; i < d.size() && i < kPreviewBytes; ++i) {
        snprintf(buf, sizeof buf, "%s%02x", i ? " " : "", d[i]);
        s += buf;
    }
    if (d.size() > kPreviewBytes)
        s += " ...";
    return s;
}

// The iterator must already stand on a chunk, as the loop prints before it calls Next().
void DumpLevel(FILE* out, LSDFReader& r, LSDFChunkIterator& it, int depth)
{
    do {
        const LSDFChunk c = it.Current();
        fprintf(out, "%*s", depth * 2, "");
        if (c.id == kSDFDeletedId)
            fprintf(out, "deleted");
        else
            fprintf(out, "%u", c.id);
        fprintf(out, " %s [%llu bytes at %llu]", TypeName(c.type), (unsigned long long)c.length,
               (unsigned long long)c.position);
        if (c.type == kSDFContainer) {
            fprintf(out, "\n");
            LSDFChunkIterator child;
            if (r.BeginChildren(&child, c))
                DumpLevel(out, r, child, depth + 1);
        } else {
            // Large data is shown by its start only, without loading it all.
            std::vector<uint8_t> head;
            if (c.length > 4096) {
                head.resize(LSDFReader::kFixedRecordSize); // what ReadFixedRecord fills
                if (!r.ReadFixedRecord(c, head.data()))
                    return;
                // Cut to exactly kPreviewBytes, so Preview adds no dots of its own and the format
                // below supplies them. Passing kSDFRaw shows long text as hex too.
                head.resize(kPreviewBytes);
                fprintf(out, " %s ...\n", Preview(kSDFRaw, head).c_str());
            } else {
                if (!r.ReadData(c, &head))
                    return;
                fprintf(out, " %s\n", Preview(c.type, head).c_str());
            }
        }
        if (!r.Usable())
            return;
    } while (it.Next());
}

} // namespace

int DumpSdfFile(const char* path, FILE* out, FILE* err)
{
    LFileHandle file(open(path, O_RDONLY | O_CLOEXEC));
    if (!file.IsOpen()) {
        fprintf(err, "%s: %s\n", path, strerror(errno));
        return 1;
    }
    uint8_t header[12];
    if (pread(file.Descriptor(), header, sizeof header, 0) != (ssize_t)sizeof header ||
        memcmp(header, "lsdf", 4)) {
        fprintf(err, "%s: not an SDF file\n", path);
        return 1;
    }
    // The file's own type is handed to Open below. The top byte is widened before its shift, as a
    // value from 0x80 up would not fit a signed int.
    uint32_t type = header[6] | header[7] << 8 | header[8] << 16 | (uint32_t)header[9] << 24;
    LBufferedFile buffered(file.Descriptor());
    LSDFReader r;
    if (!r.Open(&buffered, type)) {
        fprintf(err, "%s: damaged: bad header, or the root runs past the file\n", path);
        return 1;
    }
    fprintf(out, "%s: version %u, file type %u, flags %u, %llu bytes of chunks\n", path, r.Version(), type,
            r.Flags(), (unsigned long long)r.Root().length);
    LSDFChunkIterator it;
    if (r.BeginRoot(&it))
        DumpLevel(out, r, it, 1);
    if (!r.Usable()) {
        fprintf(err, "%s: damaged: a chunk runs past its container or the file\n", path);
        return 1;
    }
    if (!r.CheckTrailer()) {
        fprintf(err, "%s: trailer missing\n", path);
        return 1;
    }
    return 0;
}
