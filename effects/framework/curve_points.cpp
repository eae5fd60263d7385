#include "effects/framework/curve_points.h"

#include "core/files/app_folders.h"
#include "core/files/file_io.h"
#include "core/files/file_lock.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

uint16_t Le16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

// Reads up to n bytes; fewer only at the end of the file or on an error.
size_t ReadAll(int fd, uint8_t* out, size_t n)
{
    size_t done = 0;
    while (done < n) {
        ssize_t r = read(fd, out + done, n - done);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        done += size_t(r);
    }
    return done;
}

} // namespace

void KRCurvePoints::SetFlat()
{
    count = 2;
    points[0] = {0, uint16_t(height / 2)};
    points[1] = {width, uint16_t(height / 2)};
}

void KRCurvePoints::BringToSize(uint16_t w, uint16_t h)
{
    const float fromW = float(width ? width : 1), fromH = float(height ? height : 1);
    const uint64_t n = std::min<uint64_t>(count, kSlots);
    for (uint64_t i = 0; i < n; ++i) {
        // Held at the top of u16: a stored point past the record's size
        // must not wrap round when scaled up.
        const float x = float(points[i].x) / fromW * float(w);
        const float y = float(points[i].y) / fromH * float(h);
        points[i].x = uint16_t(std::min(x, 65535.0f));
        points[i].y = uint16_t(std::min(y, 65535.0f));
    }
    width = w;
    height = h;
    if (n > 0)
        points[n - 1].x = w;
}

std::string CurveFilePath(const char* name)
{
    std::string path;
    GetAppSupportFolder(path);
    if (path.empty())
        return {};
    if (path.back() != '/')
        path += '/';
    return path + name;
}

void ReadCurveFile(KRCurvePoints* curve, const char* path)
{
    if (!curve)
        return;
    uint64_t n = 0;
    const int fd = path ? OpenLocked(path, O_RDONLY | O_CLOEXEC, 0, LOCK_SH, 0) : -1;
    if (fd >= 0) {
        uint8_t countByte = 0;
        if (ReadAll(fd, &countByte, 1) == 1) {
            n = std::min<uint64_t>(countByte, KRCurvePoints::kMaxPoints);
            uint8_t data[4 * KRCurvePoints::kMaxPoints];
            const size_t got = ReadAll(fd, data, size_t(4 * n));
            for (size_t i = 0; i < got / 4; ++i)
                curve->points[i] = {Le16(data + 4 * i), Le16(data + 4 * i + 2)};
        }
        close(fd);
    }
    if (n == 0) {
        curve->SetFlat();
        return;
    }
    curve->count = n;
    curve->MakeXNonDecreasing();
}

void KRCurvePoints::MakeXNonDecreasing()
{
    uint16_t largest = 0;
    for (uint64_t i = 0; i < count && i < uint64_t(kSlots); ++i) {
        largest = std::max(largest, points[i].x);
        points[i].x = largest;
    }
}

uint16_t CurveCoordinate(int64_t v)
{
    return uint16_t(std::clamp<int64_t>(v, 0, 0xFFFF));
}

bool WriteCurveFile(const KRCurvePoints& curve, const char* path)
{
    if (!path || !path[0])
        return false;
    // The lock is tried once on the file itself; a holder elsewhere means
    // the curve is not written.
    const int fd = OpenLocked(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666, LOCK_EX, 0);
    if (fd < 0)
        return false;
    const uint8_t n = uint8_t(curve.count & 0xFF);
    uint8_t data[1 + 4 * 255];
    data[0] = n;
    const int stored = std::min<int>(n, KRCurvePoints::kSlots);
    for (int i = 0; i < stored; ++i) {
        uint8_t* p = data + 1 + 4 * i;
        p[0] = uint8_t(curve.points[i].x);
        p[1] = uint8_t(curve.points[i].x >> 8);
        p[2] = uint8_t(curve.points[i].y);
        p[3] = uint8_t(curve.points[i].y >> 8);
    }
    // The bytes go to a sibling that replaces the file whole, so a failed
    // write never leaves half a curve; the lock on the old file keeps other
    // writers and readers out meanwhile.
    const bool ok = ReplaceFileContents(fd, path, data, uint64_t(1 + 4 * stored));
    close(fd);
    return ok;
}
