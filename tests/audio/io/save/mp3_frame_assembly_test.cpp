#include "audio/io/mp3/mp3_side_info.h"
#include "audio/io/save/encoder_settings.h"
#include "audio/io/save/lossless_mp3_save.h"
#include "audio/io/save/mp3_file_sink.h"
#include "audio/io/save/mp3_frames.h"

#include "audio/io/reference_tools_helper.h"
#include "audio/io/sink_test_helper.h"
#include "audio/storage/storage_fixture.h"
#include "audio/stream/tone_source.h"
#include "core/files/app_folders.h"
#include "core/threads/task_context.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A layer III frame with the given four header bytes, its side information
// zeroed but for main_data_begin, and mainBytes of main data.
MP3Frame MakeFrame(uint8_t b1, uint8_t b2, uint8_t b3, uint32_t begin = 0, size_t mainBytes = 0)
{
    MP3Frame f;
    f.header[0] = 0xFF;
    f.header[1] = b1;
    f.header[2] = b2;
    f.header[3] = b3;
    f.hasCrc = (b1 & 1) == 0;
    f.sideInfo.assign(f.Fields().sideInfoSize, 0);
    SetMP3MainDataBegin(f.Fields(), f.sideInfo.data(), begin);
    f.mainData.assign(mainBytes, 0xAB);
    return f;
}

// Lengths from the standard's tables: 144 (MPEG-1) or 72 (MPEG-2) x bit rate
// / sample rate, padding bit added.
TEST(MP3FrameArithmetic, SizesFollowTheHeader)
{
    struct Case
    {
        const char* name;
        uint8_t b1, b2, b3;
        int32_t length, overhead;
    };
    const Case cases[] = {
        {"MPEG-1 128 kbps 44.1 kHz stereo", 0xFB, 0x90, 0x00, 417, 36},
        {"the same padded", 0xFB, 0x92, 0x00, 418, 36},
        {"MPEG-1 mono with CRC", 0xFA, 0x90, 0xC0, 417, 23},
        {"MPEG-1 320 kbps 48 kHz joint", 0xFB, 0xE4, 0x40, 960, 36},
        {"MPEG-2 64 kbps 22.05 kHz stereo", 0xF3, 0x80, 0x00, 208, 21},
        {"MPEG-2 64 kbps 22.05 kHz mono", 0xF3, 0x80, 0xC0, 208, 13},
        {"MPEG-2.5 8 kbps 8 kHz mono", 0xE3, 0x18, 0xC0, 72, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MP3Frame f = MakeFrame(c.b1, c.b2, c.b3, 100, 300);
        EXPECT_EQ(MP3FrameLength(f), c.length);
        EXPECT_EQ(MP3FrameOverhead(f), c.overhead);
        f.extra.assign(10, 1);
        EXPECT_EQ(MP3FrameReservoirAfter(f), c.length - c.overhead + 100 - 300 - 10);
        uint8_t bytes[3] = {1, 2, 3};
        f.runs.push_back({50, nullptr});
        f.runs.push_back({3, bytes});
        EXPECT_EQ(MP3FrameFreeBytes(f), c.length - c.overhead - 53);
    }
}

TEST(MP3FrameArithmetic, RaisingAndLoweringTheBitRate)
{
    // MPEG-1 44.1 kHz: index 9 is 128 kbps (417 bytes), 10 is 160 (522), 8 is 112 (365).
    MP3Frame f = MakeFrame(0xFB, 0x90, 0x00);
    MP3EncoderSettings s;
    EXPECT_EQ(LowerFrameBitrateGain(f, &s), 417 - 365);
    EXPECT_EQ(s.cbrBitRate, 112);
    EXPECT_EQ(f.header[2], 0x90); // the frame itself is unchanged
    EXPECT_EQ(RaiseFrameBitrate(f), 522 - 417);
    EXPECT_EQ(f.header[2], 0xA0);

    MP3Frame top = MakeFrame(0xFB, 0xE0, 0x00); // index 14, 320 kbps
    EXPECT_EQ(RaiseFrameBitrate(top), 0);
    EXPECT_EQ(top.header[2], 0xE0);

    // Index 1 (32 kbps) is the floor: nothing lower to encode at.
    MP3Frame bottom = MakeFrame(0xFB, 0x10, 0x00);
    EXPECT_EQ(LowerFrameBitrateGain(bottom, &s), 0);
    EXPECT_EQ(s.cbrBitRate, 32);
    // MPEG-2 22.05 kHz: 64 kbps down to 56 (72 x 56000 / 22050 = 182 bytes).
    MP3Frame half = MakeFrame(0xF3, 0x80, 0x00);
    EXPECT_EQ(LowerFrameBitrateGain(half, &s), 208 - 182);
    EXPECT_EQ(s.cbrBitRate, 56);
}

class MP3OutputQueue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char name[] = "/tmp/klangor-queue-XXXXXX";
        fd_ = mkstemp(name);
        ASSERT_GE(fd_, 0);
        path_ = name;
    }
    void TearDown() override
    {
        close(fd_);
        unlink(path_.c_str());
    }
    std::string fd_bytes() { return ReadFileBytes(path_); }

    int fd_ = -1;
    std::string path_;
};

// Two 417-byte frames (381 body bytes each): bytes fill the head first, a
// full frame is written at once, null runs and the free rest read as zeros.
TEST_F(MP3OutputQueue, PlacedBytesFillFramesInOrder)
{
    auto* first = new MP3Frame(MakeFrame(0xFB, 0x90, 0x00, 0));
    auto* second = new MP3Frame(MakeFrame(0xFB, 0x90, 0x00, 7));
    first->next = second;
    MP3Frame* head = first;
    std::vector<uint8_t> data(400);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i % 251 + 1);
    ASSERT_TRUE(PlaceMainData(fd_, &head, data.data(), 400));
    EXPECT_EQ(head, second);
    EXPECT_EQ(MP3FrameFreeBytes(*second), 381 - 19);
    EXPECT_EQ(fd_bytes().size(), 417u);
    ASSERT_TRUE(PlaceMainData(fd_, &head, nullptr, 10));
    ASSERT_TRUE(WriteQueuedMP3Frame(*second, &fd_));
    delete second;

    const std::string bytes = fd_bytes();
    ASSERT_EQ(bytes.size(), 834u);
    EXPECT_EQ(uint8_t(bytes[0]), 0xFF);
    EXPECT_EQ(uint8_t(bytes[417]), 0xFF);
    // Each frame's side information is its own (main_data_begin 0 and 7).
    EXPECT_EQ(uint8_t(bytes[4]), 0);
    EXPECT_EQ(uint8_t(bytes[417 + 4]) << 1 | uint8_t(bytes[417 + 5]) >> 7, 7);
    EXPECT_EQ(bytes.substr(36, 381), std::string(data.begin(), data.begin() + 381));
    EXPECT_EQ(bytes.substr(417 + 36, 19), std::string(data.begin() + 381, data.end()));
    EXPECT_EQ(bytes.substr(417 + 36 + 19), std::string(381 - 19, '\0'));
}

TEST_F(MP3OutputQueue, BytesBeyondTheQueueAreNotPlaced)
{
    MP3Frame* head = new MP3Frame(MakeFrame(0xF3, 0x80, 0xC0)); // 208 bytes, 195 of body
    std::vector<uint8_t> data(1000, 0x5A);
    ASSERT_TRUE(PlaceMainData(fd_, &head, data.data(), 1000));
    EXPECT_EQ(head, nullptr);
    const std::string bytes = fd_bytes();
    ASSERT_EQ(bytes.size(), 208u);
    EXPECT_EQ(bytes.substr(13), std::string(195, '\x5A'));
}

class MP3Assembly : public StorageFixture
{
protected:
    void SetUp() override
    {
        StorageFixture::SetUp();
        folder_ = root_ + "/pieces";
        ASSERT_EQ(mkdir(folder_.c_str(), 0700), 0);
        assembler_.tempFolder = folder_;
        assembler_.sound = LSoundSource(new LSineTableSource(44100, 44100));
        assembler_.settings.cbrBitRate = 128;
    }

    std::vector<std::string> Files(const std::string& dir)
    {
        std::vector<std::string> names;
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.')
                    names.push_back(e->d_name);
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string folder_;
    LosslessMP3Assembler assembler_;
    LNullTaskContext task_;
};

// Pending samples are encoded in whole 1152-sample blocks, each file named
// by its start and its length, and the chain grows by those blocks.
TEST_F(MP3Assembly, PendingSamplesAreEncodedInWholeBlocks)
{
    ASSERT_EQ(EncodePendingToFrames(&assembler_, &task_, 1000), 0);
    EXPECT_EQ(assembler_.chain, nullptr);
    EXPECT_EQ(Files(folder_), std::vector<std::string>{});
    ASSERT_EQ(EncodePendingToFrames(&assembler_, &task_, 500), 0);
    ASSERT_NE(assembler_.chain, nullptr);
    EXPECT_EQ(assembler_.chain->FrameCount(), 1);
    EXPECT_EQ(assembler_.framedSamples, 1152);
    EXPECT_EQ(assembler_.timelineSamples - assembler_.framedSamples, 348);
    ASSERT_EQ(EncodePendingToFrames(&assembler_, &task_, 804), 0);
    ASSERT_EQ(EncodePendingToFrames(&assembler_, &task_, 4608), 0);
    EXPECT_EQ(Files(folder_), (std::vector<std::string>{"0-to-1152.mp3", "1152-to-1152.mp3", "2304-to-4608.mp3"}));
    EXPECT_EQ(assembler_.chain->FrameCount(), 6);
    EXPECT_EQ(assembler_.framedSamples, 6912);
    // Each file starts 576 samples early and holds a block more than it gives.
    const std::string piece = folder_ + "/2304-to-4608.mp3";
    MP3FrameReader reader(piece.c_str());
    EXPECT_GE(reader.FrameCount(), 5);
}

// The empty files the encoder is pointed at: new names each time, the mode asked for.
TEST_F(MP3Assembly, EmptyMP3FilesAreNewAndTakeTheirMode)
{
    umask(022);
    for (mode_t mode : {mode_t(0600), mode_t(0644)}) {
        const std::string a = CreateEmptyMP3File(folder_, mode), b = CreateEmptyMP3File(folder_, mode);
        ASSERT_FALSE(a.empty());
        EXPECT_NE(a, b);
        EXPECT_EQ(a.substr(0, folder_.size() + 2), folder_ + "/0");
        EXPECT_EQ(a.size(), folder_.size() + 12);
        EXPECT_EQ(a.substr(a.size() - 4), ".mp3");
        struct stat st;
        ASSERT_EQ(stat(a.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, mode);
        EXPECT_EQ(st.st_size, 0);
    }
    EXPECT_EQ(CreateEmptyMP3File(root_ + "/missing", 0600), "");
}

// The seam encodes frames anew through a file in the caches folder that is
// gone afterwards; the frame keeps its own bit rate and length.
TEST_F(MP3Assembly, ReencodedFrameKeepsItsHeaderAndLeavesNoFile)
{
    MP3Frame frame = MakeFrame(0xFB, 0xA0, 0xC0, 0, 10); // 160 kbps mono
    ASSERT_TRUE(ReencodeSeamFrame(frame, assembler_.settings, assembler_.sound, 11520));
    EXPECT_EQ(frame.header[2], 0xA0);
    EXPECT_EQ(frame.header[3] >> 6, 3);
    EXPECT_NE(frame.mainData, std::vector<uint8_t>(10, 0xAB));
    EXPECT_GT(frame.mainData.size(), 10u);
    std::string caches;
    GetCachesFolder(caches);
    EXPECT_EQ(Files(caches), std::vector<std::string>{});
}

// A CBR file cut in two: the seam holds up to nine frames on each side,
// encodes at least the frame on each side of the join anew, keeps every
// frame's bit rate (no raising without VBR) and finds room for the data.
TEST_F(MP3Assembly, SeamReencodesBesideTheJoinWithinNineFrames)
{
    const std::string wav = root_ + "/tone.wav", mp3 = root_ + "/tone.mp3";
    ASSERT_TRUE(RunReferenceTool({"sox", "-R", "-n", "-r", "44100", "-c", "1", "-b", "16", wav, "synth", "2", "sine",
                                  "200-4000"}));
    ASSERT_TRUE(RunReferenceTool({"lame", "--quiet", "-b", "128", wav, mp3}));
    MP3EncoderSettings settings;
    LoadMP3EncoderSettings(&settings, mp3.c_str());
    ASSERT_EQ(settings.constantBitRate, 1);
    std::vector<std::vector<uint8_t>> source;
    {
        MP3FrameReader reader(mp3.c_str());
        MP3Frame f;
        while (reader.ReadFrame(f, nullptr))
            source.push_back(f.mainData);
    }
    ASSERT_GT(source.size(), 70u);
    struct Case
    {
        int64_t firstA, countA, firstB, countB;
        int32_t p, n;
    };
    const Case cases[] = {{0, 40, 50, 20, 9, 9}, {0, 3, 60, 4, 3, 4}, {10, 20, 31, 9, 9, 9}};
    const LSoundTime n = 1152;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.countA);
        MP3FrameSeam seam(settings, new MP3FrameRange(mp3.c_str(), c.firstA * n, c.countA * n),
                          new MP3FrameRange(mp3.c_str(), c.firstB * n, c.countB * n), assembler_.sound, c.countA * n);
        ASSERT_EQ(seam.FrameCount(), c.countA + c.countB);
        EXPECT_GE(seam.TailReencoded(), 1);
        EXPECT_LE(seam.TailReencoded(), c.p);
        EXPECT_GE(seam.HeadReencoded(), 1);
        EXPECT_LE(seam.HeadReencoded(), c.n);
        EXPECT_TRUE(seam.RoomMet());
        seam.SeekToFrame(0);
        MP3Frame f;
        for (int64_t i = 0; i < seam.FrameCount(); ++i) {
            ASSERT_TRUE(seam.ReadFrame(f, nullptr)) << i;
            EXPECT_EQ(f.header[2] >> 4, 9) << i;
            const int64_t fromJoin = i < c.countA ? c.countA - i : i - c.countA + 1;
            const int64_t at = i < c.countA ? c.firstA + i : c.firstB + i - c.countA;
            if (fromJoin > 9)
                EXPECT_EQ(f.mainData, source[size_t(at)]) << i;
            if (fromJoin == 1)
                EXPECT_NE(f.mainData, source[size_t(at)]) << i;
        }
        EXPECT_FALSE(seam.ReadFrame(f, nullptr));
    }
}

} // namespace
