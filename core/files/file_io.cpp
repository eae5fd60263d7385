/*
 * Moves bytes between descriptors, memory and paths on top of two loops, ReadFully and WriteFully,
 * that absorb interrupted calls and partial transfers. The string, line and progress functions
 * work at the descriptor's current offset, so they must be called in the order of the data in the
 * file. Copying builds the new file or link under a temporary name and puts it in place only when
 * complete, so a copy that fails while being written leaves the target as it was.
 */
#include "core/files/file_io.h"

#include "core/files/file_handle.h"
#include "core/files/file_lock.h"
#include "core/files/replace_file.h"
#include "core/text/string_long.h"
#include "core/threads/task_context.h"
#include "platform/system/system_info.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

uint64_t ReadFully(int fd, void* data, uint64_t length)
{
    char* p = static_cast<char*>(data);
    uint64_t done = 0;
    while (done < length) {
        ssize_t n = read(fd, p + done, length - done);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is the end of the data and a negative value an error; the caller sees either as a
        // count below length.
        if (n <= 0)
            break;
        done += static_cast<uint64_t>(n);
    }
    return done;
}

bool WriteFully(int fd, const void* data, uint64_t length)
{
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        ssize_t n = write(fd, p, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        length -= static_cast<uint64_t>(n);
    }
    return true;
}

void WriteStringToFd(int fd, const char* text)
{
    if (fd < 0 || !text)
        return;
    WriteFully(fd, text, strlen(text));
}

void WriteAllToPipe(int writeEnd, const void* data, uint64_t length)
{
    if (length == 0 || !data || writeEnd < 0)
        return;
    WriteFully(writeEnd, data, length);
}

uint64_t CapAtFileEnd(int fd, int64_t offset, uint64_t size)
{
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0)
        return 0;
    // In a file of 100 bytes, offset 40 with size 500 gives 60, while offset 120 gives -20 here
    // and so 0.
    const int64_t there = int64_t(st.st_size) - offset;
    return there <= 0 ? 0 : std::min<uint64_t>(size, uint64_t(there));
}

void ReadShortString(LFileHandle& file, char out[260])
{
    // Set first, so that each early return leaves an empty string.
    out[0] = '\0';
    int fd = file.Descriptor();
    if (fd < 0)
        return;
    uint8_t first;
    if (ReadFully(fd, &first, 1) != 1)
        return;
    uint64_t length = first;
    if (first == 255) {
        uint8_t b[4];
        if (ReadFully(fd, b, 4) != 4)
            return;
        // Built byte by byte, so the host's byte order does not matter; widening first keeps the
        // shift by 24 out of an int's sign bit.
        length = uint64_t(b[0]) | uint64_t(b[1]) << 8 | uint64_t(b[2]) << 16 | uint64_t(b[3]) << 24;
    }
    // 259 bytes and the zero fill the 260 of out. A string of 1000 keeps 259, and the seek below
    // passes the other 741 so that the next read starts at the next record.
    uint64_t keep = length < 259 ? length : 259;
    uint64_t got = ReadFully(fd, out, keep);
    out[got] = '\0';
    if (got == keep && length > keep)
        lseek(fd, static_cast<off_t>(length - keep), SEEK_CUR);
}

void WriteShortString(LFileHandle& file, const char* text)
{
    int fd = file.Descriptor();
    if (fd < 0)
        return;
    size_t n = strlen(text);
    if (n > UINT32_MAX)
        return; // not representable; writing a wrong length would corrupt the record
    uint8_t head[5];
    size_t headSize = 1;
    // 254 is the largest one-byte length because 255 marks the long form: 300 is written as 255,
    // 44, 1, 0, 0.
    if (n < 255) {
        head[0] = static_cast<uint8_t>(n);
    } else {
        head[0] = 255;
        for (int i = 0; i < 4; ++i)
            head[1 + i] = static_cast<uint8_t>(n >> (8 * i));
        headSize = 5;
    }
    if (WriteFully(fd, head, headSize))
        WriteFully(fd, text, n);
}

void WriteLine(LFileHandle& file, const char* text)
{
    WriteStringToFd(file.Descriptor(), text);
    WriteStringToFd(file.Descriptor(), "\n");
}

int ReadFileWithProgress(LTaskContext* task, LFileHandle& file, void* buffer, uint64_t size)
{
    char* p = static_cast<char*>(buffer);
    for (uint64_t done = 0; done < size;) {
        if (task && task->IsCancelled())
            return 1;
        uint64_t piece = size - done < kTransferPiece ? size - done : kTransferPiece;
        uint64_t got = file.Descriptor() < 0 ? 0 : ReadFully(file.Descriptor(), p + done, piece);
        // ReadFully has already resumed short reads, so a short piece means the data ended or the
        // read failed. A size of 25,000 goes as 10,240, 10,240 and 4,520.
        if (got < piece)
            return 2;
        done += piece;
        if (task)
            task->SetProgress(double(done) / double(size));
    }
    return 0;
}

int WriteFileWithProgress(LTaskContext* task, LFileHandle& file, const void* buffer, uint64_t size)
{
    const char* p = static_cast<const char*>(buffer);
    for (uint64_t done = 0; done < size;) {
        if (task && task->IsCancelled())
            return 1;
        uint64_t piece = size - done < kTransferPiece ? size - done : kTransferPiece;
        if (file.Descriptor() < 0 || !WriteFully(file.Descriptor(), p + done, piece))
            return 2;
        done += piece;
        if (task)
            task->SetProgress(double(done) / double(size));
    }
    return 0;
}

namespace {

// lstat decides the route: a link is made anew and renamed over the target, a regular file is
// streamed into a sibling temporary and committed, and other kinds, such as folders, fail. sync
// only selects which commit function is used.
bool CopyFileWith(const char* source, const char* target, bool sync)
{
    struct stat st;
    if (lstat(source, &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode)) {
        // readlink adds no zero, so the vector is one byte longer than what it may fill.
        std::vector<char> link(PATH_MAX + 1);
        ssize_t n = readlink(source, link.data(), PATH_MAX);
        if (n < 0)
            return false;
        link[n] = '\0';
        // A unique name for the new link, then a rename over the path as
        // given: a link is copied as a link.
        std::string temp = std::string(target) + ".XXXXXX";
        std::vector<char> tempName(temp.begin(), temp.end());
        tempName.push_back('\0');
        int fd = mkstemp(tempName.data());
        if (fd < 0)
            return false;
        close(fd);
        // mkstemp serves only to find an unused name; symlink fails on a name that exists, so the
        // empty file has to go first.
        unlink(tempName.data());
        if (symlink(link.data(), tempName.data()) != 0)
            return false;
        if (rename(tempName.data(), target) != 0) {
            unlink(tempName.data());
            return false;
        }
        return true;
    }
    if (!S_ISREG(st.st_mode))
        return false;
    int in = open(source, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0)
        return false;
    // The one rule of replace_file.h: the target's mode, a link's target written.
    const std::string temp = MakeSiblingTempFile(target);
    int out = temp.empty() ? -1 : open(temp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (out < 0) {
        close(in);
        if (!temp.empty())
            unlink(temp.c_str());
        return false;
    }
    bool ok = true;
    char buf[65536];
    for (;;) {
        ssize_t n = read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        if (!WriteFully(out, buf, static_cast<uint64_t>(n))) {
            ok = false;
            break;
        }
    }
    close(in);
    // The times are set after the last write, which would change them again, and before the
    // commit, so the file already has them when it takes its final name.
    timespec times[2] = {st.st_atim, st.st_mtim};
    ok = ok && futimens(out, times) == 0;
    // close stands left of && so that it runs even after a failure, and an error it reports fails
    // the copy.
    ok = close(out) == 0 && ok;
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    const std::string resolved = ResolveWriteTarget(target);
    struct stat old;
    // Asked before the commit, because afterwards the path names the new file either way. A new
    // copy of a 0700 source under umask 022 ends as 0744.
    const bool replacing = stat(resolved.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    if (!(sync ? CommitSiblingFile(temp.c_str(), resolved.c_str())
               : CommitShippedCopy(temp.c_str(), resolved.c_str())))
        return false;
    // A new copy of a program stays a program.
    if (!replacing && (st.st_mode & 0111) != 0)
        chmod(resolved.c_str(), (0666 | (st.st_mode & 0111)) & ~CurrentUmask());
    return true;
}

} // namespace

bool CopyFileReplacing(const char* source, const char* target)
{
    return CopyFileWith(source, target, true);
}

bool CopyShippedFile(const char* source, const char* target)
{
    return CopyFileWith(source, target, false);
}

bool ReplaceFileContents(int modeOf, const char* path, const void* data, uint64_t length)
{
    struct stat st;
    // fstat serves as the test that modeOf is an open descriptor: -1 ends here, before path is
    // touched.
    if (fstat(modeOf, &st) != 0)
        return false;
    return WriteFileReplacing(path, data, length);
}

bool IsFolderWritable(const char* folder)
{
    char name[32];
    // Threads with different ids probe with different files: id 4660 gives "/1234__wt", in
    // hexadecimal.
    snprintf(name, sizeof name, "/%zx__wt", static_cast<size_t>(platform::sysinfo::CurrentThreadId()));
    const std::string whole = std::string(folder) + name;
    const char* path = whole.c_str();
    int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = LockFileWithRetry(fd, LOCK_EX | LOCK_NB, kLockTimeoutWholeFile) == 0 && ftruncate(fd, 0) == 0;
    // The close and the delete both run even when the lock or the truncation failed, so that
    // failure does not leave the probe file behind.
    ok = close(fd) == 0 && ok;
    ok = unlink(path) == 0 && ok;
    return ok;
}

bool ReadWholeFile(const char* path, LStringLongTemplate<char>* out)
{
    LFileHandle file(open(path, O_RDONLY | O_CLOEXEC));
    // The lock lasts as long as the descriptor, which the destructor of file closes on each way
    // out.
    if (!file.IsOpen() || LockFileWithRetry(file.Descriptor(), LOCK_SH | LOCK_NB, kLockTimeoutWholeFile) != 0)
        return false;
    struct stat st;
    if (fstat(file.Descriptor(), &st) != 0 || st.st_size < 0 ||
        static_cast<uint64_t>(st.st_size) > kWholeFileMax)
        return false;
    uint64_t size = static_cast<uint64_t>(st.st_size);
    // One byte more than the file, for the zero after it.
    if (!out->Reserve(size + 1))
        return false;
    // One read may deliver less than asked (pipes, network file systems).
    uint64_t got = ReadFully(file.Descriptor(), out->Data(), size);
    // The length is what arrived, so if the file shrank after fstat, out holds just the bytes read
    // and the answer is false.
    out->SetLength(got);
    return got == size;
}

uint64_t ReadLine(const char* text, LStringLongTemplate<char>* out)
{
    constexpr uint64_t kKeepMax = 536870912; // the growable string stops growing here
    out->Clear();
    out->Reserve(260);
    uint64_t n = 0;
    while (text[n] && text[n] != '\n' && text[n] != '\r')
        ++n;
    // n keeps the full count even when fewer bytes are stored. For "ab\ncd" it is 2, so the caller
    // must step over the break itself to reach "cd".
    out->AppendBytes(text, n < kKeepMax ? n : kKeepMax);
    return n;
}
