// Drives on libcdio: names, media texts, the READ TOC answer, MMC retries, and
// disc images opened as drives (tables of contents and audio read back).

#include "platform/system/cd_drive.h"

#include "tests/platform/system/cd_image_helper.h"
#include "tests/platform/system/scripted_drive_helper.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace platform;

TEST(CdDrive, DriveNamesJoinVendorAndProductWithinTheLimits)
{
    // The lengths lie around the point where the product no longer fits: 251 still takes part of
    // it, 252 takes none, and 300 is itself too long.
    const std::string v251(251, 'v'), v252(252, 'v'), v300(300, 'v');
    // Names end at 259 characters. 251 + 1 + 12 = 264 is cut to 259, which keeps " PRODUCT", while
    // a vendor of 252 stands alone without even the space. An empty vendor still leaves the
    // leading space.
    struct Case
    {
        std::string vendor, product, name;
    } cases[] = {
        {"HL-DT-ST", "DVDRAM GH24NSD1", "HL-DT-ST DVDRAM GH24NSD1"},
        {"", "Drive", " Drive"},
        {v251, "PRODUCT-NAME", (v251 + " PRODUCT-NAME").substr(0, 259)},
        {v252, "PRODUCT", v252},
        {v300, "PRODUCT", v300.substr(0, 259)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinDriveName(c.vendor, c.product), c.name) << c.vendor.size();
}

TEST(CdDrive, MediaTypeTextsFollowTheTableAndEverythingElseIsNoDisc)
{
    // The indexes 5, 9 and 18 lie between named types, and -1 and 20 lie outside them. They must
    // give the same text as 19.
    const std::pair<int, const char*> cases[] = {
        {0, "CD-R"},        {1, "CD-RW"},    {2, "CD-ROM or burnt CD-R"}, {3, "DVD-R"},     {4, "DVD-RW"},
        {6, "DVD+R"},       {7, "DVD+R DL"}, {8, "DVD+RW"},               {10, "DVD-RAM"},  {11, "DVD-ROM"},
        {12, "HD-DVD-ROM"}, {13, "HD-DVD-R"}, {14, "HD-DVD-RAM"},         {15, "BD-ROM"},   {16, "BD-R"},
        {17, "BD-RE"},      {19, "No Disc"}, {5, "No Disc"},              {9, "No Disc"},   {18, "No Disc"},
        {-1, "No Disc"},    {20, "No Disc"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(MediaTypeText(c.first), c.second) << c.first;
}

// A READ TOC answer: descriptors {adr/control, track, start}, then the lead-out.
std::vector<uint8_t> TocAnswer(const std::vector<std::pair<uint8_t, uint32_t>>& tracks, uint32_t leadOut,
                               int lengthOverride = -1)
{
    // 2048 bytes hold the 4-byte header and 255 descriptors of 8 bytes, 2044 in all, so up to 254
    // tracks and the lead-out can be built here.
    std::vector<uint8_t> a(2048, 0);
    // The length counts what follows its own two bytes: 2 more header bytes and 8 per descriptor,
    // the lead-out included. Four tracks give 2 + 8 * 5 = 42. An override of 0 or more replaces it
    // without changing the descriptors, so an answer can claim a wrong size.
    const uint32_t length = lengthOverride >= 0 ? uint32_t(lengthOverride) : uint32_t(2 + 8 * (tracks.size() + 1));
    a[0] = uint8_t(length >> 8);
    a[1] = uint8_t(length);
    a[2] = 1;
    a[3] = uint8_t(tracks.size());
    // Writes descriptor i at 4 + i * 8 with the start block big-endian. Bytes 0 and 3 stay zero.
    auto put = [&](size_t i, uint8_t control, uint8_t number, uint32_t start) {
        uint8_t* d = &a[4 + i * 8];
        d[1] = control;
        d[2] = number;
        d[4] = uint8_t(start >> 24);
        d[5] = uint8_t(start >> 16);
        d[6] = uint8_t(start >> 8);
        d[7] = uint8_t(start);
    };
    for (size_t i = 0; i < tracks.size(); ++i)
        put(i, tracks[i].first, uint8_t(i + 1), tracks[i].second);
    // The lead-out follows the last track under the number 0xAA. Its start is what gives the last
    // track a length.
    put(tracks.size(), 0x10, 0xAA, leadOut);
    return a;
}

TEST(CdDrive, ReadTocAnswersParseAsWritten)
{
    // 0x16 has bit 5 clear and is not 0x14: audio; 0x34 loses bit 5 and is data.
    std::vector<uint8_t> a = TocAnswer({{0x10, 0}, {0x16, 15213}, {0x14, 30000}, {0x34, 45000}}, 70000);
    DiscToc toc;
    ASSERT_TRUE(ParseReadTocAnswer(a.data(), a.size(), &toc));
    ASSERT_EQ(toc.tracks.size(), 4u);
    // A length is the distance to the next start, so the second is 30000 - 15213 = 14787 and the
    // last is 70000 - 45000 = 25000.
    const uint32_t starts[] = {0, 15213, 30000, 45000}, lengths[] = {15213, 14787, 15000, 25000};
    // 0x34 without bit 5 (0x20) is 0x14, so the last two tracks are both data.
    const uint8_t audio[] = {1, 1, 0, 0};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(toc.tracks[i].start, starts[i]) << i;
        EXPECT_EQ(toc.tracks[i].length, lengths[i]) << i;
        EXPECT_EQ(toc.tracks[i].audio, audio[i]) << i;
    }
    EXPECT_EQ(toc.leadOut, 70000u);

    // The command itself, byte for byte.
    const uint8_t command[10] = {0x43, 0, 0, 0, 0, 0, 1, 0x08, 0x00, 0};
    // Bytes 7 and 8 ask for 0x0800 = 2048 bytes, the size of the buffer that TocAnswer builds.
    EXPECT_EQ(std::memcmp(kReadTocCommand, command, 10), 0);
}

TEST(CdDrive, DamagedReadTocAnswersFail)
{
    DiscToc toc;
    // One less than 10, the smallest length that covers the 2 header bytes and a lead-out
    // descriptor.
    std::vector<uint8_t> tooShort = TocAnswer({{0x10, 0}}, 1000, 9);
    EXPECT_FALSE(ParseReadTocAnswer(tooShort.data(), tooShort.size(), &toc));
    // The second start lies before the first, so an unsigned difference would wrap round to a huge
    // length.
    std::vector<uint8_t> backwards = TocAnswer({{0x10, 5000}, {0x10, 100}}, 9000);
    EXPECT_FALSE(ParseReadTocAnswer(backwards.data(), backwards.size(), &toc));
    // No track stays behind after the failure, although the first descriptor alone was well
    // formed.
    EXPECT_TRUE(toc.tracks.empty());
    std::vector<uint8_t> ok = TocAnswer({{0x10, 0}, {0x10, 100}}, 9000);
    // The answer needs 4 + 3 * 8 = 28 bytes. With 20 only two descriptors fit, so the size passed
    // in has to limit the parse as well as the length in the answer.
    EXPECT_FALSE(ParseReadTocAnswer(ok.data(), 20, &toc)) << "descriptors past the buffer";

    // A length of 10 holds only the lead-out: no tracks.
    std::vector<uint8_t> empty = TocAnswer({}, 500, 10);
    // A disc without tracks is a successful parse, unlike the damaged answers above.
    ASSERT_TRUE(ParseReadTocAnswer(empty.data(), empty.size(), &toc));
    EXPECT_TRUE(toc.tracks.empty());
    EXPECT_EQ(toc.leadOut, 500u);

    // A claimed length beyond the buffer is held to 254 tracks.
    std::vector<std::pair<uint8_t, uint32_t>> many;
    for (uint32_t i = 0; i < 254; ++i)
        many.push_back({0x10, i * 10});
    // 0xFFFF would stand for (65535 - 2) / 8 = 8191 descriptors, far beyond the 2048 bytes given.
    // The 254 tracks run from 0 to 2530 in steps of 10.
    std::vector<uint8_t> huge = TocAnswer(many, 2540, 0xFFFF);
    ASSERT_TRUE(ParseReadTocAnswer(huge.data(), huge.size(), &toc));
    EXPECT_EQ(toc.tracks.size(), 254u);
    EXPECT_EQ(toc.leadOut, 2540u);
}

// A drive that answers a scripted sequence of statuses.
struct ScriptedDrive
{
    // Must not be empty. The last answer repeats for every further call, so one entry is enough
    // for a drive that never becomes ready.
    std::vector<std::pair<int, std::pair<uint8_t, uint8_t>>> answers; // status, {sense key, asc}
    // The time-out passed with each call. Its size is also the number of calls so far, which
    // selects the next answer.
    std::vector<uint32_t> timeouts;
    std::vector<uint32_t> sleeps;
    bool cancelSleep = false;

    // The function holds this drive by pointer, so the drive must outlive any handle that carries
    // it.
    ScsiTransport Transport()
    {
        return [this](const uint8_t*, uint8_t, void*, uint32_t, uint32_t timeout, bool, uint8_t sense[18]) {
            size_t i = std::min(timeouts.size(), answers.size() - 1);
            timeouts.push_back(timeout);
            // Fixed-format sense data has the sense key in byte 2 and the additional sense code in
            // byte 12.
            sense[2] = answers[i].second.first;
            sense[12] = answers[i].second.second;
            return answers[i].first;
        };
    }
    ScsiSleep Sleep()
    {
        // Only records the wait, so the test takes no real time. Returning false tells the caller
        // that the wait was cancelled.
        return [this](uint32_t ms) {
            sleeps.push_back(ms);
            return !cancelSleep;
        };
    }
};

TEST(CdDrive, NotReadyIsRetriedEvery500MsWhileTimeRemains)
{
    // Both failures carry sense key 2, so the additional code has to decide whether to retry: 4
    // does, 0x3A does not.
    const std::pair<uint8_t, uint8_t> notReady{2, 4}, noMedium{2, 0x3A}, none{0, 0};
    // Each retry gets what is left after the 500 ms wait, held at zero: 1200, 700, 200, 0. The
    // attempt with 0 is still made and is the last. The result is 0 for success and 2 for each
    // kind of failure.
    struct Case
    {
        const char* name;
        uint32_t timeout;
        std::vector<std::pair<int, std::pair<uint8_t, uint8_t>>> answers;
        bool cancel;
        int result;
        std::vector<uint32_t> timeouts;
    } cases[] = {
        {"zero time-out fails at once", 0, {{kScsiCheckCondition, notReady}}, false, 2, {0}},
        {"retried until used up", 1200, {{kScsiCheckCondition, notReady}}, false, 2, {1200, 700, 200, 0}},
        {"even steps", 1000, {{kScsiCheckCondition, notReady}}, false, 2, {1000, 500, 0}},
        {"ready on the third", 5000,
         {{kScsiCheckCondition, notReady}, {kScsiCheckCondition, notReady}, {kScsiGood, none}}, false, 0,
         {5000, 4500, 4000}},
        {"other sense not retried", 5000, {{kScsiCheckCondition, noMedium}}, false, 2, {5000}},
        {"transport failure", 5000, {{kScsiTransportFailed, none}}, false, 2, {5000}},
        {"cancelled while waiting", 5000, {{kScsiCheckCondition, notReady}}, true, 2, {5000}},
    };
    for (const Case& c : cases) {
        ScriptedDrive drive;
        drive.answers = c.answers;
        drive.cancelSleep = c.cancel;
        ScsiDeviceHandle handle;
        handle.transport = drive.Transport();
        uint8_t buffer[8];
        EXPECT_EQ(ExecuteScsiCommand(drive.Sleep(), &handle, kReadTocCommand, 10, buffer, 8, c.timeout, false),
                  c.result)
            << c.name;
        // The list fixes both the number of attempts and the time left at each.
        EXPECT_EQ(drive.timeouts, c.timeouts) << c.name;
        for (uint32_t ms : drive.sleeps)
            EXPECT_EQ(ms, 500u) << c.name;
        // One wait lies between two attempts, so three attempts have two waits. A cancelled run
        // has one attempt and one wait, because the cancel comes in the wait that would lead to
        // the second.
        const size_t expectedSleeps = c.result == 0 || c.cancel ? c.timeouts.size() - (c.cancel ? 0 : 1)
                                                                : c.timeouts.size() - 1;
        EXPECT_EQ(drive.sleeps.size(), expectedSleeps) << c.name;
        ReleaseScsiDevice(&handle);
        // A second release of the same handle must do no harm.
        ReleaseScsiDevice(&handle);
        // In the case that became ready the script would still answer good, so a result of 2 there
        // shows that a released handle no longer reaches the drive.
        EXPECT_EQ(ExecuteScsiCommand(drive.Sleep(), &handle, kReadTocCommand, 10, buffer, 8, 0, false), 2)
            << "released handle: " << c.name;
    }
}

class CdImageDrives : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tracks follow each other without gaps, so they start at 0, 75, 188 and 248, and the
        // lead-out is at 288. The third is data.
        ASSERT_TRUE(cdimage::Make(folder_.Path(), "disc",
                                  {{75, true, 440}, {113, true, 1000}, {60, false}, {40, true, 660}}, &disc_));
        ASSERT_TRUE(cdimage::Make(folder_.Path(), "cut", {{75, true, 440}, {90, true, 880}}, &cut_));
        // The bin loses half of its last track.
        std::string bytes = cdimage::ReadBytes(cut_.bin);
        // Takes 45 of the last track's 90 sectors away, while the cue sheet still describes the
        // disc as before. The bytes were read into memory first because opening the file for
        // writing empties it.
        std::ofstream(cut_.bin, std::ios::binary) << bytes.substr(0, bytes.size() - 45 * 2352);
        // Names a bin that is not in the folder.
        folder_.Write("damaged.cue", "FILE \"nothing.bin\" BINARY\n  TRACK 01 AUDIO\n   INDEX 01 00:00:00\n");
        // The length of 21 takes in the terminating null after the 20 bytes of text.
        folder_.Write("garbage.cue", std::string("\x01\x02TRACK TRACK INDEX\n", 21));
        // The tests address these by position: 0 is the whole disc, 1 a missing cue sheet, 2 and 3
        // bad ones, and 4 the shortened bin.
        const std::vector<std::string> list = {disc_.cue, folder_.File("missing.cue"), folder_.File("damaged.cue"),
                                               folder_.File("garbage.cue"), cut_.cue};
        // The list is captured by value because the local is gone once SetUp returns.
        SetDiscDriveList([list] { return list; });
    }
    void TearDown() override { SetDiscDriveList(nullptr); }

    cdimage::Folder folder_;
    cdimage::Image disc_, cut_;
};

TEST_F(CdImageDrives, AnImageOpensAsADriveWithItsTableOfContents)
{
    std::unique_ptr<DiscDrive> drive = OpenDriveByIndex(0);
    ASSERT_TRUE(drive);
    EXPECT_TRUE(drive->IsImage());
    EXPECT_FALSE(drive->Name().empty());
    // Index 2 is the text "CD-ROM or burnt CD-R".
    EXPECT_EQ(drive->MediaTypeIndex(), 2);
    uint8_t sense[18];
    EXPECT_NE(drive->RunCommand(kReadTocCommand, 10, nullptr, 0, 1000, false, sense), kScsiGood)
        << "image drivers take no MMC commands";

    DiscToc toc;
    // The sleep function returns true at once, so a retry would go on without a real wait.
    ASSERT_TRUE(ReadDriveToc([](uint32_t) { return true; }, 0, &toc));
    ASSERT_EQ(toc.tracks.size(), 4u);
    const uint32_t lengths[] = {75, 113, 60, 40};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(toc.tracks[i].start, disc_.starts[i]) << i;
        EXPECT_EQ(toc.tracks[i].length, lengths[i]) << i;
        // Only the third track is data.
        EXPECT_EQ(toc.tracks[i].audio, i != 2) << i;
    }
    EXPECT_EQ(toc.leadOut, disc_.leadOut);

    EXPECT_FALSE(OpenDriveByIndex(kNoDrive));
    // The list has five entries, so 5 is the first index past its end.
    EXPECT_FALSE(OpenDriveByIndex(5));
    EXPECT_FALSE(ReadDriveToc([](uint32_t) { return true; }, 5, &toc));
    // toc still held the four tracks of the first read, so the failed read must have cleared it.
    EXPECT_TRUE(toc.tracks.empty());
}

TEST_F(CdImageDrives, MediaStatusTellsADiscAnEmptyDriveAndNoDrive)
{
    // An entry in the list whose image is missing is a drive without a disc, while an index
    // without an entry is no drive. The shortened bin at 4 still counts as present, since the loss
    // shows only on reading.
    const struct
    {
        uint8_t index;
        DiscMediaStatus status;
    } cases[] = {
        {0, DiscMediaStatus::kPresent},
        {1, DiscMediaStatus::kNoMedia}, // the image file is gone
        {4, DiscMediaStatus::kPresent},
        {5, DiscMediaStatus::kUnreadable}, // past the list
        {kNoDrive, DiscMediaStatus::kUnreadable},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadDiscMediaStatus(c.index), c.status) << int(c.index);
}

TEST_F(CdImageDrives, MissingOrDamagedImagesAreNoDisc)
{
    for (uint8_t index : {1, 2, 3}) {
        std::unique_ptr<DiscDrive> drive = OpenDriveByIndex(index);
        DiscToc toc;
        // Such an image may fail to open or open as a drive without a disc. Both are accepted, but
        // the audio reader has to refuse it either way.
        if (drive) {
            EXPECT_EQ(drive->MediaTypeIndex(), kNoDiscMediaIndex) << int(index);
            EXPECT_FALSE(ReadDriveToc([](uint32_t) { return true; }, index, &toc)) << int(index);
        }
        CdAudioReader reader;
        EXPECT_FALSE(reader.Open(index, 0, 74)) << int(index);
    }
}

std::string ReadWholeTrack(CdAudioReader& reader)
{
    std::string bytes;
    int16_t sector[kSectorFrames * 2];
    // Stops at the first false, whether the range ended or a read failed. Callers tell the two
    // apart by the number of bytes.
    while (reader.ReadSector(sector))
        bytes.append(reinterpret_cast<const char*>(sector), sizeof sector);
    return bytes;
}

TEST_F(CdImageDrives, TracksReadBackExactlyAsWritten)
{
    // Track index 2 is left out because it is data: its samples are empty, and the last sector
    // computed below would wrap.
    for (size_t track : {0, 1, 3}) {
        CdAudioReader reader;
        const uint32_t first = disc_.starts[track];
        // Open takes an inclusive last sector. The second track starts at 75 and has 113 sectors,
        // so it ends at 187.
        const uint32_t last = first + uint32_t(disc_.samples[track].size() / 2352) - 1;
        ASSERT_TRUE(reader.Open(0, first, last)) << track;
        // A frame is two 16-bit samples, 4 bytes, so the 75 sectors of the first track are 44100
        // frames.
        EXPECT_EQ(reader.Frames(), disc_.samples[track].size() / 4);
        // Compared inside EXPECT_TRUE so that a failure does not print the raw audio.
        EXPECT_TRUE(ReadWholeTrack(reader) == disc_.samples[track]) << "track " << track + 1;
    }
    // Part of a track from a seek.
    CdAudioReader reader;
    ASSERT_TRUE(reader.Open(0, disc_.starts[1], disc_.starts[1] + 112));
    // The seek counts from the first sector given to Open, not from the start of the disc. It
    // leaves 13 of the 113 sectors to read.
    ASSERT_TRUE(reader.SeekSector(100));
    EXPECT_TRUE(ReadWholeTrack(reader) == disc_.samples[1].substr(100 * 2352));
}

TEST_F(CdImageDrives, ATruncatedBinNeverReadsAsAWholeTrack)
{
    CdAudioReader reader;
    const uint32_t first = cut_.starts[1];
    // The reader may refuse the range or open it and stop early. What it must not do is deliver
    // all 90 sectors, since the bin holds only 45 of them.
    if (reader.Open(4, first, first + 89)) {
        std::string bytes = ReadWholeTrack(reader);
        EXPECT_LT(bytes.size(), size_t(90) * 2352) << "sectors past the end of the bin were made up";
    }
    CdAudioReader whole;
    // The cut touched only the end of the file, so the first track must still read whole.
    ASSERT_TRUE(whole.Open(4, 0, 74));
    EXPECT_TRUE(ReadWholeTrack(whole) == cut_.samples[0]);
}

using scripted::kEnhancedToc;
using scripted::kOneSession;
using scripted::kSecondSessionAtTrack4;

class CdScriptedDrive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cdimage::Make(folder_.Path(), "track", {{100, true, 440}}, &image_));
        ASSERT_TRUE(cdimage::Make(folder_.Path(), "two", {{75, true, 440}, {40, false}}, &twoSessions_));
        // Index 0 is the name under which the tests register a scripted device, and index 1 is a
        // plain image. The lambda reads the fixture through this, so TearDown has to take it out
        // before the fixture is destroyed.
        SetDiscDriveList([this] { return std::vector<std::string>{"scripted drive", twoSessions_.cue}; });
    }
    void TearDown() override { SetDiscDriveList(nullptr); }

    cdimage::Folder folder_;
    cdimage::Image image_, twoSessions_;
};

TEST_F(CdScriptedDrive, TheAudioBeforeADataTrackOpeningALaterSessionEndsBeforeTheGap)
{
    const struct
    {
        const char* name;
        std::vector<uint8_t> sessions;
        std::vector<uint8_t> toc;
        // The expected length of track 3. The plain difference is 71400 - 40000 = 31400, and the
        // gap before a later session takes 11400 of it, which leaves 20000.
        uint32_t third;
    } cases[] = {
        {"track 4 opens session 2", kSecondSessionAtTrack4, kEnhancedToc, 20000},
        {"one session", kOneSession, kEnhancedToc, 31400},
        {"no session information", {}, kEnhancedToc, 31400},
        {"a session answer without a descriptor", {0x00, 0x02, 0x01, 0x02}, kEnhancedToc, 31400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case so that the commands counted below belong to one read. The
        // device gets its address, so it is declared first and destroyed last.
        scripted::Mmc mmc;
        mmc.toc = c.toc;
        mmc.sessions = c.sessions;
        scripted::Device device("scripted drive", image_.cue, &mmc);
        DiscToc toc;
        ASSERT_TRUE(ReadDriveToc([](uint32_t) { return true; }, 0, &toc));
        ASSERT_EQ(toc.tracks.size(), 4u);
        const uint32_t starts[] = {0, 20000, 40000, 71400}, lengths[] = {20000, 20000, c.third, 8600};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(toc.tracks[i].start, starts[i]) << i;
            EXPECT_EQ(toc.tracks[i].length, lengths[i]) << i;
        }
        EXPECT_EQ(toc.leadOut, 80000u) << "the lead-out stays as read";
        const std::vector<scripted::Mmc::Command> commands = mmc.Commands();
        // The contents are asked for first and the sessions second, once each. A useless session
        // answer neither repeats the command nor fails the read.
        ASSERT_EQ(commands.size(), 2u);
        EXPECT_EQ(commands[0].format, 0);
        EXPECT_EQ(commands[1].format, 1);
    }

    // The gap goes only before a data track that opens the last session.
    std::vector<uint8_t> audioFourth = kEnhancedToc;
    // The control byte of the fourth descriptor, at 4 + 3 * 8 + 1 = 29. The value 0x10 turns that
    // track into audio while the session answer still says it opens session 2.
    audioFourth[4 + 3 * 8 + 1] = 0x10;
    scripted::Mmc mmc;
    mmc.toc = audioFourth;
    mmc.sessions = kSecondSessionAtTrack4;
    scripted::Device device("scripted drive", image_.cue, &mmc);
    DiscToc toc;
    ASSERT_TRUE(ReadDriveToc([](uint32_t) { return true; }, 0, &toc));
    ASSERT_EQ(toc.tracks.size(), 4u);
    EXPECT_EQ(toc.tracks[2].length, 31400u);

    // A cue sheet holds no sessions: an image keeps the differences.
    ASSERT_TRUE(ReadDriveToc([](uint32_t) { return true; }, 1, &toc));
    ASSERT_EQ(toc.tracks.size(), 2u);
    // The full distance between the two starts, with no gap taken off although a data track
    // follows.
    EXPECT_EQ(toc.tracks[0].length, 75u);
}

std::string ReadUntilFailure(CdAudioReader& reader, size_t* sectors)
{
    std::string bytes;
    int16_t sector[kSectorFrames * 2];
    *sectors = 0;
    while (reader.ReadSector(sector)) {
        bytes.append(reinterpret_cast<const char*>(sector), sizeof sector);
        ++*sectors;
    }
    return bytes;
}

TEST_F(CdScriptedDrive, ASectorTheDriveCannotReadFailsTheReadWhereParanoiaGivesUp)
{
    const struct
    {
        const char* name;
        // The sector that fails, or -1 for none.
        int32_t bad;
    } cases[] = {{"sector 50 unreadable", 50}, {"sector 0 unreadable", 0}, {"all readable", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Shared with the device, so the test can read the number of failures after the reads.
        auto damage = std::make_shared<scripted::DamagedRead>();
        damage->badFirst = c.bad;
        // The range is half open: 50 gives sector 50 alone, and -1 gives -1 to 0, which holds no
        // real sector.
        damage->badEnd = c.bad + 1;
        scripted::Device device("scripted drive", image_.cue, nullptr, damage);
        CdAudioReader reader;
        // Opening succeeds even when sector 0 is the bad one, so the failure has to come from
        // reading.
        ASSERT_TRUE(reader.Open(0, 0, 99));
        size_t sectors = 0;
        const std::string bytes = ReadUntilFailure(reader, &sectors);
        int16_t sector[kSectorFrames * 2];
        // Where all sectors are readable, this asks for one past the end, which must fail too.
        EXPECT_FALSE(reader.ReadSector(sector)) << "a failed read stays failed";
        if (c.bad < 0) {
            EXPECT_EQ(sectors, 100u);
            EXPECT_TRUE(bytes == image_.samples[0]) << "the read passes the image's sectors as they are";
            EXPECT_EQ(damage->failures, 0);
        } else {
            // The read may stop earlier than the bad sector but not pass it: at most sectors 0 to
            // 49 when 50 is bad, and none when 0 is.
            EXPECT_LE(sectors, size_t(c.bad)) << "the unreadable sector was passed on";
            // Compared over the length delivered, since the exact stopping point is left open.
            EXPECT_TRUE(bytes == image_.samples[0].substr(0, bytes.size())) << "sectors before it are as written";
            EXPECT_GT(damage->failures, 1) << "retried before giving up";
        }
    }
}

} // namespace
