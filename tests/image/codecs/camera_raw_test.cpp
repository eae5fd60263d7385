/*
 * Develops a camera raw picture made on the spot and checks the decoder's normal and cancelled
 * paths. The fixture writes a small two-tone DNG into its scratch folder before a test body runs;
 * one test loads it by file name, the other hands its bytes to the decode thread through a memory
 * reader. The cancelling test compares the process's thread count before and after the call, so it
 * relies on Linux's /proc and on no unrelated thread starting or ending meanwhile.
 */
#include "image/codecs/image_decoder.h"
#include "image/codecs/image_files.h"
#include "image/processing/image_buffer.h"
#include "core/threads/task_context.h"
#include "platform/runloop/run_loop.h"
#include "tests/audio/io/private_caches_fixture.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A small linear (already demosaiced) DNG written with libtiff: 16-bit RGB,
// left half dark, right half bright.
bool WriteLinearDng(const std::string& path, int width, int height)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff)
        return false;
    const uint8_t version[4] = {1, 4, 0, 0};
    const float matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float neutral[3] = {1, 1, 1};
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, 34892); // linear raw
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    // The whole picture is one strip, so the scanlines below simply go out from top to bottom.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
    TIFFSetField(tiff, TIFFTAG_MAKE, "Maker");
    TIFFSetField(tiff, TIFFTAG_MODEL, "Model");
    TIFFSetField(tiff, TIFFTAG_DNGVERSION, version);
    TIFFSetField(tiff, TIFFTAG_UNIQUECAMERAMODEL, "Maker Model");
    // This tag takes its element count before the array, as the neutral below does; the version
    // tag has a fixed length of four and takes the array alone.
    TIFFSetField(tiff, TIFFTAG_COLORMATRIX1, 9, matrix);
    TIFFSetField(tiff, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
    std::vector<uint16_t> row(size_t(width) * 3);
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < 3; ++k)
                row[size_t(x) * 3 + k] = x < width / 2 ? 3000 : 60000;
        ok = TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) >= 0;
    }
    // Closing also writes out the tag directory, so it must come before anyone reads the file; it
    // runs after a failed scanline too.
    TIFFClose(tiff);
    return ok;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

size_t ThreadCount()
{
    // Linux keeps one directory here per live thread of the process.
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

class CameraRawTest : public PrivateCachesTest
{
protected:
    void SetUp() override
    {
        PrivateCachesTest::SetUp();
        path = dir_ + "/shot.dng";
        ASSERT_TRUE(WriteLinearDng(path, 32, 24));
    }
    std::string path;
};

TEST_F(CameraRawTest, ADngIsDevelopedToAnRgbPicture)
{
    ASSERT_TRUE(platform::RunLoop::IsMainThread());
    LImageBuffer picture;
    ASSERT_EQ(LoadImageFile(&picture, path.c_str()), 24u);
    ASSERT_EQ(picture.format.width, 32);
    ASSERT_EQ(picture.format.height, 24);
    // Both samples lie on row 12 at four bytes a pixel: column 4 is left of the split at 32 / 2 =
    // 16, column 28 is right of it.
    const uint8_t* dark = picture.Pixels() + 12 * picture.format.rowStride + 4 * 4;
    const uint8_t* bright = picture.Pixels() + 12 * picture.format.rowStride + 28 * 4;
    for (int k = 0; k < 3; ++k)
        EXPECT_LT(int(dark[k]) + 60, int(bright[k])) << k;
    // Other raw names give the same route; a damaged file fails.
    std::ofstream(dir_ + "/bad.nef", std::ios::binary) << "not a raw file at all";
    EXPECT_EQ(LoadImageFile(&picture, (dir_ + "/bad.nef").c_str()), 0u);
}

// Cancels the first wait, counts what reaches the caller afterwards.
class CancelTheWait : public LNullTaskContext
{
public:
    // Reports cancellation at once without looking at the signal, so the decoder takes its cancel
    // path however fast the worker is.
    int Wait(const LSignalObject&, uint32_t) override { return kWaitCancelled; }
    void SetStatusText(const char* text, int) override { statuses.emplace_back(text); }
    std::vector<std::string> statuses;
};

TEST_F(CameraRawTest, CancellingOnTheMainThreadReturnsOnlyAfterTheWorkerEnded)
{
    const std::string bytes = ReadAll(path);
    LMemoryReader reader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    LImageBuffer picture;
    PlatformImageRequest request{&reader, &picture, 0, true};
    CancelTheWait ctx;
    const size_t threadsBefore = ThreadCount();
    EXPECT_EQ(LImageDecodeThread::Decode(&ctx, &request), 1);
    // The worker has been joined before the call returned.
    EXPECT_EQ(ThreadCount(), threadsBefore);
    // Fatal on purpose: back() on an empty vector is undefined.
    ASSERT_FALSE(ctx.statuses.empty());
    EXPECT_EQ(ctx.statuses.back(), "Waiting for the process to stop");
}

} // namespace
