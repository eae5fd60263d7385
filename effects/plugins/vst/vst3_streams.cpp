/*
 * Implements the three streams through which plug-in state is read and written. Each object
 * deletes itself when release drops its last use, which is why the destructors are private. A read
 * that delivers fewer bytes than asked answers kResultFalse but still reports the count. The
 * window keeps its own position and moves the inner stream before each read, while the file stream
 * relies on stdio's position and the memory stream on an index into its buffer.
 */
#include "effects/plugins/vst/vst3_streams.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>

namespace vst3 {

// A successful query adds a use that the caller has to release; an unknown id sets *obj to null.
tresult QueryStream(IBStream* self, const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (SameUid(iid, FUnknown::iid) || SameUid(iid, IBStream::iid))
    {
        self->addRef();
        *obj = self;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

FileStream* FileStream::Open(const std::string& path, const char* mode)
{
    // "e": the descriptor does not leak into programs started meanwhile.
    std::string m = std::string(mode) + "e";
    FILE* f = std::fopen(path.c_str(), m.c_str());
    return f ? new FileStream(f) : nullptr;
}

FileStream::~FileStream()
{
    if (file_)
        std::fclose(file_);
}

uint32_t FileStream::release()
{
    // The count is kept in a local because the members are gone after delete this.
    const uint32_t n = --uses_;
    if (n == 0)
        delete this;
    return n;
}

bool FileStream::Finish()
{
    if (!file_)
        return false;
    // ferror also catches a write that failed earlier, even if this flush succeeds.
    const bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    const bool closed = std::fclose(file_) == 0;
    // Cleared so the destructor does not close the file a second time; later calls answer
    // kNotInitialized.
    file_ = nullptr;
    return ok && closed;
}

tresult FileStream::read(void* buffer, int32_t numBytes, int32_t* numBytesRead)
{
    if (!file_)
        return kNotInitialized;
    if (numBytes < 0 || (numBytes > 0 && !buffer))
        return kInvalidArgument;
    const size_t n = std::fread(buffer, 1, size_t(numBytes), file_);
    if (numBytesRead)
        *numBytesRead = int32_t(n);
    return n == size_t(numBytes) ? kResultOk : kResultFalse;
}

tresult FileStream::write(void* buffer, int32_t numBytes, int32_t* numBytesWritten)
{
    if (!file_)
        return kNotInitialized;
    if (numBytes < 0 || (numBytes > 0 && !buffer))
        return kInvalidArgument;
    const size_t n = std::fwrite(buffer, 1, size_t(numBytes), file_);
    if (numBytesWritten)
        *numBytesWritten = int32_t(n);
    return n == size_t(numBytes) ? kResultOk : kResultFalse;
}

tresult FileStream::seek(int64_t pos, int32_t mode, int64_t* result)
{
    if (!file_)
        return kNotInitialized;
    // The SEEK_ constants are not negative, so -1 can mark an unknown mode.
    const int whence = mode == kIBSeekSet ? SEEK_SET : mode == kIBSeekCur ? SEEK_CUR : mode == kIBSeekEnd ? SEEK_END : -1;
    if (whence < 0)
        return kInvalidArgument;
    if (fseeko(file_, off_t(pos), whence) != 0)
        return kResultFalse;
    if (result)
        *result = int64_t(ftello(file_));
    return kResultOk;
}

tresult FileStream::tell(int64_t* pos)
{
    if (!file_)
        return kNotInitialized;
    if (!pos)
        return kInvalidArgument;
    *pos = int64_t(ftello(file_));
    return *pos < 0 ? kResultFalse : kResultOk;
}

// A negative start or size becomes 0. The added use keeps inner alive for as long as the window
// exists.
WindowStream::WindowStream(IBStream* inner, int64_t start, int64_t size)
    : inner_(inner), start_(std::max<int64_t>(0, start)), size_(std::max<int64_t>(0, size))
{
    if (inner_)
        inner_->addRef();
}

WindowStream::~WindowStream()
{
    if (inner_)
        inner_->release();
}

uint32_t WindowStream::release()
{
    const uint32_t n = --uses_;
    if (n == 0)
        delete this;
    return n;
}

tresult WindowStream::read(void* buffer, int32_t numBytes, int32_t* numBytesRead)
{
    if (!inner_)
        return kNotInitialized;
    if (numBytesRead)
        *numBytesRead = 0;
    if (numBytes < 0 || (numBytes > 0 && !buffer))
        return kInvalidArgument;
    // Cuts the request at the window's end: with size 10 and position 8, asking for 4 reads 2 and
    // answers kResultFalse.
    const int32_t n = int32_t(std::min<int64_t>(numBytes, size_ - position_));
    if (n <= 0)
        return numBytes == 0 ? kResultOk : kResultFalse;
    // Other users of inner, such as a second window, may have moved it since the last read, so its
    // position is set every time.
    if (inner_->seek(start_ + position_, kIBSeekSet, nullptr) != kResultOk)
        return kResultFalse;
    int32_t got = 0;
    // The result is ignored because a short read still delivers bytes; got alone decides how far
    // the window advances.
    inner_->read(buffer, n, &got);
    got = std::max(0, got);
    position_ += got;
    if (numBytesRead)
        *numBytesRead = got;
    return got == numBytes ? kResultOk : kResultFalse;
}

// The window is read-only: nothing is written, and the count is reported as 0.
tresult WindowStream::write(void*, int32_t, int32_t* numBytesWritten)
{
    if (!inner_)
        return kNotInitialized;
    if (numBytesWritten)
        *numBytesWritten = 0;
    return kNotImplemented;
}

tresult WindowStream::seek(int64_t pos, int32_t mode, int64_t* result)
{
    if (!inner_)
        return kNotInitialized;
    int64_t base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position_ : mode == kIBSeekEnd ? size_ : -1;
    if (base < 0)
        return kInvalidArgument;
    // Seeks outside the window stop at its edges instead of failing: in a window of size 10, a
    // seek to 12 lands on 10.
    position_ = std::clamp<int64_t>(base + pos, 0, size_);
    if (result)
        *result = position_;
    return kResultOk;
}

tresult WindowStream::tell(int64_t* pos)
{
    if (!inner_)
        return kNotInitialized;
    if (!pos)
        return kInvalidArgument;
    *pos = position_;
    return kResultOk;
}

uint32_t MemoryStream::release()
{
    const uint32_t n = --uses_;
    if (n == 0)
        delete this;
    return n;
}

tresult MemoryStream::read(void* buffer, int32_t numBytes, int32_t* numBytesRead)
{
    if (numBytes < 0 || (numBytes > 0 && !buffer))
        return kInvalidArgument;
    // A position past the end gives a negative remainder, clamped to 0 bytes. The check above
    // keeps numBytes from being negative, which clamp needs for its upper bound.
    const int64_t n = std::clamp<int64_t>(int64_t(bytes_.size()) - position_, 0, numBytes);
    if (n > 0)
        std::memcpy(buffer, bytes_.data() + position_, size_t(n));
    position_ += n;
    if (numBytesRead)
        *numBytesRead = int32_t(n);
    return n == numBytes ? kResultOk : kResultFalse;
}

tresult MemoryStream::write(void* buffer, int32_t numBytes, int32_t* numBytesWritten)
{
    if (numBytes < 0 || (numBytes > 0 && !buffer))
        return kInvalidArgument;
    // Grows the buffer only when the write passes its end, so overwriting earlier bytes, as when a
    // preset's list offset is patched, keeps what follows. After a seek past the end the gap is
    // filled with zeros: 2 bytes written at 6 into a buffer of 4 give 8 bytes, with 4 and 5 zero.
    const size_t end = size_t(position_) + size_t(numBytes);
    if (end > bytes_.size())
        bytes_.resize(end);
    if (numBytes > 0)
        std::memcpy(bytes_.data() + position_, buffer, size_t(numBytes));
    position_ = int64_t(end);
    if (numBytesWritten)
        *numBytesWritten = numBytes;
    return kResultOk;
}

tresult MemoryStream::seek(int64_t pos, int32_t mode, int64_t* result)
{
    int64_t base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position_
                                       : mode == kIBSeekEnd   ? int64_t(bytes_.size())
                                                              : -1;
    // A target before the start is refused and the position stays put, but one past the end is
    // accepted; the buffer grows only on the next write.
    if (base < 0 || base + pos < 0)
        return kInvalidArgument;
    position_ = base + pos;
    if (result)
        *result = position_;
    return kResultOk;
}

tresult MemoryStream::tell(int64_t* pos)
{
    if (!pos)
        return kInvalidArgument;
    *pos = position_;
    return kResultOk;
}

} // namespace vst3
