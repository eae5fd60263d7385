/*
 * Turns a path into a shown document, taking the sound from a matching cache or else opening the
 * file and decoding it into a new one. LoadAudioFileIntoWindow fills a FileLoadRequest, hands it
 * to a LoadTask and reads the answers back from that same request: format, notice, failure text
 * and flags. After a successful load it adds tags, side-file bookmarks, tag markers and cue-sheet
 * indexes, in that order, because the last two skip positions that already hold a bookmark. A
 * failed or cancelled load returns before the document reaches the window list.
 */
#include "editor/files/file_loader.h"

#include "audio/io/ffmpeg/decoded_sample_format.h"

#include "audio/analysis/analyzer_thread.h"
#include "audio/analysis/cache_retention.h"
#include "audio/analysis/cache_reuse.h"
#include "audio/io/open/cut_file_notice.h"
#include "audio/io/open/open_sound_file.h"
#include "audio/io/wave/wave_file.h"
#include "audio/storage/audinfo.h"
#include "audio/storage/bookmark_side_file.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "audio/storage/cache_writer.h"
#include "audio/storage/lossless_mp3.h"
#include "audio/stream/sound_source.h"
#include "core/files/sdf_types.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "core/settings/unattended_run.h"
#include "core/text/formatter.h"
#include "core/text/paths.h"
#include "editor/files/file_command_host.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/dialogs/progress_window.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Stays null until SetFileTagReader is called; the window loader tests it and then leaves the
// document's tags unfilled.
LFileTagReader gTagReader = nullptr;

// Callers compare the result with literals such as ".mp3", so the key has to carry its dot and be
// in lower case.
std::string LowerExtension(const char* path)
{
    char key[260];
    GetOpenExtensionKey(key, path);
    return key;
}

// Returns a pointer into path, not a copy, so it lives only as long as path does. Both slash kinds
// split: "a/b\c.wav" gives "c.wav", a path with neither comes back whole, and one ending in a
// separator gives an empty string.
const char* FileNamePart(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

// One segment over the whole of a found cache with the given format; false
// when the cache's length cannot be read.
bool UseWholeCache(uint16_t id, LCutListAudio* sound, int32_t rate, uint8_t channels)
{
    // The cache's own rate and channel count are read only because the call delivers them; the
    // sound gets the caller's values. On failure the sound is left untouched.
    uint32_t cacheRate = 0;
    uint8_t cacheChannels = 0;
    LSoundTime frames = 0;
    if (!GetCacheAudioInfo(id, &cacheRate, &cacheChannels, &frames))
        return false;
    LCutListSegment segment;
    segment.id = id;
    segment.offset = 0;
    segment.gain = 1.0f;
    segment.length = frames;
    sound->SetSingleSegment(segment, rate, channels);
    return true;
}

// The cache an unchanged file was decoded into, or kNoCacheId.
uint16_t FindCacheOf(const char* path)
{
    // A file whose time and size cannot be read matches no cache. Callers test for an id below
    // kNoCacheId.
    uint64_t modified = 0, size = 0;
    if (!GetFileTimeAndSize(path, &modified, &size))
        return kNoCacheId;
    return FindCacheForSourceFile(path, modified, size);
}

// The working folder's volume lacks room for the stream plus the reserve.
void CheckDecodeRoom(const FileLoadRequest& request, LSoundSourceBase* stream)
{
    // An unset or missing working folder is measured on the root volume instead, so the check
    // still has a number to work with.
    std::string folder = GetWorkingFolder();
    if (folder.empty() || access(folder.c_str(), F_OK) != 0)
        folder = "/";
    uint64_t room = GetFreeDiskSpace(folder.c_str());
    // Unknown space counts as none, which makes the check err towards sending the event.
    if (room == kFreeSpaceUnknown)
        room = 0;
    // Without a stream only the reserve is asked for. With one, each sample of each channel takes
    // four bytes: 26,460,000 stereo frames need 211,680,000 bytes, and with the reserve
    // 316,537,600.
    const LSoundTime length = stream ? std::max<LSoundTime>(stream->GetLength(), 0) : 0;
    const uint64_t channels = stream ? stream->GetChannels() : 0;
    if (room < uint64_t(length) * channels * 4 + kDecodeReserveBytes && request.eventView)
        SendInterWinMessage(request.eventView, kEventLowDiskWhileDecoding, 0, 0);
}

// Loops because read may deliver less than asked. End of file and an error both give false, and by
// then the file position and part of data may already have changed.
bool ReadAll(int fd, void* data, size_t length)
{
    auto* p = static_cast<uint8_t*>(data);
    while (length > 0) {
        ssize_t n = read(fd, p, length);
        if (n <= 0)
            return false;
        p += n;
        length -= size_t(n);
    }
    return true;
}

// The first byte is the most significant: 00 00 01 02 gives 258. At most eight bytes fit the
// result.
uint64_t BigEndian(const uint8_t* p, int bytes)
{
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Carries the load onto a task and keeps its return code for the caller. The request is borrowed,
// so it must outlive the task; result stays kLoadCancelled if Run never gets to execute.
class LoadTask : public LTaskWorker
{
public:
    LoadTask(LWindow* owner, FileLoadRequest* request)
        : LTaskWorker(owner, "Loading Audio File Source", 0), request_(request)
    {
    }
    void Run() override { result = LoadAudioFileIntoCutList(this, request_); }
    int result = kLoadCancelled;

private:
    FileLoadRequest* request_;
};

} // namespace

void SetFileTagReader(LFileTagReader reader)
{
    gTagReader = reader;
}

// The chunks must lie between BeginChunk and EndChunk, and the return value also covers the
// closing of the file. If the record is not written, a later open finds no match and decodes the
// file again.
bool AppendCacheSourceRecord(uint16_t id, const char* path, uint64_t modified, uint64_t size)
{
    LAudInfoAppender writer;
    if (!writer.OpenAudInfoForAppend(id))
        return false;
    writer.BeginChunk(kAudInfoSource, kSDFContainer);
    writer.WriteStringChunk(kAudInfoSourcePath, path);
    writer.WriteUInt64Chunk(kAudInfoSourceTime, modified);
    writer.WriteUInt64Chunk(kAudInfoSourceSize, size);
    writer.WriteUInt32Chunk(kAudInfoSourceZero, 0);
    writer.EndChunk();
    return writer.CloseAudInfo();
}

int DecodeIntoNewCache(LTaskContext* task, const char* path, LSoundSourceBase* stream, LCutListAudio* sound,
                       LRenderFailure* failure)
{
    if (failure)
        *failure = LRenderFailure::kNone;
    if (!stream || !sound)
        return kLoadFailed;
    // Time and size are taken before the decode. If the file changes while it is being read, the
    // record keeps the old values, so the changed file no longer matches this cache.
    uint64_t modified = 0, size = 0;
    const bool exists = GetFileTimeAndSize(path, &modified, &size);
    const uint16_t id = AllocateCacheFileId();
    if (id >= kNoCacheId)
        return kLoadFailed;
    LCutListSegment segment;
    segment.id = id;
    LSoundTime frames = 0;
    // From here on each way out releases id exactly once. A failed render leaves sound as it was;
    // a cancelled one goes on and gives sound the frames rendered so far.
    const int status = RenderStreamIntoCacheId(task, stream, segment, &frames, path, failure);
    if (status == kLoadFailed) {
        ReleaseCacheFileRef(id);
        return kLoadFailed;
    }
    if (LowerExtension(path) == ".mp3")
        CopyLosslessSideFile(id, path);
    segment.length = frames;
    sound->SetSingleSegment(segment, stream->GetRate(), stream->GetChannels());
    // Only a complete decode of a file whose time and size were known gets the source record; the
    // analyzers are woken under the same condition.
    if (status == kLoadDone && exists) {
        AppendCacheSourceRecord(id, path, modified, size);
        WakeAnalyzers(kAnalysisEventAudioReady);
    }
    // Released last, after the sound has been given its segment, so the cache is held for as long
    // as this function works with it.
    ReleaseCacheFileRef(id);
    return status;
}

namespace {

int LoadIntoCutList(LTaskContext* task, FileLoadRequest* request)
{
    const char* path = request->path.c_str();
    task->SetStatusText(FileNamePart(path), 0);
    task->SetStatusText("Please Wait...", 1);

    // An unchanged file reopens from its cache.
    const uint16_t found = FindCacheOf(path);
    // The reference held around the two reads keeps the cache in use until the sound has its
    // segment. If either read fails, the load carries on as if no cache had been found.
    if (found < kNoCacheId) {
        const std::string info = GetCacheFilePath(found, ".audinfo");
        uint32_t rate = 44100;
        uint8_t channels = 2;
        AddCacheFileRef(found);
        const bool ok = ReadAudInfoFormat(info.c_str(), &rate, &channels) &&
                        UseWholeCache(found, request->sound, int32_t(rate), channels);
        ReleaseCacheFileRef(found);
        if (ok)
            return kLoadDone;
    }

    const std::string extension = LowerExtension(path);
    bool remember = false;
    const bool vox = extension == ".vox";
    // Reached only when no cache was reused, so an unchanged raw or VOX file opens without asking
    // for settings.
    if ((vox || extension == ".raw" || extension == ".snd") && request->promptSettings) {
        const char* section = vox ? kVoxAudioSection : kRawAudioSection;
        RawAudioSettings settings = ReadRawAudioSettings(section);
        const LOpenStages& stages = GetOpenStages();
        if (stages.rawDialog && !stages.rawDialog(request->owner, &settings, section, vox))
            return kLoadCancelled;
    }
    request->promptSettings = !remember;
    if (task->IsCancelled())
        return kLoadCancelled;

    LSoundSource stream;
    int status = OpenSoundFileForEffect(task, stream, path, false);
    request->notice = FormatChangeNotice(stream);
    // Returning here leaves hasAudio true, so the window shows the sample rate text alone and not
    // the "no audio" message as well.
    if (status == kOpenFailed && extension == ".wav") {
        // A sound above the rates we take is no empty file: say which rate.
        const std::string refusal = WaveRateRefusalText(path);
        if (!refusal.empty()) {
            request->failureText = refusal;
            return kLoadFailed;
        }
    }
    // An open that failed leaves the stream empty and clears the flag too. The load still goes on,
    // since a cache may turn up below.
    if (stream.IsEmpty() || stream->GetLength() == 0)
        request->hasAudio = false;
    if (status != kOpenFailed) {
        if (task->IsCancelled() || status == kOpenCancelled)
            return kLoadCancelled;
        // Another open may have decoded the file meanwhile.
        const uint16_t again = FindCacheOf(path);
        if (again < kNoCacheId) {
            AddCacheFileRef(again);
            // Unlike the first lookup, the format comes from the opened stream here, with 44100 Hz
            // mono standing in when the stream is empty. A cache reused this way also gets the
            // lossless side copy if it lacks one.
            const bool ok =
                UseWholeCache(again, request->sound, !stream.IsEmpty() ? stream->GetRate() : 44100,
                              !stream.IsEmpty() ? stream->GetChannels() : 1);
            if (ok && extension == ".mp3" && !HasLosslessSideFile(again))
                CopyLosslessSideFile(again, path);
            ReleaseCacheFileRef(again);
            if (ok)
                return kLoadDone;
        }
        if (!stream.IsEmpty()) {
            LRenderFailure failure = LRenderFailure::kNone;
            // From this call on status holds a load code instead of an open code, so it must not
            // be compared with kOpenFailed or kOpenCancelled any more.
            status = DecodeIntoNewCache(task, path, stream.Get(), request->sound, &failure);
            // Read to its end, the stream knows whether the file was cut.
            if (status == kLoadDone && request->notice.empty())
                request->notice = CutFileNotice(stream);
            if (status != kLoadFailed)
                return status;
            if (failure == LRenderFailure::kNoRoom) {
                // The low-disk bar says what happened; no second message.
                if (request->eventView)
                    SendInterWinMessage(request->eventView, kEventLowDiskWhileDecoding, 0, 0);
                request->failureShown = true;
                return kLoadFailed;
            }
            // The overrun text replaces the generic one, but the flow still falls through to the
            // disk check below.
            if (failure == LRenderFailure::kOverrun)
                request->failureText = OverlongDecodeText(path);
        }
    }
    // Comes after a failed open, an empty stream or a decode that failed for a reason other than
    // lack of room. The event may be sent here without failureShown being set, so the error box
    // still follows.
    CheckDecodeRoom(*request, stream.Get());
    return kLoadFailed;
}

} // namespace

int LoadAudioFileIntoCutList(LTaskContext* task, FileLoadRequest* request)
{
    // Every road (a cache kept from before, a decode) records the file's own
    // format: the document keeps it across saves. Read as the file is
    // opened, not after the load: by then the name may lead elsewhere.
    const LSampleFormat format = OpenedFileSampleFormat(request->path.c_str());
    // Cleared first so that a request used again cannot keep the format of an earlier file when
    // this load fails or is cancelled.
    request->format = LSampleFormat();
    const int status = LoadIntoCutList(task, request);
    if (status == kLoadDone)
        request->format = format;
    return status;
}

// Walks the boxes from the start of the file by adding each size to the offset. brand is written
// only when the box is found.
bool FindMP4FileTypeBox(const char* path, std::string* brand)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const off_t fileSize = lseek(fd, 0, SEEK_END);
    // The search stops at byte 260 or at the end of a shorter file. An lseek error counts as
    // length zero, so the loop does not run.
    const uint64_t limit = std::min<uint64_t>(fileSize > 0 ? uint64_t(fileSize) : 0, 260);
    uint64_t offset = 0;
    bool found = false;
    uint8_t header[12];
    while (offset < limit) {
        // Needs all twelve bytes: size, type and the four after them. pread leaves the file
        // position alone, so offset is the only cursor.
        if (pread(fd, header, sizeof header, off_t(offset)) != ssize_t(sizeof header))
            break;
        const uint64_t size = BigEndian(header, 4);
        // A size of zero would keep the loop on the same box forever, and one at or above the
        // limit leads outside the searched range.
        if (size == 0 || size >= limit)
            break;
        if (std::memcmp(header + 4, "ftyp", 4) == 0) {
            const size_t count = std::min<size_t>(size / 8, sizeof header);
            brand->assign(reinterpret_cast<const char*>(header) + sizeof header - count, count);
            for (char& c : *brand)
                c = char(std::toupper(static_cast<unsigned char>(c)));
            found = true;
            break;
        }
        offset += size;
    }
    close(fd);
    return found;
}

// Only the file name goes into the text, not its folder.
std::string OverlongDecodeText(const char* path)
{
    return std::string("The decoder delivered more audio than \"") + FileNamePart(path) +
           "\" announced. The file was not opened, since a shortened copy could pass for the whole file.";
}

std::string WaveRateRefusalText(const char* path)
{
    // Zeroed beforehand, so a header that fills in nothing gives rate 0 and the function returns
    // an empty text.
    uint8_t format[kWaveFormatRecordSize] = {};
    ReadWaveFormatHeader(format, path);
    // Bytes 4 to 7 hold the rate with the lowest byte first: 00 DC 05 00 is 0x0005DC00, or 384000
    // Hz. Each byte is widened before its shift so the top one cannot run into a sign bit.
    const uint32_t rate = uint32_t(format[4]) | uint32_t(format[5]) << 8 | uint32_t(format[6]) << 16 |
                          uint32_t(format[7]) << 24;
    if (rate <= uint32_t(kMaxWaveRate))
        return {};
    char text[520];
    FormatToBuffer(text, sizeof text,
                   "Cannot open the file \"%s\" because its sample rate of %u Hz is above %d Hz, the highest "
                   "Klangor opens.",
                   path, rate, kMaxWaveRate);
    return text;
}

std::string LoadFailureText(const char* path)
{
    const std::string extension = LowerExtension(path);
    char text[520];
    if (extension == ".dvf" || extension == ".msv")
        FormatToBuffer(
            text, sizeof text,
            "Cannot open the file \"%s\". It is possible you do not have the Sony plugin installed or "
            "your recorder is not supported. The plug-in can be downloaded from "
            "https://www.klangor.example/dictation.",
            path);
    else if (extension == ".cda")
        FormatToBuffer(
            text, sizeof text,
            "Klangor could not open the file \"%s\" for editing. To open .cda files please use \"Load "
            "Audio CD Track\" option from the File menu.",
            path);
    else
        FormatToBuffer(text, sizeof text, "Klangor could not open the file \"%s\" for editing.", path);
    return text;
}

// Needs the document's tags, sound and side-file bookmarks in place: the tags name the markers,
// the sound gives the frame rate, and the bookmarks decide which markers are already known.
void AddMarkerBookmarks(KREditDocument* document, const char* path)
{
    const char* countText = document->tags.Get("marker_count");
    if (!countText)
        return;
    const int64_t count = std::strtoll(countText, nullptr, 10);
    const char* dot = std::strrchr(FileNamePart(path), '.');
    // These extensions get a tolerance of one millisecond, so 1001 matches 1000 but 1002 does not.
    // Others must match exactly.
    bool near = false;
    for (const char* e : {".wav", ".aif", ".aiff", ".aifc"})
        near = near || (dot && std::strcmp(dot, e) == 0);
    const char* rateText = document->tags.Get("marker_samplerate");
    const int64_t markerRate = rateText ? std::strtoll(rateText, nullptr, 10) : 0;
    const int64_t rate = document->sound.GetRate();
    for (int64_t i = 0; i < count; ++i) {
        char key[64];
        FormatToBuffer(key, sizeof key, "marker_%u_pos", unsigned(i));
        const char* posText = document->tags.Get(key);
        // A marker without a position tag lands at 0 ms.
        int64_t ms = posText ? std::strtoll(posText, nullptr, 10) : 0;
        FormatToBuffer(key, sizeof key, "marker_%u_postype", unsigned(i));
        const char* typeText = document->tags.Get(key);
        // Type 1 means the position counts frames at marker_samplerate: 88200 at 44100 Hz becomes
        // 2000 ms. Without a usable rate it becomes 0. Other types are taken as milliseconds
        // already.
        if (typeText && std::strtoll(typeText, nullptr, 10) == 1)
            ms = markerRate < 1 ? 0 : BookmarkMilliseconds(ms, markerRate);
        // The list includes markers added earlier in this loop, so a marker repeated in the tags
        // is added once.
        const bool known =
            std::any_of(document->bookmarks.begin(), document->bookmarks.end(), [&](const BookmarkNode& b) {
                return near ? std::llabs(b.milliseconds - ms) < 2 : b.milliseconds == ms;
            });
        if (known)
            continue;
        FormatToBuffer(key, sizeof key, "marker_%u_name", unsigned(i));
        const char* name = document->tags.Get(key);
        BookmarkNode node;
        node.name = name ? name : "";
        node.fileName = FileNamePart(path);
        node.shown = 1;
        node.creationTime = int64_t(time(nullptr));
        // One above the highest id in use keeps ids distinct even after deletions have left gaps;
        // an empty list starts at 1.
        uint32_t highest = 0;
        for (const BookmarkNode& b : document->bookmarks)
            highest = std::max(highest, b.id);
        node.id = highest + 1;
        node.position = MillisecondsToFrames(ms, int32_t(rate));
        node.rate = uint32_t(std::max<int64_t>(rate, 0));
        // Computed back from the frame position, so both fields of the node describe the same
        // frame even where the conversion rounded.
        node.milliseconds = BookmarkMilliseconds(node.position, rate);
        document->bookmarks.push_back(std::move(node));
    }
}

// Steps over ID3 tags and metadata blocks to the cue sheet, reads that block into memory and
// parses it there. On false, tracks may already hold some entries, so callers must test the result
// first.
bool ReadFlacCueSheet(const char* path, std::vector<FlacCueTrack>* tracks)
{
    tracks->clear();
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    auto fail = [fd] {
        close(fd);
        return false;
    };
    uint8_t head[10];
    if (!ReadAll(fd, head, 4))
        return fail();
    // Several ID3 tags may stand before the stream, so the check repeats. Their sizes use seven
    // bits per byte: 00 00 02 01 means 2 * 128 + 1 = 257 bytes to skip.
    while (std::memcmp(head, "ID3", 3) == 0) {
        if (!ReadAll(fd, head + 4, 6))
            return fail();
        const uint64_t size = (uint64_t(head[6] & 0x7F) << 21) | (uint64_t(head[7] & 0x7F) << 14) |
                              (uint64_t(head[8] & 0x7F) << 7) | uint64_t(head[9] & 0x7F);
        if (lseek(fd, off_t(size), SEEK_CUR) < 0 || !ReadAll(fd, head, 4))
            return fail();
    }
    if (std::memcmp(head, "fLaC", 4) != 0 || !ReadAll(fd, head, 4))
        return fail();
    uint64_t header = BigEndian(head, 4);
    // The first block must be type 0 and not flagged as last, which makes its top byte zero. Any
    // larger value is no valid start.
    if (header > 0xFFFFFF)
        return fail();
    if (lseek(fd, off_t(header & 0xFFFFFF), SEEK_CUR) < 0)
        return fail();
    uint64_t length = 0;
    for (;;) {
        if (!ReadAll(fd, head, 4))
            return fail();
        header = BigEndian(head, 4);
        length = header & 0xFFFFFF;
        // The type is tested before the last-block flag because the cue sheet itself may be the
        // last block.
        if (((header >> 24) & 0x7F) == 5)
            break;
        if (header & 0x80000000u)
            return fail();
        if (lseek(fd, off_t(length), SEEK_CUR) < 0)
            return fail();
    }
    // The fixed part of the block takes 396 bytes and ends with the track count at offset 395; at
    // least one byte must follow it.
    if (length <= 396)
        return fail();
    std::vector<uint8_t> block(length);
    if (!ReadAll(fd, block.data(), block.size()))
        return fail();
    // The file is closed here, so the returns below must not go through fail, which would close
    // the descriptor a second time.
    close(fd);
    size_t at = 395;
    const unsigned trackCount = block[at++];
    for (unsigned t = 0; t < trackCount; ++t) {
        // at never passes the end of the block, so this subtraction cannot wrap. A track takes 36
        // bytes plus 12 for each index: with two indexes, 60 bytes.
        if (block.size() - at < 36)
            return false;
        FlacCueTrack track;
        track.offset = BigEndian(&block[at], 8);
        track.number = block[at + 8];
        const unsigned indexCount = block[at + 35];
        at += 36;
        for (unsigned i = 0; i < indexCount; ++i) {
            if (block.size() - at < 12)
                return false;
            track.indexes.push_back({BigEndian(&block[at], 8), block[at + 8]});
            at += 12;
        }
        if (!track.indexes.empty())
            tracks->push_back(std::move(track));
    }
    return true;
}

int AddCueSheetBookmarks(KREditDocument* document, const std::vector<FlacCueTrack>& tracks)
{
    const LSoundTime length = document->sound.GetLength();
    const int64_t rate = document->sound.GetRate();
    int added = 0;
    for (const FlacCueTrack& track : tracks) {
        for (const FlacCueIndex& index : track.indexes) {
            // Index offsets count from their track: a track at 441000 with an index at 88200 gives
            // frame 529200. A sum that wrapped is smaller than track.offset and is dropped, as is
            // a frame at or past the end of the sound.
            const uint64_t frame = track.offset + index.offset;
            if (frame < track.offset || frame >= uint64_t(std::max<LSoundTime>(length, 0)))
                continue;
            const bool taken =
                std::any_of(document->bookmarks.begin(), document->bookmarks.end(),
                            [&](const BookmarkNode& b) { return b.position == int64_t(frame); });
            if (taken)
                continue;
            BookmarkNode node;
            char name[64];
            FormatToBuffer(name, sizeof name, "Track %u Index %u", unsigned(track.number),
                           unsigned(index.number));
            node.name = name;
            node.fileName = FileNamePart(document->Path());
            node.creationTime = int64_t(time(nullptr));
            uint32_t highest = 0;
            for (const BookmarkNode& b : document->bookmarks)
                highest = std::max(highest, b.id);
            node.id = highest + 1;
            node.position = int64_t(frame);
            node.rate = uint32_t(std::max<int64_t>(rate, 0));
            node.milliseconds = BookmarkMilliseconds(node.position, rate);
            document->bookmarks.push_back(std::move(node));
            ++added;
        }
    }
    return added;
}

bool LoadAudioFileIntoWindow(LFileCommandHost* host, const char* path, bool promptSettings,
                             bool newTabContainer, bool readOnly)
{
    if (!host->FileCommandWindow().CanLoadFiles())
        return false;
    platform::View* view = host->FileCommandWindow().CommandView();
    KREditDocumentPtr document = KREditDocumentPtr::Adopt(new KREditDocument("", LCutListAudio()));
    const std::string extension = LowerExtension(path);
    int result = kLoadFailed;
    FileLoadRequest request;
    if (extension == ".audiocutlistlink") {
        LMessageBox box(
            view,
            "We're sorry, Klangor is unable to directly edit Corvane's clips. To edit your Corvane "
            "clips in Klangor, please save them to a .wav file, edit and save the .wav file in "
            "Klangor, then reload the clip in Corvane. Alternatively, you can update to the latest "
            "version of Corvane, which makes this process easier.",
            "Incompatible Corvane Version");
        box.Show();
    } else {
        request.path = path;
        // The request points into the document, so document must stay alive until the task has
        // finished.
        request.sound = &document->sound;
        request.promptSettings = promptSettings;
        request.owner = host->FileCommandWindow().CommandWindow();
        request.eventView = view;
        LoadTask task(host->FileCommandWindow().CommandWindow(), &request);
        task.RunWithProgress(view);
        result = task.result;
        if (result != kLoadCancelled) {
            if (!request.hasAudio) {
                LMessageBox box(view, "File has no audio.", "No Audio");
                box.Show();
            }
            // An MP4 file named ".mp3" still loads; the notice only tells the user that the
            // extension does not fit.
            std::string brand;
            if (extension == ".mp3" && FindMP4FileTypeBox(path, &brand))
                host->FileCommandWindow().ShowWrongExtensionNotice(FileNamePart(path), brand.c_str());
        }
    }

    // A cancelled load shows no error box, and neither does a failure already reported through the
    // low-disk event.
    if (result == kLoadFailed && !request.failureShown) {
        const std::string text = request.failureText.empty() ? LoadFailureText(path) : request.failureText;
        LMessageBox box(view, text.c_str(), "Error loading file");
        box.Show();
    }
    if (result != kLoadDone) {
        document->openFailed = 1;
        std::string folder = GetWorkingFolder();
        const uint64_t cacheRoom = GetFreeDiskSpace(access(folder.c_str(), F_OK) == 0 ? folder.c_str() : "/");
        const uint64_t fileRoom = GetFreeDiskSpace(access(path, F_OK) == 0 ? path : "/");
        const auto known = [](uint64_t v) { return v == kFreeSpaceUnknown ? 0 : v; };
        if (!request.failureShown && known(cacheRoom) < known(fileRoom) + kDecodeReserveBytes && view)
            SendInterWinMessage(view, kEventLowDiskAfterFailure, 0, 0);
        return false;
    }

    document->path = path;
    document->sampleFormat = request.format;
    document->RecordFileModTime();
    // Tags come before AddMarkerBookmarks, which reads the markers from them.
    if (gTagReader)
        gTagReader(path, document.Get());
    std::vector<BookmarkNode> saved;
    LBookmarkListKept kept;
    ReadBookmarkSideFile(&saved, path, &kept);
    for (BookmarkNode& node : saved)
        document->bookmarks.push_back(std::move(node));
    document->keptBookmarkChunks = std::move(kept.chunks);
    AddMarkerBookmarks(document.Get(), path);
    std::vector<FlacCueTrack> tracks;
    // The feature variant is asked for last, so it is queried only for a FLAC file that really has
    // indexed tracks.
    if (extension == ".flac" && ReadFlacCueSheet(path, &tracks) && !tracks.empty() &&
        IsFeatureVariantOn("BJ2l")) {
        LMessageBox box(
            view, "This FLAC file contains a cuesheet. Would you like to add its track indexes as bookmarks?",
            "Klangor Audio Editor");
        std::strcpy(box.button1, "Add bookmarks");
        std::strcpy(box.button2, "Cancel");
        if (box.Show() == 1)
            AddCueSheetBookmarks(document.Get(), tracks);
    }
    // Comes after tags and bookmarks are in, so a freshly opened document does not count as
    // edited.
    document->ClearModified();

    if (document->sound.GetLength() * document->sound.GetChannels() == INT64_MAX) {
        LMessageBox box(
            view,
            "The file may have exceeded the maximum allowed size.\r\n\r\nPlease confirm the file has "
            "loaded correctly before continuing.",
            "File Size Limit Exceeded");
        box.Show();
    }
    // If the document cannot be shown, the notice and the start-up settings below are skipped too.
    if (!host->FileWindowList().ShowLoadedDocument(document, newTabContainer, readOnly))
        return false;
    if (!request.notice.empty()) {
        host->FileCommandWindow().ShowOpenNotice(request.notice.c_str());
        // A run nobody watches still hears of it, and goes on.
        if (IsUnattendedRun())
            ReportUnattendedAnswer(request.path, request.notice);
    }
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "PlayWhenOpen", "", value);
    // An empty value or one starting with '0' means off; "1" means on. The same rule holds for the
    // arrange setting, which also needs two open files.
    if (value[0] && value[0] != '0')
        host->FileCommandWindow().PlayFromCursor();
    ReadSettingString(kSettingsCurrentUser, "Settings", "AutoArrangeWindows", "", value);
    if (host->FileWindowList().CountOpenFiles() >= 2 && value[0] && value[0] != '0')
        host->FileDocumentArea().TileHorizontally();
    return true;
}
