/*
 * Checks buffered reading over a raw descriptor. The fixture writes the given bytes to a temporary
 * file, opens it and attaches the descriptor, and the tests compare the bytes returned with the
 * count still buffered and the logical position. Open has to run before the first read; the last
 * test leaves the fixture out, so its reader has no descriptor.
 */
#include "core/files/buffered_file.h"

#include "core/files/temp_folder_helper.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace {

class BufferedFileRead : public testing::Test
{
protected:
    void Open(const std::string& bytes)
    {
        dir_.Write("f", bytes);
        fd_ = open(dir_.File("f").c_str(), O_RDONLY);
        ASSERT_GE(fd_, 0);
        file_.Attach(fd_);
    }
    void TearDown() override
    {
        // fd_ is still -1 when Open was not reached or failed, and then there is nothing to close.
        if (fd_ >= 0)
            close(fd_);
    }
    TempFolder dir_;
    int fd_ = -1;
    LBufferedFile file_;
};

TEST_F(BufferedFileRead, SmallReadFillsBufferThenLargeReadDrainsAndGoesDirect)
{
    Open("0123456789abcdefghij");
    char out[400];
    // The file's 20 bytes are loaded at once: 12 go out and 20 - 12 = 8 stay buffered, while the
    // position counts what the caller got.
    EXPECT_EQ(file_.Read(out, 12), 12u);
    EXPECT_EQ(file_.Buffered(), 8u);
    EXPECT_EQ(file_.LogicalPosition(), 12);
    EXPECT_EQ(file_.Read(out, 300), 8u);
    EXPECT_EQ(std::string(out, 8), "cdefghij");
    EXPECT_EQ(file_.Read(out, 1), 0u);
}

TEST_F(BufferedFileRead, LargeReadWithEmptyBufferBypassesIt)
{
    std::string data(20000, 'x');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = char('a' + i % 26);
    Open(data);
    std::string out(10000, '\0');
    EXPECT_EQ(file_.Read(out.data(), out.size()), 10000u);
    EXPECT_EQ(file_.Buffered(), 0u);
    EXPECT_EQ(out, data.substr(0, 10000));
    // Small reads across a buffer boundary.
    char b[3];
    // 10000 + 8190 = 18190. A load of 8192 bytes from 10000 ends before 18192, so the third byte
    // needs another load.
    ASSERT_TRUE(file_.Skip(8190));
    EXPECT_EQ(file_.Read(b, 3), 3u);
    EXPECT_EQ(std::string(b, 3), data.substr(18190, 3));
}

TEST_F(BufferedFileRead, ReadLineEndingsAndCuts)
{
    // The CR LF pair straddles the first buffer load.
    std::string text = std::string(8191, 'q') + "\r\nabcdef\r\ngh\n\nlast";
    Open(text);
    std::string big(9000, '\0');
    // The LF is the first byte of the second load and must be consumed here, or the next call
    // would return an empty line.
    ASSERT_TRUE(file_.ReadLine(big.data(), big.size()));
    EXPECT_EQ(strlen(big.c_str()), 8191u);
    char out[4];
    ASSERT_TRUE(file_.ReadLine(out, sizeof out));
    EXPECT_STREQ(out, "abc");
    ASSERT_TRUE(file_.ReadLine(out, sizeof out));
    EXPECT_STREQ(out, "gh");
    ASSERT_TRUE(file_.ReadLine(out, sizeof out));
    EXPECT_STREQ(out, "");
    ASSERT_TRUE(file_.ReadLine(out, sizeof out));
    EXPECT_STREQ(out, "las");
    EXPECT_FALSE(file_.ReadLine(out, sizeof out));
}

TEST(BufferedFileNoDescriptor, ReadsNothing)
{
    LBufferedFile f;
    char b[300];
    EXPECT_EQ(f.Read(b, 10), 0u);
    EXPECT_EQ(f.Read(b, 300), 0u);
    EXPECT_FALSE(f.ReadLine(b, sizeof b));
}

} // namespace
