/*
 * Turns the state of a plug-in's component and controller into a preset body on a byte stream, and
 * sets it back from one. The file and memory entry points build different streams but share
 * WriteBody and ReadBody. Writing runs front to back: a header with a zero list offset, the state
 * chunks, then the chunk list, whose position is patched into the header last. Reading follows
 * that offset to the list first and finds the chunks through it.
 */
#include "effects/plugins/vst/vst3_preset.h"

#include "effects/plugins/vst/vst3_streams.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vst3 {
namespace {

// Chunk ids are the four-letter groups of this text.
constexpr char kChunkIds[] = "VST3CompContProgInfoList";
// Values are group positions in kChunkIds and must follow its text: kList is 5, so its id starts
// at character 4 * 5 = 20, "List".
enum ChunkIndex
{
    kHeader = 0,
    kComponentState = 1,
    kControllerState = 2,
    kList = 5,
};
// The result points into the longer text and has no terminator after its four letters, so callers
// copy or compare exactly 4 bytes.
const char* ChunkId(ChunkIndex i)
{
    return kChunkIds + 4 * i;
}

// One line of the chunk list. offset counts from the start of the stream, not from the end of the
// header.
struct Entry
{
    char id[4];
    int64_t offset;
    int64_t size;
};

// Shifts the bytes out lowest first, so the layout does not depend on the host's byte order:
// int32_t 1 becomes 01 00 00 00. A short write counts as failure.
template <typename T>
bool Put(IBStream* s, T value)
{
    uint8_t b[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i)
        b[i] = uint8_t(uint64_t(value) >> (8 * i));
    int32_t n = 0;
    return s->write(b, int32_t(sizeof b), &n) == kResultOk && n == int32_t(sizeof b);
}

// The reverse of Put; value keeps what it held when fewer than sizeof(T) bytes arrive.
template <typename T>
bool Get(IBStream* s, T& value)
{
    uint8_t b[sizeof(T)];
    int32_t n = 0;
    if (s->read(b, int32_t(sizeof b), &n) != kResultOk || n != int32_t(sizeof b))
        return false;
    uint64_t v = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        v |= uint64_t(b[i]) << (8 * i);
    value = T(v);
    return true;
}

bool PutBytes(IBStream* s, const void* bytes, int32_t size)
{
    int32_t n = 0;
    return s->write(const_cast<void*>(bytes), size, &n) == kResultOk && n == size;
}

bool GetBytes(IBStream* s, void* bytes, int32_t size)
{
    int32_t n = 0;
    return s->read(bytes, size, &n) == kResultOk && n == size;
}

bool Position(IBStream* s, int64_t& at)
{
    return s->tell(&at) == kResultOk && at >= 0;
}

// A plug-in that does not implement a state call still counts as a success; when saving, its chunk
// is then listed with whatever it wrote, possibly 0 bytes.
bool StateAccepted(tresult r)
{
    return r == kResultOk || r == kNotImplemented;
}

// Collects the chunk list while the chunks are written. Each chunk is a Begin, the writes to the
// stream, then an End; WriteList comes once after the last End.
class Writer
{
public:
    explicit Writer(IBStream* s) : s_(s) {}

    bool Begin(ChunkIndex id)
    {
        // Keeps to the same entry limit that ReadBody applies, so no written entry is cut off on
        // reading.
        if (entries_.size() >= size_t(kPresetMaxEntries) || !Position(s_, start_))
            return false;
        std::memcpy(current_.id, ChunkId(id), 4);
        return true;
    }
    bool End()
    {
        int64_t at = 0;
        if (!Position(s_, at))
            return false;
        // The size is taken from how far the stream moved: a chunk begun at 48 and ended at 148 is
        // listed with size 100. The plug-in must therefore leave the position at the end of its
        // data.
        current_.offset = start_;
        current_.size = at - start_;
        entries_.push_back(current_);
        return true;
    }
    bool WriteList()
    {
        // The list's place is known only now, so the header's zero offset is overwritten and the
        // stream returns to listAt before the list itself is written.
        int64_t listAt = 0;
        if (!Position(s_, listAt) || s_->seek(kPresetListOffsetAt, kIBSeekSet, nullptr) != kResultOk ||
            !Put<int64_t>(s_, listAt) || s_->seek(listAt, kIBSeekSet, nullptr) != kResultOk)
            return false;
        if (!PutBytes(s_, ChunkId(kList), 4) || !Put<int32_t>(s_, int32_t(entries_.size())))
            return false;
        for (const Entry& e : entries_)
            if (!PutBytes(s_, e.id, 4) || !Put<int64_t>(s_, e.offset) || !Put<int64_t>(s_, e.size))
                return false;
        return true;
    }

private:
    IBStream* s_;
    int64_t start_ = 0;
    Entry current_{};
    std::vector<Entry> entries_;
};

bool WriteBody(IBStream* s, const Uid& classId, IComponent* component, IEditController* controller)
{
    // Each snprintf writes two digits and a terminator that the next one overwrites; the last
    // terminator lands in hex[32] and is not written to the stream.
    char hex[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(hex + 2 * i, 3, "%02X", classId.bytes[i]);
    // The header is 4 + 4 + 32 + 8 = 48 bytes. The final zero sits at 4 + 4 + 32 = 40, which has
    // to stay equal to kPresetListOffsetAt.
    if (!PutBytes(s, ChunkId(kHeader), 4) || !Put<int32_t>(s, 1) || !PutBytes(s, hex, 32) || !Put<int64_t>(s, 0))
        return false;
    Writer w(s);
    if (!w.Begin(kComponentState) || !StateAccepted(component->getState(s)) || !w.End())
        return false;
    if (controller && (!w.Begin(kControllerState) || !StateAccepted(controller->getState(s)) || !w.End()))
        return false;
    return w.WriteList();
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool WritePresetFile(const std::string& path, const Uid& classId, IComponent* component,
                     IEditController* controller)
{
    if (!component || path.empty())
        return false;
    // mkstemp needs the six X's at the end and replaces them in place. Staying in path's directory
    // keeps both names on one filesystem, which link requires.
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return false;
    // mkstemp creates the file readable by its owner only; this opens reading to others.
    fchmod(fd, 0644);
    close(fd);
    FileStream* s = FileStream::Open(temp, "wb");
    bool ok = s && WriteBody(s, classId, component, controller);
    if (s)
    {
        // Finish stands first so that the file is flushed and closed even when the body failed,
        // and before link gives it its final name.
        ok = s->Finish() && ok;
        s->release();
    }
    // link refuses to replace a file that appeared meanwhile.
    ok = ok && link(temp.c_str(), path.c_str()) == 0;
    // Runs on success too: the data then lives on under path, and only the temporary name goes.
    unlink(temp.c_str());
    return ok;
}

namespace {

// Header, class id and list are all checked before the first state call, so a mismatch leaves the
// plug-in as it was.
bool ReadBody(IBStream* s, const Uid& classId, IComponent* component, IEditController* controller)
{
    bool applied = false;
    char magic[4];
    int32_t version = 0;
    char idText[33] = {};
    int64_t listAt = 0;
    if (GetBytes(s, magic, 4) && std::memcmp(magic, ChunkId(kHeader), 4) == 0 && Get(s, version) &&
        GetBytes(s, idText, 32) && Get(s, listAt) && listAt > 0 &&
        s->seek(listAt, kIBSeekSet, nullptr) == kResultOk)
    {
        uint8_t id[16] = {};
        bool idRead = true;
        for (int i = 0; i < 16 && idRead; ++i)
        {
            const int hi = HexDigit(idText[2 * i]), lo = HexDigit(idText[2 * i + 1]);
            idRead = hi >= 0 && lo >= 0;
            id[i] = uint8_t(hi << 4 | lo);
        }
        char listId[4];
        int32_t count = 0;
        std::vector<Entry> entries;
        if (idRead && GetBytes(s, listId, 4) && std::memcmp(listId, ChunkId(kList), 4) == 0 && Get(s, count))
        {
            // A negative count skips the loop and leaves entries empty, which ends in false. A
            // list that breaks off early keeps the entries read so far.
            count = std::min(count, kPresetMaxEntries);
            for (int32_t i = 0; i < count; ++i)
            {
                Entry e{};
                if (!GetBytes(s, e.id, 4) || !Get(s, e.offset) || !Get(s, e.size))
                    break;
                entries.push_back(e);
            }
        }
        // With duplicate ids the first entry wins.
        auto find = [&](ChunkIndex which) -> const Entry* {
            for (const Entry& e : entries)
                if (std::memcmp(e.id, ChunkId(which), 4) == 0)
                    return &e;
            return nullptr;
        };
        const Entry* comp = find(kComponentState);
        if (!entries.empty() && std::memcmp(id, classId.bytes, 16) == 0 && comp)
        {
            auto window = [&](const Entry& e) { return new WindowStream(s, e.offset, e.size); };
            WindowStream* w = window(*comp);
            // The window confines the plug-in to its own chunk. release drops only the creator's
            // use, so a plug-in that kept a reference still holds a live object.
            const tresult r = component->setState(w);
            w->release();
            applied = StateAccepted(r);
            if (applied && controller)
            {
                // The controller first gets the component's state, then its own on top. A new
                // window is needed because the component has moved the old one's position.
                w = window(*comp);
                const tresult rc = controller->setComponentState(w);
                w->release();
                const Entry* cont = find(kControllerState);
                if (StateAccepted(rc) && cont)
                {
                    w = window(*cont);
                    // The result is not looked at: the return value reports the component's state
                    // alone.
                    controller->setState(w);
                    w->release();
                }
            }
        }
    }
    return applied;
}

} // namespace

bool ReadPresetFile(const std::string& path, const Uid& classId, IComponent* component,
                    IEditController* controller)
{
    if (!component || path.empty())
        return false;
    FileStream* s = FileStream::Open(path, "rb");
    if (!s)
        return false;
    const bool applied = ReadBody(s, classId, component, controller);
    s->release();
    return applied;
}

bool WritePresetBytes(std::vector<uint8_t>* out, const Uid& classId, IComponent* component,
                      IEditController* controller)
{
    if (!out || !component)
        return false;
    auto* s = new MemoryStream;
    const bool ok = WriteBody(s, classId, component, controller);
    // out is assigned only for a complete body, so a failure leaves the caller's bytes as they
    // were.
    if (ok)
        *out = s->Bytes();
    s->release();
    return ok;
}

bool ReadPresetBytes(const std::vector<uint8_t>& bytes, const Uid& classId, IComponent* component,
                     IEditController* controller)
{
    if (!component || bytes.empty())
        return false;
    auto* s = new MemoryStream;
    int32_t written = 0;
    // Writing leaves the position at the end, so the stream is rewound before ReadBody looks for
    // the header.
    bool applied = s->write(const_cast<uint8_t*>(bytes.data()), int32_t(bytes.size()), &written) == kResultOk &&
                   written == int32_t(bytes.size()) && s->seek(0, kIBSeekSet, nullptr) == kResultOk;
    applied = applied && ReadBody(s, classId, component, controller);
    s->release();
    return applied;
}

} // namespace vst3
