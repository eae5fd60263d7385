/*
 * Writes tags into M4A files that ffmpeg encodes in the test folder and judges the result from
 * outside. A small atom walker finds sizes and offsets without the writer's own scanner, ffprobe
 * reads the title back, and ffmpeg decodes the audio. The tests that change a file take the MD5 of
 * the decoded audio first and compare it after the write, since a wrong chunk offset would spoil
 * the sound while the tags still looked right. The last test compares the records of the layout
 * scan with the walker's.
 */
#include "audio/meta/tags/file_tag_writer.h"
#include "audio/meta/tags/file_tags.h"
#include "audio/meta/tags/marker_tags.h"
#include "audio/meta/tags/mp4_tag_writer.h"
#include "audio/meta/tags/mp4_tags.h"
#include "audio/meta/tags/tag_set.h"

#include "tests/audio/meta/tags/tag_carrier_helper.h"
#include "tests/audio/meta/tags/tag_test_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace {

using carrier::Capture;
using carrier::Shell;
using carrier::Trimmed;

// MP4 numbers are big-endian. Each byte passes through uint8_t first, because a negative char
// would sign-extend and fill the upper bits. The caller must know that at + 3 lies within the
// string.
uint32_t Be32(const std::string& b, size_t at)
{
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
           uint32_t(uint8_t(b[at + 2])) << 8 | uint32_t(uint8_t(b[at + 3]));
}

// The offset counts from the start of the file to the size field, and the size includes the 8-byte
// header, so offset + size is where the next sibling starts.
struct Atom
{
    std::string path; // "moov/udta/meta"
    size_t offset;
    uint32_t size;
};

// Every atom down the containers the tag writer touches, and the tables.
void Walk(const std::string& b, size_t s, size_t e, const std::string& parent, std::vector<Atom>* out)
{
    while (s + 8 <= e) {
        const uint32_t n = Be32(b, s);
        const std::string type = b.substr(s + 4, 4);
        const std::string path = parent.empty() ? type : parent + "/" + type;
        out->push_back({path, s, n});
        // A size of 0 or 1 has a special meaning in MP4 (up to the end of the file, or a 64-bit
        // size follows) and is not followed. Going on with 0 would also loop for ever. The atom
        // itself is already recorded.
        if (n < 8)
            return;
        if (type == "moov" || type == "udta" || type == "trak" || type == "mdia" || type == "minf" ||
            type == "stbl")
            Walk(b, s + 8, s + n, path, out);
        // In meta, 4 bytes of version and flags come between the header and the first child, hence
        // 12 and not 8.
        if (type == "meta")
            Walk(b, s + 12, s + n, path, out);
        s += n;
    }
}

std::vector<Atom> Atoms(const std::string& file)
{
    std::vector<Atom> out;
    Walk(file, 0, file.size(), "", &out);
    return out;
}

// Returns the first match in file order, or null. The pointer goes into the vector passed in, so
// that vector must outlive it.
const Atom* FindAtomPath(const std::vector<Atom>& atoms, const std::string& path)
{
    for (const Atom& a : atoms)
        if (a.path == path)
            return &a;
    return nullptr;
}

// Reads the first stco table only: the count stands at byte 12, after the header and 4 bytes of
// version and flags, and the 4-byte entries start at byte 16. Without a table the list is empty.
std::vector<uint32_t> ChunkOffsets(const std::string& file)
{
    const std::vector<Atom> atoms = Atoms(file);
    const Atom* stco = FindAtomPath(atoms, "moov/trak/mdia/minf/stbl/stco");
    std::vector<uint32_t> out;
    if (!stco)
        return out;
    for (uint32_t i = 0; i < Be32(file, stco->offset + 12); ++i)
        out.push_back(Be32(file, stco->offset + 16 + 4 * i));
    return out;
}

class Mp4TagWriter : public TagTestFolder
{
protected:
    // With moovFirst, faststart puts moov ahead of mdat, so tags that grow push the media data
    // along. Otherwise moov comes last and can grow without moving it.
    std::string Make(const std::string& name, bool moovFirst)
    {
        const std::string path = root_ + "/" + name;
        EXPECT_TRUE(Shell("ffmpeg -v error -f lavfi -i sine=d=0.5 -c:a aac " +
                          std::string(moovFirst ? "-movflags +faststart " : "") + "-y '" + path + "'"));
        return path;
    }
    // Hashes the decoded samples and not the file bytes, so a change of tags alone leaves it the
    // same.
    static std::string AudioMd5(const std::string& path)
    {
        return Trimmed(Capture("ffmpeg -v fatal -i '" + path + "' -map 0:a -f md5 -"));
    }
    static std::string DecodeErrors(const std::string& path)
    {
        return Trimmed(Capture("ffmpeg -v error -i '" + path + "' -f null -"));
    }
    static std::string Title(const std::string& path)
    {
        return Trimmed(
            Capture("ffprobe -v error -show_entries format_tags=title -of csv=p=0 '" + path + "'"));
    }
    // Hands the same pointer back so that the call fits inside the WriteFileTags argument.
    static TagSet* Titled(TagSet* tags, const std::string& title)
    {
        tags->Set("TITLE", title.c_str());
        return tags;
    }
};

TEST_F(Mp4TagWriter, MoovAtTheEndIsPaddedSoTheNextLongerTitleFitsInPlace)
{
    const std::string path = Make("last.m4a", false);
    const std::string md5 = AudioMd5(path);
    const std::string before = ReadFile(path);
    const std::vector<uint32_t> offsets = ChunkOffsets(before);
    TagSet tags;
    ASSERT_TRUE(WriteFileTags(path.c_str(), *Titled(&tags, std::string(60, 't'))));
    const std::string first = ReadFile(path);
    EXPECT_EQ(DecodeErrors(path), "");
    EXPECT_EQ(Title(path), std::string(60, 't'));
    EXPECT_EQ(AudioMd5(path), md5);
    EXPECT_EQ(ChunkOffsets(first), offsets) << "the media data did not move";
    const std::vector<Atom> atoms = Atoms(first);
    const Atom* pad = FindAtomPath(atoms, "moov/udta/meta/free");
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->size, 2048u);

    ASSERT_TRUE(WriteFileTags(path.c_str(), *Titled(&tags, std::string(70, 'u'))));
    const std::string second = ReadFile(path);
    EXPECT_EQ(second.size(), first.size()) << "the longer title took some of the padding";
    // Ten more title bytes (70 against 60) come out of the free atom, whose size counts its own
    // header: 2048 - 10 = 2038.
    EXPECT_EQ(FindAtomPath(Atoms(second), "moov/udta/meta/free")->size, 2048u - 10);
    EXPECT_EQ(Title(path), std::string(70, 'u'));
    EXPECT_EQ(DecodeErrors(path), "");
    EXPECT_EQ(AudioMd5(path), md5);
}

TEST_F(Mp4TagWriter, MoovFirstMovesEveryChunkOffsetByTheGrowth)
{
    const std::string path = Make("first.m4a", true);
    const std::string md5 = AudioMd5(path);
    const std::string before = ReadFile(path);
    const std::vector<uint32_t> offsets = ChunkOffsets(before);
    // Two empty lists would compare equal below and prove nothing.
    ASSERT_FALSE(offsets.empty());
    TagSet tags;
    tags.Set("ARTIST", "Someone");
    ASSERT_TRUE(WriteFileTags(path.c_str(), *Titled(&tags, "A longer title than the file had")));
    const std::string after = ReadFile(path);
    const int64_t growth = int64_t(after.size()) - int64_t(before.size());
    ASSERT_GT(growth, 0);
    // With moov ahead of mdat, every chunk lies behind the added bytes, so each offset must rise
    // by exactly the growth of the file.
    std::vector<uint32_t> moved = offsets;
    for (uint32_t& o : moved)
        o += uint32_t(growth);
    EXPECT_EQ(ChunkOffsets(after), moved);
    EXPECT_EQ(DecodeErrors(path), "");
    EXPECT_EQ(Title(path), "A longer title than the file had");
    EXPECT_EQ(AudioMd5(path), md5);
    EXPECT_NE(Capture("AtomicParsley '" + path + "' -t").find("Someone"), std::string::npos);
}

// A free atom needs 8 bytes for its header alone, so a gap of 1 to 7 bytes cannot be filled by a
// new one in place. Each round goes from 40 characters to 40 - shrink, for example 37 for a shrink
// of 3.
TEST_F(Mp4TagWriter, ShrinkingByLessThanAFreeAtomRewritesAndStaysPlayable)
{
    for (int shrink = 1; shrink <= 7; ++shrink) {
        SCOPED_TRACE(shrink);
        const std::string path = Make("s" + std::to_string(shrink) + ".m4a", true);
        const std::string md5 = AudioMd5(path);
        TagSet tags;
        ASSERT_TRUE(WriteFileTags(path.c_str(), *Titled(&tags, std::string(40, 'a'))));
        const std::string grown = ReadFile(path);
        // The gap is only as small as intended if no padding follows the list; a free atom already
        // there could take up the difference.
        ASSERT_EQ(FindAtomPath(Atoms(grown), "moov/udta/meta/free"), nullptr)
            << "no room after the item list";
        const std::string shorter = std::string(40 - size_t(shrink), 'x');
        ASSERT_TRUE(WriteFileTags(path.c_str(), *Titled(&tags, shorter)));
        EXPECT_EQ(Title(path), shorter);
        EXPECT_EQ(DecodeErrors(path), "");
        EXPECT_EQ(AudioMd5(path), md5);
        const std::vector<Atom> shrunk = Atoms(ReadFile(path));
        const Atom* free = FindAtomPath(shrunk, "moov/udta/meta/free");
        ASSERT_NE(free, nullptr) << "the bytes given up became a free atom";
        EXPECT_GE(free->size, 8u);
    }
}

// The marker brings in chpl, and the rating and encoder keys bring in Xtra. The second write has
// none of them, which must mean "keep the atom" and not "delete it".
TEST_F(Mp4TagWriter, ChaptersAndXtraEntriesFollowTheirKeys)
{
    const std::string path = Make("chapters.m4a", true);
    const std::string md5 = AudioMd5(path);
    TagSet tags;
    tags.Set("TITLE", "t");
    tags.Set("RATING", "196");
    tags.Set("ENCODEDBY", "Me");
    tags.Set("marker_postype", "0");
    MarkerTag m;
    m.id = 1;
    m.name = "Verse";
    m.position = m.end = 250;
    AddMarkerTag(&tags, m);
    ASSERT_TRUE(WriteFileTags(path.c_str(), tags));
    const std::string file = ReadFile(path);
    const std::vector<Atom> atoms = Atoms(file);
    const Atom* chpl = FindAtomPath(atoms, "moov/udta/chpl");
    ASSERT_NE(chpl, nullptr);
    ASSERT_NE(FindAtomPath(atoms, "moov/udta/Xtra"), nullptr);
    EXPECT_EQ(DecodeErrors(path), "");
    EXPECT_EQ(AudioMd5(path), md5);
    TagSet back;
    ReadFileTags(&back, path.c_str());
    EXPECT_STREQ(back.Get("RATING"), "196");
    EXPECT_STREQ(back.Get("TITLE"), "t");
    ASSERT_EQ(MarkerTagCount(back), 1);

    // No markers and no Xtra keys: both atoms stay as they were.
    const std::string oldChpl = file.substr(chpl->offset, chpl->size);
    TagSet plain;
    plain.Set("TITLE", "t");
    ASSERT_TRUE(WriteFileTags(path.c_str(), plain));
    const std::string again = ReadFile(path);
    const std::vector<Atom> againAtoms = Atoms(again);
    const Atom* kept = FindAtomPath(againAtoms, "moov/udta/chpl");
    ASSERT_NE(kept, nullptr);
    // Each copy is cut out with the offset from its own scan, as the atom may have moved between
    // the two writes.
    EXPECT_EQ(again.substr(kept->offset, kept->size), oldChpl);
    EXPECT_NE(FindAtomPath(Atoms(again), "moov/udta/Xtra"), nullptr);
}

TEST_F(Mp4TagWriter, AFileWithoutUdtaGetsOneAtTheEndOfMoov)
{
    std::string file = ReadFile(Make("bare.m4a", false));
    const std::vector<Atom> atoms = Atoms(file);
    const Atom* moov = FindAtomPath(atoms, "moov");
    const Atom* udta = FindAtomPath(atoms, "moov/udta");
    ASSERT_TRUE(moov && udta);
    ASSERT_EQ(udta->offset + udta->size, moov->offset + moov->size) << "moov ends with udta";
    // Here moov follows mdat and udta ends moov, so cutting udta out moves no media data. The
    // chunk offsets stay right and only the size of moov has to drop.
    file.replace(moov->offset, 4, carrier::BE(moov->size - udta->size, 4));
    file.erase(udta->offset, udta->size);
    const std::string path = WriteFile("bare.m4a", file);
    const std::string md5 = AudioMd5(path);
    TagSet tags;
    ASSERT_TRUE(WriteFileTags(path.c_str(), *Titled(&tags, "Given")));
    const std::vector<Atom> after = Atoms(ReadFile(path));
    EXPECT_NE(FindAtomPath(after, "moov/udta/meta/ilst"), nullptr);
    EXPECT_EQ(Title(path), "Given");
    EXPECT_EQ(DecodeErrors(path), "");
    EXPECT_EQ(AudioMd5(path), md5);
}

TEST_F(Mp4TagWriter, ScanRecordsTheAtomsOfEachMode)
{
    const std::string path = Make("scan.m4a", false);
    const std::string file = ReadFile(path);
    const std::vector<Atom> atoms = Atoms(file);
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    MP4Layout layout;
    ASSERT_TRUE(ScanMP4Layout(&layout, fd));
    struct Case
    {
        Mp4Kind kind;
        const char* path;
    };
    for (const Case& c :
         {Case{kMp4Ftyp, "ftyp"}, Case{kMp4Mdat, "mdat"}, Case{kMp4Moov, "moov"}, Case{kMp4Udta, "moov/udta"},
          Case{kMp4Meta, "moov/udta/meta"}, Case{kMp4Ilst, "moov/udta/meta/ilst"}}) {
        const MP4AtomRecord* r = layout.Find(c.kind);
        const Atom* a = FindAtomPath(atoms, c.path);
        ASSERT_TRUE(r && a) << c.path;
        EXPECT_EQ(r->offset, a->offset) << c.path;
        EXPECT_EQ(r->size, a->size) << c.path;
    }
    // The same layout is scanned again, so a null ilst also shows that the records of the first
    // scan are gone.
    layout.mode = Mp4Mode::kChapters;
    ASSERT_TRUE(ScanMP4Layout(&layout, fd));
    EXPECT_EQ(layout.Find(kMp4Chpl), nullptr);
    EXPECT_EQ(layout.Find(kMp4Ilst), nullptr) << "the chapter scan looks for chpl only";
    close(fd);
    // Cut just before moov, the file keeps ftyp and mdat but has no place for tags, so both the
    // scan and the write must refuse it.
    const std::string broken = WriteFile("nomoov.m4a", file.substr(0, FindAtomPath(atoms, "moov")->offset));
    const int fd2 = open(broken.c_str(), O_RDONLY);
    MP4Layout none;
    EXPECT_FALSE(ScanMP4Layout(&none, fd2));
    close(fd2);
    TagSet tags;
    EXPECT_FALSE(WriteFileTags(broken.c_str(), *Titled(&tags, "x")));
}

} // namespace
