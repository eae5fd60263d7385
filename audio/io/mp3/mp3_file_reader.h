#pragma once

// The byte side of an MPEG audio stream: one descriptor shared by the reading
// thread and the decode-ahead thread, and the range of it that holds frames
// (ID3v2 tags at the front and an ID3v1 tag at the end left out).

#include "core/threads/thread.h"

#include <cstdint>

class MP3FileReader
{
public:
    MP3FileReader() = default;
    ~MP3FileReader();
    MP3FileReader(const MP3FileReader&) = delete;
    MP3FileReader& operator=(const MP3FileReader&) = delete;

    // Opens the file read-only and finds the data range; false when it
    // cannot be opened.
    bool Open(const char* path);
    // Takes over a descriptor whose frames start at start (MPEG audio inside
    // a WAV file) and run for length bytes, or to the end of the file when
    // length is negative.
    bool Adopt(int fd, int64_t start, int64_t length = -1);

    int Descriptor() const { return fd_; }
    int64_t DataStart() const { return dataStart_; }
    int64_t DataEnd() const { return dataEnd_; }
    int64_t BytesLeft() const { return bytesLeft_; }

    // Positions the descriptor; the bytes left count down to the data end.
    bool Seek(int64_t offset);
    // Reads up to n bytes at the position, never past the data end.
    int64_t Read(void* buffer, int64_t n);
    // Seek and Read as one step under the lock.
    int64_t ReadAt(int64_t offset, void* buffer, int64_t n);

    // Serialises every seek and read of the descriptor; recursive, so a
    // caller may hold it across several steps.
    LLockObject& Lock() { return lock_; }

private:
    void ScanTags();

    int fd_ = -1;
    int64_t fileSize_ = 0;
    int64_t dataStart_ = 0;
    int64_t dataEnd_ = 0;
    int64_t position_ = 0;
    int64_t bytesLeft_ = 0;
    LLockObject lock_;
};
