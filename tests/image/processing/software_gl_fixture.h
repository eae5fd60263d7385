#pragma once

// Mesa's software renderer through EGL, opted in the way the program never is,
// and small image helpers for the GPU tests of image/processing.

#include "image/processing/image_buffer.h"
#include "platform/gl/gl_context.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

// Mesa's software device through EGL without a display, which the accelerator
// search passes over unless asked.
inline void OptInToSoftwareRenderer()
{
    setenv("EGL_PLATFORM", "surfaceless", 1);
    setenv("KLANGOR_GL_ALLOW_SOFTWARE", "1", 1);
}

class SoftwareGL : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OptInToSoftwareRenderer(); }
    void SetUp() override
    {
        ASSERT_TRUE(LGLContext::DetectAccelerator()) << "no EGL device, or detected before the opt-in";
        context = LGLContext::Shared();
        ASSERT_NE(context, nullptr);
        ASSERT_TRUE(context->HasContext());
    }
    LGLContext* context = nullptr;
};

// Whether this process is the run with the software opt-in refused
// (KLANGOR_GL_ALLOW_SOFTWARE=0), where the processor routes answer. Other runs
// must not ask for the accelerator before the fixture's opt-in.
inline bool WithoutSoftwareOptIn()
{
    const char* optIn = std::getenv("KLANGOR_GL_ALLOW_SOFTWARE");
    return optIn && std::strcmp(optIn, "0") == 0;
}

// Tests that run on both roads: with Mesa's software renderer opted in, and
// again in the run that refuses it (KLANGOR_GL_ALLOW_SOFTWARE=0), where the
// processor must do the same work. Gpu() says which road this run takes.
class BothRoads : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!WithoutSoftwareOptIn())
            OptInToSoftwareRenderer();
    }
    void SetUp() override
    {
        ASSERT_EQ(LGLContext::DetectAccelerator(), !WithoutSoftwareOptIn())
            << "the accelerator was settled before the opt-in, or the refusal did not hold";
    }
    static bool Gpu() { return !WithoutSoftwareOptIn(); }
};

// A folder of files for one test, removed with its content.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        char name[] = "/tmp/klangor-imgXXXXXX";
        path_ = mkdtemp(name) ? name : "";
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    const std::string& Path() const { return path_; }
    void Write(const std::string& name, const std::string& text) const
    {
        const std::filesystem::path file = std::filesystem::path(path_) / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

private:
    std::string path_;
};

// A memory image of the format filled by pattern(plane, x, y) for every byte
// of each plane row (x counts bytes).
template <typename Pattern>
void FillPlanes(LImageBuffer& image, int32_t format, int32_t width, int32_t height, Pattern pattern)
{
    ASSERT_TRUE(image.Create(LImageFormat::Make(format, width, height)));
    const int bpp = LImageFormat::IsPlanar(format) ? 8 : LImageFormat::BitsPerPixel(format);
    const int planes = format == kPixelFormatI420 || format == kPixelFormatJ420 ? 3 : format == kPixelFormatNV12 ? 2 : 1;
    for (int k = 0; k < planes; ++k) {
        uint8_t* base = k == 0 ? image.GetPixels() : k == 1 ? image.GetPlane1() : image.GetPlane2();
        ASSERT_NE(base, nullptr);
        const int rows = k == 0 ? height : (height + 1) / 2;
        const int bytes = k == 0 ? width * bpp / 8 : format == kPixelFormatNV12 ? 2 * ((width + 1) / 2) : (width + 1) / 2;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < bytes; ++x)
                base[uint64_t(y) * image.strides[k] + uint64_t(x)] = pattern(k, x, y);
    }
}

// Byte x of row y of plane k of a memory image.
inline uint8_t PlaneByte(LImageBuffer& image, int k, int x, int y)
{
    uint8_t* base = k == 0 ? image.GetPixels() : k == 1 ? image.GetPlane1() : image.GetPlane2();
    return base[uint64_t(y) * image.strides[k] + uint64_t(x)];
}
