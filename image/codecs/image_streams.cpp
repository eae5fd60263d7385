/*
 * Carries encoded bytes to memory or to a descriptor, and reads them back from memory through a
 * cursor. WriteWithProgress feeds either output through the common Write, which signals failure by
 * returning less than it was given. The memory stream keeps its position and capacity itself,
 * while the data pointer and count live in the caller's LByteBlock, which must outlive it.
 */
#include "image/codecs/image_streams.h"

#include "core/settings/system_info.h"
#include "core/threads/task_context.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

void LByteBlock::Free()
{
    // Clearing both fields makes a second Free harmless, and the destructor relies on that after
    // an explicit call.
    std::free(data);
    data = nullptr;
    count = 0;
}

uint64_t LMemoryOutputStream::Write(const void* data, uint64_t length)
{
    if (!data || length == 0 || !target)
        return 0;
    // Tested before the addition, since a wrapped end would look small and pass the capacity test.
    if (position > UINT64_MAX - length)
        return 0;
    const uint64_t end = position + length;
    // With capacity 1000, position 900 and length 200, end is 1100 and the new block gets 1500
    // bytes. The data test covers a stream that was given a capacity but has no block yet.
    if (end > capacity || !target->data) {
        const uint64_t grown = std::max(end, capacity + capacity / 2);
        auto* block = static_cast<uint8_t*>(AllocateLimited(grown));
        if (!block)
            return 0;
        if (target->data && target->count)
            std::memcpy(block, target->data, size_t(std::min(target->count, grown)));
        std::free(target->data);
        target->data = block;
        capacity = grown;
    }
    std::memcpy(target->data + position, data, size_t(length));
    position = end;
    // Writing at an earlier position overwrites bytes without shortening the block.
    target->count = std::max(target->count, position);
    return length;
}

LFileOutputStream::~LFileOutputStream()
{
    Close();
}

int LFileOutputStream::Close()
{
    if (fd < 0)
        return 0;
    const int rc = close(fd);
    // Cleared even when close fails, so the destructor cannot close a number that may have been
    // reused by then.
    fd = -1;
    return rc;
}

uint64_t LFileOutputStream::Write(const void* data, uint64_t length)
{
    if (fd < 0 || !data)
        return 0;
    const auto* p = static_cast<const uint8_t*>(data);
    uint64_t done = 0;
    while (done < length) {
        // A write may be partial, so the loop continues from done. Each call asks for 1 GiB at
        // most.
        const ssize_t n = write(fd, p + done, size_t(std::min<uint64_t>(length - done, 1u << 30)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += uint64_t(n);
    }
    return done;
}

int WriteWithProgress(LImageOutputStream* output, LTaskContext* ctx, const uint8_t* data, uint64_t size)
{
    uint64_t remaining = size;
    while (remaining > 0) {
        const uint64_t piece = std::min<uint64_t>(remaining, 8192);
        if (output->Write(data + (size - remaining), piece) != piece)
            return 2;
        remaining -= piece;
        ctx->SetProgress(1.0 - double(remaining) / double(size));
        if (ctx->IsCancelled())
            return 1;
    }
    return 0;
}

uint64_t LMemoryReader::Read(void* out, uint64_t n)
{
    const uint64_t count = std::min(n, remaining);
    if (count)
        std::memcpy(out, position, size_t(count));
    position += count;
    remaining -= count;
    return count;
}

void LMemoryReader::Skip(int64_t n)
{
    if (n >= 0) {
        const uint64_t step = std::min(uint64_t(n), remaining);
        position += step;
        remaining -= step;
        return;
    }
    const uint64_t consumed = size - remaining;
    // The magnitude is taken as -(n + 1) + 1 because INT64_MIN cannot be negated: for -5 that is 4
    // + 1 = 5.
    const uint64_t back = std::min(uint64_t(-(n + 1)) + 1, consumed);
    position -= back;
    remaining += back;
}
