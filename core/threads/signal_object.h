#pragma once

// An event made of a pipe: signalling writes one byte, and the event stays
// set until drained, so it can be polled together with other descriptors and
// any number of pollers see it. Both ends are non-blocking and close-on-exec.

class LSignalObject
{
public:
    // Creates the pipe; both descriptors stay -1 when that fails (such a
    // signal never polls readable).
    LSignalObject();
    // Wraps a descriptor owned elsewhere, as {fd, -1}: waits watch it, the
    // destructor leaves it open.
    static LSignalObject Borrow(int readFd);

    LSignalObject(const LSignalObject&) = delete;
    LSignalObject& operator=(const LSignalObject&) = delete;
    LSignalObject(LSignalObject&& other) noexcept;
    ~LSignalObject();

    void Signal() const;
    // Reads until the pipe is empty.
    void Drain() const;
    // Zero-time poll of the read end.
    bool IsSet() const;

    int ReadFd() const { return filedes[0]; }
    int WriteFd() const { return filedes[1]; }

    int filedes[2];

private:
    struct BorrowTag
    {
    };
    LSignalObject(BorrowTag, int readFd);
    bool owned_;
};

// Reads one byte at a time until a read fails with anything but EINTR.
void DrainPipe(int readFd);
