/*
 * Turns a numbered .cur resource into the current pointer. The hot spot is read straight from the
 * file's header, the picture comes through LGuiImage, and when the header gives no hot spot the
 * picture's size supplies one. The finished cursor goes into a process-wide map, so a later
 * request for the same number touches neither file nor picture.
 */
#include "toolkit/window/transfer/cursors.h"

#include "core/text/formatter.h"
#include "core/text/paths.h"
#include "platform/ui/cursor.h"
#include "toolkit/window/paint/gui_image.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

constexpr uint16_t kCursorFileType = 2; // the directory format's "cursor" (1 is an icon)

using CursorCache = std::unordered_map<int, platform::Ref<platform::CustomCursor>>;

CursorCache& Cache()
{
    static std::once_flag once;
    // Allocated on the heap and not deleted, so no cursor is released during static destruction at
    // exit. The once flag covers creation only; the map itself is used without a lock.
    static CursorCache* cache = nullptr;
    std::call_once(once, [] { cache = new CursorCache; });
    return *cache;
}

// Reads a little-endian value at a fixed offset: bytes 02 00 give 2. A short read fails and leaves
// *value alone.
bool ReadU16(int fd, off_t offset, uint16_t* value)
{
    uint8_t bytes[2];
    if (pread(fd, bytes, 2, offset) != 2)
        return false;
    *value = uint16_t(bytes[0] | bytes[1] << 8);
    return true;
}

} // namespace

bool ReadCursorFileHotSpot(const char* path, LPoint* hotSpot, uint32_t lockTimeoutMs)
{
    if (!FileExists(path))
        return false;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool found = false;
    // LOCK_NB makes a try return at once, so the time limit can apply.
    if (LockFileWithRetry(fd, LOCK_SH | LOCK_NB, lockTimeoutMs) == 0) {
        uint16_t type = 0, count = 0, x = 0, y = 0;
        // Type, image count, then past width, height, colours and a reserved byte to the hot spot.
        if (ReadU16(fd, 2, &type) && type == kCursorFileType && ReadU16(fd, 4, &count) && count != 0 &&
            ReadU16(fd, 10, &x) && ReadU16(fd, 12, &y)) {
            hotSpot->x = x;
            hotSpot->y = y;
            found = true;
        }
    }
    close(fd); // also drops the lock
    return found;
}

LPoint CursorCentreHotSpot(double width, double height)
{
    // Halves are cut before subtracting: 32 and 33 both give 15, and a size of 1 gives -1, raised
    // to 0.
    return {std::max(int32_t(width * 0.5) - 1, 0), std::max(int32_t(height * 0.5) - 1, 0)};
}

void SetCursorFromResource(int number)
{
    CursorCache& cache = Cache();
    auto it = cache.find(number);
    if (it != cache.end()) {
        platform::Cursor::SetCustom(it->second.get());
        return;
    }
    const std::string path = LGuiImage::ResourceFolder() + "/cur/" + std::to_string(number) + ".cur";
    LPoint hotSpot;
    bool fromFile = ReadCursorFileHotSpot(path.c_str(), &hotSpot);

    char name[32];
    FormatToBuffer(name, sizeof name, "%d", number);
    LGuiImage picture;
    // Leaving before the emplace means a number that failed is tried again on the next call.
    if (!picture.LoadResource(name))
        return;
    platform::Size size = picture.GetSize();
    if (!fromFile)
        hotSpot = CursorCentreHotSpot(size.width, size.height);
    auto cursor =
        platform::MakeRef<platform::CustomCursor>(picture.Image(), platform::Point{double(hotSpot.x), double(hotSpot.y)});
    platform::Cursor::SetCustom(cursor.get());
    cache.emplace(number, cursor);
}
