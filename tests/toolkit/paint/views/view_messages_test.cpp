/*
 * Sends typed messages to a leaf view and checks the answer, the message's error field and the
 * side effects on payload, bounds and invalidated areas together. The views mostly hang in a
 * TestRoot, which answers or records what climbs up from the child. Bounds are set through
 * SetBoundsOf, itself a message that can invalidate, so a test that counts invalidations first
 * clears or accounts for the earlier ones. The last two tests turn to views whose chain of parents
 * leads to no paint control.
 */
#include "platform/ui/cursor.h"
#include "tests/toolkit/paint/views/views_test_helper.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace viewmsg;
using viewtest::LogView;
using viewtest::SetBoundsOf;
using viewtest::TestRoot;

// One row per code, payload size and pointer: what the view answers, what
// lands in the error field and whether the payload was written.
TEST(ViewMessages, CodesPayloadSizesAndValueTypes)
{
    // The expected answer and error are raw numbers, so a renumbered constant fails here. Error 2
    // goes with successes, missing records and unknown codes alike, and 4 goes with a payload of
    // the wrong size. The error alone therefore does not tell success from failure.
    struct Row
    {
        uint32_t code;
        uint64_t size;
        bool pointer;
        uint32_t result;
        uint32_t error;
        bool written;
        const char* what;
    } rows[] = {
        {kGetBounds, 16, true, 1, 2, true, "get bounds"},
        {kGetBounds, 8, true, 6, 4, false, "get bounds, 8 bytes"},
        {kGetBounds, 20, true, 6, 4, false, "get bounds, 20 bytes"},
        {kGetBounds, 16, false, 6, 2, false, "get bounds, no record"},
        {kGetHandle, 8, true, 1, 2, true, "get handle"},
        {kGetHandle, 4, true, 6, 4, false, "get handle, 4 bytes"},
        {kGetClientRect, 16, true, 1, 2, true, "client rectangle"},
        {kGetClientRect, 12, true, 5, 4, false, "client rectangle, 12 bytes"},
        {kSetBounds, 8, true, 6, 4, false, "set bounds, 8 bytes"},
        {kSetBounds, 16, false, 6, 2, false, "set bounds, no record"},
        {kGetVisible, 1, true, 1, 2, true, "get visible"},
        {kHasToolTip, 1, true, 1, 2, true, "has tool tip"},
        {kGetVisible, 1, false, 6, 2, false, "get visible, no byte"},
        {0x0C000101, 4, true, 0, 2, false, "a get-integer code nobody takes"},
        {0x12000199, 16, true, 0, 2, false, "an unknown set-record code"},
    };
    for (const Row& r : rows) {
        TestRoot root;
        auto* v = root.AddChild<LogView>(10);
        SetBoundsOf(v, 1, 2, 30, 40);
        root.invalidated.clear();
        // 24 bytes exceed the largest size in the table, 20, so a write of the stated size stays
        // inside the buffer. The fill 0xAB is neither 0 nor 1, so a flag byte shows up as written
        // whichever value it gets.
        alignas(8) unsigned char payload[24];
        std::memset(payload, 0xAB, sizeof payload);
        // The size stays as given when the pointer is null, so those rows test the missing record
        // alone.
        LTypedValue m(r.code, r.pointer ? uint64_t(reinterpret_cast<uintptr_t>(payload)) : 0, r.size);
        EXPECT_EQ(v->HandleEvent(m), r.result) << r.what;
        EXPECT_EQ(m.error, r.error) << r.what;
        bool untouched = true;
        for (unsigned char b : payload)
            untouched = untouched && b == 0xAB;
        EXPECT_EQ(!untouched, r.written) << r.what;
        EXPECT_TRUE(root.invalidated.empty()) << r.what;
        // Holds for the two kSetBounds rows as well: a refused message leaves the box as it was.
        EXPECT_EQ(v->bounds, (LViewBox{1, 2, 30, 40})) << r.what;
    }
}

TEST(ViewMessages, RecordsHoldWhatTheViewHas)
{
    TestRoot root;
    auto* v = root.AddChild<LogView>(10);
    SetBoundsOf(v, 1.5f, 2, 30, 40);
    float b[4] = {};
    LTypedValue get = LTypedValue::Record(kGetBounds, b, 16);
    ASSERT_EQ(v->HandleEvent(get), 1u);
    EXPECT_EQ(b[0], 1.5f);
    EXPECT_EQ(b[3], 40.0f);
    LHandle h = 0;
    LTypedValue handle = LTypedValue::Record(kGetHandle, &h, 8);
    ASSERT_EQ(v->HandleEvent(handle), 1u);
    EXPECT_EQ(h, v->handle);
    EXPECT_NE(h, 0u);
    // Starts at 7, so the 0 checked below must have been written by the view, which has no tip
    // text.
    uint8_t flag = 7;
    LTypedValue tip = LTypedValue::Record(kHasToolTip, &flag, 1);
    v->HandleEvent(tip);
    EXPECT_EQ(flag, 0);
    LTypedValue hide(kSetVisible, 0, 0);
    v->HandleEvent(hide);
    LTypedValue vis = LTypedValue::Record(kGetVisible, &flag, 1);
    v->HandleEvent(vis);
    EXPECT_EQ(flag, 0);
}

TEST(ViewMessages, ColoursComeOnlyFromSetColourMessages)
{
    uint16_t c[3] = {0x1200, 0x3400, 0x5600};
    struct Row
    {
        uint32_t code;
        bool pointer;
        uint16_t red;
        uint32_t error;
    } rows[] = {
        {kSetBackground, true, 0x1200, 2},
        {0x0C000101, true, 0xFF00, 3}, // a get-integer code
        {0x12000101, true, 0xFF00, 3}, // a set-record code
        {kSetBackground, false, 0xFF00, 2},
    };
    for (const Row& r : rows) {
        LTypedValue m(r.code, r.pointer ? uint64_t(reinterpret_cast<uintptr_t>(c)) : 0, 6);
        LGuiColor got = m.GetColour();
        EXPECT_EQ(got.rgb.red, r.red) << std::hex << r.code;
        // Red and blue both come from the record or both fall back to 0xFF00. The wrong kind of
        // code gives error 3, while a null pointer leaves error 2.
        EXPECT_EQ(got.rgb.blue, r.red == 0x1200 ? 0x5600 : 0xFF00);
        EXPECT_EQ(m.error, r.error) << std::hex << r.code;
    }

    TestRoot root;
    auto* v = root.AddChild<LogView>(10);
    SetBoundsOf(v, 0, 0, 9, 9);
    root.invalidated.clear();
    LTypedValue fg = LTypedValue::Record(kSetForeground, c, 6);
    EXPECT_EQ(v->HandleEvent(fg), 1u);
    EXPECT_EQ(v->foreground.rgb.green, 0x3400);
    EXPECT_TRUE(root.invalidated.empty()) << "the foreground colour does not invalidate";
    LTypedValue bg = LTypedValue::Record(kSetBackground, c, 6);
    EXPECT_EQ(v->HandleEvent(bg), 1u);
    EXPECT_EQ(v->background.rgb.green, 0x3400);
    EXPECT_EQ(root.invalidated.size(), 1u);
}

TEST(ViewMessages, BoundsAndVisibilityInvalidateOnlyWhatChanged)
{
    TestRoot root;
    auto* v = root.AddChild<LogView>(10);
    // From the empty initial box: only the new area.
    SetBoundsOf(v, 10, 10, 20, 20);
    ASSERT_EQ(root.invalidated.size(), 1u);
    EXPECT_EQ(root.invalidated[0], (LViewBox{10, 10, 20, 20}));
    // The same box again: nothing.
    SetBoundsOf(v, 10, 10, 20, 20);
    EXPECT_EQ(root.invalidated.size(), 1u);
    // A move: old and new.
    SetBoundsOf(v, 50, 10, 60, 20);
    ASSERT_EQ(root.invalidated.size(), 3u);
    EXPECT_EQ(root.invalidated[1], (LViewBox{10, 10, 20, 20}));
    EXPECT_EQ(root.invalidated[2], (LViewBox{50, 10, 60, 20}));
    // To an empty box: only the old area.
    SetBoundsOf(v, 5, 5, 5, 30);
    // x1 and x2 are both 5, so the box counts as empty although it is 25 high.
    ASSERT_EQ(root.invalidated.size(), 4u);
    EXPECT_EQ(root.invalidated[3], (LViewBox{50, 10, 60, 20}));

    SetBoundsOf(v, 10, 10, 20, 20);
    root.invalidated.clear();
    struct Step
    {
        bool visible;
        // A running total, not cleared between steps: showing a visible view adds nothing, hiding
        // it adds one, hiding it again none, and showing it one more.
        size_t invalidations;
    } steps[] = {{true, 0}, {false, 1}, {false, 1}, {true, 2}};
    for (const Step& s : steps) {
        LTypedValue m(kSetVisible, s.visible ? 1 : 0, 0);
        EXPECT_EQ(v->HandleEvent(m), 1u);
        EXPECT_EQ(v->visible, s.visible);
        EXPECT_EQ(root.invalidated.size(), s.invalidations);
    }
}

// The view sits two levels below the root, so the host query has to climb through a plain
// container before TestRoot answers it.
TEST(ViewMessages, CursorRequestSetsTheArrowOnlyUnderAPaintControl)
{
    for (bool hosted : {false, true}) {
        TestRoot root;
        root.answersHost = hosted;
        auto* inner = root.AddChild<LViewContainer>(20);
        auto* v = inner->AddChild<LogView>(21);
        // Starts from a cursor other than the arrow, so an untouched cursor can be told from one
        // the request has set.
        platform::Cursor::Set(platform::Cursor::Kind::IBeam);
        LTypedValue m(kCursorRequest, 0, 0);
        EXPECT_EQ(v->HandleEvent(m), 1u);
        EXPECT_EQ(platform::Cursor::Current(), hosted ? platform::Cursor::Kind::Arrow : platform::Cursor::Kind::IBeam);
        EXPECT_EQ(LView::GetHostPaintControl(v), hosted ? &root.control : nullptr);
    }
    // The cursor is set through a static call and outlives each root, so the arrow is put back for
    // later tests.
    platform::Cursor::Set(platform::Cursor::Kind::Arrow);
    LogView loose(nullptr, 3);
    EXPECT_EQ(LView::GetHostPaintControl(&loose), nullptr);
    EXPECT_EQ(LView::GetHostPaintControl(nullptr), nullptr);
    EXPECT_EQ(LView::GetHostPaintControl(LView::GetNullView()), nullptr);
}

TEST(ViewMessages, ViewsOutsideATreeReachNothing)
{
    LogView loose(nullptr, 3);
    // A null parent is replaced by the static container, so the calls below go up to a real object
    // and come back with 0, false or nothing done.
    EXPECT_EQ(loose.parent, LView::GetStaticContainer());
    SetBoundsOf(&loose, 0, 0, 10, 10);
    loose.Invalidate();
    loose.SendCommand();
    EXPECT_EQ(loose.UnitsToPixelsX(2), 0);
    EXPECT_FALSE(loose.SetCapture(1));
    EXPECT_EQ(loose.GetScreenRect(), (LViewBox{0, 0, 10, 10}));
}

} // namespace
