// libcdio's drive list against the optical drives the kernel shows.

#include "platform/system/disc_drives.h"

#include <gtest/gtest.h>

#include <glob.h>

namespace {

// /dev/sr* are the SCSI CD-ROM nodes every optical drive on Linux gets.
int KernelOpticalDrives()
{
    glob_t g{};
    const int count = glob("/dev/sr[0-9]*", 0, nullptr, &g) == 0 ? int(g.gl_pathc) : 0;
    globfree(&g);
    return count;
}

TEST(DiscDrives, CountMatchesTheKernelsOpticalDevices)
{
    EXPECT_EQ(platform::CountDiscDrives(), KernelOpticalDrives());
    for (const std::string& drive : platform::ListDiscDrives())
        EXPECT_FALSE(drive.empty());
}

} // namespace
