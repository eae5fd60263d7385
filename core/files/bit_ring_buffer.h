#pragma once

// A ring of file bytes read most significant bit first (the FLAC decoder's
// input). The caller refills the ring from a descriptor; bits pass through
// a 64-bit cache so that runs of bits are taken a word at a time.

#include <cstdint>
#include <vector>

class LBitRingBuffer
{
public:
    explicit LBitRingBuffer(uint64_t ringSize);

    // Reads up to n bytes from fd (nothing when it is -1) and appends what
    // arrived, wrapping; n is cut to the free room. Returns the bytes added,
    // so a short file never feeds stale bytes.
    uint64_t Fill(int fd, uint64_t n);

    // n bits (at most 32) into out, right-aligned; false, with nothing taken,
    // when more than 32 are asked for or fewer are buffered.
    bool ReadBits(uint32_t* out, uint32_t n)
    {
        *out = 0;
        if (n > 32)
            return false;
        if (cachedBits_ < n) {
            LoadCache();
            if (cachedBits_ < n)
                return false;
        }
        if (n == 0)
            return true;
        *out = static_cast<uint32_t>(cache_ >> (64 - n));
        cache_ <<= n;
        cachedBits_ -= n;
        return true;
    }

    // Counts zero bits up to a 1 and takes them with the 1; false when the
    // buffered bits end first (the zeros seen so far are taken).
    bool ReadUnary(uint32_t* zeros)
    {
        uint32_t count = 0;
        for (;;) {
            if (cache_ != 0) {
                const uint32_t z = static_cast<uint32_t>(__builtin_clzll(cache_));
                // Bits below the cached ones are always zero, so z < cachedBits_.
                cache_ <<= z;
                cache_ <<= 1;
                cachedBits_ -= z + 1;
                *zeros = count + z;
                return true;
            }
            count += cachedBits_;
            cachedBits_ = 0;
            LoadCache();
            if (cachedBits_ == 0) {
                *zeros = count;
                return false;
            }
        }
    }

    // Up to `count` Rice codes of parameter k (0 to 31) from the buffered
    // bits, folded back to signed values (u >> 1, or -(u >> 1) - 1 for odd
    // u), into out; returns how many were taken. It stops before a code that
    // the cache cannot hold whole (a long quotient, or the buffered bits
    // ending), which the caller then reads bit by bit.
    uint32_t ReadRiceRun(int32_t* out, uint32_t count, uint32_t k)
    {
        uint32_t i = 0;
        for (; i < count; ++i) {
            if (cachedBits_ < 48)
                Refill();
            if (cache_ == 0)
                break;
            const uint32_t z = static_cast<uint32_t>(__builtin_clzll(cache_));
            const uint32_t need = z + 1 + k;
            if (need > cachedBits_)
                break;
            uint64_t c = (cache_ << z) << 1;
            const uint32_t low = k ? static_cast<uint32_t>(c >> (64 - k)) : 0;
            cache_ = k ? c << k : c;
            cachedBits_ -= need;
            const uint32_t u = (z << k) | low;
            out[i] = static_cast<int32_t>(u >> 1) ^ -static_cast<int32_t>(u & 1);
        }
        return i;
    }

    // Drops the unread bits of a partly read byte.
    void AlignToByte()
    {
        const uint32_t drop = cachedBits_ % 8;
        cache_ <<= drop;
        cachedBits_ -= drop;
    }
    // Forgets every buffered byte and bit.
    void Clear();

    // Bytes in the ring not yet moved into the bit cache.
    uint64_t Buffered() const { return buffered_; }
    uint64_t FreeRoom() const { return ring_.size() - buffered_; }
    uint32_t CachedBits() const { return cachedBits_; }

private:
    // Moves whole bytes from the ring into the cache while they fit.
    void LoadCache();
    // The same, eight bytes at once where they lie in one piece; only the
    // whole bytes that fit are taken, so the bits below the cached ones stay
    // zero.
    void Refill()
    {
        if (cachedBits_ > 56 || buffered_ < 8 || readPos_ + 8 > ring_.size())
            return LoadCache();
        uint64_t w = 0;
        __builtin_memcpy(&w, ring_.data() + readPos_, 8);
        w = __builtin_bswap64(w);
        const uint32_t take = (64 - cachedBits_) / 8;
        const uint32_t filled = cachedBits_ + 8 * take;
        cache_ |= (w >> cachedBits_) & (filled == 64 ? ~uint64_t(0) : ~(~uint64_t(0) >> filled));
        readPos_ += take;
        if (readPos_ == ring_.size())
            readPos_ = 0;
        buffered_ -= take;
        cachedBits_ = filled;
    }

    std::vector<uint8_t> staging_;
    std::vector<uint8_t> ring_;
    uint64_t readPos_ = 0;
    uint64_t writePos_ = 0;
    uint64_t buffered_ = 0;
    uint64_t cache_ = 0; // unread bits at the top, zeros below them
    uint32_t cachedBits_ = 0;
};
