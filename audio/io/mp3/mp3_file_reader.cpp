#include "audio/io/mp3/mp3_file_reader.h"
#include "audio/meta/tags/id3v2_tag.h"

#include "core/files/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

MP3FileReader::~MP3FileReader()
{
    if (fd_ >= 0)
        close(fd_);
}

bool MP3FileReader::Open(const char* path)
{
    if (fd_ >= 0 || !path)
        return false;
    fd_ = open(path, O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        return false;
    struct stat st;
    if (fstat(fd_, &st) != 0) {
        close(fd_);
        fd_ = -1;
        return false;
    }
    fileSize_ = st.st_size;
    dataStart_ = 0;
    dataEnd_ = fileSize_;
    ScanTags();
    Seek(0);
    return true;
}

bool MP3FileReader::Adopt(int fd, int64_t start, int64_t length)
{
    struct stat st;
    if (fd_ >= 0 || fd < 0 || fstat(fd, &st) != 0 || start < 0)
        return false;
    fd_ = fd;
    fileSize_ = st.st_size;
    dataStart_ = start < fileSize_ ? start : fileSize_;
    dataEnd_ = fileSize_;
    if (length >= 0 && length < dataEnd_ - dataStart_)
        dataEnd_ = dataStart_ + length;
    Seek(dataStart_);
    return true;
}

void MP3FileReader::ScanTags()
{
    LLockGuard guard(lock_);
    int64_t pos = 0;
    for (;;) {
        uint8_t h[10];
        if (pos + 10 > fileSize_ || pread(fd_, h, 10, pos) != 10 || memcmp(h, "ID3", 3) != 0)
            break;
        if (h[3] == 255 || h[4] == 255 || ((h[6] | h[7] | h[8] | h[9]) & 0x80))
            break;
        const int64_t size = ID3SyncsafeInt(h + 6);
        // A tag that would run past the file is not believed: its bytes are
        // searched for frames like any others.
        if (pos + size + 10 > fileSize_)
            break;
        pos += size + 10;
        dataStart_ = pos;
    }
    uint8_t tag[3];
    if (fileSize_ - 128 >= dataStart_ && pread(fd_, tag, 3, fileSize_ - 128) == 3 && memcmp(tag, "TAG", 3) == 0)
        dataEnd_ = fileSize_ - 128;
}

bool MP3FileReader::Seek(int64_t offset)
{
    LLockGuard guard(lock_);
    if (fd_ < 0 || offset < 0 || lseek(fd_, offset, SEEK_SET) != offset)
        return false;
    position_ = offset;
    bytesLeft_ = dataEnd_ > offset ? dataEnd_ - offset : 0;
    return true;
}

int64_t MP3FileReader::Read(void* buffer, int64_t n)
{
    LLockGuard guard(lock_);
    if (fd_ < 0 || n <= 0)
        return 0;
    if (n > bytesLeft_)
        n = bytesLeft_;
    const int64_t got = int64_t(ReadFully(fd_, buffer, uint64_t(n)));
    position_ += got;
    bytesLeft_ -= got;
    return got;
}

int64_t MP3FileReader::ReadAt(int64_t offset, void* buffer, int64_t n)
{
    LLockGuard guard(lock_);
    if (!Seek(offset))
        return 0;
    return Read(buffer, n);
}
