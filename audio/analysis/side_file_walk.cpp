/*
 * Opens a side file for reading under a shared lock and copies the first bytes of its chunks. The
 * lock is taken before the reader looks at the file and stays with the open handle.
 */
#include "audio/analysis/side_file_walk.h"

#include "audio/storage/cache_ids.h"
#include "core/files/file_lock.h"
#include "core/files/sdf_types.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cstring>

bool LAudInfoWalk::Open(uint16_t id)
{
    const std::string path = GetCacheFilePath(id, ".audinfo");
    if (!path[0])
        return false;
    handle_.Reset(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!handle_.IsOpen())
        return false;
    if (LockFileWithRetry(handle_.Descriptor(), LOCK_SH | LOCK_NB, kLockTimeoutFile) != 0) {
        handle_.Reset();
        return false;
    }
    file_.Attach(handle_.Descriptor());
    return reader_.Open(&file_, kSDFTypeAudioInfo);
}

bool LAudInfoWalk::ReadLeading(const LSDFChunk& chunk, void* out, uint64_t size)
{
    // The whole fixed record is read before size bytes are copied, so size cannot exceed it; on
    // false, out is untouched.
    if (chunk.length < size || size > LSDFReader::kFixedRecordSize)
        return false;
    uint8_t record[LSDFReader::kFixedRecordSize];
    if (!reader_.ReadFixedRecord(chunk, record))
        return false;
    memcpy(out, record, size);
    return true;
}
