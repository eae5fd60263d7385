/*
 * Writes a project into a temporary file beside the target and commits it over the target once the
 * content is complete. WriteProjectFile handles the locks, the temporary file and a copy of the
 * changed flags; ProjectWriter then emits one nested chunk stream in a fixed order: files,
 * regions, settings. An Outcome passed down by pointer carries a cancel or failure back up, and
 * the steps stop once it has ended. An auto-save takes the same path but stores edit lists instead
 * of samples and leaves the changed flags alone. An aborted run leaves its containers open,
 * because its file is deleted.
 */
#include "editor/projects/project_writer.h"

#include "audio/storage/cache_streams.h"
#include "core/files/buffered_file.h"
#include "core/files/file_handle.h"
#include "core/files/file_lock.h"
#include "core/files/replace_file.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "core/text/paths.h"
#include "core/threads/task_context.h"
#include "editor/files/file_names.h"
#include "editor/filewindow/edit_document.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Counted in frames, not values: a stereo block holds 16384 floats, or 65536 bytes.
constexpr uint64_t kSampleBlockFrames = 8192;
constexpr uint64_t kTagFileBlock = 8192;
constexpr auto kProgressInterval = std::chrono::milliseconds(200);

// Turns a stored chunk order into the signed form the chunk writer takes: all ones becomes -1, and
// a value such as 3 stays 3.
int32_t Order(uint32_t order)
{
    return order == 0xFFFFFFFFu ? -1 : int32_t(order);
}

// Bookmarks keep their order in 16 bits, so the marker is 0xFFFF here. Without the test it would
// widen to 65535 and pass for a real position.
int32_t BookmarkOrder(uint16_t order)
{
    return order == 0xFFFF ? -1 : int32_t(order);
}

// A result of 1 or 2 ends the write at once.
struct Outcome
{
    int result = kProjectWritten;
    bool Ended() const { return result != kProjectWritten; }
};

// The file a tag value names when it is a file of the set's own folder: the
// folder, a '/' and a plain name. Anything else (deeper paths, "..") is text.
bool IsTagFolderFile(const char* value, const char* folder)
{
    if (!value || !folder || !*folder)
        return false;
    // With folder "/tmp/t/" the trailing slash is dropped and n becomes 6. "/tmp/t/a.png" then has
    // its '/' at index 6 and leaves "a.png", while "/tmp/t2/a.png" fails at that index.
    size_t n = strlen(folder);
    while (n > 1 && folder[n - 1] == '/')
        --n;
    // Reading value[n] stays inside the string: a match over n characters means value has at least
    // n, so index n is at worst its terminator.
    if (strncmp(value, folder, n) != 0 || value[n] != '/')
        return false;
    const char* name = value + n + 1;
    return *name && !strchr(name, '/') && strcmp(name, "..") != 0 && strcmp(name, ".") != 0;
}

std::string ExtensionOf(const char* path)
{
    // The search for the dot starts after the last slash, so "/a.b/cover" gives an empty string
    // and not ".b/cover". The dot is part of the result: "x.tar.gz" gives ".gz".
    const char* slash = strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    const char* dot = strrchr(name, '.');
    return dot ? std::string(dot) : std::string();
}

class ProjectWriter
{
public:
    // Keeps references to the request and its project, so both must outlive the writer and
    // request.project must not be null; WriteProjectFile tests that first.
    ProjectWriter(LTaskContext* task, const KRProjectSaveRequest& request, LFileHandle* file)
        : task_(task), request_(request), project_(*request.project), file_(file)
    {
    }

    int Run();

private:
    // Records the cancel in the outcome as well as returning it, so a caller can simply leave.
    // Without a task the write cannot be cancelled.
    bool Cancelled(Outcome* outcome)
    {
        if (task_ && task_->IsCancelled()) {
            outcome->result = kProjectCancelled;
            return true;
        }
        return false;
    }
    // Returns true when the write may go on. It also asks the chunk writer whether it is still
    // usable, so a failure there counts even when the last call reported success.
    bool Check(bool ok, Outcome* outcome)
    {
        if (!ok || !sdf_.Usable())
            outcome->result = kProjectFailed;
        return !outcome->Ended();
    }
    void Status(LTaskContext* task, const std::string& text, int line)
    {
        if (task)
            task->SetStatusText(text.c_str(), line);
    }

    void WriteFiles(Outcome* outcome);
    void WriteDocument(KREditDocument* document, int32_t group, LTaskContext* sub, Outcome* outcome);
    void WriteBookmarks(KREditDocument* document, Outcome* outcome);
    void WriteEditList(KREditDocument* document, Outcome* outcome);
    void WriteSamples(KREditDocument* document, LTaskContext* sub, Outcome* outcome);
    void WriteTags(KREditDocument* document, LTaskContext* sub, Outcome* outcome);
    bool WriteKeptChunkTag(const std::string& key, const char* value);
    bool WriteFileTag(const std::string& key, const char* value, LTaskContext* sub, Outcome* outcome);
    void WriteRegions(Outcome* outcome);

    LTaskContext* task_;
    const KRProjectSaveRequest& request_;
    KRProject& project_;
    LFileHandle* file_;
    LSDFWriter sdf_;
    // Both are in frames. total_ starts at 1 and is never set to 0, since it divides the progress
    // shares; done_ is the part already finished.
    double total_ = 1;
    double done_ = 0;
};

int ProjectWriter::Run()
{
    if (!sdf_.Open(file_, kSDFTypeProject, kSDFFlagsProject, &project_.keptRoot))
        return kProjectFailed;

    // Progress is weighted by length: documents of 600 and 300 frames and a region of 100 give
    // shares of 0.6, 0.3 and 0.1.
    double total = 0;
    for (const KREditDocumentPtr& document : project_.documents)
        if (document)
            total += double(document->sound.GetLength());
    for (const RegionNode& region : project_.regions)
        total += double(region.end - region.start);
    // A project with no frames at all would otherwise divide by zero in each share.
    total_ = total == 0 ? 1 : total;
    if (task_) {
        task_->SetStatusText("Saving files...", 0);
        task_->SetProgress(0);
    }

    Outcome outcome;
    WriteFiles(&outcome);
    if (outcome.Ended())
        return outcome.result;
    WriteRegions(&outcome);
    if (outcome.Ended())
        return outcome.result;

    const bool full = !request_.autoSave;
    if (request_.autoSave) {
        // WriteRegions leaves the region list open on success, so both branches here must end it
        // before any further chunk. The auto-save then adds the project's own path, as its file
        // lies under request_.path.
        if (!Check(sdf_.EndContainer(kProjectRegionList), &outcome) ||
            !Check(sdf_.WriteText(kProjectAutoSavePath, project_.path.c_str()), &outcome))
            return outcome.result;
    } else {
        // Cleared before the file is finished; if a later step of this run fails, WriteProjectFile
        // puts the old value back.
        project_.regionsModified = false;
        if (!Check(sdf_.EndContainer(kProjectRegionList), &outcome))
            return outcome.result;
    }
    if (!Check(sdf_.WriteByte(kProjectLosslessMode, project_.losslessMode ? 1 : 0), &outcome))
        return outcome.result;
    if (full)
        project_.settingsModified = false;
    // A project without bookmarks stores 0 even when the list is switched on, so the flag in the
    // file implies at least one bookmark.
    const bool shown = project_.CountBookmarks() != 0 && project_.bookmarkListShown;
    if (!Check(sdf_.WriteByte(kProjectBookmarkListShown, shown ? 1 : 0), &outcome))
        return outcome.result;
    // The content counts as written only after Close succeeds. The changed flags of a full save
    // are already cleared by now, which is why the caller keeps copies of them.
    if (!sdf_.Close())
        return kProjectFailed;
    return kProjectWritten;
}

void ProjectWriter::WriteFiles(Outcome* outcome)
{
    if (!Check(sdf_.BeginContainer(kProjectFileList, &project_.keptFileList, Order(project_.fileListOrder)),
               outcome))
        return;
    KRProjectWindowWalk* walk = request_.windows;
    if (walk) {
        // There is no return between the lock and the unlock: a cancel or failure only ends the
        // loops through the outcome, so the windows are unlocked on those paths too.
        walk->LockWindows();
        const size_t containers = walk->ContainerCount();
        for (size_t c = 0; c < containers && !outcome->Ended(); ++c) {
            // Windows closed by a handler meanwhile stay in the list, marked.
            for (size_t w = 0; w < walk->WindowCount(c) && !outcome->Ended(); ++w) {
                if (Cancelled(outcome))
                    break;
                // The counted pointer holds the document for the whole of its write, even if its
                // window is closed meanwhile. A null one is skipped and leaves no record.
                KREditDocumentPtr document = walk->DocumentAt(c, w);
                if (!document)
                    continue;
                const double share = double(document->sound.GetLength()) / total_;
                // Maps the document's own 0 to 1 onto its slice of the whole. With 600 of 1000
                // frames done and 300 to write, the slice runs from 0.6 to 0.9.
                LSubTaskContext sub(task_, done_ / total_, share);
                // The container's index becomes the group number, so documents from one container
                // share a group in the file. Without a task the sub-context is not handed on, and
                // the callees skip their progress calls.
                WriteDocument(document.Get(), int32_t(c), task_ ? &sub : nullptr, outcome);
                done_ += double(document->sound.GetLength());
            }
        }
        walk->UnlockWindows();
    }
    if (outcome->Ended())
        return;
    if (!request_.autoSave)
        project_.modified = false;
    Check(sdf_.EndContainer(kProjectFileList), outcome);
}

void ProjectWriter::WriteDocument(KREditDocument* document, int32_t group, LTaskContext* sub, Outcome* outcome)
{
    // Must come before the record is written: a full save then stores 0 for this flag, while an
    // auto-save stores the value the document still has.
    if (!request_.autoSave)
        document->projectModified = 0;
    // Holds the group only while the document is being written. It returns to -1 at the end of
    // this method or, after an aborted run, in WriteProjectFile.
    document->projectIndex = group;
    Status(sub, "Saving file: '" + FileTitle(document->path) + "'", 0);

    const uint32_t* order = document->chunkOrder;
    // The && chain stops at the first chunk that fails. The order values are the places held in
    // the document's chunkOrder, one slot for each chunk.
    bool ok = sdf_.BeginContainer(kProjectFileRecord, &document->keptProjectChunks,
                                  Order(order[kProjectOrderRecord])) &&
              sdf_.WriteText(kProjectFilePath, document->path.c_str(), Order(order[kProjectOrderPath])) &&
              sdf_.WriteUInt32(kProjectFileGroup, uint32_t(document->projectIndex), Order(order[kProjectOrderGroup])) &&
              sdf_.WriteUInt64(kProjectFileCursor, uint64_t(document->cursor), Order(order[kProjectOrderCursor])) &&
              sdf_.WriteUInt64(kProjectFileSelectionStart, uint64_t(document->selectionStart),
                               Order(order[kProjectOrderSelectionStart])) &&
              sdf_.WriteUInt64(kProjectFileSelectionEnd, uint64_t(document->selectionEnd),
                               Order(order[kProjectOrderSelectionEnd])) &&
              sdf_.WriteUInt64(kProjectFileViewStart, uint64_t(document->viewStart),
                               Order(order[kProjectOrderViewStart])) &&
              sdf_.WriteUInt64(kProjectFileViewEnd, uint64_t(document->viewEnd), Order(order[kProjectOrderViewEnd])) &&
              sdf_.WriteByte(kProjectFileModified, document->modified ? 1 : 0, Order(order[kProjectOrderModified])) &&
              sdf_.WriteByte(kProjectFileProjectModified, document->projectModified ? 1 : 0,
                             Order(order[kProjectOrderProjectModified]));
    if (!Check(ok, outcome))
        return;
    Status(sub, "Saving bookmarks...", 1);
    WriteBookmarks(document, outcome);
    if (outcome->Ended())
        return;
    // An edit list names cache ids and holds no audio, so it is quick to write but depends on the
    // cache. The samples make the project file complete by itself.
    if (request_.autoSave)
        WriteEditList(document, outcome);
    else
        WriteSamples(document, sub, outcome);
    if (outcome->Ended())
        return;
    WriteTags(document, sub, outcome);
    if (outcome->Ended())
        return;
    if (!Check(sdf_.EndContainer(kProjectFileRecord), outcome))
        return;
    if (sub)
        sub->SetProgress(1.0);
    document->projectIndex = -1;
}

void ProjectWriter::WriteBookmarks(KREditDocument* document, Outcome* outcome)
{
    // Written even when there are no bookmarks, which leaves an empty container in the record.
    if (!Check(sdf_.BeginContainer(kProjectFileBookmarks, &document->keptBookmarkChunks,
                                   Order(document->chunkOrder[kProjectOrderBookmarks])),
               outcome))
        return;
    for (const BookmarkNode& b : document->bookmarks) {
        if (Cancelled(outcome))
            return;
        // The eight-byte write takes an address, so the time is first copied into a variable of
        // exactly 64 bits.
        const int64_t created = b.creationTime;
        const bool ok =
            sdf_.BeginContainer(kProjectBookmark, &b.kept, BookmarkOrder(b.order)) &&
            sdf_.WriteText(kProjectBookmarkName, b.name.c_str()) &&
            sdf_.WriteText(kProjectBookmarkFileName, b.fileName.c_str()) &&
            sdf_.WriteUInt64(kProjectBookmarkPosition, uint64_t(b.position)) &&
            sdf_.WriteUInt32(kProjectBookmarkRate, b.rate) && sdf_.WriteUInt32(kProjectBookmarkId, b.id) &&
            sdf_.WriteUInt32(kProjectBookmarkFlag, b.shown) &&
            sdf_.WriteEightBytes(kProjectBookmarkCreated, &created) && sdf_.EndContainer(kProjectBookmark);
        if (!Check(ok, outcome))
            return;
    }
    Check(sdf_.EndContainer(kProjectFileBookmarks), outcome);
}

void ProjectWriter::WriteEditList(KREditDocument* document, Outcome* outcome)
{
    LCutListAudio& sound = document->sound;
    bool ok = sdf_.BeginContainer(kProjectFileEditList, &sound.KeptChunks(),
                                  Order(document->chunkOrder[kProjectOrderSound])) &&
              sdf_.WriteUInt32(kProjectSoundRate, uint32_t(sound.GetRate())) &&
              sdf_.WriteUInt32(kProjectSoundChannels, sound.GetChannels());
    if (!Check(ok, outcome))
        return;
    for (const LCutListSegment& segment : sound.GetSegments()) {
        if (Cancelled(outcome))
            return;
        const uint64_t offset = uint64_t(segment.offset);
        const uint64_t length = uint64_t(segment.length);
        // The gain as fixed point with 24 fraction bits, cut toward zero: 1.0 gives 16777216 and
        // 0.5 gives 8388608. Going through int64_t below keeps a negative gain defined: -1.0 wraps
        // to 4278190080.
        const double fixed = std::trunc(double(segment.gain) * 16777216.0);
        // Offset and length are stored in 64 bits and again as their low 32 bits, and the gain as
        // a float and in fixed point. An offset of 4294967301 has the low half 5.
        ok = sdf_.BeginContainer(kProjectSegment, &segment.kept) &&
             sdf_.WriteUInt32(kProjectSegmentCacheId, segment.id) && sdf_.WriteUInt64(kProjectSegmentOffset, offset) &&
             sdf_.WriteUInt64(kProjectSegmentLength, length) &&
             sdf_.WriteUInt32(kProjectSegmentOffsetLow, uint32_t(offset)) &&
             sdf_.WriteUInt32(kProjectSegmentLengthLow, uint32_t(length)) &&
             sdf_.WriteFloat(kProjectSegmentGain, segment.gain) &&
             sdf_.WriteUInt32(kProjectSegmentGainFixed, uint32_t(int64_t(fixed))) &&
             sdf_.EndContainer(kProjectSegment);
        if (!Check(ok, outcome))
            return;
    }
    Check(sdf_.EndContainer(kProjectFileEditList), outcome);
}

void ProjectWriter::WriteSamples(KREditDocument* document, LTaskContext* sub, Outcome* outcome)
{
    LCutListAudio& sound = document->sound;
    const uint8_t channels = sound.GetChannels();
    const LSoundTime frames = sound.GetLength();
    // The length goes out before the samples, and the loop below must supply exactly that many
    // frames. The raw chunk stays open across many writes, so the sound is never held in memory as
    // a whole.
    bool ok = sdf_.BeginContainer(kProjectFileSamples, &sound.KeptChunks(),
                                  Order(document->chunkOrder[kProjectOrderSound])) &&
              sdf_.WriteUInt32(kProjectSoundRate, uint32_t(sound.GetRate())) &&
              sdf_.WriteUInt32(kProjectSoundChannels, channels) &&
              sdf_.WriteUInt64(kProjectSoundLength, uint64_t(frames)) &&
              sdf_.BeginChunk(kProjectSoundSamples, kSDFRaw);
    if (!Check(ok, outcome))
        return;
    // The stream reads a copy of the list, so an edit meanwhile cannot reach it.
    LSoundSource source;
    CreateCutListSource(source, sound);
    // Sized for at least one channel, so the buffer is not empty even for a sound with none; the
    // number of values written still follows the real channel count.
    std::vector<float> block(size_t(kSampleBlockFrames) * (channels ? channels : 1));
    auto last = std::chrono::steady_clock::now();
    for (LSoundTime at = 0; at < frames;) {
        if (Cancelled(outcome))
            return;
        // The last block is cut to what remains: 20000 frames go out as 8192, 8192 and 3616.
        const LSoundTime n = std::min<LSoundTime>(LSoundTime(kSampleBlockFrames), frames - at);
        const size_t values = size_t(n) * channels;
        // Without a stream the frames are written as silence, so the chunk still has the size that
        // the stored length promises.
        if (source.IsEmpty())
            std::fill(block.begin(), block.begin() + long(values), 0.0f);
        else
            source->Read(block.data(), n);
        if (!Check(sdf_.Write(block.data(), values * sizeof(float)), outcome))
            return;
        at += n;
        const auto now = std::chrono::steady_clock::now();
        // Limits progress calls to one per interval. The division is sound because the loop body
        // runs only when frames is above zero.
        if (sub && now - last >= kProgressInterval) {
            sub->SetProgress(double(at) / double(frames));
            last = now;
        }
    }
    // The inner chunk has to end before the container around it.
    ok = sdf_.EndChunk(kProjectSoundSamples) && sdf_.EndContainer(kProjectFileSamples);
    Check(ok, outcome);
}

// Each entry holds its key and one of three bodies: a chunk kept from an earlier read, the content
// of a file in the set's folder, or plain text. One entry that cannot be written fails the whole
// save.
void ProjectWriter::WriteTags(KREditDocument* document, LTaskContext* sub, Outcome* outcome)
{
    if (!Check(sdf_.BeginContainer(kProjectTagSet), outcome))
        return;
    const LStringMap& map = document->tags.Map();
    const size_t count = map.Count();
    const char* folder = document->tags.PictureFolder();
    size_t index = 0;
    for (LStringMapNode* node = map.First(); node; node = LStringMap::Next(node), ++index) {
        if (Cancelled(outcome))
            return;
        if (sub && count)
            sub->SetProgress(double(index) / double(count));
        const std::string& key = node->key;
        const char* value = node->value ? node->value->c_str() : nullptr;
        // Tested first, because the value of such a key is also a path and might otherwise be
        // embedded as a plain file. The prefix is removed from the stored key: "sdf/abc" is
        // written as "abc".
        if (key.compare(0, 4, "sdf/") == 0) {
            if (!WriteKeptChunkTag(key.substr(4), value)) {
                outcome->result = kProjectFailed;
                return;
            }
        } else if (IsTagFolderFile(value, folder)) {
            if (!WriteFileTag(key, value, sub, outcome)) {
                // WriteFileTag may already have recorded a cancel, which must not be turned into a
                // failure.
                if (!outcome->Ended())
                    outcome->result = kProjectFailed;
                return;
            }
        } else {
            // A missing value is stored as empty text, so the key still gets an entry.
            const bool ok = sdf_.BeginContainer(kProjectTagEntry) && sdf_.WriteText(1, key.c_str()) &&
                            sdf_.WriteText(2, value ? value : "") && sdf_.EndContainer(kProjectTagEntry);
            if (!Check(ok, outcome))
                return;
        }
    }
    Check(sdf_.EndContainer(kProjectTagSet), outcome);
}

// A chunk a project held in a tag entry, kept as a one-chunk file: written
// back exactly as it was read.
bool ProjectWriter::WriteKeptChunkTag(const std::string& key, const char* value)
{
    if (!value || !*value)
        return false;
    LFileHandle file(open(value, O_RDONLY | O_CLOEXEC));
    // Does not wait: if another holder has an exclusive lock on the file, the entry fails at once,
    // unlike the retry in WriteFileTag.
    if (!file.IsOpen() || flock(file.Descriptor(), LOCK_SH | LOCK_NB) != 0)
        return false;
    LBufferedFile buffered(file.Descriptor());
    LSDFReader reader;
    if (!reader.Open(&buffered, kSDFTypeEmbeddedFile))
        return false;
    LSDFChunkIterator it;
    if (!reader.BeginRoot(&it))
        return false;
    const LSDFChunk chunk = it.Current();
    std::vector<uint8_t> data;
    // An empty chunk is valid: the read is skipped, and the chunk is written back below with its
    // id and type but no data.
    if (chunk.length && !reader.ReadData(chunk, &data))
        return false;
    return sdf_.BeginContainer(kProjectTagEntry) && sdf_.WriteText(1, key.c_str()) &&
           sdf_.BeginChunk(chunk.id, chunk.type) && (data.empty() || sdf_.Write(data.data(), data.size())) &&
           sdf_.EndChunk(chunk.id) && sdf_.EndContainer(kProjectTagEntry);
}

bool ProjectWriter::WriteFileTag(const std::string& key, const char* value, LTaskContext* sub, Outcome* outcome)
{
    LFileHandle file(open(value, O_RDONLY | O_CLOEXEC));
    if (!file.IsOpen())
        return false;
    // Returns 1 for a cancel while waiting, which is passed on as such; any other nonzero result
    // is a failure.
    const int locked = LockFileWithRetry(task_, file.Descriptor(), LOCK_SH, kLockTimeoutFile);
    if (locked == 1) {
        outcome->result = kProjectCancelled;
        return false;
    }
    if (locked != 0)
        return false;
    // The size serves only the progress; the copy itself runs to the end of the file. The second
    // seek returns to the start, without which nothing would be read.
    const off_t size = lseek(file.Descriptor(), 0, SEEK_END);
    if (size < 0 || lseek(file.Descriptor(), 0, SEEK_SET) != 0)
        return false;
    const std::string extension = ExtensionOf(value);
    // The file sits in a nested container as its extension, dot included, and its raw bytes. The
    // path itself is not stored.
    if (!(sdf_.BeginContainer(kProjectTagEntry) && sdf_.WriteText(1, key.c_str()) && sdf_.BeginContainer(3) &&
          sdf_.WriteText(1, extension.c_str()) && sdf_.BeginChunk(2, kSDFRaw)))
        return false;
    std::vector<uint8_t> piece(kTagFileBlock);
    uint64_t copied = 0;
    for (;;) {
        const ssize_t n = read(file.Descriptor(), piece.data(), piece.size());
        // A read interrupted by a signal is repeated; a short read needs no special care, since
        // only the n bytes received are written.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (!sdf_.Write(piece.data(), uint64_t(n)))
            return false;
        copied += uint64_t(n);
        if (sub && size > 0)
            sub->SetProgress(double(copied) / double(size));
    }
    // Ends the three open levels from the inside out: data, file container, tag entry.
    return sdf_.EndChunk(2) && sdf_.EndContainer(3) && sdf_.EndContainer(kProjectTagEntry);
}

// Writes the regions but does not end their list; Run does that, after clearing the regions'
// changed flag in a full save.
void ProjectWriter::WriteRegions(Outcome* outcome)
{
    if (task_)
        task_->SetStatusText("Saving regions...", 0);
    if (!Check(sdf_.BeginContainer(kProjectRegionList, &project_.keptRegionList, Order(project_.regionListOrder)),
               outcome))
        return;
    for (const RegionNode& region : project_.regions) {
        if (Cancelled(outcome))
            return;
        // No samples are written for a region. Its length only gives it a share of the progress,
        // matching what Run added to the total.
        const double span = double(region.end - region.start);
        LSubTaskContext sub(task_, done_ / total_, span / total_);
        if (task_)
            sub.SetStatusText(("Saving region: " + region.name).c_str(), 0);
        // The bounds are stored both in milliseconds and in frames, taken from the region's own
        // fields with no conversion here.
        const bool ok = sdf_.BeginContainer(kProjectRegion, &region.kept, Order(region.order)) &&
                        sdf_.WriteText(kProjectRegionName, region.name.c_str()) &&
                        sdf_.WriteText(kProjectRegionFileName, region.fileName.c_str()) &&
                        sdf_.WriteUInt64(kProjectRegionStartMs, uint64_t(region.startMilliseconds)) &&
                        sdf_.WriteUInt64(kProjectRegionEndMs, uint64_t(region.endMilliseconds)) &&
                        sdf_.WriteUInt64(kProjectRegionStart, uint64_t(region.start)) &&
                        sdf_.WriteUInt64(kProjectRegionEnd, uint64_t(region.end)) &&
                        sdf_.WriteUInt32(kProjectRegionRate, region.rate) &&
                        sdf_.WriteUInt32(kProjectRegionAttribute, uint32_t(region.colourId)) &&
                        sdf_.WriteUInt32(kProjectRegionKind, uint32_t(region.value2)) &&
                        sdf_.EndContainer(kProjectRegion);
        if (!Check(ok, outcome))
            return;
        done_ += span;
        if (task_)
            sub.SetProgress(1.0);
    }
}

} // namespace

int WriteProjectFile(LTaskContext* task, const KRProjectSaveRequest& request)
{
    if (!request.project || request.path.empty())
        return kProjectFailed;
    const std::string target = ResolveWriteTarget(request.path.c_str());
    // Another instance reading or writing the project holds its lock.
    LFileHandle existing(open(target.c_str(), O_RDONLY | O_CLOEXEC));
    // The handle lives until the function returns, so the lock spans the writing and the commit. A
    // target that does not exist yet gives no handle and skips the lock.
    if (existing.IsOpen() && LockFileWithRetry(existing.Descriptor(), LOCK_EX, kLockTimeoutFile) != 0)
        return kProjectFailed;
    const std::string temp = MakeSiblingTempFile(target.c_str());
    if (temp.empty())
        return kProjectFailed;
    int result;
    {
        // Opened without O_CREAT, so the temporary file must already exist. The enclosing block
        // ends the handle's life before the file is deleted or committed.
        LFileHandle file(open(temp.c_str(), O_RDWR | O_CLOEXEC));
        if (!file.IsOpen() || flock(file.Descriptor(), LOCK_EX | LOCK_NB) != 0) {
            unlink(temp.c_str());
            return kProjectFailed;
        }
        // A save that does not land leaves the project marked as changed, so
        // the next close still asks about it.
        KRProject& project = *request.project;
        // The counted pointers keep these documents alive until the flags are put back, even if a
        // window closes during the save.
        std::vector<std::pair<KREditDocumentPtr, uint8_t>> flags;
        for (const KREditDocumentPtr& document : project.documents)
            if (document)
                flags.emplace_back(document, document->projectModified);
        const bool filesModified = project.modified, regionsModified = project.regionsModified,
                   settingsModified = project.settingsModified;
        ProjectWriter writer(task, request, &file);
        result = writer.Run();
        // Run clears flags as it goes, so a cancel in the third document would leave the first two
        // marked as saved. Here each document in the copied list gets its old flag back, and its
        // group index is reset.
        if (result != kProjectWritten) {
            for (auto& [document, flag] : flags) {
                document->projectModified = flag;
                document->projectIndex = -1;
            }
            project.modified = filesModified;
            project.regionsModified = regionsModified;
            project.settingsModified = settingsModified;
        }
    }
    // A cancelled or failed run removes its temporary file and leaves the target as it was.
    if (result != kProjectWritten) {
        unlink(temp.c_str());
        return result;
    }
    // The target is touched only here, after the complete content has been written and closed.
    return CommitSiblingFile(temp.c_str(), target.c_str()) ? kProjectWritten : kProjectFailed;
}
