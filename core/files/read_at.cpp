/*
 * Loops over pread, moving pointer, offset and remaining size together; after a false result the
 * buffer may already be partly filled.
 */
#include "core/files/read_at.h"

#include <unistd.h>

#include <cerrno>

bool ReadFullyAt(int fd, uint64_t offset, void* out, uint64_t size)
{
    uint8_t* p = static_cast<uint8_t*>(out);
    while (size > 0) {
        const ssize_t got = pread(fd, p, size, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        offset += uint64_t(got);
        size -= uint64_t(got);
    }
    return true;
}
