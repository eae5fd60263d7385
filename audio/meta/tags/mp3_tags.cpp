/*
 * Reads and rewrites the tags at both ends of an MPEG audio file. Reading takes the ID3v2 tag
 * first and then lets the ID3v1 tag fill keys that still have no value, so the richer tag wins.
 * Saving builds both tags anew from the tag set, finds the audio between the old ones and joins
 * the three parts in a sibling temporary file, which takes the original's place once it is
 * complete. Text of the ID3v1 tag passes through a pair of field helpers that convert between
 * UTF-8 and the code page.
 */
#include "audio/meta/tags/mp3_tags.h"

#include "audio/meta/tags/id3v2_tag.h"
#include "audio/meta/tags/tag_set.h"
#include "audio/meta/tags/tag_vocabulary.h"
#include "core/files/file_io.h"
#include "core/files/file_lock.h"
#include "core/files/replace_file.h"
#include "core/text/formatter.h"
#include "core/text/text_encoding.h"
#include "core/text/utf_conversion.h"

#include <fcntl.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kID3v1Encoding = "WINDOWS-1252";
constexpr uint64_t kCopyBlock = 8192;

// An empty value counts as none, so ID3v1 may fill a key that is present but blank.
bool HasValue(const TagSet& tags, const char* key)
{
    const char* v = tags.Get(key);
    return v && *v;
}

// A failed fstat gives 0, which HasID3v1Tag rejects before it computes an offset from the end.
uint64_t FileSize(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 && st.st_size > 0 ? uint64_t(st.st_size) : 0;
}

bool HasID3v1Tag(int fd, uint64_t fileSize, uint8_t tag[kID3v1Size])
{
    return fileSize >= kID3v1Size &&
           pread(fd, tag, kID3v1Size, off_t(fileSize - kID3v1Size)) == ssize_t(kID3v1Size) &&
           memcmp(tag, "TAG", 3) == 0;
}

// Reads by absolute offset, so the position of from plays no part; the bytes land at the current
// position of to, which the caller must have set. An end of file before end is a failure, an empty
// range a success.
bool CopyRange(int from, int to, uint64_t start, uint64_t end)
{
    std::vector<uint8_t> block(kCopyBlock);
    for (uint64_t at = start; at < end;) {
        const uint64_t want = std::min<uint64_t>(kCopyBlock, end - at);
        const ssize_t got = pread(from, block.data(), want, off_t(at));
        if (got <= 0)
            return false;
        if (!WriteFully(to, block.data(), uint64_t(got)))
            return false;
        at += uint64_t(got);
    }
    return true;
}

} // namespace

// The size field holds 7 bits a byte, so a byte of 128 or more makes the header invalid. Bytes 00
// 00 02 01 give 2 * 128 + 1 = 257: with the 10-byte header the audio starts at 267, with a footer
// at 277. On 0 UpdateMP3Tags keeps everything from the first byte on as audio.
uint64_t ID3v2TagEnd(int fd, uint64_t fileSize)
{
    uint8_t h[10];
    if (pread(fd, h, 10, 0) != 10 || memcmp(h, "ID3", 3) != 0 || h[3] == 255 || h[4] == 255)
        return 0;
    for (int i = 6; i < 10; ++i)
        if (h[i] >= 128)
            return 0;
    uint64_t end = 10 + uint64_t(ID3SyncsafeInt(h + 6));
    // A version 4 tag may carry a 10-byte footer after its frames.
    if (h[3] == 4 && (h[5] & 0x10))
        end += 10;
    return end <= fileSize ? end : 0;
}

void SetID3v1Field(TagSet* tags, const char* key, const uint8_t* field, uint32_t width)
{
    if (HasValue(*tags, key))
        return;
    // A full field has no NUL, so it is copied by its width first and cut at a NUL afterwards.
    std::string raw(reinterpret_cast<const char*>(field), width);
    raw.resize(strnlen(raw.c_str(), width));
    // Taggers pad with blanks as often as with NULs: the padding is no text.
    while (!raw.empty() && raw.back() == ' ')
        raw.pop_back();
    if (raw.empty())
        return;
    // Some taggers put UTF-8 into the fields; such bytes are taken as they
    // say, not turned into code-page mojibake. Bytes the code page lacks are
    // Latin-1's.
    if (UTF8ValidPrefixLength(raw.c_str()) == raw.size()) {
        tags->Set(key, raw.c_str());
        return;
    }
    // A character of the code page takes at most 3 bytes in UTF-8, so four per byte plus the NUL
    // are enough.
    std::vector<char> text(raw.size() * 4 + 1);
    if (!ConvertTextEncoding(text.data(), raw.c_str(), text.size(), "UTF-8", kID3v1Encoding))
        ConvertTextEncoding(text.data(), raw.c_str(), text.size(), "UTF-8", "ISO-8859-1");
    if (text[0])
        tags->Set(key, text.data());
}

void WriteID3v1Field(const TagSet& tags, const char* key, uint8_t* field, uint32_t width)
{
    const char* value = tags.Get(key);
    if (!value)
        value = "";
    // The code page never needs more bytes than UTF-8, so the value's own length is room enough.
    // "Abc" in a field of 30 has room 4 and gets its NUL; a value of 40 letters has room 30 and
    // fills the field without one.
    const uint64_t room = std::min<uint64_t>(width, strlen(value) + 1);
    // One byte more than the room, for the converter's terminator.
    std::vector<char> out(room + 1);
    ConvertTextEncoding(out.data(), value, out.size(), kID3v1Encoding, "UTF-8");
    const uint64_t n = std::min<uint64_t>(strlen(out.data()), room);
    std::memcpy(field, out.data(), n);
    if (n < room)
        field[n] = 0;
}

bool ReadMP3Tags(TagSet* tags, const char* path)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool found = ReadID3v2Tag(tags, fd, 0);
    uint8_t v1[kID3v1Size];
    if (HasID3v1Tag(fd, FileSize(fd), v1)) {
        found = true;
        SetID3v1Field(tags, "TITLE", v1 + 3, 30);
        SetID3v1Field(tags, "ARTIST", v1 + 33, 30);
        SetID3v1Field(tags, "ALBUM", v1 + 63, 30);
        // Width 29 ends at byte 125, so a track number in byte 126 is not read as text.
        SetID3v1Field(tags, "COMMENT", v1 + 97, 29);
        if (!HasValue(*tags, "DATE") && v1[93] != 0) {
            const std::string year(reinterpret_cast<const char*>(v1 + 93), 4);
            SetDateYear(tags, year.c_str());
        }
        if (!HasValue(*tags, "GENRE") && v1[127] < kGenreCount)
            tags->Set("GENRE", GenreName(v1[127]));
        // A zero in byte 125 before a nonzero byte 126 marks the form of the tag that carries a
        // track number.
        if (!HasValue(*tags, "TRACKNUMBER") && v1[125] == 0 && v1[126] != 0) {
            char track[8];
            FormatToBuffer(track, sizeof track, "%u", unsigned(v1[126]));
            tags->Set("TRACKNUMBER", track);
        }
    }
    close(fd);
    return found;
}

void BuildID3v1Tag(const TagSet& tags, uint8_t tag[kID3v1Size])
{
    std::memcpy(tag, "TAG", 3);
    // Each field starts clean, so no byte of an older, longer value survives.
    std::memset(tag + 3, 0, 124);
    WriteID3v1Field(tags, "TITLE", tag + 3, 30);
    WriteID3v1Field(tags, "ARTIST", tag + 33, 30);
    WriteID3v1Field(tags, "ALBUM", tag + 63, 30);
    // Without a date the year stays empty: "0000" would be read as a year.
    const char* date = tags.Get("DATE");
    if (date && *date)
        std::memcpy(tag + 93, date, std::min<size_t>(strlen(date), 4));

    uint8_t track[16] = {};
    WriteID3v1Field(tags, "TRACKNUMBER", track, sizeof track - 1);
    // With a track number the comment gives up its last two bytes: 28 bytes of text, a zero, the
    // number. "7/12" stores 7, since strtol stops at the slash, and 300 is held at 255.
    if (track[0]) {
        const long n = strtol(reinterpret_cast<const char*>(track), nullptr, 10);
        if (n > 0) {
            WriteID3v1Field(tags, "COMMENT", tag + 97, 28);
            tag[125] = 0;
            tag[126] = uint8_t(n < 255 ? n : 255);
        } else {
            WriteID3v1Field(tags, "COMMENT", tag + 97, 30);
        }
    } else {
        WriteID3v1Field(tags, "COMMENT", tag + 97, 30);
    }

    // The buffer is one byte longer than the width passed on, so the text stays NUL-ended even
    // when it fills it.
    uint8_t genre[260] = {};
    WriteID3v1Field(tags, "GENRE", genre, sizeof genre - 1);
    const char* g = reinterpret_cast<const char*>(genre);
    // 255 stands for no genre. A value that starts with a digit is taken as a number ("17" gives
    // 17), other text is looked up by name.
    if (!g[0]) {
        tag[127] = 255;
    } else if (std::isdigit(static_cast<unsigned char>(g[0]))) {
        const long n = strtol(g, nullptr, 10);
        tag[127] = uint8_t(n < 255 ? n : 255);
    } else {
        const int32_t index = GenreIndex(g);
        tag[127] = uint8_t(index >= 0 ? index : 255);
    }
}

bool UpdateMP3Tags(const TagSet& tags, const char* givenPath)
{
    // A link's target is rewritten, and the link stays a link.
    char* resolved = realpath(givenPath, nullptr);
    if (!resolved)
        return false;
    const std::string target = resolved;
    free(resolved);
    const char* path = target.c_str();
    const int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        LockFileWithRetry(fd, LOCK_EX, kLockTimeoutSmallFile) != 0) {
        close(fd);
        return false;
    }
    const uint64_t size = uint64_t(st.st_size);
    uint8_t v1[kID3v1Size] = {};
    const uint64_t start = ID3v2TagEnd(fd, size);
    // An ID3v2 tag may reach into the last 128 bytes. In a file of 300 bytes with the tag's end at
    // 200 and "TAG" at 172, end is raised to 200 and no audio is copied.
    uint64_t end = HasID3v1Tag(fd, size, v1) ? size - kID3v1Size : size;
    if (end < start)
        end = start;
    BuildID3v1Tag(tags, v1);

    const std::string temp = MakeSiblingTempFile(path);
    const int out = temp.empty() ? -1 : open(temp.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (out < 0) {
        if (!temp.empty())
            unlink(temp.c_str());
        close(fd);
        return false;
    }
    ID3v2HeaderInfo info;
    // The steps stop at the first failure; info is read only after WriteID3v2Tag has succeeded.
    // The seek puts the audio right behind the new tag, whatever position the writer left.
    bool ok = flock(out, LOCK_EX | LOCK_NB) == 0 && WriteID3v2Tag(out, &info, tags) &&
              lseek(out, off_t(info.headerLength + info.tagSize), SEEK_SET) >= 0 &&
              CopyRange(fd, out, start, end) && WriteFully(out, v1, kID3v1Size);
    // close comes first in the condition so that it runs even after a failure, and its own error
    // keeps the file from being committed.
    ok = close(out) == 0 && ok;
    ok = ok ? CommitSiblingFile(temp.c_str(), path) : (unlink(temp.c_str()), false);
    // The old file stays open until after the commit, which keeps its lock through the rename.
    close(fd);
    return ok;
}
