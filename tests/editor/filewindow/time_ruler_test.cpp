// The time ruler and the file window's view buttons without a display: the
// native controls are stood in for and every call to them is recorded.

#include "editor/filewindow/time_ruler.h"

#include "core/settings/settings_store.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

struct Move
{
    int x, y, w, h;
};

template <class Base> struct Recording : Base
{
    // Sets the notified ends equal to the real ones, so the new view does not count as a change
    // still to be reported. The scroll binding depends on max, so it has to be rebuilt here.
    // Members need this-> because Base is a template parameter and its names are not looked up
    // otherwise.
    void Range(int64_t max, int64_t start, int64_t end)
    {
        this->range.min = 0;
        this->range.max = max;
        this->range.start = this->range.notifiedStart = start;
        this->range.end = this->range.notifiedEnd = end;
        this->RebuildScrollBinding();
    }
    // A vector rather than a map, so tests can compare the order of the calls and notice a
    // repeated one. shown and moves keep just the last call for an id.
    std::vector<std::pair<int32_t, bool>> enables;
    std::map<int32_t, bool> shown;
    std::map<int32_t, Move> moves;
    std::vector<int32_t> posted;
    // scrollRange starts at -1 so that a range that was never sent differs from a range of 0.
    int32_t page = 0, position = 0, slider = 0, scrollRange = -1;
    int64_t calls = 0;

    void NativeEnable(int32_t id, bool on) override { enables.push_back({id, on}), ++calls; }
    void NativeShow(int32_t id, bool on) override { shown[id] = on, ++calls; }
    void NativeMove(int32_t id, int x, int y, int w, int h) override { moves[id] = {x, y, w, h}, ++calls; }
    void NativeToggle(int32_t, bool) override { ++calls; }
    void NativeImage(int32_t, int32_t) override { ++calls; }
    void NativeScrollRange(int32_t n) override { scrollRange = n, ++calls; }
    void NativeScrollPage(int32_t p) override { page = p, ++calls; }
    int32_t NativeScrollPageNow() override { return page; }
    void NativeScrollPosition(int32_t p) override { position = p, ++calls; }
    int32_t NativeScrollPositionNow() override { return position; }
    void NativeSlider(int32_t v) override { slider = v, ++calls; }
    int32_t NativeSliderNow() override { return slider; }
};

struct Ruler : Recording<TimeRuler>
{
};

struct Buttons : Recording<BeatMarkerRuler>
{
    // Posts are kept apart from calls, so the counter stands for native control calls alone.
    void PostToHost(int32_t code) override { posted.push_back(code); }
};

std::string Setting(const char* name)
{
    char value[kSettingTextSize];
    // The fallback text differs from the "0" and "1" the tables expect, so a value that was not
    // stored fails the comparison instead of passing for a default.
    ReadSettingString(kSettingsCurrentUser, "Settings", name, "<absent>", value);
    return value;
}

// What is stored here outlives the test case that wrote it, so the tests remove a key before they
// rely on its being absent.
void Store(const char* name, const char* value)
{
    WriteSettingString(kSettingsCurrentUser, "Settings", name, value);
}

} // namespace

TEST(RulerZoomSlider, LogMappingBetweenThirtySamplesAndTheWholeSound)
{
    struct Case
    {
        // The total is 64 bits wide because 5000000000 samples do not fit in 32. The slider value
        // stays within 0 to 32767 for such a length too.
        int64_t total;
        int32_t value;
        int64_t length;
    } cases[] = {
        {441000, 32767, 30}, {441000, 1, 440999}, {441000, 0, 441000},
        {5000000000, 32767, 30}, {5000000000, 1, 4999999999},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZoomSliderLength(c.total, c.value), c.length) << c.total << " " << c.value;
    // Back: the whole sound sits at 1, thirty samples at the right end.
    EXPECT_EQ(ZoomSliderValue(441000, 441000), 1);
    // The scale back runs from 1 at the whole sound to 32767 at 31 samples. In the last check
    // (220531 - 31) / (441031 - 31) is one half, and 32767 to the power of one half is 181.02, cut
    // to 181.
    EXPECT_EQ(ZoomSliderValue(441000, 31), 32767);
    EXPECT_EQ(ZoomSliderValue(441000, 30), 32767) << "just beyond the end: kept on it";
    // sqrt(32767) = 181.02 half way along the log scale.
    EXPECT_EQ(ZoomSliderValue(441000 + 31, 441000 / 2 + 31), 181);
}

TEST(TimeRulerState, ZoomInStopsAtThirtySamplesAndControlsAreTouchedOnlyOnChange)
{
    Ruler r;
    r.rulerWidth = 500;
    // A view of 31 samples is one above the limit of thirty, so zooming in is still possible here
    // and stops when the end moves to 30.
    r.Range(100000, 0, 31);
    r.UpdateZoomState();
    EXPECT_TRUE(r.canZoomIn);
    EXPECT_TRUE(r.canZoomOut);
    r.range.end = 30;
    // The first update brought the controls from their initial state to the present one. Those
    // calls are dropped so that the list holds just what the step from 31 to 30 causes.
    r.enables.clear();
    r.UpdateZoomState();
    EXPECT_FALSE(r.canZoomIn);
    // Zoom in went off: its button and nothing else that kept its state
    // (the slider stays on while zoom out is possible, but is told again).
    EXPECT_EQ(r.enables, (std::vector<std::pair<int32_t, bool>>{{kRulerZoomInId, false}, {kRulerZoomSliderId, true}}));
    // Nothing changed: no call at all.
    r.calls = 0;
    // The state sent last is remembered, so a second update with the same range must stay silent,
    // and so must UpdateControls.
    r.UpdateZoomState();
    r.UpdateControls();
    EXPECT_EQ(r.calls, 0);
    // Only a selection appears: the zoom-to-selection button alone.
    r.axis.selectionStart = 5;
    r.axis.selectionEnd = 20;
    r.enables.clear();
    r.UpdateZoomState();
    EXPECT_EQ(r.enables, (std::vector<std::pair<int32_t, bool>>{{kRulerZoomToSelectionId, true}}));
    // The whole sound: zoom out, show all and the scroll bar go off.
    r.range.end = 100000;
    // The selection 5 to 20 is still there, so its button keeps its state and is missing from the
    // expected list. Zoom in comes back on because 100000 samples are far above thirty, and the
    // slider stays on for the same reason.
    r.enables.clear();
    r.UpdateZoomState();
    EXPECT_EQ(r.enables, (std::vector<std::pair<int32_t, bool>>{{kRulerZoomInId, true},
                                                                 {kRulerZoomOutId, false},
                                                                 {kRulerShowAllId, false},
                                                                 {kRulerScrollBarId, false},
                                                                 {kRulerZoomSliderId, true}}));
}

TEST(TimeRulerState, LengthsBeyondTheScrollBarAreScaled)
{
    Ruler r;
    r.rulerWidth = 1000;
    // 100000 fits the native bar's 32-bit range, so one bar step is one sample and no scaling is
    // needed.
    r.Range(100000, 0, 100000);
    EXPECT_FALSE(r.binding.scaled);
    EXPECT_EQ(r.scrollRange, 100000);
    const int64_t big = 6000000000; // more than 2,147,483,647 samples
    // SetLength has to rebuild the binding itself. 6000000000 samples over 2147483647 steps make
    // about 2.79 samples a step, which is why the start read back below may be off by up to 3.
    r.SetLength(big);
    EXPECT_TRUE(r.binding.scaled);
    EXPECT_EQ(r.scrollRange, 2147483647);
    // A view of 1 s at 3e9 puts the thumb at half the bar and reads back
    // within one bar step.
    r.range.start = 3000000000;
    r.range.end = 3000044100;
    r.Sync();
    EXPECT_EQ(r.position, 1073741823);
    // The view is moved away by hand while the recorded thumb stays at 1073741823. The start found
    // after the command can then have come from the bar alone, and the length of 44100 must
    // survive the move.
    r.range.start = r.range.notifiedStart = 0;
    r.range.end = r.range.notifiedEnd = 44100;
    r.OnCommand(kRulerScrollBarId, 0);
    EXPECT_NEAR(double(r.range.start), 3000000000.0, 3.0);
    EXPECT_EQ(r.range.end - r.range.start, 44100);
}

TEST(TimeRulerState, CommandsZoomAroundTheCursorAndSetLengthSlidesTheView)
{
    Ruler r;
    r.rulerWidth = 1000;
    r.Range(441000, 100000, 200000);
    r.range.cursor = 150000;
    // One zoom in halves the view: 100000 samples become 50000.
    r.OnCommand(kRulerZoomInId, 0);
    EXPECT_EQ(r.range.end - r.range.start, 50000);
    // Plays the user dragging the slider to its right end. The command carries no position, so the
    // ruler reads it through NativeSliderNow, and 32767 stands for thirty samples.
    r.slider = 32767;
    r.OnCommand(kRulerZoomSliderId, 0);
    EXPECT_EQ(r.range.end - r.range.start, 30);
    // Zoom to selection with an empty selection does nothing.
    const int64_t a = r.range.start, b = r.range.end;
    r.OnCommand(kRulerZoomToSelectionId, 0);
    EXPECT_EQ(r.range.start, a);
    EXPECT_EQ(r.range.end, b);
    // A shorter sound ending before the view: the view slides to end there.
    r.Range(441000, 300000, 400000);
    // The view keeps its length of 100000 and moves as a whole: 250000 - 100000 = 150000. Cutting
    // the end alone would leave the start at 300000, behind the end of the sound.
    r.SetLength(250000);
    EXPECT_EQ(r.range.start, 150000);
    EXPECT_EQ(r.range.end, 250000);
}

TEST(TimeRulerLayout, ThreeWaysToShareTheRow)
{
    // Dialog units 8 x 17: buttons 22 x 22; the file window's places leave
    // L = 12 x 22 = 264 on the left and R = 44 on the right.
    struct Case
    {
        int width;
        int scrollWidth;
        bool slider;
        // In the three rows the width less 264, 44, the scroll bar and the slider leaves the same
        // 66 pixels, for example 1000 - 308 - 553 - 73. At 600 the slider is given up and the
        // scroll bar gets its share: 600 - 308 - 226 = 66.
        int sliderWidth;
    } cases[] = {{1000, 553, true, 73}, {800, 382, true, 44}, {600, 226, false, 0}};
    for (const Case& c : cases) {
        Ruler r;
        r.hostDux = 8;
        r.hostDuy = 17;
        r.places[0] = 2;
        r.places[1] = 10;
        r.places[2] = 1;
        r.Range(441000, 0, 441000);
        r.OnLayout(0, 0, c.width, 60);
        EXPECT_EQ(r.moves[kRulerScrollBarId].w, c.scrollWidth) << c.width;
        EXPECT_EQ(r.moves[kRulerScrollBarId].x, 264 + 2) << c.width;
        // The ruler's own flag and the last native show call are compared separately, since the
        // two could disagree.
        EXPECT_EQ(r.sliderShown, c.slider) << c.width;
        EXPECT_EQ(r.shown[kRulerZoomSliderId], c.slider) << c.width;
        // A hidden slider need not have been moved, and moves[] would then create an entry of
        // zeros, so its width is checked only where it is shown.
        if (c.slider) {
            EXPECT_EQ(r.moves[kRulerZoomSliderId].w, c.sliderWidth) << c.width;
        }
        // The button row takes 22 of the 60 pixels, and the time axis gets the remaining 38.
        EXPECT_EQ(r.moves[r.axisId].h, 60 - 22) << c.width;
    }
}

// Runs one command per row from known settings and compares what is stored and posted afterwards.
// Multicolour and clip types exclude each other, but only switching one on touches the other.
// Switching one off leaves the other as it was. Where both change, the code of the one switched
// off is posted first: multicolour on gives 136, then 110.
TEST(ViewButtons, EachCommandsSettingsRule)
{
    struct Case
    {
        const char* name;
        // An empty list means the defaults apply, and the rows show them: edit markers and clip
        // types count as on, so the first press stores "0", while dB lines and multicolour count
        // as off.
        std::vector<std::pair<const char*, const char*>> before;
        int32_t command;
        std::vector<std::pair<const char*, const char*>> after;
        // Compared in order and in full. Restore posts only for settings it really changes, so
        // from the defaults it posts nothing, and in the last restore row 135 is missing because
        // edit markers were at their default.
        std::vector<int32_t> posted;
    } cases[] = {
        {"edit markers never stored", {}, kViewEditMarkers, {{"ShowEditMarkers", "0"}}, {135}},
        {"edit markers back on", {{"ShowEditMarkers", "0"}}, kViewEditMarkers, {{"ShowEditMarkers", "1"}}, {135}},
        {"dB lines", {}, kViewDbLines, {{"ShowDBLines", "1"}}, {106}},
        {"multicolour on turns clip types off",
         {},
         kViewMulticolour,
         {{"MulticolorMode", "1"}, {"ColoringClipTypes", "0"}},
         {136, 110}},
        {"multicolour off leaves clip types",
         {{"MulticolorMode", "1"}, {"ColoringClipTypes", "1"}},
         kViewMulticolour,
         {{"MulticolorMode", "0"}, {"ColoringClipTypes", "1"}},
         {110}},
        {"clip types on turns multicolour off",
         {{"ColoringClipTypes", "0"}, {"MulticolorMode", "1"}},
         kViewClipTypes,
         {{"ColoringClipTypes", "1"}, {"MulticolorMode", "0"}},
         {110, 136}},
        {"clip types off", {}, kViewClipTypes, {{"ColoringClipTypes", "0"}}, {136}},
        {"restore from defaults", {}, kViewRestoreDefault, {}, {}},
        {"restore everything",
         {{"ShowDBLines", "1"}, {"MulticolorMode", "1"}, {"ColoringClipTypes", "0"}},
         kViewRestoreDefault,
         {{"ShowDBLines", "0"}, {"MulticolorMode", "0"}, {"ColoringClipTypes", "1"}},
         {106, 110, 136}},
        {"beat marks", {}, kViewBeatMarks, {}, {137}},
    };
    for (const Case& c : cases) {
        // Settings written by the row before would otherwise still be there, and a row that starts
        // from the defaults would see them.
        for (const char* name : {"ShowEditMarkers", "ShowDBLines", "MulticolorMode", "ColoringClipTypes"})
            RemoveSettingValue(kSettingsCurrentUser, "Settings", name);
        for (const auto& [name, value] : c.before)
            Store(name, value);
        Buttons b;
        // The view starts as a small part of the sound, so the whole sound found after a restore
        // must come from the command.
        b.Range(441000, 1000, 2000);
        b.OnCommand(c.command, 0);
        for (const auto& [name, value] : c.after)
            EXPECT_EQ(Setting(name), value) << c.name << ": " << name;
        EXPECT_EQ(b.posted, c.posted) << c.name;
        if (c.command == kViewRestoreDefault) {
            EXPECT_EQ(b.range.start, 0) << "restore shows the whole sound";
            EXPECT_EQ(b.range.end, 441000);
        }
    }
}

// The stored text decides, not just the presence of the key: "0" switches beat marks off, while
// "1" and "yes" switch them on. An absent key counts as off.
TEST(ViewButtons, BeatMarksAreOfferedOnlyWhenTheKeyIsStored)
{
    struct Case
    {
        const char* value; // null: absent
        bool on;
    } cases[] = {{nullptr, false}, {"", true}, {"0", false}, {"1", true}, {"yes", true}};
    for (const Case& c : cases) {
        // Needed before the row without a value as much as before the others, since a key stored
        // earlier would make it present.
        RemoveSettingValue(kSettingsCurrentUser, "Settings", "ShowBeatMarks");
        if (c.value)
            Store("ShowBeatMarks", c.value);
        EXPECT_EQ(IsShowBeatMarksEnabled(), c.on) << (c.value ? c.value : "absent");
    }
}

TEST(ViewButtons, UpdatesTouchButtonsOnlyWhenAStateChangedAndButton89YieldsToTheLeftGroup)
{
    // dB lines must start at their default of off, or storing "1" further down would be no change
    // and the last update would rightly stay silent.
    RemoveSettingValue(kSettingsCurrentUser, "Settings", "ShowDBLines");
    Buttons b;
    b.UpdateViewButtons();
    EXPECT_GT(b.calls, 0);
    b.calls = 0;
    b.UpdateViewButtons();
    EXPECT_EQ(b.calls, 0);
    // The setting is changed behind the object's back. The update must read the store again rather
    // than trust its remembered state.
    Store("ShowDBLines", "1");
    b.UpdateViewButtons();
    EXPECT_GT(b.calls, 0);

    // 12 buttons of 22 pixels end at 264: a 300-pixel ruler has room for 89
    // at 278, a 280-pixel one does not.
    b.hostDux = 8;
    b.hostDuy = 17;
    b.Range(441000, 0, 441000);
    b.OnLayout(0, 0, 300, 60);
    // Places are multiples of 22: the second button stands at 22 and the twelfth at 11 x 22 = 242,
    // ending at 264. Button 89 sits against the right edge, at 300 - 22 = 278, which clears 264.
    // At a width of 280 it would start at 258 and overlap the group, so it is hidden.
    EXPECT_EQ(b.leftGroupEnd, 264);
    EXPECT_EQ(b.moves[kViewRestoreDefault].x, 0);
    EXPECT_EQ(b.moves[kViewSampleEdit].x, 22);
    EXPECT_EQ(b.moves[kViewDbLines].x, 242);
    EXPECT_TRUE(b.shown[kViewZoomToSelection]);
    b.OnLayout(0, 0, 280, 60);
    EXPECT_FALSE(b.shown[kViewZoomToSelection]);
    EXPECT_FALSE(b.shown[kRulerScrollBarId]);
}
