/*
 * Path data strings are read into command lists, which Describe turns into text for comparison
 * with a table. Further tests cover the read state, which carries the position in and out and can
 * also hold a matrix and bounds to apply while reading. The last two check SvgArcToCenter, which
 * converts an arc given by its end points into centre, radii and angles, or refuses it.
 */
#include "image/codecs/svg/svg_path_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The commands as text, "M10,20 L30,40 Z", so a table row states a whole list.
std::string Describe(const std::vector<SvgPathCommand>& commands)
{
    std::string out;
    for (const SvgPathCommand& c : commands) {
        if (!out.empty())
            out += ' ';
        switch (c.code) {
        case kSvgPathMove:
            out += 'M';
            break;
        case kSvgPathLine:
            out += 'L';
            break;
        case kSvgPathCubic:
            out += 'C';
            break;
        case kSvgPathQuad:
            out += 'Q';
            break;
        case kSvgPathArc:
            out += 'A';
            break;
        case kSvgPathClose:
            out += 'Z';
            break;
        // An unexpected code shows up as a question mark, so the comparison fails instead of
        // passing over the command.
        default:
            out += '?';
            break;
        }
        for (size_t i = 0; i < c.args.size(); ++i) {
            char number[32];
            // %g drops trailing zeros, so 10.0f prints as 10 and the table can use short numbers.
            snprintf(number, sizeof number, "%s%g", i ? "," : "", double(c.args[i]));
            out += number;
        }
    }
    return out;
}

TEST(SvgPathData, CommandsInAbsoluteCoordinates)
{
    struct Case
    {
        const char* d;
        // When this is false, expected still lists the commands completed before the error,
        // because those stay in the output.
        bool ok;
        const char* expected;
    };
    // S and T mirror the previous control point about the current point: (20,10) about (20,20)
    // gives (20,30), and (10,10) about (20,0) gives (30,-10). Z moves the position back to the
    // start of the subpath, so "l5 5" after it ends at (5,5).
    const Case cases[] = {
        {"M10 20 30 40", true, "M10,20 L30,40"},
        {"m10 20 30 40", true, "M10,20 L40,60"},
        {"M0 0 L10 0 Z l5 5", true, "M0,0 L10,0 Z L5,5"},
        {"M0 0 C 10 0 20 10 20 20 S 30 40 40 40", true, "M0,0 C10,0,20,10,20,20 C20,30,30,40,40,40"},
        {"M0 0 Q 10 10 20 0 T 40 0", true, "M0,0 Q10,10,20,0 Q30,-10,40,0"},
        {"M0 0 T 10 10", true, "M0,0 Q0,0,10,10"},
        {"M0 0 L 5 5 S 10 10 20 20", true, "M0,0 L5,5 C5,5,10,10,20,20"}, // no reflection after L
        {"M1.5.5", true, "M1.5,0.5"},
        {"M10-5", true, "M10,-5"},
        {"M1e2,3", true, "M100,3"},
        {"M0 0 A 5 5 30 2 1 10 0", true, "M0,0 A5,5,30,0,1,10,0"},
        {"M0 0 a 5 6 0 1 0 10 0", true, "M0,0 A5,6,0,1,0,10,0"},
        {"M0 0 L10 10 F 20 20", false, "M0,0 L10,10"},
        {"M0 0 p 1 1", false, "M0,0"},
        {"M0 0 Z 5 5", false, "M0,0 Z"},
        {"M0 0 L 5", false, "M0,0"},
        {"M0 0 X 1 1", false, "M0,0"},
        {"10 10", false, ""},
        {"M0 0 h 5 v 5 H 1 V 0", true, "M0,0 L5,0 L5,5 L1,5 L1,0"},
        {"M 1 1 l 1 1 2 2", true, "M1,1 L2,2 L4,4"},
        {"M0 0 c 1 1 2 2 3 3 s 1 1 2 2", true, "M0,0 C1,1,2,2,3,3 C4,4,4,4,5,5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        // A fresh state for each row, since the position left by one row would shift the relative
        // commands of the next.
        SvgPathReadState state;
        std::vector<SvgPathCommand> out;
        EXPECT_EQ(ReadSvgPathData(c.d, &state, &out), c.ok);
        EXPECT_EQ(Describe(out), c.expected);
    }
}

TEST(SvgPathData, InheritedPositionStartsRelativeData)
{
    SvgPathReadState state;
    state.x = 5.0f;
    state.y = 5.0f;
    std::vector<SvgPathCommand> out;
    ASSERT_TRUE(ReadSvgPathData("m1 1 l 2 0", &state, &out));
    EXPECT_EQ(Describe(out), "M6,6 L8,6");
    // The end position is written back to the state: 5 + 1 + 2.
    EXPECT_EQ(state.x, 8.0f);
}

TEST(SvgPathData, FlatteningMapsPointsAndOffsetsAndExtendsTheBounds)
{
    SvgMatrix m = SvgIdentity();
    ParseTransform("translate(100, 10) scale(2)", &m);
    SvgBounds bounds;
    SvgPathReadState state;
    state.flatten = &m;
    state.bounds = &bounds;
    std::vector<SvgPathCommand> out;
    // The matrix maps x to 2x + 100 and y to 2y + 10. So H 5 lands on 110, while the offset v 2 is
    // only doubled and takes y from 12 to 16.
    ASSERT_TRUE(ReadSvgPathData("M1 1 l 1 0 H 5 v 2 A 3 3 0 0 1 0 0", &state, &out));
    // Offsets lose the translation; the arc keeps its radii as read.
    EXPECT_EQ(Describe(out), "M102,12 L104,12 L110,12 L110,16 A3,3,0,0,1,100,10");
    EXPECT_EQ(bounds.minX, 0.0f); // the origin stays inside
    EXPECT_EQ(bounds.minY, 0.0f);
    EXPECT_EQ(bounds.maxX, 110.0f);
    EXPECT_EQ(bounds.maxY, 16.0f); // the arc's end does not extend it
}

TEST(SvgPathData, ArcToCenterHalfAndQuarterCircles)
{
    struct Case
    {
        double x0, y0, x1, y1;
        bool large, sweep;
        double rx, ry;
        // erx is the radius after any scaling up; the angles are in degrees, and a negative sweep
        // runs the other way round.
        double cx, cy, erx, start, sweepAngle;
    };
    const Case cases[] = {
        // Half circle from (0,0) to (10,0): centre (5,0), radius 5.
        {0, 0, 10, 0, false, true, 5, 5, 5, 0, 5, 180, 180},
        {0, 0, 10, 0, false, false, 5, 5, 5, 0, 5, 180, -180},
        // Radius too small: scaled up to half the chord.
        {0, 0, 10, 0, false, true, 1, 1, 5, 0, 5, 180, 180},
        // Quarter circle from (10,0) to (0,10) around the origin (y down: sweep positive).
        {10, 0, 0, 10, false, true, 10, 10, 0, 0, 10, 0, 90},
        // The same ends with the large arc: centre (10,10), three quarters.
        {10, 0, 0, 10, true, true, 10, 10, 10, 10, 10, -90, 270},
    };
    for (const Case& c : cases) {
        SvgArcCenter out;
        ASSERT_TRUE(SvgArcToCenter(c.x0, c.y0, c.x1, c.y1, c.large, c.sweep, c.rx, c.ry, 0.0, &out));
        EXPECT_NEAR(out.cx, c.cx, 1e-6);
        EXPECT_NEAR(out.cy, c.cy, 1e-6);
        EXPECT_NEAR(out.rx, c.erx, 1e-6);
        // The start angle is seen from the centre with y down: (10,0) lies straight above (10,10),
        // hence -90.
        EXPECT_NEAR(out.startAngle, c.start, 1e-3);
        EXPECT_NEAR(out.sweepAngle, c.sweepAngle, 1e-3);
    }
}

TEST(SvgPathData, DegenerateArcsAreReportedNotDividedBy)
{
    SvgArcCenter out;
    EXPECT_FALSE(SvgArcToCenter(0, 0, 10, 0, false, true, 0, 5, 0, &out));
    EXPECT_FALSE(SvgArcToCenter(0, 0, 10, 0, false, true, 5, 0, 0, &out));
    EXPECT_FALSE(SvgArcToCenter(3, 3, 3, 3, false, true, 5, 5, 0, &out));
    // The refused calls must not leave an infinity or NaN behind in the result.
    EXPECT_TRUE(std::isfinite(out.cx) && std::isfinite(out.rx));
}

} // namespace
