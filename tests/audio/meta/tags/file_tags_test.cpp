/*
 * Reads tags with ReadFileTags from two kinds of files: carriers made by outside tools, and files
 * put together byte by byte for layouts those tools do not readily produce. The free functions
 * build the pieces, such as comment lists, FLAC blocks and AIFF markers, and the tests join them,
 * write them to the temporary folder and compare the keys of the resulting TagSet. Where it can, a
 * test first asks another program what the file holds, so that a missing key shows the reader's
 * choice and not a faulty carrier. The last test calls the two low-level length and string readers
 * directly.
 */
#include "audio/meta/tags/file_tags.h"
#include "audio/meta/tags/marker_tags.h"
#include "audio/meta/tags/picture_tags.h"
#include "audio/meta/tags/tag_set.h"

#include "tests/audio/meta/tags/tag_carrier_helper.h"
#include "tests/audio/meta/tags/tag_test_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <vector>

namespace {

using carrier::BE;
using carrier::Capture;
using carrier::LE32;
using carrier::Mutagen;
using carrier::Shell;

// Gives the tests paths in the temporary folder and a way to compare a key in one expression.
class FileTags : public TagTestFolder
{
protected:
    std::string Path(const std::string& name) const { return root_ + "/" + name; }
    // Turns the null for a missing key into a visible word. That keeps an absent key apart from
    // one with an empty value, a difference several tests depend on, and avoids building a string
    // from null.
    static std::string Value(const TagSet& tags, const char* key)
    {
        const char* v = tags.Get(key);
        return v ? v : "<absent>";
    }
};

// A Vorbis comment body: vendor, count, comments.
std::string CommentList(const std::string& vendor, const std::vector<std::string>& comments)
{
    // Lengths count bytes, not characters, and are little-endian even inside FLAC, whose other
    // numbers are big-endian. There is no framing bit at the end, which Ogg Vorbis has and FLAC
    // leaves out.
    std::string out = LE32(uint32_t(vendor.size())) + vendor + LE32(uint32_t(comments.size()));
    for (const std::string& c : comments)
        out += LE32(uint32_t(c.size())) + c;
    return out;
}

// A block is one byte of flag and type, a 24-bit big-endian length and the body. The top bit marks
// the last block, so a final picture block starts with 0x86. Exactly one block, the last, may be
// given true.
std::string FlacBlock(uint8_t type, const std::string& body, bool last)
{
    return std::string(1, char(type | (last ? 0x80 : 0))) + BE(body.size(), 3) + body;
}

// Builds the 34 bytes of a STREAMINFO body: 18 here and 16 for the MD5. The block and frame size
// limits in the first ten bytes stay zero.
std::string StreamInfo(uint32_t rate, uint64_t samples)
{
    std::string b(18, '\0');
    // The rate takes 20 bits across three bytes. 44100 is 0x0AC44, so bytes 10 to 12 become 0A, C4
    // and 40, with the low half of byte 12 left to the channel and depth bits.
    b[10] = char(rate >> 12 & 0xFF);
    b[11] = char(rate >> 4 & 0xFF);
    // Mono, 16 bits: channels - 1 and bits - 1 share bytes 12 and 13 with the rate and length.
    b[12] = char((rate & 0x0F) << 4);
    // 16 bits are stored as 15, in five bits: the top one, 0, is the lowest bit of byte 12, and
    // the other four give the 0xF0. The low half holds bits 32 to 35 of the sample count; 4000000
    // is 0x3D0900, so bytes 13 to 17 are F0 00 3D 09 00.
    b[13] = char(0xF0 | (samples >> 32 & 0x0F));
    b[14] = char(samples >> 24 & 0xFF);
    b[15] = char(samples >> 16 & 0xFF);
    b[16] = char(samples >> 8 & 0xFF);
    b[17] = char(samples & 0xFF);
    return b + std::string(16, '\0'); // MD5
}

std::string FlacPicture(uint32_t type, const std::string& mime, const std::string& description,
                        const std::string& data)
{
    // The sixteen zero bytes are width, height, colour depth and number of colours, four bytes
    // each.
    return BE(type, 4) + BE(mime.size(), 4) + mime + BE(description.size(), 4) + description +
           std::string(16, '\0') + BE(data.size(), 4) + data;
}

TEST_F(FileTags, DispatchGoesByTheExtensionIgnoringCase)
{
    // One ID3v2 tag with a title, under names that do and do not read as MPEG audio.
    ASSERT_TRUE(
        Shell("ffmpeg -v error -f lavfi -i sine=d=0.3 -c:a libmp3lame -metadata title=Dispatched -y '" +
              Path("s.mp3") + "'"));
    // The same bytes are used for every case, so only the name can make the difference.
    const std::string bytes = ReadFile(Path("s.mp3"));
    struct Case
    {
        const char* name;
        bool read;
    } cases[] = {{"a.mp3", true},
                 {"b.MP3", true},
                 {"c.Mp2", true},
                 {"d.mp1", true},
                 {"e.mpga", false},
                 {"f.txt", false},
                 {"noextension", false},
                 // A ".flac" that starts with "ID3" instead of "fLaC" is MPEG audio.
                 {"g.flac", true},
                 {"h.FLAC", true}};
    for (const Case& c : cases) {
        const std::string path = WriteFile(c.name, bytes);
        TagSet tags;
        ReadFileTags(&tags, path.c_str());
        EXPECT_EQ(Value(tags, "TITLE"), c.read ? "Dispatched" : "<absent>") << c.name;
    }
    // A file that cannot be opened leaves the set empty.
    TagSet none;
    ReadFileTags(&none, Path("missing.mp3").c_str());
    EXPECT_TRUE(none.Empty());
}

TEST_F(FileTags, CarriersMadeByOutsideToolsReadToTheirKeys)
{
    const std::string jpg = Path("cover.jpg");
    // Serves twice: it is embedded in the FLAC carrier, and its bytes are compared with the
    // picture read back.
    ASSERT_TRUE(Shell("ffmpeg -v error -f lavfi -i testsrc=s=32x24 -frames:v 1 -y '" + jpg + "'"));
    struct Case
    {
        std::string name;
        // "OUT" marks the place of the output path, which is filled in below and may occur more
        // than once in a command.
        std::string make;
        // Only the keys listed are compared, so a carrier may hold others. "<absent>" demands that
        // a key is missing: DISCNUMBER, for one, must appear as DISKNUMBER only.
        std::map<std::string, std::string> expected;
    } cases[] = {
        {"v.ogg",
         "ffmpeg -v error -f lavfi -i sine=d=2.5:r=44100 -c:a libvorbis -metadata title='Ogg Title' "
         "-metadata artist='Ärtist' -metadata genre=Jazz -y OUT",
         {{"TITLE", "Ogg Title"}, {"ARTIST", "Ärtist"}, {"GENRE", "Jazz"}}},
        {"o.opus",
         "ffmpeg -v error -f lavfi -i sine=d=1:r=48000 -c:a libopus -metadata title='Opus Title' "
         "-metadata album='Opus Album' -y OUT",
         {{"TITLE", "Opus Title"}, {"ALBUM", "Opus Album"}, {"LENGTH", "<absent>"}}},
        {"f.flac",
         "ffmpeg -v error -f lavfi -i sine=d=1:r=8000 -c:a flac -y OUT && metaflac --remove-all-tags "
         "--set-tag=TITLE='Flac Title' --set-tag=discnumber=2 --set-tag=DATE-EXT=2001 "
         "--set-tag=Publisher=Label "
         "--import-picture-from='3|image/jpeg|Front||" +
             jpg + "' OUT",
         {{"TITLE", "Flac Title"},
          {"DISKNUMBER", "2"},
          {"DISCNUMBER", "<absent>"},
          {"DATE", "2001"},
          {"PRODUCER", "Label"},
          {"image_count", "1"},
          {"image_desc0", "Front"},
          {"image_type0", "3"}}},
        {"a.aiff",
         "ffmpeg -v error -f lavfi -i sine=d=0.5 -metadata title='Aiff Title' -metadata artist='Aiff Artist' "
         "-write_id3v2 1 -y OUT",
         {{"TITLE", "Aiff Title"},
          {"ARTIST", "Aiff Artist"},
          {"marker_postype", "1"},
          {"marker_samplerate", "44100"}}},
        {"w.wav",
         "ffmpeg -v error -f lavfi -i sine=d=0.5 -metadata title='Wav Title' -metadata artist='Wäv Artist' "
         "-metadata genre=Blues -y OUT",
         {{"TITLE", "Wav Title"}, {"ARTIST", "Wäv Artist"}, {"GENRE", "Blues"}}},
        {"m.m4a",
         "ffmpeg -v error -f lavfi -i sine=d=0.5 -c:a aac -metadata title='M4a Title' -metadata artist=Band "
         "-metadata track=3/12 -metadata disc=1/2 -metadata date=2019 -metadata comment=Note -y OUT",
         {{"TITLE", "M4a Title"},
          {"ARTIST", "Band"},
          {"TRACKNUMBER", "3"},
          {"M4A/TOTALTRACKS", "12"},
          {"DISKNUMBER", "1"},
          {"M4A/TOTALDISCS", "2"},
          {"DATE", "2019"},
          {"COMMENT", "Note"}}},
        {"p.mp3",
         "ffmpeg -v error -f lavfi -i sine=d=0.3 -c:a libmp3lame -y OUT && id3v2 -t 'Mp3 Title' -a 'Mp3 "
         "Artist' "
         "-T 4 -y 1999 -g 17 OUT",
         {{"TITLE", "Mp3 Title"}, {"ARTIST", "Mp3 Artist"}, {"TRACKNUMBER", "4"}, {"GENRE", "Rock"}}},
    };
    for (const Case& c : cases) {
        const std::string path = Path(c.name);
        std::string make = c.make;
        // Searches from the start after each replacement, so it ends only if the path put in does
        // not itself contain "OUT".
        for (size_t at; (at = make.find("OUT")) != std::string::npos;)
            make.replace(at, 3, "'" + path + "'");
        ASSERT_TRUE(Shell(make)) << make;
        TagSet tags;
        ReadFileTags(&tags, path.c_str());
        for (const auto& [key, value] : c.expected)
            EXPECT_EQ(Value(tags, key.c_str()), value) << c.name << " " << key;
        if (c.name == "f.flac") {
            std::string picture, description;
            uint8_t type = 0;
            // The picture arrives as the path of a file and not as bytes, hence the check of its
            // ending and the reading of both files.
            ASSERT_TRUE(GetPicture(tags, 0, &picture, &description, &type));
            EXPECT_EQ(picture.substr(picture.size() - 4), ".jpg");
            EXPECT_EQ(ReadFile(picture), ReadFile(jpg)) << "the picture's bytes";
        }
    }
}

TEST_F(FileTags, OggVorbisVendorLengthAndCommentsWithoutEquals)
{
    const std::string path = Path("v.ogg");
    ASSERT_TRUE(Shell("ffmpeg -v error -f lavfi -i sine=d=2.5:r=44100 -c:a libvorbis -metadata title=T -y '" +
                      path + "'"));
    TagSet tags;
    ReadFileTags(&tags, path.c_str());
    // The vendor string names the encoder; it is no comment.
    ASSERT_NE(Mutagen("import mutagen.oggvorbis as o", "o.OggVorbis(f).tags.vendor", path), "");
    EXPECT_EQ(Value(tags, "COMMENT"), "<absent>");
    // The length is the sound's, no tag of the file's.
    EXPECT_EQ(Mutagen("import mutagen.oggvorbis as o", "int(o.OggVorbis(f).info.length * 1000)", path), "2500");
    EXPECT_EQ(Value(tags, "LENGTH"), "<absent>");

    // A comment without "=" is ignored; an explicit COMMENT replaces the vendor.
    ASSERT_TRUE(
        Shell("/usr/bin/python3 -c 'import sys, mutagen.oggvorbis as o\nf=o.OggVorbis(sys.argv[1])\n"
              "f.tags.clear()\nf.tags.append((\"comment\", \"Mine\"))\nf.tags.append((\"lower\", \"x=y\"))\n"
              "f.tags.append((\"flag\", \"abc\"))\n"
              "f.save()' '" +
              path + "'"));
    // mutagen refuses a comment without "=", so one of them is made into one by hand.
    std::string bytes = ReadFile(path);
    const size_t at = bytes.find("flag=abc");
    ASSERT_NE(at, std::string::npos);
    // One byte is swapped for another, so the comment's stored length stays right. The page
    // checksum no longer matches, and the reader is expected to read the tags all the same.
    bytes[at + 4] = '_';
    const std::string patched = WriteFile("p.ogg", bytes);
    TagSet read;
    ReadFileTags(&read, patched.c_str());
    EXPECT_EQ(Value(read, "COMMENT"), "Mine");
    EXPECT_EQ(Value(read, "FLAG_ABC"), "<absent>");
    EXPECT_EQ(Value(read, "FLAG"), "<absent>");
    EXPECT_EQ(Value(read, "LOWER"), "x=y") << "names are upper-cased, the value is what follows the first =";
    // The control: in the unpatched file the same comment does give a key, so its absence above
    // comes from the missing "=".
    TagSet original;
    ReadFileTags(&original, path.c_str());
    EXPECT_EQ(Value(original, "FLAG"), "abc");
}

TEST_F(FileTags, OggCommentPacketSpanningPagesIsGathered)
{
    // A long comment pushes the packet over several pages.
    const std::string path = Path("long.ogg");
    // The title beside it shows that gathering the long value does not lose the other comments.
    const std::string longText(20000, 'q');
    ASSERT_TRUE(Shell("ffmpeg -v error -f lavfi -i sine=d=0.5 -c:a libvorbis -metadata description=" +
                      longText + " -metadata title=After -y '" + path + "'"));
    TagSet tags;
    ReadFileTags(&tags, path.c_str());
    EXPECT_EQ(Value(tags, "DESCRIPTION"), longText);
    EXPECT_EQ(Value(tags, "TITLE"), "After");
}

TEST_F(FileTags, FlacAssembledBlocks)
{
    const std::string png = "\x89PNG fake picture bytes";
    // Covers a comment without "=", lower and mixed case names, a name that is stored under
    // another key, and a comment with an empty name.
    const std::string first =
        CommentList("vendor text", {"LIVE", "title=Live Set", "DiscNumber=2", "=nameless"});
    const std::string second = CommentList("other", {"TITLE=Second block"});
    // Only the last block carries the end flag. Picture types 0x103 and 0x104 do not fit a byte,
    // and the 0xFF bytes at the end take the place of audio frames.
    const std::string file =
        "fLaC" + FlacBlock(0, StreamInfo(44100, 4000000), false) +
        FlacBlock(6, FlacPicture(0x103, "image/gif", "gif", "GIF89a"), false) + FlacBlock(4, first, false) +
        FlacBlock(4, second, false) + FlacBlock(6, FlacPicture(0x104, "image/png", "back", png), false) +
        FlacBlock(6, FlacPicture(3, "", "empty mime", "x"), true) + std::string(20, '\xFF');
    const std::string path = WriteFile("made.flac", file);
    // Checks the hand-made bit packing with another program before the reader is judged by it.
    ASSERT_EQ(Capture("metaflac --show-total-samples --show-sample-rate '" + path + "'"), "4000000\n44100\n")
        << "the assembled stream info reads the same to metaflac";
    TagSet tags;
    ReadFileTags(&tags, path.c_str());
    EXPECT_EQ(Value(tags, "LIVE"), "") << "a comment without = has an empty value";
    EXPECT_EQ(Value(tags, "TITLE"), "Live Set") << "later comment blocks are ignored";
    EXPECT_EQ(Value(tags, "DISKNUMBER"), "2");
    EXPECT_EQ(Value(tags, "COMMENT"), "<absent>") << "the vendor is not a comment";
    EXPECT_EQ(Value(tags, "LENGTH"), "<absent>") << "the stream info's length is no tag";
    // Only the PNG: GIF is not taken, an empty MIME type is skipped.
    EXPECT_EQ(GetImageCount(tags), 1);
    std::string picture, description;
    uint8_t type = 0;
    ASSERT_TRUE(GetPicture(tags, 0, &picture, &description, &type));
    EXPECT_EQ(ReadFile(picture), png);
    EXPECT_EQ(description, "back");
    // 0x104 is cut to 0x04.
    EXPECT_EQ(type, 4) << "the low byte of the picture type";
}

TEST_F(FileTags, FlacStreamLengthMakesNoLengthTag)
{
    struct Case
    {
        const char* seconds;
        uint32_t rate;
    } cases[] = {{"90.7", 8000}, {"0.4", 8000}, {"3.999", 11025}};
    for (const Case& c : cases) {
        const std::string path = Path(std::string(c.seconds) + ".flac");
        ASSERT_TRUE(Shell("ffmpeg -v error -f lavfi -i anullsrc=r=" + std::to_string(c.rate) +
                          ":cl=mono -t " + c.seconds + " -c:a flac -y '" + path + "'"));
        // Makes sure that the stream info does state a length, so that the missing key is not
        // merely due to an unknown one.
        ASSERT_NE(Capture("metaflac --show-total-samples '" + path + "'"), "0\n") << c.seconds;
        TagSet tags;
        ReadFileTags(&tags, path.c_str());
        EXPECT_EQ(Value(tags, "LENGTH"), "<absent>") << c.seconds;
    }
}

TEST_F(FileTags, OpusCommentsWithoutEqualsAndNoLength)
{
    const std::string path = Path("o.opus");
    ASSERT_TRUE(
        Shell("ffmpeg -v error -f lavfi -i sine=d=0.5:r=48000 -c:a libopus -metadata title=abc -metadata "
              "flag=xyz -y '" +
              path + "'"));
    std::string bytes = ReadFile(path);
    const size_t at = bytes.find("flag=xyz");
    ASSERT_NE(at, std::string::npos);
    // The eight new bytes keep all stored lengths valid; only the separator is gone.
    bytes.replace(at, 8, "FLAGxxyz"); // same length, no "="
    const std::string patched = WriteFile("p.opus", bytes);
    TagSet tags;
    ReadFileTags(&tags, patched.c_str());
    EXPECT_EQ(Value(tags, "TITLE"), "abc");
    // Unlike in Ogg Vorbis, the whole text becomes an upper-cased key with an empty value. An
    // ignored comment would show as "<absent>".
    EXPECT_EQ(Value(tags, "FLAGXXYZ"), "");
    EXPECT_EQ(Value(tags, "LENGTH"), "<absent>");
    EXPECT_EQ(Value(tags, "COMMENT"), "<absent>") << "the Opus vendor is not a comment";
}

// Builds one entry of a MARK chunk. The name's length goes into a single byte, so it must stay
// below 256.
std::string Marker(uint16_t id, uint32_t position, const std::string& name)
{
    std::string m = BE(id, 2) + BE(position, 4) + char(name.size()) + name;
    // "ab" takes 1 + 2 bytes and gets a pad, "odd" takes 1 + 3 and gets none, and an empty name is
    // a lone count byte that needs one. The pad is not counted in the length byte.
    if ((name.size() & 1) == 0)
        m += '\0'; // count byte and text together are even
    return m;
}

TEST_F(FileTags, AiffTextChunksMarkersAndRate)
{
    // COMM: 1 channel, 0 frames, 16 bits, 44100 as 80-bit extended (exponent 0x400E).
    const std::string comm =
        BE(1, 2) + BE(2, 4) + BE(16, 2) + std::string("\x40\x0E\xAC\x44", 4) + std::string(6, '\0');
    // The tag size 0x17 is 23: a frame header of 10 bytes and a body of 13, made of one encoding
    // byte and the 12 letters of the title. Below 128 the seven-bit size bytes of ID3 look like
    // plain ones.
    const std::string id3 = std::string("ID3\x03\x00\x00", 6) + std::string("\x00\x00\x00\x17", 4) + "TIT2" +
                            BE(13, 4) + std::string(2, '\0') + std::string(1, '\0') + "From ID3 tag";
    // The ids have a gap, so a reader that numbers the markers itself would fail on the 7. The
    // even and the empty name put pad bytes where a wrong skip would show.
    const std::string marks =
        BE(3, 2) + Marker(1, 100, "ab") + Marker(2, 44100, "odd") + Marker(7, 88200, "");
    const std::string body = std::string("AIFF") + carrier::IffChunk("COMM", comm) +
                             carrier::IffChunk("ID3 ", id3) + carrier::IffChunk("NAME", "Chunk title") +
                             carrier::IffChunk("ANNO", "A note") + carrier::IffChunk("MARK", marks) +
                             carrier::IffChunk("SSND", std::string(12, '\0'));
    const std::string path = WriteFile("m.aiff", "FORM" + BE(body.size(), 4) + body);
    // The oracle: ffprobe reads the same rate from the header.
    EXPECT_EQ(carrier::Trimmed(
                  Capture("ffprobe -v error -show_entries stream=sample_rate -of csv=p=0 '" + path + "'")),
              "44100");

    TagSet tags;
    ReadFileTags(&tags, path.c_str());
    EXPECT_EQ(Value(tags, "TITLE"), "Chunk title") << "NAME replaces the ID3 title";
    EXPECT_EQ(Value(tags, "COMMENT"), "A note");
    EXPECT_EQ(Value(tags, "marker_samplerate"), "44100");
    EXPECT_EQ(Value(tags, "marker_postype"), "1");
    ASSERT_EQ(MarkerTagCount(tags), 3) << "an even name's pad byte does not shift later markers";
    const struct
    {
        uint32_t id;
        const char* name;
        int64_t position;
    } expected[] = {{1, "ab", 100}, {2, "odd", 44100}, {7, "", 88200}};
    for (int i = 0; i < 3; ++i) {
        MarkerTag m;
        ASSERT_TRUE(GetMarkerTag(tags, i, &m));
        EXPECT_EQ(m.id, expected[i].id);
        EXPECT_EQ(m.name, expected[i].name);
        EXPECT_EQ(m.position, expected[i].position);
        // An AIFF marker is a point, so its end is its start. Positions stay in frames, type 1, as
        // marker_postype says.
        EXPECT_EQ(m.end, expected[i].position);
        EXPECT_EQ(m.positionType, 1u);
    }

    // Without a readable COMM chunk no markers are read; the texts still are.
    std::string noComm = "AIFF" + carrier::IffChunk("NAME", "Only") + carrier::IffChunk("MARK", marks);
    const std::string bare = WriteFile("bare.aif", "FORM" + BE(noComm.size(), 4) + noComm);
    TagSet other;
    ReadFileTags(&other, bare.c_str());
    EXPECT_EQ(Value(other, "TITLE"), "Only");
    EXPECT_EQ(MarkerTagCount(other), 0);
}

TEST_F(FileTags, SmallReadersAtTheirLimits)
{
    // Three length fields: one with its text, a zero, and one that claims far more than the two
    // bytes left.
    const std::string bytes = LE32(5) + "hello" + LE32(0) + LE32(20000) + "ab";
    const std::string path = WriteFile("lengths.bin", bytes);
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // The result is the stored length plus one, so 5 gives 6 and 0 gives 1. That leaves 0 free to
    // mean an implausible length.
    EXPECT_EQ(ReadLE32Length(fd), 6u);
    std::string text;
    // Takes the value just returned and reads one byte less, the five letters, which leaves the
    // descriptor at the next length field.
    EXPECT_TRUE(ReadCountedString(fd, &text, 6));
    EXPECT_EQ(text, "hello");
    EXPECT_EQ(ReadLE32Length(fd), 1u) << "a zero length";
    // 20000 is above 10000 and larger than the file: implausible, the descriptor goes to the end.
    EXPECT_EQ(ReadLE32Length(fd), 0u);
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), off_t(bytes.size()));
    EXPECT_FALSE(ReadCountedString(fd, &text, 3)) << "nothing left to read";
    close(fd);
    // A failed read gives the same 1 as a stored zero: nothing follows to be read.
    EXPECT_EQ(ReadLE32Length(-1), 1u);
}

} // namespace
