// Resource cursors: hot spots from small cursor files written here, the
// centre rule for files that give none, the lock time limit and the cache.

#include "toolkit/window/transfer/cursors.h"

#include "platform/graphics/image.h"
#include "platform/ui/cursor.h"
#include "toolkit/window/paint/gui_image.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Low byte first, as cursor files store numbers: 0x0102 becomes 02 01.
void Put16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

// The low half goes first, so 22 becomes 22, 0, 0, 0.
void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    Put16(b, uint16_t(v));
    Put16(b, uint16_t(v >> 16));
}

// A one-image cursor (type 2) or icon (type 1) file: the directory, then a
// 32-bit DIB with its AND mask, all pixels opaque red.
std::vector<uint8_t> CursorFile(uint16_t type, uint16_t count, int size, uint16_t hotX, uint16_t hotY)
{
    std::vector<uint8_t> dib;
    // The header's own length: three 32-bit fields, two 16-bit ones and the six zero fields below
    // make 12 + 4 + 24 = 40 bytes.
    Put32(dib, 40);
    Put32(dib, uint32_t(size));
    Put32(dib, uint32_t(size * 2)); // colour rows and mask rows
    Put16(dib, 1);
    Put16(dib, 32);
    for (int i = 0; i < 6; ++i)
        Put32(dib, 0);
    for (int i = 0; i < size * size; ++i)
        Put32(dib, 0xFFFF0000u);
    // Mask rows hold one bit per pixel, padded to whole 32-bit words: a 32 pixel row takes 4
    // bytes, and so does a 16 pixel row. Zero bits leave the pixels opaque.
    int maskRow = (size + 31) / 32 * 4;
    dib.insert(dib.end(), size_t(maskRow * size), 0);

    std::vector<uint8_t> file;
    Put16(file, 0);
    Put16(file, type);
    // Only the header follows the caller's count; one entry and one picture are written
    // regardless. A count of 0 thus gives a file that denies the image it holds.
    Put16(file, count);
    file.push_back(uint8_t(size));
    file.push_back(uint8_t(size));
    file.push_back(0);
    file.push_back(0);
    // The hot spot fills bytes 10 to 13 of the file. In an icon the same bytes have another
    // meaning, so a reader must look at the type first.
    Put16(file, hotX);
    Put16(file, hotY);
    Put32(file, uint32_t(dib.size()));
    // Where the picture starts: the 6-byte header plus one 16-byte entry.
    Put32(file, 22);
    file.insert(file.end(), dib.begin(), dib.end());
    return file;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before the caller goes on to read it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Listing the folder opens a descriptor that is counted as well. It adds the same to every call,
// so only the comparison of two results means anything.
int OpenDescriptors()
{
    int n = 0;
    for (auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)e;
        ++n;
    }
    return n;
}

// Gives each test its own resource folder with a "cur" subfolder. The tests that set a cursor each
// use a different number, so a cursor cached by one cannot answer for another.
class ResourceCursors : public testing::Test
{
protected:
    void SetUp() override
    {
        // Must be a writable array, since mkdtemp replaces the X's in place.
        char pattern[] = "/tmp/klangor-cursors-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        folder = pattern;
        std::filesystem::create_directories(folder + "/cur");
        LGuiImage::SetResourceFolder(folder);
        platform::Cursor::Set(platform::Cursor::Kind::Arrow);
    }
    void TearDown() override
    {
        LGuiImage::SetResourceFolder("");
        platform::Cursor::Set(platform::Cursor::Kind::Arrow);
        std::filesystem::remove_all(folder);
    }
    std::string CursorPath(int number) const { return folder + "/cur/" + std::to_string(number) + ".cur"; }
    std::string folder;
};

TEST_F(ResourceCursors, HotSpotComesFromTheFileOrNotAtAll)
{
    std::vector<uint8_t> good = CursorFile(2, 1, 32, 3, 17);
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        bool found;
        LPoint hotSpot;
    };
    // The cuts are placed around the hot spot. 11 bytes end after the first half of x and must
    // fail; 14 bytes end right after y and are enough, because the reader does not need the
    // picture.
    const Case cases[] = {
        {"cursor", good, true, {3, 17}},
        {"icon", CursorFile(1, 1, 32, 3, 17), false, {}},
        {"no images", CursorFile(2, 0, 32, 3, 17), false, {}},
        {"cut before the hot spot", std::vector<uint8_t>(good.begin(), good.begin() + 11), false, {}},
        {"only the header", std::vector<uint8_t>(good.begin(), good.begin() + 6), false, {}},
        {"empty", {}, false, {}},
        {"hot spot is all that follows",
         std::vector<uint8_t>(good.begin(), good.begin() + 14),
         true,
         {3, 17}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = folder + "/probe.cur";
        WriteFile(path, c.bytes);
        LPoint hotSpot{-1, -1};
        EXPECT_EQ(c.found, ReadCursorFileHotSpot(path.c_str(), &hotSpot));
        if (c.found) {
            EXPECT_EQ(c.hotSpot.x, hotSpot.x);
            EXPECT_EQ(c.hotSpot.y, hotSpot.y);
        }
    }
    LPoint unused;
    EXPECT_FALSE(ReadCursorFileHotSpot((folder + "/missing.cur").c_str(), &unused));
}

// flock locks belong to the open file, not the process, so the writer's exclusive lock also blocks
// the reader's own opening here. The reader has to give up after the limit of 40.
TEST_F(ResourceCursors, LockedFileGivesNoHotSpotAndStaysClosed)
{
    std::string path = CursorPath(5);
    WriteFile(path, CursorFile(2, 1, 32, 3, 17));
    int writer = open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(0, flock(writer, LOCK_EX));
    // Counted with the writer already open, so an equal count afterwards means that the failed
    // read closed its own descriptor.
    int before = OpenDescriptors();
    LPoint hotSpot{-1, -1};
    EXPECT_FALSE(ReadCursorFileHotSpot(path.c_str(), &hotSpot, 40));
    EXPECT_EQ(before, OpenDescriptors());
    // Once the writer is done the same file gives its hot spot.
    close(writer);
    EXPECT_TRUE(ReadCursorFileHotSpot(path.c_str(), &hotSpot, 40));
    EXPECT_EQ(3, hotSpot.x);
}

TEST_F(ResourceCursors, CentreRuleIsOnePointAboveAndLeftOfTheCentre)
{
    struct Case
    {
        double width, height;
        int32_t x, y;
    };
    for (const Case& c : {Case{32, 32, 15, 15}, Case{16, 24, 7, 11}, Case{33, 1, 15, 0}, Case{0, 0, 0, 0}}) {
        LPoint p = CursorCentreHotSpot(c.width, c.height);
        EXPECT_EQ(c.x, p.x) << c.width;
        EXPECT_EQ(c.y, p.y) << c.height;
    }
}

TEST_F(ResourceCursors, SetsThePictureWithTheFilesHotSpot)
{
    WriteFile(CursorPath(662), CursorFile(2, 1, 32, 4, 9));
    SetCursorFromResource(662);
    ASSERT_EQ(platform::Cursor::Kind::Custom, platform::Cursor::Current());
    platform::CustomCursor* cursor = platform::Cursor::CurrentCustom();
    ASSERT_NE(nullptr, cursor);
    EXPECT_EQ((platform::Point{4, 9}), cursor->HotSpot());
    ASSERT_TRUE(cursor->GetImage());
    EXPECT_EQ(32, cursor->GetImage()->GetSize().width);
}

TEST_F(ResourceCursors, IconFileGetsTheCentreHotSpot)
{
    WriteFile(CursorPath(2103), CursorFile(1, 1, 32, 4, 9));
    SetCursorFromResource(2103);
    ASSERT_NE(nullptr, platform::Cursor::CurrentCustom());
    // The 4 and 9 in the file are ignored because its type is icon; 32 / 2 - 1 gives 15 both ways.
    EXPECT_EQ((platform::Point{15, 15}), platform::Cursor::CurrentCustom()->HotSpot());
}

TEST_F(ResourceCursors, SecondUseComesFromTheCacheWithoutTheFile)
{
    WriteFile(CursorPath(2104), CursorFile(2, 1, 16, 1, 2));
    SetCursorFromResource(2104);
    platform::CustomCursor* first = platform::Cursor::CurrentCustom();
    ASSERT_NE(nullptr, first);
    std::filesystem::remove(CursorPath(2104));
    // Moves away from the custom cursor, so that the pointer compared below can only have been set
    // by the second call. Equal pointers mean the same object was used again, not a new one built.
    platform::Cursor::Set(platform::Cursor::Kind::IBeam);
    SetCursorFromResource(2104);
    EXPECT_EQ(first, platform::Cursor::CurrentCustom());
    EXPECT_EQ((platform::Point{1, 2}), first->HotSpot());
}

// Starts from a kind other than the fixture's arrow, to tell an untouched pointer from one that
// was reset.
TEST_F(ResourceCursors, WithoutAPictureThePointerStaysAndNothingIsCached)
{
    platform::Cursor::Set(platform::Cursor::Kind::PointingHand);
    SetCursorFromResource(3);
    EXPECT_EQ(platform::Cursor::Kind::PointingHand, platform::Cursor::Current());
    // A picture that appears later is used: the miss was not cached.
    WriteFile(CursorPath(3), CursorFile(2, 1, 16, 5, 6));
    SetCursorFromResource(3);
    ASSERT_NE(nullptr, platform::Cursor::CurrentCustom());
    EXPECT_EQ((platform::Point{5, 6}), platform::Cursor::CurrentCustom()->HotSpot());
}

} // namespace
