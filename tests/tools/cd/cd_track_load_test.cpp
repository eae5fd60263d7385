// Tracks of disc images loaded into cache edit lists, sample for sample, and
// the disc identity that tells a swapped disc.

#include "tools/cd/cd_track_load.h"

#include "audio/storage/cache_streams.h"
#include "core/net/net_test_helper.h"
#include "tests/audio/storage/storage_fixture.h"
#include "tests/platform/system/cd_image_helper.h"
#include "tests/platform/system/scripted_drive_helper.h"
#include "tests/tools/cd/cd_track_samples.h"
#include "platform/system/cd_drive.h"
#include "tools/cd/cd_disc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

class CdTrackLoadTest : public StorageFixture
{
protected:
    // Makes three discs: a mixed one, another to swap in, and one whose image file is cut short.
    // Drive 0 holds the first and drive 1 the cut one.
    void SetUp() override
    {
        StorageFixture::SetUp();
        ASSERT_TRUE(cdimage::Make(images_.Path(), "disc", {{75}, {113, true, 1000}, {60, false}, {40, true, 660}},
                                  &disc_));
        ASSERT_TRUE(cdimage::Make(images_.Path(), "other", {{90, true, 330}, {80, true, 550}}, &other_));
        ASSERT_TRUE(cdimage::Make(images_.Path(), "cut", {{75}, {90, true, 880}}, &cut_));
        // The bytes are read before the file is opened for writing, which empties it. Cutting 45
        // sectors of 2352 bytes leaves 45 of the 90 sectors of track 2, while the cue sheet still
        // describes the disc as it was made.
        const std::string bytes = cdimage::ReadBytes(cut_.bin);
        std::ofstream(cut_.bin, std::ios::binary) << bytes.substr(0, bytes.size() - 45 * 2352);
        drives_ = {disc_.cue, cut_.cue};
        // The list is looked up through the fixture at each call, so a test changes discs just by
        // assigning to drives_.
        platform::SetDiscDriveList([this] { return drives_; });
    }
    void TearDown() override
    {
        // The function set above refers to this fixture and must be gone before the fixture is.
        platform::SetDiscDriveList(nullptr);
        StorageFixture::TearDown();
    }

    // The edit list's frames next to the track's 16-bit samples.
    static void ExpectSamples(const LCutListAudio& list, const std::string& raw)
    {
        // SIZE_MAX stands for different lengths and is ruled out first, so that the second check
        // speaks of samples only.
        const size_t differ = cdimage::DifferingSamples(list, raw);
        ASSERT_NE(differ, SIZE_MAX) << "the lengths differ";
        EXPECT_EQ(differ, 0u);
    }

    cdimage::Folder images_;
    cdimage::Image disc_, other_, cut_;
    std::vector<std::string> drives_;
};

// Tracks 2 and 4 are audio on either side of the data track. Track numbers count from 1, the
// image's arrays from 0.
TEST_F(CdTrackLoadTest, TracksLoadSampleForSampleIntoStereoCaches)
{
    for (uint32_t number : {2u, 4u}) {
        nettest::TestTaskContext task;
        LCutListAudio list;
        const uint32_t first = disc_.starts[number - 1];
        // The last sector is inclusive: the 113 sectors of track 2 end at first + 112.
        const uint32_t last = first + uint32_t(disc_.samples[number - 1].size() / 2352) - 1;
        ASSERT_EQ(LoadCdTrack(&task, 0, number, first, last, &list), 0) << number;
        EXPECT_EQ(list.GetRate(), 44100);
        EXPECT_EQ(list.GetChannels(), 2);
        // The list's flag carries the number of the track it was loaded from.
        EXPECT_EQ(list.GetFlag(), number);
        ExpectSamples(list, disc_.samples[number - 1]);
    }
}

// Result 2 means that the track could not be read, whether the data ends early or the drive does
// not exist; 1 means cancelled.
TEST_F(CdTrackLoadTest, DamagedOrCancelledLoadsReportSo)
{
    nettest::TestTaskContext task;
    LCutListAudio truncated;
    // The request covers all 90 sectors, of which the file still holds 45. The load must fail and
    // not hand back the half it could read.
    EXPECT_EQ(LoadCdTrack(&task, 1, 2, cut_.starts[1], cut_.starts[1] + 89, &truncated), 2)
        << "half a track is not a track";
    LCutListAudio missing;
    EXPECT_EQ(LoadCdTrack(&task, 7, 1, 0, 74, &missing), 2);

    nettest::TestTaskContext cancelled;
    cancelled.cancel = true;
    LCutListAudio none;
    EXPECT_EQ(LoadCdTrack(&cancelled, 0, 1, 0, 74, &none), 1);
    // A cancelled load leaves the caller's list empty.
    EXPECT_EQ(none.GetLength(), 0);
}

TEST_F(CdTrackLoadTest, ASwappedDiscHasAnotherIdentity)
{
    const std::string first = DiscIdentity(0);
    EXPECT_EQ(first.size(), 28u);
    // Reading the same disc again must give the same text, or an unchanged disc would pass for a
    // swapped one.
    EXPECT_EQ(DiscIdentity(0), first);
    // Swaps the disc in drive 0: the index stays, the image behind it changes.
    drives_[0] = other_.cue;
    const std::string second = DiscIdentity(0);
    EXPECT_EQ(second.size(), 28u);
    EXPECT_NE(second, first);
    // A drive that is not there gives an empty identity, not an error.
    EXPECT_EQ(DiscIdentity(5), "");
}

// The same discs behind scripted drives.
class CdScriptedTrackLoadTest : public CdTrackLoadTest
{
protected:
    void SetUp() override
    {
        CdTrackLoadTest::SetUp();
        // Comes after the base SetUp, which fills the list with image paths. The name has to equal
        // the one each test gives its scripted device.
        drives_ = {"scripted drive"};
    }
};

TEST_F(CdScriptedTrackLoadTest, AnUnreadableSectorFailsItsTrackAndReadableOnesLoadAsWritten)
{
    const struct
    {
        const char* name;
        // Counted from the start of track 2; -1 means that no sector is bad.
        int32_t bad; // a sector of track 2, or none
    } cases[] = {{"sector 50 of track 2 unreadable", 50}, {"every sector readable", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto damage = std::make_shared<scripted::DamagedRead>();
        // The drive wants disc sectors, so the track's start is added. Without a bad sector the
        // range becomes -1 up to but excluding 0, which holds no sector of the disc.
        damage->badFirst = c.bad < 0 ? -1 : int32_t(disc_.starts[1]) + c.bad;
        damage->badEnd = damage->badFirst + 1;
        scripted::Device device("scripted drive", disc_.cue, nullptr, damage);
        for (uint32_t number : {2u, 4u}) {
            nettest::TestTaskContext task;
            LCutListAudio list;
            const uint32_t first = disc_.starts[number - 1];
            const uint32_t last = first + uint32_t(disc_.samples[number - 1].size() / 2352) - 1;
            const int result = LoadCdTrack(&task, 0, number, first, last, &list);
            // Only the track with the bad sector may fail. Track 4 is loaded from the same damaged
            // disc and must still come out sample for sample.
            if (c.bad >= 0 && number == 2) {
                EXPECT_EQ(result, 2) << "a damaged track passed as whole";
                continue;
            }
            ASSERT_EQ(result, 0) << number;
            ExpectSamples(list, disc_.samples[number - 1]);
        }
    }
}

TEST_F(CdScriptedTrackLoadTest, TheSessionGapLeavesTheLookupFiguresAndTheIdentityAsRead)
{
    struct Read
    {
        CDDiscInfo info;
        platform::DiscToc toc;
    };
    // Reads one table of contents with different session data, so any difference between the two
    // results comes from the sessions alone.
    auto read = [this](const std::vector<uint8_t>& sessions) {
        scripted::Mmc mmc;
        mmc.toc = scripted::kEnhancedToc;
        mmc.sessions = sessions;
        scripted::Device device("scripted drive", disc_.cue, &mmc);
        Read r;
        // Keeps the read from asking the network for titles.
        r.info.lookup = 0;
        nettest::TestTaskContext task;
        EXPECT_EQ(ReadDiscTrackTable(&task, &r.info, &r.toc), 0);
        return r;
    };
    const Read enhanced = read(scripted::kSecondSessionAtTrack4), single = read(scripted::kOneSession);
    ASSERT_EQ(enhanced.info.tracks.size(), 4u);
    ASSERT_EQ(single.info.tracks.size(), 4u);
    // With a second session at track 4, track 3 loses the gap of 11400 sectors: 20000 sectors
    // remain, or 266 seconds, where the single session has 31400, or 418 seconds.
    EXPECT_EQ(enhanced.info.tracks[2].length, 20000 / 75);
    EXPECT_EQ(enhanced.info.tracks[2].end, 59999u);
    EXPECT_EQ(single.info.tracks[2].length, 31400 / 75);
    int n[2];
    uint32_t leadOut[2];
    LookupTracks(enhanced.info, enhanced.toc.leadOut, &n[0], &leadOut[0]);
    LookupTracks(single.info, single.toc.leadOut, &n[1], &leadOut[1]);
    EXPECT_EQ(n[0], 3);
    EXPECT_EQ(n[1], 3);
    // The lead-out comes from the start of the data track at 71400 and not from the end of track 3
    // at 59999, so the shortened track does not change what is looked up.
    EXPECT_EQ(leadOut[0], 71400u + 150);
    EXPECT_EQ(leadOut[1], 71400u + 150);
    EXPECT_EQ(DiscIdentity(enhanced.toc).size(), 28u);
    // The identity must not depend on the gap either, or one disc could look like two.
    EXPECT_EQ(DiscIdentity(enhanced.toc), DiscIdentity(single.toc));
}

// A drive that does not open within the limit: the load fails at the limit
// without waiting for it, and the opener, left on its own thread, goes on to
// open the drive once it answers (the sanitizer runs see that thread end).
TEST_F(CdScriptedTrackLoadTest, ADriveOpeningPastTheLimitFailsTheLoadWithoutWaitingForIt)
{
    scripted::Device device("scripted drive", disc_.cue, nullptr);
    std::mutex mutex;
    std::condition_variable answer;
    bool release = false;
    std::atomic<int> asked{0}, answered{0};
    // Finding the drive blocks as a drive spinning up does.
    platform::SetDiscDriveList([&] {
        ++asked;
        {
            std::unique_lock<std::mutex> lock(mutex);
            // (bounded: a load that waited for the drive fails below instead of hanging)
            answer.wait_for(lock, std::chrono::seconds(15), [&] { return release; });
        }
        // Nothing of the test is touched once it may have ended.
        std::vector<std::string> drives = drives_;
        ++answered;
        return drives;
    });

    nettest::TestTaskContext task;
    LCutListAudio list;
    const auto start = std::chrono::steady_clock::now();
    // The last argument, 300, is the limit for opening the drive. The drive list holds its answer
    // back for up to 15 seconds, so a load that waited for it would miss the 10-second bound
    // below.
    EXPECT_EQ(LoadCdTrack(&task, 0, 2, disc_.starts[1], disc_.starts[1] + 112, &list, 300), 2);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "the load waited for the drive";
    EXPECT_EQ(asked.load(), 1) << "the open never reached the drive";
    // The opener is still blocked here, which shows that the load returned before the drive
    // answered.
    EXPECT_EQ(answered.load(), 0);
    EXPECT_EQ(list.GetLength(), 0);

    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the mutex so that the opener cannot check the flag and then miss the
        // notification.
        release = true;
    }
    answer.notify_all();
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The opener still uses the locals and the fixture's drives_, so the test has to stay until it
    // has counted its answer.
    while (answered.load() == 0 && std::chrono::steady_clock::now() < guard)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(answered.load(), 1) << "the abandoned opener never went on";
}

} // namespace
