#pragma once

// Where encoded bytes go (a growable block in memory or an open descriptor)
// and where decoded bytes come from (a block in memory).

#include <cstdint>

class LTaskContext;

// A byte block a caller owns: data from the guarded allocator, freed with
// Free or by the destructor.
struct LByteBlock
{
    uint8_t* data = nullptr;
    uint64_t count = 0;

    LByteBlock() = default;
    LByteBlock(const LByteBlock&) = delete;
    LByteBlock& operator=(const LByteBlock&) = delete;
    ~LByteBlock() { Free(); }
    void Free();
};

class LImageOutputStream
{
public:
    virtual ~LImageOutputStream() = default;
    // Bytes taken; anything short of length is a failure.
    virtual uint64_t Write(const void* data, uint64_t length) = 0;
};

// Appends to the caller's block, growing it to at least one and a half
// times its capacity whenever it must grow.
class LMemoryOutputStream : public LImageOutputStream
{
public:
    explicit LMemoryOutputStream(LByteBlock* target, uint64_t capacity = 0, uint64_t position = 0)
        : target(target), capacity(capacity), position(position)
    {
    }
    // 0 for null data, length 0, no target or a refused block (then nothing changes).
    uint64_t Write(const void* data, uint64_t length) override;

    LByteBlock* target;
    uint64_t capacity;
    uint64_t position;
};

// Writes straight to the descriptor at its offset; closes it at the end.
class LFileOutputStream : public LImageOutputStream
{
public:
    explicit LFileOutputStream(int fd) : fd(fd) {}
    ~LFileOutputStream() override;
    LFileOutputStream(const LFileOutputStream&) = delete;
    LFileOutputStream& operator=(const LFileOutputStream&) = delete;
    uint64_t Write(const void* data, uint64_t length) override;
    // Closes now; 0 when the close succeeded (or nothing was open).
    int Close();

    int fd;
};

// Copies a finished block to the output in 8,192-byte pieces, reporting
// progress and asking for cancellation after each: 0, 1 or 2.
int WriteWithProgress(LImageOutputStream* output, LTaskContext* ctx, const uint8_t* data, uint64_t size);

// A read cursor over a byte block.
struct LMemoryReader
{
    const uint8_t* base = nullptr;
    uint64_t size = 0;
    const uint8_t* position = nullptr;
    uint64_t remaining = 0;

    LMemoryReader() = default;
    LMemoryReader(const uint8_t* data, uint64_t n) : base(data), size(n), position(data), remaining(n) {}
    // Copies min(n, remaining) bytes; the count copied.
    uint64_t Read(void* out, uint64_t n);
    // Forward by at most remaining, back by at most what was consumed.
    void Skip(int64_t n);
};
