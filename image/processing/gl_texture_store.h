#pragma once

// Texture stores: an image's planes held in OpenGL textures (store kind 8),
// and the image operations that move pixels between memory and textures.
// Every GL call runs inside the lock of the set's context.

#include "image/processing/image_buffer.h"

#include <mutex>
#include <vector>

class LGLContext;

class LGLTextureSet
{
public:
    struct Tile
    {
        uint32_t plane[3] = {};
    };

    explicit LGLTextureSet(LGLContext* context) : context(context) {}
    virtual ~LGLTextureSet();
    LGLTextureSet(const LGLTextureSet&) = delete;
    LGLTextureSet& operator=(const LGLTextureSet&) = delete;

    // Replaces the set's textures with ones for the format (storage made only
    // with withStorage; content undefined).
    bool AllocateTextures(const LImageFormat& format, bool withStorage);
    // GPU copy of one plane of every tile, through memory when no framebuffer completes.
    bool CopyPlaneFrom(LGLTextureSet* source, int plane);
    // Reads a single-tile set into a new memory image of the set's format.
    bool ReadPixels(LImageBuffer* image);
    // Makes a plane the framebuffer's colour target; the viewport is the set's
    // size, halved (truncated) for planes 1 and 2. The framebuffer is kept
    // between binds of the same size and texture.
    bool BindAsRenderTarget(int plane, bool withDepth);
    void FinishRender();
    void ReleaseFramebuffer();
    // Deletes every GL object of the set (called inside the context's lock).
    virtual void ReleaseGL();

    LGLContext* context;
    LImageFormat format;
    std::vector<Tile> tiles;
    uint32_t framebuffer = 0;
    uint64_t framebufferWidth = 0;
    uint64_t framebufferHeight = 0;
    uint32_t firstUnit = 0;
    uint32_t depthRenderbuffer = 0;
    int targetPlane = 0;

protected:
    friend class LImageBuffer;
    friend class LGLTextureStore;
    bool UploadPlanes(const LImageBuffer* image, bool throughBuffers);

    // Pixel-unpack buffers of uploads, kept until the set is released.
    std::vector<uint32_t> buffers_;
    std::recursive_mutex bufferLock_;
};

class LGLTextureStore : public LGLTextureSet, public LImageBufferStore
{
public:
    // A store with textures of the format (content undefined).
    LGLTextureStore(LGLContext* context, const LImageFormat& format);
    explicit LGLTextureStore(LGLContext* context);
    ~LGLTextureStore() override;
    bool Matches(uint32_t kind, uint64_t value) const override;
    void ReleaseGL() override;

    // A new store holding a copy of the image's pixels; null when the image is
    // not valid or any plane fails.
    static LGLTextureStore* CreateFromImage(LGLContext* context, const LImageBuffer* image);

    LGLContext* contextSlot = nullptr;
};

// Fills a pixel-unpack buffer (left bound); true when GL raised no error.
bool UploadPixelBuffer(uint32_t buffer, uint64_t size, const void* data);

// Releases a texture store's GL objects inside its context under the lock,
// on whatever thread, then destroys it.
void ReleaseTextureStore(LImageBufferStore* store);
