/*
 * Opens a named cache file as a stream: the format comes from its companion first, then the stream
 * takes a cache id that its destructor releases.
 */
#include "audio/storage/cache_file_open.h"

#include "audio/storage/audinfo.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace {

// The cache reader with an id of its own, held for as long as the stream lives.
class LOpenedCacheSource : public LCacheReaderSource
{
public:
    LOpenedCacheSource(int32_t rate, uint8_t channels, int fd)
        : LCacheReaderSource(rate, channels, fd, 1.0f), id_(AllocateCacheFileId())
    {
        // The base is built even from a failed open, so the caller still gets a stream, and its
        // status tells why it has no data.
        if (fd < 0)
            SetStatus(kStreamCannotOpen);
    }
    ~LOpenedCacheSource() override
    {
        if (id_ != kNoCacheId)
            ReleaseCacheFileRef(id_);
    }

    uint16_t Id() const { return id_; }

private:
    uint16_t id_;
};

} // namespace

void OpenCacheAudioFile(LSoundSource& out, const char* path)
{
    const std::string file = path ? path : "";
    // The suffix extends the extension: "take.aud" gives "take.audinfo".
    const std::string info = file + "info";
    uint32_t rate = 0;
    uint8_t channels = 0;
    if (file.empty() || !ReadAudInfoFormat(info.c_str(), &rate, &channels) || channels == 0) {
        CreateErrorSource(out, kStreamNoCacheInfo);
        return;
    }
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    out = LSoundSource(new LOpenedCacheSource(int32_t(rate), channels, fd));
}

uint16_t OpenedCacheFileId(const LSoundSourceBase* stream)
{
    // A null stream fails the cast as well and gives kNoCacheId.
    const auto* opened = dynamic_cast<const LOpenedCacheSource*>(stream);
    return opened ? opened->Id() : kNoCacheId;
}
