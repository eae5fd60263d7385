#pragma once

// LVector<T>: a growable array of plain elements {data, count, capacity}.
// Elements beyond the old count are left uninitialised when it grows. Storage
// comes from the guarded allocator, so a vector sized by file or network data
// is refused its growth (and keeps what it held) rather than exhausting memory.

#include <cstdint>
#include <cstring>
#include <type_traits>

// Guarded allocation (AllocateLimited): a request above 1,000,000 bytes is
// refused when it exceeds half of the memory still available. Null means refused.
void* AllocateVectorStorage(uint64_t bytes);
void FreeVectorStorage(void* p);

template <class T> class LVector
{
    // An element count whose byte size overflows is refused, never wrapped.
    static void* AllocateElements(uint64_t n)
    {
        return n > UINT64_MAX / sizeof(T) ? nullptr : AllocateVectorStorage(n * sizeof(T));
    }

    static_assert(std::is_trivially_copyable_v<T>, "LVector holds plain elements");

public:
    LVector() = default;
    LVector(const LVector& other) { *this = other; }
    LVector(LVector&& other) noexcept : data_(other.data_), count_(other.count_), capacity_(other.capacity_)
    {
        other.data_ = nullptr;
        other.count_ = other.capacity_ = 0;
    }
    LVector& operator=(const LVector& other)
    {
        if (this != &other) {
            ResetCapacity(other.count_);
            if (data_ && other.count_) {
                std::memcpy(data_, other.data_, other.count_ * sizeof(T));
                count_ = other.count_;
            }
        }
        return *this;
    }
    LVector& operator=(LVector&& other) noexcept
    {
        if (this != &other) {
            FreeVectorStorage(data_);
            data_ = other.data_;
            count_ = other.count_;
            capacity_ = other.capacity_;
            other.data_ = nullptr;
            other.count_ = other.capacity_ = 0;
        }
        return *this;
    }
    ~LVector() { FreeVectorStorage(data_); }

    T* Data() { return data_; }
    const T* Data() const { return data_; }
    uint64_t Count() const { return count_; }
    uint64_t Capacity() const { return capacity_; }
    T& operator[](uint64_t i) { return data_[i]; }
    const T& operator[](uint64_t i) const { return data_[i]; }
    T* begin() { return data_; }
    T* end() { return data_ + count_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + count_; }

    // Grows the capacity to max(2 x capacity, n) when short. False when no
    // storage could be had; the vector is then as it was.
    bool SetCount(uint64_t n)
    {
        if (count_ == n)
            return true;
        if (capacity_ < n && !SetCapacity(capacity_ > n / 2 ? 2 * capacity_ : n))
            return false;
        count_ = n;
        return true;
    }

    // A new array of exactly n elements keeps the first min(count, n). A refused
    // allocation changes nothing.
    bool SetCapacity(uint64_t n)
    {
        if (capacity_ == n)
            return true;
        T* p = nullptr;
        if (n) {
            p = static_cast<T*>(AllocateElements(n));
            if (!p)
                return false;
        }
        uint64_t keep = count_ < n ? count_ : n;
        if (keep)
            std::memcpy(p, data_, keep * sizeof(T));
        FreeVectorStorage(data_);
        data_ = p;
        count_ = keep;
        capacity_ = n;
        return true;
    }

    // Drops the contents and makes room for n elements (count 0).
    bool ResetCapacity(uint64_t n)
    {
        if (capacity_ == n) {
            count_ = 0;
            return true;
        }
        FreeVectorStorage(data_);
        data_ = nullptr;
        count_ = capacity_ = 0;
        if (n) {
            data_ = static_cast<T*>(AllocateElements(n));
            if (!data_)
                return false;
            capacity_ = n;
        }
        return true;
    }

    // Appends one element, growing by the SetCount rule.
    bool Add(const T& v)
    {
        uint64_t at = count_;
        if (!SetCount(count_ + 1))
            return false;
        data_[at] = v;
        return true;
    }

private:
    T* data_ = nullptr;
    uint64_t count_ = 0;
    uint64_t capacity_ = 0;
};
