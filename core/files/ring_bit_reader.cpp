#include "core/files/ring_bit_reader.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

LRingBitReader::LRingBitReader(uint64_t ringSize) : scratch_(ringSize), ring_(ringSize) {}

void LRingBitReader::Fill(int fd, uint64_t n)
{
    // More than the free room would overwrite bytes not yet read.
    if (n > FreeRoom())
        n = FreeRoom();
    if (n == 0)
        return;
    uint64_t got = 0;
    if (fd != -1) {
        while (got < n) {
            ssize_t r = read(fd, scratch_.data() + got, n - got);
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                break;
            got += static_cast<uint64_t>(r);
        }
    }
    // Only bytes actually read enter the ring, so a short file never feeds stale data.
    for (uint64_t i = 0; i < got; ++i) {
        ring_[writePos_] = scratch_[i];
        writePos_ = (writePos_ + 1) % ring_.size();
    }
    buffered_ += got;
}

bool LRingBitReader::ReadBits(uint32_t* out, uint32_t n)
{
    *out = 0;
    if (n > 32)
        return false;
    if (unreadBits_ < n) {
        // Move the bytes still holding unread bits to the front, refill the rest.
        uint32_t keepBytes = (unreadBits_ + 7) / 8;
        memmove(window_, window_ + kWindowSize - keepBytes, keepBytes);
        if (buffered_ == 0)
            return false;
        uint64_t room = kWindowSize - keepBytes;
        uint64_t take = room < buffered_ ? room : buffered_;
        for (uint64_t i = 0; i < take; ++i) {
            window_[keepBytes + i] = ring_[readPos_];
            readPos_ = (readPos_ + 1) % ring_.size();
        }
        buffered_ -= take;
        // The window's valid bytes now end at keepBytes + take; shift them to its end.
        uint64_t valid = keepBytes + take;
        memmove(window_ + kWindowSize - valid, window_, valid);
        unreadBits_ += static_cast<uint32_t>(take * 8);
        if (unreadBits_ < n)
            return false;
    }
    uint32_t value = 0;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t bitIndex = kWindowSize * 8 - unreadBits_; // from the window's first bit
        uint8_t byte = window_[bitIndex / 8];
        value = (value << 1) | ((byte >> (7 - bitIndex % 8)) & 1u);
        --unreadBits_;
    }
    *out = value;
    return true;
}
