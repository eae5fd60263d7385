#include "audio/storage/cache_writer.h"

#include "audio/analysis/cache_retention.h"
#include "audio/storage/audinfo.h"
#include "audio/storage/cache_ids.h"
#include "audio/stream/write_source_to_sink.h"
#include "core/files/file_io.h"
#include "core/files/file_lock.h"
#include "core/threads/task_context.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace {

// The cache files are written once; a shared lock taken at open marks them
// busy. Only a file that holds bytes is cut: on ext4 a truncation to 0 marks
// the file to be flushed when it is closed, which for a fresh cache started
// the write-out of the whole file at close and kept its deletion waiting.
int OpenCacheFile(uint16_t id, const char* extension)
{
    const std::string path = GetCacheFilePath(id, extension);
    if (!path[0])
        return -1;
    const int fd = OpenLocked(path.c_str(), O_RDWR | O_CREAT, kCacheFileMode, LOCK_SH, 0);
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || (st.st_size > 0 && ftruncate(fd, 0) != 0))) {
        close(fd);
        return -1;
    }
    return fd;
}

// The side file's bytes, built in memory: the chunk writer patches sizes as
// it goes, which would be several small calls on the real file.
bool BuildSideFile(int32_t rate, uint8_t channels, std::vector<uint8_t>* out)
{
    int mem = memfd_create("audinfo", MFD_CLOEXEC);
    if (mem < 0)
        return false;
    bool ok = WriteFreshAudInfo(mem, static_cast<uint32_t>(rate), channels);
    const off_t size = ok ? lseek(mem, 0, SEEK_END) : -1;
    ok = size > 0;
    if (ok) {
        out->resize(static_cast<size_t>(size));
        ok = pread(mem, out->data(), out->size(), 0) == size;
    }
    close(mem);
    return ok;
}

// Writes a fresh side file under an exclusive lock (waiting up to timeoutMs).
bool WriteSideFile(uint16_t id, int32_t rate, uint8_t channels, uint32_t timeoutMs)
{
    std::vector<uint8_t> bytes;
    const bool built = BuildSideFile(rate, channels, &bytes);
    const std::string path = GetCacheFilePath(id, ".audinfo");
    if (!path[0])
        return false;
    int fd = OpenLocked(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, kCacheFileMode, LOCK_EX, timeoutMs);
    if (fd < 0)
        return false;
    // Without a memory file the chunk writer writes in place, as it can.
    bool ok = built ? WriteFully(fd, bytes.data(), bytes.size())
                    : WriteFreshAudInfo(fd, static_cast<uint32_t>(rate), channels);
    if (close(fd) != 0)
        ok = false;
    return ok;
}

} // namespace

// LCacheFileBuffer

LCacheFileBuffer::LCacheFileBuffer(size_t size) : size_(size)
{
    bytes_.reserve(size);
}

bool LCacheFileBuffer::Append(int fd, const void* data, size_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bool ok = true;
    while (length > 0) {
        if (bytes_.size() >= size_)
            ok = Flush(fd) && ok;
        if (bytes_.empty() && length >= size_)
            return (fd < 0 || WriteFully(fd, p, length)) && ok;
        // Top the held bytes up to a whole piece before anything goes out.
        const size_t take = std::min(size_ - bytes_.size(), length);
        bytes_.insert(bytes_.end(), p, p + take);
        p += take;
        length -= take;
    }
    return ok;
}

bool LCacheFileBuffer::FlushIfFull(int fd)
{
    return bytes_.size() < size_ || Flush(fd);
}

bool LCacheFileBuffer::Flush(int fd)
{
    bool ok = bytes_.empty() || fd < 0 || WriteFully(fd, bytes_.data(), bytes_.size());
    bytes_.clear();
    return ok;
}

// LCacheWriteBehind

namespace {

// A piece's memory. It is not cleared (every byte written out was put there
// by the render first), and a render's pieces are kept for the next one
// (up to one render's worth), so that an open does not fault in and clear
// fresh pages for every 4 KB it writes.
class PieceMemory
{
public:
    PieceMemory() = default;
    PieceMemory(const PieceMemory&) = delete;
    PieceMemory& operator=(const PieceMemory&) = delete;
    PieceMemory(PieceMemory&& other) noexcept : data_(other.data_), size_(other.size_)
    {
        other.data_ = nullptr;
        other.size_ = 0;
    }
    PieceMemory& operator=(PieceMemory&& other) noexcept
    {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        return *this;
    }
    ~PieceMemory() { free(data_); }

    void Allocate(size_t size);
    void Release();
    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

std::mutex gSpareMutex;
std::vector<PieceMemory>& SparePieces()
{
    static std::vector<PieceMemory> spare;
    return spare;
}

void PieceMemory::Allocate(size_t size)
{
    if (size_ >= size)
        return;
    {
        std::lock_guard<std::mutex> hold(gSpareMutex);
        std::vector<PieceMemory>& spare = SparePieces();
        for (size_t i = 0; i < spare.size(); ++i) {
            if (spare[i].size_ >= size) {
                std::swap(data_, spare[i].data_);
                std::swap(size_, spare[i].size_);
                spare.erase(spare.begin() + std::ptrdiff_t(i)); // frees what this held
                return;
            }
        }
    }
    void* memory = malloc(size);
    if (!memory)
        throw std::bad_alloc();
    free(data_);
    data_ = static_cast<uint8_t*>(memory);
    size_ = size;
}

void PieceMemory::Release()
{
    if (!data_)
        return;
    std::lock_guard<std::mutex> hold(gSpareMutex);
    std::vector<PieceMemory>& spare = SparePieces();
    if (spare.size() < size_t(kCacheWriteBehindPieces))
        spare.push_back(std::move(*this));
}

} // namespace

struct LCacheWriteBehind::Piece
{
    PieceMemory bytes;
    size_t length = 0; // bytes to write, set when handed over
    int fd = -1;
    bool busy = false; // handed to the writer and not yet written
};

// Under mutex: the pieces' busy flags, the writer's next piece, the stop
// request and the failure seen.
struct LCacheWriteBehind::Shared
{
    std::mutex mutex;
    std::condition_variable wake;
    int next = 0;
    bool stop = false;
    bool failed = false;
};

class LCacheWriteBehind::Writer : public LThread
{
public:
    explicit Writer(LCacheWriteBehind* owner) : owner_(owner) {}
    ~Writer() override { StopAndWait(); }

protected:
    void Run() override { owner_->WriterLoop(); }

private:
    LCacheWriteBehind* owner_;
};

LCacheWriteBehind::LCacheWriteBehind(size_t pieceSize, size_t unit, int pieces)
    : piece_size_(std::max(unit, pieceSize / std::max<size_t>(unit, 1) * std::max<size_t>(unit, 1))),
      pieces_(size_t(std::max(pieces, 2))), shared_(new Shared)
{
}

LCacheWriteBehind::~LCacheWriteBehind()
{
    Finish(-1);
    for (Piece& piece : pieces_)
        piece.bytes.Release();
}

bool LCacheWriteBehind::WriteNow(int fd, const uint8_t* data, size_t length)
{
    return fd < 0 || length == 0 || WriteFully(fd, data, length);
}

void LCacheWriteBehind::WriterLoop()
{
    std::unique_lock<std::mutex> hold(shared_->mutex);
    for (;;) {
        Piece& piece = pieces_[size_t(shared_->next)];
        shared_->wake.wait(hold, [&] { return piece.busy || shared_->stop; });
        if (!piece.busy)
            return; // stopped with nothing left to write
        hold.unlock();
        const bool ok = WriteNow(piece.fd, piece.bytes.data(), piece.length);
        hold.lock();
        if (!ok)
            shared_->failed = true;
        piece.busy = false;
        shared_->next = (shared_->next + 1) % int(pieces_.size());
        shared_->wake.notify_all();
    }
}

void LCacheWriteBehind::Submit(int fd)
{
    Piece& piece = pieces_[size_t(current_)];
    if (!writer_tried_) {
        writer_tried_ = true;
        writer_.reset(new Writer(this));
        writer_->Start(kThreadPriorityNormal);
        if (!writer_->IsRunning())
            writer_.reset();
    }
    if (!writer_) {
        // No thread to be had: the piece goes out here and now.
        if (!WriteNow(fd, piece.bytes.data(), used_)) {
            std::lock_guard<std::mutex> hold(shared_->mutex);
            shared_->failed = true;
        }
        used_ = 0;
        return;
    }
    {
        std::lock_guard<std::mutex> hold(shared_->mutex);
        piece.length = used_;
        piece.fd = fd;
        piece.busy = true;
    }
    shared_->wake.notify_all();
    current_ = (current_ + 1) % int(pieces_.size());
    used_ = 0;
    Piece& next = pieces_[size_t(current_)];
    std::unique_lock<std::mutex> hold(shared_->mutex);
    shared_->wake.wait(hold, [&] { return !next.busy; });
}

uint8_t* LCacheWriteBehind::Space(int fd, size_t* room)
{
    if (used_ >= piece_size_)
        Submit(fd);
    Piece& piece = pieces_[size_t(current_)];
    piece.bytes.Allocate(piece_size_);
    *room = piece_size_ - used_;
    return piece.bytes.data() + used_;
}

uint8_t* LCacheWriteBehind::SpaceFor(int fd, size_t length)
{
    if (length > piece_size_)
        return nullptr;
    if (piece_size_ - used_ < length)
        Submit(fd);
    size_t room = 0;
    return Space(fd, &room);
}

uint8_t* LCacheWriteBehind::HeldEnd(size_t* room)
{
    Piece& piece = pieces_[size_t(current_)];
    *room = piece.bytes.size() > used_ ? piece.bytes.size() - used_ : 0;
    return piece.bytes.data() + used_;
}

bool LCacheWriteBehind::Finish(int fd)
{
    if (used_ > 0) {
        Piece& piece = pieces_[size_t(current_)];
        if (writer_) {
            Submit(fd);
        } else {
            if (!WriteNow(fd, piece.bytes.data(), used_)) {
                std::lock_guard<std::mutex> hold(shared_->mutex);
                shared_->failed = true;
            }
            used_ = 0;
        }
    }
    if (writer_) {
        {
            std::unique_lock<std::mutex> hold(shared_->mutex);
            shared_->wake.wait(hold, [&] {
                return std::none_of(pieces_.begin(), pieces_.end(), [](const Piece& p) { return p.busy; });
            });
            shared_->stop = true;
        }
        shared_->wake.notify_all();
        writer_.reset();
    }
    return !Failed();
}

bool LCacheWriteBehind::Failed()
{
    std::lock_guard<std::mutex> hold(shared_->mutex);
    return shared_->failed;
}

// ProcessedAudioCacheSink

ProcessedAudioCacheSink::ProcessedAudioCacheSink(int32_t rate, uint8_t channels,
                                                 const LCutListSegment& segment, LSoundTime* framesOut)
    : LSoundSinkBase(rate, channels), segment_(segment), frames_out_(framesOut)
{
    aud_buffer_.reset(new LCacheWriteBehind(kCacheWriteBehindPiece, size_t(channels_) * sizeof(float),
                                            kCacheWriteBehindPieces));
    AddCacheFileRef(segment_.id);
    block_.Init(channels_);
    if (!OpenCacheFiles())
        SetFailed();
}

bool ProcessedAudioCacheSink::OpenCacheFiles()
{
    if (segment_.id >= kNoCacheId)
        return false;
    aud_ = OpenCacheFile(segment_.id, ".aud");
    grf_ = OpenCacheFile(segment_.id, ".grf");
    return aud_ >= 0 && grf_ >= 0;
}

ProcessedAudioCacheSink::~ProcessedAudioCacheSink()
{
    Finish();
}

void ProcessedAudioCacheSink::WriteFrames(const float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    frames_written_ += frames;
    if (aud_ < 0) {
        block_.Fold(buffer, frames, grf_buffer_.Bytes());
    } else {
        // Each piece is copied once, into the piece the writer takes, and
        // folded from there while it is still in the first-level cache.
        const size_t frameBytes = size_t(channels_) * sizeof(float);
        while (frames > 0) {
            size_t room = 0;
            uint8_t* at = aud_buffer_->Space(aud_, &room);
            const LSoundTime n = std::min<LSoundTime>({frames, LSoundTime(room / frameBytes), kFoldFrames});
            memcpy(at, buffer, size_t(n) * frameBytes);
            block_.Fold(reinterpret_cast<const float*>(at), n, grf_buffer_.Bytes());
            aud_buffer_->Commit(size_t(n) * frameBytes);
            buffer += n * channels_;
            frames -= n;
        }
        if (aud_buffer_->Failed())
            SetFailed();
    }
    if (!grf_buffer_.FlushIfFull(grf_))
        SetFailed();
}

void ProcessedAudioCacheSink::Write(const float* buffer, LSoundTime frames)
{
    WriteFrames(buffer, frames);
}

float* ProcessedAudioCacheSink::WriteSpace(LSoundTime frames)
{
    if (aud_ < 0 || finished_ || frames < 1)
        return nullptr;
    return reinterpret_cast<float*>(aud_buffer_->SpaceFor(aud_, size_t(frames) * channels_ * sizeof(float)));
}

void ProcessedAudioCacheSink::WriteInPlace(LSoundTime frames)
{
    if (aud_ < 0 || finished_ || frames < 1)
        return;
    size_t room = 0;
    const float* at = reinterpret_cast<const float*>(aud_buffer_->HeldEnd(&room));
    const size_t bytes = size_t(frames) * channels_ * sizeof(float);
    if (bytes > room) { // more than was lent: nothing of it is there
        SetFailed();
        return;
    }
    frames_written_ += frames;
    block_.Fold(at, frames, grf_buffer_.Bytes());
    aud_buffer_->Commit(bytes);
    if (aud_buffer_->Failed())
        SetFailed();
    if (!grf_buffer_.FlushIfFull(grf_))
        SetFailed();
}

void ProcessedAudioCacheSink::Finish()
{
    if (finished_)
        return;
    finished_ = true;
    block_.Flush(grf_buffer_.Bytes());
    const bool audOk = aud_buffer_->Finish(aud_);
    const bool grfOk = grf_buffer_.Flush(grf_);
    if (!audOk || !grfOk)
        SetFailed();
    if (frames_out_)
        *frames_out_ = frames_written_;
    if (segment_.id < kNoCacheId && !WriteSideFile(segment_.id, rate_, channels_, 0))
        SetFailed();
    ReleaseCacheFileRef(segment_.id);
    if (grf_ >= 0)
        close(grf_);
    if (aud_ >= 0)
        close(aud_);
    grf_ = aud_ = -1;
}

// AudioCacheSink

AudioCacheSink::AudioCacheSink(LCutListAudio* target, int32_t rate, uint8_t channels)
    : LSoundSinkBase(rate, channels), target_(target)
{
    segment_.id = AllocateCacheFileId(); // its reference is the sink's
    block_.Init(channels_);
    if (segment_.id != kNoCacheId) {
        aud_ = OpenCacheFile(segment_.id, ".aud");
        grf_ = OpenCacheFile(segment_.id, ".grf");
    }
    if (aud_ < 0 || grf_ < 0)
        SetFailed();
}

void AudioCacheSink::Write(const float* buffer, LSoundTime frames)
{
    WriteFrames(buffer, frames);
}

void AudioCacheSink::WriteFrames(const float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    if (aud_ >= 0 && !WriteFully(aud_, buffer, static_cast<size_t>(frames) * channels_ * sizeof(float)))
        SetFailed();
    if (!block_.Fold(grf_, buffer, frames))
        SetFailed();
    // The length grows only once the samples are in the file: a reader of
    // the target never finds frames that are not there yet.
    LLockGuard hold(lock_);
    frames_written_ += frames;
    PublishLocked();
}

void AudioCacheSink::PublishLocked(bool keepEmpty)
{
    segment_.length = frames_written_ - segment_.offset;
    if (!target_ || segment_.id == kNoCacheId)
        return;
    if (segment_.length > 0 || keepEmpty) {
        target_->SetSingleSegment(segment_, rate_, channels_);
    } else {
        target_->Clear();
        target_->SetFormat(rate_, channels_);
    }
}

void AudioCacheSink::Truncate(LSoundTime frames)
{
    if (frames < 0)
        frames = 0;
    if (aud_ >= 0)
        lseek(aud_, static_cast<off_t>(frames * channels_ * 4), SEEK_SET);
    if (grf_ >= 0)
        lseek(grf_, static_cast<off_t>(frames / kPeakBlockFrames * channels_ * 4), SEEK_SET);
    block_.Reset(frames % kPeakBlockFrames);
    LLockGuard hold(lock_);
    frames_written_ = frames;
    PublishLocked();
}

void AudioCacheSink::Finish(LSoundTime frames)
{
    frames = std::clamp<LSoundTime>(frames, 0, frames_written_);
    if (frames < frames_written_)
        Truncate(frames);
    // The partial record goes out for readers; a resumed take folds on from
    // the same block and writes that record again, whole.
    const LPeakBlock partial = block_;
    if (!block_.Flush(grf_))
        SetFailed();
    if (partial.FramesInBlock() > 0) {
        block_ = partial;
        if (grf_ >= 0)
            lseek(grf_, static_cast<off_t>(frames / kPeakBlockFrames * channels_ * 4), SEEK_SET);
    }
    if (segment_.id != kNoCacheId && !WriteSideFile(segment_.id, rate_, channels_, kLockTimeoutFile))
        SetFailed();
    LLockGuard hold(lock_);
    frames_written_ = frames;
    PublishLocked();
}

void AudioCacheSink::CopyTarget(LCutListAudio* out)
{
    LLockGuard hold(lock_);
    if (target_ && out)
        *out = *target_;
}

LSoundTime AudioCacheSink::TargetLength()
{
    LLockGuard hold(lock_);
    return target_ ? target_->GetLength() : 0;
}

AudioCacheSink::~AudioCacheSink()
{
    if (!block_.Flush(grf_))
        SetFailed();
    if (segment_.id != kNoCacheId) {
        {
            LLockGuard hold(lock_);
            PublishLocked(true); // an empty render still names its file
        }
        if (!WriteSideFile(segment_.id, rate_, channels_, kLockTimeoutFile))
            SetFailed();
    }
    if (grf_ >= 0)
        close(grf_);
    if (aud_ >= 0)
        close(aud_);
    ReleaseCacheFileRef(segment_.id);
}

void CreateAudioCacheSink(LSoundSink& out, LCutListAudio* target, int32_t rate, uint8_t channels)
{
    out = LSoundSink(new AudioCacheSink(target, rate, channels));
}

int RenderStreamIntoCacheId(LTaskContext* task, LSoundSourceBase* source, const LCutListSegment& segment,
                            LSoundTime* framesOut, const char* sourcePath, LRenderFailure* failure)
{
    if (framesOut)
        *framesOut = 0;
    if (failure)
        *failure = LRenderFailure::kNone;
    if (!source || segment.id >= kNoCacheId)
        return 2;
    const std::string folder = GetCacheFolder();
    // An unknown free space (the query failed) does not stop the render.
    const uint64_t room = GetFreeDiskSpace(folder.c_str());
    const LSoundTime length = source->GetLength();
    const uint64_t need =
        static_cast<uint64_t>(length > 0 ? length : 0) * source->GetChannels() * 4 + kCacheRenderReserveBytes;
    if (room < need) {
        if (failure)
            *failure = LRenderFailure::kNoRoom;
        return 2;
    }
    // The sink is held through a handle for the render, then finished here so
    // that a failure while writing the side file is seen too.
    ProcessedAudioCacheSink* sink =
        new ProcessedAudioCacheSink(source->GetRate(), source->GetChannels(), segment, framesOut);
    LSoundSink handle(sink);
    if (sink->HasFailed())
        return 2;
    SoundWriteJob job;
    job.title = "Process Audio";
    job.source = source;
    job.sink = sink;
    job.limit = sourcePath ? 0 : 1;
    job.bounded = 1;
    job.freeSpace = GetFreeDiskSpace;
    job.roomFolder = folder.c_str();
    job.roomReserve = kCacheRenderReserveBytes;
    int status = WriteSourceToSink(task, &job);
    sink->Finish();
    if (status == kWriteNoRoom) {
        // Half a file on a full disk helps nobody: it goes, and the disk keeps its reserve.
        if (failure)
            *failure = LRenderFailure::kNoRoom;
        DeleteCacheFiles(segment.id);
        if (framesOut)
            *framesOut = 0;
        return 2;
    }
    if (status == kWriteOverrun) {
        if (failure)
            *failure = LRenderFailure::kOverrun;
        return 2;
    }
    if (sink->HasFailed())
        return 2;
    return status;
}

int RenderStreamToNewCache(LTaskContext* task, LSoundSourceBase* source, LCutListAudio* target)
{
    if (task)
        task->SetStatusText("Normalizing", 0);
    const int32_t rate = source ? source->GetRate() : kDefaultSampleRate;
    const uint8_t channels = source ? source->GetChannels() : 1;
    if (target)
        target->SetFormat(rate, channels);
    LSoundSink sink;
    CreateAudioCacheSink(sink, target, rate, channels);
    SoundWriteJob job;
    job.title = "Process Audio";
    job.source = source;
    job.sink = sink.Get();
    job.limit = 1;
    // Releasing the sink makes the target one segment over what was written.
    return WriteSourceToSink(task, &job);
}
