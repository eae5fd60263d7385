/*
 * Sends control messages straight to a container through HandleEvent and checks the answer code,
 * what was written into the payload, and the effects on children and on a root that records
 * invalidated boxes. Payload variables start from marker values such as 99 or -1, so a handler
 * that writes nothing can be told from one that writes a zero. Within a test the messages build on
 * each other: the bounds, focus handle or log left by one step is the starting point of the next.
 */
#include "tests/toolkit/paint/views/views_test_helper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace viewmsg;
using viewtest::LogView;
using viewtest::SetBoundsOf;
using viewtest::TestRoot;

// Counts OnResized calls. The override does not call the base, so a layout shows up here as a
// number and nothing else.
struct LayingOut : LViewContainer
{
    using LViewContainer::LViewContainer;
    int layouts = 0;
    void OnResized() override { ++layouts; }
};

TEST(ViewContainerProperties, SetBoundsLaysOutOnlyWhenTheSizeChanged)
{
    TestRoot root(400, 400);
    auto* c = root.AddChild<LayingOut>(5);
    struct Step
    {
        LViewBox box;
        int layouts;
        std::vector<LViewBox> invalidated;
        const char* what;
    } steps[] = {
        {{10, 10, 60, 40}, 1, {{10, 10, 60, 40}}, "from the empty box: only the new area"},
        {{10, 10, 60, 40}, 1, {}, "the same box"},
        {{100, 10, 150, 40}, 1, {{10, 10, 60, 40}, {100, 10, 150, 40}}, "a pure move"},
        {{100, 10, 170, 40}, 2, {{100, 10, 150, 40}, {100, 10, 170, 40}}, "wider"},
        {{100, 10, 100, 40}, 3, {{100, 10, 170, 40}}, "to an empty box"},
    };
    // The rows must run in this order, since each starts from the box the previous one set and the
    // layout count is a running total. The pure move keeps 50 x 30, so the count stays at 1 while
    // both the old and the new area are invalidated.
    for (const Step& s : steps) {
        root.invalidated.clear();
        float b[4] = {s.box.x1, s.box.y1, s.box.x2, s.box.y2};
        LTypedValue m = LTypedValue::Record(kSetBounds, b, 16);
        EXPECT_EQ(c->HandleEvent(m), 1u) << s.what;
        EXPECT_EQ(c->layouts, s.layouts) << s.what;
        EXPECT_EQ(root.invalidated, s.invalidated) << s.what;
    }
    // The address only has to be non-null: the 12 byte size, short of the four floats of a box, is
    // what brings the answer 6.
    LTypedValue shortRecord = LTypedValue::Record(kSetBounds, steps, 12);
    EXPECT_EQ(c->HandleEvent(shortRecord), 6u);
    LTypedValue noRecord(kSetBounds, 0, 16);
    EXPECT_EQ(c->HandleEvent(noRecord), 6u);
    // Both refused messages must leave the box of the last row in place.
    EXPECT_EQ(c->bounds, (LViewBox{100, 10, 100, 40}));
}

TEST(ViewContainerProperties, FirstAndLastChild)
{
    TestRoot root;
    for (uint32_t code : {kGetFirstChild, kGetLastChild}) {
        LHandle h = 99;
        LTypedValue m = LTypedValue::Record(code, &h, 8);
        EXPECT_EQ(root.HandleEvent(m), 1u);
        EXPECT_EQ(h, 0u) << "no children: the null view's handle";
    }
    auto* a = root.AddChild<LogView>(1);
    root.AddChild<LogView>(2);
    auto* c = root.AddChild<LogView>(3);
    // The size must be exactly 8, so 4 and 16 are both refused with 4, as is a null address. A
    // refused query leaves the marker 99 in h.
    struct Row
    {
        uint32_t code;
        uint64_t size;
        bool pointer;
        uint32_t result;
        LHandle want;
    } rows[] = {
        {kGetFirstChild, 8, true, 1, a->handle}, {kGetLastChild, 8, true, 1, c->handle},
        {kGetFirstChild, 4, true, 4, 99},        {kGetLastChild, 16, true, 4, 99},
        {kGetFirstChild, 8, false, 4, 99},
    };
    for (const Row& r : rows) {
        LHandle h = 99;
        LTypedValue m(r.code, r.pointer ? uint64_t(reinterpret_cast<uintptr_t>(&h)) : 0, r.size);
        EXPECT_EQ(root.HandleEvent(m), r.result) << std::hex << r.code << " " << r.size;
        EXPECT_EQ(h, r.want) << std::hex << r.code << " " << r.size;
    }
}

TEST(ViewContainerProperties, FocusChildQueriesAndForwarding)
{
    std::vector<std::string> log;
    TestRoot root;
    auto* v = root.AddChild<LogView>(1, &log, "F");
    SetBoundsOf(v, 3, 4, 30, 40);
    float b[4] = {-1, -1, -1, -1};
    LTypedValue none = LTypedValue::Record(kGetFocusChildBounds, b, 16);
    EXPECT_EQ(root.HandleEvent(none), 1u);
    EXPECT_EQ(b[0], -1) << "no focus child: payload untouched";
    LTypedValue fwdNone(kForwardToFocus, 0, 0);
    EXPECT_EQ(root.HandleEvent(fwdNone), 0u);

    root.focusChild = v->handle;
    LTypedValue small = LTypedValue::Record(kGetFocusChildBounds, b, 8);
    // Unlike the first and last child queries, a payload of the wrong size still answers 1 here;
    // only the untouched marker shows that nothing was written.
    EXPECT_EQ(root.HandleEvent(small), 1u);
    EXPECT_EQ(b[0], -1) << "8 bytes: not written";
    LTypedValue full = LTypedValue::Record(kGetFocusChildBounds, b, 16);
    EXPECT_EQ(root.HandleEvent(full), 1u);
    EXPECT_EQ(b[0], 3);
    EXPECT_EQ(b[3], 40);

    v->onEvent = [](LTypedValue&) { return 7u; };
    log.clear();
    LTypedValue fwd(kForwardToFocus, 0, 0);
    EXPECT_EQ(root.HandleEvent(fwd), 7u);
    EXPECT_EQ(log, (std::vector<std::string>{"F ev 1000010B"}));

    // A focus handle whose view is gone.
    root.RemoveChild(v->handle);
    // The successful query above left 3 here, so the marker has to be restored before checking
    // that a stale focus handle writes nothing.
    b[0] = -1;
    LTypedValue stale = LTypedValue::Record(kGetFocusChildBounds, b, 16);
    EXPECT_EQ(root.HandleEvent(stale), 1u);
    EXPECT_EQ(b[0], -1);
    EXPECT_EQ(root.HandleEvent(fwd), 0u);
}

TEST(ViewContainerProperties, BroadcastReachesEveryChildInOrder)
{
    std::vector<std::string> log;
    TestRoot root;
    root.AddChild<LogView>(1, &log, "A");
    auto* b = root.AddChild<LogView>(2, &log, "B");
    root.AddChild<LogView>(3, &log, "C");
    b->onEvent = [](LTypedValue&) { return 6u; }; // results are ignored
    log.clear();
    LTypedValue m(kBroadcast, 1, 0);
    EXPECT_EQ(root.HandleEvent(m), 1u);
    EXPECT_EQ(log, (std::vector<std::string>{"A ev 1A000405", "B ev 1A000405", "C ev 1A000405"}));

    LTypedValue flag(kSetContainerFlag, 1, 0);
    EXPECT_EQ(root.HandleEvent(flag), 1u);
    EXPECT_TRUE(root.containerFlag);
}

} // namespace
