// The pieces of the clipboard edits that need no main window: bookmark and
// region shifts, the regions a delete removes, region overlays, the paste
// length limit and the private temporary files.

#include "editor/commands/clipboard/clipboard_edit.h"
#include "editor/commands/regions/region_shifts.h"
#include "editor/filewindow/edit_document.h"
#include "editor/filewindow/waveform_gestures.h"
#include "editor/filewindow/waveform_view.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Keeps the document's own order and any duplicates, so a comparison with this list also checks
// the order of the marks and marks that land on the same frame.
std::vector<LSoundTime> Positions(const KREditDocument& d)
{
    std::vector<LSoundTime> out;
    for (const BookmarkNode& b : d.bookmarks)
        out.push_back(b.position);
    return out;
}

TEST(ShiftBookmarks, RemovedStretchLosesItsMarksAndLaterOnesMove)
{
    // A negative delta cuts the frames [at, at - delta). A mark exactly at the splice stays, one
    // strictly inside the cut goes, and one at its end slides onto the splice. Cutting 1000 frames
    // at 1000 drops 1500 and moves 2000 to 1000, beside the mark already there; one frame more
    // takes 2000 as well, and 3000 lands on 1999.
    struct Case
    {
        const char* name;
        LSoundTime at;
        int64_t delta;
        std::vector<LSoundTime> expected;
    } cases[] = {
        // Marks at 1000, 1500, 2000, 3000.
        {"insert", 1000, 500, {1000, 2000, 2500, 3500}},
        {"delete [1000, 2000)", 1000, -1000, {1000, 1000, 2000}},
        {"delete [1000, 2001)", 1000, -1001, {1000, 1999}},
        {"delete to the end", 1500, -1500, {1000, 1500, 1500}}, // 3000 was the end of the cut
        {"nothing", 0, 0, {1000, 1500, 2000, 3000}},
    };
    for (const Case& c : cases) {
        LCutListAudio sound;
        KREditDocument d("/a.wav", sound);
        for (LSoundTime p : {1000, 1500, 2000, 3000}) {
            d.AddBookmark("m", p);
        }
        for (BookmarkNode& b : d.bookmarks) {
            // At 1000 Hz a frame lasts one millisecond, so the two fields must stay equal through
            // a shift; a position moved without its time shows up as a difference.
            b.rate = 1000;
            b.milliseconds = b.position;
        }
        d.ShiftBookmarks(c.at, c.delta);
        EXPECT_EQ(Positions(d), c.expected) << c.name;
        for (const BookmarkNode& b : d.bookmarks)
            EXPECT_EQ(b.milliseconds, b.position) << c.name << ": time follows at 1000 Hz";
    }
}

// The rate of 1000 makes milliseconds equal frames. The millisecond fields are not filled in here,
// so a value a test finds there was written by the code it calls.
RegionNode Region(uint32_t id, LSoundTime s, LSoundTime e, const char* file = "a.wav")
{
    RegionNode r;
    r.id = id;
    r.start = s;
    r.end = e;
    r.fileName = file;
    r.rate = 1000;
    return r;
}

std::vector<uint32_t> Ids(const RegionList& list)
{
    std::vector<uint32_t> out;
    for (const RegionNode& r : list)
        out.push_back(r.id);
    return out;
}

TEST(RemoveRegionsInRange, InsideOrCutGoesTouchingStays)
{
    struct Case
    {
        LSoundTime s, e;
        bool removed;
    } cases[] = {
        {100, 200, true},  // the same span
        {120, 180, true},  // inside
        {50, 150, true},   // cut at the start
        {150, 250, true},  // cut at the end
        {50, 250, true},   // spans the range
        {50, 100, false},  // touches the start
        {200, 300, false}, // touches the end
        {300, 400, false}, // after
    };
    for (const Case& c : cases) {
        // Both regions have the same span, so only the file name can save the second. The names
        // differ in case from the argument "A.wav", which must still match "a.wav".
        RegionList list = {Region(1, c.s, c.e), Region(2, c.s, c.e, "B.WAV")};
        EXPECT_EQ(RemoveRegionsInRange(&list, "A.wav", 100, 200), c.removed ? 1 : 0) << c.s << "-" << c.e;
        EXPECT_EQ(list.back().id, 2u) << "another file's region stays";
    }
}

TEST(ShiftRegionLists, FirstListIsClippedSecondMovesUnlessTheSpliceIsTheEnd)
{
    // With 800 frames left, region 1 is cut from 900 to 800, while region 2 starts at 850 and has
    // nothing left to keep.
    RegionList first = {Region(1, 100, 900), Region(2, 850, 950), Region(3, 100, 900, "other.wav")};
    RegionList second = {Region(4, 100, 200), Region(5, 600, 700)};
    // A delete of [500, 600) left 800 frames.
    RegionShiftResult r = ShiftRegionLists(&first, &second, "a.wav", 800, 500, -100);
    EXPECT_TRUE(r.firstListVisited);
    EXPECT_TRUE(r.secondListChanged);
    EXPECT_EQ(Ids(first), (std::vector<uint32_t>{1, 3})) << "2 was clipped to nothing";
    EXPECT_EQ(first.front().end, 800);
    EXPECT_EQ(first.front().endMilliseconds, 800);
    EXPECT_EQ(first.back().end, 900) << "another file's region is untouched";
    EXPECT_EQ(second.front().start, 100) << "before the splice point";
    EXPECT_EQ(second.back().start, 500);
    EXPECT_EQ(second.back().end, 600);

    // Growth at the very end: the second list stays as it is.
    RegionList at = {Region(7, 900, 1000)};
    // Here the splice point equals the length passed in, which is what makes this the end. A null
    // first list is accepted.
    r = ShiftRegionLists(nullptr, &at, "a.wav", 1000, 1000, 100);
    EXPECT_FALSE(r.secondListChanged);
    EXPECT_EQ(at.front().start, 900);

    // At 0 every region of the file moves.
    RegionList all = {Region(8, 0, 100)};
    // A region that starts exactly at the splice moves too, from 0 to 50.
    ShiftRegionLists(nullptr, &all, "a.wav", 500, 0, 50);
    EXPECT_EQ(all.front().start, 50);
}

// The view in this test never gets a window, so requests to repaint are swallowed here.
class OverlayView : public KRWaveformView
{
protected:
    void Invalidate(int, int, int, int) override {}
};

TEST(RegionOverlays, LongerFirstNewerInFrontOfEqualAndUpdatesByMode)
{
    OverlayView view;
    // The lengths are 100, 300, 100 and 50. Region 4 belongs to another file and gets no overlay;
    // the rebuild ignores case in the name.
    RegionList list = {Region(1, 0, 100), Region(2, 0, 300), Region(3, 200, 300), Region(4, 0, 50, "b.wav")};
    view.RebuildRegionOverlays(list, "A.WAV", false);
    std::vector<uint32_t> order;
    for (const WaveformRegion& o : view.regions)
        order.push_back(o.id);
    EXPECT_EQ(order, (std::vector<uint32_t>{2, 3, 1})) << "equal lengths: the newer (3) in front of 1";
    ASSERT_NE(view.currentOverlay, nullptr);
    // The current overlay need not be the front one: region 2 is in front, yet 3 is current.
    EXPECT_EQ(view.currentOverlay->id, 3u);
    EXPECT_EQ(FindRegionColour(view.regionColours, view.regions.front().colourId)->name, "Chocolate");

    // Mode 1 removes one (and every pointer the mouse code held to it);
    // mode 0 adds it back for the exact name.
    view.hoveredRegion = view.pressedRegion = view.currentOverlay;
    view.UpdateRegionOverlays(list, "a.wav", 1, 3);
    EXPECT_EQ(view.regions.size(), 2u);
    EXPECT_EQ(view.currentOverlay, nullptr);
    EXPECT_EQ(view.hoveredRegion, nullptr);
    EXPECT_EQ(view.pressedRegion, nullptr);
    view.UpdateRegionOverlays(list, "A.WAV", 0, 0);
    EXPECT_EQ(view.regions.size(), 2u) << "mode 0 compares names exactly";
    // Only region 3 lacks an overlay, so the count goes from 2 to 3: regions 1 and 2 do not get a
    // second one.
    view.UpdateRegionOverlays(list, "a.wav", 0, 0);
    EXPECT_EQ(view.regions.size(), 3u);

    // Mode 2 drops overlays whose region went; nothing while a region is dragged.
    list.pop_front();
    // While this gesture runs, the mode 2 update must leave the overlay of region 1 in place
    // although its region has left the list. The same call after the cancel drops it.
    view.StartGesture<RegionStartGesture>(nullptr, 0);
    ASSERT_EQ(view.Gesture().kind, 11);
    view.UpdateRegionOverlays(list, "a.wav", 2, 0);
    EXPECT_EQ(view.regions.size(), 3u);
    view.CancelGesture();
    view.UpdateRegionOverlays(list, "a.wav", 2, 0);
    EXPECT_EQ(view.regions.size(), 2u);
    view.UpdateRegionOverlays({}, "a.wav", 2, 0);
    EXPECT_TRUE(view.regions.empty());
}

TEST(PasteLength, SumMustStayBelowTheLargestLength)
{
    // The sum must be strictly less than LLONG_MAX: LLONG_MAX - 2 plus 1 fits, one frame more does
    // not. A negative document length is refused even though its sum is small.
    struct Case
    {
        LSoundTime document, pasted;
        bool fits;
    } cases[] = {
        {0, 1, true},
        {LLONG_MAX - 2, 1, true},
        {LLONG_MAX - 1, 1, false}, // equal to 2^63 - 1
        {LLONG_MAX, 1, false},     // overflow
        {LLONG_MAX, LLONG_MAX, false},
        {-5, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PasteLengthFits(c.document, c.pasted), c.fits) << c.document << " + " << c.pasted;
}

TEST(ClipboardTempFile, PrivateFileInTheCachesFolder)
{
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char root[] = "/tmp/cliptemp-XXXXXX";
    ASSERT_NE(mkdtemp(root), nullptr);
    const char* old = getenv("XDG_CACHE_HOME");
    // Copied because setenv may invalidate the pointer from getenv; afterwards the pointer only
    // tells whether the variable was set.
    const std::string saved = old ? old : "";
    setenv("XDG_CACHE_HOME", root, 1);
    // With an empty mask no permission bits are filtered out, so the 0600 checked below must come
    // from the function itself and not from the process settings.
    const mode_t mask = umask(0);
    const std::string path = MakeClipboardTempFile(".wav");
    umask(mask);
    // Restored before the first assertion on the path, since a failing ASSERT returns at once and
    // would leave later tests with the changed variable.
    if (old)
        setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CACHE_HOME");
    ASSERT_FALSE(path.empty());
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test.
    EXPECT_EQ(path.rfind(std::string(root) + "/klangor/0", 0), 0u) << path;
    EXPECT_EQ(path.substr(path.size() - 4), ".wav");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    unlink(path.c_str());
    system(("rm -rf '" + std::string(root) + "'").c_str());
}

TEST(FramesToMilliseconds, IntegerFormulaAndNoRate)
{
    EXPECT_EQ(FramesToMilliseconds(22050, 44100), 500);
    // The result is truncated, not rounded: 44099 * 1000 / 44100 is about 999.98 and gives 999.
    EXPECT_EQ(FramesToMilliseconds(44099, 44100), 999);
    // Multiplying this count by 1000 first would overflow, so the expected value converts whole
    // seconds and the remaining frames separately.
    EXPECT_EQ(FramesToMilliseconds(INT64_MAX, 48000),
              INT64_MAX / 48000 * 1000 + INT64_MAX % 48000 * 1000 / 48000);
    // A rate of 0 yields 0 instead of a division by zero.
    EXPECT_EQ(FramesToMilliseconds(1000, 0), 0);
}

} // namespace
