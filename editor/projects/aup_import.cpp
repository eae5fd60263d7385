/*
 * Reads an ".aup" project, an XML text with a folder of sound block files beside it, in two ways.
 * ImportAupProject adds one document per track, or per linked pair of tracks, to a project;
 * OpenAupAsSound folds the tracks into one mono stream. Both parse the XML, locate the data
 * folder, and walk from track through clip, sequence and block to the block files, rendering what
 * they can open into cut lists. A block that cannot be read is left out and the walk goes on.
 * JoinChannelsSource serves both, for the stereo pair and for combining the running result with
 * the next track.
 */
#include "editor/projects/aup_import.h"

#include "audio/io/open/open_sound_file.h"
#include "audio/io/au/au_file.h"
#include "editor/projects/project_reader.h"
#include "audio/storage/cache_streams.h"
#include "audio/storage/cache_writer.h"
#include "audio/stream/resample.h"
#include "core/formats/xml_document.h"
#include "core/settings/system_info.h"
#include "core/text/paths.h"
#include "core/threads/task_context.h"
#include "editor/files/file_names.h"
#include "editor/filewindow/edit_document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Results of ImportAupProject. The join reports in kEffect values, which are translated into these
// and not passed through.
constexpr int kImported = 0;
constexpr int kImportCancelled = 1;
constexpr int kImportFailed = 2;

// The join's own status lines stay out of the import's window; the import's
// cancel still reaches it (a long linked pair renders for minutes).
class CancelOnlyContext : public LNullTaskContext
{
public:
    explicit CancelOnlyContext(LTaskContext* outer) : outer_(outer) {}
    bool IsCancelled() override { return outer_->IsCancelled(); }

private:
    // Borrowed and used without a null test: the outer context must exist and outlive this one.
    // ImportAupProject puts an LNullTaskContext in place of a null task first.
    LTaskContext* outer_;
};

// An element of the project: attribute text, or the default.
std::string Attribute(LXmlElement* element, const char* name, const char* fallback)
{
    // The default replaces a missing attribute only. One that is present but empty stays empty, so
    // rate="" reads as 0 in IntegerAttribute even where the default is "44100".
    const char* value = element->attributes.Get(name);
    return value ? value : fallback;
}

int64_t IntegerAttribute(LXmlElement* element, const char* name, const char* fallback)
{
    // strtoll stops at the first character that is no digit ("44100.5" gives 44100), gives 0 for
    // text without a number, and holds values that are too large to the 64-bit limits.
    return strtoll(Attribute(element, name, fallback).c_str(), nullptr, 10);
}

// Names read from the project name files inside its data folder only.
bool IsPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

// Owns the parsed tree. The element returned by ParseProject lies inside it, so callers keep this
// object in scope for as long as they use any element.
struct XmlTree
{
    ~XmlTree() { delete root; }
    LXmlElement* root = nullptr;
};

// The file's "project" element, or null.
LXmlElement* ParseProject(const char* path, XmlTree* tree)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    std::string text;
    // Files up to the threshold are read without asking; a larger one must be allowed against the
    // memory now available, before the buffer is sized from it.
    bool ok = fstat(fd, &st) == 0 && st.st_size >= 0 &&
              (uint64_t(st.st_size) <= kLimitedAllocationThreshold ||
               IsAllocationAllowed(uint64_t(st.st_size), GetAvailableMemory()));
    if (ok) {
        text.resize(size_t(st.st_size));
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = read(fd, text.data() + done, text.size() - done);
            // A read interrupted by a signal is repeated. End of file or another error ends the
            // loop, and the text is then cut to the bytes that arrived.
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += size_t(n);
        }
        text.resize(done);
    }
    close(fd);
    if (!ok)
        return nullptr;
    char error[260] = {};
    LXmlReader reader(text.c_str(), error);
    // The nameless root only holds what is parsed, so that "project" can be searched among the
    // top-level elements.
    tree->root = LXmlElement::NewElement("", 0);
    LXmlElement::Parse(tree->root, &reader);
    return LXmlElement::FindSibling(tree->root->children, "project");
}

// The data folder beside the ".aup" file; empty for a name that is no plain name.
std::string DataFolder(const char* path, LXmlElement* project)
{
    const std::string name = Attribute(project, "projname", "");
    if (!IsPlainName(name))
        return std::string();
    const std::string folder = GetFolderOfPath(path);
    // A bare file name has no folder part, so "." is used; without it the result would start with
    // "/" and point to the root of the disk.
    return (folder.empty() ? std::string(".") : folder) + "/" + name;
}

// "e<2 hex><2 hex>..." lies in "e%02x/d%02x" of the data folder.
std::string BlockPath(const std::string& data, const std::string& name)
{
    // For "e0001a2b.au" the two pairs are 00 and 01, so the file is looked for at
    // "e00/d01/e0001a2b.au".
    unsigned first = 0, second = 0;
    if (!IsPlainName(name) || sscanf(name.c_str(), "e%2x%2x", &first, &second) != 2)
        return std::string();
    char sub[16];
    // %2x also accepts a sign, and "-1" reads as 0xFFFFFFFF. The mask brings it back to two
    // digits, so the text fits sub.
    snprintf(sub, sizeof sub, "e%02x/d%02x", first & 0xFF, second & 0xFF);
    return data + "/" + sub + "/" + name;
}

// Calls f for the children of that name. A return inside f skips just that element and does not
// end the walk, which is why OpenAupAsSound needs a cancelled flag.
template <class F> void ForEachChild(LXmlElement* parent, const char* name, F&& f)
{
    LXmlChildIterator it;
    for (LXmlChildIterator::Begin(&it, parent, name); it.current; LXmlChildIterator::Next(&it))
        f(it.current);
}

struct AupTrackResult
{
    LCutListAudio sound;
    bool linked = false;
    std::string name;
};

// Positions past this frame are a damaged project's: a block or clip that
// would end past it is left out, so a track's length stays a 64-bit count.
constexpr LSoundTime kLastAupFrame = LSoundTime(1) << 48;

// Seconds as milliseconds, held to the 64-bit range (not a number: 0).
int64_t MsFromSeconds(const std::string& text)
{
    // "1.2345" gives 1234: the part below a millisecond is dropped toward zero.
    const double ms = std::trunc(strtod(text.c_str(), nullptr) * 1000.0);
    if (!(ms == ms))
        return 0;
    // Converting a double beyond the 64-bit range is undefined in C++, so both ends are caught a
    // little inside the limit of about 9.22e18.
    return ms >= 9.2e18 ? INT64_MAX : ms <= -9.2e18 ? INT64_MIN : int64_t(ms);
}

// Whether [at, at + length) lies within 0 .. kLastAupFrame.
bool FitsTrack(int64_t at, LSoundTime length)
{
    // The limit is compared by subtraction, since at + length could overflow for a damaged value.
    // length is checked first, so the difference cannot be negative.
    return at >= 0 && length >= 0 && length <= kLastAupFrame && at <= kLastAupFrame - length;
}

void ReadAupWaveTrack(AupTrackResult* result, LTaskContext* task, const std::string& data, LXmlElement* track)
{
    LCutListAudio& t = result->sound;
    t.Clear();
    t.SetFormat(44100, 1);
    result->name = Attribute(track, "name", "");
    if (result->name.size() > 259)
        result->name.resize(259);
    result->linked = IntegerAttribute(track, "linked", "0") > 0;
    const int64_t rate = IntegerAttribute(track, "rate", "0");
    ForEachChild(track, "waveclip", [&](LXmlElement* clip) {
        LCutListAudio c;
        ForEachChild(clip, "sequence", [&](LXmlElement* sequence) {
            ForEachChild(sequence, "waveblock", [&](LXmlElement* block) {
                LCutListAudio b;
                // Position of the next file inside this block. It moves on by the file's "len"
                // attribute, not by the rendered length; a skipped file leaves it unchanged.
                LSoundTime at = 0;
                ForEachChild(block, "simpleblockfile", [&](LXmlElement* file) {
                    const std::string path = BlockPath(data, Attribute(file, "filename", ""));
                    if (path.empty())
                        return;
                    LSoundSource source;
                    if (OpenSoundFileForEffect(task, source, path.c_str(), true) != 0 || source.IsEmpty() ||
                        source->GetStatus() != kStreamOk)
                        return;
                    if (task)
                        task->SetStatusText("Loading an audio block", 0);
                    LCutListAudio rendered;
                    if (RenderStreamToNewCache(task, source.Get(), &rendered) != 0)
                        return;
                    if (!FitsTrack(at, rendered.GetLength()))
                        return;
                    b.Insert(at, rendered);
                    const int64_t len = IntegerAttribute(file, "len", "0");
                    // A "len" that does not fit moves the position to the last frame, so later
                    // files with any sound in them are left out.
                    at = FitsTrack(at, len) ? at + len : kLastAupFrame;
                });
                const int64_t start = IntegerAttribute(block, "start", "0");
                if (FitsTrack(start, b.GetLength()))
                    c.Insert(start, b);
            });
        });
        // Clip offsets are in seconds and need the rate to become frames. Without a usable rate
        // the clip goes to frame 0.
        const LSoundTime position =
            rate < 1 ? 0 : ProjectFramesFromMilliseconds(MsFromSeconds(Attribute(clip, "offset", "0.0")), rate);
        if (!FitsTrack(position, c.GetLength()))
            return;
        // A later clip takes the place of what it overlaps.
        t.DeleteRange(position, position + c.GetLength());
        t.Insert(position, c);
    });
    t.SetFormat(rate < 1 ? 44100 : int32_t(rate), 1);
}

// Interleaves two sources into stereo, left first. The constructor brings both to mono at one
// common rate, so that Read can pair them frame by frame. A missing side plays as silence, and
// only when both are missing does the status report it.
class JoinChannelsSource : public LSoundSourceBase
{
public:
    JoinChannelsSource(const LSoundSource& left, const LSoundSource& right, int32_t rate)
        : LSoundSourceBase(44100, 2, kPeakBoundUnknown)
    {
        const bool leftOk = Usable(left), rightOk = Usable(right);
        // A missing input counts as 44100 Hz.
        const int32_t top = std::max(leftOk ? left->GetRate() : 44100, rightOk ? right->GetRate() : 44100);
        // A positive rate from the caller wins. Otherwise the higher input rate is taken: 22050
        // and 48000 give 48000.
        rate_ = rate > 0 ? rate : top;
        if (rate_ < 1) {
            rate_ = 44100;
            SetStatus(kStreamBadFormat);
        }
        if (!leftOk && !rightOk && GetStatus() == kStreamOk)
            SetStatus(kStreamInputMissing);
        float peak = 0;
        LSoundSource* inputs[2] = {&left_, &right_};
        const LSoundSource* given[2] = {&left, &right};
        const bool ok[2] = {leftOk, rightOk};
        for (int i = 0; i < 2; ++i) {
            if (!ok[i]) {
                peak = std::max(peak, kPeakBoundUnknown);
                // Read, Seek and GetLength recognise a missing side by IsEmpty, so the handle must
                // be empty here.
                inputs[i]->Release();
                continue;
            }
            *inputs[i] = *given[i];
            ConvertSourceFormat(rate_, 1, *inputs[i]);
            peak = std::max(peak, (*inputs[i])->GetPeakBound());
        }
        peak_bound_ = peak;
        buffer_.resize(size_t(32768 / sizeof(float)));
    }

    void Read(float* out, LSoundTime frames) override
    {
        while (frames > 0) {
            // Both inputs fill one 32768-byte buffer, one half each.
            const LSoundTime n = std::min<LSoundTime>(frames, LSoundTime(buffer_.size() / 2));
            float* halves[2] = {buffer_.data(), buffer_.data() + n};
            LSoundSource* inputs[2] = {&left_, &right_};
            for (int i = 0; i < 2; ++i) {
                if (inputs[i]->IsEmpty())
                    std::fill(halves[i], halves[i] + n, 0.0f);
                else
                    (*inputs[i])->Read(halves[i], n);
            }
            for (LSoundTime f = 0; f < n; ++f) {
                out[2 * f] = halves[0][f];
                out[2 * f + 1] = halves[1][f];
            }
            out += 2 * n;
            frames -= n;
            position_ += n;
        }
    }
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override
    {
        // The longer side decides; with both sides empty the length is 0.
        LSoundTime length = 0;
        for (LSoundSource* s : {&left_, &right_})
            if (!s->IsEmpty())
                length = std::max(length, (*s)->GetLength());
        return length;
    }
    void Seek(LSoundTime frame) override
    {
        position_ = frame;
        // Both inputs move together, or the channels would drift apart.
        for (LSoundSource* s : {&left_, &right_})
            if (!s->IsEmpty())
                (*s)->Seek(frame);
    }

private:
    static bool Usable(const LSoundSource& s) { return !s.IsEmpty() && s->GetStatus() == kStreamOk; }

    LSoundSource left_, right_;
    std::vector<float> buffer_;
    LSoundTime position_ = 0;
};

} // namespace

void CreateJoinChannelsSource(LSoundSource& out, const LSoundSource& left, const LSoundSource& right, int32_t rate)
{
    // The result is a node even when the inputs are unusable, so callers look at its status.
    out = LSoundSource(new JoinChannelsSource(left, right, rate));
}

void JoinChannelsOperation::CreateStreamNode(LSoundSource& out) const
{
    LSoundSource l, r;
    l.Release();
    r.Release();
    // A null side stays empty and becomes silence. The rate 0 passed below lets the source choose
    // the higher one.
    if (left)
        CreateCutListSource(l, *left);
    if (right)
        CreateCutListSource(r, *right);
    CreateJoinChannelsSource(out, l, r, 0);
}

int JoinChannelsOperation::Process(LTaskContext* task, LCutListAudio* target)
{
    if (!target)
        return kEffectFailed;
    LSoundSource node;
    CreateStreamNode(node);
    if (node->GetStatus() != kStreamOk)
        return kEffectFailed;
    // Rendered into a local list first, so the target keeps its content when the render fails or
    // is cancelled.
    LCutListAudio joined;
    const int result = RenderStreamToNewCache(task, node.Get(), &joined);
    if (result != 0)
        return result;
    *target = joined;
    return kEffectDone;
}

int ImportAupProject(LTaskContext* task, const AupImportRequest& request)
{
    if (!request.project)
        return kImportFailed;
    LNullTaskContext none;
    if (!task)
        task = &none;
    XmlTree tree;
    LXmlElement* project = ParseProject(request.path.c_str(), &tree);
    if (!project)
        return kImportFailed;
    const std::string data = DataFolder(request.path.c_str(), project);
    if (data.empty())
        return kImportFailed;
    // Collected first because a linked track needs to reach the one after it by index.
    std::vector<LXmlElement*> tracks;
    ForEachChild(project, "wavetrack", [&](LXmlElement* t) { tracks.push_back(t); });
    for (size_t i = 0; i < tracks.size(); ++i) {
        AupTrackResult first;
        ReadAupWaveTrack(&first, task, data, tracks[i]);
        // A linked track takes the next one as its right channel, and ++i keeps that one from
        // being imported again. Linked A, then B and C, give two documents: stereo A/B under A's
        // name, and C. A linked track in last place stays mono.
        if (first.linked && i + 1 < tracks.size()) {
            AupTrackResult second;
            ReadAupWaveTrack(&second, task, data, tracks[++i]);
            LCutListAudio target;
            target.SetFormat(44100, 2);
            JoinChannelsOperation join;
            join.left = &first.sound;
            join.right = &second.sound;
            join.sound = &target;
            CancelOnlyContext silent(task);
            const int joined = join.Process(&silent, &target);
            // Documents added for earlier tracks remain in the project when the import stops here
            // or below.
            if (joined == kEffectCancelled)
                return kImportCancelled;
            if (joined != kEffectDone)
                return kImportFailed;
            first.sound = target;
        }
        KREditDocumentPtr document = KREditDocumentPtr::Adopt(new KREditDocument(first.name.c_str(), first.sound));
        request.project->AddDocument(document, false);
    }
    return kImported;
}

void OpenAupAsSound(LSoundSource& out, LTaskContext* task, const char* path)
{
    // Cleared at the start and set again in the last line only, so a failed or cancelled read
    // hands back no partial sound.
    out = LSoundSource();
    XmlTree tree;
    LXmlElement* project = path ? ParseProject(path, &tree) : nullptr;
    if (!project)
        return;
    const std::string data = DataFolder(path, project);
    if (data.empty())
        return;
    LSoundSource result;
    bool first = true;
    bool cancelled = false;
    ForEachChild(project, "wavetrack", [&](LXmlElement* track) {
        if (cancelled)
            return;
        const int64_t rate = IntegerAttribute(track, "rate", "44100");
        LCutListAudio sound;
        sound.SetFormat(rate < 1 ? 44100 : int32_t(rate), 1);
        ForEachChild(track, "waveclip", [&](LXmlElement* clip) {
            ForEachChild(clip, "sequence", [&](LXmlElement* sequence) {
                ForEachChild(sequence, "waveblock", [&](LXmlElement* block) {
                    const int64_t start = IntegerAttribute(block, "start", "0");
                    // The start is taken to milliseconds and back to frames, not used as it
                    // stands; a rate below 1 puts the block at 0.
                    const LSoundTime at =
                        rate < 1 ? 0 : ProjectFramesFromMilliseconds(ProjectMillisecondsFromFrames(start, rate), rate);
                    ForEachChild(block, "simpleblockfile", [&](LXmlElement* file) {
                        // Cancel is asked for once per block file. The flag then makes the
                        // remaining callbacks return at once.
                        if (cancelled || (task && task->IsCancelled())) {
                            cancelled = true;
                            return;
                        }
                        const std::string blockPath = BlockPath(data, Attribute(file, "filename", ""));
                        if (blockPath.empty())
                            return;
                        LSoundSource source;
                        OpenAuFile(source, blockPath.c_str());
                        if (source->GetStatus() != kStreamOk)
                            return;
                        if (source->GetChannels() >= 2)
                            ConvertSourceFormat(source->GetRate(), 1, source);
                        if (task)
                            task->SetStatusText("Creating Clip", 0);
                        LCutListAudio rendered;
                        if (RenderStreamToNewCache(task, source.Get(), &rendered) == 0 &&
                            FitsTrack(at, rendered.GetLength()))
                            sound.Insert(at, rendered);
                    });
                });
            });
        });
        if (cancelled)
            return;
        LSoundSource stream;
        CreateCutListSource(stream, sound);
        if (first) {
            result = stream;
            first = false;
        } else {
            // Later tracks are converted to the rate of the result so far, which comes from the
            // first track.
            const int32_t running = result->GetRate() < 1 ? 44100 : result->GetRate();
            LSoundSource joined;
            CreateJoinChannelsSource(joined, result, stream, running);
            result = joined;
        }
        // Back to mono after each join, so the next track again meets a single-channel result.
        if (result->GetChannels() >= 2)
            ConvertSourceFormat(result->GetRate(), 1, result);
    });
    // first is still true when the project has no tracks.
    if (cancelled || first)
        return;
    out = result;
}
