/*
 * Serves small reads from one buffer over a descriptor whose own offset runs ahead of what the
 * caller has consumed. position_ and end_ bound the unread bytes, so the caller's place in the
 * file is the descriptor's offset less end_ - position_. Refill overwrites the buffer and is
 * therefore called only once those bytes are used up, and a seek empties the buffer first.
 */
#include "core/files/buffered_file.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

void LBufferedFile::Attach(int fd)
{
    fd_ = fd;
    position_ = end_ = 0;
}

bool LBufferedFile::Refill()
{
    position_ = 0;
    end_ = 0;
    if (fd_ < 0)
        return false;
    ssize_t n;
    do {
        n = read(fd_, buffer_, kBufferSize);
    } while (n < 0 && errno == EINTR);
    // End of file and an error both leave the buffer empty, so a later call asks the descriptor
    // again.
    if (n < 1)
        return false;
    end_ = static_cast<uint64_t>(n);
    return true;
}

uint64_t LBufferedFile::Read(void* out, uint64_t size)
{
    uint8_t* dst = static_cast<uint8_t*>(out);
    uint64_t done = 0;
    while (done < size) {
        uint64_t wanted = size - done;
        if (position_ >= end_) {
            // Reached only with an empty buffer: with 100 bytes buffered, a request for 1000
            // copies those first, then reads the other 900 straight into dst.
            if (wanted >= kDirectReadMin) {
                if (fd_ < 0)
                    return done;
                ssize_t n;
                do {
                    n = read(fd_, dst + done, wanted);
                } while (n < 0 && errno == EINTR);
                return n > 0 ? done + static_cast<uint64_t>(n) : done;
            }
            if (!Refill())
                return done;
        }
        uint64_t take = end_ - position_;
        if (take > wanted)
            take = wanted;
        memcpy(dst + done, buffer_ + position_, take);
        position_ += take;
        done += take;
    }
    return done;
}

int64_t LBufferedFile::LogicalPosition() const
{
    if (fd_ < 0)
        return -1;
    off_t at = lseek(fd_, 0, SEEK_CUR);
    if (at < 0)
        return -1;
    // With the descriptor at 8192 and 8000 bytes unread, the next byte is at 192.
    return static_cast<int64_t>(at) - static_cast<int64_t>(end_ - position_);
}

bool LBufferedFile::Skip(uint64_t n)
{
    uint64_t buffered = end_ - position_;
    if (n <= buffered) {
        position_ += n;
        return true;
    }
    if (fd_ < 0)
        return false;
    // The descriptor is already past the buffered bytes: skipping 500 with 200 buffered seeks only
    // 300.
    uint64_t rest = n - buffered;
    position_ = end_ = 0;
    if (rest > static_cast<uint64_t>(INT64_MAX))
        return false;
    return lseek(fd_, static_cast<off_t>(rest), SEEK_CUR) >= 0;
}

bool LBufferedFile::SeekTo(uint64_t position)
{
    position_ = end_ = 0;
    if (fd_ < 0 || position > static_cast<uint64_t>(INT64_MAX))
        return false;
    return lseek(fd_, static_cast<off_t>(position), SEEK_SET) >= 0;
}

bool LBufferedFile::PeekByte(uint8_t* b)
{
    if (position_ >= end_ && !Refill())
        return false;
    *b = buffer_[position_];
    return true;
}

bool LBufferedFile::ReadLine(char* out, uint64_t size)
{
    uint64_t kept = 0;
    bool any = false;
    uint8_t c;
    while (PeekByte(&c)) {
        ++position_;
        any = true;
        if (c == '\n' || c == '\r') {
            // The LF of a CR LF pair may lie in the next buffer load.
            uint8_t next;
            if (c == '\r' && PeekByte(&next) && next == '\n')
                ++position_;
            if (size > 0)
                out[kept] = '\0';
            return true;
        }
        if (size > 0 && kept + 1 < size)
            out[kept++] = static_cast<char>(c);
    }
    if (size > 0)
        out[kept] = '\0';
    return any;
}
