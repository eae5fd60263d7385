/*
 * Builds WAV files byte by byte, reads them with ReadFileTags and checks which tags come out of
 * the INFO, DISP, cart, bext, cue and id3 chunks. Much of it concerns precedence, since several
 * chunks can supply the same key and the tests fix which value stays. Some tests also write tags
 * back, compare with ffmpeg and ffprobe, or use sparse files of several gigabytes to check offsets
 * beyond 32 bits. The fixture wraps the given chunks in a minimal wave, and the free helpers lay
 * out records at fixed byte offsets.
 */
#include "audio/meta/tags/file_tag_writer.h"
#include "audio/meta/tags/file_tags.h"
#include "audio/meta/tags/marker_tags.h"
#include "audio/meta/tags/picture_tags.h"
#include "audio/meta/tags/tag_set.h"
#include "audio/meta/tags/wav_chunk_tags.h"

#include "tests/audio/meta/tags/id3v2_fixture_helper.h"
#include "tests/audio/meta/tags/tag_carrier_helper.h"
#include "tests/audio/meta/tags/tag_test_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <map>

namespace {

using carrier::LE16;
using carrier::LE32;
using carrier::RiffChunk;

// Adds wave building to the temporary folder. Read writes a file, reads its tags into a new set
// and returns a pointer that the fixture still owns; the next Read destroys that set and its
// picture folder, so a test must finish with one result before asking for another.
class WavTags : public TagTestFolder
{
protected:
    static std::string Value(const TagSet& tags, const char* key)
    {
        // Get returns null for an absent key, which must not reach a std::string. The placeholder
        // also keeps an absent key apart from an empty value.
        const char* v = tags.Get(key);
        return v ? v : "<absent>";
    }
    TagSet* Read(const std::string& name, const std::string& chunks)
    {
        const std::string path = WriteFile(name, Wave(chunks));
        tags_ = std::make_unique<TagSet>();
        ReadFileTags(tags_.get(), path.c_str());
        return tags_.get();
    }
    // Being a member, the last set lives until the fixture is destroyed, which is after TearDown
    // has removed the root.
    std::unique_ptr<TagSet> tags_;

public:
    // Mono 16-bit at 44100 Hz, 4 frames of audio, then the chunks.
    static std::string Format()
    {
        // The fields add up to a 16-byte body: format 1, 1 channel, the sample rate, 44100 * 2 =
        // 88200 bytes per second, 2 bytes per frame and 16 bits per sample.
        return RiffChunk("fmt ", LE16(1) + LE16(1) + LE32(44100) + LE32(88200) + LE16(2) + LE16(16));
    }
    static std::string Wave(const std::string& chunks)
    {
        const std::string body = "WAVE" + Format() + RiffChunk("data", std::string(8, '\0')) + chunks;
        // The RIFF size counts the bytes after the size field, so it includes "WAVE" but not the
        // first 8 bytes.
        return "RIFF" + LE32(uint32_t(body.size())) + body;
    }
};

// A NUL-terminated INFO text, as INFO strings are stored.
std::string Info(const std::string& id, const std::string& text)
{
    // The NUL is part of the body and so counts in the chunk size: "3" is stored with size 2.
    return RiffChunk(id, text + '\0');
}

std::string InfoList(const std::string& items)
{
    return RiffChunk("LIST", "INFO" + items);
}

std::string Padded(const std::string& text, size_t width)
{
    return (text + std::string(width, '\0')).substr(0, width);
}

// Builds a cart chunk: a fixed record of 2048 bytes, filled with NULs, with the free tag text
// behind it. The map goes from byte offset to text. A text must fit between its offset and the end
// of the record, since replace would otherwise lengthen the string and move the tag text.
std::string Cart(const std::map<uint32_t, std::string>& fields, uint32_t level, const std::string& tagText)
{
    std::string record(2048, '\0');
    for (const auto& [offset, text] : fields)
        record.replace(offset, text.size(), text);
    // The level is a binary number among the text fields, so it is written separately and after
    // them.
    record.replace(680, 4, LE32(level));
    return RiffChunk("cart", record + tagText);
}

// Builds a bext chunk from a 602-byte record and the coding history, which runs to the end of the
// chunk. The replacements overwrite as many bytes as they write, so later fields keep their
// offsets; a date of another length than 10 would disturb this layout or leave NULs in its field.
std::string Bext(const std::string& description, const std::string& date, int32_t timeLow, uint16_t version,
                 const std::string& history)
{
    std::string record(602, '\0');
    record.replace(0, description.size(), description);
    record.replace(256, 9, "Origin ok");
    record.replace(320, date.size(), date);
    record.replace(330, 8, "12:34:56");
    // The low and high halves of the time reference are stored apart. A negative low half is
    // written as its 32-bit pattern and is expected back as a signed number.
    record.replace(338, 4, LE32(uint32_t(timeLow)));
    record.replace(342, 4, LE32(1));
    record.replace(346, 2, LE16(version));
    // The 64 identifier bytes are 0, 4, 8 and so on up to 252. From the 33rd byte on they are 128
    // or more, which shows whether the reader prints them as unsigned.
    for (int i = 0; i < 64; ++i)
        record[348 + i] = char(i * 4);
    return RiffChunk("bext", record + history);
}

// A point takes 24 bytes: five 32-bit numbers and the four characters of the chunk id. The frame
// offset comes last, at byte 20, which the rewriting test relies on when it reads the offsets
// back.
std::string CuePoint(uint32_t name, uint32_t position, const std::string& chunk, uint32_t chunkStart,
                     uint32_t blockStart, uint32_t offset)
{
    return LE32(name) + LE32(position) + chunk + LE32(chunkStart) + LE32(blockStart) + LE32(offset);
}

TEST_F(WavTags, InfoTextsInTheirCodePage)
{
    // The expected map lists just the keys that matter to a case, and "<absent>" in it demands
    // that the key is missing. The CSET body that counts is 8 bytes long, a 2-byte code page and 6
    // more; with it 0xE9 becomes "é" under page 1252. An unknown page drops even plain ASCII text.
    struct Case
    {
        const char* name;
        std::string chunks;
        std::map<std::string, std::string> expected;
    } cases[] = {
        {"utf8",
         InfoList(Info("INAM", "Tïtle") + Info("IART", "Artist") + Info("ITRK", "3") + Info("ICRD", "2020")),
         {{"TITLE", "Tïtle"}, {"ARTIST", "Artist"}, {"TRACKNUMBER", "3"}, {"DATE", "2020"}}},
        // The later of two equal ids wins; a text without its NUL loses its last byte.
        {"repeats",
         InfoList(Info("INAM", "First") + Info("INAM", "Second") + RiffChunk("ICMT", "no nul")),
         {{"TITLE", "Second"}, {"COMMENT", "no nu"}}},
        {"cp1252",
         RiffChunk("CSET", LE16(1252) + std::string(6, '\0')) + InfoList(Info("INAM", "Caf\xE9")),
         {{"TITLE", "Café"}}},
        // A CSET chunk of another size is ignored: the Latin-1 byte is no UTF-8, so no tag.
        {"cset size",
         RiffChunk("CSET", LE16(1252) + std::string(8, '\0')) + InfoList(Info("INAM", "Caf\xE9")),
         {{"TITLE", "<absent>"}}},
        {"unknown page",
         RiffChunk("CSET", LE16(65535) + std::string(6, '\0')) + InfoList(Info("INAM", "Plain")),
         {{"TITLE", "<absent>"}}},
        {"not info", RiffChunk("LIST", "adtl" + Info("INAM", "Nope")), {{"TITLE", "<absent>"}}},
        {"unknown id",
         InfoList(Info("IXYZ", "Nope") + Info("ISFT", "Encoder")),
         {{"IXYZ", "<absent>"}, {"ENCODER", "Encoder"}}},
        // A zero-size chunk is passed over and the walk goes on.
        {"zero size", std::string("JUNK") + LE32(0) + InfoList(Info("IGNR", "Genre")), {{"GENRE", "Genre"}}},
        {"disp",
         InfoList(Info("INAM", "Info")) + RiffChunk("DISP", LE32(1) + "Shown title" + '\0'),
         {{"TITLE", "Shown title"}}},
        {"disp other type", RiffChunk("DISP", LE32(8) + "Picture" + '\0'), {{"TITLE", "<absent>"}}},
    };
    // Each case gets a file and a TagSet of its own, so tags from one case cannot satisfy the
    // next.
    for (const Case& c : cases) {
        TagSet* tags = Read(std::string(c.name) + ".wav", c.chunks);
        for (const auto& [key, value] : c.expected)
            EXPECT_EQ(Value(*tags, key.c_str()), value) << c.name << " " << key;
    }
}

TEST_F(WavTags, CartAndBextFields)
{
    const std::string title64(64, 'T');
    // The title fills bytes 4 to 67 with no NUL, and the artist starts right behind it at 68, so a
    // reader that looked for a NUL would run the two together. The text at 1024 has 1023
    // characters and leaves one NUL at the end of the record.
    const std::string cart = Cart({{0, "0101"},
                                   {4, title64},
                                   {68, "Cart artist"},
                                   {452, "1999-12-31"},
                                   {462, "23:59:59"},
                                   {684, "SEC1"},
                                   {1024, std::string(1023, 'u')}},
                                  7, "odd");
    // The version is expected back in hexadecimal, so 0x1A reads as "1a" and not as 26.
    const std::string bext = Bext("Bext description", "2005-06-07", -5, 0x1A, "A=PCM");
    // All three sources are in one file to show their order of precedence: the INFO title wins
    // although its chunk comes last, while for the date the earlier cart chunk wins over bext.
    TagSet* tags = Read("cart.wav", cart + bext + InfoList(Info("INAM", "Info title")));
    EXPECT_EQ(Value(*tags, "CARTVERSION"), "0101");
    EXPECT_EQ(Value(*tags, "TITLE"), "Info title") << "INFO replaces the cart title";
    EXPECT_EQ(Value(*tags, "ARTIST"), "Cart artist");
    EXPECT_EQ(Value(*tags, "DATE"), "1999-12-31") << "the first chunk's date stays";
    EXPECT_EQ(Value(*tags, "TIME"), "23:59:59");
    EXPECT_EQ(Value(*tags, "LEVELREFERENCE"), "7");
    EXPECT_EQ(Value(*tags, "POSTTIMER1USAGE"), "SEC1");
    EXPECT_EQ(Value(*tags, "POSTTIMER2USAGE"), "<absent>");
    EXPECT_EQ(Value(*tags, "URL"), std::string(1023, 'u'));
    EXPECT_EQ(Value(*tags, "TAGTEXT"), "odd ") << "an odd text gets a blank";
    EXPECT_EQ(Value(*tags, "COMMENT"), "Bext description");
    EXPECT_EQ(Value(*tags, "ORIGINATOR"), "Origin ok");
    EXPECT_EQ(Value(*tags, "TIMEREFLOW"), "-5");
    EXPECT_EQ(Value(*tags, "TIMEREFHIGH"), "1");
    EXPECT_EQ(Value(*tags, "BWFVERSION"), "1a");
    std::string umid;
    for (int i = 0; i < 64; ++i)
        umid += std::to_string((i * 4) & 0xFF) + ",";
    EXPECT_EQ(Value(*tags, "UMID"), umid);
    // Like the tag text, the 5 characters of history are made even in length with a blank.
    EXPECT_EQ(Value(*tags, "CODINGHISTORY"), "A=PCM ");

    // A cart title of exactly 64 characters, read whole; the INFO order does not matter.
    TagSet* other = Read("cart2.wav", InfoList(Info("IART", "x")) + cart);
    EXPECT_EQ(Value(*other, "TITLE"), title64);
    // With the two chunks swapped the bext date is the one that stays, so the date depends on file
    // order and not on the kind of chunk.
    TagSet* bextFirst = Read("bext.wav", bext + cart);
    EXPECT_EQ(Value(*bextFirst, "DATE"), "2005-06-07");

    // The outside oracle reads the same broadcast fields.
    const std::string path = WriteFile("oracle.wav", Wave(bext));
    // ffprobe gets a file with the bext chunk alone, so the comment and date it prints cannot come
    // from anywhere else.
    const std::string probe =
        carrier::Capture("ffprobe -v error -show_entries format_tags -of default=nw=1 '" + path + "'");
    EXPECT_NE(probe.find("TAG:comment=Bext description"), std::string::npos) << probe;
    EXPECT_NE(probe.find("TAG:date=2005-06-07"), std::string::npos) << probe;
    // And a broadcast chunk that ffmpeg writes reads back to its fields.
    const std::string made = root_ + "/made.wav";
    ASSERT_TRUE(
        carrier::Shell("ffmpeg -v error -f lavfi -i sine=d=0.1 -write_bext 1 -metadata description=Hello "
                       "-metadata origination_date=2011-02-03 -metadata origination_time=10:20:30 -y '" +
                       made + "'"));
    TagSet fromTool;
    ReadFileTags(&fromTool, made.c_str());
    EXPECT_EQ(Value(fromTool, "COMMENT"), "Hello");
    EXPECT_EQ(Value(fromTool, "DATE"), "2011-02-03");
    EXPECT_EQ(Value(fromTool, "TIME"), "10:20:30");
}

TEST_F(WavTags, CuePointsBecomeMarkersAndID3Wins)
{
    // Names are stored low byte first, so 0x6261 gives the bytes "ab" and two NULs. Of the five
    // points, those outside "data" or with a chunk or block start other than 0 are dropped,
    // because their offset alone would not give the position in the audio.
    const std::string points = LE32(5) + CuePoint(0x6261, 0, "data", 0, 0, 1000) + // name "ab"
                               CuePoint(2, 0, "slnt", 0, 0, 2000) +                // not in "data"
                               CuePoint(3, 0, "data", 0, 16, 3000) +               // a block start
                               CuePoint(0x34657563, 0, "data", 0, 0, 44100) +      // name "cue4"
                               CuePoint(5, 0, "data", 8, 0, 5000);                 // a chunk start
    // The explicit length of 8 takes exactly the PNG signature. The bytes after it are no real
    // image, which is enough because the picture is copied and compared as bytes.
    std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "fake";
    // The picture frame holds, in order, an encoding byte, the NUL-terminated MIME type, picture
    // type 3, the NUL-terminated description and the image bytes.
    const std::string apic = std::string(1, '\0') + "image/png" + '\0' + char(3) + "desc" + '\0' + png;
    const std::string id3 = id3fixture::Tag(3, id3fixture::Frame("TIT2", std::string(1, '\0') + "ID3 title") +
                                                   id3fixture::Frame("APIC", apic));
    TagSet* tags = Read("cue.wav", InfoList(Info("INAM", "Info title") + Info("IART", "Info artist")) +
                                       RiffChunk("cue ", points) + RiffChunk("id3 ", id3));
    EXPECT_EQ(Value(*tags, "TITLE"), "ID3 title") << "the embedded tag wins";
    // The embedded tag has no artist, so the INFO value stays: the tags are merged key by key and
    // not as a whole.
    EXPECT_EQ(Value(*tags, "ARTIST"), "Info artist");
    EXPECT_EQ(Value(*tags, "marker_samplerate"), "44100");
    EXPECT_EQ(Value(*tags, "marker_postype"), "1");
    ASSERT_EQ(MarkerTagCount(*tags), 2);
    MarkerTag m;
    ASSERT_TRUE(GetMarkerTag(*tags, 0, &m));
    EXPECT_EQ(m.id, 1u);
    EXPECT_EQ(m.name, "ab");
    EXPECT_EQ(m.position, 1000);
    ASSERT_TRUE(GetMarkerTag(*tags, 1, &m));
    // The dropped points 2 and 3 still use up their ids, so the fourth point keeps id 4 although
    // it is the second marker.
    EXPECT_EQ(m.id, 4u) << "every point advances the id";
    EXPECT_EQ(m.name, "cue4");
    EXPECT_EQ(m.position, 44100);
    EXPECT_EQ(m.end, 44100);
    ASSERT_EQ(GetImageCount(*tags), 1);
    std::string picture, description;
    uint8_t type = 0;
    ASSERT_TRUE(GetPicture(*tags, 0, &picture, &description, &type));
    EXPECT_EQ(ReadFile(picture), png);
    EXPECT_EQ(picture.rfind(std::string(tags->PictureFolder()) + "/", 0), 0u) << "a copy of the set's own";
    EXPECT_STREQ(tags->Get("IMAGE"), picture.c_str());

    // A chunk list too short for one point, and a count of zero, give no markers.
    EXPECT_EQ(MarkerTagCount(*Read("short.wav", RiffChunk("cue ", LE32(1) + std::string(20, '\0')))), 0);
    // The file before this one has 4 + 20 = 24 bytes where one point needs 4 + 24 = 28. This one
    // has the room for a point but a count of 0, so the bytes behind the count must not be read as
    // a marker.
    EXPECT_EQ(MarkerTagCount(*Read("none.wav", RiffChunk("cue ", LE32(0) + std::string(24, '\0')))), 0);
}

// The program writes a bookmark as a cue point (four bytes of its name,
// frames) and as an OCUE entry (its whole name, milliseconds). Read back they
// are one marker; an OCUE marker farther than 2 ms away, or with another
// name, stays a marker of its own. Written again, each marker becomes a cue
// point by its own kind of position.
TEST_F(WavTags, ACuePointAndItsOcueEntryAreOneMarker)
{
    // Encodes ASCII as little-endian UTF-16: a byte order mark, a zero byte after each character
    // and a two-byte terminator.
    auto utf16 = [](const std::string& ascii) {
        std::string out = "\xFF\xFE";
        for (char c : ascii)
            out += std::string{c, '\0'};
        return out + std::string(2, '\0');
    };
    // The frame body starts with a byte of 1, followed by pairs of texts, a name and its position
    // in milliseconds as decimal digits.
    auto ocue = [&](const std::vector<std::pair<std::string, std::string>>& entries) {
        std::string body(1, '\1');
        for (const auto& [name, ms] : entries)
            body += utf16(name) + utf16(ms);
        return id3fixture::Tag(3, id3fixture::Frame("OCUE", body));
    };
    // Widens the bytes through uint8_t first; a plain char of 0x80 or more could be negative and
    // would then set the higher bits of the result.
    auto le32 = [](const std::string& b, size_t at) {
        return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
               uint32_t(uint8_t(b[at + 3])) << 24;
    };
    // "Intr" at 1 s; "Intro" at 1000 ms is that point; "Introx" 3 ms later and "Outro" are not.
    const std::string points = LE32(2) + CuePoint(0x72746E49, 0, "data", 0, 0, 44100) +
                               CuePoint(0x6E69614D, 0, "data", 0, 0, 88200); // "Main"
    // "Intro" matches "Intr" in its first four bytes and lies at 44100 frames, which is 1000 ms,
    // so the two merge. "Introx" has the same first four bytes but lies 3 ms off, and "Outro"
    // matches no point by name.
    const std::string path = WriteFile(
        "pair.wav", Wave(RiffChunk("cue ", points) +
                         RiffChunk("id3 ", ocue({{"Intro", "1000"}, {"Introx", "1003"}, {"Outro", "1500"}}))));
    TagSet tags;
    ReadFileTags(&tags, path.c_str());
    // Two cue points and three OCUE entries make four markers, because one pair merges.
    ASSERT_EQ(MarkerTagCount(tags), 4);
    std::map<std::string, int64_t> ms;
    for (int32_t i = 0; i < 4; ++i) {
        MarkerTag m;
        ASSERT_TRUE(GetMarkerTag(tags, i, &m));
        // The position type has to go along, since cue markers count frames and OCUE markers
        // milliseconds: 88200 frames at 44100 Hz become 2000 ms. The merged marker carries the
        // longer name "Intro".
        ms[m.name] = PositionToMs(tags, m.position, m.positionType);
    }
    EXPECT_EQ(ms, (std::map<std::string, int64_t>{{"Intro", 1000}, {"Main", 2000}, {"Introx", 1003}, {"Outro", 1500}}));

    // Frames stay frames and milliseconds become frames at the list's rate.
    ASSERT_TRUE(WriteFileTags(path.c_str(), tags));
    TagSet back;
    ReadFileTags(&back, path.c_str());
    const std::string bytes = ReadFile(path);
    const size_t cue = bytes.find("cue ");
    ASSERT_NE(cue, std::string::npos);
    std::vector<uint32_t> offsets;
    // After the chunk id and size come the count at byte 8 and the first point at byte 12. Points
    // are 24 bytes apart with the offset at byte 20 of each, so the second offset is at 12 + 24 +
    // 20 = 56.
    for (uint32_t i = 0; i < le32(bytes, cue + 8); ++i)
        offsets.push_back(le32(bytes, cue + 12 + 24 * i + 20));
    // The two cue points come first and keep their frames. The other markers are converted: 1003
    // ms * 44.1 = 44232.3 is stored as 44232, and 1500 ms gives 66150.
    EXPECT_EQ(offsets, (std::vector<uint32_t>{44100, 88200, 44232, 66150}));
    EXPECT_EQ(MarkerTagCount(back), 4) << "read again, still one marker each";
}

TEST_F(WavTags, ChunkRunningPastTheEndIsReadToTheEnd)
{
    // The LIST chunk claims far more than the file holds.
    std::string list = "LIST" + LE32(100000) + "INFO" + Info("INAM", "Cut short");
    // The RIFF size is the true one and just the LIST size is wrong: 22 bytes follow it, not
    // 100000. The reader has to limit the chunk to what the file holds and still find the complete
    // INAM item inside.
    const std::string body = "WAVE" + Format() + RiffChunk("data", std::string(8, '\0')) + list;
    const std::string path = WriteFile("past.wav", "RIFF" + LE32(uint32_t(body.size())) + body);
    TagSet tags;
    ReadFileTags(&tags, path.c_str());
    EXPECT_EQ(Value(tags, "TITLE"), "Cut short");
}

TEST_F(WavTags, TagChunksBehindFourGigabytesOfASparseFile)
{
    // fmt, a data chunk of nearly 4 GiB, a second data chunk, then tag chunks past 4 GiB; 6 GB in all.
    const uint32_t firstData = 0xFFFFFF00u;
    // Neither data size is near the limit of the file, but together they carry the tag chunks past
    // 4 GiB, so the walk has to add the sizes in 64 bits.
    const uint32_t secondData = 1500000000u;
    const std::string head = "RIFF" + LE32(0xFFFFFFFFu) + "WAVE" + Format() + "data" + LE32(firstData);
    // The header is 44 bytes, so the second data chunk starts at 44 + 4294967040 = 4294967084,
    // just below 4 GiB. The tag chunks start 8 + 1500000000 bytes later, at 5794967092.
    const uint64_t second = head.size() + uint64_t(firstData);
    const uint64_t tagsAt = second + 8 + secondData;
    const std::string tagChunks =
        InfoList(Info("INAM", "Far away")) + RiffChunk("cue ", LE32(1) + CuePoint(1, 0, "data", 0, 0, 77));
    const uint64_t size = 6000000000ull;
    const std::string path = root_ + "/big.wav";
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // ftruncate sets the length without writing data, so on a file system with sparse files the 6
    // GB take up hardly any space. The headers are then written at their offsets and the rest
    // reads as zeros.
    ASSERT_EQ(ftruncate(fd, off_t(size)), 0);
    const std::string secondHeader = "data" + LE32(secondData);
    ASSERT_EQ(pwrite(fd, head.data(), head.size(), 0), ssize_t(head.size()));
    ASSERT_EQ(pwrite(fd, secondHeader.data(), 8, off_t(second)), 8);
    ASSERT_EQ(pwrite(fd, tagChunks.data(), tagChunks.size(), off_t(tagsAt)), ssize_t(tagChunks.size()));
    // Filler chunk up to the end, so the walk sees well-formed chunks all the way.
    const uint64_t fillAt = tagsAt + tagChunks.size();
    // About 205 MB remain, which fits the 32-bit size; the 8 subtracted are the filler's own
    // header.
    const std::string filler = "JUNK" + LE32(uint32_t(size - fillAt - 8));
    ASSERT_EQ(pwrite(fd, filler.data(), 8, off_t(fillAt)), 8);
    close(fd);
    // Makes sure that the layout still puts the tags beyond 32 bits, should the sizes above be
    // changed; a smaller file would pass without testing anything.
    ASSERT_GT(tagsAt, 1ull << 32);

    TagSet tags;
    ReadFileTags(&tags, path.c_str());
    EXPECT_EQ(Value(tags, "TITLE"), "Far away");
    ASSERT_EQ(MarkerTagCount(tags), 1);
    MarkerTag m;
    ASSERT_TRUE(GetMarkerTag(tags, 0, &m));
    EXPECT_EQ(m.position, 77);

    unlink(path.c_str());
}

TEST_F(WavTags, SilencePastTheFormEndsTheWalk)
{
    // A recording past 4 GiB whose data chunk size stopped at 32 bits: the
    // walk lands in gigabytes of silent samples, which are no chunks.
    const std::string head = "RIFF" + LE32(0xFFFFFFFFu) + "WAVE" + Format() +
                             InfoList(Info("INAM", "Before the data")) + "data" + LE32(0xFFFFFFFFu);
    const std::string path = root_ + "/silent.wav";
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // The data chunk claims about 4.29 GB of the 7 GB, so the walk resumes with some 2.7 GB of
    // zeros ahead. Taken for empty chunks of 8 bytes each, they would mean over 300 million steps,
    // so the walk has to stop at the first one.
    ASSERT_EQ(ftruncate(fd, off_t(7000000000ull)), 0);
    ASSERT_EQ(pwrite(fd, head.data(), head.size(), 0), ssize_t(head.size()));
    close(fd);
    TagSet tags;
    ReadFileTags(&tags, path.c_str());
    EXPECT_EQ(Value(tags, "TITLE"), "Before the data");
    // The same in a file under 4 GiB, walked by its form's size.
    ASSERT_EQ(truncate(path.c_str(), off_t(3000000000ull)), 0);
    // Now the data chunk claims more than the file holds, so the walk ends there. A second set is
    // used because the title read before would hide a failure.
    TagSet small;
    ReadFileTags(&small, path.c_str());
    EXPECT_EQ(Value(small, "TITLE"), "Before the data");
    unlink(path.c_str());
}

TEST_F(WavTags, ReaderKeepsOneItemPerKey)
{
    struct Probe : WavChunkTagReader
    {
        using WavChunkTagReader::WavChunkTagReader;
    };
    // A file that cannot be opened gives an empty list, and the reader can still take items
    // afterwards.
    Probe reader("/nonexistent.wav", 44100);
    reader.ReadAll();
    EXPECT_TRUE(reader.Items().empty());
    // The last argument tells whether a new value replaces the one under the same key: with false
    // the first value "one" stays, with true "b" takes over from "a". Items with an empty key or
    // an empty value are left out.
    reader.AddItem("TITLE", "one", false);
    reader.AddItem("TITLE", "two", false);
    reader.AddItem("ARTIST", "a", true);
    reader.AddItem("ARTIST", "b", true);
    reader.AddItem("", "x", true);
    reader.AddItem("EMPTY", "", true);
    ASSERT_EQ(reader.Items().size(), 2u);
    EXPECT_EQ(reader.Items()[0].key, "ARTIST") << "newest first";
    EXPECT_EQ(reader.Items()[0].value, "b");
    EXPECT_EQ(reader.Items()[1].value, "one");
    // Without a CSET chunk the code page is 65001, which is UTF-8.
    EXPECT_EQ(reader.CodePage(), 65001);
}

} // namespace
