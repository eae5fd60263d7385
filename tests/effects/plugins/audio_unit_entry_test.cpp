/*
 * Tests audio unit entries: how two compare, their plain fields, a component lookup that finds
 * nothing, use counting through the reference type, and the freeing of a buffer pair list. Entries
 * live on the heap and start with one use held by their creator, so a test ends that use with
 * Release and must not touch the entry once its last use is gone. Deletions are tallied in one
 * counter shared by the tests, which is why a test that reads it sets it to zero first.
 */
#include "effects/plugins/audio_unit_entry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Takes exactly four characters plus the terminator; another length does not compile. The first
// character lands in the top byte, so "appl" gives 0x6170706C.
constexpr uint32_t FourCC(const char (&s)[5])
{
    // Going through uint8_t keeps a character above 127 from sign-extending over the higher bytes.
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
           uint32_t(uint8_t(s[3]));
}

int gDeleted = 0;

struct CountedEntry : LAudioUnitEntry
{
    ~CountedEntry() override { ++gDeleted; }
};

CountedEntry* Make(const char* name, int32_t kind, uint32_t type, uint32_t sub, uint32_t maker)
{
    auto* e = new CountedEntry;
    e->SetName(name);
    e->kind = kind;
    e->description = {type, sub, maker, 7, 9};
    return e;
}

TEST(AudioUnitEntry, EqualityComparesTheComponentOfAudioUnitEntries)
{
    struct Case
    {
        // The first row matches the entry it is compared with; each later row changes one field
        // alone, so a failure points to that field.
        int32_t otherKind;
        uint32_t type, sub, maker;
        bool equal;
    } cases[] = {
        {2, FourCC("aufx"), FourCC("dely"), FourCC("appl"), true},
        {1, FourCC("aufx"), FourCC("dely"), FourCC("appl"), false},
        {0, FourCC("aufx"), FourCC("dely"), FourCC("appl"), false},
        {2, FourCC("aumu"), FourCC("dely"), FourCC("appl"), false},
        {2, FourCC("aufx"), FourCC("dist"), FourCC("appl"), false},
        {2, FourCC("aufx"), FourCC("dely"), FourCC("acme"), false},
    };
    CountedEntry* a = Make("Delay", 2, FourCC("aufx"), FourCC("dely"), FourCC("appl"));
    for (const Case& c : cases) {
        CountedEntry* b = Make("Another name", c.otherKind, c.type, c.sub, c.maker);
        b->description.componentFlags = 1234; // flags never count
        EXPECT_EQ(a->Equals(*b), c.equal) << c.otherKind;
        EXPECT_EQ(a->Differs(*b), !c.equal);
        b->Release();
    }
    a->Release();
}

TEST(AudioUnitEntry, PlainFields)
{
    CountedEntry* e = Make("", 2, FourCC("aumu"), FourCC("dls "), FourCC("appl"));
    e->SetName(std::string(400, 'n').c_str());
    EXPECT_EQ(std::string(e->GetName()), std::string(259, 'n'));
    EXPECT_EQ(e->GetDisplayName(), e->GetName());
    e->SetValue(-3);
    EXPECT_EQ(e->GetValue(), -3);
    EXPECT_TRUE(e->IsInstrument());
    EXPECT_TRUE(e->IsPresent());
    e->description.componentType = FourCC("aufx");
    EXPECT_FALSE(e->IsInstrument());
    e->Release();
}

TEST(AudioUnitEntry, NoComponentIsEverFoundOrCreated)
{
    gDeleted = 0;
    for (bool valid : {false, true}) {
        CountedEntry* e = Make("Synth", 2, FourCC("aumu"), FourCC("dls "), FourCC("appl"));
        e->valid = valid;
        EXPECT_FALSE(FindAudioUnitComponent(e->description));
        EXPECT_EQ(e->CreateProcess(), nullptr) << valid;
        EXPECT_EQ(e->useCount, 1) << "the original keeps only its creator's use";
        e->Release();
    }
    EXPECT_EQ(gDeleted, 2) << "no copy was counted, and each original went";
}

TEST(AudioUnitEntryRef, TheLastReferenceDeletesTheEntry)
{
    gDeleted = 0;
    CountedEntry* e = Make("Reverb", 2, FourCC("aufx"), FourCC("rvb2"), FourCC("appl"));
    {
        // The reference adds its own use, making two, so the Release below leaves one.
        LAudioUnitEntryRef first(e);
        e->Release(); // the creator lets go: the reference holds it
        {
            LAudioUnitEntryRef second(first);
            EXPECT_EQ(e->useCount, 2);
            EXPECT_FALSE(second.IsInstrument());
        }
        EXPECT_EQ(gDeleted, 0);
        EXPECT_EQ(e->useCount, 1);
        LAudioUnitEntryRef assigned;
        assigned = first;
        // Self-assignment must leave the count alone: first and assigned still make two.
        assigned = assigned;
        EXPECT_EQ(e->useCount, 2);
    }
    EXPECT_EQ(gDeleted, 1);
    LAudioUnitEntryRef none;
    EXPECT_FALSE(none.IsInstrument());
}

TEST(AudioUnitBufferPairs, FreesNodesAndBuffers)
{
    LBufferPairNode* head = nullptr;
    for (int i = 0; i < 3; ++i) {
        // The middle node has no first buffer, so freeing must cope with null there.
        auto* n = new LBufferPairNode;
        n->next = head;
        n->first = i == 1 ? nullptr : new float[8];
        n->second = new float[4];
        head = n;
    }
    FreeBufferPairList(head); // the sanitizer build reports a leak or a mismatched delete
    EXPECT_EQ(head, nullptr);
    // The head is null by now: freeing an empty list must do nothing.
    FreeBufferPairList(head);
}

} // namespace
