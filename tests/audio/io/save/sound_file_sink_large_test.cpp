// Writes 4 GB; labelled "large" and run by hand.
#include "audio/io/save/sound_file_sink.h"

#include "audio/io/sink_test_helper.h"
#include "audio/io/wave_test_helper.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// AIFF sizes hold 32 bits: the write that would overflow them fails instead
// of leaving a header whose sizes wrapped around.
TEST(FileSinkLarge, AiffRefusesDataItsSizeFieldsCannotHold)
{
    IoTestFolder dir;
    std::string path = dir.File("large.aiff");
    LSoundSink sink;
    CreateAiffSink(&sink, path.c_str(), 44100, 2, 16, false, false);
    ASSERT_FALSE(sink->HasFailed());
    std::vector<float> block(2 * 8192, 0.25f);
    int64_t written = 0;
    while (!sink->HasFailed() && written < (int64_t(1) << 31)) {
        sink->Write(block.data(), 8192);
        if (!sink->HasFailed())
            written += 8192;
    }
    ASSERT_TRUE(sink->HasFailed());
    EXPECT_EQ(sink->GetFramesWritten(), written);
    uint64_t data = uint64_t(written) * 4;
    EXPECT_LE(data + 54, 0xFFFFFFFFu);
    EXPECT_GT(data + 8192 * 4 + 54, 0xFFFFFFFFu - 1);
    sink.Release();

    std::string header(54, '\0');
    int fd = open(path.c_str(), O_RDONLY);
    ASSERT_EQ(pread(fd, header.data(), 54, 0), 54);
    off_t end = lseek(fd, 0, SEEK_END);
    close(fd);
    EXPECT_EQ(uint64_t(end), 54 + data);
    EXPECT_EQ(LoadBE32At(header, 4), uint32_t(data + 46));
    EXPECT_EQ(LoadBE32At(header, 22), uint32_t(written));
    EXPECT_EQ(LoadBE32At(header, 42), uint32_t(data + 8));
}

} // namespace
