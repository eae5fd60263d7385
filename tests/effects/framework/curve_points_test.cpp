// The curve point record and the curve files: bringing points to a size,
// reading files byte by byte as the format gives them (at most 64 points, x
// made non-decreasing, the flat curve for a missing or empty file), writing,
// and a child process holding the file's lock, which is never waited for.

#include "effects/framework/curve_points.h"

#include "tests/lock_holder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {

// The coordinates are plain ints, so every 16-bit value fits without wrapping, and the defaulted
// comparison lets whole vectors of points be compared in one expectation.
struct Pt
{
    int x, y;
    bool operator==(const Pt&) const = default;
};

// Copies the first count points and leaves out the slots after them, so a wrong count shows up as
// a vector of the wrong length.
std::vector<Pt> PointsOf(const KRCurvePoints& c)
{
    std::vector<Pt> out;
    for (uint64_t i = 0; i < c.count; ++i)
        out.push_back({c.points[i].x, c.points[i].y});
    return out;
}

// A count byte and little-endian pairs.
std::string FileBytes(int count, const std::vector<Pt>& points)
{
    // The count is narrowed to one byte. 200 becomes the byte 0xC8 and must be read back as
    // unsigned to mean 200 again.
    std::string s(1, char(count));
    for (const Pt& p : points)
        for (int v : {p.x, p.y}) {
            // The low byte goes first: 0x1234 is written as 34 12. Values have to lie in 0 to
            // 65535, since higher bits are dropped by the narrowing.
            s += char(v & 0xFF);
            s += char(v >> 8);
        }
    return s;
}

class CurveFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/klangor-curves-XXXXXX";
        // mkdtemp replaces the X's inside the array itself, which is why the pattern is a local
        // array and not a pointer to a literal. Each test gets a folder of its own.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        // CurveFilePath builds its paths below this folder, so the variable has to be set before a
        // test asks for a path.
        setenv("XDG_DATA_HOME", folder_.c_str(), 1);
    }
    void TearDown() override { ASSERT_EQ(std::system(("rm -rf '" + folder_ + "'").c_str()), 0); }
    std::string Path(const char* name) const { return folder_ + "/" + name; }
    void Put(const std::string& path, const std::string& bytes)
    {
        // The temporary stream is closed at the end of the statement, so the bytes are in the file
        // before the next line runs. Opening it cuts an existing file, but it makes no folders:
        // the one in path has to exist.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::string Bytes(const std::string& path) const
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static KRCurvePoints Record(uint16_t w, uint16_t h)
    {
        KRCurvePoints c;
        c.width = w;
        c.height = h;
        return c;
    }

    std::string folder_;
};

// Traced for 3 to 100: x 1 gives 33.3, cut to 33, and y 2 gives 66.7, cut to 66, while the last x
// is set to 100 instead of 66. From a stored 0 to 300 the last x 2 would scale to 600 and is set
// to 300. Halving takes y 127 to 127 * 128 / 255 = 63.7, cut to 63.
TEST(CurvePoints, BringToSizeScalesInFloatAndPinsTheLastX)
{
    struct Case
    {
        const char* what;
        uint16_t w, h;
        std::vector<Pt> in;
        uint16_t toW, toH;
        std::vector<Pt> out;
    } cases[] = {
        {"a stored 0 counts as 1",
         0,
         0,
         {{0, 0}, {1, 1}, {2, 1}},
         300,
         100,
         {{0, 0}, {300, 100}, {300, 100}}},
        {"halving truncates",
         255,
         255,
         {{0, 127}, {100, 255}, {255, 127}},
         128,
         128,
         {{0, 63}, {50, 128}, {128, 63}}},
        {"truncation never pulls the end off the edge",
         3,
         3,
         {{0, 0}, {1, 1}, {2, 2}},
         100,
         100,
         {{0, 0}, {33, 33}, {100, 66}}},
        {"no points: only the size", 10, 10, {}, 20, 40, {}},
    };
    for (const Case& c : cases) {
        KRCurvePoints r;
        r.width = c.w;
        r.height = c.h;
        r.count = c.in.size();
        for (size_t i = 0; i < c.in.size(); ++i)
            r.points[i] = {uint16_t(c.in[i].x), uint16_t(c.in[i].y)};
        r.BringToSize(c.toW, c.toH);
        EXPECT_EQ(PointsOf(r), c.out) << c.what;
        EXPECT_EQ(r.width, c.toW) << c.what;
        EXPECT_EQ(r.height, c.toH) << c.what;
    }
}

TEST_F(CurveFiles, ReadingTakesAtMostSixtyFourPointsAndMakesXNonDecreasing)
{
    // The x values 0, 3, 6 and so on already rise, so the limit of 64 is tested without any
    // raising. Each y is different, which shows which points were kept; the last of them is {189,
    // 1063}.
    std::vector<Pt> many;
    for (int i = 0; i < 200; ++i)
        many.push_back({i * 3, 1000 + i});
    std::vector<Pt> first64(many.begin(), many.begin() + 64);
    // In the first case x 4 follows 10 and is raised to 10, while its y 7 stays. The flat curve
    // runs from x 0 to the width 255 at half the height, 101 / 2 = 50. A count byte of 0 gives it
    // even though a pair follows.
    struct Case
    {
        const char* what;
        std::string bytes;
        std::vector<Pt> expected;
    } cases[] = {
        {"falling x is raised", FileBytes(3, {{10, 5}, {4, 7}, {30, 9}}), {{10, 5}, {10, 7}, {30, 9}}},
        {"little-endian pairs", FileBytes(2, {{0x1234, 0x00FF}, {0xABCD, 2}}), {{0x1234, 0xFF}, {0xABCD, 2}}},
        {"count 200 gives 64", FileBytes(200, many), first64},
        {"count byte 0 is flat", FileBytes(0, {{5, 5}}), {{0, 50}, {255, 50}}},
        {"an empty file is flat", "", {{0, 50}, {255, 50}}},
    };
    for (const Case& c : cases) {
        Put(Path("envelope.dat"), c.bytes);
        // A new record for each case, so no points or count carry over from the one before.
        KRCurvePoints r = Record(255, 101);
        ReadCurveFile(&r, Path("envelope.dat").c_str());
        EXPECT_EQ(PointsOf(r), c.expected) << c.what;
        EXPECT_EQ(r.width, 255) << c.what;
        EXPECT_EQ(r.height, 101) << c.what;
    }

    // Points the file lacks keep their values.
    Put(Path("envelope.dat"), FileBytes(3, {{7, 8}}));
    KRCurvePoints r = Record(255, 101);
    // The count byte says 3 but one pair follows. The first point is replaced, the other two keep
    // what is set here, and the count still becomes 3.
    r.points[1] = {20, 21};
    r.points[2] = {40, 41};
    ReadCurveFile(&r, Path("envelope.dat").c_str());
    EXPECT_EQ(PointsOf(r), (std::vector<Pt>{{7, 8}, {20, 21}, {40, 41}}));
}

TEST_F(CurveFiles, AMissingEnvelopeFileReadsFlatInTheRecordsSize)
{
    const std::string path = CurveFilePath(kEnvelopeCurveFile);
    EXPECT_EQ(path, folder_ + "/klangor/envelope.dat");
    EXPECT_EQ(CurveFilePath(kStereoPanCurveFile), folder_ + "/klangor/stereopan.dat");
    KRCurvePoints r = Record(300, 7);
    // A count left from earlier use must not survive: the flat curve sets it to 2, at half the
    // height, 7 / 2 = 3.
    r.count = 5;
    ReadCurveFile(&r, path.c_str());
    EXPECT_EQ(PointsOf(r), (std::vector<Pt>{{0, 3}, {300, 3}}));
}

TEST_F(CurveFiles, WritingGivesTheCountByteAndPairsAndReadsBack)
{
    const std::string path = CurveFilePath(kStereoPanCurveFile);
    KRCurvePoints r = Record(255, 255);
    r.count = 3;
    // 0x102 needs both bytes, stored as 02 01, so a swapped or dropped high byte would show.
    r.points[0] = {0, 0x102};
    r.points[1] = {0x80, 7};
    r.points[2] = {255, 255};
    Put(path, std::string(100, 'x')); // a longer old file is cut
    ASSERT_TRUE(WriteCurveFile(r, path.c_str()));
    // The whole file is compared, so its length counts too: 1 + 3 * 4 = 13 bytes, with nothing
    // left of the 100 that were there.
    EXPECT_EQ(Bytes(path), FileBytes(3, {{0, 0x102}, {0x80, 7}, {255, 255}}));
    KRCurvePoints back = Record(255, 255);
    ReadCurveFile(&back, path.c_str());
    EXPECT_EQ(PointsOf(back), PointsOf(r));
}

TEST_F(CurveFiles, AFileAnotherProcessHoldsIsSkippedWhenWritingAndReadsFlat)
{
    const std::string path = CurveFilePath(kEnvelopeCurveFile);
    const std::string before = FileBytes(3, {{0, 10}, {50, 20}, {255, 30}});
    Put(path, before);
    KRCurvePoints r = Record(255, 100);
    // Both y values are 99, which the file does not contain, so the old and new contents cannot be
    // confused.
    r.count = 2;
    r.points[0] = {0, 99};
    r.points[1] = {255, 99};
    {
        ForeignLockHolder holder(path, LOCK_EX);
        ASSERT_TRUE(holder.held());
        EXPECT_FALSE(WriteCurveFile(r, path.c_str()));
        EXPECT_EQ(Bytes(path), before) << "neither cut nor written";
        // The flat curve at 100 / 2 = 50 differs from the file's 10, 20, 30, so it shows that the
        // held file's points were not taken.
        KRCurvePoints read = Record(255, 100);
        ReadCurveFile(&read, path.c_str());
        EXPECT_EQ(PointsOf(read), (std::vector<Pt>{{0, 50}, {255, 50}})) << "a locked file reads flat";
    }
    {
        // A reader elsewhere: reading shares the lock, writing still skips.
        ForeignLockHolder holder(path, LOCK_SH);
        // Shared locks can be held together, so the read succeeds here, but a writer needs the
        // exclusive lock and is still refused.
        ASSERT_TRUE(holder.held());
        KRCurvePoints read = Record(255, 100);
        ReadCurveFile(&read, path.c_str());
        EXPECT_EQ(PointsOf(read), (std::vector<Pt>{{0, 10}, {50, 20}, {255, 30}}));
        EXPECT_FALSE(WriteCurveFile(r, path.c_str()));
        EXPECT_EQ(Bytes(path), before);
    }
    // Once the holder is gone the write goes through, replacing the file
    // whole and leaving no sibling behind.
    EXPECT_TRUE(WriteCurveFile(r, path.c_str()));
    EXPECT_EQ(Bytes(path), FileBytes(2, {{0, 99}, {255, 99}}));
    std::vector<std::string> names;
    // If the folder cannot be opened, names stays empty and the comparison below fails. Entries
    // starting with a dot, such as . and .., are left out.
    if (DIR* d = opendir((folder_ + "/klangor").c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        closedir(d);
    }
    EXPECT_EQ(names, std::vector<std::string>{"envelope.dat"});
}

} // namespace
