#pragma once

// Byte streams handed to VST 3 plug-ins for their state: a stdio file, a
// read-only window onto another stream, and a growing memory buffer. Each is
// reference counted and starts with one use held by its creator.

#include "effects/plugins/vst/vst3_abi.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

namespace vst3 {

// Answers obj for the base and the byte-stream ids.
tresult QueryStream(IBStream* self, const TUID iid, void** obj);

class FileStream final : public IBStream
{
public:
    // Null when the file cannot be opened with mode ("rb", "wb").
    static FileStream* Open(const std::string& path, const char* mode);

    tresult queryInterface(const TUID iid, void** obj) override { return QueryStream(this, iid, obj); }
    uint32_t addRef() override { return ++uses_; }
    uint32_t release() override;
    tresult read(void* buffer, int32_t numBytes, int32_t* numBytesRead) override;
    tresult write(void* buffer, int32_t numBytes, int32_t* numBytesWritten) override;
    tresult seek(int64_t pos, int32_t mode, int64_t* result) override;
    tresult tell(int64_t* pos) override;

    // Flushes and closes now; false when a write did not reach the file.
    bool Finish();

private:
    explicit FileStream(FILE* file) : file_(file) {}
    ~FileStream();

    FILE* file_;
    std::atomic<uint32_t> uses_{1};
};

class WindowStream final : public IBStream
{
public:
    // Holds a use of inner (which may be null: every call then answers 5).
    WindowStream(IBStream* inner, int64_t start, int64_t size);

    tresult queryInterface(const TUID iid, void** obj) override { return QueryStream(this, iid, obj); }
    uint32_t addRef() override { return ++uses_; }
    uint32_t release() override;
    tresult read(void* buffer, int32_t numBytes, int32_t* numBytesRead) override;
    tresult write(void* buffer, int32_t numBytes, int32_t* numBytesWritten) override;
    tresult seek(int64_t pos, int32_t mode, int64_t* result) override;
    tresult tell(int64_t* pos) override;

private:
    ~WindowStream();

    IBStream* inner_;
    int64_t start_;
    int64_t size_;
    int64_t position_ = 0;
    std::atomic<uint32_t> uses_{1};
};

class MemoryStream final : public IBStream
{
public:
    MemoryStream() = default;

    tresult queryInterface(const TUID iid, void** obj) override { return QueryStream(this, iid, obj); }
    uint32_t addRef() override { return ++uses_; }
    uint32_t release() override;
    tresult read(void* buffer, int32_t numBytes, int32_t* numBytesRead) override;
    tresult write(void* buffer, int32_t numBytes, int32_t* numBytesWritten) override;
    tresult seek(int64_t pos, int32_t mode, int64_t* result) override;
    tresult tell(int64_t* pos) override;

    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    ~MemoryStream() = default;

    std::vector<uint8_t> bytes_;
    int64_t position_ = 0;
    std::atomic<uint32_t> uses_{1};
};

} // namespace vst3
