// Writes more than 4 GB; labelled "large" and run by hand.
#include "audio/io/wave/wave_sink.h"

#include "audio/io/sink_test_helper.h"
#include "audio/io/wave/wave_file.h"
#include "audio/io/wave_test_helper.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

uint64_t FileSize(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
}

std::string ReadAt(const std::string& path, uint64_t offset, size_t size)
{
    std::string out(size, '\0');
    int fd = open(path.c_str(), O_RDONLY);
    ssize_t n = pread(fd, out.data(), size, off_t(offset));
    close(fd);
    out.resize(n < 0 ? 0 : size_t(n));
    return out;
}

// Float stereo: 8 bytes a frame, so the first chunk holds exactly this many frames.
constexpr int64_t kFirstChunkFrames = int64_t(kWaveFirstChunkMax / 8);

// Frame f carries f in its first channel (exact in float up to 2^24) so the
// read-back can tell where every frame landed.
void FillFrames(std::vector<float>& block, int64_t first, int64_t count)
{
    for (int64_t i = 0; i < count; ++i) {
        block[size_t(2 * i)] = float((first + i) % 16777216);
        block[size_t(2 * i + 1)] = -0.5f;
    }
}

TEST(WaveSinkLarge, DataBeyondFourGigabytesGoesIntoFurtherChunks)
{
    IoTestFolder dir;
    std::string path = dir.File("large.wav");
    WaveSaveFormat format;
    format.formatTag = 3;
    format.bitsPerSample = 32;
    format.channels = 2;
    LSoundSink sink;
    CreateWaveSinkForFormat(&sink, path.c_str(), &format);
    ASSERT_FALSE(sink->HasFailed());

    std::vector<float> block(2 * 8192);
    int64_t written = 0;
    while (written < kFirstChunkFrames) {
        int64_t n = std::min<int64_t>(8192, kFirstChunkFrames - written);
        FillFrames(block, written, n);
        sink->Write(block.data(), n);
        written += n;
    }
    ASSERT_FALSE(sink->HasFailed());
    // Exactly full: one chunk, no second header yet.
    EXPECT_EQ(FileSize(path), 46 + kWaveFirstChunkMax);

    // One write that starts the second chunk.
    FillFrames(block, written, 8192);
    sink->Write(block.data(), 8192);
    written += 8192;
    EXPECT_EQ(FileSize(path), 46 + kWaveFirstChunkMax + 8 + 8192 * 8);
    EXPECT_EQ(ReadAt(path, 46 + kWaveFirstChunkMax, 8), std::string("data\0\0\0\0", 8));

    // Truncate across the chunk header: back into the first chunk and out again.
    sink->Truncate(kFirstChunkFrames + 100);
    EXPECT_EQ(FileSize(path), 46 + kWaveFirstChunkMax + 8 + 800);
    sink->Truncate(kFirstChunkFrames);
    EXPECT_EQ(FileSize(path), 46 + kWaveFirstChunkMax);
    sink->Truncate(kFirstChunkFrames - 10);
    EXPECT_EQ(FileSize(path), 46 + kWaveFirstChunkMax - 80);
    written = kFirstChunkFrames - 10;
    for (int i = 0; i < 3; ++i) {
        FillFrames(block, written, 8192);
        sink->Write(block.data(), 8192);
        written += 8192;
    }
    ASSERT_FALSE(sink->HasFailed());
    uint64_t rest = uint64_t(written - kFirstChunkFrames) * 8;
    EXPECT_EQ(FileSize(path), 46 + kWaveFirstChunkMax + 8 + rest);
    sink.Release();

    std::string header = ReadAt(path, 0, 46);
    EXPECT_EQ(LoadLE32At(header, 4), uint32_t(kWaveFirstChunkMax + 38));
    EXPECT_EQ(LoadLE32At(header, 42), uint32_t(kWaveFirstChunkMax));
    std::string second = ReadAt(path, 46 + kWaveFirstChunkMax, 8);
    EXPECT_EQ(second.substr(0, 4), "data");
    EXPECT_EQ(LoadLE32At(second, 4), uint32_t(rest));

    // The reader joins the chunks into one sound.
    LSoundSource back;
    OpenWaveFile(back, path.c_str());
    ASSERT_EQ(back->GetStatus(), kStreamOk);
    EXPECT_EQ(back->GetLength(), written);
    back->Seek(kFirstChunkFrames - 20);
    std::vector<float> got(2 * 40);
    back->Read(got.data(), 40);
    for (int64_t i = 0; i < 40; ++i)
        EXPECT_EQ(got[size_t(2 * i)], float((kFirstChunkFrames - 20 + i) % 16777216)) << i;
}

} // namespace
