#include "audio/meta/tags/marker_tags.h"

#include <gtest/gtest.h>

TEST(MarkerTags, IdsRatesEqualMarkersAndClearing)
{
    TagSet tags;
    tags.Set("TITLE", "Song");
    EXPECT_EQ(NextMarkerId(tags), 1u);
    SetMarkerSampleRate(&tags, 8000);

    MarkerTag a;
    a.id = 1;
    a.name = "a";
    a.position = a.end = 100;
    a.positionType = 1;
    a.rate = 8000;
    AddMarkerTag(&tags, a);
    MarkerTag c = a;
    c.id = 3;
    c.name = "c";
    AddMarkerTag(&tags, c);
    // The free id between the two; an equal marker and a foreign rate are refused.
    EXPECT_EQ(NextMarkerId(tags), 2u);
    AddMarkerTag(&tags, a);
    MarkerTag other = a;
    other.name = "other";
    other.rate = 44100;
    AddMarkerTag(&tags, other);
    EXPECT_EQ(MarkerTagCount(tags), 2);
    EXPECT_EQ(FindMarkerTag(tags, c), 1);
    MarkerTag read;
    ASSERT_TRUE(GetMarkerTag(tags, 1, &read));
    EXPECT_EQ(read.name, "c");
    EXPECT_EQ(read.id, 3u);
    EXPECT_EQ(read.position, 100);
    EXPECT_FALSE(GetMarkerTag(tags, 2, &read));

    // Clearing leaves the other tags.
    ClearMarkerTags(&tags);
    EXPECT_EQ(MarkerTagCount(tags), 0);
    EXPECT_EQ(tags.Get("marker_0_name"), nullptr);
    EXPECT_EQ(tags.Get("marker_samplerate"), nullptr);
    EXPECT_STREQ(tags.Get("TITLE"), "Song");
}
