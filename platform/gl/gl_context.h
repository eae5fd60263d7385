#pragma once

// OpenGL contexts over EGL and Mesa (compatibility profile, no surface). One
// shared context is made per process and every other context shares its
// objects. A context is used only under its recursive per-thread lock, which
// makes it current on the locking thread and restores whatever was current
// before when the lock ends: an EGL context is current on one thread at a
// time, so nothing leaves a context current outside a lock.
//
// Textures are made only where an accelerated renderer exists. A software
// renderer counts only when the environment sets KLANGOR_GL_ALLOW_SOFTWARE=1
// (the tests do); without an accelerator every texture operation answers
// false and images stay in memory.

#include <atomic>
#include <cstdint>
#include <mutex>

class LGLContext
{
public:
    LGLContext();
    LGLContext(const LGLContext&) = delete;
    LGLContext& operator=(const LGLContext&) = delete;

    // Sets the accelerator flag once per process; answers it.
    static bool DetectAccelerator();
    // The slot's context, or the shared one, which is then stored into the slot
    // (a null slot just answers the shared one). Null when no display exists.
    static LGLContext* GetShared(LGLContext** slot);
    static LGLContext* Shared() { return GetShared(nullptr); }

    // Makes sure the EGL context exists (creating it, sharing the shared
    // context's objects); leaves whatever was current before current.
    bool CreateContext();
    bool HasContext() const { return egl_ != nullptr; }

    void Lock();
    void Unlock();
    // Whether the calling thread holds the lock, and how often it locked again.
    bool HeldByCallingThread() const;
    uint64_t LockDepth() const { return lockDepth_; }

    // Filter and clamping of the bound texture.
    void SetTextureParameters();
    // Projection x model-view into the fixed-function matrices and, while a
    // shader program is current, into its "m4fMVP" uniform.
    void ApplyMatrices();
    // The combined matrix ApplyMatrices loads (column-major).
    void CombinedMatrix(float out[16]) const;

    float projection[16];
    float modelView[16];
    int32_t textureFilter;
    // Set while a linked shader program is selected for drawing.
    bool shaderMode = false;

private:
    friend class LGLContextLock;
    bool MakeCurrent();

    void* egl_ = nullptr; // EGLContext
    // What was current when the owner locked again inside its own lock.
    void* savedContext_ = nullptr;
    void* savedDraw_ = nullptr;
    void* savedRead_ = nullptr;
    bool saved_ = false;
    std::atomic<uint64_t> ownerThread_{0};
    uint64_t lockDepth_ = 0;
    std::recursive_mutex mutex_;
};

// Exclusive use of a context on this thread, with it current; the previous
// context comes back at the end.
class LGLContextLock
{
public:
    explicit LGLContextLock(LGLContext* context);
    ~LGLContextLock();
    LGLContextLock(const LGLContextLock&) = delete;
    LGLContextLock& operator=(const LGLContextLock&) = delete;

    // False when the context could not be made current (no GL may be called).
    bool IsCurrent() const { return current_; }

private:
    LGLContext* context_;
    bool wasCurrent_ = false;
    bool current_ = false;
    void* previous_ = nullptr;
    void* previousDraw_ = nullptr;
    void* previousRead_ = nullptr;
};

// Texture image units, at least 2.
int GetMaxTextureUnits();
