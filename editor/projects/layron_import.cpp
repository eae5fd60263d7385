/*
 * Turns a Layron project into documents of an open project in three stages: the data folder's
 * caches are copied under fresh ids, the chunk tree is read into a list of tracks holding clips,
 * and documents are built from that list. The stages depend on that order, because edit lists are
 * translated through the id map while they are read. Clips go into tracks already read, sorted by
 * end time, and project lengths are derived from that sorting. Positions and lengths are kept in
 * milliseconds until a document's rate is known. The target project is not touched before the
 * building stage, so an import that fails while reading leaves it as it was.
 */
#include "editor/projects/layron_import.h"

#include "audio/io/midi/midi_file.h"
#include "editor/projects/project_reader.h"
#include "editor/projects/project_writer.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_writer.h"
#include "core/files/app_folders.h"
#include "core/files/buffered_file.h"
#include "core/files/file_handle.h"
#include "core/files/file_io.h"
#include "core/files/sdf_reader.h"
#include "core/text/paths.h"
#include "core/threads/task_context.h"
#include "editor/commands/clipboard/paste_mix.h"
#include "editor/commands/regions/region_commands.h"
#include "editor/files/file_names.h"
#include "editor/filewindow/edit_document.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace {

// Results of ReadProjectEditList and ApplyPasteMix are compared with kDone and otherwise handed on
// unchanged, so their non-zero codes reach the caller of the import as they are.
constexpr int kDone = 0;
constexpr int kCancelled = 1;
constexpr int kFailed = 2;
constexpr uint32_t kRegionMidiClip = 135;
constexpr uint32_t kRegionAudioClip = 141;

// a + b held to the 64-bit range: a damaged project's start may lie near its end.
int64_t HeldSum(int64_t a, int64_t b)
{
    // The sum is formed in 128 bits, where two 64-bit values cannot overflow, and only then
    // clamped. INT64_MAX + 5 gives INT64_MAX instead of wrapping to a negative time.
    const __int128 sum = __int128(a) + b;
    return sum > INT64_MAX ? INT64_MAX : sum < INT64_MIN ? INT64_MIN : int64_t(sum);
}

// A stored rate as the sound's signed rate; one past its range counts as none
// (a damaged project's would otherwise turn negative).
int32_t UsableRate(uint32_t rate)
{
    return rate <= uint32_t(INT32_MAX) ? int32_t(rate) : 0;
}

// Uses the clip's own rate, not the project's: 96000 frames at 48000 Hz starting at 500 ms end at
// 2500 ms. A start near the 64-bit limit saturates, so the range check in InsertLayronClip still
// sees a large value.
int64_t ClipEndMs(const LayronClip& clip)
{
    return HeldSum(clip.startMs, ProjectMillisecondsFromFrames(clip.sound.GetLength(), clip.sound.GetRate()));
}

// stat follows symbolic links, so a link to a folder counts as one; a path that cannot be examined
// does not.
bool IsFolder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A recovery file lies inside its data folder, so the containing folder is returned. For other
// paths the suffix is appended to the whole name: "a/song.lyrp" gives "a/song.lyrp.ProjectData".
std::string DataFolderOf(const std::string& path)
{
    static const char kRecover[] = ".lyrp-recover";
    const size_t n = sizeof kRecover - 1;
    if (path.size() >= n && path.compare(path.size() - n, n, kRecover) == 0)
        return GetFolderOfPath(path.c_str());
    return path + ".ProjectData";
}

// Scales a peak to 16 bits: 1.0 becomes 4134, and the largest value below the cut-off becomes
// 65534, which leaves 65535 for anything louder. Zero and NaN give 0. Other values give at least
// 1, including negative ones, which occur when a block lies wholly on one side of zero: a maximum
// of -0.5 is stored as 1.
uint16_t PeakWord(float x)
{
    if (x == 0.0f || std::isnan(x))
        return 0;
    if (x > 15.848932f)
        return 65535;
    return uint16_t(std::max<int64_t>(1, int64_t(std::trunc(double(x) * 4134.916))));
}

// write may accept only part of the data, so the loop advances by what was taken and repeats a
// call interrupted by a signal. An error or a zero-byte write ends it with false, possibly with
// part of the data already written.
bool WriteAll(int fd, const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

// The peak file of a copied cache: per complete block of 256 frames of two
// float channels, each channel's maximum and negated minimum as words.
void BuildPeakFile(LTaskContext* task, const std::string& aud, const std::string& grf)
{
    LFileHandle in(open(aud.c_str(), O_RDONLY | O_CLOEXEC));
    LFileHandle out(open(grf.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    // The lock is requested without waiting, so a peak file locked elsewhere is skipped at once.
    // Failures here are not reported, and the copied cache is used whether or not its peaks were
    // built.
    if (!in.IsOpen() || !out.IsOpen() || flock(out.Descriptor(), LOCK_EX | LOCK_NB) != 0)
        return;
    struct stat st;
    if (fstat(in.Descriptor(), &st) != 0)
        return;
    constexpr size_t kBlockBytes = 256 * 2 * sizeof(float);
    // Integer division drops an incomplete last block: a 5000-byte cache has two blocks of 2048
    // bytes, and its last 904 bytes get no peak entry.
    const uint64_t total = uint64_t(st.st_size) / kBlockBytes;
    std::vector<float> block(256 * 2);
    for (uint64_t done = 0; done < total; ++done) {
        size_t got = 0;
        uint8_t* bytes = reinterpret_cast<uint8_t*>(block.data());
        // read may return less than a block, so bytes are gathered until the block is full; the
        // loops below index all 256 frames.
        while (got < kBlockBytes) {
            const ssize_t n = read(in.Descriptor(), bytes + got, kBlockBytes - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            got += size_t(n);
        }
        uint16_t words[4];
        for (int c = 0; c < 2; ++c) {
            float hi = block[size_t(c)], lo = block[size_t(c)];
            for (size_t f = 1; f < 256; ++f) {
                hi = std::max(hi, block[2 * f + size_t(c)]);
                lo = std::min(lo, block[2 * f + size_t(c)]);
            }
            words[2 * c] = PeakWord(hi);
            // The minimum is negated so that the usual negative trough becomes a positive
            // magnitude, which PeakWord can scale like the maximum.
            words[2 * c + 1] = PeakWord(-lo);
        }
        if (!WriteAll(out.Descriptor(), words, sizeof words))
            return;
        if (task && total)
            task->SetProgress(1.0 - double(total - done - 1) / double(total));
    }
}

// The data folder's ".aud" files copied into the cache folder under fresh
// ids, so no cache in use (an open document, the clipboard) is replaced;
// the map takes the project's ids to the new ones.
class ImportedCaches
{
public:
    ~ImportedCaches()
    {
        // The clips' segments hold their own references by now.
        for (const auto& [from, to] : ids_)
            ReleaseCacheFileRef(to);
    }
    // Copies what it can and reports nothing: a file that is skipped or fails leaves its id out of
    // the map, and Map then answers with silence for it. It has to run before the edit lists are
    // read.
    void CopyFrom(LTaskContext* task, const std::string& folder)
    {
        DIR* dir = opendir(folder.c_str());
        if (!dir)
            return;
        std::vector<std::string> names;
        while (dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name == "." || name == ".." || name.size() <= 4 ||
                strcasecmp(name.c_str() + name.size() - 4, ".aud") != 0)
                continue;
            names.push_back(name);
        }
        closedir(dir);
        // Two names can mean the same number, such as "007.aud" and "7.aud". Sorting makes the
        // choice independent of directory order: "007.aud" comes first and the later one is
        // skipped as a duplicate.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            const std::string stem = name.substr(0, name.size() - 4);
            // At most five digits are accepted, so the conversion cannot overflow. The value is
            // still compared with kNoCacheId before it is narrowed to 16 bits, as 99999 would
            // otherwise turn into another id.
            if (stem.empty() || stem.size() > 5 || stem.find_first_not_of("0123456789") != std::string::npos)
                continue;
            const unsigned long old = strtoul(stem.c_str(), nullptr, 10);
            if (old >= kNoCacheId || ids_.count(uint16_t(old)))
                continue;
            const uint16_t id = AllocateCacheFileId();
            // Without a free id no further file can be copied, so the loop ends; the entries made
            // so far stay valid.
            if (id == kNoCacheId)
                return;
            const std::string target = GetCacheFilePath(id, ".aud");
            if (target.empty() || !CopyFileReplacing((folder + "/" + name).c_str(), target.c_str())) {
                // The id has not been entered in the map yet, so the destructor would not release
                // it; it is given back here.
                ReleaseCacheFileRef(id);
                continue;
            }
            BuildPeakFile(task, target, GetCacheFilePath(id, ".grf"));
            ids_[uint16_t(old)] = id;
        }
    }
    // A segment whose cache the folder did not hold reads as silence.
    uint16_t Map(uint16_t id) const
    {
        const auto it = ids_.find(id);
        return it == ids_.end() ? kSilenceCacheId : it->second;
    }

private:
    std::map<uint16_t, uint16_t> ids_;
};

// Read fills tracks_ and projectRate_, and BuildDocuments turns them into documents, so Read must
// have returned kDone first. The request, the chunk reader and the cache map are held by reference
// and must outlive this object.
class LayronReader
{
public:
    LayronReader(LTaskContext* task, const LayronImportRequest& request, LSDFReader* sdf,
                 const ImportedCaches& caches)
        : task_(task), request_(request), sdf_(*sdf), caches_(caches)
    {
    }
    int Read();
    int BuildDocuments();

private:
    // The last stored byte is overwritten with the terminator, so unterminated data cannot run
    // past the buffer but loses its last character. An empty or unreadable chunk gives an empty
    // string.
    std::string Text(const LSDFChunk& c)
    {
        std::vector<uint8_t> data;
        if (c.length == 0 || !sdf_.ReadData(c, &data))
            return std::string();
        data.back() = 0;
        return reinterpret_cast<const char*>(data.data());
    }
    // Assembles up to eight bytes, lowest first: 44 AC 00 00 in hex gives 44100. Bytes that were
    // not read count as zero, and a chunk typed as 32-bit keeps only its low four bytes.
    uint64_t Number(const LSDFChunk& c)
    {
        uint8_t b[8] = {};
        const uint64_t n = sdf_.ReadInto(c, b, sizeof b);
        uint64_t v = 0;
        for (uint64_t i = 0; i < n; ++i)
            v |= uint64_t(b[i]) << (8 * i);
        return c.type == kSDFUInt32 ? (v & 0xFFFFFFFFu) : v;
    }
    void ReadTrack(const LSDFChunk& chunk);
    void ReadClipHeader(const LSDFChunk& chunk, LayronClip* clip);
    int ReadAudioClip(const LSDFChunk& chunk);
    int ReadMidiClip(const LSDFChunk& chunk);
    int Mix(KREditDocument* document, LayronClip& clip, bool region);

    LTaskContext* task_;
    const LayronImportRequest& request_;
    LSDFReader& sdf_;
    const ImportedCaches& caches_;
    std::list<LayronTrack> tracks_; // later tracks of the file first
    uint32_t projectRate_ = 0;
};

// The track is added even if it has no child chunks, with the defaults of LayronTrack. It must be
// in the list before its clips arrive, because InsertLayronClip looks it up by id.
void LayronReader::ReadTrack(const LSDFChunk& chunk)
{
    LayronTrack track;
    LSDFChunkIterator it;
    if (sdf_.BeginChildren(&it, chunk)) {
        do {
            const LSDFChunk c = it.Current();
            if (c.id == 4104)
                track.name = Text(c);
            else if (c.id == 4115)
                track.id = uint32_t(Number(c));
            else if (c.id == 4116)
                track.rate = uint32_t(Number(c));
            else if (c.id == 4117)
                track.channels = uint32_t(Number(c));
        } while (it.Next());
    }
    tracks_.push_front(std::move(track));
}

void LayronReader::ReadClipHeader(const LSDFChunk& chunk, LayronClip* clip)
{
    LSDFChunkIterator it;
    if (!sdf_.BeginChildren(&it, chunk))
        return;
    // Chunk ids have meaning only within their parent: 8195 is the track number here but the edit
    // list directly under an audio clip, and 8192 is the name here but the group of audio clips at
    // the root.
    do {
        const LSDFChunk c = it.Current();
        if (c.id == 8195)
            clip->trackId = int32_t(uint32_t(Number(c)));
        else if (c.id == 8196)
            clip->startMs = int64_t(std::min<uint64_t>(Number(c), INT64_MAX)); // stored unsigned
        else if (c.id == 8192)
            clip->name = Text(c);
    } while (it.Next());
}

int LayronReader::ReadAudioClip(const LSDFChunk& chunk)
{
    LayronClip clip;
    // A starting format gives a clip without an edit list a valid rate for the end-time
    // calculation.
    clip.sound.SetFormat(44100, 1);
    LSDFChunkIterator it;
    if (sdf_.BeginChildren(&it, chunk)) {
        do {
            const LSDFChunk c = it.Current();
            if (c.id == 8193) {
                ReadClipHeader(c, &clip);
            } else if (c.id == 8195) {
                const int result = ReadProjectEditList(task_, &sdf_, c, &clip.sound,
                                                       [this](uint16_t id) { return caches_.Map(id); });
                if (result != kDone)
                    return result;
            }
        } while (it.Next());
    }
    // The result is not used: a clip with no matching track or outside the time range is left out,
    // and the import goes on.
    InsertLayronClip(tracks_, std::move(clip));
    return kDone;
}

// The MIDI bytes are written to a temporary file, because the render source is created from a
// path, and the result is rendered into a new cache. Unlike a missing edit list in an audio clip,
// missing MIDI data ends the import with kFailed.
int LayronReader::ReadMidiClip(const LSDFChunk& chunk)
{
    LayronClip clip;
    clip.sound.SetFormat(44100, 1);
    clip.midi = true;
    std::vector<uint8_t> midi;
    bool haveMidi = false;
    LSDFChunkIterator it;
    if (sdf_.BeginChildren(&it, chunk)) {
        do {
            const LSDFChunk c = it.Current();
            if (c.id == 8193) {
                ReadClipHeader(c, &clip);
            } else if (c.id == 12290) {
                LSDFChunkIterator inner;
                if (sdf_.BeginChildren(&inner, c)) {
                    do {
                        // Only the first block that can be read is kept; once haveMidi is set,
                        // later ones are not read.
                        if (inner.Current().id == 12304 && !haveMidi)
                            haveMidi = sdf_.ReadData(inner.Current(), &midi);
                    } while (inner.Next());
                }
            }
        } while (it.Next());
    }
    if (!haveMidi)
        return kFailed;
    std::string caches;
    GetCachesFolder(caches);
    std::string path = caches + "/0XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0)
        return kFailed;
    // mkstemp creates the file readable by its owner only; this widens it to 0644.
    fchmod(fd, 0666 & ~0022);
    const bool written = WriteAll(fd, midi.data(), midi.size());
    close(fd);
    if (!written) {
        unlink(path.c_str());
        return kFailed;
    }
    LSoundSource source;
    CreateMidiRenderSource(source, path.c_str(), task_);
    int result = kFailed;
    if (!source.IsEmpty() && source->GetStatus() == kStreamOk) {
        if (task_)
            task_->SetStatusText("Loading MIDI clip...", 0);
        result = RenderStreamToNewCache(task_, source.Get(), &clip.sound) == 0 ? kDone : kFailed;
    }
    // The source is released before the file it was created from is removed. Both steps come ahead
    // of the result check so that a failed render cleans up as well.
    source = LSoundSource();
    unlink(path.c_str());
    if (result != kDone)
        return result;
    InsertLayronClip(tracks_, std::move(clip));
    return kDone;
}

// Walks the root chunks once, in file order. Cancelling is noticed between root chunks here, not
// between the clips of one group. A file without root chunks is a success as long as the reader is
// usable, leaving BuildDocuments to decide what no tracks means.
int LayronReader::Read()
{
    LSDFChunkIterator it;
    if (!sdf_.BeginRoot(&it))
        return sdf_.Usable() ? kDone : kFailed;
    do {
        if (task_ && task_->IsCancelled())
            return kCancelled;
        const LSDFChunk chunk = it.Current();
        LSDFChunkIterator child;
        if (chunk.id == 4096) {
            if (sdf_.BeginChildren(&child, chunk))
                do {
                    if (child.Current().id == 4097)
                        ReadTrack(child.Current());
                } while (child.Next());
        } else if (chunk.id == 8192) {
            if (sdf_.BeginChildren(&child, chunk))
                do {
                    if (child.Current().id == 8194) {
                        const int result = ReadAudioClip(child.Current());
                        if (result != kDone)
                            return result;
                    }
                } while (child.Next());
        } else if (chunk.id == 12288 && request_.renderMidi) {
            if (sdf_.BeginChildren(&child, chunk))
                do {
                    if (child.Current().id == 12289) {
                        const int result = ReadMidiClip(child.Current());
                        if (result != kDone)
                            return result;
                    }
                } while (child.Next());
        } else if (chunk.id == 16384) {
            if (sdf_.BeginChildren(&child, chunk))
                do {
                    // The project rate may come after the tracks and clips, since it is not used
                    // until BuildDocuments.
                    if (child.Current().id == 16404)
                        projectRate_ = uint32_t(Number(child.Current()));
                } while (child.Next());
        }
    } while (it.Next());
    // Usability is asked again after the walk, so a reader that became unusable on the way fails
    // the import before documents are made from partial data.
    return sdf_.Usable() ? kDone : kFailed;
}

// Neither the paste nor the region call is given a position; they receive the document, whose
// selection is first set to the clip's span. That selection stays in place afterwards.
int LayronReader::Mix(KREditDocument* document, LayronClip& clip, bool region)
{
    const int32_t rate = document->sound.GetRate();
    const LSoundTime start = ProjectFramesFromMilliseconds(clip.startMs, rate);
    // The length goes through milliseconds because the rates may differ: 96000 frames at 48000 Hz
    // are 2000 ms, which is 88200 frames in a 44100 Hz document.
    const int64_t lengthMs = ProjectMillisecondsFromFrames(clip.sound.GetLength(), clip.sound.GetRate());
    document->selectionStart = start;
    document->selectionEnd = HeldSum(start, ProjectFramesFromMilliseconds(lengthMs, rate));
    PasteMixRequest mix;
    mix.document = document;
    mix.clip = &clip.sound;
    mix.volume = 0;
    mix.pan = 50;
    const int result = ApplyPasteMix(task_, mix);
    if (result != kDone)
        return result;
    if (region) {
        AddProjectRegion(request_.project->regions, *document, clip.name.c_str(),
                         clip.midi ? kRegionMidiClip : kRegionAudioClip);
        request_.project->regionsModified = true;
    }
    return kDone;
}

// Type 1 makes a document per clip with no mixing, type 0 one per track that has clips, and other
// values a single mix of everything. Types 0 and 1 succeed with no tracks, while the mix fails.
// Documents are added as they are made, so those already in the project remain if a later mix
// stops.
int LayronReader::BuildDocuments()
{
    KRProject& project = *request_.project;
    const int64_t endMs = LayronProjectEndMs(tracks_);
    if (request_.type == 1) {
        for (LayronTrack& track : tracks_)
            for (LayronClip& clip : track.clips) {
                KREditDocumentPtr d = KREditDocumentPtr::Adopt(new KREditDocument(clip.name.c_str(), clip.sound));
                d->projectIndex = int32_t(track.id);
                project.AddDocument(d, false);
            }
        return kDone;
    }
    if (request_.type == 0) {
        const int32_t rate = UsableRate(projectRate_) < 1 ? 44100 : UsableRate(projectRate_);
        for (LayronTrack& track : tracks_) {
            if (track.clips.empty())
                continue;
            LCutListAudio silence;
            // The front clip is the one that ends first, not necessarily the one that starts
            // first; its channel count sets the document's, with at least one channel.
            silence.SetFormat(rate, std::max<uint8_t>(1, track.clips.front().sound.GetChannels()));
            // The silence spans the whole project rather than this track, so the documents of all
            // tracks have equal length and line up in time.
            silence.InsertSilence(0, ProjectFramesFromMilliseconds(endMs, rate));
            KREditDocumentPtr d = KREditDocumentPtr::Adopt(new KREditDocument(track.name.c_str(), silence));
            d->projectIndex = int32_t(track.id);
            project.AddDocument(d, false);
            for (LayronClip& clip : track.clips) {
                const int result = Mix(d.Get(), clip, true);
                if (result != kDone)
                    return result;
            }
            // Mix leaves the last clip's span selected; the finished document starts without a
            // selection.
            d->selectionStart = d->selectionEnd = 0;
        }
        return kDone;
    }
    if (tracks_.empty())
        return kFailed;
    // The first track of the file is the last of the list.
    const LayronTrack& first = tracks_.back();
    // The rate is taken from the first track, then the project, then the first clip in list order
    // with a positive rate, and finally 44100.
    int32_t rate = UsableRate(first.rate) >= 1 ? UsableRate(first.rate) : UsableRate(projectRate_);
    // A stored count above the signed range turns negative here and is then treated as missing, so
    // the clips or the default of 2 decide.
    int32_t channels = int32_t(first.channels);
    for (const LayronTrack& track : tracks_)
        for (const LayronClip& clip : track.clips) {
            if (rate < 1)
                rate = clip.sound.GetRate();
            if (channels < 1)
                channels = clip.sound.GetChannels();
        }
    if (rate < 1)
        rate = 44100;
    if (channels < 1)
        channels = 2;
    LCutListAudio silence;
    // The count is capped before it is narrowed to 8 bits: 256 would otherwise become 0 channels,
    // and 300 would become 44.
    silence.SetFormat(rate, uint8_t(std::min(channels, 255)));
    silence.InsertSilence(0, ProjectFramesFromMilliseconds(endMs, rate));
    KREditDocumentPtr d = KREditDocumentPtr::Adopt(new KREditDocument("Layron Project", silence));
    project.AddDocument(d, false);
    for (LayronTrack& track : tracks_)
        for (LayronClip& clip : track.clips) {
            const int result = Mix(d.Get(), clip, false);
            if (result != kDone)
                return result;
        }
    return kDone;
}

} // namespace

// Relies on InsertLayronClip keeping clips ordered by end time, so the last one gives the track's
// end without a search. Adding clips in another order would make projects too short.
int64_t LayronTrackEndMs(const std::list<LayronClip>& clips)
{
    return clips.empty() ? 0 : ClipEndMs(clips.back());
}

int64_t LayronProjectEndMs(const std::list<LayronTrack>& tracks)
{
    int64_t end = 0;
    for (const LayronTrack& track : tracks)
        end = std::max(end, LayronTrackEndMs(track.clips));
    return end;
}

// On success the clip is moved into the track; on false it is left untouched with the caller. If
// several tracks share an id, the first in the list takes the clip, which for tracks added by
// ReadTrack is the one latest in the file.
bool InsertLayronClip(std::list<LayronTrack>& tracks, LayronClip&& clip)
{
    if (clip.startMs < 0 || ClipEndMs(clip) > kLastLayronClipMs)
        return false;
    for (LayronTrack& track : tracks) {
        if (int32_t(track.id) != clip.trackId)
            continue;
        const int64_t end = ClipEndMs(clip);
        // Inserts before the first clip that ends later. With ends of 1000, 3000 and 5000 ms, a
        // new clip ending at 3000 goes after the existing 3000, so equal ends keep their order of
        // arrival.
        auto at = std::find_if(track.clips.begin(), track.clips.end(),
                               [end](const LayronClip& c) { return ClipEndMs(c) > end; });
        track.clips.insert(at, std::move(clip));
        return true;
    }
    return false;
}

int ImportLayronProject(LTaskContext* task, const LayronImportRequest& request)
{
    if (!request.project)
        return kFailed;
    const std::string data = DataFolderOf(request.path);
    if (!IsFolder(data))
        return kFailed;
    // Declared ahead of the reader so that it is destroyed after it; on early returns its
    // destructor gives back the ids copied so far.
    ImportedCaches caches;
    caches.CopyFrom(task, data);

    const int fd = open(request.path.c_str(), O_RDONLY | O_CLOEXEC);
    LFileHandle file(fd);
    // The shared lock lets other readers in but is refused at once if another process holds an
    // exclusive one; that case gives the same message as a failed open.
    if (fd < 0 || flock(fd, LOCK_SH | LOCK_NB) != 0) {
        ShowMessageFormatted(task, "Cannot open the file \"%s\" for reading.", request.path.c_str());
        return kFailed;
    }
    LBufferedFile buffered(fd);
    LSDFReader sdf;
    if (!sdf.Open(&buffered, kSDFTypeImportedProject)) {
        ShowMessageFormatted(task, "The file %s is not a correct Layron project file. Cannot open.",
                             request.path.c_str());
        return kFailed;
    }
    if (sdf.Flags() <= 20) {
        if (task)
            task->ShowMessage("Unsupported Layron file project. Cannot open.");
        return kFailed;
    }
    LayronReader reader(task, request, &sdf, caches);
    const int result = reader.Read();
    if (result != kDone)
        return result;
    return reader.BuildDocuments();
}
