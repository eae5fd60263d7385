/*
 * Tests the marker list that is kept inside a tag set as numbered text keys, together with its
 * shared sample rate and position type. Markers go in through AddMarkerTag, which reports nothing
 * to these tests, so refusals are seen through the marker count. The remaining tests cover
 * conversion to milliseconds, the choice of a free id and the chapter list built from the markers.
 */
#include "audio/meta/tags/marker_tags.h"

#include <gtest/gtest.h>

namespace {

// End equals position unless a test changes it. The rate matters for sample positions (type 1) and
// may stay 0 for milliseconds (type 0).
MarkerTag Marker(uint32_t id, const char* name, int64_t position, uint32_t type, uint32_t rate = 0)
{
    MarkerTag m;
    m.id = id;
    m.name = name;
    m.position = m.end = position;
    m.positionType = type;
    m.rate = rate;
    return m;
}

TEST(MarkerTags, IdsRatesEqualMarkersAndClearing)
{
    TagSet tags;
    tags.Set("TITLE", "Song");
    EXPECT_EQ(NextMarkerId(tags), 1u);
    SetMarkerSampleRate(&tags, 8000);
    SetTagNumber(&tags, "marker_postype", 1);

    MarkerTag a = Marker(1, "a", 100, 1, 8000);
    AddMarkerTag(&tags, a);
    // Same position as "a" but another name, which is enough to make it a different marker.
    MarkerTag c = Marker(3, "c", 100, 1, 8000);
    AddMarkerTag(&tags, c);
    // The free id between the two; an equal marker and a foreign rate are refused.
    EXPECT_EQ(NextMarkerId(tags), 2u);
    AddMarkerTag(&tags, a);
    AddMarkerTag(&tags, Marker(5, "other", 100, 1, 44100));
    EXPECT_EQ(MarkerTagCount(tags), 2);
    // The result is an index counted from 0, not the id: "c" has id 3 and index 1, and its keys
    // begin with "marker_1_".
    EXPECT_EQ(FindMarkerTag(tags, c), 1);
    MarkerTag read;
    ASSERT_TRUE(GetMarkerTag(tags, 1, &read));
    EXPECT_EQ(read.name, "c");
    EXPECT_EQ(read.id, 3u);
    EXPECT_EQ(read.position, 100);
    EXPECT_EQ(read.rate, 8000u);
    EXPECT_STREQ(tags.Get("marker_1_posend"), "100");
    EXPECT_STREQ(tags.Get("marker_1_postype"), "1");
    // Two markers occupy indexes 0 and 1, so 2 is the first one past the end.
    EXPECT_FALSE(GetMarkerTag(tags, 2, &read));

    // Clearing leaves the other tags, the list's rate and position type.
    ClearMarkerTags(&tags);
    EXPECT_EQ(MarkerTagCount(tags), 0);
    EXPECT_STREQ(tags.Get("marker_count"), "0");
    // Walks the whole map, since a count of 0 alone would not reveal leftover keys. A digit right
    // after "marker_" marks an entry such as "marker_1_posend"; "marker_count" and the list
    // settings have a letter there and may stay. The size test comes first so that key[7] exists.
    for (LStringMapNode* n = tags.Map().First(); n; n = LStringMap::Next(n))
        EXPECT_FALSE(n->key.size() > 7 && n->key.compare(0, 7, "marker_") == 0 && isdigit(n->key[7])) << n->key;
    EXPECT_STREQ(tags.Get("marker_samplerate"), "8000");
    EXPECT_STREQ(tags.Get("marker_postype"), "1");
    EXPECT_STREQ(tags.Get("TITLE"), "Song");
}

// Samples become position * 1000 / rate, rounded towards zero: 47 at 48000 Hz is 0.98 ms and gives
// 0, and -8000 at 8000 Hz gives -1000. A missing, zero or negative rate gives 0 instead of a
// division.
TEST(MarkerTags, PositionsInMilliseconds)
{
    struct Case
    {
        const char* rate; // null: no "marker_samplerate"
        int64_t position;
        uint32_t type;
        int64_t ms;
    } cases[] = {
        {"44100", 44100, 1, 1000},
        {"44100", 22050, 1, 500},
        {"48000", 47, 1, 0},
        {nullptr, 44100, 1, 0},
        {"0", 44100, 1, 0},
        {"-5", 44100, 1, 0},
        {"44100", 1234, 0, 1234},           // milliseconds pass unchanged
        {nullptr, 1234, 2, 1234},            // so does an unknown type
        {"8000", -8000, 1, -1000},
        // The plain product with 1000 would overflow 64 bits.
        {"192000", 60552000000000000, 1, 315375000000000},
    };
    for (const Case& c : cases) {
        TagSet tags;
        if (c.rate)
            tags.Set("marker_samplerate", c.rate);
        EXPECT_EQ(PositionToMs(tags, c.position, c.type), c.ms) << c.position << " at " << (c.rate ? c.rate : "-");
    }
}

// Identity is the exact name plus the start in milliseconds. "Verse" differs from "verse" by case,
// and one millisecond is enough to separate two markers.
TEST(MarkerTags, MarkersAreTheSameByNameAndTime)
{
    TagSet tags;
    SetMarkerSampleRate(&tags, 44100);
    AddMarkerTag(&tags, Marker(1, "verse", 1000, 0));
    // 44,100 frames at 44,100 Hz is the same second: refused, whatever the id or end.
    MarkerTag same = Marker(7, "verse", 44100, 1, 44100);
    // An end far from the start must not stop the two from being equal.
    same.end = 99999;
    EXPECT_EQ(FindMarkerTag(tags, same), 0);
    AddMarkerTag(&tags, same);
    EXPECT_EQ(MarkerTagCount(tags), 1);
    EXPECT_EQ(FindMarkerTag(tags, Marker(1, "Verse", 1000, 0)), -1);
    EXPECT_EQ(FindMarkerTag(tags, Marker(1, "verse", 1001, 0)), -1);

    // A sample marker needs the list's rate, also when the list has none.
    TagSet bare;
    AddMarkerTag(&bare, Marker(1, "x", 10, 1, 8000));
    EXPECT_EQ(MarkerTagCount(bare), 0);
    // The same marker in milliseconds is accepted although its rate still differs from the list's,
    // so the rate is checked for sample positions only.
    AddMarkerTag(&bare, Marker(1, "x", 10, 0, 8000));
    EXPECT_EQ(MarkerTagCount(bare), 1);
}

// The order in which ids were added does not matter: 3, 1, 2 leaves no gap and gives 4, while 2, 3
// gives 1.
TEST(MarkerTags, NextFreeIdFillsTheFirstGap)
{
    struct Case
    {
        std::vector<uint32_t> ids;
        uint32_t next;
    } cases[] = {{{}, 1}, {{1, 2, 4}, 3}, {{2, 3}, 1}, {{3, 1, 2}, 4}};
    for (const Case& c : cases) {
        TagSet tags;
        int64_t position = 0;
        // Every marker is named "m", so each needs its own position; at equal times all but the
        // first would be refused as duplicates.
        for (uint32_t id : c.ids)
            AddMarkerTag(&tags, Marker(id, "m", position += 10, 0));
        ASSERT_EQ(MarkerTagCount(tags), int32_t(c.ids.size()));
        EXPECT_EQ(NextMarkerId(tags), c.next) << c.ids.size();
    }
}

// The later marker is added first and must stay first, so the list is not sorted by time. Starts
// count in units of 100 ns, 10000 to the millisecond: 96000 samples at 48000 Hz are 2000 ms, or
// 20,000,000. A title of 300 letters is cut to 254.
TEST(MarkerTags, ChapterListKeepsOrderInHundredNanoseconds)
{
    TagSet tags;
    SetMarkerSampleRate(&tags, 48000);
    SetTagNumber(&tags, "marker_postype", 1);
    const std::string longName(300, 'n');
    AddMarkerTag(&tags, Marker(1, "late", 96000, 1, 48000));
    AddMarkerTag(&tags, Marker(2, longName.c_str(), 24000, 1, 48000));
    const std::vector<MarkerChapter> chapters = MarkerChapterList(tags);
    ASSERT_EQ(chapters.size(), 2u);
    EXPECT_EQ(chapters[0].title, "late");
    EXPECT_EQ(chapters[0].start, 2000u * 10000);
    EXPECT_EQ(chapters[1].title, std::string(254, 'n'));
    EXPECT_EQ(chapters[1].start, 500u * 10000);

    TagSet ms;
    AddMarkerTag(&ms, Marker(1, "a", 1500, 0));
    ASSERT_EQ(MarkerChapterList(ms).size(), 1u);
    EXPECT_EQ(MarkerChapterList(ms)[0].start, 15000000u);
}

} // namespace
