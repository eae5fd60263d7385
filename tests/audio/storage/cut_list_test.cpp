/*
 * Checks cut list edits, binary reading and lossless MP3 handling by comparing the resulting
 * segments with expected ones. Most tests build a one-segment list with Single, edit it and
 * compare what Shape extracts. Many also check GetCacheUseCount, which is looked up by cache id
 * and not through a list, so every list still in scope adds to the number. The other tests feed
 * hand-built bytes to ReadBinary, attach listeners to a context, and copy an MP3 side file or
 * switch a list's segments between lossless and normal bounds.
 */
#include "audio/storage/cut_list.h"
#include "audio/storage/lossless_mp3.h"
#include "storage_fixture.h"

#include <cmath>
#include <vector>

namespace {

// The part of a segment these tests compare. Gain is left out, so a change in gain does not show
// up here and has to be checked on GetSegments directly.
struct Seg
{
    uint16_t id;
    LSoundTime offset;
    LSoundTime length;
};

std::vector<Seg> Shape(const LCutListAudio& list)
{
    std::vector<Seg> out;
    for (const LCutListSegment& s : list.GetSegments())
        out.push_back({s.id, s.offset, s.length});
    return out;
}

// Comparing vectors of Seg needs this, and it must sit in the same namespace as Seg so that
// argument-dependent lookup finds it from inside the standard library and GoogleTest.
bool operator==(const Seg& a, const Seg& b)
{
    return a.id == b.id && a.offset == b.offset && a.length == b.length;
}

// GoogleTest finds this by name and argument type, and prints readable segments instead of raw
// bytes when an expectation fails.
void PrintTo(const Seg& s, std::ostream* os)
{
    *os << "{" << s.id << "," << s.offset << "," << s.length << "}";
}

constexpr uint16_t kId = 7;
constexpr uint16_t kOther = 9;
constexpr uint16_t kSil = kSilenceCacheId;

class CutListEdit : public StorageFixture
{
protected:
    // A list of one segment over id with the given length; takes its own reference.
    static LCutListAudio Single(uint16_t id, LSoundTime length, LSoundTime offset = 0)
    {
        LCutListAudio list;
        LCutListSegment s;
        s.id = id;
        s.length = length;
        s.offset = offset;
        list.SetSingleSegment(s, 44100, 2);
        // Whether the list is moved, copied or built in place here, the caller must end up with
        // exactly one reference; the use count checks below rely on that.
        return list;
    }
};

TEST_F(CutListEdit, DeleteRangeCases)
{
    // Ranges are half open: deleting 100..200 keeps 0..100 and resumes at offset 200 with 1000 -
    // 200 = 800 left. Ends outside the list are clamped, while a reversed range or one wholly
    // before 0 changes nothing.
    struct Case
    {
        LSoundTime start, end;
        std::vector<Seg> expected;
    } cases[] = {
        {100, 200, {{kId, 0, 100}, {kId, 200, 800}}},
        {-50, 100, {{kId, 100, 900}}},
        {900, 1000, {{kId, 0, 900}}},
        {900, 5000, {{kId, 0, 900}}},
        {200, 100, {{kId, 0, 1000}}},
        {-10, -1, {{kId, 0, 1000}}},
        {0, 1000, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
        LCutListAudio list = Single(kId, 1000);
        list.DeleteRange(c.start, c.end);
        EXPECT_EQ(Shape(list), c.expected);
        // Each expected segment names kId, so the vector's size is also the number of references:
        // a split yields 2, and deleting everything yields 0.
        EXPECT_EQ(GetCacheUseCount(kId), c.expected.size());
    }
    // The list of each round died with its loop body, so no reference may be left.
    EXPECT_EQ(GetCacheUseCount(kId), 0);
}

TEST_F(CutListEdit, DeleteRangeAcrossSegments)
{
    LCutListAudio list = Single(kId, 100);
    // A bare segment holds no reference of its own. It is still in scope at the final check, yet
    // only the list's remaining segment is counted.
    LCutListSegment other;
    other.id = kOther;
    other.length = 100;
    other.offset = 50;
    list.AppendSegment(other);
    list.AppendSegment(other);
    // The segments lie at 0..100, 100..200 and 200..300. Cutting 20 from the front of the third
    // moves its offset from 50 to 70 and shortens it to 80.
    list.DeleteRange(50, 220); // tail of the first, all of the second, 20 of the third
    EXPECT_EQ(Shape(list), (std::vector<Seg>{{kId, 0, 50}, {kOther, 70, 80}}));
    EXPECT_EQ(GetCacheUseCount(kOther), 1);
}

TEST_F(CutListEdit, InsertSilenceCases)
{
    // Past the end, the gap is filled by the same silent segment: 2000 - 1000 + 10 = 1010. Before
    // 0, only the part reaching past 0 counts, so -5 with length 10 gives 5, and -20 with length
    // 10 gives nothing.
    struct Case
    {
        LSoundTime at, length;
        std::vector<Seg> expected;
    } cases[] = {
        {2000, 10, {{kId, 0, 1000}, {kSil, 0, 1010}}},
        {-5, 10, {{kSil, 0, 5}, {kId, 0, 1000}}},
        {-20, 10, {{kId, 0, 1000}}},
        {0, 10, {{kSil, 0, 10}, {kId, 0, 1000}}},
        {300, 10, {{kId, 0, 300}, {kSil, 0, 10}, {kId, 300, 700}}},
        {1000, 10, {{kId, 0, 1000}, {kSil, 0, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at << "+" << c.length);
        LCutListAudio list = Single(kId, 1000);
        list.InsertSilence(c.at, c.length);
        EXPECT_EQ(Shape(list), c.expected);
    }
    // With no segments the end is at 0, so the gap of 5 and the 10 requested become one segment of
    // 15.
    LCutListAudio empty;
    empty.InsertSilence(5, 10);
    EXPECT_EQ(Shape(empty), (std::vector<Seg>{{kSil, 0, 15}}));
}

TEST_F(CutListEdit, InsertOtherList)
{
    LCutListAudio other = Single(kOther, 50);
    // Unlike InsertSilence, a negative position trims nothing: the whole list goes first, followed
    // by silence as long as the distance to 0. A position past the end puts the silence before the
    // inserted list, 1020 - 1000 = 20.
    struct Case
    {
        LSoundTime at;
        std::vector<Seg> expected;
    } cases[] = {
        {0, {{kOther, 0, 50}, {kId, 0, 1000}}},
        {-10, {{kOther, 0, 50}, {kSil, 0, 10}, {kId, 0, 1000}}},
        {400, {{kId, 0, 400}, {kOther, 0, 50}, {kId, 400, 600}}},
        {1000, {{kId, 0, 1000}, {kOther, 0, 50}}},
        {1020, {{kId, 0, 1000}, {kSil, 0, 20}, {kOther, 0, 50}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        LCutListAudio list = Single(kId, 1000);
        list.Insert(c.at, other);
        EXPECT_EQ(Shape(list), c.expected);
        // One reference belongs to other and one to the segment copied into list, so inserting
        // leaves the source's own reference in place.
        EXPECT_EQ(GetCacheUseCount(kOther), 2);
    }
    // Into itself: the old state is inserted once.
    LCutListAudio list = Single(kId, 100);
    // Source and target are the same object, so the segments must not be read while they are being
    // split. The result is two halves of 50 around the full 100, hence three references.
    list.Insert(50, list);
    EXPECT_EQ(Shape(list), (std::vector<Seg>{{kId, 0, 50}, {kId, 0, 100}, {kId, 50, 50}}));
    EXPECT_EQ(GetCacheUseCount(kId), 3);
}

TEST_F(CutListEdit, CropAndCopyRange)
{
    LCutListAudio list = Single(kId, 1000);
    LCutListAudio out;
    // Unlike Crop below, the copy keeps the requested length by filling what lies outside the list
    // with silence: 10 before 0, then 20 of audio.
    list.CopyRangeTo(-10, 20, &out);
    EXPECT_EQ(Shape(out), (std::vector<Seg>{{kSil, 0, 10}, {kId, 0, 20}}));
    // The output is replaced, not appended to. The reference from the previous copy is released,
    // which leaves one for list and one for out.
    list.CopyRangeTo(990, 1010, &out);
    EXPECT_EQ(Shape(out), (std::vector<Seg>{{kId, 990, 10}, {kSil, 0, 10}}));
    EXPECT_EQ(GetCacheUseCount(kId), 2);
    list.CopyRangeTo(20, 10, &out); // end before start: nothing
    // The reversed range does not even clear the output: it still holds the 10 + 10 from the copy
    // before.
    EXPECT_EQ(out.GetLength(), 20);

    LCutListAudio cropped = Single(kId, 1000);
    cropped.Crop(100, 300);
    EXPECT_EQ(Shape(cropped), (std::vector<Seg>{{kId, 100, 200}}));
    LCutListAudio negative = Single(kId, 1000);
    // The negative start is clamped to 0 without padding, so the length becomes 300 and not 350.
    negative.Crop(-50, 300);
    EXPECT_EQ(Shape(negative), (std::vector<Seg>{{kId, 0, 300}}));
}

TEST_F(CutListEdit, ReferencesFollowSegmentsThroughEdits)
{
    {
        LCutListAudio list = Single(kId, 1000);
        LCutListAudio copy(list);
        list.DeleteRange(100, 200);
        list.InsertSilence(50, 10);
        list.Insert(500, copy);
        LCutListAudio clip;
        list.CopyRangeTo(0, 700, &clip);
        copy = clip;
        // Counts the segments that name kId across all three lists instead of fixing a number.
        // Here list ends up with 5, and clip and copy with 4 each, so 13 references are expected.
        size_t counted = 0;
        for (const LCutListAudio* l : {&list, &copy, &clip})
            for (const LCutListSegment& s : l->GetSegments())
                counted += s.id == kId;
        EXPECT_EQ(GetCacheUseCount(kId), counted);
        clip.Clear();
        // Assigning an empty list must drop the references list held. Those of copy are left for
        // its destructor, so the check after the block covers both ways of releasing.
        list = clip;
    }
    EXPECT_EQ(GetCacheUseCount(kId), 0);
}

TEST_F(CutListEdit, TakeSegmentsMovesThemWithTheirReferences)
{
    LCutListAudio joined = Single(kId, 1000, 5);
    {
        LCutListAudio piece = Single(kOther, 300, 40);
        // Splits the piece in two around the silence, so kOther has two references to hand over.
        // The second half starts at 40 + 100 = 140.
        piece.InsertSilence(100, 20);
        ASSERT_EQ(GetCacheUseCount(kOther), 2);
        joined.TakeSegments(&piece);
        EXPECT_EQ(piece.SegmentCount(), 0u);
        EXPECT_EQ(GetCacheUseCount(kOther), 2) << "moved, not copied";
        // Taking from itself or from null must leave the list as it was; the shape checked below
        // would show lost or doubled segments.
        joined.TakeSegments(&joined);
        joined.TakeSegments(nullptr);
    }
    // The emptied piece released nothing: the joined list still holds both.
    EXPECT_EQ(Shape(joined),
              (std::vector<Seg>{{kId, 5, 1000}, {kOther, 40, 100}, {kSil, 0, 20}, {kOther, 140, 200}}));
    EXPECT_EQ(GetCacheUseCount(kOther), 2);
    EXPECT_EQ(GetCacheUseCount(kId), 1);
    joined.Clear();
    EXPECT_EQ(GetCacheUseCount(kOther), 0);
}

TEST_F(CutListEdit, EqualityAndFlag)
{
    LCutListAudio a = Single(kId, 1000);
    LCutListAudio b = Single(kId, 1000);
    a.DeleteRange(10, 20);
    b.DeleteRange(10, 20);
    EXPECT_TRUE(a == b);
    // The smallest float step above 1 is enough to make the lists differ, so gain is compared
    // exactly, without a tolerance.
    b.ScaleGain(std::nextafter(1.0f, 2.0f));
    EXPECT_FALSE(a == b);
    a.ScaleGain(NAN);
    // NaN is unequal to itself, so equality must compare the values and cannot take a shortcut
    // when both sides are the same object.
    EXPECT_FALSE(a == a);

    LCutListAudio flagged = Single(kId, 10);
    flagged.SetFlag(1);
    LCutListAudio copied(flagged);
    // The two ways of copying differ: the copy constructor leaves the flag at 0, while assignment
    // carries it over.
    EXPECT_EQ(copied.GetFlag(), 0);
    LCutListAudio assigned;
    assigned = flagged;
    EXPECT_EQ(assigned.GetFlag(), 1);
}

TEST_F(CutListEdit, ReadBinaryRecord)
{
    // Appends the low n bytes of v, lowest byte first, which is the byte order of the record.
    auto put = [](std::vector<uint8_t>& b, uint64_t v, int n) {
        for (int i = 0; i < n; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    std::vector<uint8_t> record;
    // The header takes 10 bytes: rate, channels, flag and segment count. Each segment then takes
    // 22: id, length, gain and offset, with length before offset, the reverse of Seg's last two
    // members.
    put(record, 48000, 4);
    put(record, 2, 1);
    put(record, 1, 1);
    put(record, 2, 4);
    float half = 0.5f;
    uint32_t halfBits;
    memcpy(&halfBits, &half, 4);
    put(record, kId, 2);
    put(record, 300, 8);
    put(record, halfBits, 4);
    // The cast keeps the two's complement bits, so the reader must take the field as signed to get
    // -10 back.
    put(record, static_cast<uint64_t>(-10), 8);
    put(record, kSil, 2);
    put(record, 40, 8);
    put(record, halfBits, 4);
    put(record, 0, 8);

    std::string path = root_ + "/record";
    WriteBytes(path, record);
    int fd = open(path.c_str(), O_RDONLY);
    LCutListAudio list;
    EXPECT_TRUE(list.ReadBinary(fd));
    close(fd);
    EXPECT_EQ(list.GetRate(), 48000);
    EXPECT_EQ(list.GetChannels(), 2);
    EXPECT_EQ(list.GetFlag(), 1);
    EXPECT_EQ(Shape(list), (std::vector<Seg>{{kId, -10, 300}, {kSil, 0, 40}}));
    EXPECT_EQ(list.GetSegments().front().gain, 0.5f);
    EXPECT_EQ(GetCacheUseCount(kId), 1);

    // Cut in the middle of the second segment: the first is kept.
    record.resize(record.size() - 5);
    WriteBytes(path, record);
    fd = open(path.c_str(), O_RDONLY);
    LCutListAudio shortList;
    EXPECT_FALSE(shortList.ReadBinary(fd));
    close(fd);
    EXPECT_EQ(shortList.SegmentCount(), 1u);

    // A count of 0 reads no segments and succeeds.
    std::vector<uint8_t> none;
    put(none, 44100, 4);
    put(none, 1, 1);
    put(none, 0, 1);
    put(none, 0, 4);
    WriteBytes(path, none);
    fd = open(path.c_str(), O_RDONLY);
    LCutListAudio empty;
    EXPECT_TRUE(empty.ReadBinary(fd));
    close(fd);
    EXPECT_EQ(empty.SegmentCount(), 0u);
}

// A damaged record's segment that no list can hold (a negative length, a
// total or an end past 64 bits) ends the read like a short record: false,
// the segments before it kept, the list's length still a real length.
TEST_F(CutListEdit, ReadBinaryRefusesImpossibleSegments)
{
    auto put = [](std::vector<uint8_t>& b, uint64_t v, int n) {
        for (int i = 0; i < n; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    // Values for the second of three segments; the first and third are ordinary. The first already
    // adds 100, so a length of kMax - 50 overflows the total by 50, and an offset of kMax - 10
    // plus 100 overflows the end by 90. A negative offset alone is no reason to refuse, as -10 is
    // read in the test above.
    struct Case
    {
        const char* name;
        int64_t length;
        int64_t offset;
    };
    const int64_t kMax = INT64_MAX;
    const Case cases[] = {
        {"negative length", -5, 0},
        {"total past 64 bits", kMax - 50, 0},
        {"end past 64 bits", 100, kMax - 10},
        {"start before 64 bits", 100, INT64_MIN},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> record;
        put(record, 44100, 4);
        put(record, 1, 1);
        put(record, 0, 1);
        put(record, 3, 4);
        put(record, kId, 2);
        put(record, 100, 8);
        put(record, 0x3F800000, 4);
        put(record, 0, 8);
        put(record, kId, 2);
        put(record, static_cast<uint64_t>(c.length), 8);
        put(record, 0x3F800000, 4);
        put(record, static_cast<uint64_t>(c.offset), 8);
        // A valid segment after the bad one shows that reading stops there and does not skip
        // ahead; otherwise the length would be 140 and not 100.
        put(record, kSil, 2);
        put(record, 40, 8);
        put(record, 0x3F800000, 4);
        put(record, 0, 8);
        std::string path = root_ + "/record";
        WriteBytes(path, record);
        int fd = open(path.c_str(), O_RDONLY);
        LCutListAudio list;
        EXPECT_FALSE(list.ReadBinary(fd)) << c.name;
        close(fd);
        EXPECT_EQ(Shape(list), (std::vector<Seg>{{kId, 0, 100}})) << c.name;
        EXPECT_EQ(list.GetLength(), 100) << c.name;
    }
}

TEST(MP3LosslessContext, ListenersAndNotifications)
{
    struct Counter : LMP3LosslessModeListener
    {
        int calls = 0;
        bool last = false;
        void OnLosslessModeChanged(bool on) override
        {
            ++calls;
            last = on;
        }
    };
    LMP3LosslessContext context;
    Counter a, b;
    context.AddListener(&a);
    // Adding the same listener twice registers it once, so a single removal is enough to empty the
    // context.
    context.AddListener(&a);
    EXPECT_EQ(context.ListenerCount(), 1u);
    context.RemoveListener(&a);
    EXPECT_EQ(context.ListenerCount(), 0u);

    a.SetContext(&context);
    b.SetContext(&context);
    context.SetLossless(true);
    // Setting the mode it already has notifies nobody, which keeps the count at 1.
    context.SetLossless(true);
    EXPECT_EQ(a.calls, 1);
    EXPECT_TRUE(a.last);
    EXPECT_TRUE(b.CallContext());
    // Detaching before the next change is why b stays at one call while a reaches two.
    b.SetContext(nullptr);
    context.SetLossless(false);
    EXPECT_EQ(a.calls, 2);
    EXPECT_EQ(b.calls, 1);
    {
        Counter gone;
        gone.SetContext(&context);
    }
    // The destroyed listener took itself off the context, and b left earlier, so only a remains.
    EXPECT_EQ(context.ListenerCount(), 1u);

    // A short-lived context lets go of the listeners that outlive it.
    Counter outlives;
    {
        LMP3LosslessContext scoped;
        outlives.SetContext(&scoped);
        scoped.SetLossless(true);
    }
    EXPECT_EQ(outlives.GetContext(), nullptr);
    EXPECT_FALSE(outlives.CallContext());
    outlives.SetContext(&context); // leaving the old context touches nothing freed
    EXPECT_EQ(context.ListenerCount(), 2u);
}

// Ignores the path and reports fixed facts, so the side file's contents need not be real MP3 data.
// It gives 100 - 1 = 99 audio frames, with 576 + 1000 = 1576 samples of delay and padding.
bool FakeMP3Reader(const char*, LMP3FileFacts* out)
{
    out->mpeg1 = true;
    out->frameCount = 100;
    out->firstAudioFrame = 1;
    out->samplesPerFrame = 1152;
    out->encoderDelay = 576;
    out->padding = 1000;
    return true;
}

// The copy of the user's MP3 is a cache file like the others: 0600 whatever
// the source's mode and the umask, never writable by others.
TEST_F(CutListEdit, LosslessSideFileCopyKeepsTheCacheModes)
{
    const std::string source = root_ + "/song.mp3";
    struct Case
    {
        mode_t umask;
        mode_t source;
    } cases[] = {{022, 0644}, {022, 0444}, {077, 0666}, {000, 0666}};
    for (const Case& c : cases) {
        WriteBytes(source, {0xFF, 0xFB, 0x90, 0x00});
        // Sets the mode explicitly, because the mode a file gets on creation depends on the umask
        // in force.
        ASSERT_EQ(chmod(source.c_str(), c.source), 0);
        // The umask belongs to the whole process, so it is changed for the copy alone and put back
        // before anything else runs.
        const mode_t saved = umask(c.umask);
        CopyLosslessSideFile(kId, source.c_str());
        umask(saved);
        struct stat st
        {
        };
        ASSERT_EQ(stat(PathOf(kId, ".orvomp3").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, kCacheFileMode) << std::oct << c.umask << " " << c.source;
        EXPECT_EQ(ReadBytes(PathOf(kId, ".orvomp3")), (std::vector<uint8_t>{0xFF, 0xFB, 0x90, 0x00}));
        ASSERT_EQ(chmod(source.c_str(), 0644), 0);
        // The name must be free after the last round, because symlink below fails if the path
        // exists.
        unlink(source.c_str());
    }

    // A linked MP3 is copied as a link; the file it names keeps its mode.
    const std::string real = root_ + "/real.mp3";
    WriteBytes(real, {0xFF, 0xFB});
    ASSERT_EQ(chmod(real.c_str(), 0644), 0);
    ASSERT_EQ(symlink(real.c_str(), source.c_str()), 0);
    // Changing a mode through a link reaches the file it names, so forcing the cache mode on the
    // copied link would alter the user's own file.
    CopyLosslessSideFile(kId, source.c_str());
    struct stat st
    {
    };
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(CutListEdit, LosslessModeShowsAndHidesDelayAndPadding)
{
    SetMP3FactsReader(&FakeMP3Reader);
    WriteBytes(PathOf(kId, ".orvomp3"), {0xFF, 0xFB});
    EXPECT_FALSE(HasLosslessSideFile(kSilenceCacheId));

    // The samples without delay and padding: 99 * 1152 - 1576 = 112472. With an offset of 576 the
    // segment covers just these.
    const LSoundTime valid = 99 * 1152 - 1576;
    LCutListAudio list = Single(kId, valid, 576);
    EXPECT_TRUE(list.HasLosslessSegments());
    LMP3LosslessContext context;
    list.SetContext(&context);
    context.SetLossless(true);
    // Lossless mode moves the offset back to 0 and extends the length to 114048, which is exactly
    // 99 frames of 1152. validLength keeps the shorter value meanwhile, and switching off restores
    // the first bounds.
    EXPECT_EQ(Shape(list), (std::vector<Seg>{{kId, 0, valid + 576 + 1000}}));
    EXPECT_EQ(list.GetSegments().front().mp3.validLength, static_cast<uint64_t>(valid));
    context.SetLossless(false);
    EXPECT_EQ(Shape(list), (std::vector<Seg>{{kId, 576, valid}}));
    // The reader was installed through a free function and not on the list, so it is removed here
    // rather than left to the list's destruction.
    SetMP3FactsReader(nullptr);

    // Snapping: without a side file, a 1152 grid; not down at a boundary moves on.
    LCutListAudio plain = Single(kOther, 10000);
    LSoundTime out = 0;
    plain.SnapToMP3Frame(2304, false, false, &out);
    EXPECT_EQ(out, 3456);
    // The last flag asks for the nearest boundary and overrides the direction: 500 past 2304 is
    // under half a frame (576) and goes back, while 600 goes on to 3456. Without it, the same 600
    // rounds down.
    plain.SnapToMP3Frame(2304 + 500, true, true, &out);
    EXPECT_EQ(out, 2304);
    plain.SnapToMP3Frame(2304 + 600, true, true, &out);
    EXPECT_EQ(out, 3456);
    plain.SnapToMP3Frame(2304 + 600, true, false, &out);
    EXPECT_EQ(out, 2304);
}

} // namespace
