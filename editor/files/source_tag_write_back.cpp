/*
 * Checks that tags can be added to a sound file without touching its sound, then swaps in the
 * tagged copy. ReadSoundPayload picks a container parser by extension; each parser walks the bytes
 * from start to end, refuses what it can't account for and returns the sound as pieces.
 * WriteTagsIntoOpenedFile maps the file, takes its payload, copies it to a sibling, tags the
 * sibling and parses that again. Only equal pieces, a real change and an unchanged original lead
 * to the commit, after which the caches get their new record.
 */
#include "editor/files/source_tag_write_back.h"

#include "audio/analysis/cache_retention.h"
#include "audio/io/flac/flac_decoder.h"
#include "audio/io/flac/flac_encoder.h"
#include "audio/io/mp3/mpeg_frame_header.h"
#include "audio/meta/tags/ogg_pages.h"
#include "audio/storage/audinfo.h"
#include "audio/storage/cache_ids.h"
#include "core/files/file_io.h"
#include "core/files/replace_file.h"
#include "core/text/paths.h"
#include "editor/files/file_loader.h"
#include "editor/files/save_commands.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Built byte by byte, so p needs no alignment and the host's byte order doesn't matter. The caller
// has to make sure that four bytes are readable.
uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t Be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// A copy, so the pieces stay valid after the mapping they came from is gone.
std::string Bytes(const uint8_t* p, size_t n)
{
    return std::string(reinterpret_cast<const char*>(p), n);
}

// RIFF/WAVE and FORM/AIFF alike: chunks that fill the container exactly,
// the format chunk and the sample chunk once each.
bool ReadChunkedPayload(const uint8_t* p, size_t size, bool bigEndian, const char* formatId,
                        const char* dataId, LSoundPayload* out)
{
    if (size < 12)
        return false;
    // The size field leaves out the first 8 bytes: a file of 1044 bytes stores 1036. The sum is
    // made in 64 bits, so a field near the 32-bit limit can't wrap round to a small size.
    const uint64_t declared = uint64_t(bigEndian ? Be32(p + 4) : Le32(p + 4)) + 8;
    if (declared != size)
        return false;
    std::string format, data;
    int formats = 0, datas = 0;
    size_t at = 12;
    while (at < size) {
        if (size - at < 8)
            return false;
        const uint64_t length = bigEndian ? Be32(p + at + 4) : Le32(p + at + 4);
        const uint64_t body = at + 8;
        // The subtraction can't wrap, because the check above left at least 8 bytes and so body <=
        // size.
        if (length > size - body)
            return false;
        if (memcmp(p + at, formatId, 4) == 0) {
            format = Bytes(p + body, size_t(length));
            ++formats;
        } else if (memcmp(p + at, dataId, 4) == 0) {
            data = Bytes(p + body, size_t(length));
            ++datas;
        }
        // Chunks start at even offsets, so an odd length is followed by a pad byte: body 100 and
        // length 5 give 106. In a file of 105 bytes that is size + 1, which is pulled back to 105
        // so that the loop ends exactly at the end.
        uint64_t next = body + length + (length & 1);
        // A last odd chunk without its pad byte still ends the file.
        if (next == size + 1 && (length & 1))
            next = size;
        at = size_t(next);
    }
    if (at != size || formats != 1 || datas != 1)
        return false;
    out->pieces = {std::move(format), std::move(data)};
    return true;
}

bool ReadFlacPayload(const uint8_t* p, size_t size, LSoundPayload* out)
{
    if (size < 8 || memcmp(p, "fLaC", 4) != 0)
        return false;
    size_t at = 4;
    bool last = false;
    bool first = true;
    std::string info;
    while (!last) {
        if (size - at < 4)
            return false;
        last = p[at] & 0x80;
        const uint8_t type = p[at] & 0x7F;
        const size_t length = size_t(p[at + 1]) << 16 | size_t(p[at + 2]) << 8 | p[at + 3];
        // STREAMINFO has to come first with its fixed 34 bytes, since the fields below are read
        // from it by offset; 127 is the type the format forbids. Later blocks are only stepped
        // over, so tags, pictures and padding may change freely.
        if (type == 127 || length > size - at - 4 || (first && (type != 0 || length != 34)))
            return false;
        if (first)
            info = Bytes(p + at + 4, length);
        first = false;
        at += 4 + length;
    }
    const auto* si = reinterpret_cast<const uint8_t*>(info.data());
    // The fields are packed across byte borders: 20 bits of rate, 3 of channels less one, 5 of
    // bits less one, 36 of total samples. Bytes 0A C4 42 F0 give 40960 + 3136 + 4 = 44100 Hz, 2
    // channels and 16 bits.
    const uint32_t rate = uint32_t(si[10]) << 12 | uint32_t(si[11]) << 4 | si[12] >> 4;
    const uint8_t channels = uint8_t((si[12] >> 1 & 7) + 1);
    const uint8_t bits = uint8_t(((si[12] & 1) << 4 | si[13] >> 4) + 1);
    const uint64_t total = uint64_t(si[13] & 15) << 32 | Be32(si + 14);
    const size_t audio = at;
    uint64_t samples = 0;
    // Frames do not state their length: each ends where its CRC-16 holds
    // and the next frame's header (or the file's end) begins.
    auto headerAt = [&](size_t q, FlacFrameHeader* f) {
        if (size - q < 6)
            return false;
        const int length = FlacFrameHeaderLength(p + q);
        return length > 0 && size_t(length) <= size - q && ParseFlacFrameHeader(p + q, length, rate, bits, f);
    };
    while (at < size) {
        FlacFrameHeader frame;
        if (!headerAt(at, &frame) || frame.sampleRate != rate || frame.channels != channels ||
            frame.bitsPerSample != bits || frame.blockSize <= 0)
            return false;
        const size_t start = at;
        size_t end = 0;
        // Starts past the header and the two CRC bytes, the least a frame can take. The sync
        // pattern can also turn up inside compressed data, so a candidate counts only if a header
        // parses there and the checksum before it holds; otherwise the search goes on.
        for (size_t q = start + size_t(FlacFrameHeaderLength(p + start)) + 2; q <= size; ++q) {
            const bool boundary = q == size || (p[q] == 0xFF && q + 1 < size && (p[q + 1] & 0xFE) == 0xF8);
            if (!boundary)
                continue;
            FlacFrameHeader next;
            if (q != size && !headerAt(q, &next))
                continue;
            // The frame's last two bytes, high byte first, hold the CRC of everything before them
            // in the frame.
            const uint16_t stored = uint16_t(p[q - 2] << 8 | p[q - 1]);
            if (FlacCrc16(p + start, q - 2 - start) == stored) {
                end = q;
                break;
            }
        }
        if (end == 0)
            return false;
        samples += uint64_t(frame.blockSize);
        at = end;
    }
    // A total of 0 means that the encoder didn't know the length, so there is nothing to compare
    // with.
    if (total != 0 && samples != total)
        return false;
    out->pieces = {std::move(info), Bytes(p + audio, size - audio)};
    return true;
}

// One logical stream whose pages fill the file, each with its checksum, in
// sequence, from its first page to its last.
bool ReadOggPayload(const uint8_t* p, size_t size, LSoundPayload* out)
{
    size_t at = 0;
    uint32_t serial = 0, sequence = 0;
    bool pending = false, ended = false;
    std::string packet;
    std::vector<std::string> pieces;
    size_t packets = 0;
    while (at < size) {
        // A page header takes 27 bytes before its lacing table. Anything behind the page marked as
        // last is refused here too, because ended is already set.
        if (ended || size - at < 27 || memcmp(p + at, "OggS", 4) != 0 || p[at + 4] != 0)
            return false;
        const uint8_t type = p[at + 5];
        const uint8_t count = p[at + 26];
        if (size - at - 27 < count)
            return false;
        size_t body = 0;
        for (uint8_t i = 0; i < count; ++i)
            body += p[at + 27 + i];
        const size_t length = 27 + count + body;
        if (length > size - at || OggPageChecksum(p + at, length) != Le32(p + at + 22))
            return false;
        const bool firstPage = at == 0;
        // Bit 0x02 belongs on the first page and nowhere else; bit 0x01 must be set exactly when
        // the previous page left a packet open.
        if ((type & 0x02) != (firstPage ? 0x02 : 0) || (type & 0x01) != (pending ? 0x01 : 0))
            return false;
        if (firstPage)
            serial = Le32(p + at + 14);
        else if (Le32(p + at + 14) != serial || Le32(p + at + 18) != sequence + 1)
            return false;
        sequence = Le32(p + at + 18);
        ended = type & 0x04;
        size_t from = at + 27 + count;
        for (uint8_t i = 0; i < count; ++i) {
            const uint8_t lace = p[at + 27 + i];
            packet.append(reinterpret_cast<const char*>(p + from), lace);
            from += lace;
            // A lace of 255 means that the packet goes on, perhaps on the next page; a smaller one
            // ends it. A packet of 510 bytes is laced 255, 255, 0.
            pending = lace == 255;
            if (!pending) {
                // The comment packet is the tags; every other one is sound.
                if (packets != 1)
                    pieces.push_back(std::move(packet));
                packet.clear();
                ++packets;
            }
        }
        // The granule position is kept as a piece of its own, so a rewrite that shifts the timing
        // fails the comparison. Zero, as on header pages, and all ones, for a page on which no
        // packet ends, are left out: a longer comment packet may change the number of such pages.
        const uint64_t granule = uint64_t(Le32(p + at + 6)) | uint64_t(Le32(p + at + 10)) << 32;
        if (granule != 0 && granule != ~uint64_t(0))
            pieces.push_back("granule " + std::to_string(granule));
        at += length;
    }
    if (!ended || pending || packets < 3)
        return false;
    out->pieces = std::move(pieces);
    return true;
}

// ID3v2 tags in front, APE and ID3v1 tags behind, layer III frames that
// fill what lies between.
bool ReadMp3Payload(const uint8_t* p, size_t size, LSoundPayload* out)
{
    size_t start = 0;
    while (size - start >= 10 && memcmp(p + start, "ID3", 3) == 0) {
        const uint8_t* s = p + start + 6;
        if ((s[0] | s[1] | s[2] | s[3]) & 0x80)
            return false;
        // The size has 7 bits per byte and leaves out the 10-byte header: 0, 0, 2, 1 gives 257, so
        // the tag takes 267 bytes, or 277 when flag 0x10 announces a footer.
        const size_t length = size_t(s[0]) << 21 | size_t(s[1]) << 14 | size_t(s[2]) << 7 | s[3];
        const size_t whole = 10 + length + ((p[start + 5] & 0x10) ? 10 : 0);
        if (whole > size - start)
            return false;
        start += whole;
    }
    size_t end = size;
    // Two passes accept both orders: APE before ID3v1 goes in one pass, while ID3v1 before APE
    // needs the second.
    for (int pass = 0; pass < 2; ++pass) {
        if (end - start >= 128 && memcmp(p + end - 128, "TAG", 3) == 0)
            end -= 128;
        if (end - start >= 32 && memcmp(p + end - 32, "APETAGEX", 8) == 0) {
            // The stored size covers the items and the footer but not the optional 32-byte header,
            // which the top flag bit announces: 200 becomes 232.
            const uint64_t length =
                uint64_t(Le32(p + end - 32 + 12)) + ((Le32(p + end - 32 + 20) & 0x80000000u) ? 32 : 0);
            if (length > end - start)
                return false;
            end -= size_t(length);
        }
    }
    size_t at = start;
    while (at < end) {
        LMpegFrameHeader header;
        // The lower bound of 4 also keeps the walk moving, as a length of 0 would loop forever.
        if (end - at < 4 || !ParseMpegFrameHeader(p + at, &header) || header.frameLength < 4 ||
            header.frameLength > end - at)
            return false;
        at += header.frameLength;
    }
    if (start == end)
        return false;
    out->pieces = {Bytes(p + start, end - start)};
    return true;
}

// A read-only view of a whole file.
class MappedFile
{
public:
    explicit MappedFile(const char* path)
    {
        // A symbolic link as the last path component fails to open, so tags are not written
        // through one. On any failure, and for an empty file, bytes_ stays null; callers test
        // Bytes() before they use the view.
        fd_ = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd_ < 0 || fstat(fd_, &st_) != 0 || !S_ISREG(st_.st_mode) || st_.st_size <= 0)
            return;
        void* m = mmap(nullptr, size_t(st_.st_size), PROT_READ, MAP_PRIVATE, fd_, 0);
        if (m != MAP_FAILED)
            bytes_ = static_cast<const uint8_t*>(m);
    }
    ~MappedFile()
    {
        if (bytes_)
            munmap(const_cast<uint8_t*>(bytes_), size_t(st_.st_size));
        if (fd_ >= 0)
            close(fd_);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const uint8_t* Bytes() const { return bytes_; }
    size_t Size() const { return size_t(st_.st_size); }
    int Descriptor() const { return fd_; }
    const struct stat& Stat() const { return st_; }

private:
    int fd_ = -1;
    struct stat st_ = {};
    const uint8_t* bytes_ = nullptr;
};

// A file put in place by a rename shows up as another inode, an edit in place as another size or
// modification time.
bool SameFileState(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

} // namespace

// The extension is compared as it stands, so it must come in lower case with its dot. On false,
// payload keeps what it held.
bool ReadSoundPayload(const uint8_t* bytes, size_t size, const std::string& extension, LSoundPayload* payload)
{
    if (!bytes || size == 0 || !payload)
        return false;
    LSoundPayload found;
    bool ok = false;
    if (extension == ".wav")
        ok = size >= 12 && memcmp(bytes, "RIFF", 4) == 0 && memcmp(bytes + 8, "WAVE", 4) == 0 &&
             ReadChunkedPayload(bytes, size, false, "fmt ", "data", &found);
    else if (extension == ".aif" || extension == ".aiff" || extension == ".aifc")
        ok = size >= 12 && memcmp(bytes, "FORM", 4) == 0 &&
             (memcmp(bytes + 8, "AIFF", 4) == 0 || memcmp(bytes + 8, "AIFC", 4) == 0) &&
             ReadChunkedPayload(bytes, size, true, "COMM", "SSND", &found);
    else if (extension == ".flac")
        ok = ReadFlacPayload(bytes, size, &found);
    else if (extension == ".ogg" || extension == ".opus" || extension == ".spx")
        ok = ReadOggPayload(bytes, size, &found);
    else if (extension == ".mp3")
        ok = ReadMp3Payload(bytes, size, &found);
    if (ok)
        *payload = std::move(found);
    return ok;
}

bool WriteTagsIntoOpenedFile(const char* path, TagSet* tags, const std::vector<uint16_t>& caches)
{
    if (!path || !*path || !tags)
        return false;
    std::string extension = FileExtension(path);
    for (char& c : extension)
        c = char(tolower(static_cast<unsigned char>(c)));
    // The folder must be writable as well, because the copy is created in it and then takes the
    // file's place there.
    const std::string folder = GetFolderOfPath(path);
    if (folder.empty() || access(folder.c_str(), W_OK) != 0 || access(path, W_OK) != 0)
        return false;
    struct stat before;
    LSoundPayload payload;
    std::string temp;
    std::vector<uint16_t> following;
    {
        MappedFile file(path);
        if (!file.Bytes() || !ReadSoundPayload(file.Bytes(), file.Size(), extension, &payload))
            return false;
        // Taken from the descriptor that was mapped, so it describes the very file whose bytes are
        // copied, even if path names another one by now.
        before = file.Stat();
        // The caches decoded from the file as it is now follow it below.
        for (uint16_t id : caches) {
            LAudInfoSource record;
            if (id < kNoCacheId && ReadAudInfoFile(GetCacheFilePath(id, ".audinfo").c_str(), &record) &&
                record.path == path && std::find(following.begin(), following.end(), id) == following.end())
                following.push_back(id);
        }
        int fd = -1;
        temp = MakeSiblingTempFile(path, &fd);
        if (temp.empty())
            return false;
        const bool copied = WriteFully(fd, file.Bytes(), file.Size());
        // Closed before the tag writer opens the copy by its name.
        close(fd);
        if (!copied) {
            unlink(temp.c_str());
            return false;
        }
    }
    // The writer's success is judged only by reading the copy back below.
    WriteEncodedByTag(temp.c_str(), tags);
    bool same = false;
    {
        MappedFile written(temp.c_str());
        LSoundPayload after;
        same = written.Bytes() && ReadSoundPayload(written.Bytes(), written.Size(), extension, &after) &&
               after.pieces == payload.pieces;
        // A writer that changed nothing leaves nothing to put in place: the
        // file would only get a new time at every refresh of the status bar.
        MappedFile original(path);
        if (same && original.Bytes() && original.Size() == written.Size() &&
            memcmp(original.Bytes(), written.Bytes(), written.Size()) == 0)
            same = false;
    }
    struct stat now;
    // Another program's change since the copy is not ours to undo.
    if (!same || stat(path, &now) != 0 || !SameFileState(before, now) ||
        !CommitSiblingFile(temp.c_str(), path)) {
        // The commit stands last in the condition, so it runs only when the other checks have
        // passed; whichever one fails, the copy is removed.
        unlink(temp.c_str());
        return false;
    }
    // The new time and size exist only after the commit. If they can't be read, the caches get no
    // record, but the result is still true because the file has been replaced.
    uint64_t modified = 0, size = 0;
    if (GetFileTimeAndSize(path, &modified, &size))
        for (uint16_t id : following)
            AppendCacheSourceRecord(id, path, modified, size);
    return true;
}
