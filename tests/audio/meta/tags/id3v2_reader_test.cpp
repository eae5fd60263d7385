/*
 * Checks the ID3v2 reader from single text fields up to whole files. Two tests call the text
 * decoder and the frame-to-key lookup directly, with no file. The others write tag bytes to a
 * file, open it, let ReadID3v2Tag fill a TagSet and compare the values found under its keys;
 * pictures are checked as files on disk too. Most tests are tables of cases run by one loop at the
 * end, where the case name or path goes into the failure message. The last test reads files tagged
 * by mutagen and the id3v2 tool, so it needs Python, mutagen, ffmpeg and that tool installed.
 */
#include "audio/meta/tags/id3v2_tag.h"
#include "audio/meta/tags/marker_tags.h"
#include "audio/meta/tags/picture_recognizer.h"
#include "audio/meta/tags/picture_tags.h"
#include "audio/meta/tags/tag_set.h"

#include "tests/audio/meta/tags/id3v2_fixture_helper.h"
#include "tests/audio/meta/tags/tag_test_folder.h"

#include <dirent.h>
#include <fcntl.h>

#include <map>
#include <memory>
#include <vector>

namespace {

using namespace id3fixture;
using Keys = std::map<std::string, std::string>;

// Holds the two ways to read a file: Read writes the bytes first and hands back whether a tag was
// found, while ReadPath takes an existing file and fails the test if it has no tag.
class ID3v2Read : public TagTestFolder
{
protected:
    // Reads the tag at offset of a file holding bytes and some audio after them.
    std::unique_ptr<TagSet> Read(const std::string& bytes, bool* found = nullptr, uint64_t offset = 0)
    {
        // The counter gives each call its own file. The 4096 bytes after the tag matter to the
        // size cases: a frame that claims 100 bytes runs past the tag yet still lies inside the
        // file, so only a check against the tag's end can refuse it.
        const std::string path = WriteFile("t" + std::to_string(++files_) + ".mp3", bytes + std::string(4096, '\xAA'));
        auto tags = std::make_unique<TagSet>();
        const int fd = open(path.c_str(), O_RDONLY);
        EXPECT_GE(fd, 0);
        const bool ok = ReadID3v2Tag(tags.get(), fd, offset);
        close(fd);
        if (found)
            *found = ok;
        return tags;
    }
    std::unique_ptr<TagSet> ReadPath(const std::string& path)
    {
        auto tags = std::make_unique<TagSet>();
        const int fd = open(path.c_str(), O_RDONLY);
        EXPECT_GE(fd, 0) << path;
        EXPECT_TRUE(ReadID3v2Tag(tags.get(), fd, 0)) << path;
        close(fd);
        return tags;
    }
    // No file may stay behind in the caches folder itself.
    int CachesFiles()
    {
        int n = 0;
        // Subfolders are neither entered nor counted, since their type is not DT_REG. A folder
        // that cannot be opened also gives 0.
        if (DIR* d = opendir((root_ + "/cache").c_str())) {
            while (dirent* e = readdir(d))
                if (e->d_type == DT_REG)
                    ++n;
            closedir(d);
        }
        return n;
    }
    int files_ = 0;
};

std::string Utf16LE(const std::u16string& text, bool mark)
{
    // The mark is optional because encoding 1 carries one and encoding 2 does not. No terminator
    // is added; where a second field follows, the caller appends two zero bytes.
    std::string out = mark ? "\xFF\xFE" : "";
    for (char16_t u : text) {
        out += char(u & 0xFF);
        out += char(u >> 8);
    }
    return out;
}

std::string Utf16BE(const std::u16string& text, bool mark)
{
    std::string out = mark ? "\xFE\xFF" : "";
    for (char16_t u : text) {
        out += char(u >> 8);
        out += char(u & 0xFF);
    }
    return out;
}

std::string Z(const char* text, size_t n)
{
    // The explicit length keeps the NULs inside a literal, where building from the pointer alone
    // would stop at the first one. Count n by hand when a literal changes: "\0eng\0" is 5.
    return std::string(text, n);
}

// Each case fixes both the decoded UTF-8 text and the number of bytes used up, which a caller
// needs to find the field that follows. A terminator counts as used: "Caf\xe9" and its NUL take 5
// bytes, the same text without the NUL takes 4.
TEST(ID3Text, FourEncodings)
{
    // Six UTF-16 units, so 12 bytes. With the mark and the two-byte terminator that makes 16,
    // without the mark 14, and with neither 12. The last character lies outside Latin-1, so both
    // bytes of a unit must be used.
    const std::u16string word = u"Caf\u00e9 \u263A";
    struct Case
    {
        const char* what;
        uint8_t encoding;
        std::string bytes;
        uint64_t max; // 0: the whole bytes
        const char* text;
        // In the odd-length case this is 7, the whole maximum, though only 6 of those bytes hold
        // the mark and the text. For an unknown encoding it is 0.
        uint64_t consumed;
    } cases[] = {
        {"latin-1 up to NUL", 0, Z("Caf\xe9\0rest", 9), 0, "Caf\u00e9", 5},
        {"latin-1 without NUL", 0, "Caf\xe9", 0, "Caf\u00e9", 4},
        {"latin-1 cut at max", 0, "Caf\xe9", 2, "Ca", 2},
        {"UTF-16 FF FE", 1, Utf16LE(word, true) + Z("\0\0x", 3), 0, "Caf\u00e9 \u263A", 16},
        {"UTF-16 FE FF", 1, Utf16BE(word, true) + Z("\0\0", 2), 0, "Caf\u00e9 \u263A", 16},
        {"UTF-16 without mark is little-endian", 1, Utf16LE(word, false), 0, "Caf\u00e9 \u263A", 12},
        {"UTF-16 odd max rounds down", 1, Utf16LE(u"ab", true) + "c", 7, "ab", 7},
        {"UTF-16BE", 2, Utf16BE(word, false) + Z("\0\0", 2), 0, "Caf\u00e9 \u263A", 14},
        {"UTF-8", 3, Z("Caf\xc3\xa9\0", 6), 0, "Caf\u00e9", 6},
        {"unknown encoding", 4, "abc", 0, "", 0},
    };
    for (const Case& c : cases) {
        // Starts non-empty to show that old content is replaced, even for an unknown encoding,
        // where the result must be empty.
        std::string out = "old";
        const uint64_t max = c.max ? c.max : c.bytes.size();
        EXPECT_EQ(ReadID3Text(&out, c.encoding, reinterpret_cast<const uint8_t*>(c.bytes.data()), max), c.consumed)
            << c.what;
        EXPECT_EQ(out, c.text) << c.what;
    }
    std::string out;
    // With a maximum of 0 nothing may be used up, although readable bytes stand at the pointer.
    EXPECT_EQ(ReadID3Text(&out, 0, reinterpret_cast<const uint8_t*>("abc"), 0), 0u);
}

// TOWN and TDRC have no key of their own and come back unchanged; in a tag that is read, such
// frames appear under "ID3/" plus the id, as the next table shows.
TEST(ID3FrameKeys, TheVocabularyPairs)
{
    const std::pair<const char*, const char*> pairs[] = {
        {"APIC", "IMAGE"},     {"TIT2", "TITLE"},       {"TPE1", "ARTIST"},     {"TPE2", "ALBUMARTIST"},
        {"TALB", "ALBUM"},     {"TRCK", "TRACKNUMBER"}, {"TPOS", "DISKNUMBER"}, {"TCON", "GENRE"},
        {"TLEN", "LENGTH"},    {"TBPM", "BPM"},         {"PCNT", "PLAYCOUNT"},  {"TCOM", "COMPOSER"},
        {"TIT1", "CATEGORY"},  {"TDAT", "DATE"},        {"TIME", "TIME"},       {"POPM", "RATING"},
        {"COMM", "COMMENT"},   {"TPUB", "PRODUCER"},    {"TCOP", "COPYRIGHT"},  {"TSSE", "ENCODER"},
        {"TENC", "ENCODEDBY"}, {"TSRC", "ISRC"},        {"TDEN", "ENCODINGTIME"}, {"WXXX", "URL"},
        {"TMED", "MEDIA"},     {"TOWN", "TOWN"},        {"TDRC", "TDRC"},
    };
    for (const auto& [id, key] : pairs)
        EXPECT_STREQ(ID3FrameToTagKey(id), key) << id;
}

std::string T(const std::string& id, const std::string& latin1)
{
    // The leading zero byte selects Latin-1. The size is written plainly, which for bodies under
    // 128 bytes gives the same four bytes as the syncsafe form.
    return Frame(id, std::string(1, '\0') + latin1);
}

// Dates are put together from several frames: TDAT "0605" is day 06, month 05, and with TYER
// "1999" gives 1999-05-06 in either order; with no year the date starts with 0000. A TDRC frame
// fills both DATE and TIME, but a date already set by TYER stays, so only the time is taken from
// it. In genres a number in front gives way to the text after it, a number past the list stays as
// written, and a doubled parenthesis becomes a single one.
TEST_F(ID3v2Read, FramesToKeys)
{
    // Carries its own byte-order mark, so a frame needs only the encoding byte \1 before it.
    const std::string title16 = Utf16LE(u"T\u00eftle", true);
    // The two 2.4 lyrics cases pull against each other. A 200-byte body has the syncsafe size 00
    // 00 01 48, which read plainly is 328 and runs past the tag. A 300-byte body has the plain
    // size 00 00 01 2C, which read as syncsafe is 172 and lands among the letters of the lyrics.
    // Both tags say version 4, so the version alone cannot decide; "after" is found only if the
    // right form is chosen for each.
    struct Case
    {
        const char* what;
        // Binary bodies are spelled out. In POPM the byte after the address is the rating, \xC4 or
        // 196, and the counter behind it is not checked. PCNT FF FF FF FE reads as -2. OCUE holds
        // an encoding byte, then names and positions in turn: " 1500" and "2500x" still give 1500
        // and 2500, while "odd" has no position and makes no marker. Marker keys count from 0, but
        // the stored ids from 1.
        std::string tag;
        Keys expected; // "" value: the key must be absent
    } cases[] = {
        {"genre number", Tag(3, T("TCON", "(17)Rock")), {{"GENRE", "Rock"}}},
        {"doubled parenthesis", Tag(3, T("TCON", "((Live)")), {{"GENRE", "(Live)"}}},
        {"number past the list", Tag(3, T("TCON", "(200)")), {{"GENRE", "(200)"}}},
        {"letters read as genre 0", Tag(3, T("TCON", "(RX)")), {{"GENRE", "Blues"}}},
        {"runs collapse anywhere", Tag(3, T("TCON", "Drum ((Bass)")), {{"GENRE", "Drum (Bass)"}}},
        {"plain genre", Tag(3, T("TCON", "Trip-Hop")), {{"GENRE", "Trip-Hop"}}},
        {"year then day and month", Tag(3, T("TYER", "1999") + T("TDAT", "0605")), {{"DATE", "1999-05-06"}}},
        {"day and month then year", Tag(3, T("TDAT", "0605") + T("TYER", "1999")), {{"DATE", "1999-05-06"}}},
        {"day and month alone", Tag(3, T("TDAT", "0605")), {{"DATE", "0000-05-06"}}},
        {"time", Tag(3, T("TIME", "1230")), {{"TIME", "12:30:00"}}},
        {"recording time",
         Tag(4, T("TDRC", "2010-05-06T12:30:00")),
         {{"DATE", "2010-05-06"}, {"TIME", "12:30:00"}, {"ID3/TDRC", "2010-05-06T12:30:00"}}},
        {"recording time after a year",
         Tag(4, T("TYER", "1999") + T("TDRC", "2010-05-06T12:30:00")),
         {{"DATE", "1999"}, {"TIME", "12:30:00"}}},
        {"recording date only", Tag(4, T("TDRC", "2010-05-06")), {{"DATE", "2010-05-06"}, {"TIME", ""}}},
        {"frames with and without keys",
         Tag(3, T("TSRC", "USRC1") + T("TOWN", "Owner") + T("TMED", "CD") + T("TDEN", "2011") +
                    Frame("TXXX", Z("\0key\0value", 10)) + T("TPE2", "Band")),
         {{"ISRC", "USRC1"},
          {"ID3/TOWN", "Owner"},
          {"MEDIA", "CD"},
          {"ENCODINGTIME", "2011"},
          {"ALBUMARTIST", "Band"},
          {"ID3/TXXX", ""},
          {"TXXX", ""}}},
        {"first of several values", Tag(4, Frame("TIT2", Z("\3one\0two", 8))), {{"TITLE", "one"}}},
        {"UTF-16 FF FE", Tag(3, Frame("TIT2", "\1" + title16)), {{"TITLE", "T\u00eftle"}}},
        {"UTF-16 FE FF", Tag(3, Frame("TIT2", "\1" + Utf16BE(u"T\u00eftle", true))), {{"TITLE", "T\u00eftle"}}},
        {"UTF-16BE", Tag(4, Frame("TIT2", "\2" + Utf16BE(u"T\u00eftle", false))), {{"TITLE", "T\u00eftle"}}},
        {"latin-1", Tag(3, T("TIT2", "T\xeftle")), {{"TITLE", "T\u00eftle"}}},
        // A described comment is a program's note, never the plain comment.
        {"comment",
         Tag(3, Frame("COMM", "\1eng" + Utf16LE(u"desc", true) + Z("\0\0", 2) + Utf16LE(u"text", true))),
         {{"ID3/comment_count", "1"}, {"ID3/comment_1_desc", "desc"}, {"ID3/comment_1_text", "text"},
          {"COMMENT", ""}}},
        // The comment without a description is the plain comment, wherever it stands.
        {"comments with and without a description",
         Tag(3, Frame("COMM", "\1eng" + Utf16LE(u"first", true) + Z("\0\0", 2) + Utf16LE(u"one", true)) +
                    Frame("COMM", Z("\0eng\0plain", 10))),
         {{"ID3/comment_count", "2"}, {"COMMENT", "plain"}}},
        {"empty comment", Tag(3, Frame("COMM", Z("\0engdesc\0", 9))), {{"ID3/comment_count", ""}}},
        {"rating", Tag(3, Frame("POPM", Z("a@b\0\xC4\0\0\0\5", 9))), {{"RATING", "196"}}},
        {"rating without address end", Tag(3, Frame("POPM", "a@b")), {{"RATING", ""}}},
        {"play counter is signed", Tag(3, Frame("PCNT", "\xFF\xFF\xFF\xFE")), {{"PLAYCOUNT", "-2"}}},
        {"web address",
         Tag(3, Frame("WXXX", "\1" + Utf16LE(u"home", true) + Z("\0\0", 2) + "http://example.org/\xe9")),
         {{"URL", "http://example.org/\u00e9"}}},
        {"lyrics", Tag(3, Frame("USLT", Z("\0engabout\0la la", 15))), {{"LYRICS", "la la"}}},
        {"empty lyrics", Tag(3, Frame("USLT", Z("\0engabout\0", 10))), {{"LYRICS", ""}}},
        {"markers",
         Tag(3, Frame("OCUE", Z("\0verse\0 1500\0chorus\0" "2500x\0odd\0", 30))),
         {{"marker_count", "2"},
          {"marker_0_id", "1"},
          {"marker_0_name", "verse"},
          {"marker_0_pos", "1500"},
          {"marker_0_posend", "1500"},
          {"marker_0_postype", "0"},
          {"marker_1_id", "2"},
          {"marker_1_name", "chorus"},
          {"marker_1_pos", "2500"},
          {"marker_2_name", ""}}},
        {"2.2 frames",
         Tag(2, Frame22("TT2", Z("\0Title", 6)) + Frame22("TP1", Z("\0Artist", 7)) + Frame22("TCO", Z("\0(17)", 5)) +
                    Frame22("TYE", Z("\0" "1999", 5)) + Frame22("TDA", Z("\0" "0605", 5)) +
                    Frame22("COM", Z("\0engd\0t", 7)) + Frame22("CNT", Z("\0\0\1\0", 4)) + Frame22("TOA", Z("\0x", 2))),
         {{"TITLE", "Title"},
          {"ARTIST", "Artist"},
          {"GENRE", "Rock"},
          {"DATE", "1999-05-06"},
          {"ID3/comment_1_text", "t"},
          {"PLAYCOUNT", "256"},
          {"ID3/TOA", "x"}}},
        // The loop stops at a bad id, at a size beyond the file, and at a frame past the tag's end.
        {"lower-case id stops", Tag(3, T("TIT2", "a") + T("tALB", "b") + T("TPE1", "c")), {{"TITLE", "a"}, {"ALBUM", ""}, {"ARTIST", ""}}},
        {"padding stops", Tag(3, T("TIT2", "a") + std::string(40, '\0')), {{"TITLE", "a"}}},
        {"size beyond the file", Tag(3, T("TIT2", "a") + "TALB" + BigEndian(0x7FFFFFFF, 4) + Z("\0\0\0b", 4)),
         {{"TITLE", "a"}, {"ALBUM", ""}}},
        {"frame past the tag", Tag(3, T("TIT2", "a") + "TALB" + BigEndian(100, 4) + Z("\0\0\0b", 4)),
         {{"TITLE", "a"}, {"ALBUM", ""}}},
        {"size 0 is skipped", Tag(3, Frame("TPE1", "") + T("TIT2", "a")), {{"TITLE", "a"}, {"ARTIST", ""}}},
        {"extended header", Tag(3, BigEndian(6, 4) + Z("\0\0\0\0\0\0", 6) + T("TIT2", "a"), 0x40), {{"TITLE", ""}}},
        // Frame sizes of 2.4 are syncsafe: a 200-byte lyrics frame does not end the tag.
        {"syncsafe 2.4 sizes",
         Tag(4, Frame("USLT", Z("\0eng\0", 5) + std::string(195, 'l'), true) + T("TIT2", "after")),
         {{"LYRICS", std::string(195, 'l')}, {"TITLE", "after"}}},
        // ...and a 2.4 tag written with plain sizes still reads.
        {"plain 2.4 sizes",
         Tag(4, Frame("USLT", Z("\0eng\0", 5) + std::string(295, 'l'), false) + T("TIT2", "after")),
         {{"LYRICS", std::string(295, 'l')}, {"TITLE", "after"}}},
    };
    // Every case must be found as a tag, even those whose frames stop early: a bad frame ends the
    // reading but keeps what came before it.
    for (const Case& c : cases) {
        bool found = false;
        auto tags = Read(c.tag, &found);
        EXPECT_TRUE(found) << c.what;
        for (const auto& [key, value] : c.expected) {
            const char* got = tags->Get(key.c_str());
            // The value is streamed only when the check fails, which is when the pointer is not
            // null.
            if (value.empty())
                EXPECT_EQ(got, nullptr) << c.what << ": " << key << " = " << got;
            else
                EXPECT_STREQ(got, value.c_str()) << c.what << ": " << key;
        }
    }
}

// Versions 1 and 5 are refused although their frames are well formed, while an empty tag counts as
// found.
TEST_F(ID3v2Read, HeadersThatAreNotTags)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        // For the embedded tag this is 6, the length of "chunk:".
        uint64_t offset;
        bool found;
    } cases[] = {
        {"no tag", "RIFF....WAVE", 0, false},
        {"version 5", Tag(5, T("TIT2", "a")), 0, false},
        {"version 1", Tag(1, T("TIT2", "a")), 0, false},
        {"short file", "ID3", 0, false},
        {"at an offset", "chunk:" + Tag(3, T("TIT2", "inside")), 6, true},
        {"empty tag", Tag(3, ""), 0, true},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected result, so a flag left unwritten could not pass.
        bool found = !c.found;
        auto tags = Read(c.bytes, &found, c.offset);
        EXPECT_EQ(found, c.found) << c.what;
        // Only the tag at an offset may yield a title, which also proves that the refused versions
        // leave the set without one.
        EXPECT_EQ(tags->Get("TITLE") != nullptr, std::string(c.what) == "at an offset") << c.what;
    }
    TagSet tags;
    // A bad descriptor must give false, as a missing tag does.
    EXPECT_FALSE(ReadID3v2Tag(&tags, -1, 0));
}

TEST_F(ID3v2Read, PicturesBecomeFilesOfTheSet)
{
    // With no recogniser set, the kind of a picture has to come from the frame itself, so the data
    // need not be real images.
    SetPictureRecognizer(nullptr);
    const std::string data = "\x89PNG\r\n\x1a\n not really decoded here";
    // The fields are encoding, MIME type with its NUL, picture type 4, description with its NUL,
    // then the data to the end of the frame.
    const std::string apic = Frame("APIC", Z("\0image/png\0\4", 12) + Z("cover\0", 6) + data);
    // Covers three things at once: a MIME type in mixed case, a type beyond the known range (0x1e
    // is 30) and a UTF-16 description, which ends in two zero bytes while the MIME type before it
    // ends in one.
    const std::string typed = Frame("APIC", Z("\1image/JPEG\0\x1e", 13) + Utf16LE(u"back", true) + Z("\0\0", 2) + "jpeg");
    const std::string unknown = Frame("APIC", Z("\0image/x-thing\0\3\0", 17) + "data");
    // A 2.2 picture frame has a three-letter format where the later versions have a MIME type.
    const std::string pic22 = Frame22("PIC", Z("\0PNG\3desc\0", 10) + data);
    auto tags = Read(Tag(3, apic + typed + unknown));
    // Three pictures go in and two are kept, because image/x-thing names no known kind.
    ASSERT_STREQ(tags->Get("image_count"), "2");
    std::string path, description;
    uint8_t type = 0;
    ASSERT_TRUE(GetPicture(*tags, 0, &path, &description, &type));
    EXPECT_EQ(path.substr(path.size() - 4), ".png");
    // Searching backwards from position 0 can match only at the start, so this tests that the path
    // lies inside the set's own folder.
    EXPECT_EQ(path.rfind(std::string(tags->PictureFolder()) + "/", 0), 0u);
    EXPECT_EQ(ReadFile(path), data);
    EXPECT_EQ(description, "cover");
    EXPECT_EQ(type, 4);
    ASSERT_TRUE(GetPicture(*tags, 1, &path, &description, &type));
    EXPECT_EQ(path.substr(path.size() - 4), ".jpg");
    EXPECT_EQ(ReadFile(path), "jpeg");
    EXPECT_EQ(description, "back");
    EXPECT_EQ(type, 0) << "type 30 is stored as 0";
    // The variable still holds the path of the second picture, so IMAGE must name the last one
    // stored.
    EXPECT_STREQ(tags->Get("IMAGE"), path.c_str());
    EXPECT_EQ(CachesFiles(), 0) << "the temporary picture files are deleted";

    // Without a recogniser, data whose kind the frame does not name is dropped.
    auto v22 = Read(Tag(2, pic22 + Frame22("TT2", Z("\0t", 2))));
    EXPECT_EQ(v22->Get("image_count"), nullptr);
    // Dropping the picture must not end the reading: the title stands after it.
    EXPECT_STREQ(v22->Get("TITLE"), "t");
}

TEST_F(ID3v2Read, TagsWrittenByMutagen)
{
    // Pictures are real PNG and JPEG files made here (zlib and ffmpeg).
    const std::string png = root_ + "/noise.png";
    const std::string jpg = root_ + "/small.jpg";
    // The tools run first and each result is asserted, so a missing program stops the test here
    // and not later as a puzzling tag mismatch.
    ASSERT_EQ(system(("ffmpeg -v error -f lavfi -i color=c=red:s=16x16 -frames:v 1 -y '" + jpg + "'").c_str()), 0);
    // The pixels are random so that they hardly compress: 60 rows of 1 filter byte and 180 colour
    // bytes make 10860 bytes.
    const std::string made = RunPython(R"(
import os, struct, zlib
w, h = 60, 60
raw = b''.join(b'\0' + os.urandom(w * 3) for _ in range(h))
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) + \
      chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b'')
open(sys.argv[1], 'wb').write(png)
print(len(png))
)",
                                       png);
    // An "ERROR..." reply converts to 0 and fails here as well, with the script's output in the
    // message.
    ASSERT_GT(atoi(made.c_str()), 10000) << made;

    // 2.3 through the library's own save, with its padding.
    const std::string v23 = root_ + "/v23.mp3";
    // In a raw literal the escapes reach Python untouched, and Python decodes them. The second
    // comment has an empty text and must not be counted, so the expected comment count is 1.
    std::string out = RunPython(R"(
open(sys.argv[1], 'wb').write(b'\xff\xfb\x90\x00' * 10)
t = m.ID3()
t.add(m.TIT2(encoding=1, text='Title \u263a'))
t.add(m.TPE1(encoding=0, text='Caf\u00e9'))
t.add(m.TALB(encoding=1, text='Album'))
t.add(m.TCON(encoding=0, text='(17)Rock'))
t.add(m.TYER(encoding=0, text='1999'))
t.add(m.TDAT(encoding=0, text='0605'))
t.add(m.TIME(encoding=0, text='1230'))
t.add(m.TRCK(encoding=0, text='3/12'))
t.add(m.COMM(encoding=1, lang='eng', desc='d1', text='first comment'))
t.add(m.COMM(encoding=0, lang='deu', desc='empty', text=''))
t.add(m.POPM(email='a@b', rating=196, count=5))
t.add(m.PCNT(count=42))
t.add(m.WXXX(encoding=0, desc='home', url='http://example.org/x'))
t.add(m.TOWN(encoding=0, text='Owner'))
t.add(m.TXXX(encoding=0, desc='k', text='v'))
t.add(m.USLT(encoding=1, lang='eng', desc='', text='Words \u263a'))
t.add(m.APIC(encoding=1, mime='image/jpeg', type=4, desc='back', data=open(sys.argv[2], 'rb').read()))
t.save(sys.argv[1], v2_version=3)
print(m.ID3(sys.argv[1]).version)
)",
                                v23 + " " + jpg);
    // The exact match also catches warnings, since the runner mixes standard error into its
    // output.
    ASSERT_EQ(out, "(2, 3, 0)\n");

    // 2.4 assembled from the library's frames so that a 10 KB picture and
    // lyrics over 128 bytes come before the title.
    const std::string v24 = root_ + "/v24.mp3";
    // Only the ten header bytes are built by hand, with the body length in syncsafe form. The
    // lyrics are 180 characters, over 360 bytes in UTF-16, so misreading the size of either
    // leading frame would lose the title behind them. The two imports are mutagen's internal
    // modules, so this script depends on more than its public interface.
    out = RunPython(R"(
from mutagen.id3._tags import save_frame
from mutagen.id3._util import BitPaddedInt
frames = [m.APIC(encoding=3, mime='image/png', type=3, desc='Front \u2713', data=open(sys.argv[2], 'rb').read()),
          m.USLT(encoding=1, lang='eng', desc='', text='la ' * 60),
          m.TIT2(encoding=3, text='Apr\u00e8s'),
          m.TPE1(encoding=2, text='\u00dcber'),
          m.TDRC(encoding=0, text='2010-05-06T12:30:00')]
body = b''.join(save_frame(f) for f in frames)
open(sys.argv[1], 'wb').write(b'ID3\x04\x00\x00' + BitPaddedInt.to_str(len(body), width=4) + body + b'\xff\xfb' * 50)
print(m.ID3(sys.argv[1]).version)
)",
                    v24 + " " + png);
    ASSERT_EQ(out, "(2, 4, 0)\n");

    // 2.3 from the id3v2 tool.
    const std::string tool = WriteFile("tool.mp3", std::string(200, '\xAA'));
    // Genre 17 is passed as a number and expected back as "Rock". The path is quoted because the
    // command goes through the shell.
    ASSERT_EQ(system(("id3v2 -t 'Tool title' -a Someone -A Record -g 17 -y 1987 -T 4 -c 'desc':'a comment':'eng' '" +
                      tool + "' >/dev/null")
                         .c_str()),
              0);

    struct Case
    {
        std::string path;
        // Unlike in the earlier table, an empty value here would not mean an absent key: every key
        // listed must exist with exactly this text.
        Keys expected;
    } cases[] = {
        {v23,
         {{"TITLE", "Title \u263a"},
          {"ARTIST", "Caf\u00e9"},
          {"ALBUM", "Album"},
          {"GENRE", "Rock"},
          {"DATE", "1999-05-06"},
          {"TIME", "12:30:00"},
          {"TRACKNUMBER", "3/12"},
          {"ID3/comment_count", "1"},
          {"ID3/comment_1_desc", "d1"},
          {"ID3/comment_1_text", "first comment"},
          {"RATING", "196"},
          {"PLAYCOUNT", "42"},
          {"URL", "http://example.org/x"},
          {"ID3/TOWN", "Owner"},
          {"LYRICS", "Words \u263a"},
          {"image_count", "1"},
          {"image_desc0", "back"},
          {"image_type0", "4"}}},
        {v24,
         {{"TITLE", "Apr\u00e8s"},
          {"ARTIST", "\u00dcber"},
          {"LYRICS", [] {
               // Must match 'la ' * 60 in the script above, down to the final space.
               std::string s;
               for (int i = 0; i < 60; ++i)
                   s += "la ";
               return s;
           }()},
          {"DATE", "2010-05-06"},
          {"TIME", "12:30:00"},
          {"image_count", "1"},
          {"image_desc0", "Front \u2713"},
          {"image_type0", "3"}}},
        {tool,
         {{"TITLE", "Tool title"},
          {"ARTIST", "Someone"},
          {"ALBUM", "Record"},
          {"GENRE", "Rock"},
          {"DATE", "1987"},
          {"TRACKNUMBER", "4"},
          {"ID3/comment_1_desc", "desc"},
          {"ID3/comment_1_text", "a comment"}}},
    };
    for (const Case& c : cases) {
        auto tags = ReadPath(c.path);
        for (const auto& [key, value] : c.expected)
            EXPECT_STREQ(tags->Get(key.c_str()), value.c_str()) << c.path << ": " << key;
    }
    // The files are read again to compare the pictures byte for byte with their sources, so a
    // stored picture must be neither re-encoded nor cut short.
    auto a = ReadPath(v23);
    std::string path, description;
    uint8_t type = 0;
    ASSERT_TRUE(GetPicture(*a, 0, &path, &description, &type));
    EXPECT_EQ(path.substr(path.size() - 4), ".jpg");
    EXPECT_EQ(ReadFile(path), ReadFile(jpg));
    auto b = ReadPath(v24);
    ASSERT_TRUE(GetPicture(*b, 0, &path, &description, &type));
    EXPECT_EQ(path.substr(path.size() - 4), ".png");
    EXPECT_EQ(ReadFile(path), ReadFile(png));
    EXPECT_EQ(CachesFiles(), 0);
}

} // namespace
