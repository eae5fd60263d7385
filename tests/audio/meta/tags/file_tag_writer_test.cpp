/*
 * Runs WriteFileTags on small carriers made by ffmpeg, flac or byte patching, and judges the
 * result by its raw bytes, by outside tools and, for some formats, by reading it back with
 * ReadFileTags. Most tests follow one path: make the file, take the MD5 of its decoded audio,
 * write a TagSet, then check the container and compare the MD5 again. The byte readers and the
 * chunk walker supply offsets into RIFF and FORM files, so sizes, order and field positions are
 * checked without the code under test. Tests that expect a refusal compare the whole file with its
 * earlier bytes instead. The external programs must be on the machine.
 */
#include "audio/meta/tags/file_tag_writer.h"
#include "audio/meta/tags/file_tags.h"
#include "audio/meta/tags/marker_tags.h"
#include "audio/meta/tags/ogg_pages.h"
#include "audio/meta/tags/picture_tags.h"
#include "audio/meta/tags/tag_set.h"

#include "tests/audio/meta/tags/tag_carrier_helper.h"
#include "tests/audio/meta/tags/tag_test_folder.h"
#include "tests/lock_holder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <vector>

namespace {

using carrier::Capture;
using carrier::Shell;
using carrier::Trimmed;

// Reads a RIFF number. The caller must make sure that four bytes exist from the given offset,
// since operator[] checks no bounds.
uint32_t Le32(const std::string& b, size_t at)
{
    // The step through uint8_t matters where char is signed: a byte 0xFF would otherwise widen to
    // 0xFFFFFFFF and overwrite the other three in the OR. Bytes 40 19 01 00 give 0x00011940, which
    // is 72000.
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

// The AIFF counterpart, with the same demand for four readable bytes. Bytes 00 01 02 66 give
// 0x00010266, which is 66150.
uint32_t Be32(const std::string& b, size_t at)
{
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
           uint32_t(uint8_t(b[at + 2])) << 8 | uint32_t(uint8_t(b[at + 3]));
}

// One chunk header as found in the file. The size is the stored one, without the eight header
// bytes and without a pad byte.
struct ChunkAt
{
    std::string id;
    uint32_t size;
    // Offset of the id, not of the body: the body starts at position + 8, and the offsets in the
    // tests add that 8 themselves.
    size_t position;
};

// The top-level chunks of a RIFF (little-endian sizes) or FORM file.
std::vector<ChunkAt> Chunks(const std::string& file, bool bigEndian)
{
    std::vector<ChunkAt> out;
    // The first 12 bytes are the form id, its size and the form type. The condition only
    // guarantees a whole header; a chunk whose size runs past the end is still listed and then
    // ends the walk.
    for (size_t at = 12; at + 8 <= file.size();) {
        const uint32_t size = bigEndian ? Be32(file, at + 4) : Le32(file, at + 4);
        out.push_back({file.substr(at, 4), size, at});
        // Chunks start at even offsets and the pad byte is not counted in the size: a body of 3
        // bytes moves on by 8 + 3 + 1 = 12. Without the last term each chunk after an odd one
        // would be misread.
        at += 8 + size + (size & 1);
    }
    return out;
}

// Ids keep their trailing blank, so expected strings read "fmt ,data,cue " and not "fmt,data,cue".
std::string Ids(const std::vector<ChunkAt>& chunks)
{
    std::string ids;
    for (const ChunkAt& c : chunks)
        ids += (ids.empty() ? "" : ",") + c.id;
    return ids;
}

// Gives the first match, or null when there is none. The pointer leads into the caller's vector,
// so that vector must be a named one that outlives the pointer and is not changed meanwhile.
const ChunkAt* Find(const std::vector<ChunkAt>& chunks, const std::string& id)
{
    for (const ChunkAt& c : chunks)
        if (c.id == id)
            return &c;
    return nullptr;
}

// Adds a point marker, its end equal to its start. The id is asked for before the marker goes in,
// so a second call sees the first marker and gets an id of its own.
void AddMarker(TagSet* tags, const char* name, int64_t ms)
{
    MarkerTag m;
    m.id = NextMarkerId(*tags);
    m.name = name;
    m.position = m.end = ms;
    AddMarkerTag(tags, m);
}

// Holds the carrier makers and the outside readers. The makers report failures with EXPECT,
// because ASSERT needs a function that returns void; after a failed command the test runs on with
// the path and its later checks fail as well.
class FileTagWriter : public TagTestFolder
{
protected:
    // A carrier made by ffmpeg from a short tone; extra options before the output.
    std::string Make(const std::string& name, const std::string& options, int rate = 44100)
    {
        // ffmpeg picks the container from the extension in the name, unless the options carry a
        // -f.
        const std::string path = root_ + "/" + name;
        // The options stand after the input, so they apply to the output. With -y a loop may make
        // the same name again and start from a fresh file each time.
        EXPECT_TRUE(Shell("ffmpeg -v error -f lavfi -i sine=f=440:r=" + std::to_string(rate) + ":d=0.5 " +
                          options + " -y '" + path + "'"))
            << name;
        return path;
    }
    // The decoded audio's digest.
    static std::string AudioMd5(const std::string& path)
    {
        // Only audio streams are mapped, so an embedded picture cannot change the digest. It is
        // taken over the decoded samples, which is why it may stay equal while tags, pages and
        // chunk offsets all move.
        return Trimmed(Capture("ffmpeg -v fatal -i '" + path + "' -map 0:a -f md5 -"));
    }
    // A FLAC file made by the reference encoder, without padding.
    std::string MakeFlac(const std::string& name)
    {
        // The tone goes through a WAV beside the target, "song.flac.wav" for "song.flac", so that
        // the flac program does the encoding and its own vendor string ends up in the file.
        const std::string wav = Make(name + ".wav", "");
        const std::string path = root_ + "/" + name;
        EXPECT_TRUE(Shell("flac -s -f --no-padding -o '" + path + "' '" + wav + "'"));
        return path;
    }
    // Asks for container-level tags only. That suits WAV and AIFF; ffprobe shows Ogg tags on the
    // stream, so the Ogg test runs a query of its own.
    static std::string Probe(const std::string& path, const std::string& tag)
    {
        return Trimmed(
            Capture("ffprobe -v error -show_entries format_tags=" + tag + " -of csv=p=0 '" + path + "'"));
    }
};

// ---- Ogg pages

TEST(OggPages, LacingValuesFollowThePacketSizes)
{
    struct Case
    {
        // Size of the first packet and of all the bytes on the page. What lies beyond the first
        // packet counts as one second packet.
        uint64_t first, total;
        // Bytes at the end of the page that get no lacing values here.
        uint32_t tail;
        std::vector<uint8_t> values;
    };
    // A packet is written as 255s and a closing value below 255. With 300 of 1000 bytes first, 300
    // gives 255, 45 and the other 700 give 255, 255, 190. An exact multiple such as 510 needs a
    // closing 0, or the packet would seem to go on. A first size of 0 adds no value at all. With a
    // tail of 100 out of 400, the second packet is 400 - 100 - 100 = 200.
    const Case cases[] = {
        {300, 1000, 0, {255, 45, 255, 255, 190}},
        {510, 510, 0, {255, 255, 0}},
        {255, 255, 0, {255, 0}},
        {0, 10, 0, {10}},
        {10, 10, 0, {10}},
        {100, 400, 100, {100, 200}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(CountLacingValues(c.first, c.total, c.tail), c.values.size()) << c.first << " " << c.total;
        // The buffer gets its size from the expected list. The ASSERT above must come first, since
        // it proves that the writer will not store more values than fit.
        std::vector<uint8_t> out(c.values.size());
        WriteLacingValues(c.first, c.total, c.tail, out.data());
        EXPECT_EQ(out, c.values) << c.first << " " << c.total;
    }
    // A page holds at most 255 lacing values. 255 * 255 bytes need 255 full ones and a closing 0,
    // hence the answer 0 for "does not fit"; 254 full ones and a closing 10 make exactly 255.
    EXPECT_EQ(CountLacingValues(255 * 255, 255 * 255, 0), 0u) << "256 values do not fit a page";
    EXPECT_EQ(CountLacingValues(255 * 254 + 10, 255 * 254 + 10, 0), 255u);
}

TEST(OggPages, CommentTextIsKeyEqualsValue)
{
    EXPECT_EQ(FormatVorbisComment("ARTIST", "Me"), "ARTIST=Me");
    // 6 + 1 + 2 bytes: neither a terminating NUL nor a length prefix is part of the text.
    EXPECT_EQ(FormatVorbisComment("ARTIST", "Me").size(), 9u);
}

TEST_F(FileTagWriter, PagesAreFoundPastGarbageAndTheirChecksumsMatchTheEncoders)
{
    const std::string ogg = ReadFile(Make("tone.ogg", "-c:a libvorbis"));
    // Seven bytes with false starts of the capture pattern "OggS". The last "Og" runs straight
    // into the real one, so a search that skips the bytes of a failed match would miss the page at
    // offset 7.
    const std::string path = WriteFile("garbage.ogg", "xxOgOOg" + ogg);
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    OggPage page;
    uint64_t offset = 0;
    ASSERT_TRUE(ReadOggPage(&page, fd, &offset));
    EXPECT_EQ(offset, 7u);
    EXPECT_EQ(page.sequence, 0u);
    // Every page the encoder wrote: serialising it again gives its bytes.
    int pages = 1;
    uint64_t at = offset;
    // The first page is already in hand, so the body runs before the next read. The offset counts
    // from the start of the garbage file, and subtracting 7 gives the place in the clean one.
    // Equal bytes include the checksum field.
    do {
        const std::vector<uint8_t> bytes = SerializeOggPage(page);
        ASSERT_EQ(std::string(bytes.begin(), bytes.end()), ogg.substr(at - 7, bytes.size()))
            << "page " << pages;
        ++pages;
    } while (ReadOggPage(&page, fd, &at));
    // The counter starts at 1 and goes up after each page, so it ends one above the number
    // compared; more than 3 means at least three pages.
    EXPECT_GT(pages, 3);
    // The loop has read the descriptor to its end, so the search for the comment page needs it
    // back at the start.
    ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
    ASSERT_TRUE(FindVorbisCommentPage(&page, fd, &offset));
    // The identification header has the first page, number 0, to itself, and the comment header
    // begins on the next.
    EXPECT_EQ(page.sequence, 1u);
    close(fd);
}

// ---- Ogg Vorbis comments

TEST_F(FileTagWriter, OggCommentsAreReplacedAndTheRestOfTheFileKept)
{
    // Both old values must go: the title is replaced, and the album, which the new set lacks, is
    // dropped and not merged.
    const std::string path = Make("song.ogg", "-c:a libvorbis -metadata title=Old -metadata album=Gone");
    const std::string md5 = AudioMd5(path);
    TagSet tags;
    tags.Set("TITLE", "New title");
    tags.Set("ARTIST", "Ünïcode");
    // Our bookkeeping never becomes a comment.
    tags.Set("marker_count", "0");
    tags.Set("marker_postype", "1");
    tags.SetGroupValue("comment_count", "1", "ID3");
    // A grouped key can still become a comment under its Vorbis name, here TRACKTOTAL, while
    // comment_count in the ID3 group is left out.
    tags.SetGroupValue("TOTALTRACKS", "12", "M4A");
    ASSERT_TRUE(WriteFileTags(path.c_str(), tags));
    // The order follows the keys in the set and not the written names: the M4A group's key sorts
    // between ARTIST and TITLE, so TRACKTOTAL comes out before TITLE.
    EXPECT_EQ(Capture("vorbiscomment -l '" + path + "'"),
              "ARTIST=Ünïcode\nTRACKTOTAL=12\nTITLE=New title\n"); // in the order of the keys
    const std::string info = Capture("ogginfo '" + path + "'");
    EXPECT_EQ(info.find("WARNING"), std::string::npos) << info;
    EXPECT_EQ(info.find("ERROR"), std::string::npos) << info;
    EXPECT_EQ(AudioMd5(path), md5);
    const std::string once = ReadFile(path);
    ASSERT_TRUE(WriteFileTags(path.c_str(), tags));
    EXPECT_EQ(ReadFile(path), once) << "the same tags give the same pages";
}

// Opus carries its tags in the OpusTags header, the encoder's vendor kept.
// An Opus stream inside ".ogg" is no Vorbis stream and is left alone, as is
// a file the writer does not know.
TEST_F(FileTagWriter, OpusTagsAreWrittenAndOtherFilesLeftAlone)
{
    TagSet tags;
    tags.Set("TITLE", "New");
    tags.Set("COMMENT", "a note");
    // Counts as bookkeeping like the marker keys, so opusinfo must not show it.
    tags.Set("image_count", "0");
    const std::string opus = Make("voice.opus", "-c:a libopus -f ogg -metadata title=Old");
    const std::string md5 = AudioMd5(opus);
    ASSERT_TRUE(WriteFileTags(opus.c_str(), tags));
    const std::string info = Capture("opusinfo '" + opus + "'");
    EXPECT_NE(info.find("TITLE=New"), std::string::npos) << info;
    EXPECT_NE(info.find("COMMENT=a note"), std::string::npos) << info;
    EXPECT_EQ(info.find("image_count"), std::string::npos) << info;
    EXPECT_NE(info.find("Lavf"), std::string::npos) << "the vendor stays the encoder's: " << info;
    EXPECT_EQ(info.find("WARNING"), std::string::npos) << info;
    EXPECT_EQ(AudioMd5(opus), md5);
    // Each literal becomes a std::string, so the comparison below is by content and not by
    // pointer. "tone.xyz" holds WAV bytes, made under a .wav name first because ffmpeg knows no
    // container for .xyz.
    for (const std::string name : {"voice.ogg", "tone.xyz"}) {
        std::string path;
        if (name == "tone.xyz")
            path = WriteFile(name, ReadFile(Make("t.wav", "")));
        else
            path = Make(name, "-c:a libopus -f ogg -metadata title=Kept");
        const std::string before = ReadFile(path);
        EXPECT_FALSE(WriteFileTags(path.c_str(), tags)) << name;
        EXPECT_EQ(ReadFile(path), before) << name;
    }
}

// A comment packet larger than a page goes on the pages it needs: renumbered,
// with new checksums, so ogginfo finds nothing wrong and the audio is kept.
TEST_F(FileTagWriter, AnOggCommentLargerThanAPageSpansPages)
{
    for (const char* codec : {"libvorbis", "libopus"}) {
        // The fourth letter tells the codecs apart: 'v' in "libvorbis", 'o' in "libopus". It
        // selects the extension here and the checking program below.
        const std::string name = std::string("big-") + codec + (codec[3] == 'v' ? ".ogg" : ".opus");
        const std::string path = Make(name, std::string("-c:a ") + codec + " -f ogg");
        const std::string md5 = AudioMd5(path);
        TagSet tags;
        tags.Set("TITLE", "Still here");
        // A page carries at most 255 * 255 = 65025 bytes of body, so 200000 bytes need at least
        // four pages, and the number of every later page moves up.
        tags.Set("LYRICS", std::string(200000, 'l').c_str());
        ASSERT_TRUE(WriteFileTags(path.c_str(), tags)) << name;
        const std::string checker = codec[3] == 'v' ? "ogginfo" : "opusinfo";
        const std::string info = Capture(checker + " '" + path + "' 2>&1");
        EXPECT_EQ(info.find("WARNING"), std::string::npos) << info.substr(0, 2000);
        EXPECT_EQ(info.find("ERROR"), std::string::npos) << info.substr(0, 2000);
        EXPECT_EQ(AudioMd5(path), md5) << name;
        // Queries container and stream tags together and prints bare values, so one command serves
        // whichever level ffprobe puts the title on.
        const std::string title = Trimmed(Capture("ffprobe -v error -show_entries format_tags=title:stream_tags=title "
                                                  "-of default=nw=1:nk=1 '" + path + "'"));
        EXPECT_EQ(title, "Still here") << name;
        // And back to a small packet: the pages shrink again.
        tags.Set("LYRICS", "short");
        ASSERT_TRUE(WriteFileTags(path.c_str(), tags)) << name;
        EXPECT_EQ(Capture(checker + " '" + path + "' 2>&1").find("WARNING"), std::string::npos) << name;
        EXPECT_EQ(AudioMd5(path), md5) << name;
    }
}

// ---- FLAC

TEST_F(FileTagWriter, FlacCommentsAreRenamedAndPictureKeysLeftOut)
{
    const std::string path = MakeFlac("song.flac");
    const std::string md5 = AudioMd5(path);
    const std::string vendor = Trimmed(Capture("metaflac --show-vendor-tag '" + path + "'"));
    ASSERT_FALSE(vendor.empty());
    // Sixteen bytes of plain text. They carry no PNG signature and no dimensions, so the
    // image/png, the length of 16 and the width of 0 expected below cannot come from a decoded
    // image.
    const std::string picture = WriteFile("cover.png", "not really a png");
    TagSet tags;
    tags.Set("TITLE", "T");
    // This key and the next have other names in the file, DISCNUMBER and PUBLISHER. The marker key
    // and the ID3 group's TDRC are absent from the export.
    tags.Set("DISKNUMBER", "2");
    tags.Set("PRODUCER", "Label");
    tags.Set("COMMENT", "a comment");
    tags.Set("marker_samplerate", "44100");
    tags.SetGroupValue("TDRC", "1999", "ID3");
    ASSERT_TRUE(AddPicture(&tags, picture.c_str(), "front", 3));
    ASSERT_TRUE(WriteFileTags(path.c_str(), tags));
    EXPECT_EQ(Capture("metaflac --export-tags-to=- '" + path + "'"),
              "COMMENT=a comment\nDISCNUMBER=2\nPUBLISHER=Label\nTITLE=T\n");
    // The comment is a comment; the vendor string stays the encoder's.
    EXPECT_EQ(Trimmed(Capture("metaflac --show-vendor-tag '" + path + "'")), vendor);
    const std::string list = Capture("metaflac --list --block-type=PICTURE '" + path + "'");
    EXPECT_NE(list.find("MIME type: image/png"), std::string::npos) << list;
    EXPECT_NE(list.find("description: front"), std::string::npos) << list;
    EXPECT_NE(list.find("data length: 16"), std::string::npos) << list;
    EXPECT_NE(list.find("width: 0"), std::string::npos) << "no loader, no size: " << list;
    EXPECT_EQ(AudioMd5(path), md5);
    // flac -t decodes every frame and compares the samples with the MD5 in STREAMINFO, so it would
    // also notice audio that no longer starts where the metadata ends.
    EXPECT_NE(Capture("flac -t '" + path + "'").find("ok"), std::string::npos);
}

TEST_F(FileTagWriter, FlacBlocksAreInsertedAndTheLastFlagEndsTheMetadata)
{
    struct Case
    {
        const char* name;
        // "@PIC" stands for the picture's path, which is known only at run time and is put in
        // before the command is run.
        const char* prepare; // metaflac options on the carrier
        // How many pictures the tag set gets. Zero does not ask for removal: the file's own
        // pictures then stay. One or more replace them all.
        int pictures;
        const char* expectedTypes;
    };
    // The carriers have no PADDING block, so the expected lists are complete. In the first case
    // the comment block is missing and has to be inserted behind the seek table.
    const Case cases[] = {
        {"no comment block", "--remove --block-type=VORBIS_COMMENT --dont-use-padding", 0,
         "STREAMINFO,SEEKTABLE,VORBIS_COMMENT"},
        {"two pictures over one", "--dont-use-padding --import-picture-from='3||old||@PIC'", 2,
         "STREAMINFO,SEEKTABLE,VORBIS_COMMENT,PICTURE,PICTURE"},
        {"no pictures keeps the old", "--dont-use-padding --import-picture-from='3||old||@PIC'", 0,
         "STREAMINFO,SEEKTABLE,VORBIS_COMMENT,PICTURE"},
    };
    const std::string pic = root_ + "/p.png";
    // A real image of 4 by 3 pixels, because metaflac works out the type and size itself when the
    // import specification leaves them blank.
    ASSERT_TRUE(Shell("ffmpeg -v error -f lavfi -i color=red:s=4x3 -frames:v 1 -y '" + pic + "'"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = MakeFlac("c.flac");
        std::string prepare = c.prepare;
        // Kept for the end of the loop as well, where a found "@PIC" means that the carrier began
        // with an old picture.
        const size_t at = prepare.find("@PIC");
        if (at != std::string::npos)
            prepare.replace(at, 4, pic);
        ASSERT_TRUE(Shell("metaflac " + prepare + " '" + path + "'"));
        const std::string md5 = AudioMd5(path);
        TagSet tags;
        tags.Set("TITLE", "x");
        for (int i = 0; i < c.pictures; ++i)
            ASSERT_TRUE(AddPicture(&tags, pic.c_str(), i ? "second" : "first", 3));
        ASSERT_TRUE(WriteFileTags(path.c_str(), tags));
        const std::string list = Capture("metaflac --list '" + path + "'");
        std::string types;
        bool lastSeen = false;
        int lastFlags = 0;
        // The line after each "METADATA block" line: "  type: N (NAME)".
        for (size_t p = list.find("METADATA block"); p != std::string::npos;
             p = list.find("METADATA block", p + 1)) {
            // The first parenthesis after a block heading encloses the type name: "type: 4
            // (VORBIS_COMMENT)" yields VORBIS_COMMENT.
            const size_t open = list.find('(', p);
            const size_t close = list.find(')', open);
            types += (types.empty() ? "" : ",") + list.substr(open + 1, close - open - 1);
        }
        for (size_t p = list.find("is last: true"); p != std::string::npos;
             p = list.find("is last: true", p + 1)) {
            ++lastFlags;
            lastSeen = true;
        }
        EXPECT_EQ(types, c.expectedTypes);
        EXPECT_TRUE(lastSeen);
        // With no flag a decoder would take audio frames for further blocks; with an early one it
        // would take the remaining blocks for audio.
        EXPECT_EQ(lastFlags, 1) << list;
        if (c.pictures == 2) {
            EXPECT_NE(list.find("description: first"), std::string::npos);
            EXPECT_NE(list.find("description: second"), std::string::npos);
            EXPECT_EQ(list.find("description: old"), std::string::npos);
        }
        if (c.pictures == 0 && at != std::string::npos) {
            EXPECT_NE(list.find("description: old"), std::string::npos);
        }
        EXPECT_EQ(AudioMd5(path), md5);
    }
}

// ---- WAV

TEST_F(FileTagWriter, WavTagsAreWrittenInPlaceAndReadBack)
{
    // With -bitexact ffmpeg adds no LIST chunk naming itself, so the carrier holds just fmt and
    // data and the chunk list below is the writer's own.
    const std::string path = Make("song.wav", "-bitexact", 48000);
    const std::string md5 = AudioMd5(path);
    TagSet tags;
    tags.Set("TITLE", "Wave title");
    tags.Set("ARTIST", "Wave artist");
    tags.Set("ORIGINATOR", "Desk");
    tags.Set("CUTID", "C42");
    tags.Set("TAGTEXT", "ab");
    tags.Set("BWFVERSION", "2");
    // Position type 0 means milliseconds, which the writer has to turn into sample positions by
    // means of the rate in the next line.
    tags.Set("marker_postype", "0");
    tags.Set("marker_samplerate", "48000");
    AddMarker(&tags, "Intro", 1500);
    AddMarker(&tags, "A", 0);
    ASSERT_TRUE(WriteFileTags(path.c_str(), tags));
    const std::string file = ReadFile(path);
    EXPECT_EQ(Le32(file, 4), file.size() - 8);
    const std::vector<ChunkAt> chunks = Chunks(file, false);
    EXPECT_EQ(Ids(chunks), "fmt ,data,CSET,cue ,id3 ,LIST,DISP,bext,cart");
    const ChunkAt* cue = Find(chunks, "cue ");
    ASSERT_NE(cue, nullptr);
    // A count of 4 bytes, then 24 bytes for each cue point.
    ASSERT_EQ(cue->size, 4u + 2 * 24);
    // The first point starts at 8 + 4 = 12, behind header and count. Its id field carries the
    // first four letters of the name.
    EXPECT_EQ(file.substr(cue->position + 12, 4), "Intr");
    // 1500 ms at 48000 Hz is sample 72000.
    EXPECT_EQ(Le32(file, cue->position + 16), 72000u);
    // One point further on. A short name is filled up with NULs, and the points keep the order of
    // adding: "A" at 0 comes second.
    EXPECT_EQ(file.substr(cue->position + 12 + 24, 4), std::string("A\0\0\0", 4));
    EXPECT_EQ(Find(chunks, "cart")->size, 2048u + 3) << "tag text and its NUL";
    EXPECT_EQ(Find(chunks, "bext")->size, 602u);
    const ChunkAt* list = Find(chunks, "LIST");
    EXPECT_EQ(file.substr(list->position + 8, 8), "INFOINAM") << "descending key order";
    // The explicit length of 10 keeps the embedded NULs: id, size 2, then "2" and its NUL. The
    // literal is split because "\0" directly followed by 2 would be read as the single octal
    // escape \02.
    EXPECT_NE(file.substr(list->position, list->size + 8)
                  .find(std::string("bext\x02\0\0\0"
                                    "2\0",
                                    10)),
              std::string::npos);
    EXPECT_EQ(Probe(path, "title"), "Wave title");
    EXPECT_EQ(AudioMd5(path), md5);

    TagSet back;
    ReadFileTags(&back, path.c_str());
    EXPECT_STREQ(back.Get("TITLE"), "Wave title");
    EXPECT_STREQ(back.Get("ARTIST"), "Wave artist");
    EXPECT_STREQ(back.Get("CUTID"), "C42");
    EXPECT_STREQ(back.Get("ORIGINATOR"), "Desk");
    EXPECT_GE(MarkerTagCount(back), 2);

    ASSERT_TRUE(WriteFileTags(path.c_str(), tags));
    const std::string again = ReadFile(path);
    EXPECT_EQ(again.size(), file.size()) << "the new chunks fill the old ones' space";
    const std::vector<ChunkAt> after = Chunks(again, false);
    // Space left over at the end has to be cut off the file and not kept as a filler chunk.
    EXPECT_NE(after.back().id, "JUNK");
    EXPECT_EQ(Le32(again, 4), again.size() - 8);
    EXPECT_EQ(AudioMd5(path), md5);
}

TEST_F(FileTagWriter, WavRecordsAndCuePointsFollowTheirKeys)
{
    struct Case
    {
        const char* name;
        std::map<std::string, std::string> keys;
        bool markers;
        // The first two tell whether the chunk must exist after the write; the last tells whether
        // the cue point from before must survive.
        bool cart, bext, oldCue;
    };
    // Keys that a plain INFO list can also hold do not call for a cart or bext chunk; one key of
    // their own does. Without markers in the set the existing cue chunk is kept.
    const Case cases[] = {
        {"shared keys only",
         {{"TITLE", "t"}, {"ARTIST", "a"}, {"COMMENT", "c"}, {"DATE", "2020"}},
         false,
         false,
         false,
         true},
        {"cart-only key", {{"OUTCUE", "fade"}}, false, true, false, true},
        {"bext-only key", {{"UMID", " 1,2,3"}}, false, false, true, true},
        {"markers replace the cue", {{"TITLE", "t"}}, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An old cart, bext and cue chunk from a previous save.
        std::string wav = ReadFile(Make("w.wav", "-bitexact"));
        // The bodies have the fixed lengths of the two records, and the cue chunk has one point of
        // 24 bytes. All are even, so no pad bytes are needed.
        wav += carrier::RiffChunk("cart", std::string(2048, 'x')) +
               carrier::RiffChunk("bext", std::string(602, 'y')) +
               carrier::RiffChunk("cue ", carrier::LE32(1) + "old!" + std::string(20, '\0'));
        // The appended chunks belong to the form only once its size covers them.
        wav.replace(4, 4, carrier::LE32(uint32_t(wav.size() - 8)));
        const std::string path = WriteFile("w.wav", wav);
        const std::string md5 = AudioMd5(path);
        TagSet tags;
        for (const auto& [k, v] : c.keys)
            tags.Set(k.c_str(), v.c_str());
        if (c.markers) {
            tags.Set("marker_postype", "0");
            AddMarker(&tags, "M", 10);
        }
        ASSERT_TRUE(WriteFileTags(path.c_str(), tags));
        const std::string file = ReadFile(path);
        const std::vector<ChunkAt> chunks = Chunks(file, false);
        EXPECT_EQ(Find(chunks, "cart") != nullptr, c.cart) << Ids(chunks);
        EXPECT_EQ(Find(chunks, "bext") != nullptr, c.bext) << Ids(chunks);
        EXPECT_EQ(file.find("xxxx") != std::string::npos, false) << "an old record is zeroed";
        EXPECT_EQ(file.find("old!") != std::string::npos, c.oldCue);
        if (c.bext) {
            // The UMID field starts at byte 348 of the bext body. The text " 1,2,3" is a list of
            // byte values, its leading blank is accepted, and the rest of the field stays zero.
            EXPECT_EQ(file.substr(Find(chunks, "bext")->position + 8 + 348, 4), std::string("\1\2\3\0", 4));
        }
        EXPECT_EQ(Le32(file, 4), file.size() - 8);
        EXPECT_EQ(AudioMd5(path), md5);
    }
}

TEST_F(FileTagWriter, WavTagsThatGrowAndShrinkKeepTheFileWhole)
{
    const std::string path = Make("grow.wav", "-bitexact");
    const std::string md5 = AudioMd5(path);
    // Alternates growth and shrinkage on one file, so each round starts from the layout the last
    // one left, including any gaps.
    for (const size_t length : {5, 300, 40, 1000, 3}) {
        SCOPED_TRACE(length);
        const std::string title(length, 'g');
        TagSet tags;
        tags.Set("TITLE", title.c_str());
        ASSERT_TRUE(WriteFileTags(path.c_str(), tags));
        const std::string file = ReadFile(path);
        EXPECT_EQ(Le32(file, 4), file.size() - 8);
        const std::vector<ChunkAt> chunks = Chunks(file, false);
        ASSERT_FALSE(chunks.empty());
        // The end of the last chunk, pad byte included, must be the end of the file: no stray
        // bytes behind it and no size reaching beyond.
        EXPECT_EQ(chunks.back().position + 8 + chunks.back().size + (chunks.back().size & 1), file.size())
            << "the chunks end with the file: " << Ids(chunks);
        EXPECT_NE(chunks.back().id, "JUNK") << Ids(chunks);
        EXPECT_EQ(Probe(path, "title"), title);
        EXPECT_EQ(AudioMd5(path), md5);
    }
}

TEST_F(FileTagWriter, CartAndBextFieldsAreCutToTheirWidths)
{
    const std::string path = Make("fields.wav", "-bitexact");
    TagSet tags;
    // 70 letters for a field of 64. CUTID sits at 132, behind a version of 4 bytes and two fields
    // of 64, so byte 196 is already the next field and must not receive the excess.
    tags.Set("CUTID", std::string(70, 'c').c_str());
    tags.Set("CARTVERSION", "0101x");
    // A numeric field takes the leading digits, so "42 dB" is stored as 42.
    tags.Set("LEVELREFERENCE", "42 dB");
    tags.Set("POSTTIMER2USAGE", "SEGUE");
    tags.Set("POSTTIMER2VALUE", "1234");
    tags.Set("ORIGINATOR", std::string(40, 'o').c_str());
    tags.Set("TIMEREFLOW", "480000");
    tags.Set("CODINGHISTORY", "A=PCM");
    ASSERT_TRUE(WriteFileTags(path.c_str(), tags));
    const std::string file = ReadFile(path);
    const std::vector<ChunkAt> chunks = Chunks(file, false);
    const ChunkAt* cart = Find(chunks, "cart");
    const ChunkAt* bext = Find(chunks, "bext");
    ASSERT_TRUE(cart && bext) << Ids(chunks);
    const std::string c = file.substr(cart->position + 8, cart->size);
    const std::string b = file.substr(bext->position + 8, bext->size);
    EXPECT_EQ(c.substr(0, 4), "0101");
    EXPECT_EQ(c.substr(132, 64), std::string(64, 'c'));
    EXPECT_EQ(c[196], '\0') << "the next field starts clean";
    EXPECT_EQ(Le32(c, 680), 42u);
    // Post timers take 8 bytes each from offset 684, four for the usage and four for the value:
    // the second has its usage at 692 and its value at 696.
    EXPECT_EQ(c.substr(692, 4), "SEGU");
    EXPECT_EQ(Le32(c, 696), 1234u);
    EXPECT_EQ(b.substr(256, 32), std::string(32, 'o'));
    EXPECT_EQ(Le32(b, 338), 480000u);
    // The coding history follows the 602 fixed bytes and brings its own NUL, 5 + 1 bytes.
    EXPECT_EQ(bext->size, 602u + 6);
    EXPECT_EQ(b.substr(602), std::string("A=PCM\0", 6));
    TagSet back;
    ReadFileTags(&back, path.c_str());
    // A field filled to its last byte has no NUL, so the reader must stop at the width of 64.
    EXPECT_STREQ(back.Get("CUTID"), std::string(64, 'c').c_str());
    EXPECT_STREQ(back.Get("TIMEREFLOW"), "480000");
}

TEST_F(FileTagWriter, FilesLockedElsewhereStayByteIdentical)
{
    TagSet tags;
    tags.Set("TITLE", "blocked");
    for (const std::string name : {"l.wav", "l.flac", "l.ogg", "l.aiff", "l.m4a"}) {
        const std::string path = Make(name, name == "l.ogg"   ? "-c:a libvorbis"
                                            : name == "l.m4a" ? "-c:a aac"
                                                              : "");
        const std::string before = ReadFile(path);
        // A shared lock is enough to stop a writer that wants the file for itself. The holder is
        // made anew for each format and keeps its lock longer than the writer may wait.
        ForeignLockHolder holder(path, LOCK_SH, 2000);
        ASSERT_TRUE(holder.held());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(WriteFileTags(path.c_str(), tags)) << name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900))
            << "gives up after its time limit, before the holder lets go";
        EXPECT_EQ(ReadFile(path), before) << name;
    }
}

// ---- AIFF

TEST_F(FileTagWriter, AiffChunksAreReplacedInPlace)
{
    // ffmpeg writes an ID3 chunk into AIFF only when told to, and the test needs an old title to
    // replace.
    const std::string path = Make("song.aiff", "-write_id3v2 1 -metadata title=Old");
    const std::string md5 = AudioMd5(path);
    TagSet tags;
    tags.Set("TITLE", "New");
    tags.Set("ARTIST", "Someone");
    tags.Set("marker_samplerate", "44100");
    MarkerTag m;
    m.id = 1;
    m.name = "ab";
    m.position = 1500;
    AddMarkerTag(&tags, m);
    m.id = 2;
    m.name = "abc";
    m.position = 0;
    AddMarkerTag(&tags, m);
    ASSERT_TRUE(WriteFileTags(path.c_str(), tags));
    const std::string file = ReadFile(path);
    EXPECT_EQ(Be32(file, 4), file.size() - 8);
    const std::vector<ChunkAt> chunks = Chunks(file, true);
    const ChunkAt* mark = Find(chunks, "MARK");
    ASSERT_NE(mark, nullptr) << Ids(chunks);
    const std::string body = file.substr(mark->position + 8, mark->size);
    // A MARK body starts with a 16-bit count. Each marker then has a 16-bit id, a 32-bit position
    // and a counted name, so the first position is at 4 and the first name at 8.
    EXPECT_EQ(body.substr(0, 2), std::string("\0\2", 2));
    // 1500 ms at 44100 Hz: 1500 * 44.1 = 66150 frames.
    EXPECT_EQ(Be32(body, 4), 66150u);
    // Count byte and text together must be even. "ab" gets a NUL that is counted, so its count is
    // 3; "abc" already makes four bytes and stays as it is. The second marker therefore starts at
    // 12 and its name at 18.
    EXPECT_EQ(body.substr(8, 4), std::string("\3ab\0", 4));
    EXPECT_EQ(body.substr(18, 4), "\3abc");
    EXPECT_EQ(Probe(path, "title"), "New");
    EXPECT_EQ(AudioMd5(path), md5);
    TagSet back;
    ReadFileTags(&back, path.c_str());
    EXPECT_STREQ(back.Get("ARTIST"), "Someone");

    ASSERT_TRUE(WriteFileTags(path.c_str(), tags));
    EXPECT_EQ(ReadFile(path).size(), file.size()) << "the old chunks' space is reused";
    EXPECT_EQ(AudioMd5(path), md5);
}

TEST_F(FileTagWriter, AiffMarkerNamesAreCutAtACharacterBoundary)
{
    const std::string path = Make("names.aiff", "");
    std::string name;
    for (int i = 0; i < 150; ++i)
        name += "\xC3\xA9"; // 300 bytes of two-byte characters
    TagSet tags;
    tags.Set("marker_samplerate", "44100");
    MarkerTag m;
    m.id = 1;
    m.name = name;
    m.position = 10;
    // Type 1 gives the position in frames. Taken for milliseconds, 10 would come out as 441.
    m.positionType = 1;
    m.rate = 44100;
    AddMarkerTag(&tags, m);
    ASSERT_EQ(MarkerTagCount(tags), 1);
    ASSERT_TRUE(WriteFileTags(path.c_str(), tags));
    const std::string file = ReadFile(path);
    const std::vector<ChunkAt> chunks = Chunks(file, true);
    const ChunkAt* mark = Find(chunks, "MARK");
    ASSERT_NE(mark, nullptr);
    const std::string body = file.substr(mark->position + 8, mark->size);
    EXPECT_EQ(Be32(body, 4), 10u) << "a frame position stays as it is";
    // The count byte cannot exceed 255, and byte 255 of the name would be the first half of a
    // character. So 254 bytes are kept and a NUL brings the count to 255, which also makes count
    // and text even.
    ASSERT_EQ(uint8_t(body[8]), 255);
    EXPECT_EQ(body.substr(9, 254), name.substr(0, 254)) << "127 whole characters";
    EXPECT_EQ(body[9 + 254], '\0');
    EXPECT_EQ(Be32(file, 4), file.size() - 8);
}

TEST_F(FileTagWriter, BrokenAiffAndWavFilesAreLeftAlone)
{
    TagSet tags;
    tags.Set("TITLE", "x");
    std::string aiff = ReadFile(Make("a.aiff", ""));
    aiff.replace(4, 4, carrier::BE(12345, 4)); // FORM size not the file's
    std::string wav = ReadFile(Make("w.wav", "-bitexact"));
    std::string notWave = wav;
    notWave.replace(8, 4, "WAVX");
    // A stream written without its sizes: appending would extend the audio.
    std::string unsized = wav;
    const size_t data = unsized.find("data");
    ASSERT_NE(data, std::string::npos);
    unsized.replace(data + 4, 4, carrier::LE32(0xFFFFFFFF));
    // std::pair deduces const char* for the names, so the three entries share one type although
    // the literals differ in length.
    for (const auto& [name, bytes] :
         {std::pair{"bad.aiff", aiff}, std::pair{"bad.wav", notWave}, std::pair{"unsized.wav", unsized}}) {
        const std::string path = WriteFile(name, bytes);
        EXPECT_FALSE(WriteFileTags(path.c_str(), tags)) << name;
        EXPECT_EQ(ReadFile(path), bytes) << name;
    }
}

} // namespace
