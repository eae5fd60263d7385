#pragma once

// Small shared file operations on plain descriptors: short strings, lines,
// transfers in pieces with progress and cancellation, copying that replaces
// the target atomically, and the folder writability probe.

#include <cstdint>

class LFileHandle;
class LTaskContext;
template <class T> class LStringLongTemplate;

// Writes the text without its zero; nothing for -1.
void WriteStringToFd(int fd, const char* text);
// Writes everything to a pipe's write end, resuming after EINTR and partial
// writes; stops on another error or a write of 0 bytes.
void WriteAllToPipe(int writeEnd, const void* data, uint64_t length);
// The same loop for any descriptor; false on an error or a write of 0 bytes.
bool WriteFully(int fd, const void* data, uint64_t length);
// Reads until length bytes arrived, the end of the data or an error, resuming
// after EINTR and short reads; returns the bytes read.
uint64_t ReadFully(int fd, void* data, uint64_t length);

// The bytes of a region from offset that the open file really holds: size,
// cut at the file's end (0 when offset lies past it). A header may claim
// more than was written; a length trusted from it would reach gigabytes.
uint64_t CapAtFileEnd(int fd, int64_t offset, uint64_t size);

// A length byte 0-254, or 255 and a little-endian u32 length; then the bytes.
// Reading keeps at most 259 bytes and skips the rest of the string.
void ReadShortString(LFileHandle& file, char out[260]);
void WriteShortString(LFileHandle& file, const char* text);
// The text and "\n".
void WriteLine(LFileHandle& file, const char* text);

// 0 done, 1 cancelled, 2 short read or write. Pieces of 10,240 bytes, with a
// cancellation test before and progress after each.
constexpr uint64_t kTransferPiece = 10240;
int ReadFileWithProgress(LTaskContext* task, LFileHandle& file, void* buffer, uint64_t size);
int WriteFileWithProgress(LTaskContext* task, LFileHandle& file, const void* buffer, uint64_t size);

// Copies source over target keeping the source's times; the target is
// replaced by the rule of replace_file.h (a replaced file keeps its mode, a
// new one gets 0666 less the umask plus the source's execute bits, a link at
// the target has the file it names written). A symbolic link as the source
// is copied as a link.
bool CopyFileReplacing(const char* source, const char* target);
// The same for a copy of a file the program ships, committed without the
// sync (CommitShippedCopy in replace_file.h); never for a file of the user's.
bool CopyShippedFile(const char* source, const char* target);

// Replaces path whole with the bytes (WriteFileReplacing) for a caller that
// holds modeOf, its locked handle on the old file; false without one.
bool ReplaceFileContents(int modeOf, const char* path, const void* data, uint64_t length);

// Creates, locks, truncates and deletes a probe file named after the calling
// thread inside folder.
bool IsFolderWritable(const char* folder);

// The whole file under a shared lock (5000 ms), zero-terminated. False when it
// cannot be opened, locked or read completely, or is above 3,000,000,000 bytes.
constexpr uint64_t kWholeFileMax = 3000000000ull;
bool ReadWholeFile(const char* path, LStringLongTemplate<char>* out);

// Copies text up to the first zero, LF or CR into out; returns the bytes
// consumed (the line break is not). Past 512 MiB bytes are counted, not kept.
uint64_t ReadLine(const char* text, LStringLongTemplate<char>* out);
