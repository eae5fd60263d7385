/*
 * Converts between pictures and WebP by running cwebp or dwebp on files in a temporary folder.
 * Each direction finds the programs through the installed finder, writes its input file, runs the
 * program, and reads the result back. Input files are closed before the program starts, and the
 * folder is deleted on every return path because its owner is a local object. The finder is the
 * only state shared between calls and is guarded by a mutex. Results are 0 for success, 1 for a
 * cancel noticed while copying, and 2 for failure.
 */
#include "image/codecs/webp_converter.h"

#include "core/files/app_folders.h"
#include "core/files/file_lock.h"
#include "core/files/folders.h"
#include "core/files/shell_command.h"
#include "core/text/formatter.h"
#include "core/text/paths.h"
#include "core/threads/task_context.h"
#include "image/codecs/image_decoder.h"
#include "image/codecs/image_encoder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kConverterTimeoutMs = 3600000;
constexpr uint64_t kSegmentsThreshold = 30000000;
constexpr uint64_t kPiece = 4096;

std::mutex gFinderLock;
WebpConverterFinder gFinder;

// The converter's folder from the component's path, or false.
bool FindConverterFolder(LTaskContext* ctx, std::string* folder)
{
    WebpConverterFinder finder;
    {
        // The finder is copied under the lock and called outside it, so a slow search does not
        // block SetWebpConverterFinder or other conversions.
        std::lock_guard<std::mutex> lock(gFinderLock);
        finder = gFinder;
    }
    std::string path;
    LSubTaskContext install(ctx, 0.0, 0.1);
    if (!finder || !finder(&install, path))
        return false;
    *folder = GetFolderOfPath(path.c_str());
    return true;
}

// A private folder (0700) below the caches folder, removed with everything in
// it when the owner ends.
struct TemporaryFolder
{
    std::string path;
    bool Make()
    {
        std::string caches;
        if (!GetCachesFolder(caches))
            return false;
        std::string pattern = JoinPath(caches.c_str(), "0XXXXXX", nullptr);
        // mkdtemp replaces the six X characters in place, so it needs a writable, null-terminated
        // copy of the pattern.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back(0);
        if (!mkdtemp(buffer.data()))
            return false;
        // Set only after the folder exists; the destructor takes an empty path to mean there is
        // nothing to delete.
        path = buffer.data();
        chmod(path.c_str(), 0700);
        return true;
    }
    std::string File(const char* name) const { return JoinPath(path.c_str(), name, nullptr); }
    ~TemporaryFolder()
    {
        if (!path.empty())
            DeleteDirectoryTree(path.c_str());
    }
};

// Owns one file descriptor and closes it at the end of its scope. Pass it by pointer: a copy would
// close the same descriptor a second time.
struct Descriptor
{
    int fd = -1;
    ~Descriptor() { Close(); }
    bool Close()
    {
        if (fd < 0)
            return true;
        // The result is reported because a delayed write error may appear only at close. Resetting
        // fd makes a later call, such as the destructor's, do nothing.
        const bool ok = close(fd) == 0;
        fd = -1;
        return ok;
    }
};

// Creates, locks exclusively and empties a file of the route.
bool CreateLocked(const std::string& path, Descriptor* file)
{
    // Opened without O_TRUNC, since emptying the file must wait until the lock is held. O_CLOEXEC
    // keeps the descriptor, and the lock with it, out of the programs started later. On failure
    // the caller's Descriptor still closes what was opened.
    file->fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    return file->fd >= 0 && LockFileWithRetry(file->fd, LOCK_EX, kLockTimeoutFile) == 0 &&
           ftruncate(file->fd, 0) == 0;
}

bool OpenShared(const std::string& path, Descriptor* file)
{
    file->fd = open(path.c_str(), O_RDONLY | O_CLOEXEC, 0666);
    return file->fd >= 0 && LockFileWithRetry(file->fd, LOCK_SH, kLockTimeoutFile) == 0;
}

bool WriteAll(int fd, const uint8_t* data, uint64_t size)
{
    uint64_t done = 0;
    while (done < size) {
        // write may accept fewer bytes than asked, so the rest is offered again; a return of 0
        // counts as failure and cannot loop forever.
        const ssize_t n = write(fd, data + done, size_t(size - done));
        if (n <= 0)
            return false;
        done += uint64_t(n);
    }
    return true;
}

// Copies a block into the file in 4,096-byte pieces, asking for cancellation before each.
int CopyInPieces(LTaskContext* ctx, int fd, const uint8_t* data, uint64_t size)
{
    // 10,000 bytes go out as 4,096, 4,096 and 1,808. An empty block succeeds without asking for
    // cancellation.
    for (uint64_t at = 0; at < size; at += kPiece) {
        if (ctx->IsCancelled())
            return 1;
        if (!WriteAll(fd, data + at, std::min(kPiece, size - at)))
            return 2;
    }
    return 0;
}

int RunConverter(LTaskContext* ctx, const char* const argv[])
{
    // Starts as a failure, so a run that never reports an exit status is not taken for success.
    // Any nonzero result or status becomes 2.
    int32_t status = -1;
    const int result = RunProgramOrStop(ctx, argv, kConverterTimeoutMs, &status, true);
    // A converter that fails says so by its exit status.
    return result == 0 && status == 0 ? 0 : 2;
}

} // namespace

void SetWebpConverterFinder(WebpConverterFinder finder)
{
    std::lock_guard<std::mutex> lock(gFinderLock);
    gFinder = std::move(finder);
}

int32_t ClampWebpQuality(int32_t quality)
{
    return std::clamp(quality, 1, 100);
}

// argv points into the command's own buffers and at the caller's input and output strings. Do not
// copy the command after this call, and keep both strings alive until the program has ended. The
// longest form fills nine of the ten slots, including the closing null.
void BuildCwebpCommand(WebpCommand* command, const char* folder, int32_t quality, uint64_t pngBytes,
                       const char* input, const char* output)
{
    FormatToBuffer(command->program, sizeof command->program, "%s/cwebp", folder);
    FormatToBuffer(command->quality, sizeof command->quality, "%d", ClampWebpQuality(quality));
    int n = 0;
    command->argv[n++] = command->program;
    command->argv[n++] = "-q";
    command->argv[n++] = command->quality;
    // Strictly above the threshold: a PNG of exactly 30,000,000 bytes gets no extra arguments.
    if (pngBytes > kSegmentsThreshold) {
        command->argv[n++] = "-segments";
        command->argv[n++] = "1";
    }
    command->argv[n++] = input;
    command->argv[n++] = "-o";
    command->argv[n++] = output;
    command->argv[n] = nullptr;
}

int EncodeWebpWithConverter(LTaskContext* ctx, const LImageBuffer* image, const ImageEncodeOptions* options,
                            LImageOutputStream* output)
{
    std::string folder;
    if (!FindConverterFolder(ctx, &folder))
        return 2;
    // Declared before the descriptors, so it is destroyed after them and the files are closed when
    // the folder is deleted.
    TemporaryFolder temp;
    if (!temp.Make())
        return 2;
    const std::string pngPath = temp.File("out.png"), webpPath = temp.File("in.webp");
    uint64_t pngBytes = 0;
    {
        Descriptor png;
        if (!CreateLocked(pngPath, &png))
            return 2;
        LByteBlock block;
        LMemoryOutputStream memory(&block);
        LSubTaskContext encode(ctx, 0.0, 0.2);
        if (EncodePngImage(&encode, image, &memory) != 0 || block.count == 0)
            return 2;
        const int copied = CopyInPieces(ctx, png.fd, block.data, block.count);
        if (copied != 0)
            return copied;
        // The converter opens this file by path, so the data must be complete and the exclusive
        // lock released first.
        if (!png.Close())
            return 2;
        pngBytes = block.count;
    }
    WebpCommand command;
    BuildCwebpCommand(&command, folder.c_str(), options ? options->webpQuality : 90, pngBytes, pngPath.c_str(),
                      webpPath.c_str());
    if (RunConverter(ctx, command.argv) != 0)
        return 2;
    Descriptor webp;
    struct stat st;
    if (!OpenShared(webpPath, &webp) || fstat(webp.fd, &st) != 0 || st.st_size <= 0)
        return 2;
    // Progress 0.7 to 1.0, each piece by its share of the file.
    const uint64_t size = uint64_t(st.st_size);
    LSubTaskContext copy(ctx, 0.7, 0.3);
    uint8_t piece[kPiece];
    uint64_t before = 0;
    for (;;) {
        const ssize_t n = read(webp.fd, piece, sizeof piece);
        if (n < 0)
            return 2;
        if (n > 0) {
            // For an 8,192-byte file the first piece covers 0 to 0.5 of the copy. The cap holds if
            // the file yields more bytes than fstat announced.
            const double from = double(before) / double(size);
            const double to = std::min(1.0, double(before + uint64_t(n)) / double(size));
            LSubTaskContext share(&copy, from, to - from);
            const int written = WriteWithProgress(output, &share, piece, uint64_t(n));
            if (written != 0)
                return written;
            before += uint64_t(n);
        }
        // A short read marks the end. A size that is a multiple of 4,096 takes one more read,
        // which returns 0.
        if (uint64_t(n) < kPiece)
            break;
    }
    // Fails if the file gave fewer or more bytes than its size at opening.
    return before == size ? 0 : 2;
}

int DecodeWebpWithConverter(LTaskContext* ctx, const uint8_t* data, uint64_t size, LImageBuffer* target,
                            uint32_t* bits)
{
    *bits = 0;
    std::string folder;
    if (!data || size == 0 || !FindConverterFolder(ctx, &folder))
        return 2;
    TemporaryFolder temp;
    if (!temp.Make())
        return 2;
    const std::string webpPath = temp.File("out.webp"), pngPath = temp.File("in.png");
    {
        Descriptor webp;
        if (!CreateLocked(webpPath, &webp))
            return 2;
        const int copied = CopyInPieces(ctx, webp.fd, data, size);
        if (copied != 0)
            return copied;
        if (!webp.Close())
            return 2;
    }
    ctx->SetProgress(0.2);
    char program[4096];
    FormatToBuffer(program, sizeof program, "%s/dwebp", folder.c_str());
    // The vector only borrows program and the two path strings, which all live until the function
    // returns.
    const char* argv[] = {program, "-mt", webpPath.c_str(), "-o", pngPath.c_str(), nullptr};
    if (RunConverter(ctx, argv) != 0)
        return 2;
    // Outlives the inner scope because the reader below works directly on its bytes; the PNG
    // descriptor is already closed by then.
    LByteBlock block;
    {
        Descriptor png;
        if (!OpenShared(pngPath, &png))
            return 2;
        LMemoryOutputStream memory(&block);
        uint8_t piece[kPiece];
        ssize_t n;
        while ((n = read(png.fd, piece, sizeof piece)) > 0)
            if (memory.Write(piece, uint64_t(n)) != uint64_t(n))
                return 2;
        // The loop ends both at end of file (0) and on an error (negative); only the latter fails
        // here.
        if (n < 0)
            return 2;
    }
    ctx->SetProgress(0.8);
    if (block.count == 0)
        return 2;
    LMemoryReader reader(block.data, block.count);
    PlatformImageRequest request{&reader, target, 0, false};
    LSubTaskContext decode(ctx, 0.8, 0.2);
    const int result = DecodePngImage(&decode, &request);
    *bits = request.sourceBits;
    return result;
}
