/*
 * Checks the free-space test made before a sound is stored, using a probe that replaces the real
 * disk query. The probe returns gFree and notes the path it was asked about in gAsked, so each
 * case sets gFree before the call and reads gAsked after it.
 */
#include "audio/storage/disk_space.h"

#include "audio/analysis/cache_retention.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

uint64_t gFree = 0;
std::string gAsked;

class DiskSpace : public testing::Test
{
protected:
    void SetUp() override
    {
        SetFreeDiskSpaceProbe([](const char* path) {
            gAsked = path;
            return gFree;
        });
    }
    // Removes the probe so that later tests do not get gFree as their answer.
    void TearDown() override { SetFreeDiskSpaceProbe(nullptr); }
};

// Needed bytes: frames x 4 x channels, and the volume must have more than that.
TEST_F(DiskSpace, NeedsMoreFreeBytesThanTheSoundAsFloats)
{
    struct Case
    {
        uint64_t free;
        int64_t frames;
        uint32_t channels;
        bool enough;
    };
    // 100 stereo frames need 100 x 4 x 2 = 800 bytes: 800 free is refused, 801 accepted. An
    // unknown amount of free space passes.
    const Case cases[] = {
        {800, 100, 2, false}, {801, 100, 2, true}, {0, 0, 2, false}, {1, 0, 2, true}, {2400, 100, 6, false},
        {kFreeSpaceUnknown, 100, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.free) + " free for " + std::to_string(c.frames));
        gFree = c.free;
        std::vector<std::string> shown;
        auto warn = [&shown](const char* title, const char* message) {
            shown.push_back(std::string(title) + "|" + message);
        };
        EXPECT_EQ(HasEnoughDiskSpace("/tmp", c.frames, c.channels, warn, "No room for x"), c.enough);
        EXPECT_EQ(gAsked, "/tmp");
        if (c.enough)
            EXPECT_TRUE(shown.empty());
        else
            EXPECT_EQ(shown, std::vector<std::string>{"Low Disk Space|No room for x"});
    }
}

TEST_F(DiskSpace, AFolderThatIsNoFolderPasses)
{
    // With nothing free a real folder would be refused, so passing shows the folder is checked as
    // well.
    gFree = 0;
    for (const char* folder : {"", "/no/such/folder", "/etc/hostname"})
        EXPECT_TRUE(HasEnoughDiskSpace(folder, 1000, 2, nullptr, "m")) << folder;
}

} // namespace
