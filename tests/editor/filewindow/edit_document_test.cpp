/*
 * Exercises the edit document: its 32-slot undo ring, saved-state flags, path building, file time
 * record and reference-counted lifetime. A push moves the index one slot on, stores the live state
 * there and empties the two slots after it; undo and redo then walk the index back and forth over
 * what is stored. The tests set the document's public fields before they push, because a push
 * records whatever those fields hold at that moment. Where real sound is needed, a rendered cache
 * file's use count shows which cut lists still hold a reference to it.
 */
#include "core/settings/settings_store.h"
#include "document_fixture.h"
#include "editor/filewindow/edit_document.h"

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Adds the file time alert to the sandbox. The alert is switched by a free function rather than
// per document, so a test that turns it off would otherwise affect the tests that run after it.
class EditDocument : public DocumentFixture
{
protected:
    void SetUp() override
    {
        // The base goes first because it points HOME and the XDG folders at the temporary folder;
        // settings touched before that would be the user's own.
        DocumentFixture::SetUp();
        SetFileModAlertEnabled(true);
    }
    void TearDown() override
    {
        // Restored while the temporary folder still exists, since the base class deletes it in the
        // next step.
        SetFileModAlertEnabled(true);
        DocumentFixture::TearDown();
    }

    // Cursor stamps make each pushed state tell which push it was.
    static void PushNumbered(KREditDocument* doc, int from, int to)
    {
        // Slot and live state get different cursors: push 3 stores 30 and leaves 35 in the
        // document. A test can therefore tell a restored slot from the state the last action made.
        // Both bounds are included, and numbering from 1 on a new document puts push n in slot n
        // modulo 32.
        for (int n = from; n <= to; ++n) {
            doc->cursor = n * 10;
            doc->PushUndoState(("Act " + std::to_string(n)).c_str(), true);
            doc->cursor = n * 10 + 5; // what the action made
        }
    }

    // Lists the slots in ring position order, not in push order, so after a wrap the newest states
    // come before the oldest ones.
    static std::vector<int> FilledSlots(const KREditDocument& doc)
    {
        std::vector<int> out;
        for (uint32_t i = 0; i < kUndoRingSize; ++i)
            if (doc.Slot(i).HoldsState())
                out.push_back(int(i));
        return out;
    }
};

TEST_F(EditDocument, NewDocumentStateAndModifiedUntilCleared)
{
    LCutListAudio take;
    MakeTake(44100, &take);
    // MakeTake guarantees exactly one segment, so this id stands for the whole take and each copy
    // of the list adds one to its use count.
    uint16_t id = take.GetSegments().front().id;
    ASSERT_EQ(GetCacheUseCount(id), 1);
    {
        KREditDocument doc("/music/a/take.wav", take);
        EXPECT_EQ(GetCacheUseCount(id), 2) << "the document holds its own reference";
        EXPECT_EQ(doc.sound, take);
        EXPECT_EQ(doc.modified, 1);
        EXPECT_EQ(doc.projectModified, 1);
        EXPECT_EQ(doc.referenceCount.Get(), 0);
        EXPECT_EQ(doc.UndoIndex(), 0u);
        EXPECT_EQ(doc.OldestUndoSlot(), 0u);
        // The slots run from 0 to 31, so 32 points at none of them and means that no saved state
        // is marked.
        EXPECT_EQ(doc.RevertTarget(), 32u);
        EXPECT_EQ(doc.projectIndex, -1);
        EXPECT_STREQ(doc.Path(), "/music/a/take.wav");
        EXPECT_EQ(doc.cursor, 0);
        EXPECT_EQ(doc.selectionStart, 0);
        EXPECT_EQ(doc.selectionEnd, 0);
        EXPECT_EQ(doc.channelEditMode, 0);
        EXPECT_TRUE(doc.tags.Empty());
        for (uint32_t n : doc.chunkOrder)
            EXPECT_EQ(n, 0xFFFFFFFFu);
        // An unused slot is still a valid mono 44100 Hz list with no segments. Its two flags start
        // out differently: modified is 0, projectModified is 1.
        for (uint32_t i = 0; i < kUndoRingSize; ++i) {
            const UndoSlot& s = doc.Slot(i);
            EXPECT_FALSE(s.HoldsState()) << i;
            EXPECT_EQ(s.timeText[0], 0) << i;
            EXPECT_EQ(s.sound.GetRate(), 44100) << i;
            EXPECT_EQ(s.sound.GetChannels(), 1) << i;
            EXPECT_EQ(s.sound.SegmentCount(), 0u) << i;
            EXPECT_EQ(s.modified, 0) << i;
            EXPECT_EQ(s.projectModified, 1) << i;
        }
        doc.ClearModified();
        EXPECT_EQ(doc.modified, 0);
        EXPECT_EQ(doc.projectModified, 1) << "only the project writer clears it";
        // The mark goes one past the index, 0 + 1, because that is where the next push will store
        // the state that was just saved.
        EXPECT_EQ(doc.RevertTarget(), 1u);
    }
    EXPECT_EQ(GetCacheUseCount(id), 1);
}

// The end is the selection's end if there is a selection, otherwise the length of the sound, here
// 1000 frames. A spectral selection counts only when its band has some height: 300 to 3000 gives
// 200, while 1000 to 1000 falls back to 1000. Without sound the fallback is 0.
TEST_F(EditDocument, ProcessEndCases)
{
    LCutListAudio take;
    MakeTake(1000, &take);
    struct Case
    {
        LSoundTime start, end;
        int spectral, low, high;
        bool withSound;
        LSoundTime expected;
    } cases[] = {
        {100, 200, 0, 0, 0, true, 200},      {100, 200, 1, 1000, 1000, true, 1000}, // an empty band is no
                                                                                    // selection
        {100, 200, 1, 300, 3000, true, 200}, {50, 50, 0, 0, 0, true, 1000},         {0, 0, 0, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end << " band " << c.low << "-" << c.high);
        KREditDocument doc("x.wav", c.withSound ? take : LCutListAudio());
        doc.selectionStart = c.start;
        doc.selectionEnd = c.end;
        doc.spectralSelection = uint8_t(c.spectral);
        doc.lowFrequency = c.low;
        doc.highFrequency = c.high;
        EXPECT_EQ(doc.GetProcessEnd(), c.expected);
    }
}

// The title replaces the last path component, and the old extension is added if there was one. A
// title may carry its own folder: a relative one is resolved against the old folder, so ../b/Take
// 2 leaves /music/a for /music/b, and an absolute one replaces the folder. The test creates none
// of these folders.
TEST_F(EditDocument, SetFilePathKeepsFolderAndExtension)
{
    struct Case
    {
        const char* path;
        const char* title;
        const char* expected;
    } cases[] = {
        {"/music/a/take.wav", "Take 2", "/music/a/Take 2.wav"},
        {"Untitled 1", "Take 2", "Take 2"},
        {"/music/a/take.wav", "../b/Take 2", "/music/b/Take 2.wav"},
        {"/music/a/take.wav", "./Take 3", "/music/a/Take 3.wav"},
        {"/take", "Take 2", "/Take 2"},
        {"/music/a/take.wav", "/elsewhere/x", "/elsewhere/x.wav"},
    };
    for (const Case& c : cases) {
        KREditDocument doc(c.path, LCutListAudio());
        doc.SetFilePath(c.title);
        EXPECT_STREQ(doc.Path(), c.expected) << c.path << " + " << c.title;
    }
}

// A folder deeper than 259 bytes: a cut path would name another file.
TEST_F(EditDocument, SetFilePathKeepsALongFolderWhole)
{
    std::string folder = "/music";
    // Each turn adds 26 characters to the first 6, so the loop stops after 16 turns with a folder
    // of 422 characters.
    while (folder.size() < 400)
        folder += "/a rather long folder name";
    KREditDocument doc((folder + "/take.wav").c_str(), LCutListAudio());
    doc.SetFilePath("Take 2");
    EXPECT_EQ(std::string(doc.Path()), folder + "/Take 2.wav");
}

// Callers without a document still get a usable list: the same empty one on each call, so the
// pointer can be compared and needs no freeing. With a document, the result points into it and is
// valid only as long as the document lives.
TEST_F(EditDocument, SharedEmptyCutListForNoDocument)
{
    const LCutListAudio* a = GetDocumentCutList(nullptr);
    const LCutListAudio* b = GetDocumentCutList(nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->GetRate(), 44100);
    EXPECT_EQ(a->GetChannels(), 1);
    EXPECT_EQ(a->GetLength(), 0);
    KREditDocument doc("x.wav", LCutListAudio());
    EXPECT_EQ(GetDocumentCutList(&doc), &doc.sound);
}

TEST_F(EditDocument, FileModTimeFollowsTheAlertSetting)
{
    std::string file = root_ + "/song.wav";
    FILE* f = fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fclose(f);
    // Both times are fixed, access first and modification second, so the expected value does not
    // depend on when the test runs.
    utimbuf times{1700000000, 1700000000};
    ASSERT_EQ(utime(file.c_str(), &times), 0);

    KREditDocument doc(file.c_str(), LCutListAudio());
    EXPECT_EQ(doc.fileTimeAtLoad, 1700000000);
    EXPECT_EQ(doc.fileTimeLastSeen, 1700000000);

    KREditDocument missing((root_ + "/gone.wav").c_str(), LCutListAudio());
    EXPECT_EQ(missing.fileTimeAtLoad, 0);
    EXPECT_EQ(missing.fileTimeLastSeen, 0);

    // Off: the times stay as they were, and stay so after the setting is on again.
    ASSERT_TRUE(WriteSettingString(kSettingsCurrentUser, "Settings", "FileModAlert", "0"));
    times = {1710000000, 1710000000};
    ASSERT_EQ(utime(file.c_str(), &times), 0);
    // This call finds the setting at 0 and switches the alert off, leaving the recorded times
    // alone although the file's time has moved on.
    doc.RecordFileModTime();
    EXPECT_EQ(doc.fileTimeAtLoad, 1700000000);
    ASSERT_TRUE(WriteSettingString(kSettingsCurrentUser, "Settings", "FileModAlert", "1"));
    // Writing 1 to the store is not enough, because the off state is remembered outside it. Only
    // the explicit call further down lets the newer time be recorded.
    doc.RecordFileModTime();
    EXPECT_EQ(doc.fileTimeAtLoad, 1700000000) << "the alert stays off until the options turn it on";
    SetFileModAlertEnabled(true);
    doc.RecordFileModTime();
    EXPECT_EQ(doc.fileTimeAtLoad, 1710000000);
    EXPECT_EQ(doc.fileTimeLastSeen, 1710000000);
}

// Two slots after the index are kept empty, so at most 30 of the 32 hold a state. Push 31 lands in
// slot 31 and empties slots 0 and 1, which makes slot 2 the oldest; push 40 lands in slot 8,
// empties 9 and 10 and leaves 11 as the oldest.
TEST_F(EditDocument, FortyPushesWrapTheRing)
{
    KREditDocument doc("x.wav", LCutListAudio());
    struct Step
    {
        int pushes;
        uint32_t index, oldest;
    } steps[] = {{1, 1, 1}, {30, 30, 1}, {31, 31, 2}, {32, 0, 3}, {40, 8, 11}};
    int done = 0;
    for (const Step& s : steps) {
        // The push counts in the table are totals, so each step adds only the difference: from 1
        // to 30 it pushes numbers 2 to 30.
        PushNumbered(&doc, done + 1, s.pushes);
        done = s.pushes;
        EXPECT_EQ(doc.UndoIndex(), s.index) << s.pushes << " pushes";
        EXPECT_EQ(doc.OldestUndoSlot(), s.oldest) << s.pushes << " pushes";
        EXPECT_FALSE(doc.CanRedo()) << "no redo right after a push";
        // At index 31 this asks for slots 32 and 33, so it relies on Slot to wrap its argument to
        // 0 and 1.
        EXPECT_FALSE(doc.Slot(s.index + 1).HoldsState());
        EXPECT_FALSE(doc.Slot(s.index + 2).HoldsState());
    }
    std::vector<int> expected; // 0 to 8 and 11 to 31: thirty states
    for (int i = 0; i < 32; ++i)
        if (i != 9 && i != 10)
            expected.push_back(i);
    EXPECT_EQ(FilledSlots(doc), expected);
    // Slot k holds the push that landed there last: push 40 in slot 8, push 11 in slot 11.
    EXPECT_STREQ(doc.Slot(8).actionName, "Act 40");
    EXPECT_EQ(doc.Slot(8).cursor, 400);
    EXPECT_STREQ(doc.Slot(0).actionName, "Act 32");
    EXPECT_STREQ(doc.Slot(11).actionName, "Act 11");
}

// Undo restores the slot at the index and then steps back; redo restores the slot two past the
// index and then steps forward. The slot two ahead is the right one because each slot holds the
// state before its action, so the result of an action lies in the slot after it.
TEST_F(EditDocument, UndoAcrossTheWrapThenRedoBack)
{
    KREditDocument doc("x.wav", LCutListAudio());
    PushNumbered(&doc, 1, 40);
    ASSERT_EQ(doc.cursor, 405);
    // The first undo pushes the present state as "Redo" into slot 9, which
    // empties slots 10 and 11: push 12 becomes the oldest, so the undos run
    // back to the state before push 13.
    std::vector<LSoundTime> undone;
    // Stops with the index on the oldest slot, which cannot be undone itself. Pushes 40 down to 13
    // make 28 undos, and 8 - 28 wraps to 12. The size check ends the loop if CanUndo never turns
    // false.
    while (doc.CanUndo()) {
        ASSERT_NE(doc.Undo(), 0);
        undone.push_back(doc.cursor);
        ASSERT_LE(undone.size(), 40u);
    }
    std::vector<LSoundTime> expectedUndone;
    for (int n = 40; n >= 13; --n)
        expectedUndone.push_back(n * 10);
    EXPECT_EQ(undone, expectedUndone);
    EXPECT_STREQ(doc.Slot(9).actionName, "Redo");
    EXPECT_EQ(doc.Slot(9).cursor, 405);
    EXPECT_EQ(doc.UndoIndex(), 12u);
    EXPECT_EQ(doc.Undo(), 0) << "nothing left to undo";

    std::vector<LSoundTime> redone;
    // The first redo, at index 12, restores slot 14 with cursor 140. The 28th, at index 7,
    // restores slot 9, the live state saved by the first undo, and leaves the index at 8.
    while (doc.CanRedo()) {
        ASSERT_NE(doc.Redo(), 0);
        redone.push_back(doc.cursor);
        ASSERT_LE(redone.size(), 40u);
    }
    std::vector<LSoundTime> expectedRedone;
    for (int n = 14; n <= 40; ++n)
        expectedRedone.push_back(n * 10);
    expectedRedone.push_back(405);
    EXPECT_EQ(redone, expectedRedone);
    EXPECT_EQ(doc.UndoIndex(), 8u);
    EXPECT_EQ(doc.Redo(), 0);

    // A push after undoing cuts the redo chain off.
    ASSERT_NE(doc.Undo(), 0);
    ASSERT_NE(doc.Undo(), 0);
    EXPECT_TRUE(doc.CanRedo());
    // Two undos moved the index from 8 to 6. This push takes slot 7 and empties 8 and 9, and slot
    // 9 is the one a redo from index 7 would need.
    doc.PushUndoState("Paste", true);
    EXPECT_FALSE(doc.CanRedo());
    EXPECT_FALSE(doc.Slot(doc.UndoIndex() + 1).HoldsState());
    EXPECT_FALSE(doc.Slot(doc.UndoIndex() + 2).HoldsState());
}

// The undo name comes from the slot at the index, but only if the slot before it holds a state as
// well. The redo name comes from the slot one past the index, although the state it leads to lies
// two past.
TEST_F(EditDocument, UndoAndRedoNameTheStepTheyTake)
{
    KREditDocument doc("x.wav", LCutListAudio());
    auto names = [&doc] {
        return std::make_pair(std::string(doc.UndoActionName()), std::string(doc.RedoActionName()));
    };
    using Names = std::pair<std::string, std::string>;
    EXPECT_EQ(names(), Names("", ""));
    doc.PushUndoState("Load File", true);
    EXPECT_EQ(names(), Names("", "")) << "the loaded state is not a step back";
    doc.PushUndoState("Cut", true);
    EXPECT_EQ(names(), Names("Cut", ""));
    doc.PushUndoState("Paste", true);
    EXPECT_EQ(names(), Names("Paste", ""));
    ASSERT_NE(doc.Undo(), 0);
    // Paste was stored in slot 3 and the undo left the index at 2, so slot 2 names the next undo
    // and slot 3 the redo.
    EXPECT_EQ(names(), Names("Cut", "Paste"));
    ASSERT_NE(doc.Undo(), 0);
    EXPECT_EQ(names(), Names("", "Cut"));
    ASSERT_NE(doc.Redo(), 0);
    EXPECT_EQ(names(), Names("Cut", "Paste"));
    ASSERT_NE(doc.Redo(), 0);
    EXPECT_EQ(names(), Names("Paste", ""));

    // Index 0 looks back at slot 31.
    KREditDocument wrapped("y.wav", LCutListAudio());
    PushNumbered(&wrapped, 1, 32);
    ASSERT_EQ(wrapped.UndoIndex(), 0u);
    EXPECT_STREQ(wrapped.UndoActionName(), "Act 32");
    ASSERT_NE(wrapped.Undo(), 0);
    EXPECT_STREQ(wrapped.UndoActionName(), "Act 31");
    EXPECT_STREQ(wrapped.RedoActionName(), "Act 32");
}

// The return value tells the caller which flag came back with the state. Slot 2 was stored with
// modified at 0, so undo reports the unmodified event; the flag was 1 when that undo saved the
// live state for redo, so redo reports the modified one.
TEST_F(EditDocument, UndoAndRedoTellWhetherTheSavedStateCameBack)
{
    KREditDocument doc("x.wav", LCutListAudio());
    doc.PushUndoState("Load File", true);
    doc.ClearModified(); // saved: the next undo lands in slot 2
    EXPECT_EQ(doc.RevertTarget(), 2u);
    doc.cursor = 10;
    doc.PushUndoState("Cut", true); // slot 2: the saved state
    doc.modified = 1;
    EXPECT_EQ(doc.Undo(), kEventRestoredUnmodified);
    EXPECT_EQ(doc.modified, 0);
    EXPECT_EQ(doc.Redo(), kEventRestoredModified);
    EXPECT_EQ(doc.modified, 1);
}

TEST_F(EditDocument, DiscardAndClearModifiedAtTheWrap)
{
    KREditDocument doc("x.wav", LCutListAudio());
    doc.PushUndoState("Cut", true);
    doc.DiscardLastUndoState();
    EXPECT_EQ(doc.UndoIndex(), 0u);
    EXPECT_FALSE(doc.Slot(1).HoldsState());
    // Discarding steps the index back without checking that anything is stored, so a caller must
    // pair each discard with a push of its own.
    doc.DiscardLastUndoState();
    EXPECT_EQ(doc.UndoIndex(), 31u) << "31 after 0";

    KREditDocument wrapped("x.wav", LCutListAudio());
    PushNumbered(&wrapped, 1, 31);
    ASSERT_EQ(wrapped.UndoIndex(), 31u);
    // The mark is taken from 31 + 1 and has to wrap to slot 0. Left at 32, it would read as no
    // mark.
    wrapped.ClearModified();
    EXPECT_EQ(wrapped.RevertTarget(), 0u);
    for (uint32_t i = 0; i < kUndoRingSize; ++i)
        EXPECT_EQ(wrapped.Slot(i).modified, i == 0 ? 0 : 1) << i;
}

// A selection that is empty, in time or in its spectral band, is stored as the cursor position at
// both ends, so restoring it gives a plain cursor. With the cursor at 77, 150..150 and the band
// 500 to 500 both become 77..77.
TEST_F(EditDocument, PushStoresTheStateAsTheRingSays)
{
    KREditDocument doc("x.wav", LCutListAudio());
    struct Case
    {
        LSoundTime start, end;
        int spectral, low, high;
        LSoundTime savedStart, savedEnd;
    } cases[] = {
        {100, 200, 0, 0, 0, 100, 200},
        {150, 150, 0, 0, 0, 77, 77},
        {100, 200, 1, 500, 500, 77, 77},
        {100, 200, 1, 500, 900, 100, 200},
    };
    for (const Case& c : cases) {
        doc.selectionStart = c.start;
        doc.selectionEnd = c.end;
        doc.spectralSelection = uint8_t(c.spectral);
        doc.lowFrequency = c.low;
        doc.highFrequency = c.high;
        doc.cursor = 77;
        doc.PushUndoState("Delete", true);
        const UndoSlot& s = doc.Slot(doc.UndoIndex());
        EXPECT_EQ(s.selectionStart, c.savedStart) << c.start << ".." << c.end;
        EXPECT_EQ(s.selectionEnd, c.savedEnd) << c.start << ".." << c.end;
        EXPECT_EQ(s.cursor, 77);
    }

    // Longer than a slot's name can hold: the push keeps the first 259 characters and the
    // terminating zero.
    std::string longName(400, 'n');
    doc.viewStart = 5;
    doc.viewEnd = 500;
    BookmarkNode mark;
    mark.name = "Verse";
    mark.position = 1234;
    mark.order = 3;
    doc.bookmarks.push_back(mark);
    RegionList project(1);
    project.front().name = "Intro";
    project.front().end = 900;
    doc.modified = 1;
    doc.PushUndoState(longName.c_str(), true, &project);
    const UndoSlot& s = doc.Slot(doc.UndoIndex());
    EXPECT_EQ(strlen(s.actionName), 259u);
    EXPECT_EQ(s.viewStart, 5);
    EXPECT_EQ(s.viewEnd, 500);
    ASSERT_EQ(s.bookmarks.size(), 1u);
    EXPECT_EQ(s.bookmarks.front().name, "Verse");
    EXPECT_EQ(s.bookmarks.front().position, 1234);
    EXPECT_EQ(s.bookmarks.front().order, 0xFFFF) << "a copy has no place in a project list";
    ASSERT_EQ(s.regions.size(), 1u);
    EXPECT_EQ(s.regions.front().name, "Intro");
    EXPECT_EQ(s.modified, 1);
    // Without markModified the slot keeps the modified flag it held.
    doc.modified = 0;
    // Stepping back makes the next push land in the same slot, whose flag is still 1 from the push
    // before. The document's flag is now 0, so reading 1 afterwards shows that nothing was copied.
    doc.DiscardLastUndoState();
    doc.PushUndoState("Rename Bookmark", false);
    EXPECT_EQ(doc.Slot(doc.UndoIndex()).modified, 1);
    EXPECT_EQ(strlen(doc.Slot(doc.UndoIndex()).timeText), 19u);
}

TEST(UndoTime, LocalClockText)
{
    const char* oldTz = getenv("TZ");
    // Copied because the text returned by getenv may change or go away once setenv replaces the
    // variable.
    std::string saved = oldTz ? oldTz : "";
    setenv("TZ", "UTC", 1);
    // Makes the C library read TZ again; the same call at the end brings the process back to its
    // former zone for later tests.
    tzset();
    char out[kUndoTextSize];
    FormatUndoTime(1772694489, out); // 2026-03-05 07:08:09 UTC
    EXPECT_STREQ(out, "2026-03-05 07:08:09");
    // Zero means that no time was recorded and gives an empty text, not the start of the epoch.
    FormatUndoTime(0, out);
    EXPECT_STREQ(out, "");
    if (oldTz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(EditDocument, RingSegmentsHoldCacheReferencesUntilReleased)
{
    LCutListAudio take;
    MakeTake(4410, &take);
    uint16_t id = take.GetSegments().front().id;
    ASSERT_EQ(GetCacheUseCount(id), 1);
    KREditDocumentPtr owner = KREditDocumentPtr::Adopt(new KREditDocument("x.wav", take));
    EXPECT_EQ(owner->referenceCount.Get(), 1);
    EXPECT_EQ(GetCacheUseCount(id), 2);
    for (int n = 0; n < 40; ++n) {
        // Forty cuts of 10 frames at the start leave 4010 of the 4410 frames. Cutting at the edge
        // never splits the segment, so each state holds exactly one reference.
        owner->sound.DeleteRange(0, 10); // each state a different edit list
        owner->PushUndoState("Delete", true);
    }
    // 30 slots with one segment each, the document's own.
    EXPECT_EQ(GetCacheUseCount(id), 1 + 30 + 1);
    while (owner->CanUndo())
        owner->Undo();
    owner->DiscardLastUndoState();
    {
        KREditDocumentPtr task = owner; // a background task's hold
        EXPECT_EQ(owner->referenceCount.Get(), 2);
        // Gives up one of two holds, so the document lives on until task leaves its block and
        // drops the last one.
        owner.Release();
        EXPECT_FALSE(owner);
        EXPECT_GT(GetCacheUseCount(id), 1) << "the task still holds the document";
    }
    EXPECT_EQ(GetCacheUseCount(id), 1) << "every slot's reference went with the document";
    KREditDocumentPtr none;
    none.Release(); // nothing to do
}

TEST_F(EditDocument, CountedOwnersFromManyThreads)
{
    LCutListAudio take;
    MakeTake(441, &take);
    uint16_t id = take.GetSegments().front().id;
    auto* raw = new KREditDocument("x.wav", take);
    raw->referenceCount.Add(5); // a stale count: the first owner sets 1 whatever it held
    // Adopt overwrites the count instead of adding to it, so it is meant for a document that has
    // no owner yet; other holds would be forgotten.
    KREditDocumentPtr owner = KREditDocumentPtr::Adopt(raw);
    EXPECT_EQ(owner->referenceCount.Get(), 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&owner] {
            // Each round takes two holds and drops both, one by Release and one by the destructor.
            // Over four threads that is 160000 increments and as many decrements, and a single
            // lost update would leave the count off 1. The owner keeps its own hold throughout, so
            // no thread can free the document.
            for (int i = 0; i < 20000; ++i) {
                KREditDocumentPtr hold = owner;
                KREditDocumentPtr other = hold;
                other.Release();
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(owner->referenceCount.Get(), 1);
    EXPECT_EQ(GetCacheUseCount(id), 2);
    owner.Release();
    EXPECT_EQ(GetCacheUseCount(id), 1);
}

// The mark stays and the result is false when it lies just past the latest slot or when the slot
// before the latest is unused. Otherwise a mark on a used slot stays, and any other mark moves to
// the first unmodified slot found going back from the latest. With latest 0 and slots 0 and 31
// modified, the search wraps and settles on 30.
TEST_F(EditDocument, StepUndoMarkSettlesTheSavedStateMark)
{
    struct Case
    {
        const char* name;
        uint64_t latest, mark;
        std::vector<uint32_t> used;     // slots holding a state
        std::vector<uint32_t> modified; // slots whose first flag is set
        bool result;
        uint64_t markAfter;
    } cases[] = {
        {"latest 31, no mark", 31, 32, {30, 31}, {}, false, 32},
        {"mark just past the latest", 5, 6, {4, 5, 6}, {}, false, 6},
        {"mark on a used slot stays", 5, 3, {3, 4, 5}, {5, 4}, true, 3},
        {"previous slot unused", 5, 32, {5}, {}, false, 32},
        {"no mark: the latest slot", 5, 32, {4, 5}, {}, true, 5},
        {"no mark: back past modified slots", 5, 32, {2, 3, 4, 5}, {5, 4}, true, 3},
        {"mark on an unused slot moves", 5, 10, {4, 5}, {}, true, 5},
        {"wrap from 0 to 31", 0, 32, {30, 31, 0}, {0, 31}, true, 30},
        {"latest 0 with slot 31 unused", 0, 32, {0, 1}, {}, false, 32},
        {"every slot modified: one turn only",
         5,
         32,
         {4, 5},
         {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
          16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31},
         true,
         5},
    };
    for (const Case& c : cases) {
        KREditDocument doc("/music/a/take.wav", LCutListAudio());
        // Index, mark and slots are written directly, because several of these combinations would
        // be hard to reach by pushing and undoing.
        doc.undoIndex = c.latest;
        doc.revertTarget = c.mark;
        // A name is enough to make a slot count as holding a state; its sound and time can stay
        // empty.
        for (uint32_t i : c.used)
            std::strcpy(doc.undoRing[i].actionName, "Act");
        for (uint32_t i : c.modified)
            doc.undoRing[i].modified = 1;
        EXPECT_EQ(KREditDocument::StepUndoMark(&doc), c.result) << c.name;
        EXPECT_EQ(doc.RevertTarget(), c.markAfter) << c.name;
    }
}

} // namespace
