/*
 * Checks reading tags from MP4 atoms, filling and serialising them from a TagSet, searching for an
 * atom and shifting chunk offsets. Most input is built byte by byte: small helpers nest atoms from
 * the inside out, and the result goes to disk because the code under test works on paths and
 * descriptors. Files made by ffmpeg and AtomicParsley, and a second reading by mutagen, keep the
 * reader and the serialiser from merely agreeing on the same mistake.
 */
#include "audio/meta/tags/file_tags.h"
#include "audio/meta/tags/marker_tags.h"
#include "audio/meta/tags/mp4_tags.h"
#include "audio/meta/tags/picture_tags.h"
#include "audio/meta/tags/tag_set.h"

#include "tests/audio/meta/tags/tag_carrier_helper.h"
#include "tests/audio/meta/tags/tag_test_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <map>
#include <sstream>

namespace {

using carrier::Atom;
using carrier::BE;
using carrier::Capture;
using carrier::Shell;

class MP4Tags : public TagTestFolder
{
protected:
    std::string Path(const std::string& name) const { return root_ + "/" + name; }
    // Turns a missing key into a text, so that the expectation tables can also state that a key
    // must not be set. A null pointer could not be made into a std::string.
    static std::string Value(const TagSet& tags, const char* key)
    {
        const char* v = tags.Get(key);
        return v ? v : "<absent>";
    }
};

// The named atom holds one data atom, which starts with a 4-byte type code and 4 zero bytes before
// the value. The codes used here are 0 for raw bytes, 1 for UTF-8 text, 13 for JPEG, 14 for PNG
// and 21 for an integer.
std::string Item(const std::string& name, uint32_t indicator, const std::string& payload)
{
    return Atom(name, Atom("data", BE(indicator, 4) + BE(0, 4) + payload));
}

std::string Text(const std::string& name, const std::string& text)
{
    return Item(name, 1, text);
}

// Each chapter is an 8-byte start, one byte of title length and the title. Starts count units of
// 100 ns, so 905000000 is 90.5 s. The number of chapters and each title length must stay within
// 255 to fit their single byte.
std::string Chapters(const std::vector<std::pair<uint64_t, std::string>>& list)
{
    std::string body = BE(0x01000000, 4) + BE(0, 4) + char(list.size());
    for (const auto& [start, title] : list)
        body += BE(start, 8) + char(title.size()) + title;
    return Atom("chpl", body);
}

// Both lengths count their own 4 bytes, and the value length also counts the 2 bytes of the type.
// For "WM/Mood" with "Calm" the value length is 6 + 4 = 10, rest is 4 + 7 + 4 + 4 + 2 + 4 = 25
// bytes, and the entry length is 29.
std::string XtraEntry(const std::string& name, uint16_t type, const std::string& value)
{
    const std::string rest =
        BE(name.size(), 4) + name + BE(1, 4) + BE(6 + value.size(), 4) + BE(type, 2) + value;
    return BE(4 + rest.size(), 4) + rest;
}

// ftyp, then moov holding udta with meta/ilst items, chapters and Xtra entries.
std::string Mp4File(const std::string& items, const std::string& afterMeta)
{
    // With its header this comes to 8 + 4 + 4 + 4 + 13 = 33 bytes, the same size the slot test
    // expects of the hdlr that the code builds.
    const std::string hdlr = Atom("hdlr", BE(0, 4) + BE(0, 4) + "mdir" + std::string(13, '\0'));
    // The 4 zero bytes in front of hdlr are the version and flags of meta; its children start
    // after them.
    const std::string meta = Atom("meta", BE(0, 4) + hdlr + Atom("ilst", items));
    return Atom("ftyp", "M4A " + BE(0, 4) + "M4A isom") +
           Atom("moov", Atom("mvhd", std::string(100, '\0')) + Atom("udta", meta + afterMeta)) +
           Atom("mdat", std::string(16, '\0'));
}

TEST_F(MP4Tags, ItemsChaptersAndXtraEntries)
{
    const std::string jpeg = "\xFF\xD8\xFF jpeg bytes";
    // Genre numbers in gnre count from one, so 18 stands for entry 17 of the ID3 list, Rock. A
    // disc total of 0 must leave the total unset. Some names are split after \xA9 because a hex
    // escape swallows every hex digit that follows, and the "da" of "day" would become part of it.
    const std::string items = Item("trkn", 0, BE(3, 4) + BE(12, 2) + BE(0, 2)) +
                              Item("disk", 0, BE(2, 4) + BE(0, 2)) + Item("gnre", 0, BE(18, 2)) +
                              Item("tmpo", 21, BE(120, 2)) + Item("rtng", 21, std::string(1, '\1')) +
                              Text("\xA9nam", "Title") + Text("aART", "Album artist") +
                              Text("\xA9"
                                   "day",
                                   "2019-05-06") +
                              Text("cprt", "(c) us") + Item("covr", 13, jpeg) + Item("covr", 14, "\x89PNG") +
                              Text("zzzz", "ignored");
    // The rating is an 8-byte little-endian number, here 0x63 = 99. The items already carry a
    // rating, so this one must not replace it.
    const std::string xtra =
        Atom("Xtra", XtraEntry("WM/SharedUserRating", 19, std::string("\x63", 1) + std::string(7, '\0')) +
                         XtraEntry("WM/Producer", 8, "Producer") + XtraEntry("WM/Publisher", 8, "Publisher") +
                         XtraEntry("WM/Mood", 8, "Calm") + XtraEntry("WM/Empty", 8, ""));
    const std::string path =
        WriteFile("items.m4a", Mp4File(items, Chapters({{905000000, "Second half"}, {0, "Start"}}) + xtra));
    TagSet tags;
    ReadFileTags(&tags, path.c_str());
    const std::map<std::string, std::string> expected = {
        {"TRACKNUMBER", "3"},
        {"M4A/TOTALTRACKS", "12"},
        {"DISKNUMBER", "2"},
        {"M4A/TOTALDISCS", "<absent>"},
        {"GENRE", "Rock"},
        {"BPM", "120"},
        {"RATING", "256"},
        {"TITLE", "Title"},
        {"ALBUMARTIST", "Album artist"},
        {"DATE", "2019-05-06"},
        {"COPYRIGHT", "(c) us"},
        {"PRODUCER", "Producer"},
        {"ENCODEDBY", "Publisher"},
        {"WinExp/WM/Mood", "Calm"},
        {"image_count", "2"},
        {"marker_postype", "0"},
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(Value(tags, key.c_str()), value) << key;
    std::string picture, description;
    // Starts at a value other than the expected 0, so the check below shows that GetPicture really
    // set it.
    uint8_t type = 9;
    ASSERT_TRUE(GetPicture(tags, 0, &picture, &description, &type));
    // The picture comes back as the path of a file that holds the covr bytes, so the content is
    // compared through ReadFile.
    EXPECT_EQ(picture.substr(picture.size() - 4), ".jpg");
    EXPECT_EQ(ReadFile(picture), jpeg);
    EXPECT_EQ(type, 0);
    ASSERT_TRUE(GetPicture(tags, 1, &picture, &description, &type));
    EXPECT_EQ(picture.substr(picture.size() - 4), ".png");
    // The later chapter was put in first. The markers must keep the order of the file, not of
    // time, with ids counting from 1.
    ASSERT_EQ(MarkerTagCount(tags), 2);
    MarkerTag m;
    ASSERT_TRUE(GetMarkerTag(tags, 0, &m));
    EXPECT_EQ(m.id, 1u);
    EXPECT_EQ(m.name, "Second half");
    EXPECT_EQ(m.position, 90500) << "90.5 s in milliseconds";
    ASSERT_TRUE(GetMarkerTag(tags, 1, &m));
    EXPECT_EQ(m.id, 2u);
    EXPECT_EQ(m.position, 0);
}

TEST_F(MP4Tags, EdgesOfTheItemWalk)
{
    // A case lists only the keys it cares about. Its name matters too: one that begins with "no "
    // must also leave the TagSet empty.
    struct Case
    {
        const char* name;
        std::string file;
        std::map<std::string, std::string> expected;
    } cases[] = {
        {"gnre 0", Mp4File(Item("gnre", 0, BE(0, 2)), ""), {{"GENRE", "<absent>"}}},
        // The Xtra rating stays out when the items gave one; 99 maps to 255 otherwise.
        {"rating kept",
         Mp4File(Item("rtng", 21, BE(5, 2)),
                 Atom("Xtra",
                      XtraEntry("WM/SharedUserRating", 19, std::string("\x63", 1) + std::string(7, '\0')))),
         {{"RATING", "5"}}},
        {"rating mapped",
         Mp4File("", Atom("Xtra", XtraEntry("WM/SharedUserRating", 19,
                                            std::string("\x63", 1) + std::string(7, '\0')))),
         {{"RATING", "255"}}},
        // A data atom under 16 bytes ends the items, not the chapters.
        {"short data",
         Mp4File(Text("\xA9nam", "First") +
                     Atom("\xA9"
                          "ART",
                          Atom("data", BE(1, 4))) +
                     Text("\xA9"
                          "alb",
                          "Never"),
                 Chapters({{10000, "c"}})),
         {{"TITLE", "First"}, {"ALBUM", "<absent>"}, {"marker_count", "1"}}},
        {"no udta",
         Atom("ftyp", "M4A " + BE(0, 4)) + Atom("moov", Atom("mvhd", std::string(100, '\0'))),
         {{"TITLE", "<absent>"}}},
        {"no ftyp", Atom("moov", Atom("udta", "")), {{"TITLE", "<absent>"}}},
    };
    for (const Case& c : cases) {
        const std::string path = WriteFile(std::string("e") + ".mp4", c.file);
        TagSet tags;
        ReadFileTags(&tags, path.c_str());
        for (const auto& [key, value] : c.expected)
            EXPECT_EQ(Value(tags, key.c_str()), value) << c.name << " " << key;
        // rfind with position 0 can match only at the start, which makes it a prefix test.
        if (std::string(c.name).rfind("no ", 0) == 0)
            EXPECT_TRUE(tags.Empty()) << c.name;
    }
}

// Reads items that another program wrote. The single argument 5/9 has to come back as two keys,
// the track number and the total, and the cover has to come back byte for byte.
TEST_F(MP4Tags, AtomicParsleyCarrier)
{
    const std::string path = Path("ap.m4a");
    const std::string png = Path("cover.png");
    ASSERT_TRUE(Shell("ffmpeg -v error -f lavfi -i sine=d=0.5 -c:a aac -y '" + path + "'"));
    ASSERT_TRUE(Shell("ffmpeg -v error -f lavfi -i testsrc=s=16x16 -frames:v 1 -y '" + png + "'"));
    ASSERT_TRUE(Shell("AtomicParsley '" + path +
                      "' --title 'AP title' --artist 'AP artist' --genre Rock --bpm 96 "
                      "--tracknum 5/9 --year 2004 --composer Writer --artwork '" +
                      png + "' --overWrite"));
    TagSet tags;
    ReadFileTags(&tags, path.c_str());
    const std::map<std::string, std::string> expected = {
        {"TITLE", "AP title"},  {"ARTIST", "AP artist"}, {"GENRE", "Rock"},
        {"BPM", "96"},          {"TRACKNUMBER", "5"},    {"M4A/TOTALTRACKS", "9"},
        {"DATE", "2004"}, {"COMPOSER", "Writer"},  {"image_count", "1"},
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(Value(tags, key.c_str()), value) << key;
    std::string picture, description;
    uint8_t type = 0;
    ASSERT_TRUE(GetPicture(tags, 0, &picture, &description, &type));
    EXPECT_EQ(ReadFile(picture), ReadFile(png));
}

// Gives two digits per byte with blanks between, so {0, 120} becomes "00 78". The last blank is
// dropped only if there is one, since pop_back on an empty string is undefined.
std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::ostringstream out;
    for (uint8_t b : bytes) {
        static const char* digits = "0123456789ABCDEF";
        out << digits[b >> 4] << digits[b & 15] << ' ';
    }
    std::string s = out.str();
    if (!s.empty())
        s.pop_back();
    return s;
}

// Goes from a TagSet to filled slots, then to bytes, and back through ReadFileTags, so a slot that
// looks right but is serialised wrongly still fails.
TEST_F(MP4Tags, IlstSlotsFromTheTagSet)
{
    // The bytes are no real JPEG; the type code 13 expected below rests on the file name, whose
    // extension is in upper case.
    const std::string jpg = WriteFile("Cover.JPG", "jpeg data");
    const std::string gif = WriteFile("cover.gif", "gif data");
    TagSet tags;
    tags.Set("TRACKNUMBER", "3");
    // Group and name together form the key that reads back as M4A/TOTALTRACKS.
    tags.SetGroupValue("TOTALTRACKS", "12", "M4A");
    tags.Set("DISKNUMBER", "300");
    tags.Set("BPM", "120");
    tags.Set("DATE", "2019-05-06");
    tags.Set("TITLE", "Title");
    ASSERT_TRUE(AddPicture(&tags, jpg.c_str(), "", 3));
    ASSERT_TRUE(AddPicture(&tags, gif.c_str(), "", 3));
    Mp4IlstAtom ilst;
    FillIlstFromTags(&ilst, tags);
    // The slot numbers are fixed positions in the list: 0 track, 1 disc, 2 title, 3 album, 7
    // tempo, 10 date. The data size covers the whole data atom, 16 bytes before the payload, so
    // the track gives 16 + 8 = 24 and the title 16 + 5 = 21.
    struct Case
    {
        int slot;
        std::string payload;
        uint32_t dataSize;
    } cases[] = {
        {0, "00 00 00 03 00 0C 00 00", 24},
        {1, "00 00 01 2C 00 00", 22}, // 300 stays 300
        {7, "00 78", 18},             // a tempo is 16 bits, as AtomicParsley writes it
        {10, "32 30 31 39 2D 30 35 2D 30 36", 26}, // the whole date, not its year alone
        {2, "54 69 74 6C 65", 21},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(ilst.slots[c.slot].present) << c.slot;
        EXPECT_EQ(Hex(ilst.slots[c.slot].data.Payload()), c.payload) << c.slot;
        EXPECT_EQ(ilst.slots[c.slot].data.Size(), c.dataSize) << c.slot;
    }
    EXPECT_FALSE(ilst.slots[3].present) << "no ALBUM";
    // The GIF keeps its place in the vector but is not marked present, so two entries here become
    // an image_count of 1 after reading back.
    ASSERT_EQ(ilst.pictures.size(), 2u);
    EXPECT_TRUE(ilst.pictures[0].present);
    EXPECT_EQ(ilst.pictures[0].data.typeCode, 13u);
    EXPECT_FALSE(ilst.pictures[1].present) << "GIF is not written";

    // The serialised list reads back through the item reader.
    Mp4UdtaAtom udta;
    udta.meta.ilst = ilst;
    EXPECT_EQ(udta.chpl.Size(), 0u) << "no chapters, no bytes";
    EXPECT_EQ(udta.meta.hdlr.Size(), 33u);
    udta.xtra.AddText("WM/Producer", "Made here");
    const std::vector<uint8_t> bytes = SerializeAtom(udta);
    ASSERT_EQ(bytes.size(), udta.Size());
    // The 8 bytes are the header of udta itself; chpl has no chapters and adds nothing to the sum.
    EXPECT_EQ(bytes.size(), 8 + udta.meta.Size() + udta.xtra.Size());
    const std::string body(bytes.begin(), bytes.end());
    const std::string file = Atom("ftyp", "M4A " + BE(0, 4)) + Atom("moov", body);
    TagSet back;
    ReadFileTags(&back, WriteFile("back.m4a", file).c_str());
    EXPECT_EQ(Value(back, "TRACKNUMBER"), "3");
    EXPECT_EQ(Value(back, "M4A/TOTALTRACKS"), "12");
    EXPECT_EQ(Value(back, "DISKNUMBER"), "300");
    EXPECT_EQ(Value(back, "BPM"), "120");
    EXPECT_EQ(Value(back, "TITLE"), "Title");
    EXPECT_EQ(Value(back, "DATE"), "2019-05-06");
    EXPECT_EQ(Value(back, "PRODUCER"), "Made here");
    EXPECT_EQ(Value(back, "image_count"), "1");
    // mutagen agrees on the written items.
    const std::string written = WriteFile("written.m4a", file);
    EXPECT_EQ(carrier::Mutagen("import mutagen.mp4 as m", "m.MP4(f).tags[\"trkn\"]", written), "[(3, 12)]");
    EXPECT_EQ(carrier::Mutagen("import mutagen.mp4 as m", "m.MP4(f).tags[\"tmpo\"]", written), "[120]");

    // Chapters: 17 bytes of header, then 9 + title bytes each.
    Mp4ChplAtom chpl;
    chpl.chapters = {{905000000, "Half"}, {0, ""}};
    // "Half" takes 9 + 4 = 13 bytes and the empty title 9, which makes 39 in all. The header of 17
    // is 8 for the atom, 4 for version and flags, 4 more and the count byte.
    EXPECT_EQ(chpl.Size(), 17u + 13u + 9u);
    TagSet chapters;
    const std::vector<uint8_t> c = SerializeAtom(chpl);
    const std::string withChapters = Mp4File("", std::string(c.begin(), c.end()));
    ReadFileTags(&chapters, WriteFile("chapters.m4a", withChapters).c_str());
    // A chapter without a title still has to become a marker.
    ASSERT_EQ(MarkerTagCount(chapters), 2);
    MarkerTag m;
    ASSERT_TRUE(GetMarkerTag(chapters, 0, &m));
    EXPECT_EQ(m.position, 90500);
}

TEST_F(MP4Tags, AtomSearchStaysWithinItsLimit)
{
    // free(16) at 0, skip(24) at 16, wide(8) at 40, then a zero-size atom at 48.
    const std::string bytes = Atom("free", std::string(8, '\0')) + Atom("skip", std::string(16, '\0')) +
                              Atom("wide", "") + BE(0, 4) + "mdat" + std::string(8, '\0');
    const std::string path = WriteFile("atoms.mp4", bytes);
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // The file is 16 + 24 + 8 + 16 = 64 bytes long, so a start at 60 leaves 4 bytes, too few for
    // an atom header.
    struct Case
    {
        const char* type;
        uint64_t from, limit;
        bool found;
        uint64_t offset, size;
    } cases[] = {
        {"skip", 0, 1000, true, 16, 24}, {"wide", 0, 1000, true, 40, 8},
        {"wide", 0, 40, false, 0, 0},    // the limit ends the search before it
        {"free", 16, 1000, false, 0, 0}, // only forwards
        {"mdat", 0, 1000, false, 0, 0},  // a size of 0 ends the search
        {"skip", 60, 1000, false, 0, 0}, // an offset past the end
        {"skip", 0, 20, false, 0, 0},    // a size not below the limit
    };
    for (const Case& c : cases) {
        // The offset goes in as the place to start from and comes out as the place of the atom
        // found. It is compared only after a hit.
        uint64_t offset = c.from, size = 0;
        lseek(fd, off_t(c.from), SEEK_SET);
        EXPECT_EQ(FindAtomBefore(c.type, fd, &offset, &size, c.limit), c.found) << c.type << " " << c.limit;
        if (c.found) {
            EXPECT_EQ(offset, c.offset) << c.type;
            EXPECT_EQ(size, c.size) << c.type;
        }
    }
    // No seek comes before this call: the descriptor stays where the last case left it, and only
    // the offset starts again at 0.
    uint64_t offset = 0, size = 0;
    EXPECT_TRUE(FindAtom("wide", fd, &offset, &size));
    EXPECT_EQ(offset, 40u);
    close(fd);
}

// Packet positions as ffprobe reads them from the chunk offset tables.
std::vector<int64_t> PacketPositions(const std::string& path)
{
    std::vector<int64_t> out;
    std::istringstream in(
        Capture("ffprobe -v error -show_entries packet=pos -of default=nw=1:nk=1 '" + path + "'"));
    // Lines that do not begin with a digit, such as N/A for a packet without a position, are left
    // out, as std::stoll would throw on them.
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])))
            out.push_back(std::stoll(line));
    return out;
}

// Each of the two audio tracks has its own offset table, and ffprobe lists the packets of both, so
// a table that was passed over would show up as positions not raised by 500. The media data stays
// where it is; only the numbers are under test.
TEST_F(MP4Tags, ChunkOffsetsOfEveryTrackMove)
{
    const std::string path = Path("two.mp4");
    ASSERT_TRUE(
        Shell("ffmpeg -v error -f lavfi -i sine=d=1 -f lavfi -i sine=d=1:f=880 -map 0 -map 1 -c:a aac "
              "-movflags +faststart -y '" +
              path + "'"));
    const std::vector<int64_t> before = PacketPositions(path);
    // Keeps the loop at the end from passing on an empty or nearly empty list.
    ASSERT_GT(before.size(), 10u);
    ASSERT_TRUE(PatchChunkOffsets(path.c_str(), 500));
    // The moved chunks of the end would lie past the file: room for them.
    WriteFile("two.mp4", ReadFile(path) + std::string(500, '\0'));
    const std::vector<int64_t> after = PacketPositions(path);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        ASSERT_EQ(after[i], before[i] + 500) << i;
}

TEST_F(MP4Tags, OffsetsThatCannotBePatchedLeaveTheFileAlone)
{
    auto moovWith = [](const std::string& table) {
        return Atom("ftyp", "isom" + BE(0, 4)) +
               Atom("moov", Atom("trak", Atom("mdia", Atom("minf", Atom("stbl", table))))) +
               Atom("mdat", "x");
    };
    // Adding 500 to 0xFFFFFF00 gives 0x1000000F4, which no longer fits in 32 bits, while the first
    // entry, 100, would still fit. The file must stay unchanged all the same, so the whole table
    // has to be checked before anything is written.
    const std::string stco = Atom("stco", BE(0, 4) + BE(2, 4) + BE(100, 4) + BE(0xFFFFFF00u, 4));
    const std::string co64 = Atom("co64", BE(0, 4) + BE(1, 4) + BE(100, 8));
    std::string big = moovWith(Atom("stco", BE(0, 4) + BE(1, 4) + BE(100, 4)));
    // A 64-bit size on the trak.
    const size_t trak = big.find("trak");
    // The size field stands 4 bytes before the type. A value of 1 there means that a 64-bit size
    // follows the type, a form that the patcher must refuse.
    big.replace(trak - 4, 4, BE(1, 4));
    struct Case
    {
        const char* name;
        std::string file;
    } cases[] = {{"past 32 bits", moovWith(stco)},
                 {"co64", moovWith(co64)},
                 {"64-bit size", big},
                 {"no moov", Atom("ftyp", "isom" + BE(0, 4)) + Atom("mdat", "x")}};
    for (const Case& c : cases) {
        const std::string path = WriteFile("bad.mp4", c.file);
        EXPECT_FALSE(PatchChunkOffsets(path.c_str(), 500)) << c.name;
        // A false result is not enough: a partly patched table would leave the file unplayable, so
        // its bytes are compared as well.
        EXPECT_EQ(ReadFile(path), c.file) << c.name;
    }
    // A small enough delta goes through.
    const std::string path = WriteFile("ok.mp4", moovWith(stco));
    // 0xFFFFFF00 + 0xFF is 0xFFFFFFFF, the largest offset that fits, so this is the limit on the
    // accepted side.
    EXPECT_TRUE(PatchChunkOffsets(path.c_str(), 0xFF));
    EXPECT_NE(ReadFile(path).find(BE(0xFFFFFFFFu, 4)), std::string::npos);

    // Held by another writer: nothing changes.
    const int other = open(path.c_str(), O_RDONLY);
    // A flock belongs to the open file description, so it also holds against a second open of the
    // same path in this process. The patcher has to give up and not wait, because the lock is
    // released only by the close at the end.
    ASSERT_EQ(flock(other, LOCK_EX), 0);
    const std::string held = ReadFile(path);
    EXPECT_FALSE(PatchChunkOffsets(path.c_str(), 1));
    EXPECT_EQ(ReadFile(path), held);
    close(other);
}

} // namespace
