/*
 * Reads and writes DCT dictation files by way of temporary WAV files, one per channel block.
 * Opening checks the header, records where each block lies, copies the blocks into a private
 * folder and opens the copies as streams, which the source interleaves on Read. Saving runs the
 * other way: the sink splits the samples over channel files, and Finish reads these back and packs
 * them behind a header built in memory. Source and sink each own their folder and remove it with
 * its files, the source in its destructor and the sink in Finish.
 */
#include "audio/io/dictation/dct_file.h"

#include "audio/io/gsm/gsm_file.h"
#include "audio/io/wave/wave_file.h"
#include "core/files/app_folders.h"
#include "core/files/file_io.h"
#include "core/files/file_lock.h"
#include "core/files/replace_file.h"
#include "core/text/paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <new>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kReadFailed = "File read failed";
constexpr uint32_t kLockWaitMs = 3000;

// mkstemp creates the file and replaces the six X characters in pattern with the name it chose.
// The descriptor is closed at once because later steps open the file by its path; an empty string
// means failure.
std::string MakeChannelFile(const std::string& folder)
{
    std::string pattern = folder + "/0XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        return std::string();
    close(fd);
    return pattern;
}

// Files go first because rmdir removes only an empty directory. Empty paths and an empty folder
// name are skipped, so a half-built source or sink can be cleaned up with the same call.
void RemoveFiles(const std::string& folder, const std::vector<std::string>& paths)
{
    for (const std::string& p : paths)
        if (!p.empty())
            unlink(p.c_str());
    if (!folder.empty())
        rmdir(folder.c_str());
}

// CR LF, CR or LF become "\n".
std::string NormaliseLineEnds(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Normalising first keeps an existing CR LF from growing to CR CR LF, and gives a lone CR or LF
// its missing half.
std::string CrLf(const std::string& text)
{
    std::string out;
    for (char c : NormaliseLineEnds(text)) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

void PutU16(std::string* out, uint32_t v)
{
    out->push_back(char(v & 0xFF));
    out->push_back(char((v >> 8) & 0xFF));
}

void PutU32(std::string* out, uint32_t v)
{
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

void Say(LTaskContext* ctx, const char* text)
{
    if (ctx && text)
        ctx->ShowMessage(text);
}

} // namespace

void DctFileInfo::Clear()
{
    firstValue = 0;
    secondValue = 0;
    headerOnly = 0;
    for (std::string& t : texts)
        t.clear();
    name.clear();
    created = int64_t(std::time(nullptr));
    format = '2';
    notes.clear();
    attachments.clear();
}

// State stays -1 when ReadDctHeader gives up before it has settled whether the content is
// enciphered.
void DctFileHeader::Clear()
{
    DctFileInfo::Clear();
    version = 0;
    length = 0;
    state = -1;
}

// A count beyond the end is refused before the descriptor moves. position_ grows only by whole
// reads and never past size_, which keeps the unsigned subtraction in Left() from wrapping.
bool LDctReader::Read(void* out, uint64_t count)
{
    if (count > Left())
        return false;
    if (ReadFully(fd_, out, count) != count)
        return false;
    position_ += count;
    return true;
}

bool LDctReader::ReadU8(uint8_t* v)
{
    return Read(v, 1);
}

bool LDctReader::ReadU16(uint16_t* v)
{
    uint8_t b[2];
    if (!Read(b, 2))
        return false;
    *v = uint16_t(b[0] | b[1] << 8);
    return true;
}

bool LDctReader::ReadU32(uint32_t* v)
{
    uint8_t b[4];
    if (!Read(b, 4))
        return false;
    *v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

bool ReadDctString(LDctReader& in, std::string* out)
{
    uint8_t length = 0;
    char text[256];
    if (!in.ReadU8(&length) || !in.Read(text, length))
        return false;
    out->assign(text, length);
    return true;
}

bool ReadDctBlock(LDctReader& in, uint64_t size, std::vector<uint8_t>* out)
{
    if (size > in.Left())
        return false;
    try {
        out->resize(size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return in.Read(out->data(), size);
}

void WriteDctString(std::string* out, const std::string& text)
{
    const size_t length = std::min<size_t>(text.size(), 255);
    out->push_back(char(length));
    out->append(text, 0, length);
}

void WriteDctBlock(std::string* out, const void* data, uint64_t size)
{
    out->append(static_cast<const char*>(data), size);
}

// Fields are read strictly in file order, since the place of the later ones depends on the string
// lengths before them. On failure the fields read so far stay in h. Header-only and enciphered
// files set no message and are reported by the status alone.
int ReadDctHeader(LDctReader& in, uint64_t fileSize, DctFileHeader* h, const char** message)
{
    *message = nullptr;
    auto fail = [&]() {
        *message = kReadFailed;
        return int(kStreamBadFormat);
    };
    uint32_t flags = 0;
    if (!in.ReadU16(&h->version))
        return fail();
    if (h->version >= 4) {
        *message = "Unsupported DCT file format version";
        return kStreamBadFormat;
    }
    if (!in.ReadU32(&h->length))
        return fail();
    // The stored length covers the whole file including this header, so a truncated or extended
    // file is refused before its contents are parsed. A file over 4 GB cannot match a 32-bit
    // length.
    if (h->length != fileSize) {
        *message = "Invalid file length";
        return kStreamBadFormat;
    }
    if (!in.ReadU32(&flags) || !in.ReadU32(&h->firstValue) || !in.ReadU32(&h->secondValue))
        return fail();
    h->headerOnly = (flags & kDctFlagHeaderOnly) ? 1 : 0;
    if (h->headerOnly)
        return kStreamBadFormat;
    // Enciphered content is refused whatever the version says; only the
    // newer versions carry the check byte before the plain texts.
    const bool enciphered = (flags & kDctFlagEnciphered) != 0;
    if (enciphered && h->version >= 2) {
        uint8_t check = 0;
        if (!in.ReadU8(&check))
            return fail();
    }
    h->state = enciphered ? 1 : 0;
    uint32_t created = 0;
    if (!in.ReadU32(&created) || !ReadDctString(in, &h->name))
        return fail();
    h->created = created;
    for (std::string& t : h->texts)
        if (!ReadDctString(in, &t))
            return fail();
    if (enciphered)
        return 6;
    uint32_t notesLength = 0;
    std::vector<uint8_t> notes;
    if (!in.ReadU8(&h->format) || !in.ReadU32(&notesLength) || !ReadDctBlock(in, notesLength, &notes))
        return fail();
    h->notes = NormaliseLineEnds(std::string(notes.begin(), notes.end()));
    if (flags & kDctFlagAttachments) {
        uint8_t count = 0;
        if (!in.ReadU8(&count))
            return fail();
        for (unsigned i = 0; i < count; ++i) {
            DctAttachment a;
            uint32_t size = 0;
            if (!ReadDctString(in, &a.name) || !in.ReadU32(&size) || !ReadDctBlock(in, size, &a.data))
                return fail();
            // Up to version 2 the stored name serves as a suffix: ".txt" at index 0 becomes
            // "Attachment0.txt".
            if (h->version <= 2)
                a.name = "Attachment" + std::to_string(i) + a.name;
            h->attachments.push_back(std::move(a));
        }
    }
    return kStreamOk;
}

DctFileSource::DctFileSource(std::string folder, std::vector<Channel> channels, int32_t rate,
                             uint8_t channelCount)
    : LSoundSourceBase(rate, channelCount, 16.0f), folder_(std::move(folder)), tracks_(std::move(channels))
{
}

DctFileSource::DctFileSource(uint8_t status) : LSoundSourceBase(44100, 1, 16.0f)
{
    SetStatus(status);
}

DctFileSource::~DctFileSource()
{
    std::vector<std::string> paths;
    for (Channel& c : tracks_) {
        paths.push_back(c.path);
        c.source.Release(); // the descriptor closes before the file goes
    }
    RemoveFiles(folder_, paths);
}

// Fills out with interleaved frames. With one track the WAV source writes straight into out, so
// its channel count must match the one this source reports; OpenDctFile sees to that. With several
// tracks, each gives one channel.
void DctFileSource::Read(float* out, LSoundTime frames)
{
    if (frames <= 0)
        return;
    if (tracks_.empty()) {
        std::fill(out, out + frames * LSoundTime(GetChannels()), 0.0f);
        return;
    }
    if (tracks_.size() == 1) {
        tracks_[0].source->Read(out, frames);
        return;
    }
    const size_t count = tracks_.size();
    try {
        // scratch_ must hold a whole interleaved block of the widest track, because a source
        // writes all its channels there before one is picked out. It only grows, so repeated reads
        // of equal size allocate once.
        uint64_t widest = 1;
        for (const Channel& c : tracks_)
            widest = std::max<uint64_t>(widest, c.source->GetChannels());
        if (scratch_.size() < uint64_t(frames) * widest)
            scratch_.resize(uint64_t(frames) * widest);
    } catch (const std::bad_alloc&) {
        SetStatus(kStreamInputMissing);
        std::fill(out, out + frames * LSoundTime(GetChannels()), 0.0f);
        return;
    }
    for (size_t c = 0; c < count; ++c) {
        LSoundSourceBase* s = tracks_[c].source.Get();
        if (!s || s->GetStatus() != kStreamOk) {
            for (LSoundTime f = 0; f < frames; ++f)
                out[f * LSoundTime(count) + LSoundTime(c)] = 0.0f;
            continue;
        }
        const uint64_t width = s->GetChannels();
        s->Read(scratch_.data(), frames);
        // Only the first channel of a track is used. With two tracks, frame 3 of track 1 goes to
        // out[3 * 2 + 1] = out[7], taken from scratch_[3 * width].
        for (LSoundTime f = 0; f < frames; ++f)
            out[f * LSoundTime(count) + LSoundTime(c)] = scratch_[uint64_t(f) * width];
    }
}

LSoundTime DctFileSource::GetPosition()
{
    return tracks_.empty() ? 0 : tracks_[0].source->GetPosition();
}

LSoundTime DctFileSource::GetLength()
{
    return tracks_.empty() ? 0 : tracks_[0].source->GetLength();
}

void DctFileSource::Seek(LSoundTime frame)
{
    for (Channel& c : tracks_)
        c.source->Seek(frame);
}

namespace {

// The channel blocks after the header: one filling the rest in version 0,
// otherwise a count and sized blocks. Sizes only; the bytes are copied later.
int ReadBlockSizes(LDctReader& in, const DctFileHeader& h, std::vector<std::pair<uint64_t, uint64_t>>* blocks,
                   const char** message)
{
    if (h.version == 0) {
        blocks->push_back({in.Position(), in.Left()});
        return kStreamOk;
    }
    uint8_t count = 0;
    if (!in.ReadU8(&count)) {
        *message = kReadFailed;
        return kStreamBadFormat;
    }
    if (count == 0) {
        *message = "File contains no audio channels";
        return kStreamBadFormat;
    }
    if (count > kDctMaxChannels) {
        *message = "File contains too many audio channels";
        return kStreamBadFormat;
    }
    std::vector<uint8_t> skip;
    for (unsigned i = 0; i < count; ++i) {
        uint32_t size = 0;
        if (!in.ReadU32(&size) || size > in.Left()) {
            *message = kReadFailed;
            return kStreamBadFormat;
        }
        // Position() already stands past the size field, so the pair holds the offset of the
        // block's first byte and its length.
        blocks->push_back({in.Position() + 0, size});
        // Step over the bytes without holding them.
        char buffer[65536];
        // Reading is what advances Position(); the next size field is reached only once this block
        // has been consumed.
        uint64_t left = size;
        while (left > 0) {
            const uint64_t n = std::min<uint64_t>(left, sizeof buffer);
            if (!in.Read(buffer, n)) {
                *message = kReadFailed;
                return kStreamBadFormat;
            }
            left -= n;
        }
    }
    return kStreamOk;
}

// Copies with pread, which takes an explicit offset and leaves the position of fd alone. The
// target must exist already, as O_CREAT is not given; MakeChannelFile has created it.
bool CopyRange(int fd, uint64_t offset, uint64_t size, const std::string& path, LTaskContext* ctx,
               uint64_t fileSize)
{
    const int out = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out < 0)
        return false;
    bool ok = true;
    char buffer[65536];
    uint64_t done = 0;
    while (ok && done < size) {
        const uint64_t n = std::min<uint64_t>(size - done, sizeof buffer);
        const ssize_t got = pread(fd, buffer, n, off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        ok = got > 0 && WriteFully(out, buffer, uint64_t(got));
        done += got > 0 ? uint64_t(got) : 0;
        // The offset counts from the start of the DCT file, so progress rises across the channels
        // instead of restarting: in a 1000-byte file, a block at 600 with 200 bytes done shows
        // 0.8.
        if (ctx && fileSize > 0)
            ctx->SetProgress(double(offset + done) / double(fileSize));
    }
    // close stands first in the expression so that it runs after a failed copy too, and its own
    // failure counts, since write errors may surface there.
    ok = close(out) == 0 && ok;
    return ok;
}

} // namespace

// Every return leaves a DctFileSource in out. fd is closed here on success as well, since the
// streams read the channel copies and not the DCT file.
void OpenDctFile(LSoundSource& out, LTaskContext* ctx, const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const std::string fileName = slash ? slash + 1 : path;
    if (ctx) {
        ctx->SetStatusText("Loading DCT File", 0);
        ctx->SetStatusText(path, 1);
        ctx->SetStatusText(("Loading DCT File: " + fileName).c_str(), 0);
    }
    struct stat st;
    if (stat(path, &st) != 0) {
        out = LSoundSource(new DctFileSource(kStreamCannotOpen));
        return;
    }
    const int fd = OpenLocked(path, O_RDONLY | O_CLOEXEC, 0, LOCK_SH, kLockWaitMs);
    if (fd < 0 || fstat(fd, &st) != 0) {
        if (fd >= 0)
            close(fd);
        Say(ctx, "File could not be opened");
        out = LSoundSource(new DctFileSource(kStreamBadFormat));
        return;
    }
    const uint64_t fileSize = uint64_t(st.st_size);
    LDctReader in(fd, fileSize);
    DctFileHeader header;
    header.Clear();
    const char* message = nullptr;
    int status = ReadDctHeader(in, fileSize, &header, &message);
    std::vector<std::pair<uint64_t, uint64_t>> blocks;
    if (status == kStreamOk)
        status = ReadBlockSizes(in, header, &blocks, &message);
    Say(ctx, message);
    if (status != kStreamOk) {
        close(fd);
        // The failed source carries the header as far as it was read, so a caller can still see
        // the name and texts of an enciphered file.
        auto* failed = new DctFileSource(uint8_t(status));
        failed->MutableHeader() = header;
        out = LSoundSource(failed);
        return;
    }

    const std::string folder = MakePrivateCacheFolder("dct-");
    std::vector<DctFileSource::Channel> channels;
    int result = folder.empty() ? kStreamInputMissing : kStreamOk;
    int32_t rate = 0;
    for (size_t i = 0; result == kStreamOk && i < blocks.size(); ++i) {
        DctFileSource::Channel c;
        c.path = MakeChannelFile(folder);
        if (c.path.empty() || !CopyRange(fd, blocks[i].first, blocks[i].second, c.path, ctx, fileSize)) {
            // This file is not in channels yet, so the source's destructor would not find it, and
            // rmdir would then fail on the folder.
            if (!c.path.empty())
                unlink(c.path.c_str());
            result = kStreamInputMissing;
            break;
        }
        OpenWaveFile(c.source, c.path.c_str());
        if (c.source->GetStatus() != kStreamOk)
            result = kStreamInputMissing;
        rate = std::max(rate, c.source->GetRate());
        channels.push_back(std::move(c));
    }
    close(fd);
    uint8_t count = uint8_t(channels.size());
    // A single WAV passes its samples through unchanged, so its own channel count applies;
    // otherwise each block counts as one channel.
    if (channels.size() == 1)
        count = channels[0].source->GetChannels();
    auto* source = new DctFileSource(folder, std::move(channels), rate > 0 ? rate : 44100, count);
    source->MutableHeader() = header;
    source->SetResult(uint8_t(result));
    out = LSoundSource(source);
}

// Problems here only raise the error flag. Finish then still removes the channel files and the
// folder, but leaves the target path untouched.
DctFileSink::DctFileSink(const char* path, int32_t rate, uint8_t channels)
    : LSoundSinkBase(rate, channels), path_(path)
{
    info_.Clear();
    char title[260];
    GetFileTitle(title, path); // the stored name holds 255 bytes at most
    info_.name = title;
    folder_ = MakePrivateCacheFolder("dct-");
    if (folder_.empty()) {
        SetFailed();
        return;
    }
    for (uint8_t c = 0; c < channels; ++c) {
        Channel ch;
        ch.path = MakeChannelFile(folder_);
        if (ch.path.empty()) {
            SetFailed();
            continue;
        }
        CreateWaveGsmSink(&ch.sink, ch.path.c_str(), uint32_t(rate));
        if (ch.sink->HasFailed())
            SetFailed();
        tracks_.push_back(std::move(ch));
    }
}

DctFileSink::~DctFileSink()
{
    Finish();
}

void DctFileSink::Write(const float* in, LSoundTime frames)
{
    if (finished_ || frames <= 0 || tracks_.empty())
        return;
    frames_written_ += frames;
    if (tracks_.size() == 1) {
        tracks_[0].sink->Write(in, frames);
    } else {
        const size_t count = tracks_.size();
        scratch_.resize(uint64_t(frames));
        // The interleaved input is split by stride: with two channels, frame 3 of channel 1 is
        // in[3 * 2 + 1] = in[7].
        for (size_t c = 0; c < count; ++c) {
            for (LSoundTime f = 0; f < frames; ++f)
                scratch_[uint64_t(f)] = in[uint64_t(f) * count + c];
            tracks_[c].sink->Write(scratch_.data(), frames);
        }
    }
    for (const Channel& c : tracks_)
        if (c.sink->HasFailed())
            SetFailed();
}

// The work is done once. The destructor calls this too, so a sink dropped without an explicit call
// still saves its file, and a second call does nothing.
void DctFileSink::Finish()
{
    if (finished_)
        return;
    finished_ = true;
    std::vector<std::vector<uint8_t>> blocks;
    std::vector<std::string> paths;
    bool ok = !HasFailed();
    for (Channel& c : tracks_) {
        paths.push_back(c.path);
        // Order matters: Finish completes the WAV file, HasFailed is asked while the sink is still
        // held, and Release lets go of it before the file is read back. After a failure the loop
        // goes on only to finish the remaining sinks and collect their paths for removal.
        c.sink->Finish();
        ok = ok && !c.sink->HasFailed();
        c.sink.Release();
        if (!ok)
            continue;
        // A channel that cannot be read back would leave a file short of a
        // channel: that is a failed save, not a smaller one.
        const int fd = OpenLocked(c.path.c_str(), O_RDONLY | O_CLOEXEC, 0, LOCK_SH, kLockWaitMs);
        struct stat st;
        if (fd < 0 || fstat(fd, &st) != 0) {
            if (fd >= 0)
                close(fd);
            ok = false;
            continue;
        }
        std::vector<uint8_t> block;
        try {
            block.resize(uint64_t(st.st_size));
        } catch (const std::bad_alloc&) {
            ok = false;
        }
        if (ok && ReadFully(fd, block.data(), block.size()) != block.size())
            ok = false;
        close(fd);
        blocks.push_back(std::move(block));
    }
    RemoveFiles(folder_, paths);
    if (!ok || !Assemble(blocks))
        SetFailed();
}

// Lays out the fields in the order ReadDctHeader expects. One channel gives version 0, whose block
// needs no count or size, and more give version 1. The flags are zero, so no check byte and no
// attachments follow.
bool DctFileSink::Assemble(const std::vector<std::vector<uint8_t>>& blocks)
{
    if (blocks.empty() || blocks.size() > kDctMaxChannels)
        return false; // "File contains no audio channels" / "... too many ..."
    std::string file;
    PutU16(&file, blocks.size() > 1 ? 1 : 0);
    PutU32(&file, 0); // the length, set below
    PutU32(&file, 0);
    PutU32(&file, info_.firstValue);
    PutU32(&file, info_.secondValue);
    PutU32(&file, uint32_t(uint64_t(info_.created)));
    WriteDctString(&file, info_.name);
    for (const std::string& t : info_.texts)
        WriteDctString(&file, t);
    file.push_back(char(info_.format));
    const std::string notes = CrLf(info_.notes);
    PutU32(&file, uint32_t(notes.size()));
    file += notes;
    if (blocks.size() == 1) {
        WriteDctBlock(&file, blocks[0].data(), blocks[0].size());
    } else {
        file.push_back(char(blocks.size()));
        for (const std::vector<uint8_t>& b : blocks) {
            PutU32(&file, uint32_t(b.size()));
            WriteDctBlock(&file, b.data(), b.size());
        }
    }
    // The length field has 32 bits; a larger file could never match it and would be refused on
    // opening.
    if (file.size() > UINT32_MAX)
        return false;
    const uint32_t length = uint32_t(file.size());
    // The length sits at bytes 2 to 5, after the version. A file of 70000 bytes (0x11170) gets 70
    // 11 01 00 there.
    for (int i = 0; i < 4; ++i)
        file[size_t(2 + i)] = char((length >> (8 * i)) & 0xFF);

    // A temporary its save holds is written through its descriptor; any
    // other path beside the target and renamed over it whole, so a failed
    // save leaves whatever was there before.
    const int held = TakeHeldTemporary(path_.c_str());
    if (held >= 0) {
        const bool ok = WriteFully(held, file.data(), file.size());
        close(held);
        return ok;
    }
    // ENOENT from TakeHeldTemporary selects the ordinary replacing save; any other error fails the
    // save without writing to the target.
    return errno == ENOENT && WriteFileReplacing(path_.c_str(), file.data(), file.size());
}

void CreateDctFileSink(LSoundSink* out, const char* path, uint32_t rate, uint8_t channels)
{
    *out = LSoundSink(new DctFileSink(path, int32_t(rate), channels));
}
