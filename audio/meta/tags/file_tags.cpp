/*
 * Fills a TagSet from a sound file, with the reader picked by the path's extension. FLAC, Ogg
 * Vorbis and Opus share one comment list parser that reads from a descriptor's position, so an Ogg
 * comment packet is first gathered from its pages into an in-memory file and then parsed like a
 * FLAC block. Ogg covers pass through memory the same way into the FLAC picture reader. Descriptor
 * positions carry the state between the helpers, so callers seek to the right byte before they
 * parse. Damaged input ends a reader early, and the tags set up to then stay.
 */
#include "audio/meta/tags/file_tags.h"

#include "audio/io/aiff/aiff_file.h"
#include "audio/io/save/sound_file_sink.h"
#include "audio/meta/tags/container_tags.h"
#include "audio/meta/tags/id3v2_tag.h"
#include "audio/meta/tags/marker_tags.h"
#include "audio/meta/tags/mp3_tags.h"
#include "audio/meta/tags/mp4_tags.h"
#include "audio/meta/tags/picture_tags.h"
#include "audio/meta/tags/tag_set.h"
#include "audio/meta/tags/wav_chunk_tags.h"
#include "core/files/file_io.h"
#include "core/settings/base64.h"
#include "core/text/formatter.h"

#include <fcntl.h>
#include <string.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// A string length up to this is accepted without asking for the file's size; a longer one must not
// exceed that size.
constexpr uint64_t kPlausibleLength = 10000;
// The largest Ogg header packet gathered: comment packets with pictures run
// to a few megabytes.
constexpr uint64_t kMaxOggPacket = 64ull << 20;

// Owns one descriptor and closes it when the scope ends. It may hold a negative number, so the
// result of open or memfd_create can be wrapped first and tested afterwards.
class Fd
{
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    // A copy would close the same number twice, the second time perhaps a descriptor opened
    // elsewhere in between.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

// A failed fstat and an empty file both give 0, so a read bounded by this size finds no room.
uint64_t FileSize(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 && st.st_size > 0 ? uint64_t(st.st_size) : 0;
}

uint32_t LoadLE32(const uint8_t* b)
{
    // Each byte is widened before its shift: a promoted int shifted left by 24 could reach the
    // sign bit.
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

uint32_t LoadBE32(const uint8_t* b)
{
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

bool ReadU32LE(int fd, uint32_t* out)
{
    uint8_t b[4];
    if (ReadFully(fd, b, 4) != 4)
        return false;
    *out = LoadLE32(b);
    return true;
}

bool ReadU32BE(int fd, uint32_t* out)
{
    uint8_t b[4];
    if (ReadFully(fd, b, 4) != 4)
        return false;
    *out = LoadBE32(b);
    return true;
}

std::string Upper(std::string text)
{
    // Bytes above 127 are negative where char is signed, and toupper is undefined for those; hence
    // the cast to unsigned char.
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The first offset at or after from where the bytes occur, read in blocks of
// the given size (overlapping, so a match across two blocks is found); -1 when none.
int64_t FindBytes(int fd, uint64_t from, const char* bytes, size_t n, size_t block)
{
    const uint64_t size = FileSize(fd);
    std::vector<uint8_t> buffer(block + n);
    // Each read takes n bytes more than the step. With a block of 2048 and a pattern of 4, the
    // first read covers bytes 0 to 2051, so a match starting at 2047 is still whole in it.
    for (uint64_t at = from; at < size; at += block) {
        const ssize_t got = pread(fd, buffer.data(), buffer.size(), off_t(at));
        // A read error (-1) ends the search here too; a remainder shorter than the pattern cannot
        // hold it.
        if (got < ssize_t(n))
            return -1;
        const void* hit = memmem(buffer.data(), size_t(got), bytes, n);
        if (hit)
            return int64_t(at + uint64_t(static_cast<const uint8_t*>(hit) - buffer.data()));
    }
    return -1;
}

// The packet of the first logical stream that starts with the prefix,
// gathered over its pages into an anonymous in-memory file; -1 when none.
int GatherOggPacket(int fd, const char* prefix, size_t prefixLength)
{
    int64_t page = FindBytes(fd, 0, "OggS", 4, 2048);
    if (page < 0)
        return -1;
    const uint64_t size = FileSize(fd);
    std::vector<uint8_t> packet;
    bool haveSerial = false;
    uint32_t serial = 0;
    int packets = 0;
    // 27 bytes are the fixed part of an Ogg page header. The search gives up once eight packets of
    // the stream have ended without a match, so a long file is not read through for a header that
    // belongs at its start.
    while (page >= 0 && uint64_t(page) + 27 <= size && packets < 8) {
        uint8_t header[27 + 255];
        // No page where one was expected: the search resumes one byte further on, since starting
        // at the same offset could find the same place for ever.
        if (pread(fd, header, 27, off_t(page)) != 27 || memcmp(header, "OggS", 4) != 0) {
            page = FindBytes(fd, uint64_t(page) + 1, "OggS", 4, 2048);
            continue;
        }
        // The number of lacing values that follow the fixed header, at most 255, which is what the
        // header buffer has room for.
        const uint8_t segments = header[26];
        if (pread(fd, header + 27, segments, off_t(page + 27)) != ssize_t(segments))
            return -1;
        const uint32_t pageSerial = LoadLE32(header + 14);
        uint64_t body = 0;
        for (int i = 0; i < segments; ++i)
            body += header[27 + i];
        const uint64_t bodyStart = uint64_t(page) + 27 + segments;
        // The first page decides which stream is followed. Pages with another serial number are
        // stepped over whole, so multiplexed streams do not mix their bytes into the packet.
        if (!haveSerial) {
            serial = pageSerial;
            haveSerial = true;
        }
        if (pageSerial == serial) {
            uint64_t at = bodyStart;
            for (int i = 0; i < segments; ++i) {
                // A lacing value of 255 means the packet goes on, a smaller one ends it: 600 bytes
                // are laced as 255, 255, 90 and 510 bytes as 255, 255, 0. The packet buffer lives
                // outside the page loop because a packet may run on into the next page.
                const uint8_t lace = header[27 + i];
                if (packet.size() + lace > kMaxOggPacket)
                    return -1;
                const size_t old = packet.size();
                packet.resize(old + lace);
                if (lace && pread(fd, packet.data() + old, lace, off_t(at)) != ssize_t(lace))
                    return -1;
                at += lace;
                if (lace < 255) {
                    // A packet ends here.
                    if (packet.size() >= prefixLength && memcmp(packet.data(), prefix, prefixLength) == 0) {
                        // As a file of its own the packet can be read with the same calls as a
                        // FLAC block, and its size becomes the limit for the lengths inside it.
                        // The caller owns the returned descriptor, which stands at byte 0.
                        const int out = memfd_create("ogg-packet", MFD_CLOEXEC);
                        if (out < 0)
                            return -1;
                        if (!WriteFully(out, packet.data(), packet.size()) || lseek(out, 0, SEEK_SET) != 0) {
                            close(out);
                            return -1;
                        }
                        return out;
                    }
                    packet.clear();
                    ++packets;
                }
            }
        }
        // The next page should follow directly after this body; if it does not, the check at the
        // loop's top searches for it.
        page = int64_t(bodyStart + body);
    }
    return -1;
}

// What becomes of a comment without '=': it is either dropped, or its whole text becomes a name
// with an empty value.
enum class CommentRule
{
    kIgnoreWithoutEquals, // Ogg Vorbis
    kEmptyWithoutEquals,  // Opus and FLAC
};

// One naming for the comments of FLAC, Ogg Vorbis and Opus alike: the
// writers name these keys back the same way for all three.
std::string CommentKey(const std::string& name)
{
    // The comparisons are exact, so the name has to be in upper case already.
    if (name == "DISCNUMBER")
        return "DISKNUMBER";
    if (name == "DATE-EXT")
        return "DATE";
    if (name == "PUBLISHER")
        return "PRODUCER";
    return name;
}

// Reads a comment list from the descriptor's position (the vendor's length
// first). The vendor goes into "COMMENT" when asked (given before the list,
// so a comment of that name replaces it).
void ReadCommentList(TagSet* tags, int fd, CommentRule rule, bool vendorAsComment)
{
    // The helper returns the length plus one: an empty vendor gives 1 and reading goes on, while 0
    // means failure.
    const uint64_t vendorLength = ReadLE32Length(fd);
    if (vendorLength == 0)
        return;
    std::string vendor;
    if (!ReadCountedString(fd, &vendor, vendorLength))
        return;
    if (vendorAsComment && !vendor.empty())
        tags->Set("COMMENT", vendor.c_str());
    // The count is not checked against the file's size. A count that is too high does no harm, as
    // the loop returns at the first length or text it cannot read.
    uint32_t count = 0;
    if (!ReadU32LE(fd, &count))
        return;
    // A name given again keeps every value, in the list's order.
    std::set<std::string> seen;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t length = ReadLE32Length(fd);
        // 0 is an unreadable length and 1 an empty comment; both end the list, with the comments
        // before them kept.
        if (length <= 1)
            return;
        std::string comment;
        if (!ReadCountedString(fd, &comment, length))
            return;
        const size_t equals = comment.find('=');
        if (equals == std::string::npos && rule == CommentRule::kIgnoreWithoutEquals)
            continue;
        // Without '=' the position is npos, so the minimum makes the name the first 259 bytes of
        // the text.
        std::string name = Upper(comment.substr(0, std::min<size_t>(equals, 259)));
        // A comment such as "=value" has no key to be stored under.
        if (name.empty())
            continue;
        name = CommentKey(name);
        // Only the first '=' separates: "A=b=c" gives the value "b=c".
        const std::string value = equals == std::string::npos ? "" : comment.substr(equals + 1);
        // The first value of a name replaces what the tag set held under it, later ones are added.
        // The test runs on the mapped name, so "discnumber=1" and "DISKNUMBER=2" in one list
        // become two values of DISKNUMBER.
        if (seen.insert(name).second)
            tags->Set(name.c_str(), value.c_str());
        else
            tags->Add(name.c_str(), value.c_str());
    }
}

std::string Extension(const char* path)
{
    // The dot is looked for in the last path component only: "/a.b/song" has no extension, and
    // "x.tar.flac" gives ".flac".
    const char* slash = strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    const char* dot = strrchr(name, '.');
    return dot ? dot : "";
}

bool ExtensionIs(const std::string& extension, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (strcasecmp(extension.c_str(), n) == 0)
            return true;
    return false;
}

// n may be at most 8, the size of the buffer. A file that cannot be opened or is shorter than n
// bytes does not match.
bool StartsWith(const char* path, const char* magic, size_t n)
{
    Fd fd(open(path, O_RDONLY | O_CLOEXEC));
    uint8_t b[8] = {};
    return fd.Get() >= 0 && ReadFully(fd.Get(), b, n) == n && memcmp(b, magic, n) == 0;
}

// The comparison minds letter case, and a null result makes ReadFlacPicture leave the picture out.
const char* PictureExtension(const std::string& mime)
{
    if (mime == "image/jpeg")
        return ".jpg";
    if (mime == "image/png")
        return ".png";
    if (mime == "image/bmp")
        return ".bmp";
    return nullptr;
}

// The bytes from the descriptor's position to the end of the file.
uint64_t BytesLeft(int fd)
{
    const off_t here = lseek(fd, 0, SEEK_CUR);
    const uint64_t size = FileSize(fd);
    return here >= 0 && uint64_t(here) < size ? size - uint64_t(here) : 0;
}

// Reads the fields in their stored order, big-endian, and adds the picture only when every one
// could be read. The descriptor may be left anywhere in the block, so the caller has to find the
// next block by its own offset.
void ReadFlacPicture(TagSet* tags, int fd, uint64_t blockLength)
{
    // No length inside the block may reach past the block or the file.
    blockLength = std::min(blockLength, BytesLeft(fd));
    uint32_t type = 0, mimeLength = 0;
    if (!ReadU32BE(fd, &type) || !ReadU32BE(fd, &mimeLength) || mimeLength == 0 || mimeLength > blockLength)
        return;
    std::string mime(mimeLength, '\0');
    if (ReadFully(fd, mime.data(), mimeLength) != mimeLength)
        return;
    mime = mime.substr(0, std::min<size_t>(strnlen(mime.c_str(), mimeLength), 259));
    const char* extension = PictureExtension(mime);
    if (!extension)
        return;
    uint32_t descriptionLength = 0;
    if (!ReadU32BE(fd, &descriptionLength) || descriptionLength > blockLength)
        return;
    std::string description(descriptionLength, '\0');
    if (ReadFully(fd, description.data(), descriptionLength) != descriptionLength)
        return;
    description.resize(strnlen(description.c_str(), descriptionLength));
    // Width, height, colour depth and palette size, four bytes each, are read only to get past
    // them to the data length.
    uint8_t dimensions[16];
    uint32_t dataLength = 0;
    if (ReadFully(fd, dimensions, 16) != 16 || !ReadU32BE(fd, &dataLength) || dataLength > blockLength)
        return;
    std::vector<uint8_t> data(dataLength);
    if (ReadFully(fd, data.data(), dataLength) != dataLength)
        return;
    AddPictureData(tags, data.data(), data.size(), extension, description, uint8_t(type & 0xFF));
}

// An Ogg stream's covers are METADATA_BLOCK_PICTURE comments, each a FLAC
// PICTURE body in base64: they go into the picture list, not the comments.
void TakeCommentPictures(TagSet* tags)
{
    // The values are copied out before the key is removed, and it is removed even when decoding
    // fails later, so base64 text never stays behind as a comment.
    const std::vector<std::string> values = tags->Values("METADATA_BLOCK_PICTURE");
    tags->Remove("METADATA_BLOCK_PICTURE");
    for (const std::string& text : values) {
        LVector<uint8_t> body;
        Base64Decode(text.data(), text.size(), &body);
        Fd picture(memfd_create("ogg-picture", MFD_CLOEXEC));
        // A value that cannot be turned into a readable body is skipped; the pictures after it are
        // still tried.
        if (body.Count() == 0 || picture.Get() < 0 || !WriteFully(picture.Get(), body.Data(), body.Count()) ||
            lseek(picture.Get(), 0, SEEK_SET) != 0)
            continue;
        ReadFlacPicture(tags, picture.Get(), body.Count());
    }
}

} // namespace

uint64_t ReadLE32Length(int fd)
{
    // Counts as an empty string, the value that makes ReadCountedString succeed without touching
    // the descriptor.
    if (fd < 0)
        return 1;
    uint32_t length = 0;
    // The added one keeps an empty string (1) apart from failure (0). A stored length of 12
    // returns 13, and ReadCountedString then reads 12 bytes.
    if (ReadU32LE(fd, &length) && (length <= kPlausibleLength || length <= FileSize(fd)))
        return uint64_t(length) + 1;
    // At the end of the file, whatever the caller tries to read next comes up short too.
    lseek(fd, 0, SEEK_END);
    return 0;
}

bool ReadCountedString(int fd, std::string* out, uint64_t size)
{
    // Emptied first, so after a failure the caller holds no text from an earlier call.
    out->clear();
    if (size <= 1)
        return true;
    // Never more than the file holds, whatever the count says.
    const off_t here = lseek(fd, 0, SEEK_CUR);
    const uint64_t fileSize = FileSize(fd);
    if (here < 0 || uint64_t(here) + size - 1 > fileSize)
        return false;
    std::string text(size - 1, '\0');
    if (ReadFully(fd, text.data(), size - 1) != size - 1)
        return false;
    // Only the result is cut at the NUL. All size - 1 bytes have been consumed, which leaves the
    // descriptor at the next field.
    text.resize(strnlen(text.c_str(), size - 1));
    *out = std::move(text);
    return true;
}

bool ReadAiffTextChunk(TagSet* tags, int fd, uint32_t chunkId, const char* key)
{
    // Byte 12 is past "FORM", its size and the form type. Starting there on each call makes the
    // order of the chunks in the file irrelevant.
    if (lseek(fd, 12, SEEK_SET) != 12)
        return false;
    uint32_t header[2];
    if (!FindIffChunk(fd, header, chunkId))
        return false;
    char text[260] = {};
    const uint64_t want = std::min<uint64_t>(header[1], 259);
    const uint64_t got = ReadFully(fd, text, want);
    text[got] = 0;
    // An empty chunk sets nothing, so a value already under the key survives, yet the chunk still
    // counts as found.
    if (text[0])
        tags->Set(key, text);
    return true;
}

bool ReadOggVorbisTags(TagSet* tags, const char* path)
{
    Fd file(open(path, O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0)
        return false;
    // The packet type byte 3 tells the comment header from the stream's other Vorbis headers,
    // which carry "vorbis" as well.
    Fd packet(GatherOggPacket(file.Get(), "\x03vorbis", 7));
    if (packet.Get() < 0)
        return false;
    lseek(packet.Get(), 7, SEEK_SET);
    // The vendor string names the encoder: it is no comment of the user's.
    ReadCommentList(tags, packet.Get(), CommentRule::kIgnoreWithoutEquals, false);
    TakeCommentPictures(tags);
    return true;
}

bool ReadOpusTags(TagSet* tags, const char* path)
{
    Fd file(open(path, O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0)
        return false;
    Fd packet(GatherOggPacket(file.Get(), "OpusTags", 8));
    if (packet.Get() < 0)
        return false;
    // Past the 8 bytes of "OpusTags" comes the vendor's length, where the list parser has to
    // start.
    lseek(packet.Get(), 8, SEEK_SET);
    ReadCommentList(tags, packet.Get(), CommentRule::kEmptyWithoutEquals, false);
    TakeCommentPictures(tags);
    return true;
}

namespace {

// The FLAC stream's metadata from the "fLaC" at start.
bool ReadFlacMetadata(TagSet* tags, int fd, uint64_t start)
{
    uint8_t magic[4];
    if (fd < 0 || pread(fd, magic, 4, off_t(start)) != 4 || memcmp(magic, "fLaC", 4) != 0)
        return false;
    uint64_t at = start + 4;
    bool commentsRead = false;
    // Each block header holds a last-block bit, a 7-bit type and a 24-bit length: 84 00 01 00 is
    // the last block, of type 4 (comments), 256 bytes long. A truncated file ends the loop as
    // well, and what was read counts as success.
    for (bool last = false; !last;) {
        uint8_t header[4];
        if (pread(fd, header, 4, off_t(at)) != 4)
            break;
        last = (header[0] & 0x80) != 0;
        const uint8_t type = header[0] & 0x7F;
        const uint64_t length = uint64_t(header[1]) << 16 | uint64_t(header[2]) << 8 | header[3];
        // The block readers stop at unpredictable places, so the position is set from the tracked
        // offset for each block.
        if (lseek(fd, off_t(at + 4), SEEK_SET) < 0)
            break;
        // The sound's length is the sound's, no tag: a LENGTH made here
        // went out rounded down to whole seconds with every save.
        if (type == 4 && !commentsRead) {
            commentsRead = true;
            ReadCommentList(tags, fd, CommentRule::kEmptyWithoutEquals, false);
        } else if (type == 6) {
            ReadFlacPicture(tags, fd, length);
        }
        at += 4 + length;
    }
    return true;
}

// A FLAC with an ID3v2 tag in front: its own comments and pictures first;
// the ID3 tag gives only the keys they do not hold, and its pictures only
// when the stream has none (a tagger that put both copied the same cover).
void ReadFlacBehindID3(TagSet* tags, const char* path)
{
    Fd file(open(path, O_RDONLY | O_CLOEXEC));
    const int fd = file.Get();
    if (fd < 0)
        return;
    ReadFlacMetadata(tags, fd, ID3v2TagEnd(fd, FileSize(fd)));
    TagSet id3;
    ReadMP3Tags(&id3, path);
    for (LStringMapNode* node = id3.Map().First(); node; node = LStringMap::Next(node)) {
        const std::string& key = node->key;
        // Pictures are left to the code further down, and a key the stream already gave is kept
        // whole: ID3 values are never mixed into it.
        if (!node->value || key == "IMAGE" || key.compare(0, 6, "image_") == 0 || tags->Get(key.c_str()))
            continue;
        const std::vector<std::string> values = id3.Values(key.c_str());
        for (size_t i = 0; i < values.size(); ++i)
            if (i == 0)
                tags->Set(key.c_str(), values[i].c_str());
            else
                tags->Add(key.c_str(), values[i].c_str());
    }
    if (GetImageCount(*tags) > 0)
        return;
    for (int32_t i = 0; i < GetImageCount(id3); ++i) {
        std::string picture, description;
        uint8_t type = 0;
        if (GetPicture(id3, uint32_t(i), &picture, &description, &type))
            AddPicture(tags, picture.c_str(), description.c_str(), type);
    }
}

} // namespace

// A failed open needs no test here, because ReadFlacMetadata refuses a negative descriptor.
bool ReadFlacTags(TagSet* tags, const char* path)
{
    Fd file(open(path, O_RDONLY | O_CLOEXEC));
    return ReadFlacMetadata(tags, file.Get(), 0);
}

bool ReadAiffTags(TagSet* tags, const char* path)
{
    Fd file(open(path, O_RDONLY | O_CLOEXEC));
    int fd = file.Get();
    uint8_t form[12];
    if (fd < 0 || ReadFully(fd, form, 12) != 12 || memcmp(form, "FORM", 4) != 0)
        return false;
    uint32_t header[2];
    if (FindIffChunk(fd, header, IffId("ID3 ")))
        ReadID3v2Tag(tags, fd, uint64_t(lseek(fd, 0, SEEK_CUR)));
    ReadAiffTextChunk(tags, fd, IffId("NAME"), "TITLE");
    ReadAiffTextChunk(tags, fd, IffId("AUTH"), "ARTIST");
    ReadAiffTextChunk(tags, fd, IffId("(c) "), "COPYRIGHT");
    ReadAiffTextChunk(tags, fd, IffId("ANNO"), "COMMENT");
    tags->Set("marker_postype", "1");

    uint8_t comm[kAiffCommBody];
    if (!ReadAiffCommChunk(fd, comm))
        return true;
    // The rate is an 80-bit extended float behind channel count (2 bytes), frame count (4) and
    // sample size (2), hence offset 8.
    const uint32_t rate = DecodeExtendedRate(comm + 8);
    SetMarkerSampleRate(tags, int32_t(rate));
    // The search restarts at byte 12 because MARK may stand before COMM in the file.
    if (lseek(fd, 12, SEEK_SET) != 12 || !FindIffChunk(fd, header, IffId("MARK")))
        return true;
    uint8_t countBytes[2];
    if (ReadFully(fd, countBytes, 2) != 2)
        return true;
    const uint16_t count = uint16_t(countBytes[0] << 8 | countBytes[1]);
    for (uint16_t i = 0; i < count; ++i) {
        // Marker id (2 bytes), frame position (4) and name length (1), big-endian and without
        // padding.
        uint8_t head[7];
        if (ReadFully(fd, head, 7) != 7)
            break;
        const uint8_t nameLength = head[6];
        char name[257] = {};
        if (ReadFully(fd, name, nameLength) != nameLength)
            break;
        // The count byte and the text together take an even number of bytes.
        if ((nameLength & 1) == 0) {
            // A 4-character name and its count byte make 5 bytes, so one pad byte follows; without
            // skipping it, every later marker would be read one byte off.
            uint8_t pad;
            if (ReadFully(fd, &pad, 1) != 1)
                break;
        }
        MarkerTag marker;
        marker.id = uint32_t(head[0] << 8 | head[1]);
        marker.name = std::string(name, strnlen(name, nameLength));
        // An AIFF marker is a single point, so start and end are equal.
        marker.position = marker.end = LoadBE32(head + 2);
        marker.positionType = 1;
        marker.rate = rate;
        AddMarkerTag(tags, marker);
    }
    return true;
}

void ReadFileTags(TagSet* tags, const char* path)
{
    if (!tags || !path || !*path)
        return;
    const std::string extension = Extension(path);
    if (ExtensionIs(extension, {".wav"}))
        ReadWavTags(tags, path);
    else if (ExtensionIs(extension, {".mp1", ".mp2", ".mp3"}))
        ReadMP3Tags(tags, path);
    else if (ExtensionIs(extension, {".m4a", ".m4b", ".mp4", ".m4r"}))
        ReadMP4Tags(tags, path);
    else if (ExtensionIs(extension, {".ogg"}))
        ReadOggVorbisTags(tags, path);
    else if (ExtensionIs(extension, {".opus"}))
        ReadOpusTags(tags, path);
    else if (ExtensionIs(extension, {".flac"})) {
        // With an ID3 tag in front, "fLaC" is not at byte 0 and the plain reader would find
        // nothing.
        if (StartsWith(path, "ID3", 3))
            ReadFlacBehindID3(tags, path);
        else
            ReadFlacTags(tags, path);
    } else if (ExtensionIs(extension, {".aif", ".aiff", ".aifc"}))
        ReadAiffTags(tags, path);
    else if (ExtensionIs(extension, {".wma", ".asf", ".mpc", ".mpp", ".wv", ".ape"}))
        ReadContainerTags(tags, path);
}

bool ReadArtistAndTitleTags(const char* path, char* artist, char* title)
{
    TagSet tags;
    ReadFileTags(&tags, path);
    const char* a = tags.Get("ARTIST");
    const char* t = tags.Get("TITLE");
    // An empty value counts as missing. On false both buffers are left as they were.
    if (!(a && *a) && !(t && *t))
        return false;
    FormatToBuffer(artist, 260, "%s", a ? a : "");
    FormatToBuffer(title, 260, "%s", t ? t : "");
    return true;
}
