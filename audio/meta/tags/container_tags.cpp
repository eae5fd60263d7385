/*
 * Reads tags and covers through an AudioDecoder into a TagSet, and writes a TagSet back as an
 * APEv2 tag at the end of a file. Both directions share the kNames table: reading turns container
 * names into common keys, writing takes the first name of each key. The writer builds its items in
 * memory, copies the audio up to an old closing tag into a temporary sibling, appends the new tag
 * and then swaps the sibling in, so the original stays whole until the commit.
 */
#include "audio/meta/tags/container_tags.h"

#include "audio/meta/tags/picture_recognizer.h"
#include "audio/meta/tags/picture_tags.h"
#include "audio/meta/tags/tag_set.h"
#include "core/files/file_io.h"
#include "core/files/replace_file.h"
#include "platform/media/audio_decoder.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct NamePair
{
    const char* name; // as FFmpeg's demuxers and an APEv2 tag name it
    const char* key;
};

// Read ignoring case; the first name of a key is the one an APEv2 tag gets.
constexpr NamePair kNames[] = {
    {"Title", "TITLE"},         {"Artist", "ARTIST"},        {"Album Artist", "ALBUMARTIST"},
    {"album_artist", "ALBUMARTIST"}, {"Album", "ALBUM"},     {"Track", "TRACKNUMBER"},
    {"Disc", "DISKNUMBER"},     {"Genre", "GENRE"},          {"Year", "DATE"},
    {"date", "DATE"},           {"Comment", "COMMENT"},      {"description", "COMMENT"},
    {"Copyright", "COPYRIGHT"}, {"Composer", "COMPOSER"},    {"Publisher", "PRODUCER"},
    {"encoded_by", "ENCODEDBY"}, {"Lyrics", "LYRICS"},       {"ISRC", "ISRC"},
    {"author", "ARTIST"},
};

// The old file's encoder names the old sound, not the saved one.
bool IsEncoderName(const std::string& name)
{
    return strcasecmp(name.c_str(), "encoder") == 0 || strncasecmp(name.c_str(), "WM/EncodingSettings", 19) == 0;
}

// A name of no common key becomes a key of its own when it is a plain word.
std::string OwnKey(const std::string& name)
{
    // Letters are raised to upper case, so "mood_2" becomes MOOD_2, while "WM/Mood" gives an empty
    // string because of its slash and the caller skips it.
    std::string key;
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return "";
        key += char(std::toupper(static_cast<unsigned char>(c)));
    }
    return key;
}

// The numbers follow the ID3v2 picture types: 3 is the front cover, 4 the back, and a description
// of any other wording falls to 0. UpdateApeTags maps the same numbers back.
uint8_t PictureType(const std::string& description)
{
    if (strcasecmp(description.c_str(), "Cover (front)") == 0)
        return 3;
    if (strcasecmp(description.c_str(), "Cover (back)") == 0)
        return 4;
    return 0;
}

std::string Le32(uint32_t v)
{
    return std::string{char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24 & 0xFF)};
}

uint32_t LoadLe32(const uint8_t* b)
{
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// An item is its value's length, its flags, the name closed by a NUL, then the value. The length
// leaves out the name, and lets the value hold NULs of its own.
std::string ApeItem(const std::string& name, const std::string& value, uint32_t flags)
{
    return Le32(uint32_t(value.size())) + Le32(flags) + name + '\0' + value;
}

std::string ApeHeader(uint32_t size, uint32_t count, bool header)
{
    // Has a header; this one is the header, or the footer.
    const uint32_t flags = 0x80000000u | (header ? 0x20000000u : 0);
    return std::string("APETAGEX") + Le32(2000) + Le32(size) + Le32(count) + Le32(flags) + std::string(8, '\0');
}

// Where the audio ends: before an APEv2 tag that closes the file.
uint64_t AudioEnd(int fd, uint64_t size)
{
    uint8_t footer[32];
    if (size < 32 || pread(fd, footer, 32, off_t(size - 32)) != 32 || memcmp(footer, "APETAGEX", 8) != 0)
        return size;
    // The stored size leaves out the header, so 32 is added when the flag says there is one: in a
    // 1000-byte file with a stored size of 100 and a header, the audio ends at 868. A size larger
    // than the file is disbelieved and the whole file counts as audio.
    uint64_t tag = LoadLe32(footer + 12);
    if (LoadLe32(footer + 20) & 0x80000000u)
        tag += 32;
    return tag <= size ? size - tag : size;
}

bool CopyRange(int from, int to, uint64_t end)
{
    std::vector<uint8_t> block(65536);
    // pread takes its own offset, so the copy does not depend on the descriptor's position. A read
    // of 0 before end is a failure, as the source is then shorter than expected.
    for (uint64_t at = 0; at < end;) {
        const ssize_t got = pread(from, block.data(), std::min<uint64_t>(block.size(), end - at), off_t(at));
        if (got <= 0 || !WriteFully(to, block.data(), uint64_t(got)))
            return false;
        at += uint64_t(got);
    }
    return true;
}

} // namespace

bool ReadContainerTags(TagSet* tags, const char* path)
{
    platform::media::AudioDecoder decoder;
    if (!decoder.Open(path))
        return false;
    for (const auto& [name, value] : decoder.ContainerTags()) {
        if (value.empty() || IsEncoderName(name))
            continue;
        std::string key;
        for (const NamePair& n : kNames)
            if (strcasecmp(n.name, name.c_str()) == 0)
                key = n.key;
        if (key.empty())
            key = OwnKey(name);
        // Two names of one key (ASF's title and Title) give it once.
        if (key.empty() || tags->Get(key.c_str()))
            continue;
        tags->Set(key.c_str(), value.c_str());
    }
    for (const auto& picture : decoder.AttachedPictures()) {
        const char* extension = RecognizePicture(picture.data.data(), picture.data.size());
        AddPictureData(tags, picture.data.data(), picture.data.size(), extension, "",
                       PictureType(picture.description));
    }
    return true;
}

bool UpdateApeTags(const TagSet& tags, const char* path)
{
    std::string items;
    uint32_t count = 0;
    for (LStringMapNode* node = tags.Map().First(); node; node = LStringMap::Next(node)) {
        if (!node->value || node->value->empty())
            continue;
        const char* name = nullptr;
        // The first match wins, so ARTIST is written as Artist and not as author. Keys without a
        // name in the table are left out of the tag.
        for (const NamePair& n : kNames)
            if (!name && node->key == n.key)
                name = n.name;
        if (!name)
            continue;
        // Several values of a key are one item, its values apart by NULs.
        std::string value;
        for (const std::string& v : tags.Values(node->key.c_str()))
            value += (value.empty() ? "" : std::string(1, '\0')) + v;
        items += ApeItem(name, value, 0);
        ++count;
    }
    const char* const kCovers[] = {"Cover Art (Other)", "Cover Art (Front)", "Cover Art (Back)"};
    bool used[3] = {false, false, false};
    for (int32_t i = 0; i < GetImageCount(tags); ++i) {
        std::string picture, description;
        uint8_t type = 0;
        if (!GetPicture(tags, uint32_t(i), &picture, &description, &type))
            continue;
        const int slot = type == 3 ? 1 : type == 4 ? 2 : 0;
        if (used[slot])
            continue; // one cover of each kind is all the tag names
        std::ifstream in(picture, std::ios::binary);
        const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const char* dot = strrchr(picture.c_str(), '.');
        // A cover's value is a file name, a NUL, then the picture bytes; for art.png it starts
        // with cover.png. Flag 2 marks the value as binary, where 0 marks text.
        items += ApeItem(kCovers[slot], std::string("cover") + (dot ? dot : "") + '\0' + data, 2);
        used[slot] = true;
        ++count;
    }
    const std::string target = ResolveWriteTarget(path);
    const int in = open(target.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (in < 0 || fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (in >= 0)
            close(in);
        return false;
    }
    int out = -1;
    const std::string temp = MakeSiblingTempFile(target.c_str(), &out);
    if (temp.empty() || out < 0) {
        close(in);
        return false;
    }
    const uint64_t end = AudioEnd(in, uint64_t(st.st_size));
    // Counts the items and the footer, not the header: items of 68 bytes give 100, while the whole
    // tag takes 132. AudioEnd adds the missing 32 back on the next save.
    const uint32_t size = uint32_t(items.size() + 32);
    // With no items nothing is appended, and the file just loses its old tag.
    const std::string tag = count ? ApeHeader(size, count, true) + items + ApeHeader(size, count, false) : "";
    bool ok = CopyRange(in, out, end) && WriteFully(out, tag.data(), tag.size());
    close(in);
    // The commit works on the descriptor while it is open, so out is closed only afterwards; a
    // failed copy removes the sibling here instead.
    if (ok)
        ok = CommitSiblingDescriptor(out, temp.c_str(), target.c_str());
    else
        unlink(temp.c_str());
    close(out);
    return ok;
}
