#pragma once

// An owned file descriptor; -1 when none. Closed by the destructor.

class LFileHandle
{
public:
    LFileHandle() = default;
    explicit LFileHandle(int fd) : fd_(fd) {}
    LFileHandle(const LFileHandle&) = delete;
    LFileHandle& operator=(const LFileHandle&) = delete;
    virtual ~LFileHandle();

    int Descriptor() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    // Closes the old descriptor and takes fd.
    void Reset(int fd = -1);
    // Gives the descriptor up without closing it.
    int Release();

private:
    int fd_ = -1;
};
