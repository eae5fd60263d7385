#pragma once

// An owner of an object that counts its owners in an LAtomicCounter reached
// through RefCount(). Background tasks may hold one while the main thread
// edits, so every change of the count is atomic with a full barrier and the
// owner that brings it to 0 deletes the object.

#include "audio/stream/sound_source.h"

#include <cstdint>

template <class T> class LCountedPtr
{
public:
    LCountedPtr() = default;
    LCountedPtr(const LCountedPtr& other) : p_(other.p_)
    {
        if (p_)
            p_->RefCount().Add(1);
    }
    LCountedPtr(LCountedPtr&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
    LCountedPtr& operator=(const LCountedPtr& other)
    {
        if (this != &other) {
            if (other.p_)
                other.p_->RefCount().Add(1);
            Release();
            p_ = other.p_;
        }
        return *this;
    }
    LCountedPtr& operator=(LCountedPtr&& other) noexcept
    {
        if (this != &other) {
            Release();
            p_ = other.p_;
            other.p_ = nullptr;
        }
        return *this;
    }
    ~LCountedPtr() { Release(); }

    // The first owner of a new object: its count becomes 1 whatever it held.
    static LCountedPtr Adopt(T* object)
    {
        LCountedPtr out;
        if (object) {
            int32_t seen = object->RefCount().Get();
            while (!object->RefCount().CompareAndSwap(seen, 1)) {
            }
            out.p_ = object;
        }
        return out;
    }

    // Drops this owner; the last one deletes the object.
    void Release()
    {
        if (!p_)
            return;
        T* p = p_;
        p_ = nullptr;
        if (p->RefCount().Add(-1) == 0)
            delete p;
    }

    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};
