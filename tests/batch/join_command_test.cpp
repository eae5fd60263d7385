// What the Batch Join command offers: saved files by path, the others marked
// "*", files without audio left out, and each file's regions right after it
// by file name, in the region list's order.

#include "batch/join_command.h"

#include "tests/editor/commands/sox_sound_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class JoinCandidates : public SoxSoundFixture
{
};

RegionNode Region(const char* name, const char* fileName, LSoundTime start, LSoundTime end)
{
    RegionNode r;
    r.name = name;
    r.fileName = fileName;
    r.start = start;
    r.end = end;
    return r;
}

TEST_F(JoinCandidates, FilesThenTheirRegionsInWindowOrder)
{
    LCutListAudio sound, empty;
    MakeTake(4410, &sound);
    const std::string saved = root_ + "/saved.wav";
    ASSERT_EQ(system(("cp '" + root_ + "/take.wav' '" + saved + "'").c_str()), 0);
    const std::vector<BatchJoinDocument> documents = {
        {saved, false, &sound},                     // saved and on disk
        {root_ + "/edited.wav", true, &sound},      // modified
        {root_ + "/Untitled 1.wav", false, &sound}, // never saved: no file
        {root_ + "/silent.wav", false, &empty},     // no audio: left out
        {root_ + "/none.wav", false, nullptr},      // no sound at all
    };
    const RegionList regions = {
        Region("Intro", "edited.wav", 0, 100), Region("Outro", "saved.wav", 4000, 4410),
        Region("Chorus", "saved.wav", 10, 20), Region("Other", "SAVED.WAV", 0, 5), // case differs
        Region("Lost", "silent.wav", 0, 10),
    };
    ResetBatchJoinItemCounter();
    std::list<BatchJoinItem> items;
    GatherBatchJoinCandidates(documents, regions, &items);
    struct Expected
    {
        std::string name;
        uint32_t kind;
        LSoundTime start, end;
        uint64_t id;
    };
    const std::vector<Expected> expected = {
        {saved, kJoinItemSavedFile, 0, 0, 0},   {"Outro", kJoinItemRegion, 4000, 4410, 1},
        {"Chorus", kJoinItemRegion, 10, 20, 2}, {root_ + "/edited.wav*", kJoinItemModifiedFile, 0, 0, 3},
        {"Intro", kJoinItemRegion, 0, 100, 4},  {root_ + "/Untitled 1.wav*", kJoinItemModifiedFile, 0, 0, 5},
    };
    ASSERT_EQ(items.size(), expected.size());
    size_t i = 0;
    for (const BatchJoinItem& item : items) {
        const Expected& e = expected[i++];
        EXPECT_EQ(item.name, e.name) << i;
        EXPECT_EQ(item.kind, e.kind) << i;
        EXPECT_EQ(item.start, e.start) << i;
        EXPECT_EQ(item.end, e.end) << i;
        EXPECT_EQ(item.id, e.id) << i;
        EXPECT_EQ(item.sound, &sound) << i;
    }
}

} // namespace
