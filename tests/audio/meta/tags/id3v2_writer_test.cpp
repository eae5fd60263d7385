/*
 * Turns tag sets into ID3v2 files through WriteID3v2Tag and compares the result byte by byte. The
 * fixture's Write helper creates the file, checks the ten-byte tag header and cuts the rest into
 * frames, so that the frame tests can compare ids and bodies with ones built from small byte
 * helpers. Further tests cover descriptors that cannot be written, and one full tag that is read
 * by mutagen, by the id3v2 tool and by ReadID3v2Tag. That last test needs ffmpeg and both outside
 * readers on the machine.
 */
#include "audio/meta/tags/id3v2_tag.h"
#include "audio/meta/tags/marker_tags.h"
#include "audio/meta/tags/picture_tags.h"
#include "audio/meta/tags/tag_set.h"

#include "tests/audio/meta/tags/id3v2_fixture_helper.h"
#include "tests/audio/meta/tags/tag_test_folder.h"

#include <fcntl.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <vector>

namespace {

using namespace id3fixture;

// One frame as cut from the file: the four-character id and the bytes behind the ten-byte frame
// header, which itself is not kept.
struct WrittenFrame
{
    std::string id;
    std::string body;
};

// Takes the length explicitly because many expected bodies hold NUL bytes, where the plain string
// constructor would stop. The count covers the bytes after escapes are resolved: "\0\x2C" is 2.
std::string Z(const char* text, size_t n)
{
    return std::string(text, n);
}

// Works on UTF-16 units, low byte first, so a character outside the basic plane gives four bytes:
// U+1F600 is the pair D83D DE00 and comes out as 3D D8 00 DE. No byte order mark is added here;
// callers put it in front themselves.
std::string Le(const std::u16string& text)
{
    std::string out;
    for (char16_t u : text) {
        out += char(u & 0xFF);
        out += char(u >> 8);
    }
    return out;
}

// UTF-16 text frame body: encoding 1, mark, units, no terminator.
std::string TextBody(const std::u16string& text)
{
    return "\1\xFF\xFE" + Le(text);
}

class ID3v2Write : public TagTestFolder
{
protected:
    // Writes the tag, checks the header against the frames and splits them.
    std::vector<WrittenFrame> Write(const TagSet& tags, std::string* file = nullptr)
    {
        // The counter gives each call a new name within the test's folder, so an earlier file
        // whose path was handed out stays intact.
        const std::string path = root_ + "/w" + std::to_string(++files_) + ".id3";
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns the frames.
        EXPECT_GE(fd, 0);
        ID3v2HeaderInfo info;
        EXPECT_TRUE(WriteID3v2Tag(fd, &info, tags));
        close(fd);
        const std::string bytes = ReadFile(path);
        if (file)
            *file = path;
        std::vector<WrittenFrame> frames;
        EXPECT_GE(bytes.size(), 10u);
        // The EXPECT above does not stop the function, and substr throws when its start lies past
        // the end, so a short file has to leave here.
        if (bytes.size() < 10)
            return frames;
        // Major version 3, revision 0 and no flags.
        EXPECT_EQ(bytes.substr(0, 6), Z("ID3\3\0\0", 6));
        // The size in the header leaves out the header's own ten bytes and uses seven bits per
        // byte: 257 is stored as 00 00 02 01.
        EXPECT_EQ(bytes.substr(6, 4), Syncsafe(uint32_t(bytes.size() - 10)));
        EXPECT_EQ(info.tagSize, bytes.size() - 10);
        EXPECT_EQ(info.headerLength, 10u);
        EXPECT_EQ(info.majorVersion, 3);
        // Padding is not skipped. Zero bytes behind the last frame would be read as frames of size
        // 0 and upset the frame counts in the tests, so this loop also relies on a tag that ends
        // with its last frame.
        for (size_t at = 10; at + 10 <= bytes.size();) {
            // Frame sizes in version 2.3 are plain big-endian numbers, unlike the tag size: 00 00
            // 01 2C is 300. The casts to uint8_t keep bytes from 0x80 up from being sign-extended
            // where char is signed.
            const uint32_t size = uint32_t(uint8_t(bytes[at + 4])) << 24 | uint32_t(uint8_t(bytes[at + 5])) << 16 |
                                  uint32_t(uint8_t(bytes[at + 6])) << 8 | uint8_t(bytes[at + 7]);
            EXPECT_EQ(bytes.substr(at + 8, 2), Z("\0\0", 2));
            frames.push_back({bytes.substr(at, 4), bytes.substr(at + 10, size)});
            at += 10 + size;
            // A frame whose size reaches past the file fails here. Its body was already clipped by
            // substr, and the loop then ends.
            EXPECT_LE(at, bytes.size());
        }
        return frames;
    }
    std::string Ids(const std::vector<WrittenFrame>& frames)
    {
        std::string ids;
        for (const WrittenFrame& f : frames)
            ids += (ids.empty() ? "" : " ") + f.id;
        return ids;
    }
    int files_ = 0;
};

// Covers the mapping from keys to frames case by case. A date splits into year and day-month, so
// 2010-05-06 gives TYER 2010 and TDAT 0605, while a bare year gives TYER alone. A rating keeps its
// low byte: 300 is 0x12C and leaves 0x2C. A play count takes four big-endian bytes, 70000 being 00
// 01 11 70. Of the twelve keys in the last case four become frames; "abcd" fails for its lower
// case and "CUTID" for its five letters.
TEST_F(ID3v2Write, KeysBecomeFramesInKeyOrder)
{
    struct Case
    {
        const char* what;
        // Set in the order listed here. The "byte order of keys" case lists TITLE first on
        // purpose, yet expects its frame last.
        std::vector<std::pair<const char*, const char*>> keys;
        // An empty list means that the tag is written without frames and the write still succeeds,
        // as for an empty title.
        std::vector<std::pair<std::string, std::string>> frames; // id, body
    } cases[] = {
        // The plain comment is the one without a description.
        {"only a comment",
         {{"COMMENT", "plain \u263a"}},
         {{"COMM", "\1eng\xFF\xFE" + std::string(2, '\0') + "\xFF\xFE" + Le(u"plain \u263a")}}},
        {"byte order of keys",
         {{"TITLE", "t"}, {"DATE", "2010-05-06"}, {"ARTIST", "a"}, {"ALBUM", "b"}},
         {{"TALB", TextBody(u"b")},
          {"TPE1", TextBody(u"a")},
          {"TYER", TextBody(u"2010")},
          {"TDAT", TextBody(u"0605")},
          {"TIT2", TextBody(u"t")}}},
        {"a year alone", {{"DATE", "2010"}}, {{"TYER", TextBody(u"2010")}}},
        {"time", {{"TIME", "12:30:00"}}, {{"TIME", TextBody(u"1230")}}},
        {"unicode text", {{"TITLE", "\u00dcber \U0001F600"}}, {{"TIT2", TextBody(u"\u00dcber \U0001F600")}}},
        {"empty text", {{"TITLE", ""}}, {}},
        {"genre by number", {{"GENRE", "rock"}}, {{"TCON", TextBody(u"(17)")}}},
        {"genre parentheses doubled", {{"GENRE", "Drum (Bass)"}}, {{"TCON", TextBody(u"Drum ((Bass)")}}},
        {"rating low bits", {{"RATING", "300"}}, {{"POPM", Z("\0\x2C", 2)}}},
        {"play counter", {{"PLAYCOUNT", "70000"}}, {{"PCNT", Z("\0\1\x11\x70", 4)}}},
        {"web address in latin-1", {{"URL", "http://x/\u00e9"}}, {{"WXXX", Z("\0\0http://x/\xe9", 12)}}},
        {"read-only and unknown keys",
         {{"ENCODINGTIME", "2011"}, {"MEDIA", "CD"}, {"UMID", "x"}, {"ID3/UMID", "x"}, {"ID3/comment_count", "0"},
          {"image_count", "0"}, {"abcd", "lower case"}, {"CUTID", "five"}, {"ID3/TDRC", "2010-05-06T12:30:00"},
          {"ID3/TOWN", "Owner"}, {"ISRC", "USRC1"}, {"TEXT", "lyricist"}},
         {{"TDRC", TextBody(u"2010-05-06T12:30:00")},
          {"TOWN", TextBody(u"Owner")},
          {"TSRC", TextBody(u"USRC1")},
          {"TEXT", TextBody(u"lyricist")}}},
    };
    for (const Case& c : cases) {
        TagSet tags;
        for (const auto& [key, value] : c.keys)
            tags.Set(key, value);
        const std::vector<WrittenFrame> frames = Write(tags);
        // Has to stop the test on a mismatch, since the loop below indexes both lists with the
        // same i.
        ASSERT_EQ(frames.size(), c.frames.size()) << c.what << ": " << Ids(frames);
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].id, c.frames[i].first) << c.what;
            EXPECT_EQ(frames[i].body, c.frames[i].second) << c.what << " " << frames[i].id;
        }
    }
}

// Checks the frames whose bodies have several parts, and their order: comments, markers, lyrics,
// then pictures, although the lyrics were set first. The comment with an empty description and the
// picture whose file is gone must both be missing from the result without making the write fail.
TEST_F(ID3v2Write, CommentsMarkersLyricsAndPictures)
{
    const std::string png = WriteFile("a.png", "PNG DATA");
    const std::string jpg = WriteFile("b.jpg", "JPEG");
    TagSet tags;
    tags.Set("LYRICS", "la");
    AddComment(&tags, "d", "text");
    AddComment(&tags, "", "no description");
    AddComment(&tags, "x", "yz");
    // Must come before the markers: one with a sample position is refused unless its rate equals
    // the list's.
    SetMarkerSampleRate(&tags, 44100);
    MarkerTag m;
    m.id = 1;
    m.name = "one";
    m.position = m.end = 44100;
    m.positionType = 1;
    m.rate = 44100;
    AddMarkerTag(&tags, m);
    // The same struct is reused for a second marker, now placed in milliseconds. Its id and end
    // keep their old values, which does not matter here because the frame carries just a name and
    // a start per marker.
    m.name = "ms";
    m.position = 250;
    m.positionType = 0;
    AddMarkerTag(&tags, m);
    ASSERT_TRUE(AddPicture(&tags, png.c_str(), "Fr", 3));
    ASSERT_TRUE(AddPicture(&tags, jpg.c_str(), "", 4));
    ASSERT_TRUE(AddPicture(&tags, png.c_str(), "gone", 3));
    // Removes the third picture's data before writing. It came from the same a.png as the first,
    // whose bytes are still expected in frame 4, so each picture must have a data file of its own.
    ASSERT_EQ(unlink(tags.Get("image_data2")), 0);

    const std::vector<WrittenFrame> frames = Write(tags);
    ASSERT_EQ(Ids(frames), "COMM COMM OCUE USLT APIC APIC");
    const std::string mark = "\xFF\xFE", zero = Z("\0\0", 2);
    EXPECT_EQ(frames[0].body, "\1eng" + mark + Le(u"d") + zero + mark + Le(u"text"));
    // The fixed 10 bytes are encoding 1, language 3, two marks of 2 and one terminator of 2. The 5
    // letters of "d" and "text" add two bytes each, 20 in all.
    EXPECT_EQ(frames[0].body.size(), 10u + 2 * (1 + 4));
    EXPECT_EQ(frames[1].body, "\1eng" + mark + Le(u"x") + zero + mark + Le(u"yz"));
    // Both markers share one frame as pairs of name and time, each string with its own mark and
    // terminator. Times are decimal text in milliseconds, so 44100 samples at 44100 Hz appear as
    // "1000" and the 250 stays as it is.
    EXPECT_EQ(frames[2].body, "\1" + mark + Le(u"one") + zero + mark + Le(u"1000") + zero + mark + Le(u"ms") + zero +
                                  mark + Le(u"250") + zero);
    // The lyrics' text carries its own mark, as the descriptor does.
    EXPECT_EQ(frames[3].body, "\1eng" + mark + zero + mark + Le(u"la"));
    EXPECT_EQ(frames[3].body.size(), 10u + 2 * 2);
    EXPECT_EQ(frames[4].body, Z("\1image/png\0\3", 12) + mark + Le(u"Fr") + zero + "PNG DATA");
    // In order: the type "image/png", the data, the two letters of the description, and 7 for
    // encoding, NUL, picture type, mark and terminator.
    EXPECT_EQ(frames[4].body.size(), 9u + 8 + 2 * 2 + 7);
    // An empty description switches the frame to encoding 0, where no mark is needed and the
    // terminator is a single NUL.
    EXPECT_EQ(frames[5].body, Z("\0image/jpeg\0\4\0", 14) + "JPEG");
    EXPECT_EQ(frames[5].body.size(), 10u + 4 + 4);
}

// Three ways to fail: an invalid descriptor, one opened for reading only, and /dev/full, which
// opens normally but answers writes with "no space left", so that the error shows up only when
// data goes out.
TEST_F(ID3v2Write, FailuresAnswerFalse)
{
    TagSet tags;
    tags.Set("TITLE", "t");
    ID3v2HeaderInfo info;
    EXPECT_FALSE(WriteID3v2Tag(-1, &info, tags));
    const std::string path = WriteFile("ro.id3", "");
    int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(WriteID3v2Tag(fd, &info, tags));
    close(fd);
    fd = open("/dev/full", O_WRONLY);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(WriteID3v2Tag(fd, &info, tags));
    close(fd);
}

TEST_F(ID3v2Write, MutagenAndId3v2ReadOurTagAndWeReadItBack)
{
    const std::string png = root_ + "/cover.png";
    const std::string jpg = root_ + "/back.jpg";
    // Two different sizes and formats, so that swapped pictures would be noticed when the files
    // are compared.
    ASSERT_EQ(system(("ffmpeg -v error -f lavfi -i testsrc=s=32x24 -frames:v 1 -y '" + png + "' && " +
                      "ffmpeg -v error -f lavfi -i testsrc=s=40x30 -frames:v 1 -y '" + jpg + "'")
                         .c_str()),
              0);
    TagSet tags;
    // Used twice: to fill the tag set and, after the round trip, as the values expected back.
    const std::pair<const char*, const char*> keys[] = {
        {"TITLE", "Tit\u00e9 \u263a"}, {"ARTIST", "Someone"},   {"ALBUMARTIST", "Band"},  {"ALBUM", "Record"},
        {"TRACKNUMBER", "3/12"},       {"DISKNUMBER", "1"},     {"GENRE", "rock"},        {"LENGTH", "1234"},
        {"BPM", "120"},                {"PLAYCOUNT", "42"},     {"COMPOSER", "Composer"}, {"CATEGORY", "Group"},
        {"DATE", "2010-05-06"},        {"TIME", "12:30:00"},    {"RATING", "196"},        {"COMMENT", "plain"},
        {"PRODUCER", "Label"},         {"COPYRIGHT", "(c) me"}, {"ENCODER", "enc"},       {"ENCODEDBY", "Me"},
        {"ISRC", "USRC17607839"},      {"URL", "http://example.org/"}, {"LYRICS", "Words \u263a"}, {"ID3/TOWN", "Owner"},
    };
    for (const auto& [key, value] : keys)
        tags.Set(key, value);
    AddComment(&tags, "desc", "comment \u263a");
    SetMarkerSampleRate(&tags, 48000);
    SetTagNumber(&tags, "marker_postype", 1);
    MarkerTag m;
    m.id = 1;
    m.name = "verse";
    // 72000 samples at 48000 Hz are 1.5 seconds, which is why the marker reads back as 1500 below.
    m.position = m.end = 72000;
    m.positionType = 1;
    m.rate = 48000;
    AddMarkerTag(&tags, m);
    ASSERT_TRUE(AddPicture(&tags, png.c_str(), "Front", 3));
    ASSERT_TRUE(AddPicture(&tags, jpg.c_str(), "", 4));

    std::string path;
    Write(tags, &path);
    // translate=False keeps the frames as version 2.3 has them; by default mutagen would merge
    // TYER, TDAT and TIME into one TDRC. Each picture's data goes to a file named after the tag
    // with its picture type as suffix, compared further down. Sorting makes the list independent
    // of frame order.
    const std::string listed = RunPython(R"(
t = m.ID3(sys.argv[1], translate=False)
print(t.version)
lines = []
for f in t.values():
    k = f.FrameID
    if k == 'APIC':
        open(sys.argv[1] + '.%d' % int(f.type), 'wb').write(f.data)
        lines.append('|'.join([k, f.mime, str(int(f.type)), f.desc]))
    elif k in ('COMM', 'USLT'):
        lines.append('|'.join([k, f.lang, f.desc, f.text if k == 'USLT' else '/'.join(f.text)]))
    elif k == 'POPM':
        lines.append('|'.join([k, f.email, str(f.rating)]))
    elif k == 'PCNT':
        lines.append('|'.join([k, str(f.count)]))
    elif k == 'WXXX':
        lines.append('|'.join([k, f.desc, f.url]))
    else:
        lines.append('|'.join([k, '/'.join(str(x) for x in f.text)]))
print('\n'.join(sorted(lines)))
)",
                                         path);
    // Sorted like the script's output. LENGTH has no line here, and neither has the marker.
    const std::string expected = "(2, 3, 0)\n"
                                 "APIC|image/jpeg|4|\n"
                                 "APIC|image/png|3|Front\n"
                                 "COMM|eng|desc|comment \u263a\n"
                                 "COMM|eng||plain\n"
                                 "PCNT|42\n"
                                 "POPM||196\n"
                                 "TALB|Record\n"
                                 "TBPM|120\n"
                                 "TCOM|Composer\n"
                                 "TCON|(17)\n"
                                 "TCOP|(c) me\n"
                                 "TDAT|0605\n"
                                 "TENC|Me\n"
                                 "TIME|1230\n"
                                 "TIT1|Group\n"
                                 "TIT2|Tit\u00e9 \u263a\n"
                                 "TOWN|Owner\n"
                                 "TPE1|Someone\n"
                                 "TPE2|Band\n"
                                 "TPOS|1\n"
                                 "TPUB|Label\n"
                                 "TRCK|3/12\n"
                                 "TSRC|USRC17607839\n"
                                 "TSSE|enc\n"
                                 "TYER|2010\n"
                                 "USLT|eng||Words \u263a\n"
                                 "WXXX||http://example.org/\n";
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(ReadFile(path + ".3"), ReadFile(png));
    EXPECT_EQ(ReadFile(path + ".4"), ReadFile(jpg));

    // The id3lib tool lists the frames too.
    FILE* p = popen(("id3v2 -l '" + path + "' 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string tool;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, p))
        tool += buffer;
    pclose(p);
    for (const char* id : {"TIT2", "TCON", "TYER", "TDAT", "COMM", "USLT", "APIC", "TRCK"})
        EXPECT_NE(tool.find(id), std::string::npos) << id << " in\n" << tool;
    EXPECT_NE(tool.find("Someone"), std::string::npos) << tool;

    // Our own reader gives every key back, the marker in milliseconds and the pictures byte for byte.
    TagSet back;
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_TRUE(ReadID3v2Tag(&back, fd, 0));
    close(fd);
    // Two keys do not come back as set: the genre was stored as "(17)" and returns with the
    // table's spelling "Rock", and the length was not written at all.
    for (const auto& [key, value] : keys) {
        if (std::string(key) == "GENRE")
            EXPECT_STREQ(back.Get(key), "Rock");
        else if (std::string(key) == "LENGTH")
            EXPECT_EQ(back.Get(key), nullptr) << "a length tag names the source: no TLEN of it";
        else
            EXPECT_STREQ(back.Get(key), value) << key;
    }
    // The COMMENT key returns as a comment with an empty description and is counted with the
    // described one.
    EXPECT_STREQ(back.Get("ID3/comment_count"), "2");
    EXPECT_STREQ(back.Get("ID3/comment_1_desc"), "");
    EXPECT_STREQ(back.Get("ID3/comment_1_text"), "plain");
    EXPECT_STREQ(back.Get("ID3/comment_2_desc"), "desc");
    EXPECT_STREQ(back.Get("ID3/comment_2_text"), "comment \u263a");
    MarkerTag read;
    ASSERT_EQ(MarkerTagCount(back), 1);
    ASSERT_TRUE(GetMarkerTag(back, 0, &read));
    EXPECT_EQ(read.name, "verse");
    EXPECT_EQ(read.position, 1500);
    // The frame has room for one time per marker, so end comes back equal to the position.
    EXPECT_EQ(read.end, 1500);
    EXPECT_EQ(read.positionType, 0u);
    ASSERT_STREQ(back.Get("image_count"), "2");
    for (uint32_t i = 0; i < 2; ++i) {
        std::string original, copy, d1, d2;
        uint8_t t1 = 0, t2 = 0;
        ASSERT_TRUE(GetPicture(tags, i, &original, &d1, &t1));
        ASSERT_TRUE(GetPicture(back, i, &copy, &d2, &t2));
        EXPECT_EQ(ReadFile(copy), ReadFile(original)) << i;
        // Compares the last four characters of both paths, for instance ".png", so the file type
        // must survive as well as the bytes.
        EXPECT_EQ(copy.substr(copy.size() - 4), original.substr(original.size() - 4));
        EXPECT_EQ(d2, d1);
        EXPECT_EQ(t2, t1);
    }
}

} // namespace
