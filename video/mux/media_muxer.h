#pragma once

// The one interface every container writer of our own export road
// implements, and the output file through which they all write.

#include "audio/io/mp4/media_packet.h"
#include "core/files/replace_file.h"

#include <cstdint>
#include <cstdio>
#include <string>

// The export's output file. The bytes go to a temporary file beside the
// target, which takes the target's name only when the file is closed with
// every write made: a full disk or a size limit leaves no half file behind.
// Handed its owner's temporary (a target with a descriptor), it writes that
// file instead and leaves the commit to the owner.
class LMediaOutputFile
{
public:
    LMediaOutputFile() = default;
    ~LMediaOutputFile();
    LMediaOutputFile(const LMediaOutputFile&) = delete;
    LMediaOutputFile& operator=(const LMediaOutputFile&) = delete;

    // False (errno in WriteError) when the temporary cannot be made.
    bool Open(const LWriteTarget& target);
    // Writes all of size bytes; a failed write counts as 0 bytes and its
    // errno stays as the write error (the first one is kept).
    uint64_t Write(const void* data, uint64_t size);
    // lseek(2) on the descriptor; -1 on failure.
    int64_t Seek(int64_t offset, int whence);
    int64_t Position() { return Seek(0, SEEK_CUR); }
    // Closes the descriptor; the file gets its name when nothing failed.
    // True when the finished file is in place (for a handed temporary: when
    // it is whole, for its owner to commit).
    bool Close();

    int Descriptor() const { return fd_; }
    uint64_t BytesWritten() const { return written_; }
    // errno of the first failed write, seek or close; 0 while all went well.
    int WriteError() const { return error_; }
    // The file will not be kept: Close removes it instead of naming it.
    void Abandon() { abandoned_ = true; }

private:
    int fd_ = -1;
    uint64_t written_ = 0;
    int error_ = 0;
    bool abandoned_ = false;
    std::string target_;
    std::string temporary_;
};

class LMediaMuxer
{
public:
    explicit LMediaMuxer(LMediaOutputFile* file) : file_(file) {}
    virtual ~LMediaMuxer() = default;
    LMediaMuxer(const LMediaMuxer&) = delete;
    LMediaMuxer& operator=(const LMediaMuxer&) = delete;

    // Writes the container's header; false when the file cannot be started.
    virtual bool Start() = 0;
    // Writes one packet of the stream the owner got when adding its track;
    // the packet stays the caller's.
    virtual bool WritePacket(const LMediaPacket& packet, uint32_t stream) = 0;
    // The encoders' global headers; a later call replaces an earlier one.
    virtual void SetVideoCodecData(const uint8_t*, uint64_t) {}
    virtual void SetAudioCodecData(const uint8_t*, uint64_t) {}
    // Frames the audio encoder primes with before the first sample of the
    // sound (at the sound's rate): the container tells a player to skip
    // them. Writers without a way to say so keep them.
    virtual void SetAudioPriming(uint32_t) {}
    // The same for every writer: stores the duration and marks it given.
    virtual void SetDuration(int64_t ms);
    // Completes the file where a writer finishes on demand; destroying a
    // writer always completes it.
    virtual void Finish() {}

    int64_t Duration() const { return duration_; }
    bool DurationGiven() const { return durationGiven_ != 0; }

protected:
    LMediaOutputFile* file_;
    int64_t duration_ = 0;
    uint8_t durationGiven_ = 0;
};
