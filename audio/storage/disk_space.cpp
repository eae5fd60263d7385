/*
 * Lets a save go ahead when the check itself cannot be made, and refuses only when the known free
 * space does not exceed the need.
 */
#include "audio/storage/disk_space.h"

#include "audio/analysis/cache_retention.h"

#include <sys/stat.h>

bool HasEnoughDiskSpace(const char* folder, int64_t frames, uint32_t channels, const LLowDiskSpaceWarning& warn,
                        const char* message)
{
    struct stat st;
    if (!folder || stat(folder, &st) != 0 || !S_ISDIR(st.st_mode))
        return true;
    // A negative count needs 0 bytes; 1000 stereo frames need 8000.
    uint64_t needed = uint64_t(frames > 0 ? frames : 0) * 4u * channels;
    uint64_t free = GetFreeDiskSpace(folder);
    // An unknown amount is no reason to refuse a save.
    if (free == kFreeSpaceUnknown || free > needed)
        return true;
    if (warn)
        warn("Low Disk Space", message);
    return false;
}
