/*
 * Opens one EGL display per process, makes contexts on it and lends them to threads under a lock.
 * DetectAccelerator fills gDisplay once, and TheDisplay goes through it, so no EGL call here uses
 * a display before detection. LGLContextLock is the usual way in: it locks the context, notes what
 * was current, makes the context current, and undoes this in reverse order. ApplyMatrices and
 * SetTextureParameters act on whatever context is current, so they belong inside such a lock.
 */
#include "platform/gl/gl_context.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

uint64_t ThreadId()
{
    // A kernel thread id is never 0, which lets ownerThread_ use 0 for "nobody".
    return uint64_t(syscall(SYS_gettid));
}

bool HasExtension(const char* list, const char* name)
{
    if (!list)
        return false;
    const size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)); p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == 0))
            return true;
    return false;
}

bool SoftwareAllowed()
{
    const char* v = std::getenv("KLANGOR_GL_ALLOW_SOFTWARE");
    return v && std::strcmp(v, "1") == 0;
}

struct Display
{
    EGLDisplay display = EGL_NO_DISPLAY;
    bool accelerated = false;
};

// The first device that counts: a hardware one, else (opted in) a software one.
Display OpenDisplay()
{
    Display out;
    // Device enumeration is a client extension, so it is asked of EGL_NO_DISPLAY before any
    // display exists.
    if (!epoxy_has_egl() ||
        !HasExtension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_EXT_device_enumeration"))
        return out;
    // At most 16 devices are looked at; count is what was written into the array.
    EGLDeviceEXT devices[16];
    EGLint count = 0;
    if (!eglQueryDevicesEXT(16, devices, &count))
        return out;
    EGLDeviceEXT chosen = nullptr;
    for (EGLint i = 0; i < count && !chosen; ++i)
        if (!HasExtension(eglQueryDeviceStringEXT(devices[i], EGL_EXTENSIONS), "EGL_MESA_device_software"))
            chosen = devices[i];
    if (!chosen && SoftwareAllowed())
        for (EGLint i = 0; i < count && !chosen; ++i)
            chosen = devices[i];
    if (!chosen)
        return out;
    EGLDisplay d = eglGetPlatformDisplayEXT(EGL_PLATFORM_DEVICE_EXT, chosen, nullptr);
    EGLint major = 0, minor = 0;
    if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor))
        return out;
    const char* ext = eglQueryString(d, EGL_EXTENSIONS);
    // Contexts here are created without a config and made current without a surface, so a display
    // lacking either extension is of no use and is closed again.
    if (!HasExtension(ext, "EGL_KHR_surfaceless_context") ||
        !HasExtension(ext, "EGL_KHR_no_config_context") || !eglBindAPI(EGL_OPENGL_API)) {
        eglTerminate(d);
        return out;
    }
    out.display = d;
    // Also true for a software device that was opted in; the flag means that textures may be made.
    out.accelerated = true;
    return out;
}

std::mutex gDetectMutex;
std::atomic<bool> gDetected{false};
Display gDisplay;

std::mutex gSharedMutex;
std::atomic<LGLContext*> gShared{nullptr};

EGLDisplay TheDisplay()
{
    LGLContext::DetectAccelerator();
    return gDisplay.display;
}

void Identity(float m[16])
{
    // 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix.
    for (int i = 0; i < 16; ++i)
        m[i] = i % 5 == 0 ? 1.0f : 0.0f;
}

struct Current
{
    EGLContext context;
    EGLSurface draw, read;
    EGLDisplay display;
};

Current GetCurrent()
{
    return {eglGetCurrentContext(), eglGetCurrentSurface(EGL_DRAW), eglGetCurrentSurface(EGL_READ),
            eglGetCurrentDisplay()};
}

void Restore(EGLContext c, EGLSurface draw, EGLSurface read)
{
    EGLDisplay d = TheDisplay();
    // Nothing was current before, so the thread is left without a context; keeping ours current
    // would stop other threads from using it.
    if (c == EGL_NO_CONTEXT)
        eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    else
        eglMakeCurrent(d, draw, read, c);
}

} // namespace

bool LGLContext::DetectAccelerator()
{
    // The acquire pairs with the release store below: a thread that sees true also sees the
    // finished gDisplay. A failed detection is remembered too and not tried again.
    if (gDetected.load(std::memory_order_acquire))
        return gDisplay.accelerated;
    std::lock_guard<std::mutex> lock(gDetectMutex);
    if (!gDetected.load(std::memory_order_relaxed)) {
        gDisplay = OpenDisplay();
        gDetected.store(true, std::memory_order_release);
    }
    return gDisplay.accelerated;
}

LGLContext::LGLContext() : textureFilter(GL_LINEAR)
{
    Identity(projection);
    Identity(modelView);
}

LGLContext* LGLContext::GetShared(LGLContext** slot)
{
    if (slot && *slot)
        return *slot;
    LGLContext* shared = gShared.load(std::memory_order_acquire);
    if (!shared) {
        std::lock_guard<std::mutex> lock(gSharedMutex);
        // Looked at again under the mutex, since another thread may have made the context while
        // this one waited.
        shared = gShared.load(std::memory_order_relaxed);
        if (!shared && TheDisplay() != EGL_NO_DISPLAY) {
            shared = new LGLContext; // lives for the process
            gShared.store(shared, std::memory_order_release);
            shared->CreateContext();
        }
    }
    if (slot && shared)
        *slot = shared;
    return shared;
}

bool LGLContext::CreateContext()
{
    if (egl_)
        return true;
    // The mutex is recursive, so a thread already holding this context's lock can create it too.
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    if (egl_)
        return true;
    EGLDisplay d = TheDisplay();
    if (d == EGL_NO_DISPLAY)
        return false;
    LGLContext* shared = gShared.load(std::memory_order_acquire);
    // The shared context itself is created without a partner; later ones name it so that textures
    // and programs are common to them.
    EGLContext share = shared && shared != this ? EGLContext(shared->egl_) : EGL_NO_CONTEXT;
    if (shared && shared != this && !share)
        return false; // objects could not be shared
    // No profile is asked for: the compatibility profile keeps fixed-function matrices.
    EGLContext c = eglCreateContext(d, EGL_NO_CONFIG_KHR, share, nullptr);
    if (c == EGL_NO_CONTEXT)
        return false;
    egl_ = c;
    return true;
}

bool LGLContext::MakeCurrent()
{
    return egl_ && eglMakeCurrent(TheDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGLContext(egl_));
}

bool LGLContext::HeldByCallingThread() const
{
    return ownerThread_.load(std::memory_order_acquire) == ThreadId();
}

void LGLContext::Lock()
{
    const uint64_t self = ThreadId();
    // Only this thread can have stored its own id, so a match means it already holds the mutex and
    // the lock below cannot block. This inner lock notes the current context for its Unlock to
    // bring back.
    if (ownerThread_.load(std::memory_order_acquire) == self) {
        mutex_.lock();
        Current c = GetCurrent();
        savedContext_ = c.context, savedDraw_ = c.draw, savedRead_ = c.read;
        saved_ = true;
        ++lockDepth_;
        return;
    }
    mutex_.lock();
    ownerThread_.store(self, std::memory_order_release);
    // Depth counts the locks beyond the first, so 0 is the outermost hold.
    lockDepth_ = 0;
}

void LGLContext::Unlock()
{
    if (ownerThread_.load(std::memory_order_acquire) != ThreadId())
        return; // not held by this thread: nothing to end
    if (lockDepth_ == 0) {
        saved_ = false;
        // The owner is cleared before the mutex is released; afterwards it could wipe out the id
        // the next holder has just stored.
        ownerThread_.store(0, std::memory_order_release);
        mutex_.unlock();
        return;
    }
    if (saved_ && savedContext_ != egl_) {
        Restore(EGLContext(savedContext_), EGLSurface(savedDraw_), EGLSurface(savedRead_));
    }
    saved_ = false;
    --lockDepth_;
    mutex_.unlock();
}

LGLContextLock::LGLContextLock(LGLContext* context) : context_(context)
{
    if (!context_)
        return;
    // Locked before anything is made current: EGL refuses a context that is current on another
    // thread.
    context_->Lock();
    Current c = GetCurrent();
    if (context_->egl_ && c.context == EGLContext(context_->egl_)) {
        // An outer lock already made it current, so the destructor must leave it so.
        wasCurrent_ = true;
        current_ = true;
        return;
    }
    previous_ = c.context, previousDraw_ = c.draw, previousRead_ = c.read;
    current_ = context_->MakeCurrent();
}

LGLContextLock::~LGLContextLock()
{
    if (!context_)
        return;
    // Restored before Unlock, so that the context has left this thread when the next one gets the
    // lock.
    if (!wasCurrent_)
        Restore(EGLContext(previous_), EGLSurface(previousDraw_), EGLSurface(previousRead_));
    context_->Unlock();
}

void LGLContext::SetTextureParameters()
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, textureFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, textureFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_FALSE);
}

void LGLContext::CombinedMatrix(float m[16]) const
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += projection[i * 4 + k] * modelView[k * 4 + j];
            m[i * 4 + j] = sum;
        }
}

void LGLContext::ApplyMatrices()
{
    float m[16];
    CombinedMatrix(m);
    // The whole product goes into the projection matrix and model-view becomes identity, so
    // fixed-function drawing applies it once.
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(m);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (!shaderMode)
        return;
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    if (current == 0 || !glIsProgram(GLuint(current))) {
        shaderMode = false; // the program went away: back to fixed function
        return;
    }
    const GLint location = glGetUniformLocation(GLuint(current), "m4fMVP");
    // A program without that uniform gives -1 and is left alone.
    if (location >= 0)
        glUniformMatrix4fv(location, 1, GL_FALSE, m);
}

int GetMaxTextureUnits()
{
    static std::mutex mutex;
    static int units = -1;
    std::lock_guard<std::mutex> lock(mutex);
    if (units >= 0)
        return units;
    // The answer is settled by the first call: 2 stays when there is no context or the query
    // fails.
    units = 2;
    LGLContext* shared = LGLContext::Shared();
    if (!shared || !shared->HasContext())
        return units;
    // Counted inside the shared context's lock, so it is not left current.
    LGLContextLock lock2(shared);
    if (!lock2.IsCurrent())
        return units;
    // Clears an earlier error, so that the check below speaks of this query.
    glGetError();
    GLint value = 0;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &value);
    if (glGetError() == GL_NO_ERROR && value > 1)
        units = value;
    return units;
}
