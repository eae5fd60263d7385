#pragma once

// The 8 KB buffered reader every chunk-file parser reads through. Small reads
// come from the buffer; a large read with an empty buffer goes straight to the
// destination.

#include <cstddef>
#include <cstdint>

class LBufferedFile
{
public:
    static constexpr size_t kBufferSize = 8192;
    // Reads of this size or more bypass an empty buffer.
    static constexpr uint64_t kDirectReadMin = 257;

    LBufferedFile() = default;
    explicit LBufferedFile(int fd) : fd_(fd) {}
    LBufferedFile(const LBufferedFile&) = delete;
    LBufferedFile& operator=(const LBufferedFile&) = delete;

    // The descriptor is not owned: the caller opens and closes it.
    void Attach(int fd);
    int Descriptor() const { return fd_; }

    // Bytes delivered; short means end of file or an error.
    uint64_t Read(void* out, uint64_t size);
    // The position of the next unread byte in the file, or -1.
    int64_t LogicalPosition() const;
    // Bytes still unread in the buffer.
    uint64_t Buffered() const { return end_ - position_; }
    // Moves forward by n bytes: from the buffer when they are there, else one seek.
    bool Skip(uint64_t n);
    // Seeks to an absolute position and empties the buffer.
    bool SeekTo(uint64_t position);
    // Empties the buffer without moving the descriptor.
    void Discard() { position_ = end_ = 0; }

    // One line (LF, CR or CR LF end it, the terminator is not stored); at most
    // size - 1 bytes are kept and the rest of a longer line is dropped. True
    // when a line end was found or, at the end of the file, bytes were read.
    bool ReadLine(char* out, uint64_t size);

private:
    bool Refill();
    bool PeekByte(uint8_t* b);

    int fd_ = -1;
    uint8_t buffer_[kBufferSize];
    uint64_t position_ = 0;
    uint64_t end_ = 0;
};
