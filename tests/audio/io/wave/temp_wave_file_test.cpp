/*
 * Checks the ownership rule of OpenTempWaveFile: the source it fills in reads the named file and
 * deletes it once the last LSoundSource reference is reset. One test copies the reference to show
 * that a single remaining holder keeps the file on disk. The other shows that a file which fails
 * to parse is deleted as well, while its source still answers reads with zeros.
 */
#include "audio/io/wave/temp_wave_file.h"

#include "audio/io/wave_test_helper.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

bool Exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

TEST(TempWaveFile, LastReferenceDeletesTheFile)
{
    IoTestFolder dir;
    std::string path =
        dir.Write("Temp1.wav", SimpleWave(1, 2, 22050, 16, std::string("\x00\x40\x00\xC0", 4)));
    LSoundSource first;
    OpenTempWaveFile(first, path.c_str());
    ASSERT_EQ(first->GetStatus(), kStreamOk);
    EXPECT_EQ(first->GetRate(), 22050);
    EXPECT_EQ(first->GetChannels(), 2);
    EXPECT_EQ(first->GetLength(), 1);
    float frame[2] = {};
    first->Read(frame, 1);
    EXPECT_FLOAT_EQ(frame[0], 16384.0f / 32767.0f);
    EXPECT_FLOAT_EQ(frame[1], -16384.0f / 32767.0f);

    LSoundSource second = first;
    first.Reset();
    EXPECT_TRUE(Exists(path)); // another holder still reads it
    second.Reset();
    EXPECT_FALSE(Exists(path));
}

TEST(TempWaveFile, UnreadableOutputFailsAndIsStillDeleted)
{
    IoTestFolder dir;
    struct
    {
        const char* name;
        std::string bytes;
        uint8_t status;
    } cases[] = {
        {"Temp1.wav", "not a wave at all", kStreamBadFormat},
        {"Temp2.wav", SimpleWave(0x55, 1, 8000, 0, "mpeg"), kStreamWrongSignature},
    };
    for (const auto& c : cases) {
        std::string path = dir.Write(c.name, c.bytes);
        LSoundSource s;
        OpenTempWaveFile(s, path.c_str());
        EXPECT_EQ(s->GetStatus(), c.status) << c.name;
        // Starts at 1.0 so that the zero expected below can only come from Read.
        float frame[1] = {1.0f};
        s->Read(frame, 1);
        EXPECT_EQ(frame[0], 0.0f);
        s.Reset();
        EXPECT_FALSE(Exists(path)) << c.name;
    }
    LSoundSource missing;
    OpenTempWaveFile(missing, dir.File("Temp3.wav").c_str());
    EXPECT_EQ(missing->GetStatus(), kStreamCannotOpen);
}

} // namespace
