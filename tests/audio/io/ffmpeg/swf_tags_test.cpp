// SWF tag records read from byte lists written here: headers, every record
// kind's fields, the list reader's stream format and frame indexes, and
// records whose lengths lie.

#include "audio/io/ffmpeg/swf_tags.h"

#include "audio/io/wave_test_helper.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace {

// Record header: code in the upper 10 bits, length (63 = long form) below.
std::string Header(uint16_t code, uint32_t length, bool longForm = false)
{
    // Codes and lengths share one 16-bit word, so 63 in the low six bits can only mean that a
    // 32-bit length follows. A real length of 63 therefore needs the long form too.
    std::string s;
    // longForm forces the long form for a length that would fit the short one, or makes the intent
    // plain for a huge false length.
    if (longForm || length >= 63) {
        Put16(s, uint32_t(code) << 6 | 63);
        Put32(s, length);
    } else {
        Put16(s, uint32_t(code) << 6 | length);
    }
    return s;
}

std::string Record(uint16_t code, const std::string& body)
{
    // The stated length always matches the body here. Tests that need a false length join Header
    // and a body themselves.
    return Header(code, uint32_t(body.size())) + body;
}

std::string Bytes(std::initializer_list<int> v)
{
    // Taking int lets callers write 0xFF or a character without a cast. Each value is cut to one
    // byte.
    std::string s;
    for (int b : v)
        s.push_back(char(b));
    return s;
}

// Puts the bytes in a file of its own folder and holds a read-only descriptor on it. The
// descriptor's read position is shared by all calls on it, so a test that reads a header and then
// its body relies on their order.
class SwfFile
{
public:
    explicit SwfFile(const std::string& bytes)
    {
        // dir_ is declared after fd but is already built when the constructor body runs, so it can
        // be written to here.
        fd = open(dir_.Write("t.bin", bytes).c_str(), O_RDONLY);
    }
    ~SwfFile()
    {
        // The body of the destructor runs before dir_ is destroyed, so the descriptor is closed
        // while the folder object still exists.
        if (fd >= 0)
            close(fd);
    }
    int fd = -1;

private:
    IoTestFolder dir_;
};

template <typename T> const T* As(const SwfTagList& list, size_t i)
{
    // Null means either an index past the end or a record of another type, so one null check in a
    // test covers both. The pointer is borrowed from the list and lives no longer than its record.
    return i < list.size() ? dynamic_cast<const T*>(list[i].get()) : nullptr;
}

// Reading takes two steps on one descriptor: ReadSwfTag takes the header and picks the type, then
// Read takes the body. Both lengths are checked apart because a short header leaves LongLength at
// 0.
TEST(SwfTags, HeadersGiveCodeLengthAndBody)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        uint16_t code;
        // The six-bit field as stored, so 63 for any long form, whatever the real length.
        uint16_t shortLength;
        uint32_t longLength;
        std::string body;
    };
    // The first row's bytes 3F 03 form 0x033F = 831 = 12 × 64 + 63. In the third row the trailing
    // 'x' must stay out of the body, which shows that a long length of 0 is obeyed. In the last
    // row only one of the four long length bytes is present, and then even the code that could be
    // read is given up for 0.
    const Case cases[] = {
        {"0x033F is code 12 in long form", Bytes({0x3F, 0x03, 3, 0, 0, 0, 'a', 'b', 'c'}), 12, 63, 3, "abc"},
        {"0x0040 is an empty ShowFrame", Bytes({0x40, 0x00}), 1, 0, 0, ""},
        {"long form of length 0 is empty", Bytes({0x3F, 0x03, 0, 0, 0, 0, 'x'}), 12, 63, 0, ""},
        {"short form", Record(9, "rgb"), 9, 3, 0, "rgb"},
        {"header cut short reads as End", Bytes({0x3F, 0x03, 1}), 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwfFile f(c.bytes);
        std::unique_ptr<SwfTag> tag = ReadSwfTag(f.fd);
        EXPECT_EQ(tag->Code(), c.code);
        EXPECT_EQ(tag->ShortLength(), c.shortLength);
        EXPECT_EQ(tag->LongLength(), c.longLength);
        ASSERT_TRUE(tag->Read(f.fd));
        // Code 0 and code 1 come back as generic records too, so this cast must hold for the End
        // and ShowFrame rows as well.
        auto* generic = dynamic_cast<SwfGenericTag*>(tag.get());
        ASSERT_NE(generic, nullptr);
        EXPECT_EQ(std::string(generic->Body().begin(), generic->Body().end()), c.body);
    }
}

// The block record carries no format of its own, so what it yields here depends on the head read
// before it in the same list.
TEST(SwfTags, StreamBlockTakesTheMp3FormatOfTheLastHeadAndFramesAreCounted)
{
    std::string file;
    // SoundStreamHead2: playback 44 kHz 16-bit stereo; stream MP3 (2), rate code 3, 16-bit, stereo.
    file += Record(kSwfTagSoundStreamHead2, Bytes({0x0F, 0x2F, 0x40, 0x02, 0xF0, 0xFF}));
    // The block begins with two 16-bit fields, low byte first: 0x0320 is 800 samples and 0x0010 a
    // seek of 16. The other three bytes are MP3 data.
    file += Record(kSwfTagSoundStreamBlock, Bytes({0x20, 0x03, 0x10, 0x00, 0xFF, 0xFB, 0x90}));
    file += Record(kSwfTagShowFrame, "");
    file += Record(kSwfTagEnd, "");
    file += Record(kSwfTagShowFrame, ""); // past the End: not read by a list
    SwfFile f(file);
    SwfTagList list;
    ASSERT_TRUE(ReadSwfTagList(f.fd, list));
    // The End record is kept in the list, so four of the five records are expected.
    ASSERT_EQ(list.size(), 4u);

    const auto* head = As<SwfSoundStreamHeadTag>(list, 0);
    ASSERT_NE(head, nullptr);
    // 0x0F splits into rate code 3 in bits 2 and 3, then the 16-bit flag and the stereo flag. The
    // stream byte 0x2F has the same low half, with compression 2 in its upper four bits.
    EXPECT_EQ(head->playbackRate, 3u);
    EXPECT_EQ(head->playback16Bit, 1u);
    EXPECT_EQ(head->playbackStereo, 1u);
    EXPECT_EQ(head->stream.compression, 2u);
    EXPECT_EQ(head->stream.rateCode, 3u);
    EXPECT_EQ(head->sampleCount, 576u);
    // The field is signed: F0 FF is 0xFFF0, which is -16.
    EXPECT_EQ(head->latencySeek, -16);

    ASSERT_NE(list[1]->Payload(), nullptr);
    EXPECT_EQ(list[1]->Payload()->Kind(), 2u);
    const auto* mp3 = dynamic_cast<const SwfMp3Payload*>(list[1]->Payload());
    ASSERT_NE(mp3, nullptr);
    EXPECT_EQ(mp3->SampleCount(), 800u);
    EXPECT_EQ(mp3->SeekSamples(), 16);
    EXPECT_EQ(mp3->Data(), std::vector<uint8_t>({0xFF, 0xFB, 0x90}));
    EXPECT_EQ(mp3->Format().stereo, 1u);

    // A record's frame index is the number of ShowFrame records before it. ShowFrame itself still
    // belongs to the frame it closes, so it has index 0 and the End after it has 1.
    EXPECT_EQ(list[1]->FrameIndex(), 0u);
    EXPECT_EQ(list[2]->FrameIndex(), 0u);
    EXPECT_EQ(list[3]->Code(), kSwfTagEnd);
    EXPECT_EQ(list[3]->FrameIndex(), 1u);
}

// Runs the same six-byte block behind different heads, so only the head can change the payload's
// kind. Six bytes also leave room for the two 16-bit fields that an MP3 block starts with.
TEST(SwfTags, StreamBlockPayloadFollowsTheCompression)
{
    // Before any head the stream counts as PCM.
    const struct
    {
        // The compression is the upper half of this byte: 0x60 means 6. Compression 3 is expected
        // to give a payload of kind 0, the same as 0.
        int headFormat; // -1: no head
        uint32_t kind;
    } cases[] = {{-1, 0}, {0x00, 0}, {0x10, 1}, {0x20, 2}, {0x30, 0}, {0x60, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.headFormat);
        std::string file;
        // The latency field is there only for MP3.
        if (c.headFormat == 0x20)
            file += Record(kSwfTagSoundStreamHead, Bytes({0x08, c.headFormat, 0x10, 0x00, 0, 0}));
        else if (c.headFormat >= 0)
            file += Record(kSwfTagSoundStreamHead, Bytes({0x08, c.headFormat, 0x10, 0x00}));
        file += Record(kSwfTagSoundStreamBlock, "abcdef") + Record(kSwfTagEnd, "");
        SwfFile f(file);
        SwfTagList list;
        ASSERT_TRUE(ReadSwfTagList(f.fd, list));
        // Counted from the back because the row without a head has two records and the others
        // three. The block is the one before End in both cases.
        const SwfTag* block = list[list.size() - 2].get();
        ASSERT_EQ(block->Code(), kSwfTagSoundStreamBlock);
        ASSERT_NE(block->Payload(), nullptr);
        EXPECT_EQ(block->Payload()->Kind(), c.kind);
        EXPECT_EQ(list.back()->Code(), kSwfTagEnd);
    }
}

// One table serves the place and remove records. The row's code decides the layout, and the type
// found in the list decides which getters are compared.
TEST(SwfTags, PlaceAndRemoveFields)
{
    struct Case
    {
        uint16_t code;
        std::string body;
        bool ok;
        uint16_t character;
        uint16_t depth;
        // Expected to be 1 only when both low flag bits are clear: 0x01 and 0x02 give 0, 0x00 and
        // 0x04 give 1. It isn't compared for remove records.
        uint8_t noCharacter;
    };
    // Ids and depths are 16 bits, low byte first, so 34 12 is 0x1234 and the RemoveObject2 body 08
    // 01 is depth 0x108. RemoveObject2 has no character field, hence the 0 expected there.
    const Case cases[] = {
        {kSwfTagPlaceObject, Bytes({7, 0, 9, 0, 1, 2}), true, 7, 9, 0},
        {kSwfTagPlaceObject, Bytes({7, 0, 9}), false, 0, 0, 0},
        // PlaceObject2: flags, depth, then the character when HasCharacter.
        {kSwfTagPlaceObject2, Bytes({0x02, 5, 0, 0x34, 0x12}), true, 0x1234, 5, 0},
        {kSwfTagPlaceObject2, Bytes({0x01, 5, 0}), true, 0, 5, 0},
        {kSwfTagPlaceObject2, Bytes({0x00, 5, 0}), true, 0, 5, 1},
        {kSwfTagPlaceObject2, Bytes({0x02, 5, 0, 0x34}), false, 0, 0, 0},
        {kSwfTagPlaceObject2, Bytes({0x02, 5}), false, 0, 0, 0},
        // PlaceObject3: two flag bytes.
        {kSwfTagPlaceObject3, Bytes({0x02, 0xFF, 6, 0, 0x21, 0}), true, 0x21, 6, 0},
        {kSwfTagPlaceObject3, Bytes({0x04, 0x00, 6, 0}), true, 0, 6, 1},
        {kSwfTagPlaceObject3, Bytes({0x02, 0x00, 6, 0, 1}), false, 0, 0, 0},
        {kSwfTagRemoveObject, Bytes({3, 0, 4, 0}), true, 3, 4, 0},
        {kSwfTagRemoveObject, Bytes({3, 0, 4}), false, 0, 0, 0},
        {kSwfTagRemoveObject2, Bytes({8, 1}), true, 0, 0x108, 0},
        {kSwfTagRemoveObject2, Bytes({8}), false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " body " << c.body.size());
        // The End record adds two zero bytes after the body. A reader that ignored the record
        // length could complete a short field from them: 7, 0, 9 would turn into depth 9 instead
        // of failing.
        SwfFile f(Record(c.code, c.body) + Record(kSwfTagEnd, ""));
        SwfTagList list;
        ASSERT_EQ(ReadSwfTagList(f.fd, list), c.ok);
        if (!c.ok) {
            // A failed read must not hand back the records it had gathered.
            EXPECT_TRUE(list.empty());
            continue;
        }
        if (const auto* place = As<SwfPlaceObjectTag>(list, 0)) {
            EXPECT_EQ(place->CharacterId(), c.character);
            EXPECT_EQ(place->Depth(), c.depth);
            EXPECT_EQ(place->NoCharacter(), c.noCharacter);
        } else {
            const auto* remove = As<SwfRemoveObjectTag>(list, 0);
            ASSERT_NE(remove, nullptr);
            EXPECT_EQ(remove->CharacterId(), c.character);
            EXPECT_EQ(remove->Depth(), c.depth);
        }
    }
}

// Frame counting and the End record are local to a sprite. Its children start again from frame 0,
// and its End closes the inner list only.
TEST(SwfTags, SpriteReadsItsOwnListWithItsOwnFrames)
{
    const std::string children = Record(kSwfTagShowFrame, "") + Record(kSwfTagShowFrame, "") +
                                 Record(kSwfTagPlaceObject, Bytes({1, 0, 2, 0})) + Record(kSwfTagEnd, "");
    // A sprite body starts with a 16-bit id and a 16-bit frame count, here 0x11 and 2, and the
    // child records follow directly.
    std::string sprite = Bytes({0x11, 0, 2, 0}) + children;
    std::string file = Record(kSwfTagShowFrame, "") + Record(kSwfTagDefineSprite, sprite) + Record(kSwfTagEnd, "");
    SwfFile f(file);
    SwfTagList list;
    ASSERT_TRUE(ReadSwfTagList(f.fd, list));
    ASSERT_EQ(list.size(), 3u);
    const auto* s = As<SwfDefineSpriteTag>(list, 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->FrameIndex(), 1u);
    EXPECT_EQ(s->SpriteId(), 0x11);
    EXPECT_EQ(s->FrameCount(), 2);
    ASSERT_EQ(s->Children().size(), 4u);
    EXPECT_EQ(s->Children()[2]->Code(), kSwfTagPlaceObject);
    // Two ShowFrame records precede this child inside the sprite. The one before the sprite in the
    // outer list isn't counted, or this would be 3.
    EXPECT_EQ(s->Children()[2]->FrameIndex(), 2u);
    EXPECT_EQ(list[2]->Code(), kSwfTagEnd);
    // Still 1 after the sprite, so the two inner ShowFrame records haven't moved the outer count.
    EXPECT_EQ(list[2]->FrameIndex(), 1u);

    // A failing child fails the sprite and so the list.
    SwfFile bad(Record(kSwfTagDefineSprite, Bytes({1, 0, 1, 0}) + Record(kSwfTagPlaceObject2, Bytes({2, 0}))));
    SwfTagList none;
    // The child's two bytes hold its flags and only half of its depth.
    EXPECT_FALSE(ReadSwfTagList(bad.fd, none));
}

TEST(SwfTags, SoundDefinitionAndStartFields)
{
    // DefineSound: id 5, MP3 (2) rate code 2, 16-bit, mono; 1000 samples; seek -2 then data.
    std::string define = Bytes({5, 0, 0x2A, 0xE8, 0x03, 0, 0, 0xFE, 0xFF, 0xAA, 0xBB});
    // StartSound: every flag; in 1, out 2, 3 loops, two envelope points.
    std::string start = Bytes({9, 0, 0x3F, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 2});
    // Each envelope point takes eight bytes: a 32-bit position and two 16-bit levels. 00 80 is
    // 0x8000 on the left and FF 7F is 0x7FFF on the right; the levels are unsigned.
    start += Bytes({10, 0, 0, 0, 0x00, 0x80, 0xFF, 0x7F, 20, 0, 0, 0, 1, 0, 2, 0});
    SwfFile f(Record(kSwfTagDefineSound, define) + Record(kSwfTagStartSound, start) + Record(kSwfTagEnd, ""));
    SwfTagList list;
    ASSERT_TRUE(ReadSwfTagList(f.fd, list));
    const auto* d = As<SwfDefineSoundTag>(list, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->SoundId(), 5);
    EXPECT_EQ(d->SampleCount(), 1000u);
    // 0x2A is 0010 10 1 0 in bits: compression 2, rate code 2, 16-bit set, stereo clear.
    EXPECT_EQ(d->Flags(), 0x2A);
    EXPECT_EQ(d->Format().compression, 2u);
    EXPECT_EQ(d->Format().rateCode, 2u);
    EXPECT_EQ(d->Format().is16Bit, 1u);
    EXPECT_EQ(d->Format().stereo, 0u);
    const auto* mp3 = dynamic_cast<const SwfMp3Payload*>(d->Payload());
    ASSERT_NE(mp3, nullptr);
    // DefineSound has its own sample count field, so its MP3 payload opens with the seek value
    // alone. A stream block's payload has both.
    EXPECT_FALSE(mp3->HasSampleCount());
    EXPECT_EQ(mp3->SeekSamples(), -2);
    EXPECT_EQ(mp3->Data(), std::vector<uint8_t>({0xAA, 0xBB}));

    const auto* s = As<SwfStartSoundTag>(list, 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->soundId, 9);
    EXPECT_EQ(s->flags, 0x3F);
    EXPECT_EQ(s->syncStop, 1);
    EXPECT_EQ(s->syncNoMultiple, 1);
    EXPECT_EQ(s->inPoint, 1u);
    EXPECT_EQ(s->outPoint, 2u);
    EXPECT_EQ(s->loopCount, 3);
    ASSERT_EQ(s->envelope.size(), 2u);
    EXPECT_EQ(s->envelope[0].position, 10u);
    EXPECT_EQ(s->envelope[0].leftLevel, 0x8000);
    EXPECT_EQ(s->envelope[0].rightLevel, 0x7FFF);
    EXPECT_EQ(s->envelope[1].position, 20u);
    // Finding End here shows that StartSound took exactly its 30 bytes.
    EXPECT_EQ(list[2]->Code(), kSwfTagEnd);

    // Only the flagged fields are read: the loop count alone.
    SwfFile loops(Record(kSwfTagStartSound, Bytes({9, 0, 0x04, 7, 0})) + Record(kSwfTagEnd, ""));
    SwfTagList l2;
    ASSERT_TRUE(ReadSwfTagList(loops.fd, l2));
    const auto* s2 = As<SwfStartSoundTag>(l2, 0);
    ASSERT_NE(s2, nullptr);
    EXPECT_EQ(s2->loopCount, 7);
    // Fields whose flag is clear stay at 0, and the bytes 7, 0 must not be taken for an in point.
    EXPECT_EQ(s2->inPoint, 0u);
    EXPECT_EQ(l2[1]->Code(), kSwfTagEnd);
}

// Lengths that lie or fall short fail the list; nothing is allocated by a
// record's say beyond what the file holds.
TEST(SwfTags, ShortAndLyingRecordsFailTheList)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        bool ok;
    };
    // The loop runs up to and including kSwfMaxSpriteDepth, which makes one sprite more than that
    // number.
    std::string deep;
    for (int i = 0; i <= kSwfMaxSpriteDepth; i++)
        deep += Header(kSwfTagDefineSprite, 4) + Bytes({1, 0, 1, 0});
    // DefineSound needs seven bytes before its data, and the short row has five. The envelope row
    // promises three points, 24 bytes, and supplies three bytes. The MP3 block of two bytes can't
    // hold its two 16-bit fields, yet its length is true, so the list carries on to End; it is the
    // one row that succeeds.
    const Case cases[] = {
        {"generic body of 2 GB in a small file", Header(12, 0x7FFFFFFF, true) + "abc", false},
        {"generic body cut short", Header(12, 10) + "abc", false},
        {"DefineSound shorter than its fields", Record(kSwfTagDefineSound, Bytes({1, 0, 0x20, 0, 0})), false},
        {"DefineSound data past the end", Header(kSwfTagDefineSound, 0x40000000, true) + Bytes({1, 0, 0x20, 0, 0, 0, 0}),
         false},
        {"stream block past the end",
         Record(kSwfTagSoundStreamHead2, Bytes({0, 0x20, 0, 0, 0, 0})) + Header(kSwfTagSoundStreamBlock, 0xFFFFFFF0u) +
             "ab",
         false},
        {"MP3 block too short for its counts is passed over",
         Record(kSwfTagSoundStreamHead2, Bytes({0, 0x20, 0, 0, 0, 0})) + Record(kSwfTagSoundStreamBlock, "ab") +
             Record(kSwfTagEnd, ""),
         true},
        {"envelope cut short", Record(kSwfTagStartSound, Bytes({1, 0, 0x08, 3, 1, 2, 3})), false},
        {"stream head without its flags", Header(kSwfTagSoundStreamHead, 2) + Bytes({1}), false},
        {"sprites nested too deep", deep, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwfFile f(c.bytes);
        SwfTagList list;
        EXPECT_EQ(ReadSwfTagList(f.fd, list), c.ok);
    }
}

TEST(SwfTags, InvalidDescriptorEndsAtOnce)
{
    SwfTagList list;
    // No header can be read from descriptor -1, and an unreadable header counts as End. The list
    // is therefore complete with that one record rather than failed.
    EXPECT_TRUE(ReadSwfTagList(-1, list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->Code(), kSwfTagEnd);
}

TEST(SwfTags, FileLevelReadGoesOnPastEnd)
{
    SwfFile f(Record(kSwfTagShowFrame, "") + Record(kSwfTagEnd, "") + Record(kSwfTagShowFrame, "") +
              Record(kSwfTagEnd, ""));
    SwfTagList list;
    ASSERT_TRUE(ReadSwfFileTags(f.fd, list));
    // Four records and no fifth: reaching the end of the file adds no End record of its own here.
    ASSERT_EQ(list.size(), 4u);
    // The count isn't reset by the first End, so both ShowFrame records are included.
    EXPECT_EQ(list[3]->FrameIndex(), 2u);

    SwfFile bad(Record(kSwfTagEnd, "") + Record(kSwfTagPlaceObject2, Bytes({2, 0})));
    SwfTagList l2;
    // The broken record lies behind an End, where ReadSwfTagList would already have stopped with
    // success.
    EXPECT_FALSE(ReadSwfFileTags(bad.fd, l2));
}

TEST(SwfTags, FileHeader)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        bool ok;
        uint16_t rate;
        uint16_t frames;
    };
    // Rectangle field width 12: 5 + 4 × 12 bits, 7 bytes in all; width 31: 17 bytes.
    const std::string rect12 = Bytes({0x60, 0, 0x28, 0, 0, 0x1E, 0});
    const std::string rect31 = Bytes({0xF8}) + std::string(16, '\x55');
    // After the signature come a version byte and a 32-bit length, then the rectangle, the rate
    // and the frame count. The length says 256 in every row, more than these files hold, and the
    // header is accepted all the same. A rectangle of width 0 takes a single byte.
    const Case cases[] = {
        {"FWS", "FWS" + Bytes({6, 0, 1, 0, 0}) + rect12 + Bytes({0x80, 0x0C, 0xB8, 0x0B}), true, 0x0C80, 3000},
        {"widest rectangle", "FWS" + Bytes({6, 0, 1, 0, 0}) + rect31 + Bytes({0, 0x19, 2, 0}), true, 0x1900, 2},
        {"empty rectangle", "FWS" + Bytes({6, 0, 1, 0, 0, 0x00, 0, 0, 5, 0}), true, 0, 5},
        {"compressed", "CWS" + Bytes({6, 0, 1, 0, 0}) + rect12 + Bytes({0x80, 0x0C, 0xB8, 0x0B}), false, 0, 0},
        {"cut in the rectangle", "FWS" + Bytes({6, 0, 1, 0, 0, 0x60, 0, 0}), false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwfFile f(c.bytes);
        SwfFileHeader h;
        ASSERT_EQ(ReadSwfFileHeader(f.fd, &h), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(h.frameRate, c.rate);
        EXPECT_EQ(h.frameCount, c.frames);
        // These files end with their header, so the position must equal their size. Tag reading
        // can then start from where the descriptor stands.
        EXPECT_EQ(lseek(f.fd, 0, SEEK_CUR), off_t(c.bytes.size()));
    }
    // The rate is in 1/256 frame a second: 0x0C80 = 3200, and 3200 / 256 = 12.5. A rate of 0 is
    // taken as 25.
    EXPECT_DOUBLE_EQ(SwfFrameRate(0x0C80), 12.5);
    EXPECT_DOUBLE_EQ(SwfFrameRate(0), 25.0);
    // 0x1900 / 256 = 25, and 3000 frames at 25 a second last 120 seconds. Rate 0 must give the
    // same through the fallback.
    EXPECT_EQ(SwfDurationMicroseconds(3000, 0x1900), 120000000);
    EXPECT_EQ(SwfDurationMicroseconds(3000, 0), 120000000);
    // 65,535 frames at 1/256 frame a second: beyond 32 bits, exact in 64.
    EXPECT_EQ(SwfDurationMicroseconds(65535, 1), int64_t(65535) * 256 * 1000000);
}

} // namespace
