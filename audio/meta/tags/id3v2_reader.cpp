/*
 * Walks the frames of an ID3v2 tag of version 2.2, 2.3 or 2.4 at a given offset and puts their
 * contents into a TagSet as UTF-8. Each frame's body is loaded whole and dispatched by its id,
 * with the three-letter ids of 2.2 translated beforehand where a counterpart is listed. File reads
 * name their offset, so the descriptor's position plays no part. Date, time and rating frames look
 * at what earlier frames stored, which makes the order of the frames matter.
 */
#include "audio/meta/tags/id3v2_tag.h"

#include "audio/meta/tags/marker_tags.h"
#include "audio/meta/tags/picture_recognizer.h"
#include "audio/meta/tags/picture_tags.h"
#include "audio/meta/tags/tag_set.h"
#include "audio/meta/tags/tag_vocabulary.h"
#include "core/files/app_folders.h"
#include "core/files/file_io.h"
#include "core/files/read_at.h"
#include "core/settings/system_info.h"
#include "core/text/number_text.h"
#include "core/text/text_encoding.h"
#include "core/text/utf_conversion.h"

#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// One row of a translation table. In the table for 2.2 the target must be exactly four letters,
// since five bytes with the NUL are copied over the id.
struct FramePair
{
    const char* from;
    const char* to;
};

// PIC is left out on purpose: its body is laid out differently from APIC, so DispatchFrame has to
// see the old name. Ids not listed keep their three letters.
constexpr FramePair kV22Ids[] = {
    {"TT2", "TIT2"}, {"TP1", "TPE1"}, {"TP2", "TPE2"}, {"TAL", "TALB"}, {"TRK", "TRCK"}, {"TCO", "TCON"},
    {"TLE", "TLEN"}, {"TBP", "TBPM"}, {"CNT", "PCNT"}, {"TCM", "TCOM"}, {"TT1", "TIT1"}, {"TYE", "TYER"},
    {"TDA", "TDAT"}, {"TIM", "TIME"}, {"POP", "POPM"}, {"COM", "COMM"}, {"TPB", "TPUB"}, {"TCR", "TCOP"},
    {"TSS", "TSSE"}, {"TEN", "TENC"}, {"WXX", "WXXX"}, {"TPA", "TPOS"},
};

// Frames that DispatchFrame or ReadTextFrame treats by id are handled before this table is asked.
// TDAT gets here only when its text is not four characters long, and then becomes DATE as it
// stands.
constexpr FramePair kFrameKeys[] = {
    {"APIC", "IMAGE"},    {"TIT2", "TITLE"},     {"TPE1", "ARTIST"},    {"TPE2", "ALBUMARTIST"},
    {"TALB", "ALBUM"},    {"TRCK", "TRACKNUMBER"}, {"TPOS", "DISKNUMBER"}, {"TCON", "GENRE"},
    {"TLEN", "LENGTH"},   {"TBPM", "BPM"},       {"PCNT", "PLAYCOUNT"}, {"TCOM", "COMPOSER"},
    {"TIT1", "CATEGORY"}, {"TDAT", "DATE"},      {"TIME", "TIME"},      {"POPM", "RATING"},
    {"COMM", "COMMENT"},  {"TPUB", "PRODUCER"},  {"TCOP", "COPYRIGHT"}, {"TSSE", "ENCODER"},
    {"TENC", "ENCODEDBY"}, {"TSRC", "ISRC"},     {"TDEN", "ENCODINGTIME"}, {"WXXX", "URL"},
    {"TMED", "MEDIA"},    {"TSO2", "ALBUMARTISTSORT"}, {"TSOP", "ARTISTSORT"}, {"TSOA", "ALBUMSORT"},
    {"TSOT", "TITLESORT"}, {"TSOC", "COMPOSERSORT"}, {"TCMP", "COMPILATION"},
};

// Padding bytes are zero and fail this test, which is how the walk over the frames notices the end
// of the used part.
bool IsIdChar(uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// n may be at most 4, or the first bytes are shifted out. The bytes 00 01 02 give 258.
uint32_t BigEndian(const uint8_t* p, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = v << 8 | p[i];
    return v;
}

std::string Latin1ToUtf8(const uint8_t* data, uint64_t n)
{
    std::string in(reinterpret_cast<const char*>(data), n);
    // A Latin-1 character needs at most two bytes in UTF-8, so there is ample room. The buffer
    // starts zeroed and is returned up to its first NUL.
    std::vector<char> out(n * 6 + 1);
    ConvertTextEncoding(out.data(), in.c_str(), out.size(), "UTF-8", "ISO-8859-1");
    return out.data();
}

std::string Utf16ToUtf8(std::vector<uint16_t> units)
{
    // The conversion is given no length, so the text has to end with a zero unit.
    units.push_back(0);
    std::vector<char> out(units.size() * 4 + 1);
    UTF16ToUTF8(out.data(), units.data(), out.size());
    return out.data();
}

// Frame body in memory, taken through the guarded allocation.
struct Body
{
    std::unique_ptr<uint8_t, decltype(&free)> data{nullptr, &free};
    uint64_t size = 0;
};

bool ReadBody(int fd, uint64_t offset, uint64_t size, Body* body)
{
    // An empty body still asks for one byte, so that a null pointer can only mean a refused
    // allocation.
    body->data.reset(static_cast<uint8_t*>(AllocateLimited(size ? size : 1)));
    body->size = size;
    return body->data && ReadFullyAt(fd, offset, body->data.get(), size);
}

// A cursor over a frame body.
struct Cursor
{
    // Borrows the body's memory and must not outlive it. The frame readers take a cursor by value,
    // so moving it in one of them does not affect the caller's.
    const uint8_t* data;
    uint64_t size;
    uint64_t at = 0;
    // A fixed skip may carry the cursor past the end; this then gives 0 instead of wrapping round
    // to a huge number.
    uint64_t Left() const { return at < size ? size - at : 0; }
    const uint8_t* Here() const { return data + at; }
    std::string Text(uint8_t encoding, uint64_t max)
    {
        std::string s;
        at += ReadID3Text(&s, encoding, Here(), std::min(max, Left()));
        return s;
    }
};

// Only the part after the slash counts, in any letter case. Other names such as "image/jpg" give
// null, and the picture is then recognised by its data.
const char* ExtensionOfMime(const std::string& mime)
{
    const size_t slash = mime.find('/');
    const std::string subtype = slash == std::string::npos ? "" : mime.substr(slash + 1);
    if (strcasecmp(subtype.c_str(), "jpeg") == 0)
        return ".jpg";
    if (strcasecmp(subtype.c_str(), "png") == 0)
        return ".png";
    if (strcasecmp(subtype.c_str(), "bmp") == 0)
        return ".bmp";
    return nullptr;
}

void ReadPicture(TagSet* tags, Cursor c, bool v22)
{
    if (c.Left() < 1)
        return;
    // This encoding holds for the description alone; the MIME type is read as Latin-1 whatever it
    // says.
    const uint8_t encoding = c.data[c.at++];
    const char* extension = nullptr;
    if (v22) {
        c.at += 3; // the image format is not trusted: the data is recognised
    } else {
        const std::string mime = c.Text(0, 260);
        extension = ExtensionOfMime(mime);
    }
    if (c.Left() < 1)
        return;
    const uint8_t type = c.data[c.at++];
    const std::string description = c.Text(encoding, 260);
    if (c.Left() == 0)
        return;
    if (!extension)
        extension = RecognizePicture(c.Here(), c.Left());
    AddPictureData(tags, c.Here(), c.Left(), extension, description, type);
}

void ReadGenre(TagSet* tags, const std::string& text)
{
    // One opening parenthesis introduces a genre number: "(17)" stores the name GenreName has for
    // 17, and text behind the number is dropped. Two of them are an escaped parenthesis and belong
    // to the text.
    if (text.size() >= 1 && text[0] == '(' && (text.size() < 2 || text[1] != '(')) {
        int64_t n = 0;
        // The limit on n stops the loop after four significant digits, so a long row of digits
        // cannot overflow.
        for (size_t i = 1; i < text.size() && text[i] >= '0' && text[i] <= '9' && n < 1000; ++i)
            n = n * 10 + (text[i] - '0');
        if (const char* name = GenreName(int32_t(n))) {
            tags->Set("GENRE", name);
            return;
        }
    }
    // Runs of opening parentheses shrink to one: "((Live)" is stored as "(Live)". A number without
    // a known name also ends up here and keeps its text.
    std::string collapsed;
    for (char ch : text)
        if (!(ch == '(' && !collapsed.empty() && collapsed.back() == '('))
            collapsed += ch;
    tags->Set("GENRE", collapsed.c_str());
}

void ReadTextFrame(TagSet* tags, const char* id, Cursor c)
{
    if (c.Left() < 1)
        return;
    const uint8_t encoding = c.data[c.at++];
    const std::string text = c.Text(encoding, c.size - 1);
    if (strcmp(id, "TCON") == 0) {
        ReadGenre(tags, text);
        return;
    }
    if (strcmp(id, "TYER") == 0) {
        SetDateYear(tags, text.c_str());
        return;
    }
    // The text is day and month: "3112" with a DATE of "2004" becomes "2004-12-31". Without a year
    // so far, "0000" holds its place.
    if (strcmp(id, "TDAT") == 0 && text.size() == 4) {
        const char* date = tags->Get("DATE");
        const std::string year = date && *date ? std::string(date).substr(0, 4) : "0000";
        tags->Set("DATE", (year + "-" + text.substr(2, 2) + "-" + text.substr(0, 2)).c_str());
        return;
    }
    // Hours and minutes: "1530" becomes "15:30:00".
    if (strcmp(id, "TIME") == 0 && text.size() == 4) {
        tags->Set("TIME", (text.substr(0, 2) + ":" + text.substr(2, 2) + ":00").c_str());
        return;
    }
    // A 2.4 timestamp such as "2004-12-31T15:30:00" is split into DATE (first 10 characters) and
    // TIME (8 from position 11), each only when not set yet. The whole text is kept as well, under
    // the ID3 group.
    if (strcmp(id, "TDRC") == 0) {
        const char* date = tags->Get("DATE");
        if (!date)
            tags->Set("DATE", text.substr(0, 10).c_str());
        const char* time = tags->Get("TIME");
        // With 12 characters at least one follows the "T"; the check also keeps substr from
        // throwing on a short text.
        if (!time && text.size() >= 12)
            tags->Set("TIME", text.substr(11, 8).c_str());
        tags->SetGroupValue("TDRC", text.c_str(), "ID3");
        return;
    }
    // Getting the id itself back means there is no common key, and the text is kept under the ID3
    // group instead of being lost.
    const char* key = ID3FrameToTagKey(id);
    if (strcmp(key, id) != 0)
        tags->Set(key, text.c_str());
    else
        tags->SetGroupValue(id, text.c_str(), "ID3");
}

// A user-defined text (MusicBrainz ids, catalog numbers) under "ID3/TXXX:" and its description.
void ReadUserText(TagSet* tags, Cursor c)
{
    if (c.Left() < 1)
        return;
    const uint8_t encoding = c.data[c.at++];
    const std::string description = c.Text(encoding, c.Left());
    const std::string text = c.Text(encoding, c.Left());
    // Without a description there would be no name to tell one TXXX frame from another.
    if (description.empty() || text.empty() || DescribesEncodedSound(description.c_str()))
        return;
    tags->SetGroupValue(("TXXX:" + description).c_str(), text.c_str(), "ID3");
}

// A unique file identifier under "ID3/UFID:" and its owner, when the
// identifier is text (as a MusicBrainz id is).
void ReadFileIdentifier(TagSet* tags, const uint8_t* data, uint64_t size)
{
    // The owner ends at the first NUL. With no NUL, or nothing behind it, there is no identifier
    // to store.
    const uint64_t owner = strnlen(reinterpret_cast<const char*>(data), size);
    if (owner == 0 || owner + 1 >= size)
        return;
    const std::string id(reinterpret_cast<const char*>(data) + owner + 1, size - owner - 1);
    // A NUL inside, or bytes that are not valid UTF-8, mark the identifier as binary, which a text
    // value could not hold.
    if (id.find('\0') != std::string::npos || UTF8ValidPrefixLength(id.c_str()) != id.size())
        return;
    tags->SetGroupValue(("UFID:" + Latin1ToUtf8(data, owner)).c_str(), id.c_str(), "ID3");
}

void ReadMarkers(TagSet* tags, Cursor c)
{
    if (c.Left() < 1)
        return;
    const uint8_t encoding = c.data[c.at++];
    std::vector<std::string> strings;
    while (c.Left() > 0) {
        // An unknown encoding consumes nothing; without this check the loop would never end.
        const uint64_t before = c.at;
        strings.push_back(c.Text(encoding, c.Left()));
        if (c.at == before)
            break;
    }
    // The strings alternate between name and position. A last name without a position is ignored.
    for (size_t i = 0; i + 1 < strings.size(); i += 2) {
        MarkerTag m;
        // Asked anew for each marker, after the one before has been added, so that the new id
        // takes it into account.
        m.id = NextMarkerId(*tags);
        m.name = strings[i].substr(0, 259);
        m.position = m.end = ParseInt64(strings[i + 1].c_str());
        m.positionType = 0;
        AddMarkerTag(tags, m);
    }
}

void DispatchFrame(TagSet* tags, const char* id, bool v22, const uint8_t* data, uint64_t size)
{
    Cursor c{data, size};
    if (strcmp(id, "APIC") == 0) {
        ReadPicture(tags, c, false);
    } else if (v22 && strcmp(id, "PIC") == 0) {
        ReadPicture(tags, c, true);
    } else if (strcmp(id, "WXXX") == 0) {
        if (size < 2)
            return;
        const uint8_t encoding = c.data[c.at++];
        // Read only to step over the description. The address behind it is Latin-1 whatever the
        // encoding byte says.
        c.Text(encoding, c.Left());
        tags->Set("URL", Latin1ToUtf8(c.Here(), strnlen(reinterpret_cast<const char*>(c.Here()), c.Left())).c_str());
    } else if (strcmp(id, "COMM") == 0 || strcmp(id, "USLT") == 0) {
        // One encoding byte, three of language and at least one of text.
        if (size < 5)
            return;
        const uint8_t encoding = c.data[c.at++];
        c.at += 3; // language
        const std::string description = c.Text(encoding, c.Left());
        const std::string text = c.Text(encoding, c.Left());
        if (text.empty())
            return;
        if (id[0] == 'C') {
            AddComment(tags, description.c_str(), text.c_str());
            // The comment other formats know is the one without a description:
            // a described one is a program's note (iTunNORM, iTunPGAP), never
            // the user's comment.
            if (description.empty())
                tags->Set("COMMENT", text.c_str());
        } else
            tags->Set("LYRICS", text.c_str());
    } else if (strcmp(id, "POPM") == 0) {
        const void* nul = memchr(data, 0, size);
        if (!nul)
            return;
        // The index of the rating byte, just behind the e-mail's NUL. For "a@b", NUL, C4 it is 4
        // and the rating is 196; a play counter would start at index 5.
        const uint64_t at = uint64_t(static_cast<const uint8_t*>(nul) - data) + 1;
        if (at >= size)
            return;
        // A rating of its own per e-mail address (one per player), kept
        // with its play counter; RATING is the first one.
        if (at > 1) {
            std::string value = std::to_string(unsigned(data[at]));
            // The counter is optional. When at least four bytes are there, the first four are
            // appended: "196 12" for a count of 12.
            if (size - at - 1 >= 4)
                value += " " + std::to_string(BigEndian(data + at + 1, 4));
            tags->SetGroupValue(("POPM:" + Latin1ToUtf8(data, at - 1)).c_str(), value.c_str(), "ID3");
            // The address has its own entry by now, so a later player's rating does not replace
            // the first.
            if (tags->Get("RATING"))
                return;
        }
        tags->Set("RATING", std::to_string(unsigned(data[at])).c_str());
    } else if (strcmp(id, "PCNT") == 0) {
        if (size < 4)
            return;
        tags->Set("PLAYCOUNT", std::to_string(int32_t(BigEndian(data, 4))).c_str());
    } else if (strcmp(id, "OCUE") == 0) {
        ReadMarkers(tags, c);
    } else if (strcmp(id, "TXXX") == 0) {
        ReadUserText(tags, c);
    } else if (strcmp(id, "UFID") == 0) {
        ReadFileIdentifier(tags, data, size);
    } else if (id[0] == 'W' && !v22) {
        // A web address frame (WOAR, WCOM ...): its whole body is the address.
        const std::string url = Latin1ToUtf8(data, strnlen(reinterpret_cast<const char*>(data), size));
        if (url.empty())
            return;
        const std::string key = std::string("ID3/") + id;
        // The same address frame may occur several times; each further one adds a value.
        if (tags->Get(key.c_str()))
            tags->Add(key.c_str(), url.c_str());
        else
            tags->Set(key.c_str(), url.c_str());
    } else if (id[0] == 'T' && strcmp(id, "TXXX") != 0) {
        ReadTextFrame(tags, id, c);
    }
}

// Frame sizes of 2.4 are syncsafe; some writers put plain sizes there. The
// syncsafe reading wins unless only the plain one lands on a frame.
bool LandsOnFrame(int fd, uint64_t position, uint64_t tagEnd)
{
    // A frame that ends exactly with the tag is the last one, and there is no id behind it to
    // check.
    if (position == tagEnd)
        return true;
    if (position > tagEnd)
        return false;
    uint8_t id[4] = {0, 0, 0, 0};
    // Fewer than four bytes may be left before the tag's end. They are accepted as padding when
    // the first is zero, never as an id.
    const uint64_t n = std::min<uint64_t>(4, tagEnd - position);
    if (!ReadFullyAt(fd, position, id, n))
        return false;
    if (id[0] == 0)
        return true; // padding
    if (n < 4)
        return false;
    return IsIdChar(id[0]) && IsIdChar(id[1]) && IsIdChar(id[2]) && IsIdChar(id[3]);
}

uint32_t FrameSize24(int fd, const uint8_t* raw, uint64_t bodyStart, uint64_t tagEnd)
{
    const uint32_t plain = BigEndian(raw, 4);
    // Syncsafe bytes keep their top bit clear, so a set one proves a plain size.
    if ((raw[0] | raw[1] | raw[2] | raw[3]) & 0x80)
        return plain;
    const uint32_t syncsafe = ID3SyncsafeInt(raw);
    // The two readings agree below 128 and the file is not touched. For 00 00 01 00 syncsafe gives
    // 128 and plain 256, and the bytes behind the body decide; when neither fits, syncsafe stays.
    if (syncsafe == plain || LandsOnFrame(fd, bodyStart + syncsafe, tagEnd))
        return syncsafe;
    return LandsOnFrame(fd, bodyStart + plain, tagEnd) ? plain : syncsafe;
}

} // namespace

const char* ID3FrameToTagKey(const char* frameId)
{
    if (!frameId)
        return "";
    for (const FramePair& p : kFrameKeys)
        if (strcmp(p.from, frameId) == 0)
            return p.to;
    // The caller's own pointer comes back, so the result is valid only as long as the argument.
    return frameId;
}

// Converts one string to UTF-8 and returns the bytes it took, terminator included, so that the
// next string starts there: "abc" with its NUL returns 4, without one max. An unknown encoding
// returns 0 and leaves the text empty.
uint64_t ReadID3Text(std::string* out, uint8_t encoding, const uint8_t* data, uint64_t max)
{
    out->clear();
    if (!data || max == 0)
        return 0;
    if (encoding == 0 || encoding == 3) {
        const uint64_t n = strnlen(reinterpret_cast<const char*>(data), max);
        if (encoding == 0)
            *out = Latin1ToUtf8(data, n);
        else
            out->assign(reinterpret_cast<const char*>(data), n);
        return n < max ? n + 1 : max;
    }
    if (encoding != 1 && encoding != 2)
        return 0;
    // Two-byte text cannot use an odd last byte; without a terminator it is still counted as
    // consumed.
    const uint64_t even = max & ~uint64_t(1);
    std::vector<uint16_t> units;
    uint64_t at = 0;
    bool terminated = false;
    for (; at < even; at += 2) {
        // A zero unit looks the same in both byte orders, so the end can be found before the order
        // is known.
        const uint16_t u = uint16_t(data[at] | data[at + 1] << 8); // as stored, little-endian
        if (u == 0) {
            terminated = true;
            at += 2;
            break;
        }
        units.push_back(u);
    }
    // Encoding 2 is big-endian without a mark. With encoding 1 the mark decides: read as
    // little-endian, a big-endian one shows up as 0xFFFE. Without a mark the units stay
    // little-endian.
    bool swap = encoding == 2;
    size_t first = 0;
    if (encoding == 1 && !units.empty()) {
        if (units[0] == 0xFEFF)
            first = 1;
        else if (units[0] == 0xFFFE) {
            swap = true;
            first = 1;
        }
    }
    std::vector<uint16_t> text(units.begin() + long(first), units.end());
    if (swap)
        for (uint16_t& u : text)
            u = uint16_t(u << 8 | u >> 8);
    *out = Utf16ToUtf8(std::move(text));
    return terminated ? at : max;
}

// True means that a tag of a known version starts here, not that all its frames could be read.
bool ReadID3v2Tag(TagSet* tags, int fd, uint64_t offset)
{
    uint8_t header[10];
    if (fd < 0 || !ReadFullyAt(fd, offset, header, 10) || memcmp(header, "ID3", 3) != 0)
        return false;
    const uint8_t major = header[3];
    if (major < 2 || major > 4)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0)
        return true;
    const uint64_t fileSize = uint64_t(st.st_size);
    const uint64_t tagSize = ID3SyncsafeInt(header + 6);
    // The size stored in the header leaves out the ten header bytes. It is syncsafe, seven bits a
    // byte: 00 00 02 01 is 257.
    const uint64_t tagEnd = offset + 10 + tagSize;
    const bool v22 = major == 2;
    const uint64_t idLength = v22 ? 3 : 4;
    const uint64_t headerLength = v22 ? 6 : 10;

    uint64_t position = offset + 10;
    while (position < tagEnd) {
        uint8_t raw[10];
        // The id is read by itself first, so that padding shorter than a whole frame header ends
        // the walk on its first byte.
        if (!ReadFullyAt(fd, position, raw, idLength))
            break;
        bool valid = true;
        for (uint64_t i = 0; i < idLength; ++i)
            valid = valid && IsIdChar(raw[i]);
        if (!valid || !ReadFullyAt(fd, position + idLength, raw + idLength, headerLength - idLength))
            break;
        char id[5] = {0, 0, 0, 0, 0};
        memcpy(id, raw, idLength);
        if (v22)
            for (const FramePair& p : kV22Ids)
                if (strcmp(p.from, id) == 0)
                    memcpy(id, p.to, 5);
        const uint64_t bodyStart = position + headerLength;
        // 2.2 stores three plain bytes and 2.3 four; for 2.4 the reading has to be worked out.
        const uint64_t size = v22 ? BigEndian(raw + 3, 3)
                            : major == 4 ? FrameSize24(fd, raw + 4, bodyStart, tagEnd)
                                         : BigEndian(raw + 4, 4);
        // A frame past the tag's end is damage: what came before stays.
        if (size >= fileSize || bodyStart + size > tagEnd)
            break;
        // Moved on before the body is read, so a frame that is empty or cannot be loaded is
        // skipped and does not stop the walk.
        position = bodyStart + size;
        if (size == 0)
            continue;
        Body body;
        if (!ReadBody(fd, bodyStart, size, &body))
            continue;
        DispatchFrame(tags, id, v22, body.data.get(), body.size);
    }
    return true;
}
