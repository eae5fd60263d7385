/*
 * Loads a saved project into a KRProject from one of two layouts. ReadProjectFile opens the file
 * under a shared lock and tries it as an SDF chunk tree; if that is refused, it reopens the file
 * for the byte reader of versions 1 to 6. The chunk reader walks nested lists and sets
 * unrecognised chunks of the project, file, bookmark, sound and region levels aside, while the
 * byte reader takes its fields in strict file order. Both write straight into the request's
 * project, so a load that stops midway leaves there what was read before. ReadProjectEditList
 * reuses the chunk reader for a single edit list.
 */
#include "editor/projects/project_reader.h"

#include "audio/stream/sound_source.h"
#include "editor/projects/project_writer.h"
#include "audio/storage/cache_writer.h"
#include "audio/storage/cut_list.h"
#include "audio/stream/sound_sink.h"
#include "core/files/app_folders.h"
#include "core/files/buffered_file.h"
#include "core/files/file_handle.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "core/settings/system_info.h"
#include "core/text/paths.h"
#include "core/threads/task_context.h"
#include "editor/commands/regions/region_commands.h"
#include "editor/files/file_names.h"
#include "editor/filewindow/edit_document.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A stored position or rate may be any 64-bit value: the conversions are
// taken wide and held to the 64-bit range instead of overflowing.
int64_t Saturated(__int128 value)
{
    // Both ends are tested before the cast, because narrowing an out-of-range value would wrap:
    // INT64_MAX + 1 would turn into the most negative number instead of staying at the top.
    if (value > INT64_MAX)
        return INT64_MAX;
    if (value < INT64_MIN)
        return INT64_MIN;
    return int64_t(value);
}

} // namespace

// Whole seconds and the remaining frames are converted apart and truncated: 110250 frames at 44100
// are 2 seconds and 22050 frames, so 2000 + 500 = 2500 ms, and a single frame gives 0. A rate of
// zero or less gives 0 instead of a division by zero. A huge count at a low rate, such as
// INT64_MAX frames at rate 1, is held at INT64_MAX.
int64_t ProjectMillisecondsFromFrames(int64_t frames, int64_t rate)
{
    if (rate <= 0)
        return 0;
    return Saturated(__int128(frames / rate) * 1000 + (__int128(frames % rate) * 1000) / rate);
}

int64_t ProjectFramesFromMilliseconds(int64_t ms, int64_t rate)
{
    // No sound has a rate past 32 bits: a damaged project's reads as the largest.
    return MillisecondsToFrames(ms, int32_t(std::min<int64_t>(rate, INT32_MAX)));
}

namespace {

// Sample data is moved in blocks of this many frames, which bounds the buffers whatever the length
// of the sound: a stereo float block takes 8192 * 2 * 4 = 65536 bytes. Cancelling is also checked
// once per block.
constexpr LSoundTime kBlockFrames = 8192;
constexpr auto kProgressInterval = std::chrono::milliseconds(200);

// A tag file's extension: a dot and 1 to 8 ASCII letters or digits, so the
// stored text can only ever end a file name.
bool IsPlainExtension(const std::string& extension)
{
    // The size includes the dot, so "." is too short and a dot with nine letters too long.
    if (extension.size() < 2 || extension.size() > 9 || extension[0] != '.')
        return false;
    // The text becomes part of a path in StagingFile, where a slash would lead into another
    // folder; ".flac" passes and ".a/b" does not. The cast matters because isalnum is undefined
    // for negative char values.
    for (size_t i = 1; i < extension.size(); ++i)
        if (!isalnum(static_cast<unsigned char>(extension[i])))
            return false;
    return true;
}

// A staging folder of our own for a tag file on its way into a tag set.
class StagingFile
{
public:
    // Any failing step leaves file_ closed, so callers must test IsOpen before they use the
    // descriptor or the path. The extension has to be checked beforehand, as it goes into the file
    // name unchanged.
    explicit StagingFile(const char* extension)
    {
        folder_ = MakePrivateCacheFolder("0");
        if (folder_.empty())
            return;
        // mkstemps replaces the six X characters in this buffer and leaves the extension after
        // them alone, hence the suffix length. The path is stored only once the file exists, so
        // the destructor does not try to remove a file that was not created.
        std::string path = folder_ + "/0XXXXXX" + extension;
        const int fd = mkstemps(path.data(), int(strlen(extension)));
        if (fd < 0)
            return;
        file_.Reset(fd);
        path_ = path;
    }
    // The order counts: the descriptor is closed, then the file removed, and the folder last,
    // since rmdir works only on an empty one. Whoever needs the contents must have its own copy
    // before the object goes out of scope.
    ~StagingFile()
    {
        file_.Reset();
        if (!path_.empty())
            unlink(path_.c_str());
        if (!folder_.empty())
            rmdir(folder_.c_str());
    }
    bool IsOpen() const { return file_.IsOpen(); }
    LFileHandle& File() { return file_; }
    const std::string& Path() const { return path_; }

private:
    std::string folder_;
    std::string path_;
    LFileHandle file_;
};

// Writes in pieces of at most 1 MiB and goes on after a short write from where it stopped. An
// interrupted call is repeated; a result of 0 counts as failure, because repeating it could loop
// forever.
bool WriteAll(int fd, const uint8_t* data, uint64_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size > (1u << 20) ? (1u << 20) : size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= uint64_t(n);
    }
    return true;
}

// ---------------------------------------------------------------------------
// The chunk layout.

class ChunkProjectReader
{
public:
    // The reader stores the request by reference and the file and SDF reader without owning them,
    // so all three must outlive it. The file may be null as long as just ReadEditList is called,
    // which works through the SDF reader alone; ReadSamples and ReadTagEntry read from the file
    // directly.
    ChunkProjectReader(LTaskContext* task, const ProjectLoadRequest& request, LBufferedFile* file,
                       LSDFReader* sdf)
        : task_(task), request_(request), project_(*request.project), file_(file), sdf_(*sdf)
    {
    }

    int Run();
    int ReadEditList(const LSDFChunk& chunk, LCutListAudio* sound);
    // Optional translation of segment cache ids, applied by ReadEditList; when it is empty the ids
    // stay as stored.
    std::function<uint16_t(uint16_t)> mapId;

private:
    // Without a task nothing can be cancelled, so a null task simply runs the load to its end.
    bool Cancelled() { return task_ && task_->IsCancelled(); }
    void Status(LTaskContext* task, const std::string& text, int line)
    {
        if (task)
            task->SetStatusText(text.c_str(), line);
    }
    // Text of (size - 1) characters up to the first zero; false for an empty chunk.
    bool ReadText(const LSDFChunk& chunk, std::string* out);
    uint64_t ReadNumber(const LSDFChunk& chunk);
    bool Keep(const LSDFChunkIterator& it, LSDFKeptChunks* kept) { return sdf_.Keep(it, kept); }

    int ReadFiles(const LSDFChunk& list);
    int ReadDocument(const LSDFChunkIterator& record, LTaskContext* sub);
    int ReadBookmarks(const LSDFChunk& list, KREditDocument* document);
    int ReadSamples(const LSDFChunk& chunk, LCutListAudio* sound, LTaskContext* sub);
    int ReadTags(const LSDFChunk& chunk, KREditDocument* document, LTaskContext* sub);
    int ReadTagEntry(const LSDFChunk& entry, KREditDocument* document, LTaskContext* sub);
    int ReadRegions(const LSDFChunk& list);
    int ReadRegion(const LSDFChunkIterator& record);

    LTaskContext* task_;
    const ProjectLoadRequest& request_;
    KRProject& project_;
    LBufferedFile* file_;
    LSDFReader& sdf_;
};

// The last byte of the chunk is overwritten with a zero, so the four bytes of "abc" with its
// terminator give "abc", while text stored without a terminator loses its last character. The
// output is cleared first: callers that ignore the result get an empty string for an empty or
// unreadable chunk.
bool ChunkProjectReader::ReadText(const LSDFChunk& chunk, std::string* out)
{
    out->clear();
    if (chunk.length == 0)
        return false;
    std::vector<uint8_t> data;
    if (!sdf_.ReadData(chunk, &data))
        return false;
    data.back() = 0;
    *out = reinterpret_cast<const char*>(data.data());
    return true;
}

// Short or missing values read as 0.
uint64_t ChunkProjectReader::ReadNumber(const LSDFChunk& chunk)
{
    // The bytes are put together lowest first, so a chunk holding 2C 01 gives 0x012C = 300. The
    // buffer starts as zeros, and a chunk longer than eight bytes contributes just its first
    // eight.
    uint8_t bytes[8] = {};
    const uint64_t n = sdf_.ReadInto(chunk, bytes, sizeof bytes);
    uint64_t value = 0;
    for (uint64_t i = 0; i < n && i < 8; ++i)
        value |= uint64_t(bytes[i]) << (8 * i);
    // The declared type limits the width, so extra bytes in an oversized chunk don't leak into the
    // value. A float chunk comes back as its raw 32 bits, not as a converted number.
    if (chunk.type == kSDFByte)
        return value & 0xFF;
    if (chunk.type == kSDFUInt32 || chunk.type == kSDFFloat)
        return value & 0xFFFFFFFFu;
    return value;
}

// Walks the top-level chunks in file order and stops at the first result other than
// kProjectWritten. The index of the file list and of the region list is stored in the project, and
// chunks with no case here go to keptRoot.
int ChunkProjectReader::Run()
{
    Status(task_, "Loading Project", 0);
    LSDFChunkIterator it;
    if (sdf_.BeginRoot(&it)) {
        do {
            if (Cancelled())
                return kProjectCancelled;
            const LSDFChunk chunk = it.Current();
            int result = kProjectWritten;
            switch (chunk.id) {
            case kProjectFileList:
                project_.fileListOrder = uint32_t(it.Index());
                result = ReadFiles(chunk);
                break;
            case kProjectRegionList:
                project_.regionListOrder = uint32_t(it.Index());
                result = ReadRegions(chunk);
                break;
            case kProjectAutoSavePath: {
                std::string path;
                ReadText(chunk, &path);
                project_.path = path;
                break;
            }
            // losslessModeSet records that the chunk was present, which tells a stored "off" from
            // a project that says nothing. An unreadable value counts as off.
            case kProjectLosslessMode: {
                uint8_t on = 0;
                project_.losslessMode = sdf_.ReadUInt8(chunk, &on) && on != 0;
                project_.losslessModeSet = true;
                break;
            }
            case kProjectBookmarkListShown:
                project_.bookmarkListShown = ReadNumber(chunk) != 0;
                break;
            default:
                if (!Keep(it, &project_.keptRoot))
                    result = kProjectFailed;
                break;
            }
            if (result != kProjectWritten)
                return result;
        } while (it.Next());
    }
    // A chunk reaching past its parent or the file: the project was cut short.
    if (!sdf_.Usable())
        return kProjectFailed;
    // The stored path counts only for an auto-save, where the file being read is not the project's
    // own. For a normal load the requested path replaces whatever the chunk gave.
    if (!request_.autoSave)
        project_.path = request_.path;
    return kProjectWritten;
}

int ChunkProjectReader::ReadFiles(const LSDFChunk& list)
{
    Status(task_, "Loading files...", 0);
    LSDFChunkIterator it;
    // BeginChildren returns false both for an empty list and for a damaged one; Usable tells them
    // apart, so an empty list is a success. The other list readers use the same test.
    if (!sdf_.BeginChildren(&it, list))
        return sdf_.Usable() ? kProjectWritten : kProjectFailed;
    do {
        const LSDFChunk chunk = it.Current();
        // Progress follows bytes, not the number of records: a record whose position lies 250
        // bytes into a list of 1000 starts at 0.25, and its span is its own size with the header
        // over the same 1000. A list of length 0 gives 0 instead of dividing by it.
        const double at = list.length ? double(chunk.position - list.position) / double(list.length) : 0;
        const double span =
            list.length ? double(chunk.length + kSDFChunkHeaderSize) / double(list.length) : 0;
        if (task_)
            task_->SetProgress(at);
        if (chunk.id == kProjectFileRecord) {
            // The sub-context maps a document's own progress from 0 to 1 onto its share of the
            // list. ReadDocument gets null when there is no task, so its null checks keep status
            // and progress calls away.
            LSubTaskContext sub(task_, at, span);
            const int result = ReadDocument(it, task_ ? &sub : nullptr);
            if (result != kProjectWritten)
                return result;
        } else if (!Keep(it, &project_.keptFileList)) {
            return kProjectFailed;
        }
    } while (it.Next());
    return sdf_.Usable() ? kProjectWritten : kProjectFailed;
}

int ChunkProjectReader::ReadDocument(const LSDFChunkIterator& record, LTaskContext* sub)
{
    // The document starts with defaults, as any chunk may be absent: 44100 Hz mono, unmodified,
    // and project index -1. It joins the project only after its whole record was read, so a
    // cancelled or damaged record adds no document.
    KREditDocumentPtr document = KREditDocumentPtr::Adopt(new KREditDocument(nullptr, LCutListAudio()));
    document->sound.SetFormat(44100, 1);
    document->modified = 0;
    document->projectModified = 0;
    document->projectIndex = -1;
    document->chunkOrder[kProjectOrderRecord] = uint32_t(record.Index());
    LSDFChunkIterator it;
    if (sdf_.BeginChildren(&it, record.Current())) {
        do {
            if (Cancelled())
                return kProjectCancelled;
            const LSDFChunk chunk = it.Current();
            // The chunk's position among its siblings goes into chunkOrder for each recognised
            // field, next to the unrecognised chunks that keptProjectChunks holds.
            const uint32_t order = uint32_t(it.Index());
            int result = kProjectWritten;
            switch (chunk.id) {
            case kProjectFilePath:
                ReadText(chunk, &document->path);
                document->chunkOrder[kProjectOrderPath] = order;
                Status(sub, "Loading file: '" + FileTitle(document->path) + "'", 0);
                break;
            case kProjectFileCursor:
                document->cursor = LSoundTime(ReadNumber(chunk));
                document->chunkOrder[kProjectOrderCursor] = order;
                break;
            case kProjectFileSelectionStart:
                document->selectionStart = LSoundTime(ReadNumber(chunk));
                document->chunkOrder[kProjectOrderSelectionStart] = order;
                break;
            case kProjectFileSelectionEnd:
                document->selectionEnd = LSoundTime(ReadNumber(chunk));
                document->chunkOrder[kProjectOrderSelectionEnd] = order;
                break;
            case kProjectFileViewStart:
                document->viewStart = LSoundTime(ReadNumber(chunk));
                document->chunkOrder[kProjectOrderViewStart] = order;
                break;
            case kProjectFileViewEnd:
                document->viewEnd = LSoundTime(ReadNumber(chunk));
                document->chunkOrder[kProjectOrderViewEnd] = order;
                break;
            case kProjectFileModified:
                document->modified = ReadNumber(chunk) != 0;
                document->chunkOrder[kProjectOrderModified] = order;
                break;
            case kProjectFileProjectModified:
                document->projectModified = ReadNumber(chunk) != 0;
                document->chunkOrder[kProjectOrderProjectModified] = order;
                break;
            case kProjectFileGroup:
                // Going through uint32_t brings back negative numbers: a stored FFFFFFFF becomes
                // -1, the same value a document has without this chunk.
                document->projectIndex = int32_t(uint32_t(ReadNumber(chunk)));
                document->chunkOrder[kProjectOrderGroup] = order;
                break;
            case kProjectFileBookmarks:
                document->chunkOrder[kProjectOrderBookmarks] = order;
                result = ReadBookmarks(chunk, document.Get());
                break;
            // A record may hold its sound as an edit list or as raw samples. Both share one order
            // slot and both readers clear the sound first, so if a record has the two, the later
            // one stands.
            case kProjectFileEditList:
                document->chunkOrder[kProjectOrderSound] = order;
                result = ReadEditList(chunk, &document->sound);
                break;
            case kProjectFileSamples:
                document->chunkOrder[kProjectOrderSound] = order;
                result = ReadSamples(chunk, &document->sound, sub);
                break;
            case kProjectTagSet:
                result = ReadTags(chunk, document.Get(), sub);
                break;
            // These ids are dropped on purpose of the switch: unlike the ids in the default branch
            // they do not reach the kept chunks.
            case 5000:
            case 6000:
            case 6001:
            case 6002:
            case 6003:
            case 6004:
            case 6005:
                break;
            default:
                if (!Keep(it, &document->keptProjectChunks))
                    result = kProjectFailed;
                break;
            }
            if (result != kProjectWritten)
                return result;
        } while (it.Next());
    }
    // The iterator also stops at damage, so the end of the loop alone does not prove the record
    // whole; this test must come before the document is added.
    if (!sdf_.Usable())
        return kProjectFailed;
    project_.AddDocument(document, false);
    return kProjectWritten;
}

int ChunkProjectReader::ReadBookmarks(const LSDFChunk& list, KREditDocument* document)
{
    LSDFChunkIterator it;
    if (!sdf_.BeginChildren(&it, list))
        return sdf_.Usable() ? kProjectWritten : kProjectFailed;
    do {
        // Inside this do-while, continue still evaluates it.Next(), so a foreign chunk is kept and
        // the walk moves on.
        if (it.Current().id != kProjectBookmark) {
            if (!Keep(it, &document->keptBookmarkChunks))
                return kProjectFailed;
            continue;
        }
        BookmarkNode b;
        b.shown = 1;
        // The index is capped at 0xFFFE, so entry 70000 gets 65534. 0xFFFF stays free for the
        // bookmarks of the byte layout, which have no chunk position.
        b.order = uint16_t(std::min<int32_t>(it.Index(), 0xFFFE));
        LSDFChunkIterator child;
        if (sdf_.BeginChildren(&child, it.Current())) {
            do {
                const LSDFChunk c = child.Current();
                switch (c.id) {
                case kProjectBookmarkName:
                    ReadText(c, &b.name);
                    break;
                case kProjectBookmarkFileName:
                    ReadText(c, &b.fileName);
                    break;
                case kProjectBookmarkPosition:
                    b.position = int64_t(ReadNumber(c));
                    break;
                case kProjectBookmarkRate:
                    b.rate = uint32_t(ReadNumber(c));
                    break;
                case kProjectBookmarkId:
                    b.id = uint32_t(ReadNumber(c));
                    break;
                case kProjectBookmarkFlag:
                    b.shown = uint8_t(ReadNumber(c));
                    break;
                case kProjectBookmarkCreated:
                    b.creationTime = int64_t(ReadNumber(c));
                    break;
                default:
                    if (!Keep(child, &b.kept))
                        return kProjectFailed;
                    break;
                }
            } while (child.Next());
        }
        // Computed after all children are read, because position and rate may come in either
        // order. A bookmark without a rate is accepted and gets 0 milliseconds.
        b.milliseconds = ProjectMillisecondsFromFrames(b.position, b.rate);
        document->bookmarks.push_back(std::move(b));
    } while (it.Next());
    return sdf_.Usable() ? kProjectWritten : kProjectFailed;
}

int ChunkProjectReader::ReadEditList(const LSDFChunk& chunk, LCutListAudio* sound)
{
    // The old contents go first, so on failure or cancel the sound holds just the segments
    // appended up to then, and the caller has to look at the result before using it.
    sound->Clear();
    sound->KeptChunks().clear();
    LSDFChunkIterator it;
    if (sdf_.BeginChildren(&it, chunk)) {
        do {
            const LSDFChunk c = it.Current();
            if (c.id == kProjectSoundRate) {
                sound->SetFormat(int32_t(ReadNumber(c)), sound->GetChannels());
            } else if (c.id == kProjectSoundChannels) {
                sound->SetFormat(sound->GetRate(), uint8_t(ReadNumber(c)));
            } else if (c.id == kProjectSegment) {
                if (Cancelled())
                    return kProjectCancelled;
                LCutListSegment segment;
                // The id a segment has when it carries no cache id chunk; it is passed through
                // mapId like a stored one.
                segment.id = 0xFFFF;
                uint64_t offset = 0, length = 0;
                uint32_t offsetLow = 0, lengthLow = 0, fixed = 0;
                float gain = 1.0f;
                LSDFChunkIterator s;
                if (sdf_.BeginChildren(&s, c)) {
                    do {
                        const LSDFChunk f = s.Current();
                        switch (f.id) {
                        case kProjectSegmentCacheId:
                            segment.id = uint16_t(ReadNumber(f));
                            break;
                        case kProjectSegmentOffset:
                            offset = ReadNumber(f);
                            break;
                        case kProjectSegmentLength:
                            length = ReadNumber(f);
                            break;
                        case kProjectSegmentOffsetLow:
                            offsetLow = uint32_t(ReadNumber(f));
                            break;
                        case kProjectSegmentLengthLow:
                            lengthLow = uint32_t(ReadNumber(f));
                            break;
                        case kProjectSegmentGain:
                            // A gain that cannot be read becomes 0, silence, and because it is
                            // then no longer 1.0 the fixed-point value below does not replace it.
                            if (!sdf_.ReadFloat(f, &gain))
                                gain = 0.0f;
                            break;
                        case kProjectSegmentGainFixed:
                            fixed = uint32_t(ReadNumber(f));
                            break;
                        default:
                            if (!Keep(s, &segment.kept))
                                return kProjectFailed;
                            break;
                        }
                    } while (s.Next());
                }
                // The 64-bit fields win; the 32-bit ones count when the wide field is absent or
                // zero. They are compared after the loop, so the order of the chunks in the
                // segment does not matter.
                if (offset == 0)
                    offset = offsetLow;
                if (length == 0)
                    length = lengthLow;
                // The fixed-point gain is used when it is nonzero and the float gain is still 1.0,
                // which covers both an absent float chunk and a stored 1.0. For example 8388608 /
                // 16777216 gives 0.5.
                if (fixed != 0 && gain == 1.0f)
                    gain = float(double(fixed) / 16777216.0);
                // Positions stay 64-bit numbers for every edit and reader.
                if (length > uint64_t(INT64_MAX) - uint64_t(sound->GetLength()))
                    return kProjectFailed;
                // The mapping comes after the length test and before the append, so the sound
                // receives translated ids and a refused segment is not mapped at all.
                if (mapId)
                    segment.id = mapId(segment.id);
                segment.offset = LSoundTime(offset);
                segment.length = LSoundTime(length);
                segment.gain = gain;
                sound->AppendSegment(segment);
            } else if (!Keep(it, &sound->KeptChunks())) {
                return kProjectFailed;
            }
        } while (it.Next());
    }
    if (!sdf_.Usable())
        return kProjectFailed;
    // Checked once more, so that a cancel arriving during the last segment, or in a list with no
    // segments, is still reported.
    return Cancelled() ? kProjectCancelled : kProjectWritten;
}

// Copies raw float samples from the project into an audio cache and appends the segments that
// result. Progress goes to sub, which may be null, as it is for a region's sound.
int ChunkProjectReader::ReadSamples(const LSDFChunk& chunk, LCutListAudio* sound, LTaskContext* sub)
{
    sound->Clear();
    sound->KeptChunks().clear();
    LSDFChunkIterator it;
    if (!sdf_.BeginChildren(&it, chunk))
        return sdf_.Usable() ? kProjectWritten : kProjectFailed;
    do {
        const LSDFChunk c = it.Current();
        if (c.id == kProjectSoundRate) {
            sound->SetFormat(int32_t(ReadNumber(c)), sound->GetChannels());
        } else if (c.id == kProjectSoundChannels) {
            sound->SetFormat(sound->GetRate(), uint8_t(ReadNumber(c)));
        } else if (c.id == kProjectSoundLength) {
            // The stored length is read but not used: the frame count comes from the size of the
            // sample chunk itself.
            ReadNumber(c);
        } else if (c.id == kProjectSoundSamples) {
            // The samples are interpreted with the format the sound has at this moment, so rate
            // and channel chunks take effect on them only when they come first. A format without
            // channels or with a rate below 1 is refused, which also keeps the division below from
            // dividing by zero.
            const uint8_t channels = sound->GetChannels();
            const int32_t rate = sound->GetRate();
            if (channels == 0 || rate < 1)
                return kProjectFailed;
            const uint64_t frameBytes = uint64_t(channels) * sizeof(float);
            // The division drops an incomplete last frame: with two channels a frame is 8 bytes,
            // so a chunk of 20 bytes gives 2 frames and 4 bytes stay unread.
            const LSoundTime frames = LSoundTime(c.length / frameBytes);
            LCutListAudio rendered;
            rendered.SetFormat(rate, channels);
            int result = kProjectWritten;
            {
                // The sink writes into rendered, so this block ends the sink's life before the
                // segments are taken from it.
                LSoundSink sink;
                CreateAudioCacheSink(sink, &rendered, rate, channels);
                if (sink.IsEmpty() || sink->HasFailed())
                    return kProjectFailed;
                std::vector<float> block(size_t(kBlockFrames) * channels);
                auto last = std::chrono::steady_clock::now();
                for (LSoundTime at = 0; at < frames;) {
                    if (Cancelled()) {
                        result = kProjectCancelled;
                        break;
                    }
                    const LSoundTime n = std::min(kBlockFrames, frames - at);
                    const uint64_t bytes = uint64_t(n) * frameBytes;
                    // The bytes are read from where the file stands, with no seek, so nothing may
                    // move the file between reaching this chunk and the loop. A short read fails
                    // the load instead of leaving a gap in the sound.
                    if (file_->Read(block.data(), bytes) != bytes) {
                        result = kProjectFailed;
                        break;
                    }
                    sink->Write(block.data(), n);
                    if (sink->HasFailed()) {
                        result = kProjectFailed;
                        break;
                    }
                    at += n;
                    const auto now = std::chrono::steady_clock::now();
                    if (sub && now - last >= kProgressInterval) {
                        sub->SetProgress(double(at) / double(frames));
                        last = now;
                    }
                }
                if (result == kProjectWritten) {
                    // Finish runs only after a complete copy, and the failure test is repeated
                    // because finishing can itself fail.
                    sink->Finish();
                    if (sink->HasFailed())
                        result = kProjectFailed;
                }
            }
            if (result != kProjectWritten)
                return result;
            for (const LCutListSegment& segment : rendered.GetSegments())
                sound->AppendSegment(segment);
        } else if (!Keep(it, &sound->KeptChunks())) {
            return kProjectFailed;
        }
    } while (it.Next());
    return sdf_.Usable() ? kProjectWritten : kProjectFailed;
}

// Replaces the document's tags with the entries of this set. Chunks other than tag entries are
// skipped here, not kept as they are at other levels.
int ChunkProjectReader::ReadTags(const LSDFChunk& chunk, KREditDocument* document, LTaskContext* sub)
{
    document->tags.Clear();
    LSDFChunkIterator it;
    if (!sdf_.BeginChildren(&it, chunk))
        return sdf_.Usable() ? kProjectWritten : kProjectFailed;
    do {
        if (it.Current().id != kProjectTagEntry)
            continue;
        const int result = ReadTagEntry(it.Current(), document, sub);
        if (result != kProjectWritten)
            return result;
    } while (it.Next());
    return sdf_.Usable() ? kProjectWritten : kProjectFailed;
}

// An entry is a key followed by one value: text (id 2), a file (id 3), or any other chunk, which
// is stored as a file. The first key and the first value after it count; a value standing before
// the key and all later ones are ignored, and an entry that ends without both fails the load.
int ChunkProjectReader::ReadTagEntry(const LSDFChunk& entry, KREditDocument* document, LTaskContext* sub)
{
    std::string key;
    bool haveKey = false, haveValue = false;
    LSDFChunkIterator it;
    if (sdf_.BeginChildren(&it, entry)) {
        do {
            const LSDFChunk c = it.Current();
            if (c.id == 1 && !haveKey) {
                ReadText(c, &key);
                haveKey = true;
                continue;
            }
            if (!haveKey || haveValue || c.id == 1)
                continue;
            haveValue = true;
            if (c.id == 2) {
                std::string value;
                ReadText(c, &value);
                document->tags.Set(key.c_str(), value.c_str());
            } else if (c.id == 3) {
                // A file: its extension, then its bytes.
                std::string extension;
                bool copied = false;
                LSDFChunkIterator f;
                bool haveExtension = false;
                if (sdf_.BeginChildren(&f, c)) {
                    do {
                        const LSDFChunk part = f.Current();
                        if (part.id == 1 && !haveExtension) {
                            ReadText(part, &extension);
                            haveExtension = true;
                        } else if (part.id == 2 && !copied && !extension.empty()) {
                            // The check stands before the staging file is made, since the
                            // extension becomes part of its name. Data that comes before a usable
                            // extension is passed over, and the entry then fails because nothing
                            // was copied.
                            if (!IsPlainExtension(extension))
                                return kProjectFailed;
                            StagingFile staged(extension.c_str());
                            if (!staged.IsOpen())
                                return kProjectFailed;
                            std::vector<uint8_t> piece(32768);
                            // Copies in pieces of at most 32 KiB, so the size stored in the
                            // project does not decide how much memory is taken. A part of length 0
                            // skips the loop and yields an empty file.
                            for (uint64_t done = 0; done < part.length;) {
                                const uint64_t n = std::min<uint64_t>(piece.size(), part.length - done);
                                if (file_->Read(piece.data(), n) != n ||
                                    !WriteAll(staged.File().Descriptor(), piece.data(), n))
                                    return kProjectFailed;
                                done += n;
                                if (sub)
                                    sub->SetProgress(double(done) / double(part.length));
                            }
                            // The descriptor is closed before the tag set opens the file by its
                            // path. AddFileCopy has to be done with the path when it returns, as
                            // staged deletes the file at the end of this block.
                            staged.File().Reset();
                            if (!document->tags.AddFileCopy(key.c_str(), staged.Path().c_str()))
                                return kProjectFailed;
                            copied = true;
                        }
                    } while (f.Next());
                }
                if (!copied)
                    return kProjectFailed;
            } else {
                // A chunk this program does not know: kept whole as a file.
                LSDFUnknownChunk kept;
                kept.id = c.id;
                kept.type = c.type;
                if (!sdf_.ReadData(c, &kept.data))
                    return kProjectFailed;
                StagingFile staged(".ftdchunk");
                if (!staged.IsOpen())
                    return kProjectFailed;
                // The chunk is wrapped in a small SDF file of its own, which preserves its id and
                // type along with the data. The steps are joined with &&, so the first failure
                // skips the rest; empty data skips the write, which would otherwise be handed an
                // empty buffer.
                LSDFWriter writer;
                bool ok = writer.Open(&staged.File(), kSDFTypeEmbeddedFile, kSDFFlagsDefault) &&
                          writer.BeginChunk(kept.id, kept.type) &&
                          (kept.data.empty() || writer.Write(kept.data.data(), kept.data.size())) &&
                          writer.EndChunk(kept.id) && writer.Close();
                staged.File().Reset();
                // The prefix marks the entry as a wrapped chunk and separates it from an ordinary
                // tag with the same key.
                const std::string tagKey = "sdf/" + key;
                if (!ok || !document->tags.AddFileCopy(tagKey.c_str(), staged.Path().c_str()))
                    return kProjectFailed;
            }
        } while (it.Next());
    }
    if (!sdf_.Usable() || !haveKey || !haveValue)
        return kProjectFailed;
    return kProjectWritten;
}

int ChunkProjectReader::ReadRegions(const LSDFChunk& list)
{
    Status(task_, "Loading regions...", 0);
    LSDFChunkIterator it;
    if (!sdf_.BeginChildren(&it, list))
        return sdf_.Usable() ? kProjectWritten : kProjectFailed;
    do {
        if (it.Current().id == kProjectRegion) {
            const int result = ReadRegion(it);
            if (result != kProjectWritten)
                return result;
        } else if (!Keep(it, &project_.keptRegionList)) {
            return kProjectFailed;
        }
    } while (it.Next());
    return sdf_.Usable() ? kProjectWritten : kProjectFailed;
}

int ChunkProjectReader::ReadRegion(const LSDFChunkIterator& record)
{
    // Each region gets a new id from NextRegionId during the load, and its place in the list is
    // stored as its order. The other values set here stand in for chunks that are absent.
    RegionNode region;
    region.colourId = 137;
    region.order = uint32_t(record.Index());
    region.id = NextRegionId();
    int64_t soundRate = 0;
    LSDFChunkIterator it;
    if (sdf_.BeginChildren(&it, record.Current())) {
        do {
            if (Cancelled())
                return kProjectCancelled;
            const LSDFChunk c = it.Current();
            switch (c.id) {
            case kProjectRegionName:
                ReadText(c, &region.name);
                Status(task_, "Loading region: " + region.name, 0);
                break;
            case kProjectRegionFileName:
                ReadText(c, &region.fileName);
                break;
            case kProjectRegionStartMs:
                region.startMilliseconds = int64_t(ReadNumber(c));
                break;
            case kProjectRegionEndMs:
                region.endMilliseconds = int64_t(ReadNumber(c));
                break;
            case kProjectRegionStart:
                region.start = LSoundTime(ReadNumber(c));
                break;
            case kProjectRegionEnd:
                region.end = LSoundTime(ReadNumber(c));
                break;
            case kProjectRegionAttribute:
                region.colourId = int32_t(uint32_t(ReadNumber(c)));
                break;
            case kProjectRegionKind:
                region.value2 = int32_t(uint32_t(ReadNumber(c)));
                break;
            case kProjectRegionRate:
                region.rate = uint32_t(ReadNumber(c));
                break;
            case 4005:
            case 4006: {
                // Older files kept a region's own audio: only its rate and length count.
                LCutListAudio sound;
                // The sound is local and is discarded after its rate and length are taken. Its
                // failure or cancel still ends the load.
                const int result = c.id == 4005 ? ReadEditList(c, &sound) : ReadSamples(c, &sound, nullptr);
                if (result != kProjectWritten)
                    return result;
                soundRate = sound.GetRate();
                // If the sound's rate differs from the region's, the frames are worked out anew
                // from the milliseconds: a start of 500 ms at 48000 becomes frame 24000. This uses
                // the values read so far, so the region's time chunks have to stand before the
                // sound to count.
                if (soundRate > 0 && uint32_t(soundRate) != region.rate) {
                    region.rate = uint32_t(soundRate);
                    region.start = ProjectFramesFromMilliseconds(region.startMilliseconds, soundRate);
                    region.end = ProjectFramesFromMilliseconds(region.endMilliseconds, soundRate);
                }
                const LSoundTime length = sound.GetLength();
                // The sound's length decides the end: with start 24000 and 30000 frames at 48000
                // Hz the end becomes 54000, which is 1125 ms. The subtraction and the sum are done
                // in 128 bits because stored positions may lie anywhere in the 64-bit range.
                if (__int128(region.end) - region.start != length) {
                    region.end = Saturated(__int128(region.start) + length);
                    region.endMilliseconds = ProjectMillisecondsFromFrames(region.end, region.rate);
                }
                break;
            }
            default:
                if (!Keep(it, &region.kept))
                    return kProjectFailed;
                break;
            }
        } while (it.Next());
    }
    // Without a rate neither frames nor milliseconds could be converted into the other, so such a
    // region is refused.
    if (!sdf_.Usable() || region.rate == 0)
        return kProjectFailed;
    // An end below 1 means the region has no usable frame positions, so they are derived from the
    // milliseconds, at the sound's rate or else at 44100: 1000 to 2500 ms become frames 44100 to
    // 110250. With no end in milliseconds either, the load fails.
    if (region.end < 1) {
        if (region.endMilliseconds == 0)
            return kProjectFailed;
        region.rate = uint32_t(soundRate > 0 ? soundRate : 44100);
        region.start = ProjectFramesFromMilliseconds(region.startMilliseconds, region.rate);
        region.end = ProjectFramesFromMilliseconds(region.endMilliseconds, region.rate);
    }
    // Frames are the leading values from here on: the milliseconds are recomputed from them, so
    // stored ones that disagree do not survive.
    region.startMilliseconds = ProjectMillisecondsFromFrames(region.start, region.rate);
    region.endMilliseconds = ProjectMillisecondsFromFrames(region.end, region.rate);
    project_.regions.push_back(std::move(region));
    return kProjectWritten;
}

// ---------------------------------------------------------------------------
// The byte layout of versions 1 to 6. Every count and length is held against
// the bytes left in the file before anything is allocated for it, and a short
// read fails the load.

class LegacyProjectReader
{
public:
    // The size is the length of the whole file and serves as the limit for every count and read.
    // The descriptor stays the caller's and must remain open while the reader runs.
    LegacyProjectReader(LTaskContext* task, const ProjectLoadRequest& request, int fd, uint64_t size)
        : task_(task), request_(request), project_(*request.project), file_(fd), size_(size)
    {
    }

    int Run();

private:
    struct LegacyBookmark
    {
        // The flag marks a bookmark of versions 1 and 2, which has a time but neither frame
        // position nor rate; Run fills these in once the sound's rate is known.
        BookmarkNode node;
        bool millisecondsOnly = false;
    };

    // Gives 0 instead of wrapping around should the position ever pass the size.
    uint64_t Left() const { return size_ > position_ ? size_ - position_ : 0; }
    // A failure sticks: ok_ turns false, every later read fails too and the output is filled with
    // zeros. Callers may therefore read several fields in a row and test ok_ once, provided they
    // do so before acting on the values.
    bool Bytes(void* out, uint64_t n)
    {
        if (!ok_ || n > Left() || file_.Read(out, n) != n) {
            ok_ = false;
            if (out && n)
                memset(out, 0, size_t(n));
            return false;
        }
        position_ += n;
        return true;
    }
    bool Skip(uint64_t n)
    {
        if (!ok_ || n > Left() || !file_.Skip(n))
            return ok_ = false;
        position_ += n;
        return true;
    }
    // Reads n bytes, at most 8, lowest byte first: 01 02 gives 0x0201 = 513. A failed read gives
    // 0.
    uint64_t Unsigned(int n)
    {
        uint8_t b[8] = {};
        Bytes(b, uint64_t(n));
        uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= uint64_t(b[i]) << (8 * i);
        return v;
    }
    uint8_t U8() { return uint8_t(Unsigned(1)); }
    uint32_t U32() { return uint32_t(Unsigned(4)); }
    int32_t I32() { return int32_t(uint32_t(Unsigned(4))); }
    int64_t I64() { return int64_t(Unsigned(8)); }
    // Positions are 32-bit signed numbers in the older layouts and 64-bit in the wide one, so
    // wide_ must be settled before the first call.
    int64_t Position() { return wide_ ? I64() : int64_t(I32()); }
    float F32()
    {
        const uint32_t bits = U32();
        float f;
        memcpy(&f, &bits, 4);
        return f;
    }
    std::string String();
    std::string FixedText(); // char[260]

    bool ReadBookmark(LegacyBookmark* out);
    int ReadSound(LCutListAudio* sound, bool keep);
    static std::string NamePart(const std::string& path);

    LTaskContext* task_;
    const ProjectLoadRequest& request_;
    KRProject& project_;
    LBufferedFile file_;
    uint64_t size_;
    uint64_t position_ = 0;
    bool ok_ = true;
    int version_ = 0;
    bool float_ = false;
    bool wide_ = false;
};

std::string LegacyProjectReader::String()
{
    // A length byte of 255 announces a 32-bit length after it. A text of 300 bytes is stored as FF
    // 2C 01 00 00 and then the text, of which 259 bytes are kept and 41 skipped, so the next field
    // is still found.
    uint64_t n = U8();
    if (n == 255)
        n = U32();
    if (!ok_ || n > Left()) {
        ok_ = false;
        return std::string();
    }
    const uint64_t keep = std::min<uint64_t>(n, 259);
    std::string text(size_t(keep), '\0');
    Bytes(text.data(), keep);
    Skip(n - keep);
    // The text ends at its first zero byte; after a failed read the buffer is all zeros and the
    // result is empty.
    text.resize(strnlen(text.c_str(), text.size()));
    return text;
}

// The field takes 260 bytes in the file whatever the text's length. The last byte is forced to
// zero, so a field without a terminator gives 259 characters, the same limit as String.
std::string LegacyProjectReader::FixedText()
{
    char text[260] = {};
    Bytes(text, sizeof text);
    text[259] = 0;
    return text;
}

// Both separators count, so a path written with backslashes also yields its file name. A path
// ending in a separator gives an empty string.
std::string LegacyProjectReader::NamePart(const std::string& path)
{
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Fields are read in file order, and their set depends on the version: fixed texts in version 1,
// milliseconds alone up to version 2, and position, rate and id from version 3. Zeros from a
// failed read may already be in the node, so it is valid only when the result is true.
bool LegacyProjectReader::ReadBookmark(LegacyBookmark* out)
{
    BookmarkNode& b = out->node;
    b.shown = 1;
    b.order = 0xFFFF;
    if (version_ == 1) {
        b.name = FixedText();
        b.fileName = FixedText();
    } else {
        b.name = String();
        b.fileName = String();
    }
    if (version_ <= 2) {
        b.milliseconds = I32();
        out->millisecondsOnly = true;
    } else {
        b.position = Position();
        b.rate = U32();
        b.id = U32();
        b.milliseconds = ProjectMillisecondsFromFrames(b.position, b.rate);
    }
    b.shown = U8();
    b.creationTime = I32();
    return ok_;
}

// keep false reads the sound past (a legacy region's).
int LegacyProjectReader::ReadSound(LCutListAudio* sound, bool keep)
{
    // An auto-save stores references to cached audio instead of samples: a short header and then
    // segments of 22 bytes, made of a 2-byte id, 8-byte length, 4-byte gain and 8-byte offset.
    if (request_.autoSave) {
        const int32_t rate = int32_t(U32());
        const uint8_t channels = U8();
        const uint8_t flag = U8();
        const int32_t count = I32();
        constexpr uint64_t kSegmentBytes = 22;
        if (!ok_ || count < 0 || uint64_t(count) * kSegmentBytes > Left())
            return kProjectFailed;
        // With keep false the sound may be null, as it is for regions in Run, so this return must
        // stay ahead of any use of it.
        if (!keep)
            return Skip(uint64_t(count) * kSegmentBytes) ? kProjectWritten : kProjectFailed;
        sound->Clear();
        sound->SetFormat(rate, channels);
        sound->SetFlag(flag);
        for (int32_t i = 0; i < count; ++i) {
            LCutListSegment segment;
            segment.id = uint16_t(Unsigned(2));
            segment.length = I64();
            segment.gain = F32();
            segment.offset = I64();
            if (!ok_ || segment.length < 0 || segment.length > INT64_MAX - sound->GetLength())
                return kProjectFailed;
            // Keeps both offset + length and offset - length within 64 bits: for a length of 100
            // the offset may lie between -(INT64_MAX - 100) and INT64_MAX - 100. The test before
            // it has already made sure that the length is not negative.
            const LSoundTime room = INT64_MAX - segment.length;
            if (segment.offset > room || segment.offset < -room)
                return kProjectFailed;
            sound->AppendSegment(segment);
        }
        return kProjectWritten;
    }
    const int32_t rate = int32_t(U32());
    const uint8_t channels = U8();
    // The width of the frame count goes with float_, not with wide_, which governs positions.
    const int64_t frames = float_ ? I64() : int64_t(I32());
    if (!ok_ || frames < 0)
        return kProjectFailed;
    // Counts come from the file: they must fit in the bytes that are left.
    const uint64_t frameBytes = uint64_t(channels) * 4;
    // Dividing what is left avoids a product that could overflow, and makes the multiplication
    // below exact. With 0 channels the division is skipped and the size is 0.
    if (frameBytes && uint64_t(frames) > Left() / frameBytes)
        return kProjectFailed;
    const uint64_t bytes = uint64_t(frames) * frameBytes;
    if (!keep)
        return Skip(bytes) ? kProjectWritten : kProjectFailed;
    // A sound with channels but no frames is accepted even without a valid rate; the function then
    // returns without touching it, so a document keeps the 44100 Hz mono set in Run. No channels,
    // or frames without a valid rate, fail.
    if (channels == 0 || rate < 1)
        return frames == 0 && channels != 0 ? kProjectWritten : kProjectFailed;
    // The samples go into a separate cut list, so the caller's sound is replaced only after
    // everything was copied.
    LCutListAudio rendered;
    int result = kProjectWritten;
    {
        LSoundSink sink;
        CreateAudioCacheSink(sink, &rendered, rate, channels);
        if (sink.IsEmpty() || sink->HasFailed())
            return kProjectFailed;
        std::vector<uint8_t> raw(size_t(kBlockFrames * LSoundTime(frameBytes)));
        std::vector<float> block(size_t(kBlockFrames) * channels);
        for (int64_t at = 0; at < frames;) {
            if (task_ && task_->IsCancelled()) {
                result = kProjectCancelled;
                break;
            }
            const int64_t n = std::min<int64_t>(kBlockFrames, frames - at);
            const size_t values = size_t(n) * channels;
            if (!Bytes(raw.data(), values * 4)) {
                result = kProjectFailed;
                break;
            }
            for (size_t i = 0; i < values; ++i) {
                const uint8_t* p = &raw[i * 4];
                // The four bytes are combined lowest first regardless of the machine's byte order.
                // In the float layout these bits are the sample itself; otherwise they are a
                // signed integer that is scaled, 524287 giving 1.0.
                const uint32_t bits =
                    uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
                if (float_)
                    memcpy(&block[i], &bits, 4);
                else
                    block[i] = float(double(int32_t(bits)) / 524287.0);
            }
            sink->Write(block.data(), n);
            if (sink->HasFailed()) {
                result = kProjectFailed;
                break;
            }
            at += n;
        }
        if (result == kProjectWritten) {
            // Errors can also appear while the sink is being finished, so HasFailed is asked again
            // before the result counts as good.
            sink->Finish();
            if (sink->HasFailed())
                result = kProjectFailed;
        }
    }
    if (result != kProjectWritten)
        return result;
    sound->Clear();
    sound->SetFormat(rate, channels);
    for (const LCutListSegment& segment : rendered.GetSegments())
        sound->AppendSegment(segment);
    return kProjectWritten;
}

// Reads the whole file front to back; as no field carries a label or an offset, every field must
// be consumed even when its value is not needed, or all later ones would be misread.
int LegacyProjectReader::Run()
{
    version_ = U8();
    if (!ok_ || version_ == 0 || version_ > 6) {
        if (task_)
            task_->ShowMessage(
                "This file does not have the same version as this version of Klangor or it is corrupted.");
        return kProjectFailed;
    }
    // Version 6 stores both layout choices as bytes, version 5 implies both, and older versions
    // have neither. They must be set before the first Position or ReadSound call, whose field
    // widths depend on them.
    if (version_ == 6) {
        float_ = U8() != 0;
        wide_ = U8() != 0;
    } else if (version_ == 5) {
        float_ = wide_ = true;
    }
    if (task_)
        task_->SetStatusText("Loading files...", 1);
    const unsigned count = U8();
    for (unsigned i = 0; i < count; ++i) {
        if (!ok_)
            return kProjectFailed;
        KREditDocumentPtr document = KREditDocumentPtr::Adopt(new KREditDocument(nullptr, LCutListAudio()));
        document->sound.SetFormat(44100, 1);
        document->modified = 0;
        document->projectModified = 0;
        if (version_ == 1) {
            document->path = FixedText();
            // Version 1 has a second field of 260 bytes after the path, which is passed over.
            Skip(260);
        } else {
            document->path = String();
        }
        document->cursor = Position();
        document->selectionStart = Position();
        document->selectionEnd = Position();
        document->viewStart = Position();
        document->viewEnd = Position();
        if (version_ >= 4) {
            document->modified = U8() != 0;
            document->projectModified = U8() != 0;
        }
        std::vector<LegacyBookmark> bookmarks;
        if (version_ >= 2) {
            // The count is one byte except in version 6. The smallest record is version 2's with
            // two empty texts: 1 + 1 bytes of length, 4 of milliseconds, 1 flag and 4 of time, 11
            // in all.
            const uint32_t marks = version_ == 6 ? U32() : U8();
            // Each record takes at least 11 bytes: no count larger than the file holds.
            if (!ok_ || uint64_t(marks) > Left() / 11)
                return kProjectFailed;
            for (uint32_t m = 0; m < marks; ++m) {
                LegacyBookmark b;
                if (!ReadBookmark(&b))
                    return kProjectFailed;
                bookmarks.push_back(std::move(b));
            }
        }
        const int result = ReadSound(&document->sound, true);
        if (result != kProjectWritten)
            return kProjectFailed;
        // The bookmarks stand before the sound in the file but need its rate, so they wait in the
        // vector until it has been read: 1500 ms at 44100 Hz become frame 66150.
        for (LegacyBookmark& b : bookmarks) {
            if (b.millisecondsOnly) {
                b.node.rate = uint32_t(std::max(document->sound.GetRate(), 0));
                b.node.position = ProjectFramesFromMilliseconds(b.node.milliseconds, b.node.rate);
            }
            document->bookmarks.push_back(std::move(b.node));
        }
        project_.AddDocument(document, true);
        if (task_)
            task_->SetProgress(double(i + 1) / double(count));
    }
    if (!ok_)
        return kProjectFailed;
    if (!request_.autoSave)
        project_.modified = false;
    // Version 1 keeps its bookmarks in one list after all documents, so they can be handed out
    // only now. Each goes to every document whose file name matches without regard to case or
    // folder; one that matches none is dropped.
    if (version_ == 1) {
        U8();
        const unsigned marks = U8();
        for (unsigned m = 0; m < marks; ++m) {
            LegacyBookmark b;
            if (!ReadBookmark(&b))
                return kProjectFailed;
            const std::string name = NamePart(b.node.fileName);
            for (const KREditDocumentPtr& document : project_.documents) {
                if (strcasecmp(NamePart(document->path).c_str(), name.c_str()) != 0)
                    continue;
                // Each match gets its own copy, because the frame position depends on the rate of
                // that document's sound.
                BookmarkNode node = b.node;
                node.rate = uint32_t(std::max(document->sound.GetRate(), 0));
                node.position = ProjectFramesFromMilliseconds(node.milliseconds, node.rate);
                document->bookmarks.push_back(std::move(node));
            }
        }
    }
    if (task_)
        task_->SetStatusText("Loading regions...", 1);
    // Regions of these versions are read past and not added to the project. They still have to be
    // walked field by field, since an auto-save has its path behind them.
    const unsigned regions = U8();
    for (unsigned r = 0; r < regions; ++r) {
        if (version_ == 1) {
            FixedText();
            FixedText();
        } else {
            String();
            String();
        }
        Position();
        Position();
        if (!ok_ || ReadSound(nullptr, false) != kProjectWritten)
            return kProjectFailed;
    }
    if (!ok_)
        return kProjectFailed;
    // In an auto-save the last field names the project it belongs to, and that becomes the path;
    // otherwise it is the path the file was opened by.
    if (request_.autoSave) {
        const std::string path = String();
        if (!ok_)
            return kProjectFailed;
        project_.path = path;
    } else {
        project_.path = request_.path;
    }
    return kProjectWritten;
}

// Takes a shared lock without waiting: other readers may hold theirs at the same time, while an
// exclusive lock held elsewhere makes this return -1 at once. On success the caller owns the
// descriptor, and closing it gives up the lock.
int OpenShared(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (flock(fd, LOCK_SH | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

int ReadProjectEditList(LTaskContext* task, LSDFReader* sdf, const LSDFChunk& chunk, LCutListAudio* sound,
                        const std::function<uint16_t(uint16_t)>& mapId)
{
    // The reader needs a project to refer to, but ReadEditList writes to the sound alone, so an
    // empty one serves. The file is null for the same reason: edit lists are read through the SDF
    // reader.
    KRProject unused;
    ProjectLoadRequest request;
    request.project = &unused;
    ChunkProjectReader reader(task, request, nullptr, sdf);
    reader.mapId = mapId;
    return reader.ReadEditList(chunk, sound);
}

// The SDF layout is tried first, and once it opens its result is final: a damaged chunk project is
// not tried again as an old one.
int ReadProjectFile(LTaskContext* task, const ProjectLoadRequest& request)
{
    if (!request.project || request.path.empty())
        return kProjectFailed;
    LFileHandle file(OpenShared(request.path));
    if (!file.IsOpen())
        return kProjectFailed;
    {
        // The block ends the buffer and the SDF reader before the descriptor they use is closed
        // below.
        LBufferedFile buffered(file.Descriptor());
        LSDFReader sdf;
        if (sdf.Open(&buffered, kSDFTypeProject)) {
            ChunkProjectReader reader(task, request, &buffered, &sdf);
            return reader.Run();
        }
    }
    file.Reset();
    if (task)
        task->SetStatusText("Loading Project", 0);
    // A fresh descriptor starts at byte 0, whereas the SDF attempt may have moved the first one;
    // the byte reader expects the version number as its first byte.
    LFileHandle again(OpenShared(request.path));
    struct stat st;
    if (!again.IsOpen() || fstat(again.Descriptor(), &st) != 0) {
        ShowMessageFormatted(task, "Cannot open the file \"%s\" for reading.", request.path.c_str());
        return kProjectFailed;
    }
    // The size from fstat is the limit against which the reader holds every count and length.
    LegacyProjectReader reader(task, request, again.Descriptor(), uint64_t(st.st_size));
    return reader.Run();
}
