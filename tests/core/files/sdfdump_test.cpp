/*
 * Builds chunk files with LSDFWriter, runs the sdfdump program on them as a separate process and
 * searches its printed output. ToolPath finds the program next to the running test binary, and
 * RunTool returns its exit status and the text of both output streams. The files have to be closed
 * before the tool is started, so the writers live in inner blocks.
 */
#include "core/files/file_handle.h"
#include "core/files/sdf_writer.h"

#include "core/files/temp_folder_helper.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

// The tool is built beside the test binary.
std::string ToolPath()
{
    char self[4096];
    // readlink adds no closing zero, so one byte of the buffer is held back for it.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "";
    self[n] = '\0';
    std::string dir(self);
    return dir.substr(0, dir.rfind('/')) + "/sdfdump";
}

int RunTool(const std::string& file, std::string* out)
{
    std::string cmd = "'" + ToolPath() + "' '" + file + "' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return -1;
    char buf[4096];
    size_t n;
    out->clear();
    // Reads to the end before pclose: closing the pipe early could end the tool with SIGPIPE and
    // spoil its exit status.
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out->append(buf, n);
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SDFDumpTool, PrintsTheTreeAndReportsDamage)
{
    ASSERT_EQ(access(ToolPath().c_str(), X_OK), 0) << "sdfdump is not built beside the tests";
    TempFolder dir;
    std::string path = dir.File("p.krp");
    {
        LFileHandle file(open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644));
        LSDFWriter w;
        ASSERT_TRUE(w.Open(&file, 26, 7));
        w.WriteText(1, "My \"song\"");
        w.BeginContainer(2);
        w.WriteUInt32(3, 44100);
        w.WriteFloat(4, 0.5f);
        w.EndContainer(2);
        ASSERT_TRUE(w.Usable());
        ASSERT_TRUE(w.Close());
    }
    std::string out;
    ASSERT_EQ(RunTool(path, &out), 0) << out;
    EXPECT_NE(out.find("file type 26, flags 7"), std::string::npos) << out;
    // The text is 9 characters and its closing zero, behind three headers of 12 bytes each. Quotes
    // inside the text are printed as \x22.
    EXPECT_NE(out.find("  1 text [10 bytes at 36] \"My \\x22song\\x22\""), std::string::npos) << out;
    EXPECT_NE(out.find("  2 container"), std::string::npos) << out;
    EXPECT_NE(out.find("    3 u32 [4 bytes"), std::string::npos) << out;
    EXPECT_NE(out.find("] 44100"), std::string::npos) << out;
    EXPECT_NE(out.find("    4 float [4 bytes at"), std::string::npos) << out;
    EXPECT_NE(out.find("] 0.5"), std::string::npos) << out;

    std::string bytes = dir.Read("p.krp");
    // Removes the trailer, the float's 4 bytes and the last 2 of its header, so the file ends
    // inside a chunk header.
    dir.Write("p.krp", bytes.substr(0, bytes.size() - 10));
    EXPECT_EQ(RunTool(path, &out), 1);
    EXPECT_NE(out.find("damaged"), std::string::npos) << out;
}

// A chunk over 4096 bytes is shown by its first 16 bytes; the preview once
// read a whole 1560-byte record into a 16-byte buffer.
TEST(SDFDumpTool, LargeChunksShowTheirFirstBytes)
{
    TempFolder dir;
    std::string path = dir.File("big.sdf");
    {
        LFileHandle file(open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644));
        LSDFWriter w;
        ASSERT_TRUE(w.Open(&file, 11, 1));
        std::string big(5000, 'Z');
        // Only the first 16 bytes differ from 'Z', so a preview taken from elsewhere in the chunk
        // would print 5a.
        for (int i = 0; i < 16; i++)
            big[size_t(i)] = char('a' + i);
        w.WriteRaw(5, big.data(), big.size());
        w.WriteUInt32(6, 7);
        ASSERT_TRUE(w.Close());
    }
    std::string out;
    ASSERT_EQ(RunTool(path, &out), 0) << out;
    EXPECT_NE(out.find("  5 raw [5000 bytes at 36] 61 62 63 64 65 66 67 68 69 6a 6b 6c 6d 6e 6f 70 ...\n"),
              std::string::npos)
        << out;
    // The first chunk's data ends at 36 + 5000 = 5036, and 12 bytes of header follow.
    EXPECT_NE(out.find("  6 u32 [4 bytes at 5048] 7\n"), std::string::npos) << out;
}

} // namespace
