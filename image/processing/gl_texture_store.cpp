/*
 * Keeps image planes in GL textures and moves them between memory, textures and framebuffers.
 * CreateFromImage builds a store by allocating empty textures, copying another store's planes or
 * uploading memory, and the LImageBuffer methods at the end attach such a store to an image or
 * read it back. GL work runs under an LGLContextLock with a check that the context is current; the
 * small release and upload helpers leave that to their callers. A set without tiles counts as
 * holding nothing, which is how failed construction and finished release are recognised. Rendering
 * starts with BindAsRenderTarget, once per plane, and ends with FinishRender.
 */
#include "image/processing/gl_texture_store.h"

#include "platform/gl/gl_context.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// The internal format is how GL stores the plane; format and bytes describe a texel on the memory
// side and are used to turn strides into row lengths.
struct PlaneGL
{
    GLint internal;
    GLenum format;
    int bytes; // per texel
};

// The formats whose pixels can be uploaded and read back. BGR24 is absent although it can have
// empty storage or be copied from texture to texture.
bool HasTextures(int32_t f)
{
    return f == kPixelFormatBGRA32 || f == kPixelFormatI420 || f == kPixelFormatNV12;
}

// Internal format, pixel format and texel size of a plane; false where the
// pixel format has no texture of that plane.
bool PlaneLayout(int32_t f, int plane, bool withoutPixels, PlaneGL& out)
{
    // Allocation and texture copies pass withoutPixels as true and so accept BGR24; upload and
    // read-back pass false.
    if (f == kPixelFormatBGRA32 && plane == 0)
        out = {GL_RGBA8, GL_BGRA, 4};
    else if (f == kPixelFormatBGR24 && plane == 0 && withoutPixels)
        out = {GL_RGB8, GL_BGR, 3};
    else if ((f == kPixelFormatI420 && plane <= 2) || (f == kPixelFormatNV12 && plane == 0))
        out = {GL_R8, GL_RED, 1};
    else if (f == kPixelFormatNV12 && plane == 1)
        out = {GL_RG8, GL_RG, 2};
    else
        return false;
    return true;
}

// Formats other than I420 and NV12 count as one plane, even those that PlaneLayout refuses, so a
// caller still has to check the layout.
int PlaneCount(int32_t f)
{
    return f == kPixelFormatI420 ? 3 : f == kPixelFormatNV12 ? 2 : 1;
}

// Texture size of a plane: chroma planes take the image's plane size (rounded up).
void PlaneSize(const LImageFormat& f, int plane, GLsizei& w, GLsizei& h)
{
    if (plane == 0) {
        w = f.width, h = f.height;
        return;
    }
    // Sizes set in the format win; otherwise the half is rounded up so that an odd last column or
    // row keeps its chroma: 101 x 51 gives 51 x 26.
    w = plane == 1 ? (f.plane1Width > 0 ? f.plane1Width : (f.width + 1) / 2)
                   : (f.plane2Width > 0 ? f.plane2Width : (f.width + 1) / 2);
    h = f.plane1Height > 0 ? f.plane1Height : (f.height + 1) / 2;
}

GLint MaxTextureSize()
{
    GLint max = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
    // The substitute for a failed query also keeps the tile count in AllocateTextures from
    // dividing by zero.
    return max < 1 ? 2048 : max;
}

} // namespace

// ---------------------------------------------------------------- set

LGLTextureSet::~LGLTextureSet() = default;

// Creates texture names for each tile and plane, with undefined contents. Without storage the
// names have no size yet, and CopyPlaneFrom gives them one. Earlier GL objects of the set are
// released first, which is why the context must already be current.
bool LGLTextureSet::AllocateTextures(const LImageFormat& f, bool withStorage)
{
    if (!context || !context->HasContext())
        return false;
    LGLContextLock lock(context);
    if (!lock.IsCurrent())
        return false;
    ReleaseGL();
    format = LImageFormat::Make(f.pixelFormat, f.width, f.height);
    const GLint max = MaxTextureSize();
    // Rounds up in both directions: with a limit of 4096, an image of 5000 x 3000 counts 2 * 1 = 2
    // tiles. ReadPixels accepts sets of exactly one tile.
    const uint64_t count =
        uint64_t((format.height + max - 1) / max) * uint64_t((format.width + max - 1) / max);
    tiles.assign(size_t(std::max<uint64_t>(count, 1)), Tile{});
    for (Tile& tile : tiles) {
        for (int k = 0; k < PlaneCount(format.pixelFormat); ++k) {
            PlaneGL gl;
            const bool usable = PlaneLayout(format.pixelFormat, k, true, gl);
            glActiveTexture(GL_TEXTURE0 + k);
            glGenTextures(1, &tile.plane[k]);
            glBindTexture(GL_TEXTURE_2D, tile.plane[k]);
            context->SetTextureParameters();
            GLsizei w, h;
            PlaneSize(format, k, w, h);
            if (withStorage && usable)
                glTexImage2D(GL_TEXTURE_2D, 0, gl.internal, w, h, 0, gl.format, GL_UNSIGNED_BYTE, nullptr);
        }
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Flushing sends the commands off now, which matters when another context sharing these
    // textures uses them next.
    glFlush();
    return true;
}

// Fills one tile from the image's planes, through pixel buffers when asked and possible, else
// straight from memory. The set's context must be present, and its format is left to the caller.
// After a failed plane the names created so far stay in the tile for ReleaseGL.
bool LGLTextureSet::UploadPlanes(const LImageBuffer* image, bool throughBuffers)
{
    const LImageFormat& f = image->format;
    const int32_t pf = f.pixelFormat;
    tiles.assign(1, Tile{});
    if (!HasTextures(pf))
        return true; // a tile without textures: drawing shows nothing, read-back fails
    LGLContextLock lock(context);
    if (!lock.IsCurrent())
        return false;
    const GLint max = MaxTextureSize();
    if (f.width > max || f.height > max)
        return false; // stays in memory rather than holding a partial texture
    const int planes = PlaneCount(pf);
    const uint8_t* data[3] = {};
    uint64_t sizes[3] = {};
    LImageBuffer* im = const_cast<LImageBuffer*>(image); // addresses only; nothing is written
    data[0] = im->Pixels();
    for (int k = 1; k < planes; ++k)
        data[k] = k == 1 ? im->GetPlane1() : im->GetPlane2();
    for (int k = 0; k < planes; ++k) {
        if (!data[k])
            return false;
        GLsizei w, h;
        PlaneSize(f, k, w, h);
        // The stride, not the visible width, gives the size, so that padded rows fit in the
        // buffer.
        sizes[k] = image->strides[k] * uint64_t(h);
    }
    if (pf == kPixelFormatBGRA32)
        sizes[0] = image->GetByteSize() >= 0xFFFFFFFF ? 0 : image->GetByteSize();
    // Takes a pending error off the queue, so that the checks below are not misled by an earlier
    // call.
    glGetError();
    GLuint names[3] = {};
    bool buffered = false;
    if (throughBuffers) {
        glGenBuffers(planes, names);
        buffered = true;
        // The planes use buffers together or not at all: one failure ends the loop and the names
        // are deleted.
        for (int k = 0; k < planes && buffered; ++k)
            buffered = UploadPixelBuffer(names[k], sizes[k], data[k]);
        // While an unpack buffer is bound, glTexImage2D reads its pointer argument as an offset
        // into it, so the path from memory needs the binding cleared.
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        if (buffered) {
            // The buffers outlive the upload and belong to the set until ReleaseGL deletes them;
            // the lock guards the list in both places.
            std::lock_guard<std::recursive_mutex> guard(bufferLock_);
            buffers_.insert(buffers_.end(), names, names + planes);
        } else {
            glDeleteBuffers(planes, names); // planes come from memory instead
        }
    }
    bool ok = true;
    for (int k = 0; k < planes && ok; ++k) {
        PlaneGL gl;
        PlaneLayout(pf, k, false, gl);
        GLsizei w, h;
        PlaneSize(f, k, w, h);
        glActiveTexture(GL_TEXTURE0 + k);
        glGenTextures(1, &tiles[0].plane[k]);
        glBindTexture(GL_TEXTURE_2D, tiles[0].plane[k]);
        context->SetTextureParameters();
        // Planes of one or two bytes per texel can have rows of any length. With an alignment of
        // 4, a tight row of 101 bytes would be read as 104 and the picture would shear.
        glPixelStorei(GL_UNPACK_ALIGNMENT, pf == kPixelFormatBGRA32 ? 4 : 1);
        // Rows wider than the plane (padded strides) are skipped over, for this upload only.
        const uint64_t texels = image->strides[k] / uint64_t(gl.bytes);
        // For BGRA32 at width 100, a stride of 448 gives 112 texels and is set; a stride of 400
        // gives 100, and 0 lets GL use the width.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, texels > uint64_t(w) ? GLint(texels) : 0);
        if (buffered)
            glBindBuffer(GL_PIXEL_UNPACK_BUFFER, names[k]);
        // With a buffer bound, the null pointer means offset 0 in that buffer, not an empty
        // texture.
        glTexImage2D(GL_TEXTURE_2D, 0, gl.internal, w, h, 0, gl.format, GL_UNSIGNED_BYTE,
                     buffered ? nullptr : data[k]);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        ok = glGetError() == GL_NO_ERROR;
    }
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glFlush();
    return ok;
}

// Copies one plane, tile by tile, by attaching the source texture to a framebuffer, or through
// memory when that is not possible. The source's texture names must be valid in this set's
// context. Framebuffer 0 is bound afterwards if the copy had created one, so a caller that needs
// its old binding has to restore it.
bool LGLTextureSet::CopyPlaneFrom(LGLTextureSet* src, int plane)
{
    if (!context || !src || src->tiles.empty())
        return false;
    LGLContextLock lock(context);
    if (!lock.IsCurrent())
        return false;
    PlaneGL gl;
    if (!PlaneLayout(format.pixelFormat, plane, true, gl))
        return false;
    glPixelStorei(GL_PACK_ALIGNMENT, gl.bytes >= 3 ? 4 : 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, gl.bytes >= 3 ? 4 : 1);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    bool ok = true;
    const size_t n = std::min(tiles.size(), src->tiles.size());
    for (size_t t = 0; t < n && ok; ++t) {
        GLuint from = src->tiles[t].plane[plane];
        GLint w = 0, h = 0, internal = 0;
        glBindTexture(GL_TEXTURE_2D, from);
        // The size and layout are asked of the texture itself, so the copy follows what is really
        // stored.
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
        if (!tiles[t].plane[plane])
            glGenTextures(1, &tiles[t].plane[plane]);
        if (fbo) {
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, from, 0);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
                glBindTexture(GL_TEXTURE_2D, tiles[t].plane[plane]);
                context->SetTextureParameters();
                // glCopyTexSubImage2D writes into existing storage, so the destination gets its
                // size first; the source is read from the bound framebuffer.
                glTexImage2D(GL_TEXTURE_2D, 0, gl.internal, w, h, 0, gl.format, GL_UNSIGNED_BYTE, nullptr);
                glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, w, h);
                ok = glGetError() == GL_NO_ERROR;
                continue;
            }
            // An incomplete framebuffer is dropped for good: with fbo at 0, the remaining tiles go
            // straight to the path through memory.
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glDeleteFramebuffers(1, &fbo);
            fbo = 0;
        }
        // Through memory: only the source's own texel layout is read back.
        int bytes = internal == GL_RGB || internal == GL_RGB8     ? 3
                    : internal == GL_RGBA || internal == GL_RGBA8 ? 4
                                                                  : 0;
        GLenum fmt = bytes == 3 ? GL_RGB : GL_RGBA;
        if (internal == GL_R8)
            bytes = 1, fmt = GL_RED;
        else if (internal == GL_RG8)
            bytes = 2, fmt = GL_RG;
        // A layout not matched above, or a texture without a size, ends the copy with false.
        if (!bytes || w < 1 || h < 1) {
            ok = false;
            break;
        }
        // The non-throwing form turns lack of memory into a false result instead of an exception.
        std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[size_t(w) * size_t(h) * size_t(bytes)]);
        if (!block) {
            ok = false;
            break;
        }
        // The block has no padding between rows. An RGB row of 101 texels takes 303 bytes; with an
        // alignment of 4, GL would write 304 and run past the end.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // The source texture is still bound from the size queries above.
        glGetTexImage(GL_TEXTURE_2D, 0, fmt, GL_UNSIGNED_BYTE, block.get());
        glBindTexture(GL_TEXTURE_2D, tiles[t].plane[plane]);
        context->SetTextureParameters();
        glTexImage2D(GL_TEXTURE_2D, 0, internal, w, h, 0, fmt, GL_UNSIGNED_BYTE, block.get());
        ok = glGetError() == GL_NO_ERROR;
    }
    if (fbo) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return ok;
}

// Reads the set into a newly created memory image of the same format. The image can already have
// been recreated when a later step fails, so its content counts only when the result is true.
bool LGLTextureSet::ReadPixels(LImageBuffer* image)
{
    const int32_t pf = format.pixelFormat;
    if (!format.IsValid() || !context || !context->HasContext() || tiles.size() != 1 || !HasTextures(pf))
        return false;
    LGLContextLock lock(context);
    if (!lock.IsCurrent())
        return false;
    glGetError();
    if (!image->Create(format))
        return false;
    uint8_t* planes[3] = {image->GetPixels(), image->GetPlane1(), image->GetPlane2()};
    glPixelStorei(GL_PACK_ALIGNMENT, pf == kPixelFormatBGRA32 ? 4 : 1);
    for (int k = 0; k < PlaneCount(pf); ++k) {
        PlaneGL gl;
        PlaneLayout(pf, k, false, gl);
        if (!planes[k] || !tiles[0].plane[k])
            return false;
        GLint w = 0, h = 0;
        glBindTexture(GL_TEXTURE_2D, tiles[0].plane[k]);
        // glGetTexImage writes the whole level and knows nothing of the destination's size, so the
        // real texture size is compared before any byte is written.
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        GLsizei pw, ph;
        PlaneSize(format, k, pw, ph);
        if (w != pw || h != ph)
            return false; // the texture would not fit the plane it is read into
        // Rows land at the image's own stride.
        glPixelStorei(GL_PACK_ROW_LENGTH, GLint(image->strides[k] / uint64_t(gl.bytes)));
        glGetTexImage(GL_TEXTURE_2D, 0, gl.format, GL_UNSIGNED_BYTE, planes[k]);
        // Pack state belongs to the context and would disturb later reads if it stayed set.
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return glGetError() == GL_NO_ERROR;
}

// Leaves the framebuffer bound and the viewport set for the first tile's plane. The lock taken
// here ends on return, so a caller that goes on to draw has to hold its own, as FillTexture does.
bool LGLTextureSet::BindAsRenderTarget(int plane, bool withDepth)
{
    if (!context || !context->HasContext() || tiles.empty())
        return false;
    LGLContextLock lock(context);
    if (!lock.IsCurrent())
        return false;
    targetPlane = plane;
    const GLuint target = tiles[0].plane[plane];
    const uint64_t w = uint64_t(format.width) >> (plane ? 1 : 0),
                   h = uint64_t(format.height) >> (plane ? 1 : 0);
    bool keep = false;
    // Equal size is not enough to reuse the framebuffer: both chroma planes of I420 have the same
    // size, so the attached texture name is compared too.
    if (framebuffer && framebufferWidth == w && framebufferHeight == h) {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        GLint attached = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
        keep = GLuint(attached) == target;
    }
    if (!keep) {
        framebufferWidth = w, framebufferHeight = h;
        if (framebuffer)
            glDeleteFramebuffers(1, &framebuffer);
        glGetError();
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glBindTexture(GL_TEXTURE_2D, 0);
            glDeleteFramebuffers(1, &framebuffer);
            // Zeroed fields make the next call build a new framebuffer instead of using the
            // deleted name.
            framebuffer = 0, framebufferWidth = framebufferHeight = 0;
            return false;
        }
    }
    if (withDepth) {
        // The depth buffer is made anew on each call that asks for it, so its size follows the
        // plane. The framebuffer is already bound here, as the attachment requires.
        if (depthRenderbuffer)
            glDeleteRenderbuffers(1, &depthRenderbuffer);
        glGenRenderbuffers(1, &depthRenderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, depthRenderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT, GLsizei(w), GLsizei(h));
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRenderbuffer);
    }
    glViewport(0, 0, GLsizei(w), GLsizei(h));
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

// Puts the context back to a neutral state after drawing. The framebuffer is deleted as well, so
// reuse in BindAsRenderTarget works between planes of one rendering, not across two.
void LGLTextureSet::FinishRender()
{
    if (!context)
        return;
    LGLContextLock lock(context);
    if (!lock.IsCurrent())
        return;
    for (int i = 0; i < 16; ++i)
        context->projection[i] = context->modelView[i] = i % 5 == 0 ? 1.0f : 0.0f;
    context->ApplyMatrices();
    // Counting down leaves texture unit 0 active.
    for (int unit = 2; unit >= 0; --unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    ReleaseFramebuffer();
    glFlush();
}

// Takes no lock itself, so the context must be current on entry. The binding is reset only if it
// is this framebuffer; another one stays bound.
void LGLTextureSet::ReleaseFramebuffer()
{
    if (!framebuffer)
        return;
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    if (GLuint(bound) == framebuffer)
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    framebuffer = 0, framebufferWidth = framebufferHeight = 0;
}

// Deletes framebuffer, pixel buffers and textures under a context the caller has made current.
// Clearing the tiles and the format marks the set as empty, so a second call returns at once.
void LGLTextureSet::ReleaseGL()
{
    if (tiles.empty())
        return;
    ReleaseFramebuffer();
    {
        std::lock_guard<std::recursive_mutex> guard(bufferLock_);
        if (!buffers_.empty())
            glDeleteBuffers(GLsizei(buffers_.size()), buffers_.data());
        buffers_.clear();
    }
    for (Tile& tile : tiles)
        for (GLuint& name : tile.plane)
            if (name) {
                glDeleteTextures(1, &name);
                name = 0;
            }
    tiles.clear();
    format = LImageFormat{};
}

// ---------------------------------------------------------------- store

LGLTextureStore::LGLTextureStore(LGLContext* c) : LGLTextureSet(c)
{
    kind = kTexture;
    ownsPixels = true;
    // Later calls find the context through this slot, for instance when the store is released.
    contextSlot = c;
}

LGLTextureStore::LGLTextureStore(LGLContext* c, const LImageFormat& f) : LGLTextureStore(c)
{
    // A constructor has no result, so a failed allocation shows as an empty tile list, which
    // CreateFromImage checks.
    AllocateTextures(f, true);
}

// Without a current context the names are left alone, because GL calls need one.
LGLTextureStore::~LGLTextureStore()
{
    // The image releases GL objects under the context lock first; what is left
    // (a store never handed to an image) is released here the same way.
    if (!tiles.empty() && context && context->HasContext()) {
        LGLContextLock lock(context);
        if (lock.IsCurrent())
            ReleaseGL();
    }
}

// Compares the kind alone; the second argument plays no part.
bool LGLTextureStore::Matches(uint32_t k, uint64_t) const
{
    return k == kTexture;
}

// The depth buffer goes first because the base method does not delete it and returns early when
// there are no tiles.
void LGLTextureStore::ReleaseGL()
{
    if (depthRenderbuffer) {
        glDeleteRenderbuffers(1, &depthRenderbuffer);
        depthRenderbuffer = 0;
    }
    LGLTextureSet::ReleaseGL();
}

// Returns a new store that the caller owns, or null. An image without a store gets empty textures,
// one on a texture is copied plane by plane, and one in memory is uploaded.
LGLTextureStore* LGLTextureStore::CreateFromImage(LGLContext* c, const LImageBuffer* image)
{
    if (!c || !image->format.IsValid())
        return nullptr;
    if (!c->CreateContext())
        return nullptr;
    LImageBufferStore* s = image->Store();
    if (!s) {
        auto* store = new LGLTextureStore(c, image->format);
        if (store->tiles.empty()) {
            delete store;
            return nullptr;
        }
        return store;
    }
    auto store = std::make_unique<LGLTextureStore>(c);
    if (s->kind == kTexture) {
        auto* from = static_cast<LGLTextureStore*>(s);
        // Names are enough here, since CopyPlaneFrom gives each texture its storage.
        if (!store->AllocateTextures(from->format, false))
            return nullptr;
        LGLContextLock lock(c);
        if (!lock.IsCurrent())
            return nullptr;
        GLint bound = 0;
        // CopyPlaneFrom can leave framebuffer 0 bound, so a binding that was in use is remembered
        // and put back.
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        bool ok = true;
        for (int k = 0; k < PlaneCount(from->format.pixelFormat) && ok; ++k)
            ok = store->CopyPlaneFrom(from, k);
        if (bound)
            glBindFramebuffer(GL_FRAMEBUFFER, GLuint(bound));
        glBindTexture(GL_TEXTURE_2D, 0);
        glFlush();
        return ok ? store.release() : nullptr;
    }
    store->format = image->format;
    if (s->ownsPixels)
        return store->UploadPlanes(image, true) ? store.release() : nullptr;
    // Borrowed pixels (a decoded frame) are copied first and read from memory.
    LImageBuffer copy;
    if (!LImageBuffer::CopyFrom(&copy, image) || !copy.IsValid())
        return store.release(); // no textures
    // The upload reads the copy, so the store takes the copy's format. glTexImage2D has consumed
    // the pixels when it returns, so the copy may end with this function.
    store->format = copy.format;
    return store->UploadPlanes(&copy, false) ? store.release() : nullptr;
}

// Leaves the buffer bound; UploadPlanes clears the binding after its last plane. A current context
// is required, and false means GL reported an error, such as lack of memory.
bool UploadPixelBuffer(uint32_t buffer, uint64_t size, const void* data)
{
    glGetError();
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer);
    glBufferData(GL_PIXEL_UNPACK_BUFFER, GLsizeiptr(size), data, GL_DYNAMIC_DRAW);
    return glGetError() == GL_NO_ERROR;
}

// Frees the GL objects but not the store itself, which its owner still has to destroy.
void ReleaseTextureStore(LImageBufferStore* s)
{
    auto* store = static_cast<LGLTextureStore*>(s);
    LGLContext* c = LGLContext::GetShared(&store->contextSlot);
    if (c && c->HasContext()) {
        LGLContextLock lock(c);
        if (lock.IsCurrent())
            store->ReleaseGL();
    }
    // The destructor runs with the image's store already detached.
}

// ---------------------------------------------------------------- image operations

bool LImageBuffer::HasTextureOfSize() const
{
    // Both the kind of store and its own format are compared, as the image's format can be changed
    // separately from the store.
    if (!IsValid() || store_->kind != LImageBufferStore::kTexture)
        return false;
    auto* set = static_cast<LGLTextureStore*>(store_.get());
    return set->format.pixelFormat == format.pixelFormat && set->format.width == format.width &&
           set->format.height == format.height;
}

// Moves the image onto a texture, keeping its pixels. An image already there needs only a live
// context, and a given slot then replaces the stored one. On failure the image keeps its format,
// strides and store.
bool LImageBuffer::MakeTexture(LGLContext** slot)
{
    if (!LGLContext::DetectAccelerator())
        return false;
    if (HasTextureOfSize()) {
        auto* store = static_cast<LGLTextureStore*>(store_.get());
        LGLContext* c = LGLContext::GetShared(&store->contextSlot);
        if (!c || !c->HasContext())
            return false;
        if (slot && *slot)
            store->contextSlot = *slot;
        return true;
    }
    if (!format.IsValid())
        return false;
    LGLContext* c = LGLContext::GetShared(slot);
    if (!c)
        return false;
    LGLTextureStore* store = LGLTextureStore::CreateFromImage(c, this);
    if (!store || !store->format.IsValid() || store->tiles.empty()) {
        delete store;
        return false;
    }
    // A texture has no rows in memory, so the strides are zero and the store takes over.
    strides[0] = strides[1] = strides[2] = 0;
    format.planeTable = 0;
    SetStore(store);
    return true;
}

// Gives the image a texture of the requested format without carrying the old pixels over. An
// invalid format empties the image; a failed allocation restores the previous store, format and
// strides.
bool LImageBuffer::PrepareTextureTarget(LGLContext** slot, const LImageFormat& f)
{
    if (!LGLContext::DetectAccelerator())
        return false;
    if (!f.IsValid()) {
        ClearToEmpty();
        return false;
    }
    if (format.pixelFormat == f.pixelFormat && format.width == f.width && format.height == f.height &&
        HasTextureOfSize())
        return MakeTexture(slot);
    // With the store set aside, MakeTexture finds none and allocates empty textures instead of
    // uploading the old pixels.
    std::unique_ptr<LImageBufferStore> kept = std::move(store_);
    const LImageFormat oldFormat = format;
    uint64_t oldStrides[3] = {strides[0], strides[1], strides[2]};
    format = f;
    format.planeTable = 0;
    if (MakeTexture(slot)) {
        // The old textures are released under their own context before the store is destroyed.
        if (kept && kept->kind == LImageBufferStore::kTexture)
            ReleaseTextureStore(kept.get());
        kept.reset();
        strides[0] = strides[1] = strides[2] = 0;
        return true;
    }
    format = oldFormat;
    std::memcpy(strides, oldStrides, sizeof strides);
    store_ = std::move(kept);
    return false;
}

// Builds a texture store from src and attaches it to dst; dst is not touched until the store
// exists.
bool LImageBuffer::UploadToTexture(LImageBuffer* dst, LGLContext** slot, const LImageBuffer* src)
{
    if (!LGLContext::DetectAccelerator() || !src->IsValid())
        return false;
    LGLContext* c = LGLContext::GetShared(slot);
    if (!c)
        return false;
    LGLTextureStore* store = LGLTextureStore::CreateFromImage(c, src);
    if (!store)
        return false;
    // Copied before dst changes, so the values survive if both arguments are the same image.
    const LImageFormat f = src->format;
    dst->SetStore(store);
    dst->format.pixelFormat = f.pixelFormat;
    dst->format.width = f.width;
    dst->format.height = f.height;
    dst->format.ComputeStride();
    dst->format.planeTable = 0;
    dst->strides[0] = dst->strides[1] = dst->strides[2] = 0;
    return dst->store_ != nullptr;
}

bool LImageBuffer::CopyFromTexture(LImageBuffer* dst, const LImageBuffer* src)
{
    if (!src->IsValid() || src->store_->kind != LImageBufferStore::kTexture)
        return false;
    return static_cast<LGLTextureStore*>(src->store_.get())->ReadPixels(dst);
}

bool LImageBuffer::ReadBackTexture()
{
    if (!IsValid())
        return false;
    if (store_->kind != LImageBufferStore::kTexture)
        return true;
    // The pixels are read into a separate image first, so a failed read leaves the texture in
    // place.
    LImageBuffer memory;
    if (!CopyFromTexture(&memory, this))
        return false;
    SetStore(nullptr);
    format = memory.format;
    std::memcpy(strides, memory.strides, sizeof strides);
    store_ = std::move(memory.store_);
    // The store has moved away, so the temporary's format is emptied to match.
    memory.format = LImageFormat{};
    return true;
}

bool LImageBuffer::FillTexture(uint16_t red, uint16_t green, uint16_t blue, uint16_t alpha)
{
    if (!IsValid())
        return false;
    if (store_->kind != LImageBufferStore::kTexture) {
        // A copy is passed because PrepareTextureTarget takes the format by reference and rewrites
        // the member meanwhile.
        LImageFormat own = format;
        if (!PrepareTextureTarget(nullptr, own))
            return false;
    }
    auto* set = static_cast<LGLTextureStore*>(store_.get());
    LGLContext* c = LGLContext::GetShared(&set->contextSlot);
    if (!c || !c->CreateContext())
        return false;
    // Red, green and blue count by their high byte: 0x80FF gives 128.
    const float R = float(red >> 8), G = float(green >> 8), B = float(blue >> 8), A = float(alpha & 255);
    // BT.709, limited range, as the shaders expect.
    const float Y = 0.2126f * R + 0.7152f * G + 0.0722f * B;
    // Black gives 0.0625 and white 0.8589 + 0.0625 = 0.9214.
    const float y = Y / 255.0f * 0.8589f + 0.0625f;
    // For greys B - Y and R - Y are 0, so both chroma values come to about 0.5035, near the middle
    // of the range.
    const float cb = ((B - Y) * 0.5389f + 128.0f) / 255.0f * 0.8785f + 0.0625f;
    const float cr = ((R - Y) * 0.635f + 128.0f) / 255.0f * 0.8785f + 0.0625f;
    LGLContextLock lock(c);
    if (!lock.IsCurrent() || !set->BindAsRenderTarget(0, false))
        return false;
    const int32_t pf = set->format.pixelFormat;
    if (pf == kPixelFormatI420 || pf == kPixelFormatNV12) {
        glClearColor(y, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        // Each plane is a texture of its own and is attached and cleared in turn; NV12 takes both
        // chroma values in one clear, I420 needs two.
        if (!set->BindAsRenderTarget(1, false))
            return false;
        if (pf == kPixelFormatNV12) {
            glClearColor(cb, cr, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
        } else {
            glClearColor(cb, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            if (!set->BindAsRenderTarget(2, false))
                return false;
            glClearColor(cr, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
        }
    } else {
        glClearColor(R / 255.0f, G / 255.0f, B / 255.0f, A / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    set->FinishRender();
    return true;
}
