/*
 * Saves pictures to files and loads them back, leaving the pixel work to ImageEncoder and
 * ImageDecoder. Both directions settle the type from the extension before any descriptor is
 * opened, then take a file lock, exclusive for saving and shared for loading. A save runs in a
 * fixed order: temporary file, encode, close, rename over the target. Resource pictures take
 * another path: they are read whole into memory and decoded from there, with the kind given by the
 * caller and no messages shown.
 */
#include "image/codecs/image_files.h"

#include "core/files/app_folders.h"
#include "core/files/buffered_file.h"
#include "core/files/file_io.h"
#include "core/files/file_lock.h"
#include "core/files/replace_file.h"
#include "core/settings/system_info.h"
#include "core/text/formatter.h"
#include "core/text/paths.h"
#include "core/text/string_functions.h"
#include "core/threads/task_context.h"
#include "image/codecs/image_decoder.h"
#include "image/codecs/image_encoder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Puts only the file name, not its folders, into the format, which must hold exactly one %s. With
// shortenTo at 0 or below the name is not shortened to a length, only cut to fit its buffer.
void SetStatus(LTaskContext* ctx, const char* format, const char* path, int32_t shortenTo)
{
    char name[260];
    FormatToBuffer(name, sizeof name, "%s", GetFileNamePart(path));
    if (shortenTo > 0) {
        char shortName[260];
        EllipsizeMiddle(shortName, name, shortenTo);
        FormatToBuffer(name, sizeof name, "%s", shortName);
    }
    char text[512];
    FormatToBuffer(text, sizeof text, format, name);
    ctx->SetStatusText(text, 0);
}

} // namespace

int SaveImageFile(const LImageBuffer* image, const char* path)
{
    const ImageEncodeOptions options;
    LNullTaskContext ctx;
    if (!path)
        return 2;
    SetStatus(&ctx, "Saving %s", path, 0);
    int32_t type = kImageTypeNone;
    GetImageFileType(&type, path);
    if (type == kImageTypeNone) {
        ctx.ShowMessage("The file type is not recognized.");
        return 2;
    }
    // The hidden sibling of the one rule for a user's file: beside what the
    // path resolves to, and given its mode only when it is renamed there.
    const std::string temporary = MakeSiblingTempFile(path);
    // Starts as failed, so the branch that cannot open the temporary needs no assignment of its
    // own.
    int result = 2;
    bool moved = false;
    // There is no O_CREAT, so the temporary must exist by now, and O_NOFOLLOW makes the open fail
    // if a symbolic link stands at that name.
    const int fd = temporary.empty() ? -1 : open(temporary.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    // The tests run left to right: the file is emptied only once the exclusive lock is held, so
    // contents locked by another process are not cut.
    if (fd < 0 || LockFileWithRetry(fd, LOCK_EX, kLockTimeoutFile) != 0 || ftruncate(fd, 0) != 0) {
        if (fd >= 0)
            close(fd);
        ctx.ShowMessage("The file could not be opened.");
    } else {
        // The stream owns the descriptor from here on and closes it, which is why this branch has
        // no close call of its own.
        LFileOutputStream output(fd);
        const ImageEncodeRequest request{image, type, &options, &output};
        LSubTaskContext sub(&ctx, 0.0, 1.0);
        // Any non-zero result of the encoder, whatever its cause, becomes 2.
        result = ImageEncoder::EncodeToFile(&sub, &request) == 0 ? 0 : 2;
        // A failed close can lose written bytes: the save has failed then.
        if (output.Close() != 0)
            result = 2;
        // The rename comes after the close has been checked, so a file whose last bytes failed to
        // reach the disk does not replace the user's picture.
        moved = result == 0 && CommitSiblingFile(temporary.c_str(), path);
        if (result == 0 && !moved) {
            ctx.ShowMessage("File could not be written.");
            result = 2;
        }
    }
    // After a successful commit the temporary name no longer belongs to this save, so it is
    // removed only when the rename did not happen.
    if (!temporary.empty() && !moved)
        unlink(temporary.c_str());
    return result;
}

uint32_t LoadImageFile(LImageBuffer* target, const char* path)
{
    LNullTaskContext ctx;
    if (!path || !target || ctx.IsCancelled())
        return 0;
    SetStatus(&ctx, "Loading %s", path, 40);
    // Existence is tested before the type, so a missing file with an unknown extension is reported
    // as not found.
    if (!FileExists(path)) {
        ctx.ShowMessage("The file could not be found.");
        return 0;
    }
    int32_t type = kImageTypeNone;
    GetImageFileType(&type, path);
    if (type == kImageTypeNone) {
        ctx.ShowMessage("The file type is not recognized.");
        return 0;
    }
    const int fd = open(path, O_RDONLY | O_CLOEXEC, 0666);
    if (fd < 0 || LockFileWithRetry(fd, LOCK_SH, kLockTimeoutFile) != 0) {
        if (fd >= 0)
            close(fd);
        ctx.ShowMessage("The file could not be opened.");
        return 0;
    }
    LBufferedFile file(fd);
    ctx.SetProgress(0.1);
    ImageDecodeRequest request;
    request.file = &file;
    request.type = type;
    request.target = target;
    LSubTaskContext sub(&ctx, 0.1, 0.9);
    const int result = ImageDecoder::DecodeFromFile(&sub, &request);
    close(fd);
    return result == 0 ? request.sourceBits : 0;
}

uint32_t LoadResourceImage(LImageBuffer* target, int32_t id, uint32_t kind)
{
    const char* folder;
    // The folder name doubles as the extension: kind 4 with id 12 gives "png/12.png". The switch
    // comes first, so an unsupported kind returns before the file system is touched.
    switch (kind) {
    case 0:
        folder = "jpg";
        break;
    case 1:
        folder = "bmp";
        break;
    case 2:
        folder = "gif";
        break;
    case 4:
        folder = "png";
        break;
    case 13:
        folder = "tiff";
        break;
    default:
        return 0;
    }
    const std::string resources = GetResourcesFolder();
    if (resources.empty() || !target)
        return 0;
    // The longest result is "tiff/-2147483648.tiff", 21 characters, so 64 bytes are enough for
    // every id.
    char name[64];
    FormatToBuffer(name, sizeof name, "%s/%d.%s", folder, id, folder);
    const std::string path = JoinPath(resources.c_str(), name, nullptr);
    if (!FileExists(path.c_str()))
        return 0;
    // O_NONBLOCK keeps the open from waiting for a writer if the path turns out to be a pipe.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat st;
    uint32_t bits = 0;
    if (LockFileWithRetry(fd, LOCK_SH, kLockTimeoutFile) == 0 && fstat(fd, &st) == 0 && st.st_size > 0 &&
        uint64_t(st.st_size) < (uint64_t(1) << 32)) {
        const uint64_t size = uint64_t(st.st_size);
        auto* block = static_cast<uint8_t*>(AllocateLimited(size));
        uint64_t got = 0;
        // One read may return fewer bytes than asked, so the loop goes on until the block is full.
        // A file that shrank meanwhile ends it early, and the size test below then skips the
        // decoder.
        while (block && got < size) {
            const ssize_t n = read(fd, block + got, size_t(size - got));
            if (n <= 0)
                break;
            got += uint64_t(n);
        }
        if (block && got == size)
            bits = DecodeImageFromMemory(target, block, size, kind);
        std::free(block);
    }
    close(fd);
    return bits;
}
