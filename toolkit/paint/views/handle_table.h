#pragma once

// The table behind every view handle. A handle's low 32 bits are the slot
// index; the high 32 bits carry the slot's generation, which freeing the slot
// advances, so a stale handle to a reused slot resolves to the sentinel
// instead of reaching the newer occupant.

#include "toolkit/paint/views/typed_value.h"

#include <cstdint>
#include <memory>

template <class T>
class LHandleTable
{
public:
    static constexpr uint64_t kInitialCapacity = 1024;

    // Slot 0 holds the sentinel for good.
    explicit LHandleTable(T* sentinel)
        : slots_(new T*[kInitialCapacity]), generations_(new uint32_t[kInitialCapacity]()), sentinel_(sentinel)
    {
        for (uint64_t i = 0; i < capacity_; ++i)
            slots_[i] = sentinel;
    }
    LHandleTable(const LHandleTable&) = delete;
    LHandleTable& operator=(const LHandleTable&) = delete;

    // The process-wide table (defined beside the views it holds).
    static LHandleTable& Get();

    static uint64_t IndexOf(LHandle h) { return h & 0xFFFFFFFFu; }

    LHandle Register(T* item)
    {
        uint64_t i = nextFree_;
        if (i >= capacity_) {
            uint64_t found = 0;
            for (uint64_t k = searchStart_; k < highestUsed_ && !found; ++k)
                if (slots_[k] == sentinel_)
                    found = k;
            for (uint64_t k = 1; k < searchStart_ && !found; ++k)
                if (slots_[k] == sentinel_)
                    found = k;
            if (found) {
                i = found;
                searchStart_ = nextFree_ = found;
            } else {
                Grow();
                i = nextFree_;
            }
        }
        slots_[i] = item;
        if (i > highestUsed_)
            highestUsed_ = i;
        nextFree_ = highestUsed_ + 1;
        return (uint64_t(generations_[i]) << 32) | i;
    }

    // Out of range, freed, stale or 0: the sentinel.
    T* Lookup(LHandle h) const
    {
        uint64_t i = IndexOf(h);
        if (i > highestUsed_ || i >= capacity_ || generations_[i] != uint32_t(h >> 32))
            return sentinel_;
        return slots_[i];
    }

    void Free(LHandle h)
    {
        uint64_t i = IndexOf(h);
        if (i == 0 || i > highestUsed_ || i >= capacity_ || generations_[i] != uint32_t(h >> 32))
            return;
        slots_[i] = sentinel_;
        ++generations_[i];
    }

    T* Sentinel() const { return sentinel_; }
    uint64_t Capacity() const { return capacity_; }
    uint64_t HighestUsed() const { return highestUsed_; }
    uint64_t NextFree() const { return nextFree_; }

private:
    void Grow()
    {
        uint64_t n = capacity_ * 2;
        std::unique_ptr<T*[]> slots(new T*[n]);
        std::unique_ptr<uint32_t[]> generations(new uint32_t[n]());
        for (uint64_t k = 0; k < n; ++k)
            slots[k] = k < capacity_ ? slots_[k] : sentinel_;
        for (uint64_t k = 0; k < capacity_; ++k)
            generations[k] = generations_[k];
        slots_ = std::move(slots);
        generations_ = std::move(generations);
        capacity_ = n;
    }

    std::unique_ptr<T*[]> slots_;
    std::unique_ptr<uint32_t[]> generations_;
    T* sentinel_;
    uint64_t nextFree_ = 1;
    uint64_t highestUsed_ = 1;
    uint64_t searchStart_ = 1;
    uint64_t capacity_ = kInitialCapacity;
};
