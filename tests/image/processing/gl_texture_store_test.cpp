/*
 * Moves LImageBuffer pixels into GL textures and back, and checks what the GPU path changes along
 * the way: the store kind, the bytes, the framebuffer and the current context. The fixture tests
 * share one context, obtained after the environment is set and a renderer has been detected.
 * Direct GL calls are made under an LGLContextLock, because no context stays current between
 * operations. The last test takes the opposite road, where no renderer is accepted and the image
 * must stay in memory unchanged.
 */
#include "image/processing/gl_texture_store.h"

#include "platform/gl/gl_context.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

LImageFormat Fmt(int32_t f, int32_t w, int32_t h)
{
    return LImageFormat::Make(f, w, h);
}

// Mesa's software renderer through EGL, opted in the way the program never is.
class GLTextures : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Both variables have to be in place before the first DetectAccelerator call of the
        // process, otherwise SetUp fails. The final 1 overwrites a value inherited from the shell.
        setenv("EGL_PLATFORM", "surfaceless", 1);
        setenv("KLANGOR_GL_ALLOW_SOFTWARE", "1", 1);
    }
    void SetUp() override
    {
        ASSERT_TRUE(LGLContext::DetectAccelerator()) << "no EGL device, or detected before the opt-in";
        context = LGLContext::Shared();
        ASSERT_NE(context, nullptr);
        ASSERT_TRUE(context->HasContext());
    }
    LGLContext* context = nullptr;
};

TEST_F(GLTextures, FillingAnI420TextureWhiteReadsBackVideoWhite)
{
    struct Case
    {
        int32_t format, width, height;
    } cases[] = {{kPixelFormatI420, 64, 32}, {kPixelFormatNV12, 16, 8}, {kPixelFormatI420, 101, 51}};
    for (const auto& c : cases) {
        LImageBuffer image;
        ASSERT_TRUE(image.Create(Fmt(c.format, c.width, c.height)));
        ASSERT_TRUE(image.MakeTexture(nullptr));
        ASSERT_EQ(image.StoreKind(), LImageBufferStore::kTexture);
        const uint32_t white = 0xFFFFFFFF;
        // The store kind is checked on both sides of the fill, before any pixel access, because
        // GetPixels would itself bring the texture back to memory and hide where the fill ran.
        image.Fill(nullptr, &white);
        ASSERT_EQ(image.StoreKind(), LImageBufferStore::kTexture); // filled on the GPU
        ASSERT_TRUE(image.PrepareStore());
        ASSERT_EQ(image.StoreKind(), LImageBufferStore::kMemory);
        // White is luma 235 in video range, with neutral chroma 128. The second check reads the
        // last pixel of the last row, so a fill that covers only part of the texture shows.
        EXPECT_EQ(image.GetPixels()[0], 235);
        EXPECT_EQ(image.GetPixels()[(c.height - 1) * image.strides[0] + c.width - 1], 235);
        EXPECT_EQ(image.GetPlane1()[0], 128);
        EXPECT_EQ(image.GetPlane1()[1], 128); // Cr for NV12, the next Cb for I420
        if (c.format == kPixelFormatI420) {
            EXPECT_EQ(image.GetPlane2()[0], 128);
        }
    }
}

TEST_F(GLTextures, UploadSkipsRowPaddingForThatUploadOnlyAndReadsBackExactly)
{
    LImageBuffer image;
    // A row holds 100 x 4 = 400 bytes of pixels, so a stride of 448 leaves 48 padding bytes that
    // the upload has to step over.
    ASSERT_TRUE(image.Create(Fmt(kPixelFormatBGRA32, 100, 100), 448));
    // Adding the row number keeps rows distinct: 448 x 31 is 64 modulo 256, so without it the
    // pattern would repeat every fourth row. With it each row is shifted by 65.
    for (uint64_t i = 0; i < image.GetByteSize(); ++i)
        image.GetPixels()[i] = uint8_t(i * 31 + i / 448);
    // The reference copy is taken before the upload because the read-back gives the image a new
    // store with another stride.
    LImageBuffer original;
    ASSERT_TRUE(LImageBuffer::CopyFrom(&original, &image));
    ASSERT_TRUE(image.MakeTexture(nullptr));
    EXPECT_TRUE(image.HasTextureOfSize());
    {
        LGLContextLock lock(context);
        ASSERT_TRUE(lock.IsCurrent());
        // Starting from -1 keeps a query that writes nothing from passing as 0. Zero tells GL to
        // take the row length from the upload's width; a leftover value would skew later uploads
        // in this shared context.
        GLint rowLength = -1;
        glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
        EXPECT_EQ(rowLength, 0);
    }
    ASSERT_TRUE(image.PrepareStore());
    ASSERT_EQ(image.strides[0], 400u);
    for (int y = 0; y < 100; ++y)
        ASSERT_EQ(
            std::memcmp(image.GetPixels() + y * 400, original.GetPixels() + y * original.strides[0], 400), 0)
            << y;
}

TEST_F(GLTextures, PlanarUploadAndTextureCopyKeepEveryPlane)
{
    LImageBuffer src;
    // With odd sides the chroma planes round up: 37 x 21 luma gives 19 x 11 chroma, which are the
    // widths and row counts compared below. Padding bytes are left out of the comparison.
    ASSERT_TRUE(src.Create(Fmt(kPixelFormatI420, 37, 21), 48, 32, 24)); // padded strides
    for (uint64_t i = 0; i < src.GetByteSize(); ++i)
        src.GetPixels()[i] = uint8_t(i * 7 + 1);
    LImageBuffer tex, copy, back;
    ASSERT_TRUE(LImageBuffer::UploadToTexture(&tex, nullptr, &src));
    ASSERT_TRUE(LImageBuffer::CopyFrom(&copy, &tex)); // texture to texture on the GPU
    ASSERT_EQ(copy.StoreKind(), LImageBufferStore::kTexture);
    ASSERT_TRUE(LImageBuffer::CopyFromTexture(&back, &copy));
    for (int y = 0; y < 21; ++y)
        ASSERT_EQ(std::memcmp(back.GetPixels() + y * back.strides[0], src.GetPixels() + y * 48, 37), 0) << y;
    for (int y = 0; y < 11; ++y) {
        ASSERT_EQ(std::memcmp(back.GetPlane1() + y * back.strides[1], src.GetPlane1() + y * 32, 19), 0) << y;
        ASSERT_EQ(std::memcmp(back.GetPlane2() + y * back.strides[2], src.GetPlane2() + y * 24, 19), 0) << y;
    }
}

TEST_F(GLTextures, RenderTargetViewportHalvesChromaAndKeepsItsFramebuffer)
{
    LImageBuffer image;
    ASSERT_TRUE(image.PrepareTextureTarget(nullptr, Fmt(kPixelFormatI420, 101, 51)));
    auto* set = static_cast<LGLTextureStore*>(image.Store());
    // The lock makes the context current for the rest of the test, which both the direct
    // glGetIntegerv calls and the framebuffer work rely on.
    LGLContextLock lock(context);
    ASSERT_TRUE(set->BindAsRenderTarget(1, false));
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The viewport of plane 1 halves rounding down: 101 / 2 = 50 and 51 / 2 = 25.
    EXPECT_EQ(viewport[2], 50);
    EXPECT_EQ(viewport[3], 25);
    const uint32_t fbo = set->framebuffer;
    // Binding the same plane again must reuse the framebuffer name, not create one for each pass.
    // It is given up only by FinishRender, which sets the field back to 0.
    ASSERT_TRUE(set->BindAsRenderTarget(1, false));
    EXPECT_EQ(set->framebuffer, fbo);
    ASSERT_TRUE(set->BindAsRenderTarget(0, false));
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 101);
    set->FinishRender();
    EXPECT_EQ(set->framebuffer, 0u);
}

TEST_F(GLTextures, FormatsWithoutTexturesReadBackAsMagenta)
{
    LImageBuffer image;
    ASSERT_TRUE(image.Create(Fmt(kPixelFormatRGB565, 2, 2)));
    ASSERT_TRUE(image.MakeTexture(nullptr));
    EXPECT_FALSE(image.ReadBackTexture());
    uint8_t* p = image.GetPixels(); // the failed read-back drops the texture
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(image.StoreKind(), LImageBufferStore::kMemory);
    // The low byte comes first, so the bytes are 0x1F and 0xF8. The word 0xF81F has red and blue
    // at 31 and green at 0.
    EXPECT_EQ(p[0] | p[1] << 8, 0xF81F);
}

TEST_F(GLTextures, NothingStaysCurrentAndTheLockRestoresThePrevious)
{
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    // Asking for the limit needs a context, so this call has to make one current and release it
    // again before returning.
    EXPECT_GE(GetMaxTextureUnits(), 2);
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    LGLContext other;
    ASSERT_TRUE(other.CreateContext());
    {
        LGLContextLock outer(&other);
        ASSERT_TRUE(outer.IsCurrent());
        // The handle is remembered so that the inner lock can be shown to switch away from it and
        // its destructor to switch back, not merely to release.
        const EGLContext mine = eglGetCurrentContext();
        {
            LGLContextLock inner(context);
            ASSERT_TRUE(inner.IsCurrent());
            EXPECT_NE(eglGetCurrentContext(), mine);
        }
        EXPECT_EQ(eglGetCurrentContext(), mine);
    }
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
}

TEST_F(GLTextures, ASecondThreadWaitsUntilTheSecondUnlock)
{
    context->Lock();
    context->Lock();
    // Two Lock calls give a depth of 1, so the depth counts the nested locks beyond the first.
    EXPECT_EQ(context->LockDepth(), 1u);
    std::atomic<bool> entered{false};
    std::thread other([&] {
        context->Lock();
        entered = true;
        context->Unlock();
    });
    // The pause gives the other thread time to reach Lock. If it starts late the checks still
    // pass, so a slow machine can't make this test fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered.load());
    context->Unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered.load());
    EXPECT_TRUE(context->HeldByCallingThread());
    context->Unlock();
    other.join();
    EXPECT_TRUE(entered.load());
    EXPECT_FALSE(context->HeldByCallingThread());
}

TEST_F(GLTextures, ATextureReleasedOnAnotherThreadIsDeletedInItsContext)
{
    auto image = std::make_unique<LImageBuffer>();
    ASSERT_TRUE(image->Create(Fmt(kPixelFormatBGRA32, 8, 8)));
    ASSERT_TRUE(image->MakeTexture(nullptr));
    // The name is read while the store still exists, since the image is destroyed before the last
    // check.
    const uint32_t name = static_cast<LGLTextureStore*>(image->Store())->tiles[0].plane[0];
    ASSERT_NE(name, 0u);
    {
        LGLContextLock lock(context);
        EXPECT_TRUE(glIsTexture(name));
    }
    // Joining at once guarantees that the image is destroyed before the context is locked again.
    // That thread has not made the context current itself, yet the texture must be gone by the
    // time the lock below is held.
    std::thread([&] { image.reset(); }).join();
    LGLContextLock lock(context);
    EXPECT_FALSE(glIsTexture(name));
}

// Run with no opt-in, in its own process: without an accelerator nothing moves to the GPU.
TEST(GLWithoutAccelerator, TextureOperationsAnswerFalseAndLeaveTheImage)
{
    // The fixture sets this variable for its whole process, so running after it would test the
    // software renderer instead.
    const char* optIn = std::getenv("KLANGOR_GL_ALLOW_SOFTWARE");
    if (optIn && std::strcmp(optIn, "1") == 0)
        GTEST_SKIP() << "the software opt-in is set in this process";
    if (LGLContext::DetectAccelerator())
        GTEST_SKIP() << "this machine has an accelerated renderer";
    LImageBuffer image;
    ASSERT_TRUE(image.Create(Fmt(kPixelFormatBGRA32, 4, 4)));
    for (int i = 0; i < 64; ++i)
        image.GetPixels()[i] = uint8_t(i);
    // Comparing the store's address shows that a refused operation leaves the very same store in
    // place, not an equal copy. The refused render target must not change the format to I420
    // either.
    const LImageBufferStore* store = image.Store();
    EXPECT_FALSE(image.MakeTexture(nullptr));
    EXPECT_FALSE(image.PrepareTextureTarget(nullptr, Fmt(kPixelFormatI420, 4, 4)));
    LImageBuffer dst;
    EXPECT_FALSE(LImageBuffer::UploadToTexture(&dst, nullptr, &image));
    EXPECT_EQ(image.Store(), store);
    EXPECT_EQ(image.format.pixelFormat, kPixelFormatBGRA32);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(image.GetPixels()[i], i);
    const uint32_t white = 0xFFFFFFFF; // the fill stays in memory
    image.Fill(nullptr, &white);
    EXPECT_EQ(image.StoreKind(), LImageBufferStore::kMemory);
    EXPECT_EQ(image.GetPixels()[0], 255);
}

} // namespace
