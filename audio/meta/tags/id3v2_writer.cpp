/*
 * Writes an ID3v2.3 tag in one pass from the start of the file. A header with a zero size goes out
 * first, frames follow through TagWriter, which adds up their bytes in the shared ID3v2HeaderInfo,
 * and the sum is patched into the header at the end. WriteID3v2Tag walks the tag map and sends
 * each key to a helper by its name or prefix; comments, markers, lyrics and pictures follow, as
 * they are gathered from several keys or have a layout of their own. A helper returns true when it
 * has nothing to write, so false means a frame failed and ends the work.
 */
#include "audio/meta/tags/id3v2_tag.h"

#include "audio/meta/tags/marker_tags.h"
#include "audio/meta/tags/picture_tags.h"
#include "audio/meta/tags/tag_set.h"
#include "audio/meta/tags/tag_vocabulary.h"
#include "core/files/file_io.h"
#include "core/text/formatter.h"
#include "core/text/number_text.h"
#include "core/text/text_encoding.h"
#include "core/text/utf_conversion.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <vector>

namespace {

// Pairs a tag key with its frame id. An empty id still counts as a match in WriteID3v2Tag, which
// keeps that key away from the generic frame id branch.
struct KeyFrame
{
    const char* key;
    const char* id;
};

// "DATE" and "COMMENT" have passes of their own; "IMAGE" and "LYRICS" come later.
constexpr KeyFrame kKeyFrames[] = {
    {"TITLE", "TIT2"},     {"ARTIST", "TPE1"},     {"ALBUMARTIST", "TPE2"}, {"ALBUM", "TALB"},
    {"TRACKNUMBER", "TRCK"}, {"DISKNUMBER", "TPOS"}, {"GENRE", "TCON"},
    {"BPM", "TBPM"},       {"PLAYCOUNT", "PCNT"},  {"COMPOSER", "TCOM"},    {"CATEGORY", "TIT1"},
    {"DATE", "TYER"},      {"TIME", "TIME"},       {"RATING", "POPM"},      {"COMMENT", ""},
    {"PRODUCER", "TPUB"},  {"COPYRIGHT", "TCOP"},  {"ENCODER", "TSSE"},     {"ENCODEDBY", "TENC"},
    {"ISRC", "TSRC"},      {"URL", "WXXX"},
    // Sort names and the compilation flag, as the common taggers write them.
    {"ALBUMARTISTSORT", "TSO2"}, {"ARTISTSORT", "TSOP"}, {"ALBUMSORT", "TSOA"}, {"TITLESORT", "TSOT"},
    {"COMPOSERSORT", "TSOC"}, {"COMPILATION", "TCMP"},
};

using Bytes = std::string;

// Low byte first, so the mark 0xFEFF lands in the file as FF FE and tells a reader that the units
// are little-endian.
void PutUnits(Bytes* out, const std::vector<uint16_t>& units)
{
    for (uint16_t u : units) {
        out->push_back(char(u & 0xFF));
        out->push_back(char(u >> 8));
    }
}

std::vector<uint16_t> Units(const std::string& text)
{
    // UTF-16 never needs more units than UTF-8 has bytes: one to three bytes give one unit, four
    // bytes give two.
    std::vector<uint16_t> buffer(text.size() + 2);
    const uint64_t n = UTF8ToUTF16(buffer.data(), text.c_str(), buffer.size());
    buffer.resize(n);
    return buffer;
}

// The mark and the text's units, no terminator.
void PutMarkedText(Bytes* out, const std::string& text)
{
    PutUnits(out, {0xFEFF});
    PutUnits(out, Units(text));
}

// Appends frames at the descriptor's current position and counts them in the caller's header info.
// It owns neither, so both must outlive it.
class TagWriter
{
public:
    TagWriter(int fd, ID3v2HeaderInfo* info) : fd_(fd), info_(info) {}

    // A frame is ten bytes of header and the body: id, size, two zero flag bytes. The size leaves
    // out the header and is a plain big-endian number, not syncsafe like the tag's own: a body of
    // 300 bytes is stored as 00 00 01 2C and adds 310 to tagSize.
    bool Frame(const char* id, const Bytes& body)
    {
        if (body.size() > 0xFFFFFFFFull - info_->tagSize - 10)
            return false;
        // Takes exactly four characters, so id must have at least that many.
        Bytes frame(id, 4);
        const uint32_t n = uint32_t(body.size());
        frame += char(n >> 24);
        frame += char(n >> 16);
        frame += char(n >> 8);
        frame += char(n);
        frame += std::string(2, '\0');
        frame += body;
        if (!WriteFully(fd_, frame.data(), frame.size()))
            return false;
        // Counted only after the write succeeded, so tagSize matches the frames that are complete
        // in the file.
        info_->tagSize += uint32_t(frame.size());
        return true;
    }

    bool Text(const char* id, const std::string& text)
    {
        // An empty text gives no frame and is no failure.
        if (text.empty())
            return true;
        // Encoding 1, UTF-16 with a mark; the text needs no terminator because the frame's size
        // ends it.
        Bytes body(1, '\1');
        PutMarkedText(&body, text);
        return Frame(id, body);
    }

private:
    int fd_;
    ID3v2HeaderInfo* info_;
};

// Four characters of A-Z or 0-9: "TIT2" passes, "tit2" and "TT2" do not.
bool IsFrameId(const std::string& id)
{
    if (id.size() != 4)
        return false;
    for (char c : id)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

std::string Utf8ToLatin1(const std::string& text)
{
    // Latin-1 takes one byte per character and UTF-8 at least one, so the text's size plus a NUL
    // is enough. The returned string ends at the first NUL.
    std::vector<char> out(text.size() + 1);
    ConvertTextEncoding(out.data(), text.c_str(), out.size(), "ISO-8859-1", "UTF-8");
    return out.data();
}

bool WriteKeyFrame(TagWriter* w, const std::string& key, const char* id, const std::string& value)
{
    // WriteComments writes this one, together with the described comments.
    if (key == "COMMENT")
        return true;
    // "2024-03-09" becomes TYER "2024" and TDAT "0903", day before month. A bare "2024" gives TYER
    // alone.
    if (key == "DATE") {
        if (!w->Text("TYER", value.substr(0, 4)))
            return false;
        // Day and month only from a whole "YYYY-MM-DD".
        return value.size() != 10 || w->Text("TDAT", value.substr(8, 2) + value.substr(5, 2));
    }
    // "14:30" and "14:30:15" both become "1430", as the frame holds HHMM. Anything shorter than
    // five characters is left out.
    if (key == "TIME")
        return value.size() < 5 || w->Text("TIME", value.substr(0, 2) + value.substr(3, 2));
    if (key == "URL") {
        // The first zero is the encoding, the second ends an empty description. The address
        // follows in Latin-1 and runs to the frame's end.
        Bytes body(2, '\0');
        body += Utf8ToLatin1(value);
        return w->Frame("WXXX", body);
    }
    if (key == "PLAYCOUNT") {
        // PCNT holds a binary counter, not text: 300 is stored as 00 00 01 2C.
        const uint32_t n = uint32_t(ParseInt64(value.c_str()));
        Bytes body{char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
        return w->Frame("PCNT", body);
    }
    if (key == "GENRE") {
        // A genre from the numbered list is written as its reference, such as "(17)" for index 17.
        const int32_t index = GenreIndex(value.c_str());
        if (index >= 0)
            return w->Text("TCON", "(" + std::to_string(index) + ")");
        // In TCON a "(" opens a reference and "((" stands for a literal one, so "(Live) Set" is
        // written as "((Live) Set".
        std::string doubled;
        for (char c : value) {
            doubled += c;
            if (c == '(')
                doubled += '(';
        }
        return w->Text("TCON", doubled);
    }
    if (key == "RATING") {
        // The leading zero ends an empty address; the rating byte follows and the optional play
        // counter is left off.
        Bytes body{'\0', char(uint8_t(ParseInt64(value.c_str()) & 0xFF))};
        return w->Frame("POPM", body);
    }
    return w->Text(id, value);
}

// A POPM frame of a player's e-mail address: "rating" or "rating count".
bool WritePlayerRating(TagWriter* w, const std::string& email, const std::string& value)
{
    if (email.empty() || value.empty())
        return true;
    // The address ends with a NUL, then comes one rating byte.
    Bytes body = Utf8ToLatin1(email) + '\0' + char(uint8_t(ParseInt64(value.c_str()) & 0xFF));
    const size_t space = value.find(' ');
    // "196 12" gives the rating byte C4 and the counter 00 00 00 0C. Without a space the frame
    // ends after the rating.
    if (space != std::string::npos) {
        const uint32_t count = uint32_t(ParseInt64(value.c_str() + space + 1));
        body += Bytes{char(count >> 24), char(count >> 16), char(count >> 8), char(count)};
    }
    return w->Frame("POPM", body);
}

// True when a player's POPM holds this rating already.
bool RatedByAPlayer(const TagSet& tags, const std::string& rating)
{
    // Ratings are compared as numbers, not as text, because a player's value may carry a play
    // count after the rating.
    for (LStringMapNode* n = tags.Map().First(); n; n = LStringMap::Next(n))
        if (n->key.compare(0, 9, "ID3/POPM:") == 0 && n->value &&
            ParseInt64(n->value->c_str()) == ParseInt64(rating.c_str()))
            return true;
    return false;
}

// A TXXX frame (description and text) or a UFID frame (owner and identifier).
bool WriteDescribedFrame(TagWriter* w, const std::string& id, const std::string& name, const std::string& value)
{
    if (name.empty() || value.empty())
        return true;
    // The identifier is binary data, so its bytes go out unconverted; only the owner is turned
    // into Latin-1.
    if (id == "UFID")
        return w->Frame("UFID", Utf8ToLatin1(name) + '\0' + value);
    Bytes body(1, '\1');
    PutMarkedText(&body, name);
    // A two-byte zero separates description and text. Each of the two strings starts with a mark
    // of its own.
    PutUnits(&body, {0});
    PutMarkedText(&body, value);
    return w->Frame("TXXX", body);
}

bool WriteComments(TagWriter* w, const TagSet& tags)
{
    // "COMMENT" is the comment without a description; the listed ones with
    // a description follow it.
    const std::string comment = tags.Joined("COMMENT", "/");
    if (!comment.empty()) {
        // The encoding byte and the three-letter language code that COMM requires.
        Bytes body("\1eng", 4);
        // An empty description is still a string in UTF-16: its mark, then its terminator.
        PutUnits(&body, {0xFEFF, 0});
        PutMarkedText(&body, comment);
        if (!w->Frame("COMM", body))
            return false;
    }
    const int32_t count = GetCommentCount(tags);
    // Comment keys count from 1, unlike markers and images, which count from 0.
    for (int32_t n = 1; n <= count; ++n) {
        const char* desc = tags.Get(FormatCommentDescKey(size_t(n)).c_str());
        const char* text = tags.Get(FormatCommentTextKey(size_t(n)).c_str());
        if (!desc || !*desc || !text || !*text)
            continue;
        Bytes body("\1eng", 4);
        PutMarkedText(&body, desc);
        PutUnits(&body, {0});
        PutMarkedText(&body, text);
        if (!w->Frame("COMM", body))
            return false;
    }
    return true;
}

// Puts all markers into a single frame: after one encoding byte, each gives its name and its
// position as decimal text, both terminated.
bool WriteMarkers(TagWriter* w, const TagSet& tags)
{
    const int32_t count = MarkerTagCount(tags);
    if (count == 0)
        return true;
    Bytes body(1, '\1');
    for (int32_t i = 0; i < count; ++i) {
        MarkerTag m;
        if (!GetMarkerTag(tags, i, &m))
            continue;
        // Type 0 is written as it stands, others go through PositionToMs: frame 44100 at a rate of
        // 44100 is written as "1000".
        const int64_t ms = m.positionType != 0 ? PositionToMs(tags, m.position, m.positionType) : m.position;
        char position[32];
        FormatToBuffer(position, sizeof position, "%llu", (unsigned long long)ms);
        PutMarkedText(&body, m.name);
        PutUnits(&body, {0});
        PutMarkedText(&body, position);
        PutUnits(&body, {0});
    }
    return w->Frame("OCUE", body);
}

bool WriteLyrics(TagWriter* w, const TagSet& tags)
{
    const char* lyrics = tags.Get("LYRICS");
    if (!lyrics || !*lyrics)
        return true;
    Bytes body("\1eng", 4);
    // The empty description that USLT requires before the text.
    PutUnits(&body, {0xFEFF, 0});
    // Every UTF-16 string of the frame carries its mark, the text too.
    PutMarkedText(&body, lyrics);
    return w->Frame("USLT", body);
}

bool WritePictures(TagWriter* w, const TagSet& tags)
{
    const int32_t count = GetImageCount(tags);
    for (int32_t n = 0; n < count; ++n) {
        char key[32];
        FormatToBuffer(key, sizeof key, "image_data%d", n);
        // The tag set holds the path of an image file, not its bytes.
        const char* path = tags.Get(key);
        struct stat st;
        if (!path || stat(path, &st) != 0)
            continue; // a vanished copy is left out
        std::ifstream in(path, std::ios::binary);
        const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that exists but cannot be opened fails the whole tag, unlike a vanished one.
        if (!in.good() && !in.eof())
            return false;
        const char* dot = strrchr(path, '.');
        // Chosen by the extension alone, in either case; an extension not listed here gives an
        // empty MIME type.
        const char* mime = !dot ? ""
                           : strcasecmp(dot, ".jpg") == 0 ? "image/jpeg"
                           : strcasecmp(dot, ".png") == 0 ? "image/png"
                           : strcasecmp(dot, ".bmp") == 0 ? "image/bmp"
                                                           : "";
        FormatToBuffer(key, sizeof key, "image_type%d", n);
        const uint8_t type = uint8_t(ParseInt64(tags.Get(key) ? tags.Get(key) : ""));
        FormatToBuffer(key, sizeof key, "image_desc%d", n);
        const std::string desc = tags.Get(key) ? tags.Get(key) : "";
        // The encoding byte governs the description only. Without one, encoding 0 lets a single
        // zero byte end it; otherwise it is UTF-16 with a two-byte end.
        Bytes body(1, desc.empty() ? '\0' : '\1');
        body += mime;
        body += '\0';
        // Picture types run from 0 to 20; a larger number becomes 0.
        body += char(type < 21 ? type : 0);
        if (desc.empty()) {
            body += '\0';
        } else {
            PutMarkedText(&body, desc);
            PutUnits(&body, {0});
        }
        // The image has no length of its own and fills the rest of the frame, so it must come
        // last.
        body += data;
        if (!w->Frame("APIC", body))
            return false;
    }
    return true;
}

// ID3 keeps a track's (or disc's) count in its number's frame, "3/12";
// other formats keep it apart (TRACKTOTAL, an MP4 "trkn" atom's second half).
std::string WithTotal(const TagSet& tags, const std::string& key, const std::string& value)
{
    const bool track = key == "TRACKNUMBER";
    // Other keys pass through unchanged, and so does a number that already has its total, such as
    // "3/12".
    if ((!track && key != "DISKNUMBER") || value.find('/') != std::string::npos)
        return value;
    static const char* const kTrackTotals[] = {"TRACKTOTAL", "TOTALTRACKS", "M4A/TOTALTRACKS"};
    static const char* const kDiscTotals[] = {"DISCTOTAL", "TOTALDISCS", "M4A/TOTALDISCS"};
    // The first key with a positive total wins: "3" with TRACKTOTAL "12" gives "3/12", while a
    // total of "0" is passed over for the next key.
    for (int i = 0; i < 3; ++i) {
        const char* total = tags.Get(track ? kTrackTotals[i] : kDiscTotals[i]);
        if (total && *total && std::strtol(total, nullptr, 10) > 0)
            return value + "/" + total;
    }
    return value;
}

} // namespace

bool WriteID3v2Tag(int fd, ID3v2HeaderInfo* info, const TagSet& tags)
{
    if (fd < 0 || lseek(fd, 0, SEEK_SET) != 0)
        return false;
    *info = ID3v2HeaderInfo();
    // Version 2.3.0 without flags. The last four bytes are the size, unknown until all frames are
    // written.
    const uint8_t header[10] = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0};
    if (!WriteFully(fd, header, sizeof header))
        return false;
    TagWriter w(fd, info);
    bool ok = true;
    for (LStringMapNode* n = tags.Map().First(); n && ok; n = LStringMap::Next(n)) {
        // A source's length frame names the source, not what is saved.
        if (!n->value || n->value->empty() || n->key == "LENGTH" || n->key == "ID3/TLEN")
            continue;
        // The rating is a player's own where one stated it: no POPM without an address beside it.
        if (n->key == "RATING" && RatedByAPlayer(tags, *n->value))
            continue;
        const char* id = nullptr;
        for (const KeyFrame& k : kKeyFrames)
            if (n->key == k.key)
                id = k.id;
        if (id) {
            // ID3v2.3 has one text per frame: a key held more than once is
            // its values joined by "/", as other ID3v2.3 writers join them.
            ok = WriteKeyFrame(&w, n->key, id, WithTotal(tags, n->key, tags.Joined(n->key.c_str(), "/")));
            continue;
        }
        if (n->key.compare(0, 9, "ID3/POPM:") == 0) {
            ok = WritePlayerRating(&w, n->key.substr(9), *n->value);
            continue;
        }
        if (n->key.compare(0, 9, "ID3/TXXX:") == 0 || n->key.compare(0, 9, "ID3/UFID:") == 0) {
            // "ID3/TXXX:MOOD" splits into the frame id "TXXX" and the name "MOOD".
            ok = WriteDescribedFrame(&w, n->key.substr(4, 4), n->key.substr(9), *n->value);
            continue;
        }
        // The prefix is optional for text frames: "ID3/TIT3" and "TIT3" both lead to TIT3.
        const std::string frameId = n->key.compare(0, 4, "ID3/") == 0 ? n->key.substr(4) : n->key;
        if (n->key.compare(0, 4, "ID3/") == 0 && IsFrameId(frameId) && frameId[0] == 'W') {
            // A web address frame's body is the address alone, once per value.
            for (const std::string& url : tags.Values(n->key.c_str()))
                if (ok && !url.empty())
                    ok = w.Frame(frameId.c_str(), Utf8ToLatin1(url));
            continue;
        }
        // Only well-formed frame ids: anything else would end a reader's frame loop.
        if (IsFrameId(frameId) && frameId != "UMID")
            ok = w.Text(frameId.c_str(), tags.Joined(n->key.c_str(), "/"));
    }
    ok = ok && WriteComments(&w, tags) && WriteMarkers(&w, tags) && WriteLyrics(&w, tags) && WritePictures(&w, tags);
    // The size field holds 28 bits.
    if (!ok || info->tagSize >= (1u << 28))
        return false;
    const uint32_t s = info->tagSize;
    // The reverse of ID3SyncsafeInt, 7 bits to a byte: 310 is 2 * 128 + 54 and is stored as 00 00
    // 02 36.
    const uint8_t size[4] = {uint8_t(s >> 21 & 0x7F), uint8_t(s >> 14 & 0x7F), uint8_t(s >> 7 & 0x7F),
                             uint8_t(s & 0x7F)};
    // Overwrites bytes 6 to 9 of the header. pwrite leaves the file position alone, so it stays
    // behind the last frame.
    return pwrite(fd, size, 4, 6) == 4;
}
