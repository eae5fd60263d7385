/*
 * Turns a bookmark list into the bytes of a side file named after the audio file, and reads such a
 * file back. Writing locks the current file, encodes the whole list in memory and replaces the
 * contents in one go; an empty list removes the file instead. Reading tries the SDF layout first
 * and rewinds to the plain record layout when the file does not open as SDF. Both readers append
 * to the caller's vector. The encoder and ReadRecordLayout must agree field by field, since the
 * records carry no tags or sizes of their own.
 */
#include "audio/storage/bookmark_side_file.h"

#include "audio/stream/stream_time.h"
#include "core/files/buffered_file.h"
#include "core/files/file_io.h"
#include "core/files/file_lock.h"
#include "core/files/sdf_reader.h"
#include "core/threads/task_context.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// 66150 frames at a rate of 44100 give 1500. The rate is narrowed to a signed 32-bit value, so
// callers pass one already in that range, as both readers here do.
int64_t BookmarkMilliseconds(int64_t position, int64_t rate)
{
    return FramesToMilliseconds(position, int32_t(rate));
}

std::string BookmarkSideFilePath(const char* audioPath)
{
    return std::string(audioPath) + ".wbm";
}

namespace {

// The lowest byte goes first: 300 in four bytes is appended as 44, 1, 0, 0. Shifting the value
// instead of copying its memory gives the same bytes on any machine. bytes may be 8 at most, as a
// shift by 64 is undefined.
void PutLE(std::string& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(char(uint8_t(value >> (8 * i))));
}

void PutShortString(std::string& out, const std::string& text)
{
    // 255 in the first byte marks a four-byte length, so it cannot stand for a length itself: 254
    // takes one byte, 255 takes five (255, then 255, 0, 0, 0).
    if (text.size() < 255) {
        out.push_back(char(uint8_t(text.size())));
    } else {
        out.push_back(char(255));
        PutLE(out, uint32_t(text.size()), 4);
    }
    out += text;
}

// Seven bytes of header, then per bookmark its two texts and 21 fixed bytes. A bookmark named "A"
// with an empty file name takes 2 + 1 + 21 = 24 bytes.
std::string EncodeVersion6(const std::vector<BookmarkNode>& bookmarks)
{
    std::string out;
    out.push_back(char(kBookmarkSideFileVersion));
    out.push_back(1); // first flag
    // Must match the eight-byte positions written below: the reader takes the width of the
    // position field from this flag.
    out.push_back(1); // wide positions
    PutLE(out, uint32_t(bookmarks.size()), 4);
    for (const BookmarkNode& b : bookmarks) {
        PutShortString(out, b.name);
        PutShortString(out, b.fileName);
        PutLE(out, uint64_t(b.position), 8);
        PutLE(out, b.rate, 4);
        PutLE(out, b.id, 4);
        out.push_back(char(b.shown));
        // Only the low four bytes are stored; the reader extends their sign.
        PutLE(out, uint64_t(b.creationTime), 4);
    }
    return out;
}

// Reads little-endian fields; past the end of the file a field reads as 0.
class FieldReader
{
public:
    explicit FieldReader(LBufferedFile* file) : file_(file) {}

    // A short read sets ended_ and nothing resets it, so a caller can read several fields and test
    // once. bytes may be 8 at most, the size of the buffer.
    uint64_t Unsigned(int bytes)
    {
        uint8_t b[8] = {};
        if (file_->Read(b, uint64_t(bytes)) != uint64_t(bytes))
            ended_ = true;
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= uint64_t(b[i]) << (8 * i);
        return v;
    }
    // The step through int32_t extends the sign: four bytes of 255 become -1, not 4294967295.
    int64_t Signed32() { return int64_t(int32_t(uint32_t(Unsigned(4)))); }
    int64_t Signed64() { return int64_t(Unsigned(8)); }

    // At most 259 bytes kept, the rest skipped.
    std::string ShortString()
    {
        uint8_t first = uint8_t(Unsigned(1));
        if (ended_)
            return {};
        // A stored length of 300 keeps 259 bytes and skips 41, so the next field still starts at
        // its right place.
        uint64_t length = first == 255 ? Unsigned(4) : first;
        uint64_t keep = length < 259 ? length : 259;
        std::string text(size_t(keep), '\0');
        uint64_t got = file_->Read(text.data(), keep);
        text.resize(size_t(got));
        if (got < keep || (length > keep && !file_->Skip(length - keep)))
            ended_ = true;
        // A text ends at its first zero, as it was written.
        text.resize(strnlen(text.c_str(), text.size()));
        return text;
    }

    // True when no byte of a next record is there.
    bool AtEnd()
    {
        uint8_t b;
        if (ended_)
            return true;
        int64_t at = file_->LogicalPosition();
        if (file_->Read(&b, 1) != 1)
            return true;
        // The byte was read only to test for one; without the step back the next record would
        // start a byte late.
        file_->SeekTo(uint64_t(at));
        return false;
    }

private:
    LBufferedFile* file_;
    bool ended_ = false;
};

void ReadRecordLayout(LBufferedFile* file, std::vector<BookmarkNode>* bookmarks)
{
    FieldReader in(file);
    uint8_t version = uint8_t(in.Unsigned(1));
    // An empty file reads as version 0 and so adds nothing.
    if (version < 2)
        return;
    // Versions 3 and 4 hold 32-bit positions and version 5 holds 64-bit ones; from 6 on a flag
    // decides. Before 6 the count is a single byte, so at most 255 records.
    bool wide = version == 5;
    uint64_t count;
    if (version >= 6) {
        in.Unsigned(1); // first flag, unused
        wide = in.Unsigned(1) != 0;
        count = in.Unsigned(4);
    } else {
        count = in.Unsigned(1);
    }
    // The count is only trusted as far as records are present: a damaged
    // count never runs past the end of the file.
    for (uint64_t i = 0; i < count && !in.AtEnd(); ++i) {
        BookmarkNode b;
        b.name = in.ShortString();
        b.fileName = in.ShortString();
        // Version 2 stores the milliseconds themselves, so position, rate and id keep their
        // default of 0.
        if (version == 2) {
            b.milliseconds = in.Signed32();
            b.shown = uint8_t(in.Unsigned(1));
            b.creationTime = in.Signed32();
        } else {
            b.position = wide ? in.Signed64() : in.Signed32();
            b.rate = uint32_t(in.Unsigned(4));
            b.id = uint32_t(in.Unsigned(4));
            b.shown = uint8_t(in.Unsigned(1));
            b.creationTime = in.Signed32();
            // A rate with its top bit set turns negative here and gives 0 milliseconds.
            b.milliseconds = BookmarkMilliseconds(b.position, int64_t(int32_t(b.rate)));
        }
        bookmarks->push_back(std::move(b));
    }
}

uint64_t LoadLE(const std::vector<uint8_t>& data, size_t bytes)
{
    // Data shorter than the field counts as 0 as a whole; surplus bytes are ignored.
    if (data.size() < bytes)
        return 0;
    uint64_t v = 0;
    for (size_t i = 0; i < bytes; ++i)
        v |= uint64_t(data[i]) << (8 * i);
    return v;
}

std::string TextOf(const std::vector<uint8_t>& data)
{
    // The same limit and the same cut at the first zero as in FieldReader::ShortString.
    size_t n = data.size() < 259 ? data.size() : 259;
    std::string text(reinterpret_cast<const char*>(data.data()), n);
    text.resize(strnlen(text.c_str(), text.size()));
    return text;
}

void ReadSdfLayout(LSDFReader& reader, std::vector<BookmarkNode>* bookmarks, LBookmarkListKept* kept,
                   LTaskContext* task)
{
    LSDFChunkIterator root;
    // Beginning a container already stands on its first child.
    if (!reader.BeginRoot(&root))
        return;
    LSDFChunk list = root.Current();
    if (kept)
        kept->containerOrder = root.Index();
    LSDFChunkIterator item;
    if (list.type != kSDFContainer || !reader.BeginChildren(&item, list))
        return;
    do {
        if (task && task->IsCancelled())
            return;
        const LSDFChunk chunk = item.Current();
        if (chunk.id != kBookmarkChunk || chunk.type != kSDFContainer) {
            if (kept)
                reader.Keep(item, &kept->chunks);
            // In a do-while loop this still runs item.Next(), so the foreign child is stepped
            // over.
            continue;
        }
        BookmarkNode b;
        // The place among all children of the list, foreign ones included.
        b.order = uint16_t(item.Index());
        LSDFChunkIterator field;
        if (reader.BeginChildren(&field, chunk)) {
            do {
                const LSDFChunk f = field.Current();
                // Relies on the field ids being contiguous, 3001 to 3007; a new field needs both
                // this range and the switch extended.
                if (f.id < kBookmarkNameChunk || f.id > kBookmarkTimeChunk) {
                    reader.Keep(field, &b.kept);
                    continue;
                }
                std::vector<uint8_t> data;
                // A field that cannot be read leaves its default, and the bookmark is still added.
                if (!reader.ReadData(f, &data))
                    continue;
                switch (f.id) {
                case kBookmarkNameChunk:
                    b.name = TextOf(data);
                    break;
                case kBookmarkFileNameChunk:
                    b.fileName = TextOf(data);
                    break;
                case kBookmarkPositionChunk:
                    b.position = int64_t(LoadLE(data, 8));
                    break;
                case kBookmarkRateChunk:
                    b.rate = uint32_t(LoadLE(data, 4));
                    break;
                case kBookmarkIdChunk:
                    b.id = uint32_t(LoadLE(data, 4));
                    break;
                case kBookmarkShownChunk:
                    b.shown = uint8_t(LoadLE(data, 4));
                    break;
                case kBookmarkTimeChunk:
                    b.creationTime = int64_t(LoadLE(data, 8));
                    break;
                }
            } while (field.Next());
        }
        // Computed after the loop, because position and rate may come in either order.
        b.milliseconds = BookmarkMilliseconds(b.position, int64_t(int32_t(b.rate)));
        bookmarks->push_back(std::move(b));
    } while (item.Next());
}

} // namespace

bool WriteBookmarkSideFile(const std::vector<BookmarkNode>& bookmarks, const char* audioPath)
{
    std::string path = BookmarkSideFilePath(audioPath);
    // A side file that was not there counts as deleted.
    if (bookmarks.empty())
        return unlink(path.c_str()) == 0 || errno == ENOENT;

    // Opened without truncation, so the old list survives when the lock is not obtained.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    if (LockFileWithRetry(fd, LOCK_EX | LOCK_NB, kBookmarkSideFileLockMs) != 0) {
        close(fd);
        return false;
    }
    // The new contents go to a sibling that replaces the file whole, so a
    // failed write never leaves half a list; the lock on the old file keeps
    // other writers and readers in order meanwhile.
    std::string bytes = EncodeVersion6(bookmarks);
    const bool ok = ReplaceFileContents(fd, path.c_str(), bytes.data(), bytes.size());
    close(fd);
    return ok;
}

void ReadBookmarkSideFile(std::vector<BookmarkNode>* bookmarks, const char* audioPath, LBookmarkListKept* kept,
                          LTaskContext* task)
{
    std::string path = BookmarkSideFilePath(audioPath);
    int fd = OpenLocked(path.c_str(), O_RDONLY, 0, LOCK_SH, 0);
    if (fd < 0)
        return;
    LBufferedFile file(fd);
    LSDFReader reader;
    // The SDF test goes first because the record reader takes any first byte of 2 or more for a
    // version.
    if (reader.Open(&file, kSDFTypeCache)) {
        ReadSdfLayout(reader, bookmarks, kept, task);
    } else if (file.SeekTo(0)) {
        ReadRecordLayout(&file, bookmarks);
    }
    close(fd);
}
