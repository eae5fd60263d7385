/*
 * Reads the chunked ".audinfo" side files and appends new chunks to them. Most readers go through
 * one walker, which opens the file under a shared lock and hands the root's direct children to a
 * small visitor that picks out what it wants; grandchildren are reached only where a visitor opens
 * a container itself. The status functions turn the chunks found into bits of a word held by the
 * analyzer manager. The appender works the other way: open, write chunks, then close the root, all
 * under one exclusive lock, with a single ok flag that turns later writes into no-ops once
 * something fails.
 */
#include "audio/storage/audinfo.h"

#include "audio/analysis/analyzer_thread.h"
#include "audio/storage/cache_ids.h"
#include "core/files/buffered_file.h"
#include "core/files/file_handle.h"
#include "core/files/file_lock.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Opens a side file for reading under a shared lock; -1 when missing or locked.
int OpenForReading(const char* path)
{
    if (!path || !*path)
        return -1;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // LOCK_NB keeps a single attempt from blocking in flock, so the wait is bounded by the retry
    // timeout and not by however long a writer holds the file.
    if (LockFileWithRetry(fd, LOCK_SH | LOCK_NB, kLockTimeoutFile) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Walks the root's children of a side file, calling visit(reader, chunk)
// until it returns false. False when the file could not be read at all.
template <class Visit> bool WalkAudInfo(const char* path, Visit visit)
{
    // Declared before the buffer and the reader so that it is destroyed after them; the shared
    // lock lasts as long as the descriptor stays open, which covers the whole walk.
    LFileHandle handle(OpenForReading(path));
    if (!handle.IsOpen())
        return false;
    LBufferedFile file(handle.Descriptor());
    LSDFReader reader;
    if (!reader.Open(&file, kSDFTypeAudioInfo))
        return false;
    LSDFChunkIterator it;
    // BeginRoot already stands on the first child.
    if (!reader.BeginRoot(&it))
        return true;
    do {
        if (!visit(reader, it.Current()))
            break;
    } while (it.Next());
    // A visitor that stops early still yields true, as does an empty root. The result says only
    // that the file was readable, which is why callers keep their own found flag.
    return true;
}

bool WalkId(uint16_t id, auto visit)
{
    const std::string path = GetCacheFilePath(id, ".audinfo");
    return WalkAudInfo(path.c_str(), visit);
}

// Stores the low n bytes of v, lowest first, whatever the host's byte order: v = 0x1234 with n = 2
// gives 34 12.
void PutLE(uint8_t* p, uint64_t v, int n)
{
    for (int i = 0; i < n; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

uint32_t GetAnalysisStatus(uint16_t id)
{
    return TheAnalyzerManager().Status(id);
}

void SetAnalysisStatus(uint16_t id, uint32_t status)
{
    TheAnalyzerManager().SetStatus(id, status);
}

void AddAnalysisStatusBits(uint16_t id, uint32_t bits)
{
    TheAnalyzerManager().AddStatusBits(id, bits);
}

// A file without any of the listed chunks and a file that cannot be read both give 0; the caller
// cannot tell them apart here.
uint32_t ReadAnalysisStatusBits(uint16_t id)
{
    // Pairs a top-level chunk id with its status bit. The transcript bit hangs on the separate
    // "done" chunk, so a transcript chunk alone does not set it.
    static const struct
    {
        uint16_t chunk;
        uint32_t bit;
    } kTable[] = {{kAudInfoBeats, kAnalysisBeats},
                  {kAudInfoTypeClass, kAnalysisType},
                  {kAudInfoTranscriptDone, kAnalysisTranscript},
                  {kAudInfoTrim, kAnalysisTrim},
                  {kAudInfoGain, kAnalysisGain},
                  {kAudInfoInverted, kAnalysisInverted},
                  {kAudInfoReverb, kAnalysisReverb},
                  {kAudInfoKey, kAnalysisKey},
                  {kAudInfoMiddleSilence, kAnalysisMiddleSilence},
                  {kAudInfoClipping, kAnalysisClipping}};
    constexpr int kCount = sizeof kTable / sizeof kTable[0];
    bool marked[kCount] = {};
    int found = 0;
    WalkId(id, [&](LSDFReader&, const LSDFChunk& chunk) {
        for (int i = 0; i < kCount; ++i) {
            // A repeated chunk counts once. Otherwise two gain chunks would raise found twice, and
            // the walk could stop at 10 with another kind still unseen.
            if (kTable[i].chunk == chunk.id && !marked[i]) {
                marked[i] = true;
                ++found;
            }
        }
        return found < kCount;
    });
    uint32_t status = 0;
    for (int i = 0; i < kCount; ++i) {
        if (marked[i])
            status |= kTable[i].bit;
    }
    return status;
}

void LoadAnalysisStatus(uint16_t id)
{
    SetAnalysisStatus(id, ReadAnalysisStatusBits(id));
}

bool ReadAudInfoUInt32(uint16_t id, uint16_t chunkId, uint32_t* out)
{
    bool found = false;
    WalkId(id, [&](LSDFReader& reader, const LSDFChunk& chunk) {
        if (chunk.id != chunkId)
            return true;
        // The first chunk with this id settles the answer: if it cannot be read, a later duplicate
        // is not tried.
        found = reader.ReadUInt32(chunk, out);
        return false;
    });
    return found;
}

bool ReadAudInfoFirstByte(uint16_t id, uint16_t chunkId, uint8_t* out)
{
    bool found = false;
    WalkId(id, [&](LSDFReader& reader, const LSDFChunk& chunk) {
        if (chunk.id != chunkId)
            return true;
        std::vector<uint8_t> data;
        // An empty chunk counts as not found, and out is written only when there is a byte to
        // give.
        found = reader.ReadData(chunk, &data) && !data.empty();
        if (found)
            *out = data[0];
        return false;
    });
    return found;
}

bool AudInfoHasChunk(uint16_t id, uint32_t chunkId)
{
    bool found = false;
    WalkId(id, [&](LSDFReader&, const LSDFChunk& chunk) {
        found = chunk.id == chunkId;
        return !found;
    });
    return found;
}

// Accepts two layouts: a plain u32 chunk, or a container whose first child is the older type
// chunk. A container that starts with anything else is passed over and the walk goes on.
uint32_t ReadAudioTypeClass(uint16_t id)
{
    uint32_t result = kAudioTypeUnknown;
    WalkId(id, [&](LSDFReader& reader, const LSDFChunk& chunk) {
        if (chunk.id != kAudInfoTypeClass)
            return true;
        if (chunk.type != kSDFContainer) {
            // Puts the default back after a failed read, so the result does not depend on what the
            // reader left in the variable.
            if (!reader.ReadUInt32(chunk, &result))
                result = kAudioTypeUnknown;
            return false;
        }
        LSDFChunkIterator children;
        if (reader.BeginChildren(&children, chunk) && children.Current().id == kAudInfoTypeClassOld) {
            if (!reader.ReadUInt32(children.Current(), &result))
                result = kAudioTypeUnknown;
            return false;
        }
        return true;
    });
    return result;
}

// Walks the file itself because WalkAudInfo returns false both for a file it cannot open and for
// one it cannot parse. Here only the first case is false; a file that opens but does not parse
// gives true with the peak at 1.0.
bool ReadAudInfoGainPeak(uint16_t id, float* peak)
{
    *peak = 1.0f;
    const std::string path = GetCacheFilePath(id, ".audinfo");
    LFileHandle handle(OpenForReading(path.c_str()));
    if (!handle.IsOpen())
        return false;
    LBufferedFile file(handle.Descriptor());
    LSDFReader reader;
    if (!reader.Open(&file, kSDFTypeAudioInfo))
        return true;
    LSDFChunkIterator it;
    if (!reader.BeginRoot(&it))
        return true;
    do {
        const LSDFChunk chunk = it.Current();
        // In a do-while loop, continue jumps to the it.Next() condition, so skipping a chunk still
        // advances.
        if (chunk.id != kAudInfoGain || chunk.type != kSDFContainer)
            continue;
        LSDFChunkIterator children;
        if (!reader.BeginChildren(&children, chunk))
            return true;
        do {
            float value = 0;
            // An unreadable peak does not end the search; a later sibling with the same id may
            // still supply it.
            if (children.Current().id == kAudInfoGainPeak && reader.ReadFloat(children.Current(), &value)) {
                *peak = value;
                return true;
            }
        } while (children.Next());
        // Only the first gain container is consulted, even when it holds no usable peak.
        return true;
    } while (it.Next());
    return true;
}

bool ReadAudInfoFormat(const char* path, uint32_t* rate, uint8_t* channels)
{
    *rate = 0;
    *channels = 0;
    WalkAudInfo(path, [&](LSDFReader& reader, const LSDFChunk& chunk) {
        uint32_t value = 0;
        // Only the low byte of the count is kept: 2 stays 2, while 256 becomes 0 and makes the
        // final test fail.
        if (chunk.id == kAudInfoChannels) {
            *channels = reader.ReadUInt32(chunk, &value) ? static_cast<uint8_t>(value & 0xFF) : 0;
        } else if (chunk.id == kAudInfoRate) {
            if (reader.ReadUInt32(chunk, &value))
                *rate = value;
        }
        // Runs to the end of the file because a later chunk overrides an earlier one.
        return true;
    });
    return *rate != 0 && *channels != 0;
}

namespace {

// Starts from a default record, so fields without a chunk keep their defaults and unknown children
// are ignored. When both time chunks are present, the later one wins.
void ReadSourceChildren(LSDFReader& reader, const LSDFChunk& chunk, LAudInfoSource* out)
{
    *out = LAudInfoSource();
    LSDFChunkIterator children;
    if (!reader.BeginChildren(&children, chunk))
        return;
    do {
        const LSDFChunk& child = children.Current();
        if (child.id == kAudInfoSourcePath) {
            std::vector<uint8_t> text;
            // The length is checked before the read, so a damaged length field cannot cause a huge
            // allocation.
            if (child.length <= kAudInfoSourcePathMax && reader.ReadData(child, &text) && !text.empty()) {
                const auto* begin = reinterpret_cast<const char*>(text.data());
                // Cuts at the first zero byte, or at the end of the data if there is none: the 6
                // stored bytes of "a.wav" with its terminator give a 5-character path.
                out->path.assign(begin, strnlen(begin, text.size()));
            }
        } else if (child.id == kAudInfoSourceSize) {
            reader.ReadUInt64(child, &out->size);
        } else if (child.id == kAudInfoSourceTime) {
            uint64_t t = 0;
            if (reader.ReadUInt64(child, &t))
                out->modified = static_cast<int64_t>(t);
        } else if (child.id == kAudInfoSourceTimeOld) {
            uint32_t t = 0;
            // Going through int32_t keeps the sign when widening: 0xFFFFFFFF becomes -1, not
            // 4294967295.
            if (reader.ReadUInt32(child, &t))
                out->modified = static_cast<int32_t>(t);
        } else if (child.id == kAudInfoSourceZero) {
            reader.ReadUInt32(child, &out->zero);
        }
    } while (children.Next());
}

} // namespace

bool SourceFileUnchanged(const LAudInfoSource& record)
{
    struct stat st;
    if (record.path.empty() || stat(record.path.c_str(), &st) != 0)
        return false;
    // Times are compared in whole seconds; the nanosecond part of the file's time plays no role.
    return static_cast<uint64_t>(st.st_size) == record.size &&
           static_cast<int64_t>(st.st_mtim.tv_sec) == record.modified;
}

bool ForEachAudInfoSourceRecord(const char* path, bool (*visit)(const LAudInfoSource&, void*), void* context)
{
    return WalkAudInfo(path, [&](LSDFReader& reader, const LSDFChunk& chunk) {
        if (chunk.id != kAudInfoSource || chunk.type != kSDFContainer)
            return true;
        // The record lives only for this one visit, so a visitor that wants to keep it must copy
        // it.
        LAudInfoSource record;
        ReadSourceChildren(reader, chunk, &record);
        return visit(record, context);
    });
}

bool ReadAudInfoSourceRecord(uint16_t id, LAudInfoSource* out)
{
    *out = LAudInfoSource();
    bool found = false;
    WalkId(id, [&](LSDFReader& reader, const LSDFChunk& chunk) {
        if (chunk.id != kAudInfoSource || chunk.type != kSDFContainer)
            return true;
        ReadSourceChildren(reader, chunk, out);
        // Only the first source container is looked at. If it has no path the result is false,
        // though out may already hold its other fields.
        found = !out->path.empty();
        return false;
    });
    return found;
}

bool ReadAudInfoFile(const char* path, LAudInfoSource* out)
{
    // The visitor is a plain function pointer, so its lambda cannot capture; the output pointer
    // and the flag travel through the context argument instead.
    struct Search
    {
        LAudInfoSource* out;
        bool found;
    } search{out, false};
    *out = LAudInfoSource();
    ForEachAudInfoSourceRecord(
        path,
        [](const LAudInfoSource& record, void* context) {
            auto* s = static_cast<Search*>(context);
            if (!SourceFileUnchanged(record))
                return true;
            *s->out = record;
            s->found = true;
            return false;
        },
        &search);
    return search.found;
}

// Tries the records in turn, so one match is enough even when earlier records name files that have
// changed or gone.
bool SourceRecordStillMatches(uint16_t id)
{
    const std::string path = GetCacheFilePath(id, ".audinfo");
    LAudInfoSource record;
    return ReadAudInfoFile(path.c_str(), &record);
}

// Without either chunk, seconds is left untouched; with an unreadable one it is overwritten
// although the result is false. Use the value only after true.
bool ReadAudInfoLastUse(const char* path, int64_t* seconds)
{
    bool found = false;
    WalkAudInfo(path, [&](LSDFReader& reader, const LSDFChunk& chunk) {
        if (chunk.id == kAudInfoLastUse) {
            uint64_t t = 0;
            found = reader.ReadUInt64(chunk, &t);
            *seconds = static_cast<int64_t>(t);
            return false;
        }
        if (chunk.id == kAudInfoLastUseOld) {
            uint32_t t = 0;
            found = reader.ReadUInt32(chunk, &t);
            *seconds = static_cast<int32_t>(t);
            return false;
        }
        return true;
    });
    return found;
}

bool WriteFreshAudInfo(int fd, uint32_t rate, uint8_t channels)
{
    LFileHandle handle(fd);
    LSDFWriter writer;
    // The chain stops at the first failed step, so the file is closed off with a trailer only
    // after both chunks were written.
    bool ok = writer.Open(&handle, kSDFTypeAudioInfo, kSDFFlagsDefault) &&
              writer.WriteUInt32(kAudInfoRate, rate) && writer.WriteUInt32(kAudInfoChannels, channels) &&
              writer.Close();
    // The descriptor belongs to the caller, so the handle gives it up before its destructor runs;
    // otherwise the caller's lock would go with it.
    handle.Release();
    return ok;
}

// Appender

LAudInfoAppender::~LAudInfoAppender()
{
    Close();
}

// Closing the descriptor drops the lock. Chunks written since opening stay outside the root's
// length unless CloseAudInfo ran first. A repeated call finds -1 and closes nothing.
void LAudInfoAppender::Close()
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    ok_ = false;
    depth_ = 0;
}

bool LAudInfoAppender::OpenAudInfoForAppend(uint16_t id)
{
    const std::string path = GetCacheFilePath(id, ".audinfo");
    return OpenPathForAppend(path.c_str());
}

bool LAudInfoAppender::OpenPathForAppend(const char* path)
{
    // Lets one appender be reused: an earlier file is let go, and its unfinished chunks abandoned,
    // before the next is opened.
    Close();
    if (!path || !*path)
        return false;
    // O_CREAT can leave a new, empty file, which then fails the size check below. On that and the
    // later failures the descriptor and its lock are kept until Close or the destructor.
    fd_ = OpenLocked(path, O_RDWR | O_CREAT, kCacheFileMode, LOCK_EX, kLockTimeoutFile);
    if (fd_ < 0)
        return false;
    struct stat st;
    // The minimum size also keeps the unsigned subtraction in the root check below from wrapping
    // around.
    if (fstat(fd_, &st) != 0 || static_cast<uint64_t>(st.st_size) < kSDFFirstChunkOffset + kSDFTrailerSize)
        return false;
    // New chunks start at the end the root commits to, not before the file's
    // last 4 bytes: an append that never closed leaves bytes there that no
    // reader sees, and they are overwritten (and cut off by CloseAudInfo).
    uint8_t root[kSDFChunkHeaderSize];
    if (pread(fd_, root, sizeof root, static_cast<off_t>(kSDFFileHeaderSize)) !=
        static_cast<ssize_t>(sizeof root))
        return false;
    uint64_t length = 0;
    // The length follows the 2-byte id and 2-byte type, low byte first, so it is built from the
    // top byte down: 2C 01 and six zeros give 300.
    for (int i = 7; i >= 0; --i)
        length = (length << 8) | root[4 + i];
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    // The root must have id and type 0 and end inside the file. A length shorter than the file
    // allows is accepted, since that is what an unfinished append leaves behind.
    if (root[0] != 0 || root[1] != 0 || root[2] != 0 || root[3] != 0 ||
        length > size - kSDFFirstChunkOffset - kSDFTrailerSize)
        return false; // not a root we can extend: left alone
    // The root becomes the bottom stack entry, so PatchChunkSize can later finish it like any
    // other chunk.
    stack_[0] = {0, kSDFContainer, kSDFFirstChunkOffset};
    depth_ = 1;
    // With chunks starting at byte 24 (the 28-byte minimum less the 4-byte trailer), a root length
    // of 100 puts the next chunk at 124.
    position_ = kSDFFirstChunkOffset + length;
    ok_ = true;
    return true;
}

bool LAudInfoAppender::WriteAt(const void* data, uint64_t length)
{
    if (!ok_)
        return false;
    ssize_t n = pwrite(fd_, data, length, static_cast<off_t>(position_));
    // A short write counts as a failure and position_ does not move; the cleared flag then blocks
    // the calls that follow.
    if (n < 0 || static_cast<uint64_t>(n) != length) {
        ok_ = false;
        return false;
    }
    position_ += length;
    return true;
}

bool LAudInfoAppender::BeginChunk(uint16_t id, uint16_t type)
{
    if (!ok_)
        return false;
    // The stack has 16 slots and the root takes one, so chunks can nest 15 deep.
    if (depth_ >= static_cast<int>(sizeof stack_ / sizeof stack_[0])) {
        ok_ = false;
        return false;
    }
    uint8_t header[kSDFChunkHeaderSize];
    PutLE(header, id, 2);
    PutLE(header + 2, type, 2);
    // The length is not known yet; zero holds its place until PatchChunkSize fills it in.
    PutLE(header + 4, 0, 8);
    if (!WriteAt(header, sizeof header))
        return false;
    // WriteAt has already moved position_ past the header, so this is where the body starts: a
    // chunk begun at 124 has a 12-byte header and its body at 136.
    stack_[depth_++] = {id, type, position_};
    return true;
}

// Pops the innermost chunk and writes its real length into its header. With nothing open it
// returns false but leaves the ok flag alone.
bool LAudInfoAppender::PatchChunkSize()
{
    if (!ok_ || depth_ < 1)
        return false;
    const OpenChunk chunk = stack_[--depth_];
    uint8_t length[8];
    // Everything written since the body began counts, headers of nested chunks included. A body at
    // 136 with position_ at 140 gives length 4, stored at 128, the last 8 bytes of the header.
    PutLE(length, position_ - chunk.body, 8);
    ssize_t n = pwrite(fd_, length, sizeof length, static_cast<off_t>(chunk.body - 8));
    if (n != static_cast<ssize_t>(sizeof length))
        ok_ = false;
    return ok_;
}

// Call it once for each BeginChunk. The root entry at the bottom of the stack is left for
// CloseAudInfo to end.
bool LAudInfoAppender::EndChunk()
{
    PatchChunkSize();
    return ok_;
}

bool LAudInfoAppender::EndContainer(uint16_t id)
{
    // Requires an open chunk above the root with this very id. A mismatch means the nesting went
    // wrong, so the whole append is given up and the root keeps its old length.
    if (!ok_ || depth_ < 2 || stack_[depth_ - 1].id != id) {
        ok_ = false;
        return false;
    }
    return EndChunk();
}

bool LAudInfoAppender::WriteValueChunk(uint16_t id, uint16_t type, const void* data, uint64_t length)
{
    return BeginChunk(id, type) && WriteAt(data, length) && PatchChunkSize();
}

bool LAudInfoAppender::WriteUInt32Chunk(uint16_t id, uint32_t value)
{
    uint8_t b[4];
    PutLE(b, value, 4);
    return WriteValueChunk(id, kSDFUInt32, b, 4);
}

bool LAudInfoAppender::WriteUInt64Chunk(uint16_t id, uint64_t value)
{
    uint8_t b[8];
    PutLE(b, value, 8);
    return WriteValueChunk(id, kSDFUInt64, b, 8);
}

bool LAudInfoAppender::WriteFloatChunk(uint16_t id, float value)
{
    uint32_t bits;
    // Copies the bit pattern without converting the value: 1.0f is 0x3F800000 and is stored as 00
    // 00 80 3F.
    memcpy(&bits, &value, 4);
    uint8_t b[4];
    PutLE(b, bits, 4);
    return WriteValueChunk(id, kSDFFloat, b, 4);
}

bool LAudInfoAppender::WriteDoubleChunk(uint16_t id, double value)
{
    uint64_t bits;
    memcpy(&bits, &value, 8);
    uint8_t b[8];
    PutLE(b, bits, 8);
    return WriteValueChunk(id, 5, b, 8);
}

bool LAudInfoAppender::WriteStringChunk(uint16_t id, const char* text)
{
    if (!text)
        text = "";
    // The terminator is stored and counted, so "abc" makes a 4-byte chunk.
    return WriteValueChunk(id, kSDFText, text, strlen(text) + 1);
}

bool LAudInfoAppender::WriteByteChunk(uint16_t id, uint8_t value)
{
    return WriteValueChunk(id, kSDFByte, &value, 1);
}

bool LAudInfoAppender::CloseAudInfo()
{
    // Close any chunk a failed caller left open so the root covers whole chunks only.
    if (!ok_ || depth_ != 1) {
        // A chunk still open is not closed here: the append is refused, and the root keeps the
        // length it had on opening.
        ok_ = false;
        return false;
    }
    // This patch makes the new chunks part of the root. Trailer and truncation follow under the
    // same exclusive lock, so a reader that takes the shared lock does not see the steps between.
    if (!PatchChunkSize())
        return false;
    depth_ = 0;
    bool written = WriteAt("lsdf", kSDFTrailerSize);
    // position_ now lies just past the trailer, so this removes whatever a longer unfinished
    // append left beyond it.
    if (written && ftruncate(fd_, static_cast<off_t>(position_)) != 0)
        written = false;
    // Cleared on success too, to block further writes. Judge the outcome by the return value, not
    // by IsOk; the lock is held until Close or the destructor.
    ok_ = false;
    return written;
}
