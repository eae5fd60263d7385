/*
 * Queues bytes from a file descriptor in a ring and moves them into a 64-bit cache, oldest bits at
 * the top. Fill writes at writePos_ and LoadCache reads at readPos_. buffered_ counts unread
 * bytes, since equal positions can mean full or empty.
 */
#include "core/files/bit_ring_buffer.h"

#include "core/files/file_io.h"

#include <algorithm>
#include <cstring>

LBitRingBuffer::LBitRingBuffer(uint64_t ringSize) : staging_(ringSize), ring_(ringSize) {}

uint64_t LBitRingBuffer::Fill(int fd, uint64_t n)
{
    // More than the free room would overwrite bytes not yet read.
    n = std::min(n, FreeRoom());
    if (n == 0 || fd == -1)
        return 0;
    const uint64_t got = ReadFully(fd, staging_.data(), n);
    const uint64_t first = std::min(got, ring_.size() - writePos_);
    std::memcpy(ring_.data() + writePos_, staging_.data(), first);
    std::memcpy(ring_.data(), staging_.data() + first, got - first);
    writePos_ = (writePos_ + got) % ring_.size();
    buffered_ += got;
    return got;
}

void LBitRingBuffer::Clear()
{
    readPos_ = writePos_ = buffered_ = 0;
    cache_ = 0;
    cachedBits_ = 0;
}

void LBitRingBuffer::LoadCache()
{
    const uint64_t size = ring_.size();
    if (cachedBits_ <= 56 && buffered_ >= 8 && readPos_ + 8 <= size)
        return Refill();
    while (cachedBits_ <= 56 && buffered_ > 0) {
        // With 16 bits cached the byte shifts by 40, landing just below them; at 56 it shifts by
        // 0.
        cache_ |= static_cast<uint64_t>(ring_[readPos_]) << (56 - cachedBits_);
        if (++readPos_ == size)
            readPos_ = 0;
        --buffered_;
        cachedBits_ += 8;
    }
}
