/*
 * Saves a TagSet into an audio file, with WriteFileTags choosing the format by extension. Ogg and
 * FLAC files are rebuilt through SiblingRewrite: new metadata goes to a temporary sibling, the
 * audio is copied after it, and Commit swaps the sibling in. AIFF files are patched in place by
 * AiffPatcher, which turns old tag chunks into free space and puts new ones there. MP3, WAV, MP4
 * and APEv2 saving is handed to other modules. VorbisCommentsForTags and FlacPictureBody supply
 * the comment and picture bytes that Ogg and FLAC share.
 */
#include "audio/meta/tags/file_tag_writer.h"

#include "audio/stream/sound_source.h"
#include "audio/meta/tags/container_tags.h"
#include "audio/meta/tags/id3v2_tag.h"
#include "audio/meta/tags/marker_tags.h"
#include "audio/meta/tags/mp3_tags.h"
#include "audio/meta/tags/mp4_tag_writer.h"
#include "audio/meta/tags/ogg_pages.h"
#include "audio/meta/tags/tag_set.h"
#include "core/files/app_folders.h"
#include "core/files/file_io.h"
#include "core/files/file_lock.h"
#include "core/files/replace_file.h"
#include "core/formats/byte_order.h"
#include "core/settings/base64.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Null until SetPictureSizeLoader is called; until then pictures are stored with all their figures
// 0.
PictureSizeLoader gPictureSizeLoader = nullptr;

std::string Extension(const char* path)
{
    // The dot is looked for after the last slash, so /a.b/song has no extension. The result keeps
    // its dot and is lower case.
    const char* slash = strrchr(path, '/');
    const char* dot = strrchr(slash ? slash + 1 : path, '.');
    std::string ext = dot ? dot : "";
    for (char& c : ext)
        c = char(tolower(static_cast<unsigned char>(c)));
    return ext;
}

bool IsOneOf(const std::string& ext, std::initializer_list<const char*> list)
{
    for (const char* e : list)
        if (ext == e)
            return true;
    return false;
}

// The source opened for reading under an exclusive lock, with a hidden
// sibling to write the new file into. The sibling replaces the file by one
// rename (Commit); anything else removes it.
class SiblingRewrite
{
public:
    explicit SiblingRewrite(const char* path) : target_(ResolveWriteTarget(path))
    {
        in_ = open(target_.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st;
        // An early return leaves out_ at -1, so Ready is false and the caller stops. An empty file
        // is refused too.
        if (in_ < 0 || fstat(in_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0 ||
            LockFileWithRetry(in_, LOCK_EX, kLockTimeoutSmallFile) != 0)
            return;
        size_ = uint64_t(st.st_size);
        temp_ = MakeSiblingTempFile(target_.c_str());
        if (temp_.empty())
            return;
        out_ = open(temp_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    }
    ~SiblingRewrite()
    {
        if (out_ >= 0)
            close(out_);
        if (!temp_.empty())
            unlink(temp_.c_str());
        if (in_ >= 0)
            close(in_); // lets go of the lock after the rename
    }
    SiblingRewrite(const SiblingRewrite&) = delete;
    SiblingRewrite& operator=(const SiblingRewrite&) = delete;

    bool Ready() const { return in_ >= 0 && out_ >= 0; }
    int In() const { return in_; }
    int Out() const { return out_; }
    uint64_t Size() const { return size_; }
    bool Commit()
    {
        // Closed before the rename and its result checked, because a delayed write error may only
        // show at close. out_ is reset at once so that the destructor does not close the same
        // number a second time.
        const bool closed = close(out_) == 0;
        out_ = -1;
        if (!closed)
            return false;
        const bool ok = CommitSiblingFile(temp_.c_str(), target_.c_str());
        temp_.clear(); // removed by the commit when it failed
        return ok;
    }

private:
    std::string target_, temp_;
    int in_ = -1, out_ = -1;
    uint64_t size_ = 0;
};

std::string FlacPictureBody(const TagSet& tags, uint32_t k);

// ---- Ogg Vorbis

// The header packets of an Ogg stream's first logical stream, and where the
// page holding the last of them ends.
struct OggHeaders
{
    std::vector<std::string> packets;
    uint64_t end = 0;
    uint32_t pages = 0;
    uint32_t serial = 0;
    uint32_t capture = 0;
    std::vector<uint8_t> firstPage;
};

// False for a stream whose header packets share a page with audio or with
// another stream: those are left as they are.
bool ReadOggHeaders(int fd, size_t wanted, OggHeaders* out)
{
    if (lseek(fd, 0, SEEK_SET) != 0)
        return false;
    std::string current;
    OggPage page;
    while (out->packets.size() < wanted) {
        uint64_t offset = 0;
        if (!ReadOggPage(&page, fd, &offset))
            return false;
        if (out->pages == 0) {
            // The first page must stand at offset 0 and carry the beginning-of-stream flag (2).
            if (offset != 0 || !(page.headerType & 2))
                return false;
            out->serial = page.serial;
            out->capture = page.capture;
            out->firstPage = SerializeOggPage(page);
        } else if (page.serial != out->serial || page.granule != 0) {
            // Header pages have granule position 0; another value means audio was reached, and
            // another serial means a second stream is interleaved.
            return false;
        }
        ++out->pages;
        size_t at = 0;
        for (size_t i = 0; i < page.segments.size(); ++i) {
            current.append(reinterpret_cast<const char*>(page.body.data()) + at, page.segments[i]);
            at += page.segments[i];
            // A lacing value of 255 says that the packet goes on in the next segment, even over a
            // page end, which is why current outlives the page: 255, 255, 90 is one packet of 600
            // bytes.
            if (page.segments[i] < 255) {
                out->packets.push_back(current);
                current.clear();
                // The last wanted packet must also end its page; segments after it would belong to
                // audio, which the rewrite does not lay out again.
                if (out->packets.size() == wanted && i + 1 != page.segments.size())
                    return false;
            }
        }
        if (out->pages == 1 && out->packets.size() != 1)
            return false; // the identification header has a page of its own
        // A page is 27 fixed bytes, one byte per segment, then the body.
        out->end = offset + 27 + page.segments.size() + page.body.size();
    }
    return current.empty();
}

// Lays packets out on as many pages as they need, from sequence on.
std::vector<OggPage> LayOutOggPackets(const std::vector<std::string>& packets, const OggHeaders& h, uint32_t sequence)
{
    std::vector<OggPage> pages;
    OggPage page;
    // Each new page takes the next sequence number; header type 1 marks a page that opens in the
    // middle of a packet.
    auto start = [&](bool continued) {
        page = OggPage();
        page.capture = h.capture;
        page.serial = h.serial;
        page.sequence = sequence++;
        page.headerType = continued ? 1 : 0;
    };
    start(false);
    for (const std::string& packet : packets) {
        size_t at = 0;
        // Each packet ends on a lacing value below 255 (0 after a multiple).
        for (;;) {
            // A page holds at most 255 segments, or 65025 bytes. When the current packet still
            // needs more, the next page is flagged as continued.
            if (page.segments.size() == 255) {
                pages.push_back(page);
                start(true);
            }
            // A 510-byte packet yields 255, 255 and 0; without the final 0 a reader would join it
            // to the next packet.
            const size_t n = std::min<size_t>(packet.size() - at, 255);
            page.segments.push_back(uint8_t(n));
            page.body.insert(page.body.end(), packet.begin() + long(at), packet.begin() + long(at + n));
            at += n;
            if (n < 255)
                break;
        }
        // A page filled exactly by the end of a packet is flushed here, so that the next packet
        // starts on a page not flagged as continued.
        if (!page.segments.empty() && page.segments.back() < 255 && page.segments.size() == 255) {
            pages.push_back(page);
            start(false);
        }
    }
    if (!page.segments.empty())
        pages.push_back(page);
    return pages;
}

enum class OggCodec
{
    kVorbis,
    kOpus,
    kSpeex,
};

// Replaces the comment header of an Ogg Vorbis (three header packets), Ogg
// Opus or Ogg Speex (two) file: the new packet takes the pages it needs, the
// pages after it are renumbered with new checksums, the audio is copied as it is.
bool RewriteOggComments(const TagSet& tags, SiblingRewrite& file, OggCodec codec)
{
    OggHeaders h;
    if (!ReadOggHeaders(file.In(), codec == OggCodec::kVorbis ? 3 : 2, &h))
        return false;
    // True for Speex as well: of the three codecs only Vorbis ends its comment packet with a
    // framing bit.
    const bool opus = codec != OggCodec::kVorbis; // no framing bit after the list
    // Speex's comment packet is the bare list; its extra header packets
    // (counted at byte 68 of the first) are not ours to move.
    if (codec == OggCodec::kSpeex &&
        (h.packets[0].compare(0, 8, "Speex   ") != 0 || h.packets[0].size() < 80 ||
         LoadLe32(reinterpret_cast<const uint8_t*>(h.packets[0].data() + 68)) != 0))
        return false;
    const std::string magic = codec == OggCodec::kOpus    ? std::string("OpusTags")
                              : codec == OggCodec::kSpeex ? std::string()
                                                          : std::string("\3vorbis", 7);
    std::string& old = h.packets[1];
    if (old.compare(0, magic.size(), magic) != 0 || old.size() < magic.size() + 4)
        return false;
    const uint32_t vendor = LoadLe32(reinterpret_cast<const uint8_t*>(old.data() + magic.size()));
    // The subtraction cannot wrap, as the packet was just found to hold the magic and four length
    // bytes. A vendor length past the end means a damaged packet.
    if (vendor > old.size() - magic.size() - 4)
        return false;
    // The old magic and vendor string are kept; what follows them, the old comments included, is
    // replaced.
    std::string packet = old.substr(0, magic.size() + 4 + vendor);
    const std::vector<std::string> list = VorbisCommentsForTags(tags, true);
    packet += Le32Bytes(uint32_t(list.size()));
    for (const std::string& c : list)
        packet += Le32Bytes(uint32_t(c.size())) + c;
    if (!opus)
        packet += '\1';
    // All header packets but the first are laid out afresh, as the Vorbis setup packet may share
    // pages with the comments that change size.
    std::vector<std::string> rest(h.packets.begin() + 1, h.packets.end());
    rest[0] = packet;
    const std::vector<OggPage> pages = LayOutOggPackets(rest, h, 1);
    // One is added for the first page, which h.pages counts but pages does not. Three old header
    // pages against five new ones give 5 + 1 - 3 = 3, so the first audio page moves from number 3
    // to 6.
    const int64_t shift = int64_t(pages.size()) + 1 - int64_t(h.pages);

    const int out = file.Out(), in = file.In();
    if (!WriteFully(out, h.firstPage.data(), h.firstPage.size()))
        return false;
    for (const OggPage& p : pages) {
        const std::vector<uint8_t> bytes = SerializeOggPage(p);
        if (!WriteFully(out, bytes.data(), bytes.size()))
            return false;
    }
    if (lseek(in, off_t(h.end), SEEK_SET) < 0)
        return false;
    // With an equal page count the sequence numbers still fit, so the rest is copied without
    // parsing or new checksums.
    if (shift == 0)
        return CopyFileBytes(out, in, file.Size() - h.end);
    // Later pages of this stream move by the pages gained or lost.
    OggPage page;
    uint64_t offset = 0, done = h.end;
    while (done < file.Size()) {
        // Each page must start where the one before it ended; bytes skipped between pages would
        // otherwise be missing from the copy.
        if (!ReadOggPage(&page, in, &offset) || offset != done)
            return false;
        if (page.serial == h.serial)
            page.sequence = uint32_t(int64_t(page.sequence) + shift);
        const std::vector<uint8_t> bytes = SerializeOggPage(page);
        if (!WriteFully(out, bytes.data(), bytes.size()))
            return false;
        done = offset + 27 + page.segments.size() + page.body.size();
    }
    return true;
}

// ---- FLAC

std::string MimeOf(const std::string& path)
{
    const std::string ext = Extension(path.c_str());
    if (ext == ".jpg" || ext == ".jpeg")
        return "image/jpeg";
    if (ext == ".png")
        return "image/png";
    if (ext == ".bmp")
        return "image/bmp";
    return "";
}

std::string PictureKey(const char* field, uint32_t k)
{
    char key[32];
    snprintf(key, sizeof key, "image_%s%u", field, k);
    return key;
}

// The vendor string is the encoder's, kept from the block it replaces; the
// comment is a comment like any other. Pictures have blocks of their own.
std::string FlacCommentBody(const TagSet& tags, const std::string& vendor)
{
    std::string body = Le32Bytes(uint32_t(vendor.size())) + vendor;
    std::string comments;
    const std::vector<std::string> list = VorbisCommentsForTags(tags, false);
    for (const std::string& c : list)
        comments += Le32Bytes(uint32_t(c.size())) + c;
    return body + Le32Bytes(uint32_t(list.size())) + comments;
}

// The vendor string of a VORBIS_COMMENT body; "" when it is cut short.
std::string VendorOf(const std::string& body)
{
    if (body.size() < 4)
        return std::string();
    const uint32_t n = LoadLe32(reinterpret_cast<const uint8_t*>(body.data()));
    // The length is compared with what is left after its own four bytes, so a damaged one gives an
    // empty vendor instead of reaching past the block.
    return n <= body.size() - 4 ? body.substr(4, n) : std::string();
}

// Bytes outside the string give 0, so callers may ask for an offset without checking it first.
uint32_t Be16At(const std::string& b, size_t at)
{
    return at + 2 <= b.size() ? uint32_t(uint8_t(b[at])) << 8 | uint8_t(b[at + 1]) : 0;
}

uint32_t Be32At(const std::string& b, size_t at)
{
    return at + 4 <= b.size() ? Be16At(b, at) << 16 | Be16At(b, at + 2) : 0;
}

// Bits per pixel and palette size as a picture's own header states them
// (0 colours for pictures without a palette); false for a picture whose
// header is not read here, whose figures then all stay 0.
bool PictureColourFigures(const std::string& b, uint32_t* depth, uint32_t* colours)
{
    *depth = *colours = 0;
    if (b.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 && b.size() >= 29 && b.compare(12, 4, "IHDR") == 0) {
        const uint32_t bits = uint8_t(b[24]), type = uint8_t(b[25]);
        if (type == 3) {
            // Palette entries are 8-bit red, green and blue whatever the index's width.
            *depth = 24;
            // Walks the chunks from the end of the 8-byte signature; each is length, type, data
            // and checksum, hence 12 bytes beyond n. A PLTE of 768 bytes gives 256 colours.
            for (size_t at = 8; at + 8 <= b.size();) {
                const uint32_t n = Be32At(b, at);
                if (b.compare(at + 4, 4, "PLTE") == 0) {
                    *colours = n / 3;
                    return true;
                }
                // The palette has to precede the image data, so the search ends at IDAT. The
                // length test also keeps a damaged chunk from moving the offset far outside the
                // data.
                if (b.compare(at + 4, 4, "IDAT") == 0 || n > b.size())
                    break;
                at += 12 + size_t(n);
            }
            return false;
        }
        // Samples per pixel by colour type: RGB 3, grey with alpha 2, RGBA 4, grey 1. An 8-bit
        // RGBA picture gets depth 32.
        const uint32_t samples = type == 2 ? 3 : type == 4 ? 2 : type == 6 ? 4 : 1;
        *depth = bits * samples;
        return true;
    }
    if (b.compare(0, 2, "\xFF\xD8") == 0) {
        for (size_t at = 2; at + 4 <= b.size();) {
            if (uint8_t(b[at]) != 0xFF)
                return false;
            const uint8_t marker = uint8_t(b[at + 1]);
            // Extra FF bytes may pad the space before a marker; one is stepped over at a time, so
            // the next round looks at the following pair.
            if (marker == 0xFF) {
                ++at;
                continue;
            }
            if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
                at += 2;
                continue;
            }
            // Any start of frame but DHT, JPG and DAC.
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
                // The sample precision is at +4 and the component count at +9, after the height
                // and width: 8 bits by 3 components give 24.
                if (at + 10 > b.size())
                    return false;
                *depth = uint32_t(uint8_t(b[at + 4])) * uint8_t(b[at + 9]);
                return true;
            }
            if (marker == 0xD9 || marker == 0xDA)
                return false;
            // The stored length counts its own two bytes but not the marker. Even a length of 0
            // moves on by 2, so the loop ends.
            at += 2 + Be16At(b, at + 2);
        }
        return false;
    }
    if ((b.compare(0, 6, "GIF87a") == 0 || b.compare(0, 6, "GIF89a") == 0) && b.size() >= 13) {
        // The low three bits of byte 10 give the size of the global colour table: 7 means 2 to the
        // 8th, 256 colours.
        const uint32_t size = (uint8_t(b[10]) & 0x07u) + 1;
        *depth = size * 3;
        *colours = 1u << size;
        return true;
    }
    if (b.compare(0, 2, "BM") == 0 && b.size() >= 54) {
        auto le = [&](size_t at) { return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8; };
        *depth = le(28);
        // A used count of 0 stands for the full palette of 2 to the depth, so 8 bits give 256;
        // deeper pictures report 0 colours.
        const uint32_t used = le(46) | le(48) << 16;
        *colours = *depth <= 8 ? (used ? used : 1u << *depth) : 0;
        return *depth != 0;
    }
    return false;
}

std::string FlacPictureBody(const TagSet& tags, uint32_t k)
{
    const char* path = tags.Get(PictureKey("data", k).c_str());
    const char* desc = tags.Get(PictureKey("desc", k).c_str());
    const char* type = tags.Get(PictureKey("type", k).c_str());
    const std::string file = path ? path : "";
    std::string data;
    if (!file.empty()) {
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st;
        // A FLAC block length has 24 bits, so a file of 16 MiB or more is not loaded. Whatever
        // fails here leaves data empty, and the body is then built with no picture bytes and zero
        // figures.
        if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size < (1 << 24) &&
            LockFileWithRetry(fd, LOCK_SH, kLockTimeoutSmallFile) == 0) {
            data.resize(size_t(st.st_size));
            if (ReadFully(fd, data.data(), data.size()) != data.size())
                data.clear();
        }
        if (fd >= 0)
            close(fd);
    }
    // Width, height, depth and colours are all the picture's or all 0: a
    // reader refuses a picture with some of them only.
    uint32_t width = 0, height = 0, depth = 0, colours = 0;
    if (!data.empty() && PictureColourFigures(data, &depth, &colours))
        LoadPictureSize(file.c_str(), &width, &height);
    if (width == 0 || height == 0)
        width = height = depth = colours = 0;
    const std::string mime = MimeOf(file);
    const std::string description = desc ? desc : "";
    // The FLAC picture block layout, big-endian where the comment block is little-endian; Ogg
    // files carry the same bytes in base64. A missing type counts as 0.
    return Be32Bytes(uint32_t(type ? strtoul(type, nullptr, 10) : 0)) + Be32Bytes(uint32_t(mime.size())) + mime +
           Be32Bytes(uint32_t(description.size())) + description + Be32Bytes(width) + Be32Bytes(height) + Be32Bytes(depth) + Be32Bytes(colours) +
           Be32Bytes(uint32_t(data.size())) + data;
}

bool PutFlacBlock(int out, uint8_t headerType, const std::string& body)
{
    // The length field has three bytes, so a larger body fails the whole save rather than being
    // cut.
    if (body.size() >= (1u << 24))
        return false;
    const uint32_t n = uint32_t(body.size());
    const uint8_t h[4] = {headerType, uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    return WriteFully(out, h, 4) && WriteFully(out, body.data(), body.size());
}

bool RewriteFlacMetadata(const TagSet& tags, SiblingRewrite& file)
{
    const int in = file.In(), out = file.Out();
    uint8_t magic[4];
    if (ReadFully(in, magic, 4) != 4 || std::memcmp(magic, "fLaC", 4) != 0 || !WriteFully(out, magic, 4))
        return false;
    const int32_t pictureCount = std::max<int32_t>(0, int32_t(GetTagNumber(tags, "image_count")));
    bool commentsDone = false;
    bool picturesDone = pictureCount == 0;
    uint32_t nextPicture = 0;
    // Blocks are walked in file order: a comment (type 4) or picture (type 6) block still due is
    // replaced where it stands, other blocks are copied, and what is left over is added after the
    // last one.
    for (;;) {
        uint8_t h[4];
        if (ReadFully(in, h, 4) != 4)
            return false;
        // The top bit of the first byte marks the last metadata block and the other seven are the
        // type; the length follows in three big-endian bytes.
        const bool last = h[0] & 0x80;
        const uint8_t type = h[0] & 0x7F;
        if (type == 127)
            return false; // not a metadata block: the file is broken
        const uint32_t length = uint32_t(h[1]) << 16 | uint32_t(h[2]) << 8 | h[3];
        if ((type == 4 && !commentsDone) || (type == 6 && !picturesDone)) {
            std::string body;
            if (type == 4) {
                std::string old(length, '\0');
                if (ReadFully(in, old.data(), length) != length)
                    return false;
                commentsDone = true;
                body = FlacCommentBody(tags, VendorOf(old));
            } else {
                if (lseek(in, off_t(length), SEEK_CUR) < 0)
                    return false;
                body = FlacPictureBody(tags, nextPicture++);
                picturesDone = nextPicture >= uint32_t(pictureCount);
            }
            // An old last block loses the flag while anything is still to be added. With two
            // pictures due after a final comment block, the flag ends up on the second picture.
            const bool stillLast = last && commentsDone && picturesDone;
            if (!PutFlacBlock(out, uint8_t(type | (stillLast ? 0x80 : 0)), body))
                return false;
        } else {
            // Copied as it is; the last-block flag moves to what is added after it.
            const uint8_t flag = (last && commentsDone && picturesDone) ? 0x80 : 0;
            const uint8_t header[4] = {uint8_t(type | flag), h[1], h[2], h[3]};
            if (!WriteFully(out, header, 4) || !CopyFileBytes(out, in, length))
                return false;
        }
        if (!last)
            continue;
        // The file had no comment block, so there is no vendor string to keep and a fixed one is
        // used.
        if (!commentsDone) {
            commentsDone = true;
            if (!PutFlacBlock(out, uint8_t(4 | (picturesDone ? 0x80 : 0)), FlacCommentBody(tags, "Klangor")))
                return false;
        }
        while (!picturesDone) {
            const std::string body = FlacPictureBody(tags, nextPicture++);
            picturesDone = nextPicture >= uint32_t(pictureCount);
            if (!PutFlacBlock(out, uint8_t(6 | (picturesDone ? 0x80 : 0)), body))
                return false;
        }
        break;
    }
    // Reads, seeks and copies have left the position right after the last metadata block, where
    // the audio frames begin.
    const off_t at = lseek(in, 0, SEEK_CUR);
    return at >= 0 && CopyFileBytes(out, in, file.Size() - uint64_t(at));
}

// ---- AIFF

struct IffChunk
{
    char id[4];
    uint32_t size = 0;
    uint64_t position = 0;
    // Chunks start at even offsets, so an odd size is followed by one pad byte that size does not
    // count: 5 bytes in a chunk at offset 12 end at 26.
    uint64_t Padded() const { return uint64_t(size) + (size & 1); }
    uint64_t End() const { return position + 8 + Padded(); }
};

bool IsAiffTagChunk(const char* id)
{
    for (const char* t : {"id3 ", "ID3 ", "NAME", "AUTH", "(c) ", "ANNO", "MARK"})
        if (std::memcmp(id, t, 4) == 0)
            return true;
    return false;
}

// A counted name for "MARK": at most 255 bytes cut at a UTF-8 character
// boundary, a zero after an even length so count byte and text stay even.
std::string MarkName(const std::string& name)
{
    size_t n = std::min<size_t>(name.size(), 255);
    // name[n] is the first byte left out; when it continues a character, the cut moves back to
    // that character's start. A two-byte character at 254 and 255 is thus dropped whole.
    while (n > 0 && n < name.size() && (uint8_t(name[n]) & 0xC0) == 0x80)
        --n;
    std::string out = name.substr(0, n);
    if (!(out.size() & 1))
        out += '\0';
    return char(uint8_t(out.size())) + out;
}

// Edits the file in place through one descriptor that the caller has locked and closes. size_
// follows the file's length as writes grow it and Run truncates it, and the FORM length is derived
// from it, so writes must go through WriteAt.
class AiffPatcher
{
public:
    AiffPatcher(int fd, uint64_t size) : fd_(fd), size_(size) {}
    bool Run(const TagSet& tags);

private:
    struct Region
    {
        uint64_t position;
        uint64_t size; // padded body
    };
    bool ReadChunk(uint64_t at, IffChunk* c) const
    {
        uint8_t b[8];
        if (at + 8 > size_ || pread(fd_, b, 8, off_t(at)) != 8)
            return false;
        std::memcpy(c->id, b, 4);
        c->size = LoadBe32(b + 4);
        c->position = at;
        return true;
    }
    bool WriteAt(uint64_t at, const std::string& bytes)
    {
        uint64_t done = 0;
        while (done < bytes.size()) {
            const ssize_t w = pwrite(fd_, bytes.data() + done, bytes.size() - done, off_t(at + done));
            if (w <= 0)
                return false;
            done += uint64_t(w);
        }
        size_ = std::max(size_, at + done);
        return true;
    }
    bool Place(const char* id, const std::string& body);
    bool SetFormSize() { return WriteAt(4, Be32Bytes(uint32_t(std::min<uint64_t>(size_ - 8, 0xFFFFFFFFu)))); }

    int fd_;
    uint64_t size_;
    std::vector<Region> free_; // last "JUNK" chunk first
};

bool AiffPatcher::Place(const char* id, const std::string& body)
{
    const uint64_t n = body.size(), p = n & 1;
    std::string chunk = std::string(id, 4) + Be32Bytes(uint32_t(n)) + body;
    if (p)
        chunk += '\0';
    for (size_t i = 0; i < free_.size(); ++i) {
        Region& r = free_[i];
        // The rest must have room for a new JUNK header of 8 bytes. A chunk with a 20-byte body in
        // a region of 100 takes 28, and the JUNK after it is left with 72.
        if (r.size >= n + p + 8) {
            if (!WriteAt(r.position, chunk))
                return false;
            r.position += 8 + n + p;
            r.size -= 8 + n + p;
            return WriteAt(r.position, "JUNK" + Be32Bytes(uint32_t(r.size)));
        }
    }
    for (size_t i = 0; i < free_.size(); ++i) {
        // An exact fit needs no new JUNK header, as the chunk takes over the region's place whole.
        if (free_[i].size == n + p) {
            const uint64_t at = free_[i].position;
            free_.erase(free_.begin() + long(i));
            return WriteAt(at, chunk);
        }
    }
    uint64_t at = size_;
    if (at & 1) {
        if (!WriteAt(at, std::string(1, '\0')))
            return false;
        ++at;
    }
    return WriteAt(at, chunk);
}

bool AiffPatcher::Run(const TagSet& tags)
{
    // Everything new, built before anything old is given up.
    std::vector<std::pair<const char*, std::string>> chunks;
    for (const auto& [key, id] : {std::pair{"TITLE", "NAME"}, std::pair{"ARTIST", "AUTH"},
                                  std::pair{"COPYRIGHT", "(c) "}, std::pair{"COMMENT", "ANNO"}}) {
        const std::string v = tags.Joined(key, "/");
        if (!v.empty())
            chunks.emplace_back(id, std::string(v.c_str(), strnlen(v.c_str(), 259)));
    }
    std::string caches;
    if (GetCachesFolder(caches)) {
        std::string path = caches + "/0XXXXXX";
        const int t = mkostemp(path.data(), O_CLOEXEC);
        if (t >= 0) {
            // Unlinked at once, so the file lives only through its descriptor and closing that
            // frees the space.
            unlink(path.c_str());
            ID3v2HeaderInfo info;
            if (WriteID3v2Tag(t, &info, tags)) {
                std::string bytes(uint64_t(info.headerLength) + info.tagSize, '\0');
                if (lseek(t, 0, SEEK_SET) == 0 && ReadFully(t, bytes.data(), bytes.size()) == bytes.size())
                    chunks.emplace_back("ID3 ", bytes);
            }
            close(t);
        }
    }
    const int32_t markers = MarkerTagCount(tags);
    if (markers > 0) {
        std::string mark{char(uint32_t(markers) >> 8 & 0xFF), char(markers & 0xFF)};
        const int64_t rate = GetTagNumber(tags, "marker_samplerate");
        for (int32_t i = 0; i < markers; ++i) {
            MarkerTag m;
            GetMarkerTag(tags, i, &m);
            // Type 0 positions are converted with the marker sample rate; others are written as
            // they are.
            const uint32_t position =
                m.positionType == 0 ? MarkerFrames(m.position, rate) : uint32_t(m.position);
            mark +=
                std::string{char(m.id >> 8 & 0xFF), char(m.id & 0xFF)} + Be32Bytes(position) + MarkName(m.name);
        }
        chunks.emplace_back("MARK", mark);
    }
    uint64_t total = 1;
    // Eight header bytes and a possible pad byte for each chunk; the starting 1 covers padding the
    // file's own end. A 20-byte body alone gives 30. This is the upper bound, reached when free
    // regions take nothing.
    for (const auto& c : chunks)
        total += 9 + c.second.size();
    // Space is reserved before an old tag is touched, so a full disk stops the save early;
    // KEEP_SIZE leaves the file length alone. Where the file system cannot reserve, free space is
    // compared instead, with 64 KiB to spare.
    if (fallocate(fd_, FALLOC_FL_KEEP_SIZE, off_t(size_), off_t(total)) != 0) {
        struct statvfs vfs;
        if ((errno != EOPNOTSUPP && errno != ENOSYS) || fstatvfs(fd_, &vfs) != 0 ||
            uint64_t(vfs.f_bavail) * vfs.f_frsize < total + 65536)
            return false;
    }

    // Old tag chunks become free space; neighbours merge; a free end is cut.
    IffChunk c;
    bool haveRegion = false;
    Region last{0, 0};
    for (uint64_t at = 12; ReadChunk(at, &c); at = c.End()) {
        if (c.End() > size_ + 1)
            break; // cut short: nothing past it is ours to change
        if (!IsAiffTagChunk(c.id))
            continue;
        // Only the first header of a merged run keeps counting; later ones become part of its
        // body. A region at 100 with 20 bytes and a chunk at 128 with 10 make one region of 38.
        if (haveRegion && last.position + 8 + last.size == c.position) {
            last.size += 8 + c.Padded();
            if (!WriteAt(last.position + 4, Be32Bytes(uint32_t(last.size))))
                return false;
        } else {
            if (!WriteAt(c.position, "JUNK"))
                return false;
            last = {c.position, c.Padded()};
            haveRegion = true;
        }
        // The extra 1 allows for a missing pad byte at the end. A run that reaches the end is cut
        // off rather than kept as JUNK, and the FORM length is corrected at once.
        if (last.position + 8 + last.size + 1 >= size_) {
            if (ftruncate(fd_, off_t(last.position)) != 0)
                return false;
            size_ = last.position;
            if (!SetFormSize())
                return false;
            break;
        }
    }
    // A second walk, as this one also finds JUNK chunks that were in the file before.
    for (uint64_t at = 12; ReadChunk(at, &c); at = c.End()) {
        if (c.End() > size_ + 1)
            break;
        if (std::memcmp(c.id, "JUNK", 4) == 0)
            free_.insert(free_.begin(), Region{c.position, c.Padded()});
    }
    for (const auto& chunk : chunks)
        if (!Place(chunk.first, chunk.second))
            return false;
    // The FORM length is written last, when the chunks are placed and size_ is final.
    return SetFormSize() && fsync(fd_) == 0;
}

} // namespace

void SetPictureSizeLoader(PictureSizeLoader loader)
{
    gPictureSizeLoader = loader;
}

void LoadPictureSize(const char* path, uint32_t* width, uint32_t* height)
{
    *width = *height = 0;
    // Both are cleared again on failure, as the loader may have filled in one already.
    if (!gPictureSizeLoader || !gPictureSizeLoader(path, width, height))
        *width = *height = 0;
}

bool UpdateOggVorbisTags(const TagSet& tags, const char* path)
{
    // Commit runs only when the rewrite succeeded; otherwise the destructor removes the sibling
    // and the original keeps its contents.
    SiblingRewrite file(path);
    return file.Ready() && RewriteOggComments(tags, file, OggCodec::kVorbis) && file.Commit();
}

bool UpdateOggOpusTags(const TagSet& tags, const char* path)
{
    SiblingRewrite file(path);
    return file.Ready() && RewriteOggComments(tags, file, OggCodec::kOpus) && file.Commit();
}

bool UpdateOggSpeexTags(const TagSet& tags, const char* path)
{
    SiblingRewrite file(path);
    return file.Ready() && RewriteOggComments(tags, file, OggCodec::kSpeex) && file.Commit();
}

bool UpdateFlacTags(const TagSet& tags, const char* path)
{
    SiblingRewrite file(path);
    return file.Ready() && RewriteFlacMetadata(tags, file) && file.Commit();
}

bool UpdateAiffTags(const TagSet& tags, const char* path)
{
    const int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    uint8_t head[12];
    // The patcher derives the new FORM length from the file size, so the two must agree
    // beforehand; a file with trailing or missing bytes is refused.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              LockFileWithRetry(fd, LOCK_EX, kLockTimeoutSmallFile) == 0 && pread(fd, head, 12, 0) == 12 &&
              std::memcmp(head, "FORM", 4) == 0 &&
              (std::memcmp(head + 8, "AIFF", 4) == 0 || std::memcmp(head + 8, "AIFC", 4) == 0) &&
              uint64_t(LoadBe32(head + 4)) + 8 == uint64_t(st.st_size);
    if (ok) {
        AiffPatcher patcher(fd, uint64_t(st.st_size));
        ok = patcher.Run(tags);
    }
    close(fd);
    return ok;
}

// A podcast feed's sound is the MP3 beside it, which the feed names with
// its length: the tag changes that length, so the feed follows.
static bool UpdatePodcastTags(const TagSet& tags, const char* path)
{
    const std::string feed = path;
    const std::string mp3 = feed.substr(0, feed.size() - Extension(path).size()) + ".mp3";
    struct stat st;
    // The MP3 comes first, since the feed needs its length after the new tag is in.
    if (!UpdateMP3Tags(tags, mp3.c_str()) || stat(mp3.c_str(), &st) != 0)
        return false;
    SiblingRewrite file(path);
    if (!file.Ready())
        return false;
    std::string text(size_t(file.Size()), '\0');
    if (pread(file.In(), text.data(), text.size(), 0) != ssize_t(text.size()))
        return false;
    const std::string key = " length=\""; // quotes in the feed's texts are escaped
    // Only the value of the first length attribute is replaced; a feed without one fails before
    // the feed itself is replaced.
    const size_t at = text.find(key);
    const size_t end = at == std::string::npos ? at : text.find('"', at + key.size());
    if (end == std::string::npos)
        return false;
    text.replace(at + key.size(), end - at - key.size(), std::to_string(st.st_size));
    return WriteFully(file.Out(), text.data(), text.size()) && file.Commit();
}

bool WriteFileTags(const char* path, const TagSet& tags)
{
    // The extension alone decides, the contents are not looked at here; an unknown one returns
    // false with nothing opened.
    const std::string ext = Extension(path);
    if (IsOneOf(ext, {".mp1", ".mp2", ".mp3"}))
        return UpdateMP3Tags(tags, path);
    if (ext == ".rss")
        return UpdatePodcastTags(tags, path);
    if (ext == ".wav")
        return !tags.Empty() && UpdateWavTags(tags, path);
    if (ext == ".ogg")
        return UpdateOggVorbisTags(tags, path);
    if (ext == ".opus")
        return UpdateOggOpusTags(tags, path);
    if (ext == ".spx")
        return UpdateOggSpeexTags(tags, path);
    if (ext == ".flac")
        return UpdateFlacTags(tags, path);
    if (IsOneOf(ext, {".aif", ".aiff", ".aifc"}))
        return UpdateAiffTags(tags, path);
    if (IsOneOf(ext, {".m4a", ".m4b", ".mp4", ".m4r"}))
        return UpdateMP4Tags(tags, path);
    if (IsOneOf(ext, {".mpc", ".mpp"}))
        return UpdateApeTags(tags, path);
    return false;
}

std::vector<std::string> VorbisCommentsForTags(const TagSet& tags, bool withPictures)
{
    std::vector<std::string> out;
    const LStringMap& map = tags.Map();
    for (LStringMapNode* node = map.First(); node; node = LStringMap::Next(node)) {
        if (node->key.empty() || !node->value || node->value->empty())
            continue;
        const std::string& key = node->key;
        // Our own bookkeeping (picture files, markers) is no comment, and
        // another format's group key is one only where it has a name here.
        if (key == "IMAGE" || key.compare(0, 6, "image_") == 0 || key.compare(0, 7, "marker_") == 0)
            continue;
        // A length tag states a length the saved sound need not have.
        if (key == "LENGTH")
            continue;
        std::string name = key;
        // These two names are tested before the slash rule, which would drop them.
        if (key == "M4A/TOTALTRACKS")
            name = "TRACKTOTAL";
        else if (key == "M4A/TOTALDISCS")
            name = "DISCTOTAL";
        else if (key.find('/') != std::string::npos)
            continue;
        else if (key == "DISKNUMBER")
            name = "DISCNUMBER";
        else if (key == "PRODUCER")
            name = "PUBLISHER";
        // A key held more than once is one comment per value, in order.
        for (const std::string& value : tags.Values(key.c_str()))
            if (!value.empty())
                out.push_back(FormatVorbisComment(name.c_str(), value.c_str()));
    }
    if (withPictures) {
        const int64_t count = GetTagNumber(tags, "image_count");
        // At most 64 pictures go in, whatever image_count says.
        for (int64_t k = 0; k < count && k < 64; ++k) {
            const std::string body = FlacPictureBody(tags, uint32_t(k));
            LStringLongTemplate<char> text;
            Base64Encode(body.data(), body.size(), &text, kBase64NoLineBreaks);
            out.push_back("METADATA_BLOCK_PICTURE=" + std::string(text.Data(), size_t(text.Length())));
        }
    }
    return out;
}
